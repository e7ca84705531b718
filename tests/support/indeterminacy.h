// Comparing a listed configuration with the one that made the data, up to
// the transformations the model leaves free, and weights up to their scale.
//
// A Table is a list of rows (stimuli or subjects), each with one value per
// dimension. Every fit centres both configurations first (the listing is
// centred; the truth need not be) and returns the relative residual
// ||fitted listed - truth|| / ||truth|| (Frobenius norms), 0 for a perfect
// match.
//
// - rotationFit: the simple Euclidean model, free up to rotation,
//   reflection and one common scale (orthogonal Procrustes with scale).
// - dimensionFit: the weighted models, whose dimensions are fixed but come
//   in any order, with any sign and, since the weights carry a scale of
//   their own, any scale per dimension: the best permutation, with one
//   signed factor per dimension (listed column a ~ factor[a] * truth column
//   perm[a]).
// - linearFit: the generalized model, free up to any linear map of the
//   space (its weight matrices absorb it).
// - weightDirectionError: for weights listed beside a configuration matched
//   by dimensionFit, the largest 1 - cos over the rows between the listed
//   row and the true row carried over to the listed dimensions,
//   w(m, perm[a]) / factor[a]^2 (the distances keep w * x^2). Rows are
//   compared by direction only: every row, or all of them together, is
//   rescaled to the fit of its partition.
#pragma once

#include <vector>

namespace korvex::test {

using Table = std::vector<std::vector<double>>;

struct DimensionMatch {
  std::vector<int> perm;       // listed dimension a matches truth dimension perm[a]
  std::vector<double> factor;  // listed column a ~ factor[a] * truth column perm[a]
  double residual = 1.0;
};

double rotationFit(const Table& listed, const Table& truth);
DimensionMatch dimensionFit(const Table& listed, const Table& truth);
double linearFit(const Table& listed, const Table& truth);
double weightDirectionError(const Table& listed, const Table& truth, const DimensionMatch& match);

}  // namespace korvex::test
