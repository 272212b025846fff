// Accuracy measurement: the program's single-precision spectra against the same recurrence
// evaluated wholly in double precision.
//
//   accuracy [RECORD [DAMPING]]   RECORD: a 33-wave record file, examples/quake33.csv if not
//                                 given; DAMPING: h, 0.05 if not given
//
// Built only on request (cmake -DRESPX_TOOLS=ON, target accuracy) and run by hand; it takes about
// fifteen seconds on two cores. Three records are measured, 33 waves, all 2,991 periods:
//   RECORD, read with the simple CSV reader below (a header line, then rows of 34 comma-separated
//   numbers);
//   a generated record of 12,000 samples at 0.005 s whose energy lies at long periods (sines of
//   0.04 to 0.6 Hz under an envelope), written to 3 decimals as a record file holds it;
//   a generated record of 12,000 samples at 0.005 s shaped like a processed strong-motion record:
//   filtered noise of 2 to 10 Hz, high-passed at 0.3 Hz, so that it has almost nothing at long
//   periods; there the spectral values are small and the single-precision error large beside
//   them.
// Four computations of the same peaks, each one step further from the program:
//   program             spectrum::sweep: the program's own results
//   double state        the program's float coefficients and inputs; x, dx and the peaks in double
//   double arithmetic   the program's float inputs (record, dt, h, omega); coefficients and state
//                       in double
//   double              everything in double: the record's text read as double, dt from the text,
//                       period j*0.005 and omega = 2*pi/period exactly
// "program against double" is what a user sees beside a double-precision tool. The steps between
// split it into the rounding of the state to float at every step (program against double state),
// of the coefficients (double state against double arithmetic) and of the inputs (double
// arithmetic against double). A fifth computation, "double" with coefficients from long double,
// shows how far the double one itself is from exact.
//
// Relative differences leave out values below 0.01, one unit of the printed table; each worst case
// is shown with its two values and their difference in the record's units (cm for Dis of a record
// in gal). The table's F8.2 fields are compared as the program writes them (textio::write_f).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <numbers>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "spectrum/coefficients.h"
#include "spectrum/real.h"
#include "spectrum/sweep.h"
#include "tests/support/sweep_arrays.h"
#include "textio/format.h"

namespace {

using spectrum::d;
using spectrum::f;
using spectrum::kFirstPeriod;
using spectrum::kPeriodCount;

constexpr int kWaves = 33;
// The damping: as typed (in double) and as the program stores it.
double g_damping = 0.05;
float g_damping_f = 0.05F;
constexpr double kPrintedUnit = 0.01;  // F8.2

// A record as its file gives it: every value read both as the program reads it (float) and in
// double.
struct Record {
  std::string name;
  int nn = 0;
  double dt = 0;                        // s, from the text
  float dt_f = 0;                       // s, time(2) - time(1) as the program forms it
  std::vector<std::vector<double>> y;   // y[wave][sample], gal
  std::vector<std::vector<float>> y_f;  // the same as floats
};

// Splits "a,b,c" at commas; a CR before the line end is dropped.
std::vector<std::string> split_csv_line(std::string line) {
  if (!line.empty() && line.back() == '\r') line.pop_back();
  std::vector<std::string> cells;
  std::stringstream stream(line);
  std::string cell;
  while (std::getline(stream, cell, ',')) cells.push_back(cell);
  return cells;
}

// Adds one row of 34 numbers (time, 33 waves) to `r`; returns its time.
double add_row(const std::vector<std::string>& cells, Record& r, float& time_f) {
  time_f = std::strtof(cells[0].c_str(), nullptr);
  for (int w = 0; w < kWaves; ++w) {
    const char* text = cells[static_cast<std::size_t>(w + 1)].c_str();
    r.y[static_cast<std::size_t>(w)].push_back(std::strtod(text, nullptr));
    r.y_f[static_cast<std::size_t>(w)].push_back(std::strtof(text, nullptr));
  }
  ++r.nn;
  return std::strtod(cells[0].c_str(), nullptr);
}

// Reads a record file: one header line, then rows of 34 comma-separated numbers, one per line.
// Exits with a message on anything else: this reader is only for well-formed files.
Record read_record(const std::string& path) {
  std::ifstream in(path);
  if (!in) {
    std::fprintf(stderr, "accuracy: cannot open %s\n", path.c_str());
    std::exit(2);
  }
  Record r;
  r.name = path;
  r.y.resize(kWaves);
  r.y_f.resize(kWaves);
  std::string line;
  std::getline(in, line);  // titles
  double t1 = 0;
  float t1_f = 0;
  while (std::getline(in, line)) {
    const std::vector<std::string> cells = split_csv_line(line);
    if (cells.empty()) continue;
    if (cells.size() < 1 + kWaves) {
      std::fprintf(stderr, "accuracy: %s: a row with %zu values\n", path.c_str(), cells.size());
      std::exit(2);
    }
    float t_f = 0;
    const double t = add_row(cells, r, t_f);
    if (r.nn == 1) {
      t1 = t;
      t1_f = t_f;
    } else if (r.nn == 2) {
      r.dt = t - t1;
      r.dt_f = f(d(t_f) - d(t1_f));
    }
  }
  return r;
}

// A deterministic random source that gives the same numbers with every compiler and library.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  // Uniform in [0, 1).
  double uniform() {
    state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<double>(state_ >> 11) * 0x1.0p-53;
  }

