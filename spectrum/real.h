// Real arithmetic: every stored quantity is a float, every formula is evaluated in double one
// operation at a time in the written order, and the result is rounded to float when it is stored.
// Those roundings decide the last bits of the spectra.
#ifndef SPECTRUM_REAL_H_
#define SPECTRUM_REAL_H_

namespace spectrum {

// Widens a stored float for a formula (exact).
constexpr double d(float v) { return static_cast<double>(v); }
// Rounds a formula's result when it is stored (to nearest, ties to even).
constexpr float f(double v) { return static_cast<float>(v); }

}  // namespace spectrum

#endif  // SPECTRUM_REAL_H_
