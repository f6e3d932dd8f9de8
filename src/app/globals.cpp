/*
 * Defines the process-wide variables and builds and releases them in a fixed order. InitGlobals
 * empties the lists and then creates the objects of the hot-titles and welcome panels; FreeGlobals
 * empties the texts and lists and then destroys those objects. Each step reports its name to an
 * optional observer just before it runs. The panel headers are included because a unique_ptr needs
 * the complete type to destroy its object.
 */
#include "app/globals.h"

#include "app/hot_titles.h"
#include "graphics/objects/gdiplus_bitmap.h"
#include "graphics/surface/gdi_surface.h"
#include "skin/skin.h"
#include "web/window_subclass.h"

// Both positions count from 1 once a listing runs, so 0 lies outside their working range.
int g_sitePage = 0;
int g_itemCursor = 0;
Text g_letter;
Text g_comicKeyword;
Text g_animationKeyword;

TextList g_comicLinks;
TextList g_comicTitles;
TextList g_coverUrls;
TextList g_animationLinks;
TextList g_animationTitles;
LockHandle g_coverThreadLock = nullptr;

Text g_pickedComicTitle;
Text g_pickedComicPath;
Text g_pickedAnimationTitle;
Text g_pickedAnimationUrl;
Text g_playerCaption;

ThreadHandle g_comicDetailThread = nullptr;
Text g_comicId;
Text g_comicDetailPage;
TextList g_volumeLinks;

TextList g_episodeLinks;
ThreadHandle g_episodeListThread = nullptr;
Text g_episodeCoverUrl;

Text g_volumeUrl;
Text g_volumeTitle;
Text g_volumeNumber;
TextList g_pageNames;
int g_currentPage = 0;
int g_pageCount = 0;
Text g_imageHostPrefix;

std::mutex g_sharedListsMutex;

int g_updateCheckPending = 0;

std::vector<std::shared_ptr<HotKeyRecord>> g_hotKeys;
// Zero means no key is registered: the next registration gets id 1, and id 1 is the one that
// subclasses the window.
int g_lastHotKeyId = 0;
HWND g_hotKeyWindow = nullptr;
LONG_PTR g_hotKeyPreviousProc = 0;
std::unique_ptr<WindowSubclass> g_hotTitlesSubclass;
std::vector<std::unique_ptr<HotTitleCard>> g_hotTitleCards;
std::unique_ptr<GDI_图形> g_hotTitlesSurface;
std::unique_ptr<WindowSubclass> g_welcomeSubclass;
std::unique_ptr<GDI_图形> g_welcomeSurface;
std::unique_ptr<GdiplusBitmap> g_welcomeTextBitmap;

namespace {

GlobalsStepObserver g_stepObserver = nullptr;

void Step(const char* name) {
  // The call comes before the step's work, so an observer that sees a name knows the earlier steps
  // are done.
  if (g_stepObserver) g_stepObserver(name);
}

// A list global always holds a list: releasing it leaves a fresh empty one.
template <typename List>
void FreeList(List& list, const char* name) {
  Step(name);
  // The swap hands the old storage to a temporary that frees it at once; clear() may keep the
  // capacity.
  List().swap(list);
}

void FreeText(Text& text, const char* name) {
  Step(name);
  Text().swap(text);
}

}  // namespace

void SetGlobalsStepObserver(GlobalsStepObserver observer) { g_stepObserver = observer; }

