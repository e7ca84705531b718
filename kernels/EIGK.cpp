#include "kernels/EIGK.h"

#include <cmath>
#include <limits>

#include "core/precision.h"
#include "core/view.h"
#include "kernels/orthonormal_completion.h"

namespace korvex {
namespace {

constexpr float kToleranceFactor = 1.0e-6f;
constexpr int kMaxSweeps = 100;

// A pair is left alone when its columns are orthogonal within the tolerance
// and already in order of non-increasing length.
bool pairSkipped(float r, float tol, double q) { return (r < tol || r == 0.0f) && q >= 0.0; }

bool sweepsExhausted(int sweeps) { return sweeps >= kMaxSweeps; }

// np consecutive pair visits were skipped: the columns are orthogonal.
bool allPairsSkipped(int count) { return count == 0; }

// The closed form, arranged so that nothing cancels: the radicand as
// (a11 - a22)^2 + 4 a12 a21 (equal to t^2 - 4 det) and, of the two
// shifts E - a11 = ((a22 - a11) +- d) / 2, the one whose terms share a sign.
// The vector of that shift comes from the closed form; the other is its
// perpendicular with the sign the closed form gives it, so that the pair
// stays orthonormal even for nearly equal eigenvalues.
void closedForm2(Mat<float> a, Vec<float> E) {
  const float a11 = a(1, 1), a12 = a(1, 2), a21 = a(2, 1), a22 = a(2, 2);
  const float t = a11 + a22;
  const float dd = a11 - a22;
  float disc = dd * dd + 4.0f * (a12 * a21);
  if (disc < 0.0f) disc = 0.0f;  // only for an unsymmetric argument
  const float d = std::sqrt(disc);
  E(1) = 0.5f * (t + d);
  E(2) = t - E(1);
  const float sgn = a12 < 0.0f ? -1.0f : 1.0f;
  float v11, v21, v12, v22;
  if (a22 >= a11) {
    const float h1 = 0.5f * ((a22 - a11) + d);
    const float s1 = h1 * h1 + a12 * a12;
    if (s1 > 0.0f) {
      const float r1 = 1.0f / std::sqrt(s1);
      v11 = a12 * r1;
      v21 = h1 * r1;
    } else {
      v11 = 1.0f;
      v21 = 0.0f;
    }
    v12 = sgn * v21;
    v22 = -(sgn * v11);
  } else {
    const float h2 = 0.5f * ((a22 - a11) - d);
    const float s2 = h2 * h2 + a12 * a12;
    if (s2 > 0.0f) {
      const float r2 = 1.0f / std::sqrt(s2);
      v12 = a12 * r2;
      v22 = h2 * r2;
    } else {  // a diagonal difference whose square underflows
      v12 = 0.0f;
      v22 = -1.0f;
    }
    v11 = -(sgn * v22);
    v21 = sgn * v12;
  }
  a(1, 1) = v11;
  a(2, 1) = v21;
  a(1, 2) = v12;
  a(2, 2) = v22;
}

bool completedOrNonzero(Vec<const float> E, int l, int i) { return l != i && (E(l) != 0.0f || l < i); }

// Entries of magnitude within [2^-kSafeExponent, 2^kSafeExponent] keep every single-
// precision square, product and sum of squares of the process finite and
// normal for the orders the system uses.
constexpr int kSafeExponent = 40;

// A nonzero largest magnitude outside the safe range asks for an exact
// power-of-two scaling first; a zero matrix needs none.
bool outsideSafeRange(float amax) {
  return amax > 0.0f && (amax > std::ldexp(1.0f, kSafeExponent) || amax < std::ldexp(1.0f, -kSafeExponent));
}

// The rotation of columns i and j by the angle that makes them orthogonal,
// from p = a_i . a_j and q = |a_i|^2 - |a_j|^2 (r = |2 p|).
void rotatePair(const Mat<float>& a, int N, int i, int j, double p, double q, float r) {
  const float qa = static_cast<float>(std::fabs(q));
  float c, sn;
  if (qa >= r) {
    // qa = 0 here only when q underflowed single precision (and r with it):
    // the pair is out of order and orthogonal, so it is exchanged.
    const float t = qa > 0.0f ? r / qa : 0.0f;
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
}

// The state of the sweeps: pairs left to find skipped in a row before the
// columns count as orthogonal.
struct Sweeps {
  int pairs = 0;
  int count = 0;
  bool done = false;
};

// Pair (i, j) of a sweep: rotated unless already orthogonal within tol; the
// sweeps end when every pair in a row was skipped.
void visitPair(const Mat<float>& a, int N, int i, int j, float tol, Sweeps& w) {
  double p = 0.0, q = 0.0;
  for (int k = 1; k <= N; ++k) {
    const double ai = static_cast<double>(a(k, i)), aj = static_cast<double>(a(k, j));
    p += ai * aj;
    q += (ai - aj) * (ai + aj);
  }
  const float r = static_cast<float>(std::fabs(2.0 * p));
  if (pairSkipped(r, tol, q)) {
    --w.count;
    if (allPairsSkipped(w.count)) w.done = true;
    return;
  }
  rotatePair(a, N, i, j, p, q, r);
  w.count = w.pairs;
}

// One-sided Jacobi sweeps over the columns of a until they are orthogonal.
void jacobiSweeps(const Mat<float>& a, int N, float tol) {
  Sweeps w;
  w.pairs = N * (N - 1) / 2;
  w.count = w.pairs;
  for (int sweeps = 0; !w.done && !sweepsExhausted(sweeps); ++sweeps)
    for (int i = 1; i <= N - 1 && !w.done; ++i)
      for (int j = i + 1; j <= N && !w.done; ++j) visitPair(a, N, i, j, tol, w);
}

// The eigenpairs of the N x N matrix a (N >= 2, entries in the safe range):
// the closed form for N = 2, else the Jacobi sweeps. On return a holds the
// eigenvectors and e the eigenvalues. For N >= 3 a zero matrix gives the
// unit vectors and zero eigenvalues without any rotation.
void eigenOfScaled(Mat<float> a, Vec<float> e, int N) {
  if (N == 2) {
    closedForm2(a, e);
    return;
  }

  double s = 0.0;
  for (int i = 1; i <= N; ++i)
    for (int k = 1; k <= N; ++k) s += prod(a(k, i), a(k, i));
  if (s == 0.0) {
    for (int i = 1; i <= N; ++i) {
      e(i) = 0.0f;
      for (int k = 1; k <= N; ++k) a(k, i) = (k == i) ? 1.0f : 0.0f;
    }
    return;
  }
  jacobiSweeps(a, N, static_cast<float>(static_cast<double>(kToleranceFactor) * s / N));

  for (int i = 1; i <= N; ++i) {
    float ss = 0.0f;
    for (int k = 1; k <= N; ++k) ss += a(k, i) * a(k, i);
    e(i) = std::sqrt(ss);
    if (e(i) == 0.0f) continue;
    for (int k = 1; k <= N; ++k) a(k, i) = a(k, i) / e(i);
  }
  for (int i = 1; i <= N; ++i)
    if (e(i) == 0.0f) completeColumn(a, N, N, i, [&](int l) { return completedOrNonzero(e, l, i); });
}

}  // namespace

void EIGK(float* A, float* E, int N, int ND) {
  if (N < 1) return;
  Mat<float> a(A, ND, N);
  Vec<float> e(E, N);

  if (N == 1) {
    e(1) = a(1, 1);
    a(1, 1) = 1.0f;
    return;
  }
  float amax = 0.0f;
  for (int i = 1; i <= N; ++i)
    for (int k = 1; k <= N; ++k) amax = std::fmax(amax, std::fabs(a(k, i)));
  if (!outsideSafeRange(amax)) {
    eigenOfScaled(a, e, N);
    return;
  }
  // A power of two scales exactly: the vectors are those of the scaled
  // matrix and the eigenvalues scale back by the same power.
  int ex = 0;
  std::frexp(amax, &ex);
  for (int i = 1; i <= N; ++i)
    for (int k = 1; k <= N; ++k) a(k, i) = std::ldexp(a(k, i), -ex);
  eigenOfScaled(a, e, N);
  constexpr float kLargest = std::numeric_limits<float>::max();
  for (int i = 1; i <= N; ++i) e(i) = std::fmax(-kLargest, std::fmin(kLargest, std::ldexp(e(i), ex)));
}

}  // namespace korvex
