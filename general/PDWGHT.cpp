/*
 * Refits one entry of A by exact minimization. A first pass over the pairs gathers the sums that
 * define the stress derivative, a cubic, and leaves u and s in M2; quarticMinimum solves it, and a
 * second pass uses M2 to shift M1. M1 must match A on entry, since both passes build on it.
 */
#include "general/PDWGHT.h"

#include <algorithm>
#include <cfloat>

#include "core/view.h"
#include "general/quartic_minimum.h"
#include "general/small_matrix.h"

namespace korvex {

void PDWGHT(float* A, const float* X, float* M1, const float* D, int N, int NDIM, float* M2, int P, int Q, int ASYM,
            float& DELTA) {
  constexpr int LD = kSmallMatrixOrder;
  Mat<float> a(A, LD, LD), m1(M1, N, N), m2(M2, N, N);
  Mat<const float> x(X, N, NDIM), d(D, N, N);
  const float aOld = a(P, Q);

  double s1 = 0.0, s2 = 0.0, s3 = 0.0, s4 = 0.0;
  for (int i = 2; i <= N; ++i)
    for (int j = 1; j < i; ++j) {
      const float u = x(i, P) - x(j, P);
      double sum = 0.0;
      for (int k = 1; k <= NDIM; ++k)
        if (k != P) sum += (static_cast<double>(x(i, k)) - static_cast<double>(x(j, k))) * static_cast<double>(a(k, Q));
      const float s = static_cast<float>(sum);
      m2(i, j) = u;
      m2(j, i) = s;
      // c is the part of the squared distance that involves a(p,q); adding it back leaves r as the
      // data minus everything held fixed.
      const float c = u * u * aOld * aOld + 2.0f * u * aOld * s;
      float r = d(i, j) - m1(i, j) + c;
      // Fitting the mean of the two cells' residuals has the same minimizer as fitting both cells.
      if (ASYM != 0) r = 0.5f * (r + d(j, i) - m1(i, j) + c);
      const double du = static_cast<double>(u), dr = static_cast<double>(r), ds = static_cast<double>(s);
      s1 += du * dr * ds;
      s2 += du * du * (dr - 2.0 * ds * ds);
      s3 += du * du * du * ds;
      s4 += du * du * du * du;
    }

  DELTA = 0.0f;
  if (s4 <= 0.0) return;
  // The cubic is solved in double and its root rounded once: in single
  // precision its error near p = 0 can exceed the sweep limit and undo an
  // exact fit.
  const double root = std::clamp(quarticMinimum(3.0 * s3 / s4, -s2 / s4, -s1 / s4), -static_cast<double>(FLT_MAX),
                                 static_cast<double>(FLT_MAX));
  const float aNew = static_cast<float>(root);
  a(P, Q) = aNew;
  DELTA = aNew - aOld;
  for (int i = 2; i <= N; ++i)
    for (int j = 1; j < i; ++j) {
      const float u = m2(i, j), s = m2(j, i);
      // With u = 1, s = 2 and the coefficient going from 1 to 2, (u a + s)^2 grows from 9 to 16,
      // and the two terms add 4 + 3 = 7.
      m1(i, j) += 2.0f * u * s * DELTA + u * u * (aNew * aNew - aOld * aOld);
    }
}

}  // namespace korvex
