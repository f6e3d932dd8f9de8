// Program start and exit: the steps in their order, the floating-point defaults, the lists
// InitGlobals builds, and an exit right after start that releases only empty state.
#include "app/program.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/globals.h"
#include "app/settings.h"
#include "app/windows/side_panel.h"
#include "app/windows/startup_window.h"
#include "helpers/gui.h"
#include "runtime/toolkit/toolkit.h"

namespace {

std::vector<std::string> g_steps;
void Record(const char* step) { g_steps.push_back(step); }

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
  SetProgramStepObserver(Record);

  // Something earlier left the x87 unit in double precision: start-up resets it.
  unsigned short doublePrecision = 0x027F;
  asm volatile("fldcw %0" : : "m"(doublePrecision));

  RunProgram(kTestFirstWindow);

  const std::vector<std::string> expected = {
      "fpu",        "InitGlobals", "RegisterExitRoutine", "hook1",          "hook2",
      "StartGdiplus(second)",      "hook3",               "StartGdiplus(first)", "hook4",
      "hook5",      "LoadWindow",  "created",             "RunMessageLoop", "tick",
      "destroying",
  };
  EXPECT_EQ(g_steps, expected);
  EXPECT_FALSE(tk::IsWindowLoaded(kTestFirstWindow)) << "the loop ended because the first window went";
  EXPECT_EQ(g_controlWordInCreated, 0x037F) << "round to nearest, all exceptions masked, extended precision";
  unsigned int mxcsr = 0;
  asm volatile("stmxcsr %0" : "=m"(mxcsr));
  EXPECT_EQ(mxcsr & 0xFFC0u, 0x1F80u);

  g_steps.clear();
  OnProgramExit();
  EXPECT_EQ(g_steps, (std::vector<std::string>{"FreeGlobals", "FreeLibraryErrorTexts"}));
}

TEST_F(ProgramTest, InitGlobalsBuildsTheTenListsInOrderThenTheObjects) {
  SetGlobalsStepObserver(Record);
  InitGlobals();
  const std::vector<std::string> expected = {
      "g_comicLinks", "g_comicTitles", "g_coverUrls", "g_animationLinks", "g_animationTitles",
      "g_skinRecords", "g_volumeLinks", "g_episodeLinks", "g_hotKeys", "g_pageNames",
      // then the long-lived objects
      "g_hotTitlesSubclass", "g_hotTitleCards", "g_hotTitlesSurface", "g_welcomeSubclass", "g_welcomeSurface",
      "g_welcomeTextBitmap",
  };
  EXPECT_EQ(g_steps, expected);
}

TEST_F(ProgramTest, FreeGlobalsReleasesEverythingInItsOrderAndAcceptsAnEmptyStart) {
  SetGlobalsStepObserver(Record);
  InitGlobals();
  g_steps.clear();
  FreeGlobals();  // the start state: empty texts and lists
  const std::vector<std::string> expected = {
      "g_letter",          "g_comicLinks",       "g_comicTitles",       "g_coverUrls",        "g_animationLinks",
      "g_animationTitles", "g_pickedComicTitle", "g_pickedComicPath",   "g_pickedAnimationTitle",
      "g_pickedAnimationUrl", "g_comicKeyword",  "g_animationKeyword",  "g_skinRecords",
      "g_skinBackgroundPicture", "g_comicId",    "g_comicDetailPage",   "g_volumeLinks",      "g_volumeUrl",
      "g_volumeTitle",     "g_volumeNumber",     "g_playerCaption",     "g_episodeLinks",     "g_hotKeys",
      "g_pageNames",       "g_imageHostPrefix",  "g_episodeCoverUrl",  "g_hotTitlesSubclass",
      "g_hotTitleCards",   "g_hotTitlesSurface", "g_welcomeSubclass",   "g_welcomeSurface",   "g_welcomeTextBitmap",
  };
  EXPECT_EQ(g_steps, expected);

  // What a session leaves behind goes; integers and handles stay for their owners.
  g_letter = "A";
  g_comicLinks = {"/comic/1/", "/comic/2/"};
  g_pageNames = {"001.jpg"};
  g_skinBackgroundPicture = Bytes(100, 7);
  g_imageHostPrefix = "http://img/";
  g_sitePage = 3;
  FreeGlobals();
  EXPECT_TRUE(g_letter.empty());
  EXPECT_TRUE(g_comicLinks.empty());
  EXPECT_TRUE(g_pageNames.empty());
  EXPECT_TRUE(g_skinBackgroundPicture.empty());
  EXPECT_TRUE(g_imageHostPrefix.empty());
  EXPECT_EQ(g_sitePage, 3);
  g_sitePage = 0;
  FreeGlobals();  // a second release finds nothing to do
}

void CALLBACK CloseStartupWindow(HWND, UINT, UINT_PTR id, DWORD) {
  KillTimer(nullptr, id);
  tk::DestroyWindow(StartupWindow::kId);
}

TEST_F(ProgramTest, ClosingRightAfterStartReleasesOnlyEmptyState) {
  // The real first window, closed as soon as the loop runs. Its sites point at a port
  // nobody serves, so nothing fills the lists whatever else runs on this machine.
  const std::string closed = "http://127.0.0.1:1";
  ComicSiteRoot = ComicSearchSiteRoot = AnimationSiteRoot = ComicMirrorRoot = closed;
  AnnouncementPage = closed + "/announce.htm";
  const UINT_PTR timer = SetTimer(nullptr, 0, 10, CloseStartupWindow);
  ASSERT_NE(timer, 0u);
  SetProgramStepObserver(Record);
  RunProgram(StartupWindow::kId);
  EXPECT_FALSE(tk::IsWindowLoaded(StartupWindow::kId));
  EXPECT_TRUE(g_comicLinks.empty());
  EXPECT_TRUE(g_letter.empty());
  OnProgramExit();
  EXPECT_EQ(g_steps.back(), "FreeLibraryErrorTexts");
  EXPECT_TRUE(g_pickedComicTitle.empty());
  EXPECT_TRUE(g_pageNames.empty());
}

}  // namespace
