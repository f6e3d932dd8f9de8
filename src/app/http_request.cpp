// The program's HTTP client over WinINet, and the address and text cutting helpers.
#include "app/http_request.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <wininet.h>
// commdlg.h maps FindText to FindTextA; here it is the text service.
#undef FindText

#include <atomic>
#include <climits>
#include <cmath>

namespace {

const char kSchemePrefix[] = "http://";
const char kUserAgent[] = "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)";
const char kAcceptHeader[] =
    "Accept: image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, application/x-shockwave-flash, "
    "application/vnd.ms-excel, application/vnd.ms-powerpoint, application/msword, */*\r\n";
const int kReadChunk = 2048;
const int kResponseHeaderRoom = 1024;

// Drains the calling thread's queue. A WM_QUIT taken here is put back, so the loop that owns
// the thread still sees it.
void DrainMessageQueue() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}

std::atomic<PendingEventsHook> g_pendingEventsHook{&DrainMessageQueue};

void ProcessPendingEventsNow() {
  PendingEventsHook hook = g_pendingEventsHook.load();
  if (hook) hook();
}

// One WinINet handle, closed once.
class InternetHandle {
 public:
  InternetHandle() = default;
  explicit InternetHandle(HINTERNET h) : h_(h) {}
  ~InternetHandle() { Close(); }
  InternetHandle(const InternetHandle&) = delete;
  InternetHandle& operator=(const InternetHandle&) = delete;

  HINTERNET get() const { return h_; }
  explicit operator bool() const { return h_ != nullptr; }
  void Close() {
    if (h_) {
      InternetCloseHandle(h_);
      h_ = nullptr;
    }
  }

 private:
  HINTERNET h_ = nullptr;
};

// Bytes that cannot stand in a request line or a header value (controls, CR, LF, space, DEL
// and everything from 0x80 up) become %XX, so an address built from user text (a search
// keyword) can neither split the request nor add a header, and GBK bytes reach the server as
// they are instead of through the platform's code page conversion. '%' stays, so an address
// that is already encoded goes out unchanged.
Text EncodeForRequestLine(const Text& text) {
  static const char kHex[] = "0123456789ABCDEF";
  Text out;
  out.reserve(text.size());
  for (char ch : text) {
    unsigned char b = static_cast<unsigned char>(ch);
    if (b <= 0x20 || b >= 0x7F) {
      out += '%';
      out += kHex[b >> 4];
      out += kHex[b & 0x0F];
    } else {
      out += ch;
    }
  }
  return out;
}

Bytes FailureBytes() { return ZeroBytes(255); }

bool Mentions(const Text& headers, const char* name) { return FindText(headers, name, 1, true) != -1; }

// Start of the host: after the first scheme prefix, or the first byte when there is none.
int HostStart(const Text& url) {
  int p = FindText(url, kSchemePrefix);
  return p == -1 ? 1 : p + 7;
}

}  // namespace

void SetPendingEventsHook(PendingEventsHook hook) {
  g_pendingEventsHook.store(hook ? hook : &DrainMessageQueue);
}