 private:
  std::uint64_t state_;
};

// A record as its file would give it: the waves `raw[wave][sample]` at `dt`, every value written
// to 3 decimals and read back.
Record record_from(const std::vector<std::vector<double>>& raw, double dt, const char* name) {
  Record r;
  r.name = name;
  r.y.resize(kWaves);
  r.y_f.resize(kWaves);
  char cell[32];
  float t1_f = 0;
  for (std::size_t i = 0; i < raw[0].size(); ++i) {
    std::vector<std::string> cells;
    std::snprintf(cell, sizeof cell, "%.3f", static_cast<double>(i) * dt);
    cells.emplace_back(cell);
    for (const auto& wave : raw) {
      std::snprintf(cell, sizeof cell, "%.3f", wave[i]);
      cells.emplace_back(cell);
    }
    float t_f = 0;
    const double t = add_row(cells, r, t_f);
    if (i == 0) t1_f = t_f;
    if (i == 1) {
      r.dt = t;
      r.dt_f = f(d(t_f) - d(t1_f));
    }
  }
  return r;
}

// Build-up, strong motion and decay over a 60 s record, with cosine tapers to rest at both ends.
double envelope(double t) {
  double e = t < 10 ? (t / 10) * (t / 10) : t < 35 ? 1 : std::exp(-(t - 35) / 8);
  if (t < 2) e *= 0.5 - 0.5 * std::cos(std::numbers::pi * t / 2);
  if (t > 55) e *= 0.5 + 0.5 * std::cos(std::numbers::pi * (t - 55) / 5);
  return e;
}

// A 33-wave record of 12,000 samples at 0.005 s with its energy at periods of 1.7 to 25 s: per
// wave, 30 sines of frequencies spread evenly on a log scale over 0.04-0.6 Hz, with random phases
// and amplitudes in proportion to frequency (so ground velocity, not acceleration, has a flat
// spectrum: peak velocities of 25-105 cm/s), under the envelope; then a multiple of the envelope
// taken away so that the ground comes to rest, the wave scaled to a peak of 50-150 gal, and
// written to 3 decimals.
Record long_period_record() {
  constexpr int kSamples = 12000;
  constexpr double kDt = 0.005;
  constexpr int kSines = 30;
  Random random(20261212);
  std::vector<std::vector<double>> raw(kWaves, std::vector<double>(kSamples));
  for (auto& wave : raw) {
    double frequency[kSines], phase[kSines];
    for (int k = 0; k < kSines; ++k) {
      frequency[k] = 0.04 * std::pow(15.0, (k + random.uniform()) / kSines);  // Hz
      phase[k] = 2 * std::numbers::pi * random.uniform();
    }
    const double peak_wanted = 50 + 100 * random.uniform();
    double velocity = 0, area = 0;  // the sums of wave and envelope times dt
    for (int i = 0; i < kSamples; ++i) {
      const double t = i * kDt;
      double a = 0;
      for (int k = 0; k < kSines; ++k) {
        a += frequency[k] * std::sin(2 * std::numbers::pi * frequency[k] * t + phase[k]);
      }
      wave[static_cast<std::size_t>(i)] = a * envelope(t);
      velocity += wave[static_cast<std::size_t>(i)] * kDt;
      area += envelope(t) * kDt;
    }
    double peak = 0;
    for (int i = 0; i < kSamples; ++i) {
      double& v = wave[static_cast<std::size_t>(i)];
      v -= velocity / area * envelope(i * kDt);
      peak = std::max(peak, std::fabs(v));
    }
    for (double& v : wave) v *= peak_wanted / peak;
  }
  return record_from(raw, kDt, "generated long-period record");
}

