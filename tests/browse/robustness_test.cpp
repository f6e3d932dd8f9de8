// Bad pages, bad covers, misbehaving servers and a burst of clicks: no crash, the strip
// closes, and the newest listing alone ends on the tiles.
#include <gtest/gtest.h>

#include <mutex>
#include <thread>

#include "app/animation_listing.h"
#include "app/comic_listing.h"
#include "app/globals.h"
#include "app/settings.h"
#include "app/windows/busy_strip.h"
#include "app/windows/side_panel.h"
#include "browse_fixture.h"

using namespace browse_test;

namespace {

// Feeds the listing and cover readers input they cannot use, and makes listings overtake one
// another. BadInput runs on the fixture's single server, while Burst adds a second one for
// animations, so a tile's title tells which site and letter it came from. In both, the front page
// is routed before the panel loads, because loading requests it. Tests drive the real controls,
// wait until the listings are idle, and then check that the tiles and the shared lists agree.
class BadInput : public BrowseFixture {
 protected:
  void SetUp() override {
    BrowseFixture::SetUp();
    site.Route("GET", "/", HttpTestServer::Reply{200, "text/html", ComicTodayPage(MakeItems(site, "T", 1, 3))});
    LoadSidePanel();
  }
};

// The same 70000 bytes on every run. The factor is odd, so the low byte goes through all 256
// values, zero included, before it repeats.
std::string Binary() {
  std::string b;
  for (int i = 0; i < 70000; ++i) b += static_cast<char>((i * 7919) & 0xFF);
  return b;
}

TEST_F(BadInput, BrokenListingPagesLeaveClearedTilesAndCloseTheStrip) {
  // 16 MB of markup inside the section, with three real items in front of it.
  std::vector<Item> three = MakeItems(site, "H", 1, 3);
  RouteCovers(site, three);
  std::string big = ComicLetterPage(three, 1);
  std::string filler;
  filler.reserve(16u << 20);
  while (filler.size() < (16u << 20)) filler += "<li><h3><a href=x title=y>\n";
  // Puts the filler after the three real items but still inside the list. If the closing markup is
  // not found, insert throws on the bad position instead of building a page that tests nothing.
  big.insert(big.find("</ul> </div>"), filler);

  struct Case {
    const char* name;
    HttpTestServer::Reply reply;
    size_t tiles;
  };
  // Only the 16 MB section is read as far as its three items. The two cut replies are made from
  // that same three-item page and must still leave nothing.
  const Case cases[] = {
      {"empty", HttpTestServer::Reply{200, "text/html", ""}, 0},
      {"binary", HttpTestServer::Reply{200, "application/octet-stream", Binary()}, 0},
      {"huge without markers", HttpTestServer::Reply::Huge(16u << 20), 0},
      {"16 MB section", HttpTestServer::Reply{200, "text/html", big}, 3},
      {"error status", HttpTestServer::Reply{500, "text/html", "<h1>oops</h1>"}, 0},
      {"reset", HttpTestServer::Reply::ResetBeforeReply(), 0},
      {"reset mid body", HttpTestServer::Reply::ResetMidBody(ComicLetterPage(three, 1), 40), 0},
      {"truncated", HttpTestServer::Reply::Truncated(ComicLetterPage(three, 1), 30), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case replaces the reply of the same address, so leftovers would show: the error status
    // comes right after a case that filled three tiles and must bring them back to 0.
    site.Route("GET", "/ComicABC/H/1.htm", c.reply);
    ClickLabel(SidePanel::At(SidePanel::标签8));
    ASSERT_TRUE(WaitIdle(60000));
    EXPECT_EQ(VisibleCaptions().size(), c.tiles);
    std::lock_guard<std::mutex> lock(g_sharedListsMutex);
    EXPECT_EQ(g_comicTitles.size(), c.tiles);
    EXPECT_EQ(g_comicLinks.size(), c.tiles);
  }
}

TEST_F(BadInput, MatchListsOfDifferentLengthsStopAtTheShortest) {
  // The page loses markers at its end, leaving lists of 3, 4 and 5 matches. Pairing them by index
  // may go only as far as the third.
  std::vector<Item> items = MakeItems(site, "G", 1, 5);
  RouteCovers(site, items);
  std::string page = ComicLetterPage(items, 1);
  // Two covers lose their "alt", one title its closing: 3 covers, 4 titles, 5 links.
  for (int k = 0; k < 2; ++k) page.replace(page.rfind("  alt="), 6, "  ALT=");
  // Breaks the end of the last title's tag, so G5 no longer counts as a title while its link still
  // does.
  page.replace(page.rfind("\">漫G5"), 2, "' >");
  site.Route("GET", "/ComicABC/G/1.htm", HttpTestServer::Reply{200, "text/html", page});
  ClickLabel(SidePanel::At(SidePanel::标签7));
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(VisibleCaptions().size(), 3u);
  std::lock_guard<std::mutex> lock(g_sharedListsMutex);
  EXPECT_EQ(g_comicLinks.size(), 3u);
}

TEST_F(BadInput, CoversThatAreNoPicturesStillFillTheirTiles) {
  std::vector<Item> items = MakeItems(site, "N", 1, 3);
  // The three covers fail in different ways: bytes that are no image, a connection reset before
  // the reply, and a bare PNG signature with nothing after it. The titles must appear all the
  // same.
  site.Route("GET", "/c/N1.img", HttpTestServer::Reply{200, "image/jpeg", Binary()});
  site.Route("GET", "/c/N2.img", HttpTestServer::Reply::ResetBeforeReply());
  site.Route("GET", "/c/N3.img", HttpTestServer::Reply{200, "image/png", std::string("\x89PNG\r\n\x1a\n", 8)});
  site.Route("GET", "/ComicABC/N/1.htm", HttpTestServer::Reply{200, "text/html", ComicLetterPage(items, 1)});
  ClickLabel(SidePanel::At(SidePanel::标签14));
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(VisibleCaptions(), (std::vector<Text>{items[0].title, items[1].title, items[2].title}));

  // The same on the cover threads of an animation listing.
  site.Route("GET", "/", HttpTestServer::Reply{200, "text/html", AnimationLatestPage(items)});
  SetMode(1);
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(VisibleCaptions().size(), 3u);
  // The cover that was reset ends as an empty picture, not as one left over from the comic
  // listing.
  EXPECT_TRUE(TilePicture(2).empty());
}

TEST_F(BadInput, AHangingServerIsGivenUpWhenItGoesAway) {
  // A server of its own, so that stopping it leaves the fixture's server running.
  HttpTestServer hanging;
  hanging.Route("*", "/*", HttpTestServer::Reply::Hang());
  ASSERT_TRUE(hanging.Start(0));
  ComicSiteRoot = hanging.Root();
  // The letter listing runs on the UI thread, so the click may not return while the server hangs.
  // The thread that stops the server must therefore exist before the click.
  std::thread stopper([&] {
    // Waits for the request to arrive, so the stop hits a connection that is already waiting for
    // its reply.
    hanging.WaitForRequests(1, 20000);
    hanging.Stop();
  });
  ClickLabel(SidePanel::At(SidePanel::标签1));
  // Joined before the next assertion, which may return early: destroying a thread that is still
  // joinable ends the whole process.
  stopper.join();
  ASSERT_TRUE(WaitIdle(60000));
  EXPECT_TRUE(VisibleCaptions().empty());
  EXPECT_FALSE(tk::IsWindowLoaded(BusyStrip::kId));
}

// ---- a burst of clicks ----

class Burst : public BrowseFixture {
 protected:
  void SetUp() override {
    BrowseFixture::SetUp();
    ASSERT_TRUE(anim.Start(0));
    // Must follow the base SetUp, which points the site roots at the first server.
    AnimationSiteRoot = anim.Root();
    Serve(site, "c", "/ComicABC/");
    Serve(anim, "a", "/donghua/");
    site.Route("GET", "/", [this](const HttpTestRequest&) {
      return HttpTestServer::Reply{200, "text/html", ComicTodayPage(MakeItems(site, "today", 1, 12))};
    });
    anim.Route("GET", "/", [this](const HttpTestRequest&) {
      return HttpTestServer::Reply{200, "text/html", AnimationLatestPage(MakeItems(anim, "latest", 1, 12))};
    });
    LoadSidePanel();
  }
  void TearDown() override {
    // The animation server is stopped last, so it still answers while the base class tears down.
    BrowseFixture::TearDown();
    anim.Stop();
  }
  // One wildcard route serves every letter. For /ComicABC/Q/1.htm it takes Q from the path and,
  // with prefix c, makes twelve items titled 漫cQ1 to 漫cQ12.
  static void Serve(HttpTestServer& server, const std::string& prefix, const std::string& listing) {
    HttpTestServer* s = &server;
    server.Route("GET", listing + "*", [s, prefix, listing](const HttpTestRequest& r) {
      std::string letter = r.path.substr(listing.size(), 1);
      std::vector<Item> items = MakeItems(*s, prefix + letter, 1, 12);
      std::string page = prefix == "c" ? ComicLetterPage(items, 1) : AnimationLetterPage(letter, items, 1);
      return HttpTestServer::Reply{200, "text/html", page};
    });
    server.Route("GET", "/c/*", [](const HttpTestRequest& r) {
      // Cuts "/c/" from the front and ".img" from the end, so /c/cQ7.img becomes cQ7 and the cover
      // matches the item's title.
      std::string id = r.path.substr(3, r.path.size() - 3 - 4);
      return HttpTestServer::Reply{200, "image/gif", FakeCover("漫" + id)};
    });
  }
  HttpTestServer anim;
};

TEST_F(Burst, TwoHundredClicksEndWithTheLastListingOnly) {
  int mode = 0;
  for (int i = 0; i < 200; ++i) {
    // The mode flips at i = 6, 13, 20 and so on up to 195, which is 28 times, so the loop ends
    // back in comic mode.
    if (i % 7 == 6) {
      mode = 1 - mode;
      // Posted, not sent, so the actions pile up in the queue while earlier listings are still at
      // work.
      SelectCombo(SidePanel::At(SidePanel::动漫组合框), mode, true);
    } else {
      ClickLabel(tk::ControlByTag(SidePanel::kId, 101 + i % 26).ref, true);
    }
  }
  if (mode == 0) SelectCombo(SidePanel::At(SidePanel::动漫组合框), 1, true);
  ClickLabel(SidePanel::At(SidePanel::标签26), true);
  // Posted messages are handled only when events are dispatched, so the test pumps until letter Z
  // and animation mode are in place before it waits for idle.
  ASSERT_TRUE(PumpUntil([] { return g_letter == "Z" && tk::GetProperty(SidePanel::At(SidePanel::动漫组合框), tk::kSelection).AsInt() == 1; }, 60000));
  ASSERT_TRUE(WaitIdle(60000));
  std::vector<Item> expected = MakeItems(anim, "aZ", 1, 12);
  std::vector<Text> titles;
  for (const Item& i : expected) titles.push_back(i.title);
  EXPECT_EQ(VisibleCaptions(), titles);
  // Pictures are compared as well as captions, since a cover thread of an older listing could
  // finish late and overwrite a tile.
  for (int n = 1; n <= 12; ++n)
    EXPECT_EQ(TilePicture(n), ToBytes(Text(FakeCover(expected[n - 1].title)))) << "tile " << n;
  std::lock_guard<std::mutex> lock(g_sharedListsMutex);
  EXPECT_EQ(g_animationTitles, titles);
  EXPECT_EQ(g_animationLinks.at(0), anim.Root() + "/dh/aZ1/");
  EXPECT_FALSE(tk::IsWindowLoaded(BusyStrip::kId));
}

TEST_F(Burst, ANewerListingOnTheUiThreadBeatsTheComicWorker) {
  // Manual reset: once set it stays set, so a later request for the front page is not held.
  HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  site.Route("GET", "/", [&](const HttpTestRequest&) {
    WaitForSingleObject(release, 15000);
    return HttpTestServer::Reply{200, "text/html", ComicTodayPage(MakeItems(site, "today", 1, 12))};
  });
  SetMode(1);
  ASSERT_TRUE(WaitIdle());
  SetMode(0);  // the worker now waits for the front page
  ASSERT_TRUE(PumpUntil([&] { return site.RequestCount() > 0 && site.Requests().back().path == "/"; }));
  ClickLabel(SidePanel::At(SidePanel::标签3));  // a comic letter on the UI thread, started later
  // The letter listing is already done when the worker gets its page, so the older result arrives
  // last and must be thrown away.
  SetEvent(release);
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(TileCaption(1), "漫cC1");
  EXPECT_EQ(VisibleCaptions().size(), 12u);
  std::lock_guard<std::mutex> lock(g_sharedListsMutex);
  EXPECT_EQ(g_comicTitles.at(0), "漫cC1");
  CloseHandle(release);
}

}  // namespace
