// Fixed sizes of the program's arrays.
#ifndef SPECTRUM_LIMITS_H_
#define SPECTRUM_LIMITS_H_

namespace spectrum {

inline constexpr int kMaxSamples = 33000;  // data rows of a record; also period indices
inline constexpr int kMaxWaves = 50;       // wave columns provided; 33 are used

}  // namespace spectrum

#endif  // SPECTRUM_LIMITS_H_
