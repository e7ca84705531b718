/*
 * Tests the program as a user meets it: a deck and the replies to the prompts go in, and the exit
 * status, the screen text and the files left behind are compared. The dialogue comes first
 * (banner, input name, output name), then the cards are read, then the size check decides whether
 * the analysis may start; the tests stop the run at each of these stages. Calls to MAIN in the
 * same process share global state, so one test checks that a failed run leaves no trace in later
 * ones.
 */
#include "run/MAIN.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "core/parameters.h"
#include "tests/support/decks.h"
#include "tests/support/report_capture.h"
#include "tests/support/run_deck.h"

namespace korvex {
namespace {

using test::i4;
using test::runDeck;
using test::runExe;

// The screen up to and including the first prompt.
std::string bannerAndFirstPrompt() {
  // Each # becomes the byte 0xDB, the full block of code page 437, and any other character a
  // blank. Trailing blanks of a pattern are kept, so every row has 11 + 58 = 69 characters.
  auto row = [](const std::string& pattern) {
    std::string r(11, ' ');
    for (char c : pattern) r += c == '#' ? '\xDB' : ' ';
    return r + "\n";
  };
  return "\n\n\n" + row("##    ##   ######   #######   ##    ##  ########  ##    ##") +
         row("##   ##   ##    ##  ##    ##  ##    ##  ##         ##  ## ") +
         row("##  ##    ##    ##  ##    ##  ##    ##  ##          ####  ") +
         row("####      ##    ##  #######   ##    ##  ######       ##   ") +
         row("##  ##    ##    ##  ##  ##     ##  ##   ##          ####  ") +
         row("##   ##   ##    ##  ##   ##     ####    ##         ##  ## ") +
         row("##    ##   ######   ##    ##     ##     ########  ##    ##") +
         "\n"
         "           KORVEX    *    VERSION 84.1\n"
         "           THE KORVEX PROJECT\n"
         "           MULTIDIMENSIONAL SCALING OF PROXIMITY DATA\n"
         "           KORVEX PROJECT  *  MULTIDIMENSIONAL SCALING BY ALTERNATING LEAST SQUARES\n"
         "\n\n\n\n\n"
         " Enter name of input file ---> \n";
}

// The shortest deck that ends normally. It serves the tests of the dialogue, which need no
// analysis.
const std::string kEndDeck = "END\n";

TEST(MAIN, EndCardDeckShowsBannerDialogueEndCardMessageAndEnd) {
  const auto r = runDeck(kEndDeck);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.screen, bannerAndFirstPrompt() +
                          "\n\n Enter name of output file ---> \n"
                          "\n Wait please!\n\n"
                          "\n END-CARD ENCOUNTERED\n"
                          "\n KORVEX END\n");
  // The report holds the end-card message alone; banner, prompts and closing line go to the
  // screen.
  EXPECT_EQ(r.report, "\n END-CARD ENCOUNTERED\n");
}

TEST(MAIN, BannerLettersAreFullBlocksTwoApart) {
  const auto r = runDeck(kEndDeck);
  // Skips the three line feeds in front of the first banner row.
  size_t at = 3;
  for (int k = 0; k < 7; ++k) {
    const size_t end = r.screen.find('\n', at);
    const std::string line = r.screen.substr(at, end - at);
    ASSERT_EQ(line.size(), 69u) << k;
    EXPECT_EQ(line.substr(0, 11), std::string(11, ' '));
    for (char c : line.substr(11)) EXPECT_TRUE(c == ' ' || c == '\xDB');
    // Letters are 8 wide and start every 10 columns from column 11, so the gaps start at 19, 29,
    // 39, 49 and 59.
    for (int gap = 0; gap < 5; ++gap) EXPECT_EQ(line.substr(11 + 8 + 10 * gap, 2), "  ");
    at = end + 1;
  }
}

TEST(MAIN, DefaultReportNameWhenTheReplyIsEmptyOrEndsTheInput) {
  // The replies are an empty line, the end of the input, and a name behind leading blanks. The
  // last counts as empty too, so other.out must not appear.
  for (const std::string answers : {"deck.dek\n\n", "deck.dek\n", "deck.dek\n  other.out\n"}) {
    const auto r = runDeck(kEndDeck, answers);
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(test::contains(
        r.screen, "\n\n Enter name of output file ---> \n Name of output file: KORVEX.OUT\n\n Wait please!\n"));
    EXPECT_EQ(r.file("KORVEX.OUT"), "\n END-CARD ENCOUNTERED\n");
    EXPECT_FALSE(r.exists("other.out"));
  }
}

TEST(MAIN, NoInputNameEndsAtOnce) {
  // A name behind a blank and a lone carriage return both count as no reply. The run then ends
  // with status 0, before the second prompt.
  for (const std::string answers : {"\n", " deck.dek\n", "\r\n"}) {
    const auto r = runDeck(kEndDeck, answers);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.screen, bannerAndFirstPrompt() + "\n KORVEX END\n");
    EXPECT_FALSE(r.exists("KORVEX.OUT"));
  }
}

