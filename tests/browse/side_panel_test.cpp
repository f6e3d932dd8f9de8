// The side panel's own handlers: page selector arithmetic, search box, tile clicks, mode switch.
#include <gtest/gtest.h>

#include <mutex>

#include "app/animation_listing.h"
#include "app/comic_listing.h"
#include "app/globals.h"
#include "app/windows/animation_pick_dialog.h"
#include "app/windows/busy_strip.h"
#include "app/windows/comic_pick_dialog.h"
#include "app/windows/side_panel.h"
#include "browse_fixture.h"

using namespace browse_test;

namespace {

// Drives the side panel's own handlers: page selector, search box, tile clicks, mode switch and
// letter labels. SetUp serves twelve of today's comics and loads the panel, so a test starts with
// every tile filled and today_ holding the expected titles. Tests that change the mode replace the
// front page route first, because both site roots lead to the same server. Where a handler should
// do nothing, the request count and the loaded windows are the evidence.
class SidePanelTest : public BrowseFixture {
 protected:
  void SetUp() override {
    BrowseFixture::SetUp();
    today_ = MakeItems(site, "T", 1, 12);
    RouteCovers(site, today_);
    site.Route("GET", "/", HttpTestServer::Reply{200, "text/html", ComicTodayPage(today_)});
    LoadSidePanel();
  }
  std::vector<Item> today_;
};

TEST_F(SidePanelTest, LoadsLayeredWithTodaysComicsAndComicModeSelected) {
  HWND panel = tk::NativeHandle(SidePanel::kWindow);
  ASSERT_NE(panel, nullptr);
  EXPECT_TRUE(GetWindowLongA(panel, GWL_EXSTYLE) & WS_EX_LAYERED);
  COLORREF key = 0;
  BYTE alpha = 0;
  DWORD flags = 0;
  ASSERT_TRUE(GetLayeredWindowAttributes(panel, &key, &alpha, &flags)) << "the panel's attributes were never set";
  EXPECT_EQ(key, 0xFF00FFu);
  // The colour key only: the alpha given beside it is not applied (nor kept by every platform).
  EXPECT_EQ(flags, static_cast<DWORD>(LWA_COLORKEY));
  // The panel's background has the same colour as the key, which is what makes Windows leave it
  // transparent.
  EXPECT_EQ(tk::GetProperty(SidePanel::kWindow, tk::kPicture).AsInt(), 0xFF00FF);
  EXPECT_EQ(tk::GetProperty(SidePanel::At(SidePanel::动漫组合框), tk::kSelection).AsInt(), 0);
  EXPECT_EQ(VisibleCaptions().size(), 12u);
  EXPECT_EQ(TileCaption(1), today_[0].title);
}

TEST_F(SidePanelTest, ListingSelectorWithoutALetterOnlyMovesThePosition) {
  ASSERT_TRUE(g_letter.empty());
  tk::Ref selector = SidePanel::At(SidePanel::搜索漫画组合框);
  // No letter listing has filled the selector yet, so its entries are added by hand.
  for (const char* e : {"1", "2", "3", "4", "5"}) tk::AppendListItem(selector, e);
  struct Case {
    int index, page, cursor;
  };
  // The order jumps back and forth, so the position must come from the index alone and not from
  // the previous one. Index 3 is entry 4: page 2, item 13.
  const Case cases[] = {{2, 2, 1}, {1, 1, 13}, {4, 3, 1}, {3, 2, 13}};
  for (const Case& c : cases) {
    site.ClearRequests();
    SelectCombo(selector, c.index);
    EXPECT_EQ(g_sitePage, c.page) << c.index;
    EXPECT_EQ(g_itemCursor, c.cursor) << c.index;
    EXPECT_FALSE(tk::IsWindowLoaded(BusyStrip::kId));
    EXPECT_EQ(site.RequestCount(), 0u);
  }
}

TEST_F(SidePanelTest, EnterSearchesOnlyWithTextAndTheButtonStoresAnEmptyKeyword) {
  tk::Ref box = SidePanel::At(SidePanel::搜索编辑框);
  // A known value shows the difference: Enter in an empty box leaves the keyword alone, while the
  // button overwrites it with the empty text. Neither sends a request.
  g_comicKeyword = "before";
  site.ClearRequests();
  PressKey(box, VK_RETURN);
  EXPECT_EQ(g_comicKeyword, "before");
  EXPECT_EQ(site.RequestCount(), 0u);
  ClickButton(SidePanel::At(SidePanel::搜索按钮));
  EXPECT_EQ(g_comicKeyword, "");
  EXPECT_EQ(site.RequestCount(), 0u);
  EXPECT_EQ(VisibleCaptions().size(), 12u);  // nothing was cleared

  site.Route("GET", "/index.aspx", HttpTestServer::Reply{200, "text/html", ComicSearchPage({}, "0", "0")});
  TypeText(box, "abc");
  // Text is in the box now, so this shows that a key other than Enter does not start a search.
  PressKey(box, 'A');
  EXPECT_EQ(site.RequestCount(), 0u);
  PressKey(box, VK_RETURN);
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(g_comicKeyword, "abc");
  // The result page lists no items, so no cover requests follow the page itself.
  ASSERT_EQ(site.RequestCount(), 1u);
  EXPECT_EQ(site.Requests()[0].target, "/index.aspx?key=abc&PageIndex=1");
  EXPECT_TRUE(VisibleCaptions().empty());
}

TEST_F(SidePanelTest, TileClickReplacesAnOpenPickDialog) {
  // The dialog's detail reader rewrites the picked path on its own thread, so the hand-over
  // is read where it shows: the detail page it asks the comic site for.
  auto askedFor = [this](const std::string& id) {
    // Matches the end of the path including the slash, so T1 is not taken for T12. The length
    // check keeps the subtraction from running below zero.
    return PumpUntil([&] {
      for (const HttpTestRequest& r : site.Requests())
        if (r.path.rfind("/comic/", 0) == 0 && r.path.size() > id.size() + 1 &&
            r.path.compare(r.path.size() - id.size() - 1, id.size() + 1, id + "/") == 0)
          return true;
      return false;
    });
  };
  site.ClearRequests();
  ClickLabel(tk::ControlByTag(SidePanel::kId, 1).ref);
  ASSERT_TRUE(tk::IsWindowLoaded(ComicPickDialog::kId));
  EXPECT_EQ(g_pickedComicTitle, today_[0].title);
  EXPECT_TRUE(askedFor("T1"));
  HWND first = tk::NativeHandle(ComicPickDialog::kWindow);
  ClickLabel(tk::ControlByTag(SidePanel::kId, 12).ref);
  ASSERT_TRUE(tk::IsWindowLoaded(ComicPickDialog::kId));
  // Windows may hand a destroyed window's handle out again, so an equal value alone proves
  // nothing. The check fails only if the first window still exists and is still the dialog's.
  EXPECT_FALSE(IsWindow(first) && first == tk::NativeHandle(ComicPickDialog::kWindow));
  EXPECT_EQ(g_pickedComicTitle, today_[11].title);
  EXPECT_TRUE(askedFor("T12"));
}

TEST_F(SidePanelTest, TileClickWithoutAnItemDoesNothing) {
  {
    std::lock_guard<std::mutex> lock(g_sharedListsMutex);
    // The tiles still show twelve comics, but the lists now end at index 2, so tile 4 has no item
    // behind it and tile 3 is the last that has one.
    g_comicTitles.resize(3);
    g_comicLinks.resize(3);
  }
  g_pickedComicTitle = "unchanged";
  SidePanel::On图片框4MouseDown();
  EXPECT_FALSE(tk::IsWindowLoaded(ComicPickDialog::kId));
  EXPECT_EQ(g_pickedComicTitle, "unchanged");
  SidePanel::On图片框3MouseDown();
  EXPECT_TRUE(tk::IsWindowLoaded(ComicPickDialog::kId));
}

TEST_F(SidePanelTest, AnimationTileOpensTheAnimationPickDialog) {
  std::vector<Item> latest = MakeItems(site, "L", 1, 3);
  RouteCovers(site, latest);
  site.Route("GET", "/", HttpTestServer::Reply{200, "text/html", AnimationLatestPage(latest)});
  SetMode(1);
  ASSERT_TRUE(WaitIdle());
  ClickLabel(tk::ControlByTag(SidePanel::kId, 2).ref);
  EXPECT_TRUE(tk::IsWindowLoaded(AnimationPickDialog::kId));
  EXPECT_FALSE(tk::IsWindowLoaded(ComicPickDialog::kId));
  EXPECT_EQ(g_pickedAnimationTitle, latest[1].title);
  // The picked animation address is complete with the site root, whereas comic links are held as
  // paths.
  EXPECT_EQ(g_pickedAnimationUrl, site.Root() + "/dh/L2/");
}

TEST_F(SidePanelTest, SwitchingToComicsReturnsAtOnceWhileTheTilesFill) {
  std::vector<Item> latest = MakeItems(site, "L", 1, 2);
  RouteCovers(site, latest);
  site.Route("GET", "/", HttpTestServer::Reply{200, "text/html", AnimationLatestPage(latest)});
  SetMode(1);
  ASSERT_TRUE(WaitIdle());
  // Holds the front page back until the test sets it, with a limit of 15 seconds in the handler so
  // that a failed test does not block the server for good.
  HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  site.Route("GET", "/", [&](const HttpTestRequest&) {
    WaitForSingleObject(release, 15000);
    return HttpTestServer::Reply{200, "text/html", ComicTodayPage(today_)};
  });
  SetMode(0);
  // Back from the handler while the page is still held by the server: the panel is usable.
  ASSERT_TRUE(PumpUntil([&] { return site.RequestCount() > 0 && site.Requests().back().path == "/"; }));
  // The listing is still running on its worker although the mode handler has returned.
  EXPECT_GE(RunningListingWorkers(), 1);
  // The old tiles are cleared before the new page arrives, not when it does.
  EXPECT_TRUE(PumpUntil([] { return VisibleCaptions().empty(); }));
  TypeText(SidePanel::At(SidePanel::搜索编辑框), "still typing");
  EXPECT_EQ(Caption(SidePanel::At(SidePanel::搜索编辑框)), "still typing");
  SetEvent(release);
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(VisibleCaptions().size(), 12u);
  EXPECT_EQ(TileCaption(12), today_[11].title);
  std::lock_guard<std::mutex> lock(g_sharedListsMutex);
  EXPECT_EQ(g_comicTitles.size(), 12u);
  CloseHandle(release);
}

TEST_F(SidePanelTest, LetterClickRestartsAtPageOneItemOne) {
  std::vector<Item> items = MakeItems(site, "K", 1, 30);
  // Thirty items split as the site would do it, 24 and 6, which makes three selector entries of
  // twelve.
  std::vector<Item> p1(items.begin(), items.begin() + 24), p2(items.begin() + 24, items.end());
  RouteCovers(site, items);
  site.Route("GET", "/ComicABC/K/1.htm", HttpTestServer::Reply{200, "text/html", ComicLetterPage(p1, 2)});
  site.Route("GET", "/ComicABC/K/2.htm", HttpTestServer::Reply{200, "text/html", ComicLetterPage(p2, 2)});
  // Leaves the position where an earlier listing could have put it; a click that kept it would
  // show page 2 from item 13, where there are no items.
  g_sitePage = 2;
  g_itemCursor = 13;
  ClickLabel(SidePanel::At(SidePanel::标签11));
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(g_sitePage, 1);
  EXPECT_EQ(TileCaption(1), items[0].title);
  EXPECT_EQ(tk::ListItemCount(SidePanel::At(SidePanel::搜索漫画组合框)), 3);
}

}  // namespace
