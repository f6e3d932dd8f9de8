// The comic pick dialog against the sample site: the detail path, the cover with the
// placeholder rule, the update date, the volume list, the View button, and pick workers that
// are overtaken or outlive their dialog.
#include <gtest/gtest.h>

#include "app/comic_details.h"
#include "app/globals.h"
#include "app/pick_gate.h"
#include "app/settings.h"
#include "app/windows/busy_strip.h"
#include "app/windows/comic_pick_dialog.h"
#include "app/windows/reader_window.h"
#include "app/windows/side_panel.h"
#include "app/windows/animation_pick_dialog.h"
#include "assets/assets.h"
#include "dialogs_fixture.h"

namespace dialogs_test {
namespace {

using namespace ComicPickDialog;

// The picture property holds Bytes while the sample site hands out strings; the copy lets the two
// be compared byte for byte.
Bytes FileBytes(int port, const std::string& path) {
  std::string s = SampleSite::File(port, path);
  return Bytes(s.begin(), s.end());
}

TEST(ComicDetailPieces, DetailPathDateAndVolumeNumber) {
  struct PathCase {
    const char* picked;
    const char* detail;
  };
  // "99" is put before an id unless the id already starts with it: 1001 becomes 991001 and 89
  // becomes 9989, while 9917 and 99 stay. A single 9 is not yet the prefix, so it becomes 999.
  // Applying the rule to its own result changes nothing.
  const PathCase paths[] = {
      {"/comic/1001/", "/comic/991001/"}, {"/comic/9917/", "/comic/9917/"}, {"/comic/9/", "/comic/999/"},
      {"/comic/99/", "/comic/99/"},       {"/comic/991001/", "/comic/991001/"}, {"/comic/89/", "/comic/9989/"},
  };
  for (const PathCase& c : paths) EXPECT_EQ(ComicDetailPath(ComicIdOf(c.picked)), c.detail) << c.picked;

  struct DateCase {
    const char* found;
    const char* label;
  };
  // The text up to the space is split at the slashes and its first three pieces are joined with
  // dashes, without padding: "2024/3/7 14:28:17" gives "2024-3-7", and the fourth piece of
  // "2024/1/2/3" is dropped.
  const DateCase dates[] = {
      {"2024/3/7 14:28:17", "更新时间: 2024-3-7"},
      {"2023/11/25 23:59:01", "更新时间: 2023-11-25"},
      {"2026/1/5", "更新时间: 2026-1-5"},
      {"2024/1/2/3 08:00", "更新时间: 2024-1-2"},
      // Fewer than three pieces: the text as the page has it.
      {"未知", "更新时间: 未知"},
      {"2024/3 10:00", "更新时间: 2024/3 10:00"},
      {"", "更新时间: "},
  };
  for (const DateCase& c : dates) EXPECT_EQ(UpdateDateLabel(c.found), c.label) << c.found;

  struct NumberCase {
    const char* link;
    const char* number;
  };
  // One digit is padded to two, so 3 becomes "03", while 12 and 120 stay as they are. A link that
  // ends in no number gives an empty text.
  const NumberCase numbers[] = {
      {"comic/991001/vol-3/", "03"},  {"comic/991007/vol-12/", "12"}, {"comic/991008/vol-120/", "120"},
      {"comic/991001/vol-a/", ""},    {"comic/991001/v-x/a", ""},     {"9", "09"},
  };
  for (const NumberCase& c : numbers) EXPECT_EQ(VolumeNumberOf(c.link), c.number) << c.link;
}

TEST(ComicDetailPieces, VolumeBlockRowsAndLinks) {
  Text block =
      "\n<ul class=\"list\">\n<li><a href=/comic/991/vol-2/ target=_blank>T 2</a></li>"
      "<li><a href=/comic/991/vol-1/ target=_blank>T 1</a></li>\n";
  // Entries keep the page's order, and each link loses its leading slash: "/comic/991/vol-2/" is
  // stored as "comic/991/vol-2/".
  std::vector<VolumeEntry> v = ParseVolumeBlock(block);
  ASSERT_EQ(v.size(), 2u);
  EXPECT_EQ(v[0].link, "comic/991/vol-2/");
  EXPECT_EQ(v[0].title, "T 2");
  EXPECT_EQ(v[1].link, "comic/991/vol-1/");
  EXPECT_EQ(v[1].title, "T 1");
  EXPECT_TRUE(ParseVolumeBlock("<ul></ul>").empty());
  // The search starts at byte 7: the site's block always opens with its list tag first.
  EXPECT_TRUE(ParseVolumeBlock("<li><a href=/a/ target=_blank>A</a></li>").empty());
  EXPECT_TRUE(ParseVolumeBlock("").empty());
}

class ComicDialog : public DialogsFixture {
 protected:
  // This works because a comic pick leaves its dialog hidden until the list is complete. The idle
  // wait then lets the remaining work end before a test looks at the results.
  bool WaitShown() { return PumpUntil([] { return Visible(kWindow); }) && WaitIdle(); }
};

// What the combo box held each time the dialog was about to be shown.
std::vector<int> g_rowsWhenShown;
// The dialog's own window procedure while WatchShow stands in its place; WatchShow hands each
// message on to it.
WNDPROC g_dialogProc = nullptr;
// ShowWindow announces itself with WM_SHOWWINDOW, and a show through SetWindowPos carries
// SWP_SHOWWINDOW in WM_WINDOWPOSCHANGING. Both are watched, so one showing may record more than
// one count. The count is taken before the message is passed on, while the window is still hidden.
LRESULT CALLBACK WatchShow(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_SHOWWINDOW && wp) g_rowsWhenShown.push_back(tk::ListItemCount(At(组合框1)));
  if (m == WM_WINDOWPOSCHANGING && (reinterpret_cast<WINDOWPOS*>(lp)->flags & SWP_SHOWWINDOW))
    g_rowsWhenShown.push_back(tk::ListItemCount(At(组合框1)));
  // The value SetWindowLongPtrW returned may be a handle and not a plain function address, so it
  // has to be called through CallWindowProcW.
  return CallWindowProcW(g_dialogProc, h, m, wp, lp);
}

TEST_F(ComicDialog, ShowsCoverDateAndVolumesOnlyWhenTheListIsComplete) {
  g_rowsWhenShown.clear();
  PickComic(Gbk(L"阿龙之旅"), "/comic/1001/");
  // The watcher goes in after the pick has created the window and before the test pumps messages,
  // while the dialog is still hidden, so its first showing is recorded.
  HWND dialog = tk::NativeHandle(kWindow);
  ASSERT_NE(dialog, nullptr);
  EXPECT_FALSE(Visible(kWindow));
  g_dialogProc = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(dialog, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(WatchShow)));
  ASSERT_TRUE(WaitShown());
  // The dialog gets its own procedure back before the checks, so that later messages no longer
  // reach the watcher or add to its counts.
  SetWindowLongPtrW(dialog, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_dialogProc));
  ASSERT_FALSE(g_rowsWhenShown.empty());
  // Four rows are the "最新" row and the three volumes.
  for (int rows : g_rowsWhenShown) EXPECT_EQ(rows, 4) << "shown before its list was complete";

  EXPECT_EQ(Caption(kWindow), Gbk(L"阿龙之旅 漫画"));
  EXPECT_EQ(Caption(At(标签1)), Gbk(L"更新时间: 2024-1-1"));
  EXPECT_TRUE(Visible(At(标签1)));
  EXPECT_TRUE(Visible(At(图片框1)));
  EXPECT_EQ(tk::GetProperty(At(图片框1), tk::kPicture).bytes, FileBytes(SampleSite::kComic, "/covers/1001.jpg"));
  EXPECT_EQ(ComboItems(At(组合框1)),
            (TextList{Gbk(L"最新: 阿龙之旅 第3卷"), Gbk(L"阿龙之旅 第3卷"), Gbk(L"阿龙之旅 第2卷"), Gbk(L"阿龙之旅 第1卷")}));
  EXPECT_EQ(tk::GetProperty(At(组合框1), tk::kSelection).AsInt(), 0);
  {
    // Three links serve four rows: rows 0 and 1 both stand for the first link.
    EXPECT_EQ(g_volumeLinks, (TextList{"comic/991001/vol-3/", "comic/991001/vol-2/", "comic/991001/vol-1/"}));
  }
  // The picked path is replaced by the rewritten one, while g_comicId keeps the id as it was
  // picked.
  EXPECT_EQ(g_pickedComicPath, "/comic/991001/");
  EXPECT_EQ(g_comicId, "1001");
  EXPECT_FALSE(tk::IsWindowLoaded(BusyStrip::kId));
  EXPECT_EQ(g_comicDetailThread, nullptr) << "the worker drops its own handle";
  std::vector<HttpTestRequest> seen = site->Server(SampleSite::kComic).RequestsTo("/comic/991001/");
  EXPECT_EQ(seen.size(), 1u);
  EXPECT_TRUE(SaveScreenshot(kWindow, "comic_pick_dialog.png"));
}

