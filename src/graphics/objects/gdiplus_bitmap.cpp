/*
 * Creates, loads, copies and edits GDI+ bitmaps through the flat API. Each creator disposes of the
 * bitmap held, makes its GDI+ call and ends in Created, which records the status and hands the
 * handle to SetNativeObject; bitmapHandle follows through the OnImageSet override. The other
 * methods work on bitmapHandle and record an invalid call when it is null. A failed creation
 * therefore leaves the object empty, not with its former bitmap.
 */
#include "graphics/objects/gdiplus_bitmap.h"

#include "graphics/objects/gdiplus_flat.h"
#include "graphics/objects/graphics_seams.h"

namespace {
using Gdiplus::GpBitmap;
GpBitmap* AsBitmap(void* handle) { return static_cast<GpBitmap*>(handle); }
}  // namespace

GdiplusBitmap& GdiplusBitmap::operator=(const GdiplusBitmap& other) {
  // The old bitmap has to go before the base state is overwritten, since Dispose asks that state
  // whether this object is the sole owner.
  if (this != &other) {
    Dispose();
    GdiplusImage::operator=(other);
    bitmapHandle = other.bitmapHandle;
    bitmapStream = other.bitmapStream;
  }
  return *this;
}

// Dispose runs here, while the object is still a GdiplusBitmap and its OnImageSet override still
// applies.
GdiplusBitmap::~GdiplusBitmap() { Dispose(); }

bool GdiplusBitmap::Dispose() {
  // Nothing held gives false without touching the stored status.
  if (!bitmapHandle) return false;
  bool ok = true;
  if (SoleOwner()) ok = Store(GraphicsSeamsTable().DisposeImage(bitmapHandle));
  SetNativeObject(nullptr);
  // GDI+ may read from the stream as long as the image lives, so the stream is released after the
  // image.
  bitmapStream.Release();
  return ok;
}

bool GdiplusBitmap::Created(int status, void* bitmap) {
  // A refused call must not leave a stray pointer to be kept as a handle.
  if (status != 0) bitmap = nullptr;
  bool ok = Store(status);
  SetNativeObject(bitmap);
  return ok;
}

bool GdiplusBitmap::LoadFromFile(const Text& fileName, bool useColorManagement) {
  Dispose();
  // The name stays in a local because wide points into its buffer during the GDI+ call.
  Bytes name = TextToUtf16(fileName);
  const WCHAR* wide = reinterpret_cast<const WCHAR*>(name.data());
  GpBitmap* bitmap = nullptr;
  int status = useColorManagement ? gdip::GdipCreateBitmapFromFileICM(wide, &bitmap)
                                  : gdip::GdipCreateBitmapFromFile(wide, &bitmap);
  return Created(status, bitmap);
}

bool GdiplusBitmap::LoadFromBytes(const Bytes& bytes, bool useColorManagement) {
  Dispose();
  // The stream is a member, not a local, because the bitmap goes on depending on it after this
  // method returns.
  bitmapStream.Create(bytes);
  IStream* stream = bitmapStream.GetStream();
  GpBitmap* bitmap = nullptr;
  // 2 is GDI+'s InvalidParameter, reported when there is no stream to read.
  int status = 2;
  if (stream) {
    status = useColorManagement ? gdip::GdipCreateBitmapFromStreamICM(stream, &bitmap)
                                : gdip::GdipCreateBitmapFromStream(stream, &bitmap);
  }
  return Created(status, bitmap);
}

bool GdiplusBitmap::CreateFromScan0(int width, int height, int stride, int pixelFormat, void* pixels) {
  Dispose();
  GpBitmap* bitmap = nullptr;
  int status = gdip::GdipCreateBitmapFromScan0(width, height, stride, static_cast<Gdiplus::PixelFormat>(pixelFormat),
                                               static_cast<BYTE*>(pixels), &bitmap);
  return Created(status, bitmap);
}

bool GdiplusBitmap::Create(int width, int height, int pixelFormat) {
  // With null pixels and stride 0, GDI+ allocates the pixel memory itself, so no caller's buffer
  // has to outlive the bitmap.
  return CreateFromScan0(width, height, 0, pixelFormat, nullptr);
}

bool GdiplusBitmap::CreateFromGraphics(int width, int height, const GdiplusObject& graphics) {
  Dispose();
  GpBitmap* bitmap = nullptr;
  auto* native = static_cast<Gdiplus::GpGraphics*>(graphics.GetNativeObject());
  int status = native ? gdip::GdipCreateBitmapFromGraphics(width, height, native, &bitmap) : 2;
  return Created(status, bitmap);
}

