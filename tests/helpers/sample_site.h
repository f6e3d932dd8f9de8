// The sample site (sample-site/www, see sample-site/README.md) served inside a test process
// on its fixed loopback ports, with the same answers as sample-site/serve:
//
//   SampleSite site;
//   ASSERT_TRUE(site.Start());                 // 18401 ... 18407 on 127.0.0.1
//   site.SetAnnouncementFor(exePath);          // /announce.htm carries "Fablewick" + SHA-256
//   ... the program's readers fetch from the built-in addresses ...
//   site.Server(SampleSite::kComic).Requests();   // what was asked for
//
// Besides the folders it answers the comic search (/index.aspx?key=K&PageIndex=P), the
// animation search (/so/P/K/), the video player page (/player.php/...) and /announce.htm.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "helpers/http_server.h"

class SampleSite {
 public:
  enum Port {
    kComic = 18401,
    kComicSearch = 18402,
    kAnimation = 18403,
    kMirror = 18404,
    kImageHost = 18405,
    kPlayer = 18406,
    kForum = 18407,
  };
  static const std::vector<int>& Ports();

  SampleSite();
  ~SampleSite();
  SampleSite(const SampleSite&) = delete;
  SampleSite& operator=(const SampleSite&) = delete;

  // Starts all seven servers. The ports are fixed, so another process (a test of another
  // build on this machine) may hold them for a while: Start retries until waitMs has passed,
  // then gives false with none left running.
  bool Start(int waitMs = 60000);
  void Stop();

  // The server of one port (to read its requests or add routes); only after Start.
  HttpTestServer& Server(int port);

  // The body of /announce.htm (GBK bytes). By default a page without the marker.
  void SetAnnouncement(const std::string& body);
  // A page carrying "Fablewick" + the SHA-256 (lower-case hex) of the file's bytes; when the
  // file cannot be read, the page carries no marker. Returns the marker ("" when none).
  std::string SetAnnouncementFor(const std::string& exePath);

  static std::string Folder(int port);    // SourceDir() + "/sample-site/www/<port>"
  static std::string Root(int port);      // "http://127.0.0.1:<port>"
  // A file of the site as bytes, e.g. File(kComic, "/ComicABC/A/1.htm"); empty when missing.
  static std::string File(int port, const std::string& path);
  // The file-name form of a search keyword: its GBK bytes in lower-case hex.
  static std::string KeywordHex(const std::string& keyword);
  // SHA-256 of bytes in lower-case hex (BCrypt; independent of the program's digest code).
  static std::string Sha256Hex(const std::string& bytes);

 private:
  bool StartOnce();
  HttpTestServer::Reply Announcement() const;

  std::map<int, std::unique_ptr<HttpTestServer>> servers_;
  mutable std::mutex mutex_;
  std::string announcement_;
};
