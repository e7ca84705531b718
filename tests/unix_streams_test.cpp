// The command line as a Unix filter: diagnostics on standard error,
// standard output as the report or the results document, output paths
// checked before the computation, and a results file that never replaces
// a device or a symbolic link.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "tests/support/decks.h"
#include "tests/support/run_deck.h"
#include "tests/support/shell_run.h"

namespace korvex {
namespace {

namespace fs = std::filesystem;
using test::korvexCommand;
using test::quoted;
using test::readFile;
using test::runShell;
using test::TempDir;

const char* const kFatalDeck = "TOO FEW\n   2   2   1\n\n\n";

TEST(Streams, FatalErrorsAndWarningsGoToStandardErrorQuietOrNot) {
  TempDir dir;
  test::writeFile(dir / "bad.dek", kFatalDeck);
  for (const char* quiet : {" -q", ""}) {
    const auto r = runShell(korvexCommand() + quiet + " bad.dek out 2>err.log", dir.path());
    EXPECT_EQ(r.status, 1) << quiet;
    EXPECT_EQ(readFile(dir / "err.log"),
              "korvex: KORVEX FATAL ERROR:  COMPUTATIONS TERMINATED.\n         NUMBER OF STIMULI LESS THAN 3\n")
        << quiet;
    // The screen and the report keep their words.
    EXPECT_NE(r.out.find("\n KORVEX FATAL ERROR:  COMPUTATIONS TERMINATED.\n"), std::string::npos);
    EXPECT_NE(readFile(dir / "out").find(" KORVEX FATAL ERROR:  COMPUTATIONS TERMINATED."), std::string::npos);
  }
}

TEST(Streams, DashAsTheReportOrTheResultsFileIsStandardOutput) {
  TempDir dir;
  test::writeFile(dir / "deck.dek", test::exampleDeck("wish-o32.dek"));
  const auto direct = runShell(korvexCommand() + " -q deck.dek direct.out", dir.path());
  ASSERT_EQ(direct.status, 0);
  const auto report = runShell(korvexCommand() + " deck.dek - 2>screen.txt", dir.path());
  EXPECT_EQ(report.status, 0);
  EXPECT_EQ(report.out, readFile(dir / "direct.out"));
  EXPECT_NE(readFile(dir / "screen.txt").find(" KORVEX END"), std::string::npos);
  EXPECT_EQ(runShell(korvexCommand() + " deck.dek - 2>/dev/null | head -n 3", dir.path()).out,
            runShell("head -n 3 direct.out", dir.path()).out);
  const auto json =
      runShell(korvexCommand() + " --json - deck.dek json.out 2>/dev/null | python3 -m json.tool >/dev/null", dir.path());
  EXPECT_EQ(json.status, 0);
  EXPECT_EQ(runShell(korvexCommand() + " --json - deck.dek - ", dir.path()).status, 2);
  EXPECT_FALSE(fs::exists(dir / "-"));
}

TEST(Streams, AResultsFileThatCannotBeCreatedIsRefusedBeforeTheComputation) {
  TempDir dir;
  test::writeFile(dir / "deck.dek", test::exampleDeck("wish-o32.dek"));
  const auto r = runShell(korvexCommand() + " -q --json no/such/folder/r.json deck.dek out", dir.path());
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("THE RESULTS FILE no/such/folder/r.json CANNOT BE CREATED: No such file or directory."),
            std::string::npos)
      << r.err;
  // No problem was computed.
  EXPECT_EQ(readFile(dir / "out").find("ITERATION"), std::string::npos);
}

TEST(ResultsFileTarget, ALinkIsWrittenThroughKeepingTheTargetsModeAndADeviceStaysADevice) {
  TempDir dir;
  test::writeFile(dir / "deck.dek", test::exampleDeck("wish-o32.dek"));
  test::writeFile(dir / "kept.json", "old\n");
  ASSERT_EQ(::chmod((dir / "kept.json").c_str(), 0640), 0);
  fs::create_symlink("kept.json", dir / "link.json");
  const auto r = runShell(korvexCommand() + " -q --json link.json deck.dek out", dir.path());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(fs::is_symlink(dir / "link.json"));
  EXPECT_NE(readFile(dir / "kept.json").find("\"format\": \"korvex-results\""), std::string::npos);
  struct stat st {};
  ASSERT_EQ(::stat((dir / "kept.json").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);

  // A FIFO is written into, never renamed over.
  ASSERT_EQ(::mkfifo((dir / "pipe.json").c_str(), 0600), 0);
  const auto fifo = runShell("cat pipe.json > from-pipe & " + korvexCommand() + " -q --json pipe.json deck.dek out2; wait",
                             dir.path());
  EXPECT_EQ(fifo.status, 0) << fifo.err;
  EXPECT_TRUE(fs::is_fifo(dir / "pipe.json"));
  EXPECT_EQ(readFile(dir / "from-pipe"), readFile(dir / "kept.json"));

  // /dev/null stays the device (a rename over it would need root, and as
  // root would replace it).
  const auto null = runShell(korvexCommand() + " -q --json /dev/null deck.dek out3", dir.path());
  EXPECT_EQ(null.status, 0) << null.err;
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

}  // namespace
}  // namespace korvex
