#include "init/INSWM.h"

#include <cmath>

#include "core/matrix_product.h"
#include "core/parameters.h"
#include "core/precision.h"
#include "kernels/CJEIG.h"
#include "kernels/EIGK.h"
#include "kernels/MINV.h"
#include "core/run.h"

namespace korvex {

namespace {
constexpr int kStartFromIdentity = 1;

bool tooFewEquations(int N, int P) { return N - 1 < P; }

// Dividing by q (not its root) leaves DSUM at the reciprocal of the data's
// size; beyond 2^kSafeExponent either way the products of the T_j in G overflow or
// underflow single precision.
constexpr int kSafeExponent = 20;

bool outsideSafeRange(double m) {
  return m > 0.0 && (m > std::ldexp(1.0, kSafeExponent) || m < std::ldexp(1.0, -kSafeExponent));
}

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

// The views of one call.
struct Fit {
  const Regions& R;
  int N, NS, NDIM, P, MDIM1;
  Mat<float> D;   // DSUM
  Mat<float> X;   // CONFIG
  Mat<float> Y;   // the group-space region: u in row 1, then the turned configuration
  Mat<float> S;   // WSTIM
  Arr3<float> T;  // one MDIM x MDIM coefficient block per stimulus (WORK)
};

// DSUM divided once per problem by its mean squared entry per cell squared.
void normalizeSummedData(const Fit& f) {
  if (PB.DSNORM == 1) return;
  double sum = 0.0;
  for (int i = 1; i <= f.N; ++i)
    for (int j = 1; j <= f.N; ++j) sum += dbl(f.D(j, i)) * dbl(f.D(j, i));
  const double cells = static_cast<double>(f.N) * f.NS;
  const double q = sum / (cells * cells);
  if (q > 0.0) {
    for (int i = 1; i <= f.N; ++i)
      for (int j = 1; j <= f.N; ++j) f.D(j, i) = static_cast<float>(dbl(f.D(j, i)) / q);
    keepInRange(f.D, f.N);
  }
  PB.DSNORM = 1;
}

// Row i of the design Q of stimulus j: the weighted squared differences, then
// (when all P columns are fitted) the cross columns of every pair m < l.
void designRow(const Fit& f, const Mat<float>& Q, int j, int i, int Pfit) {
  for (int l = 1; l <= f.NDIM; ++l) {
    const float d = f.X(j, l) - f.X(i, l);
    Q(i, l) = f.Y(1, l) * (d * d);
  }
  if (Pfit != f.P) return;
  int kk = f.NDIM;
  for (int l = 2; l <= f.NDIM; ++l) {
    for (int m = 1; m <= l - 1; ++m) {
      ++kk;
      const float dl = f.X(j, l) - f.X(i, l);
      const float dm = f.X(j, m) - f.X(i, m);
      const float root = std::sqrt(f.Y(1, l) * f.Y(1, m));
      Q(i, kk) = 2.0f * dm * dl * root;
    }
  }
}

// The coefficients c of stimulus j's regression (Q'Q inverted in place),
// laid out as the symmetric block T_j.
void regressStimulus(const Fit& f, int j, int Pfit) {
  const Regions& R = f.R;
  const Mat<float> Q = R.WMAT.mat(f.N, Pfit);
  const Mat<float> M = R.regressionMatrix.mat(Pfit, Pfit);
  const Vec<float> r = R.regressionRow;
  const Vec<float> c = R.itemWork;
  for (int i = 1; i <= f.N; ++i) designRow(f, Q, j, i, Pfit);
  for (int b = 1; b <= Pfit; ++b) {
    for (int a = 1; a <= Pfit; ++a) {
      double sum = 0.0;
      for (int i = 1; i <= f.N; ++i) sum += dbl(Q(i, a)) * dbl(Q(i, b));
      M(a, b) = static_cast<float>(sum);
    }
  }
  MINV(M.p, Pfit, Pfit);
  for (int a = 1; a <= Pfit; ++a) {
    float sum = 0.0f;
    for (int i = 1; i <= f.N; ++i) sum += Q(i, a) * f.D(j, i);
    r(a) = sum;
  }
  for (int a = 1; a <= Pfit; ++a) {
    float sum = 0.0f;
    for (int b = 1; b <= Pfit; ++b) sum += M(a, b) * r(b);
    c(a) = sum;
  }
  for (int l = 1; l <= f.NDIM; ++l) f.T(l, l, j) = c(l);
  int kk = f.NDIM;
  for (int l = 2; l <= f.NDIM; ++l) {
    for (int m = 1; m <= l - 1; ++m) {
      const float cross = Pfit == f.P ? c(++kk) : 0.0f;
      f.T(l, m, j) = cross;
      f.T(m, l, j) = cross;
    }
  }
}

// The stimulus means a_j (the sum of all entries of T_j over N) and the
// between-stimulus products G (N x N in WMAT).
Mat<float> betweenStimulusProducts(const Fit& f) {
  const double rN = 1.0 / f.N;
  const Vec<float> a = f.R.itemWork;
  for (int j = 1; j <= f.N; ++j) {
    float sum = 0.0f;
    for (int m = 1; m <= f.NDIM; ++m)
      for (int l = 1; l <= f.NDIM; ++l) sum += f.T(l, m, j);
    a(j) = static_cast<float>(dbl(sum) * rN);
  }
  const Mat<float> G = f.R.WMAT.mat(f.N, f.N);
  for (int i = 1; i <= f.N; ++i) {
    for (int j = 1; j <= f.N; ++j) {
      double sum = 0.0;
      for (int l = 1; l <= f.NDIM; ++l)
        for (int m = 1; m <= f.NDIM; ++m) sum += dbl(f.T(l, m, j)) * dbl(f.T(m, l, i));
      G(j, i) = static_cast<float>(sum * rN - dbl(a(j)) * dbl(a(i)));
    }
  }
  return G;
}

// The first principal component g of G (column 1 of WSTIM) weights the mean
// Z of the T_j (in WMAT), which is replaced by its eigenvectors R.
Mat<float> orientation(const Fit& f, const Mat<float>& G) {
  const Regions& R = f.R;
  CJEIG(G.p, f.S.p, f.Y.p, f.N, 2, R.normalMatrix.p, R.regressionMatrix.at(1), R.itemWork.at(1), kStartFromIdentity,
        f.MDIM1);
  const Mat<float> Z = R.WMAT.mat(f.N, f.NDIM);
  for (int l = 1; l <= f.NDIM; ++l) {
    for (int m = 1; m <= f.NDIM; ++m) {
      float sum = 0.0f;
      for (int j = 1; j <= f.N; ++j) sum += f.T(m, l, j) * f.S(j, 1);
      Z(m, l) = sum;
    }
  }
  EIGK(Z.p, R.itemWork.at(1), f.NDIM, f.N);
  return Z;
}

// The turned configuration CONFIG R (through the group-space region) and the
// weights, the diagonal of R' T_j R.
void turnedConfigurationAndWeights(const Fit& f, const Mat<const float>& Z) {
  productInDouble(f.Y, f.X, Z, f.N, f.NDIM, f.NDIM);
  for (int l = 1; l <= f.NDIM; ++l) {
    for (int j = 1; j <= f.N; ++j) {
      f.X(j, l) = f.Y(j, l);
      double outer = 0.0;
      for (int m = 1; m <= f.NDIM; ++m) {
        double inner = 0.0;
        for (int k = 1; k <= f.NDIM; ++k) inner += dbl(Z(k, l)) * dbl(f.T(k, m, j));
        outer += inner * dbl(Z(m, l));
      }
      f.S(j, l) = static_cast<float>(outer);
    }
  }
}
}  // namespace

void INSWM(const Regions& R) {
  const ParameterBlock& p = PB;
  const int N = p.N, NS = p.NS, NDIM = p.NDIM, MDIM = p.MDIM;
  const int P = (NDIM + 1) * NDIM / 2;
  if (N < 1 || NS < 1 || NDIM < 1 || NDIM > MDIM) return;

  const Fit f{R, N, NS, NDIM, P, p.MDIM1, R.DSUM, R.CONFIG, R.groupSpace, R.WSTIM, R.WORK.arr3(MDIM, MDIM, N)};
  normalizeSummedData(f);
  // The dimension weights u, kept in row 1 of the group space while the
  // regressions run.
  for (int l = 1; l <= NDIM; ++l) f.Y(1, l) = R.dimensionWeights(l);
  const int Pfit = tooFewEquations(N, P) ? NDIM : P;
  for (int j = 1; j <= N; ++j) regressStimulus(f, j, Pfit);
  const Mat<float> G = betweenStimulusProducts(f);
  const Mat<float> Z = orientation(f, G);
  turnedConfigurationAndWeights(f, Z);
}

}  // namespace korvex