bool GdiplusBitmap::CreateFromGdiDib(const BITMAPINFO* info, void* pixels) {
  Dispose();
  GpBitmap* bitmap = nullptr;
  int status = info && pixels ? gdip::GdipCreateBitmapFromGdiDib(info, pixels, &bitmap) : 2;
  return Created(status, bitmap);
}

bool GdiplusBitmap::CreateFromHBITMAP(HBITMAP source, HPALETTE palette) {
  Dispose();
  GpBitmap* bitmap = nullptr;
  int status = gdip::GdipCreateBitmapFromHBITMAP(source, palette, &bitmap);
  return Created(status, bitmap);
}

bool GdiplusBitmap::CreateFromHICON(HICON icon) {
  Dispose();
  GpBitmap* bitmap = nullptr;
  int status = gdip::GdipCreateBitmapFromHICON(icon, &bitmap);
  return Created(status, bitmap);
}

bool GdiplusBitmap::CreateFromResource(HINSTANCE instance, const wchar_t* name) {
  Dispose();
  GpBitmap* bitmap = nullptr;
  int status = gdip::GdipCreateBitmapFromResource(instance, name, &bitmap);
  return Created(status, bitmap);
}

HBITMAP GdiplusBitmap::GetHBITMAP(uint32_t background) {
  // The comma expression records the failure, then returns null.
  if (!bitmapHandle) return StoreInvalid(), nullptr;
  HBITMAP result = nullptr;
  if (!Store(gdip::GdipCreateHBITMAPFromBitmap(AsBitmap(bitmapHandle), &result, background))) return nullptr;
  return result;
}

HICON GdiplusBitmap::GetHICON() {
  if (!bitmapHandle) return StoreInvalid(), nullptr;
  HICON result = nullptr;
  if (!Store(gdip::GdipCreateHICONFromBitmap(AsBitmap(bitmapHandle), &result))) return nullptr;
  return result;
}

bool GdiplusBitmap::CloneArea(const RectF& area, int pixelFormat, GdiplusImage& target) {
  GpBitmap* copy = nullptr;
  int status = bitmapHandle ? gdip::GdipCloneBitmapArea(area.x, area.y, area.width, area.height,
                                                        static_cast<Gdiplus::PixelFormat>(pixelFormat),
                                                        AsBitmap(bitmapHandle), &copy)
                            : 2;
  // The status is recorded in this bitmap, not in the target, and after a failure the target is
  // set to null.
  if (status != 0) copy = nullptr;
  bool ok = Store(status);
  target.SetNativeObject(copy);
  return ok;
}

bool GdiplusBitmap::LockBits(const RectI& area, int flags, int pixelFormat, BitmapDataRecord& data) {
  if (!bitmapHandle) return StoreInvalid();
  // The record is passed to GDI+ by a cast, so its size must match: 32 bytes in a 64-bit build
  // (four 4-byte fields and two of 8), 24 in a 32-bit one. The check does not cover field order.
  static_assert(sizeof(BitmapDataRecord) == sizeof(Gdiplus::BitmapData), "BitmapData layout");
  return Store(gdip::GdipBitmapLockBits(AsBitmap(bitmapHandle), reinterpret_cast<const Gdiplus::GpRect*>(&area),
                                        static_cast<UINT>(flags), static_cast<Gdiplus::PixelFormat>(pixelFormat),
                                        reinterpret_cast<Gdiplus::BitmapData*>(&data)));
}

// Needs the record that LockBits filled in, as GDI+ uses it to find and, for a write lock, copy
// back the pixels.
bool GdiplusBitmap::UnlockBits(BitmapDataRecord& data) {
  if (!bitmapHandle) return StoreInvalid();
  return Store(gdip::GdipBitmapUnlockBits(AsBitmap(bitmapHandle), reinterpret_cast<Gdiplus::BitmapData*>(&data)));
}

// 0 is also the value of a fully transparent black pixel, so only the stored status tells a
// failure from that colour.
uint32_t GdiplusBitmap::GetPixel(int x, int y) {
  if (!bitmapHandle) return StoreInvalid(), 0;
  Gdiplus::ARGB colour = 0;
  if (!Store(gdip::GdipBitmapGetPixel(AsBitmap(bitmapHandle), x, y, &colour))) return 0;
  return colour;
}

bool GdiplusBitmap::SetPixel(int x, int y, uint32_t argb) {
  if (!bitmapHandle) return StoreInvalid();
  return Store(gdip::GdipBitmapSetPixel(AsBitmap(bitmapHandle), x, y, argb));
}

bool GdiplusBitmap::SetResolution(float horizontal, float vertical) {
  if (!bitmapHandle) return StoreInvalid();
  return Store(gdip::GdipBitmapSetResolution(AsBitmap(bitmapHandle), horizontal, vertical));
}
