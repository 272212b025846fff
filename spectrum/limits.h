// Fixed sizes of the program's arrays and its period grid.
#ifndef SPECTRUM_LIMITS_H_
#define SPECTRUM_LIMITS_H_

namespace spectrum {

inline constexpr int kMaxSamples = 33000;  // data rows of a record; also period indices
inline constexpr int kMaxWaves = 50;       // wave columns provided; kWaves are used
inline constexpr int kWaves = 33;          // waves of a record, n

// The period grid: indices nd1..nd of period(j) = j * 0.005 s, 0.05 s to 15 s.
inline constexpr int kLastPeriod = 3000;                // nd
inline constexpr int kFirstPeriod = kLastPeriod / 300;  // nd1, 10
inline constexpr int kPeriodCount = kLastPeriod - kFirstPeriod + 1;

}  // namespace spectrum

#endif  // SPECTRUM_LIMITS_H_
