#include "listing/PPLOT.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "tests/support/plot_fixture.h"
#include "core/run.h"

namespace korvex {
namespace {

constexpr char HRULE = '\xC4';
constexpr char VRULE = '\xB3';
constexpr char CROSS = '\xC5';
constexpr char TICK = '\xC2';

// The report plot: 60 lines by 120 columns.
constexpr int W = 101, H = 51, CX = 51, CY = 26;

// A report plot read back: line 0 is the top border, lines 1 ... H the grid
// lines, then the bottom border and the horizontal labels.
struct Plot {
  std::vector<std::string> lines;
  char cell(int c, int r) const { return lines.at(static_cast<size_t>(r)).at(static_cast<size_t>(13 + c)); }
  // Every grid cell that is neither blank nor part of an axis.
  std::vector<std::tuple<char, int, int>> marks() const {
    std::vector<std::tuple<char, int, int>> m;
    for (int r = 1; r <= H; ++r)
      for (int c = 1; c <= W; ++c) {
        const char ch = cell(c, r);
        if (ch != ' ' && ch != HRULE && ch != VRULE && ch != CROSS) m.emplace_back(ch, c, r);
      }
    return m;
  }
  const std::string& labels() const { return lines.at(H + 2); }
};

class PPLOTTest : public test::PlotFixture {
 protected:
  Plot draw(const std::vector<float>& X, const std::vector<float>& Y, float xmin, float xmax, float ymin, float ymax,
            int mode, PlotLetters letters = PlotLetters::sequence) {
    PPLOT(X.data(), Y.data(), static_cast<int>(X.size()), {xmin, xmax, ymin, ymax}, mode, REPORT, 60, 120, letters);
    Plot p{report()};
    EXPECT_EQ(p.lines.size(), static_cast<size_t>(H + 3));
    return p;
  }
};

// The grid position the plot's rule gives: nearest, halves upwards, in
// single precision as the plot computes it.
int column(float x, float xmin, float xmax) {
  const float dx = (xmax - xmin) / static_cast<float>(W - 1);
  const float t = (x - xmin) / dx + 1.5f;
  return t >= 1.0f && t < static_cast<float>(W + 1) ? static_cast<int>(t) : 0;
}
int line(float y, float ymin, float ymax) {
  const float dy = (ymax - ymin) / static_cast<float>(H - 1);
  const float t = (ymax - y) / dy + 1.5f;
  return t >= 1.0f && t < static_cast<float>(H + 1) ? static_cast<int>(t) : 0;
}

TEST_F(PPLOTTest, ReportLayoutHasBordersTicksLabelledLinesAndLabels) {
  const Plot p = draw({0.0f}, {1.0f}, -2.5f, 2.5f, -2.5f, 2.5f, 2);
  // "Y" in column 5, the frame from column 14, grid column c in column 14 + c.
  std::string top = "    Y" + std::string(8, ' ') + "\xDA" + std::string(W, HRULE) + "\xBF";
  top[static_cast<size_t>(13 + CX)] = TICK;
  EXPECT_EQ(p.lines[0], top);
  std::string bottom = std::string(13, ' ') + "\xC0";
  for (int c = 1; c <= W; ++c) bottom += (c - 1) % 10 == 0 ? TICK : HRULE;
  bottom += "\xD9";
  bottom[static_cast<size_t>(13 + CX)] = CROSS;
  EXPECT_EQ(p.lines[H + 1], bottom);
  // Labelled lines every fifth line, framed by the label frames, the axis
  // line by crossings; other lines by vertical rules.
  EXPECT_EQ(p.lines[1].substr(0, 14), "         2.5 \xB4");
  EXPECT_EQ(p.lines[1].back(), '\xC3');
  EXPECT_EQ(p.lines[6].substr(0, 14), "         2.0 \xB4");
  EXPECT_EQ(p.lines[51].substr(0, 14), "        -2.5 \xB4");
  EXPECT_EQ(p.lines[CY][13], CROSS);
  EXPECT_EQ(p.lines[CY].back(), CROSS);
  EXPECT_EQ(p.lines[2], std::string(13, ' ') + VRULE + std::string(50, ' ') + VRULE + std::string(50, ' ') + VRULE);
  for (int r = 1; r <= H; ++r)
    EXPECT_EQ(p.lines[static_cast<size_t>(r)].size(), static_cast<size_t>(15 + W)) << "line " << r;
  for (int k = 0; k < 11; ++k) {
    // Each label ends one column right of its tick: tick c = 1 + 10k in printed column 14 + c.
    const size_t end = static_cast<size_t>(14 + 1 + 10 * k);  // 0-based index of the column after the tick
    EXPECT_NE(p.labels()[end], ' ') << "label " << k;
    EXPECT_EQ(p.labels()[end - 9], ' ') << "label " << k;
  }
}

TEST_F(PPLOTTest, FixedRangeGivesStepsOfOneTwentiethAndDropsPointsOutside) {
  const Plot p = draw({-2.5f, 2.5f, 2.6f, 0.5f}, {2.5f, -2.5f, 0.0f, 2.6f}, -2.5f, 2.5f, -2.5f, 2.5f, 2);
  EXPECT_EQ(p.cell(1, 1), 'A');
  EXPECT_EQ(p.cell(W, H), 'B');
  EXPECT_EQ(p.marks().size(), 2u);  // 2.6 lies more than half a step outside on either axis
  const std::string labels = p.labels();
  ASSERT_EQ(labels.size(), 6u + 11u * 10u);
  const char* expected[] = {"-2.5", "-2.0", "-1.5", "-1.0", "-0.5", "0.0", "0.5", "1.0", "1.5", "2.0", "2.5"};
  for (int k = 0; k < 11; ++k) {
    const std::string field = labels.substr(static_cast<size_t>(6 + 10 * k), 10);
    const std::string value = field.substr(field.find_first_not_of(' '));
    // The format layer may print a leading zero or not; the value must match.
    EXPECT_NEAR(std::stod(value), std::stod(expected[k]), 1e-9) << field;
  }
}

TEST_F(PPLOTTest, OneDimensionalPlotPutsEveryPointOnTheCentreLineWithoutAxes) {
  const std::vector<float> v = {-2.0f, -1.0f, 0.0f, 1.5f};
  const Plot p = draw(v, v, -2.5f, 2.5f, -2.5f, 2.5f, 2);
  const auto m = p.marks();
  ASSERT_EQ(m.size(), 4u);
  for (size_t i = 0; i < m.size(); ++i) {
    EXPECT_EQ(std::get<0>(m[i]), static_cast<char>('A' + i));
    EXPECT_EQ(std::get<1>(m[i]), column(v[i], -2.5f, 2.5f));
    EXPECT_EQ(std::get<2>(m[i]), CY);
  }
  for (int r = 1; r <= H; ++r)
    for (int c = 1; c <= W; ++c) EXPECT_NE(p.cell(c, r), VRULE) << c << "," << r;
  EXPECT_EQ(p.lines[CY][13], '\xB4');  // no axis, so the label frame
}

TEST_F(PPLOTTest, CountSymbolsCountPointsPerCellAndOverwriteAxes) {
  std::vector<float> X, Y;
  auto add = [&](float x, float y, int times) {
    for (int k = 0; k < times; ++k) {
      X.push_back(x);
      Y.push_back(y);
    }
  };
  add(-2.0f, 2.0f, 1);
  add(-1.0f, 2.0f, 2);
  add(1.0f, 2.0f, 9);
  add(2.0f, 2.0f, 10);
  add(1.0f, -2.0f, 14);
  add(0.0f, 1.0f, 1);                                      // on the vertical axis
  add(-1.0f, 0.0f, 1);                                     // on the horizontal axis
  add(0.0f, 0.0f, 1);                                      // on the crossing
  const Plot p = draw(X, Y, -2.5f, 2.5f, -2.5f, 2.5f, 3);  // axes, counts
  EXPECT_EQ(p.cell(column(-2, -2.5f, 2.5f), line(2, -2.5f, 2.5f)), 'X');
  EXPECT_EQ(p.cell(column(-1, -2.5f, 2.5f), line(2, -2.5f, 2.5f)), '2');
  EXPECT_EQ(p.cell(column(1, -2.5f, 2.5f), line(2, -2.5f, 2.5f)), '9');
  EXPECT_EQ(p.cell(column(2, -2.5f, 2.5f), line(2, -2.5f, 2.5f)), 'M');
  EXPECT_EQ(p.cell(column(1, -2.5f, 2.5f), line(-2, -2.5f, 2.5f)), 'M');
  EXPECT_EQ(p.cell(CX, line(1, -2.5f, 2.5f)), 'X');
  EXPECT_EQ(p.cell(column(-1, -2.5f, 2.5f), CY), 'X');
  EXPECT_EQ(p.cell(CX, CY), 'X');
  EXPECT_EQ(p.cell(CX, line(-1, -2.5f, 2.5f)), VRULE);  // the axis elsewhere stays
}

TEST_F(PPLOTTest, LaterLetterWinsItsCell) {
  const Plot p = draw({1.0f, 1.01f, -1.0f}, {1.0f, 1.01f, -1.0f + 0.5f}, -2.5f, 2.5f, -2.5f, 2.5f, 2);
  EXPECT_EQ(p.cell(column(1, -2.5f, 2.5f), line(1, -2.5f, 2.5f)), 'B');
  EXPECT_EQ(p.marks().size(), 2u);
}

TEST_F(PPLOTTest, RequestedDataRangeIsMadeSymmetricWhenAxesAreDrawn) {
  const std::vector<float> X = {-1.0f, 3.0f, 0.0f}, Y = {0.5f, 2.0f, 0.0f};
  const Plot p = draw(X, Y, 1.0f, 1.0f, 1.0f, 1.0f, 2);
  EXPECT_EQ(p.cell(column(-1, -3, 3), line(0.5f, -2, 2)), 'A');
  EXPECT_EQ(p.cell(W, 1), 'B');    // the largest values span the grid
  EXPECT_EQ(p.cell(CX, CY), 'C');  // the axes cross at 0
  EXPECT_EQ(p.lines[1].substr(0, 13), "         2.0 ");
  EXPECT_EQ(p.lines[H].substr(0, 13), "        -2.0 ");
  EXPECT_EQ(p.labels().substr(6, 10), "      -3.0");
  EXPECT_EQ(p.labels().substr(106, 10), "       3.0");
}

TEST_F(PPLOTTest, DataRangeWithoutAxesIsTakenAsItIs) {
  const Plot p = draw({-1.0f, 3.0f}, {0.5f, 2.0f}, 0.0f, 0.0f, 0.0f, 0.0f, -2);
  EXPECT_EQ(p.cell(1, H), 'A');
  EXPECT_EQ(p.cell(W, 1), 'B');
  EXPECT_EQ(p.labels().substr(6, 10), "      -1.0");
}

TEST_F(PPLOTTest, PositiveModeRaisesALowerBoundAtOrBelowZero) {
  // Data range -0.1 .. 2 horizontally, 0 .. 2 vertically; both lower bounds
  // become 0.00001, so a step is about 0.02 horizontally and 0.04 vertically.
  const std::vector<float> X = {0.0f, 2.0f, -0.009f, -0.011f, -0.1f};
  const std::vector<float> Y = {0.0f, 2.0f, 1.0f, 1.0f, 1.0f};
  const Plot p = draw(X, Y, 1.0f, 1.0f, 1.0f, 1.0f, -1);
  EXPECT_EQ(p.cell(1, H), 'X');  // a point at 0 still lands in column 1
  EXPECT_EQ(p.cell(W, 1), 'X');
  EXPECT_EQ(p.cell(1, line(1.0f, 0.00001f, 2.0f)), 'X');  // within half a step below the bound
  EXPECT_EQ(p.marks().size(), 3u);                        // -0.011 and -0.1 lie more than half a step below
  EXPECT_EQ(p.labels().substr(6, 10), "       0.0");
  EXPECT_EQ(p.labels().substr(106, 10), "       2.0");
  EXPECT_EQ(p.lines[H].substr(0, 13), "         0.0 ");
}

TEST_F(PPLOTTest, RectangularStimuliGetLowercaseColumnAndUppercaseRowLetters) {
  PB.NSIM = 4;
  PB.NROW = 4;
  PB.NCOL = 3;
  PB.N = 7;
  const std::vector<float> X = {-2, -1, 0, 1, 2, -2, 2}, Y = {2, 2, 2, 0.5f, 0.5f, -2, -2};
  const Plot p = draw(X, Y, -2.5f, 2.5f, -2.5f, 2.5f, -2, PlotLetters::columnsAndRows);
  const char expected[] = {'a', 'b', 'c', 'A', 'B', 'C', 'D'};
  for (size_t i = 0; i < X.size(); ++i)
    EXPECT_EQ(p.cell(column(X[i], -2.5f, 2.5f), line(Y[i], -2.5f, 2.5f)), expected[i]) << "point " << i + 1;
}

// Seven subjects (or stimulus weights) of rectangular data with 3 column and
// 4 row stimuli: as many points as stimuli, yet they are no configuration,
// and they keep the letters A ... G of their listing.
TEST_F(PPLOTTest, OtherPointsOfRectangularDataKeepTheirListingLetters) {
  PB.NSIM = 4;
  PB.NROW = 4;
  PB.NCOL = 3;
  PB.N = 7;
  const std::vector<float> X = {-2, -1, 0, 1, 2, -2, 2}, Y = {2, 2, 2, 0.5f, 0.5f, -2, -2};
  const Plot p = draw(X, Y, -2.5f, 2.5f, -2.5f, 2.5f, -2);
  for (size_t i = 0; i < X.size(); ++i)
    EXPECT_EQ(p.cell(column(X[i], -2.5f, 2.5f), line(Y[i], -2.5f, 2.5f)), "ABCDEFG"[i]) << "point " << i + 1;
}

TEST_F(PPLOTTest, OtherPointSetsCycleThroughTheFiftyTwoLetters) {
  std::vector<float> X, Y;
  for (int i = 0; i < 54; ++i) {
    X.push_back(-2.5f + 0.05f * static_cast<float>(i % 101));
    Y.push_back(static_cast<float>(i / 27) - 0.5f);
  }
  PB.NSIM = 0;
  PB.NROW = 27;
  PB.NCOL = 27;  // 54 points, but the data are not rectangular
  const Plot p = draw(X, Y, -2.5f, 2.5f, -2.5f, 2.5f, -2);
  EXPECT_EQ(p.cell(column(X[0], -2.5f, 2.5f), line(Y[0], -2.5f, 2.5f)), 'A');
  EXPECT_EQ(p.cell(column(X[26], -2.5f, 2.5f), line(Y[26], -2.5f, 2.5f)), 'a');
  EXPECT_EQ(p.cell(column(X[51], -2.5f, 2.5f), line(Y[51], -2.5f, 2.5f)), 'z');
  EXPECT_EQ(p.cell(column(X[52], -2.5f, 2.5f), line(Y[52], -2.5f, 2.5f)), 'A');
  EXPECT_EQ(p.cell(column(X[53], -2.5f, 2.5f), line(Y[53], -2.5f, 2.5f)), 'B');
}

// The 14 vertices of a regular polygon of radius 2 and its centre: every
// letter lands in the cell the mapping gives, the centre on the crossing.
TEST_F(PPLOTTest, RegularPolygonLettersLandInTheirCells) {
  std::vector<float> X, Y;
  for (int k = 0; k < 14; ++k) {
    const double a = 2.0 * std::numbers::pi * k / 14.0;
    X.push_back(static_cast<float>(2.0 * std::cos(a)));
    Y.push_back(static_cast<float>(2.0 * std::sin(a)));
  }
  X.push_back(0.0f);
  Y.push_back(0.0f);
  const Plot p = draw(X, Y, -2.5f, 2.5f, -2.5f, 2.5f, 2);
  const auto m = p.marks();
  ASSERT_EQ(m.size(), 15u);
  for (const auto& [ch, c, r] : m) {
    const size_t i = static_cast<size_t>(ch - 'A');
    ASSERT_LT(i, X.size()) << ch;
    EXPECT_EQ(c, column(X[i], -2.5f, 2.5f)) << ch;
    EXPECT_EQ(r, line(Y[i], -2.5f, 2.5f)) << ch;
  }
  EXPECT_EQ(p.cell(CX, CY), 'O');
  EXPECT_EQ(p.cell(column(2, -2.5f, 2.5f), CY), 'A');  // (2, 0): forty steps right of the centre
  EXPECT_EQ(column(2, -2.5f, 2.5f), 91);
  EXPECT_EQ(p.cell(CX - 1, CY), HRULE);
}

struct Degenerate {
  const char* name;
  std::vector<float> X, Y;
  int mode;
  const char* firstLabel;
  const char* lastLabel;
  int marks;
};

// Zero-width ranges are widened, so the plot stays defined: no NaN,
// infinity or asterisks anywhere, and the labels say what the range became.
TEST_F(PPLOTTest, ZeroWidthRangesAreWidened) {
  const std::vector<Degenerate> cases = {
      {"all equal, letters", {1.0f, 1.0f}, {0.5f, -3.0f}, -2, "0.5", "1.5", 2},
      {"all equal at zero, axes", {0.0f, 0.0f}, {0.0f, 1.0f}, 2, "-0.5", "0.5", 2},
      {"all equal and large", {40.0f, 40.0f}, {1.0f, 2.0f}, -2, "20.0", "60.0", 2},
      {"positive mode, all zero", {0.0f, 0.0f}, {1.0f, 2.0f}, -1, "0.0", "0.5", 2},
      {"positive mode, all negative", {-3.0f, -1.0f}, {1.0f, 2.0f}, -1, "0.0", "1.0", 0},
      {"no points", {}, {}, -1, "0.0", "0.5", 0},
      {"values not finite", {std::nanf(""), 1.0f, 2.0f, INFINITY}, {0.0f, 1.0f, 2.0f, 1.0f}, -2, "1.0", "2.0", 2},
  };
  for (const auto& c : cases) {
    reopen();
    const Plot p = draw(c.X, c.Y, 0.0f, 0.0f, 0.0f, 0.0f, c.mode);
    for (const auto& l : p.lines) {
      EXPECT_EQ(l.find('*'), std::string::npos) << c.name << ": " << l;
      EXPECT_EQ(l.find("NaN"), std::string::npos) << c.name;
      EXPECT_EQ(l.find("Inf"), std::string::npos) << c.name;
    }
    auto label = [&](int k) {
      const std::string f = p.labels().substr(static_cast<size_t>(6 + 10 * k), 10);
      return std::stod(f.substr(f.find_first_not_of(' ')));
    };
    EXPECT_NEAR(label(0), std::stod(c.firstLabel), 1e-9) << c.name;
    EXPECT_NEAR(label(10), std::stod(c.lastLabel), 1e-9) << c.name;
    EXPECT_EQ(p.marks().size(), static_cast<size_t>(c.marks)) << c.name;
  }
}

TEST_F(PPLOTTest, AllEqualValuesSitInTheMiddleOfTheWidenedRange) {
  const Plot p = draw({1.0f, 1.0f}, {1.0f, 1.0f}, 0.0f, 0.0f, 0.0f, 0.0f, -3);
  // X = Y for every point: a one-dimensional plot on the centre line.
  EXPECT_EQ(p.cell(CX, CY), '2');
}

TEST_F(PPLOTTest, ScreenPlotIsSixtyOneColumnsByTwentyOneLines) {
  PPLOT(std::vector<float>{0.0f}.data(), std::vector<float>{1.0f}.data(), 1, PlotBounds::square(2.5f), 2, CONSOLE, 27,
        80);
  const auto s = screenLines();
  ASSERT_EQ(s.size(), 21u + 3u);
  EXPECT_EQ(s[0].size(), 15u + 61u);
  EXPECT_EQ(s[0][13 + 31], TICK);
  EXPECT_EQ(s[11][13], CROSS);  // the axis line, CY = 11
  EXPECT_EQ(s[1].substr(0, 14), "         2.5 \xB4");
  EXPECT_EQ(s[2][13], VRULE);  // YT = 2: every other line is labelled
  EXPECT_EQ(s[3].substr(0, 14), "         2.0 \xB4");
  EXPECT_EQ(s[7][13 + 31], 'A');  // (0, 1): line trunc(1.5/0.25 + 1.5) = 7, the centre column
  // (10X,11F6.1): ten blanks, eleven labels six wide, from -2.5 by 0.5.
  ASSERT_EQ(s[23].size(), 10u + 66u);
  EXPECT_EQ(s[23].substr(10, 6), "  -2.5");
  EXPECT_EQ(s[23].substr(70, 6), "   2.5");
}

}  // namespace
}  // namespace korvex
