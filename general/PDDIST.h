// Squared generalized distances of the fixed configuration X (N x 6, NDIM
// columns used) under the weight matrix A A^T (A: 6 x 6, NDIM x NDIR used),
// d2(i,j) = (x_i - x_j)^T A A^T (x_i - x_j), into the strict lower triangle
// (i > j) of M1 (N x N). The rest of M1 is not touched.
#pragma once

namespace korvex {

void PDDIST(const float* X, const float* A, int N, int NDIM, int NDIR, float* M1);

}  // namespace korvex
