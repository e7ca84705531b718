// INSWM: stimulus weights of the asymmetric models and the configuration
// turned to their common orientation.
//
// Contract
// - DSUM (N x N, the sum of the normalized data matrices) is divided once
//   per problem by q = sum of its squared entries / (N NS)^2 (by q itself, not
//   its root); DSNORM = 1 records that it was done, and later calls use DSUM
//   as they find it.
// - For every stimulus j the row DSUM(j, .) is regressed on the weighted
//   squared coordinate differences to all points (the design Q, N x P in
//   WMAT): the NDIM columns u_l (x_jl - x_il)^2 and, for every pair m < l,
//   the cross column 2 (x_jm - x_im)(x_jl - x_il) sqrt(u_l u_m). The
//   coefficients form the symmetric NDIM x NDIM matrix T_j (WORK, one
//   MDIM x MDIM block per stimulus). QᵀQ is summed in double precision; the
//   right-hand side and the solution use single-precision sums.
// - The dominant eigenvector g of the between-stimulus products G weights the
//   mean Z = sum_j g_j T_j; the eigenvectors R of Z turn CONFIG (CONFIG R,
//   scale unchanged), and the weight of stimulus j on dimension l is the l-th
//   diagonal entry of Rᵀ T_j R.
// - u is LOC19(1 ... NDIM) on entry. Returns CONFIG (N x NDIM) and WSTIM
//   (N x NDIM), both with leading dimension N. LOC5, WMAT, LOC16, LOC18,
//   LOC17, LOC9 and WORK are overwritten.
//
// Degenerate cases (defined results)
// - Fewer equations than unknowns (N - 1 < P; the row i = j of Q is zero):
//   the regression keeps only the NDIM squared-difference columns and the
//   cross terms of T_j are 0, so it stays determined (N - 1 >= NDIM always)
//   instead of inverting a singular QᵀQ.
// - A DSUM without a non-zero entry (q = 0) is left as it is.
// - Dividing by q leaves DSUM at the reciprocal of the data's size. When its
//   largest entry then lies outside [2^-20, 2^20] (data of size below about
//   1e-6 or above 1e6, unconditional), DSUM is further scaled by the power of
//   two that brings that entry to [0.5, 1): the T_j, and with them G, would
//   otherwise overflow or underflow single precision. The weights are
//   linear in DSUM and are rescaled to a fixed sum of squares afterwards, and
//   g and R do not depend on the scale, so the results are unchanged.
// - A singular QᵀQ otherwise is handled as MINV handles it.
#include "init/INSWM.h"

#include <cmath>

#include "kernels/CJEIG.h"
#include "kernels/EIGK.h"
#include "kernels/MINV.h"
#include "core/view.h"

