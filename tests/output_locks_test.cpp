// Runs in one folder share NPLT and CPLOT.DAT: each run locks the ones it
// writes (an advisory lock on the file itself), and a second run that
// would write the same file is refused with a fatal error naming it,
// before it computes, instead of silently replacing the first run's file.
// --punch and --plot-data name other files, checked as the default names
// are.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/run_deck.h"
#include "tests/support/shell_run.h"

namespace korvex {
namespace {

namespace fs = std::filesystem;
using test::korvexCommand;
using test::readFile;
using test::runShell;
using test::TempDir;

// A deck with NPH 1: NPLT and CPLOT.DAT.
const char* const kPunchDeck = "tests/data/variants/brk-o32-punch.dek";

std::string punchDeck() { return readFile(fs::path(KORVEX_SOURCE_DIR) / kPunchDeck); }

// The files of the deck run alone in a folder of its own.
struct Alone {
  std::string nplt, cplot;
};
Alone runAlone() {
  TempDir dir;
  test::writeFile(dir / "deck.dek", punchDeck());
  const auto r = runShell(korvexCommand() + " -q deck.dek r.out", dir.path());
  EXPECT_EQ(r.status, 0) << r.err;
  return {readFile(dir / "NPLT"), readFile(dir / "CPLOT.DAT")};
}

// Run one reads its deck from a FIFO and is held inside its first problem,
// after its parameter cards (so it holds its files) and before the data
// end; run two runs the whole deck meanwhile; then run one gets the rest.
TEST(OutputLocks, ASecondRunInTheFolderIsRefusedAndNoFileIsLost) {
  const Alone alone = runAlone();
  ASSERT_FALSE(alone.nplt.empty());
  ASSERT_FALSE(alone.cplot.empty());
  struct Case {
    const char* one;      // options of run one
    const char* two;      // options of run two
    const char* refused;  // the file run two is refused
  };
  const Case cases[] = {
      {"", "", "NPLT"},
      {"--punch one.nplt", "--punch two.nplt", "CPLOT.DAT"},
      {"--plot-data one.cplot", "--plot-data two.cplot", "NPLT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.refused + std::string(" ") + c.one);
    TempDir dir;
    test::writeFile(dir / "deck.dek", punchDeck());
    const std::string korvex = korvexCommand();
    const std::string held = c.refused;
    const std::string script =
        "mkfifo pipe || exit 1; (" + korvex + " -q " + c.one + " pipe one.out 2>one.err; echo $? >one.status) & "
        "exec 3>pipe; head -n 10 deck.dek >&3; "
        // Until run one holds the file: its lock shows in /proc/locks (asked
        // without taking the lock, which could refuse run one itself).
        "i=0; until [ -e " + held + " ] && grep -q \":$(stat -c %i " + held + ") \" /proc/locks || [ $i -ge 3000 ]; "
        "do i=$((i+1)); sleep 0.01; done; "
        + korvex + " -q " + c.two + " deck.dek two.out 2>two.err; echo $? >two.status; "
        "tail -n +11 deck.dek >&3; exec 3>&-; wait";
    const auto r = runShell(script, dir.path());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(readFile(dir / "one.status"), "0\n") << readFile(dir / "one.err");
    EXPECT_EQ(readFile(dir / "two.status"), "1\n");
    const std::string message = "korvex: KORVEX FATAL ERROR:  COMPUTATIONS TERMINATED.\n";
    const std::string what = held == "NPLT" ? "PUNCH FILE NPLT" : "PLOT-DATA FILE CPLOT.DAT";
    EXPECT_EQ(readFile(dir / "two.err"), message + "        THE " + what +
                                             " IS IN USE BY ANOTHER RUN IN THIS FOLDER;\n"
                                             "        IT IS LEFT AS THAT RUN WRITES IT. RUN ONE AT A TIME, OR NAME "
                                             "ANOTHER FILE.\n");
    EXPECT_NE(readFile(dir / "two.out").find("IS IN USE BY ANOTHER RUN"), std::string::npos);
    // Run one's files are whole: the bytes of the deck run alone.
    const std::string onePunch = std::string(c.one).find("--punch") == 0 ? "one.nplt" : "NPLT";
    const std::string onePlot = std::string(c.one).find("--plot-data") == 0 ? "one.cplot" : "CPLOT.DAT";
    EXPECT_TRUE(readFile(dir / onePunch) == alone.nplt);
    EXPECT_TRUE(readFile(dir / onePlot) == alone.cplot);
  }
}

// A run refused the plot-data file leaves it as the run holding it has it.
TEST(OutputLocks, ARunRefusedThePlotDataFileKeepsIt) {
  TempDir dir;
  test::writeFile(dir / "deck.dek", punchDeck());
  test::writeFile(dir / "CPLOT.DAT", "held\n");
  const auto r = runShell("flock CPLOT.DAT " + korvexCommand() + " -q --punch p.out deck.dek r.out", dir.path());
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_NE(r.err.find("THE PLOT-DATA FILE CPLOT.DAT IS IN USE BY ANOTHER RUN"), std::string::npos) << r.err;
  EXPECT_EQ(readFile(dir / "CPLOT.DAT"), "held\n");
}

// The plot-data file is taken (created) with the punch file; a run that
// ends before its first solution removes the one it made and never wrote,
// and keeps one that was there before.
TEST(OutputLocks, APlotDataFileTakenButNeverWrittenIsNotLeftBehind) {
  TempDir dir;
  const std::string deck = punchDeck();
  test::writeFile(dir / "cut.dek", deck.substr(0, deck.find("\n 15 10 12")));
  const auto r = runShell(korvexCommand() + " -q cut.dek r.out", dir.path());
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_FALSE(fs::exists(dir / "CPLOT.DAT"));
  test::writeFile(dir / "CPLOT.DAT", "earlier\n");
  EXPECT_EQ(runShell(korvexCommand() + " -q cut.dek r.out", dir.path()).status, 1);
  EXPECT_EQ(readFile(dir / "CPLOT.DAT"), "earlier\n");
}

TEST(OutputLocks, PunchAndPlotDataGoWhereTheyAreNamed) {
  const Alone alone = runAlone();
  TempDir dir;
  test::writeFile(dir / "deck.dek", punchDeck());
  fs::create_directory(dir / "sub");
  const auto r = runShell(korvexCommand() + " -q --punch sub/p.nplt --plot-data 'sub/c plot' deck.dek r.out", dir.path());
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(readFile(dir / "sub/p.nplt") == alone.nplt);
  EXPECT_TRUE(readFile(dir / "sub/c plot") == alone.cplot);
  EXPECT_FALSE(fs::exists(dir / "NPLT"));
  EXPECT_FALSE(fs::exists(dir / "CPLOT.DAT"));
}

// The named files are checked as NPLT and CPLOT.DAT are: never the deck,
// the report, the labels file or a data file.
TEST(OutputLocks, NamedFilesThatAreInputsOrTheReportAreRefused) {
  const std::string deck = punchDeck();
  struct Case {
    const char* options;
    int status;
    const char* message;
  };
  const Case cases[] = {
      {"--punch deck.dek", 1, "THE PUNCH FILE deck.dek IS THE INPUT OR THE OUTPUT FILE; IT IS NOT OVERWRITTEN."},
      {"--punch r.out", 1, "THE PUNCH FILE r.out IS THE INPUT OR THE OUTPUT FILE; IT IS NOT OVERWRITTEN."},
      {"--punch fort.8", 1, "THE PUNCH FILE fort.8 IS THE DATA FILE fort.8; IT IS NOT OVERWRITTEN."},
      {"--punch names --json r.json --labels names", 1,
       "THE PUNCH FILE names IS THE LABELS FILE names; IT IS NOT OVERWRITTEN."},
      {"--plot-data deck.dek", 0, "THE PLOT-DATA FILE deck.dek IS NOT WRITTEN."},
      {"--plot-data fort.8", 0, "THE PLOT-DATA FILE fort.8 IS NOT WRITTEN."},
      {"--plot-data ./NPLT", 0, "THE PLOT-DATA FILE ./NPLT IS NOT WRITTEN."},
      {"--json p.nplt --punch p.nplt", 1, "THE RESULTS FILE p.nplt IS THE FILE p.nplt OF THE RUN."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    TempDir dir;
    test::writeFile(dir / "deck.dek", deck);
    test::writeFile(dir / "fort.8", "data\n");
    test::writeFile(dir / "names", "a\n");
    test::writeFile(dir / "r.out", "old report\n");
    const auto r = runShell(korvexCommand() + " " + c.options + " deck.dek r.out", dir.path());
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
    EXPECT_TRUE(readFile(dir / "deck.dek") == deck);
    EXPECT_EQ(readFile(dir / "fort.8"), "data\n");
    EXPECT_EQ(readFile(dir / "names"), "a\n");
  }
}

TEST(OutputLocks, AnEmptyOrStandardOutputNameIsAUsageError) {
  TempDir dir;
  for (const char* options : {"--punch ''", "--plot-data ''", "--punch -", "--plot-data -"}) {
    const auto r = runShell(korvexCommand() + " " + options + " deck.dek", dir.path());
    EXPECT_EQ(r.status, 2) << options;
    EXPECT_EQ(r.err.rfind("korvex: --", 0), 0u) << r.err;
  }
}

}  // namespace
}  // namespace korvex
