// CJEIG: the K dominant eigenvectors of a symmetric N x N matrix A (leading
// dimension N, not changed) by simultaneous iteration with a Rayleigh-Ritz
// step and Cholesky orthonormalization; at most 30 iterations.
//
// V (N x K): start basis unless ISTART = 1 (then the first K columns of the
//   identity); on return the orthonormal approximate eigenvectors, in the
//   order of E.
// W (N x K): on return A V U of the last iteration (U the Ritz vectors).
// H (K x K, leading dimension ND): work. X (N x K): work; on return equals V.
// E (K): eigenvalues of the projected matrix of the last iteration as EIGK
//   gives them (K >= 3: absolute values, non-increasing; K = 2: signed,
//   larger first; K = 1: the single entry).
//
// The convergence test (every |X(i,j) - V(i,j)| <= 1e-5 for j = 1..K-1) leaves
// column K out: callers ask for one vector more than they use, and that
// guard vector is never tested. So K = 1 returns after one iteration with
// V = A e1 / |A e1| (from the identity start). A sign change of a vector
// counts as a difference. Whether the iteration converged is not reported.
//
// Cholesky breakdown (a diagonal entry <= 0 while factorizing X'X, which
// happens when A V U is rank deficient, e.g. A of rank below K, or A e1 = 0):
// the columns before the failing one are orthonormalized as usual, and each
// column from the failing one on is replaced by the coordinate axis with the
// largest part orthogonal to the columns before it, with that part
// normalized. The basis thus stays orthonormal and finite; the iteration
// goes on with it. (A = 0 and K = 1 returns V = e1.)
//
// A matrix A with entries beyond about 1e19 or below about 1e-19 (a
// product A V U whose largest entry is outside [2^-40, 2^40]): X is scaled
// by a power of two, exactly, before X'X is formed, so the squared lengths
// neither overflow nor underflow and the orthonormal basis is that of the
// unscaled X; inputs within the range are processed bit for bit as before.
//
// Preconditions: 1 <= K <= N, ND >= K. Nothing is done when K < 1 or N < 1.
#include "kernels/CJEIG.h"

#include <algorithm>
#include <cmath>
#include <experimental/simd>

#include "core/precision.h"
#include "core/view.h"
#include "core/workers.h"
#include "kernels/EIGK.h"
#include "kernels/orthonormal_completion.h"

