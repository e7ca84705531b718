// Fit measures of a solution on the distance scale: Kruskal's stress and the
// squared correlation RSQ per partition and overall, listed in the report
// (and the summary on the screen); then the normalization of the
// configuration and weights with the RSQ values as target lengths, and the
// final pass of the disparities for the normalized solution.
//
// On entry DISP and DIST hold the disparities and squared distances of the
// last iteration (NTOT cells). On return they are on the squared scale again
// (from the final pass), LOC20 holds the RSQ of every matrix and LOC21 the
// RSQ of every row stimulus averaged over the matrices, where the
// conditionality defines them.
#pragma once

namespace korvex {

void STEP3A(int* ORDER, int* TIEBLK, int* TIEEND, float* DISP, float* DIST, float* WORK, float* WMAT, float* CONFIG, float* WSUBJ, float* WSTIM, int* NCATP, int* NOBSP, float* LOC20, float* LOC21);

}  // namespace korvex
