// Program start and exit: the steps in their order, the floating-point defaults, what
// InitGlobals builds and FreeGlobals releases (seen on the globals themselves), and an exit
// right after start.
#include "app/program.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/globals.h"
#include "app/hot_keys.h"
#include "app/hot_titles.h"
#include "app/settings.h"
#include "app/windows/side_panel.h"
#include "app/windows/startup_window.h"
#include "graphics/objects/gdiplus_bitmap.h"
#include "graphics/objects/graphics_library.h"
#include "graphics/surface/gdi_surface.h"
#include "helpers/gui.h"
#include "helpers/http_server.h"
#include "helpers/sample_site.h"
#include "runtime/toolkit/toolkit.h"
#include "skin/skin.h"
#include "web/window_subclass.h"

namespace {

std::vector<std::string> g_steps;
void Record(const char* step) { g_steps.push_back(step); }
unsigned short X87ControlWord();
// The start-up's own steps, each with what the steps before it have done to the state.
void RecordStartStep(const char* step) {
  std::string seen = step;
  if (seen == "InitGlobals" && X87ControlWord() == 0x037F) seen += " (fpu reset)";
  if (seen == "RegisterExitRoutine" && g_hotTitleCards.size() == 5 && g_welcomeTextBitmap)
    seen += " (globals built)";
  g_steps.push_back(seen);
}

// What a build or a release did, seen on the globals rather than on the step names: each
// probe tells whether its global has reached its new state. At every reported step (and once
// more at the end) the probes that got there since the last look are noted, joined with "+"
// when several did at once, so a step that changes another global than its own, or two at
// once, shows in the sequence.
struct Probe {
  std::string global;
  std::function<bool()> reached;
};

class ChangeLog {
 public:
  explicit ChangeLog(std::vector<Probe> probes) : probes_(std::move(probes)), seen_(probes_.size(), false) {
    current_ = this;
    for (size_t i = 0; i < probes_.size(); ++i)
      if (probes_[i].reached()) changes_.push_back("already " + probes_[i].global);
  }
  ~ChangeLog() { current_ = nullptr; }
  static void OnStep(const char*) {
    if (current_) current_->Look();
  }
  void Look() {
    std::string now;
    for (size_t i = 0; i < probes_.size(); ++i) {
      if (seen_[i] || !probes_[i].reached()) continue;
      seen_[i] = true;
      now += (now.empty() ? "" : "+") + probes_[i].global;
    }
    if (!now.empty()) changes_.push_back(now);
  }
  const std::vector<std::string>& Changes() {
    Look();
    return changes_;
  }
  // The probes' globals in the order they were given: the expected sequence of changes.
  std::vector<std::string> Order() const {
    std::vector<std::string> names;
    for (const Probe& p : probes_) names.push_back(p.global);
    return names;
  }

