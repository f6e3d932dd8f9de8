// Presenting, copying between surfaces and pixel data, checked by reading pixels and bytes.
#include <cstring>
#include <iterator>
#include <vector>

#include "graphics/surface/gdi_surface_internal.h"
#include "helpers/test_env.h"
#include "runtime/file/file.h"
#include "surface_fixture.h"

namespace surfacetest {
namespace {

// The tests paint known colours into a surface's memory DC or its window, run one operation, then
// read single pixels or bytes back and compare them. Presenting and copying tests share a fixture
// that makes a window and a marked buffer anew for each test, so origin shifts and repaints stay
// within one test. The image tests build tiny surfaces of their own, where every byte can be
// worked out by hand. The colour tests check the conversion pairs first, then the block transform
// against the single-pixel one, and both against a reference table.
const COLORREF kRed = RGB(255, 0, 0), kGreen = RGB(0, 255, 0), kBlue = RGB(0, 0, 255),
               kWhite = RGB(255, 255, 255), kBlack = RGB(0, 0, 0);

class BlocksTest : public SurfaceTest {
 protected:
  void SetUp() override {
    SurfaceTest::SetUp();
    window_ = std::make_unique<TestWindow>(300, 300, 160, 120);
    surface_ = std::make_unique<GDI_图形>(Lib());
    // A fatal failure here leaves SetUp at once, and googletest then skips the test body but still
    // runs TearDown. The tests can therefore use surface_ without checking it again.
    ASSERT_TRUE(surface_->CreateFromWindowHandle(window_->Handle()));
    // A marked buffer: red square at (0, 0)-(10, 10), green at (20, 0)-(30, 10), the rest blue.
    HDC m = Mem();
    // The whole buffer is filled first, because the squares are painted over it. Right and bottom
    // edges are exclusive: the red square ends at pixel (9, 9), and (10, 10) is already blue.
    FillDc(m, 0, 0, 160, 120, kBlue);
    FillDc(m, 0, 0, 10, 10, kRed);
    FillDc(m, 20, 0, 30, 10, kGreen);
    HDC w = GetDC(window_->Handle());
    // White occurs nowhere in the buffer, so a white window pixel later means that nothing was
    // copied there.
    FillDc(w, 0, 0, 160, 120, kWhite);
    ReleaseDC(window_->Handle(), w);
  }
  // The surface goes before the window it was created from, so its release still finds a living
  // window.
  void TearDown() override {
    surface_.reset();
    window_.reset();
  }
  HDC Mem() { return surface_->GetMemoryDeviceHandle(); }
  // Reads the window, whereas GetPixel on Mem() reads the buffer; a test must pick the side its
  // operation writes to.
  COLORREF Win(int x, int y) { return WindowPixel(window_->Handle(), x, y); }

