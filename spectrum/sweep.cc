// Spectrum sweep: peak responses of every wave at every period of the grid, periods side by side
// in vector lanes, on every core.
//
// The sweep runs resp's step for a block of periods side by side, one vector lane per
// period, with the time loop outside. It gives resp's bits because it performs resp's roundings:
//   x  = f(a12*dxf + a11*xf + b12*ddym + b11*ddyf)     f: round to float, summed left to right
//   dx = f(a22*dxf + a21*xf + b22*ddym + b21*ddyf)
//   ddx = -((2*hw)*dx) - w2*x
// and rewrites that provably keep every bit:
// - fused multiply-add in the step: every product is float x float (or the exact double 2*hw
//   times a float), exact in double, so round(p + s) is the same whether p was rounded first;
// - the peak of |ddx| is kept in double and rounded once at the end: rounding to float is
//   monotone and symmetric, so the rounded peak is the peak of the rounded values, and a NaN
//   replaces the peak in both;
// - the peak update "p >= v ? p : v" becomes the vector max "p > v ? p : v" with the peak as first
//   operand: both are non-negative, so they differ only when equal, and the x86 max returns the
//   second operand when either is NaN, as "p >= v" does;
// - (AVX-512) the peaks of |x| and |dx| are kept in float lanes: those values are floats already.
// The coefficients themselves come from resp_coefficients, never fused.
#include "spectrum/sweep.h"

#include <immintrin.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <system_error>
#include <thread>

#include "spectrum/coefficients.h"
#include "spectrum/real.h"
#include "textio/frame.h"

