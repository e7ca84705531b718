// Whole runs of the real executable in a fresh folder, each set up so that a
// careless program would lose or damage a file, or fail without saying so:
// full disks, output files that are other names of data files, a reader of
// the screen that goes away, decks without an end or with old line ends,
// control bytes in a bad field, and the stops of the numerical kernels.
// Every case must end with a message, the right exit status, and every file
// the user placed in the folder as it was.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/support/decks.h"
#include "tests/support/run_deck.h"

namespace korvex::test {
namespace {

namespace fs = std::filesystem;

std::string deckText(const std::string& relative) { return readFile(fs::path(KORVEX_SOURCE_DIR) / relative); }

// A folder of its own for one run, with files and symbolic links put there
// beforehand, and the run of the executable with piped answers.
class Folder {
 public:
  Folder() {
    std::string pattern = (fs::temp_directory_path() / "korvex-safety-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a temporary folder");
    dir_ = pattern;
  }
  ~Folder() {
    std::error_code ec;
    if (std::getenv("KORVEX_KEEP_RUNS") == nullptr) fs::remove_all(dir_, ec);
  }
  void put(const std::string& name, const std::string& bytes) {
    writeFile(dir_ / name, bytes);
    placed_[name] = bytes;
  }
  void link(const std::string& name, const std::string& target) { fs::create_symlink(target, dir_ / name); }
  std::string file(const std::string& name) const { return readFile(dir_ / name); }
  bool exists(const std::string& name) const { return fs::exists(dir_ / name); }

  // Runs `korvex` with the answers on its input; `pipe` is a shell command
  // that the screen goes through (empty: the screen goes to a file).
  // `input` names a file to read the answers from instead (e.g. a device).
  void run(const std::string& answers, const std::string& pipe = "", const std::string& input = ".answers") {
    const char* exe = std::getenv("KORVEX_EXE");
    ASSERT_NE(exe, nullptr) << "KORVEX_EXE is not set";
    writeFile(dir_ / ".answers", answers);
    const std::string body = "'" + fs::absolute(exe).string() + "' <" + input +
                             (pipe.empty() ? " >.screen" : " | " + pipe + " >.screen") +
                             "; echo ${PIPESTATUS[0]} >.status";
    const std::string cmd = "cd '" + dir_.string() + "' && bash -c '" + escape(body) + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    screen = readFile(dir_ / ".screen");
    status = std::stoi(readFile(dir_ / ".status"));
    for (const char* f : {".answers", ".screen", ".status"}) fs::remove(dir_ / f);
  }

  // Every file put in the folder still holds what was put there.
  void expectPlacedFilesKept() const {
    for (const auto& [name, bytes] : placed_) EXPECT_EQ(file(name), bytes) << name << " was changed";
  }

  std::string screen;
  int status = -1;

 private:
  static std::string escape(const std::string& s) {
    std::string out;
    for (const char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out;
  }
  fs::path dir_;
  std::map<std::string, std::string> placed_;
};

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The first five cards of a one-problem deck (title, parameters, format)
// with the data unit set to `unit`, and the rest (the matrices) for fort.N.
struct SplitDeck {
  std::string deck, data;
};
SplitDeck dataOnUnit(const std::string& deck, int unit) {
  const std::vector<std::string> c = cards(setParameter(deck, 3, 4, unit));
  const std::vector<std::string> head(c.begin(), c.begin() + 5);
  std::vector<std::string> rest(c.begin() + 5, c.end());
  if (!rest.empty() && rest.back() == "END") rest.pop_back();
  return {joinCards(head) + "END\n", joinCards(rest)};
}

// The report of a run under ordinary conditions, to compare with.
std::string ordinaryReport(const std::string& deck) {
  Folder f;
  f.put("deck.dek", deck);
  f.run("deck.dek\nout.txt\n");
  EXPECT_EQ(f.status, 0);
  return f.file("out.txt");
}

const char kFatal[] = " KORVEX FATAL ERROR:  COMPUTATIONS TERMINATED.";

// --- Files are never lost or damaged --------------------------------------

TEST(WriteFailures, AReportOnAFullDeviceEndsTheRunNamingTheFileAndTheReason) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  Folder f;
  f.put("deck.dek", deckText("examples/helm-w32.dek"));
  f.link("full.out", "/dev/full");
  f.run("deck.dek\nfull.out\n");
  EXPECT_EQ(f.status, 1);
  EXPECT_TRUE(has(f.screen, kFatal));
  EXPECT_TRUE(has(f.screen, "THE FILE full.out CANNOT BE WRITTEN: NO SPACE LEFT ON DEVICE.")) << f.screen;
  EXPECT_FALSE(has(f.screen, " KORVEX END"));
  f.expectPlacedFilesKept();
}

TEST(WriteFailures, AShortReportOnAFullDeviceIsSeenAtTheEnd) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  Folder f;
  f.put("deck.dek", "END\n");
  f.link("full.out", "/dev/full");
  f.run("deck.dek\nfull.out\n");
  EXPECT_EQ(f.status, 1);
  EXPECT_TRUE(has(f.screen, "THE FILE full.out CANNOT BE WRITTEN: NO SPACE LEFT ON DEVICE.")) << f.screen;
  EXPECT_FALSE(has(f.screen, " KORVEX END"));
}

TEST(WriteFailures, PunchAndPlotFilesOnAFullDeviceEndTheRun) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  for (const char* name : {"NPLT", "CPLOT.DAT"}) {
    Folder f;
    f.put("deck.dek", setParameter(deckText("tests/data/decks/ekm-o32.dek"), 3, 3, 1));  // NPH = 1
    f.link(name, "/dev/full");
    f.run("deck.dek\nout.txt\n");
    EXPECT_EQ(f.status, 1) << name;
    EXPECT_TRUE(has(f.screen, "THE FILE " + std::string(name) + " CANNOT BE WRITTEN: NO SPACE LEFT ON DEVICE."))
        << name << "\n"
        << f.screen;
    EXPECT_TRUE(has(f.file("out.txt"), "THE FILE " + std::string(name) + " CANNOT BE WRITTEN")) << name;
  }
}

