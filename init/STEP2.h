// The start of solution K of the dimensionality loop (K = 1 first, with
// MDIM dimensions): sets NDIM = MDIM1 - K, computes or reads the initial
// configuration and weights, lists and punches them, writes the
// iteration-history heading, prepares the ordinal tie blocks or nominal
// category codes on the first solution, and computes the first disparities
// (and, usually, a second start from them). Contract and defined results:
// STEP2.cpp. A bad configuration or weight block ends the run (INPUTERR).
//
// Regions, in the design's order: ORDER, TIEBLK, TIEEND, DISP, DIST (as the
// N x N x NS scalar products and as the sort keys and category values of the
// partitions), WORK, region 5 (group space), CONFIG, WSUBJ, regions 16 and 17,
// WMAT, WSTIM, DSUM, regions 9, 18 and 19, NCATP, NOBSP. K is the solution
// number, 1 ... NSOL.
#pragma once

#include "core/regions.h"

namespace korvex {

void STEP2(const Regions& R, int K);

}  // namespace korvex
