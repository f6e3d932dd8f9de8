// Parts of GDI_图形 shared by its units; not for users of the surface.
#pragma once

#include <cstring>

#include "graphics/surface/gdi_surface.h"

// The buffer bitmap as GetDIBits describes it: the information header with room for a colour
// table (or the three colour masks), and the bits when asked for.
struct GDI_图形::DibImage {
  struct {
    BITMAPINFOHEADER header;
    RGBQUAD colours[256];
  } info;
  int32_t height = 0;
  Bytes bits;

  DibImage() { std::memset(&info, 0, sizeof info); }
  BITMAPINFO* Info() { return reinterpret_cast<BITMAPINFO*>(&info); }
  // Colour-table entries a .bmp of this depth carries after its information header.
  uint32_t TableEntries() const {
    if (info.header.biBitCount == 0 || info.header.biBitCount > 8) return 0;
    uint32_t used = info.header.biClrUsed;
    uint32_t most = 1u << info.header.biBitCount;
    return used && used < most ? used : most;
  }
};


// A real truncated toward zero, kept inside the 32-bit range (NaN gives 0).
int32_t SurfaceTrunc(double v);

// The point 50 units from the centre of the box (x, y, w, h) in the direction of an angle in
// degrees: 0 points up, 90 to the left.
POINT SurfaceAnglePoint(int32_t x, int32_t y, int32_t w, int32_t h, int32_t angle);

// The colour (0x00RRGGBB) AdjustHsl gives one pixel, worked out step by step.
uint32_t SurfaceAdjustPixel(uint32_t pixel, float hueDelta, float saturationDelta,
                            float lightnessDelta);

// AdjustHsl's work on 32-bit pixels (blue, green, red, fourth byte) in place.
void SurfaceAdjustPixelBlock(uint8_t* pixels, size_t count, float hueDelta, float saturationDelta,
                             float lightnessDelta);
