// The comic reader's page turn against the sample site on loopback, under Wine: the whole
// turn (fetch, JPEG re-encode, page file write, the view showing it) beside fetching the same
// picture alone and encoding it alone. Prints, each the median of 20 runs:
//   reader page_ms=<ms>
//   reader fetch_ms=<ms>
//   reader encode_ms=<ms>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

#include "app/comic_reader.h"
#include "app/globals.h"
#include "app/http_request.h"
#include "app/settings.h"
#include "app/windows/all_windows.h"
#include "app/windows/busy_strip.h"
#include "app/windows/reader_window.h"
#include "assets/assets.h"
#include "graphics/objects/graphics_library.h"
#include "helpers/sample_site.h"
#include "runtime/file/file.h"
#include "runtime/toolkit/toolkit.h"
#include "skin/skin.h"

namespace {

constexpr int kRuns = 20;

double NowMs() {
  static LARGE_INTEGER frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return f;
  }();
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return 1000.0 * static_cast<double>(now.QuadPart) / static_cast<double>(frequency.QuadPart);
}

bool PumpUntil(const std::function<bool()>& cond, int timeoutMs = 30000) {
  DWORD start = GetTickCount();
  for (;;) {
    tk::ProcessPendingEvents();
    if (cond()) return true;
    if (static_cast<int>(GetTickCount() - start) > timeoutMs) return false;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 1, QS_ALLINPUT);
  }
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : (v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2);
}

bool StripGone() { return !tk::IsWindowLoaded(BusyStrip::kId); }

}  // namespace

int main() {
  StartGdiplus(SecondGraphicsLibrary());
  StartGdiplus(FirstGraphicsLibrary());
  RegisterAppWindows();
  // What the start-up window sets before it skins anything: every frame, the page turn's busy
  // strip too, is painted over this picture.
  SetSkinBackgroundPicture(StartupBackgroundPicture());
  SampleSite site;
  if (!site.Start(300000)) {
    std::fprintf(stderr, "reader: the sample site's ports could not be bound\n");
    return 1;
  }
  ComicSiteRoot = SampleSite::Root(SampleSite::kComic);
  g_imageHostPrefix = SampleSite::Root(SampleSite::kImageHost) + "/pic/";
  // Volume 2 of the first comic: eight pages of 240 x 320.
  g_volumeUrl = ComicSiteRoot + "/comic/991001/vol-2/";
  g_volumeTitle = "bench";
  g_volumeNumber = "02";
  tk::LoadWindow(ReaderWindow::kId);
  if (!PumpUntil([] { return tk::IsWindowLoaded(ReaderWindow::kId) && StripGone(); }) || g_pageCount < 2) {
    std::fprintf(stderr, "reader: the volume did not open\n");
    return 1;
  }

  std::vector<double> turns, fetches, encodes, calls;
  for (int i = 0; i < kRuns + 1; ++i) {
    int page = 1 + (i % g_pageCount);
    double t0 = NowMs();
    ShowReaderPage(page);
    if (i > 0) calls.push_back(NowMs() - t0);
    if (!PumpUntil(StripGone)) {
      std::fprintf(stderr, "reader: page %d was not shown\n", page);
      return 1;
    }
    if (i > 0) turns.push_back(NowMs() - t0);  // the first turn warms the caches up
  }
  Text address = ReaderPageAddress(g_pageNames[1]);
  Bytes picture;
  for (int i = 0; i < kRuns; ++i) {
    double t0 = NowMs();
    picture = HttpRequest(address);
    fetches.push_back(NowMs() - t0);
  }
  for (int i = 0; i < kRuns; ++i) {
    double t0 = NowMs();
    Bytes jpeg = EncodePageAsJpeg(picture);
    encodes.push_back(NowMs() - t0);
    if (jpeg.empty()) {
      std::fprintf(stderr, "reader: the page did not encode\n");
      return 1;
    }
  }
  if (getenv("READER_BENCH_DETAIL")) {
    std::vector<double> strips, writes;
    Bytes jpeg = EncodePageAsJpeg(picture);
    for (int i = 0; i < kRuns; ++i) {
      double t0 = NowMs();
      tk::LoadWindow(BusyStrip::kId, ReaderWindow::kId, false);
      tk::DestroyWindow(BusyStrip::kId);
      strips.push_back(NowMs() - t0);
      t0 = NowMs();
      WriteFileBytes(ReaderPageFile(), jpeg);
      writes.push_back(NowMs() - t0);
    }
    std::printf("reader strip_ms=%.2f write_ms=%.2f\n", Median(strips), Median(writes));
  }
  tk::DestroyWindow(ReaderWindow::kId);
  std::printf("reader page_ms=%.2f\n", Median(turns));
  if (getenv("READER_BENCH_DETAIL")) std::printf("reader call_ms=%.2f\n", Median(calls));
  std::printf("reader fetch_ms=%.2f\n", Median(fetches));
  std::printf("reader encode_ms=%.2f\n", Median(encodes));
  std::fflush(stdout);
  return 0;
}
