/*
 * Centres each dimension, then rescales by one of two routes that share the running sum S.
 * Weighted models use S per dimension and clear it before the next one, while the simple model
 * lets it grow over all dimensions and scales once after the loop.
 */
#include "model/NORMX.h"

#include <cmath>

#include "core/codes.h"
#include "core/view.h"

namespace korvex {

namespace {

// A sum of squares that can carry a scale: zero means a constant dimension
// (or configuration), which has no scale to normalize.
bool hasScale(double S) { return S > 0.0; }

void divideColumn(Mat<float> W, int rows, int a, double f2) {
  for (int m = 1; m <= rows; ++m) W(m, a) = static_cast<float>(static_cast<double>(W(m, a)) / f2);
}

}  // namespace

void NORMX(float* CONFIG, float* WSUBJ, float* WSTIM, int N, int NS, int NDIM, int NWE) {
  if (N <= 0 || NDIM <= 0) return;

  Mat<float> X(CONFIG, N, NDIM);
  double S = 0.0;
  for (int a = 1; a <= NDIM; ++a) {
    double sum = 0.0;
    for (int i = 1; i <= N; ++i) sum += static_cast<double>(X(i, a));
    const double mean = sum / N;
    for (int i = 1; i <= N; ++i) X(i, a) = static_cast<float>(static_cast<double>(X(i, a)) - mean);
    // Summed from the stored, rounded values, so S matches what is scaled.
    for (int i = 1; i <= N; ++i) {
      const double x = static_cast<double>(X(i, a));
      S += x * x;
    }
    if (model(NWE) != ModelCode::simpleEuclidean) {
      if (hasScale(S)) {
        // With N = 4 and S = 16, f = 0.5: squared differences shrink to a quarter and dividing the
        // weights by 0.25 makes up for it.
        const double f = std::sqrt(N / S);
        for (int i = 1; i <= N; ++i) X(i, a) = static_cast<float>(static_cast<double>(X(i, a)) * f);
        if (model(NWE) == ModelCode::tarvelox)
          divideColumn(Mat<float>(WSTIM, N, NDIM), N, a, f * f);
        else if (NS > 0)
          divideColumn(Mat<float>(WSUBJ, NS, NDIM), NS, a, f * f);
      }
      S = 0.0;
    }
  }

  if (model(NWE) == ModelCode::simpleEuclidean && hasScale(S)) {
    // The cast comes first so that N * NDIM is not formed as an int.
    const double f = std::sqrt(static_cast<double>(N) * NDIM / S);
    for (int a = 1; a <= NDIM; ++a)
      for (int i = 1; i <= N; ++i) X(i, a) = static_cast<float>(static_cast<double>(X(i, a)) * f);
  }
}

}  // namespace korvex
