/*
 * Turns image bytes into a GDI+ bitmap with pixels of its own and paints that bitmap into a device
 * context. Load empties the picture first, then clones the last decoded bitmap if the bytes are
 * the same, or else decodes them through a memory stream and redraws the result into a new bitmap.
 * A failure at any step before that bitmap is stored leaves the picture empty, and Draw then does
 * nothing. The one-entry cache is shared by all pictures and guarded by its mutex.
 */
#include "runtime/toolkit/picture.h"

#include <objidl.h>
#include <gdiplus.h>

#include <mutex>

namespace tk {

namespace gp = Gdiplus::DllExports;

namespace {
constexpr int kMaxSide = 16384;  // a bigger picture is a broken or hostile file

struct StreamRelease {
  IStream* stream = nullptr;
  ~StreamRelease() {
    if (stream) stream->Release();
  }
};
}  // namespace

bool EnsureGdiplus() {
  // The outcome of the single start is kept: if it fails, later calls return false without trying
  // again.
  static std::once_flag once;
  static bool started = false;
  std::call_once(once, [] {
    Gdiplus::GdiplusStartupInput input;
    ULONG_PTR token = 0;
    started = Gdiplus::GdiplusStartup(&token, &input, nullptr) == Gdiplus::Ok;
  });
  return started;
}

void Picture::Reset() {
  if (bitmap_) {
    gp::GdipDisposeImage(static_cast<Gdiplus::GpImage*>(bitmap_));
    bitmap_ = nullptr;
  }
  width_ = height_ = 0;
}

namespace {
// The last picture decoded, kept as a copy: the same picture (a default cover) is often set
// on many boxes in a row, and decoding it again each time is most of a tile write.
struct DecodeCache {
  std::mutex mutex;
  Bytes bytes;
  Gdiplus::GpBitmap* bitmap = nullptr;
  int width = 0, height = 0;
};
DecodeCache& LastDecoded() {
  static DecodeCache cache;
  return cache;
}
}  // namespace

bool Picture::Load(const Bytes& bytes) {
  Reset();
  if (bytes.empty() || !EnsureGdiplus()) return false;
  DecodeCache& cache = LastDecoded();
  {
    std::lock_guard<std::mutex> lock(cache.mutex);
    if (cache.bitmap && cache.bytes == bytes) {
      // A clone, so that this picture and the cache each dispose of a bitmap of their own. If
      // cloning fails, the bytes are decoded below.
      Gdiplus::GpImage* copy = nullptr;
      if (gp::GdipCloneImage(cache.bitmap, &copy) == Gdiplus::Ok && copy) {
        bitmap_ = copy;
        width_ = cache.width;
        height_ = cache.height;
        return true;
      }
    }
  }

  // CreateStreamOnHGlobal needs movable memory. Passing TRUE hands the block to the stream, so it
  // is freed by hand only until that call succeeds.
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
  if (!memory) return false;
  void* p = GlobalLock(memory);
  if (!p) {
    GlobalFree(memory);
    return false;
  }
  memcpy(p, bytes.data(), bytes.size());
  GlobalUnlock(memory);
  StreamRelease stream;
  if (FAILED(CreateStreamOnHGlobal(memory, TRUE, &stream.stream))) {
    GlobalFree(memory);
    return false;
  }

  Gdiplus::GpBitmap* decoded = nullptr;
  if (gp::GdipCreateBitmapFromStream(stream.stream, &decoded) != Gdiplus::Ok || !decoded) return false;
  UINT w = 0, h = 0;
  gp::GdipGetImageWidth(decoded, &w);
  gp::GdipGetImageHeight(decoded, &h);
  // Checked before the second bitmap is made: at the limit its pixels alone take 16384 x 16384 x 4
  // bytes, 1 GiB.
  if (w == 0 || h == 0 || w > kMaxSide || h > kMaxSide) {
    gp::GdipDisposeImage(decoded);
    return false;
  }

  // Copy into a bitmap with its own pixels: the decoded one reads from the stream for life.
  Gdiplus::GpBitmap* own = nullptr;
  if (gp::GdipCreateBitmapFromScan0(static_cast<INT>(w), static_cast<INT>(h), 0, PixelFormat32bppPARGB, nullptr,
                                    &own) != Gdiplus::Ok ||
      !own) {
    gp::GdipDisposeImage(decoded);
    return false;
  }
  Gdiplus::GpGraphics* g = nullptr;
  bool ok = gp::GdipGetImageGraphicsContext(own, &g) == Gdiplus::Ok && g;
  if (ok) {
    // Starts fully transparent, so see-through parts of the picture stay see-through.
    gp::GdipGraphicsClear(g, 0x00000000);
    ok = gp::GdipDrawImageRectI(g, decoded, 0, 0, static_cast<INT>(w), static_cast<INT>(h)) == Gdiplus::Ok;
    gp::GdipDeleteGraphics(g);
  }
  // The decoded bitmap must go before the stream it reads from, which is released on return.
  gp::GdipDisposeImage(decoded);
  if (!ok) {
    gp::GdipDisposeImage(own);
    return false;
  }
  bitmap_ = own;
  width_ = static_cast<int>(w);
  height_ = static_cast<int>(h);
  Gdiplus::GpImage* keep = nullptr;
  std::lock_guard<std::mutex> lock(cache.mutex);
  // Bitmap, bytes and size change together under the lock, so a byte match always means the right
  // bitmap. A failed clone leaves the old entry in place, and the load still succeeds.
  if (gp::GdipCloneImage(own, &keep) == Gdiplus::Ok && keep) {
    if (cache.bitmap) gp::GdipDisposeImage(cache.bitmap);
    cache.bitmap = static_cast<Gdiplus::GpBitmap*>(keep);
    cache.bytes = bytes;
    cache.width = width_;
    cache.height = height_;
  }
  return true;
}

void Picture::Draw(HDC dc, int width, int height, bool stretch) const {
  if (!bitmap_ || !dc || width <= 0 || height <= 0) return;
  Gdiplus::GpGraphics* g = nullptr;
  if (gp::GdipCreateFromHDC(dc, &g) != Gdiplus::Ok || !g) return;
  gp::GdipSetInterpolationMode(g, Gdiplus::InterpolationModeHighQualityBicubic);
  gp::GdipSetPixelOffsetMode(g, Gdiplus::PixelOffsetModeHalf);
  auto* image = static_cast<Gdiplus::GpImage*>(bitmap_);
  if (stretch) {
    // Mirrored edges, so scaling never blends the picture's border with transparency.
    Gdiplus::GpImageAttributes* attributes = nullptr;
    gp::GdipCreateImageAttributes(&attributes);
    if (attributes) gp::GdipSetImageAttributesWrapMode(attributes, Gdiplus::WrapModeTileFlipXY, 0, FALSE);
    gp::GdipDrawImageRectRectI(g, image, 0, 0, width, height, 0, 0, width_, height_, Gdiplus::UnitPixel, attributes,
                               nullptr, nullptr);
    if (attributes) gp::GdipDisposeImageAttributes(attributes);
  } else {
    // Giving the size in pixels keeps the resolution stored in the image from scaling it.
    gp::GdipDrawImageRectI(g, image, 0, 0, width_, height_);
  }
  gp::GdipDeleteGraphics(g);
}

}  // namespace tk
