/*
 * Checks the report listing that OUTA writes for square matrices held one after another, each
 * stored by columns. A test sets the problem first, because for rectangular data only part of the
 * matrix is listed, then calls OUTA and compares the captured lines. The third argument carries
 * the number of matrices with a minus sign.
 */
#include "listing/OUTA.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/data_fixture.h"

namespace korvex {
namespace {

using test::DataTest;
using test::Problem;
using test::setProblem;

class OUTATest : public DataTest {
 protected:
  // A(i,j,k) = 100k + 10i + j, stored by columns.
  static std::vector<float> matrices(int N, int NM) {
    // A printed value tells which cell was read: 141 is A(4,1,1). Above order 9 codes can
    // coincide, as A(1,11) and A(2,1) are both 121.
    std::vector<float> a(static_cast<size_t>(N * N * NM));
    for (int k = 1; k <= NM; ++k)
      for (int j = 1; j <= N; ++j)
        for (int i = 1; i <= N; ++i)
          a[static_cast<size_t>((i - 1) + N * (j - 1) + N * N * (k - 1))] = static_cast<float>(100 * k + 10 * i + j);
    return a;
  }
};

TEST_F(OUTATest, AsymmetricMatrixIsListedWholeInBlocksOfTen) {
  setProblem({.NROW = 12, .NSIM = 2});
  const std::vector<float> a = matrices(12, 1);
  OUTA(a.data(), 12, -1);
  const std::vector<std::string> out = lines(report());
  // Each of the two blocks has an empty line, a heading and 12 rows. The second block therefore
  // starts at out[14], with its heading in out[15] and row 12 in out[27].
  ASSERT_EQ(out.size(), 2u * (2u + 12u));
  EXPECT_EQ(out[1],
            "                      1         2         3         4         5         6         7         8"
            "         9        10");
  EXPECT_EQ(out[2],
            "               1   111.000   112.000   113.000   114.000   115.000   116.000   117.000   118.000"
            "   119.000   120.000");
  EXPECT_EQ(out[15], "                     11        12");
  EXPECT_EQ(out[16], "               1   121.000   122.000");
  EXPECT_EQ(out[27], "              12   231.000   232.000");
}

TEST_F(OUTATest, RectangularDataShowRowStimuliAgainstColumnStimuli) {
  // NROW = 4 row stimuli are the points 4 ... 7, NCOL = 3 column stimuli the points 1 ... 3.
  setProblem({.NROW = 4, .NCOL = 3, .NSIM = 5});
  const std::vector<float> a = matrices(7, 1);
  // The order is 7 = NCOL + NROW. Listed row 1 is point 4, so its first value is A(4,1) = 141, and
  // the row labels restart at 1.
  OUTA(a.data(), 7, -1);
  const std::vector<std::string> expected = {"",
                                             "                      1         2         3",
                                             "               1   141.000   142.000   143.000",
                                             "               2   151.000   152.000   153.000",
                                             "               3   161.000   162.000   163.000",
                                             "               4   171.000   172.000   173.000"};
  EXPECT_EQ(lines(report()), expected);
}

TEST_F(OUTATest, EveryMatrixOfTheCountIsListed) {
  setProblem({.NROW = 3, .NSIM = 3});
  const std::vector<float> a = matrices(3, 2);
  OUTA(a.data(), 3, -2);
  const std::vector<std::string> out = lines(report());
  // Each matrix takes five lines: empty, heading and three rows. Row 1 of the second matrix is
  // thus out[7].
  ASSERT_EQ(out.size(), 10u);
  EXPECT_EQ(out[7], "               1   211.000   212.000   213.000");
}

}  // namespace
}  // namespace korvex
