// Squared coordinate differences of all ordered pairs of points.
//
// DELTA, viewed as N^2 x NDIM with leading dimension N^2, receives
// delta(k, a) = (x(i,a) - x(j,a))^2 for the pair (i, j) at k = (i-1)*N + j,
// the same cell index as the target of the model step. The difference and
// its square are formed in double precision and stored once in single
// precision, so delta(k, a) is exactly symmetric in i and j and 0 on the
// diagonal. CONFIG is N x NDIM (leading dimension N). Nothing happens when
// N or NDIM is below 1.
#pragma once

namespace korvex {

void squaredDifferences(const float* CONFIG, float* DELTA, int N, int NDIM);

}  // namespace korvex
