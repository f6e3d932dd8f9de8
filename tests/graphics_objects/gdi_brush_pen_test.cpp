/*
 * Checks the GDI brush and pen wrappers: which creations succeed, which message a refusal leaves,
 * and how often each handle is deleted. The messages go into one error text held by the graphics
 * library, so the tests put a marker there first and then look whether it was kept or replaced.
 * Asking an empty brush or pen for its handle writes that text as well, so a creation message has
 * to be read before GetHandle is called.
 */
#include <gtest/gtest.h>

#include <functional>

#include "graphics/objects/gdi_brush_pen.h"
#include "helpers/graphics_seam_recorder.h"

namespace {

// The messages as the program holds them (GBK bytes, as every text of the program).
const Text kHatchFailed = "创建刷子失败（CreateHatchBrush()返回值为0）";
const Text kPatternFailed = "创建刷子失败（CreatePatternBrush()返回值为0）";
const Text kIndirectFailed = "创建刷子失败（CreateBrushIndirect()返回值为0）";
const Text kNoBrush = "未创建刷子或曾创建刷子但创建失败！";
const Text kExtPenFailed = "创建画笔失败（ExtCreatePen()返回值为0）";
const Text kNoPen = "未创建画笔或曾创建画笔但创建失败！";

// The smallest picture a pattern brush can be made from. It hands out the bitmap it was given and
// never deletes it; that stays with the test.
class Picture : public GdiPictureSource {
 public:
  explicit Picture(HBITMAP bitmap) : bitmap_(bitmap) {}
  HBITMAP GetBitmapHandle() override { return bitmap_; }

 private:
  HBITMAP bitmap_;
};

// Returns a reference, so the tests can plant a text as well as read it. The text outlives each
// test, which is why a test that relies on its content sets it first.
Text& ErrorText() { return FirstGraphicsLibrary().g_graphicsErrorText; }

TEST(GdiBrush, MessagesAreGbkBytes) {
  // 创 is B4 B4 in GBK; the full-width parenthesis is A3 A8.
  ASSERT_GE(kHatchFailed.size(), 2u);
  // Cast because char may be signed, and 0xB4 would then compare as a negative number.
  EXPECT_EQ(static_cast<uint8_t>(kHatchFailed[0]), 0xB4);
  EXPECT_NE(kHatchFailed.find("\xA3\xA8"), Text::npos);
}

TEST(GdiBrush, CreationsAndRefusals) {
  ErrorText() = "earlier";
  GdiBrush brush;
  EXPECT_TRUE(brush.CreateSolid(0));
  EXPECT_NE(brush.GetHandle(), nullptr);
  EXPECT_EQ(ErrorText(), "earlier");  // success leaves the text alone
  LOGBRUSH solid = {BS_SOLID, RGB(1, 2, 3), 0};
  EXPECT_TRUE(brush.CreateIndirect(solid));
  EXPECT_TRUE(brush.CreateHatch(HS_CROSS, RGB(255, 0, 0)));
  EXPECT_EQ(ErrorText(), "earlier");

  struct Refusal {
    const char* name;
    std::function<bool(GdiBrush&)> create;
    const Text& message;
  } refusals[] = {
      {"hatch 99", [](GdiBrush& b) { return b.CreateHatch(99, 0); }, kHatchFailed},
      {"pattern without bitmap", [](GdiBrush& b) { Picture none(nullptr); return b.CreatePattern(none); },
       kPatternFailed},
      {"indirect hatch 99", [](GdiBrush& b) { LOGBRUSH lb = {BS_HATCHED, 0, 99}; return b.CreateIndirect(lb); },
       kIndirectFailed},
  };
  for (const auto& r : refusals) {
    ErrorText() = "whatever it held before";
    // A new brush for each refusal, so the null handle below is not left over from another case.
    GdiBrush b;
    EXPECT_FALSE(r.create(b)) << r.name;
    EXPECT_EQ(ErrorText(), r.message) << r.name;  // replaced, not appended
    // Must stay after the message check: on an empty brush this call replaces the text. For hatch
    // 99 it goes from the marker to kHatchFailed and then to kNoBrush.
    EXPECT_EQ(b.GetHandle(), nullptr) << r.name;
    EXPECT_EQ(ErrorText(), kNoBrush) << r.name;
  }
}

TEST(GdiBrush, PatternFromAPicture) {
  HDC screen = GetDC(nullptr);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 8, 8);
  ReleaseDC(nullptr, screen);
  Picture picture(bitmap);
  GdiBrush brush;
  EXPECT_TRUE(brush.CreatePattern(picture));
  EXPECT_NE(brush.GetHandle(), nullptr);
  brush.Delete();
  DeleteObject(bitmap);  // the picture's bitmap stays the picture's
}

