// The additive constant of interval and ordinal data: the largest constant
// whose subtraction leaves no value of the matrix negative and no triangle
// of it violating the triangle inequality.
//
// additiveConstant(X, N)
//   X  N x N, symmetric (X(i, j) = X(j, i) for i != j, as the data reader
//      leaves it for the initial configuration); the diagonal is not read
// Returns a = min( X(2, 1), min over i > j of X(i, j),
//                  min over i, j != i, p < j, p != i of X(i, j) + X(i, p) - X(j, p) ),
// every term rounded in single precision in that order ((X(i, j) + X(i, p))
// - X(j, p)). Because X is symmetric, the rows i and j are read as the
// columns i and j, contiguously, so the minimum vectorises; the minimum of
// the same terms is the same value whatever the order (only the sign of a
// zero result may differ, which the squares (X - a)^2 do not show).
// N >= 2. Cost N^3 / 2 terms.
#pragma once

#include "core/view.h"

namespace korvex {

float additiveConstant(const Mat<const float>& X, int N);

}  // namespace korvex