TEST(OutputFileChecks, APunchFileThatIsTheDataFileOfTheDeckIsRefused) {
  const SplitDeck d = dataOnUnit(setParameter(deckText("tests/data/decks/ekm-o32.dek"), 3, 3, 1), 5);
  Folder f;
  f.put("deck.dek", d.deck);
  f.put("fort.5", d.data);
  f.link("NPLT", "fort.5");
  f.run("deck.dek\nout.txt\n");
  EXPECT_EQ(f.status, 1);
  EXPECT_TRUE(has(f.screen, "THE PUNCH FILE NPLT IS THE DATA FILE fort.5; IT IS NOT OVERWRITTEN.")) << f.screen;
  EXPECT_TRUE(has(f.file("out.txt"), "THE PUNCH FILE NPLT IS THE DATA FILE fort.5"));
  f.expectPlacedFilesKept();
}

TEST(OutputFileChecks, APlotFileThatIsADataFileOfAnyProblemIsNotWritten) {
  // fort.9 is read by no problem of this deck, but a later one might.
  Folder f;
  f.put("deck.dek", setParameter(deckText("tests/data/decks/ekm-o32.dek"), 3, 3, 1));
  f.put("fort.9", "DATA OF ANOTHER PROBLEM\n");
  f.link("CPLOT.DAT", "fort.9");
  f.run("deck.dek\nout.txt\n");
  EXPECT_EQ(f.status, 0);
  EXPECT_TRUE(has(f.file("out.txt"), "THE PLOT-DATA FILE CPLOT.DAT IS NOT WRITTEN."));
  f.expectPlacedFilesKept();
}

TEST(OutputFileChecks, AReportThatIsTheDataFileOfTheDeckSaysSo) {
  const SplitDeck d = dataOnUnit(deckText("tests/data/decks/ekm-o32.dek"), 7);
  Folder f;
  f.put("deck.dek", d.deck);
  f.run("deck.dek\nfort.7\n");  // fort.7 does not exist yet: it becomes the report
  EXPECT_EQ(f.status, 1);
  EXPECT_TRUE(has(f.screen, "THE DATA FILE IS THE OUTPUT FILE fort.7 OF THIS RUN; IT HOLDS NO DATA.")) << f.screen;
  EXPECT_FALSE(has(f.screen, "THE FILE IS EMPTY"));
}

TEST(Replies, AReplyLongerThanAnyBufferIsTakenWhole) {
  // Cut to 4096 characters, the name would be "./././...", the folder itself.
  std::string name;
  while (name.size() < 4096) name += "./";
  name += "report.txt";
  Folder f;
  f.put("deck.dek", "END\n");
  f.run("deck.dek\n" + name + "\n");
  EXPECT_EQ(f.status, 1);
  EXPECT_TRUE(has(f.screen, "THE OUTPUT FILE " + name + " CANNOT BE CREATED: File name too long."))
      << f.screen.substr(0, 400);
  f.expectPlacedFilesKept();
}

TEST(Replies, AnEndlessReplyNamesNoFileAndEndsTheRun) {
  if (!fs::exists("/dev/zero")) GTEST_SKIP() << "no /dev/zero";
  Folder f;
  f.put("deck.dek", "END\n");
  f.run("", "", "/dev/zero");
  EXPECT_EQ(f.status, 1);
  EXPECT_TRUE(has(f.screen, " not found!"));
  f.expectPlacedFilesKept();
}

TEST(Replies, ANameWithANulByteIsNotTakenForTheNameBeforeIt) {
  Folder f;
  f.put("deck.dek", "END\n");
  f.run(std::string("deck.dek\0.txt\nout.txt\n", 22));
  EXPECT_EQ(f.status, 1);
  EXPECT_TRUE(has(f.screen, " not found!"));
  EXPECT_TRUE(has(f.screen, " File  deck.dek<00>.txt not found!")) << "the NUL byte is shown visibly";
  EXPECT_FALSE(has(f.screen, std::string(1, '\0')));
  EXPECT_FALSE(f.exists("out.txt"));
}

