#include "session/DRIVER.h"

#include "core/codes.h"
#include "core/parameters.h"
#include "core/regions.h"
#include "core/results.h"
#include "core/units.h"
#include "init/STEP2.h"
#include "input/STEP1.h"
#include "iterate/STEP3.h"
#include "report/STEP3A.h"
#include "report/STEP4.h"
#include "core/run.h"

namespace korvex {

namespace {

// Parameters per dimension of the model in PB.
int parametersPerDimension() {
  int npar = PB.N;
  if (hasSubjectWeights(PB)) npar += PB.NS;  // subject weights
  if (hasStimulusWeights(PB)) npar += PB.N;  // stimulus weights
  return npar;
}

bool tooManyParameters(int nparam) { return nparam > PB.NTOT; }

// Ordinal and nominal fits need clearly more cells than parameters.
bool fewCellsForParameters(int nparam) {
  return !metric(PB) && static_cast<float>(PB.NTOT) < 2.5f * static_cast<float>(nparam);
}

// The number of parameters NPARAM of a solution against the number of data
// cells: too many stop the run; many get a warning.
void checkParameterCount(int NPARAM) {
  if (tooManyParameters(NPARAM)) {
    const Capture failed = RESULTS.fatal();
    reportAndScreen(
        "(//' KORVEX FATAL ERROR:  COMPUTATIONS TERMINATED'/8X,'THE NUMBER OF PARAMETERS (',I5,') EXCEEDS "
        "THE NUMBER',' OF OBSERVATIONS(',I5,').')",
        NPARAM, PB.NTOT);
    HITR();
    stopRun(1);
  }
  if (fewCellsForParameters(NPARAM)) {
    const Capture warned = RESULTS.warning();
    reportAndScreen(
        "(//' KORVEX WARNING:',I5,' PARAMETERS,',I5,' OBSERVATIONS'/8X,'- THE NUMBER OF PARAMETERS BEING "
        "COMPUTED MAY BE TOO LARGE'/8X,'- OR THE NUMBER OF OBSERVATIONS MAY BE TOO SMALL'/8X,'FOR RELIABLE "
        "RESULTS.')",
        NPARAM, PB.NTOT);
    HITR();
  }
}

}  // namespace

void DRIVER(WorkArea& AREA, int& IEND) {
  const Regions R = bindRegions(AREA);

  int IERR = 0;
  STEP1(R, IERR);
  if (IERR == 1) {
    IEND = 1;
    return;
  }

  const int NPAR = parametersPerDimension();
  for (int k = 1; k <= PB.NSOL; ++k) {
    RESULTS.beginSolution(PB.MDIM1 - k);
    checkParameterCount((PB.MDIM1 - k) * NPAR);

    STEP2(R, k);

    int ISKIP = 0;
    STEP3(R, k, ISKIP);
    if (ISKIP == 1) continue;

    STEP3A(R);

    STEP4(R, k);
  }
}

}  // namespace korvex
