/*
 * Tests LINT, which fits the square of a line in the data x to the squared distances D and writes
 * the fitted values to H. The cases go from an exact fit through a least-squares fit to the
 * fallbacks for a falling line, for a line below zero at the smallest datum and for data that
 * determine no line. PB supplies the missing code and the debug switch. RS.LINTWARNED carries the
 * state of the warning from call to call, so each test resets RS first.
 */
#include "scaling/LINT.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/parameters.h"
#include "core/run_state.h"
#include "tests/support/report_capture.h"
#include "core/run.h"

namespace korvex {
namespace {

constexpr float kMissing = 9.0E20f;
const std::string kWarning = " KORVEX WARNING: A LINEAR TRANSFORMATION OF YOUR DATA HAS NEGATIVE SLOPE.";

// The tests that search the report for the SLOPE and INTERCEPT lines pass IDEBUG = 1.
void problem(int IDEBUG) {
  PB = ParameterBlock{};
  PB.MISSING = kMissing;
  PB.IDEBUG = IDEBUG;
}

// H starts at -1, which no expected value equals, so a cell that LINT failed to write would be
// noticed.
std::vector<float> lint(const std::vector<float>& x, const std::vector<float>& D) {
  std::vector<float> H(x.size(), -1.0f);
  LINT(H.data(), D.data(), static_cast<int>(x.size()), x.data());
  return H;
}

TEST(LINT, ExactSquaredLineIsRecovered) {
  problem(1);
  RS = RunState{};
  test::ReportCapture cap;
  const std::vector<float> x = {1, 2, 3};
  const std::vector<float> D = {9, 25, 49};  // (2x + 1)^2
  const std::vector<float> H = lint(x, D);
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(H[k], D[k], 1e-4 * double(D[k]));
  const std::string report = cap.report();
  EXPECT_NE(report.find(" LINT: POSITIVE EST+++SLOPE=    0.20000E+01INTERCEPT=    0.10000E+01"), std::string::npos)
      << report;
}

TEST(LINT, NoisyDataConvergeToTheLeastSquaresLine) {
  problem(0);
  RS = RunState{};
  const std::vector<float> x = {0.5f, 1, 1.5f, 2, 3, 4, kMissing};
  const std::vector<float> D = {4.3f, 9.5f, 15.2f, 26.0f, 48.0f, 82.0f, 5.0f};
  const std::vector<float> H = lint(x, D);
  EXPECT_EQ(H[6], kMissing);
  // The result is a stationary point: no small move of (a, b) lowers the loss.
  const double a = (std::sqrt(double(H[5])) - std::sqrt(double(H[0]))) / (4.0 - 0.5);
  // The line is read back from two fitted cells, x = 0.5 and x = 4, as sqrt(H) = a x + b. This
  // holds only where the line is not negative, as it is for these data.
  const double b = std::sqrt(double(H[0])) - 0.5 * a;
  auto loss = [&](double aa, double bb) {
    double f = 0;
    for (int k = 0; k < 6; ++k) {
      const double xk = static_cast<double>(x[k]), e = (aa * xk + bb) * (aa * xk + bb) - double(D[k]);
      f += e * e;
    }
    return f;
  };
  const double f0 = loss(a, b);
  // The slack of 1e-6 f0 absorbs the rounding of H to float, from which a and b were derived.
  for (double da : {-1e-3, 0.0, 1e-3})
    for (double db : {-1e-3, 0.0, 1e-3}) EXPECT_GE(loss(a + da, b + db), f0 - 1e-6 * f0);
  for (int k = 0; k < 6; ++k)
    EXPECT_NEAR(std::sqrt(double(H[k])), a * double(x[k]) + b, 1e-4 * (1 + a * double(x[k]) + b));
}

TEST(LINT, NegativeSlopeFallsBackToRatioAndWarnsOncePerRun) {
  problem(1);
  RS = RunState{};
  test::ReportCapture cap;
  const std::vector<float> x = {1, 2, 3};
  const std::vector<float> D = {25, 9, 1};                          // (7 - 2x)^2
  // c = (25 + 36 + 9) / 98 = 0.714, so the ratio fit expects H = 0.714, 2.857 and 6.429.
  const double c = (1 * 25.0 + 4 * 9.0 + 9 * 1.0) / (1 + 16 + 81);  // sum x^2 D / sum x^4
  for (int call = 0; call < 3; ++call) {
    const std::vector<float> H = lint(x, D);
    for (int k = 0; k < 3; ++k) EXPECT_FLOAT_EQ(H[k], static_cast<float>(c * double(x[k]) * double(x[k])));
  }
  EXPECT_TRUE(RS.LINTWARNED);
  const std::string report = cap.report();
  // Three calls give one warning but three debug lines: only the warning depends on the flag in
  // RS.
  EXPECT_EQ(test::occurrences(report, kWarning), 1) << report;
  EXPECT_EQ(test::occurrences(report, "                 THE MEASUREMENT LEVEL HAS BEEN CHANGED TO RATIO ON"), 1);
  EXPECT_EQ(test::occurrences(report, " LINT: NEGATIVE EST---SLOPE="), 3);
  EXPECT_NE(report.find("INTERCEPT=    0.00000E+00"), std::string::npos);
  EXPECT_EQ(cap.screen().find("NEGATIVE SLOPE"), std::string::npos);  // report only
}

TEST(LINT, AWarningOfAnEarlierProblemIsNotRepeated) {
  problem(0);
  RS = RunState{};
  RS.LINTWARNED = true;  // written in an earlier problem of the run
  test::ReportCapture cap;
  // The same falling data as in the test before, which do warn when the flag is clear.
  lint({1, 2, 3}, {25, 9, 1});
  EXPECT_EQ(test::occurrences(cap.report(), kWarning), 0);
}

TEST(LINT, ALineBelowZeroAtTheSmallestDatumFitsFromThatDatumWithoutWarning) {
  problem(1);
  RS = RunState{};
  test::ReportCapture cap;
  const std::vector<float> x = {1, 2, 3, 4, 5};
  const std::vector<float> D = {4, 0, 4, 16, 36};  // (2x - 4)^2: the line crosses 0 at x = 2
  const std::vector<float> H = lint(x, D);
  // The data are shifted by the smallest datum, 1, before the ratio fit: c = (16 + 144 + 576) /
  // 354 = 2.079, so the first cell becomes 0 and the last 33.27. The INTERCEPT checked below is
  // this shift.
  const double c = (0 * 4.0 + 1 * 0.0 + 4 * 4.0 + 9 * 16.0 + 16 * 36.0) / (0 + 1 + 16 + 81 + 256);
  for (int k = 0; k < 5; ++k) EXPECT_FLOAT_EQ(H[k], static_cast<float>(c * (double(x[k]) - 1) * (double(x[k]) - 1)));
  const std::string report = cap.report();
  EXPECT_EQ(test::occurrences(report, kWarning), 0);
  EXPECT_FALSE(RS.LINTWARNED);
  EXPECT_NE(report.find("INTERCEPT=    0.10000E+01"), std::string::npos) << report;
}

TEST(LINT, DegeneratePartitionsGiveDefinedFiniteResults) {
  problem(0);
  RS = RunState{};
  struct Case {
    std::vector<float> x, D, H;
  };
  // With equal data the fit is the mean distance, (1 + 4 + 7) / 3 = 4. In the last case that mean
  // is -3 and the result is held at 0.
  const std::vector<Case> cases = {
      {{2, 2, 2}, {1, 4, 7}, {4, 4, 4}},                              // all data equal: the mean distance
      {{kMissing, 3, kMissing}, {1, 9, 5}, {kMissing, 9, kMissing}},  // one observed cell
      {{kMissing, kMissing}, {1, 2}, {kMissing, kMissing}},           // no observed cell
      {{1, 1}, {-2, -4}, {0, 0}},                                     // negative mean distance
  };
  for (const Case& c : cases) {
    const std::vector<float> H = lint(c.x, c.D);
    for (size_t k = 0; k < H.size(); ++k) EXPECT_FLOAT_EQ(H[k], c.H[k]) << k;
  }
  // Negative squared distances (negative weights) never give NaN.
  const std::vector<float> H = lint({1, 2, 3, 4}, {-1, 4, -2, 9});
  for (float h : H) EXPECT_TRUE(std::isfinite(h));
}

}  // namespace
}  // namespace korvex
