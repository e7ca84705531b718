// PDDIST: the squared generalized distances of one subject.
//
// Purpose: d2(i,j) = (x_i - x_j)^T A A^T (x_i - x_j) for every pair i > j.
//
// Arguments: X (N x 6, NDIM columns used) in; A (6 x 6, NDIM x NDIR used)
// in; M1 (N x N) out.
//
// Results: the distances in the strict lower triangle of M1; the rest of M1
// is not touched.
//
// Degenerate cases: none (coincident points give 0).
//
// Precision: sums in double, each distance stored once in single.
#pragma once

namespace korvex {

void PDDIST(const float* X, const float* A, int N, int NDIM, int NDIR, float* M1);

}  // namespace korvex
