/*
 * Turns bitmaps drawn in memory into encoded picture files held in byte vectors, using the GDI+
 * flat functions. MakePicture and MakeIndexedBmp start GDI+ first, fill a bitmap, pass it to
 * SaveBitmap for encoding through a memory stream, and then dispose of it. A bitmap that cannot be
 * created or encoded gives an empty vector, so callers see a failure as missing bytes. The fixed
 * GIF, the file writer and the signature checks work on plain bytes and need no GDI+.
 */
#include "helpers/picture_fixtures.h"

#include <windows.h>
#include <objidl.h>
#include <gdiplus.h>

#include <cstdio>
#include <cstring>

#include "graphics/objects/graphics_library.h"

namespace fixtures {

namespace gdip = Gdiplus::DllExports;

// The flag is set before the two start calls and has no lock, so first use belongs on one thread;
// later calls return at once.
void StartGdiplusOnce() {
  static bool started = false;
  if (started) return;
  started = true;
  StartGdiplus(SecondGraphicsLibrary());
  StartGdiplus(FirstGraphicsLibrary());
}

namespace {

// The encoders GDI+ ships, by their published CLSIDs.
CLSID EncoderFor(PictureKind kind) {
  // The PNG encoder is the starting value, which is why the Png case below only breaks.
  const wchar_t* text = L"{557CF406-1A04-11D3-9A73-0000F81EF32E}";
  switch (kind) {
    case PictureKind::Bmp: text = L"{557CF400-1A04-11D3-9A73-0000F81EF32E}"; break;
    case PictureKind::Jpeg: text = L"{557CF401-1A04-11D3-9A73-0000F81EF32E}"; break;
    case PictureKind::Gif: text = L"{557CF402-1A04-11D3-9A73-0000F81EF32E}"; break;
    case PictureKind::Tiff: text = L"{557CF405-1A04-11D3-9A73-0000F81EF32E}"; break;
    case PictureKind::Png: break;
  }
  CLSID clsid = {};
  CLSIDFromString(const_cast<LPOLESTR>(text), &clsid);
  return clsid;
}

// Encodes the bitmap into a growing memory stream and copies the result out. The caller still owns
// the bitmap.
ByteVector SaveBitmap(Gdiplus::GpBitmap* bitmap, PictureKind kind) {
  ByteVector out;
  IStream* stream = nullptr;
  // TRUE ties the memory block to the stream: the last Release frees it, so the bytes must be
  // copied before that.
  if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, &stream))) return out;
  CLSID clsid = EncoderFor(kind);
  if (gdip::GdipSaveImageToStream(bitmap, stream, &clsid, nullptr) == Gdiplus::Ok) {
    HGLOBAL memory = nullptr;
    STATSTG stat = {};
    // The length comes from the stream because the memory block behind it can be larger than the
    // data written.
    stream->Stat(&stat, STATFLAG_NONAME);
    if (SUCCEEDED(GetHGlobalFromStream(stream, &memory))) {
      auto* p = static_cast<uint8_t*>(GlobalLock(memory));
      out.assign(p, p + stat.cbSize.QuadPart);
      GlobalUnlock(memory);
    }
  }
  stream->Release();
  return out;
}

ByteVector MakeIndexed(int width, int height, PictureKind kind, bool grey) {
  Gdiplus::GpBitmap* bitmap = nullptr;
  if (gdip::GdipCreateBitmapFromScan0(width, height, 0, PixelFormat8bppIndexed, nullptr, &bitmap) != Gdiplus::Ok)
    return {};
  // A ColorPalette is two 4-byte fields followed by its entries, so 256 colours need 8 + 4 * 256 =
  // 1032 bytes.
  std::vector<uint8_t> block(8 + 4 * 256, 0);
  auto* palette = reinterpret_cast<Gdiplus::ColorPalette*>(block.data());
  palette->Flags = 0;
  palette->Count = 256;
  for (int i = 0; i < 256; ++i) {
    // Grey level i is repeated in all three channels under full alpha: i = 128 gives 0xFF808080.
    uint32_t argb = grey ? (0xFF000000u | (i << 16) | (i << 8) | i) : 0xFF000000u;
    if (!grey) argb = i == 1 ? 0xFFFF0000u : i == 2 ? 0xFF0000FFu : 0xFF000000u;
    palette->Entries[i] = argb;
  }
  gdip::GdipSetImagePalette(bitmap, palette);
  Gdiplus::GpRect area(0, 0, width, height);
  Gdiplus::BitmapData data = {};
  if (gdip::GdipBitmapLockBits(bitmap, &area, Gdiplus::ImageLockModeWrite, PixelFormat8bppIndexed, &data) ==
      Gdiplus::Ok) {
    for (int y = 0; y < height; ++y) {
      // Rows are Stride bytes apart, which can exceed the width because of padding.
      auto* row = static_cast<uint8_t*>(data.Scan0) + y * data.Stride;
      // Each byte is a palette index. The grey picture is a diagonal ramp that wraps at 256: x =
      // 200, y = 100 gives 300 & 0xFF = 44. Otherwise index 1 (red) fills the left and 2 (blue)
      // the right.
      for (int x = 0; x < width; ++x) row[x] = grey ? static_cast<uint8_t>((x + y) & 0xFF) : (x < width / 2 ? 1 : 2);
    }
    gdip::GdipBitmapUnlockBits(bitmap, &data);
  }
  ByteVector out = SaveBitmap(bitmap, kind);
  gdip::GdipDisposeImage(bitmap);
  return out;
}

}  // namespace

