// Orthonormal completion of one column of a matrix whose other columns are
// (in part) an orthonormal set: used where an eigen-solver finds a column
// that carries no direction of its own.
//
// Arguments: a (N rows at its leading dimension; column `target` is out,
// the others in), N, columns (the columns 1 ... columns that may belong to
// the set), target, and inBasis(l): whether column l belongs to the
// orthonormal set the new column must be orthogonal to (target itself never
// does).
// Result: column `target` becomes the coordinate axis e_k with the largest
// part 1 - sum_l a(k, l)^2 left after removing its components along the
// columns of the set (the first such axis on ties), that part normalized.
// Degenerate cases: with an empty set the result is e_1.
// Precision: the sums over the set and the squared length are double, each
// entry stored once in single precision.
#pragma once

#include <cmath>

#include "core/precision.h"
#include "core/view.h"

namespace korvex {

template <class InBasis>
void completeColumn(const Mat<float>& a, int N, int columns, int target, InBasis inBasis) {
  int best = 1;
  double bestLen = -1.0;
  for (int k = 1; k <= N; ++k) {
    double along = 0.0;
    for (int l = 1; l <= columns; ++l)
      if (l != target && inBasis(l)) along += prod(a(k, l), a(k, l));
    const double len = 1.0 - along;
    if (len > bestLen) {
      bestLen = len;
      best = k;
    }
  }
  for (int k = 1; k <= N; ++k) {
    double v = (k == best) ? 1.0 : 0.0;
    for (int l = 1; l <= columns; ++l)
      if (l != target && inBasis(l)) v -= prod(a(best, l), a(k, l));
    a(k, target) = static_cast<float>(v);
  }
  double ss = 0.0;
  for (int k = 1; k <= N; ++k) ss += prod(a(k, target), a(k, target));
  const double norm = std::sqrt(ss);
  for (int k = 1; k <= N; ++k) a(k, target) = static_cast<float>(static_cast<double>(a(k, target)) / norm);
}

}  // namespace korvex
