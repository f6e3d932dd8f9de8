// Built-in addresses of the sites, fixed at build time. Tests may assign them in-process.
#pragma once
#include <string>

extern std::string ComicSiteRoot;
extern std::string ComicSearchSiteRoot;
extern std::string AnimationSiteRoot;
extern std::string ComicMirrorRoot;
extern std::string VideoPlayerRoot;
extern std::string VideoPartnerId;
extern std::string AnnouncementPage;
extern std::string ForumHomePage;