// Second-order section y = (b0 x + b1 x1 + b2 x2 - a1 y1 - a2 y2), one stage of a Butterworth
// high-pass (bilinear transform, frequency prewarped).
struct HighPassStage {
  double b0, b1, b2, a1, a2;
  double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  HighPassStage(double cutoff_hz, double q, double dt) {
    const double k = std::tan(std::numbers::pi * cutoff_hz * dt);
    const double norm = 1 / (1 + k / q + k * k);
    b0 = norm;
    b1 = -2 * norm;
    b2 = norm;
    a1 = 2 * (k * k - 1) * norm;
    a2 = (1 - k / q + k * k) * norm;
  }
  double operator()(double x) {
    const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
    x2 = x1;
    x1 = x;
    y2 = y1;
    y1 = y;
    return y;
  }
};

// A 33-wave record of 12,000 samples at 0.005 s shaped like a processed strong-motion record:
// per wave, white noise through a ground resonance of 2-10 Hz (damping 0.3-0.6) under the
// envelope, high-passed at 0.3 Hz by a fourth-order Butterworth filter run forwards and backwards
// (no phase shift, as processing does), scaled to a peak of 100-400 gal, written to 3 decimals.
Record high_passed_record() {
  constexpr int kSamples = 12000;
  constexpr double kDt = 0.005;
  Random random(20261213);
  std::vector<std::vector<double>> raw(kWaves, std::vector<double>(kSamples));
  for (auto& wave : raw) {
    const double omega = 2 * std::numbers::pi * (2 + 8 * random.uniform());  // rad/s
    const double zeta = 0.3 + 0.3 * random.uniform();
    const double peak_wanted = 100 + 300 * random.uniform();
    // The resonance y'' + 2 zeta omega y' + omega^2 y = white, stepped semi-implicitly.
    double y = 0, v = 0;
    for (int i = 0; i < kSamples; ++i) {
      const double white = random.uniform() - 0.5;
      v += (white / kDt - 2 * zeta * omega * v - omega * omega * y) * kDt;
      y += v * kDt;
      wave[static_cast<std::size_t>(i)] =
          (2 * zeta * omega * v + omega * omega * y) * envelope(i * kDt);
    }
    for (int pass = 0; pass < 2; ++pass) {
      HighPassStage first(0.3, 0.5411961, kDt), second(0.3, 1.3065630, kDt);
      for (double& x : wave) x = second(first(x));
      std::reverse(wave.begin(), wave.end());
    }
    double peak = 0;
    for (const double x : wave) peak = std::max(peak, std::fabs(x));
    for (double& x : wave) x *= peak_wanted / peak;
  }
  return record_from(raw, kDt, "generated record high-passed at 0.3 Hz");
}

// The step's coefficients of every period, one array per coefficient (so that the step below
// vectorizes over periods).
struct CoefficientTable {
  std::vector<double> a11, a12, a21, a22, b11, b12, b21, b22, two_hw, w2;
  CoefficientTable() {
    for (auto* v : {&a11, &a12, &a21, &a22, &b11, &b12, &b21, &b22, &two_hw, &w2}) {
      v->resize(kPeriodCount);
    }
  }
};

