// Sweep benchmark: resp per step, and the whole spectrum sweep of a generated record, the
// reference (98,703 calls of resp in one thread) against the fast sweep, measured in one run.
//
// Record: 33 waves of 12,000 samples, dt 0.005 s, h 0.05 (1.18e9 oscillator steps). The fast
// sweep runs with 2 threads and with 1; its spectra are compared bit for bit with the reference's
// and the ratios are printed after the table. Flags: the usual --benchmark_* ones.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "spectrum/reference_sweep.h"
#include "spectrum/respx_7waves.h"
#include "spectrum/sweep.h"
#include "tests/support/sweep_arrays.h"

namespace {

using spectrum::kMaxSamples;
using testsupport::Spectra;

constexpr int kWaves = 33;
constexpr int kSamples = 12000;
constexpr float kDt = 0.005F;  // s
constexpr float kH = 0.05F;    // fraction of critical damping

testsupport::Record record;
testsupport::ReferenceWork work;  // also the histories of BM_RespPerStep
Spectra reference_result, fast_result[2];
bool reference_done = false;

// Deterministic ground motion: white noise from a linear congruential generator, coloured by a
// damped resonance whose frequency differs per wave, under a rise-and-decay envelope; about
// 100 to 300 in acceleration units at its strongest.
void generate_record() {
  std::uint64_t state = 0x2545F4914F6CDD1DULL;
  for (int w = 0; w < kWaves; ++w) {
    const double f0 = 1.0 + 0.25 * w;  // Hz
    const double omega = 2.0 * 3.141592653589793 * f0 * static_cast<double>(kDt);
    double y1 = 0.0;
    double y2 = 0.0;
    for (int i = 0; i < kSamples; ++i) {
      state = state * 6364136223846793005ULL + 1442695040888963407ULL;
      const double noise = static_cast<double>(state >> 11) * 0x1p-53 - 0.5;
      const double y =
          2.0 * (1.0 - 0.05 * omega) * std::cos(omega) * y1 - (1.0 - 0.1 * omega) * y2 + noise;
      y2 = y1;
      y1 = y;
      const double t = i * static_cast<double>(kDt);
      const double envelope = t / 4.0 * std::exp(1.0 - t / 4.0);
      record.ddy[w][i] = static_cast<float>(40.0 * envelope * y);
    }
  }
}

void run_reference(Spectra& out) {
  testsupport::run_sweep_reference(record, kWaves, kSamples, kDt, kH, out, work);
}

void BM_RespPerStep(benchmark::State& state) {
  const float omega = spectrum::grid_omega(spectrum::grid_period(200));
  float sa = 0.0F, sv = 0.0F, sd = 0.0F;
  for (auto _ : state) {
    resp(kH, omega, kDt, kSamples, record.ddy[0], work.acc, work.vel, work.dis, kMaxSamples, sa, sv,
         sd);
    benchmark::DoNotOptimize(sa);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * (kSamples - 1));
}
BENCHMARK(BM_RespPerStep);

constexpr std::int64_t kSweepSteps = std::int64_t{kWaves} * spectrum::kPeriodCount * (kSamples - 1);

void BM_SweepReference(benchmark::State& state) {
  for (auto _ : state) run_reference(reference_result);
  reference_done = true;
  state.SetItemsProcessed(state.iterations() * kSweepSteps);
}
BENCHMARK(BM_SweepReference)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_SweepFast(benchmark::State& state) {
  const int threads = static_cast<int>(state.range(0));
  Spectra& out = fast_result[threads == 1 ? 1 : 0];
  for (auto _ : state) {
    testsupport::run_sweep(record, kWaves, kSamples, kDt, kH, out, {.threads = threads});
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kSweepSteps);
}
BENCHMARK(BM_SweepFast)
    ->ArgName("threads")
    ->Arg(2)
    ->Arg(1)
    ->MinTime(2.0)
    ->Unit(benchmark::kMillisecond);

// Each vector path this CPU family has, alone, one thread; a path this CPU lacks is skipped.
// Registered from the sweep's own table of paths in main().
void BM_SweepPath(benchmark::State& state, spectrum::VectorPath path) {
  if (!spectrum::vector_path_available(path)) {
    state.SkipWithError("this CPU lacks the path");
    return;
  }
  static Spectra out;
  for (auto _ : state) {
    testsupport::run_sweep(record, kWaves, kSamples, kDt, kH, out, {.threads = 1, .path = path});
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kSweepSteps);
  if (reference_done && !(out == reference_result)) {
    state.SkipWithError("spectra differ from the reference");
  }
}

// Console output as usual, plus each run's seconds per iteration by name.
class RecordingReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Iteration && run.iterations > 0) {
        // Keyed by function and arguments, e.g. "BM_SweepFast/threads:2".
        seconds[run.run_name.function_name + "/" + run.run_name.args] =
            run.real_accumulated_time / static_cast<double>(run.iterations);
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> seconds;
};

}  // namespace

int main(int argc, char** argv) {
  for (const spectrum::VectorPath path : spectrum::compiled_vector_paths()) {
    benchmark::RegisterBenchmark(
        (std::string("BM_SweepPath/") + spectrum::vector_path_name(path)).c_str(), BM_SweepPath,
        path)
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  generate_record();
  RecordingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  const auto time_of = [&](const char* name) {
    const auto it = reporter.seconds.find(name);
    return it == reporter.seconds.end() ? 0.0 : it->second;
  };
  const double reference = time_of("BM_SweepReference/");
  int status = 0;
  const char* names[2] = {"BM_SweepFast/threads:2", "BM_SweepFast/threads:1"};
  for (int k = 0; k < 2; ++k) {
    const double fast = time_of(names[k]);
    if (reference <= 0.0 || fast <= 0.0) continue;
    const bool equal = fast_result[k] == reference_result;
    std::printf("fast sweep, %d thread(s): %.3f s; reference %.3f s; %.1f times faster; %s\n",
                k == 0 ? 2 : 1, fast, reference, reference / fast,
                equal ? "bit-identical spectra" : "SPECTRA DIFFER");
    if (!equal) status = 1;
  }
  if (!reference_done) std::printf("(run the reference too to see the ratios)\n");
  return status;
}
