// The stopping rules of the iteration loop, each at its bound, and the
// order in which they are tried, on the deck's defaults (STMIN 0.005 held
// in double as the single value, EPSI 0.001, MAXIT 30).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "iterate/STEP3.h"

namespace korvex {
namespace {

constexpr float kEpsi = 0.001f;
// Widened from the float, so an SSTRESS of 0.005f equals the bound exactly; the double 0.005 is
// slightly larger and would put that value below it.
constexpr double kStmin = static_cast<double>(0.005f);
constexpr int kMaxit = 30;
// The nearest float under the bound: paired with the case at the bound itself, it pins the
// comparison as strict.
const float kBelowStmin = std::nextafter(0.005f, 0.0f);
const float kBelowEpsi = std::nextafter(kEpsi, 0.0f);
// Together with the 0.0f case this fixes the sign test: zero counts as a small improvement, the
// tiniest value under zero as a negative one.
const float kLeastNegative = -std::numeric_limits<float>::denorm_min();

TEST(StoppingRules, EachRuleAtItsBoundAndTheOrderTheyAreTried) {
  struct Case {
    const char* what;
    int it;
    float sstress, delta;
    StopRule rule;
  };
  // The later rows meet several rules at once. With iteration 30, SSTRESS below STMIN and a
  // negative delta, all four apply and NegativeImprovement must win; a negative delta is also
  // below EPSI, so its rule has to precede SmallImprovement.
  const Case cases[] = {
      {"SSTRESS just below STMIN", 2, kBelowStmin, 0.01f, StopRule::MinimumStress},
      {"SSTRESS at STMIN", 2, 0.005f, 0.01f, StopRule::None},
      {"improvement at EPSI", 2, 0.2f, kEpsi, StopRule::None},
      {"improvement just below EPSI", 2, 0.2f, kBelowEpsi, StopRule::SmallImprovement},
      {"no improvement", 2, 0.2f, 0.0f, StopRule::SmallImprovement},
      {"the least negative improvement", 2, 0.2f, kLeastNegative, StopRule::NegativeImprovement},
      {"a negative improvement of 1E-7", 2, 0.2f, -1.0e-7f, StopRule::NegativeImprovement},
      {"iteration MAXIT - 1", kMaxit - 1, 0.2f, 0.01f, StopRule::None},
      {"iteration MAXIT", kMaxit, 0.2f, 0.01f, StopRule::LastIteration},
      {"negative improvement before SSTRESS below STMIN", kMaxit, kBelowStmin, kLeastNegative,
       StopRule::NegativeImprovement},
      {"SSTRESS below STMIN before a small improvement", kMaxit, kBelowStmin, kBelowEpsi, StopRule::MinimumStress},
      {"SSTRESS below STMIN before MAXIT", kMaxit, kBelowStmin, 0.01f, StopRule::MinimumStress},
      {"a small improvement before MAXIT", kMaxit, 0.2f, kBelowEpsi, StopRule::SmallImprovement},
      {"a negative improvement before MAXIT", kMaxit, 0.2f, -1.0e-7f, StopRule::NegativeImprovement},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(stopRule(c.it, c.sstress, c.delta, kStmin, kEpsi, kMaxit), c.rule) << c.what;
  }
}

}  // namespace
}  // namespace korvex