// The coefficients of the exact piecewise-linear recurrence (Nigam and Jennings), the program's
// formulas evaluated in T throughout and stored as double at period index k.
template <class T>
void set_coefficients(T h, T w, T dt, CoefficientTable& c, int k) {
  const T w2 = w * w, hw = h * w, wd = std::sqrt(1 - h * h) * w, wdt = wd * dt;
  const T e = std::exp(-(hw * dt)), cwdt = std::cos(wdt), swdt = std::sin(wdt);
  const T ss = -(hw * swdt) - wd * cwdt, cc = -(hw * cwdt) + wd * swdt;
  const T s1 = (e * ss + wd) / w2, c1 = (e * cc + hw) / w2;
  const T s2 = ((e * dt) * ss + hw * s1 + wd * c1) / w2;
  const T c2 = ((e * dt) * cc + hw * c1 - wd * s1) / w2;
  const T s3 = dt * s1 - s2, c3 = dt * c1 - c2;
  const auto i = static_cast<std::size_t>(k);
  c.a11[i] = static_cast<double>((hw * swdt / wd + cwdt) * e);
  c.a12[i] = static_cast<double>(e * swdt / wd);
  c.a21[i] = static_cast<double>(-(e * w2 * swdt / wd));
  c.a22[i] = static_cast<double>((cwdt - hw * swdt / wd) * e);
  c.b11[i] = static_cast<double>(-(s2 / wdt));
  c.b12[i] = static_cast<double>(-(s3 / wdt));
  c.b21[i] = static_cast<double>((hw * s2 - wd * c2) / wdt);
  c.b22[i] = static_cast<double>((hw * s3 - wd * c3) / wdt);
  c.two_hw[i] = static_cast<double>(2 * hw);
  c.w2[i] = static_cast<double>(w2);
}

enum class Computation { program, double_state, double_arithmetic, exact_double, long_double };
constexpr int kComputations = 5;
constexpr const char* kComputationNames[kComputations] = {
    "program", "double state", "double arithmetic", "double", "double, long double coefficients"};

CoefficientTable coefficients(Computation how, const Record& r) {
  CoefficientTable c;
  for (int k = 0; k < kPeriodCount; ++k) {
    const float period_f = spectrum::grid_period(kFirstPeriod + k);
    const float omega_f = spectrum::grid_omega(period_f);
    const double omega = 2 * std::numbers::pi / ((kFirstPeriod + k) * 0.005);
    if (how == Computation::double_state) {
      const spectrum::RespCoefficients p =
          spectrum::resp_coefficients(g_damping_f, omega_f, r.dt_f);
      const auto i = static_cast<std::size_t>(k);
      c.a11[i] = d(p.a11);
      c.a12[i] = d(p.a12);
      c.a21[i] = d(p.a21);
      c.a22[i] = d(p.a22);
      c.b11[i] = d(p.b11);
      c.b12[i] = d(p.b12);
      c.b21[i] = d(p.b21);
      c.b22[i] = d(p.b22);
      c.two_hw[i] = 2 * d(p.hw);  // as the sweep forms it: exact in double
      c.w2[i] = d(p.w2);
    } else if (how == Computation::double_arithmetic) {
      set_coefficients(d(g_damping_f), d(omega_f), d(r.dt_f), c, k);
    } else if (how == Computation::exact_double) {
      set_coefficients(g_damping, omega, r.dt, c, k);
    } else {
      set_coefficients(static_cast<long double>(g_damping),
                       2 * std::numbers::pi_v<long double> / ((kFirstPeriod + k) * 0.005L),
                       static_cast<long double>(r.dt), c, k);
    }
  }
  return c;
}

// Peaks of every quantity at every period of every wave: [wave * kPeriodCount + k].
struct Peaks {
  std::vector<double> acc, vel, dis;
  Peaks()
      : acc(static_cast<std::size_t>(kWaves * kPeriodCount)), vel(acc.size()), dis(acc.size()) {}
};

