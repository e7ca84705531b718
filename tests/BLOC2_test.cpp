#include "kernels/BLOC2.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/parameters.h"
#include "core/units.h"
#include "tests/support/report_capture.h"
#include "core/run.h"

namespace korvex {
namespace {

struct Scan {
  std::vector<int> table;
  int nb;
};

// Scans x into a table of NDMX + 1 words filled with -1, from position nb.
Scan scan(const std::vector<float>& x, int ndmx, int nb = 1) {
  PB = ParameterBlock{};
  PB.NDMX = ndmx;
  Scan s{std::vector<int>(ndmx + 1, -1), nb};
  BLOC2(x.data(), s.table.data(), s.nb, static_cast<int>(x.size()));
  return s;
}

TEST(BLOC2, TieBlocksOfSortedValues) {
  const float M = 9.0e20f;  // the missing-cell marker
  struct Case {
    const char* name;
    std::vector<float> x;
    std::vector<int> pairs;  // (s, len) ...
  };
  const Case cases[] = {
      {"no values", {}, {}},
      {"one value", {4}, {}},
      {"all equal", {2, 2, 2, 2, 2}, {1, 5}},
      {"runs of two and three", {1, 1, 2, 3, 3, 3}, {1, 2, 4, 3}},
      {"no ties", {1, 2, 3, 4}, {}},
      {"a different last value forms no block", {1, 1, 2, 2, 3}, {1, 2, 3, 2}},
      {"two values equal", {7, 7}, {1, 2}},
      {"missing cells form the last block", {0.5f, 1, 1.5f, M, M, M}, {4, 3}},
      {"equality is exact", {1, 1.0000001f, 1.0000001f}, {2, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Scan s = scan(c.x, 40);
    EXPECT_EQ(s.nb, 1 + static_cast<int>(c.pairs.size()));
    for (size_t k = 0; k < c.pairs.size(); ++k) EXPECT_EQ(s.table[k], c.pairs[k]) << "TIEBLK(" << k + 1 << ")";
    for (size_t k = c.pairs.size(); k < s.table.size(); ++k) EXPECT_EQ(s.table[k], -1);
  }
}

TEST(BLOC2, AppendsFromTheNextFreePosition) {
  PB = ParameterBlock{};
  PB.NDMX = 20;
  std::vector<int> table(21, -1);
  int nb = 1;
  const std::vector<float> p1 = {1, 1, 2}, p2 = {0, 3, 3, 3, 5, 5};
  BLOC2(p1.data(), table.data(), nb, 3);
  EXPECT_EQ(nb, 3);
  BLOC2(p2.data(), table.data(), nb, 6);
  EXPECT_EQ(nb, 7);
  EXPECT_EQ(std::vector<int>(table.begin(), table.begin() + 7), (std::vector<int>{1, 2, 2, 3, 5, 2, -1}));
}

TEST(BLOC2, FillsTheTableUpToItsLastPair) {
  // NDMX = 5: blocks at nb = 1 and 3; the third would need nb = 5 >= NDMX - 1.
  const Scan s = scan({1, 1, 2, 2}, 5);
  EXPECT_EQ(s.nb, 5);
  EXPECT_EQ(s.table, (std::vector<int>{1, 2, 3, 2, -1, -1}));
}

// A table too small ends the run with the message on the report and then on
// the screen, naming the NDMX that holds every block of the partition (the
// blocks before the one that does not fit, it, and those after it) and the
// NDMX that is always enough (NTOT + 1).
TEST(BLOC2Overflow, AFullTableEndsTheRunNamingTheNdmxTheDataNeed) {
  const struct {
    std::vector<float> x;
    int NTOT;
    std::vector<int> table;  // the table as the stop leaves it
    const char* need;
  } cases[] = {
      {{1, 1, 2, 2}, 4, {1, 2, -1, -1, -1}, "AT LEAST 5; NDMX = 5"},
      {{1, 1, 2, 2, 3, 3, 4, 5, 5}, 9, {1, 2, -1, -1, -1}, "AT LEAST 9; NDMX = 10"},
  };
  for (const auto& c : cases) {
    test::ReportCapture cap;
    PB = ParameterBlock{};
    PB.NDMX = 4;
    PB.NTOT = c.NTOT;
    std::vector<int> table(5, -1);
    int nb = 1;
    int status = -1;
    try {
      BLOC2(c.x.data(), table.data(), nb, static_cast<int>(c.x.size()));
    } catch (const RunEnded& e) {
      status = e.status;
    }
    const std::string report = cap.report();
    EXPECT_EQ(status, 1);
    EXPECT_EQ(nb, 3);
    EXPECT_EQ(table, c.table);
    const std::string message =
        "\n KORVEX FATAL ERROR:    COMPUTATIONS TERMINATED\n"
        "        MAXIMUM NUMBER OF TIE-BLOCKS EXCEEDS     4\n"
        "        THE TIED DATA NEED NDMX OF " +
        std::string(c.need) + " IS ALWAYS ENOUGH.\n";
    EXPECT_EQ(report, message);
    EXPECT_EQ(cap.screen(), message);
  }
}

// The NDMX the message names is enough: with it the same partition stores
// every block.
TEST(BLOC2Overflow, TheNamedNdmxHoldsEveryBlock) {
  const Scan s = scan({1, 1, 2, 2, 3, 3, 4, 5, 5}, 9);
  EXPECT_EQ(s.nb, 9);
  EXPECT_EQ(s.table, (std::vector<int>{1, 2, 3, 2, 5, 2, 8, 2, -1, -1}));
}

}  // namespace
}  // namespace korvex
