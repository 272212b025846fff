// Sweep vector path for aarch64: NEON, 2 double lanes with fused multiply-add.
#include "spectrum/sweep_kernel.h"

#if defined(__aarch64__)
#include <arm_neon.h>

namespace spectrum {
namespace {

struct Neon {
  using V = float64x2_t;
  static constexpr int kLanes = 2;
  static V load(const double* p) { return vld1q_f64(p); }
  static V set1(double v) { return vdupq_n_f64(v); }
  static V mul(V a, V b) { return vmulq_f64(a, b); }
  static V mul_add(V a, V b, V c) { return vfmaq_f64(c, a, b); }
  // -(a*b) - c is -(a*b + c) exactly: rounding to nearest is symmetric in sign.
  static V neg_mul_sub(V a, V b, V c) { return vnegq_f64(vfmaq_f64(c, a, b)); }
  static V abs(V v) { return vabsq_f64(v); }
  // Compare and select: NEON's max returns NaN when either operand is NaN, where the solver's
  // "keep unless p >= v" takes v. The compare is false for a NaN, so v is taken, as there.
  static V peak(V p, V v) { return vbslq_f64(vcgeq_f64(p, v), p, v); }
  static void store(double* p, V v) { vst1q_f64(p, v); }
  struct StatePeaks {
    V sv, sd;
  };
  static StatePeaks no_state_peaks() { return {set1(0.0), set1(0.0)}; }
  static void round_state(V xn, V dxn, V& x, V& dx, StatePeaks& p) {
    x = vcvt_f64_f32(vcvt_f32_f64(xn));
    dx = vcvt_f64_f32(vcvt_f32_f64(dxn));
    p.sv = peak(p.sv, abs(dx));
    p.sd = peak(p.sd, abs(x));
  }
  static void store_state_peaks(double* sv, double* sd, const StatePeaks& p) {
    store(sv, p.sv);
    store(sd, p.sd);
  }
};

}  // namespace

// Block size from the register file, as there is no arm64 machine to measure on: each vector of
// periods keeps its state and peaks (x, dx, sa, sv, sd) and three temporaries of its step in the
// 32 vector registers, so four vectors (8 periods) fit beside the shared samples, while the ten
// coefficients are reloaded from L1, which the load ports absorb. Four independent chains also
// cover the latency of a step on cores with two FMA pipes.
[[gnu::flatten]] void step_neon(const CoefficientTable& t, int first, const float* y, int nn,
                                float dt, BlockPeaks& out) {
  step_block<Neon, kNeonBlock / Neon::kLanes>(t, first, y, nn, dt, out);
}

}  // namespace spectrum

#endif  // __aarch64__
