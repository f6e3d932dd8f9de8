/*
 * These tests check the solid and linear gradient brushes, partly by reading properties back and
 * partly by painting a small bitmap and looking at its pixels. Painting goes through the flat GDI+
 * functions on a TestGraphics surface, whose bitmap is then read. The gradient tests also cover
 * how arrays of unequal length are cut, what the output arguments hold after a failure, and how
 * transforms behave. Statuses are read from the library instance that the brush belongs to.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "graphics/objects/gdiplus_brush.h"
#include "helpers/test_env.h"
#include "test_objects.h"

namespace {

using testobjects::TestGraphics;

// Compares the four 8-bit channels one by one, alpha included, so a large error in one cannot be
// hidden by the others. The limit is inclusive: with a tolerance of 16, a channel of 0xEF still
// matches 0xFF, while 0xEE does not.
bool Near(uint32_t argb, uint32_t want, int tolerance) {
  for (int shift = 0; shift < 32; shift += 8) {
    int a = (argb >> shift) & 0xFF, b = (want >> shift) & 0xFF;
    if (std::abs(a - b) > tolerance) return false;
  }
  return true;
}

// Fills the whole surface with the brush and returns the bitmap's pixel at (x, y).
uint32_t FillAndRead(TestGraphics& g, GdiplusBrush& brush, int w, int h, int x, int y) {
  testobjects::gdip::GdipFillRectangleI(g.Native(), static_cast<Gdiplus::GpBrush*>(brush.GetNativeObject()), 0, 0,
                                        w, h);
  // Drawing may still be pending after the fill call; the synchronous flush finishes it before the
  // pixel is read.
  testobjects::gdip::GdipFlush(g.Native(), Gdiplus::FlushIntentionSync);
  return g.Bitmap().GetPixel(x, y);
}

TEST(GdiplusSolidBrush, ColourAndType) {
  GdiplusSolidBrush brush;
  ASSERT_TRUE(brush.Create(0xFF00FF00));
  EXPECT_EQ(brush.GetColor(), 0xFF00FF00u);
  EXPECT_EQ(brush.GetType(), 0);  // solid colour
  EXPECT_TRUE(brush.SetColor(0x80112233));
  EXPECT_EQ(brush.GetColor(), 0x80112233u);
  TestGraphics g(4, 4);
  // The colour must be opaque again before painting. With the alpha of 0x80 set above, the fill
  // would blend with the surface and the pixel would not equal the brush colour.
  EXPECT_TRUE(brush.SetColor(0xFF336699));
  EXPECT_EQ(FillAndRead(g, brush, 4, 4, 2, 2), 0xFF336699u);
}

TEST(GdiplusLinearGradientBrush, VerticalRunsFromColourOneOnTop) {
  const int w = 10, h = 40;
  GdiplusLinearGradientBrush brush;
  // The last argument, 1, selects the vertical direction.
  ASSERT_TRUE(brush.CreateFromRect(RectF{0, 0, w, h}, 0xFFFF0000, 0xFF0000FF, 1));
  EXPECT_EQ(brush.GetType(), 4);  // linear gradient
  TestGraphics g(w, h);
  // The returned pixel is not needed; the call paints the surface that the lines below sample at
  // several points.
  FillAndRead(g, brush, w, h, 0, 0);
  uint32_t top = g.Bitmap().GetPixel(w / 2, 0), bottom = g.Bitmap().GetPixel(w / 2, h - 1);
  // The tolerance is needed because the edge pixels need not show the pure end colours. Row 39 of
  // 40 lies about 39/40 of the way down, so some 255 / 40, or about 6, of the red is still left
  // there.
  EXPECT_TRUE(Near(top, 0xFFFF0000, 16)) << std::hex << top;
  EXPECT_TRUE(Near(bottom, 0xFF0000FF, 16)) << std::hex << bottom;
  // Along a row nothing changes.
  EXPECT_EQ(g.Bitmap().GetPixel(0, h / 2), g.Bitmap().GetPixel(w - 1, h / 2));
}

TEST(GdiplusLinearGradientBrush, ModeOmittedIsHorizontal) {
  const int w = 40, h = 10;
  GdiplusLinearGradientBrush brush;
  // With the mode left out the colours run from left to right, so the two ends of a row differ
  // while a column keeps one colour.
  ASSERT_TRUE(brush.CreateFromRect(RectF{0, 0, w, h}, 0xFFFF0000, 0xFF0000FF));
  TestGraphics g(w, h);
  FillAndRead(g, brush, w, h, 0, 0);
  EXPECT_TRUE(Near(g.Bitmap().GetPixel(0, h / 2), 0xFFFF0000, 16));
  EXPECT_TRUE(Near(g.Bitmap().GetPixel(w - 1, h / 2), 0xFF0000FF, 16));
  EXPECT_EQ(g.Bitmap().GetPixel(w / 2, 0), g.Bitmap().GetPixel(w / 2, h - 1));
}

// One brush goes through all five creation calls, so each also has to replace the native brush
// left by the one before.
TEST(GdiplusLinearGradientBrush, EveryCreationTilesAndKeepsItsColours) {
  GdiplusLinearGradientBrush brush;
  struct Case {
    const char* name;
    std::function<bool()> create;
  } cases[] = {
      {"points", [&] { return brush.CreateFromPoints(PointF{0, 0}, PointF{10, 10}, 0xFF010203, 0xFF040506); }},
      {"rect", [&] { return brush.CreateFromRect(RectF{0, 0, 10, 10}, 0xFF010203, 0xFF040506, 2); }},
      {"recti", [&] { return brush.CreateFromRectI(RectI{0, 0, 10, 10}, 0xFF010203, 0xFF040506, 1); }},
      {"angle", [&] { return brush.CreateFromRectWithAngle(RectF{0, 0, 10, 10}, 0xFF010203, 0xFF040506, 30); }},
      {"anglei", [&] { return brush.CreateFromRectWithAngleI(RectI{0, 0, 10, 10}, 0xFF010203, 0xFF040506, 45, true); }},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(c.create()) << c.name;
    // Wrap mode 0 is tiling, and it must hold whichever call made the brush.
    EXPECT_EQ(brush.GetWrapMode(), 0) << c.name;
    uint32_t c1 = 0, c2 = 0;
    EXPECT_TRUE(brush.GetColors(c1, c2)) << c.name;
    EXPECT_EQ(c1, 0xFF010203u) << c.name;
    EXPECT_EQ(c2, 0xFF040506u) << c.name;
  }
  // The brush still comes from the last case here, so this is the rectangle of the creation with
  // an integer rectangle and an angle.
  RectF r = brush.GetRect();
  EXPECT_GT(r.width, 0.0f);
  EXPECT_TRUE(brush.SetColors(0xFF111111, 0xFF222222));
  uint32_t c1 = 0, c2 = 0;
  brush.GetColors(c1, c2);
  EXPECT_EQ(c2, 0xFF222222u);
  EXPECT_TRUE(brush.SetWrapMode(1));
  EXPECT_EQ(brush.GetWrapMode(), 1);
  EXPECT_TRUE(brush.SetGammaCorrection(true));
  EXPECT_TRUE(brush.GetGammaCorrection());
}

TEST(GdiplusLinearGradientBrush, GetColorsOnAnEmptyBrush) {
  GdiplusLinearGradientBrush brush;
  // The non-zero start values show that a failed GetColors sets both outputs to 0 instead of
  // leaving them alone, unlike GetBlend below.
  uint32_t c1 = 123, c2 = 456;
  EXPECT_FALSE(brush.GetColors(c1, c2));
  EXPECT_EQ(c1, 0u);
  EXPECT_EQ(c2, 0u);
  EXPECT_EQ(brush.Library().g_lastGdiplusStatus, 2);
  RectI none = brush.GetRectI();
  EXPECT_EQ(none.width, 0);
  std::vector<float> factors = {1, 2}, positions = {3};
  EXPECT_EQ(brush.GetBlend(factors, positions), 0);
  EXPECT_EQ(factors.size(), 2u);  // untouched when the count call fails
  EXPECT_EQ(positions.size(), 1u);
}

TEST(GdiplusLinearGradientBrush, BlendsPassNoMoreThanBothArraysHold) {
  GdiplusLinearGradientBrush brush;
  ASSERT_TRUE(brush.CreateFromRect(RectF{0, 0, 10, 10}, 0xFF000000, 0xFFFFFFFF, 1));
  // The vectors start with sizes 1 and 3, so equal sizes afterwards show that GetBlend resizes
  // both to the count it returns.
  std::vector<float> factors = {9}, positions = {9, 9, 9};
  int initial = brush.GetBlend(factors, positions);
  EXPECT_EQ(factors.size(), static_cast<size_t>(initial));
  EXPECT_EQ(positions.size(), static_cast<size_t>(initial));

  ASSERT_TRUE(brush.SetBlend({0.0f, 0.3f, 1.0f}, {0.0f, 0.5f, 1.0f}));
  EXPECT_EQ(brush.GetBlend(factors, positions), 3);
  EXPECT_EQ(factors, (std::vector<float>{0.0f, 0.3f, 1.0f}));
  EXPECT_EQ(positions, (std::vector<float>{0.0f, 0.5f, 1.0f}));

  // Four factors but three positions: three pairs are passed.
  ASSERT_TRUE(brush.SetBlend({0.0f, 0.6f, 1.0f, 0.2f}, {0.0f, 0.4f, 1.0f}));
  EXPECT_EQ(brush.GetBlend(factors, positions), 3);
  EXPECT_EQ(factors, (std::vector<float>{0.0f, 0.6f, 1.0f}));

  // Colours are cut to the number of positions in the same way, so 0xFF123456 never reaches the
  // brush and only three colours come back.
  ASSERT_TRUE(brush.SetInterpolationColors({0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFF123456}, {0.0f, 0.5f, 1.0f}));
  std::vector<uint32_t> colours;
  EXPECT_EQ(brush.GetInterpolationColors(colours, positions), 3);
  EXPECT_EQ(colours, (std::vector<uint32_t>{0xFFFF0000, 0xFF00FF00, 0xFF0000FF}));
  EXPECT_EQ(positions, (std::vector<float>{0.0f, 0.5f, 1.0f}));
}

TEST(GdiplusLinearGradientBrush, TransformsOrThePlatformsAnswer) {
  GdiplusLinearGradientBrush brush;
  ASSERT_TRUE(brush.CreateFromRect(RectF{0, 0, 10, 10}, 0xFF000000, 0xFFFFFFFF));
  EXPECT_TRUE(brush.ScaleTransform(2.0f, 1.0f));
  EXPECT_TRUE(brush.TranslateTransform(1.0f, 0.0f));
  // The reset clears the scaling and the shift, so the matrix read after the rotation holds
  // nothing but the rotation.
  EXPECT_TRUE(brush.ResetTransform());
  testobjects::TestMatrix matrix;
  EXPECT_TRUE(brush.GetTransform(matrix));
  EXPECT_TRUE(brush.SetTransform(matrix));
  // Wine does not implement the rotation (NotImplemented, 6); elsewhere it turns the transform.
  const bool wine = testenv::RunningUnderWine();
  EXPECT_EQ(brush.RotateTransform(45.0f), !wine);
  EXPECT_EQ(brush.Library().g_lastGdiplusStatus, wine ? 6 : 0);
  ASSERT_TRUE(brush.GetTransform(matrix));
  auto m = matrix.Elements();
  // Element 1 is the sine term of the matrix. Where the rotation is refused, the transform is
  // still the identity, which has 0 there.
  EXPECT_NEAR(m[1], wine ? 0.0f : 0.70710677f, 1e-6);  // sin 45 once turned
}

// A matrix argument that holds nothing is refused with InvalidParameter before GDI+ sees it,
// and the brush keeps its transform.
TEST(GdiplusLinearGradientBrush, MatrixArgumentsThatHoldNothing) {
  GdiplusLinearGradientBrush brush;
  ASSERT_TRUE(brush.CreateFromRect(RectF{0, 0, 10, 10}, 0xFF000000, 0xFFFFFFFF));
  // Unequal factors differ from the identity and from each other, so the check at the end would
  // notice a transform that was reset or swapped.
  ASSERT_TRUE(brush.ScaleTransform(2.0f, 3.0f));
  GdiplusObject nothing;
  struct Case {
    const char* name;
    std::function<bool()> call;
  } cases[] = {
      {"SetTransform", [&] { return brush.SetTransform(nothing); }},
      {"GetTransform", [&] { return brush.GetTransform(nothing); }},
      {"MultiplyTransform", [&] { return brush.MultiplyTransform(nothing, 0); }},
      {"MultiplyTransform appended", [&] { return brush.MultiplyTransform(nothing, 1); }},
  };
  for (const Case& c : cases) {
    // The status is preset to a value that is not expected, so the 2 found afterwards must come
    // from this call and not from the case before.
    brush.Library().g_lastGdiplusStatus = 77;
    EXPECT_FALSE(c.call()) << c.name;
    EXPECT_EQ(brush.Library().g_lastGdiplusStatus, 2) << c.name;
  }
  testobjects::TestMatrix matrix;
  ASSERT_TRUE(brush.GetTransform(matrix));
  auto m = matrix.Elements();
  // Elements 0 and 3 are the horizontal and vertical scale, still 2 and 3 after the four refused
  // calls.
  EXPECT_EQ(m[0], 2.0f);
  EXPECT_EQ(m[3], 3.0f);
}

TEST(GdiplusBrush, CloneIntoAFreshTarget) {
  GdiplusSolidBrush source, target;
  ASSERT_TRUE(source.Create(0xFF445566));
  ASSERT_TRUE(source.Clone(target));
  EXPECT_NE(target.GetNativeObject(), source.GetNativeObject());
  // Deleting the source before reading the clone shows that the target has a native brush of its
  // own and does not depend on the source's lifetime.
  source.Delete();
  EXPECT_EQ(target.GetColor(), 0xFF445566u);
}

}  // namespace
