// Oscillator coefficients of the exact piecewise-linear recurrence.
#include "spectrum/coefficients.h"

#include <cmath>

#include "spectrum/real.h"

namespace spectrum {

RespCoefficients resp_coefficients(float h, float w, float dt) {
  RespCoefficients c;
  c.w2 = f(d(w) * d(w));
  c.hw = f(d(h) * d(w));
  // sqrt(1 - h*h) is stored before it multiplies w; 1 - h*h itself is not.
  const float r = f(std::sqrt(1.0 - d(h) * d(h)));
  // wd is the damped circular frequency: for h 0.05 and w 6.283185, r = sqrt(0.9975) = 0.998749
  // and wd = 6.27533.
  c.wd = f(d(r) * d(w));
  c.wdt = f(d(c.wd) * d(dt));
  // e is the decay over one step, exp(-h*w*dt), taken from the stored hw: 0.314159 * 0.01 gives e
  // = 0.996863 in the example.
  c.e = f(std::exp(-(d(c.hw) * d(dt))));
  c.cwdt = f(std::cos(d(c.wdt)));
  c.swdt = f(std::sin(d(c.wdt)));
  // a11 to a22 carry the previous displacement and velocity forward with no load, each built from
  // the already rounded swdt, cwdt and e.
  c.a11 = f(((d(c.hw) * d(c.swdt)) / d(c.wd) + d(c.cwdt)) * d(c.e));
  c.a12 = f((d(c.e) * d(c.swdt)) / d(c.wd));
  c.a21 = f(-(((d(c.e) * d(c.w2)) * d(c.swdt)) / d(c.wd)));
  c.a22 = f((d(c.cwdt) - (d(c.hw) * d(c.swdt)) / d(c.wd)) * d(c.e));
  c.ss = f(-(d(c.hw) * d(c.swdt)) - d(c.wd) * d(c.cwdt));
  c.cc = f(-(d(c.hw) * d(c.cwdt)) + d(c.wd) * d(c.swdt));
  c.s1 = f((d(c.e) * d(c.ss) + d(c.wd)) / d(c.w2));
  c.c1 = f((d(c.e) * d(c.cc) + d(c.hw)) / d(c.w2));
  c.s2 = f(((d(c.e) * d(dt)) * d(c.ss) + d(c.hw) * d(c.s1) + d(c.wd) * d(c.c1)) / d(c.w2));
  c.c2 = f(((d(c.e) * d(dt)) * d(c.cc) + d(c.hw) * d(c.c1) - d(c.wd) * d(c.s1)) / d(c.w2));
  c.s3 = f(d(dt) * d(c.s1) - d(c.s2));
  c.c3 = f(d(dt) * d(c.c1) - d(c.c2));
  // b11 and b21 weigh ddy(m-1), b12 and b22 weigh ddy(m), matching the recurrence; all four divide
  // by wdt.
  c.b11 = f(-(d(c.s2) / d(c.wdt)));
  c.b12 = f(-(d(c.s3) / d(c.wdt)));
  c.b21 = f((d(c.hw) * d(c.s2) - d(c.wd) * d(c.c2)) / d(c.wdt));
  c.b22 = f((d(c.hw) * d(c.s3) - d(c.wd) * d(c.c3)) / d(c.wdt));
  return c;
}

}  // namespace spectrum
