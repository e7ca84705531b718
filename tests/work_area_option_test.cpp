// The run-time work area on a problem of the size users bring: an
// 800-stimulus deck that the default work area refuses runs whole with
// `-w 4000000`, and its report names that capacity.
#include <gtest/gtest.h>

#include <cmath>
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

}  // namespace
}  // namespace korvex
