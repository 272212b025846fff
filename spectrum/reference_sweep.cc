// Reference sweep: resp for every wave and period, one call after another.
#include "spectrum/reference_sweep.h"

#include "spectrum/respx_7waves.h"
#include "spectrum/sweep.h"

namespace spectrum {

void sweep_reference(int n, int nn, float dt, float h, const float (&ddy)[kMaxWaves][kMaxSamples],
                     float (&period)[kMaxSamples], float (&sa1)[kMaxWaves][kMaxSamples],
                     float (&sv1)[kMaxWaves][kMaxSamples], float (&sd1)[kMaxWaves][kMaxSamples],
                     int& nd1, int& nd, float (&ddy1)[kMaxSamples], float (&acc)[kMaxSamples],
                     float (&vel)[kMaxSamples], float (&dis)[kMaxSamples]) {
  // Passed as resp's nd, the declared length of the history arrays; resp ignores it.
  constexpr int kDeclaredLength = kMaxSamples;
  for (int j2 = 1; j2 <= n; ++j2) {
    for (int i = 1; i <= nn; ++i) ddy1[i - 1] = ddy[j2 - 1][i - 1];
    // The grid is reset for every wave: nd 3000 and nd1 10, periods 0.05 s to 15 s in 0.005 s
    // steps.
    nd = kLastPeriod;
    nd1 = nd / 300;
    for (int j = nd1; j <= nd; ++j) {
      // Uses the sweep's grid_period and grid_omega, so both sweeps feed resp identical floats.
      period[j - 1] = grid_period(j);
      const float omega = grid_omega(period[j - 1]);
      float sa = 0.0F;
      float sv = 0.0F;
      float sd = 0.0F;
      // Each call overwrites acc, vel and dis, and sets the peaks.
      resp(h, omega, dt, nn, ddy1, acc, vel, dis, kDeclaredLength, sa, sv, sd);
      sa1[j2 - 1][j - 1] = sa;
      sv1[j2 - 1][j - 1] = sv;
      sd1[j2 - 1][j - 1] = sd;
    }
  }
}

}  // namespace spectrum
