// Stimulus weights: one small fit per row point, the non-negative refit and
// the zero-dimension check.
#include "model/stimulus_weights.h"

#include <gtest/gtest.h>

#include "model/squared_differences.h"
#include "tests/support/model_fixture.h"

namespace korvex {
namespace {

using test::ModelProblem;

int update(ModelProblem& p, int NNC) { return test::refitOnConfiguration(p, refitStimulusWeights, false, NNC); }

// Targets built from known stimulus and subject weights are fitted exactly:
// the weight of a stimulus belongs to its row, so every row is its own fit.
TEST(StimulusWeightRefit, RecoversTheWeightsOfAnExactModel) {
  ModelProblem p = test::morseProblem(2, 2, 3);
  p.w(1, 1) = 1.2f;
  p.w(1, 2) = 0.6f;
  p.w(2, 1) = 0.4f;
  p.w(2, 2) = 1.1f;
  for (int i = 1; i <= p.N; ++i) {
    p.s(i, 1) = 0.5f + 0.1f * static_cast<float>(i);
    p.s(i, 2) = 1.5f - 0.1f * static_cast<float>(i);
  }
  p.targetsFromModel();
  const std::vector<float> truth = p.S;
  for (float& s : p.S) s = 1.0f;
  EXPECT_EQ(update(p, 0), 0);
  for (int i = 1; i <= p.N; ++i)
    for (int a = 1; a <= 2; ++a) EXPECT_NEAR(p.s(i, a), truth[(a - 1) * p.N + (i - 1)], 2e-4) << i << "," << a;
}

TEST(StimulusWeightRefit, NeverRaisesTheSquaredDistanceLoss) {
  for (int NWE : {2, 3})
    for (int NNC : {0, 1})
      for (int NDIM : {1, 2, 3}) {
        ModelProblem p = test::morseProblem(NWE == 2 ? 1 : 3, NDIM, NWE);
        if (NWE == 3)
          for (int m = 1; m <= p.NS; ++m)
            for (int a = 1; a <= NDIM; ++a) p.w(m, a) = 0.6f + 0.2f * static_cast<float>((m * a) % 3);
        const double before = p.loss();
        update(p, NNC);
        EXPECT_LE(p.loss(), before * (1 + 1e-6)) << NWE << " " << NNC << " " << NDIM;
        if (NNC == 0) {
          for (float s : p.S) EXPECT_GE(s, 0.0f);
        }
      }
}

// A stimulus whose unconstrained weights are (0.8, -0.1): the second becomes
// 0 and the first is refitted on the stimulus's row alone.
TEST(StimulusWeightRefit, NegativeWeightIsClearedAndTheOtherRefittedAlone) {
  ModelProblem p = test::morseProblem(1, 2, 2);
  for (int i = 1; i <= p.N; ++i) {
    p.s(i, 1) = i == 3 ? 0.8f : 1.0f;
    p.s(i, 2) = i == 3 ? -0.1f : 0.5f;
  }
  for (int i = 1; i <= p.N; ++i)
    for (int j = 1; j <= p.N; ++j) p.t(i, j, 1) = static_cast<float>(p.d(i, j, 1));
  EXPECT_EQ(update(p, 0), 0);
  double td = 0.0, dd = 0.0;
  for (int j = 1; j <= p.N; ++j) {
    const int k = 2 * p.N + j - 1;
    td += static_cast<double>(p.T[k]) * static_cast<double>(p.DELTA[k]);
    dd += static_cast<double>(p.DELTA[k]) * static_cast<double>(p.DELTA[k]);
  }
  EXPECT_EQ(p.s(3, 2), 0.0f);
  EXPECT_NEAR(p.s(3, 1), td / dd, 1e-5);
  EXPECT_NEAR(p.s(4, 2), 0.5, 1e-4);
}

// The zero-dimension check runs whatever NNC says: a zero target gives zero
// weights everywhere, and the solution is abandoned even when negative
// weights are permitted.
TEST(StimulusWeightRefit, ZeroDimensionIsCheckedAlsoWithNegativeWeightsPermitted) {
  for (int NNC : {0, 1}) {
    ModelProblem p = test::morseProblem(1, 2, 2);
    for (float& t : p.T) t = 0.0f;
    EXPECT_EQ(update(p, NNC), 1) << NNC;
  }
  ModelProblem one = test::morseProblem(1, 1, 2);
  for (int i = 1; i <= one.N; ++i)
    for (int j = 1; j <= one.N; ++j) one.t(i, j, 1) = static_cast<float>(-one.d(i, j, 1));
  EXPECT_EQ(update(one, 0), 1);
  for (int i = 1; i <= one.N; ++i) EXPECT_EQ(one.s(i, 1), 0.0f);
}

// Every subject weight of dimension 2 is 0 (fixed weights): that dimension's
// coordinate step of the refit would be 0/0; the weight is set to 0.
TEST(NonNegativeStimulusWeights, DimensionWithoutSubjectWeightGetsWeightZero) {
  ModelProblem p = test::morseProblem(2, 2, 3);
  for (int m = 1; m <= 2; ++m) p.w(m, 2) = 0.0f;
  squaredDifferences(p.X.data(), p.DELTA.data(), p.N, p.NDIM);
  p.s(1, 1) = -0.2f;
  p.s(1, 2) = 0.7f;
  nonNegativeStimulusWeights(1, p.weightRefit(false));
  EXPECT_EQ(p.s(1, 2), 0.0f);
  EXPECT_TRUE(std::isfinite(p.s(1, 1)));
  EXPECT_GE(p.s(1, 1), 0.0f);
}

}  // namespace
}  // namespace korvex
