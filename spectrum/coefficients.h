// Oscillator coefficients: the eight weights of the exact piecewise-linear recurrence of Nigam and
// Jennings for one damping, circular frequency and time step, computed once per oscillator and
// shared by the solver (respx_7waves.h) and the sweep (sweep.h).
//
//   x(m)  = a12*dx(m-1) + a11*x(m-1) + b12*ddy(m) + b11*ddy(m-1)
//   dx(m) = a22*dx(m-1) + a21*x(m-1) + b22*ddy(m) + b21*ddy(m-1)
//
// Every quantity is rounded to float when stored, and every formula is evaluated in double one
// operation at a time in the written order (real.h); fusing or reordering them changes the bits.
#ifndef SPECTRUM_COEFFICIENTS_H_
#define SPECTRUM_COEFFICIENTS_H_

namespace spectrum {

// The 23 quantities in the order they are computed, each rounded to float. Example:
// resp_coefficients(0.05, 6.283185, 0.01) gives w2 39.4784, hw 0.314159, wd 6.27533,
// wdt 0.0627533, e 0.996863, a11 0.998031, a12 9.96209e-3, a21 -0.393288, a22 0.991772,
// b11 -3.324e-5, b12 -1.664e-5, b21 -0.004974, b22 -0.004988.
// |h| >= 1 makes wd 0 or NaN and every coefficient NaN; dt = 0 gives a11 a12 a21 a22 = 1 0 0 1 and
// every load coefficient 0/0 = NaN.
struct RespCoefficients {
  float w2, hw, wd, wdt, e, cwdt, swdt;
  float a11, a12, a21, a22;
  float ss, cc, s1, c1, s2, c2, s3, c3;
  float b11, b12, b21, b22;
};

// h: fraction of critical damping; w: circular frequency, rad/s; dt: time step, s.
RespCoefficients resp_coefficients(float h, float w, float dt);

}  // namespace spectrum

#endif  // SPECTRUM_COEFFICIENTS_H_
