// A search keyword reaches the sites as one value, whatever it holds: the comic search's
// "key=" query value and the animation search's "/so/<page>/<keyword>/" path segment, each
// byte but the ASCII letters, digits and "-._~" as %XX (and a keyword of just "." or ".." all
// escaped); the result page names the keyword as typed and still gives its page count.
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "app/animation_listing.h"
#include "app/comic_listing.h"
#include "app/globals.h"
#include "app/windows/side_panel.h"
#include "browse_fixture.h"

using namespace browse_test;

namespace {

struct KeywordCase {
  const char* typed;
  const char* sent;  // as it must stand in the request line
};

const KeywordCase kKeywords[] = {
    {"a&b=c", "a%26b%3Dc"},
    {"C#1", "C%231"},
    {"1+1", "1%2B1"},
    {"100%", "100%25"},
    {"%41", "%2541"},
    {"a/b", "a%2Fb"},
    {"../x", "..%2Fx"},
    {"..", "%2E%2E"},  // a whole dot segment: the client would remove it with the segment before
    {".", "%2E"},
    {"...", "..."},
    {"one piece", "one%20piece"},
    {"a?b", "a%3Fb"},
    {"海贼", "%BA%A3%D4%F4"},
    {"漫画%&?#+=", "%C2%FE%BB%AD%25%26%3F%23%2B%3D"},
};

TextList Pieces(const std::string& text, const std::string& separator) { return SplitText(text, separator); }

// The first line of the request as it reached the server, CRLF included.
std::string RequestLine(const HttpTestRequest& r) { return r.raw.substr(0, r.raw.find("\r\n") + 2); }

class SearchKeyword : public BrowseFixture {
 protected:
  void SetUp() override {
    BrowseFixture::SetUp();
    site.Route("GET", "/", HttpTestServer::Reply{200, "text/html", ComicTodayPage({})});
    LoadSidePanel();
  }
  void Search(const Text& keyword) {
    TypeText(SidePanel::At(SidePanel::搜索编辑框), keyword);
    site.ClearRequests();
    ClickButton(SidePanel::At(SidePanel::搜索按钮));
  }
  // The first request to `path` since the search began.
  bool FirstTo(const std::string& path, HttpTestRequest& out) {
    for (const HttpTestRequest& r : site.Requests())
      if (r.path == path) {
        out = r;
        return true;
      }
    return false;
  }
};

TEST_F(SearchKeyword, ComicSearchSendsTheKeywordAsOneQueryValue) {
  std::vector<Item> items = MakeItems(site, "Q", 1, 2);
  RouteCovers(site, items);
  Text typed;
  site.Route("GET", "/index.aspx", [&](const HttpTestRequest&) {
    // The page names the keyword as typed (the first result's title).
    std::vector<Item> named = items;
    named[0].title = typed;
    return HttpTestServer::Reply{200, "text/html", ComicSearchPage(named, "30", "3")};
  });
  tk::Ref selector = SidePanel::At(SidePanel::搜索漫画组合框1);
  for (const KeywordCase& c : kKeywords) {
    SCOPED_TRACE(c.typed);
    typed = c.typed;
    Search(c.typed);
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(g_comicKeyword, c.typed);
    HttpTestRequest r;
    ASSERT_TRUE(FirstTo("/index.aspx", r));
    EXPECT_EQ(RequestLine(r), "GET /index.aspx?key=" + std::string(c.sent) + "&PageIndex=1 HTTP/1.1\r\n");
    // Two parameters, the first the keyword whole.
    TextList query = Pieces(r.target.substr(r.target.find('?') + 1), "&");
    ASSERT_EQ(query.size(), 2u) << r.target;
    EXPECT_EQ(PercentDecode(query[0]), "key=" + std::string(c.typed));
    EXPECT_EQ(query[1], "PageIndex=1");
    EXPECT_EQ(ComboItems(selector), (TextList{"1", "2", "3"}));
    EXPECT_EQ(TileCaption(1), c.typed);
    EXPECT_EQ(Caption(SidePanel::At(SidePanel::副窗口提示标签)), "共搜索：30");

    // Another result page keeps the keyword as it went out the first time.
    site.ClearRequests();
    SelectCombo(selector, 2);
    ASSERT_TRUE(WaitIdle());
    ASSERT_TRUE(FirstTo("/index.aspx", r));
    EXPECT_EQ(RequestLine(r), "GET /index.aspx?key=" + std::string(c.sent) + "&PageIndex=3 HTTP/1.1\r\n");
  }
}

TEST_F(SearchKeyword, AnimationSearchSendsTheKeywordAsOnePathSegment) {
  site.Route("GET", "/", HttpTestServer::Reply{200, "text/html", AnimationLatestPage({})});
  SetMode(1);
  ASSERT_TRUE(WaitIdle());
  std::vector<Item> found = MakeItems(site, "F", 1, 2);
  RouteCovers(site, found);
  Text typed;
  // Every address under /so/ (the escaped "..", too) gets the page that names the keyword as typed.
  site.Route("GET", "/so/*", [&](const HttpTestRequest&) {
    return HttpTestServer::Reply{200, "text/html", AnimationSearchPage(typed, found, 4)};
  });
  tk::Ref selector = SidePanel::At(SidePanel::搜索漫画组合框1);
  for (const KeywordCase& c : kKeywords) {
    SCOPED_TRACE(c.typed);
    typed = c.typed;
    Search(c.typed);
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(g_animationKeyword, c.typed);
    ASSERT_FALSE(site.Requests().empty());
    HttpTestRequest r = site.Requests().front();
    EXPECT_EQ(RequestLine(r), "GET /so/1/" + std::string(c.sent) + "/ HTTP/1.1\r\n");
    // "", "so", "1", the keyword whole, "".
    TextList segments = Pieces(r.path, "/");
    ASSERT_EQ(segments.size(), 5u) << r.path;
    EXPECT_EQ(PercentDecode(segments[3]), c.typed);
    EXPECT_EQ(ComboItems(selector), (TextList{"1", "2", "3", "4"}));
    EXPECT_EQ(VisibleCaptions(), (std::vector<Text>{found[0].title, found[1].title}));

    site.ClearRequests();
    SelectCombo(selector, 3);
    ASSERT_TRUE(WaitIdle());
    ASSERT_FALSE(site.Requests().empty());
    EXPECT_EQ(RequestLine(site.Requests().front()), "GET /so/4/" + std::string(c.sent) + "/ HTTP/1.1\r\n");
  }
}

}  // namespace
