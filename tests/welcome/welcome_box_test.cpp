// The welcome box: loaded modally over an owner, skinned, its panel subclassed and painted
// with the logo and three glow-text lines on the frame's background; OK closes it.
#include <gtest/gtest.h>

#include <functional>

#include "app/globals.h"
#include "app/settings.h"
#include "app/welcome_panel.h"
#include "app/windows/welcome_box.h"
#include "assets/assets.h"
#include "graphics/objects/graphics_library.h"
#include "helpers/gui.h"
#include "helpers/test_env.h"
#include "skin/skin.h"
#include "web/window_subclass.h"

namespace {

constexpr int kOwner = 311;

const tk::WindowDef& OwnerDef() {
  static const tk::WindowDef def{.id = kOwner, .name = "owner", .width = 500, .height = 300, .visible = true,
                                 .caption = "owner"};
  return def;
}

// Runs inside the modal load: the check the test asked for, once the box is up.
std::function<void()> g_insideModal;
bool g_ranInside = false;

void CALLBACK InsideModal(HWND, UINT, UINT_PTR id, DWORD) {
  if (!tk::IsWindowLoaded(WelcomeBox::kId)) return;  // not up yet: the next tick
  KillTimer(nullptr, id);
  g_ranInside = true;
  if (g_insideModal) g_insideModal();
  // Whatever the check did, close the box so the modal load returns.
  if (tk::IsWindowLoaded(WelcomeBox::kId))
    SendMessageW(tk::NativeHandle(WelcomeBox::At(WelcomeBox::按钮1)), BM_CLICK, 0, 0);
}

class WelcomeBoxTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    StartGdiplus(SecondGraphicsLibrary());
    StartGdiplus(FirstGraphicsLibrary());
    InitGlobals();
    SetSkinBackgroundPicture(StartupBackgroundPicture());
    tk::RegisterWindow(WelcomeBox::Definition());
    tk::RegisterWindow(OwnerDef());
  }
  void SetUp() override {
    ASSERT_TRUE(tk::LoadWindow(kOwner));
    g_ranInside = false;
  }
  void TearDown() override {
    g_insideModal = nullptr;
    if (tk::IsWindowLoaded(WelcomeBox::kId)) tk::DestroyWindow(WelcomeBox::kId);
    tk::DestroyWindow(kOwner);
    testgui::PumpPending();
  }
  // Opens the box modally and runs check inside; returns when the box has closed.
  void OpenWith(std::function<void()> check) {
    g_insideModal = std::move(check);
    SetTimer(nullptr, 0, 20, InsideModal);
    tk::LoadWindow(WelcomeBox::kId, kOwner, true);
    ASSERT_TRUE(g_ranInside);
  }
  static HWND Panel() { return tk::NativeHandle(WelcomeBox::At(WelcomeBox::图片框1)); }
};

TEST_F(WelcomeBoxTest, OpensSkinnedWithItsCaptionAndClosesWithOk) {
  HWND box = nullptr;
  OpenWith([&] {
    box = tk::NativeHandle(WelcomeBox::kWindow);
    EXPECT_EQ(tk::GetProperty(WelcomeBox::kWindow, tk::kCaption).text, "欢迎使用-Fablewick V2.5  BY-Tavor");
    auto record = SkinRecordAt(FindSkinRecord(box));
    ASSERT_TRUE(record);
    EXPECT_EQ(std::vector<int32_t>(record->visibleButtons), std::vector<int32_t>{0});
    EXPECT_TRUE(record->gloss);
    EXPECT_FALSE(record->resizable);
    EXPECT_EQ(record->icon, Bytes(1, 0));
    // The owner takes no input while the box is up.
    EXPECT_FALSE(IsWindowEnabled(tk::NativeHandle(tk::Ref{kOwner, 0})));
  });
  EXPECT_FALSE(tk::IsWindowLoaded(WelcomeBox::kId));
  EXPECT_FALSE(IsWindow(box));
  EXPECT_EQ(FindSkinRecord(box), 0);
  EXPECT_TRUE(IsWindowEnabled(tk::NativeHandle(tk::Ref{kOwner, 0})));
}

