// The analysis of one problem, after its control cards have been read and
// the work area cleared: the data matrices are read once (STEP1), then one
// solution is computed for every dimensionality from MDIM down to NDMN.
//
// Before solution k (r = MDIM1 - k dimensions) the number of parameters
// NPARAM = r * NPAR is compared with NTOT, the number of data cells missing
// ones included (NPAR = N, + NS with subject weights, + N with stimulus
// weights):
//   - NPARAM > NTOT: the fatal message on the report and the screen, a pause,
//     and the run stops at once (status 1; " KORVEX END" is not written);
//   - NTOT < 2.5 * NPARAM for ordinal or nominal data: a warning on the report
//     and the screen and a pause; the solution is computed.
// Each solution runs STEP2, STEP3 and, unless STEP3 abandons it (ISKIP = 1),
// STEP3A and STEP4. The regions of AREA are bound once as named, bounded
// views (Regions) and handed to the stages; the solution number goes to them
// by value, so no stage can disturb the loop.
//
// IEND is left unchanged after an analysed problem and set to 1 when STEP1
// finds the data unusable (IERR = 1); the job loop then ends the run.
// NSOL <= 0 computes no solution.
#pragma once

#include "core/work_area.h"

namespace korvex {

void DRIVER(WorkArea& AREA, int& IEND);

}  // namespace korvex
