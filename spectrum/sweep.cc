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

#include <algorithm>
#include <array>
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
#include "spectrum/sweep_kernel.h"
#include "textio/frame.h"
#include "textio/platform.h"

namespace spectrum {
namespace {

constexpr float kPeriodStep = 0.005F;                        // s
constexpr float kTwoPi = std::bit_cast<float>(0x40C90FDAU);  // 6.283185, one ulp below 2*pi
static_assert(kTwoPi == 6.283185F);

constexpr int kMaxThreads = 64;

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

// Periods per block of the portable path: one step is a dependent chain of about 30 cycles, so
// 16 to 32 periods must be in flight to keep the units busy.
constexpr int kPortableBlock = 24;

[[gnu::flatten]] void step_portable(const CoefficientTable& t, int first, const float* y, int nn,
                                    float dt, BlockPeaks& out) {
  step_block<Portable, kPortableBlock>(t, first, y, nn, dt, out);
}

bool always() { return true; }

// The vector paths compiled for this CPU family, widest first: the one place that names them.
// sweep() dispatches through it, the choice of the widest follows its order, and the tests and
// benchmarks go through every entry.
struct PathEntry {
  VectorPath path;
  const char* name;
  bool (*available)();  // this CPU can run it
  BlockStepper step;
  int block;  // periods per item
};
constexpr PathEntry kPaths[] = {
#if defined(__x86_64__)
    {VectorPath::avx512, "AVX-512", cpu_has_avx512, step_avx512, kAvx512Block},
    {VectorPath::avx2, "AVX2", cpu_has_avx2, step_avx2, kAvx2Block},
#endif
#if defined(__aarch64__)
    {VectorPath::neon, "NEON", always, step_neon, kNeonBlock},  // every aarch64 CPU has it
#endif
    {VectorPath::portable, "portable", always, step_portable, kPortableBlock},
};
// The paths of the other CPU families, compiled only there.
constexpr VectorPath kOtherFamilies[] = {
#if !defined(__x86_64__)
    VectorPath::avx512,
    VectorPath::avx2,
#endif
#if !defined(__aarch64__)
    VectorPath::neon,
#endif
};

// Every path of the enum is in exactly one of the two lists, so a new path cannot be left out.
constexpr bool every_path_listed_once() {
  for (int p = static_cast<int>(VectorPath::portable); p < static_cast<int>(VectorPath::count);
       ++p) {
    int listed = 0;
    for (const PathEntry& entry : kPaths) listed += static_cast<int>(entry.path) == p;
    for (const VectorPath other : kOtherFamilies) listed += static_cast<int>(other) == p;
    if (listed != 1) return false;
  }
  return std::size(kPaths) + std::size(kOtherFamilies) ==
         static_cast<std::size_t>(VectorPath::count) - 1;
}
static_assert(every_path_listed_once(), "each vector path in kPaths or kOtherFamilies, once");
static_assert(kPaths[std::size(kPaths) - 1].path == VectorPath::portable, "portable comes last");

const PathEntry* entry_of(VectorPath path) {
  for (const PathEntry& entry : kPaths) {
    if (entry.path == path) return &entry;
  }
  return nullptr;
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

// One thread per CPU that this process may use (its affinity and CPU quota), so that jobs pinned
// to one CPU each run one thread each.
int thread_count(int requested, int items) {
  int threads = requested;
  if (threads <= 0) threads = textio::platform::usable_cpu_count();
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

void write_grid(float (&period)[kMaxSamples], int& nd1, int& nd) {
  nd = kLastPeriod;
  nd1 = nd / 300;
  for (int j = nd1; j <= nd; ++j) period[j - 1] = grid_period(j);
}

}  // namespace

float grid_period(int j) { return f(d(static_cast<float>(j)) * d(kPeriodStep)); }

float grid_omega(float period) { return f(d(kTwoPi) / d(period)); }

std::span<const VectorPath> compiled_vector_paths() {
  static constexpr auto kList = [] {
    std::array<VectorPath, std::size(kPaths)> list{};
    for (std::size_t i = 0; i < list.size(); ++i) list[i] = kPaths[i].path;
    return list;
  }();
  return kList;
}

const char* vector_path_name(VectorPath path) {
  if (path == VectorPath::automatic) return "automatic";
  const PathEntry* entry = entry_of(path);
  return entry ? entry->name : "another CPU family's";
}

bool vector_path_available(VectorPath path) {
  if (path == VectorPath::automatic) return true;
  const PathEntry* entry = entry_of(path);
  return entry && entry->available();
}

VectorPath chosen_vector_path(VectorPath requested) {
  if (requested != VectorPath::automatic && vector_path_available(requested)) return requested;
  for (const PathEntry& widest_first : kPaths) {
    if (widest_first.available()) return widest_first.path;
  }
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
  const PathEntry& path = *entry_of(chosen_vector_path(options.path));
  job.step = path.step;
  job.block = path.block;
  job.blocks = (kPeriodCount + job.block - 1) / job.block;
  job.items = n * job.blocks;
  run_threads(job, thread_count(options.threads, job.items));
}

}  // namespace spectrum
