// The loopback test server itself, driven with plain sockets so its bytes are seen as sent.
#include <winsock2.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "helpers/http_server.h"
#include "helpers/test_env.h"

namespace {

// Wraps one blocking TCP socket to the loopback address and hands back the server's bytes
// unparsed, so a test can see a short body or a reset that an HTTP library would hide. There are
// two ways to read. ReadResponse cuts one complete answer off the stream and suits a kept
// connection; ReadToEnd collects everything until the connection ends and suits answers that
// close, break off or stay silent. ReadToEnd does not look at pending_, so bytes that ReadResponse
// has read ahead are not seen by it.
class RawClient {
 public:
  // Each client does its own WSAStartup, which Winsock counts, and the destructor balances it with
  // WSACleanup, so several clients can live side by side or on different threads. A refused
  // connection does not throw; it only leaves connected_ false.
  explicit RawClient(int port) {
    WSADATA wsa;
    WSAStartup(MAKEWORD(2, 2), &wsa);
    s_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<u_short>(port));
    connected_ = connect(s_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  }
  ~RawClient() {
    if (s_ != INVALID_SOCKET) closesocket(s_);
    WSACleanup();
  }
  bool connected() const { return connected_; }
  void Send(const std::string& data) { send(s_, data.data(), static_cast<int>(data.size()), 0); }

  // Reads until the server closes (result true), resets (lastError set) or timeoutMs passes.
  bool ReadToEnd(std::string& out, int timeoutMs = 5000) {
    // The deadline is checked between waits of at most 50 ms, so a silent server cannot block the
    // test for long after it. Received bytes are appended to out, which is not cleared first, and
    // they stay there even when a reset follows. False means only that time ran out with the
    // connection still open.
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < until) {
      if (!Readable(50)) continue;
      char buf[65536];
      int n = recv(s_, buf, sizeof buf, 0);
      if (n == 0) return true;
      // A reset also counts as the end, hence true; callers that care tell it from an orderly
      // close by lastError, which stays 0 in the latter case.
      if (n < 0) {
        lastError = WSAGetLastError();
        return true;
      }
      out.append(buf, static_cast<size_t>(n));
    }
    return false;
  }

  // Reads one response with a Content-Length body.
  std::string ReadResponse(int timeoutMs = 5000) {
    // Returns an empty string on timeout, close or error, so a caller's comparison fails instead
    // of hanging. One recv may bring part of an answer or more than one; the surplus stays in
    // pending_ for the next call.
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < until) {
      size_t he = pending_.find("\r\n\r\n");
      if (he != std::string::npos) {
        size_t cl = pending_.find("Content-Length: ");
        // 16 is the length of "Content-Length: ". When the header is missing, cl is npos and so
        // not below he, which gives a body length of 0; the same test ignores a match inside the
        // body. For "HTTP/1.1 200 OK", "Content-Length: 5" and the body "first", cl is 17, he is
        // 34 and the answer is complete at 34 + 4 + 5 = 43 bytes.
        size_t len = cl < he ? std::strtoul(pending_.c_str() + cl + 16, nullptr, 10) : 0;
        if (pending_.size() >= he + 4 + len) {
          std::string r = pending_.substr(0, he + 4 + len);
          pending_.erase(0, he + 4 + len);
          return r;
        }
      }
      if (!Readable(50)) continue;
      char buf[65536];
      int n = recv(s_, buf, sizeof buf, 0);
      if (n <= 0) break;
      pending_.append(buf, static_cast<size_t>(n));
    }
    return std::string();
  }

  int lastError = 0;

 private:
  // A closed or reset connection also counts as readable, and the recv that follows then reports
  // which it was. The wait goes into the microseconds field alone, so ms should stay below 1000.
  // Winsock ignores the first argument of select.
  bool Readable(int ms) {
    fd_set set;
    FD_ZERO(&set);
    FD_SET(s_, &set);
    timeval tv{0, ms * 1000};
    return select(0, &set, nullptr, nullptr, &tv) > 0;
  }
  SOCKET s_ = INVALID_SOCKET;
  bool connected_ = false;
  std::string pending_;
};

