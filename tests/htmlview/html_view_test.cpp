// The HTML view in real windows: navigation, load events, the document window and its
// document, pictures and painting.
#include "htmlview/view_test_util.h"

#include <gtest/gtest.h>
#include <wininet.h>

#include <memory>
#include <vector>

#include "helpers/http_server.h"
#include "helpers/test_env.h"
#include "runtime/htmlview/builtin_view.h"
#include "runtime/htmlview/html_view.h"

using namespace viewtest;

namespace {

// Creates an HtmlView inside a shared host window, navigates it to loopback pages or temporary
// files, and checks what comes out. The load callback appends each event number to the fixture's
// list, and tests pump messages until that list is long enough or the view is idle. Results are
// then read as an outside program would read them: find the document window, ask it for its
// document, and query that by member name. Painting tests copy the window's pixels instead. A load
// that succeeds adds two events, 1 and then 4, so a test that navigates again either clears the
// list or waits for a higher total.
const char kProbePage[] =
    "<html><head><title>Vol 25</title></head><body>\n"
    "<div class=pic><img id=\"ComicPic1\" name=\"ComicPic1\" src=\"http://h/x/dm01/001.jpg\"></div>\n"
    "<script>document.write('never run');</script>\n"
    "<p>\xC2\xFE\xBB\xAD page</p></body></html>";

// The shared loopback server, answering GET for each path from a table.
class Server {
 public:
  // Routes are registered before the server starts, so no request can arrive ahead of its answer.
  // Url() is for use after that, once the listening port is settled.
  Server(std::initializer_list<std::pair<const char*, HttpTestServer::Reply>> routes) {
    for (const auto& [path, reply] : routes) http.Route("GET", path, reply);
    started_ = http.Start(0);
  }
  std::string Url(const std::string& path) const { return http.Url(path); }
  bool started() const { return started_; }
  HttpTestServer http;

 private:
  bool started_ = false;
};

HttpTestServer::Reply Page(const std::string& body, int status = 200) {
  return HttpTestServer::Reply{status, "text/html", body};
}

class ViewTest : public testing::Test {
 protected:
  void SetUp() override {
    // The 400 x 300 size is what the picture test's pixel positions are worked out from. The
    // fixture passes itself as the context that OnLoaded casts back.
    view_ = HtmlView::Create(host_, 10, 10, 400, 300, true, &ViewTest::OnLoaded, this);
    ASSERT_NE(view_, nullptr);
    // Null when another backend serves the view, so tests that need IsLoading or ShowsPicture
    // depend on this cast succeeding.
    builtIn_ = dynamic_cast<htmlview::BuiltInHtmlView*>(view_.get());
  }

  // Records the event before running the test's handler, so the list is right even if the handler
  // destroys the view. Nothing after the handler call touches the view, only the fixture, which
  // outlives it.
  static void OnLoaded(void* context, int event) {
    auto* self = static_cast<ViewTest*>(context);
    self->events_.push_back(event);
    if (self->onEvent_) self->onEvent_(event);
  }

  // The count is the total since events_ was last cleared, not the number of new events: a second
  // page without a clear needs 4.
  bool WaitForEvents(size_t count) {
    return PumpUntil([&] { return events_.size() >= count; });
  }
  // Waits for every navigation to finish (a failed one raises nothing to wait for).
  bool WaitIdle() {
    // Without the built-in backend there is no loading state to ask for, so the caller's assertion
    // fails here instead of reading a null pointer.
    if (!builtIn_) return false;
    bool idle = PumpUntil([&] { return !builtIn_->IsLoading(); });
    // Messages still queued when loading ends are delivered now, so a late event is in events_
    // before the caller checks that none came.
    PumpPending();
    return idle;
  }

