// Nominal scaling of a partition of L cells: every cell gets as disparity the
// mean squared distance D of all cells of its category. P(k) is the category
// code of cell k (1 ... ncat; the missing cells form the last category). On
// return S(1 ... ncat) holds the category means and H(k) = S(P(k)). Sums are
// single precision; the counts are kept in H(1 ... ncat) while summing, so
// H must have room for max(L, ncat) values.
//
// A category code that does not occur in the partition gets the mean 0 (no
// cell carries it, so no disparity depends on it); nothing is divided by 0.
#pragma once

namespace korvex {

void CATSES(const float* D, float* H, const int* P, int L, float* S, int ncat);

}  // namespace korvex
