/*
 * Scores how well a listed configuration reproduces the true one once the freedom of its model is
 * fitted away. The three fits share one path: check the shapes, centre both tables, find the
 * least-squares map from listed to truth (similarity, column matching or full linear), and pass
 * the mapped table to one relative residual. Weights are compared last, because that step needs
 * the permutation and factors found by the column matching.
 */
#include "tests/support/indeterminacy.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <stdexcept>

namespace korvex::test {

namespace {

using Square = std::vector<std::vector<double>>;

Table centred(const Table& t) {
  Table c = t;
  if (t.empty()) return c;
  for (size_t a = 0; a < t[0].size(); ++a) {
    double mean = 0.0;
    for (const auto& row : t) mean += row[a];
    mean /= static_cast<double>(t.size());
    for (auto& row : c) row[a] -= mean;
  }
  return c;
}

// Rejecting empty tables here lets the later code index row 0. Only the first rows' widths are
// compared, so rows must be equally long.
void checkShapes(const Table& listed, const Table& truth) {
  if (listed.size() != truth.size() || listed.empty() || listed[0].size() != truth[0].size())
    throw std::invalid_argument("configurations of different shapes");
}

double norm2(const Table& t) {
  double s = 0.0;
  for (const auto& row : t)
    for (double v : row) s += v * v;
  return s;
}

// A^T B for tables of the same number of rows.
Square crossProduct(const Table& A, const Table& B) {
  const size_t p = A[0].size(), q = B[0].size();
  Square m(p, std::vector<double>(q, 0.0));
  for (size_t i = 0; i < A.size(); ++i)
    for (size_t a = 0; a < p; ++a)
      for (size_t b = 0; b < q; ++b) m[a][b] += A[i][a] * B[i][b];
  return m;
}

// Gauss-Jordan elimination with row pivoting. Only a pivot column of exact zeros throws; a nearly
// singular matrix passes with large entries.
Square inverse(Square m) {
  const size_t n = m.size();
  Square inv(n, std::vector<double>(n, 0.0));
  for (size_t i = 0; i < n; ++i) inv[i][i] = 1.0;
  for (size_t c = 0; c < n; ++c) {
    size_t pivot = c;
    for (size_t r = c + 1; r < n; ++r)
      if (std::fabs(m[r][c]) > std::fabs(m[pivot][c])) pivot = r;
    std::swap(m[c], m[pivot]);
    std::swap(inv[c], inv[pivot]);
    // Copied because the loop below overwrites the pivot with 1 at k == c; f is copied for the
    // same reason.
    const double d = m[c][c];
    if (d == 0.0) throw std::invalid_argument("singular matrix");
    for (size_t k = 0; k < n; ++k) {
      m[c][k] /= d;
      inv[c][k] /= d;
    }
    for (size_t r = 0; r < n; ++r) {
      if (r == c) continue;
      const double f = m[r][c];
      for (size_t k = 0; k < n; ++k) {
        m[r][k] -= f * m[c][k];
        inv[r][k] -= f * inv[c][k];
      }
    }
  }
  return inv;
}

// The orthogonal factor of the polar decomposition M = Q P, by Newton's
// iteration Q <- (Q + Q^-T) / 2.
Square polarFactor(Square q) {
  const size_t n = q.size();
  // Each step moves every singular value s to (s + 1/s) / 2, for example 2, 1.25, 1.025, towards
  // 1. M must be invertible; the cap ends the loop if rounding keeps the change above the
  // tolerance.
  for (int it = 0; it < 100; ++it) {
    const Square inv = inverse(q);
    double change = 0.0;
    for (size_t i = 0; i < n; ++i)
      for (size_t j = 0; j < n; ++j) {
        const double next = 0.5 * (q[i][j] + inv[j][i]);
        change = std::max(change, std::fabs(next - q[i][j]));
        q[i][j] = next;
      }
    if (change < 1e-15) break;
  }
  return q;
}

Table times(const Table& t, const Square& m) {
  Table r(t.size(), std::vector<double>(m[0].size(), 0.0));
  for (size_t i = 0; i < t.size(); ++i)
    for (size_t a = 0; a < m.size(); ++a)
      for (size_t b = 0; b < m[0].size(); ++b) r[i][b] += t[i][a] * m[a][b];
  return r;
}

double residual(const Table& fitted, const Table& truth) {
  double s = 0.0;
  for (size_t i = 0; i < truth.size(); ++i)
    for (size_t a = 0; a < truth[i].size(); ++a) s += (fitted[i][a] - truth[i][a]) * (fitted[i][a] - truth[i][a]);
  return std::sqrt(s / norm2(truth));
}

}  // namespace

double rotationFit(const Table& listed, const Table& truth) {
  checkShapes(listed, truth);
  const Table L = centred(listed), T = centred(truth);
  const Table LQ = times(L, polarFactor(crossProduct(L, T)));
  double inner = 0.0;
  for (size_t i = 0; i < T.size(); ++i)
    for (size_t a = 0; a < T[i].size(); ++a) inner += LQ[i][a] * T[i][a];
  // An orthogonal factor keeps the norm, so norm2(L) also serves as the squared norm of LQ in this
  // least-squares scale.
  const double s = inner / norm2(L);
  Table fitted = LQ;
  for (auto& row : fitted)
    for (double& v : row) v *= s;
  return residual(fitted, T);
}

DimensionMatch dimensionFit(const Table& listed, const Table& truth) {
  checkShapes(listed, truth);
  const Table L = centred(listed), T = centred(truth);
  const size_t r = L[0].size();
  std::vector<int> perm(r);
  // Sorted order is required: next_permutation stops after the last ordering, so a later start
  // would skip some.
  std::iota(perm.begin(), perm.end(), 0);
  DimensionMatch best;
  // Starts above the struct's default of 1.0, so that even a match with residual 1 is recorded.
  best.residual = 1e300;
  do {
    DimensionMatch m{perm, std::vector<double>(r), 0.0};
    Table fitted = T;
    for (size_t a = 0; a < r; ++a) {
      const auto t = static_cast<size_t>(perm[a]);
      double lt = 0.0, ll = 0.0;
      for (size_t i = 0; i < L.size(); ++i) {
        lt += L[i][a] * T[i][t];
        ll += L[i][a] * L[i][a];
      }
      m.factor[a] = ll > 0.0 ? lt / ll : 0.0;  // truth column ~ (1/factor) listed column
      for (size_t i = 0; i < L.size(); ++i) fitted[i][t] = L[i][a] * m.factor[a];
      // Inverted to the direction the header promises: if the listed column is twice the truth,
      // the fit gives 0.5 and the stored factor is 2. A zero factor stays 0.
      m.factor[a] = m.factor[a] != 0.0 ? 1.0 / m.factor[a] : 0.0;
    }
    m.residual = residual(fitted, T);
    if (m.residual < best.residual) best = m;
  } while (std::next_permutation(perm.begin(), perm.end()));
  return best;
}

double linearFit(const Table& listed, const Table& truth) {
  checkShapes(listed, truth);
  const Table L = centred(listed), T = centred(truth);
  // Solves the normal equations, so exactly dependent listed columns make inverse throw.
  const Table fitted = times(L, times(inverse(crossProduct(L, L)), crossProduct(L, T)));
  return residual(fitted, T);
}

double weightDirectionError(const Table& listed, const Table& truth, const DimensionMatch& match) {
  if (listed.size() != truth.size()) throw std::invalid_argument("weights of different shapes");
  double worst = 0.0;
  for (size_t m = 0; m < listed.size(); ++m) {
    double lt = 0.0, ll = 0.0, tt = 0.0;
    for (size_t a = 0; a < listed[m].size(); ++a) {
      const double f = match.factor[a];
      // With factor 2 a coordinate doubles and its square grows fourfold, so the true weight is
      // divided by 4 to keep w * x^2.
      const double t = truth[m][static_cast<size_t>(match.perm[a])] / (f * f);
      lt += listed[m][a] * t;
      ll += listed[m][a] * listed[m][a];
      tt += t * t;
    }
    worst = std::max(worst, 1.0 - lt / std::sqrt(ll * tt));
  }
  return worst;
}

}  // namespace korvex::test
