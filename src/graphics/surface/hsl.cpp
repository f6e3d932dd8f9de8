// Hue, saturation and lightness: the colour conversions and GDI_图形::AdjustHsl.
//
// Each intermediate value is a 32-bit real: its expression is worked out in double precision
// and the result stored as a float. The comparisons use the library's tolerance of 1e-7.
// The results depend on these steps, so this unit must be built with SSE arithmetic, never
// x87 excess precision or fast-math.
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

#include "graphics/surface/gdi_surface.h"
#include "graphics/surface/gdi_surface_internal.h"

namespace {
constexpr double kTolerance = 1e-7;

float Clamp(float v, double low, double high) {
  if (v - low < -kTolerance) return static_cast<float>(low);
  if (v - high > kTolerance) return static_cast<float>(high);
  return v;
}

// How one channel comes from p and q: its hue fraction t (turned into 0 to 1) and which of
// the four pieces of the conversion applies to it.
struct ChannelRule {
  float t;
  uint8_t piece;
};

ChannelRule RuleOf(float t) {
  if (t < -kTolerance) t = static_cast<float>(static_cast<double>(t) + 1.0);
  if (static_cast<double>(t) - 1.0 > kTolerance) t = static_cast<float>(static_cast<double>(t) - 1.0);
  double dt = t;
  uint8_t piece = 6.0 * dt - 1.0 < -kTolerance   ? 0
                  : 2.0 * dt - 1.0 < -kTolerance ? 1
                  : 3.0 * dt - 2.0 < -kTolerance ? 2
                                                 : 3;
  return ChannelRule{t, piece};
}

float ChannelValue(const ChannelRule& rule, float p, float q) {
  double dp = p, dq = q, dt = rule.t;
  switch (rule.piece) {
    case 0: return static_cast<float>(dp + (dq - dp) * 6.0 * dt);
    case 1: return q;
    case 2: return static_cast<float>(dp + (dq - dp) * (0.6666666666666666 - dt) * 6.0);
    default: return p;
  }
}

struct HueRules {
  ChannelRule red, green, blue;
};

HueRules RulesOf(int32_t hue) {
  float h = static_cast<float>(hue);
  float turn = static_cast<float>(h / 360.0);
  float tr = static_cast<float>(turn + 0.3333333);
  float tb = static_cast<float>(turn - 0.3333333);
  return HueRules{RuleOf(tr), RuleOf(turn), RuleOf(tb)};
}

// What saturation and lightness make of the colour: a grey, or the p and q of the conversion.
struct Shade {
  bool grey;
  int32_t greyValue;
  float p, q;
};

Shade ShadeOf(int32_t saturation, int32_t lightness) {
  float s = Clamp(static_cast<float>(saturation / 100.0), 0.0, 1.0);
  float l = Clamp(static_cast<float>(lightness / 100.0), 0.0, 1.0);
  if (std::fabs(static_cast<double>(s)) <= kTolerance) {
    return Shade{true, SurfaceTrunc(static_cast<float>(l * 255.0)), 0, 0};
  }
  double dl = l, ds = s;
  float q = l - 0.5 < -kTolerance ? static_cast<float>(dl * (1.0 + ds))
                                  : static_cast<float>(dl + ds - dl * ds);
  float p = static_cast<float>(2.0 * dl - q);
  return Shade{false, 0, p, q};
}

RgbColor Compose(const Shade& shade, const HueRules& rules) {
  if (shade.grey) return RgbColor{shade.greyValue, shade.greyValue, shade.greyValue};
  auto out = [&](const ChannelRule& rule) {
    return SurfaceTrunc(static_cast<float>(ChannelValue(rule, shade.p, shade.q) * 255.0));
  };
  return RgbColor{out(rules.red), out(rules.green), out(rules.blue)};
}
}  // namespace

