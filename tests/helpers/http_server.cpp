// The loopback HTTP test server. Every wait is a short select() or a condition wait that
// Stop() interrupts, so no test hangs at exit whatever a client does.
#include "helpers/http_server.h"

#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>

namespace {

// Bounds how long a thread waiting on a socket goes without looking at the stop flag.
constexpr int kPollMs = 50;
// Limit for a request head whose blank line has not come yet: 1,048,576 bytes, after which Serve
// drops the connection.
constexpr size_t kMaxHead = 1 << 20;

std::string Lower(std::string s) {
  // The cast to unsigned char is needed: tolower is undefined for the negative values that bytes
  // above 0x7F become where char is signed.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

bool SameNoCase(const std::string& a, const std::string& b) { return Lower(a) == Lower(b); }

std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t");
  // A blank value has no first character, and substr would throw if it were given npos.
  if (b == std::string::npos) return std::string();
  size_t e = s.find_last_not_of(" \t");
  return s.substr(b, e - b + 1);
}

const char* Reason(int status) {
  switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 304: return "Not Modified";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    // A code without an entry, such as 206, still goes out with its own number; the phrase alone
    // is generic.
    default: return "Status";
  }
}

// Waits up to kPollMs for the socket to become readable (or writable).
bool Ready(SOCKET s, bool forWrite) {
  fd_set set;
  FD_ZERO(&set);
  FD_SET(s, &set);
  // timeval counts microseconds, so 50 ms is 50,000. Winsock ignores the first argument of select.
  timeval tv{0, kPollMs * 1000};
  int r = forWrite ? select(0, nullptr, &set, nullptr, &tv) : select(0, &set, nullptr, nullptr, &tv);
  // A time-out (0) and an error (-1) both read as "not ready".
  return r > 0;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string PercentDecode(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    // "%41" becomes 4 * 16 + 1 = 65, the letter A. A broken escape such as "%4" at the end or
    // "%zz" is copied as it stands, and so is a plus sign.
    if (s[i] == '%' && i + 2 < s.size() && HexValue(s[i + 1]) >= 0 && HexValue(s[i + 2]) >= 0) {
      out += static_cast<char>(HexValue(s[i + 1]) * 16 + HexValue(s[i + 2]));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

namespace {

std::wstring Widen(const std::string& s) {
  if (s.empty()) return std::wstring();
  // The length is passed explicitly, so the count holds no terminating null and the string gets
  // exactly its own characters.
  int n = MultiByteToWideChar(CP_ACP, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
  std::wstring w(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_ACP, 0, s.data(), static_cast<int>(s.size()), w.data(), n);
  return w;
}

// A Unix path (as CTest hands us the source folder) becomes the DOS path Wine maps it to.
std::wstring FolderPath(const std::string& root) {
  if (!root.empty() && root[0] == '/') {
    using ToDos = WCHAR* (*)(const char*);
    // Looked up at run time because Wine alone exports it. On Windows the lookup gives null and
    // the root is widened unchanged.
    auto toDos = reinterpret_cast<ToDos>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32"), "wine_get_dos_file_name")));
    if (toDos) {
      if (WCHAR* dos = toDos(root.c_str())) {
        std::wstring w(dos);
        // The function allocates its result on the process heap, so it is copied and then freed
        // there.
        HeapFree(GetProcessHeap(), 0, dos);
        return w;
      }
    }
  }
  return Widen(root);
}

bool ReadWholeFile(const std::wstring& path, std::string& out) {
  HANDLE f = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION info;
  // A folder is refused, so a request for "/dir" without its final slash ends as 404 instead of an
  // empty page.
  bool ok = GetFileInformationByHandle(f, &info) && !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
  out.clear();
  char buf[65536];
  DWORD n = 0;
  while (ok && ReadFile(f, buf, sizeof buf, &n, nullptr) && n > 0) out.append(buf, n);
  CloseHandle(f);
  return ok;
}

bool ParseRequestHead(const std::string& head, HttpTestRequest& r) {
  size_t lineEnd = head.find("\r\n");
  std::string line = head.substr(0, lineEnd);
  size_t sp1 = line.find(' ');
  // Splitting at the first and the last space keeps spaces inside the target: "GET /a b HTTP/1.1"
  // gives the target "/a b". With one space both searches meet, and the request counts as
  // HTTP/0.9, which Serve closes after the reply unless the client asks for keep-alive.
  size_t sp2 = line.rfind(' ');
  if (sp1 == std::string::npos) return false;
  r.method = line.substr(0, sp1);
  if (sp2 > sp1) {
    r.target = line.substr(sp1 + 1, sp2 - sp1 - 1);
    r.version = line.substr(sp2 + 1);
  } else {
    r.target = line.substr(sp1 + 1);
    r.version = "HTTP/0.9";
  }
  // Without a query, find gives npos and substr takes the whole target.
  r.path = r.target.substr(0, r.target.find('?'));
  size_t pos = lineEnd == std::string::npos ? head.size() : lineEnd + 2;
  while (pos < head.size()) {
    size_t e = head.find("\r\n", pos);
    if (e == std::string::npos) e = head.size();
    std::string h = head.substr(pos, e - pos);
    size_t colon = h.find(':');
    // The first colon splits the line, so a value may hold more of them. A line with no colon is
    // skipped. Order, spelling and duplicates are kept for the tests to check.
    if (colon != std::string::npos) r.headers.emplace_back(h.substr(0, colon), Trim(h.substr(colon + 1)));
    pos = e + 2;
  }
  return true;
}

}  // namespace

// ---- HttpTestRequest ---------------------------------------------------------------------

std::string HttpTestRequest::Header(const std::string& name) const {
  // The first of several equal names wins. An absent header and a blank one both give an empty
  // string; HasHeader tells them apart.
  for (const auto& h : headers)
    if (SameNoCase(h.first, name)) return h.second;
  return std::string();
}

bool HttpTestRequest::HasHeader(const std::string& name) const { return HeaderCount(name) > 0; }

int HttpTestRequest::HeaderCount(const std::string& name) const {
  int n = 0;
  for (const auto& h : headers)
    if (SameNoCase(h.first, name)) ++n;
  return n;
}

// Names come back as the client spelled them, in arrival order and with duplicates, so a test can
// compare the exact sequence.
std::vector<std::string> HttpTestRequest::HeaderNames() const {
  std::vector<std::string> names;
  for (const auto& h : headers) names.push_back(h.first);
  return names;
}

// ---- Reply makers ------------------------------------------------------------------------

using Reply = HttpTestServer::Reply;
using Behaviour = HttpTestServer::Behaviour;

// The wait comes before the status line, so the client sees nothing at all meanwhile; SlowBody
// instead waits once the headers are out.
Reply Reply::Delayed(int ms, std::string body, std::string type) {
  Reply r(200, std::move(type), std::move(body));
  r.delayMs = ms;
  return r;
}

Reply Reply::SlowBody(int ms, std::string body, std::string type) {
  Reply r(200, std::move(type), std::move(body));
  r.bodyDelayMs = ms;
  return r;
}

// The request is still read and recorded. Serve then holds the connection open without sending a
// byte.
Reply Reply::Hang() {
  Reply r;
  r.behaviour = Behaviour::Hang;
  return r;
}

// The headers declare the full body length but just the first cutAfter bytes follow, so the client
// keeps waiting for the rest.
Reply Reply::HangMidBody(std::string body, size_t cutAfter) {
  Reply r(200, "text/html", std::move(body));
  r.behaviour = Behaviour::HangMidBody;
  r.cutAfter = cutAfter;
  return r;
}

Reply Reply::ResetBeforeReply() {
  Reply r;
  r.behaviour = Behaviour::ResetBeforeReply;
  return r;
}

Reply Reply::ResetMidBody(std::string body, size_t cutAfter) {
  Reply r(200, "text/html", std::move(body));
  r.behaviour = Behaviour::ResetMidBody;
  r.cutAfter = cutAfter;
  return r;
}

// Like HangMidBody up to the cut, but the stream then ends in an orderly way, short of the
// declared length.
Reply Reply::Truncated(std::string body, size_t cutAfter) {
  Reply r(200, "text/html", std::move(body));
  r.behaviour = Behaviour::Truncated;
  r.cutAfter = cutAfter;
  return r;
}

// The body stays empty: Serve makes the bytes chunk by chunk while sending, so a huge size costs
// no memory.
Reply Reply::Huge(uint64_t bytes, std::string type) {
  Reply r(200, std::move(type), std::string());
  r.behaviour = Behaviour::Huge;
  r.hugeBytes = bytes;
  return r;
}

// Serve waits intervalMs before every byte, the first included: 10 bytes at 100 ms take about a
// second.
Reply Reply::TrickleBody(int intervalMs, std::string body, std::string type) {
  Reply r(200, std::move(type), std::move(body));
  r.behaviour = Behaviour::TrickleBody;
  r.trickleMs = intervalMs;
  return r;
}

// ---- connections ---------------------------------------------------------------------------

struct HttpTestServer::Connection {
  // Used by the connection's own thread while that runs. Others may destroy the Connection only
  // after joining the thread.
  SOCKET sock = INVALID_SOCKET;
  int id = 0;
  std::thread thread;
  // Set as the thread's last step; it tells AcceptLoop that joining will not block for long.
  std::atomic<bool> done{false};

  ~Connection() { Close(); }
  // Can be called repeatedly: the thread closes the socket when Serve returns, perhaps after a
  // Reset, and the destructor calls it again.
  void Close() {
    if (sock != INVALID_SOCKET) {
      closesocket(sock);
      sock = INVALID_SOCKET;
    }
  }
  // An abortive close: on Windows the peer sees a reset. Wine shuts a socket down before it
  // closes it, so there the peer sees the stream end first (then the reset).
  void Reset() {
    if (sock == INVALID_SOCKET) return;
    // Linger on with a time of zero makes closesocket drop unsent data and abort the connection
    // instead of ending it in order.
    linger l{1, 0};
    setsockopt(sock, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&l), sizeof l);
    Close();
  }
};

namespace {

// Appends what arrives to `buf`; false when the peer closed, on an error or when stopping.
bool RecvSome(SOCKET s, std::string& buf, const std::atomic<bool>& stopping) {
  while (!stopping) {
    // Nothing arrived within one poll, so the loop goes back to look at the stop flag.
    if (!Ready(s, false)) continue;
    char chunk[16384];
    int n = recv(s, chunk, sizeof chunk, 0);
    // Zero means the peer closed in order, a negative result an error; callers treat both as the
    // end.
    if (n <= 0) return false;
    buf.append(chunk, static_cast<size_t>(n));
    return true;
  }
  return false;
}

bool SendAll(SOCKET s, const char* data, size_t len, const std::atomic<bool>& stopping) {
  while (len > 0) {
    if (stopping) return false;
    if (!Ready(s, true)) continue;
    // send may take fewer bytes than offered, so the pointer and the remaining length move by what
    // it reports.
    int n = send(s, data, static_cast<int>(std::min<size_t>(len, 65536)), 0);
    if (n <= 0) return false;
    data += n;
    len -= static_cast<size_t>(n);
  }
  return true;
}

bool SendAll(SOCKET s, const std::string& data, const std::atomic<bool>& stopping) {
  return SendAll(s, data.data(), data.size(), stopping);
}

// Reads and drops whatever the client sends until it closes or the server stops.
void HangUntilGone(SOCKET s, const std::atomic<bool>& stopping) {
  // Reading on is what reveals that the client has left; clearing the sink keeps a talkative
  // client from filling memory.
  std::string sink;
  while (RecvSome(s, sink, stopping)) sink.clear();
}

}  // namespace

// ---- the server ------------------------------------------------------------------------------

HttpTestServer::HttpTestServer() : listener_(static_cast<uintptr_t>(INVALID_SOCKET)) {}

HttpTestServer::~HttpTestServer() { Stop(); }

void HttpTestServer::Route(const std::string& method, const std::string& path, Reply reply) {
  // The fixed reply is captured by value, and every request gets its own copy.
  Route(method, path, Handler([reply](const HttpTestRequest&) { return reply; }));
}

void HttpTestServer::Route(const std::string& method, const std::string& path, Handler handler) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (auto& r : routes_) {
    // A repeated route replaces the handler in place, so a test can change an answer while the
    // server runs. A request already being answered keeps the copy it took.
    if (SameNoCase(r.method, method) && r.path == path) {
      r.handler = std::move(handler);
      return;
    }
  }
  routes_.push_back(RouteEntry{method, path, std::move(handler)});
}

// The folder is the fallback for requests that no route matches; an empty root turns it off.
void HttpTestServer::ServeFolder(const std::string& root) {
  std::lock_guard<std::mutex> lock(mutex_);
  folder_ = root;
}

bool HttpTestServer::Start(int port) {
  if (running_) return false;
  WSADATA wsa;
  if (WSAStartup(MAKEWORD(2, 2), &wsa) != 0) return false;
  wsaStarted_ = true;
  SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (s == INVALID_SOCKET) {
    // Stop balances the WSAStartup above, which wsaStarted_ remembers.
    Stop();
    return false;
  }
  BOOL exclusive = TRUE;
  setsockopt(s, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&exclusive), sizeof exclusive);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the system choose a free one; getsockname below reads the real number back for
  // Root and Url.
  addr.sin_port = htons(static_cast<u_short>(port));
  int len = sizeof addr;
  if (bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(s, SOMAXCONN) != 0 ||
      getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    closesocket(s);
    Stop();
    return false;
  }
  listener_ = static_cast<uintptr_t>(s);
  port_ = ntohs(addr.sin_port);
  // Cleared before the thread starts, since an earlier Stop leaves it true and AcceptLoop would
  // return at once.
  stopping_ = false;
  running_ = true;
  acceptThread_ = std::thread([this] { AcceptLoop(); });
  return true;
}

// Every step checks its own state, so this may run twice or after a failed Start. It must not be
// called from a handler, because it joins the thread that handler runs on.
void HttpTestServer::Stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Set under the mutex so that a waiter cannot test the flag, miss the notification and then
    // sleep its full time.
    stopping_ = true;
  }
  changed_.notify_all();
  // The accept thread goes first: once it has ended, no connection can be added to the list taken
  // below.
  if (acceptThread_.joinable()) acceptThread_.join();
  std::list<std::unique_ptr<Connection>> conns;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // The list is moved out so that the joins happen without the mutex, which the connection
    // threads still need in Record, Answer and SleepUnlessStopped.
    conns.swap(conns_);
  }
  for (auto& c : conns)
    if (c->thread.joinable()) c->thread.join();
  conns.clear();
  if (static_cast<SOCKET>(listener_) != INVALID_SOCKET) {
    closesocket(static_cast<SOCKET>(listener_));
    listener_ = static_cast<uintptr_t>(INVALID_SOCKET);
  }
  running_ = false;
  if (wsaStarted_) {
    WSACleanup();
    wsaStarted_ = false;
  }
}

