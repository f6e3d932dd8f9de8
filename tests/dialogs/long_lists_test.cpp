// Pages that list far more than anyone reads: a detail page of 20,000 volumes, a title page
// of 20,000 episodes and a volume of 20,000 pages. The dialogs and the reader show the first
// kMaxListEntries entries (the dialogs' "最新" row on top), rows and links aligned, and
// the page's other cuts as always. The 60 s waits say "did not hang", not how fast.
#include <gtest/gtest.h>

#include <string>

#include "app/comic_reader.h"
#include "app/globals.h"
#include "app/page_cuts.h"
#include "app/pick_gate.h"
#include "app/settings.h"
#include "app/windows/animation_pick_dialog.h"
#include "app/windows/busy_strip.h"
#include "app/windows/comic_pick_dialog.h"
#include "app/windows/player_window.h"
#include "app/windows/reader_window.h"
#include "dialogs_fixture.h"

namespace dialogs_test {
namespace {

constexpr int kListed = 20000;
constexpr int kWait = 60000;
const std::string kCap = std::to_string(kMaxListEntries);

std::string N(int k) { return std::to_string(k); }

// A comic detail page (the sample site's markup) of `volumes` volumes, oldest first; the cover
// and the date come after the volume block.
std::string LongDetailPage(const std::string& id, int volumes) {
  std::string p = "<html><body>\n<div class=\"vol\">\n<ul class=\"list\">\n";
  for (int k = 1; k <= volumes; ++k)
    p += "<li><a href=/comic/" + id + "/vol-" + N(k) + "/ target=_blank>长卷 第" + N(k) + "卷</a></li>\n";
  p += "</ul>\n</div>\n<div class=\"info\"><table><tr><td align=\"center\" ><img src=\"" +
       SampleSite::Root(SampleSite::kComic) + "/covers/1001.jpg\" width=165 height=225></td>"
       "<td><p><font color=red>更新时间：2025/6/7 08:00:00</font></p></td></tr></table></div>\n</body></html>";
  return p;
}

// A volume page whose picture list names `pages` pages.
std::string LongVolumePage(int pages) {
  std::string list;
  for (int k = 1; k <= pages; ++k) list += (k > 1 ? "|p" : "p") + N(k) + ".jpg";
  return "<html><body><script type=\"text/javascript\">var PicListUrl = \"" + list + "\";var PicCount = " + N(pages) +
         ";</script></body></html>";
}

// An animation title page of `episodes` episodes, named "<k>.第<k>集".
std::string LongTitlePage(const std::string& id, int episodes) {
  std::string p = "<html><body><div id=\"info_d\"><p>";
  for (int k = 1; k <= episodes; ++k) p += "<a href=\"/dh/" + id + "/" + N(k) + ".html\">" + N(k) + ".第" + N(k) + "集</a> ";
  p += "</p></div>\n<script type=\"text/javascript\">var vid = \"" + id + "\";</script>\n"
       "<div class=\"intro\"><dl><dt><img src=\"" + SampleSite::Root(SampleSite::kAnimation) +
       "/pic/2001.jpg\" alt=\"x\"></dt><dd><h4>更新时间：2025-06-07 10:00</h4></dd></dl></div></body></html>";
  return p;
}

class LongLists : public DialogsFixture {
 protected:
  void SetUp() override {
    DialogsFixture::SetUp();
    static bool routed = false;
    if (routed) return;
    routed = true;
    // Routes stay for the whole program: each path is this file's own.
    HttpTestServer& comic = site->Server(SampleSite::kComic);
    comic.Route("GET", "/comic/99880001/", HttpTestServer::Reply{200, "text/html", LongDetailPage("99880001", kListed)});
    comic.Route("GET", "/comic/99880001/vol-" + kCap + "/", HttpTestServer::Reply{200, "text/html", LongVolumePage(kListed)});
    // VolumeNumberOf("comic/99880001/vol-10000/") is "0000".
    site->Server(SampleSite::kImageHost)
        .Route("GET", "/pic/dm0000/*",
               HttpTestServer::Reply{200, "image/jpeg", SampleSite::File(SampleSite::kImageHost, "/pic/dm03/p001.jpg")});
    site->Server(SampleSite::kAnimation)
        .Route("GET", "/dh/88001/", HttpTestServer::Reply{200, "text/html", LongTitlePage("88001", kListed)});
  }

