// The final results of a solution, and the fit measures listed before them,
// checked on whole runs of the bundled decks.
#include "report/STEP4.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "core/parameters.h"
#include "core/regions.h"
#include "core/units.h"
#include "core/work_area.h"
#include "listing/signed_root.h"
#include "tests/support/decks.h"
#include "tests/support/problem.h"
#include "tests/support/report_capture.h"
#include "tests/support/run_deck.h"
#include "core/run.h"

namespace korvex {
namespace {

using test::cards;
using test::exampleDeck;
using test::keepDataLines;
using test::runDeck;
using test::setParameter;

// Index of the first line at or after `from` that contains `what`, or -1.
int findLine(const std::vector<std::string>& v, const std::string& what, int from = 0) {
  // The returned index counts from the start of the listing, not from `from`, so callers can add
  // line offsets to it or pass it back as the next starting point. The cast keeps the comparison
  // signed, in line with the -1 that marks a miss.
  for (int i = from; i < static_cast<int>(v.size()); ++i)
    if (v[static_cast<size_t>(i)].find(what) != std::string::npos) return i;
  return -1;
}

// One solution in 2 dimensions.
std::string twoDimensions(std::string deck) {
  // Both fields get the same value, so the run has a single number of dimensions; the
  // one-dimensional test does the same with 1.
  deck = setParameter(deck, 2, 2, 2);
  return setParameter(deck, 2, 3, 2);
}

// The first five Helm matrices (nine cards each), one solution in 2 dimensions.
std::string helmFive(int NWE) {
  // A lower triangle of 10 colours without its diagonal has rows 2 to 10, hence nine cards per
  // matrix and 45 data lines. The matrix count set on card 1 must agree with the number of lines
  // kept here.
  std::string deck = keepDataLines(exampleDeck("helm-w32.dek"), 5 * 9);
  deck = setParameter(deck, 1, 3, 5);
  deck = setParameter(deck, 2, 1, NWE);
  return twoDimensions(deck);
}

// Weirdness is checked as an angle. With v = W/A per dimension, the cosine is sum(v) / (sqrt(NDIM)
// * sqrt(sum(v^2))), and the expected values fit its arc cosine divided by the largest possible
// angle, arccos(1/sqrt(NDIM)). That gives 0 for weights proportional to the column sums and 1 for
// a single positive weight.
TEST(WEIRD, ClosedForms) {
  // Columns sum to A = (2, 1); subject 1 proportional to A, subject 2 one positive weight.
  const float W[] = {1.0f, 1.0f, 0.5f, 0.5f};  // NS = 2 x NDIM = 2, column-major: W(1,:) = (1, .5)
  const float A[] = {2.0f, 1.0f};
  // Subject 1 has the ratios 1/2 and 0.5/1, both 0.5: the sum is 1, the sum of squares 0.5, and
  // the cosine 1 / (1.4142 * 0.7071) = 1, so the angle is 0.
  EXPECT_NEAR(weirdness(W, 2, 2, 1, A), 0.0f, 1e-6f);
  // Read by columns, subject 1 now has the weights (1, 0) and subject 2 has (1, 1), which keeps
  // the column sums at (2, 1). The ratios 0.5 and 0 give the cosine 0.7071, the smallest that
  // non-negative weights can reach in two dimensions, so the result is 1.
  const float W2[] = {1.0f, 1.0f, 0.0f, 1.0f};
  const float A2[] = {2.0f, 1.0f};
  EXPECT_NEAR(weirdness(W2, 2, 2, 1, A2), 1.0f, 1e-6f);
  // One dimension, a zero column sum and all-zero weights stay defined.
  EXPECT_EQ(weirdness(W, 2, 1, 1, A), 0.0f);
  // Both column sums are 0, the first because 1 and -1 cancel, so dividing a weight by its column
  // sum has no usable result. The expected value is exactly 0, not a small number.
  const float Z[] = {1.0f, -1.0f, 0.0f, 0.0f};
  const float AZ[] = {0.0f, 0.0f};
  EXPECT_EQ(weirdness(Z, 2, 2, 1, AZ), 0.0f);
}

TEST(WEIRD, ProportionalWeightsStayAtZeroWhereRoundingPassesOne) {
  // Subjects whose weights are proportional to the column sums have cosine 1;
  // in single precision c * S1 / sqrt(S2) lands slightly above 1 for some of
  // them, where the arc cosine has no value.
  int above = 0;
  // The table covers 5 dimensionalities with 200 scales each. A starts at 0.1 or more, so the
  // divisions below never meet a zero.
  for (int NDIM = 2; NDIM <= 6; ++NDIM)
    for (int t = 1; t <= 200; ++t) {
      std::vector<float> A(static_cast<size_t>(NDIM)), W(static_cast<size_t>(NDIM));
      for (int j = 0; j < NDIM; ++j) {
        A[static_cast<size_t>(j)] = 0.1f * static_cast<float>(t) + 0.37f * static_cast<float>(j);
        // The factor 0.013 * t is the same for all dimensions, so the exact ratios W/A are equal;
        // the rounding of each product and quotient is what moves the cosine off 1.
        W[static_cast<size_t>(j)] = A[static_cast<size_t>(j)] * 0.013f * static_cast<float>(t);
      }
      const float c = 1.0f / std::sqrt(static_cast<float>(NDIM));
      // The sums run in double precision and are narrowed to float before the root and the
      // quotient. This repeats the single-precision step that can pass 1, so the test can tell
      // whether its table contains such cases.
      double s1 = 0.0, s2 = 0.0;
      for (int j = 0; j < NDIM; ++j) {
        const float v = W[static_cast<size_t>(j)] / A[static_cast<size_t>(j)];
        s1 += static_cast<double>(v);
        s2 += static_cast<double>(v) * static_cast<double>(v);
      }
      if (c * static_cast<float>(s1) / std::sqrt(static_cast<float>(s2)) > 1.0f) ++above;
      const float w = weirdness(W.data(), 1, NDIM, 1, A.data());
      ASSERT_TRUE(std::isfinite(w)) << NDIM << " " << t;
      // The arc cosine is steep near 1: a cosine one float step below it, 1 - 6e-8, already gives
      // an angle of about 3.5e-4, or 4.4e-4 after division by pi/4 for two dimensions. The
      // tolerance therefore cannot be as tight as the 1e-6 of the closed forms.
      EXPECT_LE(std::fabs(w), 1e-3f) << NDIM << " " << t;
    }
  // Without this count the test could pass on a table in which no cosine exceeds 1, and the case
  // it is named for would go untested.
  EXPECT_GT(above, 0) << "the table never reaches a cosine above 1";
}

// The sign is carried over to the root of the absolute value, so -4 gives -2 where a plain square
// root would give NaN. Exact comparison is fine because these roots are representable.
TEST(SROOT, NegativeSquaresGiveNegativeDistances) {
  EXPECT_EQ(signedRoot(-4.0f), -2.0f);
  EXPECT_EQ(signedRoot(9.0f), 3.0f);
  EXPECT_EQ(signedRoot(0.0f), 0.0f);
}

TEST(STEP3A, OneMatrixWritesABlankTableLineThenTheStressLine) {
  const test::RunResult r = runDeck(twoDimensions(exampleDeck("wish-o32.dek")));
  ASSERT_EQ(r.status, 0) << r.screen;
  const std::vector<std::string> v = cards(r.report);
  const int f = findLine(v, " KRUSKAL'S STRESS FORMULA 1 IS USED.");
  ASSERT_GE(f, 0);
  // 29 blanks is the width of one table item: 4 blanks, the number in 3 columns, the stress in 13
  // and the RSQ in 9.
  EXPECT_EQ(v[static_cast<size_t>(f + 2)], std::string(29, ' '));
  EXPECT_EQ(v[static_cast<size_t>(f + 3)].substr(0, 10), " STRESS = ");
  EXPECT_NE(r.screen.find(v[static_cast<size_t>(f + 3)]), std::string::npos);
}

TEST(STEP3A, FiveMatricesFillOneTableLineAndStartAnother) {
  const test::RunResult r = runDeck(helmFive(0));
  ASSERT_EQ(r.status, 0) << r.screen;
  const std::vector<std::string> v = cards(r.report);
  const int h = findLine(v, "   MATRIX     STRESS      RSQ    MATRIX");
  ASSERT_GE(h, 0);
  const std::string& full = v[static_cast<size_t>(h + 1)];
  const std::string& part = v[static_cast<size_t>(h + 2)];
  ASSERT_EQ(full.size(), 120u);
  // Items start 30 columns apart and the number stands in columns 5 to 7 of its item, so matrix 3
  // is read at offset 64. Four items fill the 120 columns; the fifth matrix goes alone on the next
  // line, which ends after its 29 columns.
  for (int c = 0; c < 4; ++c) EXPECT_EQ(full.substr(static_cast<size_t>(30 * c + 4), 3), "  " + std::to_string(c + 1));
  ASSERT_EQ(part.size(), 29u);
  EXPECT_EQ(part.substr(4, 3), "  5");
  EXPECT_EQ(v[static_cast<size_t>(h + 4)].substr(0, 10), "   OVERALL");
  const int sentence = findLine(v, " OVERALL STRESS =", h);
  ASSERT_GE(sentence, 0);
  // The overall values go to the report only.
  EXPECT_EQ(r.screen.find(" OVERALL STRESS ="), std::string::npos);
}

TEST(STEP3A, RectangularRowConditionalMeasuresRowStimuliOnly) {
  std::string deck = exampleDeck("breakfast-o32.dek");
  deck = twoDimensions(deck);
  const test::RunResult r = runDeck(deck);
  ASSERT_EQ(r.status, 0) << r.screen;
  EXPECT_NE(r.report.find(" KRUSKAL'S STRESS FORMULA 2 IS USED."), std::string::npos);
  EXPECT_NE(r.report.find(" ROW STIMULI"), std::string::npos);
  // 42 row stimuli labelled 1 ... 42: the eleventh table line ends with 41, 42.
  const std::vector<std::string> v = cards(r.report);
  const int h = findLine(v, "  STIMULUS    STRESS      RSQ ");
  ASSERT_GE(h, 0);
  EXPECT_EQ(v[static_cast<size_t>(h + 11)].substr(4, 3), " 41");
  EXPECT_EQ(v[static_cast<size_t>(h + 11)].substr(34, 3), " 42");
  EXPECT_EQ(v[static_cast<size_t>(h + 11)].size(), 59u);
}

TEST(STEP3A, RowConditionalMatricesAreAveragedRowByRow) {
  // Three asymmetric matrices of 8 stimuli, row conditional, simple model.
  std::string deck = setParameter(exampleDeck("synthetic-q2.dek"), 1, 7, 2);
  deck = setParameter(deck, 2, 1, 0);
  const test::RunResult r = runDeck(deck);
  ASSERT_EQ(r.status, 0) << r.screen;
  const std::vector<std::string> v = cards(r.report);
  // Per matrix: the heading, one full table line of stimuli 1-4 and one of 5-8.
  std::vector<std::vector<double>> rsq;
  int m = findLine(v, " KRUSKAL'S STRESS FORMULA 1 IS USED.");
  ASSERT_GE(m, 0);
  for (int k = 1; k <= 3; ++k) {
    // The search goes on from the previous hit, so the headings must come in matrix order, and the
    // first one must follow the stress formula sentence.
    m = findLine(v, " MATRIX   " + std::to_string(k), m);
    ASSERT_GE(m, 0) << k;
    EXPECT_EQ(v[static_cast<size_t>(m + 1)], "");
    EXPECT_EQ(v[static_cast<size_t>(m + 2)],
              "  STIMULUS    STRESS      RSQ   STIMULUS    STRESS      RSQ   STIMULUS    STRESS      RSQ   STIMULUS    "
              "STRESS      RSQ ");
    rsq.emplace_back();
    for (int e = 0; e < 8; ++e) {
      // Stimulus e + 1 is on table line e / 4 in item e % 4. For e = 5 that is the second line,
      // with the number at offset 34 and the RSQ in the nine columns from offset 50.
      const std::string& line = v[static_cast<size_t>(m + 3 + e / 4)];
      ASSERT_EQ(line.size(), 120u);
      EXPECT_EQ(line.substr(static_cast<size_t>(30 * (e % 4) + 4), 3), "  " + std::to_string(e + 1));
      rsq.back().push_back(std::stod(line.substr(static_cast<size_t>(30 * (e % 4) + 20), 9)));
    }
    EXPECT_EQ(v[static_cast<size_t>(m + 5)], "");
    EXPECT_EQ(v[static_cast<size_t>(m + 6)].substr(0, 10), "   OVERALL");
    EXPECT_EQ(v[static_cast<size_t>(m + 6)].size(), 29u);
  }
  const int a = findLine(v, " AVERAGED OVER MATRICES");
  ASSERT_GE(a, 0);
  EXPECT_EQ(v[static_cast<size_t>(a - 1)], "");
  EXPECT_EQ(v[static_cast<size_t>(a + 1)], "");
  EXPECT_EQ(v[static_cast<size_t>(a + 2)], "  STIMULUS      RSQ");
  for (int i = 1; i <= 8; ++i) {
    // (T5,I3,F13.3,F9.3) with two items: the record ends after the RSQ.
    const std::string& line = v[static_cast<size_t>(a + 2 + i)];
    ASSERT_EQ(line.size(), 20u) << line;
    EXPECT_EQ(line.substr(0, 7), "     " + std::string(i < 10 ? " " : "") + std::to_string(i));
    const double mean =
        (rsq[0][static_cast<size_t>(i - 1)] + rsq[1][static_cast<size_t>(i - 1)] + rsq[2][static_cast<size_t>(i - 1)]) /
        3;
    // The three RSQ values are read back with three decimals, so their mean can be off by 0.0005,
    // and the printed average is rounded by up to another 0.0005. The bound 0.0011 covers both
    // with a little room.
    EXPECT_NEAR(std::stod(line.substr(7)), mean, 0.0011) << i;
  }
  EXPECT_EQ(v[static_cast<size_t>(a + 11)], "");
  const std::string& overall = v[static_cast<size_t>(a + 12)];
  EXPECT_EQ(overall.substr(0, 17), " OVERALL STRESS =");
  EXPECT_EQ(overall.size(), 39u);
  // Here the overall line is expected on the screen as well, unlike the table of five matrices,
  // where it must stay out of it.
  EXPECT_NE(r.screen.find(overall), std::string::npos);
}

TEST(STEP4, OneDimensionHasTheOneDimensionalPlotOnly) {
  std::string deck = exampleDeck("wish-o32.dek");
  deck = setParameter(deck, 2, 2, 1);
  deck = setParameter(deck, 2, 3, 1);
  const test::RunResult r = runDeck(deck);
  ASSERT_EQ(r.status, 0) << r.screen;
  // A plot of one dimension against another needs two of them, so the heading with VS must not
  // occur at all.
  EXPECT_EQ(test::occurrences(r.report, "ONE DIMENSIONAL PLOT"), 1);
  EXPECT_EQ(test::occurrences(r.report, "(HORIZONTAL)  VS  DIMENSION"), 0);
  EXPECT_NE(r.report.find("CONFIGURATION DERIVED IN  1  DIMENSIONS"), std::string::npos);
}

TEST(STEP4, SubjectWeightsSquaredSumToTheRsqOfTheirMatrix) {
  const test::RunResult r = runDeck(helmFive(1));
  ASSERT_EQ(r.status, 0) << r.screen;
  const std::vector<std::string> v = cards(r.report);
  const int h = findLine(v, "   MATRIX     STRESS      RSQ    MATRIX");
  ASSERT_GE(h, 0);
  std::vector<double> rsq;
  for (int k = 0; k < 5; ++k) {
    const std::string& line = v[static_cast<size_t>(h + 1 + k / 4)];
    rsq.push_back(std::stod(line.substr(static_cast<size_t>(30 * (k % 4) + 20), 9)));
  }
  // The whole line is compared because findLine matches parts of lines and would also accept a
  // longer heading that contains these words.
  int w = h;
  while (w < static_cast<int>(v.size()) && v[static_cast<size_t>(w)] != " SUBJECT WEIGHTS") ++w;
  ASSERT_LT(w, static_cast<int>(v.size()));
  for (int k = 1; k <= 5; ++k) {
    // The title, three heading lines and a blank line take w to w + 4, so subject k is on line w +
    // 4 + k. The stream reads number, symbol, weirdness and the two weights in the order of the
    // columns.
    std::istringstream row(v[static_cast<size_t>(w + 4 + k)]);
    int number = 0;
    std::string symbol;
    double weird = 0, w1 = 0, w2 = 0;
    row >> number >> symbol >> weird >> w1 >> w2;
    ASSERT_EQ(number, k);
    EXPECT_EQ(symbol, std::string(1, static_cast<char>('A' + k - 1)));
    // The tolerance allows for the rounding of the printed values: up to 0.0005 in the RSQ, and a
    // smaller error from squaring the printed weights.
    EXPECT_NEAR(w1 * w1 + w2 * w2, rsq[static_cast<size_t>(k - 1)], 0.002) << "subject " << k;
    EXPECT_GE(weird, 0.0);
    EXPECT_LE(weird, 1.0001);
  }
  // Conditional data explain the weirdness; two dimensions flatten to one variable.
  EXPECT_NE(r.report.find("SUBJECT WEIGHTS MEASURE THE IMPORTANCE"), std::string::npos);
  EXPECT_NE(r.report.find("FLATTENED SUBJECT WEIGHTS"), std::string::npos);
  EXPECT_EQ(test::occurrences(r.report, "FLATENNED SUBJECT WEIGHTS"), 1);
  EXPECT_EQ(test::occurrences(r.report, "ONE VARIABLE PLOT"), 1);
}

TEST(STEP4, UnconditionalWeightsHaveNoWeirdnessText) {
  // Field 7 of the first card holds the conditionality: 3 makes the data unconditional, and the
  // row-conditional tests set it to 2.
  std::string deck = setParameter(helmFive(1), 1, 7, 3);
  const test::RunResult r = runDeck(deck);
  ASSERT_EQ(r.status, 0) << r.screen;
  EXPECT_EQ(r.report.find("SUBJECT WEIGHTS MEASURE THE IMPORTANCE"), std::string::npos);
  EXPECT_NE(r.report.find(" SUBJECT WEIGHTS"), std::string::npos);
}

TEST(STEP4, PunchFileAndPlotDataFile) {
  const std::string deck = twoDimensions(exampleDeck("wish-o32.dek"));
  const test::RunResult derived = runDeck(setParameter(deck, 3, 3, 1));
  ASSERT_EQ(derived.status, 0);
  // Each punched block begins with its format line, so counting that line counts the blocks.
  EXPECT_EQ(test::occurrences(derived.file("NPLT"), "(6F13.9)"), 1);
  EXPECT_TRUE(derived.exists("CPLOT.DAT"));
  const test::RunResult both = runDeck(setParameter(deck, 3, 3, 2));
  ASSERT_EQ(both.status, 0);
  EXPECT_EQ(test::occurrences(both.file("NPLT"), "(6F13.9)"), 2);  // initial and derived
  EXPECT_FALSE(both.exists("CPLOT.DAT"));
  // Twelve stimuli of two coordinates after the derived block's format line.
  const std::vector<std::string> p = cards(both.file("NPLT"));
  ASSERT_GE(p.size(), 13u);
  EXPECT_EQ(p[p.size() - 13], "(6F13.9)");
  // Two coordinates in F13.9 take 26 columns, so a longer last line would mean that something else
  // was punched after the coordinates.
  EXPECT_EQ(p.back().size(), 26u);
}

// One deck with the number of times each plot heading must occur in its report. The name becomes
// the suffix of the test name, so it must be unique and made of letters and digits.
struct FitCase {
  const char* name;
  std::string deck;
  int scatter, nonlinear, pooled, perPartition;
};

class FitPlots : public ::testing::TestWithParam<FitCase> {};

TEST_P(FitPlots, FollowThePlotOptionTheLevelAndTheConditionality) {
  const FitCase& c = GetParam();
  const test::RunResult r = runDeck(c.deck);
  ASSERT_EQ(r.status, 0) << r.screen;
  EXPECT_EQ(test::occurrences(r.report, "SCATTERGRAM (PLOT OF LINEAR FIT)"), c.scatter);
  EXPECT_EQ(test::occurrences(r.report, "PLOT OF NONLINEAR FIT"), c.nonlinear);
  // The line end in the search text keeps the two counts apart: the headings of the separate plots
  // go on with SUBJECT after the same words and would otherwise be counted here too.
  EXPECT_EQ(test::occurrences(r.report, "      PLOT OF TRANSFORMATION\n"), c.pooled);
  EXPECT_EQ(test::occurrences(r.report, "PLOT OF TRANSFORMATION     SUBJECT"), c.perPartition);
}

// The four numbers are scatter, nonlinear, pooled and perPartition. The separate plots appear in
// the cases that set field 2 of card 3 to 2, one per partition of the data: 5 matrices, 3 matrices
// of 8 rows, or 42 row stimuli. The cases with a pooled transformation plot also expect the
// nonlinear fit.
INSTANTIATE_TEST_SUITE_P(
    Decks, FitPlots,
    ::testing::Values(
        FitCase{"OrdinalOneMatrix", twoDimensions(exampleDeck("wish-o32.dek")), 1, 1, 1, 0},
        FitCase{"RowConditional", exampleDeck("morse-er2.dek"), 1, 0, 0, 0},
        FitCase{"PerMatrixWithNptTwo", setParameter(helmFive(0), 3, 2, 2), 1, 0, 0, 5},
        FitCase{"LinearInterval", twoDimensions(exampleDeck("kinship-missing-i2.dek")), 1, 0, 0, 0},
        FitCase{"UnconditionalSeveralMatrices", setParameter(helmFive(0), 1, 7, 3), 1, 1, 1, 0},
        FitCase{"PerRowWithNptTwo",
                setParameter(setParameter(setParameter(exampleDeck("synthetic-q2.dek"), 1, 7, 2), 2, 1, 0), 3, 2, 2), 1,
                0, 0, 3 * 8},
        FitCase{"RectangularPerRowStimulusWithNptTwo",
                setParameter(twoDimensions(exampleDeck("breakfast-o32.dek")), 3, 2, 2), 1, 0, 0, 42}),
    [](const ::testing::TestParamInfo<FitCase>& i) { return std::string(i.param.name); });

TEST(STEP4, RectangularListingNumbersAndLettersColumnAndRowStimuliApart) {
  const test::RunResult r = runDeck(twoDimensions(exampleDeck("breakfast-o32.dek")));
  ASSERT_EQ(r.status, 0) << r.screen;
  const std::vector<std::string> v = cards(r.report);
  const int col = findLine(v, "      COLUMN");
  const int row = findLine(v, "        ROW", col);
  ASSERT_GE(col, 0);
  ASSERT_GE(row, 0);
  // The first 18 columns hold just the number and the symbol, so the check does not depend on the
  // coordinates. Column stimuli take small letters and row stimuli capitals.
  EXPECT_EQ(v[static_cast<size_t>(col + 1)].substr(0, 18), "         1       a");
  EXPECT_EQ(v[static_cast<size_t>(row + 1)].substr(0, 18), "         1       A");
  // Past 26 row stimuli the letters start again.
  EXPECT_EQ(v[static_cast<size_t>(row + 27)].substr(0, 18), "        27       A");
  // The scattergram holds NS x NROW x NCOL points: no point of the structural fill.
  EXPECT_EQ(test::occurrences(r.report, "SCATTERGRAM (PLOT OF LINEAR FIT)"), 1);
}

// A ratio deck of N points on a spiral, one symmetric matrix, 2 dimensions,
// no plots: enough stimuli to run through the 52 symbols.
std::string spiralDeck(int N) {
  // Right-justifies a value in a four-column field. It must have at most four characters, since
  // the count of blanks is unsigned and would wrap around.
  auto i4 = [](int v) {
    std::string t = std::to_string(v);
    return std::string(4 - t.size(), ' ') + t;
  };
  std::string deck = "SPIRAL OF " + std::to_string(N) + " POINTS\n";
  deck += i4(N) + i4(N) + i4(1) + i4(1) + "\n";
  // The second card asks for the simple model (0) and gives 2 for both dimension fields. The empty
  // line after it stands for the third card, the one on which other tests set the plot and punch
  // options, and the data format follows.
  deck += i4(0) + i4(2) + i4(2) + i4(0) + i4(3) + "\n\n(10F8.3)\n";
  std::vector<double> x, y;
  for (int i = 0; i < N; ++i) {
    const double t = 0.35 * i, r = 1.0 + 0.05 * i;
    x.push_back(r * std::cos(t));
    y.push_back(r * std::sin(t));
  }
  std::ostringstream text;
  // Row i holds its distances to the i earlier points, the lower triangle without the diagonal; 55
  // points give 55 * 54 / 2 = 1485 values.
  for (int i = 1; i < N; ++i) {
    for (int j = 0; j < i; ++j) {
      const double d = std::hypot(x[static_cast<size_t>(i)] - x[static_cast<size_t>(j)],
                                  y[static_cast<size_t>(i)] - y[static_cast<size_t>(j)]);
      // Working in whole thousandths lets the digits be put together exactly, with zeros filled in
      // after the point: 1052 becomes 1.052, because the remainder 52 needs one leading zero.
      const long v = std::lround(d * 1000.0);  // three decimals in F8.3
      std::string f = std::to_string(v / 1000) + "." + std::string(3 - std::to_string(v % 1000).size(), '0') +
                      std::to_string(v % 1000);
      text << std::string(8 - f.size(), ' ') << f;
      // A card ends after ten values, as the format (10F8.3) requires, and at the end of each row,
      // so a new row starts on a new card. When a row has exactly ten values both conditions hold
      // and still one line end is written.
      if ((j + 1) % 10 == 0 || j + 1 == i) text << '\n';
    }
  }
  return deck + text.str() + "END\n";
}

TEST(STEP4, MoreThanFiftyTwoStimuliCycleThroughTheSymbols) {
  const test::RunResult r = runDeck(spiralDeck(55));
  ASSERT_EQ(r.status, 0) << r.screen;
  const std::vector<std::string> v = cards(r.report);
  const int h = findLine(v, "      NUMBER  SYMBOL");
  ASSERT_GE(h, 0);
  // Each entry pairs the expected start of a line with its stimulus number. The symbols run A to Z
  // and then a to z, so 53 is back at A and 55 is C.
  const std::string expected[][2] = {{"         1       A", "1"},  {"        26       Z", "26"},
                                     {"        27       a", "27"}, {"        52       z", "52"},
                                     {"        53       A", "53"}, {"        55       C", "55"}};
  for (const auto& e : expected) {
    // One line separates the heading from the list, so stimulus 1 is two lines below the heading
    // and stimulus n is at h + 1 + n.
    const size_t at = static_cast<size_t>(h + 1 + std::stoi(e[1]));
    ASSERT_LT(at, v.size());
    EXPECT_EQ(v[at].substr(0, 18), e[0]);
  }
}

// STEP4 called directly on a made-up solution of NS subjects (symmetric
// data, INDSCAL, matrix conditional, no plots, listings or punching), the
// report on a temporary file.
class STEP4Direct : public ::testing::Test {
 protected:
  // Runs STEP4 with the subject weights W (NS x NDIM, column-major) and
  // returns the report's lines.
  std::vector<std::string> run(int NS, int NDIM, std::vector<float> W) {
    const int N = 3;
    // The capture must exist before STEP4 writes and is read after it returns, while still in
    // scope.
    test::ReportCapture cap;
    PB = test::problemBlock({.NROW = N, .NS = NS, .NDTYP = 3, .NWC = 1, .NWE = 1, .NDIM = NDIM});
    PB.TITLE = std::string(80, ' ');
    PB.NDIM = NDIM;
    PB.NSOL = 1;
    // The problem block has to be complete at this point, because the pointers are computed from
    // it and the work area is allocated after them.
    computePointers();
    WorkArea A;
    A.allocate();
    const Regions R = bindRegions(A);
    for (int c = 1; c <= PB.NTOT; ++c) R.DISP(c) = 1.0f;
    for (int c = 1; c <= PB.NSQS; ++c) R.DIST.storage()(c) = 1.0f;
    for (int a = 1; a <= NDIM; ++a) {
      for (int i = 1; i <= N; ++i) {
        // With N = 3 the term (a - 1) * N drops out of the remainder, so the stimuli lie at -1, 0
        // and 1 on each dimension: centred, and not all in one place.
        R.CONFIG(i, a) = static_cast<float>(((a - 1) * N + i - 1) % 3) - 1.0f;
        R.WSTIM(i, a) = 1.0f;
      }
      for (int m = 1; m <= NS; ++m) R.WSUBJ(m, a) = W[static_cast<size_t>((a - 1) * NS + m - 1)];
    }
    STEP4(R, 1);
    return cards(cap.report());
  }
};

TEST_F(STEP4Direct, SixDimensionsKeepTheWeirdnessAndSixWeightsOnOneLine) {
  // Subject 1 weighs every dimension alike (weirdness: cosine 0.96 against the
  // column sums 1.3, 0.4, ...), subject 2 only dimension 1 (weirdness 1).
  std::vector<float> W(2 * 6, 0.0f);
  // W is stored by columns with two subjects, so the even positions belong to subject 1, and W[1]
  // below is the weight of subject 2 on dimension 1.
  for (int j = 0; j < 6; ++j) W[static_cast<size_t>(2 * j)] = 0.4f;
  W[1] = 0.9f;
  const std::vector<std::string> v = run(2, 6, W);
  const auto at = std::find(v.begin(), v.end(), " SUBJECT WEIGHTS");
  ASSERT_NE(at, v.end());
  const auto h = at - v.begin();
  // Subject 1's cosine of 0.96 is an angle of 0.2838; divided by arccos(1/sqrt(6)) = 1.1503 it
  // gives 0.2467. The last row is the root mean square over subjects: sqrt((0.16 + 0.81) / 2) =
  // 0.6964 for dimension 1 and sqrt(0.16 / 2) = 0.2828 for the others.
  const std::vector<std::string> expected = {
      " SUBJECT WEIGHTS",
      "                                       DIMENSION",
      "     SUBJECT   PLOT    WEIRD-     1           2           3           4           5           6",
      "      NUMBER  SYMBOL    NESS",
      " ",
      "         1       A    0.2467      0.4000      0.4000      0.4000      0.4000      0.4000      0.4000",
      "         2       B    1.0000      0.9000      0.0000      0.0000      0.0000      0.0000      0.0000",
      "",
      "     AVERAGE (RMS)                0.6964      0.2828      0.2828      0.2828      0.2828      0.2828"};
  ASSERT_LE(static_cast<size_t>(h) + expected.size(), v.size());
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(v[static_cast<size_t>(h) + i], expected[i]) << i;
}

TEST_F(STEP4Direct, FlattenedWeightsWithoutSumOrSpreadAreZero) {
  // Equal proportions leave variable 1 without spread; a subject without any
  // weight keeps zero proportions and is centred and scaled with the others.
  struct Case {
    std::vector<float> W;  // NS = 3 x NDIM = 2, column-major
    std::vector<std::string> rows;
  };
  // In the first case each subject has the proportion 0.6 / 1.4 = 0.4286, so there is no deviation
  // to scale. In the second the proportions are 0.4286, 0 and 0.4286 with mean 0.2857; the
  // deviations 0.1429, -0.2857 and 0.1429, divided by their standard deviation 0.2020 (divisor 3,
  // not 2), give 0.7071, -1.4142 and 0.7071.
  const Case cases[] = {
      {{0.6f, 0.6f, 0.6f, 0.8f, 0.8f, 0.8f},
       {"         1       A    0.0000", "         2       B    0.0000", "         3       C    0.0000"}},
      {{0.6f, 0.0f, 0.3f, 0.8f, 0.0f, 0.4f},
       {"         1       A    0.7071", "         2       B   -1.4142", "         3       C    0.7071"}},
  };
  for (const Case& c : cases) {
    const std::vector<std::string> v = run(3, 2, c.W);
    const int h = findLine(v, "      FLATTENED SUBJECT WEIGHTS");
    ASSERT_GE(h, 0);
    EXPECT_EQ(v[static_cast<size_t>(h + 1)], "");
    EXPECT_EQ(v[static_cast<size_t>(h + 2)], "                           VARIABLE");
    EXPECT_EQ(v[static_cast<size_t>(h + 3)], "      SUBJECT   PLOT     1");
    EXPECT_EQ(v[static_cast<size_t>(h + 4)], "      NUMBER  SYMBOL");
    // Whole lines are compared, so a second variable printed after the first would fail here.
    for (size_t i = 0; i < c.rows.size(); ++i) EXPECT_EQ(v[static_cast<size_t>(h + 5) + i], c.rows[i]);
    for (const std::string& l : v) EXPECT_EQ(l.find("NaN"), std::string::npos) << l;
  }
}

}  // namespace
}  // namespace korvex
