// Response spectrum program: the main program (MAIN__, declared in textio/io.h) and the
// oscillator solver.
//
// resp steps a damped single-degree-of-freedom oscillator through one sampled ground-acceleration
// history,   x'' + 2*h*w*x' + w*w*x = -ddy(t),   with ddy linear between samples, by the exact
// piecewise-linear recurrence of Nigam and Jennings:
//   x(m)  = a12*dx(m-1) + a11*x(m-1) + b12*ddy(m) + b11*ddy(m-1)
//   dx(m) = a22*dx(m-1) + a21*x(m-1) + b22*ddy(m) + b21*ddy(m-1)
//   ddx(m) = -((2*hw)*dx(m)) - w2*x(m)            (absolute acceleration of the mass)
// Every stored quantity is a float; every formula is evaluated in double, one operation at a time
// in the written order, and rounded to float when stored. Those roundings decide the last bits of
// the spectra, so the order of operations below is part of the behaviour. The coefficients come
// from resp_coefficients (coefficients.h).
//
// Example (h 0.05, w 6.283185 rad/s, dt 0.01 s, nn 3, ddy = 1, 0, 0):
//   acc = 0.006283, 0.01460, 0.02034   vel = -0.01000, -0.01489, -0.01472
//   dis = 0, -0.0001329, -0.0002810    sa 0.02034, sv 0.01489, sd 0.0002810
// Edge cases:
//   nn <= 1     no step; acc(1), vel(1), dis(1) are still written from ddy(1); peaks 0.
//   sample 1    never enters the peaks: nn 2, ddy = 1, -1 gives sv 0.009904, not 0.01.
//   h = 0       undamped (e = 1), finite.   h < 0 (|h| < 1): grows, computed all the same.
//   |h| >= 1    wd is 0 or NaN, so every coefficient and every value from sample 2 on is NaN;
//               with nn >= 2 all three peaks are NaN.
//   dt = 0      a11 a12 a21 a22 = 1 0 0 1, every load coefficient 0/0 = NaN; peaks NaN (nn >= 2).
//   peaks       a peak is replaced unless it is >= the new value, so a NaN value replaces it.
#ifndef SPECTRUM_RESPX_7WAVES_H_
#define SPECTRUM_RESPX_7WAVES_H_

// Response of the oscillator (h, w) to ground acceleration ddy(1..nn) sampled every dt seconds.
// Writes acc, vel, dis (absolute acceleration, relative velocity and displacement) at samples
// 1..max(nn, 1) and the peaks of their absolute values over samples 2..nn into sa, sv, sd.
// Reads ddy(1..max(nn, 1)). nd is the declared length of the four arrays; nothing uses it, and the
// caller guarantees nn <= nd. Arrays are 0-based here: ddy[m - 1] is sample m.
void resp(const float& h, const float& w, const float& dt, const int& nn, const float* ddy,
          float* acc, float* vel, float* dis, const int& nd, float& sa, float& sv, float& sd);

#endif  // SPECTRUM_RESPX_7WAVES_H_
