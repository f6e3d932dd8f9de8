// The animation listing readers and their cover threads.
#include <gtest/gtest.h>

#include <mutex>

#include "app/animation_listing.h"
#include "app/comic_listing.h"
#include "app/globals.h"
#include "app/windows/busy_strip.h"
#include "app/windows/side_panel.h"
#include "assets/assets.h"
#include "browse_fixture.h"

using namespace browse_test;

namespace {

// Only the strong tags are removed, paired or not, and other markup such as <b> stays. The
// fallback 无 applies to what is left after cleaning, so an input of bare tags and an empty input
// give the same result.
TEST(SearchTitleCleaning, StrongMarkersGoAndNothingLeftReadsWu) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {"<strong>海贼</strong>王", "海贼王"},
      {"a<strong>b</strong>c<strong>d</strong>", "abcd"},
      {"<strong></strong>", "无"},
      {"<strong><strong></strong>", "无"},
      {"", "无"},
      {"plain", "plain"},
      {"<b>bold</b>", "<b>bold</b>"},
  };
  for (const Case& c : cases) EXPECT_EQ(CleanSearchTitle(c.in), c.out) << c.in;
}

// Starts each test in animation mode with the latest updates already shown and no worker running.
class AnimationListing : public BrowseFixture {
 protected:
  // The root page is routed twice, and the order matters. Loading the panel reads it as the comic
  // listing, so it first answers an empty comic page; it becomes the animation page just before
  // the mode changes.
  void SetUp() override {
    BrowseFixture::SetUp();
    site.Route("GET", "/", HttpTestServer::Reply{200, "text/html", ComicTodayPage({})});
    LoadSidePanel();
    // Fourteen items against twelve tiles, so the grid's limit is exercised.
    latest_ = MakeItems(site, "L", 1, 14);
    RouteCovers(site, latest_);
    site.Route("GET", "/", HttpTestServer::Reply{200, "text/html", AnimationLatestPage(latest_)});
    SetMode(1);
    ASSERT_TRUE(WaitIdle());
  }
  // Pictures arrive on the cover threads: wait until each shown tile holds its cover.
  bool CoversArrived(const std::vector<Item>& items) {
    // Cover bytes are derived from the title, so a picture that landed on the wrong tile does not
    // match. Items past the twelfth have no tile and are skipped. The thread count is checked as
    // well, so no cover thread is left running when this returns true.
    return PumpUntil([&] {
      for (size_t i = 0; i < items.size() && i < 12; ++i)
        if (TilePicture(static_cast<int>(i) + 1) != ToBytes(Text(FakeCover(items[i].title)))) return false;
      return RunningCoverThreads() == 0;
    });
  }
  // Cuts the list at twelve by default, as the grid does, so the result can be compared with
  // VisibleCaptions directly.
  static std::vector<Text> TitlesOf(const std::vector<Item>& items, size_t max = 12) {
    std::vector<Text> t;
    for (size_t i = 0; i < items.size() && i < max; ++i) t.push_back(items[i].title);
    return t;
  }
  std::vector<Item> latest_;
};

TEST_F(AnimationListing, LatestUpdatesFillTwelveTilesAndHideTheButtons) {
  EXPECT_EQ(VisibleCaptions(), TitlesOf(latest_));
  EXPECT_TRUE(CoversArrived(latest_));
  EXPECT_EQ(Caption(SidePanel::At(SidePanel::副窗口提示标签)), "最新更新动画片:");
  EXPECT_FALSE(Visible(SidePanel::At(SidePanel::查看更新按钮)));
  EXPECT_FALSE(Visible(SidePanel::At(SidePanel::搜索漫画组合框)));
  EXPECT_FALSE(Visible(SidePanel::At(SidePanel::搜索漫画组合框1)));
  // The worker threads share these lists, so they are read under the mutex.
  std::lock_guard<std::mutex> lock(g_sharedListsMutex);
  ASSERT_EQ(g_animationLinks.size(), 12u);
  EXPECT_EQ(g_animationLinks[0], site.Root() + "/dh/L1/");
  // Index 11 belongs to the twelfth and last tile; items 13 and 14 of the page were not stored.
  EXPECT_EQ(g_coverUrls[11], latest_[11].cover);
}

