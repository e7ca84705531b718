// PDDISP: one subject's data prepared for the generalized weight estimation.
//
// Purpose: the used cells off the diagonal are squared, symmetric data are
// completed to a full symmetric matrix with zero diagonal, and their
// normalizing sum is formed.
//
// Arguments: D (N x N) in/out: disparities on the distance scale for every
// data type (similarities were turned into dissimilarities before the
// iterations, so they are not converted again here: a second conversion
// would fit the reversed order of the data); D(i,j) of asymmetric data is
// the cell of data row j and column i. ASYM 1 for asymmetric and
// rectangular data. Used cells: the strict lower triangle for symmetric
// data, every cell otherwise.
//
// Results: D squared in place; SSQ, the sum of the squares of the prepared
// used cells (the diagonal included for asymmetric data).
//
// Degenerate cases: all-zero data give SSQ = 0 (the stress quotients that
// divide by it are kept defined by their callers).
//
// Precision: squares in single; SSQ summed in double, stored once in single.
#pragma once

namespace korvex {

void PDDISP(float* D, int N, int ASYM, float& SSQ);

}  // namespace korvex
