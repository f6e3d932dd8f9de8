// The sample site's search pages are files named by the keyword's GBK bytes in hex; a folder
// server cannot map a query to them, so these routes do (as sample-site/serve does).
#pragma once

#include <cctype>
#include <fstream>
#include <sstream>
#include <string>

#include "helpers/http_server.h"

namespace sample_site {

// Answers the search requests of two sample servers from files on disk. RouteSearches installs a
// handler on each; the handler takes keyword and page from the request target, KeyHex turns the
// keyword into a file name part, and FileOr reads that file or the site's "none" page. The
// handlers keep their own copy of the folder path, so the caller's string may go away.
inline std::string ReadFile(const std::string& path, bool* found = nullptr) {
  std::ifstream in(path, std::ios::binary);
  if (found) *found = static_cast<bool>(in);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Keyword bytes as sent (percent escapes undone), in lower-case hex.
inline std::string KeyHex(const std::string& raw) {
  // Escaped and raw bytes end up alike: %BA%A3 and the two bytes themselves both give "baa3". A
  // percent sign without two hex digits after it stays as it is, so "50%" gives "353025".
  std::string bytes;
  for (size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] == '%' && i + 2 < raw.size() && isxdigit(static_cast<unsigned char>(raw[i + 1])) &&
        isxdigit(static_cast<unsigned char>(raw[i + 2]))) {
      bytes += static_cast<char>(std::stoi(raw.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      bytes += raw[i];
    }
  }
  static const char* digits = "0123456789abcdef";
  std::string hex;
  // Unsigned, because a negative char shifted right would index in front of the digit table.
  for (unsigned char c : bytes) {
    hex += digits[c >> 4];
    hex += digits[c & 15];
  }
  return hex;
}

inline std::string QueryValue(const std::string& target, const std::string& name) {
  size_t q = target.find('?');
  if (q == std::string::npos) return "";
  // The added "&" lets the first parameter match like the others and keeps "key" from matching
  // inside "monkey=".
  std::string query = "&" + target.substr(q + 1);
  size_t at = query.find("&" + name + "=");
  if (at == std::string::npos) return "";
  at += name.size() + 2;
  size_t end = query.find('&', at);
  return query.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

inline HttpTestServer::Reply FileOr(const std::string& path, const std::string& fallback) {
  bool found = false;
  std::string body = ReadFile(path, &found);
  // The fallback also goes out with status 200, and its body is empty if that file cannot be read
  // either.
  if (!found) body = ReadFile(fallback);
  return HttpTestServer::Reply{200, "text/html", body};
}

inline void RouteSearches(HttpTestServer& comicSearch, HttpTestServer& animation, const std::string& www) {
  comicSearch.Route("GET", "/index.aspx", [www](const HttpTestRequest& r) {
    std::string key = KeyHex(QueryValue(r.target, "key"));
    std::string page = QueryValue(r.target, "PageIndex");
    return FileOr(www + "/18402/search/" + key + "/" + page + ".htm", www + "/18402/search/none.htm");
  });
  animation.Route("GET", "/so/*", [www](const HttpTestRequest& r) {
    // /so/<page>/<keyword>/
    std::string rest = r.target.substr(4);
    size_t slash = rest.find('/');
    std::string page = rest.substr(0, slash);
    std::string keyword = slash == std::string::npos ? "" : rest.substr(slash + 1);
    // For /so/2/abc/ the page is "2" and the rest is "abc/", whose closing slash must go before
    // the keyword is turned into hex.
    if (!keyword.empty() && keyword.back() == '/') keyword.pop_back();
    return FileOr(www + "/18403/so/" + page + "/" + KeyHex(keyword) + "/index.html", www + "/18403/so/none.html");
  });
}

}  // namespace sample_site
