/*
 * Shows a web page, local file or picture in a child window, loading it on a detached worker
 * thread and painting it on the UI thread. Start numbers the navigation and launches the worker,
 * which reads and parses the address, queues the result in the shared channel and posts a message.
 * OnLoadMessage then drops stale or failed results, and Show installs the rest for Paint. The
 * channel's mutex guards its queue and target window; a null window tells a late worker that
 * nobody is waiting. The document's tree calls back into the view to repaint or to navigate again.
 */
#include "runtime/htmlview/builtin_view.h"

#include <gdiplus.h>
#include <oleacc.h>
#include <wininet.h>

#include <cstring>
#include <thread>

#include "runtime/htmlview/html_dom.h"

namespace htmlview {
namespace {

namespace gp = Gdiplus::DllExports;

// Internet Explorer's document window has this class name, and programs look for it before sending
// WM_HTML_GETOBJECT.
const char kDocumentWindowClass[] = "Internet Explorer_Server";
const char kUserAgent[] = "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)";
// A page larger than this is cut here: the view is for pages and pictures, not downloads.
constexpr size_t kMaxBody = size_t(64) << 20;
// Painting a huge page's text would stall the UI thread; the view shows its beginning.
constexpr size_t kMaxPaintedChars = 200000;  // bytes of GBK text

// Registering the same string gives the same number in every process, so senders and this window
// agree on it. Zero means registration failed, which the window procedure checks for.
UINT GetObjectMessage() {
  static const UINT message = RegisterWindowMessageA("WM_HTML_GETOBJECT");
  return message;
}

// The prefix must be given in lower case, because only the text is lowered before the comparison.
bool StartsWithCaseless(const Text& text, const char* prefix) {
  size_t n = strlen(prefix);
  return text.size() >= n && LowerCase(text.substr(0, n)) == prefix;
}

struct InternetHandle {
  HINTERNET handle = nullptr;
  explicit InternetHandle(HINTERNET h) : handle(h) {}
  ~InternetHandle() {
    if (handle) InternetCloseHandle(handle);
  }
  InternetHandle(const InternetHandle&) = delete;
  InternetHandle& operator=(const InternetHandle&) = delete;
};

// Sends a form's fields to url with the POST method; the request handle, or null.
HINTERNET PostForm(HINTERNET session, InternetHandle& connection, const Text& url, const Text& form, DWORD flags) {
  char host[256] = {}, path[4096] = {}, extra[4096] = {};
  URL_COMPONENTSA parts = {};
  parts.dwStructSize = sizeof parts;
  parts.lpszHostName = host;
  parts.dwHostNameLength = sizeof host;
  parts.lpszUrlPath = path;
  parts.dwUrlPathLength = sizeof path;
  parts.lpszExtraInfo = extra;
  parts.dwExtraInfoLength = sizeof extra;
  // With these buffers supplied, a host, path or query too long for its array makes the call fail,
  // and the form is not sent.
  if (!InternetCrackUrlA(url.c_str(), DWORD(url.size()), 0, &parts)) return nullptr;
  // Kept in the caller's wrapper because closing a connection also closes the requests made on it;
  // it must stay open until the reply has been read.
  connection.handle = InternetConnectA(session, host, parts.nPort, nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0);
  if (!connection.handle) return nullptr;
  Text target = Text(path) + Text(extra);
  if (target.empty()) target = "/";
  if (parts.nScheme == INTERNET_SCHEME_HTTPS) flags |= INTERNET_FLAG_SECURE;
  HINTERNET request = HttpOpenRequestA(connection.handle, "POST", target.c_str(), nullptr, nullptr, nullptr, flags, 0);
  if (!request) return nullptr;
  static const char kFormType[] = "Content-Type: application/x-www-form-urlencoded\r\n";
  if (!HttpSendRequestA(request, kFormType, DWORD(sizeof kFormType - 1), const_cast<char*>(form.data()),
                        DWORD(form.size()))) {
    InternetCloseHandle(request);
    return nullptr;
  }
  return request;
}

// Appends to body, so the caller must pass it empty. A POST is chosen by a non-null post, even
// when the form text itself is empty.
bool FetchHttp(const Text& url, Bytes& body, Text& finalUrl, Text& contentType, const Text* post) {
  InternetHandle session(InternetOpenA(kUserAgent, INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0));
  if (!session.handle) return false;
  DWORD flags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_PRAGMA_NOCACHE |
                INTERNET_FLAG_NO_UI;
  InternetHandle connection(nullptr);  // a POST's; closed after its request
  InternetHandle request(post ? PostForm(session.handle, connection, url, *post, flags)
                              : InternetOpenUrlA(session.handle, url.c_str(), nullptr, 0, flags, 0));
  if (!request.handle) return false;
  DWORD status = 0, size = sizeof status;
  // If no status can be read, the reply is accepted as it is.
  if (HttpQueryInfoA(request.handle, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size,
                     nullptr) &&
      status >= 400)
    return false;  // the server refused the page: the navigation fails
  char type[256];
  DWORD typeLength = sizeof type - 1;
  if (HttpQueryInfoA(request.handle, HTTP_QUERY_CONTENT_TYPE, type, &typeLength, nullptr))
    contentType = LowerCase(Text(type, typeLength));
  char buffer[65536];
  DWORD read = 0;
  // A read error ends the loop like the end of the data, so what has arrived is kept. The last
  // block may overshoot the limit by almost 64 KiB, which the resize below trims.
  while (body.size() < kMaxBody && InternetReadFile(request.handle, buffer, sizeof buffer, &read) && read > 0)
    body.insert(body.end(), buffer, buffer + read);
  if (body.size() > kMaxBody) body.resize(kMaxBody);
  char address[4096];
  DWORD length = sizeof address;
  // WinINet follows redirects itself, so the request is asked which address it ended at; the
  // requested one serves if that fails.
  if (InternetQueryOptionA(request.handle, INTERNET_OPTION_URL, address, &length) && length < sizeof address)
    finalUrl.assign(address, length);
  else
    finalUrl = url;
  return true;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "file:///C:/x/1.jpg", "file://C:\x\1.jpg", "file://localhost/C:/x" to a path.
Text PathFromFileUrl(const Text& url) {
  // The caller has already matched "file:", so five characters are there to skip.
  Text rest = url.substr(5);
  if (rest.compare(0, 2, "//") == 0) rest = rest.substr(2);
  // Skips nine characters, not ten, to keep the slash: "localhost/C:/x" becomes "/C:/x", and the
  // next step removes the slash before the drive letter.
  if (StartsWithCaseless(rest, "localhost/")) rest = rest.substr(9);
  if (rest.size() >= 3 && rest[0] == '/' && rest[2] == ':') rest = rest.substr(1);
  Text path;
  for (size_t i = 0; i < rest.size(); ++i) {
    // "%20" becomes 2 * 16 + 0 = 32, a space. A percent sign without two hex digits after it stays
    // as written.
    if (rest[i] == '%' && i + 2 < rest.size() && HexValue(rest[i + 1]) >= 0 && HexValue(rest[i + 2]) >= 0) {
      path += char(HexValue(rest[i + 1]) * 16 + HexValue(rest[i + 2]));
      i += 2;
    } else {
      path += rest[i] == '/' ? '\\' : rest[i];
    }
  }
  return path;
}

bool ReadLocalFile(const Text& path, Bytes& body, Text& finalUrl) {
  std::wstring wide = Widen(path);
  if (wide.empty()) return false;
  HANDLE file = CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER size = {};
  bool ok = GetFileSizeEx(file, &size) != 0;
  if (ok) {
    // A larger file is cut to the same limit as a web page, not refused.
    size_t want = size.QuadPart > LONGLONG(kMaxBody) ? kMaxBody : size_t(size.QuadPart);
    body.resize(want);
    size_t have = 0;
    while (have < want) {
      DWORD got = 0;
      DWORD chunk = DWORD(want - have > (1u << 20) ? (1u << 20) : want - have);
      // A failed or empty read ends the loop, and the bytes read so far still count as success.
      if (!ReadFile(file, body.data() + have, chunk, &got, nullptr) || got == 0) break;
      have += got;
    }
    body.resize(have);
  }
  CloseHandle(file);
  if (!ok) return false;
  wchar_t full[MAX_PATH * 2];
  DWORD n = GetFullPathNameW(wide.c_str(), MAX_PATH * 2, full, nullptr);
  Text fullPath = path;
  // A count at or above the buffer size means the full path did not fit; the path as given is then
  // used for the URL.
  if (n > 0 && n < MAX_PATH * 2) {
    int m = WideCharToMultiByte(936, 0, full, int(n), nullptr, 0, nullptr, nullptr);
    fullPath.assign(size_t(m > 0 ? m : 0), '\0');
    if (m > 0) WideCharToMultiByte(936, 0, full, int(n), fullPath.data(), m, nullptr, nullptr);
  }
  finalUrl = "file:///";
  for (char c : fullPath) finalUrl += c == '\\' ? '/' : c;
  return true;
}

Text FileNameOf(const Text& url) {
  size_t slash = url.find_last_of("/\\");
  return slash == Text::npos ? url : url.substr(slash + 1);
}

// GDI+ for this process, started once and left running (images may be drawn at any time).
bool EnsureGdiplus() {
  // A failed start is remembered too, so later calls return false without trying again.
  static const bool started = [] {
    Gdiplus::GdiplusStartupInput input;
    ULONG_PTR token = 0;
    return Gdiplus::GdiplusStartup(&token, &input, nullptr) == Gdiplus::Ok;
  }();
  return started;
}

// Registers on the first call only, so a different procedure passed later has no effect. A class
// that already exists counts as registered.
void RegisterDocumentWindowClass(WNDPROC proc) {
  static const bool registered = [proc] {
    WNDCLASSEXA wc = {};
    wc.cbSize = sizeof wc;
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = proc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.lpszClassName = kDocumentWindowClass;
    return RegisterClassExA(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
  }();
  (void)registered;
}

Text PaintedText(const htmltree::Tree& tree) {
  Text text = htmltree::InnerText(tree.Body());
  if (text.size() > kMaxPaintedChars) {
    // Walks from the start because a GBK trail byte can look like a lead byte. If a two-byte
    // character begins at offset 199999, the cut lands at 200001 and keeps it whole.
    size_t cut = 0;  // never inside a two-byte character
    while (cut < kMaxPaintedChars) cut += static_cast<unsigned char>(text[cut]) >= 0x81 ? 2 : 1;
    text.resize(std::min(cut, text.size()));
  }
  return text;
}

// A served type that no page is made of: media and application data, XML and scripts aside.
bool IsPluginContent(const Text& contentType) {
  // Drops parameters such as "; charset=gbk". The type arrives in lower case from FetchHttp and is
  // empty for local files, which therefore never count as plug-in content.
  Text type = contentType.substr(0, contentType.find(';'));
  if (type.compare(0, 6, "audio/") == 0 || type.compare(0, 6, "video/") == 0) return true;
  if (type.compare(0, 12, "application/") != 0) return false;
  // "application/xhtml+xml" is parsed as a page, while "application/octet-stream" becomes an
  // embedded object.
  return type.find("xml") == Text::npos && type.find("html") == Text::npos &&
         type.find("javascript") == Text::npos && type.find("json") == Text::npos;
}

}  // namespace

// Chooses the reader by the address's prefix; text with no known prefix is taken as a local path.
// contentType is written for web addresses only, so other callers keep the value they passed in.
bool ReadAddress(const Text& address, Bytes& body, Text& finalUrl, Text* contentType, const Text* post) {
  body.clear();
  Text type;
  if (StartsWithCaseless(address, "http://") || StartsWithCaseless(address, "https://")) {
    bool ok = FetchHttp(address, body, finalUrl, type, post);
    if (contentType) *contentType = type;
    return ok;
  }
  if (post) return false;  // only a web server takes a form
  // Succeeds with an empty body, which LoadAddress parses as an empty page.
  if (StartsWithCaseless(address, "about:blank")) {
    finalUrl = "about:blank";
    return true;
  }
  if (StartsWithCaseless(address, "file:")) return ReadLocalFile(PathFromFileUrl(address), body, finalUrl);
  if (address.empty()) return false;
  return ReadLocalFile(address, body, finalUrl);
}

// Judges by the leading bytes, not by the served type or file name. Each size check comes before
// its comparison, so short bodies are never read past their end; an empty string means no known
// picture.
const char* PictureFormat(const Bytes& b) {
  if (b.size() >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF) return "jpeg";
  if (b.size() >= 8 && memcmp(b.data(), "\x89PNG\r\n\x1a\n", 8) == 0) return "png";
  if (b.size() >= 6 && (memcmp(b.data(), "GIF87a", 6) == 0 || memcmp(b.data(), "GIF89a", 6) == 0)) return "gif";
  if (b.size() >= 14 && b[0] == 'B' && b[1] == 'M') return "bmp";
  return "";
}

// Runs on the worker thread and touches no view state. The result is never null: a failure returns
// it with its generation set but without a tree, so the UI thread can still count the load as
// finished.
std::unique_ptr<LoadResult> LoadAddress(const Text& address, unsigned generation, const Text* post) {
  auto result = std::make_unique<LoadResult>();
  result->generation = generation;
  Bytes body;
  Text contentType;
  if (!ReadAddress(address, body, result->url, &contentType, post)) return result;
  result->ok = true;
  result->tree = std::make_unique<htmltree::Tree>();
  // Tested before the served type, so a PNG sent as "application/octet-stream" is shown as a
  // picture.
  if (*PictureFormat(body)) {
    htmltree::BuildImageDocument(*result->tree, result->url, FileNameOf(result->url));
    result->picture = std::move(body);
  } else if (IsPluginContent(contentType)) {
    // Content for a plug-in (a player, say): shown as the object it is, never as text.
    htmltree::BuildEmbedDocument(*result->tree, result->url, contentType);
  } else {
    htmltree::ParseDocument(*result->tree, reinterpret_cast<const char*>(body.data()), body.size());
    // Worked out here, off the UI thread: a huge page's text takes a while.
    result->text = PaintedText(*result->tree);
  }
  return result;
}

// The channel is shared so a worker can outlive the view. The integer in alive_ carries no
// meaning; weak pointers to it reveal whether the view still exists.
BuiltInHtmlView::BuiltInHtmlView(LoadedCallback onLoaded, void* context)
    : onLoaded_(onLoaded), context_(context), channel_(std::make_shared<LoadChannel>()),
      alive_(std::make_shared<int>(0)) {}

std::unique_ptr<BuiltInHtmlView> BuiltInHtmlView::Create(HWND parent, int left, int top, int width,
                                                         int height, bool visible,
                                                         LoadedCallback onLoaded, void* context) {
  EnsureOleForThread();
  RegisterDocumentWindowClass(DocumentWindowProc);
  std::unique_ptr<BuiltInHtmlView> view(new BuiltInHtmlView(onLoaded, context));
  view->container_ = CreateContainerWindow(parent, left, top, width, height, visible, view.get());
  // Without a container the view is still returned, but Start then loads nothing.
  if (view->container_) {
    RECT client = {};
    GetClientRect(view->container_, &client);
    view->server_ = CreateWindowExA(0, kDocumentWindowClass, "", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, 0,
                                    client.right, client.bottom, view->container_, nullptr,
                                    GetModuleHandleA(nullptr), nullptr);
    // Set after creation, so messages sent during CreateWindowExA find a null view; the window
    // procedure allows for that.
    if (view->server_) SetWindowLongPtrA(view->server_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(view.get()));
    std::lock_guard<std::mutex> lock(view->channel_->mutex);
    view->channel_->window = view->container_;
  }
  // A negative height asks for characters 12 units high, not counting internal leading.
  view->font_ = CreateFontW(-12, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, GB2312_CHARSET, OUT_DEFAULT_PRECIS,
                            CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, L"宋体");
  return view;
}

BuiltInHtmlView::~BuiltInHtmlView() {
  // Expires first, so an OnLoadMessage still on the stack learns that its view was deleted by a
  // callback.
  alive_.reset();
  {
    std::lock_guard<std::mutex> lock(channel_->mutex);
    // Under the lock, this makes workers that finish later discard their results instead of
    // posting to a dead window.
    channel_->window = nullptr;
    channel_->done.clear();
  }
  if (server_ && IsWindow(server_)) SetWindowLongPtrA(server_, GWLP_USERDATA, 0);
  if (container_ && IsWindow(container_)) {
    // Both windows lose their view pointer before destruction, so messages sent while they close
    // cannot reach a half-destroyed object. The document window goes with its parent.
    SetWindowLongPtrA(container_, GWLP_USERDATA, 0);
    DestroyWindow(container_);
  }
  container_ = server_ = nullptr;
  ReleaseContent();
  if (font_) DeleteObject(font_);
  font_ = nullptr;
}

void BuiltInHtmlView::ReleaseContent() {
  // The image goes before its stream, because GDI+ may read from the stream for as long as the
  // image lives.
  if (picture_) gp::GdipDisposeImage(static_cast<Gdiplus::GpImage*>(picture_));
  picture_ = nullptr;
  if (pictureStream_) pictureStream_->Release();
  pictureStream_ = nullptr;
  if (htmltree::Tree* tree = htmldom::TreeOf(document_)) {
    // The document may outlive the view (a caller holds it): it reports to no one now.
    tree->onChange = nullptr;
    tree->onNavigate = nullptr;
    tree->observer = nullptr;
  }
  if (document_) document_->Release();
  document_ = nullptr;
  text_.clear();
  // Marks the cached text as belonging to no real tree version.
  textVersion_ = ~0u;
}

void BuiltInHtmlView::Navigate(const Text& address) { Start(address, nullptr); }

// The form is copied into shared ownership because the worker may read it after the caller's text
// has gone.
void BuiltInHtmlView::Post(const Text& address, const Text& form) { Start(address, std::make_shared<Text>(form)); }

void BuiltInHtmlView::Start(const Text& address, std::shared_ptr<const Text> post) {
  address_ = address;
  // Makes earlier loads stale: if load 5 arrives after load 6 has started, generation_ is 6 and
  // the result of 5 is dropped.
  unsigned generation = ++generation_;
  if (!container_) return;
  std::shared_ptr<LoadChannel> channel = channel_;
  try {
    // Captures copies and the channel, never the view, which may be deleted while the load runs.
    std::thread([channel, address, generation, post] {
      std::unique_ptr<LoadResult> result = LoadAddress(address, generation, post.get());
      // Taken after the slow load, so the UI thread waits only for the hand-over. Check, queueing
      // and posting share the lock, so the view cannot clear the window between them.
      std::lock_guard<std::mutex> lock(channel->mutex);
      if (!channel->window) return;  // the view has gone
      channel->done.push_back(std::move(result));
      PostMessageA(channel->window, kLoadMessage, 0, 0);
    }).detach();
    // Reached only when the thread has started, so a failed start leaves nothing pending.
    ++pending_;
  } catch (...) {
    // No thread to be had: the navigation fails, as one that cannot connect does.
  }
}

void BuiltInHtmlView::OnLoadMessage() {
  std::vector<std::unique_ptr<LoadResult>> done;
  {
    std::lock_guard<std::mutex> lock(channel_->mutex);
    // Takes the whole queue and frees the lock before any callback runs; a callback may delete the
    // view, whose destructor locks the same mutex. A later message may then find the queue empty,
    // which is harmless.
    done.swap(channel_->done);
  }
  // Either callback may delete the view. Once this has expired no member may be touched, so the
  // loop returns at once.
  std::weak_ptr<int> alive = alive_;
  for (auto& result : done) {
    if (pending_ > 0) --pending_;
    // Only the latest navigation counts; a failed one leaves the shown page and raises nothing.
    if (result->generation != generation_ || !result->ok) continue;
    Show(std::move(result));
    if (onLoaded_) {
      onLoaded_(context_, 1);
      if (alive.expired()) return;
      onLoaded_(context_, 4);
      if (alive.expired()) return;
    }
  }
}

void BuiltInHtmlView::Show(std::unique_ptr<LoadResult> result) {
  ReleaseContent();
  // Read before the tree is moved into the document, which leaves result->tree null.
  unsigned version = result->tree ? result->tree->version : 0;
  document_ = htmldom::CreateDocument(std::move(result->tree), result->url);
  text_ = Widen(result->text);
  // Ties the text prepared by the worker to this version, so the first paint need not extract it
  // again.
  textVersion_ = version;
  if (htmltree::Tree* tree = htmldom::TreeOf(document_)) {
    tree->observer = this;
    tree->onChange = [](void* view) {
      auto* self = static_cast<BuiltInHtmlView*>(view);
      if (self->server_) InvalidateRect(self->server_, nullptr, FALSE);
    };
    // Links followed and forms submitted load in this view, as the browser's would.
    tree->onNavigate = [](void* view, const Text& address, const Text* form) {
      auto* self = static_cast<BuiltInHtmlView*>(view);
      if (form) self->Post(address, *form);
      else self->Navigate(address);
    };
  }
  if (!result->picture.empty() && EnsureGdiplus()) {
    // CreateStreamOnHGlobal needs movable memory. With TRUE the stream frees the block on its last
    // release, so GlobalFree is called only when no stream was made.
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, result->picture.size());
    if (memory) {
      void* bytes = GlobalLock(memory);
      memcpy(bytes, result->picture.data(), result->picture.size());
      GlobalUnlock(memory);
      if (SUCCEEDED(CreateStreamOnHGlobal(memory, TRUE, &pictureStream_))) {
        Gdiplus::GpImage* image = nullptr;
        // On success the stream stays open with the image. If decoding fails it is released and
        // picture_ stays null, so Paint falls back to the document's text.
        if (gp::GdipLoadImageFromStream(pictureStream_, &image) == Gdiplus::Ok) {
          picture_ = image;
        } else {
          pictureStream_->Release();
          pictureStream_ = nullptr;
        }
      } else {
        GlobalFree(memory);
      }
    }
  }
  if (server_) InvalidateRect(server_, nullptr, FALSE);
}

void BuiltInHtmlView::OnContainerResized(int width, int height) {
  if (server_) MoveWindow(server_, 0, 0, width, height, TRUE);
}

void BuiltInHtmlView::OnContainerFocused() {
  if (server_) SetFocus(server_);
}

void BuiltInHtmlView::OnContainerDestroyed() {
  // The parent went first: the windows are gone, the view object lives on until deleted.
  std::lock_guard<std::mutex> lock(channel_->mutex);
  // Cleared under the lock so running workers drop their results. Those results will never be
  // counted off, hence the reset of pending_; null handles also keep the destructor from
  // destroying windows again.
  channel_->window = nullptr;
  channel_->done.clear();
  container_ = nullptr;
  server_ = nullptr;
  pending_ = 0;
}

void BuiltInHtmlView::Paint(HDC dc, const RECT& client) {
  int width = client.right - client.left, height = client.bottom - client.top;
  HBRUSH white = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  FillRect(dc, &client, white);
  if (picture_) {
    auto* image = static_cast<Gdiplus::GpImage*>(picture_);
    UINT w = 0, h = 0;
    gp::GdipGetImageWidth(image, &w);
    gp::GdipGetImageHeight(image, &h);
    if (w == 0 || h == 0) return;
    // Shrunk to fit, never enlarged, kept in proportion and centred.
    double scale = 1.0;
    // An 800 by 600 picture in a 400 by 400 window has ratios 0.5 and 0.67; the smaller gives 400
    // by 300, placed at x 0, y 50.
    if (int(w) > width || int(h) > height) scale = std::min(double(width) / w, double(height) / h);
    // Keeps a very thin picture visible: a height of 1 scaled by 0.5 would otherwise round down to
    // 0.
    int dw = std::max(1, int(w * scale)), dh = std::max(1, int(h * scale));
    int x = (width - dw) / 2, y = (height - dh) / 2;
    Gdiplus::GpGraphics* graphics = nullptr;
    if (gp::GdipCreateFromHDC(dc, &graphics) == Gdiplus::Ok) {
      gp::GdipSetInterpolationMode(graphics, Gdiplus::InterpolationModeHighQualityBicubic);
      gp::GdipDrawImageRectI(graphics, image, x, y, dw, dh);
      gp::GdipDeleteGraphics(graphics);
    }
    return;
  }
  htmltree::Tree* tree = htmldom::TreeOf(document_);
  if (!tree) return;
  // Text is extracted again at paint time, so several changes between two paints cost one
  // extraction.
  if (textVersion_ != tree->version) {  // changed through the object model since
    text_ = Widen(PaintedText(*tree));
    textVersion_ = tree->version;
  }
  if (text_.empty()) return;
  HGDIOBJ oldFont = SelectObject(dc, font_ ? static_cast<HGDIOBJ>(font_) : GetStockObject(DEFAULT_GUI_FONT));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(0, 0, 0));
  RECT box = {client.left + 8, client.top + 8, client.right - 8, client.bottom - 8};
  // DT_NOPREFIX draws "&" as itself, and DT_EDITCONTROL leaves out a last line that would be only
  // partly visible.
  DrawTextW(dc, text_.c_str(), int(text_.size()), &box, DT_LEFT | DT_TOP | DT_WORDBREAK | DT_NOPREFIX | DT_EDITCONTROL);
  // Puts the old font back so the view's font is not left selected in the caller's context.
  SelectObject(dc, oldFont);
}

LRESULT CALLBACK BuiltInHtmlView::DocumentWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* view = reinterpret_cast<BuiltInHtmlView*>(GetWindowLongPtrA(window, GWLP_USERDATA));
  // The number is known only at run time, so it cannot be a case label. The zero check keeps a
  // failed registration from matching WM_NULL.
  if (message == GetObjectMessage() && message != 0) {
    if (!view || !view->document_) return 0;
    // Packs the document's interface into a result that the sender can turn back into an object
    // with ObjectFromLresult, even from another process.
    return LresultFromObject(IID_IDispatch, wParam, view->document_);
  }
  switch (message) {
    case WM_ERASEBKGND:
      // Claims the background is erased, because WM_PAINT covers the whole client area; erasing
      // first would flicker.
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(window, &ps);
      RECT client;
      GetClientRect(window, &client);
      if (view && client.right > 0 && client.bottom > 0) {
        // Drawn off screen first so a resize or a new page does not flicker.
        HDC memory = CreateCompatibleDC(dc);
        HBITMAP bitmap = CreateCompatibleBitmap(dc, client.right, client.bottom);
        HGDIOBJ old = SelectObject(memory, bitmap);
        view->Paint(memory, client);
        BitBlt(dc, 0, 0, client.right, client.bottom, memory, 0, 0, SRCCOPY);
        // A bitmap cannot be deleted while selected into a context, so the original goes back
        // first.
        SelectObject(memory, old);
        DeleteObject(bitmap);
        DeleteDC(memory);
      } else {
        FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
      }
      EndPaint(window, &ps);
      return 0;
    }
    case WM_LBUTTONDOWN:
      SetFocus(window);
      return 0;
    // Asks a dialog's keyboard handling to pass arrow keys and characters to this window instead
    // of using them for navigation.
    case WM_GETDLGCODE:
      return DLGC_WANTARROWS | DLGC_WANTCHARS;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace htmlview
