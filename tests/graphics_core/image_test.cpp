/*
 * Exercises GDI+ images from loading to release, then the list of encoders and the parameter
 * blocks exchanged with them. Small pictures are made in memory, and results are judged by size,
 * raw format or leading bytes. Where the call into GDI+ matters, entries of the shared seam table
 * are replaced by recorders or synthetic answers, and must be reset before another test runs.
 * These replacements are plain functions, so they pass data through file-level variables that a
 * test sets or clears first. Blocks are read with 4-byte addresses and 28-byte records, the layout
 * of a 32-bit process.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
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
  // The buffer starts zeroed, so if the folder cannot be had the result is the bare name, relative
  // to the working directory. On success the folder ends in a backslash and the name can follow
  // directly.
  char dir[MAX_PATH] = {};
  GetTempPathA(MAX_PATH, dir);
  return std::string(dir) + name;
}

// A picture kind with the raw format GDI+ must report for it; the name serves both as file
// extension and as failure message.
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
    // GDI+ may read from the stream for as long as the image lives, so a load from bytes has to
    // keep it. A load from a file has no stream to keep, as checked further down.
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
  // No bytes at all, a short text with binary behind it, and a longer run of one value: each must
  // fail to load.
  const Bytes notPictures[] = {Bytes(), Bytes{'j', 'u', 'n', 'k', 0, 1, 2, 3}, Bytes(300, 0x5A)};
  for (const Bytes& bytes : notPictures) {
    GdiplusImage image;
    // A good picture is loaded first, so the test also shows that a failed load drops the earlier
    // image instead of leaving it in place.
    ASSERT_TRUE(image.LoadFromBytes(fixtures::MakePicture(PictureKind::Png, 2, 2)));
    EXPECT_FALSE(image.LoadFromBytes(bytes)) << bytes.size();
    EXPECT_NE(image.Library().g_lastGdiplusStatus, 0);
    EXPECT_EQ(image.GetNativeObject(), nullptr);
    // Dispose returns false because the failed load left nothing to release.
    EXPECT_FALSE(image.Dispose());
  }
  GdiplusImage missing;
  EXPECT_FALSE(missing.LoadFromFile("no such picture.png"));
  EXPECT_EQ(missing.GetNativeObject(), nullptr);
}

TEST(GdiplusImage, LoadingAgainReleasesTheImageAndItsStreamFirst) {
  // Declared before the image and so destroyed after it: the image's last releases still happen
  // while the recorder exists.
  SeamRecorder seams;
  GdiplusImage image;
  ASSERT_TRUE(image.LoadFromBytes(fixtures::MakePicture(PictureKind::Png, 2, 2)));
  // Both pointers serve only as keys for the recorder; after the second load they refer to
  // released objects and must not be used.
  void* first = image.GetNativeObject();
  IStream* firstStream = image.ImageStream().GetStream();
  ASSERT_TRUE(image.LoadFromBytes(fixtures::MakePicture(PictureKind::Bmp, 3, 3)));
  EXPECT_EQ(SeamRecorder::Count("image", first), 1);
  EXPECT_EQ(SeamRecorder::Count("stream", firstStream), 1);
  // The image has to go before its stream, since GDI+ can still read from the stream while the
  // image exists.
  EXPECT_LT(SeamRecorder::IndexOf("image", first), SeamRecorder::IndexOf("stream", firstStream));
  EXPECT_EQ(image.GetWidth(), 3);
}

TEST(GdiplusImage, ComicReaderSequenceGivesAJpegOfTheSameSize) {
  for (const Format& f : kFormats) {
    GdiplusImage page;
    ASSERT_TRUE(page.LoadFromBytes(fixtures::MakePicture(f.kind, 40, 30))) << f.name;
    // The format is given as GUID text and selects the JPEG encoder, whatever format the page was
    // loaded from.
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
  // Saving an object whose load failed gives empty bytes and status 2, InvalidParameter in GDI+.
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
  // The format must match an encoder's text exactly, so a difference in case, braces or trailing
  // space finds nothing, and each save leaves a non-zero status.
  for (const Text& format : formats) {
    EXPECT_TRUE(image.SaveToBytes(format).empty()) << format;
    EXPECT_NE(image.Library().g_lastGdiplusStatus, 0) << format;
    EXPECT_EQ(FindEncoderClsidByFormat(format), "") << format;
  }
  std::string path = TempFile("graphics_core_lower.jpg");
  EXPECT_FALSE(image.SaveToFile(path, Text("{b96b3cae-0728-11d3-9d7b-0000f81ef32e}")));
  // Removes the file in case the save wrongly made one, so that a failed run leaves nothing
  // behind.
  DeleteFileA(path.c_str());
}

TEST(GdiplusImage, OmittedFormatKeepsTheRawFormat) {
  GdiplusImage png;
  ASSERT_TRUE(png.LoadFromBytes(fixtures::MakePicture(PictureKind::Png, 5, 5)));
  // With no format given, the picture is written in the format it was loaded from: PNG stays PNG,
  // and the bitmap below stays a bitmap.
  EXPECT_TRUE(fixtures::LooksLikePng(png.SaveToBytes()));
  GdiplusImage bmp;
  ASSERT_TRUE(bmp.LoadFromBytes(fixtures::MakePicture(PictureKind::Bmp, 5, 5)));
  Bytes again = bmp.SaveToBytes();
  ASSERT_GT(again.size(), 2u);
  // A bitmap file starts with the letters BM; the size check above keeps these two reads within
  // the bytes.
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
  // The source was a PNG, so a JPEG here shows that the requested format was used and not the raw
  // one.
  EXPECT_EQ(back.GetRawFormat(), kImageFormatJpeg);
  back.Dispose();
  DeleteFileA(path.c_str());
  GdiplusImage empty;
  // An empty object refuses to save before any encoder is involved, again with status 2.
  EXPECT_FALSE(empty.SaveToFile(path));
  EXPECT_EQ(empty.Library().g_lastGdiplusStatus, 2);
}

// GUIDs of three encoder parameters, as text and as the 16 bytes GDI+ reads.
const char kQualityGuid[] = "{1D5BE4B5-FA4A-452D-9CDD-5DB35105E7EB}";
// In memory the first three groups of a GUID are little-endian, so 1D5BE4B5 is stored as B5 E4 5B
// 1D, while the last two groups keep their written order.
const Bytes kQualityBytes = {0xB5, 0xE4, 0x5B, 0x1D, 0x4A, 0xFA, 0x2D, 0x45,
                             0x9C, 0xDD, 0x5D, 0xB3, 0x51, 0x05, 0xE7, 0xEB};
const char kChrominanceGuid[] = "{F2E455DC-09B3-4316-8260-676ADA32481C}";
const Bytes kChrominanceBytes = {0xDC, 0x55, 0xE4, 0xF2, 0xB3, 0x09, 0x16, 0x43,
                                 0x82, 0x60, 0x67, 0x6A, 0xDA, 0x32, 0x48, 0x1C};
const char kSaveFlagGuid[] = "{292266FC-AC40-47BF-8CFC-A85B89A655DE}";
const Bytes kSaveFlagBytes = {0xFC, 0x66, 0x22, 0x29, 0x40, 0xAC, 0xBF, 0x47,
                              0x8C, 0xFC, 0xA8, 0x5B, 0x89, 0xA6, 0x55, 0xDE};

// Nothing here ties n and type to the length of the value, so a test can build a mismatch on
// purpose. A matching record with one value of type 4 has four bytes.
EncoderParameterRecord Parameter(const char* guid, int32_t n, int32_t type, Bytes value) {
  EncoderParameterRecord p;
  p.Guid = guid;
  p.NumberOfValues = n;
  p.Type = type;
  p.Value = std::move(value);
  return p;
}

// Copies the bytes instead of casting the pointer, so any offset works whatever its alignment. The
// caller must make sure that four bytes are there.
uint32_t U32At(const Bytes& b, size_t at) {
  uint32_t v = 0;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}

// What one save call was handed: the name of the call, the block's bytes and, for each
// parameter, the bytes at its value address (read while the call lasted).
struct SaveCall {
  // The block stays empty when the save was given no parameters. Values has one entry per
  // parameter walked, empty for an address of 0, so both can be indexed by the same number.
  std::string call;
  Bytes block;
  std::vector<Bytes> values;
};
// Saves in the order they were made; SaveCapture clears the list, so index 0 is the first save of
// the current test.
std::vector<SaveCall> g_saves;

void Capture(const char* call, const void* parameters) {
  SaveCall c{call, {}, {}};
  if (parameters) {
    const uint8_t* p = static_cast<const uint8_t*>(parameters);
    uint32_t count = 0;
    std::memcpy(&count, p, 4);
    // A count beyond what any test hands over is not walked: the header alone shows it.
    c.block.assign(p, p + 4 + 28 * (count <= 4 ? count : 0));
    // With the count zeroed the loop is skipped, so no address from an implausible block is
    // followed.
    if (count > 4) count = 0;
    for (uint32_t k = 0; k < count; ++k) {
      // The first parameter starts at 4, after the count, and its GUID takes 16 bytes, which puts
      // the number of values at 20, the type at 24 and the address at 28.
      uint32_t n = U32At(c.block, 20 + 28 * k), type = U32At(c.block, 24 + 28 * k), address = U32At(c.block, 28 + 28 * k);
      const uint32_t unit = type == 3 ? 2 : type == 4 ? 4 : 1;  // the types these tests use
      // The address field is four bytes wide and is widened back to a pointer, which works as long
      // as the process's addresses fit in 32 bits.
      const uint8_t* value = reinterpret_cast<const uint8_t*>(static_cast<uintptr_t>(address));
      // The length is count times unit: two values of type 3 give 2 * 2 = 4 bytes.
      c.values.push_back(value ? Bytes(value, value + n * unit) : Bytes());
    }
  }
  g_saves.push_back(c);
}
// The stream save goes on to GDI+ so its bytes can be checked; the others only record.
int WINAPI CaptureToStream(void* image, IStream* stream, const CLSID* clsid, const void* parameters) {
  // Records first, then calls the platform's own function. Going through the active table instead
  // would lead straight back here.
  Capture("stream", parameters);
  return PlatformGraphicsSeams().SaveImageToStream(image, stream, clsid, parameters);
}
// Returns 0, the GDI+ status for success, so the caller reports a saved file although none is
// written.
int WINAPI CaptureToFile(void*, const WCHAR*, const CLSID*, const void* parameters) {
  Capture("file", parameters);
  return 0;
}
int WINAPI CaptureAdd(void*, const void* parameters) {
  Capture("add", parameters);
  return 0;
}
int WINAPI CaptureAddImage(void*, void*, const void* parameters) {
  Capture("addimage", parameters);
  return 0;
}

// Guard that starts a capture and ends it with its scope, even when an ASSERT leaves the test
// early. It resets the seam table as a whole, so it should not overlap with another guard that
// replaces entries.
struct SaveCapture {
  SaveCapture() {
    g_saves.clear();
    GraphicsSeams& s = GraphicsSeamsTable();
    s.SaveImageToStream = CaptureToStream;
    s.SaveImageToFile = CaptureToFile;
    s.SaveAdd = CaptureAdd;
    s.SaveAddImage = CaptureAddImage;
  }
  ~SaveCapture() { ResetGraphicsSeams(); }
};

// Parameter k of a captured block: GUID at 4 + 28k, count of values at 20 + 28k, type at
// 24 + 28k, value address at 28 + 28k.
void ExpectParameter(const SaveCall& c, uint32_t k, const Bytes& guid, uint32_t n, uint32_t type, const Bytes& value) {
  SCOPED_TRACE(testing::Message() << c.call << " parameter " << k);
  // Stops before the reads below could run past the block: parameter 1 needs 4 + 28 * 2 = 60
  // bytes.
  ASSERT_GE(c.block.size(), 4 + 28 * (k + 1));
  EXPECT_EQ(Bytes(c.block.begin() + 4 + 28 * k, c.block.begin() + 20 + 28 * k), guid);
  EXPECT_EQ(U32At(c.block, 20 + 28 * k), n);
  EXPECT_EQ(U32At(c.block, 24 + 28 * k), type);
  // The address differs from run to run, so it only has to be non-zero; what it pointed to is
  // compared through the captured bytes.
  EXPECT_NE(U32At(c.block, 28 + 28 * k), 0u);
  ASSERT_GT(c.values.size(), k);
  EXPECT_EQ(c.values[k], value);
}

TEST(GdiplusImage, SavesHandGdiplusTheParameterBlock) {
  GdiplusImage image, other;
  ASSERT_TRUE(image.LoadFromBytes(fixtures::MakePicture(PictureKind::Png, 16, 16)));
  ASSERT_TRUE(other.LoadFromBytes(fixtures::MakePicture(PictureKind::Png, 16, 16)));
  SaveCapture capture;

  EncoderParametersRecord one;
  one.Count = 7;  // the block counts the records it holds, whatever this says
  one.Parameter = {Parameter(kQualityGuid, 1, 4, {50, 0, 0, 0})};
  EXPECT_TRUE(fixtures::LooksLikeJpeg(image.SaveToBytes(Text(kImageFormatJpeg), &one)));
  ASSERT_EQ(g_saves.size(), 1u);
  EXPECT_EQ(g_saves[0].call, "stream");
  // One parameter makes 4 + 28 = 32 bytes. The values lie outside the captured block and are
  // reached through their addresses.
  ASSERT_EQ(g_saves[0].block.size(), 32u);
  EXPECT_EQ(U32At(g_saves[0].block, 0), 1u);
  ExpectParameter(g_saves[0], 0, kQualityBytes, 1, 4, {50, 0, 0, 0});

  EncoderParametersRecord two;
  two.Count = 2;
  // Two parameters of different types show that each record gets its own address and length: one
  // value of four bytes, then two values of two bytes.
  two.Parameter = {Parameter(kQualityGuid, 1, 4, {75, 0, 0, 0}),
                   Parameter(kChrominanceGuid, 2, 3, {0x34, 0x12, 0x78, 0x56})};
  std::string path = TempFile("graphics_core_block.jpg");
  EXPECT_TRUE(image.SaveToFile(path, Text(kImageFormatJpeg), &two));
  ASSERT_EQ(g_saves.size(), 2u);
  EXPECT_EQ(g_saves[1].call, "file");
  ASSERT_EQ(g_saves[1].block.size(), 60u);
  EXPECT_EQ(U32At(g_saves[1].block, 0), 2u);
  ExpectParameter(g_saves[1], 0, kQualityBytes, 1, 4, {75, 0, 0, 0});
  ExpectParameter(g_saves[1], 1, kChrominanceBytes, 2, 3, {0x34, 0x12, 0x78, 0x56});

  EncoderParametersRecord flag;
  flag.Count = 1;
  flag.Parameter = {Parameter(kSaveFlagGuid, 1, 4, {23, 0, 0, 0})};
  EXPECT_TRUE(image.SaveAdd(flag));
  EXPECT_TRUE(image.SaveAddImage(other, flag));
  ASSERT_EQ(g_saves.size(), 4u);
  // Adding a frame and adding another image must pass the same block, so both captures are checked
  // alike.
  for (int i : {2, 3}) {
    EXPECT_EQ(g_saves[i].call, i == 2 ? "add" : "addimage");
    ASSERT_EQ(g_saves[i].block.size(), 32u);
    EXPECT_EQ(U32At(g_saves[i].block, 0), 1u);
    ExpectParameter(g_saves[i], 0, kSaveFlagBytes, 1, 4, {23, 0, 0, 0});
  }

  // Without parameters the saves hand no block at all.
  image.SaveToBytes(Text(kImageFormatJpeg));
  // The save itself is recorded, so the empty block means a null pointer was passed, not that the
  // call was skipped.
  ASSERT_EQ(g_saves.size(), 5u);
  EXPECT_TRUE(g_saves[4].block.empty());

  // A value shorter than its type and count call for never reaches GDI+.
  one.Parameter[0].NumberOfValues = 2;
  // Two values of type 4 need eight bytes and the record holds four. The save fails with status 2,
  // and the unchanged number of captures shows that it was refused before the stream call.
  EXPECT_TRUE(image.SaveToBytes(Text(kImageFormatJpeg), &one).empty());
  EXPECT_EQ(image.Library().g_lastGdiplusStatus, 2);
  EXPECT_EQ(g_saves.size(), 5u);
}

TEST(GdiplusImage, DisposeTwice) {
  GdiplusImage image;
  ASSERT_TRUE(image.LoadFromBytes(fixtures::MakePicture(PictureKind::Png, 2, 2)));
  EXPECT_TRUE(image.Dispose());
  EXPECT_EQ(image.GetNativeObject(), nullptr);
  EXPECT_EQ(image.ImageStream().GetStream(), nullptr);
  // A marker no call would set: if it survives the second Dispose, that call neither reached GDI+
  // nor touched the status.
  image.Library().g_lastGdiplusStatus = 1234;
  EXPECT_FALSE(image.Dispose());
  EXPECT_EQ(image.Library().g_lastGdiplusStatus, 1234);
  image.Library().g_lastGdiplusStatus = 0;
}

TEST(GdiplusImage, FreshObjectDestroyedCallsNothing) {
  SeamRecorder seams;
  {
    GdiplusImage image;
    // Replacing nothing with nothing must not count as a release.
    image.SetNativeObject(nullptr);
    EXPECT_EQ(image.GetNativeObject(), nullptr);
  }
  // Checked after the inner scope so that calls made by the destructor would be seen too.
  EXPECT_TRUE(SeamRecorder::Calls().empty());
}

TEST(GdiplusImage, CloneIntoAFreshTarget) {
  GdiplusImage source;
  ASSERT_TRUE(source.LoadFromBytes(fixtures::MakePicture(PictureKind::Png, 9, 4)));
  GdiplusImage target;
  EXPECT_TRUE(source.Clone(target));
  EXPECT_NE(target.GetNativeObject(), nullptr);
  EXPECT_NE(target.GetNativeObject(), source.GetNativeObject());
  // The clone gets no stream of its own, unlike an image loaded from bytes.
  EXPECT_EQ(target.ImageStream().GetStream(), nullptr);
  source.Dispose();
  EXPECT_EQ(target.GetWidth(), 9);  // the clone outlives its source

  GdiplusImage empty, stillEmpty;
  // Cloning an empty object fails and leaves the target empty as well.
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
    // The copy constructor shares the native handle, where Clone makes a second image with a
    // handle of its own.
    GdiplusImage b(a);
    EXPECT_EQ(b.GetNativeObject(), handle);
    // Dispose succeeds for this object by giving up its share; the handle is not released while
    // the other copy needs it.
    EXPECT_TRUE(a.Dispose());  // b still holds the image
    EXPECT_EQ(SeamRecorder::Count("image", handle), 0);
    EXPECT_EQ(b.GetWidth(), 3);
  }
  // The last holder releases the handle when the scope ends, and the object already disposed of
  // adds no second release.
  EXPECT_EQ(SeamRecorder::Count("image", handle), 1);
}

TEST(ImageEncoders, ListIsReadIntoRecords) {
  std::vector<EncoderRecord> encoders;
  int n = GetImageEncoders(encoders);
  // Five is a lower bound because a system may offer more encoders than the five formats looked
  // for below.
  ASSERT_GE(n, 5);
  ASSERT_EQ(encoders.size(), static_cast<size_t>(n));
  std::set<Text> formats;
  for (const EncoderRecord& e : encoders) {
    formats.insert(e.FormatID);
    // A GUID as text is 32 hex digits, four hyphens and two braces: 38 characters.
    EXPECT_EQ(e.Clsid.size(), 38u);
    EXPECT_FALSE(e.MimeType.empty());
    // The signatures lie end to end, SigCount of them with SigSize bytes each, and the mask has
    // one byte for each pattern byte.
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
  // The lookup by format must agree with the list. What it returns is the encoder's class id,
  // which is a different GUID from the format id it was given.
  EXPECT_EQ(FindEncoderClsidByFormat(kImageFormatJpeg), jpeg->Clsid);
  EXPECT_EQ(jpeg->Clsid, "{557CF401-1A04-11D3-9A73-0000F81EF32E}");
}

// Reset by the test before use; it tells whether the list call was reached at all.
int g_parameterListCalls = 0;
int WINAPI CountingParameterList(void* image, const CLSID* clsid, UINT size, void* buffer) {
  ++g_parameterListCalls;
  return PlatformGraphicsSeams().GetEncoderParameterList(image, clsid, size, buffer);
}

TEST(ImageEncoders, ParameterListOrThePlatformsAnswer) {
  GdiplusImage image;
  ASSERT_TRUE(image.LoadFromBytes(fixtures::MakePicture(PictureKind::Png, 4, 4)));
  g_parameterListCalls = 0;
  // Just the list call is counted. The size call that precedes it still goes to the platform,
  // whose answer decides whether the list is asked for.
  GraphicsSeamsTable().GetEncoderParameterList = CountingParameterList;
  EncoderParametersRecord list;
  // A marker that must survive a failed call, showing that the caller's record is left alone.
  list.Count = 99;
  bool ok = image.GetEncoderParameterList(kImageFormatJpeg, list);
  // Restores the table before the first check on the result, because a failing ASSERT returns at
  // once and would leave the counter installed for later tests.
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

// A parameter list laid out as GDI+ fills it: the count, then 28 bytes per parameter, then
// the values, which GDI+ places inside the same buffer. The size and list calls answer it.
struct SyntheticList {
  // Where a record's address points: at its bytes in the buffer, at 0, or at kOutsideBytes.
  enum Where { kInside, kZero, kOutside };
  struct Entry {
    int32_t n, type;
    Where where;
    Bytes placed;  // the bytes at the value address
  };
  // Written to the header as it stands, independent of the number of entries, so a test can claim
  // more or fewer records than are laid out.
  uint32_t count = 0;
  std::vector<Entry> entries;
  size_t extra = 0;  // bytes of room after the values
};
SyntheticList g_synthetic;
// Static bytes that are never part of the filled buffer; a reader that followed the address
// without a range check would return them.
const uint8_t kOutsideBytes[16] = {0xDE, 0xAD, 0xBE, 0xEF, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};

// Counts the header, the records, the values placed inside and the spare room. Two entries with
// one byte each and 20 spare bytes give 4 + 56 + 2 + 20 = 82.
size_t SyntheticSize() {
  size_t size = 4 + 28 * g_synthetic.entries.size() + g_synthetic.extra;
  for (const auto& e : g_synthetic.entries) size += e.where == SyntheticList::kInside ? e.placed.size() : 0;
  return size;
}
int WINAPI SyntheticListSize(void*, const CLSID*, UINT* size) {
  *size = static_cast<UINT>(SyntheticSize());
  return 0;
}
int WINAPI SyntheticListFill(void*, const CLSID*, UINT size, void* buffer) {
  // The caller must ask with exactly the size it was told; anything else fails with
  // InvalidParameter.
  if (size != SyntheticSize()) return 2;
  uint8_t* b = static_cast<uint8_t*>(buffer);
  std::memcpy(b, &g_synthetic.count, 4);
  // Values start right after the last record and are packed in entry order, with no alignment
  // between them.
  size_t valueAt = 4 + 28 * g_synthetic.entries.size();
  for (size_t k = 0; k < g_synthetic.entries.size(); ++k) {
    const auto& e = g_synthetic.entries[k];
    uint8_t* at = b + 4 + 28 * k;
    std::memcpy(at, kQualityBytes.data(), 16);
    // The first byte in memory is the last pair of digits in the GUID's first group, so entry 3
    // reads as 1D5BE403.
    at[0] = static_cast<uint8_t>(k);  // a GUID of its own per parameter
    std::memcpy(at + 16, &e.n, 4);
    std::memcpy(at + 20, &e.type, 4);
    uint32_t address = 0;
    if (e.where == SyntheticList::kInside) {
      std::memcpy(b + valueAt, e.placed.data(), e.placed.size());
      // This is an absolute address inside the caller's buffer, not an offset, so the reader has
      // to turn it back into a position and check its range.
      address = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(b + valueAt));
      valueAt += e.placed.size();
    } else if (e.where == SyntheticList::kOutside) {
      address = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(kOutsideBytes));
    }
    // An entry marked kZero arrives here with the address still 0.
    std::memcpy(at + 24, &address, 4);
  }
  return 0;
}

// Guard for the size and fill functions, which are replaced together because the fill accepts only
// the size the other reports.
struct SyntheticListSeams {
  SyntheticListSeams() {
    GraphicsSeamsTable().GetEncoderParameterListSize = SyntheticListSize;
    GraphicsSeamsTable().GetEncoderParameterList = SyntheticListFill;
  }
  ~SyntheticListSeams() { ResetGraphicsSeams(); }
};

TEST(ImageEncoders, ParameterListIsReadFromTheBufferGdiplusFills) {
  GdiplusImage image;
  ASSERT_TRUE(image.LoadFromBytes(fixtures::MakePicture(PictureKind::Png, 4, 4)));
  SyntheticListSeams seams;
  using S = SyntheticList;
  // Values placed inside with a known type end in an extra 0xEE that must not be copied: one
  // rational is eight bytes although nine are there. The last four rows must come back with no
  // bytes: a zero address, an unknown type, a foreign address, and 1000 values of four bytes,
  // which run far past the buffer.
  struct Case {
    const char* name;
    S::Entry entry;
    size_t length;  // bytes of `placed` the value must hold
  } cases[] = {
      {"byte", {3, 1, S::kInside, {0x11, 0x12, 0x13, 0xEE}}, 3},
      {"ascii", {4, 2, S::kInside, {'a', 'b', 'c', 0, 0xEE}}, 4},
      {"short", {2, 3, S::kInside, {0x21, 0x22, 0x23, 0x24, 0xEE}}, 4},
      {"long", {2, 4, S::kInside, {0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x38, 0xEE}}, 8},
      {"rational", {1, 5, S::kInside, {0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0xEE}}, 8},
      {"long range", {1, 6, S::kInside, {0x51, 0x52, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0xEE}}, 8},
      {"undefined", {5, 7, S::kInside, {0x61, 0x62, 0x63, 0x64, 0x65, 0xEE}}, 5},
      {"rational range",
       {1, 8, S::kInside, {0x71, 0x72, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7A, 0x7B, 0x7C, 0x7D, 0x7E, 0x7F,
                           0x80, 0xEE}},
       16},
      {"address 0", {1, 4, S::kZero, {}}, 0},
      {"type without a length", {2, 9, S::kInside, {0x91, 0x92}}, 0},
      {"address outside the buffer", {1, 4, S::kOutside, {}}, 0},
      {"value longer than the buffer", {1000, 4, S::kInside, {0xA1, 0xA2, 0xA3, 0xA4}}, 0},
  };
  g_synthetic = SyntheticList{};
  // All cases go into one list, so a record that cannot be read must not disturb those around it.
  for (const Case& c : cases) g_synthetic.entries.push_back(c.entry);
  g_synthetic.count = static_cast<uint32_t>(g_synthetic.entries.size());

  EncoderParametersRecord list;
  list.Parameter.resize(20);  // replaced, not appended to
  ASSERT_TRUE(image.GetEncoderParameterList(kImageFormatJpeg, list));
  ASSERT_EQ(list.Count, 12);
  ASSERT_EQ(list.Parameter.size(), 12u);
  for (size_t k = 0; k < 12; ++k) {
    const Case& c = cases[k];
    const EncoderParameterRecord& p = list.Parameter[k];
    SCOPED_TRACE(c.name);
    char guid[40];
    std::snprintf(guid, sizeof guid, "{1D5BE4%02X-FA4A-452D-9CDD-5DB35105E7EB}", static_cast<unsigned>(k));
    EXPECT_EQ(p.Guid, guid);
    // The number of values and the type are passed on as found, even for a record whose value is
    // dropped.
    EXPECT_EQ(p.NumberOfValues, c.entry.n);
    EXPECT_EQ(p.Type, c.entry.type);
    EXPECT_EQ(p.Value, Bytes(c.entry.placed.begin(), c.entry.placed.begin() + c.length));
  }

  // A count beyond the records the buffer has room for is held to them; a smaller one is kept.
  g_synthetic = SyntheticList{};
  g_synthetic.entries = {{1, 1, S::kInside, {7}}, {1, 1, S::kInside, {8}}};
  g_synthetic.extra = 20;  // 4 + 56 + 22 bytes: room for two records, not three
  g_synthetic.count = 40;
  ASSERT_TRUE(image.GetEncoderParameterList(kImageFormatJpeg, list));
  // The buffer has 82 bytes, and (82 - 4) / 28 leaves room for two whole records, so the claimed
  // 40 becomes 2.
  EXPECT_EQ(list.Count, 2);
  ASSERT_EQ(list.Parameter.size(), 2u);
  EXPECT_EQ(list.Parameter[1].Value, Bytes{8});
  // The buffer still holds two records, but the header now claims one, and the second must not be
  // reported.
  g_synthetic.count = 1;
  ASSERT_TRUE(image.GetEncoderParameterList(kImageFormatJpeg, list));
  EXPECT_EQ(list.Count, 1);
  ASSERT_EQ(list.Parameter.size(), 1u);
  EXPECT_EQ(list.Parameter[0].Value, Bytes{7});
}

}  // namespace

namespace {


// Builds a one-parameter record around a single four-byte value. Only the lowest byte is filled
// from the argument, so it has to stay below 256, as 18, 20 and 23 do.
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
  // The order matters to GDI+: the first save opens the multi-frame file, SaveAddImage appends a
  // page to it, and the flush at the end completes it.
  if (!first.SaveToFile(path, Text(kImageFormatTiff), &multiFrame)) {
    // Wine's encoders refuse the multi-frame flag (GenericError).
    EXPECT_TRUE(testenv::RunningUnderWine());
  } else {
    EXPECT_TRUE(first.SaveAddImage(second, page));
    EXPECT_TRUE(first.SaveAdd(flush));
    // The first image holds the output file open until it is disposed of, so this comes before
    // loading the file back.
    first.Dispose();
    // Lives only inside this block, so it has let go of the file by the time the file is deleted.
    GdiplusImage back;
    ASSERT_TRUE(back.LoadFromFile(path));
    TextList dimensions;
    ASSERT_TRUE(back.GetFrameDimensions(dimensions));
    ASSERT_FALSE(dimensions.empty());
    // The two frames are the first image and the one added to it.
    EXPECT_EQ(back.GetFrameCount(dimensions[0]), 2);
  }
  DeleteFileA(path.c_str());

  // A value shorter than its count calls for, or an empty image, never reaches GDI+.
  EncoderParametersRecord broken = flush;
  // One value of type 4 needs four bytes, and only two are left.
  broken.Parameter[0].Value.resize(2);
  EXPECT_FALSE(second.SaveAdd(broken));
  EXPECT_EQ(second.Library().g_lastGdiplusStatus, 2);
  GdiplusImage empty;
  // Clears the 2 left by the refusal above, so that the 2 checked next must come from the new
  // call.
  second.Library().g_lastGdiplusStatus = 0;
  EXPECT_FALSE(empty.SaveAdd(flush));
  EXPECT_EQ(empty.Library().g_lastGdiplusStatus, 2);
  // The image to add and its parameters are valid here; the refusal comes from the empty object
  // the call is made on.
  EXPECT_FALSE(empty.SaveAddImage(second, page));
  EXPECT_EQ(empty.Library().g_lastGdiplusStatus, 2);
}

}  // namespace
