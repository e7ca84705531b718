// All eigenvalues and eigenvectors of a small symmetric matrix (A: N x N, leading dimension ND).
// Column j of A becomes the unit vector of E(j). N = 1, 2: signed values, E(1) >= E(2).
// N >= 3: absolute values |lambda| in non-increasing order, the column of a negative
// eigenvalue reversed; eigenvalues of equal magnitude and opposite sign are not
// separated (their columns span the pair's subspace). Degenerate cases: EIGK.cpp.
#pragma once

namespace korvex {

void EIGK(float* A, float* E, int N, int ND);

}  // namespace korvex