namespace korvex {

namespace {
constexpr int kStartFromIdentity = 1;

double dbl(float x) { return static_cast<double>(x); }

bool tooFewEquations(int N, int P) { return N - 1 < P; }

// Dividing by q (not its root) leaves DSUM at the reciprocal of the data's
// size; beyond 2^SAFEXP either way the products of the T_j in G overflow or
// underflow single precision.
constexpr int SAFEXP = 20;

bool outsideSafeRange(double m) { return m > 0.0 && (m > std::ldexp(1.0, SAFEXP) || m < std::ldexp(1.0, -SAFEXP)); }

// Brings the largest |DSUM| to [0.5, 1) by a power of two (exact) when it is
// outside the safe range.
void keepInRange(const Mat<float>& D, int N) {
  double m = 0.0;
  for (int i = 1; i <= N; ++i)
    for (int j = 1; j <= N; ++j) m = std::fmax(m, std::fabs(dbl(D(j, i))));
  if (!outsideSafeRange(m)) return;
  int ex = 0;
  std::frexp(m, &ex);
  for (int i = 1; i <= N; ++i)
    for (int j = 1; j <= N; ++j) D(j, i) = std::ldexp(D(j, i), -ex);
}
}  // namespace

void INSWM(float* DSUM, float* CONFIG, float* LOC5, float* WSTIM, float* WMAT, float* LOC16, float* LOC18, float* LOC19,
           float* LOC17, float* LOC9, float* WORK, int& DSNORM, int N, int NDIM, int P, int MDIM, int MDIM1, int NS) {
  // Checks and quick return.
  if (N < 1 || NS < 1 || NDIM < 1 || NDIM > MDIM || P < NDIM) return;

  const Mat<float> D(DSUM, N);
  const Mat<float> X(CONFIG, N);
  const Mat<float> Y(LOC5, N);
  const Mat<float> S(WSTIM, N);
  const Vec<const float> U(LOC19);
  const Arr3<float> T(WORK, MDIM, MDIM);
  const double rN = 1.0 / N;

  // 1. Normalization of DSUM, once per problem.
  if (DSNORM != 1) {
    double sum = 0.0;
    for (int i = 1; i <= N; ++i)
      for (int j = 1; j <= N; ++j) sum += dbl(D(j, i)) * dbl(D(j, i));
    const double cells = static_cast<double>(N) * NS;
    const double q = sum / (cells * cells);
    if (q > 0.0) {
      for (int i = 1; i <= N; ++i)
        for (int j = 1; j <= N; ++j) D(j, i) = static_cast<float>(dbl(D(j, i)) / q);
      keepInRange(D, N);
    }
    DSNORM = 1;
  }

  // 2. The dimension weights u, kept in row 1 of LOC5 while the regressions run.
  for (int l = 1; l <= NDIM; ++l) Y(1, l) = U(l);

  // 3. One regression per stimulus.
  const int Pfit = tooFewEquations(N, P) ? NDIM : P;
  const Mat<float> Q(WMAT, N);
  const Mat<float> M(LOC9, Pfit);
  const Vec<float> r(LOC18);
  const Vec<float> c(LOC16);
  for (int j = 1; j <= N; ++j) {
    for (int i = 1; i <= N; ++i) {
      for (int l = 1; l <= NDIM; ++l) {
        const float d = X(j, l) - X(i, l);
        Q(i, l) = Y(1, l) * (d * d);
      }
      int kk = NDIM;
      for (int l = 2; l <= NDIM && Pfit == P; ++l) {
        for (int m = 1; m <= l - 1; ++m) {
          ++kk;
          const float dl = X(j, l) - X(i, l);
          const float dm = X(j, m) - X(i, m);
          const float root = std::sqrt(Y(1, l) * Y(1, m));
          Q(i, kk) = 2.0f * dm * dl * root;
        }
      }
    }
    for (int b = 1; b <= Pfit; ++b) {
      for (int a = 1; a <= Pfit; ++a) {
        double sum = 0.0;
        for (int i = 1; i <= N; ++i) sum += dbl(Q(i, a)) * dbl(Q(i, b));
        M(a, b) = static_cast<float>(sum);
      }
    }
    MINV(LOC9, Pfit, Pfit);
    for (int a = 1; a <= Pfit; ++a) {
      float sum = 0.0f;
      for (int i = 1; i <= N; ++i) sum += Q(i, a) * D(j, i);
      r(a) = sum;
    }
    for (int a = 1; a <= Pfit; ++a) {
      float sum = 0.0f;
      for (int b = 1; b <= Pfit; ++b) sum += M(a, b) * r(b);
      c(a) = sum;
    }
    for (int l = 1; l <= NDIM; ++l) T(l, l, j) = c(l);
    int kk = NDIM;
    for (int l = 2; l <= NDIM; ++l) {
      for (int m = 1; m <= l - 1; ++m) {
        const float cross = Pfit == P ? c(++kk) : 0.0f;
        T(l, m, j) = cross;
        T(m, l, j) = cross;
      }
    }
  }

  // 4. Stimulus means: the sum of all entries of T_j over N.
  const Vec<float> a(LOC16);
  for (int j = 1; j <= N; ++j) {
    float sum = 0.0f;
    for (int m = 1; m <= NDIM; ++m)
      for (int l = 1; l <= NDIM; ++l) sum += T(l, m, j);
    a(j) = static_cast<float>(dbl(sum) * rN);
  }

  // 5. Between-stimulus products G (N x N).
  const Mat<float> G(WMAT, N);
  for (int i = 1; i <= N; ++i) {
    for (int j = 1; j <= N; ++j) {
      double sum = 0.0;
      for (int l = 1; l <= NDIM; ++l)
        for (int m = 1; m <= NDIM; ++m) sum += dbl(T(l, m, j)) * dbl(T(m, l, i));
      G(j, i) = static_cast<float>(sum * rN - dbl(a(j)) * dbl(a(i)));
    }
  }

  // 6. First principal component g of G, in column 1 of WSTIM.
  CJEIG(WMAT, WSTIM, LOC5, N, 2, LOC17, LOC9, LOC16, kStartFromIdentity, MDIM1);

  // 7. Weighted mean Z of the T_j.
  const Mat<float> Z(WMAT, N);
  for (int l = 1; l <= NDIM; ++l) {
    for (int m = 1; m <= NDIM; ++m) {
      float sum = 0.0f;
      for (int j = 1; j <= N; ++j) sum += T(m, l, j) * S(j, 1);
      Z(m, l) = sum;
    }
  }

  // 8. Orientation: the eigenvectors R of Z replace it.
  EIGK(WMAT, LOC16, NDIM, N);

  // 9. Turned configuration, first in LOC5.
  for (int l = 1; l <= NDIM; ++l) {
    for (int i = 1; i <= N; ++i) {
      double sum = 0.0;
      for (int m = 1; m <= NDIM; ++m) sum += dbl(X(i, m)) * dbl(Z(m, l));
      Y(i, l) = static_cast<float>(sum);
    }
  }

  // 10. Configuration back to CONFIG; the weights are the diagonal of Rᵀ T_j R.
  for (int l = 1; l <= NDIM; ++l) {
    for (int j = 1; j <= N; ++j) {
      X(j, l) = Y(j, l);
      double outer = 0.0;
      for (int m = 1; m <= NDIM; ++m) {
        double inner = 0.0;
        for (int k = 1; k <= NDIM; ++k) inner += dbl(Z(k, l)) * dbl(T(k, m, j));
        outer += inner * dbl(Z(m, l));
      }
      S(j, l) = static_cast<float>(outer);
    }
  }
}

}  // namespace korvex
