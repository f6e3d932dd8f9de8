// HttpRequest against the loopback server: the bytes that go out, the bytes that come back.
#include <windows.h>
#include <wininet.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <thread>

#undef FindText  // commdlg.h's macro; here it is the text service
#include "app/http_request.h"
#include "helpers/http_server.h"

namespace {

using Reply = HttpTestServer::Reply;

const char kAccept[] =
    "image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, application/x-shockwave-flash, "
    "application/vnd.ms-excel, application/vnd.ms-powerpoint, application/msword, */*";

std::string AsString(const Bytes& b) { return std::string(b.begin(), b.end()); }

// Index of the first header called `name` (any case), or -1.
int IndexOf(const HttpTestRequest& r, const std::string& name) {
  for (size_t i = 0; i < r.headers.size(); ++i)
    if (LowerCase(r.headers[i].first) == LowerCase(name)) return static_cast<int>(i);
  return -1;
}

class HttpRequestTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(server.Start(0)); }

  HttpTestRequest OnlyRequest() {
    auto reqs = server.Requests();
    EXPECT_EQ(reqs.size(), 1u);
    return reqs.empty() ? HttpTestRequest() : reqs.back();
  }

  HttpTestServer server;
};

TEST_F(HttpRequestTest, GetSendsTheDefaultHeadersInOrderAndReturnsTheBody) {
  server.Route("GET", "/page", Reply{200, "text/html", "<html>\xC2\xFE\xBB\xAD</html>"});
  const Text url = server.Url("/page?id=7");
  Text sent, received;
  Bytes body = HttpRequest(url, "", "", &sent, Bytes(), &received);
  EXPECT_EQ(AsString(body), "<html>\xC2\xFE\xBB\xAD</html>");
  EXPECT_EQ(sent, Text("Accept: ") + kAccept + "\r\nReferer: " + url + "\r\nAccept-Language: zh-cn\r\n");

  HttpTestRequest r = OnlyRequest();
  EXPECT_EQ(r.method, "GET");
  EXPECT_EQ(r.target, "/page?id=7");
  EXPECT_EQ(r.Header("Accept"), kAccept);
  EXPECT_EQ(r.Header("Referer"), url);
  EXPECT_EQ(r.Header("Accept-Language"), "zh-cn");
  EXPECT_EQ(r.Header("User-Agent"), "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)");
  int accept = IndexOf(r, "Accept"), referer = IndexOf(r, "Referer"), language = IndexOf(r, "Accept-Language");
  EXPECT_LT(accept, referer);
  EXPECT_LT(referer, language);
  for (const char* name : {"Accept", "Referer", "Accept-Language"}) EXPECT_EQ(r.HeaderCount(name), 1) << name;
  EXPECT_FALSE(r.HasHeader("Content-Length"));
  EXPECT_TRUE(r.body.empty());
  // What the caller gets back is what went out, as one block.
  EXPECT_NE(r.raw.find(sent), std::string::npos) << r.raw;

  EXPECT_EQ(received.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << received;
  EXPECT_NE(received.find("Content-Type: text/html\r\n"), Text::npos) << received;
  EXPECT_EQ(received.substr(received.size() - 4), "\r\n\r\n");
}

TEST_F(HttpRequestTest, MethodIsMatchedInAnyCase) {
  server.Route("GET", "/m", Reply{200, "text/plain", "get"});
  server.Route("POST", "/m", Reply{200, "text/plain", "post"});
  for (const char* method : {"", "GET", "get", "Get"}) EXPECT_EQ(AsString(HttpRequest(server.Url("/m"), method)), "get") << method;
  for (const char* method : {"POST", "post"}) EXPECT_EQ(AsString(HttpRequest(server.Url("/m"), method)), "post") << method;
  // The verb goes out as the caller wrote it; an empty one is the platform's GET.
  std::vector<std::string> verbs;
  for (const auto& r : server.Requests()) verbs.push_back(r.method);
  EXPECT_EQ(verbs, (std::vector<std::string>{"GET", "GET", "get", "Get", "POST", "post"}));
}

TEST_F(HttpRequestTest, CallerHeadersThatNameADefaultAreNotRepeated) {
  server.Route("GET", "/h", Reply{200, "text/plain", "ok"});
  struct Case {
    const char* given;   // the caller's header lines
    const char* header;  // the default they name
    const char* value;   // the value that must reach the server, once
  } cases[] = {
      {"accept: text/html\r\n", "Accept", "text/html"},
      {"ACCEPT: */*\r\n", "Accept", "*/*"},
      {"X-Mine: 1\r\nreferer: http://elsewhere.example/\r\n", "Referer", "http://elsewhere.example/"},
      {"Accept-language: en\r\n", "Accept-Language", "en"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.given);
    server.ClearRequests();
    Text headers = c.given;
    HttpRequest(server.Url("/h"), "GET", "", &headers);
    HttpTestRequest r = OnlyRequest();
    EXPECT_EQ(r.HeaderCount(c.header), 1);
    EXPECT_EQ(r.Header(c.header), c.value);
    // The caller's lines come first, unchanged; the other defaults are still added.
    EXPECT_EQ(headers.rfind(c.given, 0), 0u);
    for (const char* name : {"Accept: ", "Referer: ", "Accept-Language: "}) {
      int first = FindText(headers, name, 1, true);
      EXPECT_NE(first, -1) << name;
      EXPECT_EQ(FindText(headers, name, first + 1, true), -1) << name;
      EXPECT_EQ(r.HeaderCount(Text(name).substr(0, strlen(name) - 2)), 1) << name;
    }
  }
  // "Accept-Language: " alone does not count as "Accept: ".
  server.ClearRequests();
  Text headers = "Accept-Language: fr\r\n";
  HttpRequest(server.Url("/h"), "", "", &headers);
  HttpTestRequest r = OnlyRequest();
  EXPECT_EQ(r.Header("Accept"), kAccept);
  EXPECT_EQ(r.Header("Accept-Language"), "fr");
  EXPECT_EQ(headers, Text("Accept-Language: fr\r\nAccept: ") + kAccept + "\r\nReferer: " + server.Url("/h") + "\r\n");
}

TEST_F(HttpRequestTest, PostWithABodyAddsContentTypeAndLength) {
  server.Route("POST", "/form", [](const HttpTestRequest& r) { return Reply{200, "text/plain", "echo:" + r.body}; });
  const std::string data = "a=1&b=%C2%FE";
  Text sent;
  Bytes body = HttpRequest(server.Url("/form"), "POST", "", &sent, Bytes(data.begin(), data.end()));
  EXPECT_EQ(AsString(body), "echo:" + data);
  EXPECT_EQ(sent, Text("Accept: ") + kAccept + "\r\nReferer: " + server.Url("/form") +
                      "\r\nAccept-Language: zh-cn\r\nContent-Type: application/x-www-form-urlencoded\r\n"
                      "Content-Length: 12\r\n");
  HttpTestRequest r = OnlyRequest();
  EXPECT_EQ(r.method, "POST");
  EXPECT_EQ(r.body, data);
  EXPECT_EQ(r.Header("Content-Type"), "application/x-www-form-urlencoded");
  EXPECT_EQ(r.HeaderCount("Content-Type"), 1);
  EXPECT_EQ(r.Header("Content-Length"), "12");
  EXPECT_EQ(r.raw.substr(r.raw.size() - data.size()), data);
}

TEST_F(HttpRequestTest, PostKeepsTheCallersContentType) {
  server.Route("POST", "/form", Reply{200, "text/plain", "ok"});
  Text sent = "content-type: text/plain\r\n";
  HttpRequest(server.Url("/form"), "post", "", &sent, Bytes{'x', 'y'});
  HttpTestRequest r = OnlyRequest();
  EXPECT_EQ(r.HeaderCount("Content-Type"), 1);
  EXPECT_EQ(r.Header("Content-Type"), "text/plain");
  EXPECT_EQ(r.body, "xy");
  const Text tail = "\r\nContent-Length: 2\r\n";
  ASSERT_GT(sent.size(), tail.size());
  EXPECT_EQ(sent.substr(sent.size() - tail.size()), tail);
}

TEST_F(HttpRequestTest, PostWithAnEmptyBodySendsNeitherContentTypeNorOurLength) {
  server.Route("POST", "/empty", Reply{200, "text/plain", "fine"});
  Text sent;
  EXPECT_EQ(AsString(HttpRequest(server.Url("/empty"), "POST", "", &sent)), "fine");
  EXPECT_EQ(FindText(sent, "Content-Type", 1, true), -1);
  EXPECT_EQ(FindText(sent, "Content-Length", 1, true), -1);
  HttpTestRequest r = OnlyRequest();
  EXPECT_EQ(r.method, "POST");
  EXPECT_FALSE(r.HasHeader("Content-Type"));
  EXPECT_TRUE(r.body.empty());
  // The platform may state an empty length itself; nothing else.
  if (r.HasHeader("Content-Length")) {
    EXPECT_EQ(r.Header("Content-Length"), "0");
  }
}

TEST_F(HttpRequestTest, OtherMethodsGive255ZeroBytesAndSendNothing) {
  server.Route("*", "/x", Reply{200, "text/plain", "should not be read"});
  for (const char* method : {"PUT", "HEAD", "DELETE", "G ET"}) {
    SCOPED_TRACE(method);
    Text sent;
    Bytes result = HttpRequest(server.Url("/x"), method, "", &sent);
    EXPECT_EQ(result, Bytes(255, 0));
    EXPECT_EQ(ToText(result), "");
  }
  EXPECT_EQ(server.RequestCount(), 0u);
}

TEST_F(HttpRequestTest, NoHostGives255ZeroBytes) {
  Text sent = "untouched";
  EXPECT_EQ(HttpRequest("http:///a/b", "", "", &sent), Bytes(255, 0));
  EXPECT_EQ(sent, "untouched");  // failed before any header was added
}

TEST_F(HttpRequestTest, RefusedConnectionGivesAnEmptyBody) {
  int deadPort;
  {
    HttpTestServer gone;
    ASSERT_TRUE(gone.Start(0));
    deadPort = gone.Port();
  }
  Text received = "stale";
  Bytes body = HttpRequest("http://127.0.0.1:" + std::to_string(deadPort) + "/a", "", "", nullptr, Bytes(), &received);
  EXPECT_TRUE(body.empty());
  // No response arrived: whatever the platform reports for the headers holds no status line.
  EXPECT_EQ(received.find("HTTP/"), Text::npos) << received;
}

TEST_F(HttpRequestTest, ErrorPagesComeBackAsTheyCame) {
  const std::string page = "<html><body>\xC3\xBB\xD3\xD0 not here</body></html>";
  server.Route("GET", "/gone", Reply{404, "text/html", page});
  server.Route("GET", "/broken", Reply{500, "text/html", "oops"});
  Text received;
  EXPECT_EQ(AsString(HttpRequest(server.Url("/gone"), "", "", nullptr, Bytes(), &received)), page);
  EXPECT_EQ(received.rfind("HTTP/1.1 404 Not Found\r\n", 0), 0u) << received;
  EXPECT_EQ(AsString(HttpRequest(server.Url("/broken"))), "oops");
  // The server's own 404 for a path it does not know has a body as well.
  EXPECT_FALSE(HttpRequest(server.Url("/unknown")).empty());
}

TEST_F(HttpRequestTest, AHeaderBlockThatDoesNotFitLeavesBlanks) {
  server.Route("GET", "/big", Reply{200, "text/plain", "body"}.Header("X-Filler", std::string(1100, 'f')));
  server.Route("GET", "/small", Reply{200, "text/plain", "body"}.Header("X-Filler", std::string(800, 'f')));
  Text received;
  EXPECT_EQ(AsString(HttpRequest(server.Url("/big"), "", "", nullptr, Bytes(), &received)), "body");
  EXPECT_EQ(received, Text(1024, ' '));
  EXPECT_EQ(AsString(HttpRequest(server.Url("/small"), "", "", nullptr, Bytes(), &received)), "body");
  EXPECT_NE(received.find(std::string(800, 'f')), Text::npos);
  EXPECT_LT(received.size(), 1024u);
}

TEST_F(HttpRequestTest, LargeBodiesArriveWhole) {
  const uint64_t size = 3 * 1024 * 1024 + 123;
  server.Route("GET", "/huge", Reply::Huge(size));
  Bytes body = HttpRequest(server.Url("/huge"));
  ASSERT_EQ(body.size(), size);
  size_t bad = 0;
  for (size_t i = 0; i < body.size(); ++i) bad += body[i] != static_cast<uint8_t>(HttpTestServer::HugeByte(i));
  EXPECT_EQ(bad, 0u);
}

// A cookie is stored for the host whatever the port, so every test uses its own names, made
// unique per run so a repeated run in one process starts without them.
std::string Unique(const std::string& name) {
  static std::atomic<int> serial{0};
  return name + std::to_string(GetCurrentProcessId()) + "x" + std::to_string(++serial);
}

TEST_F(HttpRequestTest, ACookieSetByOneResponseIsSentByLaterRequests) {
  const std::string name = Unique("fwSession");
  server.Route("GET", "/login", Reply{200, "text/plain", "in"}.Header("Set-Cookie", name + "=abc123; path=/"));
  server.Route("GET", "/later", Reply{200, "text/plain", "later"});
  HttpRequest(server.Url("/login"));
  HttpRequest(server.Url("/later"));
  // Another thread shares the process's cookie store.
  std::thread([&] { HttpRequest(server.Url("/later")); }).join();

  auto reqs = server.Requests();
  ASSERT_EQ(reqs.size(), 3u);
  EXPECT_EQ(reqs[0].Header("Cookie").find(name + "="), std::string::npos);
  EXPECT_NE(reqs[1].Header("Cookie").find(name + "=abc123"), std::string::npos) << reqs[1].raw;
  EXPECT_NE(reqs[2].Header("Cookie").find(name + "=abc123"), std::string::npos) << reqs[2].raw;
}

TEST_F(HttpRequestTest, ACookieSetOnAWorkerThreadReachesTheMainThreadsRequests) {
  const std::string first = Unique("fwWorker"), second = Unique("fwSecond");
  server.Route("GET", "/set", Reply{200, "text/plain", "set"}
                                  .Header("Set-Cookie", first + "=one; path=/")
                                  .Header("Set-Cookie", second + "=two=2; path=/"));
  server.Route("GET", "/check", Reply{200, "text/plain", "check"});
  std::thread([&] { HttpRequest(server.Url("/set")); }).join();
  HttpRequest(server.Url("/check"));
  auto reqs = server.Requests();
  ASSERT_EQ(reqs.size(), 2u);
  const std::string cookie = reqs[1].Header("Cookie");
  EXPECT_NE(cookie.find(first + "=one"), std::string::npos) << cookie;
  EXPECT_NE(cookie.find(second + "=two=2"), std::string::npos) << cookie;
  // The process's store holds it too (the platform may answer with every cookie of the host).
  std::vector<char> stored(65536);
  DWORD len = static_cast<DWORD>(stored.size());
  ASSERT_TRUE(InternetGetCookieA("http://127.0.0.1/", first.c_str(), stored.data(), &len));
  EXPECT_NE(std::string(stored.data()).find("one"), std::string::npos) << stored.data();
}

// Lines that the platform does not take for cookies, so only HttpRequest's own walk over the
// header block stores them. The walk drops each line's first 12 bytes, the length of
// "Set-Cookie: " (here the carrier's name, "X-Carrier1: "), cuts the name at the first "=",
// and stores the rest for "http://" + host, so the cookies set by a page deep down are sent
// for every path of the host.
TEST_F(HttpRequestTest, SetCookieAnywhereInALineIsStoredForTheHost) {
  const std::string inner = Unique("fwInner"), equals = Unique("fwEquals"), bare = Unique("fwBare");
  const Reply carriers = Reply{200, "text/plain", "set"}
                             .Header("X-Carrier1", inner + "=one; Set-Cookie: later")
                             .Header("X-Carrier2", equals + "=a=b=c; x=Set-Cookie: y")
                             .Header("X-Carrier3", "Set-Cookie: " + bare);
  server.Route("GET", "/deep/dir/page", carriers);
  server.Route("GET", "/", Reply{200, "text/plain", "root"});
  Text received;
  HttpRequest(server.Url("/deep/dir/page"), "", "", nullptr, Bytes(), &received);
  HttpRequest(server.Url("/"));
  // The walk used its own lines: the caller's header block is whole.
  for (const auto& h : carriers.headers)
    EXPECT_NE(received.find(h.first + ": " + h.second + "\r\n"), Text::npos) << h.first;

  auto reqs = server.Requests();
  ASSERT_EQ(reqs.size(), 2u);
  const std::string sent = reqs[1].Header("Cookie");
  std::vector<char> stored(65536);
  DWORD len = static_cast<DWORD>(stored.size());
  ASSERT_TRUE(InternetGetCookieA("http://127.0.0.1/", nullptr, stored.data(), &len));
  const std::string kept = stored.data();
  // A cookie without a name is written as its data, with or without an "=" in front.
  for (const std::string& cookies : {sent, kept}) {
    SCOPED_TRACE(cookies);
    std::vector<std::string> items;
    for (const Text& item : SplitText(cookies, "; ")) items.push_back(item);
    auto has = [&](const std::string& item) { return std::find(items.begin(), items.end(), item) != items.end(); };
    EXPECT_TRUE(has(inner + "=one"));
    EXPECT_TRUE(has(equals + "=a=b=c"));  // the name ends at the first "="
    EXPECT_TRUE(has("=Set-Cookie: " + bare) || has("Set-Cookie: " + bare));  // no "=": no name
  }
}

TEST_F(HttpRequestTest, TruncatedAndResetBodiesEndTheRequest) {
  const std::string full = std::string(5000, 'x') + "END";
  server.Route("GET", "/trunc", Reply::Truncated(full, 3000));
  server.Route("GET", "/reset", Reply::ResetBeforeReply());
  server.Route("GET", "/resetmid", Reply::ResetMidBody(full, 2500));
  Bytes truncated = HttpRequest(server.Url("/trunc"));
  EXPECT_LE(truncated.size(), 3000u);
  EXPECT_EQ(AsString(truncated), full.substr(0, truncated.size()));
  EXPECT_TRUE(HttpRequest(server.Url("/reset")).empty());
  Bytes mid = HttpRequest(server.Url("/resetmid"));
  EXPECT_LE(mid.size(), 2500u);
  EXPECT_EQ(AsString(mid), full.substr(0, mid.size()));
  // The client is still fine afterwards.
  server.Route("GET", "/ok", Reply{200, "text/plain", "ok"});
  EXPECT_EQ(AsString(HttpRequest(server.Url("/ok"))), "ok");
}

TEST(HttpRequestHang, StoppingTheServerEndsAHangingRequest) {
  HttpTestServer server;
  server.Route("GET", "/hang", Reply::Hang());
  server.Route("GET", "/midhang", Reply::HangMidBody(std::string(4096, 'm'), 100));
  for (const char* path : {"/hang", "/midhang"}) {
    SCOPED_TRACE(path);
    server.ClearRequests();
    ASSERT_TRUE(server.Start(0));
    const Text url = server.Url(path);
    std::thread stopper([&] {
      server.WaitForRequests(1, 10000);
      server.Stop();
    });
    Bytes body = HttpRequest(url);
    stopper.join();
    EXPECT_LE(body.size(), 100u);
    EXPECT_EQ(AsString(body), std::string(body.size(), 'm'));
  }
}

TEST_F(HttpRequestTest, KeywordBytesReachTheServerEncodedInOneRequestLine) {
  server.Route("GET", "/so/*", Reply{200, "text/plain", "found"});
  // A keyword with a space, CR LF and a would-be header, GBK bytes, and an existing %XX.
  const Text keyword = "a b\r\nX-Injected: 1\r\n\xC1\xFA\xD6\xE9%41\x7F";
  const Text url = server.Url("/so/1/" + keyword + "/");
  Text sent;
  EXPECT_EQ(AsString(HttpRequest(url, "", "", &sent)), "found");
  ASSERT_TRUE(server.WaitForRequests(1, 2000));
  HttpTestRequest r = OnlyRequest();
  EXPECT_EQ(r.target, "/so/1/a%20b%0D%0AX-Injected:%201%0D%0A%C1%FA%D6%E9%41%7F/");
  EXPECT_FALSE(r.HasHeader("X-Injected"));
  // The Referer names the same address in the same encoding, so it cannot split either.
  EXPECT_EQ(r.Header("Referer"), server.Url(r.target));
  EXPECT_EQ(r.raw.find("\r\nX-Injected"), std::string::npos);
  EXPECT_EQ(sent.find("X-Injected: "), Text::npos);
}

TEST_F(HttpRequestTest, PlainAddressesGoOutUnchanged) {
  server.Route("GET", "/*", Reply{200, "text/plain", "ok"});
  const char* targets[] = {"/", "/ComicABC/A/2.htm", "/index.aspx?key=%C1%FA&PageIndex=1", "/a/b;c?d=e&f=g#frag"};
  for (const char* t : targets) {
    SCOPED_TRACE(t);
    server.ClearRequests();
    HttpRequest(server.Url(t));
    HttpTestRequest r = OnlyRequest();
    EXPECT_EQ(r.target, t);
  }
}

TEST_F(HttpRequestTest, AProxyReceivesTheWholeAddress) {
  // The proxy is our server; the host in the address need not exist, since only the proxy
  // is contacted.
  server.Route("GET", "*", Reply{200, "text/plain", "via proxy"});
  const Text url = "http://fablewick-nowhere.invalid:8123/p/q.htm?x=1";
  const Text proxy = "127.0.0.1:" + std::to_string(server.Port());
  EXPECT_EQ(AsString(HttpRequest(url, "", proxy)), "via proxy");
  HttpTestRequest r = OnlyRequest();
  EXPECT_EQ(r.target, url);
  EXPECT_EQ(r.Header("Referer"), url);
}

TEST_F(HttpRequestTest, AProxyOfBlanksMeansADirectConnection) {
  server.Route("GET", "/d", Reply{200, "text/plain", "direct"});
  EXPECT_EQ(AsString(HttpRequest(server.Url("/d"), "", "   ")), "direct");
  EXPECT_EQ(OnlyRequest().target, "/d");
}

TEST_F(HttpRequestTest, ManyThreadsAtOnceEachGetTheirOwnBody) {
  server.Route("GET", "/n", [](const HttpTestRequest& r) {
    return Reply{200, "text/plain", "answer:" + r.target.substr(r.target.find('?') + 1) + std::string(5000, '.')};
  });
  const int kThreads = 8, kEach = 6;
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) {
        const std::string id = std::to_string(t) + "-" + std::to_string(i);
        if (AsString(HttpRequest(server.Url("/n?" + id))) != "answer:" + id + std::string(5000, '.')) ++wrong;
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_EQ(server.RequestCount(), static_cast<size_t>(kThreads * kEach));
}

// ---- pending UI events -----------------------------------------------------------------------

std::atomic<int> g_hookCalls{0};
void CountingHook() { ++g_hookCalls; }
void IgnoringHook() {}

TEST_F(HttpRequestTest, PendingEventsAreProcessedBetweenReads) {
  server.Route("GET", "/big", Reply::Huge(64 * 1024));
  g_hookCalls = 0;
  SetPendingEventsHook(&CountingHook);
  Bytes body = HttpRequest(server.Url("/big"));
  SetPendingEventsHook(nullptr);
  EXPECT_EQ(body.size(), 64u * 1024);
  // At least once per 2048 bytes read, and once more for the read that finds the end.
  EXPECT_GE(g_hookCalls.load(), 64 * 1024 / 2048 + 1);
}

TEST_F(HttpRequestTest, CookieLinesProcessPendingEventsToo) {
  server.Route("GET", "/c", Reply{200, "text/plain", ""}.Header("Set-Cookie", "fwHook=1; path=/"));
  server.Route("GET", "/n", Reply{200, "text/plain", ""});
  g_hookCalls = 0;
  SetPendingEventsHook(&CountingHook);
  HttpRequest(server.Url("/n"));
  int withoutCookie = g_hookCalls.exchange(0);
  HttpRequest(server.Url("/c"));
  int withCookie = g_hookCalls.load();
  SetPendingEventsHook(nullptr);
  // With a cookie, every header line adds one call (at least the status line, the cookie
  // line and the blank lines at the end).
  EXPECT_GE(withCookie, withoutCookie + 3);
}

std::atomic<bool> g_windowSawMessage{false};
const UINT kPing = WM_APP + 17;

LRESULT CALLBACK PingWindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == kPing) {
    g_windowSawMessage = true;
    return 0;
  }
  return DefWindowProcA(hwnd, msg, wp, lp);
}

