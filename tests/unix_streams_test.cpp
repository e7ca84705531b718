// The command line as a Unix filter: diagnostics on standard error,
// standard output as the report or the results document, output paths
// checked before the computation, and a results file that never replaces
// a device or a symbolic link.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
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

  // A device stays the device (renaming over it would replace the node):
  // a null device of the test's own, where the test may make one (root).
  if (::mknod((dir / "null.json").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0) {
    const auto null = runShell(korvexCommand() + " -q --json null.json deck.dek out3", dir.path());
    EXPECT_EQ(null.status, 0) << null.err;
    EXPECT_TRUE(fs::is_character_file(dir / "null.json"));
  }
}

}  // namespace
}  // namespace korvex

namespace korvex {
namespace {

// Each unusable labels file is a usage error naming the file (and the line),
// and leaves every file as it was; no results file is written.
TEST(LabelsFile, AnUnusableFileIsAUsageErrorNamingTheFileAndTheLine) {
  const std::string good = readFile(fs::path(KORVEX_SOURCE_DIR) / "examples" / "wish-o32.labels");
  struct Case {
    const char* what;
    std::string bytes;  // the labels file; empty: the name below as it is
    const char* name;
    const char* message;
  };
  const Case cases[] = {
      {"a folder", "", "folder", "THE LABELS FILE folder IS NOT A REGULAR FILE."},
      {"a device", "", "/dev/zero", "THE LABELS FILE /dev/zero IS NOT A REGULAR FILE."},
      {"binary bytes", std::string("BRAZIL\nCO\x01\xff\x00NGO\n", 14), "names.txt",
       "THE LABELS FILE names.txt, LINE 2, IS NOT TEXT"},
      {"a line of 70000 bytes", "BRAZIL\n" + std::string(70000, 'x') + "\n", "names.txt",
       "THE LABELS FILE names.txt, LINE 2, IS LONGER THAN 65536 BYTES."},
      {"too few names", "BRAZIL\nCONGO\n", "names.txt",
       "THE LABELS FILE names.txt, LINE 3: 2 STIMULUS NAMES FOR 12 STIMULI"},
      {"too many names", good + "ATLANTIS\n", "names.txt",
       "THE LABELS FILE names.txt, LINE 13: 13 STIMULUS NAMES FOR 12 STIMULI"},
      {"too many subjects", good + "--\nONE\nTWO\n", "names.txt",
       "THE LABELS FILE names.txt, LINE 15: 2 SUBJECT NAMES FOR 1 MATRICES"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    test::writeFile(dir / "deck.dek", test::exampleDeck("wish-o32.dek"));
    fs::create_directory(dir / "folder");
    if (!c.bytes.empty()) test::writeFile(dir / c.name, c.bytes);
    const auto r =
        runShell(korvexCommand() + " -q --json r.json --labels " + quoted(c.name) + " deck.dek out", dir.path());
    EXPECT_EQ(r.status, 2) << r.out << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(dir / "r.json"));
    if (!c.bytes.empty()) {
      EXPECT_EQ(readFile(dir / c.name), c.bytes);
    }
    EXPECT_EQ(readFile(dir / "deck.dek"), test::exampleDeck("wish-o32.dek"));
  }
}

// The report, NPLT and CPLOT.DAT are never written over the labels file,
// under any of its names.
TEST(LabelsFile, NoOutputIsWrittenOverIt) {
  const std::string labels = readFile(fs::path(KORVEX_SOURCE_DIR) / "examples" / "wish-o32.labels");
  // The example asks for NPLT and CPLOT.DAT (NPH 1) in a variant of its third card.
  std::string deck = test::exampleDeck("wish-o32.dek");
  struct Case {
    const char* what;
    const char* link;    // a symbolic link to the labels file, made first
    const char* report;  // the report named on the command line
    int status;
    const char* message;
  };
  const Case cases[] = {
      {"the report is the labels file", "", "names.txt", 1, "IS THE LABELS FILE names.txt."},
      {"the report is a link to it", "link.out", "link.out", 1, "IS THE LABELS FILE names.txt."},
      {"NPLT is a link to it", "NPLT", "out", 1, "THE PUNCH FILE NPLT IS THE LABELS FILE names.txt;"},
      // The plot data are given up with a warning; the run goes on.
      {"CPLOT.DAT is a link to it", "CPLOT.DAT", "out", 0, "CPLOT.DAT IS NOT WRITTEN."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    test::writeFile(dir / "deck.dek", test::setParameter(deck, 3, 3, 1));
    test::writeFile(dir / "names.txt", labels);
    if (*c.link != '\0') fs::create_symlink("names.txt", dir / c.link);
    const auto r = runShell(korvexCommand() + " -q --json r.json --labels names.txt deck.dek " + c.report, dir.path());
    EXPECT_EQ(r.status, c.status);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.out << r.err;
    EXPECT_EQ(readFile(dir / "names.txt"), labels);
  }
}

}  // namespace
}  // namespace korvex
