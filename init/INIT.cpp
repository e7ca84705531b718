// INIT: start configuration and subject weights of the models with subject
// weights, from the average scalar products B (in WMAT) and the scalar
// products B_k of every matrix (in DIST, N x N x NS).
//
// Contract
// - Classical scaling of B gives the orthonormal eigenvectors v_l and the
//   eigenvalues e_l (l = 1 ... NDIM) of B. Every matrix is projected onto
//   them, C_k(l,m) = v_l' B_k v_m / sqrt(e_l e_m), kept in WORK as MDIM x MDIM
//   blocks, one per matrix. The dominant eigenvector u of the between-matrix
//   product matrix G gives the weighted mean Z = sum_k u_k C_k, whose
//   eigenvectors R turn the scaled group space X = v sqrt(e) into CONFIG = X R.
//   The subject weights are the diagonals of H^-1 P_k H^-1 with H = CONFIG'
//   CONFIG and P_k = CONFIG' B_k CONFIG. Last, every dimension of CONFIG is
//   standardized to mean 0 and variance 1 (divisor N) and the weights are
//   multiplied by the variance it had, so the weighted squared coordinate
//   differences (the model distances) are unchanged.
// - Sums run in double precision; every stored entry is single precision.
// - On return CONFIG holds N x NDIM (leading dimension N), WSUBJ NS x NDIM
//   (leading dimension NS). WMAT no longer holds B: it served for G, Z and
//   the P_k. LOC5, LOC16, LOC17, WORK and WSTIM are overwritten.
//
// Degenerate cases (defined results)
// - One matrix (NS = 1): G is 1 x 1 and its eigenvector is taken as u = (1)
//   without iteration (the simultaneous iteration needs an order of at least
//   two for its guard vector), so Z = C_1.
// - An eigenvalue product e_l e_m that is not positive (a null direction of
//   B) gives C_k(l,m) = 0 instead of a division by zero.
// - Z is kept with leading dimension max(NS, NDIM), so that with fewer
//   matrices than dimensions its columns do not overlap; the values are
//   those of the leading dimension NS.
// - A dimension of CONFIG with variance 0 is only centred, and its weights
//   are left as they are.
// - A singular H is handled as MINV handles it.
#include "init/INIT.h"

#include <algorithm>
#include <cmath>

#include "kernels/CJEIG.h"
#include "kernels/EIGK.h"
#include "kernels/MINV.h"
#include "core/view.h"

