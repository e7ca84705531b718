// Subject weights: the normal-equation solution, the non-negative refit and
// the zero-dimension check, against closed forms and the loss they minimise.
#include "model/subject_weights.h"

#include <gtest/gtest.h>

#include "model/squared_differences.h"
#include "tests/support/model_fixture.h"

namespace korvex {
namespace {

using test::ModelProblem;

// Every target is an exact weighted sum of the configuration's squared
// differences, t(i,j,m) = sum_a w(m,a) delta(i,j,a), with the given weights.
ModelProblem exactProblem(const std::vector<std::vector<double>>& weights) {
  ModelProblem p = test::helmProblem(static_cast<int>(weights.size()), static_cast<int>(weights[0].size()), 1);
  for (int m = 1; m <= p.NS; ++m)
    for (int a = 1; a <= p.NDIM; ++a) p.w(m, a) = static_cast<float>(weights[m - 1][a - 1]);
  p.targetsFromModel();
  for (float& w : p.W) w = 1.0f;
  return p;
}

int update(ModelProblem& p, int NNC) { return test::refitOnConfiguration(p, refitSubjectWeights, true, NNC); }

TEST(SubjectWeightRefit, RecoversTheWeightsOfAnExactModel) {
  ModelProblem p = exactProblem({{0.7, 1.3}, {1.6, 0.2}, {0.9, 0.9}});
  EXPECT_EQ(update(p, 0), 0);
  EXPECT_NEAR(p.w(1, 1), 0.7, 1e-4);
  EXPECT_NEAR(p.w(1, 2), 1.3, 1e-4);
  EXPECT_NEAR(p.w(2, 1), 1.6, 1e-4);
  EXPECT_NEAR(p.w(2, 2), 0.2, 1e-4);
  EXPECT_NEAR(p.w(3, 1), 0.9, 1e-4);
  EXPECT_NEAR(p.w(3, 2), 0.9, 1e-4);
}

// The unconstrained weights (0.8, -0.1): the second weight becomes 0 and the
// first is refitted alone, w1 = sum t delta1 / sum delta1^2; the next sweep
// finds the second weight's step negative again, changes nothing, and ends.
TEST(SubjectWeightRefit, NegativeWeightIsClearedAndTheOtherRefittedAlone) {
  ModelProblem p = exactProblem({{0.8, -0.1}, {1.0, 1.0}});
  ModelProblem free = p;
  EXPECT_EQ(update(free, 1), 0);
  EXPECT_NEAR(free.w(1, 1), 0.8, 1e-4);
  EXPECT_NEAR(free.w(1, 2), -0.1, 1e-4);

  EXPECT_EQ(update(p, 0), 0);
  double td = 0.0, dd = 0.0;
  for (int k = 0; k < p.N * p.N; ++k) {
    td += static_cast<double>(p.T[k]) * static_cast<double>(p.DELTA[k]);
    dd += static_cast<double>(p.DELTA[k]) * static_cast<double>(p.DELTA[k]);
  }
  EXPECT_EQ(p.w(1, 2), 0.0f);
  EXPECT_NEAR(p.w(1, 1), td / dd, 1e-5);
  EXPECT_LT(p.w(1, 1), 0.8f);  // the cleared dimension's share moves into it
}

// The first negative weight is the first dimension: the first sweep starts
// with the dimension after it.
TEST(SubjectWeightRefit, NegativeFirstWeightRefitsTheOthers) {
  ModelProblem p = exactProblem({{-0.1, 0.8}, {1.0, 1.0}});
  EXPECT_EQ(update(p, 0), 0);
  double td = 0.0, dd = 0.0;
  for (int k = 0; k < p.N * p.N; ++k) {
    const int k2 = p.N * p.N + k;
    td += static_cast<double>(p.T[k]) * static_cast<double>(p.DELTA[k2]);
    dd += static_cast<double>(p.DELTA[k2]) * static_cast<double>(p.DELTA[k2]);
  }
  EXPECT_EQ(p.w(1, 1), 0.0f);
  EXPECT_NEAR(p.w(1, 2), td / dd, 1e-5);
}

TEST(SubjectWeightRefit, NegativeWeightsArePermittedWithNNC1) {
  ModelProblem p = exactProblem({{0.8, -0.1}, {-0.3, 1.0}});
  EXPECT_EQ(update(p, 1), 0);
  EXPECT_NEAR(p.w(1, 2), -0.1, 1e-4);
  EXPECT_NEAR(p.w(2, 1), -0.3, 1e-4);
}

// One dimension: a negative weight becomes 0; the solution is abandoned only
// when every subject's weight became 0.
TEST(SubjectWeightRefit, OneDimensionNegativeWeightBecomesZero) {
  ModelProblem some = exactProblem({{-0.4}, {0.5}});
  EXPECT_EQ(update(some, 0), 0);
  EXPECT_EQ(some.w(1, 1), 0.0f);
  EXPECT_NEAR(some.w(2, 1), 0.5, 1e-4);

  ModelProblem all = exactProblem({{-0.4}, {-0.2}});
  EXPECT_EQ(update(all, 0), 1);
  EXPECT_EQ(all.w(1, 1), 0.0f);
  EXPECT_EQ(all.w(2, 1), 0.0f);
}

TEST(SubjectWeightRefit, DimensionClearedForEverySubjectAbandons) {
  ModelProblem p = exactProblem({{0.8, -0.1}, {1.2, -0.3}, {0.5, 0.3}});
  EXPECT_EQ(update(p, 0), 0);
  ModelProblem q = exactProblem({{0.8, -0.1}, {1.2, -0.3}, {0.5, -0.05}});
  EXPECT_EQ(update(q, 0), 1);
  // With negative weights permitted nothing is cleared or checked.
  ModelProblem r = exactProblem({{0.8, -0.1}, {1.2, -0.3}, {0.5, -0.05}});
  EXPECT_EQ(update(r, 1), 0);
}

// On real targets the update never raises the loss it minimises, with or
// without the non-negativity, for every model that has subject weights.
TEST(SubjectWeightRefit, NeverRaisesTheSquaredDistanceLoss) {
  for (int NNC : {0, 1}) {
    for (int NDIM : {1, 2, 3}) {
      ModelProblem p = test::helmProblem(3, NDIM, 1);
      for (int m = 1; m <= p.NS; ++m)
        for (int a = 1; a <= NDIM; ++a) p.w(m, a) = 0.5f + 0.25f * static_cast<float>((m + a) % 3);
      const double before = p.loss();
      update(p, NNC);
      const double after = p.loss();
      EXPECT_LE(after, before * (1 + 1e-6)) << "NNC " << NNC << " NDIM " << NDIM;
      if (NNC == 0) {
        for (float w : p.W) EXPECT_GE(w, 0.0f);
      }
    }
  }
  // QUENTARIS: with stimulus weights in the distances.
  ModelProblem q = test::morseProblem(3, 2, 3);
  for (int i = 1; i <= q.N; ++i) q.s(i, 1) = 0.5f + 0.1f * static_cast<float>(i);
  const double before = q.loss();
  update(q, 0);
  EXPECT_LE(q.loss(), before * (1 + 1e-6));
}

// The constrained refit is the non-negative least-squares solution: no
// single weight moved (to any non-negative value) lowers the loss further.
TEST(SubjectWeightRefit, ConstrainedWeightsCannotBeImprovedOneAtATime) {
  ModelProblem p = exactProblem({{0.8, -0.1, 0.4}, {-0.2, 0.9, -0.3}});
  update(p, 0);
  const double best = p.loss();
  for (int m = 1; m <= p.NS; ++m)
    for (int a = 1; a <= p.NDIM; ++a)
      for (double step : {-0.01, 0.01}) {
        const float keep = p.w(m, a);
        const double moved = static_cast<double>(keep) + step;
        if (moved < 0.0) continue;
        p.w(m, a) = static_cast<float>(moved);
        EXPECT_GE(p.loss(), best * (1 - 1e-6)) << m << "," << a;
        p.w(m, a) = keep;
      }
}

// A dimension that carries no distance (every point has the same coordinate
// on it) gives the coordinate step 0/0: that weight is set to 0, the others
// are refitted, and nothing becomes NaN.
TEST(NonNegativeSubjectWeights, DimensionWithoutSpreadGetsWeightZero) {
  for (const std::vector<double>& start : {std::vector<double>{0.5, -0.2}, std::vector<double>{-0.3, 0.4}}) {
    ModelProblem p = exactProblem({{0.8, 0.0}});
    for (int i = 1; i <= p.N; ++i) p.x(i, 2) = 0.25f;
    squaredDifferences(p.X.data(), p.DELTA.data(), p.N, p.NDIM);
    p.w(1, 1) = static_cast<float>(start[0]);
    p.w(1, 2) = static_cast<float>(start[1]);
    nonNegativeSubjectWeights(1, p.weightRefit(true));
    EXPECT_EQ(p.w(1, 2), 0.0f);
    EXPECT_NEAR(p.w(1, 1), 0.8, 1e-5);
  }
}

TEST(NonNegativeSubjectWeights, NonNegativeWeightsAreLeftAlone) {
  ModelProblem p = exactProblem({{0.8, 0.0}});
  squaredDifferences(p.X.data(), p.DELTA.data(), p.N, p.NDIM);
  p.w(1, 1) = 3.0f;
  p.w(1, 2) = 0.0f;
  nonNegativeSubjectWeights(1, p.weightRefit(true));
  EXPECT_EQ(p.w(1, 1), 3.0f);
  EXPECT_EQ(p.w(1, 2), 0.0f);
}

}  // namespace
}  // namespace korvex