  HWND host_ = HostWindow::Shared();
  std::unique_ptr<HtmlView> view_;
  // Points into the object view_ owns. Once view_ is reset it must not be used, which rules out
  // WaitIdle in the tests that destroy the view.
  htmlview::BuiltInHtmlView* builtIn_ = nullptr;
  std::vector<int> events_;
  std::function<void(int)> onEvent_;
};

TEST_F(ViewTest, BuiltInBackendWithoutSystemEngine) {
  // Under Wine with mshtml disabled there is no HTML engine, so the built-in backend serves.
  if (!testenv::RunningUnderWine()) GTEST_SKIP() << "the system engine may exist here";
  EXPECT_FALSE(view_->UsesSystemEngine());
  ASSERT_NE(builtIn_, nullptr);
  HWND container = view_->Window();
  EXPECT_EQ(GetParent(container), host_);
  HWND document = FindDocumentWindow(container);
  ASSERT_NE(document, nullptr);
  EXPECT_EQ(GetParent(document), container);
  EXPECT_EQ(document, builtIn_->DocumentWindow());
  // The document window follows the container's size.
  MoveWindow(container, 0, 0, 321, 123, TRUE);
  RECT rect;
  GetClientRect(document, &rect);
  // A client rectangle starts at 0,0, so right and bottom are its width and height. 321 x 123
  // differs from the size at creation, so the initial layout cannot satisfy this by chance.
  EXPECT_EQ(rect.right, 321);
  EXPECT_EQ(rect.bottom, 123);
  // No document before the first navigation.
  EXPECT_EQ(DocumentOf(document), nullptr);
}

TEST_F(ViewTest, LoopbackPageRaisesEventsOneThenFourAndReadsBackLegacyMarkup) {
  Server server({{"/manhua/168/25.htm", Page(kProbePage)}});
  std::string url = server.Url("/manhua/168/25.htm");
  // The document exists when the events arrive: read it from inside the handler.
  std::string markupAtEvent1;
  onEvent_ = [&](int event) {
    // Event 4 is skipped so that it cannot overwrite the markup captured at event 1; the two are
    // compared further down.
    if (event != 1) return;
    ComRef<IDispatch> document(DocumentOf(FindDocumentWindow(view_->Window())));
    ComRef<IDispatch> root(GetMemberObject(document.get(), L"documentElement"));
    markupAtEvent1 = GetText(root.get(), L"outerHTML");
  };
  view_->Navigate(url);
  // No message has been pumped since Navigate, so the address must be set by the call itself and
  // not by the finished load.
  EXPECT_EQ(view_->Address(), url);
  ASSERT_TRUE(WaitForEvents(2));
  EXPECT_EQ(events_, (std::vector<int>{1, 4}));
  // The page was sent with lower-case tags and quoted attributes. Reading it back gives upper-case
  // tags and no quotes around the simple id and name values, while src keeps its quotes.
  EXPECT_NE(markupAtEvent1.find("<IMG id=ComicPic1 name=ComicPic1 src=\"http://h/x/dm01/001.jpg\">"),
            std::string::npos)
      << markupAtEvent1;

  ComRef<IDispatch> document(DocumentOf(FindDocumentWindow(view_->Window())));
  ASSERT_TRUE(document);
  // The member name is in another case than in the handler above, and must still find the same
  // element.
  ComRef<IDispatch> root(GetMemberObject(document.get(), L"DOCUMENTELEMENT"));
  EXPECT_EQ(GetText(root.get(), L"outerHTML"), markupAtEvent1);
  // Thirteen characters cover both opening tags and the next "<", which shows that nothing, not
  // even a line break, is put between them.
  EXPECT_EQ(markupAtEvent1.compare(0, 13, "<HTML><HEAD><"), 0);
  // Scripts never ran: their text is still in the page and wrote nothing.
  EXPECT_EQ(markupAtEvent1.find("never run</P>"), std::string::npos);
  EXPECT_NE(markupAtEvent1.find("<SCRIPT>document.write('never run');</SCRIPT>"), std::string::npos);
  EXPECT_EQ(GetText(document.get(), L"title"), "Vol 25");
  EXPECT_EQ(GetText(document.get(), L"url"), url);
  // The text of the title and the script is left out, and so are the line breaks around the
  // paragraph. The bytes are GBK because GetText converts to code page 936.
  EXPECT_EQ(GetText(root.get(), L"innerText"), "\xC2\xFE\xBB\xAD page");
}

TEST_F(ViewTest, PluginContentIsAnEmbedNotText) {
  // The data holds a real paragraph tag, so if it were parsed as markup, "not a page" would turn
  // up in the body's text.
  std::string movie = "FWS\x0A binary player data <p>not a page</p>";
  Server server({{"/v.swf", HttpTestServer::Reply{200, "application/x-shockwave-flash", movie}},
                 {"/p.txt", HttpTestServer::Reply{200, "text/plain", "<p>plain</p>"}}});
  view_->Navigate(server.Url("/v.swf"));
  ASSERT_TRUE(WaitForEvents(2));
  ComRef<IDispatch> document(DocumentOf(FindDocumentWindow(view_->Window())));
  ComRef<IDispatch> body(GetMemberObject(document.get(), L"body"));
  EXPECT_EQ(GetText(body.get(), L"innerHTML"),
            "<EMBED src=\"" + server.Url("/v.swf") + "\" type=\"application/x-shockwave-flash\" width=\"100%\" height=\"100%\">");
  EXPECT_EQ(GetText(body.get(), L"innerText"), "");
  // Text of other kinds is still read as a page.
  view_->Navigate(server.Url("/p.txt"));
  // Two events from the movie are still in the list, so the text page is loaded when the total
  // reaches four.
  ASSERT_TRUE(WaitForEvents(4));
  ComRef<IDispatch> text(DocumentOf(FindDocumentWindow(view_->Window())));
  ComRef<IDispatch> textBody(GetMemberObject(text.get(), L"body"));
  EXPECT_EQ(GetText(textBody.get(), L"innerText"), "plain");
}

TEST_F(ViewTest, PageFetchSendsTheProcessCookies) {
  Server server({{"/c.htm", Page("<p>c</p>")}});
  std::string url = server.Url("/c.htm");
  ASSERT_TRUE(InternetSetCookieA(url.c_str(), "session", "abc123"));
  view_->Navigate(url);
  ASSERT_TRUE(WaitForEvents(2));
  std::vector<HttpTestRequest> seen = server.http.RequestsTo("/c.htm");
  ASSERT_EQ(seen.size(), 1u);
  // The whole header is compared, so any other cookie in this process's store that applies to the
  // address would make this fail.
  EXPECT_EQ(seen[0].Header("Cookie"), "session=abc123") << seen[0].raw;
}

TEST_F(ViewTest, FailedNavigationsRaiseNoEventAndKeepThePage) {
  Server server({{"/ok.htm", Page("<p id=first>first</p>")}, {"/gone.htm", Page("<p>missing</p>", 404)}});
  view_->Navigate(server.Url("/ok.htm"));
  ASSERT_TRUE(WaitForEvents(2));
  // Drops the two events of the good page, so that an empty list below speaks only for the failed
  // navigations.
  events_.clear();
  // In order: a refused connection, a 404 that does carry a body, a missing local file, a missing
  // picture given as a file URL, and an unknown scheme.
  for (const std::string& address :
       {RefusedUrl(), server.Url("/gone.htm"), TempPath("no_such_file.htm"),
        std::string("file:///") + TempPath("no_such_file.jpg"), std::string("nonsense:address")}) {
    view_->Navigate(address);
    ASSERT_TRUE(WaitIdle()) << address;
    EXPECT_TRUE(events_.empty()) << address;
  }
  ComRef<IDispatch> document(DocumentOf(FindDocumentWindow(view_->Window())));
  ComRef<IDispatch> first(GetMemberObject(document.get(), L"getElementById", {TextArg(L"first")}, DISPATCH_METHOD));
  EXPECT_TRUE(first);
}

TEST_F(ViewTest, OnlyTheLatestNavigationCounts) {
  Server server({{"/a.htm", Page("<p>a</p>")}, {"/b.htm", Page("<p>b</p>")}});
  view_->Navigate(server.Url("/a.htm"));
  view_->Navigate(server.Url("/b.htm"));
  // Waiting for two events would stop too early to notice a second pair from the superseded page;
  // waiting until idle gives it time to show up.
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(events_, (std::vector<int>{1, 4}));
  ComRef<IDispatch> document(DocumentOf(FindDocumentWindow(view_->Window())));
  ComRef<IDispatch> body(GetMemberObject(document.get(), L"body"));
  EXPECT_EQ(GetText(body.get(), L"innerHTML"), "<P>b</P>");
}

TEST_F(ViewTest, HangingPageDoesNotHoldTheUiThread) {
  Server server({{"/hang.htm", HttpTestServer::Reply::Hang()}, {"/ok.htm", Page("<p>ok</p>")}});
  view_->Navigate(server.Url("/hang.htm"));
  // Makes sure the first fetch has really reached the server before the next navigation replaces
  // it.
  ASSERT_TRUE(PumpUntil([&] { return server.http.RequestCount() >= 1; }));
  // While that fetch waits, the UI thread goes on: the next page loads and is shown.
  view_->Navigate(server.Url("/ok.htm"));
  ASSERT_TRUE(WaitForEvents(2));
  ComRef<IDispatch> document(DocumentOf(FindDocumentWindow(view_->Window())));
  ComRef<IDispatch> body(GetMemberObject(document.get(), L"body"));
  EXPECT_EQ(GetText(body.get(), L"innerHTML"), "<P>ok</P>");
  server.http.Stop();  // the hanging fetch ends; being stale, it changes nothing
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(events_.size(), 2u);
}

TEST_F(ViewTest, ParentDestroyedBeforeTheView) {
  // An extra child window stands in as the parent, because host_ is shared by all the tests and
  // has to survive this one.
  HWND parent = CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE, 0, 0, 200, 200, host_, nullptr, nullptr, nullptr);
  // This view reports to the same events_ list. The fixture's own view never navigates here, so
  // the counts belong to this one alone.
  std::unique_ptr<HtmlView> view = HtmlView::Create(parent, 0, 0, 100, 100, true, &ViewTest::OnLoaded, this);
  std::string path = TempPath("parent.htm");
  ASSERT_TRUE(WriteBytes(path, "<p>x</p>"));
  view->Navigate(path);
  ASSERT_TRUE(WaitForEvents(2));
  // Destroying a window destroys its children as well, so the view's container goes while the C++
  // object lives on. Both Navigate and the destructor must then cope with a dead window handle.
  DestroyWindow(parent);
  EXPECT_FALSE(IsWindow(view->Window()));
  view->Navigate(path);  // nothing to show it in: no event, no failure
  PumpPending();
  view.reset();
  EXPECT_EQ(events_.size(), 2u);
  DeleteFileA(path.c_str());
}

