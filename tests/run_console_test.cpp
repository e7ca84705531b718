// The console of a run: which records a quiet run shows, and which pauses
// and reads each use of the console makes.
#include "session/run_console.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korvex {
namespace {

// Keeps what reaches the screen; answers every read with "typed".
struct RecordingConsole final : Console {
  // Lines are copied in call order, because the string_view handed in need not outlive the call,
  // so a test can compare the whole screen with one vector.
  std::vector<std::string> lines;
  // Counting the calls lets a test show that a call never got through to the screen, not just that
  // its answer looked right.
  int reads = 0, clears = 0;
  void writeLine(std::string_view cp437) override { lines.emplace_back(cp437); }
  // This always succeeds, so a false from the console under test must be its own refusal and not
  // one passed on from here.
  bool readLine(std::string& line) override {
    ++reads;
    line = "typed";
    return true;
  }
  void clear() override { ++clears; }
};

// The result is copied before the wrapping console is destroyed, so a line still held back after
// the last write is not in it.
std::vector<std::string> quietScreen(const std::vector<std::string>& written) {
  RecordingConsole screen;
  ConsoleUse use;
  use.quiet = true;
  const auto console = useConsole(screen, use);
  for (const std::string& rec : written) console->writeLine(rec);
  return screen.lines;
}

// The cases fix where a message starts and stops. An indented line is shown only while a message
// is open: in the first case "        THE MODEL CANNOT BE USED." is shown, but the indented
// iteration line after the listing is not. An empty line is shown only when a message begins or
// goes on after it, so the one before " KORVEX END" is dropped.
TEST(QuietConsole, ShowsOnlyWarningsAndFatalErrorsWithTheirLines) {
  struct Case {
    const char* what;
    std::vector<std::string> written, shown;
  };
  const std::vector<Case> cases = {
      {"a warning among listings",
       {"", "", " ITERATION HISTORY", "", " KORVEX WARNING:  INCONSISTENT CONTROL PARAMETERS.",
        "        THE MODEL CANNOT BE USED.", "", " SSTRESS (IN SQUARED DISTANCES) FORMULA 1 IS USED.",
        "      1      0.12345"},
       {"", " KORVEX WARNING:  INCONSISTENT CONTROL PARAMETERS.", "        THE MODEL CANNOT BE USED."}},
      {"the memory message, empty lines inside",
       {"", " KORVEX FATAL ERROR:  NOT ENOUGH MEMORY AVAILABLE.", " *****RECOMPILE PROGRAM", "",
        "          DIMENSION AREA( 543644)", "          DATA MAXSIZ/ 543644/", "", " *****RUN ABORTED.", "",
        " KORVEX END"},
       {"", " KORVEX FATAL ERROR:  NOT ENOUGH MEMORY AVAILABLE.", " *****RECOMPILE PROGRAM", "",
        "          DIMENSION AREA( 543644)", "          DATA MAXSIZ/ 543644/", "", " *****RUN ABORTED."}},
      {"notes and the banner are not warnings",
       {"", "", "", "           KORVEX    *    VERSION 84.1", "", " KORVEX MESSAGE:  MATRIX   1 HAS   3 MISSING",
        "        OBSERVATIONS.", "", " KORVEX END"},
       {}},
      {"two messages in a row",
       {"", " KORVEX WARNING:  ONE", "        REASON", "", " KORVEX FATAL ERROR:  TWO", "        CAUSE"},
       {"", " KORVEX WARNING:  ONE", "        REASON", "", " KORVEX FATAL ERROR:  TWO", "        CAUSE"}},
      {"a message without the empty line before it",
       {" ITERATIONS", " KORVEX WARNING:  THREE", "  INDENTED"},
       {" KORVEX WARNING:  THREE", "  INDENTED"}},
  };
  for (const Case& c : cases) EXPECT_EQ(quietScreen(c.written), c.shown) << c.what;
}

TEST(RunConsole, ACommandLineRunNeverReadsWaitsOrClears) {
  RecordingConsole screen;
  const ConsoleUse use{.keyboard = false, .clears = false, .hitrWaits = false, .plotWaits = false, .quiet = false};
  const auto console = useConsole(screen, use);
  // It starts non-empty so that the check for "" proves a refused read empties the caller's line.
  std::string line = "left";
  EXPECT_FALSE(console->readLine(line));
  EXPECT_EQ(line, "");
  console->clear();
  EXPECT_FALSE(console->waits(Pause::Hitr));
  EXPECT_FALSE(console->waits(Pause::Plot));
  console->writeLine(" SHOWN");
  EXPECT_EQ(screen.reads, 0);
  EXPECT_EQ(screen.clears, 0);
  EXPECT_EQ(screen.lines, std::vector<std::string>{" SHOWN"});
}

// Only plotWaits is changed, so this test also relies on the defaults of ConsoleUse: the keyboard
// is read, the screen is cleared and the Hitr pause waits.
TEST(RunConsole, TheDialogueCanShowThePlotsWithoutWaiting) {
  RecordingConsole screen;
  ConsoleUse use;
  use.plotWaits = false;
  const auto console = useConsole(screen, use);
  EXPECT_TRUE(console->waits(Pause::Hitr));
  EXPECT_FALSE(console->waits(Pause::Plot));
  std::string line;
  EXPECT_TRUE(console->readLine(line));
  EXPECT_EQ(line, "typed");
  console->clear();
  EXPECT_EQ(screen.clears, 1);
}

}  // namespace
}  // namespace korvex
