// A loopback HTTP/1.1 server for tests: Winsock, its own threads, inside the test process.
//
// Usage:
//   #include "helpers/http_server.h"
//   HttpTestServer server;
//   server.Route("GET", "/a", HttpTestServer::Reply{200, "text/html", "<p>hi</p>"});
//   server.Route("POST", "/form", [](const HttpTestRequest& r) {
//     return HttpTestServer::Reply{200, "text/plain", "got " + r.body};
//   });
//   server.Route("GET", "/slow", HttpTestServer::Reply::Delayed(500, "late"));
//   server.ServeFolder(testenv::SourceDir() + "/sample-site/comic");  // optional fallback
//   ASSERT_TRUE(server.Start(0));              // 0 = ephemeral port; or a fixed port
//   Bytes body = HttpRequest(server.Url("/a"));  // "http://127.0.0.1:<port>/a"
//   std::vector<HttpTestRequest> seen = server.Requests();
//   seen[0].raw;                 // exact bytes: request line, headers, blank line, body
//   seen[0].Header("referer");   // first value of a header, name in any case
//   seen[0].HeaderNames();       // names in the order they arrived
//
// Matching: routes first (method compared ignoring case, "*" = any method; a route path
// without "?" matches the request path with its query removed, one with "?" matches the whole
// target, one ending in "*" matches by prefix), then the served folder, else 404 with a small
// body. The request target is matched as sent (no percent-decoding), except for folder files.
//
// Misbehaviour on purpose (Reply makers): Delayed (wait before answering), SlowBody (headers,
// then a wait, then the body), Hang (read the request and answer nothing until the client
// closes or the server stops), HangMidBody, ResetBeforeReply / ResetMidBody (an RST),
// Truncated (Content-Length larger than what is sent, then a clean close), Huge (a generated
// body of many MB: byte i is HugeByte(i)), TrickleBody (the header block, then the body one
// byte per interval). An error status is just Reply{404, type, body}.
// NeverAnswer(true) turns the whole server into one that accepts every connection and then
// reads nothing, sends nothing and keeps it open until the server stops: the client's own
// time-out is all that ends its wait. Such requests are not recorded;
// ConnectionCount() counts them.
// Reply::afterHeaders runs once the header block is sent (to act while the client waits).
//
// Keep-alive is honoured (HTTP/1.1 default; "Connection: close" or HTTP/1.0 without
// keep-alive closes after the reply); every connection has its own thread. Stop() (also run
// by the destructor) wakes every wait, closes every socket and joins every thread; a handler
// must not call it. Handlers run on connection threads, several at once.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// "%XX" escapes turned back into their bytes; everything else as it stands.
std::string PercentDecode(const std::string& s);

// One request as the server received it.
struct HttpTestRequest {
  std::string raw;      // the exact bytes: request line, headers, blank line and body
  std::string method;   // as sent
  std::string target;   // the request target as sent, query included
  std::string path;     // target without the query
  std::string version;  // "HTTP/1.1"
  std::vector<std::pair<std::string, std::string>> headers;  // in arrival order, values trimmed
  std::string body;
  int connection = 0;   // serial number of the connection it came on (1, 2, ...)

  // First value of the header `name` (compared ignoring case), or empty.
  std::string Header(const std::string& name) const;
  bool HasHeader(const std::string& name) const;
  int HeaderCount(const std::string& name) const;
  std::vector<std::string> HeaderNames() const;
};

class HttpTestServer {
 public:
  enum class Behaviour {
    Normal,
    Hang,              // answer nothing until the client closes or the server stops
    HangMidBody,       // headers and the first `cutAfter` body bytes, then hang
    ResetBeforeReply,  // abort the connection (RST) without answering
    ResetMidBody,      // headers and the first `cutAfter` body bytes, then RST
    Truncated,         // Content-Length of the whole body, only `cutAfter` bytes, then close
    Huge,              // Content-Length `hugeBytes`, body generated on the fly
    TrickleBody,       // headers at once, then the body one byte every `trickleMs`
  };

