// EIGK: all eigenvalues and unit eigenvectors of a small real symmetric
// matrix A (rows and columns 1..N used, leading dimension ND >= N).
//
// On return column j of A holds the unit eigenvector of eigenvalue E(j).
//
// N = 1: E(1) = a(1,1) with its sign; a(1,1) becomes 1.
// N = 2: closed form. Signed eigenvalues, E(1) >= E(2); the second component
//   of vector 1 is never negative and that of vector 2 never positive.
// N >= 3: one-sided Jacobi rotations orthogonalize the columns of A until
//   N(N-1)/2 consecutive pair visits are skipped. E holds the absolute values
//   |lambda| in non-increasing order; each column is the normalized product
//   A v, i.e. v for a positive eigenvalue and -v for a negative one. No sign
//   normalization follows. p, q and the column sums are double precision; the
//   tolerance and the rotation quantities are single precision.
//
// Degenerate cases (defined results, never a division by zero):
// - N < 1: nothing is done.
// - 2 x 2 with a vanishing closed-form vector (a(1,2) = 0, the matrix is
//   diagonal): the vanishing vector is replaced by the unit vector
//   perpendicular to the other column, (c2, -c1) for vector 2 and (-d2, d1)
//   for vector 1; when both vanish (a(1,1) = a(2,2)) the columns are (1, 0) and
//   (0, -1). So diag(a, b) gives (1,0), (0,-1) for a >= b and (0,1), (1,0) for
//   a < b, as the sign rule above asks.
// - 2 x 2: a negative discriminant from rounding (nearly equal eigenvalues) is
//   taken as 0.
// - All-zero matrix (N >= 3): E = 0 and A becomes the identity.
// - A pair whose columns are already orthogonal in single precision (|2p| = 0)
//   and in order (q >= 0) is skipped even when the tolerance has underflowed to
//   0 (a matrix of entries below about 1e-19); such pairs would otherwise be
//   rotated by the identity for ever.
// - At most MAXSWP = 100 sweeps (ordinary matrices need fewer than 15); after
//   that the columns are normalized as they stand.
// - A column that comes out zero (eigenvalue 0, or its single-precision sum of
//   squares underflows to 0): E(i) = 0 and the column becomes the unit vector,
//   among the coordinate axes orthogonalized against the columns before and
//   after it that are not zero, of the largest remaining length. The columns
//   thus stay an orthonormal set: diag(0, 1, 2) gives E = (2, 1, 0) with the
//   third column (1, 0, 0).
#include "init/EIGK.h"

#include <cmath>

#include "run/VIEW.h"

