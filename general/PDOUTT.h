// PDOUTT: the listing of one subject's oblique decomposition.
//
// Purpose: a new page with the correlations between oblique axes (lower
// triangle with 1.0 on the diagonal), the weights on the oblique axes and
// the oblique space.
//
// Arguments: W (6 x 6, NDIM used) in, as PDTUCK leaves it; Z (N x 6, NDIM
// used) in; K the subject; IUNIT the report unit.
//
// Degenerate cases: NDIM = 1 lists the single correlation line 1.0.
//
// Precision: F10.4 fields.
#pragma once

namespace korvex {

void PDOUTT(const float* W, const float* Z, int N, int NDIM, int K, int IUNIT);

}  // namespace korvex