TEST_F(ViewTest, HandlerMayDestroyTheView) {
  Server server({{"/a.htm", Page("<p>a</p>")}});
  // Destroys the view from inside its own callback, so the code that raised event 1 must not touch
  // the object when the call returns.
  onEvent_ = [&](int) { view_.reset(); };
  view_->Navigate(server.Url("/a.htm"));
  ASSERT_TRUE(PumpUntil([&] { return !events_.empty(); }));
  PumpPending();
  // Event 4 never reached a destroyed view.
  EXPECT_EQ(events_, (std::vector<int>{1}));
}

TEST_F(ViewTest, ViewDestroyedWhileLoading) {
  Server server({{"/a.htm", Page("<p>a</p>")}});
  view_->Navigate(server.Url("/a.htm"));
  // The view goes before any message has been pumped. The request still has to reach the server,
  // and its late result must find nobody to report to.
  view_.reset();
  ASSERT_TRUE(PumpUntil([&] { return server.http.RequestCount() >= 1; }));
  PumpPending();
  EXPECT_TRUE(events_.empty());
}

TEST_F(ViewTest, MalformedAndHugePagesLoad) {
  std::string deep;
  // 10000 rounds of two tags that are never closed nest the final text 20000 elements deep, which
  // tests parsing, reading back and painting against deep recursion.
  for (int i = 0; i < 10000; ++i) deep += "<div><b>";
  deep += "deep leaf";
  std::string binary;
  // 7919 is odd, so each run of 256 steps yields all 256 byte values once, zero included. The
  // largest product, 99999 * 7919 = 791892081, still fits in an int.
  for (int i = 0; i < 100000; ++i) binary += char((i * 7919) & 0xFF);
  std::string huge = "<html><body>";
  while (huge.size() < (16u << 20)) huge += "<p class=row><a href=/x>\xC2\xFE\xBB\xAD</a> <b>unclosed <i>tags\n";
  // Sits behind 16 MB of rows with unclosed tags, so finding it by id proves that the page was
  // parsed to its end.
  huge += "<div id=last>last</div>";
  Server server({{"/deep.htm", Page(deep)}, {"/binary.htm", Page(binary)}, {"/huge.htm", Page(huge)},
                 {"/unclosed.htm", Page("<table><tr><td><div><span><p>text")}});
  for (const char* path : {"/deep.htm", "/binary.htm", "/huge.htm", "/unclosed.htm"}) {
    events_.clear();
    view_->Navigate(server.Url(path));
    // The default wait of 15 seconds is raised to 60 for these large inputs.
    ASSERT_TRUE(PumpUntil([&] { return events_.size() >= 2; }, 60000)) << path;
    ComRef<IDispatch> document(DocumentOf(FindDocumentWindow(view_->Window())));
    ComRef<IDispatch> root(GetMemberObject(document.get(), L"documentElement"));
    std::string markup = GetText(root.get(), L"outerHTML");
    EXPECT_EQ(markup.compare(0, 6, "<HTML>"), 0) << path;
    if (std::string(path) == "/huge.htm") {
      ComRef<IDispatch> last(GetMemberObject(document.get(), L"getElementById", {TextArg(L"last")}, DISPATCH_METHOD));
      EXPECT_EQ(GetText(last.get(), L"innerText"), "last");
    }
    if (std::string(path) == "/deep.htm") EXPECT_EQ(GetText(root.get(), L"innerText"), "deep leaf");
    UpdateWindow(FindDocumentWindow(view_->Window()));  // painting copes too
  }
}

