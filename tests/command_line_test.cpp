// The command line: the parser in this process, and whole runs of the
// executable (KORVEX_EXE) in fresh folders through the shell.
#include "run/command_line.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/units.h"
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
using test::writeFile;

// The parser takes its output streams as arguments, so a test can see which of the two a message
// went to without touching the process's own streams.
struct Parsed {
  CommandLine cl;
  std::string out, err;
};

// Runs the parser in this process on the given arguments; "korvex" is put in front because argv[0]
// is the program's name. The array has no closing null pointer, so the count passed along is its
// only bound.
Parsed parse(std::vector<std::string> args) {
  args.insert(args.begin(), "korvex");
  std::vector<const char*> argv;
  // The pointers are taken only after the insert, which moves the strings, and args must stay
  // unchanged until the parser returns, as argv points into it.
  for (const std::string& a : args) argv.push_back(a.c_str());
  std::ostringstream out, err;
  Parsed p;
  p.cl = parseCommandLine(static_cast<int>(argv.size()), argv.data(), out, err);
  p.out = out.str();
  p.err = err.str();
  return p;
}

// Counts newline characters, so text after the last newline adds nothing: "a\nb" gives 1 and
// "a\nb\n" gives 2.
int lineCount(const std::string& s) {
  int n = 0;
  for (char c : s) n += c == '\n';
  return n;
}

// Each option here asks for something other than its default, so an option that was accepted but
// dropped would show in the request.
TEST(CommandLine, NamesAndOptionsMakeTheRequest) {
  const Parsed p = parse({"-q", "-w", "4000000", "--report-encoding", "utf-8", "study.dek", "study.out"});
  ASSERT_EQ(p.cl.mode, CommandLine::Mode::Run);
  EXPECT_EQ(p.cl.request.deck, "study.dek");
  EXPECT_EQ(p.cl.request.report, "study.out");
  EXPECT_EQ(p.cl.request.workArea, 4000000);
  EXPECT_TRUE(p.cl.request.quiet);
  EXPECT_TRUE(p.cl.request.utf8Report);
  EXPECT_EQ(p.out + p.err, "");
}

// A lone "-" must be taken as the deck's name and not as a broken option. The second parse covers
// the --name=value spelling, and that naming cp437 outright is the same as leaving the encoding
// out.
TEST(CommandLine, DefaultsAreTheDialoguesOnes) {
  const Parsed p = parse({"-"});
  ASSERT_EQ(p.cl.mode, CommandLine::Mode::Run);
  EXPECT_EQ(p.cl.request.deck, "-");
  EXPECT_EQ(p.cl.request.report, "KORVEX.OUT");
  EXPECT_EQ(p.cl.request.workArea, MAXSIZ);
  EXPECT_FALSE(p.cl.request.quiet);
  EXPECT_FALSE(p.cl.request.utf8Report);
  const Parsed longForms = parse({"--quiet", "--work-area=50000", "--report-encoding=cp437", "d.dek"});
  EXPECT_TRUE(longForms.cl.request.quiet);
  EXPECT_EQ(longForms.cl.request.workArea, 50000);
  EXPECT_FALSE(longForms.cl.request.utf8Report);
}

// Without a deck this option keeps the dialogue and only turns its plot pauses off; with a deck
// the mode is Run, so the option does not force the dialogue.
TEST(CommandLine, NoPlotPauseAloneHoldsTheDialogueWithoutPlotPauses) {
  const Parsed alone = parse({"--no-plot-pause"});
  EXPECT_EQ(alone.cl.mode, CommandLine::Mode::Dialogue);
  EXPECT_FALSE(alone.cl.plotPause);
  const Parsed withDeck = parse({"--no-plot-pause", "d.dek"});
  EXPECT_EQ(withDeck.cl.mode, CommandLine::Mode::Run);
}