TEST(MAIN, EndOfInputAtTheFirstPromptIsNoReply) {
  std::istringstream in("");
  std::ostringstream out;
  EXPECT_EQ(MAIN(in, out, false), 0);
  EXPECT_EQ(out.str(), bannerAndFirstPrompt() + "\n KORVEX END\n");
}

TEST(MAIN, MissingInputFileIsNamedAndNoReportIsAskedFor) {
  const auto r = runDeck(kEndDeck, "nosuch.dek\n");
  EXPECT_NE(r.status, 0);
  // A short name is padded to twelve characters: nosuch.dek has 10, so two blanks of padding
  // precede the separating one. The longer name below has 21 characters and is printed whole,
  // without padding.
  EXPECT_EQ(r.screen, bannerAndFirstPrompt() + "\n File   nosuch.dek   not found!\n\n\n KORVEX END\n");
  const auto longer = runDeck(kEndDeck, "no_such_deck_file.dek\n");
  EXPECT_TRUE(test::contains(longer.screen, "\n File  no_such_deck_file.dek not found!\n"));
  EXPECT_FALSE(longer.exists("KORVEX.OUT"));
}

TEST(MAIN, UnusableFilesAreRefusedWithAMessage) {
  // The dot is the current folder. It exists, so the message must differ from the one for a
  // missing file.
  const auto folder = runDeck(kEndDeck, ".\n");
  EXPECT_NE(folder.status, 0);
  EXPECT_TRUE(test::contains(folder.screen, "\n File   .            cannot be read!\n")) << folder.screen;
  const auto report = runDeck(kEndDeck, "deck.dek\nno/such/folder.out\n");
  EXPECT_NE(report.status, 0);
  EXPECT_TRUE(test::contains(
      report.screen, "        THE OUTPUT FILE no/such/folder.out CANNOT BE CREATED: No such file or directory.\n"));
  EXPECT_TRUE(report.screen.ends_with("\n KORVEX END\n"));
}

TEST(MAIN, LongFileNamesAreUsedWhole) {
  // Cut to 12 characters these would be "deck.dek.lon" and "report.out.l".
  const auto r = runDeck("", "deck.dek.longer\nreport.out.longer\n", {{"deck.dek.longer", kEndDeck}});
  // The deck exists only under its long name, so a shortened name would already fail at opening
  // the input.
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.file("report.out.longer"), "\n END-CARD ENCOUNTERED\n");
  EXPECT_FALSE(r.exists("report.out.l"));
  EXPECT_FALSE(r.exists("deck.dek.lon"));
}

