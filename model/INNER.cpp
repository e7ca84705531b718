#include "model/INNER.h"

#include "core/codes.h"
#include "core/parameters.h"
#include "model/COEF.h"
#include "core/run.h"

namespace korvex {

namespace {

// The point's coordinates were read from the deck and are to stay fixed.
bool pointFixed(int i) { return (keepsFixed(PB.INITX) && i > PB.NCOL) || (keepsFixed(PB.INITXC) && i <= PB.NCOL); }

// The row role takes the cells (i, j) of the point, the column role the
// cells (j, i); the numbers are the third subscript of the residual targets.
enum Role { kRow = 1, kColumn = 2 };

// The model of one update, every single-precision value entering the double
// sums through these readers.
struct ModelTerms {
  Mat<const float> X, W, S, T;
  Arr3<float> b;  // beta(j, m, role), N x NS x 2
  int N, NS, NDIM;
  double x(int l, int a) const { return static_cast<double>(X(l, a)); }
  double w(int m, int a) const { return static_cast<double>(W(m, a)); }
  double s(int l, int a) const { return static_cast<double>(S(l, a)); }
  double t(int k, int m) const { return static_cast<double>(T(k, m)); }
  double beta(int j, int m, int role) const { return static_cast<double>(b(j, m, role)); }
};

// A role's sum into a work cell: the row role stores it, the column role
// averages it with the row role's value.
float combined(Role role, float row, double sum) {
  return role == kRow ? static_cast<float>(sum) : static_cast<float>((static_cast<double>(row) + sum) * 0.5);
}

// P(a,c), R(a,c) and T(a,c): the sums over the other points l of
// g(a,c) s(q,a) s(q,c) (times x(l,a) x(l,c), times x(l,a)), with q the point
// itself in the row role and the other point l in the column role.
void crossSums(const ModelTerms& M, int i, Role role, const PointUpdateWork& k) {
  for (int a = 1; a <= M.NDIM; ++a) {
    for (int c = 1; c <= M.NDIM; ++c) {
      double g = 0.0;
      for (int m = 1; m <= M.NS; ++m) g += M.w(m, a) * M.w(m, c);
      const double hi = g * M.s(i, a) * M.s(i, c);
      double sumP = 0.0, sumR = 0.0, sumT = 0.0;
      // Only the lower triangle of P and R is kept: above it T alone.
      if (c <= a) {
        for (int l = 1; l <= M.N; ++l) {
          if (l == i) continue;
          const double h = role == kRow ? hi : g * M.s(l, a) * M.s(l, c);
          sumP += h;
          sumR += h * M.x(l, a) * M.x(l, c);
          sumT += h * M.x(l, a);
        }
      } else {
        for (int l = 1; l <= M.N; ++l) {
          if (l == i) continue;
          const double h = role == kRow ? hi : g * M.s(l, a) * M.s(l, c);
          sumT += h * M.x(l, a);
        }
      }
      if (c <= a) {
        k.P(a, c) = combined(role, k.P(a, c), sumP);
        k.R4(a, c) = combined(role, k.R4(a, c), sumR);
      }
      k.T2(a, c) = combined(role, k.T2(a, c), sumT);
    }
  }
}

// beta(j, m): the role's target less the other point's own terms, 0 for j = i.
void residualTargets(const ModelTerms& M, int i, Role role) {
  for (int m = 1; m <= M.NS; ++m) {
    for (int j = 1; j <= M.N; ++j) {
      double beta = 0.0;
      if (j != i) {
        const int stimulus = role == kRow ? i : j;
        beta = M.t(role == kRow ? pairRow(i, j, M.N) : pairRow(j, i, M.N), m);
        for (int a = 1; a <= M.NDIM; ++a) beta -= M.x(j, a) * M.x(j, a) * M.w(m, a) * M.s(stimulus, a);
      }
      M.b(j, m, role) = static_cast<float>(beta);
    }
  }
}

// U(a) and V(a): the weighted sums of the residual targets (times x(j,a));
// the row role weights them by the point's own s(i,a) once, the column role
// by each other point's s(j,a).
void linearSums(const ModelTerms& M, int i, Role role, const PointUpdateWork& k) {
  for (int a = 1; a <= M.NDIM; ++a) {
    double sumU = 0.0, sumV = 0.0;
    for (int m = 1; m <= M.NS; ++m) {
      double xb = 0.0, bb = 0.0;
      for (int j = 1; j <= M.N; ++j) {
        const double sb = role == kRow ? M.beta(j, m, role) : M.s(j, a) * M.beta(j, m, role);
        xb += sb * M.x(j, a);
        bb += sb;
      }
      sumU += M.w(m, a) * xb;
      sumV += M.w(m, a) * bb;
    }
    if (role == kRow) {
      k.U(a) = static_cast<float>(M.s(i, a) * sumU);
      k.V(a) = static_cast<float>(M.s(i, a) * sumV);
    } else {
      k.U(a) = combined(role, k.U(a), sumU);
      k.V(a) = combined(role, k.V(a), sumV);
    }
  }
}

// The scaling that COEF's cubic expects: R4 = 4 R, T2 = -2 T, U = -2 U, and
// the symmetric halves of R4 and P.
void scaleForCoef(int NDIM, const PointUpdateWork& k) {
  for (int a = 1; a <= NDIM; ++a) {
    for (int c = 1; c <= a; ++c) {
      k.R4(a, c) = 4.0f * k.R4(a, c);
      k.R4(c, a) = k.R4(a, c);
      k.P(c, a) = k.P(a, c);
    }
  }
  for (int a = 1; a <= NDIM; ++a) {
    for (int c = 1; c <= NDIM; ++c) k.T2(a, c) = -2.0f * k.T2(a, c);
    k.U(a) = -2.0f * k.U(a);
  }
}

// One role's share of the point's loss.
void roleSums(const ModelTerms& M, int i, Role role, const PointUpdateWork& k) {
  crossSums(M, i, role, k);
  residualTargets(M, i, role);
  linearSums(M, i, role, k);
}

}  // namespace

void INNER(const Mat<float>& CONFIG, const Mat<const float>& WSUBJ, const Mat<const float>& WSTIM,
           const Mat<const float>& TARGET, const Vec<float>& B, const PointUpdateWork& work, int NDIM) {
  const int N = CONFIG.ld, NS = WSUBJ.ld;
  if (N < 2 || NDIM < 1 || NS < 1) return;
  const ModelTerms M{CONFIG, WSUBJ, WSTIM, TARGET, B.arr3(N, NS, 2), N, NS, NDIM};
  const bool fullMatrix = !symmetric(PB);
  const bool stimulusWeights = hasStimulusWeights(PB);

  for (int i = 1; i <= N; ++i) {
    if (pointFixed(i)) continue;
    roleSums(M, i, kRow, work);
    if (fullMatrix) {
      // Without stimulus weights the column role's cross sums equal the row
      // role's, which are kept as they are.
      if (stimulusWeights) crossSums(M, i, kColumn, work);
      residualTargets(M, i, kColumn);
      linearSums(M, i, kColumn, work);
    }
    scaleForCoef(NDIM, work);
    COEF(work.R4.p, work.T2.p, work.P.p, work.U.p, work.V.p, NDIM, CONFIG.p, i, work.OLD.p, N, work.R4.ld);
  }
}

}  // namespace korvex