  std::unique_ptr<TestWindow> window_;
  std::unique_ptr<GDI_图形> surface_;
};

TEST_F(BlocksTest, PresentCopiesFromTheOriginAndOffsetOriginShiftsIt) {
  ASSERT_TRUE(surface_->Present());
  EXPECT_EQ(Win(0, 0), kRed);
  EXPECT_EQ(Win(9, 9), kRed);
  EXPECT_EQ(Win(10, 10), kBlue);
  EXPECT_EQ(Win(25, 5), kGreen);
  EXPECT_EQ(Win(159, 119), kBlue);

  HDC w = GetDC(window_->Handle());
  // Wiped so that pixels left by the first Present cannot pass for results of the second.
  FillDc(w, 0, 0, 160, 120, kWhite);
  ReleaseDC(window_->Handle(), w);
  surface_->OffsetOrigin(10, 5);
  ASSERT_TRUE(surface_->Present());
  EXPECT_EQ(Win(10, 5), kRed) << "buffer (0, 0) shows at window (10, 5)";
  EXPECT_EQ(Win(19, 14), kRed);
  // No part of the buffer lies left of or above the shifted image: the window keeps its white.
  EXPECT_EQ(Win(9, 5), kWhite);
  EXPECT_EQ(Win(0, 0), kWhite);
  EXPECT_EQ(Win(15, 4), kWhite);
  // Buffer (25, 0), inside the green square, moves by (10, 5) to this place.
  EXPECT_EQ(Win(35, 5), kGreen);

  // Offsets add up: 10 - 10 and 5 - 5 bring the origin back to (0, 0). If the call replaced the
  // origin instead, window (0, 0) would show buffer (10, 5), which is blue.
  surface_->OffsetOrigin(-10, -5);
  ASSERT_TRUE(surface_->Present());
  EXPECT_EQ(Win(0, 0), kRed);
  EXPECT_EQ(Win(10, 5), kBlue);
}

TEST_F(BlocksTest, PresentRectCopiesTheBufferPartAtTheOrigin) {
  // The arguments are left, top, width and height in the window. Buffer (0, 0) lands at (100, 0),
  // so red appears there, although the buffer's own pixel at (100, 0) is blue.
  ASSERT_TRUE(surface_->PresentRect(100, 0, 50, 50));
  EXPECT_EQ(Win(100, 0), kRed);
  EXPECT_EQ(Win(109, 9), kRed);
  EXPECT_EQ(Win(125, 5), kGreen);
  EXPECT_EQ(Win(149, 49), kBlue);
  // 100 + 50 = 150 is the first column past the rectangle.
  EXPECT_EQ(Win(150, 5), kWhite);
  EXPECT_EQ(Win(0, 0), kWhite);

  // After OffsetOrigin(-20, 0) the part from buffer (20, 0) on goes to the rectangle: the green
  // square first, not the red one at the rectangle's own place.
  surface_->OffsetOrigin(-20, 0);
  ASSERT_TRUE(surface_->PresentRect(0, 60, 30, 30));
  EXPECT_EQ(Win(0, 60), kGreen);
  EXPECT_EQ(Win(9, 69), kGreen);
  // Window (10, 60) takes buffer (0 + 20 + 10, 0), the first column past the green square, and
  // (29, 89) takes buffer (49, 29), the last pixel copied.
  EXPECT_EQ(Win(10, 60), kBlue);
  EXPECT_EQ(Win(29, 89), kBlue);
  EXPECT_EQ(Win(30, 60), kWhite);
  EXPECT_EQ(Win(5, 95), kWhite);
}

TEST_F(BlocksTest, PresentAlphaUsesTheLowByteOfAlpha) {
  // The red square over a black window: its red is the constant alpha's low byte.
  struct Case {
    int alpha;
    COLORREF shown;
  };
  // Values above 255 show the masking: 256 is 0x100 with low byte 0, 384 is 0x180 with low byte
  // 128, and 511 is 0x1FF with low byte 255.
  for (Case c : {Case{0, RGB(0, 0, 0)}, Case{256, RGB(0, 0, 0)}, Case{255, RGB(255, 0, 0)},
                 Case{128, RGB(128, 0, 0)}, Case{384, RGB(128, 0, 0)}, Case{511, RGB(255, 0, 0)}}) {
    SCOPED_TRACE(c.alpha);
    HDC w = GetDC(window_->Handle());
    // Blackened for each case, since the blend mixes with what the window already shows and would
    // otherwise take in red from the case before.
    FillDc(w, 0, 0, 160, 120, kBlack);
    ReleaseDC(window_->Handle(), w);
    ASSERT_TRUE(surface_->PresentAlpha(0, 0, 20, 20, c.alpha));
    const COLORREF px = Win(5, 5);
    // One step of tolerance leaves room for rounding in the blend; green and blue are 0 on both
    // sides, so they must be exact.
    EXPECT_NEAR(GetRValue(px), GetRValue(c.shown), 1);
    EXPECT_EQ(GetGValue(px), 0);
    EXPECT_EQ(GetBValue(px), 0);
    EXPECT_EQ(Win(25, 5), kBlack) << "nothing beyond the rectangle";
  }
}

TEST_F(BlocksTest, PresentAlphaCopiesFromTheOrigin) {
  HDC w = GetDC(window_->Handle());
  FillDc(w, 0, 0, 160, 120, kBlack);
  ReleaseDC(window_->Handle(), w);
  // After OffsetOrigin(-20, 0) the rectangle at (50, 50) shows the green square at full alpha.
  surface_->OffsetOrigin(-20, 0);
  ASSERT_TRUE(surface_->PresentAlpha(50, 50, 20, 20, 255));
  // Window (55, 55) is 5 pixels into the rectangle and shows buffer (25, 5). Likewise (65, 55)
  // shows buffer (35, 5), right of the green square, and (55, 65) shows buffer (25, 15), below it.
  EXPECT_EQ(Win(55, 55), kGreen);
  EXPECT_EQ(Win(65, 55), kBlue);
  EXPECT_EQ(Win(55, 65), kBlue);
  EXPECT_EQ(Win(45, 55), kBlack);
  EXPECT_EQ(Win(75, 55), kBlack);
}

TEST_F(BlocksTest, CopyTransparentCopyAndAlphaCopyFromAnotherSurface) {
  TestWindow otherWindow(300, 450, 40, 30);
  GDI_图形 other(Lib());
  ASSERT_TRUE(other.CreateFromWindowHandle(otherWindow.Handle()));
  HDC o = other.GetMemoryDeviceHandle();
  FillDc(o, 0, 0, 40, 30, RGB(255, 0, 255));  // the key colour
  FillDc(o, 5, 5, 15, 15, kBlack);

  // Transparent copy: the key colour leaves the buffer as it was.
  ASSERT_TRUE(surface_->TransparentCopyFrom(other, 50, 50, 40, 30, 0, 0, 40, 30, RGB(255, 0, 255)));
  EXPECT_EQ(GetPixel(Mem(), 50, 50), kBlue);
  // Target (56, 56) is source (6, 6), inside the black square. Target (89, 79) is source (39, 29),
  // the last pixel, which has the key colour and so stays blue.
  EXPECT_EQ(GetPixel(Mem(), 56, 56), kBlack);
  EXPECT_EQ(GetPixel(Mem(), 89, 79), kBlue);

  // Alpha copy of black over the red square at 0, 128 and 255.
  struct Case {
    int alpha, red;
  };
  // Blending black over red leaves 255 - alpha of the red: 255 - 128 = 127.
  for (Case c : {Case{0, 255}, Case{128, 127}, Case{255, 0}}) {
    SCOPED_TRACE(c.alpha);
    // The copy changes the buffer, so the red square must be whole again before the next case.
    FillDc(Mem(), 0, 0, 10, 10, kRed);
    ASSERT_TRUE(surface_->AlphaCopyFrom(other, 0, 0, 10, 10, c.alpha));
    COLORREF px = GetPixel(Mem(), 7, 7);  // black part of the other buffer: (5..15) x (5..15)
    EXPECT_NEAR(GetRValue(px), c.red, 1);
    EXPECT_EQ(GetBValue(px), 0);
  }

  // CopyFromRect copies from the other's origin into the given rectangle.
  ASSERT_TRUE(surface_->CopyFromRect(other, 100, 80, 20, 20));
  EXPECT_EQ(GetPixel(Mem(), 100, 80), RGB(255, 0, 255));
  EXPECT_EQ(GetPixel(Mem(), 106, 86), kBlack);
  EXPECT_EQ(GetPixel(Mem(), 120, 100), kBlue);

  // CopyFrom copies the window rectangle's size (160 x 120) from the other buffer (40 x 30).
  ASSERT_TRUE(surface_->CopyFrom(other));
  // Just points inside the 40 x 30 source are checked; what the buffer holds beyond them is left
  // open here.
  EXPECT_EQ(GetPixel(Mem(), 6, 6), kBlack);
  EXPECT_EQ(GetPixel(Mem(), 30, 20), RGB(255, 0, 255));

  // A released source copies nothing: its stale DC is never used.
  ASSERT_TRUE(other.Release());
  // Messages are appended, so the text is emptied to make the comparison below cover this one
  // call.
  Errors().clear();
  EXPECT_FALSE(surface_->CopyFromRect(other, 0, 0, 5, 5));
  EXPECT_EQ(Errors(), "将内存设备场景内容复制到窗口设备场景失败(BitBlt()返回值为0)请检查图形是否创建成功");
}

TEST_F(BlocksTest, MirrorRectFlipsTheRectangleInPlace) {
  // A 20 x 10 rectangle at (40, 40): left half red, right half green, top row white.
  auto paint = [&] {
    // Repainted for each mode because the flip works in place. The black margin shows spills over
    // the edges, and the white row comes last since it covers the top of both halves.
    FillDc(Mem(), 30, 30, 80, 70, kBlack);
    FillDc(Mem(), 40, 40, 50, 50, kRed);
    FillDc(Mem(), 50, 40, 60, 50, kGreen);
    FillDc(Mem(), 40, 40, 60, 41, kWhite);
  };
  struct Case {
    int mode;
    COLORREF topLeft, topRight, bottomLeft, bottomRight;
  };
  // The white row reveals a vertical flip and the red and green halves a horizontal one, so the
  // four corners tell the modes apart. In mode 2 the top left corner receives the old bottom right
  // one, which is green.
  const Case cases[] = {
      {0, kRed, kGreen, kWhite, kWhite},   // upside down
      {1, kWhite, kWhite, kGreen, kRed},   // left to right
      {2, kGreen, kRed, kWhite, kWhite},   // both
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    paint();
    // The rectangle is left, top, width and height, so its last column is 40 + 20 - 1 = 59 and its
    // last row 40 + 10 - 1 = 49.
    surface_->MirrorRect(RectI{40, 40, 20, 10}, c.mode);
    EXPECT_EQ(GetPixel(Mem(), 40, 40), c.topLeft);
    EXPECT_EQ(GetPixel(Mem(), 59, 40), c.topRight);
    EXPECT_EQ(GetPixel(Mem(), 40, 49), c.bottomLeft);
    EXPECT_EQ(GetPixel(Mem(), 59, 49), c.bottomRight);
    // Nothing outside the rectangle changes.
    EXPECT_EQ(GetPixel(Mem(), 39, 40), kBlack);
    EXPECT_EQ(GetPixel(Mem(), 60, 40), kBlack);
    EXPECT_EQ(GetPixel(Mem(), 40, 39), kBlack);
    EXPECT_EQ(GetPixel(Mem(), 40, 50), kBlack);
  }
  EXPECT_EQ(Errors(), "");
}

class BitmapImageTest : public SurfaceTest {};

// Copies the bytes because header fields such as the one at offset 2 are not aligned for a direct
// 32-bit read. There is no bounds check, so callers assert the image size first. The result is in
// the machine's byte order, which on Windows matches the little-endian file.
uint32_t U32(const Bytes& b, size_t at) {
  uint32_t v;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}
uint16_t U16(const Bytes& b, size_t at) {
  uint16_t v;
  std::memcpy(&v, b.data() + at, 2);
  return v;
}

TEST_F(BitmapImageTest, FourByTwoBufferAsABmpImage) {
  TestWindow window(300, 300, 50, 50);
  GDI_图形 surface(Lib());
  ASSERT_TRUE(surface.CreateFromWindowHandleSized(window.Handle(), 4, 2));
  HDC m = surface.GetMemoryDeviceHandle();
  BITMAP info{};
  GetObjectA(GetCurrentObject(m, OBJ_BITMAP), sizeof info, &info);
  // The sizes and offsets below count 4 bytes per pixel, which holds only when the buffer, made to
  // match the display, has 32 bits.
  if (info.bmBitsPixel != 32) GTEST_SKIP() << "display depth " << info.bmBitsPixel;
  // No channel value occurs twice, so a swapped row, column or channel cannot go unnoticed.
  const COLORREF colours[2][4] = {{RGB(1, 2, 3), RGB(4, 5, 6), RGB(7, 8, 9), RGB(10, 11, 12)},
                                  {RGB(13, 14, 15), RGB(16, 17, 18), RGB(19, 20, 21), RGB(22, 23, 24)}};
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) SetPixelV(m, x, y, colours[y][x]);