namespace korvex {

namespace {
constexpr int kStartFromIdentity = 1;
constexpr int kMaxDim = 6;

bool isNullDirection(double product) { return !(product > 0.0); }

// A single-precision value widened for a double-precision sum.
double dbl(float x) { return static_cast<double>(x); }

// The bilinear form v_l' B_k v_m of columns l and m of the N-point basis V
// with matrix k of Bk, summed in double precision (inner sum over j first).
double bilinear(const Arr3<const float>& Bk, int k, const Mat<const float>& V, int l, int m, int N) {
  double outer = 0.0;
  for (int i = 1; i <= N; ++i) {
    double inner = 0.0;
    for (int j = 1; j <= N; ++j) inner += dbl(Bk(j, i, k)) * dbl(V(j, l));
    outer += inner * dbl(V(i, m));
  }
  return outer;
}
}  // namespace

void INIT(float* WSUBJ, float* CONFIG, float* LOC5, int N, int NS, int NDIM, float* WMAT, const float* DIST,
          float* LOC16, float* LOC17, float* WORK, float* CONFIG2, float* WMAT2, float* WSTIM, int MDIM, int MDIM1) {
  // Checks and quick return.
  if (N < 1 || NS < 1 || NDIM < 1 || NDIM > MDIM || NDIM > kMaxDim) return;

  const int K = NDIM + 1;
  const Arr3<const float> Bk(DIST, N, N);
  const Arr3<float> C(WORK, MDIM, MDIM);
  const Mat<float> V(LOC5, N);   // eigenvectors of B, then the scaled group space X
  const Vec<float> E(LOC16);
  const Mat<float> X(CONFIG, N);
  const Mat<float> H(LOC17, MDIM1);
  const Mat<float> W(WSUBJ, NS);

  // 1. Group space: the NDIM dominant eigenvectors of B and their eigenvalues.
  CJEIG(WMAT, LOC5, CONFIG, N, K, LOC17, WSTIM, LOC16, kStartFromIdentity, MDIM1);
  float e[kMaxDim + 2] = {};
  for (int l = 1; l <= NDIM; ++l) e[l] = E(l);

  // 2. Projected scalar products of every matrix.
  for (int k = 1; k <= NS; ++k) {
    for (int m = 1; m <= NDIM; ++m) {
      for (int l = m; l <= NDIM; ++l) {
        const double outer = bilinear(Bk, k, V, l, m, N);
        const double product = dbl(e[l]) * dbl(e[m]);
        const double factor = isNullDirection(product) ? 0.0 : 1.0 / std::sqrt(product);
        const float c = static_cast<float>(outer * factor);
        C(l, m, k) = c;
        C(m, l, k) = c;
      }
    }
  }

  // 3. Scaled group space X = v sqrt(e), in place of the eigenvectors.
  for (int l = 1; l <= NDIM; ++l) {
    const double root = std::sqrt(std::max(0.0, dbl(e[l])));
    for (int i = 1; i <= N; ++i) V(i, l) = static_cast<float>(dbl(V(i, l)) * root);
  }

  // 4. Matrix means: the sum of all entries of C_k over N.
  const double rN = 1.0 / N;
  for (int k = 1; k <= NS; ++k) {
    double sum = 0.0;
    for (int m = 1; m <= NDIM; ++m)
      for (int l = 1; l <= NDIM; ++l) sum += dbl(C(l, m, k));
    E(k) = static_cast<float>(sum * rN);
  }

  // 5. Between-matrix products G (NS x NS, leading dimension NS).
  const Mat<float> G(WMAT2, NS);
  for (int k2 = 1; k2 <= NS; ++k2) {
    for (int k1 = k2; k1 <= NS; ++k1) {
      double sum = 0.0;
      for (int l = 1; l <= NDIM; ++l)
        for (int m = 1; m <= NDIM; ++m) sum += dbl(C(l, m, k1)) * dbl(C(m, l, k2));
      const float g = static_cast<float>(sum * rN - dbl(E(k1)) * dbl(E(k2)));
      G(k1, k2) = g;
      G(k2, k1) = g;
    }
  }

  // 6. First principal component u of G, in column 1 of CONFIG seen as NS x 4.
  const Mat<float> U(CONFIG2, NS);
  if (NS == 1) {
    U(1, 1) = 1.0f;
  } else {
    CJEIG(WMAT2, CONFIG2, U.col(3), NS, 2, LOC17, WSUBJ, LOC16, kStartFromIdentity, MDIM1);
  }

  // 7. Weighted mean Z of the C_k.
  const int ldZ = std::max(NS, NDIM);
  const Mat<float> Z(WMAT2, ldZ);
  for (int m = 1; m <= NDIM; ++m) {
    for (int l = m; l <= NDIM; ++l) {
      double sum = 0.0;
      for (int k = 1; k <= NS; ++k) sum += dbl(C(l, m, k)) * dbl(U(k, 1));
      Z(l, m) = static_cast<float>(sum);
      Z(m, l) = static_cast<float>(sum);
    }
  }

  // 8. Orientation: the eigenvectors R of Z replace it.
  EIGK(WMAT2, LOC16, NDIM, ldZ);

  // 9. Turned configuration CONFIG = X R.
  for (int l = 1; l <= NDIM; ++l) {
    for (int i = 1; i <= N; ++i) {
      double sum = 0.0;
      for (int m = 1; m <= NDIM; ++m) sum += dbl(V(i, m)) * dbl(Z(m, l));
      X(i, l) = static_cast<float>(sum);
    }
  }

  // 10. Cross-products H = CONFIG' CONFIG and their inverse.
  for (int m = 1; m <= NDIM; ++m) {
    for (int l = m; l <= NDIM; ++l) {
      double sum = 0.0;
      for (int i = 1; i <= N; ++i) sum += dbl(X(i, l)) * dbl(X(i, m));
      H(l, m) = static_cast<float>(sum);
      H(m, l) = static_cast<float>(sum);
    }
  }
  MINV(LOC17, NDIM, MDIM1);

  // 11. Subject weights: the diagonal of H^-1 P_k H^-1.
  const Mat<float> Pk(WMAT, MDIM);
  for (int k = 1; k <= NS; ++k) {
    for (int m = 1; m <= NDIM; ++m) {
      for (int l = m; l <= NDIM; ++l) {
        const double outer = bilinear(Bk, k, X, l, m, N);
        Pk(l, m) = static_cast<float>(outer);
        Pk(m, l) = static_cast<float>(outer);
      }
    }
    for (int l = 1; l <= NDIM; ++l) {
      double sum = 0.0;
      for (int j = 1; j <= NDIM; ++j)
        for (int m = 1; m <= NDIM; ++m)
          sum += dbl(H(l, j)) * dbl(Pk(j, m)) * dbl(H(m, l));
      W(k, l) = static_cast<float>(sum);
    }
  }

  // 12. Standardization of every dimension; the weights take the variance.
  for (int l = 1; l <= NDIM; ++l) {
    double sum = 0.0, squares = 0.0;
    for (int i = 1; i <= N; ++i) {
      sum += dbl(X(i, l));
      squares += dbl(X(i, l)) * dbl(X(i, l));
    }
    const double mean = sum * rN;
    const double variance = squares * rN - mean * mean;
    if (!(variance > 0.0)) {
      for (int i = 1; i <= N; ++i) X(i, l) = static_cast<float>(dbl(X(i, l)) - mean);
      continue;
    }
    const double sigma = std::sqrt(variance);
    for (int k = 1; k <= NS; ++k) W(k, l) = static_cast<float>(dbl(W(k, l)) * variance);
    for (int i = 1; i <= N; ++i) X(i, l) = static_cast<float>((dbl(X(i, l)) - mean) / sigma);
  }
}

}  // namespace korvex
