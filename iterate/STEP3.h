// The alternating least-squares iterations of one solution.
//
// Iteration it = 1 ... MAXIT: DISTP (distances, disparities, SSTRESS); the
// improvement D = SSTOLD - SSTRESS (single precision; SSTOLD is MISSING on
// entry, so the first improvement is very large); one history line
// (I11,2X,2F15.5) to the report and then the screen, the counter and
// SSTRESS in iteration 1, the counter, SSTRESS and D later; the stopping
// rules in this order, the first that holds ending the iterations:
//   1. D < 0 (a warning: the parameters of the worse iteration are kept);
//   2. SSTRESS < STMIN, compared in double precision;
//   3. D < EPSI;
//   4. it >= MAXIT (MAXIT < 1 runs no iteration and stops here at once).
// Otherwise SSTOLD = SSTRESS, the targets are built and the model is
// refitted (the model step). So MAXIT iterations make MAXIT - 1 model updates and
// the parameters on return are those that produced the last SSTRESS. The
// stop message goes to the report and then to the screen, statement by
// statement; then the run pauses (HITR) and ISKIP = 0.
//
// Abandoned solution: when a weight update leaves a dimension whose
// weights are all 0, the two warning lines go to the report and the screen;
// unless this is the last solution (K = NSOL) the data that the next
// solution needs are restored from scratch unit 11 (record 1 into DISP when
// NPT != 1 or NTOT != NOBS, else passed over; record 2 into DIST; the unit is
// rewound before and after); ISKIP = 1 and STEP3 returns without a pause.
//
// Regions, in the design's order: ORDER, TIEBLK, TIEEND, DISP, WORK, DIST
// (as the squared distances of DISTP and as the N^2 x NS targets of the model
// step), the point-update work regions 10 ... 15, WMAT, CONFIG, WSUBJ, the
// work regions 16 and 17, WSTIM, NCATP and NOBSP. K is the solution number
// (1 ... NSOL); ISKIP (out) is 1 when the solution is abandoned, else 0.
#pragma once

#include "core/regions.h"

namespace korvex {

void STEP3(const Regions& R, int K, int& ISKIP);

// The stopping rules, in the order they are tested.
bool negativeImprovement(float delta);
bool belowMinimumStress(float sstress, double stmin);
bool smallImprovement(float delta, float epsi);
bool lastIteration(int it, int maxit);

// Why the iterations stop, in the order the rules are tested.
enum class StopRule { None, NegativeImprovement, MinimumStress, SmallImprovement, LastIteration };

// The rule that stops the iterations after iteration `it` (1, 2, ...) with
// SSTRESS `sstress` and improvement `delta` (previous minus current), or
// None: a negative improvement first (any delta below zero, however
// small), then SSTRESS strictly below stmin, then an improvement strictly
// below epsi, then it >= maxit.
StopRule stopRule(int it, float sstress, float delta, double stmin, float epsi, int maxit);

}  // namespace korvex
