// The stopping rules that the subject-weight and stimulus-weight refits
// (WTSUBJ and NNSUBJ, WTSTIM and NNSTIM) share, so that both kinds of weight
// settle under the same limit and are abandoned under the same test.
// W is a weight matrix with one row per subject or stimulus and NDIM columns.
#pragma once

#include <cmath>

#include "run/VIEW.h"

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

}  // namespace korvex::wtrules