// Reads the view's pixels from the screen.
struct Pixels {
  int width = 0, height = 0;
  std::vector<COLORREF> data;
  // Rows run from the top down without padding. There is no bounds check, so callers keep x and y
  // inside width and height.
  COLORREF At(int x, int y) const { return data[size_t(y) * width + x]; }
};

Pixels ReadPixels(HWND window) {
  Pixels p;
  RECT rect;
  GetClientRect(window, &rect);
  p.width = rect.right;
  p.height = rect.bottom;
  HDC dc = GetDC(window);
  HDC memory = CreateCompatibleDC(dc);
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = p.width;
  // A negative height makes the bitmap top-down, so row 0 is the top row, as At expects. At 32
  // bits a pixel the rows need no padding, which lets the copy below use one flat index.
  info.bmiHeader.biHeight = -p.height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(memory, bitmap);
  BitBlt(memory, 0, 0, p.width, p.height, dc, 0, 0, SRCCOPY);
  // GDI may batch drawing calls, so the copy has to be flushed before its memory is read directly.
  GdiFlush();
  p.data.resize(size_t(p.width) * p.height);
  const uint32_t* src = static_cast<const uint32_t*>(bits);
  for (size_t i = 0; i < p.data.size(); ++i) {
    uint32_t v = src[i];
    // The bitmap holds red in bits 16 to 23, while a COLORREF keeps it in the lowest byte:
    // 0x00FF0000 becomes 0x000000FF.
    p.data[i] = RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
  }
  // The bitmap must be out of the device context before it is deleted, since GDI does not delete a
  // selected one.
  SelectObject(memory, old);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(window, dc);
  return p;
}

