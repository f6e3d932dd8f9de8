// The program's HTTP client over WinINet, and the address helpers.
#include "app/http_request.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <wininet.h>
// commdlg.h maps FindText to FindTextA; here it is the text service.
#undef FindText

#include <atomic>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <deque>
#include <cmath>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>

#include "runtime/thread/thread.h"
#include "runtime/toolkit/toolkit.h"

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

thread_local const AbandonWhen* t_innermost = nullptr;

constexpr int kDefaultSilenceMs = 30000;
std::atomic<int> g_silenceLimitMs{kDefaultSilenceMs};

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

namespace {

enum Slot { kRoot, kConnection, kRequest };

// One request: what goes out, what comes back and, when the blocking calls run on a helper
// thread, what the caller and the helper share. The helper and the caller each hold it
// through a shared_ptr, so whichever finishes last frees it.
struct Exchange {
  // What goes out (fixed before the calls start).
  Text method, proxy, host, path;
  int port = 80;
  Text headers;  // the caller's lines followed by the defaults
  Bytes body;
  DWORD silenceMs = kDefaultSilenceMs;
  bool onHelper = false;

  // What comes back (read by the caller only once `done` is set).
  enum class Outcome { Body, NoHandle, TimedOut, Abandoned } outcome = Outcome::Body;
  Bytes result;
  Text receivedHeaders;

  // Shared with the caller while on a helper; guarded by `mutex`.
  std::mutex mutex;
  HINTERNET handles[3] = {};
  bool headersSent = false;  // the request handle exists: the caller's header text is `headers`
  bool abandoned = false;
  bool inCall = false;
  unsigned callSerial = 0;
  bool sending = false;  // inside HttpSendRequestA (connect, send, response headers)
  DWORD callStarted = 0;
  HANDLE done = nullptr;

  Exchange() = default;
  Exchange(const Exchange&) = delete;
  Exchange& operator=(const Exchange&) = delete;
  ~Exchange() {
    if (done) CloseHandle(done);
  }

  // Runs one WinINet call that may block; a handle it returns goes into `slot`. False when
  // the caller has abandoned the request, before or during the call.
  bool Blocking(const std::function<HINTERNET()>& call, int slot = -1, bool isSend = false) {
    {
      std::lock_guard<std::mutex> lock(mutex);
      if (abandoned) return false;
      inCall = true;
      ++callSerial;
      sending = isSend;
      callStarted = GetTickCount();
    }
    HINTERNET h = call();
    std::lock_guard<std::mutex> lock(mutex);
    inCall = false;
    sending = false;
    if (slot >= 0) handles[slot] = h;
    return !abandoned;
  }