TEST(MAIN, ReportIsNeverTheInputDeck) {
  // The second spelling differs as text but leads to the same file, so comparing the two replies
  // as strings would not be enough.
  for (const std::string report : {"deck.dek", "./deck.dek"}) {
    const auto r = runDeck(kEndDeck, "deck.dek\n" + report + "\n");
    EXPECT_NE(r.status, 0);
    // The content is compared as well, because opening the deck for output would empty it even if
    // the run then stopped with an error.
    EXPECT_EQ(r.file("deck.dek"), kEndDeck);
    EXPECT_TRUE(test::contains(r.screen,
                               " KORVEX FATAL ERROR:  COMPUTATIONS TERMINATED.\n"
                               "        THE OUTPUT FILE " +
                                   report + " IS THE INPUT FILE deck.dek.\n"));
    EXPECT_TRUE(r.screen.ends_with("\n KORVEX END\n"));
  }
}

TEST(MAIN, ReportIsNeverTheInputDeckThroughAHardLink) {
  const auto r = runDeck("", "a.dek\nb.dek\n", {{"a.dek", kEndDeck}});
  (void)r;
  // A second run in a folder where two names are one file.
  const auto dir = r.dir;
  // A hard link gives one file two names that are equally real. Resolving the paths still leaves
  // them different, so only a test of file identity can find the match.
  std::filesystem::create_hard_link(dir / "a.dek", dir / "c.dek");
  const auto old = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  std::istringstream in("a.dek\nc.dek\n");
  std::ostringstream out;
  const int status = MAIN(in, out, false);
  // The working folder belongs to the whole process. It is restored before the checks so that
  // later tests start from the usual place.
  std::filesystem::current_path(old);
  EXPECT_NE(status, 0);
  EXPECT_EQ(test::readFile(dir / "a.dek"), kEndDeck);
}

TEST(MAIN, PunchFileNeverOverwritesTheDeckOrTheReport) {
  // Cards of a problem that writes the punch file NPLT, as the third run below confirms. The first
  // two runs give that name to the report and to the deck.
  const std::string cards = "T\n" + i4({10, 10, 1}) + "\n\n" + i4({0, 0, 1}) + "\n";
  const auto asReport = runDeck(cards, "deck.dek\nNPLT\n");
  EXPECT_NE(asReport.status, 0);
  // NPLT is the report of this run, so the message is looked for in the very file that had to be
  // protected.
  EXPECT_TRUE(test::contains(asReport.file("NPLT"), "THE PUNCH FILE NPLT IS THE INPUT OR THE OUTPUT FILE"));
  const auto asDeck = runDeck("", "NPLT\nKORVEX.OUT\n", {{"NPLT", cards}});
  EXPECT_NE(asDeck.status, 0);
  EXPECT_EQ(asDeck.file("NPLT"), cards);
  const auto normal = runDeck(cards);
  EXPECT_TRUE(normal.exists("NPLT"));
}

// Ten stimuli, one matrix, every option left to its default.
const std::string kDefaultsCards = "DEFAULTS\n" + i4({10, 10, 1}) + "\n\n\n";

TEST(MAIN, ProblemSizeIsReportedBeforeTheAnalysis) {
  // Ten stimuli have 10 * 9 / 2 = 45 pairs, the count of cells for tied observations that the
  // report shows.
  const auto r = runDeck(kDefaultsCards);
  EXPECT_TRUE(test::contains(r.report,
                             "  NDMX - NUMBER OF CELLS FOR TIED OBSERVATIONS      45   CELLS\n"
                             "\n MAXIMUM PROBLEM SIZE :   38000 WORDS\n REQUIRED PROBLEM SIZE:    3388\n"))
      << r.report;
}

// 76 symmetric ordinal stimuli, one matrix, two dimensions: NDMX 2387 makes
// the problem need exactly 38000 words.
std::string sizedCards(int ndmx) { return "SIZE\n" + i4({76, 76, 1, 3, 0, 0, 1, 0, ndmx}) + "\n\n\n"; }