// Keeps what the view showed for people to look at.
void SaveScreenshot(const Pixels& p, const std::string& name) {
  std::string dir = testenv::ScreenshotDir();
  // An empty directory name means that no screenshots are wanted.
  if (dir.empty()) return;
  CreateDirectoryA(dir.c_str(), nullptr);
  std::string bytes;
  BITMAPFILEHEADER file = {};
  BITMAPINFOHEADER info = {};
  info.biSize = sizeof info;
  info.biWidth = p.width;
  info.biHeight = -p.height;
  info.biPlanes = 1;
  info.biBitCount = 32;
  file.bfType = 0x4D42;
  // The pixels follow both headers directly: 14 + 40 = 54 bytes.
  file.bfOffBits = sizeof file + sizeof info;
  file.bfSize = DWORD(file.bfOffBits + p.data.size() * 4);
  bytes.append(reinterpret_cast<const char*>(&file), sizeof file);
  bytes.append(reinterpret_cast<const char*>(&info), sizeof info);
  for (COLORREF c : p.data) {
    // Bitmap files store blue first, so the channels are written in the reverse order of a
    // COLORREF.
    char pixel[4] = {char(GetBValue(c)), char(GetGValue(c)), char(GetRValue(c)), 0};
    bytes.append(pixel, 4);
  }
  WriteBytes(dir + "/htmlview_" + name + ".bmp", bytes);
}

