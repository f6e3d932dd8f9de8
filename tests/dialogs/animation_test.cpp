// The animation pick dialog and the player window against the sample site: the dot rules of
// the episode list, the "死神" rule, the cover, the View button's caption and address, the
// player's layout, and workers overtaken by a newer pick.
#include <gtest/gtest.h>

#include "app/episode_list.h"
#include "app/http_request.h"
#include "app/globals.h"
#include "app/pick_gate.h"
#include "app/settings.h"
#include "app/windows/animation_pick_dialog.h"
#include "app/windows/busy_strip.h"
#include "app/windows/player_window.h"
#include "assets/assets.h"
#include "dialogs_fixture.h"

namespace dialogs_test {
namespace {

using namespace AnimationPickDialog;

// Each dropped title takes its link with it. Of the five anchors, "3.秘密" loses its number and
// becomes "秘密", "特别篇" has no dot and stays whole, and "1." keeps its place as an empty row.
// "2.5.回顾.上", with three dots, vanishes together with "/e/2x.html". Four rows and four links
// remain, so one index serves both lists.
TEST(EpisodeRowsRules, DotRulesKeepRowsAndLinksAligned) {
  Text block =
      "<a href=\"/e/3.html\">3.秘密</a> <a href=\"/e/sp.html\">特别篇</a> "
      "<a href=\"/e/2x.html\">2.5.回顾.上</a> <a href=\"/e/2.html\">2.相遇</a> <a href=\"/e/1.html\">1.</a>";
  EpisodeRows r = ParseEpisodeBlock(block);
  EXPECT_EQ(r.rows, (TextList{"秘密", "特别篇", "相遇", ""}));
  EXPECT_EQ(r.links, (TextList{"/e/3.html", "/e/sp.html", "/e/2.html", "/e/1.html"}));
  EXPECT_TRUE(ParseEpisodeBlock("").rows.empty());

  // The list holds seven entries so that the sixth and the last differ: "f" at index 5 shows that
  // "死神" takes the sixth entry, not the end of the list. Other titles take the first, and a list
  // too short for its rule gives an empty text.
  TextList six{"a", "b", "c", "d", "e", "f", "g"};
  EXPECT_EQ(LatestEpisodeRow("死神", six), "f");
  EXPECT_EQ(LatestEpisodeRow("other", six), "a");
  EXPECT_EQ(LatestEpisodeRow("死神", TextList{"a", "b"}), "");
  EXPECT_EQ(LatestEpisodeRow("other", TextList{}), "");
}

TEST(EpisodeRowsRules, PlayerAddressCarriesPartnerAndVideo) {
  // The video id is the first quoted argument of the player call; the two numbers after it play no
  // part.
  EXPECT_EQ(EpisodeVideoId("<script>player('FW2001E3','616','472');</script>"), "FW2001E3");
  EXPECT_EQ(EpisodeVideoId("no player"), "");
  EXPECT_EQ(EmbeddedPlayerAddress("FW1"), VideoPlayerRoot + "/player.php/partnerid/" + VideoPartnerId + "/sid/FW1/v.swf");
}

class Animation : public DialogsFixture {
 protected:
  Text TitleUrl(int id) { return AnimationSiteRoot + "/dh/" + std::to_string(id) + "/"; }
  // A row in the combo box does not prove that the worker has ended, so both are awaited before a
  // test reads the links, cover or date. A pick that yields no rows can't satisfy this wait; such
  // tests use WaitIdle instead.
  bool WaitFilled() {
    return PumpUntil([] { return tk::ListItemCount(At(组合框1)) > 0 && pick::RunningWorkers() == 0; }) && WaitIdle();
  }
  // Row 0 is the "最新" row and the episodes follow from row 1, so row n above zero stands for
  // g_episodeLinks[n - 1].
  void View(int row) {
    tk::SetProperty(At(组合框1), tk::kSelection, row);
    ClickButton(At(查看按钮));
  }
  // A loaded window is not enough, since the tests go on to read the view's address. The load
  // check comes first so that the property is read from an existing window.
  bool WaitPlayer() {
    return PumpUntil([] {
      return tk::IsWindowLoaded(PlayerWindow::kId) &&
             !tk::GetProperty(PlayerWindow::At(PlayerWindow::超文本浏览框1), tk::kAddress).AsText().empty();
    });
  }
};

TEST_F(Animation, EpisodeListCoverAndDate) {
  PickAnimation(Gbk(L"安龙战队"), TitleUrl(2001));
  EXPECT_TRUE(Visible(kWindow)) << "the dialog shows at once";
  ASSERT_TRUE(WaitFilled());
  EXPECT_EQ(Caption(kWindow), Gbk(L"安龙战队 动画"));
  // Five rows stand over four links, because the first row repeats an episode's title behind "最新 :
  // ".
  EXPECT_EQ(ComboItems(At(组合框1)),
            (TextList{Gbk(L"最新 : 秘密"), Gbk(L"秘密"), Gbk(L"特别篇"), Gbk(L"相遇"), Gbk(L"出发")}));
  EXPECT_EQ(tk::GetProperty(At(组合框1), tk::kSelection).AsInt(), 0);
  {
    EXPECT_EQ(g_episodeLinks, (TextList{"/dh/2001/3.html", "/dh/2001/sp1.html", "/dh/2001/2.html", "/dh/2001/1.html"}));
  }
  EXPECT_EQ(Caption(At(标签1)), Gbk(L"更新时间: 2024-01-01 09:30"));
  EXPECT_TRUE(Visible(At(标签1)));
  EXPECT_TRUE(Visible(At(图片框1)));
  std::string cover = SampleSite::File(SampleSite::kAnimation, "/pic/2001.jpg");
  EXPECT_EQ(tk::GetProperty(At(图片框1), tk::kPicture).bytes, Bytes(cover.begin(), cover.end()));
  EXPECT_EQ(g_episodeCoverUrl, AnimationSiteRoot + "/pic/2001.jpg");
  EXPECT_EQ(g_episodeListThread, nullptr);
}

TEST_F(Animation, ViewGivesThePlayerItsCaptionAndAddress) {
  struct Case {
    const wchar_t* title;
    int id;
    int row;
    const wchar_t* episode;
    const char* link;
  };
  // Rows 0 and 1 must lead to the same link here, and row 4 to the fourth link at index 3. For
  // "死神" row 0 leads to the sixth episode instead of the first.
  const Case cases[] = {
      {L"安龙战队", 2001, 0, L"秘密", "/dh/2001/3.html"},
      {L"安龙战队", 2001, 1, L"秘密", "/dh/2001/3.html"},
      {L"安龙战队", 2001, 2, L"特别篇", "/dh/2001/sp1.html"},
      {L"安龙战队", 2001, 4, L"出发", "/dh/2001/1.html"},  // the last row
      {L"死神", 2075, 0, L"新的早晨", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    PickAnimation(Gbk(c.title), TitleUrl(c.id));
    ASSERT_TRUE(WaitFilled());
    Text link;
    {
      // A null link means the sixth entry of the list just filled, the one the "死神" rule picks.
      // at() throws if the sample page ever has fewer than six episodes, instead of reading past
      // the end.
      link = c.link ? Text(c.link) : g_episodeLinks.at(5);
    }
    if (!c.link) EXPECT_EQ(tk::GetListItem(At(组合框1), 0), Gbk(L"最新 : 新的早晨"));
    View(c.row);
    ASSERT_TRUE(WaitPlayer());
    // The caption carries the bare episode title even for row 0, without the "最新 : " prefix shown
    // in the combo box.
    EXPECT_EQ(g_playerCaption, Gbk(c.title) + "  " + Gbk(c.episode));
    EXPECT_EQ(Caption(PlayerWindow::kWindow), g_playerCaption);
    EXPECT_EQ(g_pickedAnimationUrl, AnimationSiteRoot + link);
    Text page = SampleSite::File(SampleSite::kAnimation, link);
    // The expected id is cut from the sample page here, not with EpisodeVideoId, so an error in
    // that function can't hide in both sides of the comparison.
    Text video = TextBetween(page, "player('", "',", 0);
    ASSERT_FALSE(video.empty());
    EXPECT_EQ(tk::GetProperty(PlayerWindow::At(PlayerWindow::超文本浏览框1), tk::kAddress).AsText(),
              VideoPlayerRoot + "/player.php/partnerid/" + VideoPartnerId + "/sid/" + video + "/v.swf");
  }
  // The player's view asked the video host for exactly that address.
  Text last = TextBetween(SampleSite::File(SampleSite::kAnimation, g_pickedAnimationUrl.substr(AnimationSiteRoot.size())),
                          "player('", "',", 0);
  // The view loads on its own time, so the request is waited for. Earlier cases may have left
  // requests too; the newest must belong to the last case.
  EXPECT_TRUE(PumpUntil([&] {
    std::vector<HttpTestRequest> seen = site->Server(SampleSite::kPlayer).Requests();
    return !seen.empty() && seen.back().path == "/player.php/partnerid/" + VideoPartnerId + "/sid/" + last + "/v.swf";
  }));
}

TEST_F(Animation, PlayerResizedLaysOutItsView) {
  PickAnimation(Gbk(L"安龙战队"), TitleUrl(2001));
  ASSERT_TRUE(WaitFilled());
  View(1);
  ASSERT_TRUE(WaitPlayer());
  tk::MoveControl(PlayerWindow::kWindow, 10, 10, 1000, 700);
  tk::Ref view = PlayerWindow::At(PlayerWindow::超文本浏览框1);
  // The view keeps 4 pixels free at the left, right and bottom and 30 at the top: 1000 - 4 - 4 =
  // 992 wide and 700 - 30 - 4 = 666 high.
  EXPECT_EQ(tk::GetProperty(view, tk::kLeft).AsInt(), 4);
  EXPECT_EQ(tk::GetProperty(view, tk::kTop).AsInt(), 30);
  EXPECT_EQ(tk::GetProperty(view, tk::kWidth).AsInt(), 992);
  EXPECT_EQ(tk::GetProperty(view, tk::kHeight).AsInt(), 666);
  ASSERT_TRUE(PumpUntil([] { return site->Server(SampleSite::kPlayer).RequestCount() > 0; }));
  EXPECT_TRUE(SaveScreenshot(PlayerWindow::kWindow, "player_window.png"));
}

TEST_F(Animation, NoEpisodesOrNoPageLeaveViewDoingNothing) {
  site->Server(SampleSite::kAnimation).Route("GET", "/dh/gone/", HttpTestServer::Reply{404, "text/html", ""});
  struct Case {
    Text url;
    bool labelFromPage;
  };
  // The first page exists but lists no episodes, which still gives a "最新 : " row with nothing
  // after it. The second answers 404 with an empty body, which leaves the combo box without rows
  // and the label without a date.
  const Case cases[] = {{TitleUrl(2003), true}, {AnimationSiteRoot + "/dh/gone/", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    PickAnimation(Gbk(L"傲月物语"), c.url);
    // WaitFilled would time out on the 404 case, whose list stays empty.
    ASSERT_TRUE(WaitIdle());
    if (c.labelFromPage) {
      EXPECT_EQ(ComboItems(At(组合框1)), TextList{Gbk(L"最新 : ")});
    } else {
      EXPECT_TRUE(ComboItems(At(组合框1)).empty());
      EXPECT_EQ(Caption(At(标签1)), Gbk(L"更新时间:"));
    }
    View(0);
    EXPECT_FALSE(tk::IsWindowLoaded(PlayerWindow::kId));
  }
}

TEST_F(Animation, ShinigamiWithFewerThanSixEpisodesOpensNothingFromRowZero) {
  // The page of 2001 is picked under the title "死神", so the sixth-episode rule meets a list of
  // four: row 0 gets no title and View has no link to open.
  PickAnimation("死神", TitleUrl(2001));  // four kept episodes
  ASSERT_TRUE(WaitFilled());
  EXPECT_EQ(tk::GetListItem(At(组合框1), 0), Gbk(L"最新 : "));
  View(0);
  EXPECT_FALSE(tk::IsWindowLoaded(PlayerWindow::kId));
}

TEST_F(Animation, AnOvertakenWorkerWritesNothingIntoTheNewDialog) {
  std::string slow = SampleSite::File(SampleSite::kAnimation, "/dh/2075/index.html");
  // The delayed page has at least six episodes, so anything it wrote late would change the row and
  // link counts checked below.
  site->Server(SampleSite::kAnimation).Route("GET", "/dh/slow/", HttpTestServer::Reply::Delayed(700, slow));
  PickAnimation("死神", AnimationSiteRoot + "/dh/slow/");
  // The first request must have reached the server before the second pick; otherwise no worker
  // would be caught in the middle of its download.
  ASSERT_TRUE(site->Server(SampleSite::kAnimation).WaitForRequests(1, 5000));
  PickAnimation(Gbk(L"安龙战队"), TitleUrl(2001));
  // This wait also covers the slow worker, because it lasts until no worker runs. The checks below
  // therefore see whatever a late write would have left behind.
  ASSERT_TRUE(WaitFilled());
  EXPECT_EQ(tk::ListItemCount(At(组合框1)), 5);
  EXPECT_EQ(tk::GetListItem(At(组合框1), 0), Gbk(L"最新 : 秘密"));
  EXPECT_EQ(g_episodeLinks.size(), 4u);
}

}  // namespace
}  // namespace dialogs_test