  Bytes image = surface.GetBitmapFileData();
  // 14 bytes of file header, 40 of info header and 4 x 2 pixels of 4 bytes: 14 + 40 + 32 = 86.
  ASSERT_EQ(image.size(), 86u);
  EXPECT_EQ(U16(image, 0), 0x4D42);
  EXPECT_EQ(U32(image, 2), 86u);
  EXPECT_EQ(U16(image, 6), 0);
  EXPECT_EQ(U16(image, 8), 0);
  EXPECT_EQ(U32(image, 10), 54u);
  EXPECT_EQ(U32(image, 14), 40u);
  EXPECT_EQ(U32(image, 18), 4u);
  EXPECT_EQ(U32(image, 22), 2u);
  EXPECT_EQ(U16(image, 26), 1);
  EXPECT_EQ(U16(image, 28), 32);
  EXPECT_EQ(U32(image, 30), 0u);
  EXPECT_EQ(U32(image, 34), 32u);
  // Rows bottom-up, each pixel blue, green, red and a fourth byte.
  for (int row = 0; row < 2; ++row)
    for (int x = 0; x < 4; ++x) {
      COLORREF c = colours[1 - row][x];
      // A row takes 4 x 4 = 16 bytes and needs no padding. For row 1 and x 2 this is 54 + 16 + 8 =
      // 78, where RGB(7, 8, 9) from the buffer's top row lies as 9, 8, 7.
      size_t at = 54 + row * 16 + x * 4;
      EXPECT_EQ(image[at], GetBValue(c));
      EXPECT_EQ(image[at + 1], GetGValue(c));
      EXPECT_EQ(image[at + 2], GetRValue(c));
    }
  Bytes pixels = surface.GetPixelData();
  EXPECT_EQ(pixels, Bytes(image.begin() + 54, image.end()));

