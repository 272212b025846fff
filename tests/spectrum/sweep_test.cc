// Tests of the spectrum sweep: the period grid, the reference sweep, and the fast sweep against
// the reference bit for bit on every vector path and thread count.
#include "spectrum/sweep.h"

#include <gtest/gtest.h>

#include "spectrum/reference_sweep.h"
#if !defined(_WIN32)
#include <pthread.h>
#include <unistd.h>
#endif

#include <bit>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/allocation_count.h"
#include "tests/support/sweep_arrays.h"

namespace {

using spectrum::kMaxSamples;
using spectrum::VectorPath;
using testsupport::Record;
using testsupport::run_sweep;
using testsupport::Spectra;

void run_reference(const Record& r, int n, int nn, float dt, float h, Spectra& s) {
  static testsupport::ReferenceWork work;  // large; its contents never matter between calls
  testsupport::run_sweep_reference(r, n, nn, dt, h, s, work);
}

// Ground motion: white noise from a linear congruential generator through a lightly damped
// resonance, so that the oscillators see realistic, narrow-band input of a few hundred units.
void fill_noise(float* y, int count, std::uint64_t seed, double hz, double dt) {
  const double a = 2.0 * 3.141592653589793 * hz * dt;
  double y1 = 0.0;
  double y2 = 0.0;
  for (int i = 0; i < count; ++i) {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    const double white = static_cast<double>(seed >> 11) * 0x1p-53 - 0.5;
    const double v = 2.0 * (1.0 - 0.05 * a) * std::cos(a) * y1 - (1.0 - 0.1 * a) * y2 + white;
    y2 = y1;
    y1 = v;
    y[i] = static_cast<float>(30.0 * v);
  }
}

// Waves: 0 noise, 1 zeros, 2 a copy of 0, 3 other noise with spikes, 4 noise whose last sample
// is NaN (a finite peak replaced by NaN), 5 noise with a NaN in the middle; further waves are
// noise of other frequencies.
std::unique_ptr<Record> make_record(int n, int nn) {
  auto r = std::make_unique<Record>();
  std::memset(r->ddy, 0, sizeof r->ddy);
  for (int w = 0; w < n; ++w) {
    float* y = r->ddy[w];
    fill_noise(y, kMaxSamples, 1000U + static_cast<std::uint64_t>(w), 0.5 + 0.3 * w, 0.01);
  }
  if (n > 1) std::memset(r->ddy[1], 0, sizeof r->ddy[1]);
  if (n > 2) std::memcpy(r->ddy[2], r->ddy[0], sizeof r->ddy[0]);
  if (n > 3) {
    for (int i = 7; i < kMaxSamples; i += 97) r->ddy[3][i] *= 40.0F;
  }
  if (n > 4 && nn >= 1) r->ddy[4][nn - 1] = std::nanf("");
  if (n > 5 && nn >= 1) r->ddy[5][nn / 2] = std::nanf("");
  return r;
}

struct SweepCase {
  const char* name;
  int n;     // waves
  int nn;    // samples
  float dt;  // s
  float h;   // fraction of critical damping
};

constexpr SweepCase kCases[] = {
    {"Realistic", 6, 300, 0.01F, 0.05F},
    {"NoSamples", 6, 0, 0.01F, 0.05F},
    {"OneSample", 6, 1, 0.01F, 0.05F},
    {"TwoSamples", 6, 2, 0.01F, 0.05F},
    {"ThreeSamples", 6, 3, 0.01F, 0.05F},
    {"OddLength", 6, 263, 0.005F, 0.05F},  // no multiple of any vector or block width
    {"Undamped", 6, 263, 0.01F, 0.0F},
    {"NegativeDamping", 6, 263, 0.01F, -0.05F},
    {"OverflowToInfinity", 6, 300, 0.01F, -0.9F},  // grows past the float range: inf, then NaN
    {"CriticalDamping", 6, 40, 0.01F, 1.0F},
    {"DampingMinusOne", 6, 40, 0.01F, -1.0F},
    {"ZeroTimeStep", 6, 40, 0.0F, 0.05F},
    {"AllWavesShortRecord", 33, 150, 0.005F, 0.05F},
    {"NoWaves", 0, 100, 0.01F, 0.05F},
};

void PrintTo(const SweepCase& c, std::ostream* os) {
  *os << c.name << " (n " << c.n << ", nn " << c.nn << ", dt " << c.dt << ", h " << c.h << ")";
}

class SweepMatchesReference : public testing::TestWithParam<SweepCase> {};

// The fast sweep writes exactly the bits of resp called for every wave and period, and touches
// nothing else, on every vector path this CPU has, with one thread and with several.
TEST_P(SweepMatchesReference, BitForBit) {
  const SweepCase& c = GetParam();
  const auto record = make_record(c.n, c.nn);
  auto expected = std::make_unique<Spectra>();
  auto actual = std::make_unique<Spectra>();
  expected->fill();
  run_reference(*record, c.n, c.nn, c.dt, c.h, *expected);
  std::vector<VectorPath> paths(spectrum::compiled_vector_paths().begin(),
                                spectrum::compiled_vector_paths().end());
  paths.push_back(VectorPath::automatic);
  for (const VectorPath path : paths) {
    if (!spectrum::vector_path_available(path)) continue;
    for (int threads : {1, 3}) {
      SCOPED_TRACE(testing::Message()
                   << spectrum::vector_path_name(path) << " path, threads " << threads);
      actual->fill();
      run_sweep(*record, c.n, c.nn, c.dt, c.h, *actual, {.threads = threads, .path = path});
      EXPECT_EQ(actual->first_difference(*expected), "");
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, SweepMatchesReference, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<SweepCase>& param_info) {
                           return std::string(param_info.param.name);
                         });

// The sanitizer build runs with assertions on; elsewhere this says that they are off.
TEST(SweepDeathTest, ABrokenPreconditionStopsTheRunWhereAssertionsAreOn) {
#if defined(NDEBUG)
  GTEST_SKIP() << "assertions are off in this build; the sanitizer build (RESPX_SANITIZE) has them";
#else
  static const auto record = make_record(1, 10);
  static Spectra out;
  EXPECT_DEATH(run_sweep(*record, spectrum::kMaxWaves + 1, 10, 0.01F, 0.05F, out),
               "n <= kMaxWaves");
#endif
}

TEST(SweepPaths, ChoiceOfPath) {
  // Not a requirement of the sweep; it says which paths the test above really covered.
  for (const VectorPath path : spectrum::compiled_vector_paths()) {
    RecordProperty(spectrum::vector_path_name(path),
                   spectrum::vector_path_available(path) ? "yes" : "no");
  }
  EXPECT_EQ(spectrum::compiled_vector_paths().back(), VectorPath::portable);
  EXPECT_EQ(spectrum::chosen_vector_path(VectorPath::portable), VectorPath::portable);
  EXPECT_NE(spectrum::chosen_vector_path(VectorPath::automatic), VectorPath::automatic);
#if defined(__aarch64__)
  // Every aarch64 CPU has NEON, and no x86 path exists there.
  EXPECT_EQ(spectrum::chosen_vector_path(VectorPath::automatic), VectorPath::neon);
  EXPECT_FALSE(spectrum::vector_path_available(VectorPath::avx2));
#elif defined(__x86_64__)
  EXPECT_FALSE(spectrum::vector_path_available(VectorPath::neon));
#endif
}

std::uint32_t bits(float v) { return std::bit_cast<std::uint32_t>(v); }

TEST(PeriodGrid, QuotedPeriodsAndFrequencies) {
  EXPECT_EQ(bits(spectrum::grid_period(10)), 0x3D4CCCCCU);
  EXPECT_EQ(bits(spectrum::grid_period(10)) + 1, bits(0.05F));  // one ulp below the float 0.05
  EXPECT_EQ(spectrum::grid_period(200), 1.0F);
  EXPECT_EQ(spectrum::grid_period(1000), 5.0F);
  EXPECT_EQ(spectrum::grid_period(2000), 10.0F);
  EXPECT_EQ(spectrum::grid_period(3000), 15.0F);
  // Frequencies as quoted to eight digits, and the constant itself one ulp below 2*pi.
  EXPECT_NEAR(spectrum::grid_omega(spectrum::grid_period(10)), 125.66370, 0.5e-5);
  EXPECT_EQ(bits(spectrum::grid_omega(spectrum::grid_period(200))), 0x40C90FDAU);
  EXPECT_NEAR(spectrum::grid_omega(spectrum::grid_period(3000)), 0.41887900, 0.5e-8);
  EXPECT_EQ(spectrum::kFirstPeriod, 10);
  EXPECT_EQ(spectrum::kLastPeriod, 3000);
  EXPECT_EQ(spectrum::kPeriodCount, 2991);
}

// 831 periods lie one ulp below the float nearest to j/200, none elsewhere. Distances to j/200
// are compared exactly: p*200 has at most 32 significant bits, so p*200 - j is exact in double.
TEST(PeriodGrid, PeriodsOneUlpBelowTheNearestFloat) {
  int below = 0;
  for (int j = spectrum::kFirstPeriod; j <= spectrum::kLastPeriod; ++j) {
    const float p = spectrum::grid_period(j);
    const auto distance = [j](float q) { return std::fabs(static_cast<double>(q) * 200.0 - j); };
    const float up = std::nextafter(p, 1e9F);
    const float down = std::nextafter(p, 0.0F);
    ASSERT_FALSE(distance(down) < distance(p)) << j;
    if (distance(up) < distance(p)) {
      ++below;
      ASSERT_FALSE(distance(std::nextafter(up, 1e9F)) < distance(up)) << j;
    }
  }
  EXPECT_EQ(below, 831);
}

// The sweep's own edge cases, shown directly (the reference agrees, above).
TEST(Sweep, GridRowsAndUnusedRows) {
  const auto record = make_record(3, 20);
  auto s = std::make_unique<Spectra>();
  std::memset(static_cast<void*>(s.get()), 0, sizeof *s);
  run_sweep(*record, 3, 20, 0.01F, 0.05F, *s, {});
  EXPECT_EQ(s->nd1, 10);
  EXPECT_EQ(s->nd, 3000);
  EXPECT_EQ(bits(s->period[9]), 0x3D4CCCCCU);
  EXPECT_EQ(s->period[2999], 15.0F);
  for (int j = 1; j <= 9; ++j) {
    EXPECT_EQ(s->period[j - 1], 0.0F);
    EXPECT_EQ(s->sa1[0][j - 1], 0.0F);
  }
  EXPECT_EQ(s->period[3000], 0.0F);
  EXPECT_EQ(s->sd1[0][3000], 0.0F);
  EXPECT_GT(s->sd1[0][2999], 0.0F);
  EXPECT_EQ(s->sd1[3][2999], 0.0F);  // wave 4 was not asked for
  // Wave 2 is zero throughout; wave 3 equals wave 1.
  for (int j = 10; j <= 3000; ++j) {
    ASSERT_EQ(s->sa1[1][j - 1], 0.0F);
    ASSERT_EQ(s->sd1[1][j - 1], 0.0F);
    ASSERT_EQ(bits(s->sa1[2][j - 1]), bits(s->sa1[0][j - 1]));
    ASSERT_EQ(bits(s->sd1[2][j - 1]), bits(s->sd1[0][j - 1]));
  }
}

TEST(Sweep, DegenerateInputsGiveZeroOrNan) {
  const auto record = make_record(4, 30);
  auto s = std::make_unique<Spectra>();
  struct Degenerate {
    int nn;
    float dt, h;
    bool nan;
  };
  constexpr Degenerate kDegenerate[] = {
      {1, 0.01F, 0.05F, false}, {0, 0.01F, 0.05F, false}, {30, 0.01F, 1.0F, true},
      {30, 0.01F, -1.5F, true}, {2, 0.0F, 0.05F, true},
  };
  for (const Degenerate& c : kDegenerate) {
    SCOPED_TRACE(testing::Message() << "nn " << c.nn << " dt " << c.dt << " h " << c.h);
    run_sweep(*record, 4, c.nn, c.dt, c.h, *s, {});
    for (int w = 0; w < 4; ++w) {
      for (int j = 10; j <= 3000; ++j) {
        for (float v : {s->sa1[w][j - 1], s->sv1[w][j - 1], s->sd1[w][j - 1]}) {
          ASSERT_TRUE(c.nan ? std::isnan(v) : v == 0.0F) << "wave " << w + 1 << " period " << j;
        }
      }
    }
  }
}

// With one thread the sweep allocates nothing on the heap; the signal mask of the calling thread
// is the same afterwards.
TEST(Sweep, NoAllocationAndSignalMaskRestored) {
  const auto record = make_record(2, 100);
  auto s = std::make_unique<Spectra>();
#if !defined(_WIN32)  // no signal masks there: console events come on a thread of their own
  sigset_t before;
  pthread_sigmask(SIG_SETMASK, nullptr, &before);
#endif
  ASSERT_TRUE(testsupport::allocations_are_counted());
  const long allocations_before = testsupport::allocations();
  run_sweep(*record, 2, 100, 0.01F, 0.05F, *s, {.threads = 1});
  EXPECT_EQ(testsupport::allocations() - allocations_before, 0);
  run_sweep(*record, 2, 100, 0.01F, 0.05F, *s, {.threads = 3});
#if !defined(_WIN32)
  sigset_t after;
  pthread_sigmask(SIG_SETMASK, nullptr, &after);
  EXPECT_EQ(sigismember(&before, SIGINT), sigismember(&after, SIGINT));
  EXPECT_EQ(sigismember(&before, SIGTERM), sigismember(&after, SIGTERM));
  EXPECT_EQ(sigismember(&after, SIGINT), 0);
#endif
}

#if !defined(_WIN32)  // signals sent by kill

pthread_t main_thread;

extern "C" void on_interrupt(int) {
  // What the run's handler does: end the process with status 1 while the workers still run.
  // A handler on any other thread would mean a worker took the signal.
  if (pthread_equal(pthread_self(), main_thread)) std::exit(1);
  _exit(2);
}

// Threads of this process, from /proc.
int thread_count() {
  std::error_code error;
  int count = 0;
  for (auto it = std::filesystem::directory_iterator("/proc/self/task", error);
       !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
    ++count;
  }
  return count;
}

// A SIGINT sent to the process during a multi-threaded sweep is handled on the calling thread
// (the workers block it), and exiting from the handler while the workers run ends cleanly.
TEST(SweepDeathTest, InterruptDuringSweepIsHandledOnCallingThread) {
  const auto record = make_record(33, 12000);
  auto s = std::make_unique<Spectra>();
  const auto body = [&] {
    main_thread = pthread_self();
    std::signal(SIGINT, on_interrupt);
    sigset_t interrupt;
    sigemptyset(&interrupt);
    sigaddset(&interrupt, SIGINT);
    pthread_sigmask(SIG_BLOCK, &interrupt, nullptr);  // the sender inherits the block
    // Sent once the sweep's workers run: main, the sender and the two workers.
    std::thread sender([] {
      while (thread_count() < 4) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      kill(getpid(), SIGINT);
    });
    pthread_sigmask(SIG_UNBLOCK, &interrupt, nullptr);
    run_sweep(*record, 33, 12000, 0.005F, 0.05F, *s, {.threads = 3});
    _exit(3);  // the sweep ended before the signal came: the test proves nothing
  };
  EXPECT_EXIT(body(), testing::ExitedWithCode(1), "");
}
#endif

}  // namespace
