// Whole runs of real decks through their iterations: for every model and
// level, every solution's history never rises except on the line where the
// negative-improvement stop ends it, every printed improvement is the
// difference of the two SSTRESS above it, and every solution ends with
// exactly one stop message or is abandoned.
//
// Decks (tests/data/decks): made from Ekman (1954), Wish (1971), Rosenberg &
// Kim (1975), Helm (1959), Rothkopf (1957) and Green & Rao (1972), as
// distributed with the R package smacof 2.1-7.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/run_deck.h"

namespace korvex {
namespace {

// The decks travel with the tests, so a clean checkout anywhere runs them.
std::filesystem::path deckPath(const std::string& name) {
  return std::filesystem::path(KORVEX_SOURCE_DIR) / "tests" / "data" / "decks" / name;
}

struct Line {
  int it;
  double sstress;
  bool hasDelta;
  double delta;
};

struct Solution {
  std::vector<Line> lines;
  int stops = 0;  // stop messages
  bool negative = false;
  bool abandoned = false;
};

// An I11 field holding a non-negative integer.
bool isCounter(const std::string& field) {
  const size_t first = field.find_first_not_of(' ');
  return first != std::string::npos && field.find_first_not_of("0123456789", first) == std::string::npos;
}

// The solutions of a report, each from its iteration-history heading on.
std::vector<Solution> solutions(const std::string& report) {
  std::vector<Solution> out;
  std::istringstream in(report);
  std::string line;
  while (std::getline(in, line)) {
    if (line.find(" ITERATION HISTORY FOR THE") == 0) out.emplace_back();
    if (out.empty()) continue;
    Solution& s = out.back();
    if (line.find("ITERATIONS STOPPED BECAUSE") != std::string::npos) ++s.stops;
    if (line.find("NEGATIVE SSTRESS IMPROVEMENT") != std::string::npos) {
      ++s.stops;
      s.negative = true;
    }
    if (line.find("A DIMENSION HAS ONLY ZERO WEIGHTS") != std::string::npos) s.abandoned = true;
    // (I11,2X,2F15.5): a counter ending in column 11, then the values.
    if ((line.size() == 28 || line.size() == 43) && isCounter(line.substr(0, 11)) && line.substr(11, 2) == "  " &&
        line[22] == '.') {
      Line l{std::stoi(line.substr(0, 11)), std::stod(line.substr(13, 15)), line.size() == 43, 0.0};
      if (l.hasDelta) l.delta = std::stod(line.substr(28, 15));
      s.lines.push_back(l);
    }
  }
  return out;
}

struct DeckCase {
  const char* deck;
  int solutions;
};

const DeckCase kDecks[] = {
    {"wsh-o32.dek", 2}, {"wsh-i2.dek", 1},  {"wsh-q2.dek", 1},  {"ekm-o32.dek", 2}, {"ekm-u2.dek", 1},
    {"ekm-i2.dek", 1},  {"kin-o32.dek", 2}, {"kin-i2.dek", 1},  {"hlm-w32.dek", 2}, {"hlm-wi2.dek", 1},
    {"hlm-e2.dek", 1},  {"hlm-g2.dek", 1},  {"mor-a32.dek", 2}, {"mor-ai2.dek", 1}, {"mor-er2.dek", 1},
    {"brk-o32.dek", 2}, {"brk-i2.dek", 1},
};

TEST(Iterations, EverySolutionOfRealDecksIteratesDownToOneStop) {
  for (const DeckCase& c : kDecks) {
    SCOPED_TRACE(c.deck);
    const std::string deck = test::readFile(deckPath(c.deck));
    ASSERT_FALSE(deck.empty()) << deckPath(c.deck);
    const test::RunResult r = test::runDeck(deck);
    EXPECT_EQ(r.status, 0);
    const std::vector<Solution> sols = solutions(r.report);
    ASSERT_EQ(static_cast<int>(sols.size()), c.solutions);
    for (size_t k = 0; k < sols.size(); ++k) {
      SCOPED_TRACE("solution " + std::to_string(k + 1));
      const Solution& s = sols[k];
      EXPECT_EQ(s.stops + (s.abandoned ? 1 : 0), 1);
      std::vector<Line> its;
      for (const Line& l : s.lines)
        if (l.it >= 1) its.push_back(l);
      ASSERT_FALSE(its.empty());
      for (size_t n = 0; n < its.size(); ++n) {
        EXPECT_EQ(its[n].it, static_cast<int>(n) + 1);
        EXPECT_EQ(its[n].hasDelta, n > 0);
        if (n == 0) continue;
        EXPECT_NEAR(its[n].delta, its[n - 1].sstress - its[n].sstress, 1.5e-5) << "iteration " << its[n].it;
        const bool last = n + 1 == its.size();
        if (!(last && s.negative)) {
          EXPECT_LE(its[n].sstress, its[n - 1].sstress) << "iteration " << its[n].it;
        }
      }
      if (s.negative) {
        EXPECT_LT(its.back().delta, 1e-5);
      }
      // The fit improves from the first iteration on.
      if (its.size() > 1) {
        EXPECT_LT(its.back().sstress, its.front().sstress);
      }
    }
  }
}

// Card 2 with another MAXIT and EPSI (columns 17-20 and 21-28).
std::string withLimits(std::string deck, int maxit, const char* epsi) {
  size_t card2 = 0;
  for (int n = 0; n < 2; ++n) card2 = deck.find('\n', card2) + 1;
  char field[16];
  std::snprintf(field, sizeof field, "%4d%8s", maxit, epsi);
  deck.replace(card2 + 16, 12, field);
  return deck;
}

// With a tight EPSI the iterations go on until the rounding of the fit makes
// one SSTRESS rise: the negative-improvement warning stops them, the line of
// the rise shows a negative improvement, and every earlier line falls.
TEST(Iterations, RisingStressStopsByTheNegativeImprovementWarning) {
  const std::string deck = withLimits(test::readFile(deckPath("ekm-i2.dek")), 200, " 0.00001");
  const test::RunResult r = test::runDeck(deck);
  EXPECT_EQ(r.status, 0);
  const std::vector<Solution> sols = solutions(r.report);
  ASSERT_EQ(sols.size(), 1u);
  EXPECT_TRUE(sols[0].negative);
  EXPECT_EQ(sols[0].stops, 1);
  EXPECT_NE(r.report.find("\n KORVEX WARNING:  ITERATIONS TERMINATED BECAUSE OF NEGATIVE SSTRESS IMPROVEMENT.\n"
                          "                  DATA MAY BE ILL-CONDITIONED OR THERE MAY BE A PROGRAM ERROR.\n"),
            std::string::npos);
  const std::vector<Line>& h = sols[0].lines;
  ASSERT_GE(h.size(), 3u);
  EXPECT_LE(h.back().delta, 0.0);
  EXPECT_GT(h.back().sstress, h[h.size() - 2].sstress);
  for (size_t n = 2; n + 1 < h.size(); ++n) EXPECT_LE(h[n].sstress, h[n - 1].sstress);
  EXPECT_LT(static_cast<int>(h.size()), 200);
}

// INDSCAL on a configuration read and held fixed: in three dimensions the
// third dimension only spoils the fit (the data are built from the first
// two minus a share of the third), every subject's weight of it is cleared,
// and the solution is abandoned with the two warning lines; the data are
// restored and the two-dimensional solution is computed in full.
// The deck is kept in tests/data/zero-weights.dek.
const std::string kSpoiledDeck =
    test::readFile(std::filesystem::path(KORVEX_SOURCE_DIR) / "tests" / "data" / "zero-weights.dek");

TEST(Iterations, DimensionOfZeroWeightsSkipsToTheNextDimensionality) {
  const test::RunResult r = test::runDeck(kSpoiledDeck);
  EXPECT_EQ(r.status, 0);
  const std::vector<Solution> sols = solutions(r.report);
  ASSERT_EQ(sols.size(), 2u) << r.report;
  EXPECT_TRUE(sols[0].abandoned);
  EXPECT_EQ(sols[0].stops, 0);
  EXPECT_NE(r.report.find("\n KORVEX WARNING:    COMPUTATIONS INTERRUPTED.\n"
                          "        A DIMENSION HAS ONLY ZERO WEIGHTS. SOLUTION SKIPPED\n"),
            std::string::npos);
  EXPECT_FALSE(sols[1].abandoned);
  EXPECT_EQ(sols[1].stops, 1);
  ASSERT_FALSE(sols[1].lines.empty());
  // The two-dimensional data fit the fixed configuration exactly up to the
  // constant and the rounding of the deck.
  EXPECT_LT(sols[1].lines.back().sstress, 0.1);
}

}  // namespace
}  // namespace korvex