  // The comic dialog of the long detail page, shown with its list.
  bool ShowLongComic() {
    PickComic(Gbk(L"长卷"), "/comic/880001/");
    return PumpUntil([] { return Visible(ComicPickDialog::kWindow); }, kWait) && WaitIdle(kWait);
  }
};

TEST_F(LongLists, ComicDialogTakesTheFirstVolumesAndKeepsLinksAligned) {
  using namespace ComicPickDialog;
  ASSERT_TRUE(ShowLongComic());
  tk::Ref combo = At(组合框1);
  ASSERT_EQ(tk::ListItemCount(combo), kMaxListEntries + 1);
  EXPECT_EQ(tk::GetListItem(combo, 0), Gbk(L"最新: 长卷 第1卷"));
  EXPECT_EQ(tk::GetListItem(combo, 1), Gbk(L"长卷 第1卷"));
  EXPECT_EQ(tk::GetListItem(combo, kMaxListEntries), Gbk(L"长卷 第") + kCap + Gbk(L"卷"));
  ASSERT_EQ(g_volumeLinks.size(), static_cast<size_t>(kMaxListEntries));
  EXPECT_EQ(g_volumeLinks.front(), "comic/99880001/vol-1/");
  EXPECT_EQ(g_volumeLinks.back(), "comic/99880001/vol-" + kCap + "/");
  // The cuts after the volume block are the page's as always.
  EXPECT_EQ(Caption(At(标签1)), Gbk(L"更新时间: 2025-6-7"));
  std::string cover = SampleSite::File(SampleSite::kComic, "/covers/1001.jpg");
  EXPECT_EQ(tk::GetProperty(At(图片框1), tk::kPicture).bytes, Bytes(cover.begin(), cover.end()));

  // The last row opens its own volume.
  tk::SetProperty(combo, tk::kSelection, kMaxListEntries);
  ClickButton(At(查看按钮));
  EXPECT_EQ(g_volumeUrl, ComicSiteRoot + "/comic/99880001/vol-" + kCap + "/");
  EXPECT_EQ(g_volumeTitle, Gbk(L"长卷 第") + kCap + Gbk(L"卷"));
  ASSERT_TRUE(PumpUntil([] { return Visible(ReaderWindow::kWindow) && !tk::IsWindowLoaded(BusyStrip::kId); }, kWait));
}

TEST_F(LongLists, ReaderTakesTheFirstPagesAndStopsAtTheLastOfThem) {
  using namespace ReaderWindow;
  ASSERT_TRUE(ShowLongComic());
  tk::SetProperty(ComicPickDialog::At(ComicPickDialog::组合框1), tk::kSelection, kMaxListEntries);
  ClickButton(ComicPickDialog::At(ComicPickDialog::查看按钮));
  ASSERT_TRUE(PumpUntil([] {
    return tk::IsWindowLoaded(kId) && Visible(kWindow) && !tk::IsWindowLoaded(BusyStrip::kId);
  }, kWait));
  EXPECT_EQ(g_pageCount, kMaxListEntries);
  ASSERT_EQ(g_pageNames.size(), static_cast<size_t>(kMaxListEntries));
  EXPECT_EQ(g_pageNames.front(), "p1.jpg");
  EXPECT_EQ(g_pageNames.back(), "p" + kCap + ".jpg");
  for (Control selector : {上页数组合框, 下页数组合框}) {
    ASSERT_EQ(tk::ListItemCount(At(selector)), kMaxListEntries);
    EXPECT_EQ(tk::GetListItem(At(selector), 0), "1");
    EXPECT_EQ(tk::GetListItem(At(selector), kMaxListEntries - 1), kCap);
  }
  EXPECT_EQ(ImageHostPaths(), std::vector<std::string>{"/pic/dm0000/p1.jpg"});

  // The last page through the top selector, then Right: the last-page message, nothing fetched.
  SelectCombo(At(上页数组合框), kMaxListEntries - 1);
  ASSERT_TRUE(PumpUntil([] { return g_currentPage == kMaxListEntries && !tk::IsWindowLoaded(BusyStrip::kId); }, kWait));
  EXPECT_EQ(ImageHostPaths().back(), "/pic/dm0000/p" + kCap + ".jpg");
  const size_t fetched = ImageHostPaths().size();
  messageBoxes.clear();
  SendMessageW(tk::NativeHandle(kWindow), WM_HOTKEY, 2, MAKELPARAM(0, VK_RIGHT));
  EXPECT_EQ(messageBoxes, TextList{"已经最后一页了!"});
  EXPECT_EQ(g_currentPage, kMaxListEntries);
  EXPECT_EQ(ImageHostPaths().size(), fetched);
}

TEST_F(LongLists, AnimationDialogTakesTheFirstEpisodesAndKeepsLinksAligned) {
  using namespace AnimationPickDialog;
  PickAnimation(Gbk(L"长篇"), AnimationSiteRoot + "/dh/88001/");
  ASSERT_TRUE(PumpUntil([] { return tk::ListItemCount(At(组合框1)) > 0 && pick::RunningWorkers() == 0; }, kWait));
  ASSERT_TRUE(WaitIdle(kWait));
  tk::Ref combo = At(组合框1);
  ASSERT_EQ(tk::ListItemCount(combo), kMaxListEntries + 1);
  EXPECT_EQ(tk::GetListItem(combo, 0), Gbk(L"最新 : 第1集"));
  EXPECT_EQ(tk::GetListItem(combo, 1), Gbk(L"第1集"));
  EXPECT_EQ(tk::GetListItem(combo, kMaxListEntries), Gbk(L"第") + kCap + Gbk(L"集"));
  ASSERT_EQ(g_episodeLinks.size(), static_cast<size_t>(kMaxListEntries));
  EXPECT_EQ(g_episodeLinks.front(), "/dh/88001/1.html");
  EXPECT_EQ(g_episodeLinks.back(), "/dh/88001/" + kCap + ".html");
  // The cuts after the episode block are the page's as always.
  EXPECT_EQ(Caption(At(标签1)), Gbk(L"更新时间: 2025-06-07 10:00"));
  EXPECT_EQ(g_episodeCoverUrl, AnimationSiteRoot + "/pic/2001.jpg");

  // The last row opens its own episode.
  tk::SetProperty(combo, tk::kSelection, kMaxListEntries);
  ClickButton(At(查看按钮));
  EXPECT_EQ(g_pickedAnimationUrl, AnimationSiteRoot + "/dh/88001/" + kCap + ".html");
  EXPECT_EQ(g_playerCaption, Gbk(L"长篇") + "  " + Gbk(L"第") + kCap + Gbk(L"集"));
  EXPECT_TRUE(PumpUntil([] { return tk::IsWindowLoaded(PlayerWindow::kId); }, kWait));
}

}  // namespace
}  // namespace dialogs_test