namespace spectrum {
namespace {

constexpr float kPeriodStep = 0.005F;                      // s
constexpr float kTwoPi = std::bit_cast<float>(0x40C90FDAU);  // 6.283185, one ulp below 2*pi
static_assert(kTwoPi == 6.283185F);

constexpr int kMaxBlock = 32;  // periods stepped together, the widest path's block
// Periods of the coefficient table, padded so that every block reads inside it.
constexpr int kTableLength = (kPeriodCount + kMaxBlock - 1) / kMaxBlock * kMaxBlock;
constexpr int kMaxThreads = 64;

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

void fill_table(float h, float dt, CoefficientTable& t) {
  std::memset(&t, 0, sizeof t);
  for (int k = 0; k < kPeriodCount; ++k) {
    const RespCoefficients c = resp_coefficients(h, grid_omega(grid_period(kFirstPeriod + k)), dt);
    const auto i = static_cast<std::size_t>(k);
    t.a11[i] = d(c.a11);
    t.a12[i] = d(c.a12);
    t.a21[i] = d(c.a21);
    t.a22[i] = d(c.a22);
    t.b11[i] = d(c.b11);
    t.b12[i] = d(c.b12);
    t.b21[i] = d(c.b21);
    t.b22[i] = d(c.b22);
    t.two_hw[i] = 2.0 * d(c.hw);
    t.w2[i] = d(c.w2);
  }
}

// Peaks of one block, lane by lane, in double.
struct BlockPeaks {
  alignas(64) double sa[kMaxBlock];
  alignas(64) double sv[kMaxBlock];
  alignas(64) double sd[kMaxBlock];
};

// Vector operations of one path. mul_add(a, b, c) = a*b + c and neg_mul_sub(a, b, c) =
// -(a*b) - c, with a*b exact (see the top of the file); peak(p, v) = p >= v ? p : v for p, v >= 0.
struct Portable {
  using V = double;
  static constexpr int kLanes = 1;
  static V load(const double* p) { return *p; }
  static V set1(double v) { return v; }
  static V mul(V a, V b) { return a * b; }
  static V mul_add(V a, V b, V c) { return a * b + c; }
  static V neg_mul_sub(V a, V b, V c) { return -(a * b) - c; }
  static V abs(V v) { return std::fabs(v); }
  static V peak(V p, V v) { return p >= v ? p : v; }
  static void store(double* p, V v) { *p = v; }
  // x = f(xn), dx = f(dxn); sv, sd take |dx|, |x|.
  struct StatePeaks {
    V sv, sd;
  };
  static StatePeaks no_state_peaks() { return {0.0, 0.0}; }
  static void round_state(V xn, V dxn, V& x, V& dx, StatePeaks& p) {
    x = d(f(xn));
    dx = d(f(dxn));
    p.sv = peak(p.sv, abs(dx));
    p.sd = peak(p.sd, abs(x));
  }
  static void store_state_peaks(double* sv, double* sd, const StatePeaks& p) {
    store(sv, p.sv);
    store(sd, p.sd);
  }
};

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

// Periods per block. One step is a dependent chain of about 30 cycles, so 16 to 32 periods must
// be in flight to keep the vector units busy; beyond that the registers run out (measured on a
// 12,000-sample record: AVX2 16 > 24 > 32, AVX-512 32 = 40 > 24).
constexpr int kPortableBlock = 24;
constexpr int kAvx2Block = 16;
constexpr int kAvx512Block = 32;

using BlockStepper = void (*)(const CoefficientTable&, int, const float*, int, float,
                              BlockPeaks&);

[[gnu::flatten]] void step_portable(const CoefficientTable& t, int first, const float* y, int nn,
                                    float dt, BlockPeaks& out) {
  step_block<Portable, kPortableBlock>(t, first, y, nn, dt, out);
}
[[RESPX_AVX2, gnu::flatten]] void step_avx2(const CoefficientTable& t, int first, const float* y,
                                            int nn, float dt, BlockPeaks& out) {
  step_block<Avx2, kAvx2Block / Avx2::kLanes>(t, first, y, nn, dt, out);
}
[[RESPX_AVX512, gnu::flatten]] void step_avx512(const CoefficientTable& t, int first,
                                                const float* y, int nn, float dt,
                                                BlockPeaks& out) {
  step_block<Avx512, kAvx512Block / Avx512::kLanes>(t, first, y, nn, dt, out);
}

// Everything the threads share. Items are (wave, block) pairs, numbered wave by wave; `next`
// hands them out one at a time, so a thread that finishes early takes more.
struct Job {
  const CoefficientTable* table;
  const float (*ddy)[kMaxSamples];
  int nn;
  float dt;
  float (*sa1)[kMaxSamples];
  float (*sv1)[kMaxSamples];
  float (*sd1)[kMaxSamples];
  BlockStepper step;
  int block;   // periods per item
  int blocks;  // items per wave
  int items;
  std::atomic<int> next{0};
};

void run_items(Job& job) {
  BlockPeaks peaks;
  for (;;) {
    const int item = job.next.fetch_add(1, std::memory_order_relaxed);
    if (item >= job.items) return;
    const int wave = item / job.blocks;
    const int first = item % job.blocks * job.block;
    job.step(*job.table, first, job.ddy[wave], job.nn, job.dt, peaks);
    const int lanes = std::min(job.block, kPeriodCount - first);
    for (int lane = 0; lane < lanes; ++lane) {
      const int row = kFirstPeriod - 1 + first + lane;
      job.sa1[wave][row] = f(peaks.sa[lane]);
      job.sv1[wave][row] = f(peaks.sv[lane]);
      job.sd1[wave][row] = f(peaks.sd[lane]);
    }
  }
}

int thread_count(int requested, int items) {
  int threads = requested;
  if (threads <= 0) threads = static_cast<int>(std::thread::hardware_concurrency());
  return std::clamp(std::min(threads, items), 1, kMaxThreads);
}

// Runs every item of the job on `threads` threads, the calling one included.
void run_threads(Job& job, int threads) {
  std::thread workers[kMaxThreads - 1];
  int started = 0;
  {
    // The termination handlers then always run on this thread, the main program's.
    const textio::TerminationSignalsHeld held;
    for (; started < threads - 1; ++started) {
      try {
        workers[started] = std::thread(run_items, std::ref(job));
      } catch (const std::system_error&) {
        break;  // the threads already running share the rest
      }
    }
  }
  run_items(job);
  for (int i = 0; i < started; ++i) workers[i].join();
}

bool cpu_has_avx2() {
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
}
bool cpu_has_avx512() { return __builtin_cpu_supports("avx512f"); }

void write_grid(float (&period)[kMaxSamples], int& nd1, int& nd) {
  nd = kLastPeriod;
  nd1 = nd / 300;
  for (int j = nd1; j <= nd; ++j) period[j - 1] = grid_period(j);
}

}  // namespace

float grid_period(int j) { return f(d(static_cast<float>(j)) * d(kPeriodStep)); }

float grid_omega(float period) { return f(d(kTwoPi) / d(period)); }

bool vector_path_available(VectorPath path) {
  switch (path) {
    case VectorPath::automatic:
    case VectorPath::portable:
      return true;
    case VectorPath::avx2:
      return cpu_has_avx2();
    case VectorPath::avx512:
      return cpu_has_avx512();
  }
  return false;
}

VectorPath chosen_vector_path(VectorPath requested) {
  if (requested != VectorPath::automatic && vector_path_available(requested)) return requested;
  if (cpu_has_avx512()) return VectorPath::avx512;
  if (cpu_has_avx2()) return VectorPath::avx2;
  return VectorPath::portable;
}

void sweep(int n, int nn, float dt, float h, const float (&ddy)[kMaxWaves][kMaxSamples],
           float (&period)[kMaxSamples], float (&sa1)[kMaxWaves][kMaxSamples],
           float (&sv1)[kMaxWaves][kMaxSamples], float (&sd1)[kMaxWaves][kMaxSamples], int& nd1,
           int& nd, const SweepOptions& options) {
  assert(n <= kMaxWaves && nn <= kMaxSamples);
  if (n <= 0) return;
  write_grid(period, nd1, nd);

  // Static: about 240 KB, too much for a small stack. One sweep runs at a time.
  static CoefficientTable table;
  fill_table(h, dt, table);
  Job job;
  job.table = &table;
  job.ddy = ddy;
  job.nn = nn;
  job.dt = dt;
  job.sa1 = sa1;
  job.sv1 = sv1;
  job.sd1 = sd1;
  switch (chosen_vector_path(options.path)) {
    case VectorPath::avx512:
      job.step = step_avx512;
      job.block = kAvx512Block;
      break;
    case VectorPath::avx2:
      job.step = step_avx2;
      job.block = kAvx2Block;
      break;
    default:
      job.step = step_portable;
      job.block = kPortableBlock;
      break;
  }
  job.blocks = (kPeriodCount + job.block - 1) / job.block;
  job.items = n * job.blocks;
  run_threads(job, thread_count(options.threads, job.items));
}

}  // namespace spectrum
