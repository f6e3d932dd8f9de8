// The window skin: the custom frame every window but the side panel wears. A window's created
// handler calls SkinWindow once; from then on SkinWindowProc paints the frame (rounded region,
// background, gloss, frame lines, icon, glow-text caption, resize grip, title-bar buttons),
// keeps the buttons' hover and pressed looks, starts the system's move and size loops from
// the borderless window and runs the buttons' actions.
//
// One SkinRecord per skinned window lives in g_skinRecords from SkinWindow until the window's
// WM_NCDESTROY. Everything runs on the UI thread.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "graphics/objects/gdiplus_bitmap.h"
#include "graphics/objects/gdiplus_image.h"
#include "graphics/surface/gdi_surface.h"
#include "runtime/text/text.h"
#include "runtime/toolkit/toolkit.h"
#include "skin/skin_state.h"

// A rectangle in window client coordinates.
struct Rect {
  int32_t x = 0;
  int32_t y = 0;
  int32_t width = 0;
  int32_t height = 0;
};

// A title-bar callback: called on the UI thread, without arguments, when its button is clicked.
using SkinCallback = void (*)();

// Button numbers: 1 close, 2 maximise/restore, 3 minimise, 4 menu, 5 chat.
inline constexpr int kCloseButton = 1, kMaximizeButton = 2, kMinimizeButton = 3, kMenuButton = 4,
                     kChatButton = 5;

struct TitleButton {
  Rect rect;
  int32_t state = 0;  // 0 normal, 1 hover, 2 pressed
  GdiplusImage normalImage{FirstGraphicsLibrary()};
  GdiplusImage hoverImage{FirstGraphicsLibrary()};
  GdiplusImage pressedImage{FirstGraphicsLibrary()};
};

struct SkinRecord {
  int windowId = 0;
  int windowControlId = 0;
  Bytes icon;  // a single 0 byte when the window has no icon
  bool resizable = false;
  bool showClose = false;
  bool showMaximize = false;
  bool showMinimize = false;
  bool showMenu = false;
  bool showChat = false;
  bool gloss = false;
  SkinCallback onMenu = nullptr;
  SkinCallback onChat = nullptr;
  SkinCallback onClose = nullptr;  // without it the close button destroys the window
  TitleButton buttons[5];          // buttons[n - 1] is button n
  std::vector<int32_t> visibleButtons;  // shown buttons left to right, then 0
  WNDPROC previousWindowProc = nullptr;
  GDI_图形 surface{FirstGraphicsLibrary()};  // the frame as last painted
  int32_t mouseMode = 0;  // 0 released, 1 corner, 2 bottom edge, 3 right edge or button held, 4 elsewhere
  TRACKMOUSEEVENT trackMouseEvent{};
  bool tracking = false;
  bool leaveRepainted = false;
  GdiplusBitmap captionBitmap{FirstGraphicsLibrary()};

  tk::Ref Window() const { return tk::Ref{windowId, windowControlId}; }
  HWND Handle() const { return tk::NativeHandle(Window()); }
  bool Shown(int n) const;
};

// ---- record, attachment and layout ----

void SkinWindow(tk::Ref window, const Bytes& icon, bool hasIcon, bool resizable, bool showClose,
                bool showMaximize, bool showMinimize, bool showMenu, bool showChat, bool gloss,
                SkinCallback onMenu = nullptr, SkinCallback onChat = nullptr, SkinCallback onClose = nullptr);
void RoundWindowCorners(tk::Ref window, int radius);
void LoadTitleButtonImages(SkinRecord& record);
void LayoutTitleButtons(SkinRecord& record);
void OnSkinResized(SkinRecord& record);
// 1-based position of the window's record in g_skinRecords, or 0.
int FindSkinRecord(HWND windowHandle);
// The record at a 1-based position (null for 0 or out of range).
std::shared_ptr<SkinRecord> SkinRecordAt(int position);
void SetSkinBackgroundPicture(const Bytes& picture);
// The memory DC of the window's frame buffer, 0 without a record or before the first paint.
// Borrowed: callers copy from it and never release it.
HDC GetSkinnedWindowDC(HWND windowHandle);
inline int32_t LowWord(LPARAM lParam) { return static_cast<int32_t>(static_cast<uint32_t>(lParam) & 0xFFFF); }
inline int32_t HighWord(LPARAM lParam) { return static_cast<int32_t>(static_cast<uint32_t>(lParam) >> 16); }

// ---- window procedure, mouse and title-bar buttons ----

LRESULT CALLBACK SkinWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
void OnSkinMouseMove(SkinRecord& record, int32_t x, int32_t y);
void OnSkinMouseDown(SkinRecord& record, int32_t x, int32_t y);
void OnSkinMouseUp(SkinRecord& record, int32_t x, int32_t y);
// x within [left, left + width - 3], y within [top, top + height - 3].
bool PointInRect(const Rect& rect, int32_t x, int32_t y);
void PaintTitleButton(SkinRecord& record, int n);
void RunTitleButtonAction(SkinRecord& record, int n);
void InvokeCallback(SkinCallback routine);

// ---- frame painting and glow text ----

void PaintSkinFrame(SkinRecord& record);
// Renders text with a soft halo into bitmap (100 pixels wider and taller than the text area,
// transparent around it). Its working objects belong to bitmap's library instance.
void RenderGlowText(const Text& text, int32_t size, int32_t style, COLORREF textColour,
                    COLORREF glowColour, int32_t scale, int32_t passes, GdiplusBitmap& bitmap);
uint32_t ColorToArgb(COLORREF colour, uint8_t alpha, bool useAlpha);
