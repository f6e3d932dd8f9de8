// The comic reader against the sample site: the page list, the page file and the view, the
// previous/next buttons, both selectors, the hot keys, the refusal rule, bad pages, the
// layout, and what closing leaves behind.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "app/comic_reader.h"
#include "app/globals.h"
#include "app/hot_keys.h"
#include "app/windows/busy_strip.h"
#include "app/windows/comic_pick_dialog.h"
#include "app/windows/reader_window.h"
#include "assets/assets.h"
#include "dialogs_fixture.h"
#include "graphics/objects/gdiplus_image.h"
#include "helpers/gui.h"
#include "runtime/file/file.h"

namespace dialogs_test {
namespace {

using namespace ReaderWindow;

struct Size {
  int width = 0, height = 0;
  friend bool operator==(const Size&, const Size&) = default;
};
std::ostream& operator<<(std::ostream& o, const Size& s) { return o << s.width << "x" << s.height; }

Size PictureSize(const Bytes& bytes) {
  GdiplusImage image;
  if (!image.LoadFromBytes(bytes)) return {};
  return {image.GetWidth(), image.GetHeight()};
}

// One pixel of the screen as shown, copied out through a DIB.
COLORREF ScreenPixel(int x, int y) {
  HDC screen = GetDC(nullptr);
  HDC mem = CreateCompatibleDC(screen);
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
  bi.bmiHeader.biWidth = 1;
  bi.bmiHeader.biHeight = 1;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP bmp = CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(mem, bmp);
  BitBlt(mem, 0, 0, 1, 1, screen, x, y, SRCCOPY);
  GdiFlush();
  uint32_t v = bits ? *static_cast<uint32_t*>(bits) : 0;
  SelectObject(mem, old);
  DeleteObject(bmp);
  DeleteDC(mem);
  ReleaseDC(nullptr, screen);
  return RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
}

bool IsJpeg(const Bytes& b) { return b.size() > 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF; }

class Reader : public DialogsFixture {
 protected:
  // Waits until the page shown is n: its request made, the view loaded, the strip gone.
  bool WaitPage(int n) {
    return PumpUntil([n] { return g_currentPage == n && !tk::IsWindowLoaded(BusyStrip::kId); });
  }
  bool WaitQuiet() { return PumpUntil([] { return !tk::IsWindowLoaded(BusyStrip::kId); }); }
  int TopRow() { return tk::GetProperty(At(上页数组合框), tk::kSelection).AsInt(); }
  int BottomRow() { return tk::GetProperty(At(下页数组合框), tk::kSelection).AsInt(); }
  size_t PageRequests() { return ImageHostPaths().size(); }
};

TEST_F(Reader, OpensTheVolumeAtPageOneAndShowsItFromThePageFile) {
  ASSERT_TRUE(OpenReader(Gbk(L"阿龙之旅"), "/comic/1001/", 1));
  EXPECT_EQ(Caption(kWindow), Gbk(L"阿龙之旅 第3卷"));
  EXPECT_EQ(g_pageCount, 5);
  EXPECT_EQ(g_currentPage, 1);
  TextList rows{"1", "2", "3", "4", "5"};
  EXPECT_EQ(ComboItems(At(上页数组合框)), rows);
  EXPECT_EQ(ComboItems(At(下页数组合框)), rows);
  EXPECT_EQ(TopRow(), 0);
  EXPECT_EQ(BottomRow(), 0);
  EXPECT_EQ(ImageHostPaths(), std::vector<std::string>{"/pic/dm03/p001.jpg"});
  // The page file: a JPEG of the page's own size.
  Bytes page = PageFile();
  EXPECT_TRUE(IsJpeg(page));
  EXPECT_EQ(PictureSize(page), (Size{240, 320}));
  EXPECT_EQ(ReaderViewAddress(), ReaderPageFile());
  // The reader covers the screen but its bottom 30 pixels.
  EXPECT_EQ(tk::GetProperty(kWindow, tk::kLeft).AsInt(), 0);
  EXPECT_EQ(tk::GetProperty(kWindow, tk::kTop).AsInt(), 0);
  EXPECT_EQ(tk::GetProperty(kWindow, tk::kWidth).AsInt(), tk::ScreenWidth());
  EXPECT_EQ(tk::GetProperty(kWindow, tk::kHeight).AsInt(), tk::ScreenHeight() - 30);

  // The view paints the page: a point inside the picture's blue top panel is blue.
  HWND view = tk::NativeHandle(At(超文本浏览框1));
  HWND server = FindWindowExA(view, nullptr, "Internet Explorer_Server", nullptr);
  ASSERT_NE(server, nullptr);
  SetWindowPos(tk::NativeHandle(kWindow), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  RedrawWindow(server, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  testgui::PumpPending();
  RECT rc;
  GetClientRect(server, &rc);
  POINT p{(rc.right - 240) / 2 + 60, (rc.bottom - 320) / 2 + 60};
  ClientToScreen(server, &p);
  COLORREF c = ScreenPixel(p.x, p.y);
  EXPECT_GT(static_cast<int>(GetBValue(c)), static_cast<int>(GetRValue(c)) + 40) << std::hex << c << std::dec << " at " << p.x << "," << p.y << " client " << rc.right << "x" << rc.bottom;
  EXPECT_TRUE(SaveScreenshot(kWindow, "reader_page_1.png"));
  SetWindowPos(tk::NativeHandle(kWindow), HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

TEST_F(Reader, PreviousAndNextStopAtTheEnds) {
  ASSERT_TRUE(OpenReader(Gbk(L"阿龙之旅"), "/comic/1001/", 1));
  // Previous on page 1: nothing fetched, no message.
  ClickButton(At(上上一页按钮));
  EXPECT_EQ(g_currentPage, 1);
  EXPECT_EQ(PageRequests(), 1u);
  EXPECT_TRUE(messageBoxes.empty());
  struct Step {
    Control button;
    int page;
  };
  const Step steps[] = {{上下一页按钮, 2}, {下下一页按钮, 3}, {上下一页按钮, 4}, {下下一页按钮, 5}, {下上一页按钮, 4}, {上下一页按钮, 5}};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.page);
    ClickButton(At(s.button));
    ASSERT_TRUE(WaitPage(s.page));
    EXPECT_EQ(TopRow(), s.page - 1);
    EXPECT_EQ(BottomRow(), s.page - 1);
    EXPECT_EQ(ImageHostPaths().back(), "/pic/dm03/p00" + std::to_string(s.page) + ".jpg");
  }
  size_t before = PageRequests();
  ClickButton(At(下下一页按钮));
  EXPECT_EQ(messageBoxes, TextList{"已经最后一页了!"});
  EXPECT_EQ(g_currentPage, 5);
  EXPECT_EQ(PageRequests(), before);
  EXPECT_EQ(TopRow(), 4);
}

TEST_F(Reader, SelectorsMoveThePageAndEachOtherOnlyThroughButtons) {
  ASSERT_TRUE(OpenReader(Gbk(L"阿龙之旅"), "/comic/1001/", 2));  // volume 2: 8 pages
  ASSERT_EQ(g_pageCount, 8);
  SelectCombo(At(下页数组合框), 5);
  ASSERT_TRUE(WaitPage(6));
  EXPECT_EQ(ImageHostPaths().back(), "/pic/dm02/p006.jpg");
  EXPECT_EQ(TopRow(), 0) << "the other selector keeps its row";
  EXPECT_EQ(BottomRow(), 5);
  ClickButton(At(上上一页按钮));
  ASSERT_TRUE(WaitPage(5));
  EXPECT_EQ(TopRow(), 4);
  EXPECT_EQ(BottomRow(), 4);
  SelectCombo(At(上页数组合框), 7);
  ASSERT_TRUE(WaitPage(8));
  EXPECT_EQ(BottomRow(), 4);
  EXPECT_EQ(ImageHostPaths().back(), "/pic/dm02/p008.jpg");
}

TEST_F(Reader, LeftAndRightHotKeysTurnPages) {
  ASSERT_TRUE(OpenReader(Gbk(L"阿龙之旅"), "/comic/1001/", 1));
  HWND reader = tk::NativeHandle(kWindow);
  ASSERT_EQ(g_hotKeys.size(), 2u);
  EXPECT_EQ(g_hotKeys[0]->virtualKey, VK_LEFT);
  EXPECT_EQ(g_hotKeys[1]->virtualKey, VK_RIGHT);
  EXPECT_EQ(g_hotKeyWindow, reader);
  SendMessageW(reader, WM_HOTKEY, 2, MAKELPARAM(0, VK_RIGHT));
  ASSERT_TRUE(WaitPage(2));
  EXPECT_EQ(TopRow(), 1);
  SendMessageW(reader, WM_HOTKEY, 1, MAKELPARAM(0, VK_LEFT));
  ASSERT_TRUE(WaitPage(1));
  EXPECT_EQ(BottomRow(), 0);

  // Through the platform: a real Right key press, where Wine delivers it as WM_HOTKEY.
  INPUT input[2] = {};
  input[0].type = input[1].type = INPUT_KEYBOARD;
  input[0].ki.wVk = input[1].ki.wVk = VK_RIGHT;
  input[1].ki.dwFlags = KEYEVENTF_KEYUP;
  ASSERT_EQ(SendInput(2, input, sizeof(INPUT)), 2u);
  if (!PumpUntil([] { return g_currentPage == 2; }, 3000)) GTEST_SKIP() << "no WM_HOTKEY for a synthesized key here";
  ASSERT_TRUE(WaitPage(2));
  EXPECT_EQ(ImageHostPaths().back(), "/pic/dm03/p002.jpg");
}

TEST_F(Reader, RefusalPictureIsReplacedAndANearCopyIsKept) {
  ASSERT_TRUE(OpenReader("t", "/comic/1009/", 1));  // volume 4: p001, refused, nearly, p004
  ASSERT_EQ(g_pageNames, (TextList{"p001.jpg", "refused.jpg", "nearly.jpg", "p004.jpg"}));
  ClickButton(At(上下一页按钮));
  ASSERT_TRUE(WaitPage(2));
  EXPECT_EQ(ImageHostPaths().back(), "/pic/dm04/refused.jpg");
  EXPECT_EQ(PictureSize(PageFile()), (Size{500, 400})) << "the replacement is shown";
  ClickButton(At(上下一页按钮));
  ASSERT_TRUE(WaitPage(3));
  EXPECT_EQ(PictureSize(PageFile()), (Size{508, 391})) << "one byte off: shown as downloaded";
  EXPECT_TRUE(IsJpeg(PageFile()));
}

TEST(ReaderRules, RefusalRuleNeedsEveryByte) {
  EXPECT_EQ(ApplyRefusalRule(HotLinkRefusalPicture()), HotLinkReplacementPicture());
  Bytes nearly = HotLinkRefusalPicture();
  nearly[nearly.size() / 2] ^= 1;
  EXPECT_EQ(ApplyRefusalRule(nearly), nearly);
  Bytes shorter(HotLinkRefusalPicture().begin(), HotLinkRefusalPicture().end() - 1);
  EXPECT_EQ(ApplyRefusalRule(shorter), shorter);
  EXPECT_TRUE(ApplyRefusalRule(Bytes()).empty());
  EXPECT_EQ(VolumePageNames("x PicListUrl = \"a.jpg|b.jpg|c.jpg\";var"), (TextList{"a.jpg", "b.jpg", "c.jpg"}));
  EXPECT_TRUE(VolumePageNames("PicListUrl = \"\";").empty());
  EXPECT_TRUE(VolumePageNames("no list here").empty());
}

TEST_F(Reader, EmptyImageHostPrefixGivesAddressesThatBeginWithDm) {
  g_imageHostPrefix.clear();
  ASSERT_TRUE(OpenReader(Gbk(L"阿龙之旅"), "/comic/1001/", 1));
  EXPECT_EQ(ReaderPageAddress(g_pageNames[0]), "dm03/p001.jpg");
  EXPECT_TRUE(ImageHostPaths().empty());
  // The failed page: nothing decodable, so the page file holds no picture; the strip closed.
  EXPECT_TRUE(PageFile().empty());
  EXPECT_TRUE(FileExists(ReaderPageFile()));
}

TEST_F(Reader, VolumesWithoutPagesShowAnEmptyReader) {
  // Routes stay with the shared server: this volume is used by no other test.
  site->Server(SampleSite::kComic)
      .Route("GET", "/comic/991013/vol-1/", HttpTestServer::Reply{200, "text/html", "<p>no list</p>"});
  for (int row : {2, 1}) {  // no PicListUrl at all; then volume 5 of 1010: an empty list
    SCOPED_TRACE(row);
    if (row == 2) {
      ASSERT_TRUE(OpenReader("t", "/comic/1013/", 1));
    } else {
      ASSERT_TRUE(OpenReader("t", "/comic/1010/", 1));
    }
    EXPECT_EQ(g_pageCount, 0);
    EXPECT_TRUE(ComboItems(At(上页数组合框)).empty());
    EXPECT_TRUE(ComboItems(At(下页数组合框)).empty());
    EXPECT_TRUE(ImageHostPaths().empty());
    EXPECT_FALSE(FileExists(ReaderPageFile()));
    ClickButton(At(上下一页按钮));
    EXPECT_EQ(messageBoxes.size(), 1u);
    messageBoxes.clear();
    tk::DestroyWindow(kId);
  }
}

TEST_F(Reader, APagePictureThatIsNoPictureLeavesNoJunkInThePageFile) {
  Text junk = "<html>not a picture</html>";
  site->Server(SampleSite::kImageHost)
      .Route("GET", "/pic/dm01/p002.jpg", HttpTestServer::Reply{200, "image/jpeg", junk});
  ASSERT_TRUE(OpenReader(Gbk(L"阿龙之旅"), "/comic/1001/", 3));  // volume 1, used by no other page test
  ClickButton(At(上下一页按钮));
  ASSERT_TRUE(WaitPage(2));
  Bytes file = PageFile();
  EXPECT_NE(file, Bytes(junk.begin(), junk.end()));
  EXPECT_TRUE(file.empty());
  // The next good page is shown again.
  ClickButton(At(上下一页按钮));
  ASSERT_TRUE(WaitPage(3));
  EXPECT_EQ(PictureSize(PageFile()), (Size{240, 320}));
}

TEST_F(Reader, ResizedLayoutOfViewAndBottomRow) {
  ASSERT_TRUE(OpenReader(Gbk(L"阿龙之旅"), "/comic/1001/", 1));
  struct Case {
    int w, h;
    int next, selector, previous, top;
  };
  const Case cases[] = {{959, 625, 549, 479, 399, 595}, {1000, 700, 570, 500, 420, 670}, {801, 600, 470, 400, 320, 570}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.w);
    tk::MoveControl(kWindow, 0, 0, c.w, c.h);
    EXPECT_EQ(tk::GetProperty(At(下下一页按钮), tk::kLeft).AsInt(), c.next);
    EXPECT_EQ(tk::GetProperty(At(下页数组合框), tk::kLeft).AsInt(), c.selector);
    EXPECT_EQ(tk::GetProperty(At(下上一页按钮), tk::kLeft).AsInt(), c.previous);
    for (Control b : {下下一页按钮, 下页数组合框, 下上一页按钮}) EXPECT_EQ(tk::GetProperty(At(b), tk::kTop).AsInt(), c.top);
    EXPECT_EQ(tk::GetProperty(At(下下一页按钮), tk::kWidth).AsInt(), 72);
    EXPECT_EQ(tk::GetProperty(At(上下一页按钮), tk::kLeft).AsInt(), 600) << "the top row keeps its places";
    Size view{tk::GetProperty(At(超文本浏览框1), tk::kWidth).AsInt(), tk::GetProperty(At(超文本浏览框1), tk::kHeight).AsInt()};
    EXPECT_EQ(view, (Size{c.w - 10, c.h - 110}));
    EXPECT_EQ(tk::GetProperty(At(超文本浏览框1), tk::kLeft).AsInt(), 5);
    EXPECT_EQ(tk::GetProperty(At(超文本浏览框1), tk::kTop).AsInt(), 72);
  }
}

TEST_F(Reader, ClosingDeletesThePageFileAndGivesTheKeysBack) {
  ASSERT_TRUE(OpenReader(Gbk(L"阿龙之旅"), "/comic/1001/", 1));
  ASSERT_TRUE(FileExists(ReaderPageFile()));
  tk::DestroyWindow(kId);
  EXPECT_FALSE(FileExists(ReaderPageFile()));
  EXPECT_TRUE(g_hotKeys.empty());
  EXPECT_EQ(g_lastHotKeyId, 0);
  // Another window can take Left and Right now.
  HWND other = tk::NativeHandle(ComicPickDialog::kWindow);
  ASSERT_NE(other, nullptr);
  EXPECT_TRUE(RegisterHotKey(other, 0x500, 0, VK_LEFT));
  EXPECT_TRUE(RegisterHotKey(other, 0x501, 0, VK_RIGHT));
  UnregisterHotKey(other, 0x500);
  UnregisterHotKey(other, 0x501);
}

TEST_F(Reader, PageRequestsOvertakenWhileFetchingLeaveTheNewestPage) {
  ASSERT_TRUE(OpenReader(Gbk(L"阿龙之旅"), "/comic/1001/", 2));
  // Page 2 arrives slowly; the Right key, handled while it is fetched, asks for page 3.
  std::string p2 = SampleSite::File(SampleSite::kImageHost, "/pic/dm02/p002.jpg");
  std::string p3 = SampleSite::File(SampleSite::kImageHost, "/pic/dm02/p003.jpg");
  site->Server(SampleSite::kImageHost)
      .Route("GET", "/pic/dm02/p002.jpg", HttpTestServer::Reply::Delayed(500, p2, "image/jpeg"));
  PostMessageW(tk::NativeHandle(kWindow), WM_HOTKEY, 2, 0);
  ClickButton(At(上下一页按钮));
  ASSERT_TRUE(WaitPage(3)) << g_currentPage << " strip " << tk::IsWindowLoaded(BusyStrip::kId) << " requests "
                           << ImageHostPaths().size();
  EXPECT_EQ(TopRow(), 2);
  EXPECT_EQ(BottomRow(), 2);
  std::vector<std::string> paths = ImageHostPaths();
  ASSERT_EQ(paths.size(), 3u);
  EXPECT_EQ(paths[1], "/pic/dm02/p002.jpg");
  EXPECT_EQ(paths[2], "/pic/dm02/p003.jpg");
  // The page file and the view hold page 3, not the slow page 2 that came back last.
  EXPECT_EQ(PageFile(), EncodePageAsJpeg(Bytes(p3.begin(), p3.end())));
  EXPECT_NE(PageFile(), EncodePageAsJpeg(Bytes(p2.begin(), p2.end())));
}

TEST_F(Reader, ANewerPageIsServedAtOnceWhileAnOlderOneHangs) {
  ASSERT_TRUE(OpenReader(Gbk(L"阿龙之旅"), "/comic/1001/", 2));
  std::string p2 = SampleSite::File(SampleSite::kImageHost, "/pic/dm02/p002.jpg");
  std::string p3 = SampleSite::File(SampleSite::kImageHost, "/pic/dm02/p003.jpg");
  // Page 2 answers only when the test lets it, long after page 3 has been asked for.
  HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::atomic<bool> page2Answered{false};
  site->Server(SampleSite::kImageHost).Route("GET", "/pic/dm02/p002.jpg", [&](const HttpTestRequest&) {
    WaitForSingleObject(release, 20000);
    page2Answered = true;
    return HttpTestServer::Reply{200, "image/jpeg", p2};
  });
  HWND reader = tk::NativeHandle(kWindow);
  std::atomic<DWORD> pressedAt{0};
  std::thread presser([&] {
    DWORD t0 = GetTickCount();
    while (ImageHostPaths().size() < 2 && GetTickCount() - t0 < 10000) Sleep(5);
    pressedAt = GetTickCount();
    PostMessageW(reader, WM_HOTKEY, 2, 0);  // Right, while page 2 hangs
  });
  ClickButton(At(上下一页按钮));  // page 2; returns once page 3 has been served
  DWORD returnedAt = GetTickCount();
  presser.join();
  ASSERT_TRUE(WaitPage(3));
  // Page 2 hangs for 20 s: a reader that waited for it would come back only after that. The
  // bound leaves room for a busy machine; the figure itself is the benchmark's.
  EXPECT_LT(returnedAt - pressedAt.load(), 8000u);
  EXPECT_FALSE(page2Answered.load());
  EXPECT_EQ(TopRow(), 2);
  EXPECT_EQ(BottomRow(), 2);
  Bytes shown = EncodePageAsJpeg(Bytes(p3.begin(), p3.end()));
  EXPECT_EQ(PageFile(), shown);
  // Page 2 comes back now: it is dropped, never written over page 3.
  SetEvent(release);
  ASSERT_TRUE(PumpUntil([&] { return page2Answered.load(); }));
  PumpUntil([] { return false; }, 500);
  EXPECT_EQ(PageFile(), shown);
  EXPECT_EQ(g_currentPage, 3);
  CloseHandle(release);
}

}  // namespace
}  // namespace dialogs_test