 private:
  static ChangeLog* current_;
  std::vector<Probe> probes_;
  std::vector<bool> seen_;
  std::vector<std::string> changes_;
};
ChangeLog* ChangeLog::current_ = nullptr;

template <typename Container>
Probe Emptied(const char* name, const Container& global) {
  return {name, [&global] { return global.empty(); }};
}
template <typename Object>
Probe Destroyed(const char* name, const std::unique_ptr<Object>& global) {
  return {name, [&global] { return global == nullptr; }};
}
template <typename Object>
Probe Built(const char* name, const std::unique_ptr<Object>& global) {
  return {name, [&global] { return global != nullptr; }};
}
#define EMPTIED(global) Emptied(#global, global)
#define DESTROYED(global) Destroyed(#global, global)
#define BUILT(global) Built(#global, global)

// The list globals that hold texts.
const std::vector<TextList*> kTextLists = {
    &g_comicLinks, &g_comicTitles, &g_coverUrls, &g_animationLinks,
    &g_animationTitles, &g_volumeLinks, &g_episodeLinks, &g_pageNames,
};

// A surface holding a memory device context of its own, as a painted panel's does.
HDC GiveSurfaceAMemoryDc(GDI_图形& surface) {
  HDC screen = GetDC(nullptr);
  bool created = surface.CreateFromDeviceHandleSized(screen, 8, 8);
  ReleaseDC(nullptr, screen);
  return created ? surface.GetMemoryDeviceHandle() : nullptr;
}

constexpr int kTestFirstWindow = 950;
unsigned short g_controlWordInCreated = 0;

unsigned short X87ControlWord() {
  unsigned short cw = 0;
  asm volatile("fnstcw %0" : "=m"(cw));
  return cw;
}

void FirstCreated(int) {
  Record("created");
  g_controlWordInCreated = X87ControlWord();
  tk::SetProperty(tk::Ref{kTestFirstWindow, 1}, tk::kCaption, 10);
}
void FirstTick(int) {
  Record("tick");
  tk::SetProperty(tk::Ref{kTestFirstWindow, 1}, tk::kCaption, 0);
  tk::DestroyWindow(kTestFirstWindow);
}
void FirstDestroying(int) { Record("destroying"); }

const tk::WindowDef& FirstWindow() {
  static const tk::WindowDef def{
      .id = kTestFirstWindow,
      .name = "first",
      .width = 200,
      .height = 100,
      .visible = true,
      .caption = "首窗",
      .events = {{tk::kEventCreated, FirstCreated}, {tk::kEventDestroying, FirstDestroying}},
      .controls = {{.id = 1, .name = "timer", .kind = tk::Kind::Timer, .events = {{tk::kEventTick, FirstTick}}}},
  };
  return def;
}

class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_steps.clear();
    tk::RegisterWindow(FirstWindow());
    for (int i = 0; i < 5; ++i) saved_[i] = g_moduleStartupHooks[i];
  }
  void TearDown() override {
    for (int i = 0; i < 5; ++i) g_moduleStartupHooks[i] = saved_[i];
    SetProgramStepObserver(nullptr);
    SetGlobalsStepObserver(nullptr);
    for (int id : {kTestFirstWindow, SidePanel::kId, StartupWindow::kId})
      if (tk::IsWindowLoaded(id)) tk::DestroyWindow(id);
  }
  ModuleStartupHook saved_[5] = {};
};

TEST_F(ProgramTest, StartRunsItsStepsInOrderAndEndsWithTheFirstWindow) {
  // GDI+ of the second library instance starts before the first's.
  ASSERT_EQ(g_moduleStartupHooks[0], nullptr);
  ASSERT_NE(g_moduleStartupHooks[1], nullptr);
  ASSERT_NE(g_moduleStartupHooks[2], nullptr);
  ASSERT_EQ(g_moduleStartupHooks[3], nullptr);
  ASSERT_EQ(g_moduleStartupHooks[4], nullptr);
  g_moduleStartupHooks[1] = [] { Record("StartGdiplus(second)"); };
  g_moduleStartupHooks[2] = [] { Record("StartGdiplus(first)"); };
  SetProgramStepObserver(RecordStartStep);
  FreeGlobals();  // so the build shows

  // Something earlier left the x87 unit in double precision: start-up resets it.
  unsigned short doublePrecision = 0x027F;
  asm volatile("fldcw %0" : : "m"(doublePrecision));

  RunProgram(kTestFirstWindow);

  const std::vector<std::string> expected = {
      "fpu",   "InitGlobals (fpu reset)", "RegisterExitRoutine (globals built)", "hook1", "hook2",
      "StartGdiplus(second)",            "hook3", "StartGdiplus(first)", "hook4", "hook5",
      "LoadWindow", "created",           "RunMessageLoop", "tick", "destroying",
  };
  EXPECT_EQ(g_steps, expected);
  EXPECT_FALSE(tk::IsWindowLoaded(kTestFirstWindow)) << "the loop ended because the first window went";
  EXPECT_EQ(g_controlWordInCreated, 0x037F) << "round to nearest, all exceptions masked, extended precision";
  unsigned int mxcsr = 0;
  asm volatile("stmxcsr %0" : "=m"(mxcsr));
  EXPECT_EQ(mxcsr & 0xFFC0u, 0x1F80u);

  // Exit: the globals go first, then both instances' error texts.
  g_letter = "B";
  FirstGraphicsLibrary().g_graphicsErrorText = "first failed";
  SecondGraphicsLibrary().g_graphicsErrorText = "second failed";
  SetProgramStepObserver(ChangeLog::OnStep);
  {
    ChangeLog log({EMPTIED(g_letter), Emptied("first error text", FirstGraphicsLibrary().g_graphicsErrorText),
                   Emptied("second error text", SecondGraphicsLibrary().g_graphicsErrorText)});
    OnProgramExit();
    EXPECT_EQ(log.Changes(), (std::vector<std::string>{"g_letter", "first error text+second error text"}));
  }
}