TEST(CommandLine, HelpAndVersionEndWithStatusZero) {
  const Parsed help = parse({"--help"});
  EXPECT_EQ(help.cl.mode, CommandLine::Mode::Exit);
  EXPECT_EQ(help.cl.status, 0);
  EXPECT_EQ(help.err, "");
  // Only the pieces a user relies on are looked for, so the wording between them can change
  // freely; a new exit status or renamed option needs an entry here.
  for (const char* text : {"Usage: korvex [OPTIONS] DECK [REPORT]\n", "-h,--help", "--version", "-w,--work-area",
                           "-q,--quiet", "--report-encoding", "--no-plot-pause", "Exit status:", "  0  normal end",
                           "  1  a fatal error", "  2  a usage error", "Example:"})
    EXPECT_NE(help.out.find(text), std::string::npos) << text;
  EXPECT_EQ(parse({"-h"}).out, help.out);
  // Each line of the help must fit a terminal of 80 columns; getline drops the newline, so it is
  // not counted.
  std::istringstream lines(help.out);
  for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 80u) << line;

  const Parsed version = parse({"--version"});
  EXPECT_EQ(version.cl.mode, CommandLine::Mode::Exit);
  EXPECT_EQ(version.cl.status, 0);
  // The work area is built from MAXSIZ, so a change of that constant needs no change here, whereas
  // a new version number does.
  EXPECT_EQ(version.out, "korvex 84.1\ndefault work area " + std::to_string(MAXSIZ) + " words\n");
}

// A usage error must leave standard output empty, end with status 2 and put exactly two lines on
// standard error: the message, then the usage line.
TEST(CommandLine, UsageErrorsAreOneLineAndTheUsageLine) {
  // The cases cover an unknown option, options with no deck, a third name, a missing value, an
  // unknown encoding, empty names, and the dialogue's option joined with one that needs a deck.
  // Work areas must be positive whole numbers: "4e6" must not pass as 4, and the twenty-digit
  // value is beyond 64 bits.
  const std::vector<std::vector<std::string>> cases = {
      {"--no-such-option"},
      {"-q"},
      {"-w", "100"},
      {"d.dek", "r.out", "third"},
      {"-w", "0", "d.dek"},
      {"-w", "-5", "d.dek"},
      {"-w", "lots", "d.dek"},
      {"-w", "4e6", "d.dek"},
      {"-w", "99999999999999999999", "d.dek"},
      {"-w"},
      {"--report-encoding", "latin1", "d.dek"},
      {""},
      {"d.dek", ""},
      {"--no-plot-pause", "-q"},
  };
  for (const auto& args : cases) {
    const Parsed p = parse(args);
    std::string shown;
    // The brackets keep an empty argument visible in a failure message: {"d.dek", ""} shows as
    // [d.dek][].
    for (const auto& a : args) shown += "[" + a + "]";
    EXPECT_EQ(p.cl.mode, CommandLine::Mode::Exit) << shown;
    EXPECT_EQ(p.cl.status, 2) << shown;
    EXPECT_EQ(p.out, "") << shown;
    // Two newlines mean one line of message and one of usage; the checks below fix how that text
    // starts and ends.
    EXPECT_EQ(lineCount(p.err), 2) << shown << p.err;
    EXPECT_TRUE(p.err.starts_with("korvex: ")) << shown << p.err;
    EXPECT_TRUE(p.err.ends_with("\nUsage: korvex [OPTIONS] DECK [REPORT]\n")) << shown << p.err;
  }
}

// --- Whole runs of the executable ----------------------------------------

std::vector<fs::path> exampleDecks() {
  std::vector<fs::path> decks;
  for (const auto& e : fs::directory_iterator(fs::path(KORVEX_SOURCE_DIR) / "examples"))
    if (e.path().extension() == ".dek") decks.push_back(e.path());
  // A directory is listed in no set order, so the decks are sorted to run in the same order
  // everywhere.
  std::sort(decks.begin(), decks.end());
  return decks;
}

// Every file a run leaves in its folder, name -> bytes.
std::map<std::string, std::string> folderFiles(const fs::path& dir) {
  // Keys are bare file names, so the maps of two different folders are equal exactly when both
  // hold the same names with the same bytes. Each entry is read as a file, so the folder must hold
  // no subfolders.
  std::map<std::string, std::string> files;
  for (const auto& e : fs::directory_iterator(dir)) files[e.path().filename().string()] = readFile(e.path());
  return files;
}

// A folder of its own holding the deck as deck.dek.
fs::path runFolder(const TempDir& top, const std::string& name, const std::string& deck) {
  // Only the last level is created, so top must already exist. An existing folder is reused with
  // whatever it holds, so a test that needs a clean one must remove it first or choose another
  // name.
  const fs::path dir = top / name;
  fs::create_directory(dir);
  writeFile(dir / "deck.dek", deck);
  return dir;
}

