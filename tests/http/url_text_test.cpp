// Address parts.
#include <gtest/gtest.h>

#include "app/http_request.h"

namespace {

struct UrlCase {
  const char* url;
  const char* host;
  const char* hostWithPort;
  int port;
  const char* path;
};

const UrlCase kUrlCases[] = {
    {"http://Host.Example:81/a/b?x=1", "host.example", "host.example:81", 81, "/a/b?x=1"},
    {"http://example.com", "example.com", "example.com", 80, "/"},
    {"http://example.com/", "example.com", "example.com", 80, "/"},
    {"http://Example.COM:8080", "example.com", "example.com:8080", 8080, "/"},
    {"http://127.0.0.1:18401/ComicABC/A/1.htm", "127.0.0.1", "127.0.0.1:18401", 18401, "/ComicABC/A/1.htm"},
    // No scheme prefix: the host runs from the first byte to the first "/".
    {"www.Site.cn/x/y.htm", "www.site.cn", "www.site.cn", 80, "/x/y.htm"},
    {"www.site.cn:90/x", "www.site.cn", "www.site.cn:90", 90, "/x"},
    {"www.site.cn", "www.site.cn", "www.site.cn", 80, "/"},
    // The prefix is matched case-sensitively: an upper-case one is not recognised.
    {"HTTP://h.cn/p", "http", "http:", 0, "//h.cn/p"},
    // A query straight after the host is no path.
    {"http://h.cn?q=/x", "h.cn?q=", "h.cn?q=", 80, "/x"},
    // Hosts that also occur inside the scheme prefix still give the real path.
    {"http://h/x/dm01/001.jpg", "h", "h", 80, "/x/dm01/001.jpg"},
    {"http://tp:81/a", "tp", "tp:81", 81, "/a"},
    // A port that is not a number reads as 0.
    {"http://h.cn:/a", "h.cn", "h.cn:", 0, "/a"},
    {"http://h.cn:x/a", "h.cn", "h.cn:x", 0, "/a"},
    // The path keeps GBK bytes and spaces as they are; only the request encodes them.
    {"http://s.cn/so/1/\xC1\xFA \xD6\xE9/", "s.cn", "s.cn", 80, "/so/1/\xC1\xFA \xD6\xE9/"},
};

TEST(UrlParts, Table) {
  for (const UrlCase& c : kUrlCases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(UrlHost(c.url), c.host);
    EXPECT_EQ(UrlHost(c.url, true), c.hostWithPort);
    EXPECT_EQ(UrlPort(c.url), c.port);
    EXPECT_EQ(UrlPath(c.url), c.path);
  }
}

TEST(UrlParts, HugePortIsNotUndefined) {
  EXPECT_EQ(UrlPort("http://h.cn:99999999999999/a"), 0);
  EXPECT_EQ(UrlPort("http://h.cn:70000/a"), 70000);
}

}  // namespace