namespace korvex {
namespace {

namespace stdx = std::experimental;
using Sums = stdx::native_simd<double>;
using Floats = stdx::fixed_size_simd<float, static_cast<int>(Sums::size())>;

constexpr int MAXIT = 30;
constexpr float CONVTOL = 1.0e-5f;

// All tested columns (1 .. K-1) moved by at most the tolerance.
bool basisSettled(Mat<const float> x, Mat<const float> v, int N, int K) {
  for (int j = 1; j <= K - 1; ++j)
    for (int i = 1; i <= N; ++i)
      if (!(std::fabs(x(i, j) - v(i, j)) <= CONVTOL)) return false;
  return true;
}

// Cholesky factor R'R of the K x K upper triangle of h, in place. Returns the
// number of columns factorized (K, or the index before the first
// non-positive diagonal entry).
int cholesky(Mat<float> h, int K) {
  for (int i = 1; i <= K; ++i) {
    if (h(i, i) <= 0.0f) return i - 1;
    h(i, i) = std::sqrt(h(i, i));
    if (i == K) return K;
    for (int j = i + 1; j <= K; ++j) {
      h(i, j) = h(i, j) / h(i, i);
      for (int l = i + 1; l <= j; ++l) h(l, j) = h(l, j) - h(i, j) * h(i, l);
    }
  }
  return K;
}

// Columns 1..m of R^-1 go, transposed, into the diagonal and the lower
// triangle of h; the strict upper triangle keeps R.
void invertFactor(Mat<float> h, int m) {
  for (int i = 1; i <= m; ++i) {
    h(i, i) = 1.0f / h(i, i);
    for (int j = 1; j <= i - 1; ++j) {
      double s = 0.0;
      for (int l = j; l <= i - 1; ++l) s -= prod(h(l, i), h(l, j));
      h(i, j) = static_cast<float>(s * static_cast<double>(h(i, i)));
    }
  }
}

// Columns whose largest entry lies outside [2^-40, 2^40] have squared
// lengths that overflow or underflow single precision.
constexpr int SAFEXP = 40;

// The power of two that brings the largest |x(i,j)| to [0.5, 1) when it is
// out of range, else 1.
float rangeScale(Mat<const float> x, int N, int K) {
  float xmax = 0.0f;
  for (int j = 1; j <= K; ++j)
    for (int i = 1; i <= N; ++i) xmax = std::fmax(xmax, std::fabs(x(i, j)));
  if (!(xmax > 0.0f) || (xmax <= std::ldexp(1.0f, SAFEXP) && xmax >= std::ldexp(1.0f, -SAFEXP))) return 1.0f;
  int ex = 0;
  std::frexp(xmax, &ex);
  return std::ldexp(1.0f, -ex);
}

// Column j of W = A V: w(i, j) = sum over l = 1 ... N of a(i, l) v(l, j),
// each sum in double in ascending l. Neighbouring i are summed side by side
// in vector lanes, A read down its columns; each lane meets the same exact
// products in the same order as the sum of its own.
void timesColumnRows(Mat<const float> a, Mat<const float> v, int j, Mat<float> w, int first, int last) {
  constexpr int L = static_cast<int>(Sums::size());
  const int N = a.ld;
  int i = first;
  for (; i + 2 * L - 1 <= last; i += 2 * L) {
    Sums s0(0.0), s1(0.0);
    for (int l = 1; l <= N; ++l) {
      const float* column = &a(i, l);
      const Sums vlj(dbl(v(l, j)));
      s0 += stdx::static_simd_cast<Sums>(Floats(column, stdx::element_aligned)) * vlj;
      s1 += stdx::static_simd_cast<Sums>(Floats(column + L, stdx::element_aligned)) * vlj;
    }
    for (int k = 0; k < L; ++k) {
      w(i + k, j) = static_cast<float>(s0[k]);
      w(i + L + k, j) = static_cast<float>(s1[k]);
    }
  }
  for (; i <= last; ++i) {
    double s = 0.0;
    for (int l = 1; l <= N; ++l) s += prod(a(i, l), v(l, j));
    w(i, j) = static_cast<float>(s);
  }
}

// Every column of W = A V; with a run, blocks of rows i in its threads (each
// w(i, j) is its own sum, the same in any block).
void timesColumns(Mat<const float> a, Mat<const float> v, int N, int K, Mat<float> w, Run* run) {
  constexpr int rowsPerBlock = 2 * static_cast<int>(Sums::size());
  if (run == nullptr) {
    for (int j = 1; j <= K; ++j) timesColumnRows(a, v, j, w, 1, N);
    return;
  }
  const int blocks = (N + rowsPerBlock - 1) / rowsPerBlock;
  splitLoop(*run, 1, blocks, 2.0 * K * N * rowsPerBlock, [&](int from, int to) {
    const int first = (from - 1) * rowsPerBlock + 1, last = std::min(N, to * rowsPerBlock);
    for (int j = 1; j <= K; ++j) timesColumnRows(a, v, j, w, first, last);
  });
}

void copy(Mat<float> to, Mat<const float> from, int N, int K) {
  for (int j = 1; j <= K; ++j)
    for (int i = 1; i <= N; ++i) to(i, j) = from(i, j);
}

}  // namespace

void CJEIG(const float* A, float* V, float* W, int N, int K, float* H, float* X, float* E, int ISTART, int ND,
           Run* run) {
  if (N < 1 || K < 1) return;
  Mat<const float> a(A, N, N);
  Mat<float> v(V, N, K), w(W, N, K), h(H, ND, K), x(X, N, K);

  if (ISTART == 1) {
    for (int j = 1; j <= K; ++j)
      for (int i = 1; i <= N; ++i) v(i, j) = (i == j) ? 1.0f : 0.0f;
  }

  for (int it = 1; it <= MAXIT; ++it) {
    // Ritz step: W = A V, H = V'W, H -> U by EIGK, X = W U.
    timesColumns(a, v, N, K, w, run);
    for (int j = 1; j <= K; ++j)
      for (int i = 1; i <= K; ++i) {
        double s = 0.0;
        for (int l = 1; l <= N; ++l) s += prod(v(l, i), w(l, j));
        h(i, j) = static_cast<float>(s);
      }
    EIGK(H, E, K, ND);
    for (int j = 1; j <= K; ++j)
      for (int i = 1; i <= N; ++i) {
        double s = 0.0;
        for (int l = 1; l <= K; ++l) s += prod(w(i, l), h(l, j));
        x(i, j) = static_cast<float>(s);
      }

    // Orthonormalization: X'X = R'R, X = (A V U) R^-1, of X scaled by the
    // power of two sc (exact; 1 unless X is out of range), which leaves
    // X R^-1 unchanged.
    const float sc = rangeScale(Mat<const float>(x), N, K);
    for (int j = 1; j <= K; ++j)
      for (int i = 1; i <= K; ++i) {
        double s = 0.0;
        for (int l = 1; l <= N; ++l) s += prod(x(l, i) * sc, x(l, j) * sc);
        h(i, j) = static_cast<float>(s);
      }
    const int m = cholesky(h, K);
    invertFactor(h, m);
    copy(w, Mat<const float>(x), N, K);
    for (int j = 1; j <= m; ++j)
      for (int i = 1; i <= N; ++i) {
        double s = 0.0;
        for (int l = 1; l <= j; ++l) s += prod(w(i, l) * sc, h(j, l));
        x(i, j) = static_cast<float>(s);
      }
    for (int j = m + 1; j <= K; ++j) completeColumn(x, N, j - 1, j, [](int) { return true; });

    const bool settled = basisSettled(Mat<const float>(x), Mat<const float>(v), N, K);
    copy(v, Mat<const float>(x), N, K);
    if (settled) return;
  }
}

}  // namespace korvex
