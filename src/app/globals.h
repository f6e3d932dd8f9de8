// The process-wide state, grouped by role. Every global starts zeroed (texts and byte
// arrays empty); the lists are built by InitGlobals before anything else runs and live until
// FreeGlobals. A writer stores its own copy and the old value goes with the assignment.
#pragma once

#include <windows.h>

#include <memory>
#include <mutex>
#include <vector>

#include "runtime/text/text.h"
#include "runtime/thread/thread.h"
#include "skin/skin_state.h"

// ---- BrowseState: where the current listing stands on the site ----
extern int g_sitePage;            // 1-based site page of the current letter listing
extern int g_itemCursor;          // 1-based position of the next item within the site page
extern Text g_letter;             // index letter of the current letter listing; empty until the first
extern Text g_comicKeyword;       // keyword of the current comic search
extern Text g_animationKeyword;   // keyword of the current animation search

// ---- TileLists: what the twelve cover tiles show, item n-1 belonging to tile n ----
extern TextList g_comicLinks;
extern TextList g_comicTitles;
extern TextList g_coverUrls;
extern TextList g_animationLinks;
extern TextList g_animationTitles;
extern LockHandle g_coverThreadLock;  // exists only while an animation reader lays out its tiles

// ---- PickedTitle: the title picked last, per mode ----
extern Text g_pickedComicTitle;
extern Text g_pickedComicPath;
extern Text g_pickedAnimationTitle;
extern Text g_pickedAnimationUrl;
extern Text g_playerCaption;

// ---- ComicDetailState: the comic pick dialog's state ----
extern ThreadHandle g_comicDetailThread;
extern Text g_comicId;
extern Text g_comicDetailPage;
extern TextList g_volumeLinks;

// ---- EpisodeListState: the animation pick dialog's state ----
extern TextList g_episodeLinks;
extern ThreadHandle g_episodeListThread;
extern Text g_episodeCoverUrl;

// ---- ReaderState: the open volume ----
extern Text g_volumeUrl;
extern Text g_volumeTitle;
extern Text g_volumeNumber;
extern TextList g_pageNames;
extern int g_currentPage;
extern int g_pageCount;
extern Text g_imageHostPrefix;

// Guards the lists that worker threads read or refill (tile lists, volume and episode
// lists) where an implementation shares them; never held across a toolkit call, which may
// wait for the UI thread.
extern std::mutex g_sharedListsMutex;

// ---- update check ----
extern int g_updateCheckPending;

// ---- the window skin's state (g_skinRecords, g_skinBackgroundColor, g_skinBackgroundPicture)
// lives with the skin, in skin/skin_state.h; InitGlobals and FreeGlobals create and free it ----

// ---- records of the hot-key registry (their type lives with it) ----
struct HotKeyRecord;
extern std::vector<std::shared_ptr<HotKeyRecord>> g_hotKeys;
extern int g_lastHotKeyId;
extern HWND g_hotKeyWindow;
extern LONG_PTR g_hotKeyPreviousProc;

// ---- the hot-titles and welcome panels' long-lived objects (second library instance) ----
class GdiplusBitmap;
class WindowSubclass;
class GDI_图形;
struct HotTitleCard;
extern std::unique_ptr<WindowSubclass> g_hotTitlesSubclass;
extern std::vector<std::unique_ptr<HotTitleCard>> g_hotTitleCards;  // exactly five once built
extern std::unique_ptr<GDI_图形> g_hotTitlesSurface;
extern std::unique_ptr<WindowSubclass> g_welcomeSubclass;
extern std::unique_ptr<GDI_图形> g_welcomeSurface;
extern std::unique_ptr<GdiplusBitmap> g_welcomeTextBitmap;

// Builds the ten empty lists, then the long-lived objects. Called once, first.
void InitGlobals();
// Releases the application's globals in their fixed order; accepts every field in its start
// state and a second call.
void FreeGlobals();

// Test seam: when set, InitGlobals and FreeGlobals report each step by name, in order
// ("g_comicLinks", ...), so the order can be checked.
using GlobalsStepObserver = void (*)(const char* step);
void SetGlobalsStepObserver(GlobalsStepObserver observer);