namespace {
// The three channels as the conversion stores them: i / 255 as a 32-bit real.
struct UnitTable {
  float value[256];
  UnitTable() {
    for (int i = 0; i < 256; ++i) value[i] = static_cast<float>(i / 255.0);
  }
};
const UnitTable kUnit;

float UnitOf(int32_t channel) {
  return channel >= 0 && channel <= 255 ? kUnit.value[channel] : static_cast<float>(channel / 255.0);
}

// Hue in whole degrees from the three stored channels.
int32_t HueOf(float r, float g, float b, float max, float min) {
  float hue = 0;
  if (max != min) {
    float d = static_cast<float>(static_cast<double>(max) - min);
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
  return SurfaceTrunc(Clamp(hue, 0.0, 360.0));
}

// Saturation and lightness in whole percent: they depend on the largest and smallest channel only.
void SaturationLightnessOf(float max, float min, int32_t& saturationOut, int32_t& lightnessOut) {
  float d = static_cast<float>(static_cast<double>(max) - min);
  float lightness = static_cast<float>((static_cast<double>(max) + min) / 2.0);
  float saturation = 0;
  if (std::fabs(static_cast<double>(lightness)) <= kTolerance || max == min) {
    saturation = 0;
  } else if (lightness > kTolerance && lightness - 0.5 <= kTolerance) {
    saturation = static_cast<float>(d / (static_cast<double>(max) + min));
  } else if (lightness - 0.5 > kTolerance) {
    saturation = static_cast<float>(d / (2.0 - (static_cast<double>(max) + min)));
  }
  saturation = Clamp(saturation, 0.0, 1.0);
  lightness = Clamp(lightness, 0.0, 1.0);
  saturationOut = SurfaceTrunc(static_cast<float>(saturation * 100.0));
  lightnessOut = SurfaceTrunc(static_cast<float>(lightness * 100.0));
}

// Saturation and lightness of every (largest, smallest) channel pair, built once.
struct SaturationLightnessTable {
  uint8_t saturation[256][256];
  uint8_t lightness[256][256];
  SaturationLightnessTable() {
    std::memset(saturation, 0, sizeof saturation);
    std::memset(lightness, 0, sizeof lightness);
    for (int max = 0; max < 256; ++max)
      for (int min = 0; min <= max; ++min) {
        int32_t s, l;
        SaturationLightnessOf(kUnit.value[max], kUnit.value[min], s, l);
        saturation[max][min] = static_cast<uint8_t>(s);
        lightness[max][min] = static_cast<uint8_t>(l);
      }
  }
};
const SaturationLightnessTable& SaturationLightness() {
  static const SaturationLightnessTable* table = new SaturationLightnessTable();
  return *table;
}
}  // namespace

HslColor RgbToHsl(const RgbColor& rgb) {
  float r = UnitOf(rgb.red), g = UnitOf(rgb.green), b = UnitOf(rgb.blue);
  float max = r > g ? (r > b ? r : b) : (g > b ? g : b);
  float min = r < g ? (r < b ? r : b) : (g < b ? g : b);
  HslColor hsl;
  hsl.hue = HueOf(r, g, b, max, min);
  SaturationLightnessOf(max, min, hsl.saturation, hsl.lightness);
  return hsl;
}

RgbColor HslToRgb(const HslColor& hsl) {
  return Compose(ShadeOf(hsl.saturation, hsl.lightness), RulesOf(hsl.hue));
}

namespace {
// The pieces of HslToRgb for every whole hue from -240 to 600 degrees and every saturation
// and lightness from 0 to 100 (values beyond those two ranges act as their ends), built once.
struct ConversionTables {
  static constexpr int kLowestHue = -240, kHighestHue = 600;
  HueRules hue[kHighestHue - kLowestHue + 1];
  Shade shade[101][101];
  ConversionTables() {
    for (int h = kLowestHue; h <= kHighestHue; ++h) hue[h - kLowestHue] = RulesOf(h);
    for (int s = 0; s <= 100; ++s)
      for (int l = 0; l <= 100; ++l) shade[s][l] = ShadeOf(s, l);
  }
};
const ConversionTables& Tables() {
  static const ConversionTables* tables = new ConversionTables();
  return *tables;
}
int32_t Percent(int32_t v) { return v < 0 ? 0 : v > 100 ? 100 : v; }
}  // namespace

namespace {
HslColor Shifted(HslColor hsl, float hueDelta, float saturationDelta, float lightnessDelta) {
  hsl.hue = SurfaceTrunc(static_cast<double>(hsl.hue) + hueDelta);
  hsl.saturation = SurfaceTrunc(static_cast<double>(hsl.saturation) + saturationDelta);
  hsl.lightness = SurfaceTrunc(static_cast<double>(hsl.lightness) + lightnessDelta);
  // The conversion turns each hue fraction by one turn at most, which covers -240 to 600
  // degrees; a hue beyond that is brought back onto the wheel first.
  if (hsl.hue < -240 || hsl.hue > 600) hsl.hue = ((hsl.hue % 360) + 360) % 360;
  return hsl;
}

uint8_t Byte(int32_t v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); }

// Everything of the conversion that depends on a pixel's saturation and lightness alone, or
// on its hue alone, worked out once per call; the pixel loop then only combines them.
struct AdjustPlan {
  struct ShadePart {
    double p, q, spread;  // spread: q - p, as the conversion forms it
    uint8_t pByte, qByte, grey, greyByte;
  };
  struct HuePart {
    double t[3];  // red, green, blue
    uint8_t piece[3];
  };
  ShadePart shade[101][101];  // by saturation and lightness before the deltas
  HuePart hue[361];           // by hue before the deltas

