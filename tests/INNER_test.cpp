// The configuration update: coordinate sweeps per point on its share of the
// squared-distance loss, for every model and shape of data.
#include "model/INNER.h"

#include <gtest/gtest.h>

#include "model/COEF.h"
#include "model/squared_differences.h"
#include "model/stimulus_weights.h"
#include "model/subject_weights.h"
#include "tests/support/model_fixture.h"
#include "core/run.h"

namespace korvex {
namespace {

using test::ModelProblem;

// INNER on the fixture's arrays, at the leading dimensions of the iteration.
void innerOf(ModelProblem& p) {
  INNER(Mat<float>(p.X.data(), p.N, p.NDIM), Mat<const float>(p.W.data(), p.NS, p.NDIM),
        Mat<const float>(p.S.data(), p.N, p.NDIM), Mat<const float>(p.T.data(), p.N * p.N, p.NS),
        Vec<float>(p.B.data(), static_cast<int>(p.B.size())), p.pointWork(), p.NDIM);
}

void inner(ModelProblem& p) {
  p.publish();
  innerOf(p);
}

struct Shape {
  const char* name;
  ModelProblem (*make)(int NDIM);
};

const Shape kShapes[] = {
    {"symmetric simple", [](int r) { return test::helmProblem(1, r, 0); }},
    {"symmetric INDSCAL",
     [](int r) {
       ModelProblem p = test::helmProblem(3, r, 1);
       for (int m = 1; m <= 3; ++m)
         for (int a = 1; a <= r; ++a) p.w(m, a) = 0.4f + 0.3f * static_cast<float>((m + 2 * a) % 4);
       return p;
     }},
    {"asymmetric simple", [](int r) { return test::morseProblem(1, r, 0); }},
    {"asymmetric stimulus weights",
     [](int r) {
       ModelProblem p = test::morseProblem(1, r, 2);
       for (int i = 1; i <= p.N; ++i)
         for (int a = 1; a <= r; ++a) p.s(i, a) = 0.5f + 0.15f * static_cast<float>((i + a) % 5);
       return p;
     }},
    {"asymmetric subject and stimulus weights",
     [](int r) {
       ModelProblem p = test::morseProblem(3, r, 3);
       for (int i = 1; i <= p.N; ++i)
         for (int a = 1; a <= r; ++a) p.s(i, a) = 0.5f + 0.15f * static_cast<float>((i + a) % 5);
       for (int m = 1; m <= 3; ++m)
         for (int a = 1; a <= r; ++a) p.w(m, a) = 0.7f + 0.2f * static_cast<float>((m + a) % 3);
       return p;
     }},
    {"rectangular simple", [](int r) { return test::breakfastProblem(r, 0); }},
};

// Each point's update is the exact minimiser of its share of the loss, so a
// whole pass over the points never raises the loss (checked in double
// precision, for 1 to 3 dimensions and every shape).
TEST(INNER, NeverRaisesTheSquaredDistanceLoss) {
  for (const Shape& shape : kShapes)
    for (int NDIM = 1; NDIM <= 3; ++NDIM) {
      ModelProblem p = shape.make(NDIM);
      double before = p.loss();
      for (int pass = 1; pass <= 3; ++pass) {
        inner(p);
        const double after = p.loss();
        EXPECT_LE(after, before * (1 + 1e-6)) << shape.name << ", " << NDIM << " dim, pass " << pass;
        before = after;
      }
      for (float x : p.X) EXPECT_TRUE(std::isfinite(x));
    }
}

// With targets that a configuration reproduces exactly, repeated passes
// from a disturbed start drive the loss to (almost) 0: every sum of the
// point's cubic must be right for that.
TEST(INNER, FindsAConfigurationThatFitsExactly) {
  for (int shape : {0, 2, 3}) {
    ModelProblem truth = kShapes[shape].make(2);
    truth.targetsFromModel();
    ModelProblem p = truth;
    for (int i = 1; i <= p.N; ++i)
      for (int a = 1; a <= 2; ++a) p.x(i, a) += 0.05f * static_cast<float>(((3 * i + a) % 7) - 3) / 3.0f;
    const double start = p.loss();
    for (int pass = 1; pass <= 300; ++pass) inner(p);
    EXPECT_LT(p.loss(), start * 1e-6) << kShapes[shape].name;
  }
}

// With the targets and weights held fixed, alternating the weight updates
// and the configuration update until nothing moves ends at a stationary
// point: the finite-difference gradient of the loss with respect to every
// coordinate is near 0 (relative to its size at the start).
TEST(INNER, AlternatingUpdatesEndAtAStationaryConfiguration) {
  for (int shape : {0, 1, 4}) {
    ModelProblem p = kShapes[shape].make(2);
    const double g0 = p.maxGradient();
    for (int pass = 1; pass <= 400; ++pass) {
      int izero = 0;
      if (p.NWE != 0) squaredDifferences(p.X.data(), p.DELTA.data(), p.N, p.NDIM);
      if (p.NWE == 1 || p.NWE == 3) refitSubjectWeights(p.weightRefit(true), 1, izero);
      if (p.NWE >= 2) refitStimulusWeights(p.weightRefit(false), 1, izero);
      inner(p);
    }
    EXPECT_LT(p.maxGradient(), 2e-3 * g0) << kShapes[shape].name;
  }
}

// After its sweeps a point sits at the minimum of the loss along each of
// its coordinates (checked against a fine scan). The last point visited is
// checked, since every later point's move changes the earlier points' loss.
TEST(COEF, EachCoordinateEndsAtTheMinimumAlongIt) {
  ModelProblem p = kShapes[4].make(2);
  inner(p);
  for (int i : {p.N})
    for (int a = 1; a <= 2; ++a) {
      const float keep = p.x(i, a);
      const double best = p.loss();
      for (int step = -40; step <= 40; ++step) {
        if (step == 0) continue;
        p.x(i, a) = keep + 0.005f * static_cast<float>(step);
        EXPECT_GE(p.loss(), best - 1e-6 * best) << i << "," << a << " step " << step;
      }
      p.x(i, a) = keep;
    }
}

// Rectangular data: INITX = 3 holds the row stimuli (points NCOL+1 ... N),
// INITXC = 3 the column stimuli (points 1 ... NCOL).
TEST(INNER, FixedRowOrColumnStimuliStayWhereTheyAre) {
  for (int fixRows : {1, 0}) {
    ModelProblem p = test::breakfastProblem(2, 0);
    const std::vector<float> start = p.X;
    p.publish();
    PB.INITX = fixRows ? 3 : 0;
    PB.INITXC = fixRows ? 0 : 3;
    innerOf(p);
    for (int i = 1; i <= p.N; ++i) {
      const bool fixed = fixRows ? i > p.NCOL : i <= p.NCOL;
      for (int a = 1; a <= 2; ++a) {
        const float before = start[(a - 1) * p.N + (i - 1)];
        if (fixed) {
          EXPECT_EQ(p.x(i, a), before) << i;
        }
      }
    }
    int moved = 0;
    for (int k = 0; k < p.N * 2; ++k) moved += p.X[k] != start[k];
    EXPECT_GT(moved, 0);
  }
}

// Every subject weight of dimension 2 is 0 (possible when negative weights
// are permitted and the zero-dimension check does not run): the cubic of
// that coordinate has no leading term, the coordinate keeps its value, and
// dimension 1 is fitted as usual.
TEST(COEF, CoordinateWithoutLeadingTermKeepsItsValue) {
  ModelProblem p = kShapes[1].make(2);
  for (int m = 1; m <= p.NS; ++m) p.w(m, 2) = 0.0f;
  const std::vector<float> start = p.X;
  const double before = p.loss();
  inner(p);
  for (int i = 1; i <= p.N; ++i) {
    EXPECT_EQ(p.x(i, 2), start[p.N + i - 1]);
    EXPECT_TRUE(std::isfinite(p.x(i, 1)));
  }
  EXPECT_LT(p.loss(), before);
}

}  // namespace
}  // namespace korvex
