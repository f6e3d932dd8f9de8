// WindowSubclass on real windows: what the subclassed window's procedure receives, what is
// forwarded to the previous procedure, the paint record, the regions and the failure texts.
#include "web/window_subclass.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/objects/graphics_library.h"
#include "graphics/surface/gdi_surface.h"
#include "helpers/gui.h"

namespace {

// ---- a plain window whose own procedure logs what reaches it ---------------------------

std::vector<UINT> g_original;  // messages that reached the window's first procedure
std::vector<UINT> g_ours;      // messages that reached the procedure we put in front
WindowSubclass* g_subclass = nullptr;
LRESULT g_forwardedResult = 0;

LRESULT CALLBACK OriginalProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message >= WM_USER) {
    g_original.push_back(message);
    return static_cast<LRESULT>(wParam + lParam);  // shows the values arrived unchanged
  }
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

// What the paint handler saw: the record after BeginPaint and what EndPaint received.
PaintInfo g_afterBegin;
bool g_endResult = false;
int g_paints = 0;

LRESULT CALLBACK OurProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message >= WM_USER) g_ours.push_back(message);
  if (message == WM_PAINT && g_subclass) {
    g_subclass->BeginPaint(hwnd);
    g_afterBegin = g_subclass->paintInfo;
    g_endResult = g_subclass->EndPaint(hwnd);
    ++g_paints;
    return 0;
  }
  if (message == WM_USER + 7) return 4242;  // handled here, not forwarded
  return g_forwardedResult = g_subclass ? g_subclass->CallPreviousProc(hwnd, message, wParam, lParam) : 0;
}

class WindowSubclassTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static bool registered = false;
    if (!registered) {
      WNDCLASSA wc{};
      wc.lpfnWndProc = OriginalProc;
      wc.hInstance = GetModuleHandleA(nullptr);
      wc.lpszClassName = "FablewickSubclassTest";
      wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
      ASSERT_NE(RegisterClassA(&wc), 0);
      registered = true;
    }
    hwnd_ = CreateWindowExA(0, "FablewickSubclassTest", "subclass", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100,
                            300, 200, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    ASSERT_TRUE(hwnd_);
    testgui::PumpPending();
    g_original.clear();
    g_ours.clear();
    g_paints = 0;
    g_subclass = &subclass_;
    SecondGraphicsLibrary().g_graphicsErrorText = "earlier";
  }
  void TearDown() override {
    g_subclass = nullptr;
    if (IsWindow(hwnd_)) DestroyWindow(hwnd_);
    SecondGraphicsLibrary().g_graphicsErrorText.clear();
  }
  Text& ErrorText() { return SecondGraphicsLibrary().g_graphicsErrorText; }

  HWND hwnd_ = nullptr;
  WindowSubclass subclass_;
};

TEST_F(WindowSubclassTest, StartsDetachedWithAZeroedPaintRecord) {
  WindowSubclass fresh;
  EXPECT_EQ(fresh.window, nullptr);
  EXPECT_EQ(fresh.subclassed, 0);
  EXPECT_EQ(fresh.previousWindowProc, 0);
  EXPECT_EQ(fresh.paintInfo.hdc, nullptr);
  EXPECT_EQ(fresh.paintInfo.paintRect.right, 0);
  EXPECT_EQ(fresh.paintInfo.reserved, Bytes(32, 0));
}