// Takes whatever follows the blank line without checking it against Content-Length, which lets the
// tests below look at bodies that were cut short.
std::string BodyOf(const std::string& response) {
  size_t he = response.find("\r\n\r\n");
  return he == std::string::npos ? std::string() : response.substr(he + 4);
}

TEST(HttpTestServer, RecordsRawRequestsAndKeepsTheConnection) {
  HttpTestServer server;
  server.Route("GET", "/a", HttpTestServer::Reply{200, "text/plain", "first"});
  server.Route("POST", "/b", [](const HttpTestRequest& r) {
    return HttpTestServer::Reply{201, "text/plain", "got:" + r.body};
  });
  ASSERT_TRUE(server.Start(0));
  ASSERT_GT(server.Port(), 0);
  EXPECT_EQ(server.Url("/x"), "http://127.0.0.1:" + std::to_string(server.Port()) + "/x");

  RawClient client(server.Port());
  ASSERT_TRUE(client.connected());
  // The same header twice in different case: lookup must ignore case and return the first value,
  // while HeaderNames keeps the spelling and order as sent.
  const std::string get = "GET /a?q=1 HTTP/1.1\r\nHost: x\r\nX-One: 1\r\nx-one: 2\r\n\r\n";
  const std::string post = "POST /b HTTP/1.1\r\nHost: x\r\nContent-Length: 5\r\n\r\nhello";
  client.Send(get);
  std::string r1 = client.ReadResponse();
  EXPECT_EQ(r1.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << r1;
  EXPECT_EQ(BodyOf(r1), "first");
  client.Send(post);
  std::string r2 = client.ReadResponse();
  EXPECT_EQ(r2.rfind("HTTP/1.1 201 Created\r\n", 0), 0u) << r2;
  EXPECT_EQ(BodyOf(r2), "got:hello");

  auto reqs = server.Requests();
  ASSERT_EQ(reqs.size(), 2u);
  EXPECT_EQ(reqs[0].raw, get);
  EXPECT_EQ(reqs[0].target, "/a?q=1");
  EXPECT_EQ(reqs[0].path, "/a");
  EXPECT_EQ(reqs[0].HeaderCount("X-ONE"), 2);
  EXPECT_EQ(reqs[0].Header("x-one"), "1");
  EXPECT_EQ(reqs[0].HeaderNames(), (std::vector<std::string>{"Host", "X-One", "x-one"}));
  EXPECT_EQ(reqs[1].raw, post);
  EXPECT_EQ(reqs[1].body, "hello");
  // Both requests went through one socket, so they must carry the same connection id and count as
  // a single connection.
  EXPECT_EQ(reqs[0].connection, reqs[1].connection);
  ASSERT_EQ(server.RequestsTo("/a").size(), 1u);
  EXPECT_EQ(server.RequestsTo("/a")[0].raw, get);
  EXPECT_EQ(server.ConnectionCount(), 1);
}

TEST(HttpTestServer, UnknownPathIs404WithBodyAndErrorStatusKeepsItsBody) {
  HttpTestServer server;
  server.Route("GET", "/err", HttpTestServer::Reply{500, "text/html", "<b>broken</b>"});
  ASSERT_TRUE(server.Start(0));
  RawClient client(server.Port());
  client.Send("GET /nothing HTTP/1.1\r\nHost: x\r\n\r\n");
  std::string r = client.ReadResponse();
  EXPECT_EQ(r.rfind("HTTP/1.1 404 Not Found\r\n", 0), 0u) << r;
  EXPECT_FALSE(BodyOf(r).empty());
  client.Send("GET /err HTTP/1.1\r\nHost: x\r\n\r\n");
  r = client.ReadResponse();
  EXPECT_EQ(r.rfind("HTTP/1.1 500 ", 0), 0u) << r;
  EXPECT_EQ(BodyOf(r), "<b>broken</b>");
}

TEST(HttpTestServer, RouteMatching) {
  HttpTestServer server;
  // The routes overlap on purpose. The longer prefix must win over the shorter one, an exact path
  // over both, and a route with a query matches only that query. The last line registers /p/exact
  // again with a lower-case method, which must replace the earlier reply, not add a second one.
  server.Route("GET", "/p/*", HttpTestServer::Reply{200, "text/plain", "short"});
  server.Route("GET", "/p/deep/*", HttpTestServer::Reply{200, "text/plain", "long"});
  server.Route("GET", "/p/exact", HttpTestServer::Reply{200, "text/plain", "exact"});
  server.Route("GET", "/q?id=1", HttpTestServer::Reply{200, "text/plain", "one"});
  server.Route("*", "/any", HttpTestServer::Reply{200, "text/plain", "any"});
  server.Route("get", "/p/exact", HttpTestServer::Reply{200, "text/plain", "replaced"});
  ASSERT_TRUE(server.Start(0));
  struct {
    const char* line;
    const char* body;
  } cases[] = {
      {"GET /p/x", "short"},       {"GET /p/deep/x", "long"},   {"GET /p/exact", "replaced"},
      {"GET /p/exact?z", "replaced"}, {"GET /q?id=1", "one"},   {"DELETE /any", "any"},
  };
  RawClient client(server.Port());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    client.Send(std::string(c.line) + " HTTP/1.1\r\nHost: x\r\n\r\n");
    EXPECT_EQ(BodyOf(client.ReadResponse()), c.body);
  }
  // The route was registered with id=1, so another value must not fall back to it.
  client.Send("GET /q?id=2 HTTP/1.1\r\nHost: x\r\n\r\n");
  EXPECT_EQ(client.ReadResponse().rfind("HTTP/1.1 404", 0), 0u);
}