  // Children first: a parent closed before its child could let another thread's new handle
  // take the child's value before the child is closed. Each handle is closed once.
  void CloseAllLocked() {
    for (int slot : {kRequest, kConnection, kRoot}) {
      if (handles[slot]) {
        InternetCloseHandle(handles[slot]);
        handles[slot] = nullptr;
      }
    }
  }
  void CloseAll() {
    std::lock_guard<std::mutex> lock(mutex);
    CloseAllLocked();
  }
};

constexpr DWORD kSocketTimedOut = 10060;  // WSAETIMEDOUT, as the platform's sockets report it

// A timed-out receive reports one of these; a read that failed after waiting the whole limit
// counts as silence too, whatever the platform called it.
bool IsTimeOut(DWORD error, DWORD waitedMs, DWORD limitMs) {
  return error == ERROR_INTERNET_TIMEOUT || error == kSocketTimedOut || waitedMs + limitMs / 10 >= limitMs;
}

void SetTimeOuts(HINTERNET h, DWORD ms) {
  for (DWORD option : {INTERNET_OPTION_CONNECT_TIMEOUT, INTERNET_OPTION_SEND_TIMEOUT, INTERNET_OPTION_RECEIVE_TIMEOUT})
    InternetSetOptionA(h, option, &ms, sizeof ms);
}

// The WinINet calls, from the root handle to the response headers, on whichever thread runs
// the exchange. Every handle is closed before it returns, unless the caller closed it.
void Perform(Exchange& x) {
  const bool direct = RemoveSpaces(x.proxy).empty();
  const Text proxyName = "http=" + x.proxy;
  HINTERNET root = nullptr, connection = nullptr, request = nullptr;
  auto give = [&](Exchange::Outcome outcome) {
    x.outcome = outcome;
    x.CloseAll();
  };

  if (!x.Blocking([&] {
        return root = direct ? InternetOpenA(kUserAgent, INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0)
                             : InternetOpenA(kUserAgent, INTERNET_OPEN_TYPE_PROXY, proxyName.c_str(), "", 0);
      }, kRoot))
    return give(Exchange::Outcome::Abandoned);
  if (!root) return give(Exchange::Outcome::NoHandle);
  SetTimeOuts(root, x.silenceMs);

  // A port outside 1-65535 would wrap to another port: refused like a failed connection.
  if (x.port < 1 || x.port > 65535) return give(Exchange::Outcome::NoHandle);
  if (!x.Blocking([&] {
        return connection = InternetConnectA(root, x.host.c_str(), static_cast<INTERNET_PORT>(x.port), "", "",
                                             INTERNET_SERVICE_HTTP, 0, 0);
      }, kConnection))
    return give(Exchange::Outcome::Abandoned);
  if (!connection) return give(Exchange::Outcome::NoHandle);
  SetTimeOuts(connection, x.silenceMs);

  if (!x.Blocking([&] {
        return request = HttpOpenRequestA(connection, x.method.empty() ? nullptr : x.method.c_str(), x.path.c_str(),
                                          "HTTP/1.1", nullptr, nullptr, INTERNET_FLAG_RELOAD, 0);
      }, kRequest))
    return give(Exchange::Outcome::Abandoned);
  if (!request) return give(Exchange::Outcome::NoHandle);
  // Wine takes the receive time-out from the request handle only (and honours no connect
  // time-out at all: the UI thread's wait bounds the connect itself).
  SetTimeOuts(request, x.silenceMs);
  {
    std::lock_guard<std::mutex> lock(x.mutex);
    x.headersSent = true;
  }

  const Text verb = UpperCase(x.method);
  const char* headerText = x.headers.empty() ? nullptr : x.headers.c_str();
  const DWORD headerLength = static_cast<DWORD>(x.headers.size());
  bool sent;
  if (x.method.empty() || verb == "GET") {
    sent = x.Blocking([&] {
      HttpSendRequestA(request, headerText, headerLength, nullptr, 0);
      return HINTERNET(nullptr);
    }, -1, true);
  } else if (verb == "POST") {
    sent = x.Blocking([&] {
      HttpSendRequestA(request, headerText, headerLength, x.body.empty() ? nullptr : const_cast<uint8_t*>(x.body.data()),
                       static_cast<DWORD>(x.body.size()));
      return HINTERNET(nullptr);
    }, -1, true);
  } else {
    return give(Exchange::Outcome::NoHandle);
  }
  if (!sent) return give(Exchange::Outcome::Abandoned);

  char chunk[kReadChunk];
  for (;;) {
    // On a helper the caller delivers events all along.
    if (!x.onHelper) ProcessPendingEventsOutsideScopes();
    DWORD n = 0, error = 0;
    const DWORD started = GetTickCount();
    if (!x.Blocking([&] {
          if (!InternetReadFile(request, chunk, kReadChunk, &n)) {
            error = GetLastError();
            if (IsTimeOut(error, GetTickCount() - started, x.silenceMs)) x.outcome = Exchange::Outcome::TimedOut;
            n = 0;
          }
          return HINTERNET(nullptr);
        }))
      return give(Exchange::Outcome::Abandoned);
    if (n == 0) break;
    x.result.insert(x.result.end(), chunk, chunk + n);
  }

  x.receivedHeaders.assign(kResponseHeaderRoom, ' ');
  DWORD length = kResponseHeaderRoom;
  if (!HttpQueryInfoA(request, HTTP_QUERY_RAW_HEADERS_CRLF, x.receivedHeaders.data(), &length, nullptr) ||
      length >= static_cast<DWORD>(kResponseHeaderRoom))
    x.receivedHeaders.assign(kResponseHeaderRoom, ' ');
  else
    x.receivedHeaders.resize(length);
  if (x.outcome == Exchange::Outcome::TimedOut) x.result.clear();
  x.CloseAll();
}

// Helper threads for the UI thread's requests, kept a while between requests: starting a
// thread costs about as much as fetching a small page. A helper that an abandoned request
// left inside a blocked call serves again only once that call has returned.
class HelperPool {
 public:
  static HelperPool& Get() {
    static HelperPool* pool = new HelperPool;  // never destroyed: its threads may outlive main
    return *pool;
  }

