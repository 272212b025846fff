// Sweep vector paths for x86-64: AVX2 (4 double lanes, fused multiply-add) and AVX-512F (8 lanes),
// each compiled for its own target and chosen at run time.
#include "spectrum/sweep_kernel.h"

#if defined(__x86_64__)
#include <immintrin.h>

namespace spectrum {
namespace {

#define RESPX_AVX2 gnu::target("avx2,fma")
struct Avx2 {
  using V = __m256d;
  static constexpr int kLanes = 4;
  [[RESPX_AVX2]] static V load(const double* p) { return _mm256_load_pd(p); }
  [[RESPX_AVX2]] static V set1(double v) { return _mm256_set1_pd(v); }
  [[RESPX_AVX2]] static V mul(V a, V b) { return _mm256_mul_pd(a, b); }
  [[RESPX_AVX2]] static V mul_add(V a, V b, V c) { return _mm256_fmadd_pd(a, b, c); }
  [[RESPX_AVX2]] static V neg_mul_sub(V a, V b, V c) { return _mm256_fnmsub_pd(a, b, c); }
  [[RESPX_AVX2]] static V abs(V v) { return _mm256_andnot_pd(_mm256_set1_pd(-0.0), v); }
  [[RESPX_AVX2]] static V peak(V p, V v) { return _mm256_max_pd(p, v); }
  [[RESPX_AVX2]] static void store(double* p, V v) { _mm256_store_pd(p, v); }
  struct StatePeaks {
    V sv, sd;
  };
  [[RESPX_AVX2]] static StatePeaks no_state_peaks() { return {set1(0.0), set1(0.0)}; }
  [[RESPX_AVX2]] static void round_state(V xn, V dxn, V& x, V& dx, StatePeaks& p) {
    x = _mm256_cvtps_pd(_mm256_cvtpd_ps(xn));
    dx = _mm256_cvtps_pd(_mm256_cvtpd_ps(dxn));
    p.sv = peak(p.sv, abs(dx));
    p.sd = peak(p.sd, abs(x));
  }
  [[RESPX_AVX2]] static void store_state_peaks(double* sv, double* sd, const StatePeaks& p) {
    store(sv, p.sv);
    store(sd, p.sd);
  }
};

#define RESPX_AVX512 gnu::target("avx512f")
struct Avx512 {
  using V = __m512d;
  static constexpr int kLanes = 8;
  [[RESPX_AVX512]] static V load(const double* p) { return _mm512_load_pd(p); }
  [[RESPX_AVX512]] static V set1(double v) { return _mm512_set1_pd(v); }
  [[RESPX_AVX512]] static V mul(V a, V b) { return _mm512_mul_pd(a, b); }
  [[RESPX_AVX512]] static V mul_add(V a, V b, V c) { return _mm512_fmadd_pd(a, b, c); }
  [[RESPX_AVX512]] static V neg_mul_sub(V a, V b, V c) { return _mm512_fnmsub_pd(a, b, c); }
  // The masked forms with a full mask are the plain instructions; the unmasked intrinsics trip
  // a false "may be used uninitialized" in GCC 12's headers.
  static constexpr __mmask8 kAll = 0xFF;
  static constexpr __mmask16 kAll16 = 0xFFFF;
  [[RESPX_AVX512]] static V abs(V v) { return _mm512_abs_pd(v); }
  [[RESPX_AVX512]] static V peak(V p, V v) { return _mm512_maskz_max_pd(kAll, p, v); }
  [[RESPX_AVX512]] static void store(double* p, V v) { _mm512_store_pd(p, v); }
  // The peaks of |dx| and |x| side by side in one vector of 16 floats (dx low, x high): the
  // rounded state is float anyway, and one abs and one max serve both.
  struct StatePeaks {
    __m512 both;
  };
  [[RESPX_AVX512]] static StatePeaks no_state_peaks() { return {_mm512_setzero_ps()}; }
  [[RESPX_AVX512]] static void round_state(V xn, V dxn, V& x, V& dx, StatePeaks& p) {
    const __m256 xf = _mm512_maskz_cvtpd_ps(kAll, xn);
    const __m256 dxf = _mm512_maskz_cvtpd_ps(kAll, dxn);
    x = _mm512_maskz_cvtps_pd(kAll, xf);
    dx = _mm512_maskz_cvtps_pd(kAll, dxf);
    const __m512d low =
        _mm512_maskz_insertf64x4(kAll, _mm512_setzero_pd(), _mm256_castps_pd(dxf), 0);
    const __m512 both =
        _mm512_castpd_ps(_mm512_maskz_insertf64x4(kAll, low, _mm256_castps_pd(xf), 1));
    p.both = _mm512_maskz_max_ps(kAll16, p.both, _mm512_abs_ps(both));
  }
  template <int kHalf>
  [[RESPX_AVX512]] static __m256 half(__m512 v) {
    return _mm256_castpd_ps(_mm512_maskz_extractf64x4_pd(kAll, _mm512_castps_pd(v), kHalf));
  }
  [[RESPX_AVX512]] static void store_state_peaks(double* sv, double* sd, const StatePeaks& p) {
    store(sv, _mm512_maskz_cvtps_pd(kAll, half<0>(p.both)));
    store(sd, _mm512_maskz_cvtps_pd(kAll, half<1>(p.both)));
  }
};

}  // namespace

// Periods per block, measured on a 12,000-sample record: AVX2 16 > 24 > 32, AVX-512 32 = 40 > 24.
[[RESPX_AVX2, gnu::flatten]] void step_avx2(const CoefficientTable& t, int first, const float* y,
                                            int nn, float dt, BlockPeaks& out) {
  step_block<Avx2, kAvx2Block / Avx2::kLanes>(t, first, y, nn, dt, out);
}
[[RESPX_AVX512, gnu::flatten]] void step_avx512(const CoefficientTable& t, int first,
                                                const float* y, int nn, float dt, BlockPeaks& out) {
  step_block<Avx512, kAvx512Block / Avx512::kLanes>(t, first, y, nn, dt, out);
}

bool cpu_has_avx2() { return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma"); }
bool cpu_has_avx512() { return __builtin_cpu_supports("avx512f"); }

}  // namespace spectrum

#endif  // __x86_64__