TEST(HttpTestServer, ServesAFolderAndStaysInsideIt) {
  char tmp[MAX_PATH];
  GetTempPathA(MAX_PATH, tmp);
  std::string root = std::string(tmp) + "fw_http_server_" + std::to_string(GetCurrentProcessId());
  CreateDirectoryA(root.c_str(), nullptr);
  CreateDirectoryA((root + "\\sub").c_str(), nullptr);
  auto write = [](const std::string& path, const std::string& data) {
    HANDLE f = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD n;
    WriteFile(f, data.data(), static_cast<DWORD>(data.size()), &n, nullptr);
    CloseHandle(f);
  };
  write(root + "\\sub\\index.htm", "<p>index</p>");
  // The length is given explicitly because the data contains a zero byte; built from the bare
  // literal, the string would end after two bytes.
  write(root + "\\sub\\pic.jpg", std::string("\xFF\xD8\x00\x01", 4));
  // Placed next to the served folder, so a path that climbs one level above the root would find a
  // real file, and the 404 below is not merely due to the file being absent.
  write(std::string(tmp) + "outside.txt", "secret");

  HttpTestServer server;
  server.ServeFolder(root);
  ASSERT_TRUE(server.Start(0));
  RawClient client(server.Port());
  client.Send("GET /sub/ HTTP/1.1\r\nHost: x\r\n\r\n");
  std::string r = client.ReadResponse();
  EXPECT_NE(r.find("Content-Type: text/html\r\n"), std::string::npos) << r;
  EXPECT_EQ(BodyOf(r), "<p>index</p>");
  client.Send("GET /sub/pic.jpg?x=1 HTTP/1.1\r\nHost: x\r\n\r\n");
  r = client.ReadResponse();
  EXPECT_NE(r.find("Content-Type: image/jpeg\r\n"), std::string::npos) << r;
  EXPECT_EQ(BodyOf(r), std::string("\xFF\xD8\x00\x01", 4));
  // In turn: a file that does not exist, a plain climb out of the root, a climb whose first step
  // is percent-encoded (%2E is a dot), and a folder named without its trailing slash, which is not
  // answered with its index page.
  for (const char* bad : {"/missing.htm", "/../outside.txt", "/sub/%2E%2E/../outside.txt", "/sub"}) {
    SCOPED_TRACE(bad);
    client.Send(std::string("GET ") + bad + " HTTP/1.1\r\nHost: x\r\n\r\n");
    r = client.ReadResponse();
    EXPECT_EQ(r.rfind("HTTP/1.1 404", 0), 0u) << r;
    EXPECT_EQ(r.find("secret"), std::string::npos);
  }
  DeleteFileA((root + "\\sub\\index.htm").c_str());
  DeleteFileA((root + "\\sub\\pic.jpg").c_str());
  DeleteFileA((std::string(tmp) + "outside.txt").c_str());
  // RemoveDirectory only removes empty folders, so the files go first, then sub, then the root.
  RemoveDirectoryA((root + "\\sub").c_str());
  RemoveDirectoryA(root.c_str());
}

