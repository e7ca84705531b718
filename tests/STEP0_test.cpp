/*
 * Checks how STEP0 reads the title and the three parameter cards of a problem: defaults,
 * corrections, warnings, the printed listing and the sizes derived from them. Most tests build a
 * deck in memory, pass it through readCards and compare the returned Cards with expected text and
 * parameter values; a few run a whole deck with test::runDeck and compare reports and punch files.
 * STEP0 works on shared state (the units, RS, PB and the current folder), so readCards sets it up
 * before the calls and copies the results out before removing the folder. Three endings are told
 * apart: IEND 0 to go on, IEND 1 with status 0 or 1, and a RunEnded exception. The last two tests
 * cover memoryMessage, which reports a problem too large for the work area.
 */
#include "input/STEP0.h"

#include "input/memory_message.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "core/parameters.h"
#include "core/run_state.h"
#include "core/units.h"
#include "tests/support/decks.h"
#include "tests/support/report_capture.h"
#include "tests/support/run_deck.h"
#include "core/run.h"

namespace korvex {
namespace {

using test::i4;

// The outcome of reading the control cards of the problems of a deck.
struct Cards {
  // 0 means the problem goes on to be computed and 1 that the run stops; -1 shows that the last
  // call did not set it.
  int IEND = -1;
  // Words of work area the problem needs, in 64 bits because the count for a huge problem passes
  // the range of a 32-bit int.
  std::int64_t NREQ = -1;
  bool ended = false;  // the run was ended by an input error
  // Taken from the exception when the run was ended by one, otherwise from RS.STATUS. IEND = 1
  // alone does not tell success from failure: an END card gives status 0, a fatal inconsistency
  // gives 1.
  int status = 0;
  // The text of KORVEX.OUT, read after the units are closed.
  std::string report;
  // What went to the console. Warnings appear here followed by a prompt that the report does not
  // have, so the two texts are checked separately.
  std::string screen;
  std::string punch;  // the file NPLT after the run
  // A copy of PB as the last call left it, so that a test can hold several results at once, as
  // RealFieldsWithAndWithoutDecimalPoint does.
  ParameterBlock pb;
};

// Runs STEP0 `calls` times (stopping at IEND != 0) on the deck in a fresh
// folder, with the report open and the console over string streams.
Cards readCards(const std::string& deck, int calls = 1, const std::function<void()>& between = {}) {
  // The order below matters: folder, console and units first, then the deck and the report, then
  // the calls; the units are closed before any file is read back, and the old folder is restored
  // before the temporary one is removed.
  Cards c;
  const auto old = std::filesystem::current_path();
  const auto dir = test::makeTempDir("korvex-step0-");
  // The deck, KORVEX.OUT and NPLT are named without a path, so the current folder decides where
  // they land. It belongs to the whole process, hence the saved path restored at the end.
  std::filesystem::current_path(dir);
  test::writeFile("deck.dek", deck);
  // The console input is empty, so a "Hit <RETURN>" prompt meets the end of input at once instead
  // of waiting for a key.
  std::istringstream in("");
  std::ostringstream out;
  const auto console = makeConsole(in, out, false);
  openUnits(*console);
  // RS is shared by all tests of the process; without this reset a status of 1 left by an earlier
  // failing deck would be read as the result of this one.
  RS = RunState{};
  // EXPECT is used rather than ASSERT because a gtest ASSERT returns without a value and so cannot
  // stand in a function that returns Cards. The name deck.dek also appears in the expected input
  // error messages.
  EXPECT_TRUE(openDeck("deck.dek"));
  EXPECT_TRUE(openWrite(REPORT, "KORVEX.OUT"));
  try {
    for (int k = 0; k < calls; ++k) {
      // Reset before each call, so that a 0 left by the previous problem cannot pass for the
      // result of this one.
      c.IEND = -1;
      STEP0(c.NREQ, c.IEND);
      // The callback runs only after a call that accepted its problem, which is the point where a
      // real run would compute and punch.
      if (c.IEND != 0) break;
      if (between) between();
    }
  } catch (const RunEnded& e) {
    // An unreadable or missing card leaves STEP0 by exception, so IEND keeps its -1 and the
    // exception's own status is the one to report.
    c.ended = true;
    c.status = e.status;
  }
  // Closing comes first so that buffered text has reached KORVEX.OUT and NPLT when they are read.
  // It is done on the exception path too, since the catch above falls through to here.
  closeUnits();
  if (!c.ended) c.status = RS.STATUS;
  c.report = test::readFile("KORVEX.OUT");
  c.punch = test::readFile("NPLT");
  c.screen = out.str();
  c.pb = PB;
  std::filesystem::current_path(old);
  std::filesystem::remove_all(dir);
  return c;
}

// Builds one problem of four lines: the title and parameter cards 1 to 3. An empty string gives a
// blank card, which is still a card, so its fields take their defaults; leaving the line out
// altogether is an input error for cards 2 and 3.
std::string deck(const std::string& title, const std::string& c1, const std::string& c2, const std::string& c3) {
  return title + "\n" + c1 + "\n" + c2 + "\n" + c3 + "\n";
}

// The complete report for 10 stimuli, one matrix and otherwise blank cards. It is compared as a
// whole, so the leading form feed, the blank lines and the trailing blanks of padded labels all
// count, and a stray warning would fail the test too.
const char* const kDefaultsListing =
    "\f\n"
    "\n"
    "                                                                                                  THE KORVEX "
    "PROJECT\n"
    " K O R V E X  PC                            KORVEX                                                "
    "MULTIDIMENSIONAL SCALING\n"
    "PC VERSION BY THE KORVEX PROJECT                                                                  BY ALTERNATING\n"
    "CONSOLE AND FILES BY THE KORVEX PROJECT                                                           LEAST SQUARES\n"
    "                                                                                                  VERSION 84.1\n"
    "\n"
    "\n"
    "\n"
    "\n"
    " KORVEX PROJECT  *  MULTIDIMENSIONAL SCALING BY ALTERNATING LEAST SQUARES\n"
    "\n"
    "\n"
    "\n"
    "\n"
    "\n"
    " JOB TITLE: DEFAULTS                                                                        \n"
    "\n"
    " DATA SPECIFICATIONS-\n"
    "\n"
    "  NROW - NUMBER OF ROW STIMULI                      10   ROW STIMULI\n"
    "  NCOL - NUMBER OF COLUMN STIMULI                   10   COLUMN STIMULI\n"
    "  NS   - NUMBER OF MATRICES                          1   MATRIX  \n"
    "  NDTYP- MEASUREMENT LEVEL                           3 = ORDINAL \n"
    "  NSIM - DATA TYPE                                   0 = SYMMETRIC-DISSIMILARITY  \n"
    "  NPS  - MEASUREMENT PROCESS                         1 = DISCRETE (TIE)      \n"
    "  NWC  - MEASUREMENT CONDITIONALITY                  1 = MATRIX-CONDITIONAL  \n"
    "  CUT  - DATA CUTOFF                                 0.0000000\n"
    "\n"
    " ANALYSIS SPECIFICATIONS-\n"
    "\n"
    "  NWE  - MODEL TYPE                                  0   SIMPLE EUCLIDIAN MODEL (DEFAULT)        \n"
    "  NDIM - NUMBER OF DIMENSIONS (MAXIMUM)              2   DIMENSIONS (MAXIMUM)\n"
    "  NDMN - NUMBER OF DIMENSIONS (MINIMUM)              2   DIMENSIONS (MINIMUM)\n"
    "  NNC  - NEGATIVE WEIGHTS PERMITTED                  0 = NEGATIVE WEIGHTS NOT PERMITTED\n"
    "\n"
    " I/O OPTIONS-\n"
    "\n"
    "  NDT  - PRINT DATA, DISTANCES AND DISPARITIES       0 = DO NOT PRINT   \n"
    "  NPT  - PLOT RESULTS                                0 = DO NOT PLOT    \n"
    "  NPH  - PUNCH RESULTS                               0 = DO NOT PUNCH                            \n"
    " INDATA- DATA INPUT UNIT NUMBER                      1 = READ DATA FROM CARDS          \n"
    " INITX - INITIAL STIMULUS COORDINATES                0 = COMPUTE             \n"
    " INITXC- INITIAL COLUMN STIMULUS COORDINATES         0 = COMPUTE             \n"
    " INITW - INITIAL SUBJECT WEIGHTS                     0 = COMPUTE             \n"
    " INITWS- INITIAL STIMULUS WEIGHTS                    0 = COMPUTE             \n"
    "\n"
    "\n"
    "\n"
    "\n"
    " ALGORITHMIC OPTIONS-\n"
    "\n"
    "  MAXIT- MAXIMUM NUMBER OF ITERATIONS               30   ITERATIONS (MAXIMUM)\n"
    "  EPSI - CONVERGENCE CRITERION               0.0010000 = MINIMUM SSTRESS IMPROVEMENT\n"
    "  STMIN- MINIMUM SSTRESS                     0.0050000 = MINIMUM SSTRESS CUTOFF\n"
    "  NOULB- INITIAL MISSING DATA ESTIMATES              0 = ULBOUNDS\n"
    "  NDMX - NUMBER OF CELLS FOR TIED OBSERVATIONS      45   CELLS\n";

TEST(STEP0, DefaultsListingByteForByteAndTheReferenceSize) {
  const Cards c = readCards(deck("DEFAULTS", i4({10, 10, 1}), "", ""));
  EXPECT_EQ(c.IEND, 0);
  EXPECT_EQ(c.report, kDefaultsListing);
  // The required size is pinned as a number, so a change to the layout of the work area shows up
  // here even when the listing stays the same.
  EXPECT_EQ(c.NREQ, 3388);
  EXPECT_EQ(c.screen, "");
  const ParameterBlock& p = c.pb;
  EXPECT_EQ(p.NDTYP, 3);
  EXPECT_EQ(p.NSIM, 0);
  EXPECT_EQ(p.NPS, 1);
  EXPECT_EQ(p.NWC, 1);
  EXPECT_EQ(p.NDEG, 1);
  EXPECT_EQ(p.CUT, 0.0);
  EXPECT_EQ(p.NWE, 0);
  EXPECT_EQ(p.NDIM, 2);
  EXPECT_EQ(p.NDMN, 2);
  EXPECT_EQ(p.NNC, 0);
  EXPECT_EQ(p.MAXIT, 30);
  EXPECT_EQ(p.EPSI, 0.001f);
  // The default is the single-precision 0.005 widened to double, which is not the double 0.005. A
  // value read from the card is held in double precision instead, as the STMIN of 0.1 in a later
  // test shows.
  EXPECT_EQ(p.STMIN, 0.004999999888241291);
  EXPECT_EQ(p.INDATA, 1);
  EXPECT_EQ(p.NOULB, 0);
  EXPECT_EQ(p.NDMX, 45);
  EXPECT_EQ(p.N, 10);
  // Symmetric data hold one triangle without the diagonal: 10 * 9 / 2 = 45 cells. With one matrix
  // the total NTOT is the same 45.
  EXPECT_EQ(p.NCELL, 45);
  EXPECT_EQ(p.NTOT, 45);
  EXPECT_EQ(p.NSOL, 1);
  // The sizes follow from the two dimensions: MDIM1 = 2 + 1 = 3 and MDIM2 = 2 * 2 = 4, while NSOL
  // = 2 - 2 + 1 = 1 solution.
  EXPECT_EQ(p.MDIM, 2);
  EXPECT_EQ(p.MDIM1, 3);
  EXPECT_EQ(p.MDIM2, 4);
  EXPECT_EQ(p.ICOND, 1);
  EXPECT_EQ(p.INTCPT, 1);
  EXPECT_EQ(p.IGEN, 0);
  EXPECT_EQ(p.MISSING, 9.0E20f);
  EXPECT_EQ(p.NREQ, 3388);
}

TEST(STEP0, EndCardIsEndOrBlankEndAlone) {
  struct Case {
    std::string title;
    bool end;
  };
  // END may start in column 1 or 2 and the rest of the card must be blank: the X in column 74
  // turns the card into an ordinary title, and so do a start in column 3 and lower case.
  const std::vector<Case> cases = {
      {"END", true},    {" END", true},  {" END" + std::string(76, ' '), true},       {"  END", false},
      {"END X", false}, {"ENDS", false}, {"END" + std::string(70, ' ') + "X", false}, {"end", false},
  };
  for (const Case& k : cases) {
    const Cards c = readCards(deck(k.title, i4({10, 10, 1}), "", ""));
    EXPECT_EQ(c.IEND, k.end ? 1 : 0) << "[" << k.title << "]";
    if (k.end) {
      EXPECT_EQ(c.report, "\n END-CARD ENCOUNTERED\n");
      EXPECT_EQ(c.screen, "\n END-CARD ENCOUNTERED\n");
      EXPECT_EQ(c.status, 0);
    } else {
      EXPECT_TRUE(test::contains(c.report, " JOB TITLE: " + k.title)) << k.title;
    }
  }
}

TEST(STEP0, EndOfDeckIsTheNormalEndOfTheJob) {
  // An empty deck and a title with no card after it both count as the end of the deck, with status
  // 0. The message goes to the report alone, whereas an END card is announced on the console as
  // well.
  for (const std::string& d : {std::string(""), std::string("A TITLE\n")}) {
    const Cards c = readCards(d);
    EXPECT_EQ(c.IEND, 1);
    EXPECT_FALSE(c.ended);
    EXPECT_EQ(c.status, 0);
    EXPECT_EQ(c.report, "\n KORVEX MESSAGE: ALL CARDS AND PROBLEMS READ.  NORMAL END OF JOB.\n");
    EXPECT_EQ(c.screen, "");
  }
}

TEST(STEP0, SecondCallAfterAProblemReadsTheNextTitleOrEnds) {
  const std::string one = deck("FIRST", i4({10, 10, 1}), "", "");
  // Three calls are allowed: the first two accept FIRST and SECOND and leave IEND at 0, the third
  // meets the END card and sets it to 1. Each call must therefore consume exactly its own four
  // cards.
  const Cards c = readCards(one + deck("SECOND", i4({5, 5, 2}), "", "") + "END\n", 3);
  EXPECT_EQ(test::occurrences(c.report, " JOB TITLE: "), 2);
  EXPECT_TRUE(test::contains(c.report, "\n END-CARD ENCOUNTERED\n"));
  EXPECT_EQ(c.IEND, 1);
}

TEST(STEP0, UnreadableParameterCard1IsAnInputErrorNotANormalEnd) {
  const Cards c = readCards(deck("TITLE", "  10  1O   1", "", ""));
  EXPECT_TRUE(c.ended);
  EXPECT_EQ(c.status, 1);
  EXPECT_FALSE(test::contains(c.report, "NORMAL END OF JOB"));
  const std::string msg =
      "\n KORVEX FATAL ERROR:  COMPUTATIONS TERMINATED.\n"
      "        CANNOT READ PARAMETER CARD 1: FILE deck.dek, LINE 2, COLUMNS 5-8.\n";
  // Comparing the start of the text shows that nothing, not even the title page, is written before
  // the error.
  EXPECT_EQ(c.report.substr(0, msg.size()), msg);
  EXPECT_EQ(c.screen.substr(0, msg.size()), msg);
}

TEST(STEP0, UnreadableOrMissingCards2And3AreInputErrors) {
  struct Case {
    std::string deck, message;
  };
  const std::vector<Case> cases = {
      {"T\n" + i4({10, 10, 1}) + "\n",
       "CANNOT READ PARAMETER CARD 2: FILE deck.dek, LINE 3.\n"
       "        THE FILE ENDS AFTER LINE 2.\n"},
      {"T\n" + i4({10, 10, 1}) + "\n\n", "CANNOT READ PARAMETER CARD 3: FILE deck.dek, LINE 4.\n"},
      {"T\n" + i4({10, 10, 1}) + "\n                    0.0x\n\n",
       "CANNOT READ PARAMETER CARD 2: FILE deck.dek, LINE 3, COLUMNS 21-28.\n"},
      {"T\n" + i4({10, 10, 1}) + "\n\n   1   Z\n",
       "CANNOT READ PARAMETER CARD 3: FILE deck.dek, LINE 4, COLUMNS 5-8.\n"},
  };
  for (const Case& k : cases) {
    const Cards c = readCards(k.deck);
    EXPECT_TRUE(c.ended);
    EXPECT_EQ(c.status, 1);
    EXPECT_TRUE(test::contains(c.report, k.message)) << c.report;
    EXPECT_TRUE(test::contains(c.screen, k.message)) << c.screen;
  }
}

TEST(STEP0, FatalInconsistenciesEndTheRunThroughIend) {
  struct Case {
    std::string card1, reason;
    bool titlePage;
  };
  // The first three are refused before anything is listed. The unequal 5 x 4 count depends on the
  // data type and is refused only after the title page has been written, which titlePage records.
  const std::vector<Case> cases = {
      {i4({2, 2, 1}), "         NUMBER OF STIMULI LESS THAN 3\n\n", false},
      {i4({0, 0, 1}), "         NUMBER OF STIMULI LESS THAN 3\n\n", false},
      {i4({5, 5, 0}), "         TOTAL NUMBER OF MATRICES LESS THAN 1\n\n", false},
      {i4({5, 4, 1}), "        NUMBER OF ROWS MUST EQUAL NUMBER OF COLUMNS FOR NON-RECTANGULAR DATA.\n", true},
  };
  for (const Case& k : cases) {
    const Cards c = readCards(deck("T", k.card1, "", ""));
    // These cards can be read but make no sense together, so STEP0 returns normally with IEND = 1
    // and sets the status to 1 instead of throwing.
    EXPECT_EQ(c.IEND, 1);
    EXPECT_FALSE(c.ended);
    EXPECT_EQ(c.status, 1);
    const std::string msg = "\n KORVEX FATAL ERROR:  COMPUTATIONS TERMINATED.\n" + k.reason;
    EXPECT_TRUE(c.report.ends_with(msg)) << c.report;
    EXPECT_EQ(c.screen, msg);
    EXPECT_EQ(test::contains(c.report, "K O R V E X  PC"), k.titlePage);
  }
}

TEST(STEP0, NegativeDimensionalityIsRefused) {
  // Card 2 starts with NWE and NDIM, so this asks for -2 dimensions; a blank or zero field would
  // give the default of 2.
  const Cards c = readCards(deck("T", i4({10, 10, 1}), i4({0, -2}), ""));
  EXPECT_EQ(c.IEND, 1);
  EXPECT_EQ(c.status, 1);
  EXPECT_TRUE(c.report.ends_with("        THE NUMBER OF DIMENSIONS MAY NOT BE NEGATIVE.\n\n"));
}

TEST(STEP0, ConditionalityLabels) {
  struct Case {
    int nwc, nsim, ns, value;
    const char* label;
  };
  // The punched code and the stored value differ: 3 is stored and listed as 0, while 0 and the
  // unknown 7 both become 1. Each case has two matrices, because unconditional treatment of a
  // single one is changed to matrix conditional with a warning.
  const std::vector<Case> cases = {
      {3, 0, 2, 0, "UNCONDITIONAL       "},
      {0, 0, 2, 1, "MATRIX-CONDITIONAL  "},
      {7, 0, 2, 1, "MATRIX-CONDITIONAL  "},
      {2, 2, 2, 2, "ROWCONDITIONAL      "},
  };
  for (const Case& k : cases) {
    const Cards c = readCards(deck("T", i4({6, 6, k.ns, 0, k.nsim, 0, k.nwc}), "", ""));
    EXPECT_TRUE(test::contains(c.report, "  NWC  - MEASUREMENT CONDITIONALITY                  " +
                                             std::to_string(k.value) + " = " + k.label + "\n"))
        << c.report;
    EXPECT_EQ(c.pb.NWC, k.value);
    // ICOND is just a flag for conditional data: 0 for unconditional and 1 for both matrix and row
    // conditional.
    EXPECT_EQ(c.pb.ICOND, k.value == 0 ? 0 : 1);
  }
}

TEST(STEP0, GeneralizedModelWithSeveralMatricesRunsAsIndscalWithDirections) {
  // The five integers fill columns 1-20 and the 16 blanks skip the two real fields, which puts the
  // number of directions in columns 37-40.
  const Cards c = readCards(deck("T", i4({6, 6, 3}), i4({4, 2, 0, 0, 0}) + std::string(16, ' ') + "   5", ""));
  EXPECT_TRUE(test::contains(
      c.report, "  NWE  - MODEL TYPE                                  4   GENERALIZED EUCLIDEAN (MORIVAN) MODEL   \n"));
  EXPECT_TRUE(test::contains(c.report, "  NDIR - NUMBER OF MORIVAN DIRECTIONS                5\n"));
  // The listing shows the requested model 4, but the run stores model 1 and marks the generalized
  // case with IGEN. Code that looks at NWE alone cannot tell the two apart.
  EXPECT_EQ(c.pb.NWE, 1);
  EXPECT_EQ(c.pb.IGEN, 1);
  // With N = 6 this is LOC[28] + 72 + 36, that is 108 words beyond LOC[28].
  EXPECT_EQ(c.pb.NDIR, 5);
  // The generalized model needs 2 N^2 + 6 N more words.
  EXPECT_EQ(c.pb.NREQ, c.pb.LOC[28] + 2 * 36 + 6 * 6);
}

TEST(STEP0, GeneralizedModelWithOneMatrixBecomesSimpleEuclidean) {
  // The model is listed as requested before the warning replaces it. After the fallback NWE and
  // IGEN are both 0 and no line for the directions is printed.
  const Cards c = readCards(deck("T", i4({6, 6, 1}), i4({4}), ""));
  EXPECT_TRUE(test::contains(c.report, "    4   GENERALIZED EUCLIDEAN (MORIVAN) MODEL"));
  EXPECT_TRUE(test::contains(c.report,
                             "        CAN NOT BE USED WITH ONLY ONE MATRIX.\n"
                             "        ANALYSIS CONTINUES WITH EUCLIDEAN MODEL (NWE=0)\n"));
  EXPECT_FALSE(test::contains(c.report, "NDIR"));
  EXPECT_EQ(c.pb.NWE, 0);
  EXPECT_EQ(c.pb.IGEN, 0);
  EXPECT_TRUE(test::contains(c.screen, " KORVEX WARNING:  INCONSISTENT CONTROL PARAMETERS.\n"));
  EXPECT_TRUE(c.screen.ends_with("\n Hit <RETURN>\n"));
}

TEST(STEP0, AsymmetricModelOnSymmetricSingleMatrixBecomesSimpleAndConditional) {
  // One symmetric matrix, unconditional, with the asymmetric model: two separate contradictions in
  // one deck, which must give two warnings in a fixed order, conditionality first.
  const Cards c = readCards(deck("T", i4({6, 6, 1, 0, 0, 0, 3}), i4({2}), ""));
  const std::string header = "\n KORVEX WARNING:  INCONSISTENT CONTROL PARAMETERS.\n";
  const std::string nwc = "        PROGRAM WILL CONTINUE TREATING THE DATA AS MATRIX CONDITIONAL (NWC=1)\n";
  const std::string asym =
      "        THE ASYMMETRIC MODEL REQUIRES ASYMMETRIC DATA.\n"
      "         THE MODEL HAS BEEN CHANGED AS FOLLOWS\n";
  const std::string nwe0 =
      "  NWE  - MODEL TYPE                                  0   SIMPLE EUCLIDIAN MODEL (DEFAULT)        \n";
  EXPECT_EQ(c.pb.NWC, 1);
  EXPECT_EQ(c.pb.NWE, 0);
  // The line with the requested value stays in the report; the warning that follows tells which
  // value is used instead.
  EXPECT_TRUE(test::contains(c.report, "    0 = UNCONDITIONAL"));
  EXPECT_TRUE(test::contains(c.report, header + nwc + header + asym + nwe0)) << c.report;
  // In the report the two warnings follow each other directly, while on the console each one ends
  // with its own prompt.
  EXPECT_EQ(c.screen, header + nwc + "\n Hit <RETURN>\n" + header + asym + nwe0 + "\n Hit <RETURN>\n");
}

TEST(STEP0, ModelAndConditionalityWarnings) {
  struct Case {
    std::string card1, card2;
    std::string text;  // the warning's lines
    int NWE, NWC;
  };
  // Each row breaks one rule only, so the exact comparison of the console text below also proves
  // that no second warning is given. The last row is nominal data with the continuous process,
  // whose corrected NPS is checked in the test of the ordinal levels.
  const std::vector<Case> cases = {
      {i4({6, 6, 1, 0, 2}), i4({3}),
       "        THE INDIVIDUAL DIFFERENCES ASYMMETRIC MODEL CANNOT BE USED WITH ONLY ONE MATRIX.\n"
       "        ANALYSIS CONTINUES WITH THE ASYMMETRIC MODEL (NWE=2)\n",
       2, 1},
      {i4({6, 6, 2, 0, 0, 0, 2}), "",
       "        ROW CONDITIONAL DATA ARE NOT PERMITTED WITH SYMMETRIC DATA.\n"
       "        THE DATA WILL BE TREATED AS MATRIX CONDITIONAL. (NWC=1)\n",
       0, 1},
      {i4({6, 6, 2, 0, 2, 0, 2}), i4({2}),
       "        ROW CONDITIONAL DATA ARE NOT PERMITTED WITH THE ASYMMETRIC MODELS.\n"
       "        ANALYSIS CONTINUES WITH MATRIX  CONDITIONAL DATA (NWC=1)\n",
       2, 1},
      {i4({6, 6, 1, 0, 2, 0, 3}), i4({2}),
       "        PROGRAM WILL CONTINUE TREATING THE DATA AS MATRIX CONDITIONAL (NWC=1)\n", 2, 1},
      {i4({6, 6, 1, 4, 0, 2}), "", "        THE PROGRAM WILL CONTINUE WITH THE DISCRETE MEASUREMENT PROCESS (NPS=1)\n",
       0, 1},
  };
  const std::string header = "\n KORVEX WARNING:  INCONSISTENT CONTROL PARAMETERS.\n";
  for (const Case& k : cases) {
    const Cards c = readCards(deck("T", k.card1, k.card2, ""));
    EXPECT_EQ(c.IEND, 0);
    EXPECT_TRUE(test::contains(c.report, header + k.text)) << c.report;
    EXPECT_EQ(c.screen, header + k.text + "\n Hit <RETURN>\n");
    EXPECT_EQ(c.pb.NWE, k.NWE);
    EXPECT_EQ(c.pb.NWC, k.NWC);
  }
}

TEST(STEP0, DimensionalityLimits) {
  struct Case {
    int nrow, ns, nwe, ndim, ndmn;
    int NDIM, NDMN, MDIM;
    std::string warning;
  };
  // The limit grows with the number of stimuli: 3 for 5 rows, 5 for 10 and 6 for 20. A blank
  // maximum becomes 2, a blank minimum takes the final maximum, and a minimum above the maximum is
  // lowered to it, as 4 is to 3. Weighted and asymmetric models are raised to at least 2, in the
  // maximum of the second row and the minimum of the sixth. An empty warning means that the text
  // is not checked.
  const std::vector<Case> cases = {
      {5, 1, 0, 6, 0, 3, 3, 3, "        THE MAXIMUM DIMENSIONALITY MAY NOT EXCEED 3\n"},
      {3, 2, 1, 1, 0, 2, 2, 2, "        ONE-DIMENSIONAL WEIGHTED MODELS NOT PERMITTED.\n"},
      {10, 1, 0, 3, 4, 3, 3, 3, ""},
      {10, 1, 0, 3, 0, 3, 3, 3, ""},
      {10, 1, 0, 0, 1, 2, 1, 2, ""},
      {10, 2, 2, 6, 1, 5, 2, 5, ""},
      {20, 1, 0, 9, 2, 6, 2, 6, "        THE MAXIMUM DIMENSIONALITY MAY NOT EXCEED 6\n"},
  };
  for (const Case& k : cases) {
    // Models 2 and up get asymmetric data (NSIM = 2); with symmetric data the model itself would
    // be replaced and the case would test something else.
    const Cards c =
        readCards(deck("T", i4({k.nrow, k.nrow, k.ns, 0, k.nwe >= 2 ? 2 : 0}), i4({k.nwe, k.ndim, k.ndmn}), ""));
    EXPECT_EQ(c.pb.NDIM, k.NDIM) << k.nrow << " " << k.ndim;
    EXPECT_EQ(c.pb.NDMN, k.NDMN) << k.nrow << " " << k.ndim;
    EXPECT_EQ(c.pb.MDIM, k.MDIM);
    EXPECT_EQ(c.pb.MDIM1, k.MDIM + 1);
    EXPECT_EQ(c.pb.MDIM2, k.MDIM * k.MDIM);
    // For example, the last row keeps dimensions 6 down to 2, which makes 6 - 2 + 1 = 5 solutions.
    EXPECT_EQ(c.pb.NSOL, k.NDIM - k.NDMN + 1);
    if (!k.warning.empty()) {
      EXPECT_TRUE(test::contains(c.report, k.warning)) << c.report;
    }
  }
}

TEST(STEP0, RealFieldsWithAndWithoutDecimalPoint) {
  // EPSI in columns 21-28, STMIN in 29-36, CUT in 37-44.
  const std::string card1 = i4({10, 10, 1}) + std::string(24, ' ') + "       5";
  // The 12 columns of card 1 and 24 blanks put the 5 at the end of columns 37-44. Without a
  // decimal point the CUT field takes its last four digits as decimals, so 5 reads as 0.0005; a
  // punched point, as in 0.01, overrides this.
  const Cards a = readCards(deck("T", card1, std::string(20, ' ') + "    0.01", ""));
  EXPECT_EQ(a.pb.CUT, 0.0005);
  EXPECT_EQ(a.pb.EPSI, 0.01f);
  EXPECT_TRUE(test::contains(a.report, "  CUT  - DATA CUTOFF                                 0.0005000\n"));
  // The EPSI field has no implied decimals: a bare 1 is read as 1.0, unlike the 5 in CUT above.
  const Cards b = readCards(deck("T", i4({10, 10, 1}), std::string(20, ' ') + "       1      .1", ""));
  EXPECT_EQ(b.pb.EPSI, 1.0f);
  EXPECT_EQ(b.pb.STMIN, 0.1);
  EXPECT_TRUE(test::contains(b.report,
                             "  EPSI - CONVERGENCE CRITERION               1.0000000 = MINIMUM SSTRESS IMPROVEMENT\n"));
}

TEST(STEP0, RectangularCounts) {
  const Cards c = readCards(deck("T", i4({4, 3, 1, 1, 4}), "", ""));
  // Rows and columns are pooled into one set of 4 + 3 = 7 points, and the cells are counted over
  // the full 7 x 7 square, not over the 4 x 3 data.
  EXPECT_EQ(c.pb.N, 7);
  EXPECT_EQ(c.pb.NCELL, 49);
  EXPECT_EQ(c.pb.NTOT, 49);
  EXPECT_EQ(c.pb.NDMX, 0);  // not ordinal
  EXPECT_TRUE(test::contains(c.report, "    4 = RECTANGULAR-DISSIMILARITY\n"));
  EXPECT_FALSE(test::contains(c.report, "NDMX"));
}

TEST(STEP0, RectangularDataNeedColumnStimuli) {
  // The row count alone would pass the minimum of 3 stimuli. Only the outcome is checked here, not
  // the wording of the message.
  const Cards c = readCards(deck("T", i4({4, 0, 1, 1, 4}), "", ""));
  EXPECT_EQ(c.IEND, 1);
  EXPECT_EQ(c.status, 1);
}

TEST(STEP0, OrdinalLevelsAndPolynomialDegrees) {
  struct Case {
    int ndtyp, nps, ndeg;
    int NDTYP, NPS, NDEG;
    std::string line;
  };
  // Values out of range fall back or are capped: level 9 becomes ordinal (3), degree 0 becomes 1
  // and degree 7 becomes 4. The continuous process is kept for ordinal data but not for nominal
  // data.
  const std::vector<Case> cases = {
      {9, 0, 0, 3, 1, 1, "    3 = ORDINAL \n"},
      {1, 0, 2, 1, 1, 2, "  NDEG - DEGREES IN POLYNOMIAL                       2 = QUADRATIC \n"},
      {2, 0, 3, 2, 1, 3, "    3 = CUBIC     \n"},
      {2, 0, 7, 2, 1, 4, "    4 = QUARTIC   \n"},
      {3, 0, 3, 3, 1, 3, "    1 = DISCRETE (TIE)      \n"},  // no degree line for ordinal data
      {3, 2, 0, 3, 2, 1, "    2 = CONTINUOUS (UNTIE)  \n"},
      {4, 2, 0, 4, 1, 1, "    2 = CONTINUOUS (UNTIE)  \n"},  // nominal: warned back to discrete
  };
  for (const Case& k : cases) {
    const Cards c = readCards(deck("T", i4({6, 6, 2, k.ndtyp, 0, k.nps, 0, k.ndeg}), "", ""));
    EXPECT_EQ(c.pb.NDTYP, k.NDTYP);
    EXPECT_EQ(c.pb.NPS, k.NPS);
    EXPECT_EQ(c.pb.NDEG, k.NDEG);
    // Level 1 is the one level that runs without an intercept.
    EXPECT_EQ(c.pb.INTCPT, k.NDTYP == 1 ? 0 : 1);
    EXPECT_TRUE(test::contains(c.report, k.line)) << c.report;
    // The degree is listed only where a polynomial is fitted, at levels 1 and 2, and only above
    // degree 1. Ordinal data keep the stored degree 3 but do not show it.
    EXPECT_EQ(test::contains(c.report, "NDEG -"), k.NDTYP <= 2 && k.NDEG > 1);
  }
}

TEST(STEP0, InputOutputOptionLabels) {
  // The first nine fields are NDT, NPT, NPH, INDATA, INITX, INITXC, INITW, INITWS and NOULB.
  // Giving the INIT options different values, 1, 2, 3 and 0, makes each label of their common
  // table appear in one listing.
  const Cards c = readCards(deck("T", i4({6, 6, 2}), "", i4({1, 2, 0, 8, 1, 2, 3, 0, 1, 9, 1})));
  EXPECT_TRUE(test::contains(c.report, " DEBUGGING IS TURNED ON\n"));
  EXPECT_TRUE(test::contains(c.report, "    1 = DO PRINT       \n"));
  EXPECT_TRUE(test::contains(c.report, "    2 = DO PLOT        \n"));
  EXPECT_TRUE(test::contains(c.report, "    8 = READ DATA FROM DISK OR TAPE   \n"));
  EXPECT_TRUE(
      test::contains(c.report, " INITX - INITIAL STIMULUS COORDINATES                1 = COMPUTE AND PRINT   \n"));
  EXPECT_TRUE(test::contains(c.report, "    2 = READ AND PRINT      \n"));
  EXPECT_TRUE(test::contains(c.report, "    3 = READ, PRINT AND FIX \n"));
  EXPECT_TRUE(test::contains(c.report, "    1 = MEANS\n"));
  EXPECT_EQ(c.pb.INDATA, 8);
  EXPECT_EQ(c.pb.IDEBUG, 1);
}

// Negative options that would be listed as something the run does not do
// are corrected with a warning before their line, which shows the value used.
TEST(STEP0, NegativeOptionsAreCorrectedWithAWarningAndListedAsUsed) {
  struct Case {
    const char* name;
    std::string card2, card3;
    std::string text;     // the warning's lines
    std::string listing;  // the option's line as listed
    // A pointer to member, so that one loop can check a different field of ParameterBlock for each
    // row.
    int ParameterBlock::*option;
    int used;
  };
  const std::vector<Case> cases = {
      {"MAXIT", i4({0, 0, 0, 0, -5}), "",
       "        THE MAXIMUM NUMBER OF ITERATIONS MAY NOT BE NEGATIVE.\n"
       "        ANALYSIS CONTINUES WITH THE DEFAULT (MAXIT=30)\n",
       "  MAXIT- MAXIMUM NUMBER OF ITERATIONS               30   ITERATIONS (MAXIMUM)\n", &ParameterBlock::MAXIT, 30},
      {"NPH", "", i4({0, 0, -1}),
       "        THE PUNCH OPTION MAY NOT BE NEGATIVE.\n"
       "        NOTHING WILL BE PUNCHED (NPH=0)\n",
       "  NPH  - PUNCH RESULTS                               0 = DO NOT PUNCH                            \n",
       &ParameterBlock::NPH, 0},
      {"INITX", "", i4({0, 0, 0, 0, -3}),
       "        THE INITIAL STIMULUS COORDINATES OPTION MAY NOT BE NEGATIVE.\n"
       "        THE COORDINATES WILL BE COMPUTED (INITX=0)\n",
       " INITX - INITIAL STIMULUS COORDINATES                0 = COMPUTE             \n", &ParameterBlock::INITX, 0},
      {"INITXC", "", i4({0, 0, 0, 0, 0, -2}),
       "        THE INITIAL COLUMN STIMULUS COORDINATES OPTION MAY NOT BE NEGATIVE.\n"
       "        THE COORDINATES WILL BE COMPUTED (INITXC=0)\n",
       " INITXC- INITIAL COLUMN STIMULUS COORDINATES         0 = COMPUTE             \n", &ParameterBlock::INITXC, 0},
      {"INITW", "", i4({0, 0, 0, 0, 0, 0, -1}),
       "        THE INITIAL SUBJECT WEIGHTS OPTION MAY NOT BE NEGATIVE.\n"
       "        THE WEIGHTS WILL BE COMPUTED (INITW=0)\n",
       " INITW - INITIAL SUBJECT WEIGHTS                     0 = COMPUTE             \n", &ParameterBlock::INITW, 0},
      {"INITWS", "", i4({0, 0, 0, 0, 0, 0, 0, -9}),
       "        THE INITIAL STIMULUS WEIGHTS OPTION MAY NOT BE NEGATIVE.\n"
       "        THE WEIGHTS WILL BE COMPUTED (INITWS=0)\n",
       " INITWS- INITIAL STIMULUS WEIGHTS                    0 = COMPUTE             \n", &ParameterBlock::INITWS, 0},
  };
  const std::string header = "\n KORVEX WARNING:  INCONSISTENT CONTROL PARAMETERS.\n";
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const Cards c = readCards(deck("T", i4({6, 6, 2}), k.card2, k.card3));
    EXPECT_EQ(c.IEND, 0);
    // The three parts are searched as one string: the warning must stand directly before the
    // option's line, and that line must already show the corrected value.
    EXPECT_TRUE(test::contains(c.report, header + k.text + k.listing)) << c.report;
    EXPECT_EQ(c.screen, header + k.text + "\n Hit <RETURN>\n");
    EXPECT_EQ(c.pb.*k.option, k.used);
    // Matters most for NPH = -1: the corrected option must leave no punch output.
    EXPECT_EQ(c.punch, "");
  }
}

// The whole run of a deck with a negative MAXIT, NPH and INITX iterates as
// with the defaults, punches nothing and computes its start.
TEST(STEP0, NegativeOptionsRunAsTheValuesListed) {
  const std::string dir = std::string(KORVEX_SOURCE_DIR) + "/tests/data/";
  const test::RunResult neg = test::runDeck(test::readFile(dir + "variants/wsh-i2-negative.dek"));
  const test::RunResult plain = test::runDeck(test::readFile(dir + "decks/wsh-i2.dek"));
  EXPECT_EQ(neg.status, 0);
  // A negative limit taken literally could show up as a negative iteration number in the history,
  // so this is looked for as well as the status.
  EXPECT_FALSE(test::contains(neg.report, "THIS IS ITERATION -"));
  EXPECT_FALSE(neg.exists("NPLT"));
  // From the iteration history on, only the page titles differ.
  auto resultsWithoutTitles = [](const std::string& r) {
    // find gives npos when the heading is absent and substr would throw on it; min turns that into
    // an empty text. The check on the plain report below makes sure that the comparison is made on
    // a real history.
    std::istringstream in(r.substr(std::min(r.size(), r.find(" ITERATION HISTORY"))));
    std::string kept, line;
    while (std::getline(in, line))
      if (!line.starts_with("WISH")) kept += line + "\n";
    return kept;
  };
  EXPECT_TRUE(test::contains(plain.report, " ITERATION HISTORY"));
  EXPECT_EQ(resultsWithoutTitles(neg.report), resultsWithoutTitles(plain.report));
}

// Values above the last entry of their label table run as that entry, as the
// listing says: NPH 3 punches the initial and the derived configurations
// (as 2 does), INITX 4 keeps the configuration read from the deck fixed (as
// 3 does).
TEST(STEP0, ValuesBeyondTheLabelTableRunAsTheirLabelSays) {
  const std::string wish = test::exampleDeck("wish-o32.dek");
  // The arguments are card 3, field 3, which is NPH, and the new value.
  const test::RunResult two = test::runDeck(test::setParameter(wish, 3, 3, 2));
  const test::RunResult three = test::runDeck(test::setParameter(wish, 3, 3, 3));
  EXPECT_TRUE(test::contains(three.report, "3 = PUNCH INITIAL AND DERIVED CONFIGURATIONS"));
  const test::RunResult one = test::runDeck(test::setParameter(wish, 3, 3, 1));
  // Shows that options 1 and 2 really punch different amounts; otherwise the equality of 3 and 2
  // below would not tell which of them 3 follows.
  EXPECT_GT(two.file("NPLT").size(), one.file("NPLT").size());  // the initial configurations too
  EXPECT_EQ(three.file("NPLT"), two.file("NPLT"));

  // A 12 x 3 configuration block read before each of the two solutions.
  std::vector<std::string> lines = test::cards(test::setParameter(test::setParameter(wish, 2, 3, 3), 3, 5, 3));
  // The block starts with its own Fortran format, three reals eight columns wide with three
  // decimals, which the snprintf below has to match.
  std::vector<std::string> block{"(3F8.3)"};
  for (int i = 1; i <= 12; ++i) {
    char row[32];
    // Row 1 is 0.100, -0.450, 0.200 and row 12 is 1.200, 6.700, 0.000. Each row takes 24
    // characters and the terminating null, which fits the buffer of 32.
    std::snprintf(row, sizeof row, "%8.3f%8.3f%8.3f", 0.1 * i, 0.05 * i * i - 0.5, (i % 3) * 0.2);
    block.emplace_back(row);
  }
  // The block goes in ahead of the deck's last card, which has to stay last.
  lines.insert(lines.end() - 1, block.begin(), block.end());
  const std::string fixed3 = test::joinCards(lines);
  lines = test::cards(fixed3);
  // Index 3 is parameter card 3, after the title and cards 1 and 2, and offset 16 is its fifth
  // field, INITX. The two decks thus differ in nothing but 3 against 4.
  lines[3].replace(16, 4, "   4");
  const test::RunResult fix3 = test::runDeck(fixed3), fix4 = test::runDeck(test::joinCards(lines));
  // An assertion, because comparing the reports of two failed runs would prove nothing about the
  // option.
  ASSERT_EQ(fix3.status, 0) << fix3.screen;
  EXPECT_TRUE(test::contains(fix4.report, "4 = READ, PRINT AND FIX"));
  const auto from = [](const std::string& r) { return r.substr(std::min(r.size(), r.find(" ITERATION HISTORY"))); };
  EXPECT_EQ(from(fix4.report), from(fix3.report));
}

TEST(STEP0, BlankAndPositiveIterationLimitsNeedNoWarning) {
  // 0 is what a blank field reads as, so it means the default of 30 and not zero iterations; a
  // positive limit is used as punched, above or below the default.
  for (const auto& [punched, used] : std::vector<std::pair<int, int>>{{0, 30}, {1, 1}, {250, 250}}) {
    const Cards c = readCards(deck("T", i4({6, 6, 2}), i4({0, 0, 0, 0, punched}), ""));
    EXPECT_EQ(c.pb.MAXIT, used);
    EXPECT_EQ(c.screen, "");
  }
}

TEST(STEP0, NoPunchFileWithoutPunching) {
  // The callback writes to PUNCH although NPH is 0, and the text must vanish instead of reaching
  // NPLT.
  const Cards c = readCards(deck("A", i4({6, 6, 2}), "", ""), 1, [] { WRITE(PUNCH, "(' LOST')"); });
  EXPECT_EQ(c.punch, "");
}

TEST(STEP0, OtherNoulbValuesWriteNoLine) {
  // The ninth field is NOULB. Of its values 0 is listed as ULBOUNDS and 1 as MEANS; 5 has no
  // label, so the whole line is left out.
  const Cards c = readCards(deck("T", i4({6, 6, 2}), "", i4({0, 0, 0, 0, 0, 0, 0, 0, 5})));
  EXPECT_FALSE(test::contains(c.report, "NOULB"));
}

TEST(STEP0, PunchFileIsOpenedOnceAndKeptAcrossProblems) {
  const std::string p = deck("A", i4({6, 6, 2}), "", i4({0, 0, 1})) + deck("B", i4({6, 6, 2}), "", i4({0, 0, 2}));
  int k = 0;
  // The callback stands in for the computation and punches one numbered block after each accepted
  // problem. Finding both in NPLT proves that the second call did not start the file afresh.
  const Cards c = readCards(p, 2, [&k] { WRITE(PUNCH, "(' BLOCK',I2)", ++k); });
  EXPECT_TRUE(test::contains(c.report, "    1 = PUNCH DERIVED CONFIGURATION             \n"));
  EXPECT_TRUE(test::contains(c.report, "    2 = PUNCH INITIAL AND DERIVED CONFIGURATIONS\n"));
  EXPECT_EQ(c.IEND, 0);
  EXPECT_EQ(c.punch, " BLOCK 1\n BLOCK 2\n");
}

TEST(STEP0, HugeProblemIsGivenASizeThatTheSizeCheckRefuses) {
  // One matrix has 9999 * 9998 / 2 = 49,985,001 cells and there are 9999 of them, about 5 * 10^11
  // in all, far beyond a 32-bit int. A count that wrapped round could look small enough to be
  // accepted.
  const Cards c = readCards(deck("T", i4({9999, 9999, 9999}), "", ""));
  // STEP0 does not refuse the problem itself: it returns normally and leaves the comparison with
  // MAXSIZ to its caller.
  EXPECT_EQ(c.IEND, 0);
  EXPECT_GT(c.NREQ, MAXSIZ);
}

// The words a problem needs are printed whole: seven-digit fields as
// always, widened only for a larger number; the command line's work area is
// named as the other remedy.
TEST(MemoryMessage, PrintsTheWholeNumberOfWordsAndBothRemedies) {
  struct Case {
    std::int64_t NREQ;
    const char* area;
    const char* option;
  };
  // The sizes sit at the edges: 38001 is padded to seven columns, 9999999 just fills them and
  // 123456789 widens the field. 2147483646 is just below the largest 32-bit int and 2799720012
  // above it. The command line option is never padded.
  const Case cases[] = {
      {38001, "DIMENSION AREA(  38001)\n          DATA MAXSIZ/  38001/\n", "--work-area 38001   (-w 38001)\n"},
      {9999999, "DIMENSION AREA(9999999)\n          DATA MAXSIZ/9999999/\n", "--work-area 9999999   (-w 9999999)\n"},
      {123456789, "DIMENSION AREA(123456789)\n          DATA MAXSIZ/123456789/\n",
       "--work-area 123456789   (-w 123456789)\n"},
      {2147483646, "DIMENSION AREA(2147483646)\n          DATA MAXSIZ/2147483646/\n",
       "--work-area 2147483646   (-w 2147483646)\n"},
      {2799720012, "DIMENSION AREA(2799720012)\n          DATA MAXSIZ/2799720012/\n",
       "--work-area 2799720012   (-w 2799720012)\n"},
  };
  for (const Case& c : cases) {
    test::ReportCapture cap;
    memoryMessage(c.NREQ);
    const std::string report = cap.report();
    EXPECT_EQ(report,
              "\n KORVEX FATAL ERROR:  NOT ENOUGH MEMORY AVAILABLE.\n"
              " *****THE PROBLEM NEEDS " +
                  std::to_string(c.NREQ) + " WORDS (" + std::to_string(4 * c.NREQ) +
                  " BYTES).\n"
                  " *****RECOMPILE PROGRAM SO THAT THE MAIN ROUTINE HAS ITS DIMENSION AND DATA STATEMENTS CHANGED TO "
                  "READ:\n\n          " +
                  std::string(c.area) + "\n *****OR RUN IT WITH A WORK AREA OF THAT SIZE:\n\n          korvex " +
                  c.option + "\n *****RUN ABORTED.\n");
    EXPECT_EQ(cap.screen(), report);
    // A Fortran field too narrow for its number is filled with asterisks, here seven. The
    // message's own markers have five, so this finds only an overflowed field.
    EXPECT_FALSE(test::contains(report, "*******"));
  }
}

// A problem of more than 9,999,999 words, as the run reads it.
TEST(MemoryMessage, LargeProblemOfTheDeckNamesItsSize) {
  // 2000 stimuli give 2000 * 1999 / 2 = 1,999,000 cells in the one symmetric matrix, and this deck
  // takes the size all the way from the cards to the message, instead of handing it to
  // memoryMessage directly.
  const test::RunResult r = test::runDeck("LARGE\n" + i4({2000, 2000, 1, 3, 0, 0, 1, 0, 1}) + "\n\n\n");
  EXPECT_NE(r.status, 0);
  EXPECT_TRUE(test::contains(r.report, "NOT ENOUGH MEMORY AVAILABLE")) << r.report;
  // The closing parenthesis ties the asterisks to the DIMENSION statement, whose number would
  // overflow a field of seven columns.
  EXPECT_FALSE(test::contains(r.report, "*******)")) << r.report;
  EXPECT_TRUE(test::contains(r.report, "          korvex --work-area ")) << r.report;
}

}  // namespace
}  // namespace korvex
