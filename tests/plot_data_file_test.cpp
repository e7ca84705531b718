// The plot-data and punch files never replace a data file that an earlier
// problem of the same run read: a deck of two problems, the first reading
// its matrix from fort.9, the second punching, with CPLOT.DAT or NPLT a
// link to fort.9.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/decks.h"
#include "tests/support/run_deck.h"
#include "tests/support/shell_run.h"

namespace korvex {
namespace {

namespace fs = std::filesystem;
using test::readFile;
using test::runShell;
using test::TempDir;

struct TwoProblems {
  std::string deck, fort9;
};

// Problem 1 reads its data from unit 9 and punches nothing; problem 2 reads
// the same data from the deck and punches (NPLT and CPLOT.DAT).
TwoProblems twoProblems() {
  const std::string one = test::setParameter(test::setParameter(test::exampleDeck("wish-o32.dek"), 3, 4, 9), 3, 3, 0);
  const std::string two = test::setParameter(test::setParameter(test::exampleDeck("wish-o32.dek"), 3, 4, 1), 3, 3, 1);
  const std::vector<std::string> a = test::cards(one), b = test::cards(two);
  std::vector<std::string> data(a.begin() + 5, a.end());
  if (!data.empty() && data.back() == "END") data.pop_back();
  std::vector<std::string> deck(a.begin(), a.begin() + 5);
  deck.insert(deck.end(), b.begin(), b.end());
  return {test::joinCards(deck), test::joinCards(data)};
}

TEST(PlotAndPunchFiles, NeverReplaceTheDataFileOfAnEarlierProblem) {
  const TwoProblems t = twoProblems();
  for (const char* output : {"CPLOT.DAT", "NPLT"}) {
    SCOPED_TRACE(output);
    TempDir dir;
    test::writeFile(dir / "deck.dek", t.deck);
    test::writeFile(dir / "fort.9", t.fort9);
    fs::create_symlink("fort.9", dir / output);
    const auto r = runShell(test::korvexCommand() + " -q deck.dek out.txt", dir.path());
    EXPECT_EQ(readFile(dir / "fort.9"), t.fort9);
    EXPECT_EQ(readFile(dir / "deck.dek"), t.deck);
    const std::string report = readFile(dir / "out.txt");
    // The first problem ran whole from fort.9; the second one is refused the file.
    size_t second = report.find("JOB TITLE");
    if (second != std::string::npos) second = report.find("JOB TITLE", second + 1);
    ASSERT_NE(second, std::string::npos) << r.out;
    EXPECT_NE(report.rfind("ITERATION HISTORY FOR THE", second), std::string::npos);
    const bool punch = std::string(output) == "NPLT";
    EXPECT_EQ(r.status, punch ? 1 : 0) << r.out;
    EXPECT_NE(report.find(
                  punch ? "THE PUNCH FILE NPLT IS THE DATA FILE fort.9" : "THE PLOT-DATA FILE CPLOT.DAT IS NOT WRITTEN",
                  second),
              std::string::npos)
        << report.substr(second);
  }
}

}  // namespace
}  // namespace korvex
