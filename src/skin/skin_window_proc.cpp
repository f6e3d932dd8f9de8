// The skin's window procedure: frame paints, title-bar button looks and actions, resize
// cursors, the system's move and size loops, the repaint after leaving, and the record's end.
#include <algorithm>
#include <cmath>

#include "skin/skin.h"

namespace {

constexpr double kTolerance = 1e-7;

// Real comparisons of the zone tests and the rectangle bounds.
bool Greater(double a, double b) { return a - b > kTolerance; }
bool Less(double a, double b) { return b - a > kTolerance; }

bool StillSkinned(const std::shared_ptr<SkinRecord>& record) {
  return std::find(g_skinRecords.begin(), g_skinRecords.end(), record) != g_skinRecords.end();
}

void SetSystemCursor(LPCSTR id) { SetCursor(LoadCursorA(nullptr, id)); }

// The system's move or size loop for the borderless window, run as for a press on a real
// frame; it follows the pointer from where it is until the button is released.
void StartSystemLoop(SkinRecord& record, WPARAM hitTest) {
  tk::SendWindowMessage(record.Window(), WM_NCLBUTTONDOWN, hitTest, 0);
}

}  // namespace

bool PointInRect(const Rect& rect, int32_t x, int32_t y) {
  if (x < rect.x || y < rect.y) return false;
  if (Greater(x, static_cast<double>(rect.x) + rect.width - 3)) return false;
  if (Greater(y, static_cast<double>(rect.y) + rect.height - 3)) return false;
  return true;
}

void OnSkinMouseMove(SkinRecord& record, int32_t x, int32_t y) {
  for (size_t k = 0; k < record.visibleButtons.size() && record.visibleButtons[k] != 0; ++k) {
    const int n = record.visibleButtons[k];
    TitleButton& b = record.buttons[n - 1];
    if (PointInRect(b.rect, x, y)) {
      if (b.state == 0) {
        b.state = 1;
        PaintTitleButton(record, n);
        break;  // a button further right still hovered goes back at the next move
      }
    } else if (b.state == 1) {
      b.state = 0;
      PaintTitleButton(record, n);
    }
  }
  const double W = tk::GetProperty(record.Window(), tk::kWidth).AsInt();
  const double H = tk::GetProperty(record.Window(), tk::kHeight).AsInt();
  if (record.resizable && Greater(x, W - 10) && Greater(y, H - 10)) {
    SetSystemCursor(IDC_SIZENWSE);
    record.mouseMode = 1;
  } else if (record.resizable && Less(x, W - 11) && Greater(y, H - 5)) {
    SetSystemCursor(IDC_SIZENS);
    record.mouseMode = 2;
  } else if (record.resizable && Greater(x, W - 5) && Greater(y, 10) && Less(y, H - 11)) {
    SetSystemCursor(IDC_SIZEWE);
    record.mouseMode = 3;
  } else {
    record.mouseMode = 4;
  }
}

void OnSkinMouseDown(SkinRecord& record, int32_t x, int32_t y) {
  if (record.resizable && record.mouseMode >= 1 && record.mouseMode <= 3) {
    static const LPCSTR cursors[] = {IDC_SIZENWSE, IDC_SIZENS, IDC_SIZEWE};
    static const WPARAM hitTests[] = {HTBOTTOMRIGHT, HTBOTTOM, HTRIGHT};
    SetSystemCursor(cursors[record.mouseMode - 1]);
    StartSystemLoop(record, hitTests[record.mouseMode - 1]);
  }
  if (record.mouseMode != 4) return;
  for (size_t k = 0; k < record.visibleButtons.size(); ++k) {
    const int n = record.visibleButtons[k];
    if (n == 0) {
      record.mouseMode = 4;
      break;
    }
    TitleButton& b = record.buttons[n - 1];
    if (!PointInRect(b.rect, x, y) || b.state == 2) continue;
    b.state = 2;
    record.mouseMode = 3;
    PaintTitleButton(record, n);
    break;
  }
  // Anywhere that is no button and no resize zone drags the window.
  if (record.mouseMode == 4) StartSystemLoop(record, HTCAPTION);
}

void OnSkinMouseUp(SkinRecord& record, int32_t x, int32_t y) {
  for (size_t k = 0; k < record.visibleButtons.size() && record.visibleButtons[k] != 0; ++k) {
    const int n = record.visibleButtons[k];
    TitleButton& b = record.buttons[n - 1];
    if (b.state != 2) continue;
    b.state = 0;
    PaintTitleButton(record, n);
    if (PointInRect(b.rect, x, y)) RunTitleButtonAction(record, n);
    break;
  }
}

