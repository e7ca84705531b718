/*
 * Checks how the driver ends or carries on: too many parameters, too few observations for reliable
 * results, no usable data, and an ordinary analysis. The first group calls DRIVER directly on a
 * deck and a parameter block set by hand, so deck() and problem() come before run(), and report()
 * comes last because it closes the units. The second group passes the text of complete decks to
 * runDeck and judges the exit status, report, screen and files left behind. Between them they
 * separate a stop by exception, a stop through IEND and a normal return.
 */
#include "session/DRIVER.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "core/units.h"
#include "tests/support/data_fixture.h"
#include "tests/support/run_deck.h"
#include "core/run.h"

namespace korvex {
namespace {

using test::DataTest;
using test::Problem;

class DRIVERTest : public DataTest {
 protected:
  // Handed to DRIVER, which leaves it at 0 after an analysed problem and at 1 when the data cannot
  // be used. gtest builds a new fixture for each test, so it starts at 0 every time.
  int IEND = 0;
  // Runs the driver; the status of an ended run, or -1 when it returned.
  int run() {
    // Only RunEnded is turned into a status; another exception would reach gtest and fail the
    // test.
    try {
      DRIVER(area, IEND);
    } catch (const RunEnded& e) {
      return e.status;
    }
    return -1;
  }
  // A deck of NS symmetric matrices of distances among N points on a
  // slightly bent curve (different per matrix), format (8F8.3).
  static std::string symmetricDeck(int N, int NS) {
    std::string text = "(8F8.3)\n";
    for (int k = 1; k <= NS; ++k) {
      for (int i = 2; i <= N; ++i) {
        std::string card;
        for (int j = 1; j <= i - 1; ++j) {
          // For k = 1, i = 2, j = 1: dx = 1.1, dy = sin 1.4 - sin 0.7 = 0.341, so the field reads
          // "   1.152". The factor in k stretches dx, which makes each matrix differ from the
          // others.
          const double dx = (i - j) * (1.0 + 0.1 * k);
          const double dy = std::sin(0.7 * i) - std::sin(0.7 * j);
          char field[16];
          std::snprintf(field, sizeof field, "%8.3f", std::sqrt(dx * dx + dy * dy));
          card += field;
          // Each field is 8 wide, so 64 characters are the 8 fields the format allows on a card.
          // Every row also starts a new card; with exactly 8 entries both conditions hold at once
          // and no empty card follows.
          if (card.size() == 64 || j == i - 1) {
            text += card + "\n";
            card.clear();
          }
        }
      }
    }
    return text;
  }
};

TEST_F(DRIVERTest, MoreParametersThanCellsStopsTheRunBeforeAnySolution) {
  // 4 stimuli, one symmetric matrix, simple Euclidean model, 2 dimensions:
  // 8 parameters against 6 cells.
  deck(symmetricDeck(4, 1));
  // NDIM equals NDMN, so there is a single solution to try and no smaller one that could still fit
  // the 6 cells.
  problem({.NROW = 4, .NDTYP = 3, .NWC = 1, .NWE = 0, .NDIM = 2, .NDMN = 2});
  EXPECT_EQ(run(), 1);
  const std::string message =
      "\n\n KORVEX FATAL ERROR:  COMPUTATIONS TERMINATED\n"
      "        THE NUMBER OF PARAMETERS (    8) EXCEEDS THE NUMBER OF OBSERVATIONS(    6).\n";
  const std::string rep = report();
  EXPECT_NE(rep.find(message), std::string::npos) << rep;
  EXPECT_TRUE(rep.ends_with(message));  // nothing of a solution follows
  const std::string scr = screen.str();
  // The prompt is searched for from this position on, which proves that the pause comes after the
  // message.
  const size_t at = scr.find(message);
  ASSERT_NE(at, std::string::npos) << scr;
  EXPECT_NE(scr.find(" Hit <RETURN>", at), std::string::npos);
}

struct WarningCase {
  const char* name;
  int N, NS, NDTYP, NWE, NDIM, NDMN;
  // Expected total over all solutions from NDIM down to NDMN, not per solution.
  int warnings;
  const char* text;  // the counts line of the first warning, if any
};
class DRIVERWarningTest : public DRIVERTest, public ::testing::WithParamInterface<WarningCase> {};

TEST_P(DRIVERWarningTest, FewCellsPerParameterWarnOrdinalSolutions) {
  const WarningCase c = GetParam();
  deck(symmetricDeck(c.N, c.NS));
  problem({.NROW = c.N, .NS = c.NS, .NDTYP = c.NDTYP, .NWC = 1, .NWE = c.NWE, .NDIM = c.NDIM, .NDMN = c.NDMN});
  EXPECT_EQ(run(), -1);
  EXPECT_EQ(IEND, 0);
  const std::string rep = report();
  // The trailing comma matters: the warning's later line "NUMBER OF PARAMETERS BEING" has none, so
  // each warning counts once.
  EXPECT_EQ(count(rep, " PARAMETERS,"), c.warnings) << rep;
  EXPECT_EQ(count(screen.str(), " PARAMETERS,"), c.warnings);
  if (c.warnings > 0) {
    const std::string warning =
        std::string("\n\n KORVEX WARNING:") + c.text +
        "\n        - THE NUMBER OF PARAMETERS BEING COMPUTED MAY BE TOO LARGE"
        "\n        - OR THE NUMBER OF OBSERVATIONS MAY BE TOO SMALL\n        FOR RELIABLE RESULTS.\n";
    EXPECT_NE(rep.find(warning), std::string::npos) << rep;
    EXPECT_NE(screen.str().find(warning), std::string::npos);
  }
}

// The limits in the first case are 2.5 times the parameters: 2.5 * 12 = 30 and 2.5 * 6 = 15.
// INDSCAL has 3 * 28 = 84 cells against 2.5 * 44 = 110. The interval case has the same shape as
// the ordinal one, so its silence comes from NDTYP alone. The names become part of the test names
// and must be unique.
INSTANTIATE_TEST_SUITE_P(
    Cases, DRIVERWarningTest,
    ::testing::Values(
        // 15 cells: 12 parameters in 2 dimensions warn (15 < 30), 6 in 1 do not (15 < 15 is false).
        WarningCase{"SixStimuliOrdinal", 6, 1, 3, 0, 2, 1, 1, "   12 PARAMETERS,   15 OBSERVATIONS"},
        WarningCase{"SixStimuliNominal", 6, 1, 4, 0, 2, 1, 1, "   12 PARAMETERS,   15 OBSERVATIONS"},
        WarningCase{"SixStimuliInterval", 6, 1, 2, 0, 2, 1, 0, ""},
        // INDSCAL, 3 matrices of 8 stimuli: 11 parameters per dimension, 84 cells.
        WarningCase{"IndscalEightStimuli", 8, 3, 3, 1, 4, 4, 1, "   44 PARAMETERS,   84 OBSERVATIONS"}),
    [](const ::testing::TestParamInfo<WarningCase>& i) { return std::string(i.param.name); });

TEST_F(DRIVERTest, UnusableDataEndTheRunThroughIend) {
  deck("(3F5.0)\n   -1\n   -1   -1\n");
  problem({.NROW = 3, .NDTYP = 3, .NWC = 1, .NDIM = 1, .NDMN = 1});
  // Unlike the excess of parameters, this stop returns normally; IEND alone carries it to the
  // caller.
  EXPECT_EQ(run(), -1);
  EXPECT_EQ(IEND, 1);
  const std::string rep = report();
  EXPECT_NE(rep.find("ALL DATA MISSING FOR MATRIX   1"), std::string::npos);
  EXPECT_EQ(rep.find("PARAMETERS"), std::string::npos);  // no solution was tried
}

TEST_F(DRIVERTest, AnalysedProblemLeavesIendUnchanged) {
  deck(symmetricDeck(5, 1));
  problem({.NROW = 5, .NDTYP = 2, .NWC = 1, .NDIM = 2, .NDMN = 1});
  IEND = 0;
  EXPECT_EQ(run(), -1);
  EXPECT_EQ(IEND, 0);
  // 5 * 4 / 2 = 10 cells, none missing. setProblem does not fill NOBS, so the count comes from the
  // run.
  EXPECT_EQ(PB.NOBS, 10);
}

}  // namespace
}  // namespace korvex