std::string HttpTestServer::Root() const { return "http://127.0.0.1:" + std::to_string(port_); }

std::string HttpTestServer::Url(const std::string& path) const { return Root() + path; }

std::vector<HttpTestRequest> HttpTestServer::Requests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  // Callers get a copy taken under the lock, which later requests do not change.
  return requests_;
}

std::vector<HttpTestRequest> HttpTestServer::RequestsTo(const std::string& path) const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<HttpTestRequest> out;
  for (const auto& r : requests_)
    if (r.path == path) out.push_back(r);
  return out;
}

size_t HttpTestServer::RequestCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_.size();
}

void HttpTestServer::ClearRequests() {
  std::lock_guard<std::mutex> lock(mutex_);
  requests_.clear();
}

bool HttpTestServer::WaitForRequests(size_t n, int timeoutMs) const {
  std::unique_lock<std::mutex> lock(mutex_);
  // Counts everything logged since the last ClearRequests, not just new arrivals: with two
  // requests in the log, waiting for one returns at once.
  return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return requests_.size() >= n; });
}

void HttpTestServer::Record(const HttpTestRequest& r) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    requests_.push_back(r);
  }
  // Wakes WaitForRequests. Sleeping connections wake too, but their condition sends them back to
  // sleep.
  changed_.notify_all();
}

