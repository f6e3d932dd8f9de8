/*
 * These tests check GdiplusBitmap from creation through pixel access, cloning, loading and
 * conversion to GDI handles, down to disposal. A failed creation or load leaves the object without
 * a native handle, and later calls on an empty object fail with a status in its library instance.
 * Depending on how a bitmap was made, it relies on a stream it keeps itself or on pixel memory
 * that the caller must keep alive.
 */
#include <gtest/gtest.h>

#include "graphics/objects/gdiplus_bitmap.h"
#include "helpers/graphics_seam_recorder.h"
#include "helpers/picture_fixtures.h"

namespace {

TEST(GdiplusBitmap, CreateWithTheDefaultFormat) {
  GdiplusBitmap bitmap;
  ASSERT_TRUE(bitmap.Create(200, 30));
  EXPECT_EQ(bitmap.GetWidth(), 200);
  EXPECT_EQ(bitmap.GetHeight(), 30);
  EXPECT_EQ(bitmap.GetPixelFormat(), 0x26200A);
  // The three handle fields are one.
  EXPECT_EQ(bitmap.GetNativeObject(), bitmap.BitmapHandle());

  // The object still holds the 200 x 30 bitmap when the first refused size arrives, so this also
  // shows that a failed Create drops the earlier bitmap.
  struct Case { int w, h; } refused[] = {{0, 30}, {30, 0}, {-1, 5}};
  for (const auto& c : refused) {
    EXPECT_FALSE(bitmap.Create(c.w, c.h)) << c.w << "x" << c.h;
    EXPECT_EQ(bitmap.GetNativeObject(), nullptr);
    EXPECT_EQ(bitmap.BitmapHandle(), nullptr);
  }
}

TEST(GdiplusBitmap, PixelsAndLocks) {
  GdiplusBitmap bitmap;
  ASSERT_TRUE(bitmap.Create(10, 8));
  EXPECT_TRUE(bitmap.SetPixel(5, 5, 0xFF112233));
  EXPECT_EQ(bitmap.GetPixel(5, 5), 0xFF112233u);
  EXPECT_EQ(bitmap.GetPixel(50, 5), 0u);  // outside: the call fails
  // A result of 0 is also a valid, fully transparent pixel, so only the status word tells the
  // failure apart.
  EXPECT_NE(bitmap.Library().g_lastGdiplusStatus, 0);

  BitmapDataRecord data;
  ASSERT_TRUE(bitmap.LockBits(RectI{0, 0, 10, 8}, 3 /* read and write */, 0x26200A, data));
  EXPECT_EQ(data.Width, 10u);
  EXPECT_EQ(data.Height, 8u);
  // Ten pixels of 4 bytes each give 40 bytes per row.
  EXPECT_EQ(data.Stride, 40);
  EXPECT_EQ(data.PixelFormat, 0x26200A);
  ASSERT_NE(data.Scan0, nullptr);
  // Stride counts bytes, so the row offset is added to a byte pointer before the cast: row 2
  // begins at byte 2 * 40 = 80, and row[3] is then pixel (3, 2).
  auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(data.Scan0) + 2 * data.Stride);
  EXPECT_EQ(reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(data.Scan0) + 5 * data.Stride)[5], 0xFF112233u);
  row[3] = 0xFF445566;
  // Changes made through Scan0 are sure to be in the bitmap only after the unlock, so GetPixel
  // comes after it.
  EXPECT_TRUE(bitmap.UnlockBits(data));
  EXPECT_EQ(bitmap.GetPixel(3, 2), 0xFF445566u);
}

TEST(GdiplusBitmap, CloneAreaIntoAFreshTarget) {
  GdiplusBitmap source;
  ASSERT_TRUE(source.Create(10, 10));
  source.SetPixel(3, 4, 0xFFABCDEF);
  GdiplusBitmap target;
  ASSERT_TRUE(source.CloneArea(RectF{2, 3, 4, 5}, 0x26200A, target));
  EXPECT_EQ(target.GetWidth(), 4);
  EXPECT_EQ(target.GetHeight(), 5);
  // The area begins at (2, 3), so source pixel (3, 4) becomes (3 - 2, 4 - 3) = (1, 1) in the
  // clone.
  EXPECT_EQ(target.GetPixel(1, 1), 0xFFABCDEFu);
  EXPECT_EQ(target.GetNativeObject(), target.BitmapHandle());

  GdiplusBitmap outside;
  // The area would reach 8 + 5 = 13 in a bitmap only 10 wide and high, and the target stays empty.
  EXPECT_FALSE(source.CloneArea(RectF{8, 8, 5, 5}, 0x26200A, outside));
  EXPECT_EQ(outside.GetNativeObject(), nullptr);
}

