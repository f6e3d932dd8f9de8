#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "graphics/objects/gdiplus_image.h"
#include "graphics/objects/graphics_seams.h"
#include "helpers/graphics_seam_recorder.h"
#include "helpers/picture_fixtures.h"
#include "helpers/test_env.h"

namespace {

using fixtures::PictureKind;

// A file name in the temporary folder (tests may run from any working directory).
std::string TempFile(const std::string& name) {
  char dir[MAX_PATH] = {};
  GetTempPathA(MAX_PATH, dir);
  return std::string(dir) + name;
}

struct Format {
  PictureKind kind;
  const char* guid;
  const char* name;
};
const Format kFormats[] = {
    {PictureKind::Png, kImageFormatPng, "png"},
    {PictureKind::Jpeg, kImageFormatJpeg, "jpeg"},
    {PictureKind::Gif, kImageFormatGif, "gif"},
    {PictureKind::Bmp, kImageFormatBmp, "bmp"},
};

TEST(GdiplusImage, LoadsEveryFormatFromBytesAndFiles) {
  for (const Format& f : kFormats) {
    Bytes bytes = fixtures::MakePicture(f.kind, 8, 6);
    ASSERT_FALSE(bytes.empty()) << f.name;
    GdiplusImage fromBytes;
    EXPECT_TRUE(fromBytes.LoadFromBytes(bytes)) << f.name;
    EXPECT_EQ(fromBytes.GetWidth(), 8) << f.name;
    EXPECT_EQ(fromBytes.GetHeight(), 6) << f.name;
    EXPECT_EQ(fromBytes.GetRawFormat(), f.guid) << f.name;
    EXPECT_NE(fromBytes.ImageStream().GetStream(), nullptr) << f.name;

    std::string path = TempFile(std::string("graphics_core_fixture.") + f.name);
    ASSERT_TRUE(fixtures::WriteFileBytes(path, bytes));
    GdiplusImage fromFile;
    EXPECT_TRUE(fromFile.LoadFromFile(path)) << f.name;
    EXPECT_EQ(fromFile.GetWidth(), 8) << f.name;
    EXPECT_EQ(fromFile.GetRawFormat(), f.guid) << f.name;
    EXPECT_EQ(fromFile.ImageStream().GetStream(), nullptr) << f.name;
    fromFile.Dispose();  // lets go of the file before it is removed
    DeleteFileA(path.c_str());
  }
}

TEST(GdiplusImage, FailedLoadsLeaveTheObjectEmpty) {
  const Bytes notPictures[] = {Bytes(), Bytes{'j', 'u', 'n', 'k', 0, 1, 2, 3}, Bytes(300, 0x5A)};
  for (const Bytes& bytes : notPictures) {
    GdiplusImage image;
    ASSERT_TRUE(image.LoadFromBytes(fixtures::MakePicture(PictureKind::Png, 2, 2)));
    EXPECT_FALSE(image.LoadFromBytes(bytes)) << bytes.size();
    EXPECT_NE(image.Library().g_lastGdiplusStatus, 0);
    EXPECT_EQ(image.GetNativeObject(), nullptr);
    EXPECT_FALSE(image.Dispose());
  }
  GdiplusImage missing;
  EXPECT_FALSE(missing.LoadFromFile("no such picture.png"));
  EXPECT_EQ(missing.GetNativeObject(), nullptr);
}

TEST(GdiplusImage, LoadingAgainReleasesTheImageAndItsStreamFirst) {
  SeamRecorder seams;
  GdiplusImage image;
  ASSERT_TRUE(image.LoadFromBytes(fixtures::MakePicture(PictureKind::Png, 2, 2)));
  void* first = image.GetNativeObject();
  IStream* firstStream = image.ImageStream().GetStream();
  ASSERT_TRUE(image.LoadFromBytes(fixtures::MakePicture(PictureKind::Bmp, 3, 3)));
  EXPECT_EQ(SeamRecorder::Count("image", first), 1);
  EXPECT_EQ(SeamRecorder::Count("stream", firstStream), 1);
  EXPECT_LT(SeamRecorder::IndexOf("image", first), SeamRecorder::IndexOf("stream", firstStream));
  EXPECT_EQ(image.GetWidth(), 3);
}

TEST(GdiplusImage, ComicReaderSequenceGivesAJpegOfTheSameSize) {
  for (const Format& f : kFormats) {
    GdiplusImage page;
    ASSERT_TRUE(page.LoadFromBytes(fixtures::MakePicture(f.kind, 40, 30))) << f.name;
    Bytes jpeg = page.SaveToBytes("{B96B3CAE-0728-11D3-9D7B-0000F81EF32E}");
    EXPECT_TRUE(fixtures::LooksLikeJpeg(jpeg)) << f.name;
    GdiplusImage back;
    ASSERT_TRUE(back.LoadFromBytes(jpeg)) << f.name;
    EXPECT_EQ(back.GetWidth(), 40);
    EXPECT_EQ(back.GetHeight(), 30);
    EXPECT_EQ(back.GetRawFormat(), kImageFormatJpeg);
  }
  GdiplusImage junk;
  EXPECT_FALSE(junk.LoadFromBytes(Bytes{'n', 'o', 't'}));
  EXPECT_TRUE(junk.SaveToBytes("{B96B3CAE-0728-11D3-9D7B-0000F81EF32E}").empty());
  EXPECT_EQ(junk.Library().g_lastGdiplusStatus, 2);
}

TEST(GdiplusImage, FormatTextsThatNameNoEncoder) {
  GdiplusImage image;
  ASSERT_TRUE(image.LoadFromBytes(fixtures::MakePicture(PictureKind::Png, 4, 4)));
  const Text formats[] = {
      "{b96b3cae-0728-11d3-9d7b-0000f81ef32e}",  // lower case
      "B96B3CAE-0728-11D3-9D7B-0000F81EF32E",    // no braces
      "",
      "{B96B3CAE-0728-11D3-9D7B-0000F81EF32E} ",  // trailing space
  };
  for (const Text& format : formats) {
    EXPECT_TRUE(image.SaveToBytes(format).empty()) << format;
    EXPECT_NE(image.Library().g_lastGdiplusStatus, 0) << format;
    EXPECT_EQ(FindEncoderClsidByFormat(format), "") << format;
  }
  std::string path = TempFile("graphics_core_lower.jpg");
  EXPECT_FALSE(image.SaveToFile(path, Text("{b96b3cae-0728-11d3-9d7b-0000f81ef32e}")));
  DeleteFileA(path.c_str());
}

TEST(GdiplusImage, OmittedFormatKeepsTheRawFormat) {
  GdiplusImage png;
  ASSERT_TRUE(png.LoadFromBytes(fixtures::MakePicture(PictureKind::Png, 5, 5)));
  EXPECT_TRUE(fixtures::LooksLikePng(png.SaveToBytes()));
  GdiplusImage bmp;
  ASSERT_TRUE(bmp.LoadFromBytes(fixtures::MakePicture(PictureKind::Bmp, 5, 5)));
  Bytes again = bmp.SaveToBytes();
  ASSERT_GT(again.size(), 2u);
  EXPECT_EQ(again[0], 'B');
  EXPECT_EQ(again[1], 'M');
}

TEST(GdiplusImage, SaveToFileAndLoadBack) {
  GdiplusImage image;
  ASSERT_TRUE(image.LoadFromBytes(fixtures::MakePicture(PictureKind::Png, 12, 7)));
  std::string path = TempFile("graphics_core_saved.jpg");
  EXPECT_TRUE(image.SaveToFile(path, Text(kImageFormatJpeg)));
  GdiplusImage back;
  EXPECT_TRUE(back.LoadFromFile(path));
  EXPECT_EQ(back.GetWidth(), 12);
  EXPECT_EQ(back.GetRawFormat(), kImageFormatJpeg);
  back.Dispose();
  DeleteFileA(path.c_str());
  GdiplusImage empty;
  EXPECT_FALSE(empty.SaveToFile(path));
  EXPECT_EQ(empty.Library().g_lastGdiplusStatus, 2);
}

TEST(GdiplusImage, SaveWithParameters) {
  GdiplusImage image;
  ASSERT_TRUE(image.LoadFromBytes(fixtures::MakePicture(PictureKind::Png, 16, 16)));
  EncoderParameterRecord quality;
  quality.Guid = "{1D5BE4B5-FA4A-452D-9CDD-5DB35105E7EB}";  // EncoderQuality
  quality.NumberOfValues = 1;
  quality.Type = 4;
  quality.Value = {50, 0, 0, 0};
  EncoderParametersRecord parameters;
  parameters.Count = 7;  // the block counts the records it holds, whatever this says
  parameters.Parameter = {quality};
  EXPECT_TRUE(fixtures::LooksLikeJpeg(image.SaveToBytes(Text(kImageFormatJpeg), &parameters)));

  // A value shorter than its type and count call for never reaches GDI+.
  parameters.Parameter[0].NumberOfValues = 2;
  EXPECT_TRUE(image.SaveToBytes(Text(kImageFormatJpeg), &parameters).empty());
  EXPECT_EQ(image.Library().g_lastGdiplusStatus, 2);
}

TEST(GdiplusImage, DisposeTwice) {
  GdiplusImage image;
  ASSERT_TRUE(image.LoadFromBytes(fixtures::MakePicture(PictureKind::Png, 2, 2)));
  EXPECT_TRUE(image.Dispose());
  EXPECT_EQ(image.GetNativeObject(), nullptr);
  EXPECT_EQ(image.ImageStream().GetStream(), nullptr);
  image.Library().g_lastGdiplusStatus = 1234;
  EXPECT_FALSE(image.Dispose());
  EXPECT_EQ(image.Library().g_lastGdiplusStatus, 1234);
  image.Library().g_lastGdiplusStatus = 0;
}

TEST(GdiplusImage, FreshObjectDestroyedCallsNothing) {
  SeamRecorder seams;
  {
    GdiplusImage image;
    image.SetNativeObject(nullptr);
    EXPECT_EQ(image.GetNativeObject(), nullptr);
  }
  EXPECT_TRUE(SeamRecorder::Calls().empty());
}

TEST(GdiplusImage, CloneIntoAFreshTarget) {
  GdiplusImage source;
  ASSERT_TRUE(source.LoadFromBytes(fixtures::MakePicture(PictureKind::Png, 9, 4)));
  GdiplusImage target;
  EXPECT_TRUE(source.Clone(target));
  EXPECT_NE(target.GetNativeObject(), nullptr);
  EXPECT_NE(target.GetNativeObject(), source.GetNativeObject());
  EXPECT_EQ(target.ImageStream().GetStream(), nullptr);
  source.Dispose();
  EXPECT_EQ(target.GetWidth(), 9);  // the clone outlives its source

  GdiplusImage empty, stillEmpty;
  EXPECT_FALSE(empty.Clone(stillEmpty));
  EXPECT_EQ(stillEmpty.GetNativeObject(), nullptr);
}

TEST(GdiplusImage, CopiesShareOneImageReleasedOnce) {
  SeamRecorder seams;
  void* handle = nullptr;
  {
    GdiplusImage a;
    ASSERT_TRUE(a.LoadFromBytes(fixtures::MakePicture(PictureKind::Png, 3, 3)));
    handle = a.GetNativeObject();
    GdiplusImage b(a);
    EXPECT_EQ(b.GetNativeObject(), handle);
    EXPECT_TRUE(a.Dispose());  // b still holds the image
    EXPECT_EQ(SeamRecorder::Count("image", handle), 0);
    EXPECT_EQ(b.GetWidth(), 3);
  }
  EXPECT_EQ(SeamRecorder::Count("image", handle), 1);
}

TEST(ImageEncoders, ListIsReadIntoRecords) {
  std::vector<EncoderRecord> encoders;
  int n = GetImageEncoders(encoders);
  ASSERT_GE(n, 5);
  ASSERT_EQ(encoders.size(), static_cast<size_t>(n));
  std::set<Text> formats;
  for (const EncoderRecord& e : encoders) {
    formats.insert(e.FormatID);
    EXPECT_EQ(e.Clsid.size(), 38u);
    EXPECT_FALSE(e.MimeType.empty());
    EXPECT_EQ(e.SigPattern.size(), static_cast<size_t>(e.SigCount) * e.SigSize);
    EXPECT_EQ(e.SigMask.size(), e.SigPattern.size());
  }
  for (const char* f : {kImageFormatBmp, kImageFormatJpeg, kImageFormatGif, kImageFormatTiff, kImageFormatPng}) {
    EXPECT_TRUE(formats.count(f) == 1) << f;
  }
  if (testenv::RunningUnderWine()) {
    EXPECT_EQ(n, 5);
  }

  auto jpeg = std::find_if(encoders.begin(), encoders.end(),
                           [](const EncoderRecord& e) { return e.FormatID == kImageFormatJpeg; });
  ASSERT_NE(jpeg, encoders.end());
  EXPECT_EQ(jpeg->MimeType, "image/jpeg");
  EXPECT_EQ(FindEncoderClsidByFormat(kImageFormatJpeg), jpeg->Clsid);
  EXPECT_EQ(jpeg->Clsid, "{557CF401-1A04-11D3-9A73-0000F81EF32E}");
}

int g_parameterListCalls = 0;
int WINAPI CountingParameterList(void* image, const CLSID* clsid, UINT size, void* buffer) {
  ++g_parameterListCalls;
  return PlatformGraphicsSeams().GetEncoderParameterList(image, clsid, size, buffer);
}

TEST(ImageEncoders, ParameterListOrThePlatformsAnswer) {
  GdiplusImage image;
  ASSERT_TRUE(image.LoadFromBytes(fixtures::MakePicture(PictureKind::Png, 4, 4)));
  g_parameterListCalls = 0;
  GraphicsSeamsTable().GetEncoderParameterList = CountingParameterList;
  EncoderParametersRecord list;
  list.Count = 99;
  bool ok = image.GetEncoderParameterList(kImageFormatJpeg, list);
  ResetGraphicsSeams();
  if (testenv::RunningUnderWine()) {
    // Wine answers NotImplemented for the size, so the list call (a process killer there) is never made.
    EXPECT_FALSE(ok);
    EXPECT_EQ(image.Library().g_lastGdiplusStatus, 6);
    EXPECT_EQ(g_parameterListCalls, 0);
    EXPECT_EQ(list.Count, 99);
  } else {
    ASSERT_TRUE(ok);
    EXPECT_EQ(g_parameterListCalls, 1);
    EXPECT_GT(list.Count, 0);
    EXPECT_EQ(list.Parameter.size(), static_cast<size_t>(list.Count));
  }
  GdiplusImage empty;
  EXPECT_FALSE(empty.GetEncoderParameterList(kImageFormatJpeg, list));
  EXPECT_EQ(empty.Library().g_lastGdiplusStatus, 2);
}

}  // namespace

