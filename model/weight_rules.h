// What the subject-weight and stimulus-weight updates (refitSubjectWeights and nonNegativeSubjectWeights,
// refitStimulusWeights and nonNegativeStimulusWeights) share: the stopping rules, so that both kinds of weight
// settle under the same limit and are abandoned under the same test, and the
// cyclic coordinate descent of the non-negative refit.
// W is a weight matrix with one row per subject or stimulus and NDIM columns.
#pragma once

#include <cmath>
#include <utility>

#include "core/view.h"

namespace korvex {

// The arrays of one weight refit (subject or stimulus weights).
struct WeightRefit {
  Mat<float> weights;       // the weights refitted: WSUBJ (NS x NDIM) or WSTIM (N x NDIM)
  Mat<const float> held;    // the other kind, held: WSTIM or WSUBJ
  Mat<const float> DELTA;   // the squared coordinate differences, N^2 x NDIM
  Mat<const float> TARGET;  // the targets, N^2 x NS
  Mat<float> A;             // the NDIM x NDIM normal matrix (work; its leading dimension is MDIM1)
  Vec<float> V;             // NDIM work values: the constrained weights
  Vec<float> C;             // NDIM work values: the right-hand sides
  int N = 0, NS = 0, NDIM = 0;

  // DELTA(k, a) and TARGET(k, m) widened for the double sums of the refits.
  double delta(int k, int a) const { return static_cast<double>(DELTA(k, a)); }
  double target(int k, int m) const { return static_cast<double>(TARGET(k, m)); }
};

}  // namespace korvex

namespace korvex::wtrules {

// The non-negative refit of one row makes at most this many sweeps.
inline constexpr int kMaxSweeps = 20;
// A row has settled when no weight moved by more than this in a sweep.
inline constexpr float kWeightLimit = 0.0005f;

// The sweep left every weight v(1 ... NDIM) of row r within the limit of the
// value W(r, .) it had before the sweep. A NaN never counts as settled.
inline bool weightsSettled(const Vec<const float>& v, const Mat<const float>& W, int r, int NDIM) {
  for (int a = 1; a <= NDIM; ++a) {
    if (!(std::fabs(v(a) - W(r, a)) <= kWeightLimit)) return false;
  }
  return true;
}

// Some dimension has the weight 0 in every one of the rows 1 ... rows (the
// solution is to be abandoned). With no rows every dimension counts as zero.
inline bool zeroDimension(const Mat<const float>& W, int rows, int NDIM) {
  for (int a = 1; a <= NDIM; ++a) {
    bool allZero = true;
    for (int r = 1; r <= rows && allZero; ++r) allZero = W(r, a) == 0.0f;
    if (allZero) return true;
  }
  return false;
}

// The non-negative refit of row r of the weights M (NDIM columns) by cyclic
// coordinate descent, with v (NDIM reals) as the working row. A row without
// a negative weight is left alone. Otherwise its first negative weight a0 is
// set to 0 and each sweep refits weights b = 1 ... NDIM in turn (the first
// sweep starts after a0) to max(0, num/den), where sums(b) returns the
// (num, den) of weight b's least-squares update with the others held at v;
// den = 0 sets the weight to 0, since the loss does not depend on it. After
// each sweep the row is stored; the refit ends when it has settled or after
// kMaxSweeps sweeps.
template <class Sums>
void refitNonNegative(const Mat<float>& M, int r, const Vec<float>& v, int NDIM, Sums sums) {
  int a0 = 0;
  for (int a = 1; a <= NDIM; ++a) {
    v(a) = M(r, a);
    if (a0 == 0 && v(a) < 0.0f) a0 = a;
  }
  if (a0 == 0) return;

  v(a0) = 0.0f;
  if (NDIM == 1) {
    M(r, 1) = 0.0f;
    return;
  }
  for (int sweep = 1; sweep <= kMaxSweeps; ++sweep) {
    const int bFirst = sweep == 1 ? (a0 == NDIM ? 1 : a0 + 1) : 1;
    for (int b = bFirst; b <= NDIM; ++b) {
      const auto [num, den] = sums(b);
      const float vb = den > 0.0 ? static_cast<float>(num / den) : 0.0f;
      v(b) = vb < 0.0f ? 0.0f : vb;
    }
    const bool settled = weightsSettled(v, M, r, NDIM);
    for (int a = 1; a <= NDIM; ++a) M(r, a) = v(a);
    if (settled) return;
  }
}

}  // namespace korvex::wtrules
