// Pictures of the toolkit's picture boxes: image bytes (GIF, JPEG, PNG, BMP) decoded once
// with GDI+ into a bitmap that owns its pixels, drawn scaled or at its own pixel size.
#pragma once

#include <windows.h>

#include "runtime/text/text.h"

namespace tk {

class Picture {
 public:
  Picture() = default;
  ~Picture() { Reset(); }
  Picture(const Picture&) = delete;
  Picture& operator=(const Picture&) = delete;

  // Decodes bytes; bytes that are no picture leave the picture empty (false).
  bool Load(const Bytes& bytes);
  void Reset();
  bool Empty() const { return bitmap_ == nullptr; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  // Draws into dc: scaled to (0, 0, width, height), or at its own size from the top-left.
  void Draw(HDC dc, int width, int height, bool stretch) const;

 private:
  void* bitmap_ = nullptr;  // GpBitmap*, 32bpp premultiplied, its own memory
  int width_ = 0;
  int height_ = 0;
};

// Starts GDI+ once for the toolkit's own use (never shut down: pictures may live to the end).
bool EnsureGdiplus();

}  // namespace tk
