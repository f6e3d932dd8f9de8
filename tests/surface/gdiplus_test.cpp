// GDI+ operations of the surface: exact pixel cases (clear, integer fills, unscaled images,
// clip rectangles), transforms, saved states, and a surface without a graphics.
#include <functional>

#include "graphics/objects/gdiplus_bitmap.h"
#include "graphics/objects/gdiplus_brush.h"
#include "graphics/objects/gdiplus_font.h"
#include "graphics/objects/gdiplus_font_family.h"
#include "graphics/objects/gdiplus_pen.h"
#include "graphics/objects/gdiplus_region.h"
#include "graphics/objects/gdiplus_string_format.h"
#include "helpers/test_env.h"
#include "surface_fixture.h"

namespace surfacetest {
namespace {

// A surface over a 120 x 80 32-bit ARGB bitmap, cleared to transparent black.
class GdiplusSurfaceTest : public SurfaceTest {
 protected:
  // The surface draws straight into the bitmap, so the bitmap must be created first. Clearing to 0
  // gives a ground that differs from all drawn colours in alpha too, and an untouched pixel reads
  // back as 0.
  void SetUp() override {
    SurfaceTest::SetUp();
    ASSERT_TRUE(bitmap_.Create(120, 80));
    ASSERT_TRUE(surface_.CreateFromImage(bitmap_));
    ASSERT_TRUE(surface_.Clear(0));
    ASSERT_TRUE(red_.Create(0xFFFF0000u));
  }
  // Reads the bitmap and not the surface, so a drawing call is checked by what reached the image.
  // Values are 0xAARRGGBB, with red above blue, the reverse of a COLORREF.
  uint32_t Px(int x, int y) { return bitmap_.GetPixel(x, y); }

