// Listing readers against the sample site on loopback, under Wine: the wall time of each
// reader beside the time of fetching the same pages and covers alone with HttpRequest.
// Prints "listing <reader> wall_ms=<median>" and "listing <reader> fetch_ms=<median>", and
// "listing <reader> overtaken_ms=<median>": from a click that overtakes a listing whose site
// never answers to the newer listing's first request reaching its site; and
// "listing exit_ms=<median>": from the start-up window's destruction while a letter's site
// never answers to the end of the message loop (goal: under 100 ms).
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "app/animation_listing.h"
#include "app/comic_listing.h"
#include "app/globals.h"
#include "app/http_request.h"
#include "app/settings.h"
#include "app/windows/all_windows.h"
#include "app/windows/busy_strip.h"
#include "app/windows/side_panel.h"
#include "app/windows/startup_window.h"
#include "helpers/sample_site.h"
#include "helpers/http_server.h"
#include "helpers/test_env.h"
#include "runtime/download/download.h"
#include "runtime/toolkit/toolkit.h"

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

bool Idle() { return !tk::IsWindowLoaded(BusyStrip::kId) && RunningCoverThreads() == 0 && RunningListingWorkers() == 0; }

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : (v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2);
}

SampleSite* g_site = nullptr;

// Every address the readers asked for, in order of arrival per site.
std::vector<std::string> RequestedUrls() {
  std::vector<std::string> urls;
  for (int port : SampleSite::Ports())
    for (const HttpTestRequest& r : g_site->Server(port).Requests()) urls.push_back(SampleSite::Root(port) + r.target);
  return urls;
}
void ClearRequests() {
  for (int port : SampleSite::Ports()) g_site->Server(port).ClearRequests();
}

struct Reader {
  const char* name;
  std::function<void()> run;  // returns when the listing is complete (covers included)
};

void Measure(const Reader& reader) {
  std::vector<double> wall, fetch;
  for (int i = 0; i < kRuns + 1; ++i) {
    ClearRequests();
    double t0 = NowMs();
    reader.run();
    PumpUntil(Idle);
    double t1 = NowMs();
    std::vector<std::string> urls = RequestedUrls();
    // The same pages and covers, one after another, with nothing else.
    double f0 = NowMs();
    for (const std::string& u : urls) HttpRequest(u);
    double f1 = NowMs();
    if (i == 0) continue;  // warm-up
    wall.push_back(t1 - t0);
    fetch.push_back(f1 - f0);
  }
  std::printf("listing %s wall_ms=%.1f\n", reader.name, Median(wall));
  std::printf("listing %s fetch_ms=%.1f\n", reader.name, Median(fetch));
  std::fflush(stdout);
}

// A window of the UI thread that runs a posted job, as a click's handler would.
constexpr UINT kRunJob = WM_APP + 77;
std::function<void()> g_jobs[2];
LRESULT CALLBACK JobWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kRunJob && wParam < 2) {
    g_jobs[wParam]();
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

HWND JobWindow() {
  static HWND window = [] {
    WNDCLASSW wc = {};
    wc.lpfnWndProc = JobWindowProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"FablewickBenchJobs";
    RegisterClassW(&wc);
    return CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
  }();
  return window;
}

// The older listing's site (root) accepts and never answers; the newer one's is the sample
// site's `port`. `start` runs the reader against whatever root `setRoot` gave it.
struct Overtaking {
  const char* name;
  int port;
  std::function<void(const std::string& root)> setRoot;
  std::function<void()> start;
};

void MeasureOvertaken(const Overtaking& o, HttpTestServer& silent) {
  std::vector<double> delays;
  HttpTestServer& site = g_site->Server(o.port);
  g_jobs[0] = [&] {
    o.setRoot(silent.Root());
    o.start();
  };
  g_jobs[1] = [&] {
    o.setRoot(SampleSite::Root(o.port));
    o.start();
  };
  for (int i = 0; i < kRuns + 1; ++i) {
    ClearRequests();
    int connections = silent.ConnectionCount();
    std::atomic<bool> measured{false};
    double delay = -1;
    PostMessageW(JobWindow(), kRunJob, 0, 0);
    std::thread clicker([&] {
      DWORD t0 = GetTickCount();
      while (silent.ConnectionCount() == connections && GetTickCount() - t0 < 10000) Sleep(1);
      Sleep(20);  // the older listing now waits in its fetch
      size_t before = site.RequestCount();
      double clicked = NowMs();
      PostMessageW(JobWindow(), kRunJob, 1, 0);
      if (site.WaitForRequests(before + 1, 10000)) delay = NowMs() - clicked;
      measured = true;
    });
    PumpUntil([&] { return measured.load() && Idle(); });
    clicker.join();
    if (i > 0 && delay >= 0) delays.push_back(delay);  // the first run warms up
  }
  o.setRoot(SampleSite::Root(o.port));
  std::printf("listing %s overtaken_ms=%.1f\n", o.name, Median(delays));
  std::fflush(stdout);
}

// Leaving while a letter's site never answers: from the start-up window's destruction, inside
// the letter's fetch, to the end of the message loop.
void MeasureExit(HttpTestServer& silent) {
  std::vector<double> delays;
  for (int i = 0; i < kRuns + 1; ++i) {
    tk::StartAnew();
    // The side panel's own listing reads the sample site; only the letter's site is silent.
    ComicSiteRoot = SampleSite::Root(SampleSite::kComic);
    if (!tk::LoadWindow(StartupWindow::kId)) break;
    tk::SetProperty(StartupWindow::At(StartupWindow::时钟1), tk::kCaption, 0);  // no update check
    PumpUntil(Idle);
    double destroyed = -1;
    g_jobs[0] = [&] {
      ComicSiteRoot = silent.Root();
      tk::SetProperty(SidePanel::At(SidePanel::动漫组合框), tk::kSelection, 0);
      g_sitePage = 1;
      g_itemCursor = 1;
      LoadComicLetterPage("A", 1);
    };
    g_jobs[1] = [&] {
      destroyed = NowMs();
      tk::DestroyWindow(StartupWindow::kId);
    };
    int connections = silent.ConnectionCount();
    PostMessageW(JobWindow(), kRunJob, 0, 0);
    std::thread closer([&] {
      DWORD t0 = GetTickCount();
      while (silent.ConnectionCount() == connections && GetTickCount() - t0 < 10000) Sleep(1);
      Sleep(20);  // the letter now waits in its fetch
      PostMessageW(JobWindow(), kRunJob, 1, 0);
    });
    tk::RunMessageLoop();
    double ended = NowMs();
    closer.join();
    if (i > 0 && destroyed >= 0) delays.push_back(ended - destroyed);
  }
  tk::StartAnew();
  ComicSiteRoot = SampleSite::Root(SampleSite::kComic);
  std::printf("listing exit_ms=%.1f\n", Median(delays));
  std::fflush(stdout);
}

}  // namespace

