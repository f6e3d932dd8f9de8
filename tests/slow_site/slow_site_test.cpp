// Sites that answer slowly or not at all: the windows keep answering, a silent site is given
// up after the silence limit, a newer listing does not wait behind an older one's fetch, and
// a today's-updates worker that cannot start still lists.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "app/comic_listing.h"
#include "app/globals.h"
#include "app/http_request.h"
#include "app/settings.h"
#include "app/update_check.h"
#include "app/windows/busy_strip.h"
#include "app/windows/side_panel.h"
#include "app/windows/startup_window.h"
#include "app/windows/update_dialog.h"
#include "browse/browse_fixture.h"
#include "helpers/gui.h"
#include "runtime/file/file.h"

using namespace browse_test;

namespace {

std::vector<Text> Titles(const std::vector<Item>& items) {
  std::vector<Text> titles;
  for (const Item& i : items) titles.push_back(i.title);
  return titles;
}

// ---- a site that answers nothing ----

class SilentSite : public BrowseFixture {
 protected:
  void SetUp() override {
    BrowseFixture::SetUp();
    silent.NeverAnswer();
    ASSERT_TRUE(silent.Start(0));
    // The start-up window's own pages come from the fixture's site; the marker is there.
    ComicMirrorRoot = site.Root();
    AnnouncementPage = site.Url("/announce.htm");
    Text marker = UpdateMarker(ReadFileBytes(RunDirectory() + "/Fablewick.exe"));
    site.Route("GET", "/announce.htm", HttpTestServer::Reply{200, "text/html", "<html>" + marker + "</html>"});
    site.Route("GET", "/", HttpTestServer::Reply{200, "text/html", ComicTodayPage(MakeItems(site, "T", 1, 3))});
    RouteCovers(site, MakeItems(site, "T", 1, 3));
  }
  void TearDown() override {
    BrowseFixture::TearDown();
    silent.Stop();
  }
  HttpTestServer silent;
};

TEST_F(SilentSite, TheWindowsKeepAnsweringAndTheListingGivesUpAfterTheLimit) {
  ASSERT_TRUE(tk::LoadWindow(StartupWindow::kId));
  ASSERT_TRUE(PumpUntil([] { return Visible(StartupWindow::kWindow) && Visible(SidePanel::kWindow); }, 20000));
  ASSERT_TRUE(WaitIdle());
  HWND startup = tk::NativeHandle(StartupWindow::kWindow);
  ASSERT_NE(startup, nullptr);

  // The animation site answers nothing (for a minute, were it not for the limit).
  AnimationSiteRoot = silent.Root();
  DWORD switched = GetTickCount();
  SelectCombo(SidePanel::At(SidePanel::动漫组合框), 1, true);

  // While the UI thread waits for it, another thread asks the start-up window for an answer
  // and for a repaint, as the system does.
  std::atomic<int> answered{0}, repainted{0};
  const int kProbes = 3;
  std::thread observer([&] {
    DWORD t0 = GetTickCount();
    while (silent.ConnectionCount() == 0 && GetTickCount() - t0 < 10000) Sleep(10);
    for (int i = 0; i < kProbes; ++i) {
      if (testgui::ProbeWindow(startup) == testgui::Probe::Answered) ++answered;
      InvalidateRect(startup, nullptr, FALSE);
      DWORD p0 = GetTickCount();
      while (GetUpdateRect(startup, nullptr, FALSE) && GetTickCount() - p0 < 2000) Sleep(10);
      if (!GetUpdateRect(startup, nullptr, FALSE)) ++repainted;
      Sleep(3000);
    }
  });
  // The posted switch runs inside the first pump, so this returns once the listing has ended.
  bool idle = WaitIdle(60000);
  DWORD took = GetTickCount() - switched;
  observer.join();
  ASSERT_TRUE(idle);
  EXPECT_EQ(answered.load(), kProbes);
  EXPECT_EQ(repainted.load(), kProbes);
  EXPECT_GE(silent.ConnectionCount(), 1);
  // Given up like a refused connection once the site was silent for 30 s.
  EXPECT_GE(took, 29000u);
  EXPECT_LT(took, 40000u);
  EXPECT_TRUE(VisibleCaptions().empty());
  EXPECT_FALSE(tk::IsWindowLoaded(BusyStrip::kId));
  std::lock_guard<std::mutex> lock(g_sharedListsMutex);
  EXPECT_TRUE(g_animationTitles.empty());
}

// ---- a newer listing overtakes one whose site is slow ----

class Overtaken : public BrowseFixture {
 protected:
  void SetUp() override {
    BrowseFixture::SetUp();
    site.Route("GET", "/", HttpTestServer::Reply{200, "text/html", ComicTodayPage({})});
    older = MakeItems(site, "A", 1, 12);
    newer = MakeItems(site, "B", 1, 12);
    RouteCovers(site, older);
    RouteCovers(site, newer);
    site.Route("GET", "/ComicABC/B/*", [this](const HttpTestRequest&) {
      DWORD expected = 0;
      newerRequestedAt.compare_exchange_strong(expected, GetTickCount());
      return HttpTestServer::Reply{200, "text/html", ComicLetterPage(newer, 1)};
    });
    LoadSidePanel();
  }
  void TearDown() override {
    SetEvent(release);  // a held answer goes before the site stops
    BrowseFixture::TearDown();
    CloseHandle(release);
  }