bool HttpTestServer::SleepUnlessStopped(int ms) {
  // Without a delay the result still reports the stop flag, so callers can test every call the
  // same way.
  if (ms <= 0) return !stopping_;
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait_for(lock, std::chrono::milliseconds(ms), [&] { return stopping_.load(); });
  return !stopping_;
}

std::string HttpTestServer::ContentTypeFor(const std::string& fileName) {
  size_t dot = fileName.rfind('.');
  // The last dot decides, whatever the case: "A.HTML" gives "html". A name without a dot matches
  // no entry and gets the general binary type.
  std::string ext = dot == std::string::npos ? std::string() : Lower(fileName.substr(dot + 1));
  static const std::pair<const char*, const char*> kTypes[] = {
      {"htm", "text/html"},   {"html", "text/html"},       {"txt", "text/plain"},
      {"css", "text/css"},    {"js", "application/javascript"}, {"json", "application/json"},
      {"xml", "text/xml"},    {"jpg", "image/jpeg"},       {"jpeg", "image/jpeg"},
      {"png", "image/png"},   {"gif", "image/gif"},        {"bmp", "image/bmp"},
      {"ico", "image/x-icon"}, {"swf", "application/x-shockwave-flash"}, {"exe", "application/octet-stream"},
  };
  for (const auto& t : kTypes)
    if (ext == t.first) return t.second;
  return "application/octet-stream";
}