class UiMessageTest : public HttpRequestTest {
 protected:
  void SetUp() override {
    HttpRequestTest::SetUp();
    WNDCLASSA wc{};
    wc.lpfnWndProc = PingWindowProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "FablewickHttpPingWindow";
    RegisterClassA(&wc);
    hwnd = CreateWindowExA(0, wc.lpszClassName, "", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr,
                           wc.hInstance, nullptr);
    ASSERT_NE(hwnd, nullptr);
    // Once the headers are out the server posts to the window, then holds the body back.
    Reply slow = Reply::SlowBody(200, std::string(10000, 's'));
    slow.afterHeaders = [this] { PostMessageA(hwnd, kPing, 0, 0); };
    server.Route("GET", "/slow", slow);
    g_windowSawMessage = false;
  }
  void TearDown() override {
    SetPendingEventsHook(nullptr);
    if (hwnd) DestroyWindow(hwnd);
  }
  void Drain() {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
  }
  HWND hwnd = nullptr;
};

TEST_F(UiMessageTest, AMessagePostedDuringASlowBodyIsHandledBeforeTheReturn) {
  Bytes body = HttpRequest(server.Url("/slow"));
  EXPECT_TRUE(g_windowSawMessage) << "the window procedure did not run inside HttpRequest";
  EXPECT_EQ(body.size(), 10000u);
}

TEST_F(UiMessageTest, WithoutEventProcessingTheMessageWaits) {
  // Shows the test above measures HttpRequest, not the platform pumping on its own.
  SetPendingEventsHook(&IgnoringHook);
  Bytes body = HttpRequest(server.Url("/slow"));
  EXPECT_FALSE(g_windowSawMessage);
  EXPECT_EQ(body.size(), 10000u);
  Drain();
  EXPECT_TRUE(g_windowSawMessage);
}

TEST(PendingEvents, AQuitMessageIsLeftForTheMessageLoop) {
  HttpTestServer server;
  server.Route("GET", "/q", Reply{200, "text/plain", "q"});
  ASSERT_TRUE(server.Start(0));
  PostQuitMessage(7);
  EXPECT_EQ(AsString(HttpRequest(server.Url("/q"))), "q");
  MSG m;
  ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, static_cast<UINT>(WM_QUIT));
  EXPECT_EQ(m.wParam, 7u);
}

}  // namespace
