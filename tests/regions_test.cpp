// The bounded views and the regions bound over the work area.
#include "core/regions.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/support/problem.h"
#include "core/run.h"

namespace korvex {
namespace {

#ifdef NDEBUG
// The death tests skip themselves when this is false, because a build with NDEBUG is not expected
// to stop at a bad subscript.
constexpr bool kChecked = false;
#else
constexpr bool kChecked = true;
#endif

// The reference layout: 10 symmetric ordinal stimuli, one matrix-conditional
// matrix, 2 dimensions (regions 0 ... 25 of 45, 100, 2778, 100, 100, 30, 30,
// 3, 30, 20, 4, 4, 4, 2, 2, 2, 10, 9, 3, 3, 1, 10, 0, 1, 46, 46 words).
struct ReferenceLayout : ::testing::Test {
  // R holds views into the storage of A, so A is declared first and is destroyed last.
  WorkArea A;
  Regions R;
  void SetUp() override {
    // The order counts: computePointers takes no arguments and works from the global PB, allocate
    // needs that layout, and views can be bound once the storage exists.
    PB = test::problemBlock({.NROW = 10, .NDTYP = 3, .NWC = 1, .NDMX = 45, .NDIM = 2});
    computePointers();
    A.allocate();
    R = bindRegions(A);
  }
};

TEST_F(ReferenceLayout, ViewsSpanTheRegionsOfTheLayout) {
  // 10 symmetric stimuli have 10 * 9 / 2 = 45 cells off the diagonal.
  EXPECT_EQ(R.DISP.size(), 45);
  EXPECT_EQ(R.DIST.d1, 10);
  EXPECT_EQ(R.DIST.d2, 10);
  EXPECT_EQ(R.DIST.d3, 1);
  EXPECT_EQ(R.DIST.room, 100);
  EXPECT_EQ(R.WORK.size(), 2778);
  EXPECT_EQ(R.DSUM.ld, 10);
  EXPECT_EQ(R.DSUM.nc, 10);
  EXPECT_EQ(R.CONFIG.ld, 10);
  // One column more than NDIM = 2; WSUBJ has the same extra column.
  EXPECT_EQ(R.CONFIG.nc, 3);
  EXPECT_EQ(R.WSUBJ.ld, 1);
  EXPECT_EQ(R.WSUBJ.nc, 3);
  EXPECT_EQ(R.WSTIM.ld, 10);
  EXPECT_EQ(R.pointQuartic.ld, 2);
  EXPECT_EQ(R.pointQuartic.nc, 2);
  EXPECT_EQ(R.previousPoint.size(), 2);
  EXPECT_EQ(R.normalMatrix.ld, 3);
  EXPECT_EQ(R.regressionRow.size(), 3);
  EXPECT_EQ(R.fitPerMatrix.size(), 1);
  EXPECT_EQ(R.fitPerStimulus.size(), 10);
  EXPECT_EQ(R.NOBSP.ld, 1);
  EXPECT_EQ(R.NOBSP.nc, 1);
  EXPECT_EQ(R.NCATP.nc, 0);  // ordinal data keep no category counts
  EXPECT_EQ(R.ORDER.size(), 46);
  EXPECT_EQ(R.TIEBLK.size(), 46);
  EXPECT_EQ(R.TIEEND.size(), 4);
  EXPECT_EQ(R.generalizedM1.nc, 0);
}

TEST_F(ReferenceLayout, ViewsLookAtTheWorkAreaTheyWereBoundTo) {
  R.CONFIG(3, 2) = 7.0f;
  // Views count from 1 and run down the columns, so (3, 2) is word 10 + 2 = 12 from 0.
  EXPECT_EQ(A.CONFIG[(2 - 1) * 10 + (3 - 1)], 7.0f);
  R.DIST(2, 1, 1) = 5.0f;
  EXPECT_EQ(R.DIST.storage()(2), 5.0f);
  R.NOBSP(1, 1) = 4;
  EXPECT_EQ(A.NOBSP[0], 4);
}

TEST(Views, ReshapedViewsShareTheStorageColumnMajor) {
  std::vector<float> s(12, 0.0f);
  const Vec<float> v(s.data(), 12);
  const Mat<float> m = v.mat(3, 4);
  m(2, 3) = 1.0f;
  // (2, 3) with 3 rows is index 7, the eighth word; with 4 rows the eighth word is (4, 2), as
  // checked below.
  EXPECT_EQ(s[(3 - 1) * 3 + (2 - 1)], 1.0f);
  EXPECT_EQ(m.column(3)(2), 1.0f);
  const Mat<float> t = m.reshaped(4, 3);
  EXPECT_EQ(t(4, 2), 1.0f);
  const Arr3<float> a = v.arr3(2, 3, 2);
  a(1, 2, 2) = 2.0f;
  // A slice has 2 * 3 = 6 words, so (1, 2, 2) is index 6 + 2 = 8.
  EXPECT_EQ(s[(2 - 1) * 6 + (2 - 1) * 2], 2.0f);
  EXPECT_EQ(a.slice(2)(1, 2), 2.0f);
  EXPECT_EQ(v.sub(4, 3)(1), s[3]);
}

TEST(Views, ReadOnlyViewsKeepTheirExtents) {
  std::vector<int> s(6, 0);
  const Mat<int> m(s.data(), 2, 3);
  const Mat<const int> c = m;
  EXPECT_EQ(c.ld, 2);
  EXPECT_EQ(c.nc, 3);
  EXPECT_EQ(c.room, 6);
}

// Each subscript beyond an extent stops a checked build.
TEST(ViewsDeathTest, EverySubscriptIsChecked) {
  if (!kChecked) GTEST_SKIP() << "subscripts are checked in debug builds only";
  std::vector<float> s(24, 0.0f);
  const Vec<float> v(s.data(), 4);
  // The room of 24 is larger than the 2 x 3 extents, so m(3, 1) must fail on its extent although
  // the storage goes on.
  const Mat<float> m(s.data(), 2, 3, 24);
  const Arr3<float> a(s.data(), 2, 2, 2);
  EXPECT_DEATH(v(5), "");
  EXPECT_DEATH(v(0), "");
  EXPECT_DEATH(m(3, 1), "");
  EXPECT_DEATH(m(1, 4), "");
  EXPECT_DEATH(a(3, 1, 1), "");
  EXPECT_DEATH(a(1, 3, 1), "");
  EXPECT_DEATH(a(1, 1, 3), "");
  EXPECT_DEATH(v.mat(2, 3), "");       // 6 elements over a room of 4
  EXPECT_DEATH(m.reshaped(5, 5), "");  // 25 elements over a room of 24
  EXPECT_DEATH(v.sub(3, 3), "");
}

// The spare words after a region are outside its view.
TEST_F(ReferenceLayout, TheSpareWordsAfterARegionAreOutsideItsView) {
  if (!kChecked) GTEST_SKIP() << "subscripts are checked in debug builds only";
  // Storage exists past word 45, so the stop at DISP(46) comes from the view's extent and not from
  // the end of the vector.
  ASSERT_GT(A.DISP.size(), 45u);
  EXPECT_DEATH(R.DISP(46), "");
  // Unchecked, (11, 1) would fall on the word of (1, 2).
  EXPECT_DEATH(R.CONFIG(11, 1), "");
  EXPECT_DEATH(R.NOBSP(1, 2), "");
}

}  // namespace
}  // namespace korvex