namespace korvex {
namespace {

constexpr float TOLFAC = 1.0e-6f;
constexpr int MAXSWP = 100;

// A pair is left alone when its columns are orthogonal within the tolerance
// and already in order of non-increasing length.
bool pairSkipped(float r, float tol, double q) { return (r < tol || r == 0.0f) && q >= 0.0; }

bool sweepsExhausted(int sweeps) { return sweeps >= MAXSWP; }

void closedForm2(Mat<float> a, Vec<float> E) {
  const float a11 = a(1, 1), a12 = a(1, 2), a21 = a(2, 1), a22 = a(2, 2);
  const float t = a11 + a22;
  float disc = t * t - 4.0f * (a11 * a22 - a12 * a21);
  if (disc < 0.0f) disc = 0.0f;
  const float d = std::sqrt(disc);
  E(1) = 0.5f * (t + d);
  E(2) = t - E(1);
  const float e11 = a11 - E(1), e21 = a11 - E(2);
  const float s1 = e11 * e11 + a12 * a12;
  const float s2 = e21 * e21 + a12 * a12;
  float v11 = 0.0f, v21 = 0.0f, v12 = 0.0f, v22 = 0.0f;
  if (s1 > 0.0f) {
    const float r1 = 1.0f / std::sqrt(s1);
    v11 = a12 * r1;
    v21 = (E(1) - a11) * r1;
  }
  if (s2 > 0.0f) {
    const float r2 = 1.0f / std::sqrt(s2);
    v12 = a12 * r2;
    v22 = (E(2) - a11) * r2;
  }
  if (s1 > 0.0f && !(s2 > 0.0f)) {
    v12 = v21;
    v22 = -v11;
  } else if (!(s1 > 0.0f) && s2 > 0.0f) {
    v11 = -v22;
    v21 = v12;
  } else if (!(s1 > 0.0f) && !(s2 > 0.0f)) {
    v11 = 1.0f;
    v21 = 0.0f;
    v12 = 0.0f;
    v22 = -1.0f;
  }
  a(1, 1) = v11;
  a(2, 1) = v21;
  a(1, 2) = v12;
  a(2, 2) = v22;
}

bool completedOrNonzero(Vec<const float> E, int l, int i) { return l != i && (E(l) != 0.0f || l < i); }

// Replaces zero column i by the coordinate axis of largest length left after
// removing its components along the non-zero columns and the zero columns
// already replaced (those before i), normalized.
void completeColumn(Mat<float> a, Vec<const float> E, int N, int i) {
  int best = 1;
  double bestLen = -1.0;
  for (int k = 1; k <= N; ++k) {
    double along = 0.0;
    for (int l = 1; l <= N; ++l) {
      if (!completedOrNonzero(E, l, i)) continue;
      along += static_cast<double>(a(k, l)) * a(k, l);
    }
    const double len = 1.0 - along;
    if (len > bestLen) {
      bestLen = len;
      best = k;
    }
  }
  for (int k = 1; k <= N; ++k) {
    double v = (k == best) ? 1.0 : 0.0;
    for (int l = 1; l <= N; ++l) {
      if (!completedOrNonzero(E, l, i)) continue;
      v -= static_cast<double>(a(best, l)) * a(k, l);
    }
    a(k, i) = static_cast<float>(v);
  }
  double ss = 0.0;
  for (int k = 1; k <= N; ++k) ss += static_cast<double>(a(k, i)) * a(k, i);
  const double norm = std::sqrt(ss);
  for (int k = 1; k <= N; ++k) a(k, i) = static_cast<float>(a(k, i) / norm);
}

}  // namespace

void EIGK(float* A, float* E, int N, int ND) {
  if (N < 1) return;
  Mat<float> a(A, ND);
  Vec<float> e(E);

  if (N == 1) {
    e(1) = a(1, 1);
    a(1, 1) = 1.0f;
    return;
  }
  if (N == 2) {
    closedForm2(a, e);
    return;
  }

  double s = 0.0;
  for (int i = 1; i <= N; ++i)
    for (int k = 1; k <= N; ++k) s += static_cast<double>(a(k, i)) * a(k, i);
  if (s == 0.0) {
    for (int i = 1; i <= N; ++i) {
      e(i) = 0.0f;
      for (int k = 1; k <= N; ++k) a(k, i) = (k == i) ? 1.0f : 0.0f;
    }
    return;
  }
  const float tol = static_cast<float>(static_cast<double>(TOLFAC) * s / N);

  const int np = N * (N - 1) / 2;
  int count = np;
  bool done = false;
  for (int sweeps = 0; !done && !sweepsExhausted(sweeps); ++sweeps) {
    for (int i = 1; i <= N - 1 && !done; ++i) {
      for (int j = i + 1; j <= N; ++j) {
        double p = 0.0, q = 0.0;
        for (int k = 1; k <= N; ++k) {
          const double ai = a(k, i), aj = a(k, j);
          p += ai * aj;
          q += (ai - aj) * (ai + aj);
        }
        const float r = static_cast<float>(std::fabs(2.0 * p));
        if (pairSkipped(r, tol, q)) {
          if (--count == 0) {
            done = true;
            break;
          }
          continue;
        }
        const float qa = static_cast<float>(std::fabs(q));
        float c, sn;
        if (qa >= r) {
          const float t = r / qa;
          c = 1.0f / std::sqrt(1.0f + t * t);
          sn = t * c;
        } else {
          const float t = qa / r;
          sn = 1.0f / std::sqrt(1.0f + t * t);
          c = t * sn;
        }
        c = std::sqrt((1.0f + c) / 2.0f);
        sn = sn / (2.0f * c);
        if (q < 0.0) {
          const float h = c;
          c = sn;
          sn = h;
        }
        if (p < 0.0) sn = -sn;
        for (int k = 1; k <= N; ++k) {
          const float old = a(k, i);
          a(k, i) = old * c + a(k, j) * sn;
          a(k, j) = a(k, j) * c - old * sn;
        }
        count = np;
      }
    }
  }

  for (int i = 1; i <= N; ++i) {
    float ss = 0.0f;
    for (int k = 1; k <= N; ++k) ss += a(k, i) * a(k, i);
    e(i) = std::sqrt(ss);
    if (e(i) == 0.0f) continue;
    for (int k = 1; k <= N; ++k) a(k, i) = a(k, i) / e(i);
  }
  for (int i = 1; i <= N; ++i)
    if (e(i) == 0.0f) completeColumn(a, Vec<const float>(E), N, i);
}

}  // namespace korvex
