/*
 * Drives the side panel against a local HTTP server by sending window messages to its native
 * controls and reading the results back through tk properties. The fixture points the site
 * settings at that server, resets the listing globals that outlive a test, and on the way out lets
 * the cover threads finish before windows and server go. Actions start work that ends on other
 * threads, so tests pump events until a condition holds instead of sleeping. The page builders,
 * MakeItems and RouteCovers all work from the same Item, which keeps links, cover addresses and
 * cover bytes in step.
 */
#include "browse_fixture.h"

#include <gdiplus.h>

#include <cstdio>

#include "app/animation_listing.h"
#include "app/comic_listing.h"
#include "app/globals.h"
#include "app/http_request.h"
#include "app/settings.h"
#include "app/windows/all_windows.h"
#include "app/windows/busy_strip.h"
#include "app/windows/side_panel.h"
#include "app/windows/startup_window.h"
#include "app/windows/update_dialog.h"
#include "app/windows/comic_pick_dialog.h"
#include "app/windows/animation_pick_dialog.h"
#include "app/windows/welcome_box.h"
#include "helpers/test_env.h"

namespace browse_test {

// Events are processed before each check, because the condition usually depends on messages that
// worker threads or timers have queued.
bool PumpUntil(const std::function<bool()>& cond, int timeoutMs) {
  DWORD start = GetTickCount();
  for (;;) {
    tk::ProcessPendingEvents();
    if (cond()) return true;
    // The unsigned difference stays right when the tick counter wraps. The condition gets one last
    // look at the limit.
    if (static_cast<int>(GetTickCount() - start) > timeoutMs) return cond();
    // With no handles this is a sleep of at most 5 ms that ends early when a message arrives.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
  }
}

void PumpFor(int ms) {
  DWORD start = GetTickCount();
  while (static_cast<int>(GetTickCount() - start) < ms) {
    tk::ProcessPendingEvents();
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
  }
}

// Sent messages are handled before the call returns; posted ones wait in the queue, so the test
// can go on before the click takes effect. A missing window ends only this helper, not the calling
// test, because a fatal assertion returns from its own function.
void ClickLabel(tk::Ref label, bool post) {
  HWND h = tk::NativeHandle(label);
  ASSERT_NE(h, nullptr);
  LPARAM at = MAKELPARAM(2, 2);
  if (post) {
    PostMessageW(h, WM_LBUTTONDOWN, MK_LBUTTON, at);
    PostMessageW(h, WM_LBUTTONUP, 0, at);
  } else {
    SendMessageW(h, WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageW(h, WM_LBUTTONUP, 0, at);
  }
}

void ClickButton(tk::Ref button) {
  HWND h = tk::NativeHandle(button);
  ASSERT_NE(h, nullptr);
  SendMessageW(h, BM_CLICK, 0, 0);
}

// CB_SETCURSEL does not make a combo box notify its parent, so the CBN_SELCHANGE that a user's
// pick would cause is delivered separately. The index counts from zero.
void SelectCombo(tk::Ref combo, int index, bool post) {
  HWND h = tk::NativeHandle(combo);
  ASSERT_NE(h, nullptr);
  // WM_COMMAND carries the control id in the low word and the notification code in the high word.
  WPARAM command = MAKEWPARAM(GetDlgCtrlID(h), CBN_SELCHANGE);
  if (post) {
    // Both go through the queue in order, so the selection is the one of this pick when the
    // notification is handled.
    PostMessageW(h, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    PostMessageW(GetParent(h), WM_COMMAND, command, reinterpret_cast<LPARAM>(h));
    return;
  }
  SendMessageW(h, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
  SendMessageW(GetParent(h), WM_COMMAND, command, reinterpret_cast<LPARAM>(h));
}

void PressKey(tk::Ref edit, int key) {
  HWND h = tk::NativeHandle(edit);
  ASSERT_NE(h, nullptr);
  SendMessageW(h, WM_KEYDOWN, static_cast<WPARAM>(key), 1);
  // Bits 30 and 31 are set as for a real key release: the key was down before and is now going up.
  // The low 1 is the repeat count.
  SendMessageW(h, WM_KEYUP, static_cast<WPARAM>(key), 0xC0000001);
}

void TypeText(tk::Ref edit, const Text& text) { tk::SetProperty(edit, tk::kCaption, text); }

bool TileVisible(int n) { return tk::GetProperty(tk::ControlByTag(SidePanel::kId, n).ref, tk::kVisible).AsBool(); }
// Tags 1 to 12 are the picture tiles and 13 to 24 their captions, so the caption of tile 3 has tag
// 15.
Text TileCaption(int n) { return tk::GetProperty(tk::ControlByTag(SidePanel::kId, 12 + n).ref, tk::kCaption).AsText(); }
Bytes TilePicture(int n) { return tk::GetProperty(tk::ControlByTag(SidePanel::kId, n).ref, tk::kPicture).bytes; }

// Goes through the tiles in order and skips hidden ones, so a position in the result equals a tile
// number only when no tile before it is hidden.
std::vector<Text> VisibleCaptions() {
  std::vector<Text> out;
  for (int n = 1; n <= 12; ++n)
    if (TileVisible(n)) out.push_back(TileCaption(n));
  return out;
}

TextList ComboItems(tk::Ref combo) {
  TextList items;
  int n = tk::ListItemCount(combo);
  for (int i = 0; i < n; ++i) items.push_back(tk::GetListItem(combo, i));
  return items;
}

bool Visible(tk::Ref ref) { return tk::GetProperty(ref, tk::kVisible).AsBool(); }
Text Caption(tk::Ref ref) { return tk::GetProperty(ref, tk::kCaption).AsText(); }

// Not a real picture, just bytes that differ by name, so a test can tell whose cover a tile holds.
std::string FakeCover(const std::string& name) { return "COVER:" + name + ":" + std::string(40, 'x'); }

// Builds an uncompressed 24-bit bitmap in one colour. The 14-byte file header and the 40-byte info
// header make up the 54 bytes before the pixels. Both sides must be positive.
std::string BmpPicture(int w, int h, COLORREF colour) {
  // Rows are padded to a multiple of four bytes: a width of 5 needs 15 bytes and takes 16.
  int row = (w * 3 + 3) & ~3;
  int size = 54 + row * h;
  std::string b(static_cast<size_t>(size), '\0');
  // Header numbers are stored lowest byte first.
  auto put32 = [&](int at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[static_cast<size_t>(at + i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  b[0] = 'B';
  b[1] = 'M';
  put32(2, static_cast<uint32_t>(size));
  put32(10, 54);
  put32(14, 40);
  put32(18, static_cast<uint32_t>(w));
  put32(22, static_cast<uint32_t>(h));
  b[26] = 1;
  b[28] = 24;
  put32(34, static_cast<uint32_t>(row * h));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      size_t at = static_cast<size_t>(54 + y * row + x * 3);
      // Pixels are stored in the order blue, green, red.
      b[at] = static_cast<char>(GetBValue(colour));
      b[at + 1] = static_cast<char>(GetGValue(colour));
      b[at + 2] = static_cast<char>(GetRValue(colour));
    }
  return b;
}

bool SaveScreenRect(const RECT& r, const std::string& fileName) {
  int w = r.right - r.left, h = r.bottom - r.top;
  if (w <= 0 || h <= 0) return false;
  HDC screen = GetDC(nullptr);
  HDC mem = CreateCompatibleDC(screen);
  HBITMAP bmp = CreateCompatibleBitmap(screen, w, h);
  HGDIOBJ old = SelectObject(mem, bmp);
  BitBlt(mem, 0, 0, w, h, screen, r.left, r.top, SRCCOPY);
  // GDI+ must not be given a bitmap that is still selected into a device context, so the old one
  // is put back first.
  SelectObject(mem, old);
  DeleteDC(mem);
  ReleaseDC(nullptr, screen);

  // GDI+ is started on the first call and stays up for the rest of the process.
  static ULONG_PTR token = 0;
  if (!token) {
    Gdiplus::GdiplusStartupInput input;
    Gdiplus::GdiplusStartup(&token, &input, nullptr);
  }
  bool ok = false;
  Gdiplus::GpBitmap* image = nullptr;
  if (Gdiplus::DllExports::GdipCreateBitmapFromHBITMAP(bmp, nullptr, &image) == Gdiplus::Ok) {
    // The PNG encoder of GDI+.
    CLSID png = {0x557cf406, 0x1a04, 0x11d3, {0x9a, 0x73, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};
    std::string path = testenv::ScreenshotDir() + "/" + fileName;
    // Widens the path byte by byte, which holds for ASCII paths only.
    std::wstring wpath(path.begin(), path.end());
    ok = Gdiplus::DllExports::GdipSaveImageToFile(image, wpath.c_str(), &png, nullptr) == Gdiplus::Ok;
    Gdiplus::DllExports::GdipDisposeImage(image);
  }
  DeleteObject(bmp);
  return ok;
}

// Copies from the screen, so anything that covers the window ends up in the picture too. A null or
// invalid handle gives false.
bool SaveScreenshot(HWND window, const std::string& fileName) {
  RECT r;
  if (!window || !GetWindowRect(window, &r)) return false;
  return SaveScreenRect(r, fileName);
}

// ---- fixture ----

namespace {
// SetUp saves and TearDown restores by position in this table, so both depend on its order staying
// fixed during a run.
std::string* const kSettings[] = {&ComicSiteRoot,  &ComicSearchSiteRoot, &AnimationSiteRoot, &ComicMirrorRoot,
                                  &VideoPlayerRoot, &VideoPartnerId,      &AnnouncementPage,  &ForumHomePage};

// The small windows go before the side panel and the start-up window. Each id is checked right
// before its turn, as closing one window may already have closed another. The second loop catches
// whatever else is loaded under ids 1 to 9.
void DestroyAllWindows() {
  const int order[] = {WelcomeBox::kId, UpdateDialog::kId, BusyStrip::kId, ComicPickDialog::kId,
                       AnimationPickDialog::kId, SidePanel::kId, StartupWindow::kId};
  for (int id : order)
    if (tk::IsWindowLoaded(id)) tk::DestroyWindow(id);
  for (int id = 1; id <= 9; ++id)
    if (tk::IsWindowLoaded(id)) tk::DestroyWindow(id);
}

// Globals are built once per process, which is why SetUp resets the ones that tests change.
bool g_globalsBuilt = false;
}  // namespace

void BrowseFixture::SetUp() {
  if (!g_globalsBuilt) {
    InitGlobals();
    g_globalsBuilt = true;
  }
  RegisterAppWindows();
  // As the program does: HttpRequest delivers events between its reads.
  SetPendingEventsHook(tk::ProcessPendingEvents);
  savedSettings_.clear();
  // Saved before anything below can fail or overwrite them, so TearDown restores the real values
  // even when the server does not start.
  for (std::string* s : kSettings) savedSettings_.push_back(*s);
  ASSERT_TRUE(site.Start(0));
  // Read only after Start, because the port is not known before.
  ComicSiteRoot = site.Root();
  ComicSearchSiteRoot = site.Root();
  AnimationSiteRoot = site.Root();
  g_sitePage = 0;
  g_itemCursor = 0;
  g_letter.clear();
  g_comicKeyword.clear();
  g_animationKeyword.clear();
  g_updateCheckPending = 0;
}

void BrowseFixture::TearDown() {
  // Overtake whatever still runs, so no old worker writes into the next test's windows.
  listing::Begin();
  // The server is still running here, so threads in the middle of a request can finish before
  // their windows disappear.
  PumpUntil([] { return RunningCoverThreads() == 0; }, 20000);
  DestroyAllWindows();
  PumpFor(0);
  site.Stop();
  for (size_t i = 0; i < savedSettings_.size(); ++i) *kSettings[i] = savedSettings_[i];
}

void BrowseFixture::LoadSidePanel() {
  ASSERT_TRUE(tk::LoadWindow(SidePanel::kId, 0, false));
  ASSERT_TRUE(WaitIdle());
}

void BrowseFixture::SetMode(int selection) { SelectCombo(SidePanel::At(SidePanel::动漫组合框), selection); }

// All three must hold in the same check. The strip closes once the tiles are laid out, while cover
// threads may still be loading, so a closed strip alone does not mean idle.
bool BrowseFixture::WaitIdle(int timeoutMs) {
  return PumpUntil([] { return !tk::IsWindowLoaded(BusyStrip::kId) && RunningCoverThreads() == 0 && RunningListingWorkers() == 0; }, timeoutMs);
}

// ---- pages ----

std::string ComicLetterPage(const std::vector<Item>& items, int sitePages) {
  // Titles go into all these pages unescaped. That lets a test pass markup in a title, but a quote
  // character would end the attribute early. The cover address here is unquoted, with two spaces
  // on either side.
  std::string p = "<html><head><title>letter</title></head><body><div id=\"content\"><p>共有" +
                  std::to_string(sitePages) + "页</p><div id=\"summary\"><ul>";
  for (const Item& i : items)
    p += "<li><a href=\"/comic/" + i.link + "/\"><img src=  " + i.cover + "  alt=\"" + i.title + "\"></a><h3><a href=\"/comic/" +
         i.link + "/\" title=\"" + i.title + "\">" + i.title + "</a></h3><span>提示</span></li>\n";
  p += "</ul> </div></div></body></html>";
  return p;
}

std::string ComicSearchPage(const std::vector<Item>& items, const std::string& count, const std::string& pages) {
  // Both counts are strings, so a test can also serve text that is not a number. The links are
  // absolute here, unlike those of the other pages.
  std::string p = "<html><body><span id=\"labDataCount\">" + count + "</span> <span id=\"labPageCount\">" + pages +
                  "</span><div class=\"dSHtm\">";
  for (const Item& i : items)
    p += "<div><a target='_blank' href='http://comic.example/comic/" + i.link + "'><img src='" + i.cover +
         "'style='border:0'></a><br><a target='_blank' href='http://comic.example/comic/" + i.link + "'>" + i.title +
         "</a><br></div>\n";
  p += "</div></div></body></html>";
  return p;
}

std::string ComicTodayPage(const std::vector<Item>& items) {
  // With no items the heading and the closing block remain, which makes a valid page without
  // entries.
  std::string p = "<html><body><h2>今天更新</h2>";
  for (const Item& i : items)
    p += "<div id=\"in11\"><a href=\"/comic/" + i.link + "/\"><img src=\"" + i.cover +
         "\"></a><a class=\"link01\">" + i.title + "</a></div>\n";
  p += "<div id=book_03></div></body></html>";
  return p;
}

std::string AnimationLetterPage(const std::string& letter, const std::vector<Item>& items, int lastPage) {
  std::string p = "<html><body><a href=\"/donghua/" + letter + "/1.html\">首字母" + letter + "动画列表</a>";
  for (const Item& i : items)
    p += "<dl><dt><a href=\"/dh/" + i.link + "/\" title=\"" + i.title + "\" target=\"_blank\"><img src=\"" + i.cover +
         "\"></a></dt></dl>\n";
  // Only the 尾页 link carries lastPage; the 下一页 link points to page 2 whatever page is served.
  p += "<div id=\"list_border\"><a href=\"/donghua/" + letter + "/2.html\">下一页</a><a href=\"/donghua/" + letter +
       "/" + std::to_string(lastPage) + ".html\">尾页</a></div></body></html>";
  return p;
}

std::string AnimationSearchPage(const std::string& keyword, const std::vector<Item>& items, int lastPage) {
  std::string p = "<html><body><h2>动画搜索结果</h2>";
  for (const Item& i : items)
    p += "<p><em><a href=\"/dh/" + i.link + "/\" title=\"" + i.title + "\"><img src=\"" + i.cover +
         "\"></a></em></p>\n";
  // The comic heading closes the animation results. The page number comes before the keyword in
  // the links, as in /so/4/kw/.
  p += "<h2>漫画搜索结果</h2><a href=\"/so/2/" + keyword + "/\">下一页</a><a href=\"/so/" + std::to_string(lastPage) +
       "/" + keyword + "/\">尾页</a></body></html>";
  return p;
}

std::string AnimationLatestPage(const std::vector<Item>& items) {
  // Entries have the same markup as in the search page, but there are no page links.
  std::string p = "<html><body><h2>最近更新动画片</h2>";
  for (const Item& i : items)
    p += "<p><em><a href=\"/dh/" + i.link + "/\" title=\"" + i.title + "\"><img src=\"" + i.cover +
         "\"></a></em></p>\n";
  p += "<div id=\"home_ar\"></div></body></html>";
  return p;
}

// Numbers run from "from" upwards: prefix M, from 25 and count 12 give M25 to M36, with the cover
// at /c/M25.img and the title 漫M25 for the first.
std::vector<Item> MakeItems(const HttpTestServer& server, const std::string& prefix, int from, int count,
                            const std::string&) {
  std::vector<Item> items;
  for (int k = from; k < from + count; ++k) {
    std::string id = prefix + std::to_string(k);
    items.push_back(Item{id, server.Url("/c/" + id + ".img"), "漫" + id});
  }
  return items;
}

// The reply is built from the title at the time of the call, so a title changed afterwards no
// longer matches its cover.
void RouteCovers(HttpTestServer& server, const std::vector<Item>& items) {
  for (const Item& i : items)
    server.Route("GET", "/c/" + i.link + ".img", HttpTestServer::Reply{200, "image/gif", FakeCover(i.title)});
}

}  // namespace browse_test
