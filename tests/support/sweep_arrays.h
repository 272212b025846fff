// Sweep fixtures for tests and benchmarks: a record and its spectra in the main program's arrays,
// at their fixed sizes, and the two sweeps run on them.
//
// The arrays are large (a Record is 6.6 MB, Spectra 20 MB): make them static or put them on the
// heap, never on the stack. The sweeps are spectrum's; a user links the spectrum library.
#ifndef TESTS_SUPPORT_SWEEP_ARRAYS_H_
#define TESTS_SUPPORT_SWEEP_ARRAYS_H_

#include <cstring>

#include "spectrum/limits.h"
#include "spectrum/reference_sweep.h"
#include "spectrum/sweep.h"

namespace testsupport {

using spectrum::kMaxSamples;
using spectrum::kMaxWaves;

// Ground accelerations: ddy[j2 - 1][i - 1] is sample i of wave j2.
struct Record {
  float ddy[kMaxWaves][kMaxSamples];
};

// Everything a sweep writes: the period grid, the three peaks of each wave at each period index
// (sa1[j2 - 1][j - 1]), and the first and last period index.
struct Spectra {
  float period[kMaxSamples];
  float sa1[kMaxWaves][kMaxSamples];
  float sv1[kMaxWaves][kMaxSamples];
  float sd1[kMaxWaves][kMaxSamples];
  int nd1 = 0;
  int nd = 0;

  // Every byte 0xA5, so that an element the sweep must not write keeps a pattern no sweep makes
  // (each float a NaN with a payload).
  void fill() { std::memset(static_cast<void*>(this), 0xA5, sizeof *this); }
  // Bit for bit, NaN payloads and the elements a sweep leaves alone included.
  bool operator==(const Spectra& o) const { return std::memcmp(this, &o, sizeof *this) == 0; }
};
// operator== compares every byte: none of them may be padding.
static_assert(sizeof(Spectra) ==
              sizeof(float) * kMaxSamples * (1 + 3 * kMaxWaves) + 2 * sizeof(int));

// The reference sweep's history arrays; their contents never matter between calls.
struct ReferenceWork {
  float ddy1[kMaxSamples];
  float acc[kMaxSamples];
  float vel[kMaxSamples];
  float dis[kMaxSamples];
};

// spectrum::sweep on waves 1..n, samples 1..nn of `r`.
inline void run_sweep(const Record& r, int n, int nn, float dt, float h, Spectra& s,
                      const spectrum::SweepOptions& options = {}) {
  spectrum::sweep(n, nn, dt, h, r.ddy, s.period, s.sa1, s.sv1, s.sd1, s.nd1, s.nd, options);
}

// spectrum::sweep_reference on waves 1..n, samples 1..nn of `r`.
inline void run_sweep_reference(const Record& r, int n, int nn, float dt, float h, Spectra& s,
                                ReferenceWork& w) {
  spectrum::sweep_reference(n, nn, dt, h, r.ddy, s.period, s.sa1, s.sv1, s.sd1, s.nd1, s.nd, w.ddy1,
                            w.acc, w.vel, w.dis);
}

}  // namespace testsupport

#endif  // TESTS_SUPPORT_SWEEP_ARRAYS_H_
