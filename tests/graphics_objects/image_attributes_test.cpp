/*
 * Checks what an image wrapper reports about a loaded picture: frames and delays, property items,
 * size and resolution, and the palette. Each picture is built in memory by the fixtures and loaded
 * from bytes, so the expected numbers follow from how it was made. Output arguments are filled
 * with marker values beforehand, which shows whether a call replaced them or left them alone.
 * Where Wine behaves differently from Windows, the expected result is chosen at run time.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "graphics/objects/gdiplus_bitmap.h"
#include "helpers/picture_fixtures.h"
#include "helpers/test_env.h"

namespace {

using fixtures::PictureKind;

TEST(ImageFrames, AnimatedGifOfThreeFrames) {
  GdiplusImage gif;
  ASSERT_TRUE(gif.LoadFromBytes(fixtures::AnimatedGif3Frames()));
  // The old entry has to be replaced and not added to, so the size expected below is 1 and not 2.
  TextList dimensions = {"left over"};
  ASSERT_TRUE(gif.GetFrameDimensions(dimensions));
  ASSERT_EQ(dimensions.size(), 1u);
  EXPECT_EQ(dimensions[0], kFrameDimensionTime);
  EXPECT_EQ(gif.GetFrameCount(dimensions[0]), 3);
  // Frames count from 0, so of three frames index 2 is the last and index 3 is refused.
  EXPECT_TRUE(gif.SelectActiveFrame(dimensions[0], 2));
  EXPECT_FALSE(gif.SelectActiveFrame(dimensions[0], 3));
  std::vector<int32_t> delays = {-1};
  ASSERT_TRUE(gif.GetFrameDelays(delays));
  EXPECT_EQ(delays, (std::vector<int32_t>{10, 20, 30}));
  EXPECT_EQ(gif.GetFrameCount("not a guid"), 0);
}

TEST(ImageFrames, SingleFramePicturesHaveNoDelays) {
  GdiplusImage png;
  ASSERT_TRUE(png.LoadFromBytes(fixtures::MakePicture(PictureKind::Png, 4, 4)));
  std::vector<int32_t> delays = {7, 8};
  EXPECT_FALSE(png.GetFrameDelays(delays));
  // On failure the caller's list stays as it was; the same holds for the item record below, whose
  // id remains 99.
  EXPECT_EQ(delays, (std::vector<int32_t>{7, 8}));
  PropertyItemRecord item;
  item.id = 99;
  EXPECT_FALSE(png.GetPropertyItem(0x5100, item));
  EXPECT_EQ(item.id, 99);
}

TEST(ImageProperties, PictureWithoutItems) {
  GdiplusImage bmp;
  ASSERT_TRUE(bmp.LoadFromBytes(fixtures::MakePicture(PictureKind::Bmp, 4, 4)));
  std::vector<int32_t> ids = {1, 2, 3};
  // A loaded picture without items empties the list, while the empty object further down leaves it
  // alone. Both return 0, so the return value alone does not tell them apart.
  EXPECT_EQ(bmp.GetPropertyIdList(ids), 0);
  EXPECT_TRUE(ids.empty());
  GdiplusImage empty;
  ids = {5};
  EXPECT_EQ(empty.GetPropertyIdList(ids), 0);
  EXPECT_EQ(ids, (std::vector<int32_t>{5}));
}

TEST(ImageProperties, SetAndRemoveOrThePlatformsAnswer) {
  GdiplusImage image;
  ASSERT_TRUE(image.LoadFromBytes(fixtures::MakePicture(PictureKind::Jpeg, 4, 4)));
  PropertyItemRecord item;
  item.id = 0x010E;  // image description
  item.type = 2;     // ASCII
  // The closing zero is part of the value, which makes the length 3 for a two-letter text.
  item.value = {'h', 'i', 0};
  item.length = 3;
  EXPECT_TRUE(image.SetPropertyItem(item));
  PropertyItemRecord back;
  if (image.GetPropertyItem(0x010E, back)) {
    EXPECT_EQ(back.value, item.value);
    EXPECT_EQ(back.length, 3);
  } else {
    // Wine reports Ok and stores nothing.
    EXPECT_TRUE(testenv::RunningUnderWine());
  }
  // Wine does not implement the removal (NotImplemented, 6); elsewhere the item is gone.
  const bool wine = testenv::RunningUnderWine();
  EXPECT_EQ(image.RemovePropertyItem(0x010E), !wine);
  EXPECT_EQ(image.Library().g_lastGdiplusStatus, wine ? 6 : 0);
  // Fails on both platforms, though for different reasons: the item was removed, or under Wine
  // never stored.
  EXPECT_FALSE(image.GetPropertyItem(0x010E, back));

  // A length past the value's bytes never reaches GDI+.
  item.length = 4;
  // The length claims 4 bytes where the value holds 3, so passing it on would let GDI+ read past
  // the end.
  EXPECT_FALSE(image.SetPropertyItem(item));
  EXPECT_EQ(image.Library().g_lastGdiplusStatus, 2);
}

TEST(ImageAttributes, SizesBoundsAndTurning) {
  GdiplusImage image;
  ASSERT_TRUE(image.LoadFromBytes(fixtures::MakePicture(PictureKind::Png, 8, 6)));
  EXPECT_EQ(image.GetType(), 1);  // bitmap
  RectF bounds = image.GetBounds();
  EXPECT_EQ(bounds.width, 8.0f);
  EXPECT_EQ(bounds.height, 6.0f);
  // Starts at a value that is no unit, so the 2 expected below must have been written by the call.
  int unit = -1;
  bounds = image.GetBounds(&unit);
  EXPECT_EQ(unit, 2);  // UnitPixel
  EXPECT_EQ(bounds.x, 0.0f);
  SizeF size = image.GetDimension();
  EXPECT_GT(size.width, 0.0f);
  // Bits 8 to 15 of a GDI+ pixel format hold the bits per pixel: 0x20 is 32.
  EXPECT_EQ(image.GetPixelFormat() & 0xFF00, 0x2000);  // 32 bits per pixel
  EXPECT_TRUE(image.RotateFlip(1));
  // The quarter turn swaps the sides, so the 8 by 6 picture is now 6 by 8.
  EXPECT_EQ(image.GetWidth(), 6);
  EXPECT_EQ(image.GetHeight(), 8);

  GdiplusImage thumbnail;
  EXPECT_TRUE(image.GetThumbnail(3, 4, thumbnail));
  EXPECT_EQ(thumbnail.GetWidth(), 3);
  EXPECT_EQ(thumbnail.GetHeight(), 4);

  GdiplusImage empty;
  EXPECT_EQ(empty.GetRawFormat(), "{00000000-0000-0000-0000-000000000000}");
  EXPECT_EQ(empty.Library().g_lastGdiplusStatus, 2);
  RectF none = empty.GetBounds(&unit);
  EXPECT_EQ(none.width, 0.0f);
  EXPECT_FALSE(empty.RotateFlip(1));
}

TEST(ImageAttributes, Resolution) {
  GdiplusImage jpeg;
  ASSERT_TRUE(jpeg.LoadFromBytes(fixtures::MakePicture(PictureKind::Jpeg, 4, 4)));
  EXPECT_EQ(jpeg.GetHorizontalResolution(), 96.0f);
  EXPECT_EQ(jpeg.GetVerticalResolution(), 96.0f);
  // A .bmp keeps pixels per metre: 3780 of them read back as 96.012 dots per inch.
  GdiplusImage bmp;
  ASSERT_TRUE(bmp.LoadFromBytes(fixtures::MakePicture(PictureKind::Bmp, 4, 4)));
  // 3780 times 0.0254 metres per inch is 96.012; the tolerance absorbs float rounding.
  EXPECT_NEAR(bmp.GetHorizontalResolution(), 96.012f, 1e-3);
}

TEST(ImagePalette, RoundTripOf256Entries) {
  GdiplusImage image;
  ASSERT_TRUE(image.LoadFromBytes(fixtures::MakeIndexedBmp(16, 16)));
  PaletteRecord palette;
  ASSERT_TRUE(image.GetPalette(palette));
  // These two checks stop the test on failure, because the code below indexes entries up to 255.
  ASSERT_EQ(palette.Count, 256);
  ASSERT_EQ(palette.Entries.size(), 256u);
  EXPECT_EQ(palette.Entries[255], 0xFFFFFFFFu);

  PaletteRecord changed = palette;
  // Gives each entry its own opaque colour. Entry 1 becomes 0xFF010203; entry 255 is 0x010100FD
  // before the OR, whose top byte disappears into the alpha, leaving 0xFF0100FD. The low byte is 3
  // * i modulo 256, which differs for all 256 entries, so a swapped or lost entry would show.
  for (int i = 0; i < 256; ++i) changed.Entries[i] = 0xFF000000u | static_cast<uint32_t>(i * 0x010203);
  ASSERT_TRUE(image.SetPalette(changed));
  PaletteRecord back;
  ASSERT_TRUE(image.GetPalette(back));
  EXPECT_EQ(back.Flags, changed.Flags);
  EXPECT_EQ(back.Count, changed.Count);
  EXPECT_EQ(back.Entries, changed.Entries);

  // More entries claimed than held: refused before GDI+ reads past them.
  PaletteRecord shortOne = changed;
  // Count still says 256 while only 10 entries are left.
  shortOne.Entries.resize(10);
  EXPECT_FALSE(image.SetPalette(shortOne));
  EXPECT_EQ(image.Library().g_lastGdiplusStatus, 2);
  PaletteRecord untouched;
  // A marker: the failed GetPalette on the empty image must leave the record untouched.
  untouched.Count = 3;
  GdiplusImage empty;
  EXPECT_FALSE(empty.GetPalette(untouched));
  EXPECT_EQ(untouched.Count, 3);
}

}  // namespace