// --- Whole runs -----------------------------------------------------------------

namespace wholeRun {

// Title, the three parameter cards (NROW, NS, NDTYP, NSIM, NWC; NWE, NDIM,
// NDMN; NDT, INDATA), then what follows.
std::string problemCards(const std::string& title, int NROW, int NS, int NDTYP, int NSIM, int NWC, int NWE, int NDIM,
                         int NDMN, int NDT, int INDATA) {
  char c1[64], c2[64], c3[64];
  // Fields are found by column, so a number of more than 4 digits would shift all that follow it.
  // NROW is written twice because the data are square.
  std::snprintf(c1, sizeof c1, "%4d%4d%4d%4d%4d%4d%4d%4d%4d%8s", NROW, NROW, NS, NDTYP, NSIM, 1, NWC, 1, 0, "0.0");
  // 30, 0.001 and 0.005 are the values setProblem gives MAXIT, EPSI and STMIN.
  std::snprintf(c2, sizeof c2, "%4d%4d%4d%4d%4d%8s%8s%4d", NWE, NDIM, NDMN, 0, 30, "0.001", "0.005", 0);
  std::snprintf(c3, sizeof c3, "%4d%4d%4d%4d%4d%4d%4d%4d%4d%4d%4d", NDT, 0, 0, INDATA, 0, 0, 0, 0, 0, 0, 0);
  return title + "\n" + c1 + "\n" + c2 + "\n" + c3 + "\n";
}

TEST(DRIVERRun, TooManyParametersEndTheRunWithoutTheEndLine) {
  const std::string deck = problemCards("FOUR STIMULI IN TWO DIMENSIONS", 4, 1, 3, 0, 1, 0, 2, 2, 0, 1) +
                           "(3F5.0)\n    1\n    2    3\n    4    5    6\nEND\n";
  const korvex::test::RunResult r = korvex::test::runDeck(deck);
  EXPECT_NE(r.status, 0);
  EXPECT_TRUE(
      r.report.ends_with("        THE NUMBER OF PARAMETERS (    8) EXCEEDS THE NUMBER OF OBSERVATIONS(    6).\n"))
      << r.report;
  EXPECT_NE(r.screen.find("THE NUMBER OF PARAMETERS (    8)"), std::string::npos);
  // The exception skips the closing line, whereas a stop through IEND still prints it, as the next
  // test shows.
  EXPECT_EQ(r.screen.find("KORVEX END"), std::string::npos);
}

TEST(DRIVERRun, MatrixWithoutDataEndsTheRunWithFailureStatus) {
  const std::string deck =
      problemCards("NO DATA", 4, 1, 3, 0, 1, 0, 1, 1, 0, 1) + "(3F5.0)\n   -1\n   -1   -1\n   -1   -1   -1\n" +
      problemCards("NEVER READ", 4, 1, 3, 0, 1, 0, 1, 1, 0, 1) + "(3F5.0)\n    1\n    2    3\n    4    5    6\nEND\n";
  const korvex::test::RunResult r = korvex::test::runDeck(deck);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.report.find(" KORVEX FATAL ERROR:  COMPUTATIONS TERMINATED.\n         ALL DATA MISSING FOR MATRIX   1\n"),
            std::string::npos)
      << r.report;
  // Titles of problems that are read appear in the report, so this absence shows that the second
  // problem was not started.
  EXPECT_EQ(r.report.find("NEVER READ"), std::string::npos);
  EXPECT_NE(r.screen.find(" KORVEX END"), std::string::npos);
}