  // The header describes the buffer and not the bytes handed in: 54 + 5 bytes come back, yet all
  // header fields equal those of the full image.
  Bytes built = surface.BuildBitmapFileData(Bytes(5, 0xAB));
  ASSERT_EQ(built.size(), 59u);
  EXPECT_EQ(U32(built, 2), 86u) << "bfSize counts the buffer's own bits";
  EXPECT_EQ(Bytes(built.begin(), built.begin() + 54), Bytes(image.begin(), image.begin() + 54));

  std::string path = testenv::ScreenshotDir() + "/surface_4x2.bmp";
  surface.SaveToFile(path);
  EXPECT_EQ(ReadFileBytes(path), image);
}

TEST_F(BitmapImageTest, SetPixelDataWritesTheBitsAndRefusesShortData) {
  TestWindow window(300, 300, 50, 50);
  GDI_图形 surface(Lib());
  ASSERT_TRUE(surface.CreateFromWindowHandleSized(window.Handle(), 4, 2));
  Bytes pixels = surface.GetPixelData();
  ASSERT_EQ(pixels.size(), 32u);
  // Bottom row first: pixel (0, 1) is bytes 0-3.
  pixels[0] = 30, pixels[1] = 20, pixels[2] = 10;
  // The result is the number of rows set, 2 here, and 0 means refused. The bytes 30, 20, 10 are
  // blue, green and red, hence RGB(10, 20, 30) below.
  EXPECT_EQ(surface.SetPixelData(pixels), 2);
  EXPECT_EQ(GetPixel(surface.GetMemoryDeviceHandle(), 0, 1), RGB(10, 20, 30));
  // One byte short of the 32 needed is enough to be refused, and the pixel read afterwards shows
  // that nothing was partly written.
  EXPECT_EQ(surface.SetPixelData(Bytes(31, 0)), 0);
  EXPECT_EQ(surface.SetPixelData(Bytes()), 0);
  EXPECT_EQ(GetPixel(surface.GetMemoryDeviceHandle(), 0, 1), RGB(10, 20, 30));
}

TEST_F(BitmapImageTest, ZeroSizeBufferGivesAValidMonochromeImage) {
  TestWindow window(300, 300, 50, 50);
  GDI_图形 surface(Lib());
  ASSERT_TRUE(surface.CreateFromWindowHandleSized(window.Handle(), 0, 0));
  // The stock 1 x 1 monochrome bitmap: a colour table of two entries follows the header.
  Bytes image = surface.GetBitmapFileData();
  ASSERT_GE(image.size(), 54u);
  EXPECT_EQ(U16(image, 0), 0x4D42);
  EXPECT_EQ(U16(image, 28), 1);
  // Two colour table entries of 4 bytes push the pixel data from 54 to 62.
  EXPECT_EQ(U32(image, 10), 54u + 8u);
  // The single one-bit pixel still takes 4 bytes, because bitmap rows are padded to a multiple of
  // 4.
  EXPECT_EQ(image.size(), 54u + 8u + 4u);
  EXPECT_EQ(U32(image, 2), image.size());
  EXPECT_EQ(surface.GetPixelData().size(), 4u);
}

TEST_F(BitmapImageTest, NoBufferGivesTheBareHeader) {
  GDI_图形 surface(Lib());
  Bytes image = surface.GetBitmapFileData();
  ASSERT_EQ(image.size(), 54u);
  EXPECT_EQ(U16(image, 0), 0x4D42);
  EXPECT_EQ(U32(image, 2), 54u);
  EXPECT_EQ(U32(image, 10), 54u);
  EXPECT_EQ(U32(image, 14), 40u);
  EXPECT_EQ(U32(image, 18), 0u);
  EXPECT_EQ(U16(image, 28), 0);
  EXPECT_EQ(U32(image, 34), 0u);
  EXPECT_TRUE(surface.GetPixelData().empty());
  // Without a buffer these two calls just have to return; the following line offers plenty of
  // bytes and is still refused.
  surface.ToGrayscale();
  surface.AdjustHsl(10, 10, 10);
  EXPECT_EQ(surface.SetPixelData(Bytes(64, 0)), 0);
}

TEST_F(BitmapImageTest, GreyAndHslOfBufferPixels) {
  TestWindow window(300, 300, 50, 50);
  GDI_图形 surface(Lib());
  ASSERT_TRUE(surface.CreateFromWindowHandleSized(window.Handle(), 4, 1));
  HDC m = surface.GetMemoryDeviceHandle();
  SetPixelV(m, 0, 0, RGB(31, 20, 10));
  SetPixelV(m, 1, 0, RGB(128, 128, 128));
  SetPixelV(m, 2, 0, RGB(255, 0, 0));
  SetPixelV(m, 3, 0, RGB(0, 255, 0));
  Bytes before = surface.GetPixelData();
  // A mark to show whether the grey conversion touches the byte that holds no colour.
  before[3] = 0x5A;  // the fourth byte of the first pixel
  ASSERT_EQ(surface.SetPixelData(before), 1);

  surface.ToGrayscale();
  EXPECT_EQ(GetPixel(m, 0, 0), RGB(20, 20, 20)) << "61 div 3";
  EXPECT_EQ(surface.GetPixelData()[3], 0x5A) << "the fourth byte is left";
  EXPECT_EQ(GetPixel(m, 1, 0), RGB(128, 128, 128));
  EXPECT_EQ(GetPixel(m, 2, 0), RGB(85, 85, 85));

  // The grey conversion has overwritten both pixels, so the pure colours are set again for the hue
  // checks.
  SetPixelV(m, 2, 0, RGB(255, 0, 0));
  SetPixelV(m, 3, 0, RGB(0, 255, 0));
  // Zero changes still run the whole round trip: 128 becomes lightness 50 in whole percent, and 50
  // percent of 255 is 127.5, cut to 127.
  surface.AdjustHsl(0, 0, 0);
  EXPECT_EQ(GetPixel(m, 1, 0), RGB(127, 127, 127)) << "grey 128 comes back as 127";
  EXPECT_EQ(GetPixel(m, 2, 0), RGB(255, 0, 0));
  // Hue is in degrees: red at 0 moves to 120, green, and green at 120 moves to 240, blue.
  surface.AdjustHsl(120, 0, 0);
  EXPECT_EQ(GetPixel(m, 2, 0), RGB(0, 255, 0)) << "red turns green";
  EXPECT_EQ(GetPixel(m, 3, 0), RGB(0, 0, 255)) << "green turns blue";
}

TEST(SurfaceHsl, ConversionPairs) {
  struct Case {
    RgbColor rgb;
    HslColor hsl;
  };
  const Case toHsl[] = {
      {{255, 0, 0}, {0, 100, 50}},   {{0, 0, 255}, {240, 100, 50}}, {{0, 255, 0}, {120, 100, 50}},
      {{128, 128, 128}, {0, 0, 50}}, {{0, 0, 0}, {0, 0, 0}},        {{255, 255, 255}, {0, 0, 100}},
      {{255, 0, 255}, {300, 100, 50}},
  };
  for (const Case& c : toHsl) {
    SCOPED_TRACE(testing::Message() << c.rgb.red << "," << c.rgb.green << "," << c.rgb.blue);
    HslColor h = RgbToHsl(c.rgb);
    EXPECT_EQ(h.hue, c.hsl.hue);
    EXPECT_EQ(h.saturation, c.hsl.saturation);
    EXPECT_EQ(h.lightness, c.hsl.lightness);
  }
  // A table of its own, because the conversions are not exact inverses: grey 128 gives lightness
  // 50, but lightness 50 gives grey 127.
  const Case toRgb[] = {
      {{255, 0, 0}, {0, 100, 50}},   {{0, 255, 0}, {120, 100, 50}}, {{127, 127, 127}, {0, 0, 50}},
      {{0, 0, 255}, {240, 100, 50}}, {{255, 255, 255}, {0, 0, 100}},
  };
  for (const Case& c : toRgb) {
    SCOPED_TRACE(testing::Message() << c.hsl.hue << "," << c.hsl.saturation << "," << c.hsl.lightness);
    RgbColor r = HslToRgb(c.hsl);
    EXPECT_EQ(r.red, c.rgb.red);
    EXPECT_EQ(r.green, c.rgb.green);
    EXPECT_EQ(r.blue, c.rgb.blue);
  }
  // Saturation and lightness beyond their range are held to it.
  RgbColor clamped = HslToRgb(HslColor{0, 300, 50});
  EXPECT_EQ(clamped.red, 255);
  EXPECT_EQ(clamped.green, 0);
}

}  // namespace
}  // namespace surfacetest

