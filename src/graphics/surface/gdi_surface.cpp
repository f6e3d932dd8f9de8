// GDI_图形: the object, its creates, getters and release.
#include "graphics/surface/gdi_surface.h"

#include "graphics/objects/gdiplus_flat.h"
#include "graphics/objects/gdiplus_image.h"

namespace {
const char kGetDcFailed[] = "获取设备句柄失败（GetDC()结果为0）请检查提供的窗口句柄是否有误。";
const char kMemoryDcFailed[] = "创建内存设备句柄失败（CreateCompatibleDC()结果为0）";
const char kBitmapFailed[] = "创建设备位图失败（CreateCompatibleBitmap()结果为0）";
const char kSelectBitmapFailed[] = "选入位图到内存设备失败（SelectObject()结果为0）";
const char kDeviceZero[] =
    "您提供的设备句柄为0(图形.创建_自设备句柄(此处您提供的是一个值为0的整数))请检查您获得设备句柄的方法";
}  // namespace

GDI_图形::GDI_图形(GraphicsLibrary& library) : GdiplusObject(library) {}

GDI_图形::~GDI_图形() { Release(); }

std::unique_ptr<GDI_图形> GDI_图形::Copy() const {
  auto copy = std::make_unique<GDI_图形>(Library());
  copy->windowHandle_ = windowHandle_;
  copy->windowRect_ = windowRect_;
  copy->bufferWidth_ = bufferWidth_;
  copy->bufferHeight_ = bufferHeight_;
  copy->originX_ = originX_;
  copy->originY_ = originY_;
  return copy;
}

void GDI_图形::Fail(const char* message) { Library().g_graphicsErrorText += message; }

// A surface without a graphics answers InvalidParameter without calling GDI+ (some flat-API
// functions crash on a null graphics).
bool GDI_图形::FailGdiplus(int status) {
  Store(status);
  return false;
}

void GDI_图形::OnNativeObjectSet(void* value) { graphics_ = value; }

void* GDI_图形::GetNativeGraphics() const { return graphics_; }
int32_t GDI_图形::GetWidth() const { return bufferWidth_; }
int32_t GDI_图形::GetHeight() const { return bufferHeight_; }
int32_t GDI_图形::GetWindowWidth() const { return windowRect_.right - windowRect_.left; }
int32_t GDI_图形::GetWindowHeight() const { return windowRect_.bottom - windowRect_.top; }
HWND GDI_图形::GetWindowHandle() const { return windowHandle_; }
HDC GDI_图形::GetDeviceHandle() const { return Win(); }
HDC GDI_图形::GetMemoryDeviceHandle() const { return Mem(); }

bool GDI_图形::CreateFromWindowHandle(HWND window) { return CreateWindowSurface(window, std::nullopt); }

bool GDI_图形::CreateFromWindowHandleSized(HWND window, int32_t width, int32_t height) {
  return CreateWindowSurface(window, std::make_pair(width, height));
}

bool GDI_图形::CreateFromDeviceHandleSized(HDC dc, int32_t width, int32_t height) {
  return CreateDeviceSurface(dc, std::make_pair(width, height));
}

bool GDI_图形::创建_自设备句柄(HDC dc) { return CreateDeviceSurface(dc, std::nullopt); }

bool GDI_图形::CreateWindowSurface(HWND window, std::optional<std::pair<int32_t, int32_t>> size) {
  // A surface created again without a release first gives back what it held.
  DropHeld();
  windowHandle_ = window;
  windowDC_ = GetDC(window);
  if (!windowDC_) {
    Fail(kGetDcFailed);
    return false;
  }
  held_.windowDC = true;
  held_.windowDCOwned = true;
  memoryDC_ = CreateCompatibleDC(windowDC_);
  if (!memoryDC_) {
    Fail(kMemoryDcFailed);
    return false;
  }
  held_.memoryDC = true;
  GetWindowRect(window, &windowRect_);
  if (!size) {
    bufferWidth_ = windowRect_.right - windowRect_.left;
    bufferHeight_ = windowRect_.bottom - windowRect_.top;
  }
  if (!window) {
    windowRect_.right = GetSystemMetrics(SM_CXSCREEN);
    windowRect_.bottom = GetSystemMetrics(SM_CYSCREEN);
    if (!size) {
      bufferWidth_ = windowRect_.right;
      bufferHeight_ = windowRect_.bottom;
    }
  }
  if (size) {
    bufferWidth_ = size->first;
    bufferHeight_ = size->second;
  }
  return FinishCreate();
}

