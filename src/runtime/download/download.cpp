// The download service: one HTTP GET over WinINet, the body as bytes. Addresses come from
// fetched pages, so only http:// and https:// are fetched: WinINet would otherwise open
// ftp: and file: addresses too.
#include "runtime/download/download.h"

#include <windows.h>
#include <wininet.h>

#include <new>

namespace {

constexpr const char* kUserAgent = "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)";
// A body this large is no page or picture of ours; stop instead of exhausting memory.
constexpr size_t kMaxBody = 64u << 20;
constexpr DWORD kTimeoutMs = 30000;

struct InternetHandle {
  HINTERNET h = nullptr;
  explicit InternetHandle(HINTERNET handle) : h(handle) {}
  InternetHandle(const InternetHandle&) = delete;
  InternetHandle& operator=(const InternetHandle&) = delete;
  ~InternetHandle() {
    if (h) InternetCloseHandle(h);
  }
};

bool StartsWithNoCase(const Text& text, const char* prefix) {
  size_t n = std::char_traits<char>::length(prefix);
  if (text.size() < n) return false;
  for (size_t k = 0; k < n; ++k) {
    char c = text[k];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[k]) return false;
  }
  return true;
}

// True for an http or https address with a host.
bool IsWebAddress(const Text& address) {
  if (address.empty() || address.find('\0') != Text::npos) return false;
  if (!StartsWithNoCase(address, "http://") && !StartsWithNoCase(address, "https://")) return false;
  char host[INTERNET_MAX_HOST_NAME_LENGTH + 1] = {};
  URL_COMPONENTSA parts = {};
  parts.dwStructSize = sizeof parts;
  parts.lpszHostName = host;
  parts.dwHostNameLength = sizeof host;
  if (!InternetCrackUrlA(address.c_str(), static_cast<DWORD>(address.size()), 0, &parts)) return false;
  if (parts.nScheme != INTERNET_SCHEME_HTTP && parts.nScheme != INTERNET_SCHEME_HTTPS) return false;
  return parts.dwHostNameLength > 0;
}

}  // namespace

Bytes DownloadBytes(const Text& address, std::atomic<bool>* responseBegun) {
  if (!IsWebAddress(address)) return Bytes();
  InternetHandle session(InternetOpenA(kUserAgent, INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0));
  if (!session.h) return Bytes();
  DWORD timeout = kTimeoutMs;
  InternetSetOptionA(session.h, INTERNET_OPTION_CONNECT_TIMEOUT, &timeout, sizeof timeout);
  InternetSetOptionA(session.h, INTERNET_OPTION_RECEIVE_TIMEOUT, &timeout, sizeof timeout);
  InternetSetOptionA(session.h, INTERNET_OPTION_SEND_TIMEOUT, &timeout, sizeof timeout);
  const DWORD flags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_PRAGMA_NOCACHE |
                      INTERNET_FLAG_NO_UI | INTERNET_FLAG_NO_COOKIES;
  InternetHandle request(InternetOpenUrlA(session.h, address.c_str(), nullptr, 0, flags, 0));
  if (!request.h) return Bytes();
  if (responseBegun) *responseBegun = true;
  // Some platforms take the receive time-out from the request handle only.
  InternetSetOptionA(request.h, INTERNET_OPTION_RECEIVE_TIMEOUT, &timeout, sizeof timeout);
  // An error page is not the body that was asked for.
  DWORD status = 0, size = sizeof status;
  if (HttpQueryInfoA(request.h, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size, nullptr) &&
      (status < 200 || status > 299))
    return Bytes();
  // A body cut short (the connection closed before Content-Length bytes came) is a failure,
  // not a smaller picture.
  DWORD expected = 0;
  size = sizeof expected;
  bool haveLength =
      HttpQueryInfoA(request.h, HTTP_QUERY_CONTENT_LENGTH | HTTP_QUERY_FLAG_NUMBER, &expected, &size, nullptr) != 0;
  if (haveLength && expected > kMaxBody) return Bytes();
  Bytes body;
  try {
    char buffer[16384];
    while (true) {
      DWORD got = 0;
      if (!InternetReadFile(request.h, buffer, sizeof buffer, &got)) return Bytes();
      if (got == 0) break;
      if (body.size() + got > kMaxBody) return Bytes();
      body.insert(body.end(), buffer, buffer + got);
    }
  } catch (const std::bad_alloc&) {
    return Bytes();
  }
  if (haveLength && body.size() != expected) return Bytes();
  return body;
}