// Runs each example deck in three ways: by answering the dialogue, by naming the files on the
// command line, and with the deck on standard input. The dialogue's folder is the reference that
// the other two must match file for file.
TEST(CommandLineRun, WritesTheDialoguesFilesForEveryExampleDeck) {
  const std::string korvex = korvexCommand();
  for (const fs::path& example : exampleDecks()) {
    SCOPED_TRACE(example.filename().string());
    const std::string deck = readFile(example);
    TempDir top;
    // Each way gets its own folder but the same file names, since the folders are compared whole,
    // including the deck itself.
    const fs::path dialogue = runFolder(top, "dialogue", deck);
    const fs::path named = runFolder(top, "named", deck);
    const fs::path piped = runFolder(top, "piped", deck);
    // The two lines answer the prompts for the deck and the report. After them standard input is
    // at its end, so any later pause must go on without a key press.
    const auto a = runShell("printf 'deck.dek\\nR.OUT\\n' | " + korvex, dialogue);
    // Closing standard input with <&- shows that a named run needs nothing from it.
    const auto b = runShell(korvex + " deck.dek R.OUT <&-", named);
    const auto c = runShell(korvex + " - R.OUT < deck.dek", piped);
    EXPECT_EQ(a.status, 0);
    EXPECT_EQ(b.status, a.status);
    EXPECT_EQ(c.status, a.status);
    const auto expected = folderFiles(dialogue);
    // at() throws when the dialogue run left no R.OUT, and an empty report ends the test here, so
    // that equal but empty results cannot pass.
    ASSERT_FALSE(expected.at("R.OUT").empty());
    // The report is compared by itself before the whole folders, so a failure tells whether it is
    // the report that differs. EXPECT_TRUE on == keeps the full bytes out of the failure message.
    EXPECT_TRUE(expected.at("R.OUT") == folderFiles(named).at("R.OUT"));
    EXPECT_TRUE(expected == folderFiles(named));
    EXPECT_TRUE(expected == folderFiles(piped));
    // No prompt and no pause on the screen of a named run.
    EXPECT_EQ(b.out.find("Enter name"), std::string::npos);
    // The shorter text without line ends matches ordinary pauses and plot pauses alike.
    EXPECT_EQ(b.out.find("Hit <RETURN>"), std::string::npos);
    EXPECT_TRUE(b.out.ends_with("\n KORVEX END\n"));
    // Standard error holds the screen's warnings, and only those.
    const bool warned = b.out.find(" KORVEX WARNING") != std::string::npos;
    // Holds in both directions: a warning on the screen must reach standard error, and without one
    // standard error stays empty.
    EXPECT_EQ(b.err.empty(), !warned);
    std::istringstream err(b.err);
    for (std::string line; std::getline(err, line);) {
      // The prefix "korvex: " is eight characters and stands where the screen has one blank, so
      // "korvex: TEXT" is looked up as " TEXT". Lines without the prefix must appear on the screen
      // as they are.
      const std::string shown = line.starts_with("korvex: ") ? " " + line.substr(8) : line;
      EXPECT_NE(b.out.find(shown + "\n"), std::string::npos) << line;
    }
  }
}

TEST(CommandLineRun, ReportDefaultsToTheDialoguesName) {
  TempDir top;
  const fs::path dir = runFolder(top, "run", test::exampleDeck("wish-o32.dek"));
  const auto r = runShell(korvexCommand() + " deck.dek", dir);
  EXPECT_EQ(r.status, 0);
  // With no -w the report shows the default work area, here 38000 words.
  EXPECT_NE(readFile(dir / "KORVEX.OUT").find("MAXIMUM PROBLEM SIZE :   38000 WORDS"), std::string::npos);
}

TEST(CommandLineRun, HelpVersionAndUsageErrorsGiveTheirStatuses) {
  TempDir dir;
  const std::string korvex = korvexCommand();
  const auto help = runShell(korvex + " --help", dir.path());
  EXPECT_EQ(help.status, 0);
  EXPECT_TRUE(help.out.find("Exit status:") != std::string::npos);
  const auto version = runShell(korvex + " --version", dir.path());
  EXPECT_EQ(version.status, 0);
  EXPECT_TRUE(version.out.starts_with("korvex 84.1\n"));
  // The folder has no deck.dek, yet the status is 2 and not 1: the unknown option is refused
  // before the deck is looked for.
  const auto unknown = runShell(korvex + " --no-such-option deck.dek", dir.path());
  EXPECT_EQ(unknown.status, 2);
  EXPECT_EQ(unknown.out, "");
  EXPECT_EQ(unknown.err,
            "korvex: The following argument was not expected: --no-such-option\n"
            "Usage: korvex [OPTIONS] DECK [REPORT]\n");
  EXPECT_EQ(runShell(korvex + " -q", dir.path()).status, 2);
  EXPECT_TRUE(fs::is_empty(dir.path()));  // nothing written by any of them
}

