// The sample site as the program meets it: served in-process on its fixed ports and fetched
// through the program's own HttpRequest, cut with its TextBetween and markers. Keywords go
// out as GBK bytes exactly as the readers insert them.

#include <windows.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/http_request.h"
#include "assets/assets.h"
#include "helpers/sample_site.h"
#include "runtime/text/text.h"

namespace {

// Being a Text rather than a plain literal, it lets chains such as "<div id=" + kDq + "content"
// compile, since two char pointers cannot be added.
const Text kDq = "\"";

Text Get(const Text& url) { return ToText(HttpRequest(url)); }

// Keeps the reply as raw bytes for the picture checks, where Get would turn it into text.
Bytes GetBytes(const Text& url) { return HttpRequest(url); }

// Occurrences of what in text, counted the way the letter reader counts its "提示".
int Count(const Text& text, const Text& what) {
  int n = 0;
  // Positions count from 1 and -1 means not found. Each search resumes after the whole match, so
  // matches never overlap: "aa" occurs twice in "aaaa". The searched text must not be empty, as a
  // length of zero would not move p forward.
  for (int p = FindText(text, what, 1); p != -1; p = FindText(text, what, p + LengthOfText(what))) ++n;
  return n;
}

std::string ModulePath() {
  // Zero-filled, so a failed GetModuleFileNameA yields an empty string rather than stray bytes.
  char path[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  return path;
}

// One site serves every test of the suite, because its ports are fixed. SetUpTestSuite starts it
// once before the first test and keeps the outcome in started_, which SetUp then checks for each
// test. Whatever a test changes on the site, such as the announcement, stays in place for the
// tests that run after it.
class SampleSiteTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    site_ = new SampleSite;
    started_ = site_->Start();
  }
  static void TearDownTestSuite() {
    delete site_;
    site_ = nullptr;
  }
  // A fatal failure in SetUp makes GoogleTest skip the test body, so nothing is fetched from a
  // site that did not start.
  void SetUp() override { ASSERT_TRUE(started_) << "a sample-site port is taken"; }

  // The path is appended directly to the root, so it has to begin with a slash.
  static Text Comic(const Text& path) { return Get(SampleSite::Root(SampleSite::kComic) + path); }
  static Text Animation(const Text& path) { return Get(SampleSite::Root(SampleSite::kAnimation) + path); }

  static SampleSite* site_;
  static bool started_;
};
SampleSite* SampleSiteTest::site_ = nullptr;
bool SampleSiteTest::started_ = false;

struct LetterCase {
  const char* letter;
  int items;
  // Pages hold 24 items, so 70 items need three (24 + 24 + 22). A letter with no items still
  // reports one page.
  int sitePages;
};

// The letter counts the selector rules are tested with: 12, 13, 24, 25 and 27 items.
TEST_F(SampleSiteTest, ComicLetterListingsCountTheirItems) {
  const LetterCase cases[] = {{"A", 27, 2}, {"B", 12, 1}, {"C", 13, 1}, {"D", 24, 1},
                              {"E", 25, 2}, {"H", 1, 1},  {"J", 4, 1}, {"M", 70, 3}, {"Z", 0, 1}};
  for (const LetterCase& c : cases) {
    SCOPED_TRACE(c.letter);
    const Text first = Comic(Text("/ComicABC/") + c.letter + "/1.htm");
    const Text content = TextBetween(first, "<div id=" + kDq + "content" + kDq + ">", "</ul> </div>", 0);
    const Text pages = TextBetween(content, "共有", "页", 0);
    EXPECT_EQ(pages, ToText(c.sitePages));
    // Uses the page number read from the first page, not the expected one, so the printed count
    // itself has to lead to the last page.
    const Text last = Comic(Text("/ComicABC/") + c.letter + "/" + pages + ".htm");
    // Only the last page is counted; the ones before it are taken as full. For "M" that is 2 * 24
    // + 22 = 70.
    EXPECT_EQ((c.sitePages - 1) * 24 + Count(last, "提示"), c.items);
    // Every item of a page has its link, cover and title markers inside the section.
    const Text section = TextBetween(last, "id=" + kDq + "summary" + kDq + ">", "</ul> </div>", 0);
    const int onLast = c.items - (c.sitePages - 1) * 24;
    EXPECT_EQ(Count(section, "<h3><a href=" + kDq), onLast);
    EXPECT_EQ(Count(section, "<img src="), onLast);
    // One of the four items under "J" has no title marker, so three are expected. The std::string
    // makes this a comparison of contents; two char pointers would be compared by address.
    EXPECT_EQ(Count(section, "title=" + kDq), c.letter == std::string("J") ? onLast - 1 : onLast);
  }
}