TEST_F(ProgramTest, InitGlobalsBuildsTheTenListsInOrderThenTheObjects) {
  // No objects and lists left over: each step's work shows as its object built or its list
  // emptied.
  FreeGlobals();
  for (TextList* list : kTextLists) *list = {"left over"};
  g_skinRecords = {std::make_shared<SkinRecord>()};
  g_hotKeys = {std::make_shared<HotKeyRecord>()};
  ASSERT_TRUE(g_hotTitleCards.empty());

  SetGlobalsStepObserver(ChangeLog::OnStep);
  // The ten lists in their order, then the long-lived objects.
  ChangeLog log({
      EMPTIED(g_comicLinks), EMPTIED(g_comicTitles), EMPTIED(g_coverUrls), EMPTIED(g_animationLinks),
      EMPTIED(g_animationTitles), EMPTIED(g_skinRecords), EMPTIED(g_volumeLinks), EMPTIED(g_episodeLinks),
      EMPTIED(g_hotKeys), EMPTIED(g_pageNames),
      BUILT(g_hotTitlesSubclass), {"g_hotTitleCards", [] { return g_hotTitleCards.size() == 5; }},
      BUILT(g_hotTitlesSurface), BUILT(g_welcomeSubclass), BUILT(g_welcomeSurface), BUILT(g_welcomeTextBitmap),
  });
  InitGlobals();
  EXPECT_EQ(log.Changes(), log.Order());
}

TEST_F(ProgramTest, FreeGlobalsReleasesEverythingInItsOrderAndAcceptsAnEmptyStart) {
  InitGlobals();
  FreeGlobals();  // the start state: empty texts and lists, never-used objects
  InitGlobals();

  // What a session leaves behind, every field holding something.
  for (Text* text : {&g_letter, &g_pickedComicTitle, &g_pickedComicPath, &g_pickedAnimationTitle,
                     &g_pickedAnimationUrl, &g_comicKeyword, &g_animationKeyword, &g_comicId, &g_comicDetailPage,
                     &g_volumeUrl, &g_volumeTitle, &g_volumeNumber, &g_playerCaption, &g_imageHostPrefix,
                     &g_episodeCoverUrl})
    *text = "kept";
  for (TextList* list : kTextLists) *list = {"/comic/1/", "/comic/2/"};
  g_skinBackgroundPicture = Bytes(100, 7);
  auto skin = std::make_shared<SkinRecord>();
  HDC skinDc = GiveSurfaceAMemoryDc(skin->surface);
  g_skinRecords = {skin};
  std::weak_ptr<SkinRecord> skinLeft = skin;
  skin.reset();
  auto key = std::make_shared<HotKeyRecord>();
  g_hotKeys = {key};
  std::weak_ptr<HotKeyRecord> keyLeft = key;
  key.reset();
  HDC hotTitlesDc = GiveSurfaceAMemoryDc(*g_hotTitlesSurface);
  HDC welcomeDc = GiveSurfaceAMemoryDc(*g_welcomeSurface);
  for (HDC dc : {skinDc, hotTitlesDc, welcomeDc}) ASSERT_EQ(GetObjectType(dc), static_cast<DWORD>(OBJ_MEMDC));
  // Integers and handles belong to others.
  g_sitePage = 3;
  g_updateCheckPending = 1;
  HANDLE thread = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  g_comicDetailThread = thread;

  SetGlobalsStepObserver(ChangeLog::OnStep);
  {
    // In the order of the release.
    ChangeLog log({
        EMPTIED(g_letter), EMPTIED(g_comicLinks), EMPTIED(g_comicTitles), EMPTIED(g_coverUrls),
        EMPTIED(g_animationLinks), EMPTIED(g_animationTitles),
        EMPTIED(g_pickedComicTitle), EMPTIED(g_pickedComicPath), EMPTIED(g_pickedAnimationTitle),
        EMPTIED(g_pickedAnimationUrl), EMPTIED(g_comicKeyword), EMPTIED(g_animationKeyword),
        {"g_skinRecords", [&] { return g_skinRecords.empty() && skinLeft.expired(); }},
        EMPTIED(g_skinBackgroundPicture), EMPTIED(g_comicId), EMPTIED(g_comicDetailPage),
        EMPTIED(g_volumeLinks),
        EMPTIED(g_volumeUrl), EMPTIED(g_volumeTitle), EMPTIED(g_volumeNumber), EMPTIED(g_playerCaption),
        EMPTIED(g_episodeLinks),
        {"g_hotKeys", [&] { return g_hotKeys.empty() && keyLeft.expired(); }},
        EMPTIED(g_pageNames),
        EMPTIED(g_imageHostPrefix), EMPTIED(g_episodeCoverUrl),
        DESTROYED(g_hotTitlesSubclass),
        EMPTIED(g_hotTitleCards),
        {"g_hotTitlesSurface", [&] { return !g_hotTitlesSurface && GetObjectType(hotTitlesDc) == 0; }},
        DESTROYED(g_welcomeSubclass),
        {"g_welcomeSurface", [&] { return !g_welcomeSurface && GetObjectType(welcomeDc) == 0; }},
        DESTROYED(g_welcomeTextBitmap),
    });
    FreeGlobals();
    EXPECT_EQ(log.Changes(), log.Order());
  }
  // The skin record went with what it owned.
  EXPECT_EQ(GetObjectType(skinDc), 0u);
  EXPECT_EQ(g_sitePage, 3);
  EXPECT_EQ(g_updateCheckPending, 1);
  EXPECT_EQ(g_comicDetailThread, thread);
  DWORD flags = 0;
  EXPECT_TRUE(GetHandleInformation(thread, &flags)) << "the worker's handle is the worker's to close";
  g_comicDetailThread = nullptr;
  CloseHandle(thread);
  g_sitePage = 0;
  g_updateCheckPending = 0;
  FreeGlobals();  // a second release finds nothing to do
}

