/*
 * Finds a total for each dimension, ranks the dimensions by it and rearranges the columns of the
 * caller's arrays to match. The ranking is first worked out as a permutation in local arrays and
 * only then carried out on the columns. KEYS keeps the totals in the dimension order found on
 * entry, since it is not rearranged with the columns.
 */
#include "report/ARNGE.h"

#include <array>
#include <utility>

#include "core/codes.h"
#include "core/parameters.h"
#include "core/view.h"
#include "core/run.h"

namespace korvex {

namespace {
void swapColumns(Mat<float> A, int rows, int j, int k) {
  for (int i = 1; i <= rows; ++i) std::swap(A(i, j), A(i, k));
}
}  // namespace

void ARNGE(float* WSUBJ, float* CONFIG, float* WSTIM, int N, int NS, int NDIM, float* KEYS) {
  constexpr int kMaxDim = kMaxDimensions;
  if (NDIM <= 1 || NDIM > kMaxDim) return;
  const bool subjectWeights = hasSubjectWeights(PB);
  const bool stimulusWeights = hasStimulusWeights(PB);
  Mat<float> X(CONFIG, N, NDIM), WS(WSUBJ, NS, NDIM), WT(WSTIM, N, NDIM);
  Vec<float> key(KEYS, NDIM);

  for (int j = 1; j <= NDIM; ++j) {
    double sum = 0.0;
    if (subjectWeights) {
      for (int i = 1; i <= NS; ++i) sum += static_cast<double>(WS(i, j));
    } else if (stimulusWeights) {
      for (int i = 1; i <= N; ++i) sum += static_cast<double>(WT(i, j));
    } else {
      for (int i = 1; i <= N; ++i) sum += static_cast<double>(X(i, j)) * static_cast<double>(X(i, j));
    }
    key(j) = static_cast<float>(sum);
  }

  // Straight insertion on the negated keys; perm(j) is the dimension that
  // belongs at position j.
  std::array<float, kMaxDim + 1> neg{};
  std::array<int, kMaxDim + 1> perm{};
  for (int j = 1; j <= NDIM; ++j) {
    neg[j] = -key(j);
    perm[j] = j;
  }
  for (int j = 2; j <= NDIM; ++j) {
    const float t = neg[j];
    const int pj = perm[j];
    int i = j - 1;
    while (i >= 1 && neg[i] > t) {
      neg[i + 1] = neg[i];
      perm[i + 1] = perm[i];
      --i;
    }
    neg[i + 1] = t;
    perm[i + 1] = pj;
  }

  // Each swap settles column j for good. With perm = (3, 1, 2), the first swap exchanges columns 1
  // and 3, so old dimension 1 now stands at 3 and perm(2) becomes 3; swapping 2 and 3 then gives
  // the order 3, 1, 2.
  for (int j = 1; j <= NDIM; ++j) {
    const int k = perm[j];
    if (k == j) continue;
    swapColumns(X, N, j, k);
    if (subjectWeights) swapColumns(WS, NS, j, k);
    if (stimulusWeights) swapColumns(WT, N, j, k);
    // Column j's former dimension now stands at k.
    for (int l = j + 1; l <= NDIM; ++l)
      if (perm[l] == j) perm[l] = k;
  }
}

}  // namespace korvex
