// ARNGE: the dimensions of a solution in decreasing order of importance.
//
// Purpose: the key of dimension j is the plain sum of its subject weights
// (models with subject weights, NWE odd), else of its stimulus weights
// (NWE >= 2), else the sum of its squared coordinates (NWE = 0). The keys are
// sorted into decreasing order by a straight insertion sort on the negated
// keys that moves an entry only past strictly larger ones, so equal keys
// keep their order; the permutation is applied by column swaps.
//
// Arguments: WSUBJ (NS x NDIM), CONFIG (N x NDIM), WSTIM (N x NDIM) in/out,
// the columns the model has swapped; KEYS (at least NDIM reals) out.
//
// Degenerate cases: with NDIM <= 1 there is nothing to order, and NDIM > 6
// exceeds the sort's records; both return at once, leaving every array,
// KEYS included, as it was.
//
// Precision: each key summed in double precision and stored once in single.
#pragma once

namespace korvex {

void ARNGE(float* WSUBJ, float* CONFIG, float* WSTIM, int N, int NS, int NDIM, float* KEYS);

}  // namespace korvex
