// The stress sum of one subject's squared data D (N x N) against the squared
// generalized distances in the strict lower triangle of M1, over the used
// cells off the diagonal (symmetric data: i > j; asymmetric data, ASYM = 1:
// every i != j, the distance of a cell above the diagonal being that of its
// transposed cell).
//
// Normal mode (R != -1 on entry): S = sum of (D(i,j) - d2(i,j))^2.
// Final mode (R == -1 on entry): the used data cells and the distances are
// first replaced in place by their signed square roots; then S becomes
// Kruskal's stress (1), sqrt(sum (delta - d)^2 / sum delta^2), and R the
// squared correlation of delta and d. A zero sum of squared data gives
// S = 0, and a zero variance of either side gives R = 0.
#pragma once

namespace korvex {

void PDSTRS(float* D, float* M1, int N, int ASYM, float& S, float& R);

}  // namespace korvex