  // Runs the exchange on a helper; false when no thread could be started.
  bool Run(const std::shared_ptr<Exchange>& x) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (idle_ > 0) {
        --idle_;
        queue_.push_back(x);
        wake_.notify_one();
        return true;
      }
    }
    auto* first = new std::shared_ptr<Exchange>(x);
    if (StartThread(Loop, reinterpret_cast<intptr_t>(first))) return true;
    delete first;
    return false;
  }

 private:
  static constexpr auto kIdleLife = std::chrono::seconds(30);

  static void Loop(intptr_t argument) {
    std::shared_ptr<Exchange> x;
    {
      std::unique_ptr<std::shared_ptr<Exchange>> first(reinterpret_cast<std::shared_ptr<Exchange>*>(argument));
      x = std::move(*first);
    }
    HelperPool& pool = Get();
    for (;;) {
      Perform(*x);
      SetEvent(x->done);
      x.reset();
      std::unique_lock<std::mutex> lock(pool.mutex_);
      ++pool.idle_;
      if (!pool.wake_.wait_for(lock, kIdleLife, [&] { return !pool.queue_.empty(); })) {
        --pool.idle_;
        return;
      }
      x = std::move(pool.queue_.front());
      pool.queue_.pop_front();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::shared_ptr<Exchange>> queue_;
  int idle_ = 0;
};

// A blocked call returns when its handle is closed. The close waits until the call has
// surely taken hold of its handle, so a value closed under it cannot be given to another
// thread's new handle and then used by this one; a call that returns meanwhile lets the
// helper close its handles itself.
void CloserEntry(intptr_t argument) {
  std::unique_ptr<std::pair<std::shared_ptr<Exchange>, unsigned>> job(
      reinterpret_cast<std::pair<std::shared_ptr<Exchange>, unsigned>*>(argument));
  Sleep(100);
  Exchange& x = *job->first;
  std::lock_guard<std::mutex> lock(x.mutex);
  if (x.inCall && x.callSerial == job->second) x.CloseAllLocked();
}

void Abandon(const std::shared_ptr<Exchange>& x) {
  std::lock_guard<std::mutex> lock(x->mutex);
  x->abandoned = true;
  if (!x->inCall) return;  // between calls: the helper closes them at its next step
  auto* job = new std::pair<std::shared_ptr<Exchange>, unsigned>(x, x->callSerial);
  if (!StartThread(CloserEntry, reinterpret_cast<intptr_t>(job))) delete job;
}

// Leaving the program overtakes every fetch, whatever its scope.
bool OvertakenOrLeft(const AbandonWhen* scope) { return (scope && scope->Overtaken()) || tk::ProgramLeft(); }

// The UI thread's wait for `done`: events keep flowing (outside the caller's scopes) until it
// is signalled (true) or giveUp() answers true (false), asked at least every 100 ms.
template <typename GiveUp>
bool WaitDeliveringEvents(HANDLE done, GiveUp giveUp) {
  for (;;) {
    if (WaitForSingleObject(done, 0) == WAIT_OBJECT_0) return true;
    if (giveUp()) return false;
    DWORD woke = MsgWaitForMultipleObjects(1, &done, FALSE, 100, QS_ALLINPUT);
    if (woke == WAIT_OBJECT_0 + 1) {
      ProcessPendingEventsOutsideScopes();
      // Input the hook left in the queue is no longer new, so the next wait sleeps.
      GetQueueStatus(QS_ALLINPUT);
    }
  }
}

// The UI thread's side of a request on a helper: events keep flowing until the helper is
// done, the caller's scope calls it overtaken, or the send has waited the whole limit. The
// platform bounds each receive by itself, but not the connect, so the send's whole wait
// (connect, request, response headers) counts as silence here.
Exchange::Outcome WaitForHelper(const std::shared_ptr<Exchange>& x, const AbandonWhen* scope) {
  Exchange::Outcome givenUp = Exchange::Outcome::Abandoned;
  const bool done = WaitDeliveringEvents(x->done, [&] {
    if (OvertakenOrLeft(scope)) return true;
    std::lock_guard<std::mutex> lock(x->mutex);
    if (!(x->sending && GetTickCount() - x->callStarted >= x->silenceMs)) return false;
    givenUp = Exchange::Outcome::TimedOut;
    return true;
  });
  if (done) return x->outcome;
  Abandon(x);
  return givenUp;
}

}  // namespace

