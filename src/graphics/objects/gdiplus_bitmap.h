// GdiplusBitmap: a GDI+ bitmap, with everything an image does, made from a size and pixel
// format, raw pixels, a graphics, a DIB, a GDI bitmap, an icon or a resource.
#pragma once

#include "graphics/objects/gdiplus_image.h"

#include <windows.h>

// The record of a pixel lock (GDI+'s BitmapData layout).
struct BitmapDataRecord {
  uint32_t Width = 0;
  uint32_t Height = 0;
  int32_t Stride = 0;
  int32_t PixelFormat = 0;
  void* Scan0 = nullptr;
  uintptr_t Reserved = 0;
};

inline constexpr int kPixelFormat32bppARGB = 0x26200A;

class GdiplusBitmap : public GdiplusImage {
 public:
  explicit GdiplusBitmap(GraphicsLibrary& library = SecondGraphicsLibrary()) : GdiplusImage(library) {}
  GdiplusBitmap(const GdiplusBitmap&) = default;
  GdiplusBitmap& operator=(const GdiplusBitmap& other);
  ~GdiplusBitmap() override;

  void OnImageSet(void* handle) override { bitmapHandle = handle; }
  bool Dispose() override;
  bool LoadFromFile(const Text& fileName, bool useColorManagement = false) override;
  bool LoadFromBytes(const Bytes& bytes, bool useColorManagement = false) override;

  // Creators: each releases the bitmap held first. The pixels of CreateFromScan0 must stay
  // valid while the bitmap lives.
  bool CreateFromScan0(int width, int height, int stride, int pixelFormat, void* pixels = nullptr);
  bool Create(int width, int height, int pixelFormat = kPixelFormat32bppARGB);
  bool CreateFromGraphics(int width, int height, const GdiplusObject& graphics);
  bool CreateFromGdiDib(const BITMAPINFO* info, void* pixels);
  bool CreateFromHBITMAP(HBITMAP bitmap, HPALETTE palette = nullptr);
  bool CreateFromHICON(HICON icon);
  bool CreateFromResource(HINSTANCE instance, const wchar_t* name);

  // The caller owns the handles these return (0 after a failure).
  HBITMAP GetHBITMAP(uint32_t background = 0);
  HICON GetHICON();
  // The target receives a copy of the area (the target should hold nothing).
  bool CloneArea(const RectF& area, int pixelFormat, GdiplusImage& target);
  bool LockBits(const RectI& area, int flags, int pixelFormat, BitmapDataRecord& data);
  bool UnlockBits(BitmapDataRecord& data);
  uint32_t GetPixel(int x, int y);
  bool SetPixel(int x, int y, uint32_t argb);
  bool SetResolution(float horizontal, float vertical);

  const MemoryStream& BitmapStream() const { return bitmapStream; }
  void* BitmapHandle() const { return bitmapHandle; }

 private:
  bool Created(int status, void* bitmap);

  void* bitmapHandle = nullptr;
  MemoryStream bitmapStream;
};