TEST(GdiBrush, EachHandleIsDeletedOnce) {
  SeamRecorder seams;
  HBRUSH first = nullptr, second = nullptr;
  {
    GdiBrush brush;
    ASSERT_TRUE(brush.CreateSolid(RGB(9, 9, 9)));
    first = brush.GetHandle();
    ASSERT_TRUE(brush.CreateSolid(RGB(8, 8, 8)));
    second = brush.GetHandle();
    // The second creation has already deleted the first handle, without waiting for the brush to
    // be destroyed.
    EXPECT_EQ(SeamRecorder::Count("gdiobject", first), 1);
    EXPECT_EQ(SeamRecorder::Count("gdiobject"), 1);
    GdiBrush copy(brush);
    brush.Delete();
    EXPECT_EQ(brush.GetHandle(), nullptr);
    EXPECT_EQ(ErrorText(), kNoBrush);
    EXPECT_EQ(SeamRecorder::Count("gdiobject", second), 0);  // the copy still holds it
    EXPECT_EQ(copy.GetHandle(), second);
  }
  // Deleted when the copy, the last holder, left the block. The total of 2 below is one deletion
  // for each of the two handles.
  EXPECT_EQ(SeamRecorder::Count("gdiobject", second), 1);
  EXPECT_EQ(SeamRecorder::Count("gdiobject"), 2);
}

TEST(GdiPen, CreationsAndRefusals) {
  ErrorText().clear();
  GdiPen fresh;
  EXPECT_EQ(fresh.GetHandle(), nullptr);
  EXPECT_EQ(ErrorText(), kNoPen);

  ErrorText() = "before";
  GdiPen pen;
  EXPECT_TRUE(pen.Create(PS_SOLID, 1, 0));
  EXPECT_NE(pen.GetHandle(), nullptr);
  LOGBRUSH lb = {BS_SOLID, RGB(0, 0, 255), 0};
  EXPECT_TRUE(pen.CreateExt(PS_COSMETIC | PS_SOLID, lb));
  EXPECT_EQ(ErrorText(), "before");

  // A user style without style entries is refused.
  EXPECT_FALSE(pen.CreateExt(PS_GEOMETRIC | PS_USERSTYLE, lb));
  EXPECT_EQ(ErrorText(), kExtPenFailed);
  // The refused creation also dropped the pen made before it. This line follows the message check
  // because GetHandle overwrites the text.
  EXPECT_EQ(pen.GetHandle(), nullptr);

  ErrorText() = "before";
  bool made = pen.Create(PS_SOLID, 1, 0);
  ASSERT_TRUE(made);
  SeamRecorder seams;
  // Fetched before the deletion, since GetHandle gives null afterwards.
  HPEN handle = pen.GetHandle();
  pen.Delete();
  // The second call finds nothing to delete, so the count for the handle stays at 1.
  pen.Delete();
  EXPECT_EQ(SeamRecorder::Count("gdiobject", handle), 1);
  EXPECT_EQ(pen.GetHandle(), nullptr);
  EXPECT_EQ(ErrorText(), kNoPen);
}

}  // namespace