// Steps every period of `c` through y(1..nn) with the state in double, x(1) = 0 and
// dx(1) = -y(1)*dt; the peaks are taken over samples 2..nn, as the program takes them.
void step_in_double(const CoefficientTable& c, const std::vector<double>& y, double dt, double* acc,
                    double* vel, double* dis) {
  constexpr int kBlock = 64;  // periods stepped together: their state stays in the L1 cache
  const int nn = static_cast<int>(y.size());
  for (int first = 0; first < kPeriodCount; first += kBlock) {
    const int n = std::min(kBlock, kPeriodCount - first);
    double x[kBlock] = {}, dx[kBlock], sa[kBlock] = {}, sv[kBlock] = {}, sd[kBlock] = {};
    std::fill(dx, dx + kBlock, -(y[0] * dt));
    for (int m = 1; m < nn; ++m) {
      const double y0 = y[static_cast<std::size_t>(m - 1)], y1 = y[static_cast<std::size_t>(m)];
      for (int l = 0; l < n; ++l) {
        const auto i = static_cast<std::size_t>(first + l);
        const double xn = c.a12[i] * dx[l] + c.a11[i] * x[l] + c.b12[i] * y1 + c.b11[i] * y0;
        const double dxn = c.a22[i] * dx[l] + c.a21[i] * x[l] + c.b22[i] * y1 + c.b21[i] * y0;
        const double ddx = -(c.two_hw[i] * dxn) - c.w2[i] * xn;
        x[l] = xn;
        dx[l] = dxn;
        sa[l] = std::max(sa[l], std::fabs(ddx));
        sv[l] = std::max(sv[l], std::fabs(dxn));
        sd[l] = std::max(sd[l], std::fabs(xn));
      }
    }
    std::copy(sa, sa + n, acc + first);
    std::copy(sv, sv + n, vel + first);
    std::copy(sd, sd + n, dis + first);
  }
}

// Runs work(wave) for every wave on all cores.
template <class Work>
void for_each_wave(Work work) {
  const int threads = std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
  std::vector<std::thread> pool;
  for (int t = 0; t < threads; ++t) {
    pool.emplace_back([=] {
      for (int w = t; w < kWaves; w += threads) work(w);
    });
  }
  for (std::thread& thread : pool) thread.join();
}

testsupport::Record program_record;  // 6.6 MB each: static, never on the stack
testsupport::Spectra program_spectra;

Peaks run_program(const Record& r) {
  for (int w = 0; w < kWaves; ++w) {
    std::copy(r.y_f[static_cast<std::size_t>(w)].begin(), r.y_f[static_cast<std::size_t>(w)].end(),
              program_record.ddy[w]);
  }
  testsupport::run_sweep(program_record, kWaves, r.nn, r.dt_f, g_damping_f, program_spectra);
  Peaks p;
  for (int w = 0; w < kWaves; ++w) {
    for (int k = 0; k < kPeriodCount; ++k) {
      const auto i = static_cast<std::size_t>(w * kPeriodCount + k);
      p.acc[i] = d(program_spectra.sa1[w][kFirstPeriod - 1 + k]);
      p.vel[i] = d(program_spectra.sv1[w][kFirstPeriod - 1 + k]);
      p.dis[i] = d(program_spectra.sd1[w][kFirstPeriod - 1 + k]);
    }
  }
  return p;
}

Peaks run(Computation how, const Record& r) {
  if (how == Computation::program) return run_program(r);
  const CoefficientTable c = coefficients(how, r);
  const bool float_inputs =
      how == Computation::double_state || how == Computation::double_arithmetic;
  const double dt = float_inputs ? d(r.dt_f) : r.dt;
  Peaks p;
  for_each_wave([&](int w) {
    const auto wave = static_cast<std::size_t>(w);
    const std::vector<double> y =
        float_inputs ? std::vector<double>(r.y_f[wave].begin(), r.y_f[wave].end()) : r.y[wave];
    const std::size_t at = wave * static_cast<std::size_t>(kPeriodCount);
    step_in_double(c, y, dt, &p.acc[at], &p.vel[at], &p.dis[at]);
  });
  return p;
}

// --- Comparing two computations.

struct Band {
  const char* name;
  double from, to;  // periods, s: from <= period < to
};
constexpr Band kBands[] = {{"all periods", 0, 100}, {"0.05-0.2 s", 0, 0.2}, {"0.2-1 s", 0.2, 1},
                           {"1-5 s", 1, 5},         {"5-15 s", 5, 100},     {"15 s", 14.999, 100}};