void HttpTestServer::AcceptLoop() {
  SOCKET listener = static_cast<SOCKET>(listener_);
  while (!stopping_) {
    // Join connections that have finished, so a long test does not pile up threads.
    {
      std::lock_guard<std::mutex> lock(mutex_);
      for (auto it = conns_.begin(); it != conns_.end();) {
        if ((*it)->done) {
          // Joining under the mutex cannot deadlock: done is the last thing the thread sets, and
          // it takes no lock afterwards. Erasing an unjoined thread would end the program.
          if ((*it)->thread.joinable()) (*it)->thread.join();
          it = conns_.erase(it);
        } else {
          ++it;
        }
      }
    }
    if (!Ready(listener, false)) continue;
    SOCKET s = accept(listener, nullptr, nullptr);
    if (s == INVALID_SOCKET) continue;
    BOOL noDelay = TRUE;
    // Turns off the gathering of small packets, so single bytes from TrickleBody leave at their
    // own pace.
    setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&noDelay), sizeof noDelay);
    auto c = std::make_unique<Connection>();
    c->sock = s;
    c->id = ++connections_;
    Connection* raw = c.get();
    // Held until the thread is stored in its Connection, so nobody walking the list finds an entry
    // whose thread is still being assigned.
    std::lock_guard<std::mutex> lock(mutex_);
    conns_.push_back(std::move(c));
    raw->thread = std::thread([this, raw] {
      Serve(raw);
      raw->Close();
      // Must stay last: once it is true, AcceptLoop may join the thread and destroy the
      // Connection.
      raw->done = true;
    });
  }
}

