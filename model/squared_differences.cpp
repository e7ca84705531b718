/*
 * Fills DELTA column by column, one dimension at a time, including the zero cells where j = i.
 */
#include "model/squared_differences.h"

#include "core/view.h"

namespace korvex {

void squaredDifferences(const float* CONFIG, float* DELTA, int N, int NDIM) {
  if (N < 1 || NDIM < 1) return;

  const int NSQ = N * N;
  Mat<const float> X(CONFIG, N, NDIM);
  Mat<float> D(DELTA, NSQ, NDIM);
  for (int a = 1; a <= NDIM; ++a) {
    for (int i = 1; i <= N; ++i) {
      for (int j = 1; j <= N; ++j) {
        const double diff = static_cast<double>(X(i, a)) - static_cast<double>(X(j, a));
        // For N = 3, the pair (2, 1) goes to row (2-1)*3 + 1 = 4.
        D(pairRow(i, j, N), a) = static_cast<float>(diff * diff);
      }
    }
  }
}

}  // namespace korvex