TEST(MAIN, FullWorkAreaIsAcceptedOneWordMoreIsRefused) {
  // The sizes below are worked out for a capacity of 38000 words, and with any other the limit
  // would lie elsewhere.
  if (MAXSIZ != 38000) GTEST_SKIP() << "built with another work-area capacity";
  const auto fits = runDeck(sizedCards(2387));
  EXPECT_TRUE(
      test::contains(fits.report, "\n MAXIMUM PROBLEM SIZE :   38000 WORDS\n REQUIRED PROBLEM SIZE:   38000\n"));
  EXPECT_FALSE(test::contains(fits.report, "NOT ENOUGH MEMORY"));

  // One more cell in NDMX, 2388 for 2387, costs one more word: 38001 words of 4 bytes are 152004
  // bytes.
  const std::string memory =
      "\n KORVEX FATAL ERROR:  NOT ENOUGH MEMORY AVAILABLE.\n"
      " *****THE PROBLEM NEEDS 38001 WORDS (152004 BYTES).\n"
      " *****RECOMPILE PROGRAM SO THAT THE MAIN ROUTINE HAS ITS DIMENSION AND DATA STATEMENTS CHANGED TO READ:\n"
      "\n"
      "          DIMENSION AREA(  38001)\n"
      "          DATA MAXSIZ/  38001/\n"
      "\n"
      " *****OR RUN IT WITH A WORK AREA OF THAT SIZE:\n"
      "\n"
      "          korvex --work-area 38001   (-w 38001)\n"
      "\n"
      " *****RUN ABORTED.\n";
  // A later problem that would fit is not read.
  const auto big = runDeck(sizedCards(2388) + kDefaultsCards);
  EXPECT_NE(big.status, 0);
  // The message follows directly on the parameter listing, so the size lines of an accepted
  // problem are not printed.
  EXPECT_TRUE(big.report.ends_with("CELLS\n" + memory)) << big.report;
  EXPECT_FALSE(test::contains(big.report, "MAXIMUM PROBLEM SIZE"));
  // A single job title shows that the second problem in the deck was never started.
  EXPECT_EQ(test::occurrences(big.report, "JOB TITLE"), 1);
  EXPECT_TRUE(big.screen.ends_with(memory + "\n KORVEX END\n"));
}

TEST(MAIN, ProblemTooLargeToCountIsRefusedByTheSizeCheck) {
  // The need of 2499300266017 words is far beyond a 32-bit integer, so the count must be made in a
  // wider type. A wrapped value could look small enough to pass the size check.
  const auto r = runDeck("HUGE\n" + i4({9999, 9999, 9999}) + "\n\n\n");
  EXPECT_NE(r.status, 0);
  EXPECT_TRUE(test::contains(r.report,
                             " *****THE PROBLEM NEEDS 2499300266017 WORDS (9997201064068 BYTES).\n"
                             " *****ONE OF ITS ARRAYS WOULD HOLD MORE THAN 2147483639 WORDS, MORE THAN ANY WORK "
                             "AREA HOLDS.\n"
                             " *****REDUCE THE NUMBER OF STIMULI OR OF MATRICES.\n"))
      << r.report;
  // The DIMENSION line has room for seven characters, and a number of 13 digits in such a field
  // would come out as asterisks, in the manner of Fortran.
  EXPECT_FALSE(test::contains(r.report, "*******)")) << r.report;
}

TEST(MAIN, TerminalScreenIsClearedAndDrawnInUtf8) {
  std::istringstream in("");
  std::ostringstream out;
  EXPECT_EQ(MAIN(in, out, true), 0);
  // The escape sequences reset the attributes, clear the screen and move the cursor to the top
  // left. E2 96 88 is the UTF-8 form of the full block, which replaces the single byte 0xDB.
  EXPECT_TRUE(out.str().starts_with("\x1b[0m\x1b[2J\x1b[H\n\n\n           \xE2\x96\x88\xE2\x96\x88    "));
  EXPECT_FALSE(test::contains(out.str(), "\xDB"));
}