  // Declaration order matters: members are destroyed in reverse, so the surface lets go of the
  // bitmap before the bitmap goes. Lib() is called in these initializers and so must work before
  // SetUp runs.
  GdiplusBitmap bitmap_{Lib()};
  GDI_图形 surface_{Lib()};
  GdiplusSolidBrush red_{Lib()};
};

TEST_F(GdiplusSurfaceTest, ClearDefaultsToOpaqueWhite) {
  EXPECT_EQ(Px(0, 0), 0u);
  ASSERT_TRUE(surface_.Clear());
  EXPECT_EQ(Px(0, 0), 0xFFFFFFFFu);
  EXPECT_EQ(Px(119, 79), 0xFFFFFFFFu);
  // Status 0 is GDI+'s Ok.
  EXPECT_EQ(Lib().g_lastGdiplusStatus, 0);
}

TEST_F(GdiplusSurfaceTest, IntegerFillsCoverExactlyTheirPixels) {
  ASSERT_TRUE(surface_.FillRectangleI(red_, 10, 10, 20, 20));
  EXPECT_EQ(Px(10, 10), 0xFFFF0000u);
  // The box ends at 10 + 20 = 30, which is exclusive, so 29 is the last filled column and row.
  EXPECT_EQ(Px(29, 29), 0xFFFF0000u);
  EXPECT_EQ(Px(30, 29), 0u);
  EXPECT_EQ(Px(29, 30), 0u);
  EXPECT_EQ(Px(9, 10), 0u);
  ASSERT_TRUE(surface_.FillRectanglesI(red_, {RectI{50, 0, 5, 5}, RectI{60, 0, 5, 5}}));
  EXPECT_EQ(Px(52, 2), 0xFFFF0000u);
  // Lies in the gap between the two rectangles, 55 to 59, which shows that they are filled
  // separately and not as one span.
  EXPECT_EQ(Px(57, 2), 0u);
  EXPECT_EQ(Px(62, 2), 0xFFFF0000u);
  ASSERT_TRUE(surface_.FillRectangleRect(red_, RectF{70, 40, 10, 10}));
  EXPECT_EQ(Px(79, 49), 0xFFFF0000u);
  EXPECT_EQ(Px(80, 49), 0u);
  // An empty array passes count 0, which GDI+ refuses.
  EXPECT_FALSE(surface_.FillRectanglesI(red_, {}));
  // Status 2 is GDI+'s InvalidParameter.
  EXPECT_EQ(Lib().g_lastGdiplusStatus, 2);
}

TEST_F(GdiplusSurfaceTest, ImagesDrawnAtTheirOwnSizeAndIntoPoints) {
  // A sprite strip of three 63 x 23 states: red, green, blue.
  GdiplusBitmap sprite{Lib()};
  ASSERT_TRUE(sprite.Create(63, 69));
  {
    // The painter lives only in this block, so its graphics on the sprite is released before the
    // sprite is used as a source image.
    GDI_图形 painter{Lib()};
    ASSERT_TRUE(painter.CreateFromImage(sprite));
    GdiplusSolidBrush green{Lib()}, blue{Lib()};
    ASSERT_TRUE(green.Create(0xFF00FF00u));
    ASSERT_TRUE(blue.Create(0xFF0000FFu));
    ASSERT_TRUE(painter.FillRectangleI(red_, 0, 0, 63, 23));
    ASSERT_TRUE(painter.FillRectangleI(green, 0, 23, 63, 23));
    ASSERT_TRUE(painter.FillRectangleI(blue, 0, 46, 63, 23));
  }
  // The second state's slice, unscaled (the unit defaults to pixels).
  ASSERT_TRUE(surface_.DrawImagePointRect(sprite, 5, 5, 0, 23, 63, 23));
  // Source row 23 is where the green state begins. At 5, 5 the slice covers columns 5 to 5 + 63 -
  // 1 = 67 and rows 5 to 5 + 23 - 1 = 27, so the probes at 68 and 28 lie just outside.
  EXPECT_EQ(Px(5, 5), 0xFF00FF00u);
  EXPECT_EQ(Px(67, 27), 0xFF00FF00u);
  EXPECT_EQ(Px(68, 5), 0u);
  EXPECT_EQ(Px(5, 28), 0u);
  EXPECT_EQ(Px(4, 5), 0u);

  ASSERT_TRUE(surface_.Clear(0));
  ASSERT_TRUE(surface_.DrawImageI(sprite, 10, 0));
  EXPECT_EQ(Px(10, 0), 0xFFFF0000u);
  // The last pixel of the whole strip: 10 + 63 - 1 = 72 and 69 - 1 = 68, in the blue state.
  EXPECT_EQ(Px(72, 68), 0xFF0000FFu);
  EXPECT_EQ(Px(73, 68), 0u);

  // Three points: upper-left, upper-right and lower-left corners of the destination.
  ASSERT_TRUE(surface_.Clear(0));
  // The strip of 63 x 69 is stretched to 100 x 50, so each state takes about 17 rows. The probes
  // at rows 3 and 46 stay clear of the borders, where interpolation mixes neighbouring colours.
  ASSERT_TRUE(surface_.DrawImagePoints(sprite, 0, 0, 100, 0, 0, 50));
  EXPECT_EQ(Px(50, 3), 0xFFFF0000u);
  EXPECT_EQ(Px(50, 46), 0xFF0000FFu);
  EXPECT_EQ(Px(105, 25), 0u);
  EXPECT_EQ(Px(50, 55), 0u);
  ASSERT_TRUE(surface_.Clear(0));
  // The left edge now slants from 0 at the top to 20 at the bottom. At row 45 it lies at 20 * 45 /
  // 50 = 18, so column 2 is outside and column 25 inside.
  ASSERT_TRUE(surface_.DrawImagePoints(sprite, 0, 0, 100, 0, 20, 50));
  EXPECT_EQ(Px(2, 45), 0u) << "parallelogram: the lower-left corner moves to x 20";
  EXPECT_NE(Px(25, 45), 0u);
}

TEST_F(GdiplusSurfaceTest, ClipRectanglesLimitDrawingAndAnswerQueries) {
  // The fill that follows covers the whole bitmap, so the clip alone decides which pixels change.
  ASSERT_TRUE(surface_.SetClipRectI(10, 10, 20, 20));
  ASSERT_TRUE(surface_.FillRectangleI(red_, 0, 0, 120, 80));
  EXPECT_EQ(Px(10, 10), 0xFFFF0000u);
  EXPECT_EQ(Px(29, 29), 0xFFFF0000u);
  EXPECT_EQ(Px(30, 30), 0u);
  EXPECT_EQ(Px(9, 9), 0u);
  RectI bounds = surface_.GetClipBoundsI();
  EXPECT_EQ(bounds.x, 10);
  EXPECT_EQ(bounds.y, 10);
  EXPECT_EQ(bounds.width, 20);
  EXPECT_EQ(bounds.height, 20);
  EXPECT_TRUE(surface_.IsVisiblePointI(15, 15));
  EXPECT_FALSE(surface_.IsVisiblePointI(5, 5));
  // An overlap is enough for a rectangle to count as visible: this one starts outside the clip and
  // shares only 10 to 14 with it.
  EXPECT_TRUE(surface_.IsVisibleRectI(0, 0, 15, 15));
  EXPECT_FALSE(surface_.IsClipEmpty());
  // Intersecting with a disjoint rectangle leaves nothing.
  ASSERT_TRUE(surface_.SetClipRect(50, 50, 5, 5, 1));
  // The last argument of the call above, 1, is the intersect mode. The earlier clip ends at 30 and
  // the new rectangle starts at 50, so nothing is left.
  EXPECT_TRUE(surface_.IsClipEmpty());
  EXPECT_TRUE(surface_.IsVisibleClipEmpty());
  ASSERT_TRUE(surface_.ResetClip());
  EXPECT_FALSE(surface_.IsClipEmpty());
  ASSERT_TRUE(surface_.SetClipRectI(0, 0, 10, 10));
  ASSERT_TRUE(surface_.TranslateClipI(100, 0));
  EXPECT_EQ(surface_.GetClipBoundsI().x, 100);

  GdiplusRegion region{Lib()};
  ASSERT_TRUE(region.CreateFromRectI(RectI{40, 40, 10, 10}));
  // Replaces the clip: the previous one had been moved to x 100, and an intersection with it would
  // be empty instead of the 10 pixels at 40 read back below.
  ASSERT_TRUE(surface_.SetClipRegion(region));
  RectF visible = surface_.GetVisibleClipBounds();
  EXPECT_FLOAT_EQ(visible.x, 40);
  EXPECT_FLOAT_EQ(visible.width, 10);
  GdiplusRegion copy{Lib()};
  // GetClip fills an existing native region and does not make one, so the target must be created
  // first, as the second call shows.
  EXPECT_FALSE(surface_.GetClip(copy)) << "a target without a region is refused";
  EXPECT_EQ(Lib().g_lastGdiplusStatus, 2);
  ASSERT_TRUE(copy.Create());
  EXPECT_TRUE(surface_.GetClip(copy));
}

// The scale is prepended, so it applies to a point before the translation does: 1 becomes 1 * 2 +
// 10 = 12 and 1 * 2 + 20 = 22. Appended, it would give 22 and 42.
TEST_F(GdiplusSurfaceTest, TranslationThenPrependedScale) {
  ASSERT_TRUE(surface_.TranslateWorldTransform(10, 20));
  ASSERT_TRUE(surface_.ScaleWorldTransform(2, 2));
  std::vector<PointF> points{{1, 1}, {0, 0}};
  // The results are written back into the vector that is passed in, in contrast to drawing calls
  // such as DrawLines below.
  ASSERT_TRUE(surface_.TransformPoints(2 /* device */, 0 /* world */, points));
  EXPECT_FLOAT_EQ(points[0].x, 12);
  EXPECT_FLOAT_EQ(points[0].y, 22);
  EXPECT_FLOAT_EQ(points[1].x, 10);
  EXPECT_FLOAT_EQ(points[1].y, 20);
  std::vector<点> whole{{1, 1}};
  ASSERT_TRUE(surface_.TransformPointsI(2, 0, whole));
  EXPECT_EQ(whole[0].x, 12);
  EXPECT_EQ(whole[0].y, 22);
  // Drawing reads the caller's points and leaves them.
  GdiplusPen pen{Lib()};
  ASSERT_TRUE(pen.Create(0xFF0000FFu, 1));
  std::vector<PointF> line{{0, 0}, {5, 5}};
  ASSERT_TRUE(surface_.DrawLines(pen, line));
  EXPECT_FLOAT_EQ(line[1].x, 5);
  // The fill lands where the transform puts it.
  ASSERT_TRUE(surface_.FillRectangleI(red_, 0, 0, 5, 5));
  // The 5 x 5 box doubles to 10 x 10 and moves to 10, 20, so it ends with the pixel 19, 29.
  EXPECT_EQ(Px(10, 20), 0xFFFF0000u);
  EXPECT_EQ(Px(19, 29), 0xFFFF0000u);
  EXPECT_EQ(Px(20, 30), 0u);
  ASSERT_TRUE(surface_.ResetWorldTransform());
  std::vector<PointF> same{{1, 1}};
  ASSERT_TRUE(surface_.TransformPoints(2, 0, same));
  EXPECT_FLOAT_EQ(same[0].x, 1);
}

TEST_F(GdiplusSurfaceTest, SaveAndRestoreBringBackTheModes) {
  int before = surface_.GetSmoothingMode();
  uint32_t state = surface_.SaveGraphics();
  EXPECT_EQ(Lib().g_lastGdiplusStatus, 0);
  ASSERT_TRUE(surface_.SetSmoothingMode(2));
  // Guards the test itself: if mode 2 equalled the starting mode, the restore below would prove
  // nothing.
  EXPECT_NE(surface_.GetSmoothingMode(), before);
  ASSERT_TRUE(surface_.RestoreGraphics(state));
  EXPECT_EQ(surface_.GetSmoothingMode(), before);

  // Ending the container drops the page scale set inside it, so the scale reads 1 again
  // afterwards.
  uint32_t container = surface_.BeginContainer2();
  ASSERT_TRUE(surface_.SetPageScale(3));
  EXPECT_FLOAT_EQ(surface_.GetPageScale(), 3);
  ASSERT_TRUE(surface_.EndContainer(container));
  EXPECT_FLOAT_EQ(surface_.GetPageScale(), 1);

  // Pairs a setter with its getter, so one loop can check that the number written is the number
  // read back for each mode.
  struct ModeCase {
    const char* name;
    std::function<bool(int)> set;
    std::function<int()> get;
    int value;
  };
  const ModeCase modes[] = {
      {"compositing mode", [&](int v) { return surface_.SetCompositingMode(v); }, [&] { return surface_.GetCompositingMode(); }, 1},
      {"compositing quality", [&](int v) { return surface_.SetCompositingQuality(v); }, [&] { return surface_.GetCompositingQuality(); }, 2},
      {"interpolation", [&](int v) { return surface_.SetInterpolationMode(v); }, [&] { return surface_.GetInterpolationMode(); }, 6},
      {"pixel offset", [&](int v) { return surface_.SetPixelOffsetMode(v); }, [&] { return surface_.GetPixelOffsetMode(); }, 2},
      {"text hint", [&](int v) { return surface_.SetTextRenderingHint(v); }, [&] { return surface_.GetTextRenderingHint(); }, 4},
      {"page unit", [&](int v) { return surface_.SetPageUnit(v); }, [&] { return surface_.GetPageUnit(); }, 2},
  };
  for (const ModeCase& m : modes) {
    SCOPED_TRACE(m.name);
    ASSERT_TRUE(m.set(m.value));
    EXPECT_EQ(m.get(), m.value);
  }
  // The -1 values show that both outputs are written, and the unequal 3 and 4 would expose swapped
  // coordinates.
  int32_t ox = -1, oy = -1;
  ASSERT_TRUE(surface_.SetRenderingOrigin(3, 4));
  ASSERT_TRUE(surface_.GetRenderingOrigin(ox, oy));
  EXPECT_EQ(ox, 3);
  EXPECT_EQ(oy, 4);
  EXPECT_GT(surface_.GetDpiX(), 0);
}

// One position is needed for each character, not for each byte: the string has four characters, so
// two positions are refused and four are accepted.
TEST_F(GdiplusSurfaceTest, DriverStringWithTooFewPositionsIsRefused) {
  GdiplusFontFamily family{Lib()};
  ASSERT_TRUE(family.CreateFromName("宋体"));
  GdiplusFont font{Lib()};
  ASSERT_TRUE(font.Create(family, 20));
  // Reset after the font calls, so the status checked next can only come from DrawDriverString.
  Lib().g_lastGdiplusStatus = 0;
  EXPECT_FALSE(surface_.DrawDriverString("漫画ab", font, red_, {{10, 30}, {30, 30}}));
  EXPECT_EQ(Lib().g_lastGdiplusStatus, 2);
  // Samples every third pixel in both directions to show that the refused call drew nothing;
  // ASSERT stops at the first hit instead of reporting hundreds.
  for (int x = 0; x < 120; x += 3)
    for (int y = 0; y < 80; y += 3) ASSERT_EQ(Px(x, y), 0u);
  EXPECT_TRUE(surface_.DrawDriverString("漫画ab", font, red_, {{5, 30}, {30, 30}, {55, 30}, {70, 30}}));
}

TEST_F(GdiplusSurfaceTest, StringsAreDrawnAndMeasured) {
  GdiplusFontFamily family{Lib()};
  ASSERT_TRUE(family.CreateFromName("宋体"));
  GdiplusFont font{Lib()};
  ASSERT_TRUE(font.Create(family, 18));
  RectF box{};
  // Neither a layout rectangle nor a format is given, so the text is measured unconstrained and
  // the size comes back through the last argument.
  ASSERT_TRUE(surface_.MeasureString("漫画", font, std::nullopt, nullptr, box));
  EXPECT_GT(box.width, 18);
  EXPECT_GT(box.height, 10);
  ASSERT_TRUE(surface_.Clear());
  ASSERT_TRUE(surface_.DrawString("漫画 Fablewick", font, red_, RectF{2, 2, 116, 76}));
  int red = 0;
  // The lower 16 bits are green and blue together. White gives 0xFFFF and fails the limit of
  // 0x8080; pure red gives 0 there and 0xFF in the red byte, so it counts. Partly blended edge
  // pixels are mostly left out.
  for (int x = 0; x < 120; ++x)
    for (int y = 0; y < 80; ++y) red += (Px(x, y) & 0x00FFFF) < 0x8080 && ((Px(x, y) >> 16) & 0xFF) > 0xC0;
  EXPECT_GT(red, 20);
  // A screenshot for people: the bitmap drawn into a window surface and saved.
  TestWindow window(500, 100, 120, 80);
  GDI_图形 shot{Lib()};
  ASSERT_TRUE(shot.CreateFromWindowHandle(window.Handle()));
  ASSERT_TRUE(shot.DrawImageI(bitmap_, 0, 0));
  shot.SaveToFile(testenv::ScreenshotDir() + "/surface_gdiplus_string.bmp");
}

// A surface made from an image has a graphics but no native object, and the calls that need the
// native object must refuse it.
TEST_F(GdiplusSurfaceTest, ImageSurfaceReleasesItsGraphicsAndLeavesTheNativeObject) {
  EXPECT_EQ(surface_.GetNativeObject(), nullptr);
  EXPECT_NE(surface_.GetNativeGraphics(), nullptr);
  // Its native object is unset, so another surface clipping to it passes null.
  TestWindow window(500, 100, 50, 50);
  GDI_图形 windowSurface{Lib()};
  ASSERT_TRUE(windowSurface.CreateFromWindowHandle(window.Handle()));
  EXPECT_FALSE(windowSurface.SetClipGraphics(surface_));
  EXPECT_EQ(Lib().g_lastGdiplusStatus, 2);
  // The other direction works, because a surface made from a window does have a native object to
  // clip to.
  EXPECT_TRUE(surface_.SetClipGraphics(windowSurface));
  EXPECT_TRUE(surface_.Release());
  EXPECT_EQ(surface_.GetNativeGraphics(), nullptr);
  // The graphics went with the first call, so a second Release finds nothing to release and
  // answers false.
  EXPECT_FALSE(surface_.Release());
  GdiplusImage empty{Lib()};
  GDI_图形 fromNothing{Lib()};
  Errors().clear();
  EXPECT_FALSE(fromNothing.CreateFromImage(empty));
  // The failure shows in the result alone; no message is added, unlike the GDI operations of a
  // surface.
  EXPECT_EQ(Errors(), "");
}

TEST_F(GdiplusSurfaceTest, WindowSurfaceDrawsWithGdiplusIntoTheBuffer) {
  TestWindow window(500, 100, 60, 40);
  GDI_图形 s{Lib()};
  ASSERT_TRUE(s.CreateFromWindowHandle(window.Handle()));
  ASSERT_TRUE(s.Clear(0xFF0000FFu));
  ASSERT_TRUE(s.FillRectangleI(red_, 0, 0, 10, 10));
  // Read through GDI to prove that the GDI+ drawing lands in the same memory buffer. RGB() puts
  // red in the low byte, so the ARGB value 0xFF0000FF reads back as RGB(0, 0, 255).
  EXPECT_EQ(GetPixel(s.GetMemoryDeviceHandle(), 5, 5), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(s.GetMemoryDeviceHandle(), 20, 20), RGB(0, 0, 255));
  EXPECT_EQ(s.GetNearestColor(0xFF102030u), 0xFF102030u);
}

// None of these objects is created after construction, so the surface has no graphics. Each call
// must set status 2 and give its own failure value without crashing on the empty objects.
TEST(GdiplusNullGraphics, EveryOperationAnswersInvalidParameterWithoutGdiplus) {
  GraphicsLibrary& lib = FirstGraphicsLibrary();
  GDI_图形 s(lib);
  GdiplusPen pen(lib);
  GdiplusSolidBrush brush(lib);
  GdiplusRegion region(lib);
  GdiplusImage image(lib);
  GdiplusFont font(lib);
  std::vector<PointF> points{{0, 0}, {1, 1}};
  std::vector<点> ipoints{{0, 0}, {1, 1}};
  struct Case {
    const char* name;
    // Turns the different failure results into one yes or no: false for most calls, 0 for getters
    // and saved states, an empty rectangle for bounds, and the unchanged input colour for
    // GetNearestColor. TransformPoints must also leave its points alone.
    std::function<bool()> failed;  // true when the result is the failure result
  };
  const Case cases[] = {
      {"Clear", [&] { return !s.Clear(); }},
      {"IsClipEmpty", [&] { return !s.IsClipEmpty(); }},
      {"IsVisibleClipEmpty", [&] { return !s.IsVisibleClipEmpty(); }},
      {"IsVisiblePoint", [&] { return !s.IsVisiblePoint(1, 1); }},
      {"GetClipBounds", [&] { RectF r = s.GetClipBounds(); return r.x == 0 && r.y == 0 && r.width == 0 && r.height == 0; }},
      {"GetVisibleClipBoundsI", [&] { RectI r = s.GetVisibleClipBoundsI(); return r.width == 0 && r.height == 0; }},
      {"GetNearestColor", [&] { return s.GetNearestColor(0x12345678u) == 0x12345678u; }},
      {"SaveGraphics", [&] { return s.SaveGraphics() == 0; }},
      {"BeginContainer2", [&] { return s.BeginContainer2() == 0; }},
      {"GetSmoothingMode", [&] { return s.GetSmoothingMode() == 0; }},
      {"GetPageScale", [&] { return s.GetPageScale() == 0; }},
      {"GetDpiX", [&] { return s.GetDpiX() == 0; }},
      {"SetSmoothingMode", [&] { return !s.SetSmoothingMode(2); }},
      {"TranslateWorldTransform", [&] { return !s.TranslateWorldTransform(1, 1); }},
      {"TransformPoints", [&] { return !s.TransformPoints(2, 0, points) && points[1].x == 1; }},
      {"DrawLine", [&] { return !s.DrawLine(pen, 0, 0, 1, 1); }},
      {"DrawLinesI", [&] { return !s.DrawLinesI(pen, ipoints); }},
      {"FillRectangleI", [&] { return !s.FillRectangleI(brush, 0, 0, 1, 1); }},
      {"FillRegion", [&] { return !s.FillRegion(brush, region); }},
      {"DrawImage", [&] { return !s.DrawImage(image, 0, 0); }},
      {"DrawImagePointRect", [&] { return !s.DrawImagePointRect(image, 0, 0, 0, 0, 1, 1); }},
      {"DrawString", [&] { return !s.DrawString("a", font, brush); }},
      {"DrawDriverString", [&] { return !s.DrawDriverString("a", font, brush, points); }},
      {"SetClipRectI", [&] { return !s.SetClipRectI(0, 0, 1, 1); }},
      {"GetClip", [&] { return !s.GetClip(region); }},
      {"GetWorldTransform", [&] { return !s.GetWorldTransform(pen); }},
      {"EnumerateMetafileDestPoints", [&] { return !s.EnumerateMetafileDestPoints(image, points, nullptr); }},
      {"EnumerateMetafileSrcRectDestPoint", [&] { return !s.EnumerateMetafileSrcRectDestPoint(image, PointF{}, RectF{}, 2, nullptr); }},
      {"Comment", [&] { return !s.Comment(Bytes{1, 2}); }},
      {"EndContainer", [&] { return !s.EndContainer(1); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A value none of the calls is expected to set, so a 2 afterwards must come from this call and
    // not from the one before.
    lib.g_lastGdiplusStatus = 77;
    EXPECT_TRUE(c.failed());
    EXPECT_EQ(lib.g_lastGdiplusStatus, 2);
  }
  RectF box{1, 1, 1, 1};
  lib.g_lastGdiplusStatus = 77;
  EXPECT_FALSE(s.MeasureString("a", font, std::nullopt, nullptr, box));
  EXPECT_EQ(lib.g_lastGdiplusStatus, 2);
  std::vector<std::unique_ptr<GdiplusRegion>> regions;
  EXPECT_FALSE(s.MeasureCharacterRanges("ab", font, std::nullopt, nullptr, 2, regions));
  // The vector still receives the requested number of regions when the measurement fails, so
  // callers must go by the result and not by the size.
  EXPECT_EQ(regions.size(), 2u);
  EXPECT_EQ(lib.g_lastGdiplusStatus, 2);
}

// Under Wine the surface has to refuse these calls itself, since the process would otherwise end.
// Elsewhere the test is skipped, because the calls are passed on.
TEST_F(GdiplusSurfaceTest, MetafileEnumerationsThatAbortUnderWineAreNotCalled) {
  if (!testenv::RunningUnderWine()) GTEST_SKIP() << "only Wine ends the process there";
  GdiplusImage notAMetafile{Lib()};
  std::vector<PointF> points{{0, 0}, {1, 0}, {0, 1}};
  std::vector<点> ipoints{{0, 0}, {1, 0}, {0, 1}};
  EXPECT_FALSE(surface_.EnumerateMetafileDestPoints(notAMetafile, points, nullptr));
  // Status 6 is GDI+'s NotImplemented, which tells this refusal from the InvalidParameter of a
  // surface without a graphics.
  EXPECT_EQ(Lib().g_lastGdiplusStatus, 6);
  EXPECT_FALSE(surface_.EnumerateMetafileDestPointsI(notAMetafile, ipoints, nullptr));
  EXPECT_FALSE(surface_.EnumerateMetafileSrcRectDestPoint(notAMetafile, PointF{}, RectF{0, 0, 1, 1}, 2, nullptr));
  EXPECT_FALSE(surface_.EnumerateMetafileSrcRectDestPointI(notAMetafile, 点{}, RectI{0, 0, 1, 1}, 2, nullptr));
  EXPECT_FALSE(surface_.EnumerateMetafileSrcRectDestPointsI(notAMetafile, ipoints, RectI{0, 0, 1, 1}, 2, nullptr));
  EXPECT_EQ(Lib().g_lastGdiplusStatus, 6);
}

}  // namespace
}  // namespace surfacetest

namespace surfacetest {
namespace {

TEST_F(GdiplusSurfaceTest, CharacterRangesLandInNewRegionsInOrder) {
  TestWindow window(500, 100, 200, 60);
  GDI_图形 s{Lib()};
  ASSERT_TRUE(s.CreateFromWindowHandle(window.Handle()));
  GdiplusFontFamily family{Lib()};
  ASSERT_TRUE(family.CreateFromName("宋体"));
  GdiplusFont font{Lib()};
  ASSERT_TRUE(font.Create(family, 16));
  GdiplusStringFormat format{Lib()};
  ASSERT_TRUE(format.Create());
  // A range is a start and a length, so these are "ab" and "ef", with "cd" as a gap between them.
  ASSERT_TRUE(format.SetMeasurableCharacterRanges({{0, 2}, {4, 2}}));
  std::vector<std::unique_ptr<GdiplusRegion>> regions;
  regions.push_back(std::make_unique<GdiplusRegion>(Lib()));  // replaced by the call
  ASSERT_TRUE(s.MeasureCharacterRanges("abcdef", font, RectF{0, 0, 200, 60}, &format, 2, regions));
  // The vector held one region before the call, so a size of 2 and not 3 shows that the old
  // content was replaced, not added to.
  ASSERT_EQ(regions.size(), 2u);
  RectF first = regions[0]->GetBounds(s), second = regions[1]->GetBounds(s);
  EXPECT_GT(first.width, 0);
  EXPECT_GT(second.width, 0);
  // The half pixel allows for rounding in the measured bounds.
  EXPECT_GT(second.x, first.x + first.width - 0.5f) << "the second range lies to the right of the first";
  // A count that is not the format's number of ranges is GDI+'s to judge (Windows refuses it,
  // Wine measures the ranges it has); either way the caller gets that many regions.
  s.MeasureCharacterRanges("abcdef", font, RectF{0, 0, 200, 60}, &format, 3, regions);
  EXPECT_EQ(regions.size(), 3u);
  // A negative count cannot be turned into a number of regions and is refused with
  // InvalidParameter.
  EXPECT_FALSE(s.MeasureCharacterRanges("abcdef", font, std::nullopt, &format, -1, regions));
  EXPECT_EQ(Lib().g_lastGdiplusStatus, 2);
}

}  // namespace
}  // namespace surfacetest
