// Missing cells estimated from the triangle inequality: each flagged cell of
// the upper triangle takes the midpoint of the bounds that the other points
// give it.
//
// estimateFromBounds(X, N, cut)
//   X    N x N (leading dimension at least N), in/out. The lower triangle
//        (X(i, j), i > j) holds the data, cells at or below the cutoff being
//        missing; it is only read. The upper triangle marks the cells to
//        estimate: X(j, i) <= cut; those bounded by some point p (both
//        X(max(i,p), min(i,p)) and X(max(j,p), min(j,p)) above cut) are
//        overwritten with (U + L) * 0.5, U = min(1.0E11, a + b), L = max(0,
//        |a - b|) over those points, in single precision. An estimate never
//        feeds a later bound (only the upper triangle changes). Unbounded
//        cells are left as they are; N < 2 changes nothing.
//   cut  the cutoff, compared in double.
// Precision: every term a + b and |a - b| rounded in single precision as it
// is formed, p taken in ascending order; the rows i and j of the lower
// triangle are first laid out as contiguous columns of a symmetric copy
// (N x N floats of scratch, only when some cell is flagged), so the walk
// over p reads memory in order, in vector lanes: the minimum U and maximum L
// of the same terms do not depend on the order they are met in (only the
// sign of a zero U could, which U + L with L >= +0 does not show). The
// comparison with cut is made against the largest float at or below it,
// which decides every float exactly as the comparison in double does.
#pragma once

#include "core/view.h"

namespace korvex {

void estimateFromBounds(const Mat<float>& X, int N, double cut);

}  // namespace korvex