double period_of(int k) { return (kFirstPeriod + k) * 0.005; }

struct Spread {
  double median = 0, worst = 0;
  int worst_wave = 0;
  double worst_period = 0;
  double worst_a = 0, worst_b = 0;  // the two values where the relative difference is worst
  double largest_absolute = 0;      // the largest |a - b| among the values compared
};

// Relative differences |a - b| / |b| over the values of `band` with |b| at least one printed unit.
Spread relative_spread(const std::vector<double>& a, const std::vector<double>& b,
                       const Band& band) {
  std::vector<double> rel;
  Spread s;
  for (int w = 0; w < kWaves; ++w) {
    for (int k = 0; k < kPeriodCount; ++k) {
      const double period = period_of(k);
      const auto i = static_cast<std::size_t>(w * kPeriodCount + k);
      if (period < band.from || period >= band.to || std::fabs(b[i]) < kPrintedUnit) continue;
      const double r = std::fabs(a[i] - b[i]) / std::fabs(b[i]);
      rel.push_back(r);
      s.largest_absolute = std::max(s.largest_absolute, std::fabs(a[i] - b[i]));
      if (r > s.worst) {
        s.worst = r;
        s.worst_wave = w + 1;
        s.worst_period = period;
        s.worst_a = a[i];
        s.worst_b = b[i];
      }
    }
  }
  if (!rel.empty()) {
    std::nth_element(rel.begin(), rel.begin() + static_cast<std::ptrdiff_t>(rel.size() / 2),
                     rel.end());
    s.median = rel[rel.size() / 2];
  }
  return s;
}

const std::vector<double>& quantity(const Peaks& p, int q) {
  return q == 0 ? p.acc : q == 1 ? p.vel : p.dis;
}
constexpr const char* kQuantityNames[3] = {"Acc", "Vel", "Dis"};

void print_spread_row(const char* label, const Peaks& a, const Peaks& b, const Band& band) {
  for (int q = 0; q < 3; ++q) {
    const Spread s = relative_spread(quantity(a, q), quantity(b, q), band);
    std::printf(
        "  %-12s %s   median %.1e   worst %.1e (wave %d, %.3f s: %.4f against %.4f, %.2g apart); "
        "largest difference %.2g\n",
        q == 0 ? label : "", kQuantityNames[q], s.median, s.worst, s.worst_wave, s.worst_period,
        s.worst_a, s.worst_b, std::fabs(s.worst_a - s.worst_b), s.largest_absolute);
  }
}

// All periods together, then (by_band) each band of periods.
void print_spreads(const std::string& title, const Peaks& a, const Peaks& b, bool by_band) {
  std::printf("\n%s: relative difference (values of 0.01 or more)\n", title.c_str());
  print_spread_row(kBands[0].name, a, b, kBands[0]);
  if (!by_band) return;
  for (std::size_t n = 1; n < std::size(kBands); ++n)
    print_spread_row(kBands[n].name, a, b, kBands[n]);
}

