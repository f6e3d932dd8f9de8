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
#include <vector>

#include <gtest/gtest.h>

#include "assets/assets.h"
#include "helpers/test_env.h"

namespace {

using namespace Gdiplus;
using namespace Gdiplus::DllExports;

// One pixel to sample, counted from the top left corner. The channels are listed as red, green,
// blue, alpha, and colour is not multiplied by alpha: a white pixel at alpha 71 is written 255,
// 255, 255, 71. The tolerance applies to each channel separately, alpha included.
struct ColourCheck {
    int x, y;
    BYTE r, g, b, a;
    int tolerance;  // 0 for lossless pictures; a fully transparent point checks alpha only
};

// One row of the table, which drives all the parameterised tests below. The picture is held as a
// function pointer, so building the table does not build a picture; a test gets the bytes when it
// calls the function. A new built-in picture is covered by adding a row.
struct PictureCase {
    const char* name;
    const Bytes& (*picture)();
    const char* file;
    GUID format;
    UINT width, height;
    size_t bytes;        // 0 where the size is not fixed
    // Taken as a zero-terminated string, so a signature listed here must not contain a zero byte.
    const char* magic;   // leading bytes of the file
    PixelFormat pixelFormat;
    std::vector<ColourCheck> colours;
};

const char kGif[] = "GIF89a";
// The start-of-image marker FF D8 and the FF that opens the next marker, whichever that is.
const char kJpeg[] = "\xFF\xD8\xFF";
// The escape \x89 ends before the P because P is not a hexadecimal digit.
const char kPng[] = "\x89PNG\r\n\x1a\n";
// The format GDI+ must report for the GIF rows. The JPEG and bitmap rows use the 24-bit format,
// and the PNG rows the 32-bit one with alpha.
constexpr PixelFormat kIndexed = PixelFormat8bppIndexed;
constexpr PixelFormat kRgb = PixelFormat24bppRGB;
constexpr PixelFormat kArgb = PixelFormat32bppARGB;

// Colours as the generator drew them (read back by a second, independent decoder).
const PictureCase kPictures[] = {
    {"Magnifier", MagnifierPicture, "magnifier.gif", ImageFormatGIF, 22, 27, 1088, kGif, kIndexed,
     {{0, 0, 255, 255, 255, 255, 0}, {0, 26, 255, 255, 255, 255, 0}, {10, 11, 196, 224, 246, 255, 0},
      {18, 21, 96, 61, 29, 255, 0}}},
    {"DefaultCover", DefaultCoverPicture, "default_cover.jpg", ImageFormatJPEG, 165, 225, 8237, kJpeg, kRgb,
     {{2, 2, 104, 150, 206, 255, 12}, {2, 222, 37, 59, 119, 255, 12}, {162, 112, 70, 104, 162, 255, 12},
      {82, 100, 120, 91, 61, 255, 16}}},
    {"SitePlaceholder", SitePlaceholderPicture, "site_placeholder.gif", ImageFormatGIF, 165, 225, 17543, kGif,
     kIndexed,
     {{0, 0, 186, 186, 186, 255, 0}, {164, 224, 186, 186, 186, 255, 0}, {20, 20, 238, 238, 238, 255, 0},
      {52, 90, 206, 206, 206, 255, 0}}},
    {"Logo", LogoPicture, "logo.png", ImageFormatPNG, 256, 256, 0, kPng, kArgb,
     {{128, 28, 251, 174, 81, 255, 1}, {20, 128, 236, 134, 72, 255, 1}, {100, 150, 255, 250, 236, 255, 1},
      {128, 240, 220, 89, 63, 255, 1}, {0, 0, 0, 0, 0, 0, 0}, {255, 255, 0, 0, 0, 0, 0}}},
    {"StartupBackground", StartupBackgroundPicture, "startup_background.bmp", ImageFormatBMP, 583, 601, 1053006,
     "BM", kRgb,
     {{0, 0, 83, 129, 183, 255, 0}, {580, 598, 63, 80, 116, 255, 0}, {0, 600, 28, 48, 91, 255, 0},
      {582, 0, 73, 122, 179, 255, 0}}},
    {"HotLinkRefusal", HotLinkRefusalPicture, "hotlink_refusal.gif", ImageFormatGIF, 508, 391, 10976, kGif, kIndexed,
     {{2, 2, 204, 36, 36, 255, 0}, {507, 390, 204, 36, 36, 255, 0}, {20, 20, 255, 250, 234, 255, 0},
      {200, 70, 200, 220, 240, 255, 0}}},
    {"HotLinkReplacement", HotLinkReplacementPicture, "hotlink_replacement.gif", ImageFormatGIF, 500, 400, 12127,
     kGif, kIndexed,
     {{5, 5, 226, 238, 250, 255, 0}, {499, 399, 226, 238, 250, 255, 0}, {60, 60, 255, 255, 255, 255, 0},
      {250, 110, 206, 226, 246, 255, 0}}},
    // The skin's title-bar buttons: white glyphs; transparent, lighter or darker grounds.
    {"CloseNormal", CloseNormalPicture, "button_close_normal.png", ImageFormatPNG, 39, 19, 3327, kPng, kArgb,
     {{19, 9, 255, 255, 255, 255, 0}, {2, 2, 0, 0, 0, 0, 0}}},
    {"CloseHover", CloseHoverPicture, "button_close_hover.png", ImageFormatPNG, 39, 19, 3408, kPng, kArgb,
     {{2, 10, 212, 64, 48, 255, 0}, {19, 9, 255, 255, 255, 255, 0}}},
    {"ClosePressed", ClosePressedPicture, "button_close_pressed.png", ImageFormatPNG, 39, 19, 3394, kPng, kArgb,
     {{2, 10, 150, 36, 28, 255, 0}, {19, 9, 255, 255, 255, 255, 0}}},
    {"MaximizeNormal", MaximizeNormalPicture, "button_maximize_normal.png", ImageFormatPNG, 27, 19, 3119, kPng,
     kArgb, {{1, 1, 0, 0, 0, 0, 0}, {13, 5, 255, 255, 255, 255, 0}}},
    {"MaximizeHover", MaximizeHoverPicture, "button_maximize_hover.png", ImageFormatPNG, 27, 19, 3090, kPng, kArgb,
     {{1, 10, 255, 255, 255, 71, 1}, {13, 5, 255, 255, 255, 255, 0}}},
    {"MaximizePressed", MaximizePressedPicture, "button_maximize_pressed.png", ImageFormatPNG, 27, 19, 3086, kPng,
     kArgb, {{1, 10, 0, 0, 0, 71, 1}, {13, 5, 255, 255, 255, 255, 0}}},
    {"MinimizeNormal", MinimizeNormalPicture, "button_minimize_normal.png", ImageFormatPNG, 27, 19, 3025, kPng,
     kArgb, {{13, 12, 255, 255, 255, 255, 0}, {1, 1, 0, 0, 0, 0, 0}}},
    {"MinimizeHover", MinimizeHoverPicture, "button_minimize_hover.png", ImageFormatPNG, 27, 19, 3015, kPng, kArgb,
     {{1, 10, 255, 255, 255, 71, 1}, {13, 12, 255, 255, 255, 255, 0}}},
    {"MinimizePressed", MinimizePressedPicture, "button_minimize_pressed.png", ImageFormatPNG, 27, 19, 3018, kPng,
     kArgb, {{1, 10, 0, 0, 0, 71, 1}, {13, 12, 255, 255, 255, 255, 0}}},
    {"MenuNormal", MenuNormalPicture, "button_menu_normal.png", ImageFormatPNG, 27, 19, 3214, kPng, kArgb,
     {{8, 5, 255, 255, 255, 255, 0}, {1, 1, 0, 0, 0, 0, 0}}},
    {"MenuHover", MenuHoverPicture, "button_menu_hover.png", ImageFormatPNG, 27, 19, 3193, kPng, kArgb,
     {{1, 10, 255, 255, 255, 71, 1}, {8, 5, 255, 255, 255, 255, 0}}},
    {"MenuPressed", MenuPressedPicture, "button_menu_pressed.png", ImageFormatPNG, 27, 19, 3200, kPng, kArgb,
     {{1, 10, 0, 0, 0, 71, 1}, {8, 5, 255, 255, 255, 255, 0}}},
    {"ChatNormal", ChatNormalPicture, "button_chat_normal.png", ImageFormatPNG, 28, 19, 3433, kPng, kArgb,
     {{14, 5, 255, 255, 255, 255, 0}, {1, 1, 0, 0, 0, 0, 0}}},
    {"ChatHover", ChatHoverPicture, "button_chat_hover.png", ImageFormatPNG, 28, 19, 3461, kPng, kArgb,
     {{1, 10, 255, 255, 255, 71, 1}, {14, 5, 255, 255, 255, 255, 0}}},
    {"ChatPressed", ChatPressedPicture, "button_chat_pressed.png", ImageFormatPNG, 28, 19, 3461, kPng, kArgb,
     {{1, 10, 0, 0, 0, 71, 1}, {14, 5, 255, 255, 255, 255, 0}}},
    {"GlossStrip", GlossStripPicture, "gloss_strip.png", ImageFormatPNG, 30, 30, 2974, kPng, kArgb,
     {{0, 0, 255, 255, 255, 10, 1}, {29, 29, 255, 255, 255, 102, 1}}},
    {"ResizeGrip", ResizeGripPicture, "resize_grip.png", ImageFormatPNG, 9, 8, 2838, kPng, kArgb,
     {{8, 1, 236, 240, 246, 255, 0}, {0, 0, 0, 0, 0, 0, 0}}},
    // The hot-titles panel.
    {"HotTitle1", HotTitlePicture1, "hot_title_1.jpg", ImageFormatJPEG, 1024, 768, 160185, kJpeg, kRgb,
     {{5, 700, 36, 33, 80, 255, 12}, {1000, 5, 165, 217, 254, 255, 12}}},
    {"HotTitle2", HotTitlePicture2, "hot_title_2.jpg", ImageFormatJPEG, 794, 1027, 267311, kJpeg, kRgb,
     {{5, 1000, 80, 79, 33, 255, 12}, {780, 5, 254, 195, 165, 255, 12}}},
    {"HotTitle3", HotTitlePicture3, "hot_title_3.jpg", ImageFormatJPEG, 240, 320, 28428, kJpeg, kRgb,
     {{5, 300, 32, 70, 79, 255, 12}, {230, 5, 164, 253, 209, 255, 12}}},
    {"HotTitle4", HotTitlePicture4, "hot_title_4.jpg", ImageFormatJPEG, 1024, 768, 174643, kJpeg, kRgb,
     {{5, 700, 79, 32, 64, 255, 12}, {1000, 5, 225, 165, 253, 255, 12}}},
    {"HotTitle5", HotTitlePicture5, "hot_title_5.jpg", ImageFormatJPEG, 120, 160, 12280, kJpeg, kRgb,
     {{3, 150, 60, 79, 33, 255, 12}, {115, 3, 251, 230, 163, 255, 12}}},
    // Three slices of 23 rows each: normal, hover (lighter), pressed (darker).
    {"ComicButtonSprite", ComicButtonSprite, "comic_button_sprite.png", ImageFormatPNG, 63, 69, 2299, kPng, kArgb,
     {{5, 15, 236, 112, 36, 255, 0}, {5, 38, 242, 155, 102, 255, 0}, {5, 61, 177, 84, 27, 255, 0},
      {0, 0, 0, 0, 0, 0, 0}}},
    {"AnimationButtonSprite", AnimationButtonSprite, "animation_button_sprite.png", ImageFormatPNG, 63, 69, 2266,
     kPng, kArgb, {{5, 15, 52, 120, 204, 255, 0}, {5, 61, 39, 90, 153, 255, 0}, {0, 0, 0, 0, 0, 0, 0}}},
};

// Keeps GDI+ running for its own lifetime. Bitmaps have to be disposed while a session still
// exists, so a decoded picture must not outlive it.
class GdiplusSession {
public:
    GdiplusSession() {
        // The default input asks for the ordinary background thread, which is why the third
        // argument of GdiplusStartup may be null.
        GdiplusStartupInput input;
        ok_ = GdiplusStartup(&token_, &input, nullptr) == Ok;
    }
    ~GdiplusSession() {
        // The token is meaningful only after a successful start, so a failed start is not paired
        // with a shutdown.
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
// The flat GDI+ interface hands out bare handles without destructors, so the bitmap has to be
// given back through GdipDisposeImage.
struct BitmapRelease {
    void operator()(GpBitmap* b) const { if (b) GdipDisposeImage(b); }
};
using StreamPtr = std::unique_ptr<IStream, StreamRelease>;
using BitmapPtr = std::unique_ptr<GpBitmap, BitmapRelease>;

// Decodes picture bytes through a memory stream. The result is null exactly when no bitmap was
// made, and the status then says why. The status is set on each path, so the caller may pass an
// uninitialised variable.
BitmapPtr Decode(const Bytes& bytes, GpStatus* status) {
    // The memory stream takes its own copy of the bytes and comes back null on failure. GDI+ keeps
    // a reference to the stream for as long as the bitmap needs it, so the local pointer may drop
    // its own on return.
    StreamPtr stream(SHCreateMemStream(bytes.data(), static_cast<UINT>(bytes.size())));
    *status = GenericError;
    if (!stream) return nullptr;
    GpBitmap* bitmap = nullptr;
    *status = GdipCreateBitmapFromStream(stream.get(), &bitmap);
    // The handle is wrapped only on success, so the deleter does not see a value left by a failed
    // call.
    return BitmapPtr(*status == Ok ? bitmap : nullptr);
}

// Reads a picture from the source tree, so the tests need that tree at run time. A file that
// cannot be opened gives empty bytes rather than an error, and the caller has to check for that.
Bytes ReadSourceFile(const std::string& name) {
    // Binary mode matters on Windows: text mode would turn CR LF pairs into LF and could stop at a
    // 0x1A byte, and the PNG signature contains both.
    std::ifstream in(testenv::SourceDir() + "/src/assets/" + name, std::ios::binary);
    // The stream buffer iterators take each byte as it is; formatted reading would skip bytes that
    // look like white space.
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs each test once per table row. All rows share one GDI+ session, made before the first test
// of the suite and ended after the last, so a test must let go of its bitmaps before it returns.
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
    // Zero in the table switches the size check off, as for the logo; the other checks still apply
    // to it.
    if (c.bytes) EXPECT_EQ(bytes.size(), c.bytes);
    const std::string magic = c.magic;
    // This has to stop the test, because the next line reads that many bytes from the start.
    ASSERT_GE(bytes.size(), magic.size());
    // Both sides are compared as strings of char, so bytes above 0x7F such as 0x89 and 0xFF match
    // whether char is signed or not.
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + magic.size()), magic);
}

TEST_P(PictureTest, IsTheCommittedFileByteForByte) {
    const PictureCase& c = GetParam();
    const Bytes file = ReadSourceFile(c.file);
    // Catches a missing or unreadable file first, so it is not reported as a difference in
    // content.
    ASSERT_FALSE(file.empty()) << c.file;
    // The comparison is made outside the macro, so a failure prints the file name and not the
    // contents of two pictures.
    EXPECT_TRUE(file == c.picture()) << c.file;
}

TEST_P(PictureTest, IsBuiltOnceAndKeptForTheProcess) {
    const PictureCase& c = GetParam();
    // Compares addresses, not contents: both calls must return a reference to the same object. A
    // function that built the bytes anew on each call would fail even with equal bytes.
    EXPECT_EQ(&c.picture(), &c.picture());
}

TEST_P(PictureTest, DecodesWithGdiplusAtItsStatedSize) {
    const PictureCase& c = GetParam();
    ASSERT_TRUE(session_->ok());
    GpStatus status;
    BitmapPtr bitmap = Decode(c.picture(), &status);
    // Checked before the pointer so that a failure shows the GDI+ status code.
    ASSERT_EQ(status, Ok);
    ASSERT_TRUE(bitmap);
    UINT w = 0, h = 0;
    EXPECT_EQ(GdipGetImageWidth(bitmap.get(), &w), Ok);
    EXPECT_EQ(GdipGetImageHeight(bitmap.get(), &h), Ok);
    EXPECT_EQ(w, c.width);
    EXPECT_EQ(h, c.height);
    GUID format{};
    // The raw format names the encoding the bitmap was read from, so a picture stored in another
    // format under the expected file name is caught here.
    EXPECT_EQ(GdipGetImageRawFormat(bitmap.get(), &format), Ok);
    EXPECT_TRUE(IsEqualGUID(format, c.format));
    PixelFormat pf = 0;
    EXPECT_EQ(GdipGetImagePixelFormat(bitmap.get(), &pf), Ok);
    EXPECT_EQ(pf, c.pixelFormat);
    // Drawn at their own size, pictures honour their resolution: all are 96 DPI.
    REAL dpiX = 0, dpiY = 0;
    EXPECT_EQ(GdipGetImageHorizontalResolution(bitmap.get(), &dpiX), Ok);
    EXPECT_EQ(GdipGetImageVerticalResolution(bitmap.get(), &dpiY), Ok);
    // The margin allows for formats that store whole pixels per metre: 96 DPI becomes 3,780 per
    // metre, and 3,780 x 0.0254 is 96.012.
    EXPECT_NEAR(dpiX, 96.0, 0.5);
    EXPECT_NEAR(dpiY, 96.0, 0.5);
}

TEST_P(PictureTest, ShowsTheColoursItWasDrawnWith) {
    const PictureCase& c = GetParam();
    ASSERT_TRUE(session_->ok());
    GpStatus status;
    BitmapPtr bitmap = Decode(c.picture(), &status);
    // The status needs no check of its own, since Decode returns a bitmap only when it is Ok.
    ASSERT_TRUE(bitmap);
    for (const ColourCheck& k : c.colours) {
        ARGB argb = 0;
        // Gives a 32-bit colour whatever the bitmap's own format, so indexed pictures are compared
        // by palette colour and not by index. Coordinates outside the picture make the call fail,
        // which ends the test for that row.
        ASSERT_EQ(GdipBitmapGetPixel(bitmap.get(), k.x, k.y, &argb), Ok);
        // Alpha is in the top byte and blue in the lowest. The hover ground of the maximize button
        // reads 0x47FFFFFF: alpha 0x47 = 71, and 255 for each colour.
        const int a = argb >> 24, r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF, b = argb & 0xFF;
        EXPECT_NEAR(a, k.a, k.tolerance) << "alpha at " << k.x << "," << k.y;
        // Under zero alpha the colour is invisible, and an encoder may store anything there.
        if (k.a == 0) continue;
        EXPECT_NEAR(r, k.r, k.tolerance) << "red at " << k.x << "," << k.y;
        EXPECT_NEAR(g, k.g, k.tolerance) << "green at " << k.x << "," << k.y;
        EXPECT_NEAR(b, k.b, k.tolerance) << "blue at " << k.x << "," << k.y;
    }
}

INSTANTIATE_TEST_SUITE_P(BuiltIn, PictureTest, ::testing::ValuesIn(kPictures),
                         [](const ::testing::TestParamInfo<PictureCase>& info) {
                             // The row's name becomes the end of the test name, as in
                             // BuiltIn/PictureTest.HasItsExactSizeAndSignature/Magnifier. Names
                             // must therefore be unique and made of letters, digits and
                             // underscores.
                             return std::string(info.param.name);
                         });

// For checks that read the stored bytes of particular pictures instead of decoding them. Here the
// session lasts for one test, not for the suite.
class PictureFacts : public ::testing::Test {
protected:
    GdiplusSession session_;
};

// PNG chunks: a pHYs chunk would make a picture draw at another size; none carries one.
TEST_F(PictureFacts, PngPicturesCarryNoResolutionChunk) {
    for (const PictureCase& c : kPictures) {
        if (!IsEqualGUID(c.format, ImageFormatPNG)) continue;
        // The loop covers many pictures inside one test, so the trace adds the picture's name to a
        // failure.
        SCOPED_TRACE(c.name);
        const Bytes& png = c.picture();
        // The first chunk follows the eight-byte signature.
        size_t at = 8;
        bool sawEnd = false;
        // A chunk begins with four bytes of length and four of type; both must be present before
        // they are read.
        while (at + 8 <= png.size()) {
            // The length is big-endian and counts the chunk's data only. The first byte is widened
            // to unsigned before the shift, so a value of 128 or more does not reach the sign bit
            // of an int.
            const uint32_t len = (uint32_t(png[at]) << 24) | (png[at + 1] << 16) | (png[at + 2] << 8) | png[at + 3];
            const std::string kind(png.begin() + at + 4, png.begin() + at + 8);
            EXPECT_NE(kind, "pHYs");
            if (kind == "IEND") sawEnd = true;
            // Twelve is the length, the type and the checksum, four bytes each. The header chunk
            // at 8 holds 13 bytes of data, so the next chunk starts at 8 + 12 + 13 = 33.
            at += 12 + len;
        }
        EXPECT_TRUE(sawEnd);
        // Landing exactly on the end shows that no chunk runs past the data and that nothing
        // trails the last one.
        EXPECT_EQ(at, png.size());
    }
}

// The skin background is a plain 24-bit bottom-up bitmap: 54-byte header, rows padded
// to four bytes (583 x 3 = 1,749 -> 1,752), and the top of the picture lighter.
TEST_F(PictureFacts, StartupBackgroundIsAPlainBottomUpBitmap) {
    const Bytes& bmp = StartupBackgroundPicture();
    // 54 + 1,752 x 601 = 1,053,006, the size given in the table. It also guarantees that the fixed
    // offsets below are in range.
    ASSERT_EQ(bmp.size(), 54u + 1752u * 601u);
    // Reads four bytes, lowest first, as bitmap headers store them. The offsets below count from
    // the start of the file.
    auto u32 = [&](size_t at) { return uint32_t(bmp[at]) | bmp[at + 1] << 8 | bmp[at + 2] << 16 | uint32_t(bmp[at + 3]) << 24; };
    EXPECT_EQ(u32(2), bmp.size());
    // The pixels start right after the 14-byte file header and the 40-byte information header,
    // with no palette or colour masks between.
    EXPECT_EQ(u32(10), 54u);
    EXPECT_EQ(u32(14), 40u);
    EXPECT_EQ(int32_t(u32(18)), 583);
    // The sign carries the row order: positive means bottom row first, and a top-down bitmap would
    // read -601 here.
    EXPECT_EQ(int32_t(u32(22)), 601);
    EXPECT_EQ(bmp[28], 24);
    // Zero is BI_RGB, uncompressed, without which the row arithmetic would not hold.
    EXPECT_EQ(u32(30), 0u);
    // First stored row is the bottom one: darker than the last stored row (the top).
    const size_t lastRow = 54 + 1752u * 600;
    // Pixels are stored blue first. The table's colours agree: blue is 91 at the bottom left and
    // 183 at the top left.
    EXPECT_LT(bmp[54], bmp[lastRow]);  // blue of the left pixel
}

// The comic site's "no cover" picture and the program's own cover must never be confused:
// a cover equal to the former is replaced by the latter.
TEST_F(PictureFacts, PlaceholderAndRefusalDifferFromWhatReplacesThem) {
    EXPECT_FALSE(SitePlaceholderPicture() == DefaultCoverPicture());
    // The same holds for the hot-link pair. In both pairs the sizes in the table already differ,
    // 17,543 against 8,237 and 10,976 against 12,127 bytes.
    EXPECT_FALSE(HotLinkRefusalPicture() == HotLinkReplacementPicture());
}

// A baseline JPEG (SOF0): the decoders every system has read it.
TEST_F(PictureFacts, DefaultCoverIsBaselineJpeg) {
    const Bytes& jpg = DefaultCoverPicture();
    bool sof0 = false;
    // Skips the two-byte start-of-image marker, which has no length field.
    size_t at = 2;
    // Four bytes are needed for a marker and its length. The walk also ends where a segment does
    // not begin with FF, and the test then fails unless SOF0 was already met.
    while (at + 4 <= jpg.size() && jpg[at] == 0xFF) {
        const uint8_t marker = jpg[at + 1];
        if (marker == 0xC0) sof0 = true;
        // C1 is the extended sequential frame and C2 the progressive one.
        EXPECT_FALSE(marker == 0xC2 || marker == 0xC1) << "not baseline";
        // After the start of scan comes compressed data, not a chain of segments with lengths, so
        // the walk has to end here.
        if (marker == 0xDA) break;
        // The big-endian length includes its own two bytes but not the marker's. A first segment
        // of length 16 at offset 2 leads to 2 + 2 + 16 = 20.
        at += 2 + ((jpg[at + 2] << 8) | jpg[at + 3]);
    }
    EXPECT_TRUE(sof0);
    // FF D9 is the end-of-image marker, so the data is neither cut short nor followed by anything
    // else.
    EXPECT_EQ(jpg[jpg.size() - 2], 0xFF);
    EXPECT_EQ(jpg[jpg.size() - 1], 0xD9);
}

}  // namespace
