// Hue, saturation and lightness: the colour conversions and GDI_图形::AdjustHsl.
//
// Each intermediate value is a 32-bit real: its expression is worked out in double precision
// and the result stored as a float. The comparisons use the library's tolerance of 1e-7.
// The results depend on these steps, so this unit must be built with SSE arithmetic, never
// x87 excess precision or fast-math.
#include <cmath>
#include <cstring>
#include <limits>

#include "graphics/surface/gdi_surface.h"
#include "graphics/surface/gdi_surface_internal.h"

namespace {
constexpr double kTolerance = 1e-7;

float Clamp(float v, double low, double high) {
  if (v - low < -kTolerance) return static_cast<float>(low);
  if (v - high > kTolerance) return static_cast<float>(high);
  return v;
}

float Channel(float p, float q, float t) {
  if (t < -kTolerance) t = static_cast<float>(static_cast<double>(t) + 1.0);
  if (static_cast<double>(t) - 1.0 > kTolerance) t = static_cast<float>(static_cast<double>(t) - 1.0);
  double dp = p, dq = q, dt = t;
  if (6.0 * dt - 1.0 < -kTolerance) return static_cast<float>(dp + (dq - dp) * 6.0 * dt);
  if (2.0 * dt - 1.0 < -kTolerance) return q;
  if (3.0 * dt - 2.0 < -kTolerance) return static_cast<float>(dp + (dq - dp) * (0.6666666666666666 - dt) * 6.0);
  return p;
}
}  // namespace

HslColor RgbToHsl(const RgbColor& rgb) {
  float r = static_cast<float>(rgb.red / 255.0);
  float g = static_cast<float>(rgb.green / 255.0);
  float b = static_cast<float>(rgb.blue / 255.0);
  float max = r > g ? (r > b ? r : b) : (g > b ? g : b);
  float min = r < g ? (r < b ? r : b) : (g < b ? g : b);
  float d = static_cast<float>(static_cast<double>(max) - min);
  float hue = 0;
  if (max != min) {
    if (max == r && g >= b) {
      hue = static_cast<float>(60.0 * (static_cast<double>(g) - b) / d);
    } else if (max == r) {
      hue = static_cast<float>(60.0 * (static_cast<double>(g) - b) / d + 360.0);
    } else if (max == g) {
      hue = static_cast<float>(60.0 * (static_cast<double>(b) - r) / d + 120.0);
    } else {
      hue = static_cast<float>(60.0 * (static_cast<double>(r) - g) / d + 240.0);
    }
  }
  float lightness = static_cast<float>((static_cast<double>(max) + min) / 2.0);
  float saturation = 0;
  if (std::fabs(static_cast<double>(lightness)) <= kTolerance || max == min) {
    saturation = 0;
  } else if (lightness > kTolerance && lightness - 0.5 <= kTolerance) {
    saturation = static_cast<float>(d / (static_cast<double>(max) + min));
  } else if (lightness - 0.5 > kTolerance) {
    saturation = static_cast<float>(d / (2.0 - (static_cast<double>(max) + min)));
  }
  hue = Clamp(hue, 0.0, 360.0);
  saturation = Clamp(saturation, 0.0, 1.0);
  lightness = Clamp(lightness, 0.0, 1.0);
  float s100 = static_cast<float>(saturation * 100.0);
  float l100 = static_cast<float>(lightness * 100.0);
  return HslColor{SurfaceTrunc(hue), SurfaceTrunc(s100), SurfaceTrunc(l100)};
}

RgbColor HslToRgb(const HslColor& hsl) {
  float h = static_cast<float>(hsl.hue);
  float s = Clamp(static_cast<float>(hsl.saturation / 100.0), 0.0, 1.0);
  float l = Clamp(static_cast<float>(hsl.lightness / 100.0), 0.0, 1.0);
  if (std::fabs(static_cast<double>(s)) <= kTolerance) {
    int32_t v = SurfaceTrunc(static_cast<float>(l * 255.0));
    return RgbColor{v, v, v};
  }
  double dl = l, ds = s;
  float q = l - 0.5 < -kTolerance ? static_cast<float>(dl * (1.0 + ds))
                                  : static_cast<float>(dl + ds - dl * ds);
  float p = static_cast<float>(2.0 * dl - q);
  float turn = static_cast<float>(h / 360.0);
  float tr = static_cast<float>(turn + 0.3333333);
  float tb = static_cast<float>(turn - 0.3333333);
  auto out = [&](float t) { return SurfaceTrunc(static_cast<float>(Channel(p, q, t) * 255.0)); };
  return RgbColor{out(tr), out(turn), out(tb)};
}

namespace {
// The adjusted colour of one 0x00RRGGBB pixel.
uint32_t AdjustOne(uint32_t pixel, float hueDelta, float saturationDelta, float lightnessDelta) {
  HslColor hsl = RgbToHsl(RgbColor{static_cast<int32_t>((pixel >> 16) & 0xFF),
                                   static_cast<int32_t>((pixel >> 8) & 0xFF),
                                   static_cast<int32_t>(pixel & 0xFF)});
  hsl.hue = SurfaceTrunc(static_cast<double>(hsl.hue) + hueDelta);
  hsl.saturation = SurfaceTrunc(static_cast<double>(hsl.saturation) + saturationDelta);
  hsl.lightness = SurfaceTrunc(static_cast<double>(hsl.lightness) + lightnessDelta);
  // The conversion turns each hue fraction by one turn at most, which covers -240 to 600
  // degrees; a hue beyond that is brought back onto the wheel first.
  if (hsl.hue < -240 || hsl.hue > 600) hsl.hue = ((hsl.hue % 360) + 360) % 360;
  RgbColor rgb = HslToRgb(hsl);
  auto byte = [](int32_t v) { return static_cast<uint32_t>(v < 0 ? 0 : v > 255 ? 255 : v); };
  return (byte(rgb.red) << 16) | (byte(rgb.green) << 8) | byte(rgb.blue);
}
}  // namespace

void GDI_图形::AdjustHsl(float hueDelta, float saturationDelta, float lightnessDelta) {
  DibImage image;
  if (!ReadDib(image, true) || image.info.header.biBitCount != 32) return;
  // Pictures repeat colours a lot: a small direct-mapped cache spares most conversions.
  constexpr size_t kSlots = 4096;
  std::vector<uint32_t> keys(kSlots, 0xFFFFFFFFu), values(kSlots, 0);
  uint8_t* p = image.bits.data();
  size_t n = image.bits.size() / 4;
  for (size_t k = 0; k < n; ++k, p += 4) {
    uint32_t pixel = (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[1]) << 8) | p[0];
    size_t slot = (pixel * 2654435761u) >> 20;
    uint32_t result;
    if (keys[slot] == pixel) {
      result = values[slot];
    } else {
      result = AdjustOne(pixel, hueDelta, saturationDelta, lightnessDelta);
      keys[slot] = pixel;
      values[slot] = result;
    }
    p[0] = static_cast<uint8_t>(result & 0xFF);
    p[1] = static_cast<uint8_t>((result >> 8) & 0xFF);
    p[2] = static_cast<uint8_t>((result >> 16) & 0xFF);
  }
  SetDIBits(Mem(), Bmp(), 0, static_cast<UINT>(image.height), image.bits.data(), image.Info(),
            DIB_RGB_COLORS);
}
