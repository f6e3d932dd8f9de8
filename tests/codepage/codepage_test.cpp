// The program's GBK texts drawn under a system code page that is not 936 give the same pixels
// as under 936. The program runs twice (see ctest.cmake): under zh_CN it draws and keeps the
// reference pixels; under another locale it draws the same and compares.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "graphics/objects/gdiplus_bitmap.h"
#include "graphics/objects/gdiplus_brush.h"
#include "graphics/objects/gdiplus_font.h"
#include "graphics/objects/gdiplus_string_format.h"
#include "graphics/objects/graphics_library.h"
#include "graphics/surface/gdi_surface.h"
#include "helpers/picture_fixtures.h"
#include "helpers/test_env.h"
#include "skin/skin.h"

namespace {

std::string ReferenceFile() { return testenv::BuildDir() + "/codepage_reference.bin"; }
bool IsReferenceRun() {
  const char* role = std::getenv("FABLEWICK_CODEPAGE_ROLE");
  return role && std::string(role) == "reference";
}

// Every pixel of the bitmap, row by row, as ARGB words.
std::string PixelsOf(GdiplusBitmap& bitmap) {
  std::string out;
  for (int y = 0, h = bitmap.GetHeight(); y < h; ++y)
    for (int x = 0, w = bitmap.GetWidth(); x < w; ++x) {
      uint32_t p = bitmap.GetPixel(x, y);
      out.append(reinterpret_cast<const char*>(&p), 4);
    }
  return out;
}

// The start-up window's heading through the skin's glow text.
std::string GlowCaption(const Text& caption) {
  GdiplusBitmap bitmap;
  RenderGlowText(caption, 35, 1, 0xFFFFFF, 0x808080, 3, 2, bitmap);
  return PixelsOf(bitmap);
}

// A GDI+ string and a GDI text, each drawn from a GBK text with the face "宋体".
std::string SurfaceTexts(const Text& gdiplusText, const Text& gdiText) {
  GdiplusBitmap bitmap;
  bitmap.Create(240, 80);
  GDI_图形 surface;
  surface.CreateFromImage(bitmap);
  surface.Clear(0xFFFFFFFF);
  GdiplusFont font;
  font.CreateFromName("宋体", 16, 0, 2);
  GdiplusSolidBrush brush;
  brush.Create(0xFF000000);
  GdiplusStringFormat format;
  surface.DrawString(gdiplusText, font, brush, ::RectF{2, 2, 236, 30}, &format);
  std::string pixels = PixelsOf(bitmap);

  GDI_图形 gdi;
  HDC screen = GetDC(nullptr);
  gdi.CreateFromDeviceHandleSized(screen, 240, 40);
  ReleaseDC(nullptr, screen);
  GDI_字体 face{.height = 16, .weight = 400, .textColor = RGB(0, 0, 0), .faceName = "宋体"};
  GdiRect box{0, 0, 240, 40};
  gdi.DrawTextGdi(face, RGB(255, 255, 255), gdiText, box, DT_LEFT | DT_TOP | DT_SINGLELINE);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 240; ++x) {
      COLORREF c = gdi.GetBufferPixel(x, y);
      pixels.append(reinterpret_cast<const char*>(&c), 4);
    }
  return pixels;
}

TEST(CodePage, GbkTextsDrawTheSamePixelsAsUnder936) {
  fixtures::StartGdiplusOnce();
  std::string pixels = GlowCaption("热门推荐") + SurfaceTexts("漫画 动画片 更新时间", "正在读取资料中");
  ASSERT_FALSE(pixels.empty());
  if (IsReferenceRun()) {
    ASSERT_EQ(GetACP(), 936u) << "the reference run must have the Chinese code page";
    // The texts came out as glyphs: each part differs from the same drawing of a blank text.
    EXPECT_NE(GlowCaption("热门推荐"), GlowCaption(" "));
    EXPECT_NE(SurfaceTexts("漫画 动画片 更新时间", " "), SurfaceTexts(" ", " "));
    EXPECT_NE(SurfaceTexts(" ", "正在读取资料中"), SurfaceTexts(" ", " "));
    std::ofstream out(ReferenceFile(), std::ios::binary | std::ios::trunc);
    out.write(pixels.data(), static_cast<std::streamsize>(pixels.size()));
    ASSERT_TRUE(out.good());
    return;
  }
  ASSERT_NE(GetACP(), 936u) << "this run must have another system code page";
  ASSERT_NE(GetOEMCP(), 936u);
  std::ifstream in(ReferenceFile(), std::ios::binary);
  ASSERT_TRUE(in.good()) << "no reference pixels from the run under 936";
  std::string reference((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_EQ(reference.size(), pixels.size());
  EXPECT_TRUE(reference == pixels) << "the texts drew other pixels than under 936";
}

// The conversions themselves, both ways, whatever the system's code page.
TEST(CodePage, TextsConvertAsGbk) {
  Bytes wide = TextToUtf16("漫画");
  ASSERT_EQ(wide.size(), 6u);
  EXPECT_EQ(reinterpret_cast<const wchar_t*>(wide.data())[0], L'漫');
  EXPECT_EQ(reinterpret_cast<const wchar_t*>(wide.data())[1], L'画');
  EXPECT_EQ(Utf16ToText(L"宋体"), "宋体");
  EXPECT_EQ(Utf16ToText(L"abc"), "abc");
}

}  // namespace
