#include "general/PDTUCK.h"
#include "general/small_matrix.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "core/view.h"

namespace korvex {

namespace {

// Diagonal weights at or below this share of the largest one are rounding.
constexpr float kUnusedAxisShare = 1.0e-5f;

}  // namespace

void PDTUCK(float* W, const float* X, float* Z, int N, int NDIM) {
  constexpr int LD = kSmallMatrixOrder;
  Mat<float> w(W, LD, LD), z(Z, N, NDIM);
  Mat<const float> x(X, N, NDIM);
  std::array<float, LD> weight{};
  float largest = 0.0f;
  for (int i = 1; i <= NDIM; ++i) {
    weight[static_cast<size_t>(i - 1)] = w(i, i);
    largest = std::max(largest, w(i, i));
  }
  const float unused = kUnusedAxisShare * largest;
  // The diagonal holds s_i = 1/sqrt(w(i,i)) while the correlations are formed.
  for (int i = 1; i <= NDIM; ++i) w(i, i) = w(i, i) > unused ? 1.0f / std::sqrt(w(i, i)) : 0.0f;
  for (int i = 2; i <= NDIM; ++i)
    for (int j = 1; j < i; ++j) {
      w(i, j) = w(i, i) * w(i, j) * w(j, j);
      w(j, i) = w(i, j);
    }
  for (int j = 1; j <= NDIM; ++j) {
    const float s = w(j, j);
    w(j, j) = s > 0.0f ? (1.0f / s) * (1.0f / s) : 0.0f;
    const float root = s > 0.0f ? std::sqrt(weight[static_cast<size_t>(j - 1)]) : 0.0f;
    for (int i = 1; i <= N; ++i) z(i, j) = x(i, j) * root;
  }
}

}  // namespace korvex