TEST_F(WelcomeBoxTest, PanelFillsTheFrameBelowTheCaptionAndKeepsItsButton) {
  OpenWith([] {
    const tk::Ref panel = WelcomeBox::At(WelcomeBox::图片框1);
    EXPECT_EQ(tk::GetProperty(panel, tk::kLeft).AsInt(), 3);
    EXPECT_EQ(tk::GetProperty(panel, tk::kTop).AsInt(), 30);
    EXPECT_EQ(tk::GetProperty(panel, tk::kWidth).AsInt(), 450);
    EXPECT_EQ(tk::GetProperty(panel, tk::kHeight).AsInt(), 103);
    RECT button{}, panelRect{};
    GetWindowRect(tk::NativeHandle(WelcomeBox::At(WelcomeBox::按钮1)), &button);
    GetWindowRect(Panel(), &panelRect);
    EXPECT_EQ(button.left - panelRect.left, 352);
    EXPECT_EQ(button.top - panelRect.top, 72);
  });
}

TEST_F(WelcomeBoxTest, EachOpeningAttachesTheSubclassToItsNewPanel) {
  HWND first = nullptr, second = nullptr;
  OpenWith([&] {
    first = Panel();
    EXPECT_EQ(g_welcomeSubclass->window, first);
    EXPECT_EQ(g_welcomeSubclass->subclassed, 1);
    EXPECT_EQ(GetWindowLongPtrA(first, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(WelcomePanelWindowProc));
  });
  OpenWith([&] {
    second = Panel();
    EXPECT_EQ(g_welcomeSubclass->window, second);
    EXPECT_EQ(GetWindowLongPtrA(second, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(WelcomePanelWindowProc));
    // Messages the panel does not paint reach its previous procedure.
    EXPECT_NE(SendMessageA(second, WM_GETDLGCODE, 0, 0) + 1, 0);
  });
  EXPECT_NE(first, nullptr);
  EXPECT_FALSE(IsWindow(first));
}

TEST_F(WelcomeBoxTest, FirstPaintsAlreadyShowTheFrameUnderThePanel) {
  OpenWith([] {
    HWND box = tk::NativeHandle(WelcomeBox::kWindow);
    testgui::PumpUntil([&] { return GetSkinnedWindowDC(box) != nullptr && !GetUpdateRect(Panel(), nullptr, FALSE); });
    HDC panelDC = GetDC(Panel());
    EXPECT_EQ(GetPixel(panelDC, 300, 8), GetPixel(GetSkinnedWindowDC(box), 303, 38));
    ReleaseDC(Panel(), panelDC);
  });
}

TEST_F(WelcomeBoxTest, PanelShowsTheFrameBackgroundTheLogoAndTheTextLines) {
  OpenWith([] {
    HWND box = tk::NativeHandle(WelcomeBox::kWindow);
    SetForegroundWindow(box);
    // The frame first, then the panel, which copies its background from the frame.
    RedrawWindow(box, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    RedrawWindow(Panel(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    testgui::PumpPending();
    HDC frame = GetSkinnedWindowDC(box);
    ASSERT_TRUE(frame);
    HDC panelDC = GetDC(Panel());
    // Background: where nothing is drawn, the panel matches the frame beneath it.
    const int bx = 300, by = 8;
    EXPECT_EQ(GetPixel(panelDC, bx, by), GetPixel(frame, 3 + bx, 30 + by));
    // The logo at (10, 26), 30 x 30: its orange ground.
    int orange = 0;
    for (int y = 26; y < 56; ++y)
      for (int x = 10; x < 40; ++x) {
        const COLORREF p = GetPixel(panelDC, x, y);
        orange += GetRValue(p) > 190 && GetBValue(p) < 120;
      }
    EXPECT_GT(orange, 100);
    // Each text line leaves white strokes in its band.
    struct Band {
      int left, top, right, bottom;
    } bands[] = {{45, 30, 440, 46}, {45, 50, 100, 66}, {100, 75, 350, 91}};
    for (const Band& b : bands) {
      int white = 0;
      for (int y = b.top; y < b.bottom; ++y)
        for (int x = b.left; x < b.right; ++x) {
          const COLORREF p = GetPixel(panelDC, x, y);
          white += GetRValue(p) > 200 && GetGValue(p) > 200 && GetBValue(p) > 200;
        }
      EXPECT_GT(white, 10) << "band at y " << b.top;
    }
    ReleaseDC(Panel(), panelDC);
    testgui::SaveWindowPng(box, testenv::ScreenshotDir() + "/welcome_box.png");
  });
}

}  // namespace