// Closes the start-up window once the message loop runs (not from inside a fetch that the
// created handlers make while they deliver events).
void CALLBACK CloseStartupWindow(HWND, UINT, UINT_PTR id, DWORD) {
  if (g_steps.empty() || g_steps.back() != "RunMessageLoop") return;
  KillTimer(nullptr, id);
  tk::DestroyWindow(StartupWindow::kId);
}

TEST_F(ProgramTest, ClosingRightAfterStartReleasesWhatTheStartFilled) {
  // The real first window, closed as soon as the loop runs. With its sites at a port nobody
  // serves nothing fills the lists; with the comic site served, the side panel fills the tiles
  // from the day's updates before the loop starts, and the exit must release them.
  HttpTestServer comicSite;
  comicSite.ServeFolder(SampleSite::Folder(SampleSite::kComic));
  ASSERT_TRUE(comicSite.Start(0));
  const std::string closed = "http://127.0.0.1:1";
  for (bool served : {false, true}) {
    SCOPED_TRACE(served ? "comic site served" : "nothing served");
    ComicSearchSiteRoot = AnimationSiteRoot = ComicMirrorRoot = closed;
    ComicSiteRoot = served ? comicSite.Url("") : closed;
    AnnouncementPage = closed + "/announce.htm";
    g_steps.clear();
    const UINT_PTR timer = SetTimer(nullptr, 0, 10, CloseStartupWindow);
    ASSERT_NE(timer, 0u);
    SetProgramStepObserver(Record);
    tk::StartAnew();  // the first round left the program
    RunProgram(StartupWindow::kId);
    SetProgramStepObserver(nullptr);
    EXPECT_FALSE(tk::IsWindowLoaded(StartupWindow::kId));
    EXPECT_EQ(g_comicLinks.size(), served ? 12u : 0u);
    EXPECT_EQ(g_comicTitles.size(), served ? 12u : 0u);
    EXPECT_TRUE(g_letter.empty());
    EXPECT_TRUE(g_pickedComicTitle.empty());
    OnProgramExit();
    EXPECT_TRUE(g_comicLinks.empty());
    EXPECT_TRUE(g_comicTitles.empty());
    EXPECT_TRUE(g_pageNames.empty());
    EXPECT_TRUE(g_skinRecords.empty());
    EXPECT_EQ(g_hotTitlesSurface, nullptr);
    if (tk::IsWindowLoaded(SidePanel::kId)) tk::DestroyWindow(SidePanel::kId);
  }
}

}  // namespace
