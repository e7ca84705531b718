// PDOUTY: the listing of one subject's weight matrix and principal directions.
//
// Purpose: the generalized weight matrix W, then on a new page the
// orthogonal principal direction coefficients A and the personal subspace Y.
//
// Arguments: A, W (6 x 6; NDIM x NDIR and NDIM x NDIM used) in; Y (N x 6,
// NDIR used) in; K the subject; IUNIT the report unit.
//
// Degenerate cases: none.
//
// Precision: F10.4 fields.
#pragma once

namespace korvex {

void PDOUTY(const float* A, const float* W, const float* Y, int N, int NDIM, int NDIR, int K, int IUNIT);

}  // namespace korvex
