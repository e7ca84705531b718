/*
 * Refits the model in stages, each holding the other parameters at their current values, and stops
 * early with IZERO = 1 when a weight stage reports it.
 */
#include "iterate/ESTIM.h"

#include "iterate/INNER.h"
#include "iterate/SQDIF.h"
#include "iterate/WTSTIM.h"
#include "iterate/WTSUBJ.h"
#include "run/PARAM.h"

namespace korvex {

bool configFixed() {
  if (PB.NSIM <= 3) return PB.INITX == 3;
  return PB.INITX == 3 && PB.INITXC == 3;
}

void ESTIM(float* DISP, float* WORK, float* TARGET, float* R10, float* R11, float* R12, float* R13, float* R14,
           float* R15, float* CONFIG, float* WSUBJ, float* R16, float* R17, float* WSTIM, int& IZERO) {
  IZERO = 0;
  const int N = PB.N, NS = PB.NS, NDIM = PB.NDIM;
  // IZERO is already 0 here, so an empty problem returns without an error and with every array
  // untouched.
  if (N < 1 || NS < 1 || NDIM < 1) return;

  const bool subjectWeights = (PB.NWE == 1 || PB.NWE == 3) && PB.INITW != 3;
  const bool stimulusWeights = PB.NWE >= 2 && PB.INITWS != 3;
  // CONFIG does not move before INNER, so one set of squared differences serves both weight
  // stages.
  if (PB.NWE != 0) SQDIF(CONFIG, WORK, N, NDIM);
  if (subjectWeights) {
    WTSUBJ(WSUBJ, WSTIM, WORK, TARGET, R17, R16, R13, N, NS, NDIM, PB.MDIM1, PB.NNC, IZERO);
    if (IZERO == 1) return;
  }
  if (stimulusWeights) {
    WTSTIM(WSTIM, WSUBJ, WORK, TARGET, R17, R16, R13, N, NS, NDIM, PB.MDIM1, PB.NNC, IZERO);
    if (IZERO == 1) return;
  }
  if (!configFixed()) INNER(CONFIG, WSUBJ, DISP, TARGET, R10, R11, R12, R13, R14, R15, N, NDIM, NS, PB.MDIM, N * N, WSTIM);
}

}  // namespace korvex
