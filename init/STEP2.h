// The start of solution K of the dimensionality loop (K = 1 first, with
// MDIM dimensions): sets NDIM = MDIM1 - K, computes or reads the initial
// configuration and weights, lists and punches them, writes the
// iteration-history heading, prepares the ordinal tie blocks or nominal
// category codes on the first solution, and computes the first disparities
// (and, usually, a second start from them). Contract and defined results:
// STEP2.cpp. A bad configuration or weight block ends the run (INPUTERR).
#pragma once

namespace korvex {

void STEP2(int* ORDER, int* TIEBLK, int* TIEEND, float* DISP, float* DIST3, float* DIST, float* WORK, float* LOC5, float* CONFIG, float* WSUBJ, float* LOC16, float* LOC17, float* WMAT, float* WSTIM, float* DSUM, float* LOC9, float* LOC18, float* LOC19, int* NCATP, int* NOBSP, int& K);

}  // namespace korvex
