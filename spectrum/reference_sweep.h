// Reference sweep: the straightforward design, resp called for every wave and period in turn. The
// fast sweep (sweep.h) must give its bits; tests and benchmarks compare the two.
#ifndef SPECTRUM_REFERENCE_SWEEP_H_
#define SPECTRUM_REFERENCE_SWEEP_H_

#include "spectrum/limits.h"

namespace spectrum {

// For each wave in turn, copies it into ddy1 and calls resp for each period in increasing order
// with acc, vel and dis as history arrays (left holding the last call's histories). Same
// preconditions and results as sweep.
void sweep_reference(int n, int nn, float dt, float h, const float (&ddy)[kMaxWaves][kMaxSamples],
                     float (&period)[kMaxSamples], float (&sa1)[kMaxWaves][kMaxSamples],
                     float (&sv1)[kMaxWaves][kMaxSamples], float (&sd1)[kMaxWaves][kMaxSamples],
                     int& nd1, int& nd, float (&ddy1)[kMaxSamples], float (&acc)[kMaxSamples],
                     float (&vel)[kMaxSamples], float (&dis)[kMaxSamples]);

}  // namespace spectrum

#endif  // SPECTRUM_REFERENCE_SWEEP_H_
