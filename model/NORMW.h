// Rescales the weights M (ROWS x NDIM, leading dimension ROWS) against RSQ
// values: with IFLAG = 0 every row i so that its squared weights add up to
// RHOROW(i); with IFLAG = 1 the whole matrix by one factor so that its
// squared weights add up to ROWS*RHO, a mean of RHO per row. Any flag other
// than 1 acts as 0; RHOROW is read only then. Sums are accumulated in double
// precision; every stored value is rounded once to single precision. The
// configuration is not compensated, so distances change.
//
// Degenerate cases:
// - A row of zero weights (IFLAG = 0), or a matrix of zero weights
//   (IFLAG = 1), has no length to rescale and is left as it is (zero).
// - A negative RSQ target (or one that is not a number) is taken as 0, the
//   nearest attainable squared length: the row, or the matrix, becomes zero.
//   This is the limit of the rescaling as the target falls to 0, so the
//   result does not jump where rounding makes an RSQ of 0 slightly negative.
// - ROWS <= 0 or NDIM <= 0: nothing to do.
#pragma once

namespace korvex {

void NORMW(float* M, int ROWS, int NDIM, float RHO, const float* RHOROW, int IFLAG);

}  // namespace korvex