// Thresholds rather than exact values, since JPEG is lossy and the picture is scaled before it is
// drawn.
bool Reddish(COLORREF c) { return GetRValue(c) > 180 && GetGValue(c) < 80 && GetBValue(c) < 80; }
bool Bluish(COLORREF c) { return GetBValue(c) > 180 && GetGValue(c) < 80 && GetRValue(c) < 80; }

struct PictureCase {
  const char* file;
  const CLSID* encoder;
  bool asFileUrl;
};

class PictureTest : public ViewTest, public testing::WithParamInterface<PictureCase> {};

TEST_P(PictureTest, LocalPictureIsDrawnToFit) {
  const PictureCase& c = GetParam();
  std::string path = TempPath(c.file);
  // Larger than the view, so it must be shrunk: 800 x 400 into 400 x 300 gives 400 x 200.
  ASSERT_TRUE(WriteTestPicture(Wide(path), 800, 400, *c.encoder));
  std::string address = path;
  if (c.asFileUrl) {
    address = "file:///";
    for (char ch : path) address += ch == '\\' ? '/' : ch;
  }
  view_->Navigate(address);
  ASSERT_TRUE(WaitForEvents(2));
  ASSERT_NE(builtIn_, nullptr);
  EXPECT_TRUE(builtIn_->ShowsPicture());
  HWND document = FindDocumentWindow(view_->Window());
  // The pixels are read from the screen, so the host is raised to keep other windows from covering
  // the view.
  SetWindowPos(host_, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
  // Forces the paint to happen now; ReadPixels would otherwise copy whatever was there before.
  RedrawWindow(document, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  Pixels p = ReadPixels(document);
  SaveScreenshot(p, std::string("picture_") + c.file);
  ASSERT_EQ(p.width, 400);
  ASSERT_EQ(p.height, 300);
  // The picture's left half is red and its right half blue. Halved to 400 x 200, it changes colour
  // at x = 200 and fills rows 50 to 249, as (300 - 200) / 2 = 50.
  EXPECT_TRUE(Reddish(p.At(100, 150))) << std::hex << p.At(100, 150);
  EXPECT_TRUE(Bluish(p.At(300, 150))) << std::hex << p.At(300, 150);
  // Centred: white bands above and below the 400 x 200 picture.
  EXPECT_EQ(p.At(200, 20), RGB(255, 255, 255));
  EXPECT_EQ(p.At(200, 280), RGB(255, 255, 255));
  // Row 60 lies just inside the top edge at 50, so this fails if the picture is drawn too small or
  // too low.
  EXPECT_TRUE(Reddish(p.At(100, 60)));

  // Its document is an image document pointing at the file.
  ComRef<IDispatch> doc(DocumentOf(document));
  ComRef<IDispatch> images(GetMemberObject(doc.get(), L"images"));
  EXPECT_EQ(GetInt(images.get(), L"length"), 1);
  ComRef<IDispatch> body(GetMemberObject(doc.get(), L"body"));
  // The source is a file URL even in the cases that navigated to a plain path.
  EXPECT_NE(GetText(body.get(), L"innerHTML").find("<IMG src=\"file:///"), std::string::npos);
  DeleteFileA(path.c_str());
}

// The last case stores JPEG data under an .htm name, so the content and not the extension must
// decide that it is a picture.
INSTANTIATE_TEST_SUITE_P(Formats, PictureTest,
                         testing::Values(PictureCase{"1.jpg", &kJpegEncoder, false},
                                         PictureCase{"page.png", &kPngEncoder, true},
                                         PictureCase{"page.bmp", &kBmpEncoder, true},
                                         PictureCase{"named.htm", &kJpegEncoder, false}));

TEST(PictureFormat, ToldByTheFirstBytes) {
  struct Case {
    std::string bytes;
    const char* format;
  } cases[] = {
      {"\xFF\xD8\xFF\xE0rest", "jpeg"},
      {"\x89PNG\r\n\x1a\nrest", "png"},
      {"GIF87a....", "gif"},
      {"GIF89a....", "gif"},
      {"BM" + std::string(12, '\0'), "bmp"},
      {"BM", ""},  // too short for a bitmap header
      {"\xFF\xD8", ""},
      {"GIF90a....", ""},
      {"<html>", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    Bytes bytes(c.bytes.begin(), c.bytes.end());
    // Compares the text, not the pointers. Data of no known format must give an empty string,
    // since a null pointer would not match.
    EXPECT_STREQ(htmlview::PictureFormat(bytes), c.format) << c.bytes;
  }
}

TEST_F(ViewTest, EmptyFileLoadsAsAnEmptyPage) {
  // The reader writes an empty page file when a picture could not be decoded; its view must
  // still report the load so the busy strip closes.
  std::string path = TempPath("empty.jpg");
  ASSERT_TRUE(WriteBytes(path, ""));
  view_->Navigate(path);
  ASSERT_TRUE(WaitForEvents(2));
  // The .jpg name alone does not make it a picture: with no bytes to recognise, it loads as a
  // page.
  EXPECT_FALSE(builtIn_->ShowsPicture());
  ComRef<IDispatch> document(DocumentOf(FindDocumentWindow(view_->Window())));
  ComRef<IDispatch> root(GetMemberObject(document.get(), L"documentElement"));
  EXPECT_EQ(GetText(root.get(), L"outerHTML"), "<HTML><HEAD></HEAD><BODY></BODY></HTML>");
  EXPECT_EQ(GetText(root.get(), L"innerText"), "");
  EXPECT_EQ(GetText(document.get(), L"title"), "");
  DeleteFileA(path.c_str());
}

TEST_F(ViewTest, TextPageIsPainted) {
  std::string path = TempPath("text.htm");
  ASSERT_TRUE(WriteBytes(path, "<p>WWWWWWWWWW MMMMMMMMMM</p><p>\xC2\xFE\xBB\xAD\xC2\xFE\xBB\xAD</p>"));
  view_->Navigate(path);
  ASSERT_TRUE(WaitForEvents(2));
  HWND document = FindDocumentWindow(view_->Window());
  SetWindowPos(host_, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
  RedrawWindow(document, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  Pixels p = ReadPixels(document);
  SaveScreenshot(p, "text_page");
  // Counts pixels whose red value is below 128 in the top 60 rows, where the first line of text
  // falls. The bottom corner, checked next, must have stayed white.
  int dark = 0;
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < p.width; ++x)
      if (GetRValue(p.At(x, y)) < 128) ++dark;
  EXPECT_GT(dark, 20);
  EXPECT_EQ(p.At(p.width - 2, p.height - 2), RGB(255, 255, 255));

  // A change through the document's object model shows at the next paint.
  ComRef<IDispatch> doc(DocumentOf(document));
  ComRef<IDispatch> body(GetMemberObject(doc.get(), L"body"));
  ASSERT_EQ(Call(body.get(), L"innerText", DISPATCH_PROPERTYPUT, {TextArg(L"")}), S_OK);
  ASSERT_TRUE(GetUpdateRect(document, nullptr, FALSE));  // the view asked to be painted again
  // Has to come after the check above, because painting clears the update region that
  // GetUpdateRect reports.
  UpdateWindow(document);
  Pixels cleared = ReadPixels(document);
  int darkAfter = 0;
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < cleared.width; ++x)
      if (GetRValue(cleared.At(x, y)) < 128) ++darkAfter;
  EXPECT_EQ(darkAfter, 0);
  DeleteFileA(path.c_str());
}

}  // namespace
