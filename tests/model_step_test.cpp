// The model step: which parameters each model and each fixed-value option
// lets move, and that an abandoning weight update leaves everything after it
// untouched.
#include "model/model_step.h"

#include <gtest/gtest.h>

#include "tests/support/model_fixture.h"
#include "core/run.h"

namespace korvex {
namespace {

using test::ModelProblem;

struct Case {
  const char* name;
  int NWE, INITX, INITW, INITWS;
  bool subjectsMove, stimuliMove, configMoves;
};

const Case kCases[] = {
    {"simple", 0, 0, 0, 0, false, false, true},
    {"INDSCAL", 1, 0, 0, 0, true, false, true},
    {"stimulus weights", 2, 0, 0, 0, false, true, true},
    {"subject and stimulus weights", 3, 0, 0, 0, true, true, true},
    {"subject weights fixed", 3, 0, 3, 0, false, true, true},
    {"stimulus weights fixed", 3, 0, 0, 3, true, false, true},
    {"configuration fixed", 1, 3, 0, 0, true, false, false},
    {"simple with the configuration fixed", 0, 3, 0, 0, false, false, false},
};

void estimate(ModelProblem& p, int& izero) {
  std::vector<float> work(p.N * p.N * p.NDIM), disp(2 * p.N * p.NS);
  modelStep(p.regions(disp, work), izero);
}

TEST(ModelStep, EachModelMovesOnlyItsOwnParameters) {
  for (const Case& c : kCases) {
    ModelProblem p = test::morseProblem(3, 2, c.NWE);
    p.publish();
    PB.INITX = c.INITX;
    PB.INITW = c.INITW;
    PB.INITWS = c.INITWS;
    PB.NNC = 1;
    const ModelProblem before = p;
    const double loss = p.loss();
    int izero = -1;
    estimate(p, izero);
    EXPECT_EQ(izero, 0) << c.name;
    EXPECT_EQ(p.W != before.W, c.subjectsMove) << c.name;
    EXPECT_EQ(p.S != before.S, c.stimuliMove) << c.name;
    EXPECT_EQ(p.X != before.X, c.configMoves) << c.name;
    EXPECT_LE(p.loss(), loss * (1 + 1e-6)) << c.name;
  }
}

// The subject weights leave a dimension of zeros: the stimulus weights and
// the configuration are not touched.
TEST(ModelStep, AbandoningUpdateLeavesTheLaterStagesAlone) {
  ModelProblem p = test::morseProblem(2, 1, 3);
  for (int m = 1; m <= 2; ++m)
    for (int i = 1; i <= p.N; ++i)
      for (int j = 1; j <= p.N; ++j) p.t(i, j, m) = static_cast<float>(-p.d(i, j, m));
  p.publish();
  PB.NNC = 0;
  const ModelProblem before = p;
  int izero = -1;
  estimate(p, izero);
  EXPECT_EQ(izero, 1);
  EXPECT_EQ(p.w(1, 1), 0.0f);
  EXPECT_EQ(p.w(2, 1), 0.0f);
  EXPECT_EQ(p.S, before.S);
  EXPECT_EQ(p.X, before.X);
}

}  // namespace
}  // namespace korvex