TEST(DRIVERRun, DataUnitFileServesTheProblemsInTurn) {
  const std::string deck = problemCards("FIRST FROM FORT.8", 5, 1, 2, 0, 1, 0, 1, 1, 1, 8) + "(4F5.0)\n" +
                           problemCards("SECOND FROM FORT.8", 5, 1, 2, 0, 1, 0, 1, 1, 1, 8) + "(4F5.0)\nEND\n";
  // Two matrices in a row, the second twice the first. The second problem must go on where the
  // first stopped; reading from the top again would give it 4 3 2 1 as its last row instead of 8 6
  // 4 2.
  const std::string data =
      "    1\n    2    1\n    3    2    1\n    4    3    2    1\n"
      "    2\n    4    2\n    6    4    2\n    8    6    4    2\n";
  const korvex::test::RunResult r = korvex::test::runDeck(deck, std::nullopt, {{"fort.8", data}});
  EXPECT_EQ(r.status, 0) << r.report;
  EXPECT_EQ(r.file("fort.8"), data);  // the user's file is untouched
  const size_t second = r.report.find("SECOND FROM FORT.8");
  ASSERT_NE(second, std::string::npos);
  EXPECT_NE(r.report.find("               5     4.000     3.000     2.000     1.000     0.000"), std::string::npos);
  // Searched from the second title on, so the match belongs to the second problem's matrix,
  // printed with its zero diagonal.
  EXPECT_NE(r.report.find("               5     8.000     6.000     4.000     2.000     0.000", second),
            std::string::npos);
}

// INDATA = 3 names the unit of the report itself, so the run must end with status 1 although the
// deck holds valid data.
TEST(DRIVERRun, ReportAsDataUnitIsRefusedAndTheDeckIsKept) {
  const std::string deck = problemCards("READ THE REPORT", 4, 1, 3, 0, 1, 0, 1, 1, 0, 3) +
                           "(3F5.0)\n    1\n    2    3\n    4    5    6\nEND\n";
  const korvex::test::RunResult r = korvex::test::runDeck(deck);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.report.find("DATA CANNOT BE READ FROM UNIT INDATA = 3: IT IS THE REPORT FILE."), std::string::npos)
      << r.report;
  EXPECT_EQ(r.file("deck.dek"), deck);
}

}  // namespace wholeRun