TEST(CommandLineRun, FatalErrorsEndWithStatusOneAndKeepEveryFile) {
  const std::string korvex = korvexCommand();
  const std::string deck = test::exampleDeck("wish-o32.dek");
  TempDir top;
  const fs::path dir = runFolder(top, "run", deck);
  // Stands for a user's data file; the cases below must neither overwrite nor change it.
  writeFile(dir / "fort.8", "1 2 3\n");
  struct Case {
    std::string args, screen;
  };
  // Each case pairs the arguments with the message expected on the screen. An output file that is
  // also an input must be recognised however it is reached: as the same name, as ./fort.8 for
  // fort.8, or as the file behind standard input, which the message calls /dev/stdin.
  const std::vector<Case> cases = {
      {"nosuch.dek", "        THE INPUT FILE nosuch.dek IS NOT FOUND.\n"},
      {". R.OUT", "        THE INPUT FILE . CANNOT BE READ.\n"},
      {"deck.dek deck.dek", "        THE OUTPUT FILE deck.dek IS THE INPUT FILE deck.dek.\n"},
      {"deck.dek ./fort.8", "        THE OUTPUT FILE ./fort.8 IS THE DATA FILE fort.8.\n"},
      {"- deck.dek < deck.dek", "        THE OUTPUT FILE deck.dek IS THE INPUT FILE /dev/stdin.\n"},
      {"deck.dek no/such/folder.out",
       "        THE OUTPUT FILE no/such/folder.out CANNOT BE CREATED: No such file or directory.\n"},
  };
  for (const Case& c : cases) {
    const auto r = runShell(korvex + " " + c.args, dir);
    EXPECT_EQ(r.status, 1) << c.args;
    // Heading and message are searched as one string, so the message must follow directly on the
    // heading.
    EXPECT_NE(r.out.find(" KORVEX FATAL ERROR:  COMPUTATIONS TERMINATED.\n" + c.screen), std::string::npos)
        << c.args << "\n"
        << r.out;
    // Checked after each run, because the cases share one folder and the damaged file would
    // otherwise be blamed on a later case.
    EXPECT_EQ(readFile(dir / "deck.dek"), deck);
    EXPECT_EQ(readFile(dir / "fort.8"), "1 2 3\n");
    EXPECT_FALSE(fs::exists(dir / "R.OUT")) << c.args;
  }
  // A deck with a fatal error in its cards.
  writeFile(dir / "bad.dek", test::joinCards({"BAD", "  1X  12   1", "", "", "(10F5.2)", "END"}));
  // Here the deck can be opened and the fault lies in its cards, so the report does exist and must
  // hold the error too. The -q option does not silence a fatal error on the screen.
  const auto bad = runShell(korvex + " -q bad.dek R.OUT", dir);
  EXPECT_EQ(bad.status, 1);
  EXPECT_TRUE(bad.out.starts_with("\n KORVEX FATAL ERROR:")) << bad.out;
  EXPECT_NE(readFile(dir / "R.OUT").find("KORVEX FATAL ERROR"), std::string::npos);
}

TEST(CommandLineRun, QuietScreenHoldsOnlyTheWarnings) {
  TempDir top;
  const fs::path dir = runFolder(top, "run", test::exampleDeck("wish-o32.dek"));
  const auto r = runShell(korvexCommand() + " -q deck.dek", dir);
  EXPECT_EQ(r.status, 0);
  // The whole screen is compared, so any line beyond this warning fails the test.
  EXPECT_EQ(r.out,
            "\n KORVEX WARNING:   36 PARAMETERS,   66 OBSERVATIONS\n"
            "        - THE NUMBER OF PARAMETERS BEING COMPUTED MAY BE TOO LARGE\n"
            "        - OR THE NUMBER OF OBSERVATIONS MAY BE TOO SMALL\n"
            "        FOR RELIABLE RESULTS.\n");
  // This deck raises no warning, so its quiet screen is empty. The path is joined from adjacent
  // literals, which requires KORVEX_SOURCE_DIR to be a string literal.
  const auto helm = runShell(korvexCommand() + " --quiet " + quoted(KORVEX_SOURCE_DIR "/examples/helm-w32.dek"), dir);
  EXPECT_EQ(helm.status, 0);
  EXPECT_EQ(helm.out, "");
}