TEST(HttpTestServer, ServesTheSourceTreeByItsUnixPath) {
  HttpTestServer server;
  server.ServeFolder(testenv::SourceDir());
  ASSERT_TRUE(server.Start(0));
  RawClient client(server.Port());
  client.Send("GET /tests/http/http_server_test.cpp HTTP/1.1\r\nHost: x\r\n\r\n");
  std::string r = client.ReadResponse();
  // The text searched for is this test's own name, which is certain to be in the file being
  // served.
  EXPECT_NE(BodyOf(r).find("ServesTheSourceTreeByItsUnixPath"), std::string::npos) << r.substr(0, 200);
}

TEST(HttpTestServer, MisbehavesOnPurpose) {
  HttpTestServer server;
  // Announces all 10 bytes but sends 4. ReadResponse would wait for the other 6, so these cases
  // use ReadToEnd.
  server.Route("GET", "/trunc", HttpTestServer::Reply::Truncated("0123456789", 4));
  server.Route("GET", "/reset", HttpTestServer::Reply::ResetBeforeReply());
  server.Route("GET", "/resetmid", HttpTestServer::Reply::ResetMidBody("0123456789", 3));
  // 5 * 1024 * 1024 + 7 is 5242887, seven bytes more than 80 full 64 KB blocks, so a lost last
  // partial block would show in the size.
  server.Route("GET", "/huge", HttpTestServer::Reply::Huge(5 * 1024 * 1024 + 7));
  ASSERT_TRUE(server.Start(0));
  {
    RawClient c(server.Port());
    c.Send("GET /trunc HTTP/1.1\r\nHost: x\r\n\r\n");
    std::string r;
    ASSERT_TRUE(c.ReadToEnd(r));
    EXPECT_NE(r.find("Content-Length: 10\r\n"), std::string::npos) << r;
    EXPECT_EQ(BodyOf(r), "0123");
    EXPECT_EQ(c.lastError, 0);
  }
  {
    RawClient c(server.Port());
    c.Send("GET /reset HTTP/1.1\r\nHost: x\r\n\r\n");
    std::string r;
    ASSERT_TRUE(c.ReadToEnd(r));
    EXPECT_EQ(r, "");
    // Wine ends the stream before the reset arrives; Windows reports the reset.
    if (!testenv::RunningUnderWine()) {
      EXPECT_EQ(c.lastError, WSAECONNRESET);
    }
  }
  {
    RawClient c(server.Port());
    c.Send("GET /resetmid HTTP/1.1\r\nHost: x\r\n\r\n");
    std::string r;
    ASSERT_TRUE(c.ReadToEnd(r));
    if (!testenv::RunningUnderWine()) {
      EXPECT_EQ(c.lastError, WSAECONNRESET);
    }
    EXPECT_EQ(r.rfind("HTTP/1.1 200 OK\r\n", 0), 0u);
    EXPECT_NE(r.find("Content-Length: 10\r\n"), std::string::npos);
    EXPECT_EQ(BodyOf(r), "012");
  }
  {
    RawClient c(server.Port());
    // Without Connection: close the server could keep the connection open, and ReadToEnd would run
    // into its timeout despite having the whole body.
    c.Send("GET /huge HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    std::string r;
    ASSERT_TRUE(c.ReadToEnd(r, 20000));
    std::string body = BodyOf(r);
    ASSERT_EQ(body.size(), 5u * 1024 * 1024 + 7);
    bool pattern = true;
    for (size_t i = 0; i < body.size() && pattern; ++i) pattern = body[i] == HttpTestServer::HugeByte(i);
    EXPECT_TRUE(pattern);
  }
}

TEST(HttpTestServer, DelaysAndHangsEndWhenTheServerStops) {
  // Held by pointer so that the server can be destroyed in the middle of the test while the three
  // clients are still connected.
  auto server = std::make_unique<HttpTestServer>();
  server->Route("GET", "/hang", HttpTestServer::Reply::Hang());
  server->Route("GET", "/midhang", HttpTestServer::Reply::HangMidBody("abcdef", 2));
  server->Route("GET", "/slow", HttpTestServer::Reply::Delayed(60000, "late"));
  ASSERT_TRUE(server->Start(0));
  RawClient a(server->Port()), b(server->Port()), c(server->Port());
  a.Send("GET /hang HTTP/1.1\r\nHost: x\r\n\r\n");
  b.Send("GET /midhang HTTP/1.1\r\nHost: x\r\n\r\n");
  c.Send("GET /slow HTTP/1.1\r\nHost: x\r\n\r\n");
  // All three requests must have reached the server before it is stopped; otherwise the test could
  // pass without any reply being in progress.
  ASSERT_TRUE(server->WaitForRequests(3, 5000));
  std::string r;
  EXPECT_FALSE(a.ReadToEnd(r, 200));  // nothing yet, still open
  EXPECT_EQ(r, "");
  auto t0 = std::chrono::steady_clock::now();
  server.reset();  // must not wait for the minute of /slow
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(10));
  std::string rb;
  EXPECT_TRUE(b.ReadToEnd(rb, 2000));
  // The two bytes sent before the hang are read only now, after the server is gone; they waited in
  // the client's receive buffer.
  EXPECT_EQ(BodyOf(rb), "ab");
  EXPECT_TRUE(a.ReadToEnd(r, 2000));
}