TEST_F(AnimationListing, FiveItemsGiveFiveTilesAndFiveCoverThreads) {
  std::vector<Item> items = MakeItems(site, "F", 1, 5);
  // Each cover waits until all five requests are in: only parallel threads get there. The
  // wait leaves a busy machine time to start them (threads one after the other never would).
  for (const Item& i : items)
    site.Route("GET", "/c/" + i.link + ".img", [&, i](const HttpTestRequest&) {
      size_t seen = 0;
      for (const DWORD t0 = GetTickCount(); GetTickCount() - t0 < 8000; Sleep(5)) {
        seen = 0;
        for (const HttpTestRequest& r : site.Requests())
          if (r.path.rfind("/c/F", 0) == 0) ++seen;
        if (seen >= 5) break;
      }
      return HttpTestServer::Reply{200, "image/gif", seen >= 5 ? FakeCover(i.title) : "SERIAL"};
    });
  site.Route("GET", "/donghua/F/1.html", HttpTestServer::Reply{200, "text/html", AnimationLetterPage("F", items, 7)});
  site.ClearRequests();
  ClickLabel(SidePanel::At(SidePanel::标签6));
  // The strip closes when the tiles are laid out; the default cover shows until a thread ends.
  EXPECT_EQ(VisibleCaptions(), TitlesOf(items));
  ASSERT_TRUE(CoversArrived(items));
  for (int n = 6; n <= 12; ++n) EXPECT_FALSE(TileVisible(n)) << n;
  size_t covers = 0;
  for (const HttpTestRequest& r : site.Requests()) covers += r.path.rfind("/c/F", 0) == 0;
  EXPECT_EQ(covers, 5u);
  EXPECT_EQ(g_letter, "F");
  EXPECT_EQ(Caption(SidePanel::At(SidePanel::副窗口提示标签)), "首字母F动画片");
  EXPECT_TRUE(Visible(SidePanel::At(SidePanel::查看更新按钮)));
  tk::Ref selector = SidePanel::At(SidePanel::搜索漫画组合框);
  EXPECT_EQ(ComboItems(selector), (TextList{"1", "2", "3", "4", "5", "6", "7"}));
  EXPECT_TRUE(Visible(selector));
  EXPECT_FALSE(Visible(SidePanel::At(SidePanel::搜索漫画组合框1)));
}

// Holds back the cover reply with an event, so the state between layout and arrival can be checked
// without a race.
TEST_F(AnimationListing, DefaultCoverShowsUntilTheCoverArrives) {
  std::vector<Item> items = MakeItems(site, "D", 1, 1);
  HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  site.Route("GET", "/c/D1.img", [&](const HttpTestRequest&) {
    // The limit of ten seconds keeps the server's handler from blocking forever if the test never
    // sets the event.
    WaitForSingleObject(release, 10000);
    return HttpTestServer::Reply{200, "image/gif", FakeCover(items[0].title)};
  });
  site.Route("GET", "/donghua/D/1.html", HttpTestServer::Reply{200, "text/html", AnimationLetterPage("D", items, 1)});
  ClickLabel(SidePanel::At(SidePanel::标签4));
  // The strip is already closed although the cover request is still open: the listing does not
  // wait for its pictures.
  EXPECT_FALSE(tk::IsWindowLoaded(BusyStrip::kId));
  EXPECT_TRUE(TileVisible(1));
  EXPECT_EQ(TilePicture(1), DefaultCoverPicture());
  SetEvent(release);
  EXPECT_TRUE(CoversArrived(items));
  CloseHandle(release);
}