  AdjustPlan(float hueDelta, float saturationDelta, float lightnessDelta) {
    const ConversionTables& tables = Tables();
    for (int s = 0; s <= 100; ++s)
      for (int l = 0; l <= 100; ++l) {
        HslColor shifted = Shifted(HslColor{0, s, l}, 0, saturationDelta, lightnessDelta);
        const Shade& shadeOf = tables.shade[Percent(shifted.saturation)][Percent(shifted.lightness)];
        ShadePart& part = shade[s][l];
        part.p = shadeOf.p;
        part.q = shadeOf.q;
        part.spread = part.q - part.p;
        part.pByte = Byte(SurfaceTrunc(static_cast<float>(shadeOf.p * 255.0)));
        part.qByte = Byte(SurfaceTrunc(static_cast<float>(shadeOf.q * 255.0)));
        part.grey = shadeOf.grey;
        part.greyByte = Byte(shadeOf.greyValue);
      }
    for (int h = 0; h <= 360; ++h) {
      HslColor shifted = Shifted(HslColor{h, 0, 0}, hueDelta, 0, 0);
      const HueRules& rules = tables.hue[shifted.hue - ConversionTables::kLowestHue];
      const ChannelRule* channel[3] = {&rules.red, &rules.green, &rules.blue};
      for (int c = 0; c < 3; ++c) {
        hue[h].t[c] = channel[c]->t;
        hue[h].piece[c] = channel[c]->piece;
      }
    }
  }

