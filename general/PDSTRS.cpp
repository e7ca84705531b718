/*
 * Compares data cells with distances in one of two modes, chosen by the value R holds on entry.
 * Normal mode only reads the arrays and leaves R alone, so it can be repeated between updates.
 * Final mode takes roots in place and is meant to run once, since a second pass would take roots
 * of roots.
 */
#include "general/PDSTRS.h"

#include <cmath>

#include "core/view.h"
#include "listing/signed_root.h"

namespace korvex {

namespace {
// Signed root that leaves 0 alone.
float rootKeepingZero(float x) { return x == 0.0f ? 0.0f : signedRoot(x); }
}  // namespace

void PDSTRS(float* D, float* M1, int N, int ASYM, float& S, float& R) {
  Mat<float> d(D, N, N), m1(M1, N, N);
  const bool asym = ASYM != 0;
  const bool finalMode = R == -1.0f;
  auto dist = [&](int i, int j) { return i > j ? m1(i, j) : m1(j, i); };

  if (!finalMode) {
    double sum = 0.0;
    for (int i = 1; i <= N; ++i)
      for (int j = 1; j <= (asym ? N : i - 1); ++j) {
        if (i == j) continue;
        const double e = static_cast<double>(d(i, j)) - static_cast<double>(dist(i, j));
        sum += e * e;
      }
    S = static_cast<float>(sum);
    return;
  }

  for (int i = 1; i <= N; ++i)
    for (int j = 1; j <= (asym ? N : i - 1); ++j) d(i, j) = rootKeepingZero(d(i, j));
  // Each distance is stored once per pair, so it is rooted here by pair; doing it per cell would
  // root it twice for asymmetric data.
  for (int i = 2; i <= N; ++i)
    for (int j = 1; j < i; ++j) m1(i, j) = rootKeepingZero(m1(i, j));

  double sumE2 = 0.0, sumD = 0.0, sumD2 = 0.0, sumX = 0.0, sumX2 = 0.0, sumDX = 0.0;
  int n = 0;
  for (int i = 1; i <= N; ++i)
    for (int j = 1; j <= (asym ? N : i - 1); ++j) {
      if (i == j) continue;
      const double delta = static_cast<double>(d(i, j)), x = static_cast<double>(dist(i, j));
      sumE2 += (delta - x) * (delta - x);
      sumD += delta;
      sumD2 += delta * delta;
      sumX += x;
      sumX2 += x * x;
      sumDX += delta * x;
      ++n;
    }
  S = sumD2 > 0.0 ? static_cast<float>(std::sqrt(sumE2 / sumD2)) : 0.0f;
  // With N = 1 no cell is used, and this return avoids dividing by n = 0 below.
  if (n == 0) {
    R = 0.0f;
    return;
  }
  // The sums are left undivided by n because it cancels in R. For delta 1, 2, 3 and x 2, 4, 6:
  // varD = 2, varX = 8, cov = 4, so R = 1, although S is also 1 because stress does not ignore
  // scale.
  const double varD = sumD2 - sumD * sumD / n;
  const double varX = sumX2 - sumX * sumX / n;
  const double cov = sumDX - sumD * sumX / n;
  R = (varD > 0.0 && varX > 0.0) ? static_cast<float>(cov * cov / (varD * varX)) : 0.0f;
}

}  // namespace korvex