// From the side panel as a person uses it: the day's comics fill the tiles, a tile click
// opens its comic; in animation mode a tile click opens its animation.
TEST_F(ComicDialog, TileClicksOpenThePickDialogs) {
  ASSERT_TRUE(tk::LoadWindow(SidePanel::kId));
  ASSERT_TRUE(WaitIdle());
  ASSERT_TRUE(Visible(SidePanel::At(SidePanel::图片框1)));
  // The messages go straight to the tile's window, so the real mouse pointer has no part in it.
  // The handle is looked up at each click because the tile may have been rebuilt in between.
  auto clickTile = [] {
    HWND tile = tk::NativeHandle(SidePanel::At(SidePanel::图片框1));
    SendMessageW(tile, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    SendMessageW(tile, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
  };
  clickTile();
  ASSERT_TRUE(WaitShown());
  EXPECT_EQ(Caption(kWindow), Gbk(L"阿龙之旅 漫画"));
  EXPECT_EQ(tk::ListItemCount(At(组合框1)), 4);
  EXPECT_EQ(g_pickedComicPath, "/comic/991001/");

  // Entry 1 switches the panel to animation mode; the same tile then stands for an animation.
  SelectCombo(SidePanel::At(SidePanel::动漫组合框), 1);
  ASSERT_TRUE(WaitIdle());
  clickTile();
  // Unlike the comic dialog, this one is visible before its list is filled, so it is checked
  // without a wait.
  EXPECT_TRUE(Visible(AnimationPickDialog::kWindow));
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(Caption(AnimationPickDialog::kWindow), Gbk(L"安龙战队 动画"));
  EXPECT_EQ(tk::ListItemCount(AnimationPickDialog::At(AnimationPickDialog::组合框1)), 5);
}

TEST_F(ComicDialog, DetailPathRewriteAsRequested) {
  struct Case {
    const wchar_t* title;
    const char* picked;
    const char* requested;
    const char* firstRow;
  };
  const Case cases[] = {
      {L"白梦日记", "/comic/9917/", "/comic/9917/", "最新: "},
      {L"冰龙之书", "/comic/9/", "/comic/999/", "最新: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.picked);
    // The counts of one and two below are meant for this case alone.
    site->Server(SampleSite::kComic).ClearRequests();
    PickComic(Gbk(c.title), c.picked);
    ASSERT_TRUE(WaitShown());
    EXPECT_EQ(site->Server(SampleSite::kComic).RequestsTo(c.requested).size(), 1u);
    EXPECT_EQ(g_pickedComicPath, c.requested);
    // Picking the same comic again asks for the same page.
    PickComic(Gbk(c.title), g_pickedComicPath);
    ASSERT_TRUE(WaitShown());
    // The second pick passes the already rewritten path. "/comic/999/" starts with "99" and gets
    // no second prefix, so the same page is asked for again and the count reaches two.
    EXPECT_EQ(site->Server(SampleSite::kComic).RequestsTo(c.requested).size(), 2u);
    EXPECT_GE(tk::ListItemCount(At(组合框1)), 2);
    // Six bytes are exactly the prefix in GBK: two characters of two bytes each, the colon and the
    // space.
    EXPECT_EQ(LeftOfText(tk::GetListItem(At(组合框1), 0), 6), c.firstRow);
  }
}

TEST_F(ComicDialog, CoversAndDatesOfTheEdgeComics) {
  struct Case {
    const char* path;
    Bytes cover;
    const wchar_t* label;
  };
  Bytes nearly = FileBytes(SampleSite::kComic, "/covers/1004.jpg");
  // A cover the site does not have: the 404 page's body is set as it came, no picture. A
  // cover whose host refuses the connection: no bytes at all.
  const std::string notFound = "<html><body><h1>404 Not Found</h1></body></html>";
  // The route bears the rewritten id: picking "/comic/424243/" asks for "/comic/99424243/".
  site->Server(SampleSite::kComic)
      .Route("GET", "/comic/99424243/",
             HttpTestServer::Reply{200, "text/html",
                                   "<td align=\"center\" ><img src=\"http://127.0.0.1:1/c.jpg\"></td>"
                                   "<font>更新时间：2024/5/6 01:02:03</font>"});
  // A null label means that the date is not checked for that comic. The first case expects the
  // program's own default picture in place of the site's cover.
  const Case cases[] = {
      {"/comic/1003/", DefaultCoverPicture(), L"更新时间: 2024-3-15"},
      {"/comic/1004/", nearly, nullptr},
      {"/comic/1005/", Bytes(notFound.begin(), notFound.end()), nullptr},
      {"/comic/1012/", FileBytes(SampleSite::kComic, "/covers/1012.jpg"), L"更新时间: 2023-11-25"},
      {"/comic/1102/", FileBytes(SampleSite::kComic, "/covers/1102.jpg"), L"更新时间: 未知"},
      {"/comic/424243/", Bytes(), L"更新时间: 2024-5-6"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    PickComic("t", c.path);
    ASSERT_TRUE(WaitShown());
    Bytes shown = tk::GetProperty(At(图片框1), tk::kPicture).bytes;
    EXPECT_EQ(shown, c.cover);
    if (c.label) EXPECT_EQ(Caption(At(标签1)), Gbk(c.label));
  }
  // The placeholder with one byte changed is shown as downloaded, not replaced.
  PickComic("t", "/comic/1004/");
  ASSERT_TRUE(WaitShown());
  Bytes shown = tk::GetProperty(At(图片框1), tk::kPicture).bytes;
  // Equal size with different content shows that the placeholder is recognised by its bytes and
  // not by its length alone.
  EXPECT_EQ(shown.size(), SitePlaceholderPicture().size());
  EXPECT_NE(shown, SitePlaceholderPicture());
  EXPECT_NE(shown, DefaultCoverPicture());
}

TEST_F(ComicDialog, NoVolumesAndNoMarkersGiveAnEmptyListAndViewDoesNothing) {
  site->Server(SampleSite::kComic).Route("GET", "/comic/99424242/", HttpTestServer::Reply{200, "text/html", "<p>x</p>"});
  // The first is a sample comic without volumes, the second a page with none of the markers the
  // dialog looks for. Both still get the "最新: " row, so View is clicked with a row selected but no
  // volume behind it.
  for (const char* path : {"/comic/1011/", "/comic/424242/"}) {
    SCOPED_TRACE(path);
    PickComic("t", path);
    ASSERT_TRUE(WaitShown());
    EXPECT_EQ(ComboItems(At(组合框1)), TextList{Gbk(L"最新: ")});
    ClickButton(At(查看按钮));
    EXPECT_FALSE(tk::IsWindowLoaded(ReaderWindow::kId));
  }
  // This looks at the last pick of the loop, whose page has no date, so the label is its prefix
  // alone.
  EXPECT_EQ(Caption(At(标签1)), Gbk(L"更新时间: "));
}

TEST_F(ComicDialog, RowZeroAndRowOneOpenTheSameVolume) {
  struct Case {
    const char* path;
    int row;
    const char* url;
    const wchar_t* title;
    const char* number;
  };
  // Row 0 and row 1 open the first link, and a later row n opens link n - 1: row 3 leads to the
  // third link, "vol-1". The last two cases show that volume numbers of two and three digits pass
  // through unpadded.
  const Case cases[] = {
      {"/comic/1001/", 0, "/comic/991001/vol-3/", L"阿龙之旅 第3卷", "03"},
      {"/comic/1001/", 1, "/comic/991001/vol-3/", L"阿龙之旅 第3卷", "03"},
      {"/comic/1001/", 3, "/comic/991001/vol-1/", L"阿龙之旅 第1卷", "01"},
      {"/comic/1008/", 0, "/comic/991008/vol-120/", nullptr, "120"},
      {"/comic/1007/", 1, "/comic/991007/vol-12/", nullptr, "12"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.path) + " row " + std::to_string(c.row));
    PickComic(Gbk(L"阿龙之旅"), c.path);
    ASSERT_TRUE(WaitShown());
    tk::SetProperty(At(组合框1), tk::kSelection, c.row);
    ClickButton(At(查看按钮));
    ASSERT_TRUE(tk::IsWindowLoaded(ReaderWindow::kId));
    // The stored links have no leading slash, so the address needs one between the site's root and
    // the link.
    EXPECT_EQ(g_volumeUrl, ComicSiteRoot + c.url);
    EXPECT_EQ(g_volumeNumber, c.number);
    // Without a title in the table, the expected one is read from the combo box. For row 0 that is
    // row 1's text, because row 0 has "最新: " in front of the title.
    Text expectedTitle = c.title ? Gbk(c.title) : tk::GetListItem(At(组合框1), c.row == 0 ? 1 : c.row);
    EXPECT_EQ(g_volumeTitle, expectedTitle);
    ASSERT_TRUE(PumpUntil([] { return Visible(ReaderWindow::kWindow) && !tk::IsWindowLoaded(BusyStrip::kId); }));
    EXPECT_EQ(Caption(ReaderWindow::kWindow), expectedTitle);
    // The next case must find its own reader loaded, not the one left by this case.
    tk::DestroyWindow(ReaderWindow::kId);
  }
}

TEST_F(ComicDialog, ViewTwiceReloadsTheReader) {
  PickComic(Gbk(L"阿龙之旅"), "/comic/1001/");
  ASSERT_TRUE(WaitShown());
  ClickButton(At(查看按钮));
  ASSERT_TRUE(PumpUntil([] { return Visible(ReaderWindow::kWindow) && !tk::IsWindowLoaded(BusyStrip::kId); }));
  // The handle is kept to tell the two readers apart, since both are loaded under the same window
  // id.
  HWND first = tk::NativeHandle(ReaderWindow::kWindow);
  // Row 2 is the second volume in the list, "vol-2"; the first View used row 0 and so opened
  // "vol-3".
  tk::SetProperty(At(组合框1), tk::kSelection, 2);
  ClickButton(At(查看按钮));
  ASSERT_TRUE(PumpUntil([] { return Visible(ReaderWindow::kWindow) && !tk::IsWindowLoaded(BusyStrip::kId); }));
  EXPECT_FALSE(IsWindow(first)) << "the open reader is destroyed first";
  EXPECT_EQ(Caption(ReaderWindow::kWindow), Gbk(L"阿龙之旅 第2卷"));
  EXPECT_EQ(site->Server(SampleSite::kComic).RequestsTo("/comic/991001/vol-3/").size(), 1u);
  EXPECT_EQ(site->Server(SampleSite::kComic).RequestsTo("/comic/991001/vol-2/").size(), 1u);
  EXPECT_EQ(g_lastHotKeyId, 2) << "the new reader registers its keys from id 1 again";
}

// A slow detail page: its worker is still fetching when the next pick comes.
void RouteSlowDetail(int delayMs) {
  // The body is the page of another sample comic, served under the address that picking
  // "/comic/777/" leads to once "99" is put in front.
  std::string body = SampleSite::File(SampleSite::kComic, "/comic/991002/index.htm");
  DialogsFixture::site->Server(SampleSite::kComic)
      .Route("GET", "/comic/99777/", HttpTestServer::Reply::Delayed(delayMs, body));
}

TEST_F(ComicDialog, AnOvertakenWorkerWritesNothingIntoTheNewDialog) {
  RouteSlowDetail(800);
  PickComic("slow", "/comic/777/");
  // The second pick has to come while the first worker waits for its page, so the request must
  // have arrived first.
  ASSERT_TRUE(site->Server(SampleSite::kComic).WaitForRequests(1, 5000));
  PickComic(Gbk(L"阿龙之旅"), "/comic/1001/");
  ASSERT_TRUE(PumpUntil([] { return Visible(kWindow); }));
  // The rows are noted as soon as the new dialog shows, when the slow worker may still be waiting
  // for its page. Comparing them again once everything is idle reveals a late write.
  TextList rows = ComboItems(At(组合框1));
  // Both workers have ended: the slow one found itself overtaken.
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(ComboItems(At(组合框1)), rows);
  EXPECT_EQ(rows.size(), 4u);
  EXPECT_EQ(Caption(kWindow), Gbk(L"阿龙之旅 漫画"));
  EXPECT_EQ(tk::GetProperty(At(图片框1), tk::kPicture).bytes, FileBytes(SampleSite::kComic, "/covers/1001.jpg"));
  EXPECT_EQ(g_volumeLinks.size(), 3u);
  // The slow page belongs to another comic, so a link list it had written would begin with a
  // different id.
  EXPECT_EQ(g_volumeLinks[0], "comic/991001/vol-3/");
}

TEST_F(ComicDialog, AWorkerWhoseDialogWasClosedTouchesNothing) {
  RouteSlowDetail(500);
  PickComic("slow", "/comic/777/");
  ASSERT_TRUE(site->Server(SampleSite::kComic).WaitForRequests(1, 5000));
  // The dialog goes away while its worker is still downloading, so the worker has to notice on its
  // return that it has nothing left to fill.
  tk::DestroyWindow(kId);
  // No dialog will appear to wait for, so the end of the worker itself is awaited; checking
  // earlier would prove nothing about what it does on its return.
  ASSERT_TRUE(PumpUntil([] { return pick::RunningWorkers() == 0; }));
  EXPECT_FALSE(tk::IsWindowLoaded(kId));
  EXPECT_FALSE(tk::IsWindowLoaded(BusyStrip::kId));
}

}  // namespace
}  // namespace dialogs_test
