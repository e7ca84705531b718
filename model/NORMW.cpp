#include "model/NORMW.h"

#include <cmath>

#include "core/view.h"

namespace korvex {

namespace {

// A squared length that can be rescaled: zero weights have no direction.
bool hasLength(double S) { return S > 0.0; }

// The squared length to reach: RSQ values below 0 (or not a number) are
// taken as 0.
double target(float rsq) { return rsq > 0.0f ? static_cast<double>(rsq) : 0.0; }

// Row i of W times the factor f, each product formed in double precision and
// stored once in single precision.
void scaleRow(Mat<float>& W, int i, int NDIM, double f) {
  for (int a = 1; a <= NDIM; ++a) W(i, a) = static_cast<float>(static_cast<double>(W(i, a)) * f);
}

}  // namespace

void NORMW(float* M, int ROWS, int NDIM, float RHO, const float* RHOROW, int IFLAG) {
  if (ROWS <= 0 || NDIM <= 0) return;

  Mat<float> W(M, ROWS, NDIM);
  double S = 0.0;
  for (int i = 1; i <= ROWS; ++i) {
    for (int a = 1; a <= NDIM; ++a) {
      const double w = static_cast<double>(W(i, a));
      S += w * w;
    }
    if (IFLAG != 1) {
      Vec<const float> rho(RHOROW, ROWS);
      if (hasLength(S)) scaleRow(W, i, NDIM, std::sqrt(target(rho(i)) / S));
      S = 0.0;
    }
  }
  if (IFLAG != 1 || !hasLength(S)) return;

  const double f = std::sqrt(ROWS * target(RHO) / S);
  for (int i = 1; i <= ROWS; ++i) scaleRow(W, i, NDIM, f);
}

}  // namespace korvex
