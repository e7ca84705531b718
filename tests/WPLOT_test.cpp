/*
 * Checks which records WPLOT writes to CPLOT.DAT and when it must leave that name alone. The
 * fixture prepares the shared problem state PB, a test adjusts its counts, calls WPLOT and
 * compares the file read back as lines. Some tests pin the layout: title, sizes, DATA with one
 * record per point, TARGET, then weights if requested. The others put something in the way of the
 * file and look for the outcome in the report, on the screen or in the RunEnded exception. PB has
 * to be set before the call, because the sizes record depends on it.
 */
#include "report/WPLOT.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/plot_fixture.h"
#include "core/run.h"

namespace korvex {
namespace {

class WPLOTTest : public test::PlotFixture {
 protected:
  void SetUp() override {
    PlotFixture::SetUp();
    PB.TITLE = "FOUR POINTS IN A PLANE";
    // Blanks fill the title to 80 characters, so its record is a leading blank, the 22 characters
    // of text and 58 blanks.
    PB.TITLE.resize(80, ' ');
  }
  std::vector<std::string> plotFile() { return test::readLines(dir_ / "CPLOT.DAT"); }
};

// Column-major N x NDIM.
const std::vector<float> CONFIG4 = {1.5f, -2.25f, 0.0f, 1.0f, 2.0f, 1.125f, -1.0f, -3.5f};

// Column-major storage puts point 1 in elements 0 and 4 of CONFIG4, hence the record 1.5, 2.0. The
// target repeats those coordinates after the list of point numbers.
TEST_F(WPLOTTest, SimpleModelInTwoDimensionsHoldsTheConfigurationAndTargetOnly) {
  PB.NROW = 4;
  PB.NCOL = 4;
  WPLOT(CONFIG4.data(), nullptr, nullptr, 0, 2, 4, 1);
  const std::vector<std::string> expected = {
      " FOUR POINTS IN A PLANE" + std::string(58, ' '),
      "   2   4   0  1  0 0 0 0",
      " DATA",
      "  1.50000  2.00000",
      " -2.25000  1.12500",
      "  0.00000 -1.00000",
      "  1.00000 -3.50000",
      " TARGET",
      "  1    1  2  3  4",
      "  1.50000  2.00000",
  };
  EXPECT_EQ(plotFile(), expected);
  EXPECT_TRUE(report().empty());  // nothing to say in the report
}

TEST_F(WPLOTTest, RectangularDataCountTheColumnPoints) {
  PB.NROW = 5;
  PB.NCOL = 3;
  const std::vector<float> X(8, 0.5f);
  WPLOT(X.data(), nullptr, nullptr, 0, 1, 8, 1);
  const auto f = plotFile();
  ASSERT_GE(f.size(), 2u);
  // Five row points and three column points make the 8 points. The third number is 3 here, but 0
  // for the 4 x 4 data above, whose 4 points serve both rows and columns.
  EXPECT_EQ(f[1], "   1   8   3  1  0 0 0 0");
}

TEST_F(WPLOTTest, TargetNumbersGoFiftyToARecord) {
  PB.NROW = 60;
  const int N = 60;
  const std::vector<float> X(N, 1.0f);
  WPLOT(X.data(), nullptr, nullptr, 0, 1, N, 1);
  const auto f = plotFile();
  // Title, sizes and DATA, 60 points, TARGET, two records of numbers and the target's coordinates:
  // 67 lines, so the numbers start at index 64.
  ASSERT_EQ(f.size(), 3u + 60u + 1u + 2u + 1u);
  // Only the first record carries the leading 1; the continuation starts directly with 51, and
  // each number takes three columns.
  std::string first = "  1  ", second;
  for (int k = 1; k <= 50; ++k) first += (k < 10 ? "  " : " ") + std::to_string(k);
  for (int k = 51; k <= 60; ++k) second += " " + std::to_string(k);
  EXPECT_EQ(f[64], first);
  EXPECT_EQ(f[65], second);
  EXPECT_EQ(f[66], "  1.00000");
}

TEST_F(WPLOTTest, WeightsFollowAnEmptyRecordForEachWeightedModel) {
  PB.NROW = 4;
  const std::vector<float> WS = {0.5f, 1.5f, 2.5f, 3.5f};      // 2 subjects x 2
  const std::vector<float> WT = {1, 2, 3, 4, -1, -2, -3, -4};  // 4 stimuli x 2
  struct Case {
    int NWE;
    std::vector<std::string> tail;
  };
  const std::vector<Case> cases = {
      {1, {"", "  0.50000  2.50000", "  1.50000  3.50000"}},
      {2, {"", "  1.00000 -1.00000", "  2.00000 -2.00000", "  3.00000 -3.00000", "  4.00000 -4.00000"}},
      {3,
       {"", "  0.50000  2.50000", "  1.50000  3.50000", "", "  1.00000 -1.00000", "  2.00000 -2.00000",
        "  3.00000 -3.00000", "  4.00000 -4.00000"}},
  };
  for (const auto& c : cases) {
    // Both weight arrays are passed in all three cases, so NWE alone selects: 1 writes WS, 2
    // writes WT, 3 writes WS and then WT. The calls share one file, and the size check would fail
    // if a call appended to the previous output.
    WPLOT(CONFIG4.data(), WS.data(), WT.data(), c.NWE, 2, 4, 2);
    const auto f = plotFile();
    ASSERT_EQ(f.size(), 10u + c.tail.size()) << "NWE " << c.NWE;
    EXPECT_EQ(f[9], "  1.50000  2.00000");
    EXPECT_EQ(std::vector<std::string>(f.begin() + 10, f.end()), c.tail) << "NWE " << c.NWE;
  }
}

TEST_F(WPLOTTest, EarlierContentIsReplaced) {
  {
    // The inner scope closes the stream, so the 100 old lines are on disk before WPLOT runs;
    // leftovers would show as more than 10 lines.
    std::ofstream old(dir_ / "CPLOT.DAT");
    for (int k = 0; k < 100; ++k) old << "OLD CONTENT\n";
  }
  PB.NROW = 4;
  WPLOT(CONFIG4.data(), nullptr, nullptr, 0, 2, 4, 1);
  EXPECT_EQ(plotFile().size(), 10u);
}

bool hasWarning(const std::vector<std::string>& lines, const std::string& text) {
  // Prefix and text must stand on the same line, and the last line is not examined. Writing i + 1
  // < size avoids the unsigned wrap of size - 1 on an empty list.
  for (size_t i = 0; i + 1 < lines.size(); ++i)
    if (lines[i].rfind(" KORVEX WARNING:", 0) == 0 && lines[i].find(text) != std::string::npos) return true;
  return false;
}

// A directory in the way of the file: the run goes on, the directory and
// its content stay, and the report and the screen say that this solution's
// plot data are not saved.
TEST_F(WPLOTTest, FileThatCannotBeReplacedGivesAWarningAndKeepsWhatIsThere) {
  std::filesystem::create_directory(dir_ / "CPLOT.DAT");
  {
    // A file inside makes the directory non-empty, so a plain remove could not clear it away
    // either.
    std::ofstream keep(dir_ / "CPLOT.DAT" / "keep.txt");
    keep << "kept\n";
  }
  // Supplies the RETURN for the pause that follows the warning, so it must be set before the call.
  keys_.str("\n");
  PB.NROW = 4;
  WPLOT(CONFIG4.data(), nullptr, nullptr, 0, 2, 4, 1);
  const auto rep = report();
  EXPECT_TRUE(hasWarning(rep, "CPLOT.DAT CANNOT BE OPENED FOR WRITING")) << (rep.empty() ? "" : rep[1]);
  bool notSaved = false;
  for (const auto& l : rep) notSaved = notSaved || l.find("NOT SAVED") != std::string::npos;
  EXPECT_TRUE(notSaved);
  const auto scr = screenLines();
  EXPECT_TRUE(hasWarning(scr, "CPLOT.DAT CANNOT BE OPENED FOR WRITING"));
  EXPECT_NE(std::find(scr.begin(), scr.end(), " Hit <RETURN>"), scr.end());  // the pause
  EXPECT_TRUE(std::filesystem::is_directory(dir_ / "CPLOT.DAT"));
  EXPECT_EQ(test::readLines(dir_ / "CPLOT.DAT" / "keep.txt"), std::vector<std::string>{"kept"});
}

// A deck or a report that the user called CPLOT.DAT is never replaced.
TEST_F(WPLOTTest, FileInUseByTheRunIsNotReplaced) {
  PB.NROW = 4;
  {
    std::ofstream deck(dir_ / "CPLOT.DAT");
    deck << "THE USER'S DECK\n";
  }
  ASSERT_TRUE(openDeck("CPLOT.DAT"));
  WPLOT(CONFIG4.data(), nullptr, nullptr, 0, 2, 4, 1);
  EXPECT_TRUE(hasWarning(report(), "CPLOT.DAT IS NOT WRITTEN"));
  EXPECT_EQ(plotFile(), std::vector<std::string>{"THE USER'S DECK"});

  std::filesystem::remove(dir_ / "CPLOT.DAT");
  reopen();
  ASSERT_TRUE(openWrite(REPORT, "CPLOT.DAT"));
  // Here CPLOT.DAT is the report itself, so the warning lands in the same file that plotFile reads
  // below.
  WRITE(REPORT, "(' REPORT SO FAR')");
  WPLOT(CONFIG4.data(), nullptr, nullptr, 0, 2, 4, 1);
  // The units are closed before reading, so that buffered report lines have reached the file.
  closeUnits();
  const auto rep = plotFile();
  ASSERT_FALSE(rep.empty());
  EXPECT_EQ(rep[0], " REPORT SO FAR");
  EXPECT_TRUE(hasWarning(rep, "CPLOT.DAT IS NOT WRITTEN"));
  EXPECT_EQ(std::count(rep.begin(), rep.end(), std::string(" DATA")), 0);
}

// A full disk ends the run with a fatal error naming the file and the
// system's reason, on the report and the screen.
TEST_F(WPLOTTest, FailedWritesEndTheRunNamingTheFileAndTheReason) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  // On Linux /dev/full opens normally and fails on writing with "no space left", so this reaches
  // the write error and not the warning for a failed open.
  std::filesystem::create_symlink("/dev/full", dir_ / "CPLOT.DAT");
  PB.NROW = 4;
  // Stays -1 if WPLOT returns without throwing, which then fails the check for status 1.
  int status = -1;
  try {
    WPLOT(CONFIG4.data(), nullptr, nullptr, 0, 2, 4, 1);
  } catch (const RunEnded& e) {
    status = e.status;
  }
  EXPECT_EQ(status, 1);
  const std::string reason = "        THE FILE CPLOT.DAT CANNOT BE WRITTEN: NO SPACE LEFT ON DEVICE.";
  for (const auto& lines : {report(), screenLines()}) {
    EXPECT_NE(std::find(lines.begin(), lines.end(), " KORVEX FATAL ERROR:  COMPUTATIONS TERMINATED."), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), reason), lines.end());
  }
}

// A data file of the run under the name CPLOT.DAT (here fort.7, which a
// later problem may read) is never replaced.
TEST_F(WPLOTTest, DataFileOfAnyProblemIsNotReplaced) {
  {
    std::ofstream data(dir_ / "fort.7");
    data << "THE USER'S DATA\n";
  }
  // The link gives the data file a second name, so comparing names alone would not reveal that
  // writing CPLOT.DAT overwrites fort.7.
  std::filesystem::create_symlink(dir_ / "fort.7", dir_ / "CPLOT.DAT");
  PB.NROW = 4;
  WPLOT(CONFIG4.data(), nullptr, nullptr, 0, 2, 4, 1);
  EXPECT_TRUE(hasWarning(report(), "CPLOT.DAT IS NOT WRITTEN"));
  EXPECT_EQ(test::readLines(dir_ / "fort.7"), std::vector<std::string>{"THE USER'S DATA"});
}

}  // namespace
}  // namespace korvex
