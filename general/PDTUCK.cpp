#include "general/PDTUCK.h"

#include <cmath>

#include "core/view.h"

namespace korvex {

void PDTUCK(float* W, const float* X, float* Z, int N, int NDIM) {
  constexpr int LD = 6;
  Mat<float> w(W, LD), z(Z, N);
  Mat<const float> x(X, N);
  for (int i = 1; i <= NDIM; ++i) w(i, i) = w(i, i) > 0.0f ? 1.0f / std::sqrt(w(i, i)) : 0.0f;
  for (int i = 2; i <= NDIM; ++i)
    for (int j = 1; j < i; ++j) {
      w(i, j) = w(i, i) * w(i, j) * w(j, j);
      w(j, i) = w(i, j);
    }
  for (int j = 1; j <= NDIM; ++j) {
    const float s = w(j, j);
    w(j, j) = s > 0.0f ? (1.0f / s) * (1.0f / s) : 0.0f;
    for (int i = 1; i <= N; ++i) z(i, j) = x(i, j) * w(j, j);
  }
}

}  // namespace korvex