  // Clicks letter A, and letter B one second after A's site was asked; true when B's
  // listing stands at the end.
  bool ClickAThenB() {
    ClickLabel(SidePanel::At(SidePanel::标签1), true);
    tk::Ref b = SidePanel::At(SidePanel::标签2);
    HWND bLabel = tk::NativeHandle(b);
    std::thread clicker([&] {
      DWORD t0 = GetTickCount();
      while (site.RequestsTo("/ComicABC/A/1.htm").empty() && GetTickCount() - t0 < 10000) Sleep(5);
      Sleep(1000);
      clickedAt = GetTickCount();
      PostMessageW(bLabel, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
      PostMessageW(bLabel, WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
    });
    bool done = PumpUntil([&] { return clickedAt.load() != 0 && g_letter == "B" && VisibleCaptions().size() == 12; },
                          20000) &&
                WaitIdle();
    clicker.join();
    return done;
  }

  void ExpectOnlyTheNewerListing() {
    EXPECT_EQ(VisibleCaptions(), Titles(newer));
    for (int n = 1; n <= 12; ++n) EXPECT_EQ(TilePicture(n), ToBytes(Text(FakeCover(newer[n - 1].title)))) << n;
    EXPECT_EQ(Caption(SidePanel::At(SidePanel::副窗口提示标签)), "共搜索 : 12");
    std::lock_guard<std::mutex> lock(g_sharedListsMutex);
    EXPECT_EQ(g_comicTitles, Titles(newer));
  }

  std::vector<Item> older, newer;
  std::atomic<DWORD> clickedAt{0}, newerRequestedAt{0};
  // Holds letter A's answer until the test lets it go.
  HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::atomic<bool> olderAnswered{false};
};

TEST_F(Overtaken, ANewerLetterIsRequestedAtOnceAndTheOlderWritesNothing) {
  // Letter A's site answers only after letter B has been listed, however long that takes:
  // a listing that waited for A's answer would never stand.
  site.Route("GET", "/ComicABC/A/*", [this](const HttpTestRequest&) {
    WaitForSingleObject(release, 60000);
    olderAnswered = true;
    return HttpTestServer::Reply{200, "text/html", ComicLetterPage(older, 1)};
  });
  ASSERT_TRUE(ClickAThenB());
  EXPECT_LT(newerRequestedAt.load() - clickedAt.load(), 2000u);
  SetEvent(release);
  ASSERT_TRUE(PumpUntil([&] { return olderAnswered.load(); }));
  PumpFor(300);
  ExpectOnlyTheNewerListing();
  EXPECT_TRUE(site.RequestsTo("/c/A1.img").empty());
}

TEST_F(Overtaken, ANewerLetterIsNotHeldByASiteThatTrickles) {
  // Letter A's site sends its page one byte a second.
  site.Route("GET", "/ComicABC/A/*", [&](const HttpTestRequest&) {
    return HttpTestServer::Reply::TrickleBody(1000, ComicLetterPage(older, 1));
  });
  ASSERT_TRUE(ClickAThenB());
  EXPECT_LT(newerRequestedAt.load() - clickedAt.load(), 2000u);
  ExpectOnlyTheNewerListing();
}

// ---- an announcement page that answers nothing, or trickles ----

BOOL CALLBACK CollectVisible(HWND h, LPARAM windows) {
  if (IsWindowVisible(h)) reinterpret_cast<std::vector<HWND>*>(windows)->push_back(h);
  return TRUE;
}

class SlowAnnouncement : public BrowseFixture {
 protected:
  void SetUp() override {
    BrowseFixture::SetUp();
    ComicMirrorRoot = site.Root();
    site.Route("GET", "/", HttpTestServer::Reply{200, "text/html", ComicTodayPage({})});
    ASSERT_TRUE(announcer.Start(0));
    AnnouncementPage = announcer.Url("/announce.htm");
  }
  void TearDown() override {
    announcer.Stop();
    BrowseFixture::TearDown();
  }

  // Starts the program's first window, whose timer runs the check, and waits for what follows
  // it while another thread keeps asking the UI thread's visible windows (the busy strip) for
  // an answer, as the system does. Probes: answered, asked (a window that went while it was
  // asked, as the strip does when the check ends, was not asked).
  std::pair<int, int> CheckWhileProbing(const std::function<bool()>& done) {
    std::atomic<bool> stop{false};
    std::atomic<int> answered{0}, asked{0};
    const DWORD ui = tk::UiThreadId();
    std::thread observer([&] {
      while (announcer.Requests().empty() && !stop) Sleep(10);
      while (!stop) {
        std::vector<HWND> windows;
        EnumThreadWindows(ui, CollectVisible, reinterpret_cast<LPARAM>(&windows));
        for (HWND h : windows) {
          testgui::Probe probe = testgui::ProbeWindow(h);
          if (probe == testgui::Probe::Gone) continue;
          ++asked;
          if (probe == testgui::Probe::Answered) ++answered;
        }
        for (int i = 0; i < 30 && !stop; ++i) Sleep(100);
      }
    });
    EXPECT_TRUE(tk::LoadWindow(StartupWindow::kId));
    bool ended = PumpUntil(done, 90000);
    stop = true;
    observer.join();
    EXPECT_TRUE(ended);
    EXPECT_FALSE(tk::IsWindowLoaded(BusyStrip::kId));
    return {answered.load(), asked.load()};
  }

  HttpTestServer announcer;
};

TEST_F(SlowAnnouncement, ASilentPageFreezesNothingAndOffersTheUpdate) {
  announcer.Route("GET", "/announce.htm", HttpTestServer::Reply::Hang());
  auto [answered, asked] = CheckWhileProbing([] { return tk::IsWindowLoaded(UpdateDialog::kId); });
  // About 30 s of silence, probed every 3 s: the strip answered every time.
  EXPECT_GE(asked, 5);
  EXPECT_EQ(answered, asked);
  EXPECT_FALSE(Visible(StartupWindow::kWindow));
}

TEST_F(SlowAnnouncement, ATricklingPageIsReadWholeWhileTheWindowsAnswer) {
  // The marker arrives a byte every half second, for about 45 s.
  Text marker = UpdateMarker(ReadFileBytes(RunDirectory() + "/Fablewick.exe"));
  Text body = "<html>" + marker + "</html>";
  body += Text(90 - std::min<size_t>(90, body.size()), ' ');
  announcer.Route("GET", "/announce.htm", HttpTestServer::Reply::TrickleBody(500, body));
  auto [answered, asked] = CheckWhileProbing([] {
    return Visible(StartupWindow::kWindow) && Visible(SidePanel::kWindow);
  });
  EXPECT_GE(asked, 10);
  EXPECT_EQ(answered, asked);
  EXPECT_FALSE(tk::IsWindowLoaded(UpdateDialog::kId));
  EXPECT_EQ(g_updateCheckPending, 0);
  EXPECT_EQ(announcer.Requests().size(), 1u);  // the ticks delivered meanwhile asked no more
}

// ---- the busy strip closed while the update check runs ----

struct StripClose {
  const char* name;
  int msIntoFetch;  // -1: as soon as the strip shows, before the page is asked for
};
void PrintTo(const StripClose& c, std::ostream* os) { *os << c.name; }

class StripClosed : public SlowAnnouncement, public ::testing::WithParamInterface<std::tuple<StripClose, bool>> {};

// The page answers 5 s after it is asked for. The strip is closed as Alt+F4 closes it (the
// system menu's Close); another thread watches whether it comes back, and closes it again if
// so, so that a check it holds still ends.
TEST_P(StripClosed, TheCheckGoesOnOnceAndNoStripComesBack) {
  const StripClose& when = std::get<0>(GetParam());
  const bool withMarker = std::get<1>(GetParam());
  const Text page = withMarker ? "<html>" + UpdateMarker(ReadFileBytes(RunDirectory() + "/Fablewick.exe")) + "</html>"
                               : Text("<html>Fablewick0000</html>");
  auto answeredAt = std::make_shared<std::atomic<DWORD>>(0);
  announcer.Route("GET", "/announce.htm", [page, answeredAt](const HttpTestRequest&) {
    Sleep(5000);
    *answeredAt = GetTickCount();
    return HttpTestServer::Reply{200, "text/html", page};
  });

  std::atomic<bool> stop{false}, finished{false}, closed{false}, cameBack{false};
  std::atomic<size_t> requestsWhenClosed{0};
  std::thread closer([&] {
    auto waitFor = [&](const std::function<bool()>& cond) {
      DWORD t0 = GetTickCount();
      while (!stop && !cond() && GetTickCount() - t0 < 30000) Sleep(10);
      return !stop && cond();
    };
    // The check's own strip (the side panel's first listing has shown one before it).
    auto stripUp = [] {
      return tk::IsWindowLoaded(BusyStrip::kId) && Caption(BusyStrip::kWindow) == "检测更新中...请稍等..";
    };
    auto closeStrip = [] {
      if (HWND strip = tk::NativeHandle(BusyStrip::kWindow)) PostMessageW(strip, WM_SYSCOMMAND, SC_CLOSE, 0);
    };
    if (waitFor(stripUp) && (when.msIntoFetch < 0 || waitFor([&] { return !announcer.Requests().empty(); }))) {
      if (when.msIntoFetch > 0) Sleep(when.msIntoFetch);
      requestsWhenClosed = announcer.Requests().size();
      closeStrip();
      closed = waitFor([&] { return !stripUp(); });
      while (closed && !stop) {
        if (stripUp()) {
          cameBack = true;
          closeStrip();
        }
        Sleep(20);
      }
    }
    finished = true;
  });

  EXPECT_TRUE(tk::LoadWindow(StartupWindow::kId));
  bool shown = PumpUntil(withMarker ? std::function<bool()>([] { return Visible(StartupWindow::kWindow) && Visible(SidePanel::kWindow); })
                                    : std::function<bool()>([] { return tk::IsWindowLoaded(UpdateDialog::kId); }),
                         40000);
  const DWORD shownAt = GetTickCount();
  PumpFor(1500);  // a tick still to come would act here
  stop = true;
  PumpUntil([&] { return finished.load(); }, 10000);  // the watcher asks the UI thread
  closer.join();

  ASSERT_TRUE(shown);
  EXPECT_TRUE(closed);
  if (when.msIntoFetch < 0) EXPECT_EQ(requestsWhenClosed.load(), 0u) << "the page was asked for before the strip was closed";
  EXPECT_FALSE(cameBack);
  EXPECT_FALSE(tk::IsWindowLoaded(BusyStrip::kId));
  EXPECT_EQ(announcer.Requests().size(), 1u);
  ASSERT_NE(answeredAt->load(), 0u);
  EXPECT_LT(shownAt - answeredAt->load(), 2000u);
  EXPECT_EQ(g_updateCheckPending, 0);
  EXPECT_EQ(tk::IsWindowLoaded(UpdateDialog::kId), !withMarker);
  EXPECT_EQ(Visible(StartupWindow::kWindow), withMarker);
  EXPECT_EQ(Visible(SidePanel::kWindow), withMarker);
}

// Ticks keep coming until the first one delivered during the fetch, about a second in.
const StripClose kStripCloses[] = {
    {"before_the_fetch", -1}, {"as_the_fetch_starts", 0}, {"1s_into_the_fetch", 1000}, {"3s_into_the_fetch", 3000}};

INSTANTIATE_TEST_SUITE_P(Cases, StripClosed, ::testing::Combine(::testing::ValuesIn(kStripCloses), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<StripClose, bool>>& info) {
                           return std::string(std::get<0>(info.param).name) +
                                  (std::get<1>(info.param) ? "_marker" : "_no_marker");
                         });

// ---- the today's-updates worker cannot start ----

std::atomic<int> g_starts{0};
bool FailToStart(void (*)(intptr_t), intptr_t) {
  ++g_starts;
  return false;
}

using WorkerStart = BrowseFixture;

TEST_F(WorkerStart, TodaysUpdatesRunOnTheCallerWhenTheirWorkerCannotStart) {
  std::vector<Item> today = MakeItems(site, "T", 1, 3);
  RouteCovers(site, today);
  site.Route("GET", "/", HttpTestServer::Reply{200, "text/html", ComicTodayPage(today)});
  LoadSidePanel();
  SetMode(1);
  ASSERT_TRUE(WaitIdle());
  ASSERT_TRUE(VisibleCaptions().empty());  // the animation list of that page is empty
  g_starts = 0;
  SetTodayUpdatesWorkerStarter(&FailToStart);
  SetMode(0);
  SetTodayUpdatesWorkerStarter(nullptr);
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(g_starts.load(), 1);
  EXPECT_EQ(RunningListingWorkers(), 0);
  EXPECT_EQ(VisibleCaptions(), Titles(today));
  EXPECT_FALSE(tk::IsWindowLoaded(BusyStrip::kId));
}

}  // namespace