namespace {


EncoderParametersRecord SaveFlag(uint32_t value) {
  EncoderParameterRecord p;
  p.Guid = "{292266FC-AC40-47BF-8CFC-A85B89A655DE}";  // EncoderSaveFlag
  p.NumberOfValues = 1;
  p.Type = 4;
  p.Value = {static_cast<uint8_t>(value), 0, 0, 0};
  EncoderParametersRecord r;
  r.Count = 1;
  r.Parameter = {p};
  return r;
}

TEST(GdiplusImage, MultiFrameSavingOrThePlatformsAnswer) {
  GdiplusImage first, second;
  ASSERT_TRUE(first.LoadFromBytes(fixtures::MakePicture(PictureKind::Png, 6, 6)));
  ASSERT_TRUE(second.LoadFromBytes(fixtures::MakePicture(PictureKind::Png, 6, 6)));
  std::string path = TempFile("graphics_core_frames.tif");
  EncoderParametersRecord multiFrame = SaveFlag(18), page = SaveFlag(23), flush = SaveFlag(20);
  if (!first.SaveToFile(path, Text(kImageFormatTiff), &multiFrame)) {
    // Wine's encoders refuse the multi-frame flag (GenericError).
    EXPECT_TRUE(testenv::RunningUnderWine());
  } else {
    EXPECT_TRUE(first.SaveAddImage(second, page));
    EXPECT_TRUE(first.SaveAdd(flush));
    first.Dispose();
    GdiplusImage back;
    ASSERT_TRUE(back.LoadFromFile(path));
    TextList dimensions;
    ASSERT_TRUE(back.GetFrameDimensions(dimensions));
    ASSERT_FALSE(dimensions.empty());
    EXPECT_EQ(back.GetFrameCount(dimensions[0]), 2);
  }
  DeleteFileA(path.c_str());

  // A value shorter than its count calls for, or an empty image, never reaches GDI+.
  EncoderParametersRecord broken = flush;
  broken.Parameter[0].Value.resize(2);
  EXPECT_FALSE(second.SaveAdd(broken));
  EXPECT_EQ(second.Library().g_lastGdiplusStatus, 2);
  GdiplusImage empty;
  second.Library().g_lastGdiplusStatus = 0;
  EXPECT_FALSE(empty.SaveAdd(flush));
  EXPECT_EQ(empty.Library().g_lastGdiplusStatus, 2);
  EXPECT_FALSE(empty.SaveAddImage(second, page));
  EXPECT_EQ(empty.Library().g_lastGdiplusStatus, 2);
}

}  // namespace