TEST_F(AnimationListing, PageMovesKeepTheSelectorsAsTheyAre) {
  // Page three of a listing with twelve items a page starts at item 2 * 12 + 1 = 25, so p3 holds
  // M25 to M36.
  std::vector<Item> p1 = MakeItems(site, "M", 1, 12), p3 = MakeItems(site, "M", 25, 12);
  RouteCovers(site, p1);
  RouteCovers(site, p3);
  site.Route("GET", "/donghua/M/1.html", HttpTestServer::Reply{200, "text/html", AnimationLetterPage("M", p1, 5)});
  site.Route("GET", "/donghua/M/3.html", HttpTestServer::Reply{200, "text/html", AnimationLetterPage("M", p3, 9)});
  ClickLabel(SidePanel::At(SidePanel::标签13));
  ASSERT_TRUE(WaitIdle());
  tk::Ref selector = SidePanel::At(SidePanel::搜索漫画组合框);
  ASSERT_EQ(tk::ListItemCount(selector), 5);
  // The index counts from zero, so 2 picks the entry "3" and requests page 3.
  SelectCombo(selector, 2);
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(g_sitePage, 3);
  EXPECT_EQ(VisibleCaptions(), TitlesOf(p3));
  EXPECT_EQ(tk::ListItemCount(selector), 5);  // the page's own "9" is not read on a move
  EXPECT_EQ(tk::GetProperty(selector, tk::kSelection).AsInt(), 2);

  // A search after the letter listing swaps the selectors.
  std::vector<Item> found = MakeItems(site, "R", 1, 3);
  // Titles are changed before RouteCovers, which builds the cover bytes from them.
  found[0].title = "<strong>火影</strong>忍者";
  found[1].title = "<strong></strong>";
  RouteCovers(site, found);
  site.Route("GET", "/so/*", [&](const HttpTestRequest& r) {
    return HttpTestServer::Reply{200, "text/html", AnimationSearchPage("kw", found, 4)};
  });
  TypeText(SidePanel::At(SidePanel::搜索编辑框), "kw");
  site.ClearRequests();
  ClickButton(SidePanel::At(SidePanel::搜索按钮));
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(g_animationKeyword, "kw");
  // Cover requests follow once the page is read, so the search page is the first one recorded.
  EXPECT_EQ(site.Requests().at(0).target, "/so/1/kw/");
  // Search titles pass through the cleaning: the tags go from the first, and the second has
  // nothing left and reads 无.
  EXPECT_EQ(VisibleCaptions(), (std::vector<Text>{"火影忍者", "无", found[2].title}));
  tk::Ref searchSelector = SidePanel::At(SidePanel::搜索漫画组合框1);
  EXPECT_FALSE(Visible(selector));
  EXPECT_TRUE(Visible(searchSelector));
  EXPECT_TRUE(Visible(SidePanel::At(SidePanel::查看更新按钮)));
  EXPECT_EQ(ComboItems(searchSelector), (TextList{"1", "2", "3", "4"}));
  EXPECT_EQ(Caption(SidePanel::At(SidePanel::副窗口提示标签)), "搜索出的动画片：");

  site.ClearRequests();
  SelectCombo(searchSelector, 2);
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(site.Requests().at(0).target, "/so/3/kw/");
  EXPECT_EQ(tk::ListItemCount(searchSelector), 4);
  EXPECT_EQ(tk::GetProperty(searchSelector, tk::kSelection).AsInt(), 2);
}

// Unlike in the search listing, an empty title is not replaced by 无 here; the tile is shown with
// an empty caption.
TEST_F(AnimationListing, EmptyTitlesOfLettersAndUpdatesStayEmpty) {
  std::vector<Item> items = MakeItems(site, "E", 1, 2);
  items[1].title = "";
  RouteCovers(site, items);
  site.Route("GET", "/donghua/E/1.html", HttpTestServer::Reply{200, "text/html", AnimationLetterPage("E", items, 1)});
  ClickLabel(SidePanel::At(SidePanel::标签5));
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(VisibleCaptions(), (std::vector<Text>{items[0].title, ""}));
}

TEST_F(AnimationListing, ComicModeGatesTheAnimationSearch) {
  // Switching back to comics reads the root page again, so it has to be a comic page by then.
  site.Route("GET", "/", HttpTestServer::Reply{200, "text/html", ComicTodayPage({})});
  SetMode(0);
  ASSERT_TRUE(WaitIdle());
  TypeText(SidePanel::At(SidePanel::搜索编辑框), "kw");
  // The keyword is set by hand, so an empty keyword cannot be the reason why no request is made.
  g_animationKeyword = "kw";
  site.ClearRequests();
  SearchAnimations("1", 1);
  EXPECT_FALSE(tk::IsWindowLoaded(BusyStrip::kId));
  EXPECT_EQ(site.RequestCount(), 0u);
}

// Tiles are numbered 1 to 12, so 0 and 13 are the nearest values outside. The current listing is
// passed, which leaves the tile number as the only thing wrong with the call.
TEST_F(AnimationListing, TileCoverOutsideTheGridDoesNothing) {
  site.ClearRequests();
  LoadTileCover(0, site.Url("/c/x.img"), listing::Current());
  LoadTileCover(13, site.Url("/c/x.img"), listing::Current());
  EXPECT_EQ(site.RequestCount(), 0u);
}

}  // namespace