Bytes HttpRequest(const Text& url, const Text& method, const Text& proxy, Text* requestHeaders,
                  const Bytes& body, Text* responseHeaders) {
  Text localRequestHeaders, localResponseHeaders;
  Text& sentHeaders = requestHeaders ? *requestHeaders : localRequestHeaders;
  Text& receivedHeaders = responseHeaders ? *responseHeaders : localResponseHeaders;
  // Once the program has been left nothing more goes out, on any thread.
  if (tk::ProgramLeft()) {
    receivedHeaders.assign(kResponseHeaderRoom, ' ');
    return Bytes();
  }

  auto x = std::make_shared<Exchange>();
  x->method = method;
  x->proxy = proxy;
  x->path = EncodeForRequestLine(UrlPath(url));
  x->host = UrlHost(url);
  x->port = UrlPort(url);
  x->body = body;
  x->silenceMs = static_cast<DWORD>(RequestSilenceLimit());

  // The default headers; they reach the caller only once the request handle exists.
  Text headers = sentHeaders;
  if (!Mentions(headers, "Accept: ")) headers += kAcceptHeader;
  if (!Mentions(headers, "Referer: ")) headers += "Referer: " + EncodeForRequestLine(url) + "\r\n";
  if (!Mentions(headers, "Accept-Language: ")) headers += "Accept-Language: zh-cn\r\n";
  if (UpperCase(method) == "POST" && !body.empty()) {
    if (!Mentions(headers, "Content-Type: ")) headers += "Content-Type: application/x-www-form-urlencoded\r\n";
    headers += "Content-Length: " + ToText(ByteCount(body)) + "\r\n";
  }
  x->headers = headers;

  Exchange::Outcome outcome;
  bool onHelper = false;
  if (tk::OnUiThread()) {
    x->done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (x->done) {
      x->onHelper = true;
      onHelper = HelperPool::Get().Run(x);
      if (!onHelper) x->onHelper = false;
    }
  }
  if (onHelper) {
    outcome = WaitForHelper(x, AbandonWhen::Innermost());
  } else {
    Perform(*x);
    outcome = x->outcome;
  }

  bool headersSent;
  {
    std::lock_guard<std::mutex> lock(x->mutex);
    headersSent = x->headersSent;
  }
  if (headersSent) sentHeaders = headers;
  switch (outcome) {
    case Exchange::Outcome::NoHandle:
      return FailureBytes();
    case Exchange::Outcome::TimedOut:
    case Exchange::Outcome::Abandoned:
      receivedHeaders.assign(kResponseHeaderRoom, ' ');
      return Bytes();
    case Exchange::Outcome::Body:
      break;
  }
  receivedHeaders = x->receivedHeaders;

  if (FindText(receivedHeaders, "Set-Cookie: ", 1, true) > 0) {
    const Text cookieUrl = kSchemePrefix + x->host;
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
      ProcessPendingEventsOutsideScopes();
    }
  }
  return std::move(x->result);
}

namespace {

// One fetch of FetchWhileAnswering, shared by the caller and its thread.
struct OffThreadFetch {
  std::function<Bytes(std::atomic<bool>&)> fetch;
  std::atomic<bool> begun{false};
  Bytes result;
  HANDLE done = nullptr;
  ~OffThreadFetch() {
    if (done) CloseHandle(done);
  }
};

void OffThreadFetchEntry(intptr_t argument) {
  std::unique_ptr<std::shared_ptr<OffThreadFetch>> keep(reinterpret_cast<std::shared_ptr<OffThreadFetch>*>(argument));
  OffThreadFetch& f = **keep;
  f.result = f.fetch(f.begun);
  SetEvent(f.done);
}

}  // namespace

Bytes FetchWhileAnswering(std::function<Bytes(std::atomic<bool>& responseBegun)> fetch) {
  if (tk::ProgramLeft()) return Bytes();
  std::atomic<bool> unused{false};
  if (!tk::OnUiThread()) return fetch(unused);
  auto f = std::make_shared<OffThreadFetch>();
  f->fetch = std::move(fetch);
  f->done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  auto* keep = new std::shared_ptr<OffThreadFetch>(f);
  if (!f->done || !StartThread(OffThreadFetchEntry, reinterpret_cast<intptr_t>(keep))) {
    delete keep;
    return f->fetch(unused);
  }
  const AbandonWhen* scope = AbandonWhen::Innermost();
  const DWORD started = GetTickCount();
  const DWORD limit = static_cast<DWORD>(RequestSilenceLimit());
  // Given up, the thread is left to end by itself: what it fetches goes nowhere. Until the
  // response has begun the platform may not bound the wait (the connect, a server that never
  // answers): that whole wait counts as silence here, as HttpRequest's send does.
  const bool done = WaitDeliveringEvents(f->done, [&] {
    return OvertakenOrLeft(scope) || (!f->begun && GetTickCount() - started >= limit);
  });
  return done ? std::move(f->result) : Bytes();
}

AbandonWhen::AbandonWhen(std::function<bool()> overtaken) : overtaken_(std::move(overtaken)), outer_(t_innermost) {
  t_innermost = this;
}
AbandonWhen::~AbandonWhen() { t_innermost = outer_; }
const AbandonWhen* AbandonWhen::Innermost() { return t_innermost; }

void ProcessPendingEventsOutsideScopes() {
  const AbandonWhen* saved = t_innermost;
  t_innermost = nullptr;
  ProcessPendingEventsNow();
  t_innermost = saved;
}

void SetRequestSilenceLimit(int milliseconds) {
  g_silenceLimitMs.store(milliseconds > 0 ? milliseconds : kDefaultSilenceMs);
}
int RequestSilenceLimit() { return g_silenceLimitMs.load(); }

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
  // Beyond an int the conversion would be undefined; 0 is refused like any port outside 1-65535.
  if (!(port >= INT_MIN && port <= INT_MAX)) return 0;
  return static_cast<int>(port);
}
