#include "init/INIT.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/matrix_product.h"
#include "core/parameters.h"
#include "core/precision.h"
#include "kernels/CJEIG.h"
#include "kernels/EIGK.h"
#include "kernels/MINV.h"
#include "core/run.h"
#include "core/workers.h"

namespace korvex {

namespace {
constexpr int kStartFromIdentity = 1;

bool isNullDirection(double product) { return !(product > 0.0); }

// The inner sums of the bilinear forms v_l' B_k v_m of the columns of the
// N-point basis V with every matrix k of Bk: inner(l, i, k) = sum over j of
// B_k(j, i) v(j, l), in double precision in ascending j (the same for every
// m). Each is a sum of its own, so with a run the pairs (i, k) are split
// among its threads.
struct InnerSums {
  int N, NDIM;
  std::vector<double> values;  // (l, i, k), l fastest
  double operator()(int l, int i, int k) const {
    return values[((static_cast<std::size_t>(k) - 1) * N + (i - 1)) * NDIM + (l - 1)];
  }
};

InnerSums innerSums(const Arr3<const float>& Bk, const Mat<const float>& V, int N, int NS, int NDIM, Run& run) {
  InnerSums sums{N, NDIM, std::vector<double>(static_cast<std::size_t>(NS) * N * NDIM)};
  splitLoop(run, 1, NS * N, 2.0 * N * NDIM, [&](int first, int last) {
    for (int item = first; item <= last; ++item) {
      const int k = (item - 1) / N + 1, i = (item - 1) % N + 1;
      double* out = &sums.values[static_cast<std::size_t>(item - 1) * NDIM];
      for (int l = 1; l <= NDIM; ++l) {
        double inner = 0.0;
        for (int j = 1; j <= N; ++j) inner += dbl(Bk(j, i, k)) * dbl(V(j, l));
        out[l - 1] = inner;
      }
    }
  });
  return sums;
}

// The bilinear form v_l' B_k v_m from its inner sums, the outer sum over i
// in double precision in ascending i.
double bilinear(const InnerSums& inner, int k, const Mat<const float>& V, int l, int m, int N) {
  double outer = 0.0;
  for (int i = 1; i <= N; ++i) outer += inner(l, i, k) * dbl(V(i, m));
  return outer;
}

// The views of one call; the regions that serve as work space of several
// shapes are re-viewed at each step.
struct Start {
  const Regions& R;
  int N, NS, NDIM, MDIM, MDIM1;
  Arr3<const float> Bk;  // the scalar products of every matrix, N x N x NS
  Arr3<float> C;         // the projected products, one MDIM x MDIM block per matrix (WORK)
  Mat<float> V;          // eigenvectors of B, then the scaled group space X
  Vec<float> E;          // eigenvalues, then matrix means
  Mat<float> X;          // the configuration
  Mat<float> H;          // the cross-products and their inverse
  Mat<float> W;          // the subject weights
  float e[kMaxDimensions + 2] = {};
};

// The NDIM dominant eigenvectors of B (WMAT) and their eigenvalues.
void groupSpace(Start& s) {
  const Regions& R = s.R;
  CJEIG(R.WMAT.at(1), s.V.p, R.CONFIG.p, s.N, s.NDIM + 1, s.H.p, R.WSTIM.p, s.E.at(1), kStartFromIdentity, s.MDIM1,
        &currentRun());
  for (int l = 1; l <= s.NDIM; ++l) s.e[l] = s.E(l);
}

// C_k(l,m) = v_l' B_k v_m / sqrt(e_l e_m) for every matrix.
void projectedProducts(const Start& s) {
  const InnerSums inner = innerSums(s.Bk, s.V, s.N, s.NS, s.NDIM, currentRun());
  for (int k = 1; k <= s.NS; ++k) {
    for (int m = 1; m <= s.NDIM; ++m) {
      for (int l = m; l <= s.NDIM; ++l) {
        const double outer = bilinear(inner, k, s.V, l, m, s.N);
        const double product = dbl(s.e[l]) * dbl(s.e[m]);
        const double factor = isNullDirection(product) ? 0.0 : 1.0 / std::sqrt(product);
        const float c = static_cast<float>(outer * factor);
        s.C(l, m, k) = c;
        s.C(m, l, k) = c;
      }
    }
  }
}

// The scaled group space X = v sqrt(e), in place of the eigenvectors.
void scaleGroupSpace(const Start& s) {
  for (int l = 1; l <= s.NDIM; ++l) {
    const double root = std::sqrt(std::max(0.0, dbl(s.e[l])));
    for (int i = 1; i <= s.N; ++i) s.V(i, l) = static_cast<float>(dbl(s.V(i, l)) * root);
  }
}

// The matrix means (the sum of all entries of C_k over N) and the
// between-matrix products G (NS x NS in WMAT).
Mat<float> betweenMatrixProducts(const Start& s) {
  const double rN = 1.0 / s.N;
  for (int k = 1; k <= s.NS; ++k) {
    double sum = 0.0;
    for (int m = 1; m <= s.NDIM; ++m)
      for (int l = 1; l <= s.NDIM; ++l) sum += dbl(s.C(l, m, k));
    s.E(k) = static_cast<float>(sum * rN);
  }
  const Mat<float> G = s.R.WMAT.mat(s.NS, s.NS);
  for (int k2 = 1; k2 <= s.NS; ++k2) {
    for (int k1 = k2; k1 <= s.NS; ++k1) {
      double sum = 0.0;
      for (int l = 1; l <= s.NDIM; ++l)
        for (int m = 1; m <= s.NDIM; ++m) sum += dbl(s.C(l, m, k1)) * dbl(s.C(m, l, k2));
      const float g = static_cast<float>(sum * rN - dbl(s.E(k1)) * dbl(s.E(k2)));
      G(k1, k2) = g;
      G(k2, k1) = g;
    }
  }
  return G;
}

// The first principal component u of G, in column 1 of CONFIG seen as NS x 4.
Mat<float> firstComponent(const Start& s, const Mat<float>& G) {
  const Mat<float> U = s.R.CONFIG.reshaped(s.NS, 4);
  if (s.NS == 1) {
    U(1, 1) = 1.0f;
  } else {
    CJEIG(G.p, U.p, U.col(3), s.NS, 2, s.H.p, s.R.WSUBJ.p, s.E.at(1), kStartFromIdentity, s.MDIM1);
  }
  return U;
}

// The weighted mean Z = sum_k u_k C_k (in WMAT), replaced by its
// eigenvectors R.
Mat<float> orientation(const Start& s, const Mat<float>& U) {
  const int ldZ = std::max(s.NS, s.NDIM);
  const Mat<float> Z = s.R.WMAT.mat(ldZ, s.NDIM);
  for (int m = 1; m <= s.NDIM; ++m) {
    for (int l = m; l <= s.NDIM; ++l) {
      double sum = 0.0;
      for (int k = 1; k <= s.NS; ++k) sum += dbl(s.C(l, m, k)) * dbl(U(k, 1));
      Z(l, m) = static_cast<float>(sum);
      Z(m, l) = static_cast<float>(sum);
    }
  }
  EIGK(Z.p, s.E.at(1), s.NDIM, ldZ);
  return Z;
}

// The turned configuration CONFIG = X R.
void turnConfiguration(const Start& s, const Mat<const float>& Z) { productInDouble(s.X, s.V, Z, s.N, s.NDIM, s.NDIM); }

// The cross-products H = CONFIG' CONFIG, inverted in place.
void inverseCrossProducts(const Start& s) {
  for (int m = 1; m <= s.NDIM; ++m) {
    for (int l = m; l <= s.NDIM; ++l) {
      double sum = 0.0;
      for (int i = 1; i <= s.N; ++i) sum += dbl(s.X(i, l)) * dbl(s.X(i, m));
      s.H(l, m) = static_cast<float>(sum);
      s.H(m, l) = static_cast<float>(sum);
    }
  }
  MINV(s.H.p, s.NDIM, s.MDIM1);
}

// The subject weights: the diagonal of H^-1 P_k H^-1, P_k = CONFIG' B_k
// CONFIG (in WMAT, MDIM x MDIM).
void subjectWeights(const Start& s) {
  const Mat<float> Pk = s.R.WMAT.mat(s.MDIM, s.MDIM);
  const InnerSums inner = innerSums(s.Bk, s.X, s.N, s.NS, s.NDIM, currentRun());
  for (int k = 1; k <= s.NS; ++k) {
    for (int m = 1; m <= s.NDIM; ++m) {
      for (int l = m; l <= s.NDIM; ++l) {
        const double outer = bilinear(inner, k, s.X, l, m, s.N);
        Pk(l, m) = static_cast<float>(outer);
        Pk(m, l) = static_cast<float>(outer);
      }
    }
    for (int l = 1; l <= s.NDIM; ++l) {
      double sum = 0.0;
      for (int j = 1; j <= s.NDIM; ++j)
        for (int m = 1; m <= s.NDIM; ++m) sum += dbl(s.H(l, j)) * dbl(Pk(j, m)) * dbl(s.H(m, l));
      s.W(k, l) = static_cast<float>(sum);
    }
  }
}

// Every dimension standardized to mean 0 and variance 1 (divisor N); the
// weights take the variance.
void standardize(const Start& s) {
  const double rN = 1.0 / s.N;
  for (int l = 1; l <= s.NDIM; ++l) {
    double sum = 0.0, squares = 0.0;
    for (int i = 1; i <= s.N; ++i) {
      sum += dbl(s.X(i, l));
      squares += dbl(s.X(i, l)) * dbl(s.X(i, l));
    }
    const double mean = sum * rN;
    const double variance = squares * rN - mean * mean;
    if (!(variance > 0.0)) {
      for (int i = 1; i <= s.N; ++i) s.X(i, l) = static_cast<float>(dbl(s.X(i, l)) - mean);
      continue;
    }
    const double sigma = std::sqrt(variance);
    for (int k = 1; k <= s.NS; ++k) s.W(k, l) = static_cast<float>(dbl(s.W(k, l)) * variance);
    for (int i = 1; i <= s.N; ++i) s.X(i, l) = static_cast<float>((dbl(s.X(i, l)) - mean) / sigma);
  }
}
}  // namespace

void INIT(const Regions& R) {
  const ParameterBlock& P = PB;
  const int N = P.N, NS = P.NS, NDIM = P.NDIM, MDIM = P.MDIM, MDIM1 = P.MDIM1;
  if (N < 1 || NS < 1 || NDIM < 1 || NDIM > MDIM || NDIM > kMaxDimensions) return;

  Start s{R,
          N,
          NS,
          NDIM,
          MDIM,
          MDIM1,
          R.DIST,
          R.WORK.arr3(MDIM, MDIM, NS),
          R.groupSpace,
          R.itemWork,
          R.CONFIG,
          R.normalMatrix,
          R.WSUBJ};
  groupSpace(s);
  projectedProducts(s);
  scaleGroupSpace(s);
  const Mat<float> G = betweenMatrixProducts(s);
  const Mat<float> U = firstComponent(s, G);
  const Mat<float> Z = orientation(s, U);
  turnConfiguration(s, Z);
  inverseCrossProducts(s);
  subjectWeights(s);
  standardize(s);
}

}  // namespace korvex
