// Grey scale and hue/saturation/lightness of a 640 x 480 buffer: the surface's block
// transforms against the same per-pixel work done with GetPixel and SetPixelV.
// Prints one line: surface grey_ms=<median> naive_grey_ms=<median> hsl_ms=<median> naive_hsl_ms=<median>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include "graphics/objects/graphics_library.h"
#include "graphics/surface/gdi_surface.h"

namespace {
// Times each colour transform twice on one shared off-screen surface, once through the surface's
// own method and once through a per-pixel loop on the same device context, then counts the pixels
// where the two results differ. A run paints a picture, keeps a copy of its bytes, and puts that
// copy back before every timed pass, so both ways start from identical input. The whole sequence
// is done for the noise picture and then for the smooth one. Differing pixels are reported but do
// not change the exit code.
constexpr int kWidth = 640, kHeight = 480;

double NowMs() {
  // The counter's frequency is fixed while the system runs, so it is queried once, on the first
  // call.
  static LARGE_INTEGER frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return f;
  }();
  LARGE_INTEGER t;
  QueryPerformanceCounter(&t);
  return 1000.0 * static_cast<double>(t.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// The measured picture: smooth colour gradients over the whole buffer, like the artwork the
// program tints (every pixel a different mix, neighbours close). The noise picture is the
// worst case: neighbouring pixels unrelated, so nothing repeats and no branch is predictable.
void Paint(HDC dc, bool noise) {
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x)
      SetPixelV(dc, x, y,
                noise ? RGB(x * 255 / (kWidth - 1), y * 255 / (kHeight - 1), (x * 7 ^ y * 13) & 0xFF)
                      : RGB(x * 255 / (kWidth - 1), y * 255 / (kHeight - 1), (x + y) * 255 / (kWidth + kHeight)));
}

// Needs at least one value. With an odd count this is the true middle: index 4 of 9 runs, index 1
// of 3.
double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// The transforms work in place, so the original is restored before each pass, outside the timed
// span. On return the surface still holds the last pass's result, which Run reads back for
// comparison.
double Measure(int runs, const Bytes& original, GDI_图形& surface, const std::function<void()>& work) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    surface.SetPixelData(original);
    double start = NowMs();
    work();
    times.push_back(NowMs() - start);
  }
  return Median(times);
}

void NaiveGrey(HDC dc) {
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      COLORREF c = GetPixel(dc, x, y);
      // The channels are promoted to int, so the sum cannot wrap, and the division truncates: 10,
      // 20 and 32 give 62 / 3 = 20.
      int grey = (GetRValue(c) + GetGValue(c) + GetBValue(c)) / 3;
      SetPixelV(dc, x, y, RGB(grey, grey, grey));
    }
}

void NaiveHsl(HDC dc, int hue, int saturation, int lightness) {
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      COLORREF c = GetPixel(dc, x, y);
      HslColor hsl = RgbToHsl(RgbColor{GetRValue(c), GetGValue(c), GetBValue(c)});
      hsl.hue += hue;
      hsl.saturation += saturation;
      hsl.lightness += lightness;
      RgbColor rgb = HslToRgb(hsl);
      SetPixelV(dc, x, y, RGB(rgb.red & 0xFF, rgb.green & 0xFF, rgb.blue & 0xFF));
    }
}

// Counts pixels, not channels: a pixel wrong in all three colour bytes adds one. The fourth byte
// is skipped because a COLORREF carries no alpha. Unequal sizes add one more.
size_t Differences(const Bytes& a, const Bytes& b) {
  size_t n = 0;
  for (size_t i = 0; i + 3 < a.size() && i + 3 < b.size(); i += 4)
    n += a[i] != b[i] || a[i + 1] != b[i + 1] || a[i + 2] != b[i + 2];
  return n + (a.size() != b.size());
}

struct Figures {
  double grey, naiveGrey, hsl, naiveHsl;
  size_t greyDifferences, hslDifferences;
};

Figures Run(GDI_图形& surface, bool noise) {
  HDC dc = surface.GetMemoryDeviceHandle();
  Paint(dc, noise);
  const Bytes original = surface.GetPixelData();
  Figures f{};
  f.grey = Measure(9, original, surface, [&] { surface.ToGrayscale(); });
  // Must be copied before the naive measurement, which overwrites the surface with the original.
  Bytes fastGrey = surface.GetPixelData();
  f.naiveGrey = Measure(3, original, surface, [&] { NaiveGrey(dc); });
  f.greyDifferences = Differences(fastGrey, surface.GetPixelData());
  f.hsl = Measure(9, original, surface, [&] { surface.AdjustHsl(30, 10, -5); });
  Bytes fastHsl = surface.GetPixelData();
  f.naiveHsl = Measure(3, original, surface, [&] { NaiveHsl(dc, 30, 10, -5); });
  f.hslDifferences = Differences(fastHsl, surface.GetPixelData());
  return f;
}
}  // namespace

int main() {
  StartGdiplus(FirstGraphicsLibrary());
  GDI_图形 surface(FirstGraphicsLibrary());
  if (!surface.CreateFromWindowHandleSized(nullptr, kWidth, kHeight)) {
    std::fprintf(stderr, "no surface\n");
    return 1;
  }
  // Differences steps four bytes per pixel, so the buffer must be exactly 640 * 480 * 4 = 1228800
  // bytes, with no other depth or padding.
  if (surface.GetPixelData().size() != static_cast<size_t>(kWidth) * kHeight * 4) {
    std::fprintf(stderr, "buffer is not 32 bits per pixel\n");
    return 1;
  }
  Figures noise = Run(surface, true);
  Figures smooth = Run(surface, false);
  // The noise figures and difference counts go to stderr, which leaves stdout with the single
  // result line.
  std::fprintf(stderr,
               "noise picture (worst case): grey_ms=%.2f naive_grey_ms=%.2f hsl_ms=%.2f naive_hsl_ms=%.2f\n"
               "pixels differing from the per-pixel result: grey %zu, hsl %zu (noise: %zu, %zu)\n",
               noise.grey, noise.naiveGrey, noise.hsl, noise.naiveHsl, smooth.greyDifferences,
               smooth.hslDifferences, noise.greyDifferences, noise.hslDifferences);
  std::fflush(stderr);
  std::printf("surface grey_ms=%.2f naive_grey_ms=%.2f hsl_ms=%.2f naive_hsl_ms=%.2f\n", smooth.grey,
              smooth.naiveGrey, smooth.hsl, smooth.naiveHsl);
  surface.Release();
  return 0;
}