  // One channel as Compose gives it.
  static uint8_t Channel(const ShadePart& shade, const HuePart& hue, int c) {
    double t = hue.t[c];
    switch (hue.piece[c]) {
      case 0: return Byte(static_cast<int32_t>(static_cast<float>(
                  static_cast<float>(shade.p + shade.spread * 6.0 * t) * 255.0)));
      case 1: return shade.qByte;
      case 2: return Byte(static_cast<int32_t>(static_cast<float>(
                  static_cast<float>(shade.p + shade.spread * (0.6666666666666666 - t) * 6.0) * 255.0)));
      default: return shade.pByte;
    }
  }
};

// AdjustHsl of 32-bit pixels (blue, green, red, fourth byte) in place.
// The whole-degree hue of 32-bit pixels, for a pass that does nothing else: without branches
// on the colour, the divisions of neighbouring pixels overlap.
void PixelHues(const uint8_t* p, size_t n, uint16_t* hues) {
  static const int8_t kFirst[4] = {1, 1, 2, 0}, kSecond[4] = {2, 2, 0, 1};
  static const double kOffset[4] = {0.0, 360.0, 120.0, 240.0};
  for (size_t k = 0; k < n; ++k, p += 4) {
    int blue = p[0], green = p[1], red = p[2];
    int maxByte = red > green ? (red > blue ? red : blue) : (green > blue ? green : blue);
    int minByte = red < green ? (red < blue ? red : blue) : (green < blue ? green : blue);
    const float ch[3] = {kUnit.value[red], kUnit.value[green], kUnit.value[blue]};
    int which = maxByte == red ? (green >= blue ? 0 : 1) : (maxByte == green ? 2 : 3);
    // A grey divides by 1 instead of 0; its numerator is 0 and its hue 0 (case 0).
    float d = static_cast<float>(static_cast<double>(kUnit.value[maxByte]) - kUnit.value[minByte]);
    d = maxByte == minByte ? 1.0f : d;
    float hue = static_cast<float>(60.0 * (static_cast<double>(ch[kFirst[which]]) - ch[kSecond[which]]) / d +
                                   kOffset[which]);
    hue = hue < 0.0f ? 0.0f : hue;  // the clamps within 1e-7 can only meet rounding here
    hue = hue > 360.0f ? 360.0f : hue;
    hues[k] = static_cast<uint16_t>(static_cast<int>(hue));
  }
}

void AdjustPixels(uint8_t* p, size_t n, const AdjustPlan& plan,
                  const SaturationLightnessTable& saturationLightness) {
  constexpr size_t kChunk = 1024;
  uint16_t hues[kChunk];
  uint32_t lastColour = 0xFFFFFFFFu, lastResult = 0;
  for (size_t start = 0; start < n; start += kChunk) {
    size_t count = n - start < kChunk ? n - start : kChunk;
    PixelHues(p, count, hues);
    for (size_t k = 0; k < count; ++k, p += 4) {
      int blue = p[0], green = p[1], red = p[2];
      uint32_t colour = static_cast<uint32_t>(red) << 16 | static_cast<uint32_t>(green) << 8 | blue;
      if (colour == lastColour) {  // neighbouring pixels often have the same colour
        p[0] = static_cast<uint8_t>(lastResult);
        p[1] = static_cast<uint8_t>(lastResult >> 8);
        p[2] = static_cast<uint8_t>(lastResult >> 16);
        continue;
      }
      lastColour = colour;
      int maxByte = red > green ? (red > blue ? red : blue) : (green > blue ? green : blue);
      int minByte = red < green ? (red < blue ? red : blue) : (green < blue ? green : blue);
      const AdjustPlan::ShadePart& shade =
          plan.shade[saturationLightness.saturation[maxByte][minByte]][saturationLightness.lightness[maxByte][minByte]];
      if (shade.grey) {
        p[0] = p[1] = p[2] = shade.greyByte;
      } else {
        const AdjustPlan::HuePart& hue = plan.hue[hues[k]];
        p[2] = AdjustPlan::Channel(shade, hue, 0);
        p[1] = AdjustPlan::Channel(shade, hue, 1);
        p[0] = AdjustPlan::Channel(shade, hue, 2);
      }
      lastResult = static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[0];
    }
  }
}
}  // namespace

uint32_t SurfaceAdjustPixel(uint32_t pixel, float hueDelta, float saturationDelta,
                            float lightnessDelta) {
  HslColor hsl = RgbToHsl(RgbColor{static_cast<int32_t>((pixel >> 16) & 0xFF),
                                   static_cast<int32_t>((pixel >> 8) & 0xFF),
                                   static_cast<int32_t>(pixel & 0xFF)});
  RgbColor rgb = HslToRgb(Shifted(hsl, hueDelta, saturationDelta, lightnessDelta));
  return static_cast<uint32_t>(Byte(rgb.red)) << 16 | static_cast<uint32_t>(Byte(rgb.green)) << 8 |
         Byte(rgb.blue);
}

void SurfaceAdjustPixelBlock(uint8_t* pixels, size_t count, float hueDelta,
                             float saturationDelta, float lightnessDelta) {
  auto plan = std::make_unique<AdjustPlan>(hueDelta, saturationDelta, lightnessDelta);
  AdjustPixels(pixels, count, *plan, SaturationLightness());
}

void GDI_图形::AdjustHsl(float hueDelta, float saturationDelta, float lightnessDelta) {
  DibImage image;
  if (!ReadDib(image, true) || image.info.header.biBitCount != 32) return;
  SurfaceAdjustPixelBlock(image.bits.data(), image.bits.size() / 4, hueDelta, saturationDelta,
                          lightnessDelta);
  SetDIBits(Mem(), Bmp(), 0, static_cast<UINT>(image.height), image.bits.data(), image.Info(),
            DIB_RGB_COLORS);
}