  struct Reply {
    int status = 200;
    std::string contentType = "text/html";  // no Content-Type header when empty
    std::string body;
    // Extra header lines in order ("Set-Cookie", "a=1; path=/"). A Content-Length or
    // Connection given here replaces the server's own.
    std::vector<std::pair<std::string, std::string>> headers;
    Behaviour behaviour = Behaviour::Normal;
    int delayMs = 0;        // wait before anything is sent
    int bodyDelayMs = 0;    // wait between the header block and the body
    size_t cutAfter = 0;    // body bytes sent before a mid-body misbehaviour
    uint64_t hugeBytes = 0;
    int trickleMs = 0;
    bool closeAfter = false;  // answer with "Connection: close" and close
    // Runs on the connection's thread once the header block is out, before bodyDelayMs:
    // a test can act while the client is waiting for the body.
    std::function<void()> afterHeaders;

    Reply() = default;
    Reply(int status, std::string contentType, std::string body)
        : status(status), contentType(std::move(contentType)), body(std::move(body)) {}

    Reply& Header(std::string name, std::string value) {
      headers.emplace_back(std::move(name), std::move(value));
      return *this;
    }

    static Reply Delayed(int ms, std::string body, std::string type = "text/html");
    static Reply SlowBody(int ms, std::string body, std::string type = "text/html");
    static Reply Hang();
    static Reply HangMidBody(std::string body, size_t cutAfter);
    static Reply ResetBeforeReply();
    static Reply ResetMidBody(std::string body, size_t cutAfter);
    static Reply Truncated(std::string body, size_t cutAfter);
    static Reply Huge(uint64_t bytes, std::string type = "application/octet-stream");
    static Reply TrickleBody(int intervalMs, std::string body, std::string type = "text/html");
  };

  // Byte i of a Huge body.
  static char HugeByte(uint64_t i) { return static_cast<char>('a' + i % 26); }

  using Handler = std::function<Reply(const HttpTestRequest&)>;

  HttpTestServer();
  ~HttpTestServer();
  HttpTestServer(const HttpTestServer&) = delete;
  HttpTestServer& operator=(const HttpTestServer&) = delete;

  // Routes and the folder may be set before or after Start; a later route for the same
  // method and path replaces the earlier one.
  void Route(const std::string& method, const std::string& path, Reply reply);
  void Route(const std::string& method, const std::string& path, Handler handler);
  // Serves files under root (a missing file is a 404). "/dir/" serves index.html or index.htm.
  void ServeFolder(const std::string& root);
  // Accept and never answer (see above); may be switched before or after Start.
  void NeverAnswer(bool on = true) { neverAnswer_ = on; }

  // Listens on 127.0.0.1:port (0 = ephemeral). False when the port cannot be bound.
  bool Start(int port = 0);
  void Stop();
  bool Running() const { return running_; }

  int Port() const { return port_; }
  std::string Root() const;                      // "http://127.0.0.1:<port>"
  std::string Url(const std::string& path = "/") const;  // Root() + path

  std::vector<HttpTestRequest> Requests() const;
  // The recorded requests whose path (query removed) is `path`.
  std::vector<HttpTestRequest> RequestsTo(const std::string& path) const;
  size_t RequestCount() const;
  void ClearRequests();
  // Waits until at least n requests have been recorded or timeoutMs passed.
  bool WaitForRequests(size_t n, int timeoutMs) const;
  // Connections accepted so far.
  int ConnectionCount() const { return connections_; }

  // Content type served for a file name, by extension.
  static std::string ContentTypeFor(const std::string& fileName);

 private:
  struct Connection;
  struct RouteEntry {
    std::string method, path;
    Handler handler;
  };

  void AcceptLoop();
  void Serve(Connection* c);
  Reply Answer(const HttpTestRequest& request);
  bool SleepUnlessStopped(int ms);
  void Record(const HttpTestRequest& r);

  std::atomic<bool> running_{false};
  std::atomic<bool> stopping_{false};
  std::atomic<bool> neverAnswer_{false};
  std::atomic<int> connections_{0};
  int port_ = 0;
  uintptr_t listener_;  // SOCKET
  bool wsaStarted_ = false;
  std::thread acceptThread_;

  mutable std::mutex mutex_;  // routes_, folder_, requests_, conns_
  mutable std::condition_variable changed_;
  std::vector<RouteEntry> routes_;
  std::string folder_;
  std::vector<HttpTestRequest> requests_;
  std::list<std::unique_ptr<Connection>> conns_;
};
