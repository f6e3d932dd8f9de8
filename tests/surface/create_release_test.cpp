// Creating and releasing surfaces: every kind of create, its fields, its result and the exact
// messages it appends; what Release gives back and what it leaves to the caller.
#include <functional>

#include "surface_fixture.h"

namespace surfacetest {
namespace {

const std::string kGetDc = "获取设备句柄失败（GetDC()结果为0）请检查提供的窗口句柄是否有误。";
const std::string kDeviceZero =
    "您提供的设备句柄为0(图形.创建_自设备句柄(此处您提供的是一个值为0的整数))请检查您获得设备句柄的方法";

struct Context {
  HWND window;
  HDC windowDc;  // the caller's own DC of the window, for the device creates
  HDC memoryDc;  // a DC of no window
};

struct CreateCase {
  const char* name;
  std::function<bool(GDI_图形&, const Context&)> create;
  bool ok;
  int width, height;              // buffer; -1: the screen's
  int windowWidth, windowHeight;  // window rectangle; -1: the screen's
  enum { kNone, kTestWindow, kGiven } handle;
  std::string message;
  bool callerDc;  // the DC is the caller's and must outlive Release
};

class CreateReleaseTest : public SurfaceTest {};

TEST_F(CreateReleaseTest, CreateMatrixFieldsResultAndMessages) {
  TestWindow window(40, 40, 300, 200);
  const int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
  const CreateCase cases[] = {
      {"window", [](GDI_图形& s, const Context& c) { return s.CreateFromWindowHandle(c.window); },
       true, 300, 200, 300, 200, CreateCase::kTestWindow, "", false},
      {"window sized",
       [](GDI_图形& s, const Context& c) { return s.CreateFromWindowHandleSized(c.window, 50, 40); },
       true, 50, 40, 300, 200, CreateCase::kTestWindow, "", false},
      // A zero size gives the stock 1 x 1 monochrome bitmap, which still makes a surface.
      {"window zero size",
       [](GDI_图形& s, const Context& c) { return s.CreateFromWindowHandleSized(c.window, 0, 0); },
       true, 0, 0, 300, 200, CreateCase::kTestWindow, "", false},
      {"screen", [](GDI_图形& s, const Context&) { return s.CreateFromWindowHandle(nullptr); }, true,
       -1, -1, -1, -1, CreateCase::kNone, "", false},
      // A window of the toolkit that is not loaded has no native handle: the screen.
      {"toolkit window not loaded",
       [](GDI_图形& s, const Context&) { return s.CreateFromWindow(tk::Ref{987654, 0}); }, true, -1,
       -1, -1, -1, CreateCase::kNone, "", false},
      {"toolkit window not loaded, sized",
       [](GDI_图形& s, const Context&) { return s.CreateFromWindowSized(tk::Ref{987654, 0}, 8, 6); },
       true, 8, 6, -1, -1, CreateCase::kNone, "", false},
      {"screen sized",
       [](GDI_图形& s, const Context&) { return s.CreateFromWindowHandleSized(nullptr, 30, 20); },
       true, 30, 20, -1, -1, CreateCase::kNone, "", false},
      {"no such window",
       [](GDI_图形& s, const Context&) {
         return s.CreateFromWindowHandle(reinterpret_cast<HWND>(static_cast<uintptr_t>(0x7FFF0)));
       },
       false, 0, 0, 0, 0, CreateCase::kGiven, kGetDc, false},
      {"device", [](GDI_图形& s, const Context& c) { return s.创建_自设备句柄(c.windowDc); }, true,
       300, 200, 300, 200, CreateCase::kTestWindow, "", true},
      {"device sized",
       [](GDI_图形& s, const Context& c) { return s.CreateFromDeviceHandleSized(c.windowDc, 20, 10); },
       true, 20, 10, 300, 200, CreateCase::kTestWindow, "", true},
      {"device of no window",
       [](GDI_图形& s, const Context& c) { return s.创建_自设备句柄(c.memoryDc); }, true, 0, 0, 0, 0,
       CreateCase::kNone, "", true},
      {"device 0", [](GDI_图形& s, const Context&) { return s.创建_自设备句柄(nullptr); }, false, 0,
       0, 0, 0, CreateCase::kNone, kDeviceZero, false},
      {"device 0 sized",
       [](GDI_图形& s, const Context&) { return s.CreateFromDeviceHandleSized(nullptr, 10, 10); },
       false, 0, 0, 0, 0, CreateCase::kNone, kDeviceZero, false},
  };
  for (const CreateCase& c : cases) {
    SCOPED_TRACE(c.name);
    Errors() = "earlier;";
    Context context{window.Handle(), GetDC(window.Handle()), CreateCompatibleDC(nullptr)};
    {
      GDI_图形 surface(Lib());
      EXPECT_EQ(c.create(surface, context), c.ok);
      EXPECT_EQ(Errors(), "earlier;" + c.message);
      EXPECT_EQ(surface.GetWidth(), c.width < 0 ? sw : c.width);
      EXPECT_EQ(surface.GetHeight(), c.height < 0 ? sh : c.height);
      EXPECT_EQ(surface.GetWindowWidth(), c.windowWidth < 0 ? sw : c.windowWidth);
      EXPECT_EQ(surface.GetWindowHeight(), c.windowHeight < 0 ? sh : c.windowHeight);
      HWND expectedHandle = c.handle == CreateCase::kTestWindow ? window.Handle()
                            : c.handle == CreateCase::kGiven ? reinterpret_cast<HWND>(static_cast<uintptr_t>(0x7FFF0))
                                                              : nullptr;
      EXPECT_EQ(surface.GetWindowHandle(), expectedHandle);
      if (c.ok) {
        EXPECT_NE(surface.GetDeviceHandle(), nullptr);
        HDC memory = surface.GetMemoryDeviceHandle();
        ASSERT_NE(memory, nullptr);
        EXPECT_NE(surface.GetNativeGraphics(), nullptr);
        EXPECT_EQ(surface.GetNativeObject(), surface.GetNativeGraphics());
        EXPECT_EQ(GetBkMode(memory), TRANSPARENT);
        EXPECT_EQ(GetObjectType(GetCurrentObject(memory, OBJ_BITMAP)), static_cast<DWORD>(OBJ_BITMAP));

        Lib().g_lastGdiplusStatus = 77;
        EXPECT_TRUE(surface.Release());
        EXPECT_EQ(Lib().g_lastGdiplusStatus, 0);
        EXPECT_EQ(GetObjectType(memory), 0u) << "memory DC given back";
        EXPECT_EQ(surface.GetNativeGraphics(), nullptr);
        EXPECT_EQ(surface.GetNativeObject(), nullptr);
        EXPECT_EQ(surface.GetMemoryDeviceHandle(), nullptr);
        EXPECT_EQ(surface.GetDeviceHandle(), nullptr);
        // The sizes stay readable after a release.
        EXPECT_EQ(surface.GetWidth(), c.width < 0 ? sw : c.width);
        EXPECT_EQ(surface.GetWindowWidth(), c.windowWidth < 0 ? sw : c.windowWidth);
        // A second release gives nothing back twice and writes no status.
        Lib().g_lastGdiplusStatus = 77;
        EXPECT_FALSE(surface.Release());
        EXPECT_EQ(Lib().g_lastGdiplusStatus, 77);
      }
    }  // the destructor releases once more
    if (c.callerDc) {
      // The caller's DC still works and is the caller's to give back.
      EXPECT_NE(GetObjectType(c.name == std::string("device of no window") ? context.memoryDc : context.windowDc), 0u);
    }
    EXPECT_EQ(ReleaseDC(window.Handle(), context.windowDc), 1);
    EXPECT_TRUE(DeleteDC(context.memoryDc));
    EXPECT_EQ(Errors(), "earlier;" + c.message) << "release appends nothing";
  }
}

TEST_F(CreateReleaseTest, FailedCreatesAppendTheirMessagesInTurn) {
  GDI_图形 surface(Lib());
  EXPECT_FALSE(surface.创建_自设备句柄(nullptr));
  EXPECT_FALSE(surface.CreateFromDeviceHandleSized(nullptr, 5, 5));
  EXPECT_EQ(Errors(), kDeviceZero + kDeviceZero);
  EXPECT_FALSE(surface.CreateFromWindowHandle(reinterpret_cast<HWND>(static_cast<uintptr_t>(0x7FFF0))));
  EXPECT_EQ(Errors(), kDeviceZero + kDeviceZero + kGetDc);
}

TEST_F(CreateReleaseTest, ReleaseOfAnEmptySurfaceIsFalseAndWritesNoStatus) {
  GDI_图形 surface(Lib());
  Lib().g_lastGdiplusStatus = 77;
  EXPECT_FALSE(surface.Release());
  EXPECT_FALSE(surface.Release());
  EXPECT_EQ(Lib().g_lastGdiplusStatus, 77);
  EXPECT_EQ(surface.GetNativeGraphics(), nullptr);
  EXPECT_EQ(Errors(), "");
}

TEST_F(CreateReleaseTest, ReportsToItsOwnInstance) {
  GDI_图形 first(FirstGraphicsLibrary()), second(SecondGraphicsLibrary());
  EXPECT_FALSE(second.创建_自设备句柄(nullptr));
  EXPECT_EQ(SecondGraphicsLibrary().g_graphicsErrorText, kDeviceZero);
  EXPECT_EQ(FirstGraphicsLibrary().g_graphicsErrorText, "");
  EXPECT_FALSE(first.创建_自设备句柄(nullptr));
  EXPECT_EQ(FirstGraphicsLibrary().g_graphicsErrorText, kDeviceZero);
}

TEST_F(CreateReleaseTest, CreatingAgainGivesBackTheEarlierBuffer) {
  TestWindow window(40, 40, 120, 80);
  GDI_图形 surface(Lib());
  ASSERT_TRUE(surface.CreateFromWindowHandle(window.Handle()));
  HDC firstMemory = surface.GetMemoryDeviceHandle();
  HBITMAP firstBitmap = static_cast<HBITMAP>(GetCurrentObject(firstMemory, OBJ_BITMAP));
  ASSERT_TRUE(surface.CreateFromWindowHandleSized(window.Handle(), 10, 10));
  HDC secondMemory = surface.GetMemoryDeviceHandle();
  // Each earlier handle is gone, or the platform gave its number out again for the new one,
  // which it does only once the earlier object is deleted.
  HGDIOBJ secondBitmap = GetCurrentObject(secondMemory, OBJ_BITMAP);
  EXPECT_TRUE(secondMemory == firstMemory || GetObjectType(firstMemory) == 0) << "earlier memory DC kept";
  EXPECT_TRUE(secondBitmap == firstBitmap || GetObjectType(firstBitmap) == 0) << "earlier buffer bitmap kept";
  EXPECT_EQ(surface.GetWidth(), 10);
  // The graphics is the new one, drawing into the new buffer.
  EXPECT_TRUE(surface.Clear(0xFF00FF00u));
  EXPECT_EQ(GetPixel(secondMemory, 9, 9), RGB(0, 255, 0));
  EXPECT_TRUE(surface.Release());
}

TEST_F(CreateReleaseTest, CopyHoldsNoHandlesOfItsSource) {
  TestWindow window(40, 40, 120, 80);
  GDI_图形 surface(Lib());
  ASSERT_TRUE(surface.CreateFromWindowHandleSized(window.Handle(), 30, 20));
  surface.OffsetOrigin(3, 4);
  auto copy = surface.Copy();
  EXPECT_EQ(copy->GetWidth(), 30);
  EXPECT_EQ(copy->GetWindowWidth(), 120);
  EXPECT_EQ(copy->GetWindowHandle(), window.Handle());
  EXPECT_EQ(copy->GetMemoryDeviceHandle(), nullptr);
  EXPECT_FALSE(copy->Release());
  copy.reset();
  // The source still draws after its copy is gone.
  EXPECT_NE(GetObjectType(surface.GetMemoryDeviceHandle()), 0u);
  EXPECT_TRUE(surface.Release());
}

}  // namespace
}  // namespace surfacetest