TEST(GdiplusBitmap, LoadsKeepTheirBytesInTheBitmapStream) {
  GdiplusBitmap bitmap;
  ASSERT_TRUE(bitmap.LoadFromBytes(fixtures::MakePicture(fixtures::PictureKind::Png, 7, 3)));
  EXPECT_EQ(bitmap.GetWidth(), 7);
  EXPECT_EQ(bitmap.ImageStream().GetStream(), nullptr);
  // GDI+ may go back to the source stream as long as the image lives, so the bitmap holds it until
  // Dispose.
  EXPECT_NE(bitmap.BitmapStream().GetStream(), nullptr);
  EXPECT_TRUE(bitmap.Dispose());
  EXPECT_EQ(bitmap.BitmapStream().GetStream(), nullptr);
  EXPECT_FALSE(bitmap.LoadFromBytes(Bytes{1, 2, 3}));
  EXPECT_EQ(bitmap.GetNativeObject(), nullptr);
}

TEST(GdiplusBitmap, DestroyDisposesOnce) {
  SeamRecorder seams;
  void* handle = nullptr;
  {
    GdiplusBitmap bitmap;
    ASSERT_TRUE(bitmap.Create(3, 3));
    handle = bitmap.GetNativeObject();
  }
  // The total and the count for this handle are both 1, so the handle was disposed once and no
  // other image was.
  EXPECT_EQ(SeamRecorder::Count("image"), 1);
  EXPECT_EQ(SeamRecorder::Count("image", handle), 1);
}

TEST(GdiplusBitmap, GdiHandlesAndResolution) {
  GdiplusBitmap bitmap;
  ASSERT_TRUE(bitmap.Create(12, 9));
  bitmap.SetPixel(0, 0, 0xFF0000FF);
  HBITMAP gdi = bitmap.GetHBITMAP(0xFFFFFFFF);
  ASSERT_NE(gdi, nullptr);
  BITMAP info = {};
  GetObjectA(gdi, sizeof info, &info);
  EXPECT_EQ(info.bmWidth, 12);
  EXPECT_EQ(info.bmHeight, 9);
  GdiplusBitmap back;
  ASSERT_TRUE(back.CreateFromHBITMAP(gdi));
  EXPECT_EQ(back.GetWidth(), 12);
  // The mask leaves the alpha byte out of the comparison, so only the colour has to survive the
  // trip through GDI.
  EXPECT_EQ(back.GetPixel(0, 0) & 0xFFFFFF, 0x0000FFu);
  // The caller owns the handles from GetHBITMAP and GetHICON and must free them with DeleteObject
  // and DestroyIcon.
  DeleteObject(gdi);

  HICON icon = bitmap.GetHICON();
  ASSERT_NE(icon, nullptr);
  GdiplusBitmap fromIcon;
  EXPECT_TRUE(fromIcon.CreateFromHICON(icon));
  EXPECT_EQ(fromIcon.GetWidth(), 12);
  DestroyIcon(icon);

  EXPECT_TRUE(bitmap.SetResolution(150.0f, 72.0f));
  EXPECT_EQ(bitmap.GetHorizontalResolution(), 150.0f);
  EXPECT_EQ(bitmap.GetVerticalResolution(), 72.0f);

  GdiplusBitmap empty;
  EXPECT_EQ(empty.GetHBITMAP(), nullptr);
  EXPECT_EQ(empty.GetHICON(), nullptr);
  EXPECT_FALSE(empty.SetPixel(0, 0, 1));
  EXPECT_EQ(empty.Library().g_lastGdiplusStatus, 2);
}

TEST(GdiplusBitmap, CreateFromScan0OverCallerPixels) {
  // The pixels are declared before the bitmap and so outlive it, as they must, because the bitmap
  // works directly on this memory. The stride passed below is 4 pixels * 4 bytes = 16.
  std::vector<uint32_t> pixels(4 * 3, 0xFF00FF00);
  GdiplusBitmap bitmap;
  ASSERT_TRUE(bitmap.CreateFromScan0(4, 3, 16, 0x26200A, pixels.data()));
  EXPECT_EQ(bitmap.GetPixel(2, 1), 0xFF00FF00u);
  bitmap.SetPixel(1, 1, 0xFF123456);
  EXPECT_EQ(pixels[1 * 4 + 1], 0xFF123456u);  // GDI+ writes the caller's memory in place
  bitmap.Dispose();
}

}  // namespace