TEST_F(WindowSubclassTest, AttachPutsTheProcedureInFrontAndForwardsTheRest) {
  const LONG_PTR first = GetWindowLongPtrA(hwnd_, GWLP_WNDPROC);
  EXPECT_EQ(subclass_.Attach(hwnd_, OurProc), hwnd_);
  EXPECT_EQ(subclass_.window, hwnd_);
  EXPECT_EQ(subclass_.subclassed, 1);
  EXPECT_EQ(subclass_.previousWindowProc, first);
  EXPECT_EQ(GetWindowLongPtrA(hwnd_, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(OurProc));
  EXPECT_EQ(ErrorText(), "earlier");  // success leaves the text alone

  // Forwarded: our procedure sees it first, the first procedure answers with the values.
  EXPECT_EQ(SendMessageA(hwnd_, WM_USER + 1, 40, 2), 42);
  // Handled in front: the first procedure never sees it.
  EXPECT_EQ(SendMessageA(hwnd_, WM_USER + 7, 0, 0), 4242);
  EXPECT_EQ(g_ours, (std::vector<UINT>{WM_USER + 1, WM_USER + 7}));
  EXPECT_EQ(g_original, (std::vector<UINT>{WM_USER + 1}));
}

TEST_F(WindowSubclassTest, AttachWithoutProcedureStoresTheWindowOnly) {
  const LONG_PTR first = GetWindowLongPtrA(hwnd_, GWLP_WNDPROC);
  subclass_.previousWindowProc = 1234;  // left as it was
  EXPECT_EQ(subclass_.Attach(hwnd_), hwnd_);
  EXPECT_EQ(subclass_.window, hwnd_);
  EXPECT_EQ(subclass_.subclassed, 0);
  EXPECT_EQ(subclass_.previousWindowProc, 1234);
  EXPECT_EQ(GetWindowLongPtrA(hwnd_, GWLP_WNDPROC), first);

  EXPECT_EQ(subclass_.CallPreviousProc(hwnd_, WM_USER + 1, 1, 2), 0);
  EXPECT_TRUE(g_original.empty());  // the message is not passed on
  EXPECT_EQ(ErrorText(), kNoWindowProcedure);
}

TEST_F(WindowSubclassTest, AttachToSomethingThatIsNoWindowFails) {
  HWND bogus = reinterpret_cast<HWND>(static_cast<uintptr_t>(0x7ff0));
  ASSERT_FALSE(IsWindow(bogus));
  EXPECT_EQ(subclass_.Attach(bogus, OurProc), nullptr);
  EXPECT_EQ(ErrorText(), kSetWindowLongFailed);  // replaced, not appended
  EXPECT_EQ(subclass_.subclassed, 1);             // still counts as subclassed
  EXPECT_EQ(subclass_.previousWindowProc, 0);
  // A later forward calls no procedure and answers 0 without fault.
  SecondGraphicsLibrary().g_graphicsErrorText = "x";
  EXPECT_EQ(subclass_.CallPreviousProc(hwnd_, WM_USER + 1, 1, 2), 0);
  EXPECT_TRUE(g_original.empty());
  EXPECT_EQ(ErrorText(), "x");
}

TEST_F(WindowSubclassTest, DetachRestoresTheFirstProcedure) {
  const LONG_PTR first = GetWindowLongPtrA(hwnd_, GWLP_WNDPROC);
  ASSERT_EQ(subclass_.Attach(hwnd_, OurProc), hwnd_);
  EXPECT_EQ(subclass_.Detach(), reinterpret_cast<LONG_PTR>(OurProc));
  EXPECT_EQ(GetWindowLongPtrA(hwnd_, GWLP_WNDPROC), first);
  EXPECT_EQ(subclass_.window, nullptr);
  EXPECT_EQ(subclass_.subclassed, 1);  // kept
  EXPECT_EQ(subclass_.previousWindowProc, first);
  EXPECT_EQ(SendMessageA(hwnd_, WM_USER + 7, 3, 4), 7);  // the first procedure answers now
  EXPECT_TRUE(g_ours.empty());
}

TEST_F(WindowSubclassTest, DetachWithoutProcedureLeavesTheWindowAlone) {
  // The object once subclassed another window; attached now without a procedure, its stored
  // previous procedure belongs elsewhere and must not be installed here.
  subclass_.previousWindowProc = reinterpret_cast<LONG_PTR>(DefWindowProcA);
  const LONG_PTR first = GetWindowLongPtrA(hwnd_, GWLP_WNDPROC);
  subclass_.Attach(hwnd_);
  EXPECT_EQ(subclass_.Detach(), 0);
  EXPECT_EQ(GetWindowLongPtrA(hwnd_, GWLP_WNDPROC), first);
  EXPECT_EQ(subclass_.window, nullptr);
}

TEST_F(WindowSubclassTest, PaintRecordCarriesWhatBeginPaintFilledToEndPaint) {
  ASSERT_EQ(subclass_.Attach(hwnd_, OurProc), hwnd_);
  testgui::PumpPending();
  g_paints = 0;
  RECT dirty{10, 20, 60, 70};
  InvalidateRect(hwnd_, &dirty, FALSE);
  ASSERT_TRUE(testgui::PumpUntil([] { return g_paints > 0; }));
  EXPECT_NE(g_afterBegin.hdc, nullptr);
  EXPECT_LE(g_afterBegin.paintRect.left, 10);
  EXPECT_LE(g_afterBegin.paintRect.top, 20);
  EXPECT_GE(g_afterBegin.paintRect.right, 60);
  EXPECT_GE(g_afterBegin.paintRect.bottom, 70);
  EXPECT_TRUE(g_endResult);
  // EndPaint got the same record back: the device context is unchanged after it.
  EXPECT_EQ(subclass_.paintInfo.hdc, g_afterBegin.hdc);
  EXPECT_EQ(subclass_.paintInfo.paintRect.right, g_afterBegin.paintRect.right);
  // The paint validated the window: nothing is left to paint.
  RECT left{};
  EXPECT_FALSE(GetUpdateRect(hwnd_, &left, FALSE));
}

TEST_F(WindowSubclassTest, CopyHasItsOwnPaintRecord) {
  subclass_.Attach(hwnd_);
  subclass_.paintInfo.reserved[3] = 9;
  auto copy = subclass_.Copy();
  EXPECT_EQ(copy->window, hwnd_);
  EXPECT_EQ(copy->paintInfo.reserved[3], 9);
  copy->paintInfo.reserved[3] = 1;
  copy->paintInfo.paintRect.left = 5;
  EXPECT_EQ(subclass_.paintInfo.reserved[3], 9);
  EXPECT_EQ(subclass_.paintInfo.paintRect.left, 0);
}

// ---- regions ---------------------------------------------------------------------------

RECT RegionBox(HWND hwnd) {
  HRGN probe = CreateRectRgn(0, 0, 0, 0);
  RECT box{};
  if (GetWindowRgn(hwnd, probe) != ERROR) GetRgnBox(probe, &box);
  DeleteObject(probe);
  return box;
}

TEST_F(WindowSubclassTest, EllipticRegionIsBoundedByItsRectangle) {
  subclass_.Attach(hwnd_);
  ASSERT_TRUE(subclass_.SetEllipticRegion(10, 20, 100, 50));
  RECT box = RegionBox(hwnd_);
  EXPECT_EQ(box.left, 10);
  EXPECT_EQ(box.top, 20);
  // GDI leaves the right and bottom edges out of an elliptic region.
  EXPECT_NEAR(box.right, 110, 1);
  EXPECT_NEAR(box.bottom, 70, 1);
  HRGN probe = CreateRectRgn(0, 0, 0, 0);
  GetWindowRgn(hwnd_, probe);
  EXPECT_TRUE(PtInRegion(probe, 60, 45));
  EXPECT_FALSE(PtInRegion(probe, 12, 22));  // a corner of the box lies outside the ellipse
  DeleteObject(probe);
  EXPECT_EQ(ErrorText(), "earlier");
}

TEST_F(WindowSubclassTest, RoundRectRegionCoversItsRectangle) {
  subclass_.Attach(hwnd_);
  ASSERT_TRUE(subclass_.SetRoundRectRegion(0, 0, 200, 100, 20, 20, false));
  RECT box = RegionBox(hwnd_);
  EXPECT_EQ(box.left, 0);
  EXPECT_EQ(box.top, 0);
  EXPECT_NEAR(box.right, 200, 1);
  EXPECT_NEAR(box.bottom, 100, 1);
}

// A region object of the test's own: it gives its handle and lets go of it when told the
// window took it.
class TestRegion : public GdiRegionSource {
 public:
  explicit TestRegion(HRGN region) : region_(region) {}
  ~TestRegion() {
    if (region_) DeleteObject(region_);
  }
  HRGN GetRegionHandle() override { return region_; }
  HRGN Disown() {
    HRGN r = region_;
    region_ = nullptr;
    return r;
  }

 private:
  HRGN region_;
};

TEST_F(WindowSubclassTest, SetRegionHandsTheRegionToTheWindow) {
  subclass_.Attach(hwnd_);
  TestRegion region(CreateRectRgn(5, 6, 50, 60));
  ASSERT_TRUE(subclass_.SetRegion(region));
  region.Disown();  // the window owns it now (Wine even deletes the handle once it took a copy)
  RECT box = RegionBox(hwnd_);
  EXPECT_EQ(box.left, 5);
  EXPECT_EQ(box.top, 6);
  EXPECT_EQ(box.right, 50);
  EXPECT_EQ(box.bottom, 60);
}

TEST_F(WindowSubclassTest, FailedRegionOperationsPileUpTheirMessages) {
  // Detached: the stored window is 0, so SetWindowRgn refuses.
  subclass_.Attach(hwnd_);
  subclass_.Detach();
  EXPECT_FALSE(subclass_.SetEllipticRegion(10, 20, 100, 50));
  EXPECT_FALSE(subclass_.SetRoundRectRegion(0, 0, 10, 10, 3, 3, true));
  TestRegion region(CreateRectRgn(0, 0, 5, 5));
  EXPECT_FALSE(subclass_.SetRegion(region));
  EXPECT_EQ(ErrorText(), std::string("earlier") + kSetWindowRgnFailed + kSetWindowRgnFailed + kSetWindowRgnFailed);
  // The window kept no region and the caller's region is still the caller's.
  EXPECT_EQ(GetObjectType(region.GetRegionHandle()), static_cast<DWORD>(OBJ_REGION));
  HRGN probe = CreateRectRgn(0, 0, 0, 0);
  EXPECT_EQ(GetWindowRgn(hwnd_, probe), ERROR);
  DeleteObject(probe);
}

TEST_F(WindowSubclassTest, AttachAndForwardReplaceTheErrorText) {
  // Region failures append; the next Attach failure starts the text afresh.
  subclass_.SetEllipticRegion(0, 0, 5, 5);
  EXPECT_EQ(ErrorText(), std::string("earlier") + kSetWindowRgnFailed);
  WindowSubclass other;
  other.Attach(reinterpret_cast<HWND>(static_cast<uintptr_t>(0x7ff4)), OurProc);
  EXPECT_EQ(ErrorText(), kSetWindowLongFailed);
  WindowSubclass plain;
  plain.CallPreviousProc(hwnd_, WM_USER, 0, 0);
  EXPECT_EQ(ErrorText(), kNoWindowProcedure);
}

}  // namespace

