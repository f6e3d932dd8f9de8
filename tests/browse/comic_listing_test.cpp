// The comic listing readers against pages served on loopback, read back from the real side panel.
#include <gtest/gtest.h>

#include <mutex>
#include <set>

#include "app/comic_listing.h"
#include "app/globals.h"
#include "app/windows/busy_strip.h"
#include "app/windows/side_panel.h"
#include "assets/assets.h"
#include "browse_fixture.h"

using namespace browse_test;

namespace {

// Checks the comic side of browsing in three layers: selector arithmetic and the cover
// substitution rule as plain functions, then whole listings driven through the side panel. The
// ComicLetter fixture serves generated letter pages on loopback and loads the panel. A test
// registers its routes, clicks, waits in WaitIdle, then compares tiles, selector and request log
// with what was served. The shared title and link lists are read under g_sharedListsMutex. The
// numbers rest on 24 items to a site page and 12 tiles on the panel, so a full site page takes two
// selector entries.
struct CountCase {
  long long total;
  int pages;
};

// The count is the total divided by twelve and rounded up, so 24 gives 2 and 25 gives 3. A total
// of 0 still gives one entry.
TEST(ComicSelectorArithmetic, PageCountsFromItemTotals) {
  const CountCase cases[] = {{0, 1}, {1, 1}, {12, 1}, {13, 2}, {24, 2}, {25, 3}, {36, 3}, {37, 4}, {240, 20}};
  for (const CountCase& c : cases) EXPECT_EQ(ComicSelectorPageCount(c.total), c.pages) << "total " << c.total;
  // A page that names an absurd count does not make millions of entries.
  EXPECT_EQ(ComicSelectorPageCount(1000000000000LL), kMaxSelectorEntries);
}

// Odd entries start at item 1 of a site page and even ones at item 13, two entries to a page.
// Entry 5 is page 3 item 1, and entry 6 is page 3 item 13.
TEST(ComicSelectorArithmetic, EntriesMapToSitePageAndCursor) {
  struct Case {
    int entry, page, cursor;
  };
  const Case cases[] = {{1, 1, 1}, {2, 1, 13}, {3, 2, 1}, {4, 2, 13}, {5, 3, 1}, {6, 3, 13}, {20, 10, 13}};
  for (const Case& c : cases) {
    ComicSelectorTarget t = ComicSelectorEntryTarget(c.entry);
    EXPECT_EQ(t.sitePage, c.page) << "entry " << c.entry;
    EXPECT_EQ(t.itemCursor, c.cursor) << "entry " << c.entry;
  }
}

// The rule compares the whole content: one flipped bit or one extra byte at the end is enough for
// the picture to come back unchanged.
TEST(PlaceholderRule, OnlyTheExactSitePictureIsReplaced) {
  const Bytes& placeholder = SitePlaceholderPicture();
  // Stops the test if the asset has another size, which also keeps the index 9000 below inside the
  // buffer.
  ASSERT_EQ(placeholder.size(), 17543u);
  EXPECT_EQ(ApplyPlaceholderRule(placeholder), DefaultCoverPicture());
  Bytes oneOff = placeholder;
  oneOff[9000] ^= 0x01;
  EXPECT_EQ(ApplyPlaceholderRule(oneOff), oneOff);
  Bytes longer = placeholder;
  longer.push_back(0);
  EXPECT_EQ(ApplyPlaceholderRule(longer), longer);
  // No bytes stay no bytes; an empty cover is not turned into the default one.
  EXPECT_TRUE(ApplyPlaceholderRule(Bytes()).empty());
}

// A letter of the comic site with `total` items, 24 per site page.
class ComicLetter : public BrowseFixture {
 protected:
  // Registers one route per site page plus the covers of its items. For a total of 27 there are
  // (27 + 23) / 24 = 2 pages, the second starting at item 25 with 3 items.
  void ServeLetter(const std::string& letter, int total) {
    // Zero items still need one page, since the rounding alone would give 0 and register no route.
    int sitePages = total == 0 ? 1 : (total + 23) / 24;
    for (int page = 1; page <= sitePages; ++page) {
      int from = (page - 1) * 24 + 1;
      int count = std::min(24, total - from + 1);
      std::vector<Item> items = MakeItems(site, letter, from, std::max(0, count));
      RouteCovers(site, items);
      site.Route("GET", "/ComicABC/" + letter + "/" + std::to_string(page) + ".htm",
                 HttpTestServer::Reply{200, "text/html", ComicLetterPage(items, sitePages)});
    }
  }
  // Both ends are included, and the text has to match the titles MakeItems gives for the same
  // prefix.
  static std::vector<Text> Titles(const std::string& letter, int from, int to) {
    std::vector<Text> t;
    for (int k = from; k <= to; ++k) t.push_back("漫" + letter + std::to_string(k));
    return t;
  }
  void SetUp() override {
    BrowseFixture::SetUp();
    // The front page must be routed before LoadSidePanel, because the panel asks for it while
    // loading. It lists no items, so the tiles start empty.
    site.Route("GET", "/", HttpTestServer::Reply{200, "text/html", ComicTodayPage({})});
    LoadSidePanel();
  }
};

TEST_F(ComicLetter, SelectorEntriesShowTwelveItemsEach) {
  struct Case {
    int total;
    int entries;
  };
  // The totals sit on the edges: 12 just fills an entry, 13 spills into a second, 24 fills a site
  // page, and 25 and 27 need a second site page.
  const Case cases[] = {{24, 2}, {27, 3}, {12, 1}, {13, 2}, {25, 3}};
  tk::Ref selector = SidePanel::At(SidePanel::搜索漫画组合框);
  for (const Case& c : cases) {
    SCOPED_TRACE("total " + std::to_string(c.total));
    // The position in the array picks the letter, A for the first case to E for the fifth, so no
    // case reuses another's routes. This needs c to be a reference into cases.
    std::string letter(1, static_cast<char>('A' + (&c - cases)));
    ServeLetter(letter, c.total);
    // Letter labels carry the tags 101 for A to 126 for Z.
    ClickLabel(tk::ControlByTag(SidePanel::kId, 100 + (letter[0] - 'A') + 1).ref);
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(g_letter, letter);
    EXPECT_EQ(Caption(SidePanel::At(SidePanel::副窗口提示标签)), "共搜索 : " + std::to_string(c.total));
    TextList expected;
    for (int k = 1; k <= c.entries; ++k) expected.push_back(std::to_string(k));
    EXPECT_EQ(ComboItems(selector), expected);
    EXPECT_EQ(tk::GetProperty(selector, tk::kSelection).AsInt(), 0);
    EXPECT_TRUE(Visible(selector));
    EXPECT_TRUE(Visible(SidePanel::At(SidePanel::查看更新按钮)));
    EXPECT_FALSE(Visible(SidePanel::At(SidePanel::搜索漫画组合框1)));
    for (int entry = 1; entry <= c.entries; ++entry) {
      SCOPED_TRACE("entry " + std::to_string(entry));
      // The letter click has already shown entry 1, so the selector is used from entry 2 on, with
      // an index one lower than the entry.
      if (entry > 1) {
        SelectCombo(selector, entry - 1);
        ASSERT_TRUE(WaitIdle());
      }
      // With a total of 27, entry 3 runs from 25 to min(36, 27) = 27, so three tiles are filled
      // and tiles 4 to 12 must be hidden with blank captions.
      int from = 12 * (entry - 1) + 1, to = std::min(12 * entry, c.total);
      std::vector<Text> titles = Titles(letter, from, to);
      EXPECT_EQ(VisibleCaptions(), titles);
      for (int n = static_cast<int>(titles.size()) + 1; n <= 12; ++n) {
        EXPECT_FALSE(TileVisible(n));
        EXPECT_EQ(TileCaption(n), "");
      }
      // Taken after WaitIdle and released at the end of this pass, before the next selection
      // starts another listing.
      std::lock_guard<std::mutex> lock(g_sharedListsMutex);
      EXPECT_EQ(g_comicTitles, titles);
      ASSERT_EQ(g_comicLinks.size(), titles.size());
      EXPECT_EQ(g_comicLinks[0], "/comic/" + letter + std::to_string(from) + "/");
      EXPECT_TRUE(g_coverUrls.empty());
      // Moves keep the selector as it is.
      EXPECT_EQ(ComboItems(selector), expected);
    }
  }
}

TEST_F(ComicLetter, FirstLoadFetchesCountPageLastPageListingThenCovers) {
  // Two full pages of 24 and a last page of 2 make 50, the total the caption must show. The last
  // page is asked for before page 1 is read again for its items.
  ServeLetter("Q", 50);  // three site pages
  // Drops the front page request made while the panel loaded, so seen[0] belongs to the click.
  site.ClearRequests();
  ClickLabel(SidePanel::At(SidePanel::标签17));
  ASSERT_TRUE(WaitIdle());
  std::vector<HttpTestRequest> seen = site.Requests();
  // Guards the indexes below and the loop that starts at 3.
  ASSERT_GE(seen.size(), 15u);
  EXPECT_EQ(seen[0].target, "/ComicABC/Q/1.htm");
  EXPECT_EQ(seen[1].target, "/ComicABC/Q/3.htm");
  EXPECT_EQ(seen[2].target, "/ComicABC/Q/1.htm");
  // Then the twelve covers (a few at a time, so in any order), captured with blanks around
  // them and fetched without the blanks.
  std::set<std::string> covers, expected;
  for (size_t k = 3; k < seen.size(); ++k) covers.insert(seen[k].target);
  for (int k = 1; k <= 12; ++k) expected.insert("/c/Q" + std::to_string(k) + ".img");
  EXPECT_EQ(covers, expected);
  // The set folds repeats together, so this count is what rules out a cover fetched twice: 3 pages
  // and 12 covers.
  EXPECT_EQ(seen.size(), 15u);
  EXPECT_EQ(Caption(SidePanel::At(SidePanel::副窗口提示标签)), "共搜索 : 50");
  EXPECT_EQ(TilePicture(1), ToBytes(Text(FakeCover("漫Q1"))));
}

TEST_F(ComicLetter, EntriesFiveAndSixReadSitePageThree) {
  ServeLetter("C", 72);
  ClickLabel(SidePanel::At(SidePanel::标签3));
  ASSERT_TRUE(WaitIdle());
  tk::Ref selector = SidePanel::At(SidePanel::搜索漫画组合框);
  ASSERT_EQ(tk::ListItemCount(selector), 6);
  site.ClearRequests();
  // Index 4 is entry 5, which maps to site page 3 from item 1, or items 49 to 60 of the letter.
  SelectCombo(selector, 4);
  ASSERT_TRUE(WaitIdle());
  // A move goes straight to its own site page; the first request is not for page 1 again.
  EXPECT_EQ(site.Requests().at(0).target, "/ComicABC/C/3.htm");
  EXPECT_EQ(VisibleCaptions(), Titles("C", 49, 60));
  EXPECT_EQ(g_sitePage, 3);
  EXPECT_EQ(g_itemCursor, 13);  // one past the last item shown
  SelectCombo(selector, 5);
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(VisibleCaptions(), Titles("C", 61, 72));
  EXPECT_EQ(tk::GetProperty(selector, tk::kSelection).AsInt(), 5);
}

TEST_F(ComicLetter, ASitePageOfThreeItemsShownFromItemThirteenFillsNoTile) {
  ServeLetter("U", 27);
  ClickLabel(SidePanel::At(SidePanel::标签21));
  ASSERT_TRUE(WaitIdle());
  // This is the position of an entry 4, which the selector cannot give because 27 items make three
  // entries. Page 2 holds items 25 to 27, so starting at its item 13 finds nothing.
  g_sitePage = 2;
  g_itemCursor = 13;
  LoadComicLetterPage("U", 0);
  ASSERT_TRUE(WaitIdle());
  EXPECT_TRUE(VisibleCaptions().empty());
  for (int n = 1; n <= 12; ++n) EXPECT_EQ(TileCaption(n), "") << n;
  EXPECT_EQ(tk::ListItemCount(SidePanel::At(SidePanel::搜索漫画组合框)), 3);  // a move keeps the selector
}

TEST_F(ComicLetter, PlaceholderCoverShowsTheDefaultCoverAndANearCopyShowsItself) {
  // The two covers are routed by hand instead of through RouteCovers, which would serve FakeCover
  // bytes.
  std::vector<Item> items = MakeItems(site, "P", 1, 2);
  site.Route("GET", "/ComicABC/P/1.htm", HttpTestServer::Reply{200, "text/html", ComicLetterPage(items, 1)});
  const Bytes& placeholder = SitePlaceholderPicture();
  std::string exact(placeholder.begin(), placeholder.end());
  std::string oneOff = exact;
  // The length stays the same, so only a comparison of the content can tell the two pictures
  // apart.
  oneOff[100] ^= 0x20;
  site.Route("GET", "/c/P1.img", HttpTestServer::Reply{200, "image/gif", exact});
  site.Route("GET", "/c/P2.img", HttpTestServer::Reply{200, "image/gif", oneOff});
  ClickLabel(SidePanel::At(SidePanel::标签16));
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(TilePicture(1), DefaultCoverPicture());
  EXPECT_EQ(TilePicture(2), Bytes(oneOff.begin(), oneOff.end()));
}

// Adds nothing of its own; the search tests reuse the loaded panel and Titles under a separate
// suite name.
class ComicSearch : public ComicLetter {};

TEST_F(ComicSearch, FifteenResultsFillTwelveTilesAndKeepFifteenItems) {
  std::vector<Item> items = MakeItems(site, "S", 1, 15);
  RouteCovers(site, items);
  // The same page answers whatever PageIndex is asked for, and the 4 it names fills the selector,
  // not a count worked out from the 15 items.
  site.Route("GET", "/index.aspx", [&](const HttpTestRequest& r) {
    return HttpTestServer::Reply{200, "text/html", ComicSearchPage(items, "15", "4")};
  });
  TypeText(SidePanel::At(SidePanel::搜索编辑框), "海贼");
  site.ClearRequests();
  ClickButton(SidePanel::At(SidePanel::搜索按钮));
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(g_comicKeyword, "海贼");
  std::vector<HttpTestRequest> seen = site.Requests();
  // Covers are fetched for the three results that have no tile as well.
  ASSERT_EQ(seen.size(), 16u);  // the page and fifteen covers
  // The keyword goes out as its GBK bytes (WinINet escapes bytes above 0x7F on the wire).
  EXPECT_EQ(seen[0].target, "/index.aspx?key=%BA%A3%D4%F4&PageIndex=1");
  std::set<std::string> covers;
  for (size_t k = 1; k < seen.size(); ++k) covers.insert(seen[k].target);
  EXPECT_EQ(covers.size(), 15u);
  EXPECT_EQ(covers.count("/c/S15.img"), 1u);
  EXPECT_EQ(VisibleCaptions(), Titles("S", 1, 12));
  {
    // The block ends the lock before the selector below starts another search.
    std::lock_guard<std::mutex> lock(g_sharedListsMutex);
    EXPECT_EQ(g_comicTitles, Titles("S", 1, 15));
    ASSERT_EQ(g_comicLinks.size(), 15u);
    EXPECT_EQ(g_comicLinks[14], "/comic/S15/");
  }
  // The search caption has a full-width colon, unlike the " : " of a letter listing.
  EXPECT_EQ(Caption(SidePanel::At(SidePanel::副窗口提示标签)), "共搜索：15");
  tk::Ref selector = SidePanel::At(SidePanel::搜索漫画组合框1);
  EXPECT_EQ(ComboItems(selector), (TextList{"1", "2", "3", "4"}));
  EXPECT_TRUE(Visible(selector));
  EXPECT_FALSE(Visible(SidePanel::At(SidePanel::搜索漫画组合框)));
  EXPECT_TRUE(Visible(SidePanel::At(SidePanel::查看更新按钮)));

  // Entry 3 shows result page 3 and stays selected after the refill.
  site.ClearRequests();
  // Search entries map one to one to result pages, so index 2 asks for PageIndex=3 without the
  // halving used for letters.
  SelectCombo(selector, 2);
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(site.Requests().at(0).target, "/index.aspx?key=%BA%A3%D4%F4&PageIndex=3");
  EXPECT_EQ(tk::GetProperty(selector, tk::kSelection).AsInt(), 2);

  // With the box emptied the selector does nothing, although the keyword is still held.
  TypeText(SidePanel::At(SidePanel::搜索编辑框), "");
  site.ClearRequests();
  SelectCombo(selector, 1);
  // There is no event to wait for when nothing should happen, so this gives a wrong request time
  // to show up.
  PumpFor(100);
  EXPECT_EQ(site.RequestCount(), 0u);
  EXPECT_EQ(g_comicKeyword, "海贼");
  EXPECT_EQ(VisibleCaptions().size(), 12u);
}

TEST_F(ComicSearch, SearchCoversAreFetchedAsCaptured) {
  std::vector<Item> items = MakeItems(site, "W", 1, 1);
  // The query part must reach the server intact, since the only route for this cover includes it.
  items[0].cover = site.Url("/c/W1.img?size=big");
  site.Route("GET", "/c/W1.img?size=big", HttpTestServer::Reply{200, "image/gif", "WIDE"});
  site.Route("GET", "/index.aspx", HttpTestServer::Reply{200, "text/html", ComicSearchPage(items, "1", "1")});
  TypeText(SidePanel::At(SidePanel::搜索编辑框), "w");
  ClickButton(SidePanel::At(SidePanel::搜索按钮));
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(TilePicture(1), ToBytes(Text("WIDE")));
}

TEST_F(ComicLetter, AnimationModeGatesTheComicReaders) {
  ServeLetter("A", 5);
  // Both site roots point at this server, so the front page has to become an animation page before
  // the mode changes.
  site.Route("GET", "/", HttpTestServer::Reply{200, "text/html", AnimationLatestPage({})});
  SetMode(1);
  ASSERT_TRUE(WaitIdle());
  ServeLetter("A", 5);
  // Leave a marker on tile 1 that a comic reader would clear.
  tk::SetProperty(tk::ControlByTag(SidePanel::kId, 13).ref, tk::kCaption, Text("keep"));
  // With text in the box, an empty keyword cannot be what stops SearchComics; the mode has to be.
  TypeText(SidePanel::At(SidePanel::搜索编辑框), "x");
  site.ClearRequests();
  // The readers are called directly, because a letter label in this mode leads to the animation
  // listing.
  LoadComicLetterPage("A", 1);
  SearchComics("1");
  EXPECT_FALSE(tk::IsWindowLoaded(BusyStrip::kId));
  EXPECT_EQ(site.RequestCount(), 0u);
  EXPECT_EQ(TileCaption(1), "keep");
}

TEST_F(ComicLetter, TodaysUpdatesShowTwelveAndHideTheButtons) {
  // One item more than there are tiles: here the thirteenth is dropped from the shared lists too,
  // whereas a search keeps its extra results.
  std::vector<Item> items = MakeItems(site, "T", 1, 13);
  RouteCovers(site, items);
  site.Route("GET", "/", HttpTestServer::Reply{200, "text/html", ComicTodayPage(items)});
  // Showing a letter first brings up the update button and the selector, so there is something for
  // the update listing to hide.
  ServeLetter("B", 30);
  ClickLabel(SidePanel::At(SidePanel::标签2));
  ASSERT_TRUE(WaitIdle());
  // The labels are hidden by hand so that the loop below proves the update listing shows all 26
  // again.
  SetLetterLabelsVisible(false);
  EXPECT_FALSE(Visible(SidePanel::At(SidePanel::标签5)));
  ClickButton(SidePanel::At(SidePanel::查看更新按钮));
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(VisibleCaptions(), Titles("T", 1, 12));
  EXPECT_EQ(Caption(SidePanel::At(SidePanel::副窗口提示标签)), "今日更新的漫画：");
  EXPECT_FALSE(Visible(SidePanel::At(SidePanel::查看更新按钮)));
  EXPECT_FALSE(Visible(SidePanel::At(SidePanel::搜索漫画组合框)));
  EXPECT_FALSE(Visible(SidePanel::At(SidePanel::搜索漫画组合框1)));
  for (int k = 1; k <= 26; ++k) EXPECT_TRUE(Visible(tk::ControlByTag(SidePanel::kId, 100 + k).ref)) << k;
  std::lock_guard<std::mutex> lock(g_sharedListsMutex);
  ASSERT_EQ(g_comicLinks.size(), 12u);
  EXPECT_EQ(g_comicLinks[11], "/comic/T12/");
}

}  // namespace
