/*
 * buildTargets takes one factor from targetFactor and applies it to every cell, through a running
 * index over the packed triangles or straight through the full matrices.
 */
#include "model/targets.h"

#include "core/codes.h"
#include "core/view.h"

namespace korvex {

double targetFactor(float SSTRESS) {
  const double s = static_cast<double>(SSTRESS);
  // The negated test also sends a NaN SSTRESS to the factor 1. An SSTRESS of 0.5 gives 1 / 0.75,
  // about 1.333.
  if (!(s < 1.0)) return 1.0;
  return 1.0 / (1.0 - s * s);
}

void buildTargets(const float* DISP, float* TARGET, int N, int NS, int NSIM, float SSTRESS) {
  if (N < 1 || NS < 1) return;

  const int NSQ = N * N;
  const double f = targetFactor(SSTRESS);
  Vec<const float> H(DISP, symmetric(NSIM) ? NS * (N * (N - 1) / 2) : NSQ * NS);
  if (symmetric(NSIM)) {
    Mat<float> T(TARGET, NSQ, NS);
    int k = 0;
    for (int m = 1; m <= NS; ++m) {
      for (int i = 1; i <= N; ++i) T(pairRow(i, i, N), m) = 0.0f;
      for (int i = 2; i <= N; ++i) {
        for (int j = 1; j <= i - 1; ++j) {
          ++k;
          const float t = static_cast<float>(f * static_cast<double>(H(k)));
          T(pairRow(i, j, N), m) = t;
          T(pairRow(j, i, N), m) = t;
        }
      }
    }
    return;
  }
  Vec<float> T(TARGET, NSQ * NS);
  for (int k = 1; k <= NSQ * NS; ++k) T(k) = static_cast<float>(f * static_cast<double>(H(k)));
}

}  // namespace korvex
