#include "app/comic_reader.h"

#include <algorithm>

#include "app/globals.h"
#include "app/http_request.h"
#include "app/windows/busy_strip.h"
#include "app/windows/reader_window.h"
#include "assets/assets.h"
#include "graphics/objects/gdiplus_image.h"
#include "runtime/file/file.h"
#include "runtime/toolkit/toolkit.h"

namespace {

unsigned g_readerLife = 0;
// The page request served last: a request overtaken while it was fetching (a key or button
// handled meanwhile) leaves the page file and the view to the newer one.
unsigned g_pageRequest = 0;

}  // namespace

unsigned ReaderLife() { return g_readerLife; }
void NextReaderLife() { ++g_readerLife; }

TextList VolumePageNames(const Text& volumePage) {
  Text list = TextBetween(volumePage, "PicListUrl = \"", "\";", 0);
  return SplitText(list, "|", kMaxListEntries);
}

Text ReaderPageAddress(const Text& pageName) { return g_imageHostPrefix + "dm" + g_volumeNumber + "/" + pageName; }

Bytes ApplyRefusalRule(Bytes picture) {
  const Bytes& refusal = HotLinkRefusalPicture();
  if (picture.size() == 10976 && picture == refusal) return HotLinkReplacementPicture();
  return picture;
}

Bytes EncodePageAsJpeg(const Bytes& picture) {
  GdiplusImage image;
  image.LoadFromBytes(picture);
  return image.SaveToBytes(Text(kImageFormatJpeg));
}

Text ReaderPageFile() { return RunDirectory() + "/1.jpg"; }

void ResetReaderPages() {
  TextList().swap(g_pageNames);
  g_pageCount = 0;
  g_currentPage = 0;
}

void LoadVolumePageList() {
  using namespace ReaderWindow;
  unsigned life = g_readerLife;
  Text page = ToText(HttpRequest(g_volumeUrl));
  if (life != g_readerLife || !tk::IsWindowLoaded(kId)) return;  // the reader went meanwhile
  g_pageNames = VolumePageNames(page);
  g_currentPage = 1;
  g_pageCount = static_cast<int>(g_pageNames.size());
  tk::ClearListItems(At(上页数组合框));
  tk::ClearListItems(At(下页数组合框));
  for (int i = 1; i <= g_pageCount; ++i) {
    tk::AppendListItem(At(上页数组合框), ToText(i));
    tk::AppendListItem(At(下页数组合框), ToText(i));
  }
  tk::SetProperty(At(上页数组合框), tk::kSelection, 0);
  tk::SetProperty(At(下页数组合框), tk::kSelection, 0);
  ShowReaderPage(g_currentPage);
}

namespace {

// A page request made while another page is being fetched is not nested inside that fetch:
// the fetch is abandoned at once (it writes nothing) and the newest request is served as soon
// as it has unwound, so a run of key presses costs one stack level, not one per press.
int g_pageDepth = 0;
struct PendingPage {
  int n = 0;
  unsigned life = 0;
};
PendingPage g_pendingPage;

void FetchAndShowPage(int n, unsigned life, unsigned request) {
  using namespace ReaderWindow;
  // The list may have changed while the request waited (another reader's volume).
  if (life != g_readerLife || n < 1 || static_cast<size_t>(n) > g_pageNames.size()) return;
  tk::LoadWindow(BusyStrip::kId, kId, false);
  Bytes bytes;
  {
    AbandonWhen scope([life, request] { return life != g_readerLife || request != g_pageRequest; });
    bytes = HttpRequest(ReaderPageAddress(g_pageNames[n - 1]));
  }
  if (life != g_readerLife || request != g_pageRequest || !tk::IsWindowLoaded(kId)) return;
  Bytes jpeg = EncodePageAsJpeg(ApplyRefusalRule(std::move(bytes)));
  Text file = ReaderPageFile();
  WriteFileBytes(file, jpeg);
  tk::SetProperty(At(超文本浏览框1), tk::kAddress, file);
}

}  // namespace

void ShowReaderPage(int n) {
  // An empty page list has no page to show: the view stays empty.
  if (n < 1 || static_cast<size_t>(n) > g_pageNames.size()) return;
  unsigned request = ++g_pageRequest;
  if (g_pageDepth > 0) {
    g_pendingPage = PendingPage{n, g_readerLife};
    return;
  }
  ++g_pageDepth;
  FetchAndShowPage(n, g_readerLife, request);
  while (g_pendingPage.n != 0) {
    PendingPage next = g_pendingPage;
    g_pendingPage = PendingPage{};
    FetchAndShowPage(next.n, next.life, g_pageRequest);
  }
  --g_pageDepth;
}

LRESULT PreviousPageHotKeyCallback(HWND, UINT, WPARAM, LPARAM) {
  ReaderWindow::On上上一页按钮Clicked();
  return 0;
}

LRESULT NextPageHotKeyCallback(HWND, UINT, WPARAM, LPARAM) {
  ReaderWindow::On上下一页按钮Clicked();
  return 0;
}
