// Tests of the program's oscillator solver resp and its coefficients (the main program is run
// whole by the end-to-end tests).
#include "spectrum/respx_7waves.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "spectrum/coefficients.h"

namespace {

using spectrum::resp_coefficients;
using spectrum::RespCoefficients;

constexpr float kW = 6.283185F;  // rad/s, period index 200 of the sweep (1 s)
constexpr float kH = 0.05F;
constexpr float kDt = 0.01F;  // s

constexpr double d(float v) { return static_cast<double>(v); }

// True when `actual` rounds to the decimal `expected` written with `digits` significant digits.
::testing::AssertionResult AgreesTo(double actual, double expected, int digits) {
  const double unit = std::pow(10.0, std::floor(std::log10(std::fabs(expected))) - digits + 1);
  if (std::fabs(actual - expected) <= 0.5 * unit * (1.0 + 1e-9)) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure()
         << actual << " does not agree with " << expected << " to " << digits << " digits";
}

struct History {
  std::vector<float> acc, vel, dis;
  float sa = -1.0F, sv = -1.0F, sd = -1.0F;
};

// Runs resp on ddy with history arrays one element longer than needed, prefilled with a sentinel,
// so that writes beyond max(nn, 1) show.
constexpr float kSentinel = 123.0F;
History run(float h, float w, float dt, int nn, std::vector<float> ddy) {
  const int nd = static_cast<int>(ddy.size()) + 1;
  ddy.push_back(kSentinel);
  History r;
  r.acc.assign(ddy.size(), kSentinel);
  r.vel.assign(ddy.size(), kSentinel);
  r.dis.assign(ddy.size(), kSentinel);
  resp(h, w, dt, nn, ddy.data(), r.acc.data(), r.vel.data(), r.dis.data(), nd, r.sa, r.sv, r.sd);
  return r;
}

struct Quoted {
  const char* name;
  float value;
  double expected;
  int digits;
};

TEST(RespCoefficients, WorkedExample) {
  const RespCoefficients c = resp_coefficients(kH, kW, kDt);
  const Quoted cases[] = {
      {"w2", c.w2, 39.4784, 6},      {"hw", c.hw, 0.314159, 6},    {"wd", c.wd, 6.27533, 6},
      {"wdt", c.wdt, 0.0627533, 6},  {"e", c.e, 0.996863, 6},      {"a11", c.a11, 0.998031, 6},
      {"a12", c.a12, 9.96209e-3, 6}, {"a21", c.a21, -0.393288, 6}, {"a22", c.a22, 0.991772, 6},
      {"b11", c.b11, -3.324e-5, 4},  {"b12", c.b12, -1.664e-5, 4}, {"b21", c.b21, -0.004974, 4},
      {"b22", c.b22, -0.004988, 4},
  };
  for (const Quoted& q : cases) {
    SCOPED_TRACE(q.name);
    EXPECT_TRUE(AgreesTo(q.value, q.expected, q.digits));
  }
}

TEST(Resp, WorkedExample) {
  const History r = run(kH, kW, kDt, 3, {1.0F, 0.0F, 0.0F});
  const Quoted cases[] = {
      {"acc(1)", r.acc[0], 0.006283, 4},
      {"acc(2)", r.acc[1], 0.01460, 4},
      {"acc(3)", r.acc[2], 0.02034, 4},
      {"vel(1)", r.vel[0], -0.01000, 4},
      {"vel(2)", r.vel[1], -0.01489, 4},
      {"vel(3)", r.vel[2], -0.01472, 4},
      {"dis(2)", r.dis[1], -0.0001329, 4},
      {"dis(3)", r.dis[2], -0.0002810, 4},
      {"sa", r.sa, 0.02034, 4},
      {"sv", r.sv, 0.01489, 4},
      {"sd", r.sd, 0.0002810, 4},
  };
  for (const Quoted& q : cases) {
    SCOPED_TRACE(q.name);
    EXPECT_TRUE(AgreesTo(q.value, q.expected, q.digits));
  }
  EXPECT_EQ(r.dis[0], 0.0F);
  // The peaks are the largest of samples 2..3, bit for bit.
  EXPECT_EQ(r.sa, std::fabs(r.acc[2]));
  EXPECT_EQ(r.sv, std::fabs(r.vel[1]));
  EXPECT_EQ(r.sd, std::fabs(r.dis[2]));
  EXPECT_EQ(r.acc[3], kSentinel);
}

// One step; sample 1 (vel -0.01) is larger than anything after it but never enters the peaks.
TEST(Resp, FirstSampleStaysOutOfThePeaks) {
  const History r = run(kH, kW, kDt, 2, {1.0F, -1.0F});
  EXPECT_TRUE(AgreesTo(r.vel[0], -0.01000, 4));
  EXPECT_TRUE(AgreesTo(r.vel[1], -0.009904, 4));
  EXPECT_TRUE(AgreesTo(r.sv, 0.009904, 4));
  EXPECT_EQ(r.sa, std::fabs(r.acc[1]));
  EXPECT_EQ(r.sv, std::fabs(r.vel[1]));
  EXPECT_EQ(r.sd, std::fabs(r.dis[1]));
  EXPECT_EQ(r.acc[2], kSentinel);
}

// No step: sample 1 is still written from ddy(1), nothing else, and the peaks are 0.
TEST(Resp, NoStepWhenAtMostOneSample) {
  const float y1 = 2.5F;
  for (int nn : {1, 0, -3}) {
    SCOPED_TRACE(nn);
    const History r = run(kH, kW, kDt, nn, {y1, 7.0F, 7.0F});
    EXPECT_EQ(r.acc[0], static_cast<float>(2.0 * d(kH) * d(kW) * d(y1) * d(kDt)));
    EXPECT_EQ(r.vel[0], static_cast<float>(-(d(y1) * d(kDt))));
    EXPECT_EQ(r.dis[0], 0.0F);
    EXPECT_EQ(r.acc[1], kSentinel);
    EXPECT_EQ(r.vel[1], kSentinel);
    EXPECT_EQ(r.dis[1], kSentinel);
    EXPECT_EQ(r.sa, 0.0F);
    EXPECT_EQ(r.sv, 0.0F);
    EXPECT_EQ(r.sd, 0.0F);
  }
}

TEST(Resp, ZeroHistoryGivesZero) {
  const History r = run(kH, kW, kDt, 50, std::vector<float>(50, 0.0F));
  for (int i = 0; i < 50; ++i) {
    EXPECT_EQ(r.acc[static_cast<std::size_t>(i)], 0.0F) << i;
    EXPECT_EQ(r.vel[static_cast<std::size_t>(i)], 0.0F) << i;
    EXPECT_EQ(r.dis[static_cast<std::size_t>(i)], 0.0F) << i;
  }
  EXPECT_EQ(r.sa, 0.0F);
  EXPECT_EQ(r.sv, 0.0F);
  EXPECT_EQ(r.sd, 0.0F);
}

// Deterministic ground motion in roughly +-1 with repeated values (every value appears twice
// in a row), so equal |values| meet the peaks.
std::vector<float> noise(int count, std::uint32_t seed) {
  std::vector<float> y;
  for (int i = 0; i < count; ++i) {
    if (i % 2 == 0) seed = seed * 1664525U + 1013904223U;
    y.push_back(static_cast<float>(seed >> 8) * 0x1p-23F - 1.0F);
  }
  return y;
}

float peak_of(const std::vector<float>& v, int nn) {
  float p = 0.0F;
  for (int i = 1; i < nn; ++i) p = std::max(p, std::fabs(v[static_cast<std::size_t>(i)]));
  return p;
}

// The peaks are exactly the largest |value| of samples 2..nn (equal values included), for
// several dampings and periods.
TEST(Resp, PeaksAreLargestAbsoluteValuesAfterSampleOne) {
  const int nn = 500;
  for (float h : {0.0F, 0.05F, -0.02F}) {
    for (float w : {125.6637F, 6.283185F, 0.418879F}) {
      SCOPED_TRACE(testing::Message() << "h " << h << " w " << w);
      History r = run(h, w, 0.005F, nn, noise(nn, 7));
      EXPECT_EQ(r.sa, peak_of(r.acc, nn));
      EXPECT_EQ(r.sv, peak_of(r.vel, nn));
      EXPECT_EQ(r.sd, peak_of(r.dis, nn));
    }
  }
}

// A NaN value replaces the peak: a NaN in the last sample makes the last step's values NaN, and
// every peak becomes NaN although earlier values were finite.
TEST(Resp, NanReplacesThePeak) {
  std::vector<float> y = noise(100, 3);
  y.back() = std::nanf("");
  const History r = run(kH, kW, kDt, 100, y);
  EXPECT_TRUE(std::isfinite(r.dis[98]));
  EXPECT_TRUE(std::isnan(r.dis[99]));
  EXPECT_TRUE(std::isnan(r.sa));
  EXPECT_TRUE(std::isnan(r.sv));
  EXPECT_TRUE(std::isnan(r.sd));
}

TEST(Resp, UndampedIsFinite) {
  const RespCoefficients c = resp_coefficients(0.0F, kW, kDt);
  EXPECT_EQ(c.e, 1.0F);
  EXPECT_EQ(c.hw, 0.0F);
  const History r = run(0.0F, kW, kDt, 2000, noise(2000, 11));
  for (float v : {r.sa, r.sv, r.sd}) EXPECT_TRUE(std::isfinite(v) && v > 0.0F) << v;
}

// |h| >= 1: sqrt(1 - h*h) is 0 or NaN, so every coefficient is NaN and every value from
// sample 2 on is NaN; sample 1 stays finite.
TEST(Resp, DampingOfOneOrMoreGivesNan) {
  for (float h : {1.0F, -1.0F, 1.5F, -2.0F}) {
    SCOPED_TRACE(h);
    const RespCoefficients c = resp_coefficients(h, kW, kDt);
    for (float v : {c.a11, c.a12, c.a21, c.a22, c.b11, c.b12, c.b21, c.b22}) {
      EXPECT_TRUE(std::isnan(v));
    }
    const History r = run(h, kW, kDt, 4, {1.0F, 0.5F, 0.25F, 0.0F});
    EXPECT_TRUE(std::isfinite(r.acc[0]));
    EXPECT_TRUE(std::isfinite(r.vel[0]));
    EXPECT_EQ(r.dis[0], 0.0F);
    for (std::size_t i = 1; i < 4; ++i) {
      EXPECT_TRUE(std::isnan(r.acc[i]) && std::isnan(r.vel[i]) && std::isnan(r.dis[i])) << i;
    }
    EXPECT_TRUE(std::isnan(r.sa) && std::isnan(r.sv) && std::isnan(r.sd));
  }
}

// dt = 0: the state does not move (1, 0, 0, 1) but every load coefficient is 0/0.
TEST(Resp, ZeroTimeStepGivesNan) {
  const RespCoefficients c = resp_coefficients(kH, kW, 0.0F);
  EXPECT_EQ(c.wdt, 0.0F);
  EXPECT_EQ(c.a11, 1.0F);
  EXPECT_EQ(c.a12, 0.0F);
  EXPECT_EQ(c.a21, 0.0F);
  EXPECT_EQ(c.a22, 1.0F);
  for (float v : {c.b11, c.b12, c.b21, c.b22}) EXPECT_TRUE(std::isnan(v));
  const History r = run(kH, kW, 0.0F, 3, {1.0F, 1.0F, 1.0F});
  EXPECT_TRUE(std::isnan(r.dis[1]) && std::isnan(r.vel[2]) && std::isnan(r.acc[2]));
  EXPECT_TRUE(std::isnan(r.sa) && std::isnan(r.sv) && std::isnan(r.sd));
}

// Undamped oscillator under a constant ground acceleration a, starting from x = 0 and
// x' = -a*dt (sample 1's state):
//   x(t) = -(a/w^2)*(1 - cos(w*t)) - (a*dt/w)*sin(w*t)
// A constant is linear between samples, so the recurrence is exact apart from float rounding.
// The rounding that grows is the phase: cos(w*dt) stored in float is off by up to 2^-25, which
// turns the step's angle by up to 2^-25/sin(w*dt) (5e-7 rad here); over 400 steps that is 2e-4
// rad, i.e. 2e-4 of the amplitude a/w^2. Amplitude drift (a determinant off 1 by a few 2^-24
// per step) adds at most about 1e-4. The tolerance, 5e-4 of a/w^2, covers that worst case
// (this case measures 1e-6); a missing initial velocity alone would be off by 6e-2.
TEST(RespAnalytic, UndampedUnderConstantAcceleration) {
  const double a = 1.0;
  const int nn = 401;
  const History r = run(0.0F, kW, kDt, nn, std::vector<float>(nn, static_cast<float>(a)));
  const double w = d(kW);
  const double dt = d(kDt);
  const double amplitude = a / (w * w);
  const double tolerance = 5e-4 * amplitude;
  double worst = 0.0;
  for (int m = 1; m <= nn; ++m) {
    const double t = (m - 1) * dt;
    const double x = -amplitude * (1.0 - std::cos(w * t)) - (a * dt / w) * std::sin(w * t);
    worst = std::max(worst, std::fabs(d(r.dis[static_cast<std::size_t>(m - 1)]) - x));
  }
  EXPECT_LE(worst, tolerance);
  // The peak: (a/w^2)*(1 + sqrt(1 + (w*dt)^2)), which the samples miss by at most
  // (a/w^2)*(1 - cos(w*dt/2)) (the nearest sample is within half a step of the crest).
  const double crest = amplitude * (1.0 + std::sqrt(1.0 + (w * dt) * (w * dt)));
  EXPECT_LE(d(r.sd), crest + tolerance);
  EXPECT_GE(d(r.sd), crest - amplitude * (1.0 - std::cos(w * dt / 2.0)) - tolerance);
}

// Free vibration after the first step (ground acceleration 0 from sample 2 on) decays as
// exp(-h*w*t); the envelope E = x^2 + ((x' + h*w*x)/wd)^2 of x = A*exp(-h*w*t)*cos(wd*t - phi)
// is exactly A^2*exp(-2*h*w*t) at every sample, so there is no sampling error to allow for.
// Float rounding of e (2^-24 relative) and of the state (a few 2^-24 per step) over 400 steps
// bounds the relative error of sqrt(E) near 400 * 8 * 2^-24 = 2e-4.
TEST(RespAnalytic, FreeVibrationEnvelope) {
  const int nn = 401;
  for (float h : {0.05F, 0.2F, 0.0F, -0.05F}) {
    SCOPED_TRACE(h);
    std::vector<float> y(nn, 0.0F);
    y[0] = 1.0F;
    const History r = run(h, kW, kDt, nn, y);
    const double hw = d(h) * d(kW);
    const double wd = d(kW) * std::sqrt(1.0 - d(h) * d(h));
    const auto envelope = [&](int m) {
      const double x = d(r.dis[static_cast<std::size_t>(m - 1)]);
      const double v = (d(r.vel[static_cast<std::size_t>(m - 1)]) + hw * x) / wd;
      return std::sqrt(x * x + v * v);
    };
    const double e2 = envelope(2);
    for (int m = 3; m <= nn; ++m) {
      const double expected = e2 * std::exp(-hw * (m - 2) * d(kDt));
      ASSERT_NEAR(envelope(m) / expected, 1.0, 2e-4) << "sample " << m;
    }
  }
}

// Negative damping (|h| < 1): e > 1 and the response grows step after step.
TEST(Resp, NegativeDampingGrows) {
  const RespCoefficients c = resp_coefficients(-0.05F, kW, kDt);
  EXPECT_GT(c.e, 1.0F);
  std::vector<float> y(2001, 0.0F);
  y[0] = 1.0F;
  const History early = run(-0.05F, kW, kDt, 201, y);
  const History late = run(-0.05F, kW, kDt, 2001, y);
  EXPECT_TRUE(std::isfinite(late.sd));
  // 18 s more at exp(0.05 * 2*pi) per second: the envelope grows about 286 times.
  EXPECT_GT(late.sd, 100.0F * early.sd);
}

}  // namespace
