// Stimulus weights: the normal equations per stimulus, the non-negative
// refit by cyclic coordinate descent, and the zero-dimension check.
#include "model/stimulus_weights.h"

#include <cmath>
#include <utility>

#include "core/view.h"
#include "kernels/MINV.h"
#include "model/weight_rules.h"

namespace korvex {

using wtrules::zeroDimension;

// Supplies refitNonNegative with the one-weight least-squares sums for stimulus i. vv reads V at
// each call, so the residual uses the values that V holds by then, not a copy from the start.
void nonNegativeStimulusWeights(int i, const WeightRefit& f) {
  const int N = f.N, NS = f.NS, NDIM = f.NDIM;
  const Mat<float> S = f.weights;
  const Mat<const float> W = f.held;
  const Vec<float> v = f.V;
  auto vv = [&](int a) { return static_cast<double>(v(a)); };

  wtrules::refitNonNegative(S, i, v, NDIM, [&](int b) {
    double num = 0.0;
    double den = 0.0;
    for (int m = 1; m <= NS; ++m) {
      for (int j = 1; j <= N; ++j) {
        const int k = pairRow(i, j, N);
        double e = f.target(k, m);
        for (int c = 1; c <= NDIM; ++c) {
          if (c != b) e -= f.delta(k, c) * vv(c) * static_cast<double>(W(m, c));
        }
        const double x = f.delta(k, b) * static_cast<double>(W(m, b));
        num += e * x;
        den += x * x;
      }
    }
    // Returned as two sums, not a quotient, because den can be 0.
    return std::pair{num, den};
  });
}

// BM and C are overwritten for each stimulus, so the stimuli must be worked through one after
// another. With one dimension, one subject of weight 1, two points, delta 4 and target 8 for the
// pair (1, 2), stimulus 1 gets B = 16, c = 32 and s = 2, which reproduces the target.
void refitStimulusWeights(const WeightRefit& f, int NNC, int& IZERO) {
  const int N = f.N, NS = f.NS, NDIM = f.NDIM;
  IZERO = 0;
  if (N < 1 || NS < 1 || NDIM < 1) return;

  const Mat<float> S = f.weights;
  const Mat<const float> W = f.held;
  const Mat<float> BM = f.A;
  const Vec<float> c = f.C;

  for (int i = 1; i <= N; ++i) {
    for (int a = 1; a <= NDIM; ++a) {
      for (int b = 1; b <= a; ++b) {
        double g = 0.0;
        // The subject sum does not depend on j, so the sum over all cells splits into a product of
        // two sums.
        for (int m = 1; m <= NS; ++m) g += static_cast<double>(W(m, a)) * static_cast<double>(W(m, b));
        double pairs = 0.0;
        for (int j = 1; j <= N; ++j) {
          const int k = pairRow(i, j, N);
          pairs += f.delta(k, a) * f.delta(k, b);
        }
        BM(a, b) = static_cast<float>(pairs * g);
        BM(b, a) = BM(a, b);
      }
    }
    // From here BM holds the inverse, which serves this stimulus only, since the pair sums change
    // with i.
    MINV(BM.p, NDIM, BM.ld);

    for (int b = 1; b <= NDIM; ++b) {
      double sum = 0.0;
      for (int j = 1; j <= N; ++j) {
        const int k = pairRow(i, j, N);
        double tw = 0.0;
        for (int m = 1; m <= NS; ++m) tw += f.target(k, m) * static_cast<double>(W(m, b));
        sum += f.delta(k, b) * tw;
      }
      c(b) = static_cast<float>(sum);
    }
    for (int a = 1; a <= NDIM; ++a) {
      double s = 0.0;
      for (int b = 1; b <= NDIM; ++b) s += static_cast<double>(BM(b, a)) * static_cast<double>(c(b));
      S(i, a) = static_cast<float>(s);
    }
    if (NNC != 1) nonNegativeStimulusWeights(i, f);
  }
  // Checked after the loop because a dimension counts as zero only once every stimulus has its
  // final weight.
  if (zeroDimension(S, N, NDIM)) IZERO = 1;
}

}  // namespace korvex
