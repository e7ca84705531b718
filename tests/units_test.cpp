/*
 * Tests the numbered units (deck, data files, report, punch, scratch) and the console. Each test
 * gets a fresh folder as the current one, because names such as fort.8 are looked up there, and a
 * console over string streams. A test puts files in the folder, opens units, calls READ or WRITE,
 * and compares the records, the IoResult fields, the written bytes or the screen text. The unit
 * functions share state that is not passed to them, so the fixture closes the units before each
 * start and at the end.
 */
#include "core/units.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/support/run_deck.h"

namespace korvex {
namespace {

// A unit table over a fresh folder and a console over string streams.
class Units : public ::testing::Test {
 protected:
  void SetUp() override { start(""); }
  void TearDown() override {
    // The units are closed first, while the folder and the console they use still exist; then the
    // process leaves the folder so that it can be removed.
    closeUnits();
    std::error_code ec;
    std::filesystem::current_path(old_, ec);
    std::filesystem::remove_all(dir_, ec);
  }
  void start(const std::string& keyboard, bool terminal = false, ScreenEncoding encoding = ScreenEncoding::cp437) {
    // Must come before console_ is replaced below, which destroys the console given to the
    // previous openUnits.
    closeUnits();
    in_.str(keyboard);
    // Setting a new string does not reset the end-of-file state left by earlier reads, so without
    // this a restarted console would find no input.
    in_.clear();
    out_.str("");
    console_ = makeConsole(in_, out_, terminal, encoding);
    openUnits(*console_);
  }
  void put(const std::string& name, const std::string& bytes) { test::writeFile(dir_ / name, bytes); }
  std::string screen() const { return out_.str(); }

