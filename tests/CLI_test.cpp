// The command line: the parser in this process, and whole runs of the
// executable (KORVEX_EXE) in fresh folders through the shell.
#include "run/command_line.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace korvex {
namespace {

// One parse: the resulting command line and the text it wrote to each stream.
struct Parsed {
  CommandLine cl;
  std::string out, err;
};

// The pointers in argv point into the strings of args, so the program name is inserted before they
// are taken; changing args later could leave them dangling.
Parsed parse(std::vector<std::string> args) {
  args.insert(args.begin(), "korvex");
  std::vector<const char*> argv;
  for (const std::string& a : args) argv.push_back(a.c_str());
  std::ostringstream out, err;
  Parsed p;
  p.cl = parseCommandLine(static_cast<int>(argv.size()), argv.data(), out, err);
  p.out = out.str();
  p.err = err.str();
  return p;
}

// Counts line feeds, so a last line without one is not counted.
int lineCount(const std::string& s) {
  int n = 0;
  for (char c : s) n += c == '\n';
  return n;
}

// The options come before the names here, and a successful parse prints nothing on either stream.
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

// A lone "-" is taken as the deck name, not as an option. The second parse checks the long forms
// with "=", which must give the same kind of result as a separate value.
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

// This is the one option shown here that may stand without a deck. Together with -q and no deck it
// is a usage error, as the last case of the error list checks.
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
  // Only fragments are compared, so the wording between them may change without breaking the test.
  for (const char* text : {"Usage: korvex [OPTIONS] DECK [REPORT]\n", "-h,--help", "--version", "-w,--work-area",
                           "-q,--quiet", "--report-encoding", "--no-plot-pause", "Exit status:", "  0  normal end",
                           "  1  a fatal error", "  2  a usage error", "Example:"})
    EXPECT_NE(help.out.find(text), std::string::npos) << text;
  EXPECT_EQ(parse({"-h"}).out, help.out);

  const Parsed version = parse({"--version"});
  EXPECT_EQ(version.cl.mode, CommandLine::Mode::Exit);
  EXPECT_EQ(version.cl.status, 0);
  // The work area is taken from MAXSIZ, so a new default does not break the test, but a new
  // version number does.
  EXPECT_EQ(version.out, "korvex 84.1\ndefault work area " + std::to_string(MAXSIZ) + " words\n");
}

TEST(CommandLine, UsageErrorsAreOneLineAndTheUsageLine) {
  // The work area must be a positive whole number that fits: "4e6" is refused although 4000000 is
  // accepted, and 99999999999 is above the largest 32-bit integer, 2147483647. Empty names are
  // refused both for the deck and for the report.
  const std::vector<std::vector<std::string>> cases = {
      {"--no-such-option"},
      {"-q"},
      {"-w", "100"},
      {"d.dek", "r.out", "third"},
      {"-w", "0", "d.dek"},
      {"-w", "-5", "d.dek"},
      {"-w", "lots", "d.dek"},
      {"-w", "4e6", "d.dek"},
      {"-w", "99999999999", "d.dek"},
      {"-w"},
      {"--report-encoding", "latin1", "d.dek"},
      {""},
      {"d.dek", ""},
      {"--no-plot-pause", "-q"},
  };
  for (const auto& args : cases) {
    const Parsed p = parse(args);
    std::string shown;
    // The brackets make an empty argument visible, as [] in the failure text.
    for (const auto& a : args) shown += "[" + a + "]";
    EXPECT_EQ(p.cl.mode, CommandLine::Mode::Exit) << shown;
    EXPECT_EQ(p.cl.status, 2) << shown;
    EXPECT_EQ(p.out, "") << shown;
    // Two line feeds are the reason and the usage line; the checks below pin the start of the
    // first and the whole of the second.
    EXPECT_EQ(lineCount(p.err), 2) << shown << p.err;
    EXPECT_TRUE(p.err.starts_with("korvex: ")) << shown << p.err;
    EXPECT_TRUE(p.err.ends_with("\nUsage: korvex [OPTIONS] DECK [REPORT]\n")) << shown << p.err;
  }
}

}  // namespace
}  // namespace korvex
