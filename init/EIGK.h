// All eigenvalues and eigenvectors of a small symmetric matrix (A: N x N, leading dimension ND).
#pragma once

namespace korvex {

void EIGK(float* A, float* E, int N, int ND);

}  // namespace korvex