ByteVector MakePicture(PictureKind kind, int width, int height) {
  StartGdiplusOnce();
  if (kind == PictureKind::Gif) return MakeIndexed(width, height, kind, false);
  Gdiplus::GpBitmap* bitmap = nullptr;
  if (gdip::GdipCreateBitmapFromScan0(width, height, 0, PixelFormat32bppARGB, nullptr, &bitmap) != Gdiplus::Ok)
    return {};
  // The division rounds down, so with an odd width the blue side is wider: width 5 gives two red
  // columns and three blue.
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) gdip::GdipBitmapSetPixel(bitmap, x, y, x < width / 2 ? 0xFFFF0000 : 0xFF0000FF);
  ByteVector out = SaveBitmap(bitmap, kind);
  gdip::GdipDisposeImage(bitmap);
  return out;
}

ByteVector MakeIndexedBmp(int width, int height) {
  StartGdiplusOnce();
  return MakeIndexed(width, height, PictureKind::Bmp, true);
}

ByteVector AnimatedGif3Frames() {
  // GIF89a, 4 x 4, two-colour table, looping, three frames with graphic-control delays 10, 20, 30.
  static const uint8_t kGif[] = {0x47,0x49,0x46,0x38,0x39,0x61,0x04,0x00,0x04,0x00,0x80,0x00,0x00,0xFF,0x00,0x00,0x00,0x00,0xFF,0x21,0xFF,0x0B,0x4E,0x45,0x54,0x53,0x43,0x41,0x50,0x45,0x32,0x2E,0x30,0x03,0x01,0x00,0x00,0x00,0x21,0xF9,0x04,0x00,0x0A,0x00,0x00,0x00,0x2C,0x00,0x00,0x00,0x00,0x04,0x00,0x04,0x00,0x00,0x02,0x0D,0x04,0x43,0x30,0x04,0x43,0x30,0x04,0x43,0x30,0x04,0x43,0x30,0x05,0x00,0x21,0xF9,0x04,0x00,0x14,0x00,0x00,0x00,0x2C,0x00,0x00,0x00,0x00,0x04,0x00,0x04,0x00,0x00,0x02,0x0D,0x0C,0xC1,0x10,0x0C,0xC1,0x10,0x0C,0xC1,0x10,0x0C,0xC1,0x10,0x05,0x00,0x21,0xF9,0x04,0x00,0x1E,0x00,0x00,0x00,0x2C,0x00,0x00,0x00,0x00,0x04,0x00,0x04,0x00,0x00,0x02,0x0D,0x04,0x43,0x30,0x04,0x43,0x30,0x04,0x43,0x30,0x04,0x43,0x30,0x05,0x00,0x3B};
  return ByteVector(kGif, kGif + sizeof kGif);
}

bool WriteFileBytes(const std::string& path, const ByteVector& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  // An empty vector skips fwrite and leaves n at 0, so it creates an empty file and counts as
  // success.
  size_t n = bytes.empty() ? 0 : std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
  return n == bytes.size();
}

bool LooksLikeJpeg(const ByteVector& b) { return b.size() > 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF; }

bool LooksLikePng(const ByteVector& b) {
  static const uint8_t sig[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  // The size test comes first so that memcmp never reads past the end. Only the opening bytes are
  // compared, so a picture cut short later still passes.
  return b.size() > 8 && std::memcmp(b.data(), sig, 8) == 0;
}

}  // namespace fixtures
