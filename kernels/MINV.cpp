#include "kernels/MINV.h"

#include <algorithm>
#include <cmath>

#include "core/units.h"
#include "core/view.h"

namespace korvex {
namespace {

constexpr float kPivotMinimum = 1.0e-20f;
constexpr int kMaxOrder = 30;

bool negligiblePivot(float p) { return std::fabs(p) <= kPivotMinimum; }

[[noreturn]] void singularStop() {
  reportAndScreen("(/' KORVEX FATAL ERROR:  INVERSE OF A SINGULAR MATRIX ATTEMPED.')");
  stopRun(1);
}

bool invert2(Mat<float> a) {
  const float pmax = std::max({std::fabs(a(1, 1)), std::fabs(a(1, 2)), std::fabs(a(2, 1)), std::fabs(a(2, 2))});
  const float det = a(1, 1) * a(2, 2) - a(1, 2) * a(2, 1);
  if (negligiblePivot(pmax) || std::fabs(det) <= kPivotMinimum * pmax) return false;
  const float d = 1.0f / det;
  if (!std::isfinite(d)) return false;
  const float t = a(1, 1);
  a(1, 1) = a(2, 2) * d;
  a(2, 2) = t * d;
  a(1, 2) = -a(1, 2) * d;
  a(2, 1) = -a(2, 1) * d;
  return true;
}

// The pivot of step k, the largest |a(i,j)| of the trailing submatrix (the
// last of equal ones), with its row and column recorded in r(k) and c(k).
float choosePivot(const Mat<float>& a, int N, int k, const Vec<int>& r, const Vec<int>& c) {
  float p = a(k, k);
  r(k) = k;
  c(k) = k;
  for (int j = k; j <= N; ++j)
    for (int i = k; i <= N; ++i)
      if (std::fabs(a(i, j)) >= std::fabs(p)) {
        p = a(i, j);
        r(k) = i;
        c(k) = j;
      }
  return p;
}

// Row rk to row k and column ck to column k, the moved-out entries negated.
void interchange(const Mat<float>& a, int N, int k, int rk, int ck) {
  if (rk > k)
    for (int j = 1; j <= N; ++j) {
      const float h = -a(k, j);
      a(k, j) = a(rk, j);
      a(rk, j) = h;
    }
  if (ck > k)
    for (int i = 1; i <= N; ++i) {
      const float h = -a(i, k);
      a(i, k) = a(i, ck);
      a(i, ck) = h;
    }
}

// One Gauss-Jordan step on pivot p at (k, k).
void eliminate(const Mat<float>& a, int N, int k, float p) {
  for (int i = 1; i <= N; ++i)
    if (i != k) a(i, k) = -(a(i, k) / p);
  for (int i = 1; i <= N; ++i) {
    if (i == k) continue;
    const float h = a(i, k);
    for (int j = 1; j <= N; ++j)
      if (j != k) a(i, j) = h * a(k, j) + a(i, j);
  }
  for (int j = 1; j <= N; ++j)
    if (j != k) a(k, j) = a(k, j) / p;
  a(k, k) = 1.0f / p;
}

// The interchanges of the steps undone on the inverse, last step first: the
// row interchange of a step becomes a column interchange and vice versa.
void undoInterchanges(const Mat<float>& a, int N, const Vec<const int>& r, const Vec<const int>& c) {
  for (int k = N - 1; k >= 1; --k) {
    const int i = r(k);
    if (i > k)
      for (int j = 1; j <= N; ++j) {
        const float h = a(j, k);
        a(j, k) = -a(j, i);
        a(j, i) = h;
      }
    const int j = c(k);
    if (j > k)
      for (int i2 = 1; i2 <= N; ++i2) {
        const float h = a(k, i2);
        a(k, i2) = -a(j, i2);
        a(j, i2) = h;
      }
  }
}

// Gauss-Jordan inversion with complete pivoting of a at leading dimension N.
bool invertPacked(const Mat<float>& a, int N) {
  int pivotRows[kMaxOrder];
  int pivotCols[kMaxOrder];
  const Vec<int> r(pivotRows, kMaxOrder);
  const Vec<int> c(pivotCols, kMaxOrder);
  for (int k = 1; k <= N; ++k) {
    const float p = choosePivot(a, N, k, r, c);
    interchange(a, N, k, r(k), c(k));
    if (negligiblePivot(p)) return false;
    eliminate(a, N, k, p);
  }
  undoInterchanges(a, N, r, c);
  return true;
}

}  // namespace

void MINV(float* A, int N, int ND) {
  if (!invertRegular(A, N, ND)) singularStop();
}

bool invertRegular(float* A, int N, int ND) {
  if (N < 1) return true;
  if (N == 1) {
    const Vec<float> a(A, 1);
    if (negligiblePivot(a(1))) return false;
    a(1) = 1.0f / a(1);
    return true;
  }
  if (N == 2) return invert2(Mat<float>(A, ND, 2));
  if (N > kMaxOrder) {
    reportAndScreen("(/' KORVEX FATAL ERROR:  ORDER OF MATRIX TO BE INVERTED EXCEEDS',I3)", kMaxOrder);
    stopRun(1);
  }

  // Pack to leading dimension N; each column moves to lower addresses, so a
  // forward copy never overwrites entries still to be moved.
  const Mat<float> spread(A, ND, N);
  const Mat<float> a(A, N, N);
  for (int j = 2; j <= N; ++j)
    for (int i = 1; i <= N; ++i) a(i, j) = spread(i, j);
  if (!invertPacked(a, N)) return false;
  // Spread back to leading dimension ND; columns move to higher addresses,
  // so each is copied from its last entry to its first.
  for (int j = N; j >= 2; --j)
    for (int i = N; i >= 1; --i) spread(i, j) = a(i, j);
  return true;
}

}  // namespace korvex