TEST(HttpTestServer, NeverAnswerAcceptsAndKeepsSilentUntilStopped) {
  HttpTestServer server;
  // A route that would match, to show that NeverAnswer takes precedence over it.
  server.Route("GET", "/a", HttpTestServer::Reply{200, "text/plain", "would answer"});
  server.NeverAnswer();
  ASSERT_TRUE(server.Start(0));
  RawClient c(server.Port());
  ASSERT_TRUE(c.connected());
  c.Send("GET /a HTTP/1.1\r\nHost: x\r\n\r\n");
  std::string r;
  EXPECT_FALSE(c.ReadToEnd(r, 500));  // open, and silent
  EXPECT_EQ(r, "");
  EXPECT_EQ(server.ConnectionCount(), 1);
  EXPECT_EQ(server.RequestCount(), 0u);  // never read
  server.Stop();
  EXPECT_TRUE(c.ReadToEnd(r, 2000));
  EXPECT_EQ(r, "");
}

TEST(HttpTestServer, TrickleBodySendsTheHeadersAtOnceThenOneBytePerInterval) {
  HttpTestServer server;
  server.Route("GET", "/t", HttpTestServer::Reply::TrickleBody(150, "abcd", "text/plain"));
  ASSERT_TRUE(server.Start(0));
  RawClient c(server.Port());
  auto t0 = std::chrono::steady_clock::now();
  c.Send("GET /t HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
  std::string r;
  ASSERT_TRUE(c.ReadToEnd(r, 5000));
  auto took = std::chrono::steady_clock::now() - t0;
  EXPECT_NE(r.find("Content-Length: 4\r\n"), std::string::npos) << r;
  EXPECT_EQ(BodyOf(r), "abcd");
  // Four bytes at 150 ms make 600 ms, less 50 ms for timer tolerance. The limit of 550 lies above
  // three intervals (450), so a wait has to go with each byte and not just between them.
  EXPECT_GE(took, std::chrono::milliseconds(4 * 150 - 50));
}

TEST(HttpTestServer, ServesSeveralConnectionsAtOnce) {
  // Each answer waits until all six requests are in: served one at a time, the first would
  // give up and answer "alone".
  HttpTestServer server;
  server.Route("GET", "/together", [&server](const HttpTestRequest&) {
    // The waiting request counts itself, so six are reached only if requests are recorded before
    // their handler runs and the handlers run in parallel.
    return HttpTestServer::Reply{200, "text/plain", server.WaitForRequests(6, 10000) ? "together" : "alone"};
  });
  ASSERT_TRUE(server.Start(0));
  std::vector<std::thread> threads;
  // Sized before the threads start, so each thread writes only its own element and no lock is
  // needed; the results are read after all joins.
  std::vector<std::string> bodies(6);
  for (int i = 0; i < 6; ++i) {
    threads.emplace_back([&, i] {
      RawClient c(server.Port());
      c.Send("GET /together HTTP/1.1\r\nHost: x\r\n\r\n");
      // Longer than the handler's 10 seconds, so a server working one at a time shows up as
      // "alone" and not as an empty body.
      bodies[i] = BodyOf(c.ReadResponse(15000));
    });
  }
  for (auto& t : threads) t.join();
  for (const auto& b : bodies) EXPECT_EQ(b, "together");
  EXPECT_EQ(server.ConnectionCount(), 6);
}

TEST(HttpTestServer, AFixedPortCanBeTakenAgainAfterAStop) {
  // Test programs start the sample sites on fixed ports one test after another; connections
  // the server closed first must not keep the port from the next server.
  int port;
  {
    HttpTestServer first;
    first.Route("GET", "/c", HttpTestServer::Reply{200, "text/plain", "c"});
    ASSERT_TRUE(first.Start(0));
    port = first.Port();
    for (int i = 0; i < 3; ++i) {
      RawClient c(port);
      c.Send("GET /c HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
      std::string r;
      // Reading to the end makes the server close first, which is the case that can leave the port
      // occupied for a while on its side.
      EXPECT_TRUE(c.ReadToEnd(r));
      EXPECT_EQ(BodyOf(r), "c");
    }
  }
  // The second round follows a server that had itself taken over the port, so reuse is shown to
  // work repeatedly.
  for (int round = 0; round < 2; ++round) {
    HttpTestServer again;
    again.Route("GET", "/c", HttpTestServer::Reply{200, "text/plain", "again"});
    ASSERT_TRUE(again.Start(port)) << "round " << round;
    RawClient c(port);
    c.Send("GET /c HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    std::string r;
    EXPECT_TRUE(c.ReadToEnd(r));
    EXPECT_EQ(BodyOf(r), "again");
  }
}

TEST(HttpTestServer, FixedPortInUseIsRefused) {
  HttpTestServer first;
  ASSERT_TRUE(first.Start(0));
  HttpTestServer second;
  // The first server is still listening here, as it lives until the end of the test. A failed
  // Start must also leave Running false.
  EXPECT_FALSE(second.Start(first.Port()));
  EXPECT_FALSE(second.Running());
}

}  // namespace