bool GDI_图形::CreateDeviceSurface(HDC dc, std::optional<std::pair<int32_t, int32_t>> size) {
  DropHeld();
  windowDC_ = dc;
  windowHandle_ = WindowFromDC(dc);
  if (!dc) {
    Fail(kDeviceZero);
    return false;
  }
  // The caller's device context stays the caller's: Release never gives it back.
  held_.windowDC = true;
  held_.windowDCOwned = false;
  memoryDC_ = CreateCompatibleDC(windowDC_);
  if (!memoryDC_) {
    Fail(kMemoryDcFailed);
    return false;
  }
  held_.memoryDC = true;
  GetWindowRect(windowHandle_, &windowRect_);
  if (size) {
    bufferWidth_ = size->first;
    bufferHeight_ = size->second;
  } else {
    bufferWidth_ = windowRect_.right - windowRect_.left;
    bufferHeight_ = windowRect_.bottom - windowRect_.top;
  }
  return FinishCreate();
}

// Steps shared by both kinds of create once the memory DC exists.
bool GDI_图形::FinishCreate() {
  bufferBitmap_ = CreateCompatibleBitmap(windowDC_, bufferWidth_, bufferHeight_);
  if (!bufferBitmap_) {
    Fail(kBitmapFailed);
    return false;
  }
  held_.bitmap = true;
  previousBitmap_ = SelectObject(memoryDC_, bufferBitmap_);
  held_.bitmapSelected = previousBitmap_ != nullptr;
  Gdiplus::GpGraphics* graphics = nullptr;
  gdip::GdipCreateFromHDC(memoryDC_, &graphics);
  SetNativeObject(graphics);
  SetBkMode(memoryDC_, TRANSPARENT);
  if (!previousBitmap_) {
    Fail(kSelectBitmapFailed);
    return false;
  }
  return true;
}

bool GDI_图形::CreateFromImage(GdiplusImage& picture) {
  Gdiplus::GpGraphics* graphics = nullptr;
  auto status = gdip::GdipGetImageGraphicsContext(
      static_cast<Gdiplus::GpImage*>(picture.GetNativeObject()), &graphics);
  if (status != Gdiplus::Ok) return false;
  // A graphics held from an earlier create is given back rather than lost, and the native
  // object never keeps referring to a deleted graphics.
  if (graphics_) {
    gdip::GdipDeleteGraphics(static_cast<Gdiplus::GpGraphics*>(graphics_));
    if (nativeObject == graphics_) SetNativeObject(nullptr);
  }
  graphics_ = graphics;
  return true;
}

// Gives back everything a surface holds before it is made again; no status is kept.
void GDI_图形::DropHeld() {
  if (graphics_) {
    gdip::GdipDeleteGraphics(static_cast<Gdiplus::GpGraphics*>(graphics_));
    SetNativeObject(nullptr);
    graphics_ = nullptr;
  }
  GiveBackGdi();
}

// Gives back the GDI handles this surface holds, each once; a caller's DC stays the caller's.
void GDI_图形::GiveBackGdi() {
  if (held_.memoryDC && held_.bitmapSelected) SelectObject(memoryDC_, previousBitmap_);
  if (held_.bitmap) DeleteObject(bufferBitmap_);
  if (held_.windowDC && held_.windowDCOwned) ReleaseDC(windowHandle_, windowDC_);
  if (held_.memoryDC) DeleteDC(memoryDC_);
  held_ = Held{};
}

bool GDI_图形::Release() {
  // The graphics goes first, while the memory DC it draws into still exists.
  bool hadGraphics = graphics_ != nullptr;
  bool ok = hadGraphics && Store(gdip::GdipDeleteGraphics(static_cast<Gdiplus::GpGraphics*>(graphics_)));
  GiveBackGdi();
  if (!hadGraphics) return false;
  SetNativeObject(nullptr);
  graphics_ = nullptr;
  return ok;
}
