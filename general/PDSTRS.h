// PDSTRS: the stress of one subject's data against its generalized distances.
//
// Purpose: over the used cells off the diagonal (symmetric data: i > j;
// asymmetric data, ASYM = 1: every i != j, the distance of a cell above the
// diagonal being that of its transposed cell), the stress sum, or in the
// final mode Kruskal's stress (1) and the squared correlation.
//
// Arguments: D (N x N) in/out, the squared data; M1 (N x N) in/out, the
// squared distances in its strict lower triangle; ASYM; S out; R in/out:
// -1 on entry asks for the final mode.
//
// Results: normal mode (R != -1 on entry): S = sum of (D(i,j) - d2(i,j))^2.
// Final mode: the used data cells and the distances are first replaced in
// place by their signed square roots; then S becomes Kruskal's stress (1),
// sqrt(sum (delta - d)^2 / sum delta^2), and R the squared correlation of
// delta and d.
//
// Degenerate cases: a zero sum of squared data gives S = 0, and a zero
// variance of either side gives R = 0.
//
// Precision: sums in double, results stored once in single.
#pragma once

namespace korvex {

void PDSTRS(float* D, float* M1, int N, int ASYM, float& S, float& R);

}  // namespace korvex