namespace {

TEST(RegionEdge, HoldsTheFarEdgeToThe32BitRange) {
  struct Case {
    int32_t origin, extent, edge;
  };
  const Case cases[] = {
      {10, 100, 110},
      {-50, 20, -30},
      {INT32_MAX - 10, 10, INT32_MAX},
      {INT32_MAX - 10, 100, INT32_MAX},
      {INT32_MAX, INT32_MAX, INT32_MAX},
      {INT32_MIN + 5, -10, INT32_MIN},
      {INT32_MIN, INT32_MIN, INT32_MIN},
      {INT32_MAX, INT32_MIN, -1},
  };
  for (const Case& c : cases) EXPECT_EQ(RegionEdge(c.origin, c.extent), c.edge) << c.origin << " + " << c.extent;
}

}  // namespace

TEST_F(WindowSubclassTest, ARegionFarOutNeverWrapsRoundOverTheWindow) {
  subclass_.Attach(hwnd_);
  // x + width passes the 32-bit range: wrapped, the box would reach from far left to far
  // right and cover the whole window.
  for (bool elliptic : {true, false}) {
    SCOPED_TRACE(elliptic);
    if (elliptic) {
      subclass_.SetEllipticRegion(INT32_MAX - 100, 0, 1000, 100);
    } else {
      subclass_.SetRoundRectRegion(INT32_MAX - 100, 0, 1000, 100, 10, 10);
    }
    HRGN probe = CreateRectRgn(0, 0, 0, 0);
    int kind = GetWindowRgn(hwnd_, probe);
    if (kind != ERROR) EXPECT_FALSE(PtInRegion(probe, 50, 50));
    DeleteObject(probe);
  }
}