void InitGlobals() {
  // The ten lists, in their fixed order.
  FreeList(g_comicLinks, "g_comicLinks");
  FreeList(g_comicTitles, "g_comicTitles");
  FreeList(g_coverUrls, "g_coverUrls");
  FreeList(g_animationLinks, "g_animationLinks");
  FreeList(g_animationTitles, "g_animationTitles");
  // The skin records are the sixth of the ten lists; they live with the skin, so its own function
  // builds them.
  Step("g_skinRecords");
  InitSkinRecords();
  FreeList(g_volumeLinks, "g_volumeLinks");
  FreeList(g_episodeLinks, "g_episodeLinks");
  FreeList(g_hotKeys, "g_hotKeys");
  FreeList(g_pageNames, "g_pageNames");
  // The long-lived objects of the hot-titles and welcome panels.
  Step("g_hotTitlesSubclass");
  g_hotTitlesSubclass = std::make_unique<WindowSubclass>();
  Step("g_hotTitleCards");
  g_hotTitleCards.clear();
  // PanelReady in hot_titles.cpp demands exactly five cards. Each is a separate heap object, so
  // its address stays the same while the vector grows.
  for (int n = 0; n < 5; ++n) g_hotTitleCards.push_back(std::make_unique<HotTitleCard>());
  Step("g_hotTitlesSurface");
  g_hotTitlesSurface = std::make_unique<GDI_图形>(SecondGraphicsLibrary());
  Step("g_welcomeSubclass");
  g_welcomeSubclass = std::make_unique<WindowSubclass>();
  Step("g_welcomeSurface");
  g_welcomeSurface = std::make_unique<GDI_图形>(SecondGraphicsLibrary());
  Step("g_welcomeTextBitmap");
  g_welcomeTextBitmap = std::make_unique<GdiplusBitmap>(SecondGraphicsLibrary());
}

// For the variables defined here, swapping an empty value or resetting a null pointer changes
// nothing, so the steps can be repeated.
void FreeGlobals() {
  FreeText(g_letter, "g_letter");
  FreeList(g_comicLinks, "g_comicLinks");
  FreeList(g_comicTitles, "g_comicTitles");
  FreeList(g_coverUrls, "g_coverUrls");
  FreeList(g_animationLinks, "g_animationLinks");
  FreeList(g_animationTitles, "g_animationTitles");
  FreeText(g_pickedComicTitle, "g_pickedComicTitle");
  FreeText(g_pickedComicPath, "g_pickedComicPath");
  FreeText(g_pickedAnimationTitle, "g_pickedAnimationTitle");
  FreeText(g_pickedAnimationUrl, "g_pickedAnimationUrl");
  FreeText(g_comicKeyword, "g_comicKeyword");
  FreeText(g_animationKeyword, "g_animationKeyword");
  Step("g_skinRecords");
  FreeSkinRecords();
  Step("g_skinBackgroundPicture");
  FreeSkinBackgroundPicture();
  FreeText(g_comicId, "g_comicId");
  FreeText(g_comicDetailPage, "g_comicDetailPage");
  FreeList(g_volumeLinks, "g_volumeLinks");
  FreeText(g_volumeUrl, "g_volumeUrl");
  FreeText(g_volumeTitle, "g_volumeTitle");
  FreeText(g_volumeNumber, "g_volumeNumber");
  FreeText(g_playerCaption, "g_playerCaption");
  FreeList(g_episodeLinks, "g_episodeLinks");
  // This frees only the records. UnregisterAllHotKeys walks the same list to release the keys from
  // Windows, so it has to run before this step.
  FreeList(g_hotKeys, "g_hotKeys");
  FreeList(g_pageNames, "g_pageNames");
  FreeText(g_imageHostPrefix, "g_imageHostPrefix");
  FreeText(g_episodeCoverUrl, "g_episodeCoverUrl");
  // Integers, the lock and thread handles are not touched: their owners release them.
  Step("g_hotTitlesSubclass");
  // With this pointer null, PanelReady is false, so the panel's handlers return before they reach
  // the cards and the surface released next.
  g_hotTitlesSubclass.reset();
  Step("g_hotTitleCards");
  g_hotTitleCards.clear();
  Step("g_hotTitlesSurface");
  g_hotTitlesSurface.reset();
  Step("g_welcomeSubclass");
  g_welcomeSubclass.reset();
  Step("g_welcomeSurface");
  g_welcomeSurface.reset();
  Step("g_welcomeTextBitmap");
  g_welcomeTextBitmap.reset();
}
