/*
 * Refits the configuration one point at a time: for each point not held fixed it gathers, over the
 * other points and the NS matrices, the sums that describe the loss in that point's coordinates,
 * then hands them to COEF. The sums are formed with the point as the row of its pairs and, for
 * full matrices, averaged with those for the point as the column. X views CONFIG's own storage, so
 * whatever COEF writes there enters the sums of later points and the order of the points matters.
 */
#include "iterate/INNER.h"

#include "iterate/COEF.h"
#include "core/parameters.h"
#include "core/view.h"

namespace korvex {

namespace {

// The point's coordinates were read from the deck and are to stay fixed.
bool pointFixed(int i) {
  // NCOL splits the points: with NCOL = 3, INITXC = 3 holds points 1 to 3 and INITX = 3 holds
  // points 4 and up. With NCOL = 0, INITX = 3 alone holds them all.
  return (PB.INITX == 3 && i > PB.NCOL) || (PB.INITXC == 3 && i <= PB.NCOL);
}

}  // namespace

void INNER(float* CONFIG, const float* WSUBJ, float* B, const float* TARGET, float* R4, float* T2, float* P,
           float* U, float* V, float* OLD, int N, int NDIM, int NS, int MDIM, int NSQ, const float* WSTIM) {
  if (N < 2 || NDIM < 1 || NS < 1) return;

  const bool fullMatrix = PB.NSIM >= 2;
  const bool stimulusWeights = PB.NWE >= 2;
  Mat<const float> X(CONFIG, N);
  Mat<const float> W(WSUBJ, NS);
  Mat<const float> S(WSTIM, N);
  Mat<const float> T(TARGET, NSQ);
  // The targets less the point's own terms, beta(j, m, 1) for the point's row
  // and beta(j, m, 2) for its column (N x NS each).
  const Arr3<float> b(B, N, NS);
  Mat<float> r4(R4, MDIM), t2(T2, MDIM), p(P, MDIM);
  Vec<float> u(U), v(V);
  // The sums are double precision: every single-precision value enters them
  // through these readers.
  auto x = [&](int l, int a) { return static_cast<double>(X(l, a)); };
  auto w = [&](int m, int a) { return static_cast<double>(W(m, a)); };
  auto s = [&](int l, int a) { return static_cast<double>(S(l, a)); };
  auto t = [&](int k, int m) { return static_cast<double>(T(k, m)); };
  auto bv = [&](int j, int m, int role) { return static_cast<double>(b(j, m, role)); };

  for (int i = 1; i <= N; ++i) {
    if (pointFixed(i)) continue;

    // Row role: the sums over the other points, with the point's own
    // stimulus weights.
    for (int a = 1; a <= NDIM; ++a) {
      for (int c = 1; c <= NDIM; ++c) {
        double g = 0.0;
        for (int m = 1; m <= NS; ++m) g += w(m, a) * w(m, c);
        const double h = g * s(i, a) * s(i, c);
        double sumP = 0.0, sumR = 0.0, sumT = 0.0;
        for (int l = 1; l <= N; ++l) {
          if (l == i) continue;
          // In the row role h does not depend on l, so sumP ends as N - 1 times h: 1.5 for N = 4
          // and h = 0.5.
          sumP += h;
          sumR += h * x(l, a) * x(l, c);
          sumT += h * x(l, a);
        }
        // p and r4 are symmetric in a and c, so only the lower triangle is stored here and
        // mirrored before COEF. t2 carries the coordinate of dimension a alone and needs the full
        // square.
        if (c <= a) {
          p(a, c) = static_cast<float>(sumP);
          r4(a, c) = static_cast<float>(sumR);
        }
        t2(a, c) = static_cast<float>(sumT);
      }
    }
    for (int m = 1; m <= NS; ++m) {
      for (int j = 1; j <= N; ++j) {
        double beta = 0.0;
        if (j != i) {
          // Taking out the terms in the other point's squared coordinates leaves a value that does
          // not depend on point i's coordinates. In one dimension, a target of 10 with x(j) = 2, w
          // = 1 and s = 0.5 gives 10 - 4 * 0.5 = 8. The entry for j = i stays 0, so the sums over
          // j below need no test for it.
          beta = t(pairRow(i, j, N), m);
          for (int a = 1; a <= NDIM; ++a) {
            beta -= x(j, a) * x(j, a) * w(m, a) * s(i, a);
          }
        }
        b(j, m, 1) = static_cast<float>(beta);
      }
    }
    for (int a = 1; a <= NDIM; ++a) {
      double sumU = 0.0, sumV = 0.0;
      for (int m = 1; m <= NS; ++m) {
        double xb = 0.0, bb = 0.0;
        for (int j = 1; j <= N; ++j) {
          xb += x(j, a) * bv(j, m, 1);
          bb += bv(j, m, 1);
        }
        sumU += w(m, a) * xb;
        sumV += w(m, a) * bb;
      }
      u(a) = static_cast<float>(s(i, a) * sumU);
      v(a) = static_cast<float>(s(i, a) * sumV);
    }

    // Column role: the point as the column of the other points' rows.
    if (fullMatrix) {
      // Without stimulus weights in the model the row sums stand for both roles, as weights of 1
      // would make the two sets equal. u and v still need the column pass, because the targets of
      // (i, j) and (j, i) can differ.
      if (stimulusWeights) {
        for (int a = 1; a <= NDIM; ++a) {
          for (int c = 1; c <= NDIM; ++c) {
            double g = 0.0;
            for (int m = 1; m <= NS; ++m) g += w(m, a) * w(m, c);
            double sumP = 0.0, sumR = 0.0, sumT = 0.0;
            for (int l = 1; l <= N; ++l) {
              if (l == i) continue;
              // Here the stimulus weight belongs to the other point, the row of the pair, so h
              // changes with l and must be formed inside the loop.
              const double h = g * s(l, a) * s(l, c);
              sumP += h;
              sumR += h * x(l, a) * x(l, c);
              sumT += h * x(l, a);
            }
            if (c <= a) {
              p(a, c) = static_cast<float>((static_cast<double>(p(a, c)) + sumP) * 0.5);
              r4(a, c) = static_cast<float>((static_cast<double>(r4(a, c)) + sumR) * 0.5);
            }
            t2(a, c) = static_cast<float>((static_cast<double>(t2(a, c)) + sumT) * 0.5);
          }
        }
      }
      for (int m = 1; m <= NS; ++m) {
        for (int j = 1; j <= N; ++j) {
          double beta = 0.0;
          if (j != i) {
            beta = t(pairRow(j, i, N), m);
            for (int a = 1; a <= NDIM; ++a) {
              beta -= x(j, a) * x(j, a) * w(m, a) * s(j, a);
            }
          }
          b(j, m, 2) = static_cast<float>(beta);
        }
      }
      for (int a = 1; a <= NDIM; ++a) {
        double sumU = 0.0, sumV = 0.0;
        for (int m = 1; m <= NS; ++m) {
          double xb = 0.0, bb = 0.0;
          for (int j = 1; j <= N; ++j) {
            const double sb = s(j, a) * bv(j, m, 2);
            xb += sb * x(j, a);
            bb += sb;
          }
          sumU += w(m, a) * xb;
          sumV += w(m, a) * bb;
        }
        // Averaging instead of adding keeps u and v on the scale of p, r4 and t2, which hold the
        // sums of a single role when there are no stimulus weights.
        u(a) = static_cast<float>((static_cast<double>(u(a)) + sumU) * 0.5);
        v(a) = static_cast<float>((static_cast<double>(v(a)) + sumV) * 0.5);
      }
    }

    // The scaling that COEF's cubic expects.
    for (int a = 1; a <= NDIM; ++a) {
      for (int c = 1; c <= a; ++c) {
        // Only the lower triangle is multiplied, then copied across, so each element is scaled
        // once. The 4 is the square of the 2 in the cross term 2 * x(i) * x(j).
        r4(a, c) = 4.0f * r4(a, c);
        r4(c, a) = r4(a, c);
        p(c, a) = p(a, c);
      }
    }
    for (int a = 1; a <= NDIM; ++a) {
      for (int c = 1; c <= NDIM; ++c) t2(a, c) = -2.0f * t2(a, c);
      u(a) = -2.0f * u(a);
    }
    COEF(R4, T2, P, U, V, NDIM, CONFIG, i, OLD, N, MDIM);
  }
}

}  // namespace korvex
