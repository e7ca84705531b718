#include "general/PDDISP.h"

#include "core/view.h"

namespace korvex {

void PDDISP(float* D, int N, int ASYM, float& SSQ) {
  Mat<float> d(D, N, N);
  const bool asym = ASYM != 0;
  // The used cells of row i: every column for asymmetric data, else j < i.
  auto lastCol = [&](int i) { return asym ? N : i - 1; };

  for (int i = 1; i <= N; ++i)
    for (int j = 1; j <= lastCol(i); ++j)
      if (i != j) d(i, j) = d(i, j) * d(i, j);
  if (!asym) {
    for (int i = 1; i <= N; ++i) {
      d(i, i) = 0.0f;
      for (int j = 1; j < i; ++j) d(j, i) = d(i, j);
    }
  }
  double ssq = 0.0;
  for (int i = 1; i <= N; ++i)
    for (int j = 1; j <= lastCol(i); ++j) ssq += static_cast<double>(d(i, j)) * static_cast<double>(d(i, j));
  SSQ = static_cast<float>(ssq);
}

}  // namespace korvex