TEST(MAIN, UnreadableCard1EndsTheRunWithTheLineCardAndColumns) {
  const auto r = runDeck("TITLE\n  10  10   1   x\n\n\n");
  EXPECT_NE(r.status, 0);
  const std::string msg =
      "\n KORVEX FATAL ERROR:  COMPUTATIONS TERMINATED.\n"
      "        CANNOT READ PARAMETER CARD 1: FILE deck.dek, LINE 2, COLUMNS 13-16.\n";
  EXPECT_TRUE(r.report.starts_with(msg)) << r.report;
  EXPECT_TRUE(test::contains(r.screen, msg));
  EXPECT_FALSE(test::contains(r.report, "NORMAL END OF JOB"));
}

TEST(MAIN, DeckEndingInsideTheCardsIsAnInputError) {
  const auto r = runDeck("TITLE\n" + i4({10, 10, 1}) + "\r\n\x1A");
  EXPECT_NE(r.status, 0);
  EXPECT_TRUE(test::contains(r.report,
                             "        CANNOT READ PARAMETER CARD 2: FILE deck.dek, LINE 3.\n"
                             "        THE FILE ENDS AFTER LINE 2.\n"))
      << r.report;
  EXPECT_TRUE(test::contains(r.screen, "THE FILE ENDS AFTER LINE 2."));
}

TEST(MAIN, EndOfDeckAfterATitleIsANormalEnd) {
  // Unlike the deck above, this one stops before card 1, so no problem has been begun and the
  // status stays 0.
  const auto r = runDeck("ONLY A TITLE\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.report, "\n KORVEX MESSAGE: ALL CARDS AND PROBLEMS READ.  NORMAL END OF JOB.\n");
  EXPECT_TRUE(r.screen.ends_with("\n Wait please!\n\n\n KORVEX END\n"));
}

TEST(MAIN, FatalCardErrorGivesANonZeroStatusAndTheEnd) {
  const auto r = runDeck("T\n" + i4({2, 2, 1}) + "\n\n\n");
  EXPECT_NE(r.status, 0);
  EXPECT_TRUE(
      r.screen.ends_with("\n KORVEX FATAL ERROR:  COMPUTATIONS TERMINATED.\n"
                         "         NUMBER OF STIMULI LESS THAN 3\n\n\n KORVEX END\n"));
}

TEST(MAIN, RunsInOneProcessDoNotDisturbEachOther) {
  // The first two runs fail at different stages, one at the size check and one at a card, and
  // would leave different remains in the global state for the runs after them.
  const auto first = runDeck(sizedCards(2388));
  const auto fatal = runDeck("T\n" + i4({2, 2, 1}) + "\n\n\n");
  const auto a = runDeck(kEndDeck);
  const auto b = runDeck(kEndDeck);
  EXPECT_NE(fatal.status, 0);
  EXPECT_EQ(a.status, 0);
  EXPECT_EQ(a.screen, b.screen);
  EXPECT_EQ(a.report, b.report);
}

TEST(MAIN, ExecutableEndToEnd) {
  // The path of the built program comes from the environment; without it the test is skipped, not
  // failed.
  if (std::getenv("KORVEX_EXE") == nullptr) GTEST_SKIP() << "KORVEX_EXE not set";
  const auto ok = runExe(kEndDeck);
  EXPECT_EQ(ok.status, 0);
  EXPECT_EQ(ok.report, "\n END-CARD ENCOUNTERED\n");
  EXPECT_TRUE(ok.screen.ends_with("\n END-CARD ENCOUNTERED\n\n KORVEX END\n"));
  // The deck ends after card 1, so the error status and the report must also come through from a
  // separate process.
  const auto bad = runExe("T\n" + i4({10, 10, 1}) + "\n");
  EXPECT_NE(bad.status, 0);
  EXPECT_TRUE(test::contains(bad.report, "CANNOT READ PARAMETER CARD 2"));
}

}  // namespace
}  // namespace korvex
