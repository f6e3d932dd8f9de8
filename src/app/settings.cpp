/*
 * Gives each address its storage, filled from a build-time macro during static initialisation, so
 * another file's static initialiser must not count on finding it set.
 */
#include "app/settings.h"
#include "settings_values.h"

std::string ComicSiteRoot = FABLEWICK_COMIC_SITE_ROOT;
std::string ComicSearchSiteRoot = FABLEWICK_COMIC_SEARCH_SITE_ROOT;
std::string AnimationSiteRoot = FABLEWICK_ANIMATION_SITE_ROOT;
std::string ComicMirrorRoot = FABLEWICK_COMIC_MIRROR_ROOT;
std::string VideoPlayerRoot = FABLEWICK_VIDEO_PLAYER_ROOT;
std::string VideoPartnerId = FABLEWICK_VIDEO_PARTNER_ID;
std::string AnnouncementPage = FABLEWICK_ANNOUNCEMENT_PAGE;
std::string ForumHomePage = FABLEWICK_FORUM_HOME_PAGE;
