#include "report/ARNGE.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/parameters.h"
#include "core/view.h"
#include "core/run.h"

namespace korvex {
namespace {

// The order 2, 3, 1 is a cycle of three, which a single swap cannot produce.
TEST(ARNGE, OrdersDimensionsBySumOfSquaredCoordinates) {
  PB = ParameterBlock{};
  PB.NWE = 0;
  const int N = 2, NDIM = 3;
  // Column sums of squares 1, 9, 4: the order becomes 2, 3, 1.
  std::vector<float> x = {1, 0, 3, 0, 0, 2};
  std::vector<float> keys(3), ws(6), wt(6);
  ARNGE(ws.data(), x.data(), wt.data(), N, 1, NDIM, keys.data());
  EXPECT_EQ(x, (std::vector<float>{3, 0, 0, 2, 1, 0}));
}

TEST(ARNGE, SubjectWeightSumsDecideAndTheConfigurationFollows) {
  PB = ParameterBlock{};
  PB.NWE = 1;
  const int N = 2, NS = 2, NDIM = 3;
  std::vector<float> x = {1, 1, 2, 2, 3, 3};
  std::vector<float> ws = {0.1f, 0.1f, 0.2f, 0.3f, 0.9f, 0.8f};  // sums 0.2, 0.5, 1.7
  std::vector<float> keys(3), wt(6);
  ARNGE(ws.data(), x.data(), wt.data(), N, NS, NDIM, keys.data());
  EXPECT_EQ(x, (std::vector<float>{3, 3, 2, 2, 1, 1}));
  EXPECT_EQ(ws, (std::vector<float>{0.9f, 0.8f, 0.2f, 0.3f, 0.1f, 0.1f}));
}

// The coordinates rise from 10 to 40 and ws is zero, so only wt can give the order 2, 4, 1, 3.
TEST(ARNGE, EqualKeysKeepTheirOrder) {
  PB = ParameterBlock{};
  PB.NWE = 2;
  const int N = 1, NDIM = 4;
  std::vector<float> x = {10, 20, 30, 40};
  std::vector<float> wt = {1, 2, 1, 2};  // dimensions 2 and 4 first, then 1 and 3
  std::vector<float> keys(4), ws(4);
  ARNGE(ws.data(), x.data(), wt.data(), N, 1, NDIM, keys.data());
  EXPECT_EQ(x, (std::vector<float>{20, 40, 10, 30}));
  EXPECT_EQ(wt, (std::vector<float>{2, 2, 1, 1}));
}

TEST(ARNGE, ACyclicPermutationIsAppliedBySwaps) {
  PB = ParameterBlock{};
  PB.NWE = 0;
  // Keys 1, 9, 4, 16 -> order 4, 2, 3, 1.
  std::vector<float> x = {1, 3, 2, 4};
  std::vector<float> keys(4), ws(4), wt(4);
  ARNGE(ws.data(), x.data(), wt.data(), 1, 1, 4, keys.data());
  EXPECT_EQ(x, (std::vector<float>{4, 3, 2, 1}));
}

}  // namespace
}  // namespace korvex