void PaintTitleButton(SkinRecord& record, int n) {
  if (n < 1 || n > 5 || !record.Shown(n)) return;
  TitleButton& b = record.buttons[n - 1];
  const Rect r = b.rect;
  GDI_图形 g(FirstGraphicsLibrary());
  g.CreateFromWindowHandle(record.Handle());
  // The button's area of the frame as last painted shows its normal picture.
  g.TransparentCopyFrom(record.surface, 0, 0, r.width, r.height, r.x, r.y, r.width, r.height, 0x000000);
  if (b.state == 1) g.DrawImageRect(b.hoverImage, 0, 0, r.width, r.height);
  if (b.state == 2) g.DrawImageRect(b.pressedImage, 0, 0, r.width, r.height);
  g.PresentRect(r.x, r.y, r.width, r.height, SRCCOPY);
  g.Release();
}

void InvokeCallback(SkinCallback routine) {
  if (routine) routine();
}

void RunTitleButtonAction(SkinRecord& record, int n) {
  const tk::Ref window = record.Window();
  switch (n) {
    case kCloseButton:
      if (record.onClose) InvokeCallback(record.onClose);
      else tk::DestroyWindow(window.window);
      break;
    case kMaximizeButton:
      record.mouseMode = 1;  // so that the WM_SIZE that follows re-rounds the corners
      tk::SendWindowMessage(window, WM_SYSCOMMAND, IsZoomed(record.Handle()) ? SC_RESTORE : SC_MAXIMIZE, 0);
      break;
    case kMinimizeButton:
      tk::SendWindowMessage(window, WM_SYSCOMMAND, SC_MINIMIZE, 0);
      break;
    case kMenuButton:
      InvokeCallback(record.onMenu);
      break;
    case kChatButton:
      InvokeCallback(record.onChat);
      break;
  }
}

LRESULT CALLBACK SkinWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  const int i = FindSkinRecord(hwnd);
  // Held for the whole message: a handler that destroys the window drops the record from the
  // list, and this reference keeps it valid until the handler has returned.
  std::shared_ptr<SkinRecord> record = SkinRecordAt(i);
  if (!record) return DefWindowProcA(hwnd, message, wParam, lParam);
  const WNDPROC prev = record->previousWindowProc;
  auto passOn = [&] { return CallWindowProcA(prev, hwnd, message, wParam, lParam); };
  const int32_t x = LowWord(lParam), y = HighWord(lParam);

  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT ps{};
      BeginPaint(hwnd, &ps);
      PaintSkinFrame(*record);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_MOUSEMOVE:
      if (!record->tracking) {
        record->leaveRepainted = false;
        record->tracking = true;
        record->trackMouseEvent = TRACKMOUSEEVENT{sizeof(TRACKMOUSEEVENT), TME_LEAVE, record->Handle(), 0};
        TrackMouseEvent(&record->trackMouseEvent);
      }
      OnSkinMouseMove(*record, x, y);
      break;
    case WM_LBUTTONDOWN:
      OnSkinMouseDown(*record, x, y);
      break;
    case WM_LBUTTONUP:
      OnSkinMouseUp(*record, x, y);
      if (StillSkinned(record)) record->mouseMode = 0;
      break;
    case WM_SIZE:
      OnSkinResized(*record);
      break;
    case WM_NCDESTROY: {
      // The record goes with its window; its surface gives back the window's DC while the
      // window still exists. The procedure is not restored.
      auto it = std::find(g_skinRecords.begin(), g_skinRecords.end(), record);
      if (it != g_skinRecords.end()) g_skinRecords.erase(it);
      record->surface.Release();
      record.reset();
      return CallWindowProcA(prev, hwnd, message, wParam, lParam);
    }
    case WM_MOUSELEAVE:
      record->tracking = false;
      if (!record->leaveRepainted) {
        tk::SendWindowMessage(record->Window(), WM_PAINT, 0, 0);
        if (StillSkinned(record)) record->leaveRepainted = true;
        return 0;
      }
      break;
  }
  // A title-bar action or a callback may have destroyed the window meanwhile.
  if (!StillSkinned(record)) return 0;
  return passOn();
}