TEST_F(SampleSiteTest, FrontPageListsFourteenUpdates) {
  // The cut ends at the next block's id, so similar links further down the page are not counted.
  const Text section = TextBetween(Comic("/"), "今天更新", "id=book_03>", 0);
  EXPECT_EQ(Count(section, "<div id=" + kDq + "in11" + kDq + "><a href=" + kDq), 14);
  EXPECT_EQ(Count(section, "link01" + kDq + ">"), 14);
  EXPECT_EQ(TextBetween(section, "<div id=" + kDq + "in11" + kDq + "><a href=" + kDq, kDq, 0), "/comic/1001/");
}

struct SearchCase {
  const char* keyword;
  const char* page;
  // The count and page total stay strings because they are compared with the text cut from the
  // page.
  const char* count;
  const char* pages;
  int onPage;
};

TEST_F(SampleSiteTest, ComicSearchAnswersGbkKeywords) {
  // Result pages hold 20 hits: 25 hits give two pages with 5 on the second, and 45 give three with
  // 5 on the third. A page number past the end answers with zero totals, just like a keyword
  // without hits.
  const SearchCase cases[] = {{"龙", "1", "15", "1", 15}, {"剑", "1", "25", "2", 20}, {"剑", "2", "25", "2", 5},
                              {"之", "3", "45", "3", 5},  {"tian", "1", "5", "1", 5},  {"无此书", "1", "0", "0", 0},
                              {"龙", "9", "0", "0", 0}};
  for (const SearchCase& c : cases) {
    SCOPED_TRACE(std::string(c.keyword) + " page " + c.page);
    const Text page = Get(SampleSite::Root(SampleSite::kComicSearch) + "/index.aspx?key=" + c.keyword +
                          "&PageIndex=" + c.page);
    EXPECT_EQ(TextBetween(page, "<span id=" + kDq + "labDataCount" + kDq + ">", "</span>", 0), c.count);
    EXPECT_EQ(TextBetween(page, "id=" + kDq + "labPageCount" + kDq + ">", "</span>", 0), c.pages);
    const Text section = TextBetween(page, "<div class=" + kDq + "dSHtm" + kDq + ">", "</div></div>", 0);
    EXPECT_EQ(Count(section, "<div><a target='_blank' href='"), c.onPage);
    EXPECT_EQ(Count(section, "'style"), c.onPage);
  }
}

TEST_F(SampleSiteTest, DetailAndVolumePagesLeadToPagePictures) {
  // The picked path /comic/1001/ becomes /comic/991001/.
  const Text detail = Comic("/comic/991001/");
  EXPECT_EQ(TextBetween(detail, "align=" + kDq + "center" + kDq + " ><img src=" + kDq, kDq, 0),
            SampleSite::Root(SampleSite::kComic) + "/covers/1001.jpg");
  const Text block = TextBetween(detail, "<div class=" + kDq + "vol" + kDq + ">", "</ul>", 0);
  // Starting at 7 means a "<li><a" at the very front of the block is not found. The assertion
  // below keeps a -1 from being used as the start position of the next cuts.
  const int first = FindText(block, "<li><a", 7);
  ASSERT_GT(first, 0);
  // The marker takes in the leading slash, so the link comes out without it and is given one again
  // when the volume page is fetched.
  const Text link = TextBetween(block, "href=/", " target=", first);
  EXPECT_EQ(link, "comic/991001/vol-3/");
  EXPECT_EQ(TextBetween(block, "_blank>", "</a>", first), "阿龙之旅 第3卷");
  const TextList when = SplitText(TextBetween(detail, "更新时间：", "</font>", 0), " ");
  ASSERT_FALSE(when.empty());
  EXPECT_EQ(SplitText(when[0], "/").size(), 3u);

  const Text volume = Comic("/" + link);
  const TextList names = SplitText(TextBetween(volume, "PicListUrl = " + kDq, kDq + ";", 0), "|");
  // Fatal, because names[0] and names[4] are read below.
  ASSERT_EQ(names.size(), 5u);
  EXPECT_EQ(names[0], "p001.jpg");

  // The mirror names the image host; page pictures sit under its "dm" folders.
  const Text probe = Get(SampleSite::Root(SampleSite::kMirror) + "/manhua/168/25.htm");
  // The cut stops at the first "dm" after the source marker, leaving a prefix that ends in a slash
  // and can take any folder name.
  const Text prefix = TextBetween(probe, "id=ComicPic1 name=ComicPic1 src=" + kDq, "dm", 0);
  EXPECT_EQ(prefix, SampleSite::Root(SampleSite::kImageHost) + "/pic/");
  const Bytes picture = GetBytes(prefix + "dm03/" + names[4]);
  ASSERT_GT(picture.size(), 3u);
  // FF D8 is the start-of-image marker that opens a JPEG file.
  EXPECT_EQ(picture[0], 0xFF);
  EXPECT_EQ(picture[1], 0xD8);
}