int main() {
  static SampleSite site;
  g_site = &site;
  if (!site.Start()) {
    std::fprintf(stderr, "listing: the sample site's ports are taken\n");
    return 1;
  }
  ComicSiteRoot = SampleSite::Root(SampleSite::kComic);
  ComicSearchSiteRoot = SampleSite::Root(SampleSite::kComicSearch);
  AnimationSiteRoot = SampleSite::Root(SampleSite::kAnimation);
  InitGlobals();
  RegisterAppWindows();
  SetPendingEventsHook(tk::ProcessPendingEvents);
  tk::LoadWindow(SidePanel::kId, 0, false);
  if (!PumpUntil(Idle)) {
    std::fprintf(stderr, "listing: the side panel did not settle\n");
    return 1;
  }
  tk::Ref mode = SidePanel::At(SidePanel::动漫组合框);
  auto setMode = [&](int m) {
    tk::SetProperty(mode, tk::kSelection, m);
  };
  Measure({"comic_letter", [&] {
             setMode(0);
             g_sitePage = 1;
             g_itemCursor = 1;
             LoadComicLetterPage("A", 1);
           }});
  Measure({"comic_search", [&] {
             setMode(0);
             tk::SetProperty(SidePanel::At(SidePanel::搜索编辑框), tk::kCaption, Text("剑"));
             g_comicKeyword = "剑";
             SearchComics("1");
           }});
  Measure({"animation_letter", [&] {
             setMode(1);
             g_sitePage = 1;
             LoadAnimationLetterPage("A", 1);
           }});

  HttpTestServer silent;
  silent.NeverAnswer();
  if (!silent.Start(0)) {
    std::fprintf(stderr, "listing: no port for the silent site\n");
    return 1;
  }
  MeasureOvertaken({"comic_letter", SampleSite::kComic, [](const std::string& r) { ComicSiteRoot = r; },
                    [&] {
                      setMode(0);
                      g_sitePage = 1;
                      g_itemCursor = 1;
                      LoadComicLetterPage("A", 1);
                    }},
                   silent);
  MeasureOvertaken({"comic_search", SampleSite::kComicSearch, [](const std::string& r) { ComicSearchSiteRoot = r; },
                    [&] {
                      setMode(0);
                      tk::SetProperty(SidePanel::At(SidePanel::搜索编辑框), tk::kCaption, Text("剑"));
                      g_comicKeyword = "剑";
                      SearchComics("1");
                    }},
                   silent);
  MeasureOvertaken({"animation_letter", SampleSite::kAnimation, [](const std::string& r) { AnimationSiteRoot = r; },
                    [&] {
                      setMode(1);
                      g_sitePage = 1;
                      LoadAnimationLetterPage("A", 1);
                    }},
                   silent);
  tk::DestroyWindow(SidePanel::kId);
  PumpUntil(Idle);
  MeasureExit(silent);
  // The abandoned fetches end when the silent site goes.
  silent.Stop();
  return 0;
}