TEST(ClosedScreen, AScreenReaderThatGoesAwayLeavesACompleteReport) {
  const std::string deck = deckText("examples/helm-w32.dek");
  Folder f;
  f.put("deck.dek", deck);
  f.run("deck.dek\nout.txt\n", "head -1");
  EXPECT_EQ(f.status, 0);
  EXPECT_EQ(f.file("out.txt"), ordinaryReport(deck));
}

// --- Failures are never silent or misleading ------------------------------

TEST(KernelStops, TieBlockOverflowIsOnTheScreenAndNamesTheNdmxNeeded) {
  // Ordinal data with room for one tie block only.
  Folder f;
  f.put("deck.dek", setParameter(deckText("tests/data/decks/ekm-o32.dek"), 1, 9, 3));
  f.run("deck.dek\nout.txt\n");
  EXPECT_EQ(f.status, 1);
  for (const std::string& text : {f.screen, f.file("out.txt")}) {
    EXPECT_TRUE(has(text, " KORVEX FATAL ERROR:    COMPUTATIONS TERMINATED"));
    EXPECT_TRUE(has(text, "MAXIMUM NUMBER OF TIE-BLOCKS EXCEEDS     3"));
    EXPECT_TRUE(has(text, "THE TIED DATA NEED NDMX OF AT LEAST ")) << text;
  }
}

TEST(LineEnds, CarriageReturnsAloneEndLinesAsLineFeedsDo) {
  const std::string deck = deckText("examples/helm-w32.dek");
  std::string cr = deck, crlf;
  for (char& c : cr)
    if (c == '\n') c = '\r';
  for (const char c : deck) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  const std::string expected = ordinaryReport(deck);
  for (const std::string& variant : {cr, crlf}) {
    Folder f;
    f.put("deck.dek", variant);
    f.run("deck.dek\nout.txt\n");
    EXPECT_EQ(f.status, 0);
    EXPECT_EQ(f.file("out.txt"), expected);
  }
}

TEST(BoundedInput, ALineLongerThanTheLimitIsRefusedNamingItsLine) {
  const std::vector<std::string> c = cards(deckText("tests/data/decks/ekm-o32.dek"));
  std::vector<std::string> changed = c;
  changed.at(2) += std::string(70000, ' ');  // parameter card 2
  Folder f;
  f.put("deck.dek", joinCards(changed));
  f.run("deck.dek\nout.txt\n");
  EXPECT_EQ(f.status, 1);
  EXPECT_TRUE(has(f.screen, "CANNOT READ PARAMETER CARD 2: FILE deck.dek, LINE 3.")) << f.screen;
  EXPECT_TRUE(has(f.screen, "THE LINE IS LONGER THAN 65536 CHARACTERS; IT IS NOT READ."));
  f.expectPlacedFilesKept();
}

// Decks that give no whole line: an endless one (read whole, it would never
// end, so the run must stop at its first line) and one whose reads the system
// refuses with EIO (the process's own memory from its start, as a damaged
// medium refuses a read). Either is a fatal error, never a normal end.
TEST(BoundedInput, ADeckWithoutAReadableLineEndsQuicklyWithAFatalError) {
  struct Case {
    const char* deck;
    const char* reason;
  };
  for (const Case& c : {Case{"/dev/zero", "THE LINE IS LONGER THAN 65536 CHARACTERS"},
                        Case{"/proc/self/mem", "THE FILE CANNOT BE READ: INPUT/OUTPUT ERROR."}}) {
    if (!fs::exists(c.deck)) continue;
    Folder f;
    f.run(std::string(c.deck) + "\nout.txt\n");
    EXPECT_EQ(f.status, 1) << c.deck;
    EXPECT_TRUE(has(f.screen, "CANNOT READ THE TITLE CARD: FILE " + std::string(c.deck) + ", LINE 1.")) << f.screen;
    EXPECT_TRUE(has(f.screen, c.reason)) << f.screen;
    EXPECT_FALSE(has(f.screen, " KORVEX END")) << c.deck;
  }
}

TEST(BadFields, ControlBytesOfABadFieldAreShownVisibly) {
  std::vector<std::string> c = cards(deckText("tests/data/decks/ekm-o32.dek"));
  c.at(1).replace(0, 4, " \x1b[2J");  // NROW: an escape sequence that clears a terminal
  Folder f;
  f.put("deck.dek", joinCards(c));
  f.run("deck.dek\nout.txt\n");
  EXPECT_EQ(f.status, 1);
  EXPECT_TRUE(has(f.screen, "FOUND ' <1B>[2': EXPECTED AN INTEGER.")) << f.screen;
  EXPECT_FALSE(has(f.screen, "\x1b"));
  EXPECT_FALSE(has(f.file("out.txt"), "\x1b"));
}

}  // namespace
}  // namespace korvex::test