namespace surfacetest {
namespace {

// The block transform takes shortcuts (tables, the last colour kept); every colour of a lattice
// over the whole cube, in runs and alone, must come out as the step-by-step conversion gives it.
TEST(SurfaceHsl, BlockAdjustmentEqualsTheConversionForEveryColour) {
  std::vector<uint8_t> pixels;
  std::vector<uint32_t> colours;
  // 255 is divisible by both 3 and 5, so each channel reaches both of its ends: 86 x 86 x 52 =
  // 384,592 different colours.
  for (int r = 0; r < 256; r += 3)
    for (int g = 0; g < 256; g += 3)
      for (int b = 0; b < 256; b += 5) {
        uint32_t c = static_cast<uint32_t>(r) << 16 | static_cast<uint32_t>(g) << 8 | b;
        // r and g are multiples of 3, so b alone decides: 0, 15, 30 and so on up to 255 come
        // twice, the values between them once.
        int repeat = (r + g + b) % 3 == 0 ? 2 : 1;  // some colours twice in a row
        for (int i = 0; i < repeat; ++i) {
          colours.push_back(c);
          // Memory order is blue, green, red and a fourth byte, while the packed colour has red in
          // bits 16-23; 0x77 marks the byte that must survive.
          pixels.insert(pixels.end(), {static_cast<uint8_t>(b), static_cast<uint8_t>(g), static_cast<uint8_t>(r), 0x77});
        }
      }
  struct Deltas {
    float hue, saturation, lightness;
  };
  // Besides no change, the sets cover hue shifts of more than a full turn both ways, fractions,
  // and percents far beyond what the channels can take.
  for (Deltas d : {Deltas{0, 0, 0}, Deltas{30, 10, -5}, Deltas{120, 0, 0}, Deltas{-300, 50, 50},
                   Deltas{500, -20, 7}, Deltas{0.5f, 0.7f, -0.3f}, Deltas{-1000, 200, -200}}) {
    SCOPED_TRACE(testing::Message() << d.hue << " " << d.saturation << " " << d.lightness);
    std::vector<uint8_t> block = pixels;
    // Works in place, hence the fresh copy for each set, and takes the count in pixels, not bytes.
    SurfaceAdjustPixelBlock(block.data(), colours.size(), d.hue, d.saturation, d.lightness);
    size_t wrong = 0;
    for (size_t k = 0; k < colours.size(); ++k) {
      uint32_t expected = SurfaceAdjustPixel(colours[k], d.hue, d.saturation, d.lightness);
      uint32_t got = static_cast<uint32_t>(block[4 * k + 2]) << 16 | static_cast<uint32_t>(block[4 * k + 1]) << 8 |
                     block[4 * k];
      // The count goes up only on a mismatch; the first five are printed and the rest just
      // counted, which keeps a broken table from flooding the log.
      if (got != expected && wrong++ < 5) ADD_FAILURE() << std::hex << colours[k] << ": " << got << " != " << expected;
      EXPECT_EQ(block[4 * k + 3], 0x77);
    }
    EXPECT_EQ(wrong, 0u);
  }
}

#include "hsl_reference.inc"

// The fast path (its tables, the last colour kept) and the step-by-step conversion against
// results worked out by an implementation of the rule of its own (tools/hsl_reference.py).
TEST(SurfaceHsl, TablesAndConversionMatchAnIndependentReference) {
  constexpr size_t kColours = sizeof kHslReference / sizeof kHslReference[0];
  // Stops the build if the included table shrinks, since the loops below would pass quietly on
  // fewer rows.
  static_assert(kColours >= 300);
  std::vector<uint8_t> pixels;
  for (const auto& row : kHslReference) {
    const uint32_t c = row[0];
    for (int i = 0; i < 2; ++i)  // each colour twice in a row
      pixels.insert(pixels.end(), {static_cast<uint8_t>(c), static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c >> 16), 0x77});
  }
  for (size_t d = 0; d < std::size(kHslReferenceDeltas); ++d) {
    const float* delta = kHslReferenceDeltas[d];
    SCOPED_TRACE(testing::Message() << delta[0] << " " << delta[1] << " " << delta[2]);
    std::vector<uint8_t> block = pixels;
    SurfaceAdjustPixelBlock(block.data(), block.size() / 4, delta[0], delta[1], delta[2]);
    int wrong = 0;
    for (size_t k = 0; k < kColours; ++k) {
      // Column 0 of a row is the source colour and column 1 + d the expected result for delta set
      // d, so both tables must keep the same order of sets.
      const uint32_t want = kHslReference[k][1 + d];
      // Colour k fills pixels 2k and 2k + 1, for example 6 and 7 for k = 3; the second of them
      // follows an equal colour.
      for (size_t i = 2 * k; i < 2 * k + 2; ++i) {
        const uint32_t got = static_cast<uint32_t>(block[4 * i + 2]) << 16 | static_cast<uint32_t>(block[4 * i + 1]) << 8 |
                             block[4 * i];
        if (got != want && wrong++ < 5)
          ADD_FAILURE() << std::hex << "fast path of " << kHslReference[k][0] << ": " << got << " != " << want;
      }
      // Both paths are held to the same expected value, so an error they share, which comparing
      // them with each other would miss, shows here.
      const uint32_t step = SurfaceAdjustPixel(kHslReference[k][0], delta[0], delta[1], delta[2]);
      if (step != want && wrong++ < 5)
        ADD_FAILURE() << std::hex << "conversion of " << kHslReference[k][0] << ": " << step << " != " << want;
    }
    EXPECT_EQ(wrong, 0);
  }
}

TEST(SurfaceHsl, PercentsBeyondTheirRangeActAsTheirEnds) {
  // HslToRgb for hues across the wheel's reach and percents beyond 0-100.
  for (int h = -240; h <= 600; h += 7)
    for (int s = -10; s <= 110; s += 3)
      for (int l = -10; l <= 110; l += 3) {
        RgbColor a = HslToRgb(HslColor{h, s, l});
        // The same call with the percents cut by hand: s = 101 must give what 100 gives, and s =
        // -10 what 0 gives.
        RgbColor b = HslToRgb(HslColor{h, s < 0 ? 0 : s > 100 ? 100 : s, l < 0 ? 0 : l > 100 ? 100 : l});
        ASSERT_EQ(a.red, b.red) << h << " " << s << " " << l;
        ASSERT_EQ(a.green, b.green);
        ASSERT_EQ(a.blue, b.blue);
        ASSERT_GE(a.red, 0);
        ASSERT_LE(a.red, 255);
      }
}

}  // namespace
}  // namespace surfacetest

