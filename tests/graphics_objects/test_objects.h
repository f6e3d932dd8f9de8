// Library-family objects the library has no class for (a graphics over a bitmap, a matrix),
// made directly with the flat API for tests.
#pragma once

#include <windows.h>

#include <array>

#include <objidl.h>
#include <gdiplus.h>

#include "graphics/objects/gdiplus_bitmap.h"
#include "graphics/objects/gdiplus_object.h"

namespace testobjects {

namespace gdip = Gdiplus::DllExports;

// A GDI+ graphics drawing on a bitmap of its own.
class TestGraphics : public GdiplusObject {
 public:
  TestGraphics(int width, int height) {
    bitmap_.Create(width, height);
    Gdiplus::GpGraphics* g = nullptr;
    gdip::GdipGetImageGraphicsContext(static_cast<Gdiplus::GpImage*>(bitmap_.GetNativeObject()), &g);
    nativeObject = g;
  }
  ~TestGraphics() override {
    if (nativeObject) gdip::GdipDeleteGraphics(static_cast<Gdiplus::GpGraphics*>(nativeObject));
  }
  TestGraphics(const TestGraphics&) = delete;
  Gdiplus::GpGraphics* Native() const { return static_cast<Gdiplus::GpGraphics*>(nativeObject); }
  GdiplusBitmap& Bitmap() { return bitmap_; }

 private:
  GdiplusBitmap bitmap_;
};

// An identity GDI+ matrix.
class TestMatrix : public GdiplusObject {
 public:
  TestMatrix() {
    Gdiplus::GpMatrix* m = nullptr;
    gdip::GdipCreateMatrix(&m);
    nativeObject = m;
  }
  ~TestMatrix() override {
    if (nativeObject) gdip::GdipDeleteMatrix(static_cast<Gdiplus::GpMatrix*>(nativeObject));
  }
  TestMatrix(const TestMatrix&) = delete;
  // The six elements m11, m12, m21, m22, dx, dy.
  std::array<Gdiplus::REAL, 6> Elements() const {
    std::array<Gdiplus::REAL, 6> m{};
    gdip::GdipGetMatrixElements(static_cast<Gdiplus::GpMatrix*>(nativeObject), m.data());
    return m;
  }
};

}  // namespace testobjects
