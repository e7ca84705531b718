/*
 * Checks how OUTS lists packed symmetric matrices as lower triangles in blocks of ten columns. The
 * input holds the cells below the diagonal row by row, matrix after matrix, and OUTS expands them
 * into the work array W before or while listing. Tests go through list(), which prepares W, runs
 * OUTS and returns the report lines, so both the text and W can be checked afterwards.
 */
#include "listing/OUTS.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/data_fixture.h"

namespace korvex {
namespace {

using test::DataTest;

class OUTSTest : public DataTest {
 protected:
  std::vector<float> W;
  std::vector<std::string> list(const std::vector<float>& V, int N, int NM, int IFLAG) {
    // W needs N * N elements. Filling it with -1 makes a cell that OUTS leaves unset show up,
    // since the diagonal must become 0.
    W.assign(static_cast<size_t>(N * N), -1.0f);
    OUTS(V.data(), N, NM, IFLAG, W.data());
    return lines(report());
  }
  static std::vector<float> packed(int N, int NM) {
    std::vector<float> v;
    // Quarters are exact in float and print exactly with three decimals. Cell (i,j) with i > j is
    // value (i-1)(i-2)/2 + j, so (3,2) is the third value, 0.75.
    for (int p = 1; p <= NM * N * (N - 1) / 2; ++p) v.push_back(static_cast<float>(p) / 4.0f);
    return v;
  }
  static std::string heading(int jb, int je) {
    // Row labels take 16 characters but the heading starts after 13, so each column number ends
    // above the decimal point of its values.
    std::string s(13, ' ');
    for (int j = jb; j <= je; ++j) {
      const std::string n = std::to_string(j);
      s += std::string(10 - n.size(), ' ') + n;
    }
    return s;
  }
};

TEST_F(OUTSTest, TwelveStimuliGiveTwoBlocksOfTheLowerTriangle) {
  // Rows 1 to 10 have no cells in columns 11 and 12 of the lower triangle, so the second block
  // begins at row 11.
  const std::vector<std::string> out = list(packed(12, 1), 12, 1, 0);
  // Block 1: empty line, heading 1-10, rows 1-12; block 2: empty line, heading 11-12, rows 11-12.
  ASSERT_EQ(out.size(), 2u + 12u + 2u + 2u);
  EXPECT_EQ(out[0], "");
  EXPECT_EQ(out[1], heading(1, 10));
  EXPECT_EQ(out[2], "               1     0.000");
  EXPECT_EQ(out[3], "               2     0.250     0.000");
  EXPECT_EQ(out[4], "               3     0.500     0.750     0.000");
  // Rows 10 to 12 show ten values; row 12 starts with cell 56 (= 12*11/2 - 10 ... ).
  EXPECT_EQ(out[11].size(), 16u + 100u);
  EXPECT_EQ(out[12].size(), 16u + 100u);
  EXPECT_EQ(out[13].substr(0, 26), "              12    14.000");  // cell (12,1) = 56th value
  EXPECT_EQ(out[14], "");
  EXPECT_EQ(out[15], "                     11        12");
  EXPECT_EQ(out[16], "              11     0.000");
  EXPECT_EQ(out[17], "              12    16.500     0.000");  // cell (12,11) = 66th value
  // W holds the full symmetric matrix with a zero diagonal.
  EXPECT_EQ(W[(12 - 1) + 12 * (11 - 1)], 16.5f);
  EXPECT_EQ(W[(11 - 1) + 12 * (12 - 1)], 16.5f);
  EXPECT_EQ(W[0], 0.0f);
  // The diagonal lies N + 1 = 13 elements apart, so this is cell (6,6).
  EXPECT_EQ(W[13 * 5], 0.0f);
}

TEST_F(OUTSTest, TenStimuliGiveOneBlock) {
  const std::vector<std::string> out = list(packed(10, 1), 10, 1, 0);
  ASSERT_EQ(out.size(), 12u);
  EXPECT_EQ(out[1], heading(1, 10));
  EXPECT_EQ(out[11].size(), 116u);
}

TEST_F(OUTSTest, HeaderLinesNumberTheMatricesAndThePackingContinues) {
  const std::vector<std::string> out = list(packed(3, 2), 3, 2, 1);
  // With IFLAG 1 each matrix gets its numbered header, eight lines in all here. The second matrix
  // starts at the fourth packed value, 4 / 4 = 1.000.
  const std::vector<std::string> expected = {"",
                                             "",
                                             "   MATRIX    1",
                                             "",
                                             heading(1, 3),
                                             "               1     0.000",
                                             "               2     0.250     0.000",
                                             "               3     0.500     0.750     0.000",
                                             "",
                                             "",
                                             "   MATRIX    2",
                                             "",
                                             heading(1, 3),
                                             "               1     0.000",
                                             "               2     1.000     0.000",
                                             "               3     1.250     1.500     0.000"};
  EXPECT_EQ(out, expected);
  // W is reused for each matrix, so after the call cell (2,1) holds 1.0 from the second matrix,
  // not 0.25 from the first.
  EXPECT_EQ(W[1], 1.0f);  // the last matrix
}

TEST_F(OUTSTest, ValueTooWideForItsFieldPrintsAsterisks) {
  const std::vector<std::string> out = list({12345678.0f, -1.5f, 2.0f}, 3, 1, 0);
  // 12345678.000 needs 12 characters but the field has 10, so it is filled with asterisks and the
  // columns after it keep their places.
  EXPECT_EQ(out[3], "               2**********     0.000");
  EXPECT_EQ(out[4], "               3    -1.500     2.000     0.000");
}

}  // namespace
}  // namespace korvex
