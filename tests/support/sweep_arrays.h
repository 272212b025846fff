// Sweep fixtures for tests and benchmarks: a record and its spectra in the main program's arrays,
// at their fixed sizes, and the two sweeps run on them.
//
// The arrays are large (a Record is 6.6 MB, Spectra 20 MB): make them static or put them on the
// heap, never on the stack. The sweeps are spectrum's; a user links the spectrum library.
#ifndef TESTS_SUPPORT_SWEEP_ARRAYS_H_
#define TESTS_SUPPORT_SWEEP_ARRAYS_H_

#include <bit>
#include <cstdio>
#include <cstring>
#include <string>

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

  // Where this and `o` first differ, bit for bit, for a failure message: the array, the wave and
  // the period index, and both values ("sd1, wave 4, period index 57: 1.25 (0x3fa00000) against
  // 1.2500001 (0x3fa00001)"); empty when they are equal.
  std::string first_difference(const Spectra& o) const {
    if (nd1 != o.nd1 || nd != o.nd) return "nd1 or nd";
    const auto differ = [](float a, float b) { return std::memcmp(&a, &b, sizeof a) != 0; };
    for (int j = 0; j < kMaxSamples; ++j) {
      if (differ(period[j], o.period[j])) return describe("period", 0, j, period[j], o.period[j]);
    }
    const struct {
      const char* name;
      const float (*mine)[kMaxSamples];
      const float (*theirs)[kMaxSamples];
    } arrays[] = {{"sa1", sa1, o.sa1}, {"sv1", sv1, o.sv1}, {"sd1", sd1, o.sd1}};
    for (const auto& a : arrays) {
      for (int w = 0; w < kMaxWaves; ++w) {
        for (int j = 0; j < kMaxSamples; ++j) {
          if (differ(a.mine[w][j], a.theirs[w][j])) {
            return describe(a.name, w + 1, j + 1, a.mine[w][j], a.theirs[w][j]);
          }
        }
      }
    }
    return "";
  }

 private:
  static std::string describe(const char* array, int wave, int index, float a, float b) {
    char text[200];
    std::snprintf(text, sizeof text,
                  "%s, wave %d, period index %d: %.9g (0x%08x) against %.9g (0x%08x)", array, wave,
                  index, static_cast<double>(a), std::bit_cast<unsigned>(a), static_cast<double>(b),
                  std::bit_cast<unsigned>(b));
    return text;
  }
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