Bytes HttpRequest(const Text& url, const Text& method, const Text& proxy, Text* requestHeaders,
                  const Bytes& body, Text* responseHeaders) {
  Text localRequestHeaders, localResponseHeaders;
  Text& sentHeaders = requestHeaders ? *requestHeaders : localRequestHeaders;
  Text& receivedHeaders = responseHeaders ? *responseHeaders : localResponseHeaders;

  const Text path = EncodeForRequestLine(UrlPath(url));
  const Text host = UrlHost(url);

  const bool direct = RemoveSpaces(proxy).empty();
  const Text proxyName = "http=" + proxy;
  InternetHandle root(direct ? InternetOpenA(kUserAgent, INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0)
                             : InternetOpenA(kUserAgent, INTERNET_OPEN_TYPE_PROXY, proxyName.c_str(), "", 0));
  if (!root) return FailureBytes();

  InternetHandle connection(InternetConnectA(root.get(), host.c_str(),
                                             static_cast<INTERNET_PORT>(UrlPort(url)), "", "",
                                             INTERNET_SERVICE_HTTP, 0, 0));
  if (!connection) {
    root.Close();
    return FailureBytes();
  }

  InternetHandle request(HttpOpenRequestA(connection.get(), method.empty() ? nullptr : method.c_str(),
                                          path.c_str(), "HTTP/1.1", nullptr, nullptr,
                                          INTERNET_FLAG_RELOAD, 0));
  if (!request) {
    connection.Close();
    root.Close();
    return FailureBytes();
  }

  // Each default only when the caller's headers do not already name it.
  if (!Mentions(sentHeaders, "Accept: ")) sentHeaders += kAcceptHeader;
  if (!Mentions(sentHeaders, "Referer: ")) sentHeaders += "Referer: " + EncodeForRequestLine(url) + "\r\n";
  if (!Mentions(sentHeaders, "Accept-Language: ")) sentHeaders += "Accept-Language: zh-cn\r\n";

  const Text verb = UpperCase(method);
  const char* headerText = sentHeaders.empty() ? nullptr : sentHeaders.c_str();
  if (method.empty() || verb == "GET") {
    HttpSendRequestA(request.get(), headerText, static_cast<DWORD>(sentHeaders.size()), nullptr, 0);
  } else if (verb == "POST") {
    if (!body.empty()) {
      if (!Mentions(sentHeaders, "Content-Type: "))
        sentHeaders += "Content-Type: application/x-www-form-urlencoded\r\n";
      sentHeaders += "Content-Length: " + ToText(ByteCount(body)) + "\r\n";
    }
    headerText = sentHeaders.empty() ? nullptr : sentHeaders.c_str();
    HttpSendRequestA(request.get(), headerText, static_cast<DWORD>(sentHeaders.size()),
                     body.empty() ? nullptr : const_cast<uint8_t*>(body.data()),
                     static_cast<DWORD>(body.size()));
  } else {
    // Children first: a parent closed before its child could let another thread's new
    // handle take the child's value before the child is closed.
    request.Close();
    connection.Close();
    root.Close();
    return FailureBytes();
  }

  Bytes result;
  char chunk[kReadChunk];
  for (;;) {
    ProcessPendingEventsNow();
    DWORD n = 0;
    if (!InternetReadFile(request.get(), chunk, kReadChunk, &n)) n = 0;
    if (n == 0) break;
    result.insert(result.end(), chunk, chunk + n);
  }

  receivedHeaders.assign(kResponseHeaderRoom, ' ');
  DWORD headerLength = kResponseHeaderRoom;
  if (HttpQueryInfoA(request.get(), HTTP_QUERY_RAW_HEADERS_CRLF, receivedHeaders.data(), &headerLength,
                     nullptr) &&
      headerLength < static_cast<DWORD>(kResponseHeaderRoom)) {
    receivedHeaders.resize(headerLength);
  } else {
    receivedHeaders.assign(kResponseHeaderRoom, ' ');
  }

  request.Close();
  connection.Close();
  root.Close();

  if (FindText(receivedHeaders, "Set-Cookie: ", 1, true) > 0) {
    const Text cookieUrl = kSchemePrefix + host;
    size_t pos = 0;
    while (pos < receivedHeaders.size()) {
      size_t end = receivedHeaders.find("\r\n", pos);
      if (end == Text::npos) end = receivedHeaders.size();
      const Text line = receivedHeaders.substr(pos, end - pos);
      pos = end + 2;
      if (FindText(line, "Set-Cookie: ", 1, true) != -1) {
        const Text rest = MidText(line, 13, LengthOfText(line));
        const int eq = FindText(rest, "=");
        const Text name = LeftOfText(rest, eq - 1);
        const Text data = MidText(rest, eq + 1, LengthOfText(rest));
        InternetSetCookieA(cookieUrl.c_str(), name.c_str(), data.c_str());
      }
      ProcessPendingEventsNow();
    }
  }
  return result;
}

Text UrlHost(const Text& url, bool keepPort) {
  const int start = HostStart(url);
  const int slash = FindText(url, "/", start);
  Text host = slash == -1 ? MidText(url, start, LengthOfText(url)) : MidText(url, start, slash - start);
  if (!keepPort) {
    const int colon = FindText(host, ":");
    if (colon != -1) host = LeftOfText(host, colon - 1);
  }
  return LowerCase(host);
}

Text UrlPath(const Text& url) {
  const Text host = UrlHost(url);
  // The host is looked for where it starts: searched from the first byte, a host such as "h"
  // or "tp" would be found inside the scheme prefix and the path would start at its "//".
  const int a = FindText(url, host, HostStart(url), true);
  const int s = FindText(url, "/", a, true);
  if (s == -1) return "/";
  return MidText(url, s, LengthOfText(url));
}

int UrlPort(const Text& url) {
  const Text hp = UrlHost(url, true);
  const int c = FindText(hp, ":");
  if (c == -1) return 80;
  const double port = std::trunc(TextToNumber(MidText(hp, c + 1, LengthOfText(hp))));
  // Beyond an int the conversion would be undefined; 0 lets WinINet pick the scheme's port.
  if (!(port >= INT_MIN && port <= INT_MAX)) return 0;
  return static_cast<int>(port);
}

Text TextBetween(const Text& text, const Text& startMarker, const Text& endMarker, int fromPosition) {
  const int n = LengthOfText(text);
  const int p = FindText(text, startMarker, fromPosition);
  const int s = p + LengthOfText(startMarker);
  const Text rest = MidText(text, s, n);
  const int e = FindText(rest, endMarker);
  return MidText(rest, 1, e - 1);
}
