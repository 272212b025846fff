// Spectrum sweep: peak responses of every wave at every period of the grid.
//
// For waves j2 = 1..n and period indices j = nd1..nd (10..3000, 2,991 periods of 0.05 s to 15 s)
// the oscillator of damping h and circular frequency omega(j) is driven by wave j2, and its three
// peaks (resp in spectrum/respx_7waves.h) are stored:
//   period(j) = j * 0.005            (0.005 held as a float, product rounded to float)
//   omega     = 6.283185 / period(j) (6.283185 is the float 0x40C90FDA, one ulp below 2*pi)
//   sa1(j, j2), sv1(j, j2), sd1(j, j2) = sa, sv, sd of resp(h, omega, dt, nn, wave j2, ...)
// Arrays are the main program's, at fixed size, 0-based in C++: ddy[j2 - 1][i - 1] is sample i
// of wave j2, sa1[j2 - 1][j - 1] the peak at period index j. Only period[9..2999] and rows
// 9..2999 of columns 0..n-1 of sa1, sv1 and sd1 are written; everything else keeps its contents.
// With n <= 0 nothing at all is written (nd1 and nd included).
//
// Examples: period(10) = 0.049999997 (bits 0x3D4CCCCC, one ulp below the float 0.05; 831 of the
// 2,991 periods are one ulp below the nearest float), omega 125.66370; period(200) = 1,
// omega 6.283185; period(3000) = 15, omega 0.41887900.
// Edge cases: nn <= 1 gives 0 everywhere; nn >= 2 with |h| >= 1 or dt = 0 gives NaN everywhere;
// a wave of zeros gives 0; equal waves give equal spectra.
//
// sweep gives the bits of the straightforward design (reference_sweep.h), which calls resp 98,703
// times (33 waves), one after another. It computes each period's coefficients once (with resp's own
// formulas), steps a block of periods side by side in double vector lanes with the time loop
// outside, rounding x and dx to float at every step as resp does, and spreads (wave, block) items
// over threads. Results do not depend on the thread count, the vector path or the order in which
// items finish.
#ifndef SPECTRUM_SWEEP_H_
#define SPECTRUM_SWEEP_H_

#include <span>

#include "spectrum/limits.h"

namespace spectrum {

// period(j) in s and its circular frequency in rad/s, exactly as the sweep forms them.
float grid_period(int j);
float grid_omega(float period);

// The vector code that steps the periods. Every path gives the same bits.
enum class VectorPath {
  automatic,  // the widest the CPU has
  portable,   // plain C++ over double arrays (whatever the compiler's baseline allows)
  avx2,       // 4 double lanes with fused multiply-add (AVX2 and FMA)
  avx512,     // 8 double lanes (AVX-512F)
  neon,       // 2 double lanes with fused multiply-add (aarch64)
  count,      // not a path: the number of enumerators, so that the sweep's table has them all
};
// The paths compiled for this CPU family, the order in which sweep prefers them (widest first,
// portable last). Tests and benchmarks go through all of them; a path of another family is not
// listed, and neither is automatic.
std::span<const VectorPath> compiled_vector_paths();
// Its name, for messages: "AVX-512", "portable", ...
const char* vector_path_name(VectorPath path);
// Whether this CPU can run `path` (automatic and portable always can; a path of another CPU
// family never).
bool vector_path_available(VectorPath path);
// The path that sweep runs for `requested`: the widest available one for automatic or for a path
// that this CPU lacks, otherwise `requested` itself.
VectorPath chosen_vector_path(VectorPath requested);

struct SweepOptions {
  int threads = 0;  // threads working, the calling one included; 0: one per available core
  VectorPath path = VectorPath::automatic;
};

// The fast sweep. Precondition: 0 <= n <= kMaxWaves, nn <= kMaxSamples.
// Threads: the calling thread works too; with threads = 1 no thread is started. Extra threads
// are started with the termination signals held, so those signals are always handled on the
// calling thread (the main program's), whose handler ends the process while the workers may
// still be running; the workers touch nothing but the arrays passed here. If a thread cannot be
// started, the others do its share. Memory: nothing is allocated on the heap except the state
// of each started std::thread (and the thread's stack by the system); the per-period
// coefficients (about 240 KB) are static, so every thread needs little stack. One sweep runs at a
// time.
void sweep(int n, int nn, float dt, float h, const float (&ddy)[kMaxWaves][kMaxSamples],
           float (&period)[kMaxSamples], float (&sa1)[kMaxWaves][kMaxSamples],
           float (&sv1)[kMaxWaves][kMaxSamples], float (&sd1)[kMaxWaves][kMaxSamples], int& nd1,
           int& nd, const SweepOptions& options = {});

}  // namespace spectrum

#endif  // SPECTRUM_SWEEP_H_
