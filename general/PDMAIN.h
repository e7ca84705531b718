// Generalized Euclidean post-processing of one subject: weight matrix, decompositions, listings, plots.
#pragma once

namespace korvex {

void PDMAIN(const float* X, const float* D, int N, int NDIM, int NDIR, int K, int NSIM, int NPT, int IUNIT, float* M1, float* Z, float* M2, float* Y, float* EVAL);

}  // namespace korvex
