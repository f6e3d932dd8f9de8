// The built-in pictures: exact sizes, the files they were embedded from, and that GDI+
// decodes each one at its stated size and format with the colours the generator drew.

#include <windows.h>
#include <objidl.h>
#include <shlwapi.h>
#include <gdiplus.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "assets/assets.h"
#include "helpers/test_env.h"

namespace {

using namespace Gdiplus;
using namespace Gdiplus::DllExports;

struct ColourCheck {
    int x, y;
    BYTE r, g, b;
    int tolerance;  // 0 for indexed pictures, whose colours come back exactly
};

struct PictureCase {
    const char* name;
    const Bytes& (*picture)();
    const char* file;
    GUID format;
    UINT width, height;
    size_t bytes;        // 0 where the size is not fixed
    const char* magic;   // leading bytes of the file
    PixelFormat pixelFormat;
    ColourCheck colours[4];
};

const PictureCase kPictures[] = {
    {"Magnifier", MagnifierPicture, "magnifier.gif", ImageFormatGIF, 22, 27, 1088, "GIF89a",
     PixelFormat8bppIndexed,
     {{0, 0, 255, 255, 255, 0}, {0, 26, 255, 255, 255, 0}, {10, 11, 196, 224, 246, 0},
      {18, 21, 96, 61, 29, 0}}},
    {"DefaultCover", DefaultCoverPicture, "default_cover.jpg", ImageFormatJPEG, 165, 225, 8237,
     "\xFF\xD8\xFF", PixelFormat24bppRGB,
     {{2, 2, 104, 150, 206, 12}, {2, 222, 37, 59, 119, 12}, {162, 112, 70, 104, 162, 12},
      {82, 100, 120, 91, 61, 16}}},
    {"SitePlaceholder", SitePlaceholderPicture, "site_placeholder.gif", ImageFormatGIF, 165, 225,
     17543, "GIF89a", PixelFormat8bppIndexed,
     {{0, 0, 186, 186, 186, 0}, {164, 224, 186, 186, 186, 0}, {20, 20, 238, 238, 238, 0},
      {52, 90, 206, 206, 206, 0}}},
    {"Logo", LogoPicture, "logo.png", ImageFormatPNG, 256, 256, 0, "\x89PNG\r\n\x1a\n",
     PixelFormat32bppARGB,
     {{128, 28, 251, 174, 81, 1}, {20, 128, 236, 134, 72, 1}, {100, 150, 255, 250, 236, 1},
      {128, 240, 220, 89, 63, 1}}},
    {"StartupBackground", StartupBackgroundPicture, "startup_background.bmp", ImageFormatBMP, 583,
     601, 1053006, "BM", PixelFormat24bppRGB,
     {{0, 0, 83, 129, 183, 0}, {580, 598, 63, 80, 116, 0}, {0, 600, 28, 48, 91, 0},
      {582, 0, 73, 122, 179, 0}}},
    {"HotLinkRefusal", HotLinkRefusalPicture, "hotlink_refusal.gif", ImageFormatGIF, 508, 391, 10976,
     "GIF89a", PixelFormat8bppIndexed,
     {{2, 2, 204, 36, 36, 0}, {507, 390, 204, 36, 36, 0}, {20, 20, 255, 250, 234, 0},
      {200, 70, 200, 220, 240, 0}}},
    {"HotLinkReplacement", HotLinkReplacementPicture, "hotlink_replacement.gif", ImageFormatGIF, 500,
     400, 12127, "GIF89a", PixelFormat8bppIndexed,
     {{5, 5, 226, 238, 250, 0}, {499, 399, 226, 238, 250, 0}, {60, 60, 255, 255, 255, 0},
      {250, 110, 206, 226, 246, 0}}},
};

class GdiplusSession {
public:
    GdiplusSession() {
        GdiplusStartupInput input;
        ok_ = GdiplusStartup(&token_, &input, nullptr) == Ok;
    }
    ~GdiplusSession() {
        if (ok_) GdiplusShutdown(token_);
    }
    bool ok() const { return ok_; }

private:
    ULONG_PTR token_ = 0;
    bool ok_ = false;
};

struct StreamRelease {
    void operator()(IStream* s) const { if (s) s->Release(); }
};
struct BitmapRelease {
    void operator()(GpBitmap* b) const { if (b) GdipDisposeImage(b); }
};
using StreamPtr = std::unique_ptr<IStream, StreamRelease>;
using BitmapPtr = std::unique_ptr<GpBitmap, BitmapRelease>;

BitmapPtr Decode(const Bytes& bytes, GpStatus* status) {
    StreamPtr stream(SHCreateMemStream(bytes.data(), static_cast<UINT>(bytes.size())));
    *status = GenericError;
    if (!stream) return nullptr;
    GpBitmap* bitmap = nullptr;
    *status = GdipCreateBitmapFromStream(stream.get(), &bitmap);
    return BitmapPtr(*status == Ok ? bitmap : nullptr);
}

Bytes ReadSourceFile(const std::string& name) {
    std::ifstream in(testenv::SourceDir() + "/src/assets/" + name, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class PictureTest : public ::testing::TestWithParam<PictureCase> {
protected:
    static void SetUpTestSuite() { session_ = new GdiplusSession; }
    static void TearDownTestSuite() { delete session_; session_ = nullptr; }
    static GdiplusSession* session_;
};
GdiplusSession* PictureTest::session_ = nullptr;

TEST_P(PictureTest, HasItsExactSizeAndSignature) {
    const PictureCase& c = GetParam();
    const Bytes& bytes = c.picture();
    if (c.bytes) EXPECT_EQ(bytes.size(), c.bytes);
    const std::string magic = c.magic;
    ASSERT_GE(bytes.size(), magic.size());
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + magic.size()), magic);
}

TEST_P(PictureTest, IsTheCommittedFileByteForByte) {
    const PictureCase& c = GetParam();
    const Bytes file = ReadSourceFile(c.file);
    ASSERT_FALSE(file.empty()) << c.file;
    EXPECT_TRUE(file == c.picture()) << c.file;
}

TEST_P(PictureTest, IsBuiltOnceAndKeptForTheProcess) {
    const PictureCase& c = GetParam();
    EXPECT_EQ(&c.picture(), &c.picture());
}

TEST_P(PictureTest, DecodesWithGdiplusAtItsStatedSize) {
    const PictureCase& c = GetParam();
    ASSERT_TRUE(session_->ok());
    GpStatus status;
    BitmapPtr bitmap = Decode(c.picture(), &status);
    ASSERT_EQ(status, Ok);
    ASSERT_TRUE(bitmap);
    UINT w = 0, h = 0;
    EXPECT_EQ(GdipGetImageWidth(bitmap.get(), &w), Ok);
    EXPECT_EQ(GdipGetImageHeight(bitmap.get(), &h), Ok);
    EXPECT_EQ(w, c.width);
    EXPECT_EQ(h, c.height);
    GUID format{};
    EXPECT_EQ(GdipGetImageRawFormat(bitmap.get(), &format), Ok);
    EXPECT_TRUE(IsEqualGUID(format, c.format));
    PixelFormat pf = 0;
    EXPECT_EQ(GdipGetImagePixelFormat(bitmap.get(), &pf), Ok);
    EXPECT_EQ(pf, c.pixelFormat);
    // Drawn at their own size, pictures honour their resolution: all are 96 DPI.
    REAL dpiX = 0, dpiY = 0;
    EXPECT_EQ(GdipGetImageHorizontalResolution(bitmap.get(), &dpiX), Ok);
    EXPECT_EQ(GdipGetImageVerticalResolution(bitmap.get(), &dpiY), Ok);
    EXPECT_NEAR(dpiX, 96.0, 0.5);
    EXPECT_NEAR(dpiY, 96.0, 0.5);
}

TEST_P(PictureTest, ShowsTheColoursItWasDrawnWith) {
    const PictureCase& c = GetParam();
    ASSERT_TRUE(session_->ok());
    GpStatus status;
    BitmapPtr bitmap = Decode(c.picture(), &status);
    ASSERT_TRUE(bitmap);
    for (const ColourCheck& k : c.colours) {
        ARGB argb = 0;
        ASSERT_EQ(GdipBitmapGetPixel(bitmap.get(), k.x, k.y, &argb), Ok);
        const int r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF, b = argb & 0xFF;
        EXPECT_EQ(argb >> 24, 0xFFu) << "at " << k.x << "," << k.y;
        EXPECT_NEAR(r, k.r, k.tolerance) << "red at " << k.x << "," << k.y;
        EXPECT_NEAR(g, k.g, k.tolerance) << "green at " << k.x << "," << k.y;
        EXPECT_NEAR(b, k.b, k.tolerance) << "blue at " << k.x << "," << k.y;
    }
}

INSTANTIATE_TEST_SUITE_P(BuiltIn, PictureTest, ::testing::ValuesIn(kPictures),
                         [](const ::testing::TestParamInfo<PictureCase>& info) {
                             return std::string(info.param.name);
                         });

class PictureFacts : public ::testing::Test {
protected:
    GdiplusSession session_;
};

// The logo is a rounded square on a see-through ground.
TEST_F(PictureFacts, LogoCornersAreTransparent) {
    ASSERT_TRUE(session_.ok());
    GpStatus status;
    BitmapPtr bitmap = Decode(LogoPicture(), &status);
    ASSERT_TRUE(bitmap);
    for (auto [x, y] : {std::pair{0, 0}, {255, 0}, {0, 255}, {255, 255}}) {
        ARGB argb = 0xFFFFFFFF;
        ASSERT_EQ(GdipBitmapGetPixel(bitmap.get(), x, y, &argb), Ok);
        EXPECT_EQ(argb >> 24, 0u) << x << "," << y;
    }
}

// PNG chunks: a pHYs chunk would make the logo draw at another size; none is there.
TEST_F(PictureFacts, LogoCarriesNoResolutionChunk) {
    const Bytes& png = LogoPicture();
    size_t at = 8;
    bool sawEnd = false;
    while (at + 8 <= png.size()) {
        const uint32_t len = (uint32_t(png[at]) << 24) | (png[at + 1] << 16) | (png[at + 2] << 8) | png[at + 3];
        const std::string kind(png.begin() + at + 4, png.begin() + at + 8);
        EXPECT_NE(kind, "pHYs");
        if (kind == "IEND") sawEnd = true;
        at += 12 + len;
    }
    EXPECT_TRUE(sawEnd);
    EXPECT_EQ(at, png.size());
}

// The skin background is a plain 24-bit bottom-up bitmap: 54-byte header, rows padded
// to four bytes (583 x 3 = 1,749 -> 1,752), and the top of the picture lighter.
TEST_F(PictureFacts, StartupBackgroundIsAPlainBottomUpBitmap) {
    const Bytes& bmp = StartupBackgroundPicture();
    ASSERT_EQ(bmp.size(), 54u + 1752u * 601u);
    auto u32 = [&](size_t at) { return uint32_t(bmp[at]) | bmp[at + 1] << 8 | bmp[at + 2] << 16 | uint32_t(bmp[at + 3]) << 24; };
    EXPECT_EQ(u32(2), bmp.size());
    EXPECT_EQ(u32(10), 54u);
    EXPECT_EQ(u32(14), 40u);
    EXPECT_EQ(int32_t(u32(18)), 583);
    EXPECT_EQ(int32_t(u32(22)), 601);
    EXPECT_EQ(bmp[28], 24);
    EXPECT_EQ(u32(30), 0u);
    // First stored row is the bottom one: darker than the last stored row (the top).
    const size_t lastRow = 54 + 1752u * 600;
    EXPECT_LT(bmp[54], bmp[lastRow]);  // blue of the left pixel
}

// The comic site's "no cover" picture and the program's own cover must never be confused:
// a cover equal to the former is replaced by the latter.
TEST_F(PictureFacts, PlaceholderAndRefusalDifferFromWhatReplacesThem) {
    EXPECT_FALSE(SitePlaceholderPicture() == DefaultCoverPicture());
    EXPECT_FALSE(HotLinkRefusalPicture() == HotLinkReplacementPicture());
}

// A baseline JPEG (SOF0): the decoders every system has read it.
TEST_F(PictureFacts, DefaultCoverIsBaselineJpeg) {
    const Bytes& jpg = DefaultCoverPicture();
    bool sof0 = false;
    size_t at = 2;
    while (at + 4 <= jpg.size() && jpg[at] == 0xFF) {
        const uint8_t marker = jpg[at + 1];
        if (marker == 0xC0) sof0 = true;
        EXPECT_FALSE(marker == 0xC2 || marker == 0xC1) << "not baseline";
        if (marker == 0xDA) break;
        at += 2 + ((jpg[at + 2] << 8) | jpg[at + 3]);
    }
    EXPECT_TRUE(sof0);
    EXPECT_EQ(jpg[jpg.size() - 2], 0xFF);
    EXPECT_EQ(jpg[jpg.size() - 1], 0xD9);
}

}  // namespace
