// The data rows of a deck converted in threads: every fault of the rows is
// reported as one thread reports it (the same message, file, line and
// columns, the report up to it), and a deck that reads well gives the same
// bytes. Each case spoils one line of a deck whose rows take two records
// each (39 values in a format of 20 a record) or changes its format.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "api/split_loops.h"
#include "core/units.h"
#include "korvex/korvex.h"
#include "tests/support/decks.h"
#include "tests/support/plane_deck.h"

namespace korvex {
namespace {

struct Spoil {
  const char* name;
  std::function<void(std::vector<std::string>&)> apply;
};

// The deck's lines: 0 title, 1-3 parameter cards, 4 format, then the rows
// of matrix 1 (row i, i >= 2, on one record when i - 1 <= 20, else two).
const Spoil kSpoils[] = {
    {"reads well", [](std::vector<std::string>&) {}},
    {"a bad field in a late row", [](std::vector<std::string>& d) { d[60][9] = 'X'; }},
    {"a bad field in the first row", [](std::vector<std::string>& d) { d[5][2] = '?'; }},
    {"a value out of range", [](std::vector<std::string>& d) { d[50].replace(4, 4, "9E20"); }},
    {"the deck ends within a matrix", [](std::vector<std::string>& d) { d.resize(45); }},
    {"the deck ends within a row", [](std::vector<std::string>& d) { d.resize(30); }},
    {"a line too long to read", [](std::vector<std::string>& d) { d[40].append(LONGEST_LINE + 10, ' '); }},
    {"two records a row by a slash", [](std::vector<std::string>& d) { d[4] = "(20F4.1/20F4.1)"; }},
    {"a format of a single record", [](std::vector<std::string>& d) { d[4] = "(40F4.1)"; }},
};

TEST(DeckReadingInThreads, RowsAreReadAndTheirFaultsReportedAsOneThreadDoes) {
  const std::vector<std::string> deck = test::cards(test::planeDeck({.n = 40, .ns = 3, .maxit = 3}));
  ASSERT_GT(deck.size(), 70u);
  for (const Spoil& s : kSpoils) {
    std::vector<std::string> spoilt = deck;
    s.apply(spoilt);
    const std::string text = test::joinCards(spoilt);
    Options one;
    one.threads = 1;
    const Analysis serial = runDeck(text, one);
    for (const int threads : {2, 5}) {
      Options o;
      o.threads = threads;
      const Analysis ahead = runDeckSplittingEveryLoop(text, o);
      EXPECT_EQ(ahead.status, serial.status) << s.name << ", " << threads << " threads";
      EXPECT_EQ(ahead.fatal, serial.fatal) << s.name << ", " << threads << " threads";
      EXPECT_TRUE(ahead.report == serial.report) << s.name << ", " << threads << " threads";
    }
    const std::string name = s.name;
    if (name == "reads well") {
      EXPECT_EQ(serial.status, 0) << serial.fatal;
    } else if (name.starts_with("a bad field")) {
      EXPECT_NE(serial.fatal.find("LINE"), std::string::npos) << serial.fatal;
    }
  }
}

// Random spoils (a changed character, a line lost, a blank or shortened or
// lengthened line, the deck cut short), a few at a time: each deck gives
// the same status, message and report with the rows read ahead in threads.
TEST(DeckReadingInThreads, RandomlySpoiltDecksReadAsOneThreadReadsThem) {
  const std::vector<std::string> deck = test::cards(test::planeDeck({.n = 40, .ns = 3, .maxit = 2}));
  std::mt19937 gen(99);
  const std::string junk = "0123456789.-+ EeDdX*,/\t";
  for (int round = 0; round < 300; ++round) {
    std::vector<std::string> s = deck;
    for (int k = 0, spoils = 1 + static_cast<int>(gen() % 4); k < spoils && s.size() > 6; ++k) {
      const size_t at = 5 + gen() % (s.size() - 5);
      std::string& line = s[at];
      switch (gen() % 6) {
        case 0:
          if (!line.empty()) line[gen() % line.size()] = junk[gen() % junk.size()];
          break;
        case 1:
          s.erase(s.begin() + static_cast<std::ptrdiff_t>(at));
          break;
        case 2:
          s.insert(s.begin() + static_cast<std::ptrdiff_t>(at), std::string(gen() % 90, ' '));
          break;
        case 3:
          s.resize(at);
          break;
        case 4:
          if (!line.empty()) line.resize(gen() % line.size());
          break;
        default:
          line += std::string(gen() % 20, '1');
          break;
      }
    }
    const std::string text = test::joinCards(s);
    Options one;
    one.threads = 1;
    const Analysis serial = runDeck(text, one);
    Options o;
    o.threads = 3;
    const Analysis ahead = runDeckSplittingEveryLoop(text, o);
    ASSERT_EQ(ahead.status, serial.status) << "round " << round;
    ASSERT_EQ(ahead.fatal, serial.fatal) << "round " << round;
    ASSERT_TRUE(ahead.report == serial.report) << "round " << round;
  }
}

}  // namespace
}  // namespace korvex
