#include "helpers/sample_site.h"

#include <windows.h>
#include <bcrypt.h>

#include <cctype>
#include <cstdio>
#include <fstream>
#include <iterator>

#include "helpers/test_env.h"

namespace {

const char kHtml[] = "text/html";

std::string Hex(const std::string& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  // Reading each byte as unsigned keeps the shift in range: byte 0xD6 gives 13 and 6, hence "d6".
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

// A keyword may arrive as raw GBK, percent-encoded GBK or percent-encoded UTF-8.
std::vector<std::string> KeywordCandidates(const std::string& raw) {
  // The bytes as received come first, which serves GBK input directly. If they are also valid
  // UTF-8, their GBK form follows: "%E4%B8%AD" yields "e4b8ad" and then "d6d0".
  std::vector<std::string> names;
  const std::string decoded = PercentDecode(raw);
  names.push_back(Hex(decoded));
  // With MB_ERR_INVALID_CHARS the call returns 0 for bytes that are not UTF-8, which leaves just
  // the first candidate. An empty string also gives 0.
  int wide = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, decoded.data(), static_cast<int>(decoded.size()), nullptr, 0);
  if (wide > 0) {
    std::wstring w(static_cast<size_t>(wide), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, decoded.data(), static_cast<int>(decoded.size()), w.data(), wide);
    BOOL lossy = FALSE;
    int n = WideCharToMultiByte(936, 0, w.data(), wide, nullptr, 0, nullptr, &lossy);
    // A character missing from code page 936 would be replaced by a default one and name a
    // different keyword, so such a result is dropped.
    if (n > 0 && !lossy) {
      std::string gbk(static_cast<size_t>(n), '\0');
      WideCharToMultiByte(936, 0, w.data(), wide, gbk.data(), n, nullptr, nullptr);
      // Plain ASCII is the same in both encodings and would only repeat the first candidate.
      if (gbk != decoded) names.push_back(Hex(gbk));
    }
  }
  return names;
}

bool ReadWhole(const std::string& path, std::string& out) {
  // Binary mode keeps line endings and control bytes exactly as stored, which pictures and hashes
  // depend on.
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

// Signatures in the data win over the file name. compare() clamps to the data's length, so short
// or empty data simply fails to match.
std::string TypeOf(const std::string& name, const std::string& data) {
  if (data.compare(0, 6, "GIF89a") == 0 || data.compare(0, 6, "GIF87a") == 0) return "image/gif";
  if (data.compare(0, 3, "\xFF\xD8\xFF") == 0) return "image/jpeg";
  if (data.compare(0, 8, "\x89PNG\r\n\x1a\n") == 0) return "image/png";
  const std::string type = HttpTestServer::ContentTypeFor(name);
  return type == "application/octet-stream" && name.find('.') == std::string::npos ? kHtml : type;
}

// rel is appended directly to the folder, so it has to begin with a slash.
HttpTestServer::Reply FileReply(int port, const std::string& rel) {
  std::string data;
  if (!ReadWhole(SampleSite::Folder(port) + rel, data))
    return HttpTestServer::Reply(404, kHtml, "<html><body><h1>404 Not Found</h1></body></html>");
  return HttpTestServer::Reply(200, TypeOf(rel, data), std::move(data));
}

// Lets the search handlers test a candidate and move on to the next one instead of answering 404.
// A directory does not count as a file.
bool FileExists(int port, const std::string& rel) {
  DWORD attr = GetFileAttributesA((SampleSite::Folder(port) + rel).c_str());
  return attr != INVALID_FILE_ATTRIBUTES && !(attr & FILE_ATTRIBUTE_DIRECTORY);
}

// Rejects the empty string too. Together with the callers' limit of five digits this keeps
// std::stoi from throwing, as the largest value is 99999.
bool AllDigits(const std::string& s) {
  if (s.empty()) return false;
  for (char c : s)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// /index.aspx?key=K&PageIndex=P -> search/<hex K>/<P>.htm, else search/none.htm
HttpTestServer::Reply ComicSearch(const HttpTestRequest& r) {
  std::string key, page = "1";
  size_t q = r.target.find('?');
  std::string query = q == std::string::npos ? std::string() : r.target.substr(q + 1);
  bool haveKey = false, havePage = false;
  // Walks the pairs between '&' signs. Names are compared in lower case, and the first key and
  // first PageIndex win even when their value is empty.
  for (size_t at = 0; at <= query.size();) {
    size_t amp = query.find('&', at);
    std::string pair = query.substr(at, amp == std::string::npos ? std::string::npos : amp - at);
    size_t eq = pair.find('=');
    std::string name = Lower(pair.substr(0, eq));
    std::string value = eq == std::string::npos ? std::string() : pair.substr(eq + 1);
    // Done before percent-decoding, so that an escaped "%2B" still ends up as a real plus sign.
    for (char& c : value)
      if (c == '+') c = ' ';
    // The key stays encoded because KeywordCandidates decodes it; decoding here as well would do
    // it twice.
    if (name == "key" && !haveKey) key = value, haveKey = true;
    if (name == "pageindex" && !havePage) page = PercentDecode(value), havePage = true;
    if (amp == std::string::npos) break;
    at = amp + 1;
  }
  if (!key.empty() && AllDigits(page) && page.size() < 6) {
    for (const std::string& hex : KeywordCandidates(key)) {
      // Passing the page through a number drops leading zeros: "key=%D6%D0&PageIndex=02" looks for
      // /search/d6d0/2.htm.
      std::string rel = "/search/" + hex + "/" + std::to_string(std::stoi(page)) + ".htm";
      if (FileExists(SampleSite::kComicSearch, rel)) return FileReply(SampleSite::kComicSearch, rel);
    }
  }
  return FileReply(SampleSite::kComicSearch, "/search/none.htm");
}

// /so/P/K/ -> so/P/<hex K>/index.html, else so/none.html
HttpTestServer::Reply AnimationSearch(const HttpTestRequest& r) {
  const std::string& path = r.path;
  std::vector<std::string> parts;
  // Splits on every slash and keeps empty parts, so "/so/2/%D6%D0/" gives "", "so", "2", "%D6%D0",
  // "". The closing slash is therefore required for a match.
  for (size_t at = 0; at <= path.size();) {
    size_t slash = path.find('/', at);
    parts.push_back(path.substr(at, slash == std::string::npos ? std::string::npos : slash - at));
    if (slash == std::string::npos) break;
    at = slash + 1;
  }
  // "", "so", page, keyword, ""
  if (parts.size() == 5 && parts[4].empty() && AllDigits(parts[2]) && parts[2].size() < 6 && !parts[3].empty()) {
    for (const std::string& hex : KeywordCandidates(parts[3])) {
      std::string rel = "/so/" + std::to_string(std::stoi(parts[2])) + "/" + hex + "/index.html";
      if (FileExists(SampleSite::kAnimation, rel)) return FileReply(SampleSite::kAnimation, rel);
    }
  }
  return FileReply(SampleSite::kAnimation, "/so/none.html");
}

std::string Escape(const std::string& s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '&': out += "&amp;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

// /player.php/partnerid/<id>/sid/<video>/v.swf: a small page standing in for the player.
HttpTestServer::Reply Player(const HttpTestRequest& r) {
  // Returns the path segment after /name/, as sent and without decoding: for "sid", "/sid/9/v.swf"
  // gives "9". A missing name gives an empty string, and a value with no slash after it runs to
  // the end of the path.
  auto field = [&](const std::string& name) {
    std::string key = "/" + name + "/";
    size_t at = r.path.find(key);
    if (at == std::string::npos) return std::string();
    at += key.size();
    return r.path.substr(at, r.path.find('/', at) - at);
  };
  std::string body =
      "<html>\n<head>\n<meta http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\">\n"
      "<title>player</title>\n</head>\n<body>\n<h1>player</h1>\n<p>partner " + Escape(field("partnerid")) +
      "</p>\n<p>video " + Escape(field("sid")) + "</p>\n</body>\n</html>\n";
  return HttpTestServer::Reply(200, kHtml, body);
}

std::string AnnouncementPage(const std::string& marker) {
  std::string body =
      "<html>\n<head>\n<meta http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\">\n"
      "<title>Fablewick</title>\n</head>\n<body>\n<h1>Fablewick</h1>\n";
  if (!marker.empty()) body += "<p class=\"release\">" + marker + "</p>\n";
  return body + "</body>\n</html>\n";
}

}  // namespace

const std::vector<int>& SampleSite::Ports() {
  static const std::vector<int> ports = {kComic, kComicSearch, kAnimation, kMirror, kImageHost, kPlayer, kForum};
  return ports;
}

SampleSite::SampleSite() : announcement_(AnnouncementPage("")) {}

// The announcement handler captures this object, so the servers' threads must be joined before the
// members go away.
SampleSite::~SampleSite() { Stop(); }

// Tries at least once, even with waitMs 0, then again every 200 ms while a port cannot be bound.
// With 500 and quick failures the tries fall near 0, 200, 400 and 600 ms. The unsigned subtraction
// stays right when the tick count wraps.
bool SampleSite::Start(int waitMs) {
  const DWORD begun = GetTickCount();
  while (!StartOnce()) {
    if (static_cast<int>(GetTickCount() - begun) >= waitMs) return false;
    Sleep(200);
  }
  return true;
}

bool SampleSite::StartOnce() {
  // Releases the ports of an earlier run first; otherwise this object's own servers would block
  // the new ones.
  Stop();
  for (int port : Ports()) {
    auto server = std::make_unique<HttpTestServer>();
    // Folder and routes are set before the server starts, so no early request can miss them.
    server->ServeFolder(Folder(port));
    if (port == kComicSearch) server->Route("*", "/index.aspx", ComicSearch);
    if (port == kAnimation) server->Route("*", "/so/*", AnimationSearch);
    if (port == kPlayer) server->Route("*", "/player.php/*", Player);
    if (port == kForum)
      server->Route("*", "/announce.htm", [this](const HttpTestRequest&) { return Announcement(); });
    // One port that cannot be bound undoes the whole set, so a caller never meets a half-started
    // site.
    if (!server->Start(port)) {
      Stop();
      return false;
    }
    servers_[port] = std::move(server);
  }
  return true;
}

void SampleSite::Stop() {
  for (auto& entry : servers_) entry.second->Stop();
  servers_.clear();
}

// Throws for a port that is not running. The reference ends with the next Stop or Start, since
// both destroy the servers.
HttpTestServer& SampleSite::Server(int port) { return *servers_.at(port); }

void SampleSite::SetAnnouncement(const std::string& body) {
  std::lock_guard<std::mutex> lock(mutex_);
  announcement_ = body;
}

// The marker is a fixed word plus the file's SHA-256 in hex, 9 + 64 = 73 characters. An unreadable
// file gives an empty marker and a page without the release paragraph.
std::string SampleSite::SetAnnouncementFor(const std::string& exePath) {
  std::string bytes, marker;
  if (ReadWhole(exePath, bytes)) marker = "Fablewick" + Sha256Hex(bytes);
  SetAnnouncement(AnnouncementPage(marker));
  return marker;
}

HttpTestServer::Reply SampleSite::Announcement() const {
  // The text is copied into the reply while the lock is held, so a later SetAnnouncement cannot
  // change a reply already being sent.
  std::lock_guard<std::mutex> lock(mutex_);
  return HttpTestServer::Reply(200, kHtml, announcement_);
}

std::string SampleSite::Folder(int port) {
  return testenv::SourceDir() + "/sample-site/www/" + std::to_string(port);
}

std::string SampleSite::Root(int port) { return "http://127.0.0.1:" + std::to_string(port); }

std::string SampleSite::File(int port, const std::string& path) {
  std::string rel = path;
  // The index name differs by port, so a path ending in a slash must be completed to match that
  // folder's files. A file that cannot be read comes back as an empty string.
  if (!rel.empty() && rel.back() == '/') rel += port == kAnimation ? "index.html" : "index.htm";
  std::string data;
  ReadWhole(Folder(port) + rel, data);
  return data;
}

// Hexes the bytes as given, with no conversion, so a keyword must already be in GBK to match the
// GBK form the search handlers try.
std::string SampleSite::KeywordHex(const std::string& keyword) { return Hex(keyword); }

std::string SampleSite::Sha256Hex(const std::string& bytes) {
  BCRYPT_ALG_HANDLE alg = nullptr;
  if (BCryptOpenAlgorithmProvider(&alg, BCRYPT_SHA256_ALGORITHM, nullptr, 0) != 0) return std::string();
  unsigned char digest[32] = {};
  BCRYPT_HASH_HANDLE hash = nullptr;
  // Each later step runs only if the ones before it succeeded. Both handles are released either
  // way, the hash before its provider, and a failure returns an empty string.
  bool ok = BCryptCreateHash(alg, &hash, nullptr, 0, nullptr, 0, 0) == 0;
  ok = ok && BCryptHashData(hash, reinterpret_cast<PUCHAR>(const_cast<char*>(bytes.data())),
                            static_cast<ULONG>(bytes.size()), 0) == 0;
  ok = ok && BCryptFinishHash(hash, digest, sizeof digest, 0) == 0;
  if (hash) BCryptDestroyHash(hash);
  BCryptCloseAlgorithmProvider(alg, 0);
  return ok ? Hex(std::string(reinterpret_cast<char*>(digest), sizeof digest)) : std::string();
}
