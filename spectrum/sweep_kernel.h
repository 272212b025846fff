// Sweep kernel: the block stepper that every vector path instantiates, and what the paths share.
//
// A path is a struct of vector operations (V, kLanes, load, set1, mul, mul_add, neg_mul_sub, abs,
// peak, store, StatePeaks, no_state_peaks, round_state, store_state_peaks) with
//   mul_add(a, b, c) = a*b + c,  neg_mul_sub(a, b, c) = -(a*b) - c   with a*b exact in double
//   peak(p, v) = p >= v ? p : v   for p, v >= 0, so that a NaN value replaces the peak
// Each instruction set lives in its own file, compiled only for its CPU family: sweep.cc
// (portable), sweep_x86.cc (AVX2, AVX-512), sweep_neon.cc (NEON).
#ifndef SPECTRUM_SWEEP_KERNEL_H_
#define SPECTRUM_SWEEP_KERNEL_H_

#include <cstddef>

#include "spectrum/limits.h"
#include "spectrum/real.h"

namespace spectrum {

inline constexpr int kMaxBlock = 32;  // periods stepped together, the widest path's block
// Periods of the coefficient table, padded so that every block reads inside it.
inline constexpr int kTableLength = (kPeriodCount + kMaxBlock - 1) / kMaxBlock * kMaxBlock;
// The step's coefficients of every period, one array per coefficient, widened to double; table
// index k is period index kFirstPeriod + k. Padding lanes hold 0 and are never stored.
struct CoefficientTable {
  alignas(64) double a11[kTableLength];
  alignas(64) double a12[kTableLength];
  alignas(64) double a21[kTableLength];
  alignas(64) double a22[kTableLength];
  alignas(64) double b11[kTableLength];
  alignas(64) double b12[kTableLength];
  alignas(64) double b21[kTableLength];
  alignas(64) double b22[kTableLength];
  alignas(64) double two_hw[kTableLength];  // 2*hw, exact in double
  alignas(64) double w2[kTableLength];
};

// Peaks of one block, lane by lane, in double.
struct BlockPeaks {
  alignas(64) double sa[kMaxBlock];
  alignas(64) double sv[kMaxBlock];
  alignas(64) double sd[kMaxBlock];
};

using BlockStepper = void (*)(const CoefficientTable&, int, const float*, int, float, BlockPeaks&);

// Steps kVectors * Ops::kLanes periods, from table index `first` on, through the wave y(1..nn).
// The kernel is written once for every path; each path's caller carries the target attribute
// and inlines it whole (flatten), so the vector arguments below never cross a call. The
// compiler still checks the uninlined template under the default target and warns about the
// vector ABI of calls that are never made.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"
template <class Ops, int kVectors>
inline void step_block(const CoefficientTable& t, int first, const float* y, int nn, float dt,
                       BlockPeaks& out) {
  using V = typename Ops::V;
  constexpr int kLanes = Ops::kLanes;
  static_assert(kVectors * kLanes <= kMaxBlock);
  constexpr auto kN = static_cast<std::size_t>(kVectors);
  V a11[kN], a12[kN], a21[kN], a22[kN], b11[kN], b12[kN], b21[kN], b22[kN], two_hw[kN], w2[kN];
  V x[kN], dx[kN], sa[kN];
  typename Ops::StatePeaks svd[kN];
  // Sample 1: x = 0, dx = vel(1) = f(-(ddy(1)*dt)), the same for every period.
  const V dx1 = Ops::set1(nn >= 2 ? d(f(-(d(y[0]) * d(dt)))) : 0.0);
  for (int v = 0; v < kVectors; ++v) {
    const auto i = static_cast<std::size_t>(first + v * kLanes);
    a11[v] = Ops::load(&t.a11[i]);
    a12[v] = Ops::load(&t.a12[i]);
    a21[v] = Ops::load(&t.a21[i]);
    a22[v] = Ops::load(&t.a22[i]);
    b11[v] = Ops::load(&t.b11[i]);
    b12[v] = Ops::load(&t.b12[i]);
    b21[v] = Ops::load(&t.b21[i]);
    b22[v] = Ops::load(&t.b22[i]);
    two_hw[v] = Ops::load(&t.two_hw[i]);
    w2[v] = Ops::load(&t.w2[i]);
    x[v] = Ops::set1(0.0);
    dx[v] = dx1;
    sa[v] = Ops::set1(0.0);
    svd[v] = Ops::no_state_peaks();
  }
  V ddyf = Ops::set1(nn >= 2 ? d(y[0]) : 0.0);
  for (int m = 1; m < nn; ++m) {
    const V ddym = Ops::set1(d(y[m]));
    for (int v = 0; v < kVectors; ++v) {
      V xn = Ops::mul(a12[v], dx[v]);
      xn = Ops::mul_add(a11[v], x[v], xn);
      xn = Ops::mul_add(b12[v], ddym, xn);
      xn = Ops::mul_add(b11[v], ddyf, xn);
      V dxn = Ops::mul(a22[v], dx[v]);
      dxn = Ops::mul_add(a21[v], x[v], dxn);
      dxn = Ops::mul_add(b22[v], ddym, dxn);
      dxn = Ops::mul_add(b21[v], ddyf, dxn);
      Ops::round_state(xn, dxn, x[v], dx[v], svd[v]);
      const V ddx = Ops::neg_mul_sub(two_hw[v], dx[v], Ops::mul(w2[v], x[v]));
      sa[v] = Ops::peak(sa[v], Ops::abs(ddx));
    }
    ddyf = ddym;
  }
  for (int v = 0; v < kVectors; ++v) {
    Ops::store(&out.sa[v * kLanes], sa[v]);
    Ops::store_state_peaks(&out.sv[v * kLanes], &out.sd[v * kLanes], svd[v]);
  }
}
#pragma GCC diagnostic pop

// The paths compiled for this CPU family, and whether this CPU can run them.
#if defined(__x86_64__)
bool cpu_has_avx2();
bool cpu_has_avx512();
inline constexpr int kAvx2Block = 16;
inline constexpr int kAvx512Block = 32;
void step_avx2(const CoefficientTable& t, int first, const float* y, int nn, float dt,
               BlockPeaks& out);
void step_avx512(const CoefficientTable& t, int first, const float* y, int nn, float dt,
                 BlockPeaks& out);
#endif
#if defined(__aarch64__)
inline constexpr int kNeonBlock = 8;
void step_neon(const CoefficientTable& t, int first, const float* y, int nn, float dt,
               BlockPeaks& out);
#endif

}  // namespace spectrum

#endif  // SPECTRUM_SWEEP_KERNEL_H_
