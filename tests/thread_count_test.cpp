// The thread count changes no result: every approved deck gives its
// approved report, NPLT and CPLOT.DAT with 1, 2, 7 and 16 threads, with
// every loop that may be split among the threads split whatever its size
// (so the smallest decks take the threaded paths); and large generated
// problems, split only where it pays, give the same bytes and values with 1
// and 8 threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "api/split_loops.h"
#include "core/parameters.h"
#include "korvex/korvex.h"
#include "tests/support/approved_decks.h"
#include "tests/support/plane_deck.h"
#include "tests/support/run_deck.h"

namespace korvex {
namespace {

namespace fs = std::filesystem;

class EveryApprovedDeck : public ::testing::TestWithParam<int> {};

TEST_P(EveryApprovedDeck, GivesTheApprovedBytes) {
  const std::vector<test::ApprovedOutputs> decks = test::approvedOutputs();
  ASSERT_GT(decks.size(), 30u);
  for (const test::ApprovedOutputs& d : decks) {
    Options o;
    o.workArea = MAXSIZ;
    o.deckName = "deck.dek";
    o.threads = GetParam();
    const Analysis a = runDeckSplittingEveryLoop(test::readFile(d.deck), o);
    EXPECT_TRUE(a.report == d.file(".report")) << d.deck;
    EXPECT_TRUE(a.punch == d.file(".nplt")) << d.deck;
    EXPECT_TRUE(a.plotData == d.file(".cplot")) << d.deck;
  }
}

INSTANTIATE_TEST_SUITE_P(Threads, EveryApprovedDeck, ::testing::Values(1, 2, 7, 16),
                         [](const ::testing::TestParamInfo<int>& p) { return std::to_string(p.param); });

struct LargeCase {
  const char* name;
  int n, ns;
};

class LargeProblem : public ::testing::TestWithParam<LargeCase> {};

TEST_P(LargeProblem, OneAndEightThreadsGiveTheSameBytesAndValues) {
  const std::string deck = test::planeDeck({.n = GetParam().n, .ns = GetParam().ns, .maxit = 8, .seed = 4242});
  Analysis a[2];
  const int threads[2] = {1, 8};
  for (int t = 0; t < 2; ++t) {
    Options o;
    o.threads = threads[t];
    a[t] = runDeck(deck, o);
    ASSERT_EQ(a[t].status, 0) << a[t].fatal;
  }
  EXPECT_TRUE(a[0].report == a[1].report);
  const auto& s0 = a[0].problem().solutions;
  const auto& s1 = a[1].problem().solutions;
  ASSERT_EQ(s0.size(), s1.size());
  for (std::size_t k = 0; k < s0.size(); ++k) {
    EXPECT_EQ(s0[k].finalSstress, s1[k].finalSstress);
    EXPECT_TRUE(s0[k].configuration == s1[k].configuration);
    EXPECT_TRUE(s0[k].subjectWeights == s1[k].subjectWeights);
    EXPECT_TRUE(s0[k].disparities == s1[k].disparities);
    EXPECT_TRUE(s0[k].distances == s1[k].distances);
  }
}

INSTANTIATE_TEST_SUITE_P(Generated, LargeProblem,
                         ::testing::Values(LargeCase{"N300With12MatricesIndscal", 300, 12},
                                           LargeCase{"N2000OneMatrixOrdinal", 2000, 1}),
                         [](const ::testing::TestParamInfo<LargeCase>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace korvex