  // Must stay declared before dir_: members are initialised in order, and the initialiser of dir_
  // changes the current folder.
  std::filesystem::path old_ = std::filesystem::current_path();
  std::filesystem::path dir_ = [] {
    auto d = test::makeTempDir("korvex-units-");
    std::filesystem::current_path(d);
    return d;
  }();
  std::istringstream in_;
  std::ostringstream out_;
  // Declared after the streams it is built on, so that it is destroyed before them.
  std::unique_ptr<Console> console_;
};

// Reads records up to the end of the unit, keeping the first six characters of each, padded with
// blanks. Only End leaves the loop, so the unit must be one that can be read to its end.
std::vector<std::string> readAll(int unit, std::vector<int>* lines = nullptr) {
  std::vector<std::string> recs;
  for (;;) {
    std::string s(6, ' ');
    const IoResult r = READ(unit, "(A6)", s);
    if (r.status == fmt::ReadResult::End) break;
    EXPECT_TRUE(r.ok());
    recs.push_back(s);
    if (lines != nullptr) lines->push_back(r.line);
  }
  return recs;
}

TEST_F(Units, DeckLineEndsAndDosEndMarkAreNotPartOfTheRecords) {
  // LF, CR LF and a lone CR each end a line, the last line needs no end, and a closing 1A byte
  // makes no record, even with a CR LF after it. Every variant must therefore give the same two
  // records, numbered 1 and 2.
  const std::vector<std::string> variants = {
      "AB\nCD\n",         "AB\r\nCD\r\n", "AB\r\nCD", "AB\nCD\n\x1A", "AB\r\nCD\r\n\x1A", "AB\r\nCD\x1A",
      "AB\nCD\n\x1A\r\n", "AB\rCD\r",     "AB\rCD",   "AB\rCD\r\x1A", "AB\r\nCD\r",
  };
  for (const std::string& v : variants) {
    put("d.dek", v);
    ASSERT_TRUE(openDeck("d.dek"));
    std::vector<int> lines;
    EXPECT_EQ(readAll(DECK, &lines), (std::vector<std::string>{"AB    ", "CD    "})) << testing::PrintToString(v);
    EXPECT_EQ(lines, (std::vector<int>{1, 2}));
  }
}

TEST_F(Units, ALineLongerThanTheLimitStopsTheRecordsWithItsLineNumber) {
  put("d.dek", "AB\n" + std::string(LONGEST_LINE, 'x') + "\n" + std::string(LONGEST_LINE + 1, 'y') + "\nCD\n");
  ASSERT_TRUE(openDeck("d.dek"));
  std::string s(6, ' ');
  EXPECT_TRUE(READ(DECK, "(A6)", s).ok());
  EXPECT_TRUE(READ(DECK, "(A6)", s).ok()) << "a line of exactly the limit is read";
  const IoResult r = READ(DECK, "(A6)", s);
  EXPECT_EQ(r.status, fmt::ReadResult::Bad);
  EXPECT_EQ(r.line, 3);
  EXPECT_EQ(r.message, "THE LINE IS LONGER THAN 65536 CHARACTERS; IT IS NOT READ.");
  EXPECT_EQ(READ(DECK, "(A6)", s).status, fmt::ReadResult::Bad) << "no records after it";
}

// Lines are cut from the read buffer (64 KiB) in runs: a line end, a CR LF
// pair or the limit falling on its edge reads as anywhere else.
TEST_F(Units, LineEndsOnTheEdgeOfTheReadBufferReadAsAnywhereElse) {
  const size_t edge = 1 << 16;
  struct Case {
    std::string text;
    std::vector<std::string> records;
  };
  // One byte short of the buffer, so the character after it is the last byte of the first buffer,
  // at offset 65535, and the next one opens the second.
  const std::string full(edge - 1, 'x');
  const std::vector<Case> cases = {
      {full + "\r\nCD\r\n", {"xxxxxx", "CD    "}},  // CR last in the buffer, LF first in the next
      {full + "\rCD\r", {"xxxxxx", "CD    "}},      // a lone CR there
      {full + "\n\nCD\n", {"xxxxxx", "      ", "CD    "}},
      {std::string(edge, 'y') + "\nCD\n", {"yyyyyy", "CD    "}},  // LF first in the next buffer
      {"AB\n" + std::string(edge - 4, 'z') + "\r\n" + std::string(edge, 'w') + "\nCD",
       {"AB    ", "zzzzzz", "wwwwww", "CD    "}},
  };
  for (const Case& c : cases) {
    put("d.dek", c.text);
    ASSERT_TRUE(openDeck("d.dek"));
    EXPECT_EQ(readAll(DECK), c.records);
  }
}

// Reading the process's own memory from its start (an address never mapped)
// is refused with EIO, as a damaged medium refuses a read.
constexpr const char* kUnreadable = "/proc/self/mem";

TEST_F(Units, AReadTheSystemRefusesIsAnErrorNamingTheReasonNotTheEnd) {
  if (!std::filesystem::exists(kUnreadable)) GTEST_SKIP() << "no " << kUnreadable;
  // The link lets a data unit, which opens its file by the name fort.N, meet the same refusal as a
  // deck opened by path.
  std::filesystem::create_symlink(kUnreadable, dir_ / "fort.7");
  struct Case {
    int unit;
    std::string file;
  };
  for (const Case& c : {Case{DECK, kUnreadable}, Case{7, "fort.7"}}) {
    if (c.unit == DECK) {
      // Opening succeeds; the refusal comes only with the first read.
      ASSERT_TRUE(openDeck(kUnreadable));
    }
    std::string s(6, ' ');
    const IoResult r = READ(c.unit, "(A6)", s);
    EXPECT_EQ(r.status, fmt::ReadResult::Bad) << c.file;
    EXPECT_EQ(r.file, c.file);
    EXPECT_EQ(r.line, 1) << c.file;
    EXPECT_EQ(r.message, "THE FILE CANNOT BE READ: INPUT/OUTPUT ERROR.") << c.file;
    EXPECT_EQ(READ(c.unit, "(A6)", s).status, fmt::ReadResult::Bad) << c.file << ": no records after it";
  }
}

TEST_F(Units, ControlBytesAreShownAsHexInBrackets) {
  // ESC, tab and 7F turn into hex, but DB, a printable character of code page 437, passes
  // unchanged.
  EXPECT_EQ(visibleText("A\x1b[2J\t\x7f\xdbZ"), "A<1B>[2J<09><7F>\xdbZ");
}

TEST_F(Units, DataFilesOfTheRunAreKnownUnderAnyName) {
  put("fort.8", "1\n");
  put("fort.12", "scratch unit, never data\n");
  put("other", "x\n");
  std::filesystem::create_symlink("fort.8", dir_ / "alias");
  std::filesystem::create_symlink("fort.12", dir_ / "alias12");
  // The answer is the data unit's own file name, not the name asked about, so alias gives fort.8.
  // The file fort.12 exists as well: the unit number decides, not the presence of a file.
  EXPECT_EQ(dataFileOf("alias"), "fort.8");
  EXPECT_EQ(dataFileOf("fort.8"), "fort.8");
  EXPECT_EQ(dataFileOf("alias12"), "");
  EXPECT_EQ(dataFileOf("other"), "");
  EXPECT_EQ(dataFileOf("missing"), "");
}

TEST_F(Units, ADataUnitThatIsTheReportIsNotRead) {
  // Unit 7 would open fort.7 on its first READ, but the report already holds that name, so the
  // read is refused.
  ASSERT_TRUE(openWrite(REPORT, "fort.7"));
  WRITE(REPORT, "(' REPORT LINE')");
  std::string s(6, ' ');
  const IoResult r = READ(7, "(A6)", s);
  EXPECT_EQ(r.status, fmt::ReadResult::Bad);
  EXPECT_EQ(r.message, "THE DATA FILE IS THE OUTPUT FILE fort.7 OF THIS RUN; IT HOLDS NO DATA.");
}

TEST_F(Units, EmptyLinesInsideTheDeckAreRecords) {
  put("d.dek", "A\n\n\nB\n");
  ASSERT_TRUE(openDeck("d.dek"));
  EXPECT_EQ(readAll(DECK).size(), 4u);
}

TEST_F(Units, UnreadableFieldIsReportedWithFileLineAndColumns) {
  put("d.dek", "TITLE\n   3  x5\n");
  ASSERT_TRUE(openDeck("d.dek"));
  ASSERT_TRUE(openWrite(REPORT, "r.out"));
  std::string t(80, ' ');
  ASSERT_TRUE(READ(DECK, "(A80)", t).ok());
  int a = 0, b = 0;
  const IoResult r = READ(DECK, "(2I4)", a, b);
  ASSERT_EQ(r.status, fmt::ReadResult::Bad);
  EXPECT_EQ(r.file, "d.dek");
  EXPECT_EQ(r.line, 2);
  EXPECT_EQ(r.firstCol, 5);
  EXPECT_EQ(r.lastCol, 8);
  try {
    // inputError ends the run by throwing, so FAIL is reached only if it returns. The same message
    // goes to the report and to the screen.
    inputError(r, "PARAMETER CARD 1");
    FAIL() << "inputError returned";
  } catch (const RunEnded& e) {
    EXPECT_EQ(e.status, 1);
  }
  // Closing puts the whole report in the file before it is read back.
  closeUnits();
  const std::string expected_start =
      "\n KORVEX FATAL ERROR:  COMPUTATIONS TERMINATED.\n"
      "        CANNOT READ PARAMETER CARD 1: FILE d.dek, LINE 2, COLUMNS 5-8.\n"
      "        FOUND '  x5'";
  EXPECT_EQ(test::readFile(dir_ / "r.out").substr(0, expected_start.size()), expected_start);
  EXPECT_EQ(screen().substr(0, expected_start.size()), expected_start);
}

TEST_F(Units, EndOfDeckIsReportedWithTheMissingLine) {
  put("d.dek", "ONE\nTWO\n");
  ASSERT_TRUE(openDeck("d.dek"));
  readAll(DECK);
  int a = 0;
  const IoResult r = READ(DECK, "(I4)", a);
  ASSERT_EQ(r.status, fmt::ReadResult::End);
  EXPECT_THROW(inputError(r, "PARAMETER CARD 2"), RunEnded);
  EXPECT_NE(screen().find("CANNOT READ PARAMETER CARD 2: FILE d.dek, LINE 3.\n"
                          "        THE FILE ENDS AFTER LINE 2.\n"),
            std::string::npos)
      << screen();
}

TEST_F(Units, DataUnitOpensFortNOnFirstUseAndKeepsItsPosition) {
  put("fort.8", "11\n22\n33\n");
  int v = 0;
  // No open call is needed: the first READ opens fort.8, and later ones go on from the line
  // reached.
  ASSERT_TRUE(READ(8, "(I2)", v).ok());
  EXPECT_EQ(v, 11);
  EXPECT_TRUE(isOpen(8));
  ASSERT_TRUE(READ(8, "(I2)", v).ok());
  EXPECT_EQ(v, 22);
  const IoResult r = READ(8, "(I2)", v);
  EXPECT_EQ(v, 33);
  EXPECT_EQ(r.line, 3);
  EXPECT_EQ(r.file, "fort.8");
}

TEST_F(Units, MissingDataFileIsAnInputErrorNamingTheFile) {
  int v = 0;
  // A missing file is Bad rather than End, so it cannot be taken for one that ran out of data. The
  // message gives the file but no line.
  const IoResult r = READ(9, "(I2)", v);
  EXPECT_EQ(r.status, fmt::ReadResult::Bad);
  EXPECT_EQ(r.file, "fort.9");
  EXPECT_THROW(inputError(r, "MATRIX 1"), RunEnded);
  EXPECT_NE(screen().find("CANNOT READ MATRIX 1: FILE fort.9."), std::string::npos) << screen();
}

TEST_F(Units, OutputUnitsCannotBeRead) {
  int v = 0;
  for (const int unit : {PUNCH, REPORT, SCRATCH11}) EXPECT_EQ(READ(unit, "(I2)", v).status, fmt::ReadResult::Bad);
}

TEST_F(Units, ScratchUnitsAreRewindableSequentialFiles) {
  const std::vector<float> a = {1, 2, 3}, b = {4, 5}, c = {6};
  writeRecord(SCRATCH11, a);
  writeRecord(SCRATCH11, b);
  writeRecord(SCRATCH11, c);
  rewindUnit(SCRATCH11);
  std::vector<float> x(2);
  // Reading two of the three values still moves past the whole record, so the skip below passes b
  // and the next read gets c.
  ASSERT_TRUE(readRecord(SCRATCH11, x));  // the first values of a longer record
  EXPECT_EQ(x, (std::vector<float>{1, 2}));
  ASSERT_TRUE(skipRecord(SCRATCH11));
  std::vector<float> y(1);
  ASSERT_TRUE(readRecord(SCRATCH11, y));
  EXPECT_EQ(y[0], 6.0f);
  EXPECT_FALSE(readRecord(SCRATCH11, y));
  EXPECT_FALSE(skipRecord(SCRATCH11));
  // Writing after a rewind ends the file after the new record.
  rewindUnit(SCRATCH11);
  // The file held three records; writing one at the start drops the other two, so only one can be
  // skipped afterwards.
  writeRecord(SCRATCH11, c);
  rewindUnit(SCRATCH11);
  EXPECT_TRUE(skipRecord(SCRATCH11));
  EXPECT_FALSE(skipRecord(SCRATCH11));
  // The units are separate.
  rewindUnit(SCRATCH12);
  EXPECT_FALSE(skipRecord(SCRATCH12));
}

TEST_F(Units, ReadingMoreThanAScratchRecordHoldsEndsTheRun) {
  const std::vector<float> a = {1};
  writeRecord(SCRATCH13, a);
  rewindUnit(SCRATCH13);
  std::vector<float> x(2);
  // False from readRecord means that no record is left. A record that is too short, here one value
  // where two are wanted, throws instead.
  EXPECT_THROW(readRecord(SCRATCH13, x), RunEnded);
}

TEST_F(Units, ClosingEmptiesTheScratchUnits) {
  const std::vector<float> a = {1};
  writeRecord(SCRATCH12, a);
  // Closes the units and opens them again; the record written before must be gone.
  start("");
  rewindUnit(SCRATCH12);
  EXPECT_FALSE(skipRecord(SCRATCH12));
}

TEST_F(Units, ReportReceivesCodePage437BytesAndFormFeedPages) {
  ASSERT_TRUE(openWrite(REPORT, "r.out"));
  PAGE(REPORT);
  WRITE(REPORT, "(A)", std::string("\xDB\xB3"));
  closeUnits();
  // PAGE writes the form feed on a line of its own, and the two code page 437 bytes arrive
  // untranslated.
  EXPECT_EQ(test::readFile(dir_ / "r.out"), "\f\n\xDB\xB3\n");
}

TEST_F(Units, ConsoleOnATerminalTranslatesToUtf8AndClears) {
  start("", true, ScreenEncoding::utf8);
  CLEAR();
  WRITE(CONSOLE, "(A)", std::string("\xDB\xB3\xC4 ok"));
  // CLEAR sends three escape codes: reset the attributes, erase the screen, move the cursor home.
  // Then each code page 437 byte becomes three UTF-8 bytes, DB for example E2 96 88, while plain
  // ASCII stays as it is.
  EXPECT_EQ(screen(), "\x1b[0m\x1b[2J\x1b[H\xE2\x96\x88\xE2\x94\x82\xE2\x94\x80 ok\n");
}

// The encoding is the caller's choice (the locale's), whether or not the
// screen is a terminal; only a terminal is cleared.
TEST_F(Units, ScreenEncodingIsIndependentOfTheTerminal) {
  struct Case {
    bool terminal;
    ScreenEncoding encoding;
    const char* screen;
  };
  // Of the four combinations, the one left out, a terminal with UTF-8, is covered by the test
  // above.
  const Case cases[] = {
      {false, ScreenEncoding::utf8, "\xE2\x96\x88 ok\n"},
      {true, ScreenEncoding::cp437, "\x1b[0m\x1b[2J\x1b[H\xDB ok\n"},
      {false, ScreenEncoding::cp437, "\xDB ok\n"},
  };
  for (const Case& c : cases) {
    start("", c.terminal, c.encoding);
    CLEAR();
    WRITE(CONSOLE, "(A)", std::string("\xDB ok"));
    EXPECT_EQ(screen(), c.screen) << c.terminal;
  }
}

TEST_F(Units, ConsoleOffATerminalWritesBytesAndNoCodes) {
  CLEAR();
  WRITE(CONSOLE, "(A)", std::string("\xDB ok"));
  EXPECT_EQ(screen(), "\xDB ok\n");
}

TEST_F(Units, ConsoleReadAtEndOfInputIsAnEmptyLine) {
  start("first\r\n");
  // Filled with x so that the blanks found later must come from READ.
  std::string s(8, 'x');
  ASSERT_TRUE(READ(CONSOLE, "(A)", s).ok());
  EXPECT_EQ(s, "first   ");
  // Past the end of input the console still reports success and gives blanks, where a deck would
  // give End. A prompt such as HITR therefore returns instead of waiting.
  ASSERT_TRUE(READ(CONSOLE, "(A)", s).ok());
  EXPECT_EQ(s, std::string(8, ' '));
  HITR();  // returns at once
  EXPECT_EQ(screen(), "\n Hit <RETURN>\n");
}

TEST_F(Units, WritesToUnitsThatAreNotOpenGoNowhere) {
  WRITE(PUNCH, "(' LOST')");
  WRITE(REPORT, "(' LOST')");
  EXPECT_FALSE(isOpen(PUNCH));
  // The lost lines must not turn up on the console either.
  EXPECT_EQ(screen(), "");
}

TEST_F(Units, SameFileSeesThroughOtherNames) {
  put("d.dek", "X\n");
  std::filesystem::create_directories(dir_ / "sub");
  // A hard link has a path of its own and no target to follow, so comparing resolved names would
  // not find it to be the same file.
  std::filesystem::create_hard_link(dir_ / "d.dek", dir_ / "link.dek");
  EXPECT_TRUE(sameFile("d.dek", "./d.dek"));
  EXPECT_TRUE(sameFile("d.dek", "sub/../d.dek"));
  EXPECT_TRUE(sameFile("d.dek", "link.dek"));
  EXPECT_FALSE(sameFile("d.dek", "absent.out"));
}

TEST_F(Units, StopRunCarriesItsStatus) {
  try {
    // The run ends by an exception that carries the status, not by leaving the process, so a
    // caller can catch it and go on.
    stopRun(7);
  } catch (const RunEnded& e) {
    EXPECT_EQ(e.status, 7);
  }
}

}  // namespace
}  // namespace korvex