namespace surfacetest {
namespace {

// A picture that gives a GDI bitmap: 20 x 10, left half red, right half white.
class TestPicture : public GdiPictureSource {
 public:
  TestPicture() {
    HDC screen = GetDC(nullptr);
    // Made from the screen DC, because a new memory DC holds a monochrome bitmap and a bitmap
    // compatible with it would have no colours.
    bitmap_ = CreateCompatibleBitmap(screen, 20, 10);
    HDC dc = CreateCompatibleDC(screen);
    HGDIOBJ old = SelectObject(dc, bitmap_);
    FillDc(dc, 0, 0, 10, 10, RGB(255, 0, 0));
    FillDc(dc, 10, 0, 20, 10, RGB(255, 255, 255));
    // GDI allows a bitmap in just one DC at a time, so it must be taken out here before a surface
    // can select it.
    SelectObject(dc, old);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
  }
  // The picture owns the bitmap and GetBitmapHandle merely lends it, so the picture must outlive
  // every draw that uses it.
  ~TestPicture() override { DeleteObject(bitmap_); }
  HBITMAP GetBitmapHandle() override { return bitmap_; }

 private:
  HBITMAP bitmap_;
};

struct NoPicture : GdiPictureSource {
  HBITMAP GetBitmapHandle() override { return nullptr; }
};

TEST_F(BlocksTest, PicturesAreCopiedPlainOrKeyed) {
  TestPicture picture;
  ASSERT_TRUE(surface_->DrawPicture(picture, 50, 50, 0, 0));  // the picture's own size
  EXPECT_EQ(GetPixel(Mem(), 50, 50), kRed);
  EXPECT_EQ(GetPixel(Mem(), 69, 59), kWhite);
  EXPECT_EQ(GetPixel(Mem(), 70, 59), kBlue);
  EXPECT_EQ(GetPixel(Mem(), 50, 60), kBlue);
  // Source (10, 0) with size 5 x 5 lies wholly in the white half.
  ASSERT_TRUE(surface_->DrawPicture(picture, 100, 50, 10, 0, 5, 5));
  EXPECT_EQ(GetPixel(Mem(), 100, 50), kWhite);
  EXPECT_EQ(GetPixel(Mem(), 105, 50), kBlue);
  // White is the key: only the red half lands, stretched to 40 x 20.
  ASSERT_TRUE(surface_->DrawPictureTransparent(picture, 0, 60, 40, 20, 0, 0, std::nullopt, std::nullopt, kWhite));
  EXPECT_EQ(GetPixel(Mem(), 5, 65), kRed);
  EXPECT_EQ(GetPixel(Mem(), 35, 65), kBlue);
  // The picture stays usable: every temporary selection was undone.
  EXPECT_TRUE(surface_->DrawPicture(picture, 0, 100, 0, 0));

  NoPicture none;
  Errors().clear();
  EXPECT_FALSE(surface_->DrawPicture(none, 0, 0, 0, 0));
  EXPECT_FALSE(surface_->DrawPictureTransparent(none, 0, 0, std::nullopt, std::nullopt, 0, 0, std::nullopt, std::nullopt, 0));
  const std::string select =
      "将位图选入用来存放的内存设备场景失败(SelectObject()返回值为0)请检查图片是否创建成功";
  // Both draws fail at the same step and append the same text, so it appears twice.
  EXPECT_EQ(Errors(), select + select);
}

TEST_F(BlocksTest, WindowSideOperations) {
  HWND w = window_->Handle();
  HDC dc = GetDC(w);
  FillDc(dc, 0, 0, 160, 120, kGreen);
  ReleaseDC(w, dc);
  EXPECT_EQ(surface_->GetWindowPixel(5, 5), kGreen);
  ASSERT_TRUE(surface_->CaptureWindow());
  EXPECT_EQ(GetPixel(Mem(), 0, 0), kGreen);
  EXPECT_EQ(GetPixel(Mem(), 159, 119), kGreen);
  // Wiped so that the green found next can only come from the second capture.
  FillDc(Mem(), 0, 0, 160, 120, kBlue);
  ASSERT_TRUE(surface_->CaptureWindow(w, SRCCOPY));
  EXPECT_EQ(GetPixel(Mem(), 80, 60), kGreen);
  // The last two numbers are the right and bottom edges, unlike the sizes PresentRect takes: (25,
  // 25) stays green, though a 20 x 20 area from (10, 10) would cover it.
  ASSERT_TRUE(surface_->ClearWindowRect(10, 10, 20, 20));
  EXPECT_EQ(Win(10, 10), kBlack);
  EXPECT_EQ(Win(25, 25), kGreen);
  ASSERT_TRUE(surface_->ClearWindow());
  EXPECT_EQ(Win(150, 110), kBlack);
}

}  // namespace
}  // namespace surfacetest