TEST_F(SampleSiteTest, SpecialDetailPaths) {
  EXPECT_NE(FindText(Comic("/comic/9917/"), "白梦日记", 1), -1);
  EXPECT_NE(FindText(Comic("/comic/999/"), "冰龙之书", 1), -1);
  // No volumes at all, and a volume without pages.
  EXPECT_EQ(FindText(TextBetween(Comic("/comic/991011/"), "<div class=" + kDq + "vol" + kDq + ">", "</ul>", 0), "<li><a", 1), -1);
  EXPECT_EQ(TextBetween(Comic("/comic/991010/vol-5/"), "PicListUrl = " + kDq, kDq + ";", 0), "");
  // The recommended titles' fixed paths.
  for (const char* id : {"99168", "99252", "99170", "992779", "99368"})
    EXPECT_NE(FindText(Comic(Text("/comic/") + id + "/"), "<li><a href=/comic/", 1), -1) << id;
  for (const char* path : {"679", "583", "258", "1341", "417"})
    EXPECT_NE(FindText(Animation(Text("/donghua/") + path + "/"), "<div id=" + kDq + "info_d" + kDq + "><p>", 1), -1) << path;
}

// The pictures the placeholder and refusal rules compare with, byte for byte.
TEST_F(SampleSiteTest, PlaceholderAndRefusalPicturesAreTheBuiltInBytes) {
  const Text comic = SampleSite::Root(SampleSite::kComic);
  const Bytes placeholder = GetBytes(comic + "/covers/1003.jpg");
  EXPECT_TRUE(placeholder == SitePlaceholderPicture());
  const Bytes nearCopy = GetBytes(comic + "/covers/1004.jpg");
  // Equal sizes must be certain before the loop indexes both pictures. With one byte differing, a
  // comparison by size alone could not tell the copy from the placeholder.
  ASSERT_EQ(nearCopy.size(), SitePlaceholderPicture().size());
  int differing = 0;
  for (size_t i = 0; i < nearCopy.size(); ++i) differing += nearCopy[i] != SitePlaceholderPicture()[i];
  EXPECT_EQ(differing, 1);

  const Text images = SampleSite::Root(SampleSite::kImageHost) + "/pic/dm04/";
  EXPECT_TRUE(GetBytes(images + "refused.jpg") == HotLinkRefusalPicture());
  const Bytes nearly = GetBytes(images + "nearly.jpg");
  ASSERT_EQ(nearly.size(), HotLinkRefusalPicture().size());
  EXPECT_FALSE(nearly == HotLinkRefusalPicture());
}

