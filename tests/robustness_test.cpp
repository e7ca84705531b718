// Whole runs on decks at the edges of what the program accepts: data of
// extreme size, models whose size drifts during long iterations, degenerate
// data and malformed decks. Every run must end with the status its input
// deserves, with no NaN or infinity on the report or the screen, and with the
// behaviour each case names.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <functional>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/run_deck.h"

namespace korvex::test {
namespace {

// The control cards and data of one problem, built by formula so that a case
// reads as its parameters.
struct Deck {
  int NROW = 8, NCOL = 8, NS = 1, NDTYP = 3, NSIM = 0, NPS = 1, NWC = 1, NDEG = 1;
  double CUT = 0.0;
  int NWE = 0, NDIM = 2, NDMN = 2, NNC = 0, MAXIT = 30;
  std::string EPSI = "  0.0010";  // the F8 field as punched
  std::string card3 = "   0   0   0   1   0   0   0   0   0   0   0";
  double scale = 1.0;  // every datum is multiplied by it
  double noise = 0.0;  // weight of a fixed pseudo-random term
  std::string blocks;  // configuration or weight blocks after the data
  // A datum of matrix k, row point i, column point j (1-based): distances
  // between points on a bent curve that differs per matrix.
  double datum(int i, int j, int k) const {
    const double xi = i * (1 + 0.1 * k), yi = std::sin(0.7 * i + k);
    const double xj = j * (1 + 0.1 * k), yj = std::sin(0.7 * j + k);
    return scale * (std::hypot(xi - xj, yi - yj) + 0.05 * ((i * 7 + j * 3 + k) % 5) +
                    noise * ((i * 37 + j * 91 + k * 53) % 17));
  }
  std::string text() const {
    char line[128];
    std::string t = "ROBUSTNESS CASE\n";
    std::snprintf(line, sizeof line, "%4d%4d%4d%4d%4d%4d%4d%4d%4d%8.4f\n", NROW, NCOL, NS, NDTYP, NSIM, NPS, NWC, NDEG,
                  0, CUT);
    t += line;
    std::snprintf(line, sizeof line, "%4d%4d%4d%4d%4d%s  0.0000   0\n", NWE, NDIM, NDMN, NNC, MAXIT, EPSI.c_str());
    t += line;
    t += card3 + "\n(6E14.6)\n";
    const int N = NSIM >= 4 ? NROW + NCOL : NROW;
    for (int k = 1; k <= NS; ++k) {
      std::vector<std::vector<double>> rows;
      if (NSIM <= 1) {
        for (int i = 2; i <= N; ++i) {
          rows.emplace_back();
          for (int j = 1; j < i; ++j) rows.back().push_back(datum(i, j, k));
        }
      } else if (NSIM <= 3) {
        for (int i = 1; i <= N; ++i) {
          rows.emplace_back();
          for (int j = 1; j <= N; ++j) rows.back().push_back(i == j ? 0.0 : datum(i, j, k));
        }
      } else {
        for (int r = 1; r <= NROW; ++r) {
          rows.emplace_back();
          for (int c = 1; c <= NCOL; ++c) rows.back().push_back(datum(NCOL + r, c, k));
        }
      }
      for (const auto& row : rows) {
        for (std::size_t s = 0; s < row.size(); s += 6) {
          for (std::size_t q = s; q < row.size() && q < s + 6; ++q) {
            std::snprintf(line, sizeof line, "%14.6E", row[q]);
            t += line;
          }
          t += "\n";
        }
      }
    }
    return t + blocks + "END\n";
  }
};

bool hasNanOrInf(const std::string& s) {
  static const std::regex bad("(^|[^A-Za-z])([Nn][Aa][Nn]|[Ii][Nn][Ff])([^A-Za-z]|$)");
  return std::regex_search(s, bad);
}

// The SSTRESS values of the iteration-history lines, in order.
std::vector<double> history(const std::string& report) {
  static const std::regex line(R"((^|\n) {6,}(\d+) {6,}(\d\.\d{5})( |\r|\n))");
  std::vector<double> v;
  for (std::sregex_iterator it(report.begin(), report.end(), line), end; it != end; ++it)
    v.push_back(std::stod((*it)[3].str()));
  return v;
}

struct Case {
  const char* name;
  std::function<Deck()> deck;
  int status;
  // Further checks on the run; may be empty.
  std::function<void(const RunResult&)> check;
};

Deck asymmetricUnconditionalTarvelox(double scale) {
  Deck d;
  d.NSIM = 2;
  d.NS = 2;
  d.NWC = 3;
  d.NWE = 2;
  d.NDIM = 3;
  d.NDMN = 3;
  d.MAXIT = 5;
  d.scale = scale;
  return d;
}

// The history at a data scale equals the history of the same data at
// scale 1: SSTRESS does not depend on the size of the data.
std::function<void(const RunResult&)> sameHistoryAsUnscaled(std::function<Deck()> make) {
  return [make](const RunResult& r) {
    Deck unit = make();
    unit.scale = 1.0;
    const RunResult ref = runDeck(unit.text());
    const std::vector<double> want = history(ref.report), got = history(r.report);
    ASSERT_GE(want.size(), 3u);
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(got[i], want[i], 1.5e-4) << "history line " << i;
  };
}

// Rectangular similarities, QUENTARIS, the column stimuli read and fixed:
// a poor fit whose target grows by 1/(1 - SSTRESS^2) every iteration, so the
// subject weights grow geometrically over a long run.
Deck driftingQuentaris() {
  Deck d;
  d.NROW = 7;
  d.NCOL = 8;
  d.NS = 5;
  d.NDTYP = 1;
  d.NSIM = 5;
  d.NWE = 3;
  d.NDIM = 3;
  d.NDMN = 3;
  d.NNC = 1;
  d.MAXIT = 300;
  d.EPSI = ".0000001";
  d.noise = 3.0;
  d.card3 = "   0   0   0   1   0   3   0   0   0   0   0";
  d.blocks = "(3F10.4)\n";
  char line[64];
  for (int j = 1; j <= 8; ++j) {
    std::snprintf(line, sizeof line, "%10.4f%10.4f%10.4f\n", std::sin(1.3 * j), std::sin(1.3 * j + 0.9),
                  std::sin(1.3 * j + 1.8));
    d.blocks += line;
  }
  return d;
}

// A start configuration read from the deck whose points all coincide.
Deck collapsedStart() {
  Deck d;
  d.NROW = d.NCOL = 6;
  d.card3 = "   0   0   0   1   2   0   0   0   0   0   0";
  d.blocks = "(2F10.4)\n";
  for (int j = 1; j <= 6; ++j) d.blocks += "    0.0000    0.0000\n";
  return d;
}

const std::vector<Case>& cases() {
  static const std::vector<Case> table = {
      // Unconditional data are not normalized: the stimulus-weight start
      // divides the summed data by their mean square, which for small data
      // left numbers whose squares overflow the eigen-solvers.
      {"TinyDataStartTheStimulusWeights", [] { return asymmetricUnconditionalTarvelox(1e-10); }, 0,
       sameHistoryAsUnscaled([] { return asymmetricUnconditionalTarvelox(1e-10); })},
      {"DataNear1e-20StartTheStimulusWeights", [] { return asymmetricUnconditionalTarvelox(1e-20); }, 0,
       sameHistoryAsUnscaled([] { return asymmetricUnconditionalTarvelox(1e-20); })},
      {"LargeDataStartTheStimulusWeights", [] { return asymmetricUnconditionalTarvelox(1e14); }, 0,
       sameHistoryAsUnscaled([] { return asymmetricUnconditionalTarvelox(1e14); })},
      {"LongRunOfAGrowingModelStaysFinite", driftingQuentaris, 0,
       [](const RunResult& r) {
         EXPECT_NE(r.report.find("OVERALL STRESS ="), std::string::npos);
         EXPECT_EQ(r.screen.find("SINGULAR"), std::string::npos);
         EXPECT_GT(history(r.report).size(), 100u);
       }},
      // Coincident points give distances and disparities that are all 0;
      // that used to count as a perfect fit (SSTRESS 0, "S-STRESS LESS
      // THAN", STRESS 0.000) for a configuration that fits nothing.
      {"CollapsedStartIsNoFit", collapsedStart, 0,
       [](const RunResult& r) {
         const std::vector<double> h = history(r.report);
         ASSERT_FALSE(h.empty());
         EXPECT_EQ(h.front(), 1.0);
         EXPECT_EQ(r.report.find("S-STRESS LESS THAN"), std::string::npos);
         EXPECT_NE(r.report.find("STRESS = 1.000"), std::string::npos);
       }},
  };
  return table;
}

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class RobustRun : public ::testing::TestWithParam<Case> {};

TEST_P(RobustRun, EndsCleanly) {
  const Case& c = GetParam();
  const RunResult r = runDeck(c.deck().text());
  EXPECT_EQ(r.status, c.status) << r.screen.substr(r.screen.size() > 2000 ? r.screen.size() - 2000 : 0);
  EXPECT_FALSE(hasNanOrInf(r.report)) << "report";
  EXPECT_FALSE(hasNanOrInf(r.screen)) << "screen";
  if (c.status == 0) {
    EXPECT_NE(r.screen.find(" KORVEX END"), std::string::npos);
  }
  if (c.check) c.check(r);
}

INSTANTIATE_TEST_SUITE_P(Decks, RobustRun, ::testing::ValuesIn(cases()), [](const ::testing::TestParamInfo<Case>& i) {
  std::string n = i.param.name;
  for (char& ch : n) {
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  }
  return n;
});

// A report named after the data file of the problem (INDATA = 8 reads
// fort.8): creating the report used to empty the data file before the
// matrices were read, losing the user's data.
TEST(RobustFiles, ReportIsNeverTheDataFile) {
  Deck d;
  d.card3 = "   0   0   0   8   0   0   0   0   0   0   0";
  const std::string full = d.text();
  // The deck without its data lines, and the data lines as fort.8.
  const std::size_t dataStart = full.find("(6E14.6)\n") + 9;
  const std::string deck = full.substr(0, dataStart) + "END\n";
  const std::string data = full.substr(dataStart, full.rfind("END\n") - dataStart);
  for (const char* report : {"fort.8", "./fort.8"}) {
    const RunResult r = runDeck(deck, std::string("deck.dek\n") + report + "\n", {{"fort.8", data}});
    EXPECT_EQ(r.status, 1) << report;
    EXPECT_EQ(r.file("fort.8"), data) << report;
    EXPECT_NE(r.screen.find("IS THE DATA FILE fort.8."), std::string::npos) << report;
  }
  const RunResult ok = runDeck(deck, std::nullopt, {{"fort.8", data}});
  EXPECT_EQ(ok.status, 0);
  EXPECT_EQ(ok.file("fort.8"), data);
  EXPECT_NE(ok.report.find("STRESS ="), std::string::npos);
}

}  // namespace
}  // namespace korvex::test