int occurrences(const std::string& text, const std::string& what) {
  int n = 0;
  // The search resumes one character after the last match, so overlapping matches count: "aa"
  // occurs twice in "aaa".
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(CommandLineRun, NoPlotPauseHoldsTheDialogueWithoutStoppingAtThePlots) {
  const std::string deck = readFile(fs::path(KORVEX_SOURCE_DIR) / "tests/data/variants/wsh-o32-plots-punch.dek");
  TempDir top;
  const fs::path pausing = runFolder(top, "pausing", deck);
  const fs::path flowing = runFolder(top, "flowing", deck);
  const auto a = runShell("printf 'deck.dek\\nR.OUT\\n' | " + korvexCommand(), pausing);
  const auto b = runShell("printf 'deck.dek\\nR.OUT\\n' | " + korvexCommand() + " --no-plot-pause", flowing);
  EXPECT_EQ(a.status, 0);
  EXPECT_EQ(b.status, 0);
  // The option may change only the screen; the files of both runs must be the same.
  EXPECT_TRUE(folderFiles(pausing) == folderFiles(flowing));
  // A plot pause is told from the others by the 62 blanks and the X that follow the prompt on its
  // line.
  const std::string plotPause = " Hit <RETURN>" + std::string(62, ' ') + "X\n";
  // Shows that this deck does stop at its plots; without it the count of zero below would prove
  // nothing.
  EXPECT_GT(occurrences(a.out, plotPause), 0);
  EXPECT_EQ(occurrences(b.out, plotPause), 0);
  EXPECT_NE(b.out.find(" Enter name of output file ---> "), std::string::npos);
  // The other pauses stay.
  EXPECT_EQ(occurrences(b.out, "\n Hit <RETURN>\n"), occurrences(a.out, "\n Hit <RETURN>\n"));
  // Guards the comparison above against two counts of zero.
  EXPECT_GT(occurrences(b.out, "\n Hit <RETURN>\n"), 0);
}

// --- Report encoding --------------------------------------------------------

// Whether the bytes are well-formed UTF-8 (shortest forms, no surrogates).
bool validUtf8(const std::string& s) {
  // Each pass takes one character: the lead byte gives the number of bytes that follow, the first
  // bits of the code point, and the least code point that needs this length. A byte that fits no
  // lead pattern, such as a stray 0x80, ends the check with false.
  size_t i = 0;
  while (i < s.size()) {
    const auto b = static_cast<unsigned char>(s[i]);
    int more = 0;
    std::uint32_t cp = 0, least = 0;
    if (b < 0x80) {
      ++i;
      continue;
    }
    // For example 0xC3 0x84: the lead byte leaves 3, the next byte adds 4, and (3 << 6) | 4 is
    // 0xC4, which is not below the least value 0x80.
    if ((b & 0xE0) == 0xC0) {
      more = 1;
      cp = b & 0x1F;
      least = 0x80;
    } else if ((b & 0xF0) == 0xE0) {
      more = 2;
      cp = b & 0x0F;
      least = 0x800;
    } else if ((b & 0xF8) == 0xF0) {
      more = 3;
      cp = b & 0x07;
      least = 0x10000;
    } else
      return false;
    // i + more is the index of the character's last byte, so a sequence cut off by the end of the
    // text is refused before anything past it is read.
    if (i + more >= s.size()) return false;
    for (int k = 1; k <= more; ++k) {
      const auto c = static_cast<unsigned char>(s[i + k]);
      if ((c & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (c & 0x3F);
    }
    // The least value rejects forms longer than needed: 0xC0 0x80 decodes to 0, which belongs in
    // one byte. The other limits are the end of Unicode and the surrogate range, which UTF-8 may
    // not encode.
    if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += more + 1;
  }
  return true;
}

// Going back through iconv to the exact default report shows that the UTF-8 report loses and
// alters nothing.
TEST(ReportEncoding, Utf8ReportIsValidAndConvertsBackToTheDefaultReport) {
  if (!test::haveProgram("iconv")) GTEST_SKIP() << "iconv is not installed";
  const std::string korvex = korvexCommand();
  for (const char* name : {"wish-o32.dek", "helm-g2.dek", "breakfast-o32.dek"}) {
    SCOPED_TRACE(name);
    TempDir top;
    const fs::path dir = runFolder(top, "run", test::exampleDeck(name));
    ASSERT_EQ(runShell(korvex + " -q deck.dek cp437.out", dir).status, 0);
    ASSERT_EQ(runShell(korvex + " -q --report-encoding utf-8 deck.dek utf8.out", dir).status, 0);
    ASSERT_EQ(runShell(korvex + " -q --report-encoding cp437 deck.dek again.out", dir).status, 0);
    const std::string cp437 = readFile(dir / "cp437.out"), utf8 = readFile(dir / "utf8.out");
    EXPECT_EQ(readFile(dir / "again.out"), cp437);
    // A report of plain ASCII would be the same in both encodings and make the test hollow, so at
    // least one byte of 128 or more is required.
    EXPECT_TRUE(std::any_of(cp437.begin(), cp437.end(), [](char c) { return static_cast<unsigned char>(c) >= 128; }));
    // Characters beyond ASCII take two or more bytes in UTF-8 and one in code page 437, so the
    // converted report must be longer.
    EXPECT_GT(utf8.size(), cp437.size());
    EXPECT_TRUE(validUtf8(utf8));
    // iconv ends with a failure status on malformed input or on a character that code page 437
    // lacks.
    ASSERT_EQ(runShell("iconv -f UTF-8 -t CP437 utf8.out > back.out", dir).status, 0);
    EXPECT_TRUE(readFile(dir / "back.out") == cp437);
  }
}

// Writes the upper 128 byte values through the report unit in this process and takes iconv's
// conversion of the same bytes as the reference.
TEST(ReportEncoding, EveryCodePage437CharacterBecomesItsUnicodeCharacter) {
  if (!test::haveProgram("iconv")) GTEST_SKIP() << "iconv is not installed";
  TempDir dir;
  std::string high;
  for (int b = 128; b < 256; ++b) high += static_cast<char>(b);
  const auto console = makeConsole(std::cin, std::cout, false);
  openUnits(*console);
  ASSERT_TRUE(openWrite(REPORT, (dir / "utf8.out").string()));
  // The encoding is switched after the report is opened and before its first record, so the whole
  // file is in UTF-8.
  setReportUtf8(true);
  WRITE(REPORT, "(A)", high);
  // The units are closed before the file is read back, so that no written bytes are still held in
  // a buffer.
  closeUnits();
  // WRITE ends its record with a newline, so the reference input needs one as well.
  writeFile(dir / "cp437.txt", high + "\n");
  ASSERT_EQ(runShell("iconv -f CP437 -t UTF-8 cp437.txt > iconv.out", dir.path()).status, 0);
  EXPECT_EQ(readFile(dir / "utf8.out"), readFile(dir / "iconv.out"));
}

// --- Large problems -----------------------------------------------------------

// Symmetric ratio dissimilarities of n points of a plane (a fixed lattice
// rotated, so no two distances need tie), made exactly from the model.
std::string planeDeck(int n) {
  std::vector<std::string> c = {"PLANE OF " + std::to_string(n) + " POINTS",
                                test::i4({n, n, 1, 1, 0, 1, 1, 1, 0}) + "  0.0000",
                                test::i4({0, 2, 2, 0, 30}) + "  0.0010  0.0050", test::i4({0, 0, 0, 1}), "(10F8.4)"};
  std::vector<double> x(n), y(n);
  // The points lie on a spiral: the angle grows by 0.37 and the radius by 0.013 per point, from 1
  // at point 0 to 4.887 at point 299. Distances among 300 points thus stay below 10 and fit the 8
  // columns of F8.4.
  for (int i = 0; i < n; ++i) {
    x[i] = std::cos(0.37 * i) * (1.0 + 0.013 * i);
    y[i] = std::sin(0.37 * i) * (1.0 + 0.013 * i);
  }
  // The number format and the ten values per card must agree with the deck's format card (10F8.4).
  test::appendPlaneDistances(c, x, y, "%8.4f", 10);
  c.push_back("END");
  return test::joinCards(c);
}

// Takes the size stated in the refusal and shows that it is exact: 543644 words run the deck and
// 543643 do not.
TEST(LargeProblem, WorkAreaOptionRunsADeckTheDefaultRefuses) {
  const std::string korvex = korvexCommand();
  TempDir top;
  const fs::path dir = runFolder(top, "run", planeDeck(300));
  const auto refused = runShell(korvex + " -q deck.dek", dir);
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.out.find("NOT ENOUGH MEMORY AVAILABLE"), std::string::npos);
  const std::string needed = "DIMENSION AREA( 543644)";
  EXPECT_NE(refused.out.find(needed), std::string::npos) << refused.out;

  const auto exact = runShell(korvex + " -q -w 543644 deck.dek", dir);
  EXPECT_EQ(exact.status, 0) << exact.out;
  const std::string report = readFile(dir / "KORVEX.OUT");
  EXPECT_NE(report.find(" MAXIMUM PROBLEM SIZE :  543644 WORDS\n REQUIRED PROBLEM SIZE:  543644\n"), std::string::npos);
  EXPECT_NE(report.find("  300  "), std::string::npos);
  EXPECT_EQ(runShell(korvex + " -q -w 543643 deck.dek", dir).status, 1);

  // A nine-digit work area widens both size figures from 8 to 10 columns, so they stay lined up in
  // the report.
  const auto large = runShell(korvex + " -q --work-area 123456789 deck.dek", dir);
  EXPECT_EQ(large.status, 0);
  EXPECT_NE(
      readFile(dir / "KORVEX.OUT").find(" MAXIMUM PROBLEM SIZE : 123456789 WORDS\n REQUIRED PROBLEM SIZE:    543644\n"),
      std::string::npos);
}

// The size check states the true need of a problem in words and bytes, even
// past 32-bit arithmetic; a capacity one word short refuses it (the sizes
// are worked out by hand from the layout of the regions). A problem one of
// whose arrays would exceed 32-bit word indices is refused whatever the
// capacity.
TEST(LargeProblem, MemoryMessageStatesTheTrueNeed) {
  // anyWorkArea is true when some capacity could hold the problem, and false when the message must
  // say that none can.
  struct Case {
    const char* cards;
    const char* capacity;
    const char* need;
    bool anyWorkArea;
  };
  // The needs are above 2147483647, the largest 32-bit int, and the bytes are four times the
  // words. The second capacity is one word short of its need; the last one exceeds its need and
  // must be refused all the same.
  const Case cases[] = {
      {"99999999   1   1   4", "", " *****THE PROBLEM NEEDS 2799700046 WORDS (11198800184 BYTES).\n", true},
      {"99999999   1   1   4", " -w 2799700045", " *****THE PROBLEM NEEDS 2799700046 WORDS (11198800184 BYTES).\n",
       true},
      {"9000900010   3   0   1   1   1   0", " -w 2147483647",
       " *****THE PROBLEM NEEDS 2186983099 WORDS (8747932396 BYTES).\n", true},
      {"999999999999", " -w 9999999999999", " *****THE PROBLEM NEEDS 2499300266017 WORDS (9997201064068 BYTES).\n",
       false},
  };
  const std::string korvex = korvexCommand();
  TempDir top;
  for (const Case& c : cases) {
    // The deck carries no data after its format card, so the refusal has to come from the sizes on
    // the cards alone.
    const fs::path dir = runFolder(top, "run", std::string("HUGE\n") + c.cards + "\n   1   2   2\n\n(10F8.3)\nEND\n");
    const auto refused = runShell(korvex + " -q" + c.capacity + " deck.dek", dir);
    EXPECT_EQ(refused.status, 1) << c.cards << c.capacity;
    EXPECT_NE(refused.out.find(c.need), std::string::npos) << refused.out;
    // The two sides are equal when the phrase is absent and anyWorkArea is true, or when it is
    // present and anyWorkArea is false.
    EXPECT_EQ(refused.out.find("MORE THAN ANY WORK AREA HOLDS") == std::string::npos, c.anyWorkArea) << refused.out;
    // The next case uses the same folder name and must not find files of this one.
    fs::remove_all(dir);
  }
}

}  // namespace
}  // namespace korvex