HttpTestServer::Reply HttpTestServer::Answer(const HttpTestRequest& request) {
  // The handler and the folder are copied under the lock and used after it, so a handler may block
  // or call the server's own methods without holding up other connections.
  Handler handler;
  std::string folder;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // An exact route wins; otherwise the longest matching prefix route.
    const RouteEntry* best = nullptr;
    const RouteEntry* prefixBest = nullptr;
    size_t prefixLen = 0;
    for (const auto& r : routes_) {
      if (r.method != "*" && !SameNoCase(r.method, request.method)) continue;
      if (!r.path.empty() && r.path.back() == '*') {
        std::string prefix = r.path.substr(0, r.path.size() - 1);
        // Prefixes are matched against the target with its query. For "/a/b/c", "/a/b*" beats
        // "/a*" in whatever order they were added; between equal lengths the earlier stays. A bare
        // "*" has length 0 and matches when nothing longer does.
        if (request.target.compare(0, prefix.size(), prefix) == 0 && (!prefixBest || prefix.size() > prefixLen)) {
          prefixBest = &r;
          prefixLen = prefix.size();
        }
        continue;
      }
      // A route that names a query must match the whole target; one without it matches whatever
      // the query is.
      const std::string& subject = r.path.find('?') != std::string::npos ? request.target : request.path;
      if (subject == r.path) {
        best = &r;
        break;
      }
    }
    if (!best) best = prefixBest;
    if (best) handler = best->handler;
    folder = folder_;
  }
  if (handler) return handler(request);

  Reply notFound(404, "text/html", "<html><body><h1>404 Not Found</h1></body></html>");
  if (folder.empty()) return notFound;
  // Decoding comes first, so that the checks below see the same text that is opened.
  std::string rel = PercentDecode(request.path);
  // Only plain paths under the folder: no parent steps, drive letters or streams.
  if (rel.empty() || rel[0] != '/' || rel.find('\\') != std::string::npos ||
      rel.find(':') != std::string::npos || rel.find('\0') != std::string::npos)
    return notFound;
  // Walks from slash to slash: "/a/../b" gives "a" and then "..", which is refused. The last
  // segment has no slash after it, and npos ends the loop.
  for (size_t pos = 0; pos != std::string::npos;) {
    size_t next = rel.find('/', pos + 1);
    std::string seg = rel.substr(pos + 1, next == std::string::npos ? std::string::npos : next - pos - 1);
    if (seg == "..") return notFound;
    pos = next;
  }
  std::wstring base = FolderPath(folder);
  std::replace(rel.begin(), rel.end(), '/', '\\');
  std::vector<std::string> candidates;
  // A path ending in a slash stands for a folder, where index.html is tried before index.htm.
  if (rel.back() == '\\') {
    candidates = {rel + "index.html", rel + "index.htm"};
  } else {
    candidates = {rel};
  }
  for (const auto& cand : candidates) {
    std::string content;
    // rel starts with a backslash, so it joins the base directly. The first candidate that can be
    // read wins, and its own name decides the content type.
    if (ReadWholeFile(base + Widen(cand), content)) return Reply(200, ContentTypeFor(cand), std::move(content));
  }
  return notFound;
}