// The table's F8.2 fields of the two computations, compared as text.
void print_printed_fields(const Peaks& program, const Peaks& reference) {
  long fields = 0, by_one_unit = 0, by_more = 0;
  double largest = 0;  // the largest difference of two printed values
  long in_band[std::size(kBands)] = {}, differ_in_band[std::size(kBands)] = {};
  for (int q = 0; q < 3; ++q) {
    const std::vector<double>& a = quantity(program, q);
    const std::vector<double>& b = quantity(reference, q);
    for (std::size_t i = 0; i < a.size(); ++i) {
      const std::string ta = textio::write_f(a[i], 8, 2), tb = textio::write_f(b[i], 8, 2);
      ++fields;
      const double period = period_of(static_cast<int>(i % kPeriodCount));
      for (std::size_t n = 1; n < std::size(kBands); ++n) {
        if (period < kBands[n].from || period >= kBands[n].to) continue;
        ++in_band[n];
        if (ta != tb) ++differ_in_band[n];
      }
      if (ta == tb) continue;
      const double units =
          std::fabs(std::strtod(ta.c_str(), nullptr) - std::strtod(tb.c_str(), nullptr));
      (ta[0] != '*' && tb[0] != '*' && units < 1.5 * kPrintedUnit ? by_one_unit : by_more)++;
      if (ta[0] != '*' && tb[0] != '*') largest = std::max(largest, units);
    }
  }
  std::printf(
      "\nprinted fields (F8.2) that differ from double: %ld of %ld (%.2f %%): %ld by 0.01, "
      "%ld by more\n",
      by_one_unit + by_more, fields,
      100.0 * static_cast<double>(by_one_unit + by_more) / static_cast<double>(fields), by_one_unit,
      by_more);
  std::printf("  the largest difference: %.2f\n", largest);
  for (std::size_t n = 1; n < std::size(kBands); ++n) {
    std::printf("  %-12s %.2f %%\n", kBands[n].name,
                100.0 * static_cast<double>(differ_in_band[n]) / static_cast<double>(in_band[n]));
  }
}

// Peak ground velocity and displacement of the record's waves (trapezoidal integration), and the
// size of the spectral values, for context.
void print_record_summary(const Record& r, const Peaks& exact) {
  double pga[2] = {1e300, 0}, pgv[2] = {1e300, 0}, pgd[2] = {1e300, 0};
  for (const std::vector<double>& y : r.y) {
    double v = 0, x = 0, peak_a = 0, peak_v = 0, peak_x = 0;
    for (std::size_t i = 1; i < y.size(); ++i) {
      v += 0.5 * (y[i] + y[i - 1]) * r.dt;
      x += v * r.dt;
      peak_a = std::max(peak_a, std::fabs(y[i]));
      peak_v = std::max(peak_v, std::fabs(v));
      peak_x = std::max(peak_x, std::fabs(x));
    }
    for (auto [range, value] : {std::pair{pga, peak_a}, {pgv, peak_v}, {pgd, peak_x}}) {
      range[0] = std::min(range[0], value);
      range[1] = std::max(range[1], value);
    }
  }
  std::printf(
      "ground peaks over the waves: acceleration %.0f-%.0f, velocity %.0f-%.0f, "
      "displacement %.0f-%.0f (units of the record: gal, cm/s, cm)\n",
      pga[0], pga[1], pgv[0], pgv[1], pgd[0], pgd[1]);
  for (int q = 0; q < 3; ++q) {
    std::vector<double> v = quantity(exact, q);
    std::sort(v.begin(), v.end());
    std::printf("  %s spectral values: median %.2f, largest %.2f\n", kQuantityNames[q],
                v[v.size() / 2], v.back());
  }
}

void measure(const Record& r) {
  std::printf("\n== %s: %d samples at %.4g s, h = %g, %d waves x %d periods\n", r.name.c_str(),
              r.nn, r.dt, g_damping, kWaves, kPeriodCount);
  std::vector<Peaks> peaks;
  for (int how = 0; how < kComputations; ++how)
    peaks.push_back(run(static_cast<Computation>(how), r));
  const Peaks& program = peaks[0];
  const Peaks& exact = peaks[static_cast<int>(Computation::exact_double)];
  print_record_summary(r, exact);
  print_spreads("program against double", program, exact, true);
  print_printed_fields(program, exact);
  for (int step = 0; step < 3; ++step) {
    const std::string title =
        std::string("step: ") + kComputationNames[step] + " against " + kComputationNames[step + 1];
    print_spreads(title, peaks[static_cast<std::size_t>(step)],
                  peaks[static_cast<std::size_t>(step + 1)], false);
  }
  print_spreads("the double computation against long double coefficients", exact, peaks[4], false);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string path = argc > 1 ? argv[1] : RESPX_SOURCE_DIR "/examples/quake33.csv";
  if (argc > 2) {
    g_damping = std::strtod(argv[2], nullptr);
    g_damping_f = std::strtof(argv[2], nullptr);
  }
  measure(read_record(path));
  measure(long_period_record());
  measure(high_passed_record());
  return 0;
}
