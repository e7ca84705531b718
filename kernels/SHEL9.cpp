// SHEL9: Shell sort of the keys X(1..N) into ascending order by halving
// increments N/2, N/4, ..., 1; the companions Y (4-byte items, moved but never
// read) follow their keys.
//
// Only a strictly smaller key moves down, so two equal keys are never
// exchanged directly; the sort is still not stable (a key may pass equal
// keys m places apart), and the order it leaves among equal keys is part of
// the behaviour that later iterations start from. N <= 1 changes nothing.
//
// Keys that are all distinct (no two compare equal, no NaN) have exactly
// one ascending order, which the Shell walk reaches as any sort does: such
// inputs of some size are sorted in O(N log N) on a copy, which is checked
// for equal neighbours; when there are any, the copy is dropped and the
// Shell walk decides the order of the ties.
#include "kernels/SHEL9.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "core/view.h"

namespace korvex {
namespace {

constexpr int kFastSortFrom = 64;

void shellWalk(float* X, int* Y, int N) {
  Vec<float> x(X);
  Vec<int> y(Y);
  for (int m = N / 2; m > 0; m /= 2) {
    for (int j = 1; j <= N - m; ++j) {
      for (int i = j; i >= 1; i -= m) {
        const int l = i + m;
        if (!(x(l) < x(i))) break;
        const float hx = x(i);
        x(i) = x(l);
        x(l) = hx;
        const int hy = y(i);
        y(i) = y(l);
        y(l) = hy;
      }
    }
  }
}

// Sorts distinct keys with their companions; false (and nothing changed)
// when some keys are NaN or equal.
bool sortDistinct(float* X, int* Y, int N) {
  thread_local std::vector<std::pair<float, int>> pairs;
  pairs.resize(static_cast<std::size_t>(N));
  for (int i = 0; i < N; ++i) {
    if (X[i] != X[i]) return false;
    pairs[i] = {X[i], Y[i]};
  }
  std::sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (int i = 1; i < N; ++i)
    if (!(pairs[i - 1].first < pairs[i].first)) return false;
  for (int i = 0; i < N; ++i) {
    X[i] = pairs[i].first;
    Y[i] = pairs[i].second;
  }
  return true;
}

}  // namespace

void SHEL9(float* X, int* Y, int N) {
  if (N >= kFastSortFrom && sortDistinct(X, Y, N)) return;
  shellWalk(X, Y, N);
}

}  // namespace korvex
