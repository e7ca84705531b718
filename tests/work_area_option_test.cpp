// The run-time work area on a problem of the size users bring: an
// 800-stimulus deck that the default work area refuses runs whole with
// `-w 4000000`, and its report names that capacity.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/decks.h"
#include "tests/support/run_deck.h"
#include "tests/support/shell_run.h"

namespace korvex {
namespace {

using test::korvexCommand;
using test::readFile;
using test::runShell;
using test::TempDir;

// Ratio dissimilarities of n points of an opening spiral, lower triangle,
// made exactly from the model (to the F9.5 of the cards).
std::string spiralDeck(int n) {
  std::vector<std::string> c = {"SPIRAL OF " + std::to_string(n) + " POINTS",
                                test::i4({n, n, 1, 1, 0, 1, 1, 1, 0}) + "  0.0000",
                                test::i4({0, 2, 2, 0, 30}) + "  0.0010  0.0050", test::i4({0, 0, 0, 1}), "(8F9.5)"};
  std::vector<double> x(n), y(n);
  for (int i = 0; i < n; ++i) {
    const double r = 1.0 + 0.004 * i;
    x[i] = r * std::cos(0.61 * i);
    y[i] = r * std::sin(0.61 * i);
  }
  test::appendPlaneDistances(c, x, y, "%9.5f", 8);
  c.push_back("END");
  return test::joinCards(c);
}

TEST(WorkAreaOption, FourMillionWordsRunAnEightHundredStimulusDeckTheDefaultRefuses) {
  const std::string korvex = korvexCommand();
  TempDir dir;
  test::writeFile(dir / "deck.dek", spiralDeck(800));

  const auto refused = runShell(korvex + " -q deck.dek refused.out", dir.path());
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.out.find("NOT ENOUGH MEMORY AVAILABLE"), std::string::npos) << refused.out;
  EXPECT_NE(refused.out.find("korvex --work-area "), std::string::npos) << refused.out;

  const auto large = runShell(korvex + " -q -w 4000000 deck.dek large.out", dir.path());
  EXPECT_EQ(large.status, 0) << large.out;
  const std::string report = readFile(dir / "large.out");
  EXPECT_NE(report.find(" MAXIMUM PROBLEM SIZE : 4000000 WORDS\n"), std::string::npos);
  // The whole listing: the last stimulus of the final configuration, then
  // the end of the deck.
  EXPECT_NE(report.find("\n       800       "), std::string::npos);
  EXPECT_TRUE(report.ends_with(" END-CARD ENCOUNTERED\n"))
      << report.substr(report.size() > 400 ? report.size() - 400 : 0);
  EXPECT_EQ(report.find("NaN"), std::string::npos);
}

// Ordinal data of n points whose n(n-1)/2 cells all differ: the ranks of
// the spiral's distances, NDMX left blank.
std::string distinctOrdinalDeck(int n) {
  std::vector<std::string> c = {"DISTINCT ORDINAL DATA OF " + std::to_string(n) + " POINTS",
                                test::i4({n, n, 1, 3, 0, 1, 1, 1, 0}) + "  0.0000",
                                test::i4({0, 2, 2, 0, 10}) + "  0.0010  0.0050", test::i4({0, 0, 0, 1}), "(8F10.5)"};
  std::vector<std::pair<double, std::size_t>> cells;
  for (int i = 1; i < n; ++i)
    for (int j = 0; j < i; ++j) {
      const double ri = 1.0 + 0.004 * i, rj = 1.0 + 0.004 * j;
      cells.push_back({std::hypot(ri * std::cos(0.61 * i) - rj * std::cos(0.61 * j),
                                  ri * std::sin(0.61 * i) - rj * std::sin(0.61 * j)),
                       cells.size()});
    }
  std::vector<std::pair<double, std::size_t>> sorted = cells;
  std::sort(sorted.begin(), sorted.end());
  std::vector<double> rank(cells.size());
  for (std::size_t r = 0; r < sorted.size(); ++r) rank[sorted[r].second] = 1.0 + 1e-5 * static_cast<double>(r);
  std::size_t k = 0;
  char field[16];
  for (int i = 1; i < n; ++i) {
    std::string card;
    for (int j = 0; j < i; ++j) {
      std::snprintf(field, sizeof field, "%10.5f", rank[k++]);
      card += field;
      if (j % 8 == 7 || j == i - 1) {
        c.push_back(card);
        card.clear();
      }
    }
  }
  c.push_back("END");
  return test::joinCards(c);
}

TEST(WorkAreaOption, AutomaticSizesRunAThousandStimuliOfDistinctOrdinalData) {
  TempDir dir;
  test::writeFile(dir / "deck.dek", distinctOrdinalDeck(1000));
  const auto run = runShell(korvexCommand() + " -q -w auto deck.dek auto.out", dir.path());
  EXPECT_EQ(run.status, 0) << run.out;
  const std::string report = readFile(dir / "auto.out");
  // 499,500 cells, each a tie block of its own: NTOT + 1 tie cells, and the
  // work area of exactly the problem's size.
  EXPECT_NE(report.find("NDMX - NUMBER OF CELLS FOR TIED OBSERVATIONS    499501 CELLS\n"), std::string::npos);
  const std::size_t at = report.find(" REQUIRED PROBLEM SIZE:");
  ASSERT_NE(at, std::string::npos);
  const std::size_t max = report.find(" MAXIMUM PROBLEM SIZE :");
  ASSERT_NE(max, std::string::npos);
  EXPECT_EQ(std::stol(report.substr(max + 23, 9)), std::stol(report.substr(at + 23, 9)));
  EXPECT_NE(report.find("\n      1000       "), std::string::npos);
  EXPECT_TRUE(report.ends_with(" END-CARD ENCOUNTERED\n"));
}

}  // namespace
}  // namespace korvex
