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
// From 128 stimuli on, the stimuli are first reordered along a chain of
// nearest neighbours (the minimum does not depend on their order) and a
// block of 16 terms is skipped when a single-precision bound on all of them
// is not below the running minimum; rounding is monotone, so the result is
// the same bit for bit. With a run of several threads (run not null) the
// rows i are split among them and the least of their minima taken: the
// same value (only the sign of a zero may differ, as above). N >= 2. Cost at most N^3 / 2 terms (on data of
// points in a space, a small part of them) and an N x N copy of X.
#pragma once

#include "core/view.h"

namespace korvex {

struct Run;

float additiveConstant(const Mat<const float>& X, int N, Run* run = nullptr);

}  // namespace korvex
