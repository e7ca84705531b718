// Alignment of a replicate configuration to a target by the transformations
// the model leaves free: an orthogonal Procrustes rotation (by a small
// one-sided Jacobi SVD in double precision) or a matching of dimensions.
#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

#include "korvex/stability.h"

namespace korvex::stability {

namespace {

using Square = std::vector<std::vector<double>>;  // p x p, [row][column]

Square zeros(std::size_t p) { return Square(p, std::vector<double>(p, 0.0)); }

std::vector<double> centroidOf(const Table& X, std::size_t p) {
  std::vector<double> c(p, 0.0);
  for (const auto& row : X)
    for (std::size_t k = 0; k < p; ++k) c[k] += static_cast<double>(row[k]);
  for (double& v : c) v /= static_cast<double>(X.size());
  return c;
}

// C = (X - cx)' (T - ct): C[a][b] the inner product of X's centred column a
// with the target's centred column b.
Square crossProducts(const Table& X, const std::vector<double>& cx, const Table& T, const std::vector<double>& ct) {
  const std::size_t p = cx.size();
  Square C = zeros(p);
  for (std::size_t i = 0; i < X.size(); ++i)
    for (std::size_t a = 0; a < p; ++a)
      for (std::size_t b = 0; b < p; ++b)
        C[a][b] += (static_cast<double>(X[i][a]) - cx[a]) * (static_cast<double>(T[i][b]) - ct[b]);
  return C;
}

// The orthogonal R (p x p) that minimizes ||X R - T|| for C = X'T: R = U V'
// with C = U S V'. One-sided Jacobi rotations orthogonalize C's columns
// (C V = U S); a column with no length gets a unit vector orthogonal to
// the others, so R stays orthogonal for a rank-deficient C.
Square procrustesRotation(Square C) {
  const std::size_t p = C.size();
  Square V = zeros(p);
  for (std::size_t k = 0; k < p; ++k) V[k][k] = 1.0;
  double scale = 0.0;
  for (const auto& row : C)
    for (double v : row) scale = std::max(scale, std::abs(v));
  if (scale == 0.0) return V;
  for (int sweep = 0; sweep < 60; ++sweep) {
    bool rotated = false;
    for (std::size_t i = 0; i + 1 < p; ++i)
      for (std::size_t j = i + 1; j < p; ++j) {
        double alpha = 0.0, beta = 0.0, gamma = 0.0;
        for (std::size_t r = 0; r < p; ++r) {
          alpha += C[r][i] * C[r][i];
          beta += C[r][j] * C[r][j];
          gamma += C[r][i] * C[r][j];
        }
        if (std::abs(gamma) <= 1e-15 * std::sqrt(alpha * beta) || gamma == 0.0) continue;
        rotated = true;
        const double zeta = (beta - alpha) / (2.0 * gamma);
        const double t = (zeta >= 0.0 ? 1.0 : -1.0) / (std::abs(zeta) + std::sqrt(1.0 + zeta * zeta));
        const double c = 1.0 / std::sqrt(1.0 + t * t), s = c * t;
        for (auto* M : {&C, &V})
          for (std::size_t r = 0; r < p; ++r) {
            const double a = (*M)[r][i], b = (*M)[r][j];
            (*M)[r][i] = c * a - s * b;
            (*M)[r][j] = s * a + c * b;
          }
      }
    if (!rotated) break;
  }
  // U: C's columns normalized; those without length completed by
  // Gram-Schmidt on the unit vectors.
  Square U = zeros(p);
  std::vector<bool> done(p, false);
  for (std::size_t k = 0; k < p; ++k) {
    double length = 0.0;
    for (std::size_t r = 0; r < p; ++r) length += C[r][k] * C[r][k];
    length = std::sqrt(length);
    if (length <= 1e-12 * scale) continue;
    for (std::size_t r = 0; r < p; ++r) U[r][k] = C[r][k] / length;
    done[k] = true;
  }
  for (std::size_t k = 0; k < p; ++k) {
    if (done[k]) continue;
    for (std::size_t e = 0; e < p && !done[k]; ++e) {
      std::vector<double> u(p, 0.0);
      u[e] = 1.0;
      for (std::size_t m = 0; m < p; ++m) {
        if (!done[m]) continue;
        double d = 0.0;
        for (std::size_t r = 0; r < p; ++r) d += u[r] * U[r][m];
        for (std::size_t r = 0; r < p; ++r) u[r] -= d * U[r][m];
      }
      double length = 0.0;
      for (double v : u) length += v * v;
      length = std::sqrt(length);
      if (length < 1e-6) continue;
      for (std::size_t r = 0; r < p; ++r) U[r][k] = u[r] / length;
      done[k] = true;
    }
  }
  Square R = zeros(p);
  for (std::size_t a = 0; a < p; ++a)
    for (std::size_t b = 0; b < p; ++b)
      for (std::size_t k = 0; k < p; ++k) R[a][b] += U[a][k] * V[b][k];
  return R;
}

}  // namespace

Freedom freedomOf(Model model) { return model == Model::Euclidean ? Freedom::Rotation : Freedom::Dimensions; }

Table align(const Table& X, const Table& target, Freedom freedom, std::vector<double>* scales,
            std::vector<int>* order) {
  if (X.empty() || X.size() != target.size() || X.front().empty() || X.front().size() > 6)
    throw Error("korvex: alignment needs two configurations of the same points, 1 ... 6 dimensions");
  const std::size_t n = X.size(), p = X.front().size();
  for (std::size_t i = 0; i < n; ++i)
    if (X[i].size() != p || target[i].size() != p)
      throw Error("korvex: alignment needs two configurations of the same dimensionality");
  const std::vector<double> cx = centroidOf(X, p), ct = centroidOf(target, p);
  const Square C = crossProducts(X, cx, target, ct);
  Square M = zeros(p);  // X's centred columns times M give the aligned ones
  std::vector<int> from(p);
  std::iota(from.begin(), from.end(), 0);
  std::vector<double> factor(p, 1.0);
  if (freedom != Freedom::Dimensions) {
    M = procrustesRotation(C);
    if (freedom == Freedom::Similarity) {
      // The least-squares dilation: trace(R'C) / ||X - cx||^2.
      double fitted = 0.0, squares = 0.0;
      for (std::size_t a = 0; a < p; ++a)
        for (std::size_t b = 0; b < p; ++b) fitted += M[a][b] * C[a][b];
      for (const auto& row : X)
        for (std::size_t a = 0; a < p; ++a) squares += (static_cast<double>(row[a]) - cx[a]) * (static_cast<double>(row[a]) - cx[a]);
      const double dilation = squares > 0.0 && fitted > 0.0 ? fitted / squares : 1.0;
      for (auto& row : M)
        for (double& v : row) v *= dilation;
      factor.assign(p, dilation);
    }
  } else {
    // The matching of columns with the largest summed |inner product|; the
    // first in lexicographic order among equals.
    std::vector<int> perm = from;
    double best = -1.0;
    do {
      double sum = 0.0;
      for (std::size_t k = 0; k < p; ++k) sum += std::abs(C[static_cast<std::size_t>(perm[k])][k]);
      if (sum > best) {
        best = sum;
        from = perm;
      }
    } while (std::next_permutation(perm.begin(), perm.end()));
    for (std::size_t k = 0; k < p; ++k) {
      const auto a = static_cast<std::size_t>(from[k]);
      double squares = 0.0;
      for (const auto& row : X) squares += (static_cast<double>(row[a]) - cx[a]) * (static_cast<double>(row[a]) - cx[a]);
      factor[k] = squares > 0.0 ? C[a][k] / squares : 1.0;
      if (factor[k] == 0.0) factor[k] = 1.0;
      M[a][k] = factor[k];
    }
  }
  Table out(n, std::vector<float>(p));
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t k = 0; k < p; ++k) {
      double v = ct[k];
      for (std::size_t a = 0; a < p; ++a) v += (static_cast<double>(X[i][a]) - cx[a]) * M[a][k];
      out[i][k] = static_cast<float>(v);
    }
  if (scales) *scales = factor;
  if (order) *order = from;
  return out;
}

}  // namespace korvex::stability
