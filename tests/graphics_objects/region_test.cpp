/*
 * Checks the region wrapper by building small regions from whole-number rectangles, changing them
 * in place and reading back bounds, scans, data or hit tests. Queries that depend on a drawing
 * surface borrow a TestGraphics, and scans take an identity TestMatrix so that the rectangles come
 * back in the region's own coordinates. Failure cases use a region that was never created, or one
 * whose re-creation was refused.
 */
#include <gtest/gtest.h>

#include "graphics/objects/gdiplus_region.h"
#include "test_objects.h"

namespace {

using testobjects::TestGraphics;
using testobjects::TestMatrix;

// Compares exactly: the tests pass whole numbers small enough for a float to hold without
// rounding.
void ExpectRect(const RectF& r, float x, float y, float w, float h) {
  EXPECT_EQ(r.x, x);
  EXPECT_EQ(r.y, y);
  EXPECT_EQ(r.width, w);
  EXPECT_EQ(r.height, h);
}

TEST(GdiplusRegion, CombineDefaultsToIntersect) {
  TestGraphics g(64, 64);
  struct Case {
    std::optional<int> mode;
    RectF want;
  } cases[] = {
      {std::nullopt, {5, 5, 5, 5}},  // intersect
      {1, {5, 5, 5, 5}},
      {2, {0, 0, 15, 15}},  // union
      {0, {5, 5, 10, 10}},  // replace
  };
  // The two squares cover 0 to 10 and 5 to 15 on each axis: they share 5 to 10, a width of 5, and
  // together they span 0 to 15.
  for (const auto& c : cases) {
    // A fresh region for each mode, because combining changes the region in place.
    GdiplusRegion region;
    ASSERT_TRUE(region.CreateFromRect(RectF{0, 0, 10, 10}));
    EXPECT_TRUE(region.CombineRect(RectF{5, 5, 10, 10}, c.mode));
    RectF b = region.GetBounds(g);
    ExpectRect(b, c.want.x, c.want.y, c.want.width, c.want.height);
  }
  GdiplusRegion a, other;
  ASSERT_TRUE(a.CreateFromRectI(RectI{0, 0, 10, 10}));
  ASSERT_TRUE(other.CreateFromRectI(RectI{8, 8, 10, 10}));
  // 0 to 10 meets 8 to 18, which leaves 8 to 10: x = 8, width 2.
  EXPECT_TRUE(a.CombineRegion(other));
  RectI bi = a.GetBoundsI(g);
  EXPECT_EQ(bi.x, 8);
  EXPECT_EQ(bi.width, 2);
  EXPECT_TRUE(a.CombineRectI(RectI{0, 0, 1, 1}, 2));
  bi = a.GetBoundsI(g);
  // The bounds enclose both separate pieces, 0 to 1 and 8 to 10, hence a width of 10.
  EXPECT_EQ(bi.x, 0);
  EXPECT_EQ(bi.width, 10);
}

TEST(GdiplusRegion, InfiniteEmptyAndBoundsOfNothing) {
  TestGraphics g(8, 8);
  GdiplusRegion region;
  ASSERT_TRUE(region.Create());
  EXPECT_TRUE(region.IsInfinite(g));
  EXPECT_FALSE(region.IsEmpty(g));
  EXPECT_TRUE(region.MakeEmpty());
  EXPECT_TRUE(region.IsEmpty(g));
  EXPECT_TRUE(region.MakeInfinite());
  EXPECT_TRUE(region.IsInfinite(g));

  GdiplusRegion none;
  RectF b = none.GetBounds(g);
  ExpectRect(b, 0, 0, 0, 0);
  EXPECT_EQ(none.Library().g_lastGdiplusStatus, 2);
  EXPECT_FALSE(none.IsInfinite(g));
}

TEST(GdiplusRegion, DataRoundTrip) {
  TestGraphics g(8, 8);
  GdiplusRegion region;
  ASSERT_TRUE(region.CreateFromRect(RectF{1, 2, 30, 40}));
  // The second rectangle reaches x = 50, past the first one's 31, so the data has to describe more
  // than a single rectangle.
  ASSERT_TRUE(region.CombineRect(RectF{20, 20, 30, 5}, 2));
  int size = region.GetDataSize();
  ASSERT_GT(size, 0);
  int written = -1;
  Bytes data = region.GetData(size, &written);
  EXPECT_EQ(static_cast<int>(data.size()), size);
  EXPECT_EQ(written, size);
  GdiplusRegion rebuilt;
  ASSERT_TRUE(rebuilt.CreateFromData(data, size));
  EXPECT_TRUE(rebuilt.Equals(region, g));
  GdiplusRegion different;
  different.CreateFromRect(RectF{0, 0, 1, 1});
  EXPECT_FALSE(different.Equals(region, g));

  // GDI+ never reads past the array.
  EXPECT_FALSE(rebuilt.CreateFromData(data, size + 1));
  EXPECT_EQ(rebuilt.Library().g_lastGdiplusStatus, 2);
  EXPECT_EQ(rebuilt.GetNativeObject(), nullptr);
}

TEST(GdiplusRegion, Scans) {
  TestMatrix identity;
  GdiplusRegion region;
  ASSERT_TRUE(region.CreateFromRect(RectF{0, 0, 10, 10}));
  ASSERT_TRUE(region.CombineRect(RectF{20, 20, 5, 5}, 2));
  EXPECT_EQ(region.GetRegionScansCount(identity), 2);
  // Starts longer than the result, so the size check shows that the vector is cut to the count.
  std::vector<RectF> rects(7);
  ASSERT_EQ(region.GetRegionScans(identity, rects), 2);
  ASSERT_EQ(rects.size(), 2u);
  ExpectRect(rects[0], 0, 0, 10, 10);
  ExpectRect(rects[1], 20, 20, 5, 5);
  std::vector<RectI> rectsI;
  ASSERT_EQ(region.GetRegionScansI(identity, rectsI), 2);
  EXPECT_EQ(rectsI[1].x, 20);
  EXPECT_EQ(rectsI[1].height, 5);

  ASSERT_TRUE(region.MakeEmpty());
  rects.assign(3, RectF{1, 1, 1, 1});
  EXPECT_EQ(region.GetRegionScans(identity, rects), 0);
  EXPECT_TRUE(rects.empty());

  GdiplusRegion none;
  rects.assign(2, RectF{});
  EXPECT_EQ(none.GetRegionScans(identity, rects), 0);
  EXPECT_EQ(rects.size(), 2u);  // untouched when the count call fails
}

TEST(GdiplusRegion, GdiRegionsAndVisibility) {
  TestGraphics g(8, 8);
  GdiplusRegion region;
  ASSERT_TRUE(region.CreateFromRectI(RectI{2, 3, 4, 5}));
  HRGN hrgn = region.GetHRGN(g);
  ASSERT_NE(hrgn, nullptr);
  RECT box = {};
  GetRgnBox(hrgn, &box);
  EXPECT_EQ(box.left, 2);
  EXPECT_EQ(box.top, 3);
  EXPECT_EQ(box.right, 6);
  EXPECT_EQ(box.bottom, 8);
  GdiplusRegion fromGdi;
  ASSERT_TRUE(fromGdi.CreateFromHrgn(hrgn));
  EXPECT_TRUE(fromGdi.Equals(region, g));
  region.Delete();
  EXPECT_NE(GetRgnBox(hrgn, &box), 0);  // the caller's region outlives the object
  // The test owns this handle and deletes it; fromGdi keeps working below, so it does not depend
  // on it.
  DeleteObject(hrgn);

  EXPECT_TRUE(fromGdi.IsVisiblePoint(PointF{3, 4}));
  EXPECT_FALSE(fromGdi.IsVisiblePoint(PointF{1, 1}, &g));
  // The rectangle ends at (3, 4) and the region starts at (2, 3), so one unit of overlap is
  // enough.
  EXPECT_TRUE(fromGdi.IsVisibleRect(RectF{0, 0, 3, 4}));
  EXPECT_FALSE(fromGdi.IsVisibleRectI(RectI{10, 10, 2, 2}));
  EXPECT_TRUE(fromGdi.TranslateI(10, 0));
  EXPECT_TRUE(fromGdi.IsVisiblePoint(PointF{13, 4}));
  EXPECT_TRUE(fromGdi.Translate(-10.0f, 0.0f));
  EXPECT_TRUE(fromGdi.IsVisiblePoint(PointF{3, 4}));

  GdiplusRegion clone;
  ASSERT_TRUE(fromGdi.Clone(clone));
  fromGdi.Delete();
  EXPECT_TRUE(clone.IsVisiblePoint(PointF{3, 4}));
}

}  // namespace
