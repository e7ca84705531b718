// The install and the manual page: `cmake --install` of this build tree to a
// fresh prefix gives a working program, its manual and the example decks;
// the manual renders without a warning.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/run_deck.h"
#include "tests/support/shell_run.h"

namespace korvex {
namespace {

namespace fs = std::filesystem;
using test::quoted;
using test::readFile;
using test::runShell;
using test::TempDir;

// KORVEX_SOURCE_DIR is fixed when the test is compiled, so the page is found whatever directory
// the test is started in.
const fs::path kManual = fs::path(KORVEX_SOURCE_DIR) / "doc" / "korvex.1";

// The page rendered by man with every warning on; empty err means none.
test::ShellResult renderManual(const fs::path& page, const fs::path& dir) {
  // The locale and the width of 80 are pinned because the tests below search for exact headings,
  // indents and phrases, which would shift with the user's settings. With -l man reads the given
  // file instead of searching its installed pages.
  return runShell("LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l " + quoted(page.string()), dir);
}

TEST(Manual, RendersWithoutWarningsAndHasEverySection) {
  // GTEST_SKIP returns from the test body, so a machine without man reports a skip and nothing
  // below runs.
  if (!test::haveProgram("man")) GTEST_SKIP() << "man is not installed";
  TempDir dir;
  const auto r = renderManual(kManual, dir.path());
  EXPECT_EQ(r.status, 0);
  // Checked apart from the status, since a page can be formatted to the end with status 0 and
  // still draw warnings.
  EXPECT_EQ(r.err, "");
  // The newlines on both sides accept a heading only as a whole line at the left margin; the word
  // OPTIONS inside a sentence or a synopsis does not count.
  for (const char* section :
       {"NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "EXIT STATUS", "FILES", "EXAMPLES", "LIMITS"})
    EXPECT_NE(r.out.find("\n" + std::string(section) + "\n"), std::string::npos) << section;
  for (const char* text : {"--work-area", "--quiet", "--report-encoding", "--no-plot-pause", "--version", "NPLT",
                           "CPLOT.DAT", "fort.N", "KORVEX.OUT"})
    EXPECT_NE(r.out.find(text), std::string::npos) << text;
}

const fs::path kDeckManual = fs::path(KORVEX_SOURCE_DIR) / "doc" / "korvex-deck.5";

// The deck's page names every card and every field of the parameter cards.
TEST(Manual, DeckPageRendersWithoutWarningsAndNamesEveryCardAndField) {
  if (!test::haveProgram("man")) GTEST_SKIP() << "man is not installed";
  TempDir dir;
  const auto r = renderManual(kDeckManual, dir.path());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  for (const char* section : {"NAME", "DESCRIPTION", "TITLE CARD", "PARAMETER CARD 1", "PARAMETER CARD 2",
                              "PARAMETER CARD 3", "FORMAT CARD", "DATA", "BLOCKS OF INITIAL VALUES", "END CARD",
                              "EXAMPLE", "SEE ALSO"})
    EXPECT_NE(r.out.find("\n" + std::string(section) + "\n"), std::string::npos) << section;
  // A field counts only where an entry begins: seven spaces, then perhaps other names, as in "
  // NROW, NCOL", which serves both NROW and NCOL. The closing \b keeps INITXC from passing for
  // INITX and NDTYP for NDT.
  for (const char* field :
       {"NROW", "NCOL", "NS", "NDTYP", "NSIM", "NPS", "NWC", "NDEG", "NDMX", "CUT", "NWE", "NDIM", "NDMN", "NNC",
        "MAXIT", "EPSI", "STMIN", "NDIR", "NDT", "NPT", "NPH", "INDATA", "INITX", "INITXC", "INITW", "INITWS", "NOULB",
        "IDEBUG"})
    EXPECT_TRUE(std::regex_search(r.out, std::regex("\\n {7}([A-Z]+, )*" + std::string(field) + "\\b"))) << field;
  // Searched as plain text, so the parentheses need no escaping as they would in the regex above.
  for (const char* line : {"(9I4,F8.4)", "(5I4,2F8.0,I4)", "(12I4)"})
    EXPECT_NE(r.out.find(line), std::string::npos) << line;
}

TEST(Manual, ThePlottingCompanionsPageRendersWithoutWarnings) {
  if (!test::haveProgram("man")) GTEST_SKIP() << "man is not installed";
  TempDir dir;
  const auto r = renderManual(fs::path(KORVEX_SOURCE_DIR) / "doc" / "korvex-plot.1", dir.path());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  for (const char* section : {"NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "EXIT STATUS", "EXAMPLES"})
    EXPECT_NE(r.out.find("\n" + std::string(section) + "\n"), std::string::npos) << section;
  for (const char* text : {"--dpi", "--format", "shepard-panels", "korvex.MDS"})
    EXPECT_NE(r.out.find(text), std::string::npos) << text;
}

// Proves that the empty-err expectations of the other tests can fail: if man dropped its warnings,
// those would pass on any page.
TEST(Manual, TheCheckCatchesAFaultyPage) {
  if (!test::haveProgram("man")) GTEST_SKIP() << "man is not installed";
  TempDir dir;
  std::string page = readFile(kManual);
  // The unknown macro gets a line of its own just before the heading. Were the heading missing,
  // find would give npos and insert would throw, failing the test.
  page.insert(page.find(".SH OPTIONS"), ".NOSUCHMACRO\n");
  test::writeFile(dir / "faulty.1", page);
  EXPECT_NE(renderManual(dir / "faulty.1", dir.path()).err, "");
}

TEST(Install, FreshPrefixGetsTheProgramTheManualAndTheExamples) {
  TempDir prefix;
  // Installing does not build, so the build tree must be complete beforehand; --prefix overrides
  // the prefix it was configured with.
  const auto install = runShell(quoted(KORVEX_CMAKE_COMMAND) + " --install " + quoted(KORVEX_BINARY_DIR) +
                                    " --prefix " + quoted(prefix.path().string()),
                                prefix.path());
  // Fatal, because everything below reads or runs what was installed.
  ASSERT_EQ(install.status, 0) << install.out << install.err;
  const fs::path exe = prefix / "bin" / "korvex";
  const fs::path manual = prefix / "share" / "man" / "man1" / "korvex.1";
  const fs::path examples = prefix / "share" / "korvex" / "examples";
  ASSERT_TRUE(fs::exists(exe));
  EXPECT_TRUE(fs::exists(prefix / "bin" / "korvex-plot"));
  EXPECT_EQ(readFile(manual), readFile(kManual));
  EXPECT_EQ(readFile(prefix / "share" / "man" / "man5" / "korvex-deck.5"), readFile(kDeckManual));
  EXPECT_EQ(readFile(prefix / "share" / "korvex" / "results.schema.json"),
            readFile(fs::path(KORVEX_SOURCE_DIR) / "doc" / "results.schema.json"));
  EXPECT_EQ(readFile(prefix / "share" / "man" / "man1" / "korvex-plot.1"),
            readFile(fs::path(KORVEX_SOURCE_DIR) / "doc" / "korvex-plot.1"));
  // A file of the package that is not Python, which an install rule for *.py alone would leave
  // out.
  EXPECT_TRUE(fs::exists(prefix / "share" / "korvex" / "python" / "korvex" / "plots" / "page.js"));

  std::vector<std::string> installed, shipped;
  // Every installed entry is taken, but only decks and labels from the source, so a missing
  // example and a stray extra file both fail the comparison.
  for (const auto& e : fs::directory_iterator(examples)) installed.push_back(e.path().filename().string());
  for (const auto& e : fs::directory_iterator(fs::path(KORVEX_SOURCE_DIR) / "examples"))
    if (e.path().extension() == ".dek" || e.path().extension() == ".labels")
      shipped.push_back(e.path().filename().string());
  // directory_iterator gives no particular order, so both lists are sorted before they are
  // compared.
  std::sort(installed.begin(), installed.end());
  std::sort(shipped.begin(), shipped.end());
  EXPECT_EQ(installed, shipped);

  // The runs below use this as their working directory, which keeps their output out of the
  // installed tree.
  const fs::path run = prefix / "run";
  fs::create_directory(run);
  const auto version = runShell(quoted(exe.string()) + " --version", run);
  EXPECT_EQ(version.status, 0);
  // The newline ends the version, so 84.10 would not match, while further lines may follow.
  EXPECT_TRUE(version.out.starts_with("korvex 84.1\n"));
  // No report is named here, and the listing is then read from KORVEX.OUT in the working
  // directory.
  const auto example = runShell(quoted(exe.string()) + " -q " + quoted((examples / "wish-o32.dek").string()), run);
  EXPECT_EQ(example.status, 0);
  EXPECT_NE(readFile(run / "KORVEX.OUT").find("END-CARD ENCOUNTERED"), std::string::npos);
  // The installed companion draws with the picture code installed beside it.
  if (runShell(std::string(KORVEX_PYTHON) + " -c 'import matplotlib'", run).status == 0) {
    // Here the report is named wish.out; the JSON file is the input of the plot command, hence the
    // fatal check after it.
    const auto json = runShell(quoted(exe.string()) + " -q --json wish.json " +
                                   quoted((examples / "wish-o32.dek").string()) + " wish.out",
                               run);
    ASSERT_EQ(json.status, 0);
    const auto plot = runShell(quoted((prefix / "bin" / "korvex-plot").string()) + " wish.json -o pictures --dpi 20", run);
    EXPECT_EQ(plot.status, 0) << plot.err;
    EXPECT_TRUE(fs::exists(run / "pictures" / "wish-p1-2d-configuration-1-2.png"));
  }
  // A condition rather than GTEST_SKIP, which would mark the whole test as skipped although its
  // install checks have run.
  if (test::haveProgram("man")) {
    const auto page = renderManual(manual, run);
    EXPECT_EQ(page.status, 0);
    EXPECT_EQ(page.err, "");
    EXPECT_NE(page.out.find("korvex [OPTIONS] DECK [REPORT]"), std::string::npos);
  }
}

}  // namespace
}  // namespace korvex