void HttpTestServer::Serve(Connection* c) {
  if (neverAnswer_) {
    // Nothing is read, so nothing is recorded: the connection just stays open.
    while (!stopping_ && SleepUnlessStopped(kPollMs)) {
    }
    return;
  }
  // Outlives one request: bytes read beyond it are the start of the next one on the same
  // connection.
  std::string pending;
  while (!stopping_) {
    size_t headEnd;
    while ((headEnd = pending.find("\r\n\r\n")) == std::string::npos) {
      // The size is checked before each read, so the text can pass the limit by at most one chunk
      // of 16,384 bytes.
      if (pending.size() > kMaxHead || !RecvSome(c->sock, pending, stopping_)) return;
    }
    HttpTestRequest req;
    std::string head = pending.substr(0, headEnd);
    if (!ParseRequestHead(head, req)) return;
    req.connection = c->id;
    size_t bodyLen = 0;
    std::string cl = req.Header("Content-Length");
    if (!cl.empty()) bodyLen = static_cast<size_t>(std::strtoull(cl.c_str(), nullptr, 10));
    // The 4 is the blank line's "\\r\\n\\r\\n". A head of 40 bytes with a Content-Length of 5
    // makes 49. Without that header the body counts as empty.
    size_t total = headEnd + 4 + bodyLen;
    while (pending.size() < total) {
      if (!RecvSome(c->sock, pending, stopping_)) return;
    }
    req.raw = pending.substr(0, total);
    req.body = pending.substr(headEnd + 4, bodyLen);
    pending.erase(0, total);
    // Logged before the answer is made, so WaitForRequests can return while a slow handler or a
    // delay still holds the reply.
    Record(req);

    Reply reply = Answer(req);
    if (!SleepUnlessStopped(reply.delayMs)) return;

    bool keepAlive = !reply.closeAfter;
    std::string conn = Lower(req.Header("Connection"));
    // HTTP/1.1 stays open unless the client says close; every other version closes unless it says
    // keep-alive.
    if (req.version == "HTTP/1.1" ? conn == "close" : conn != "keep-alive") keepAlive = false;

    // These two behaviours end before a status line is sent; the rest share the headers built
    // below.
    switch (reply.behaviour) {
      case Behaviour::Hang:
        HangUntilGone(c->sock, stopping_);
        return;
      case Behaviour::ResetBeforeReply:
        c->Reset();
        return;
      default:
        break;
    }

    bool noBody = reply.status == 204 || reply.status == 304 || (reply.status >= 100 && reply.status < 200);
    // The full body size is declared even when less will be sent, which is how a client can tell
    // that a cut body is incomplete.
    uint64_t declared = reply.behaviour == Behaviour::Huge ? reply.hugeBytes : reply.body.size();
    std::string out = "HTTP/1.1 " + std::to_string(reply.status) + " " + Reason(reply.status) + "\r\n";
    bool ownLength = false, ownConnection = false;
    // A Content-Length or Connection header given by the reply takes the place of the server's
    // own, so a test can send a false length without a duplicate header.
    for (const auto& h : reply.headers) {
      if (SameNoCase(h.first, "Content-Length")) ownLength = true;
      if (SameNoCase(h.first, "Connection")) {
        ownConnection = true;
        if (SameNoCase(h.second, "close")) keepAlive = false;
      }
    }
    if (!reply.contentType.empty()) out += "Content-Type: " + reply.contentType + "\r\n";
    if (!ownLength && !noBody) out += "Content-Length: " + std::to_string(declared) + "\r\n";
    for (const auto& h : reply.headers) out += h.first + ": " + h.second + "\r\n";
    if (!ownConnection) out += keepAlive ? "Connection: keep-alive\r\n" : "Connection: close\r\n";
    out += "\r\n";
    if (!SendAll(c->sock, out, stopping_)) return;
    if (reply.afterHeaders) reply.afterHeaders();
    if (!SleepUnlessStopped(reply.bodyDelayMs)) return;
    // HEAD gets the length a body would have but no body; sending one would be read as the start
    // of the next reply.
    if (SameNoCase(req.method, "HEAD") || noBody) {
      if (!keepAlive) return;
      continue;
    }

    // Capped at the body's size, so a larger cutAfter sends the whole body and never reads past
    // it.
    size_t cut = std::min(reply.cutAfter, reply.body.size());
    switch (reply.behaviour) {
      case Behaviour::HangMidBody:
        if (SendAll(c->sock, reply.body.data(), cut, stopping_)) HangUntilGone(c->sock, stopping_);
        return;
      case Behaviour::ResetMidBody:
        SendAll(c->sock, reply.body.data(), cut, stopping_);
        c->Reset();
        return;
      case Behaviour::Truncated:
        SendAll(c->sock, reply.body.data(), cut, stopping_);
        // Ends the sending side in order, so the bytes already sent arrive before the client sees
        // the end of the stream.
        shutdown(c->sock, SD_SEND);
        return;
      case Behaviour::TrickleBody:
        for (char byte : reply.body) {
          if (!SleepUnlessStopped(reply.trickleMs) || !SendAll(c->sock, &byte, 1, stopping_)) return;
        }
        break;
      case Behaviour::Huge: {
        // Every chunk starts at a multiple of 26, so one pattern serves them all.
        std::string chunk(26 * 2048, '\0');
        for (size_t i = 0; i < chunk.size(); ++i) chunk[i] = HugeByte(i);
        for (uint64_t sent = 0; sent < reply.hugeBytes;) {
          // Chunks are 26 * 2048 = 53,248 bytes and only the last may be shorter: 100,000 bytes go
          // out as 53,248 and 46,752.
          size_t n = static_cast<size_t>(std::min<uint64_t>(chunk.size(), reply.hugeBytes - sent));
          if (!SendAll(c->sock, chunk.data(), n, stopping_)) return;
          sent += n;
        }
        break;
      }
      default:
        if (!SendAll(c->sock, reply.body, stopping_)) return;
        break;
    }
    if (!keepAlive) {
      shutdown(c->sock, SD_SEND);
      return;
    }
  }
}