TEST_F(SampleSiteTest, AnimationListingsAndSearch) {
  const Text a1 = Animation("/donghua/A/1.html");
  // The marker spans the end of the next-page link and the start of the link right after it, so
  // the number read is that second link's page.
  EXPECT_EQ(TextBetween(a1, "下一页</a><a href=" + kDq + "/donghua/A/", ".html", 1), "3");
  const Text section = TextBetween(a1, "首字母A动画列表</a>", "<div id=" + kDq + "list_border" + kDq + ">", 0);
  EXPECT_EQ(Count(section, "<dl><dt><a href=" + kDq), 15);
  const Text b1 = Animation("/donghua/B/1.html");
  // No next-page link: the missing marker's cut reads as no number, so no selector entries.
  EXPECT_EQ(TextToNumber(TextBetween(b1, "下一页</a><a href=" + kDq + "/donghua/B/", ".html", 1)), 0.0);
  EXPECT_EQ(Count(b1, "<dl><dt><a href=" + kDq), 5);

  const Text dragon = Animation("/so/1/龙/");
  EXPECT_EQ(TextBetween(dragon, "下一页</a><a href=" + kDq + "/so/", "/龙", 0), "3");
  // Stopping at the comic results heading keeps comic hits out of the animation count.
  EXPECT_EQ(Count(TextBetween(dragon, "动画搜索结果", "漫画搜索结果", 0), "<p><em><a href=" + kDq), 10);
  const Text cat = TextBetween(Animation("/so/1/猫/"), "动画搜索结果", "漫画搜索结果", 0);
  EXPECT_EQ(Count(cat, "<p><em><a href=" + kDq), 5);
  EXPECT_NE(FindText(cat, "title=" + kDq + "<strong></strong>" + kDq, 1), -1);
  EXPECT_EQ(TextToNumber(TextBetween(Animation("/so/1/猫/"), "下一页</a><a href=" + kDq + "/so/", "/猫", 0)), 0.0);
  // Counted over the whole page, so neither result section may hold a hit.
  EXPECT_EQ(Count(Animation("/so/1/没有/"), "<p><em><a href="), 0);
}

TEST_F(SampleSiteTest, TitleAndEpisodePages) {
  const Text title = Animation("/dh/2075/");
  EXPECT_EQ(TextBetween(title, "<dt><img src=" + kDq, kDq, 0), SampleSite::Root(SampleSite::kAnimation) + "/pic/2075.jpg");
  const Text block = TextBetween(title, "<div id=" + kDq + "info_d" + kDq + "><p>", "</script>", 0);
  EXPECT_EQ(Count(block, "href=" + kDq), 14);
  const Text episode = Animation("/dh/2075/8.html");
  // The same id goes into the sid part of the player address in PlayerAndForum.
  EXPECT_EQ(TextBetween(episode, "player('", "',", 0), "FW2075E8");
  // A cover that is no picture.
  const Bytes notPicture = GetBytes(SampleSite::Root(SampleSite::kAnimation) + "/pic/2002.jpg");
  ASSERT_GT(notPicture.size(), 2u);
  // The request succeeds but returns markup, so only the content shows that it is no picture.
  EXPECT_EQ(notPicture[0], '<');
}

TEST_F(SampleSiteTest, PlayerAndForum) {
  const Text player = Get(SampleSite::Root(SampleSite::kPlayer) + "/player.php/partnerid/FWK01/sid/FW2075E8/v.swf");
  EXPECT_NE(FindText(player, "video FW2075E8", 1), -1);
  EXPECT_NE(FindText(player, "partner FWK01", 1), -1);
  EXPECT_NE(FindText(Get(SampleSite::Root(SampleSite::kForum) + "/bbs.php"), "论坛", 1), -1);
}

TEST_F(SampleSiteTest, AnnouncementCarriesTheDigestOfTheExecutable) {
  const Text url = SampleSite::Root(SampleSite::kForum) + "/announce.htm";
  EXPECT_EQ(FindText(Get(url), "Fablewick", 1) != -1, true);
  // The order matters: the marker is set, found on the page, and then a path to no existing file
  // must make it disappear again.
  const std::string marker = site_->SetAnnouncementFor(ModulePath());
  // Nine characters of prefix and the 64 hex digits of a SHA-256 digest. This also rules out an
  // empty marker before it is searched for.
  ASSERT_EQ(marker.size(), 9u + 64u);
  EXPECT_NE(FindText(Get(url), marker, 1), -1);
  site_->SetAnnouncementFor(ModulePath() + ".missing");
  EXPECT_EQ(FindText(Get(url), marker, 1), -1);
}

// A plain TEST, since the digest is a static function and needs no running site or free ports.
TEST(SampleSiteDigest, KnownSha256Vectors) {
  EXPECT_EQ(SampleSite::Sha256Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(SampleSite::Sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

}  // namespace
