/*
 * Wraps GDI brush and pen creation in two holders that follow one path: drop the handle held, call
 * GDI, then let Created either keep the new handle with a fresh share or set the error text.
 * Copies raise the share's count, and Release leaves the deletion to the last holder. Brushes and
 * pens write to the same error text, and a success does not clear it.
 */
#include "graphics/objects/gdi_brush_pen.h"

#include "graphics/objects/graphics_seams.h"

namespace {

const char kSolidBrushFailed[] = "创建刷子失败（CreateSolidBrush()返回值为0）";
const char kHatchBrushFailed[] = "创建刷子失败（CreateHatchBrush()返回值为0）";
const char kIndirectBrushFailed[] = "创建刷子失败（CreateBrushIndirect()返回值为0）";
const char kPatternBrushFailed[] = "创建刷子失败（CreatePatternBrush()返回值为0）";
const char kNoBrush[] = "未创建刷子或曾创建刷子但创建失败！";
const char kPenFailed[] = "创建画笔失败（CreatePen()返回值为0）";
const char kExtPenFailed[] = "创建画笔失败（ExtCreatePen()返回值为0）";
const char kNoPen[] = "未创建画笔或曾创建画笔但创建失败！";

// The messages replace the text; they are never appended.
void SetErrorText(const char* message) { FirstGraphicsLibrary().g_graphicsErrorText = message; }

// Deletes the GDI object when no copy shares it any more; the handle and share are cleared.
template <class Handle>
void Release(Handle& handle, std::shared_ptr<int>& share) {
  // With one copy the count is 2: the first Delete only drops its share, the second finds 1 and
  // deletes the object. A handle without a share counts as solely owned.
  if (handle && (!share || share.use_count() == 1)) GraphicsSeamsTable().DeleteObject(handle);
  handle = nullptr;
  share.reset();
}

}  // namespace

// ---- GdiBrush ----

GdiBrush& GdiBrush::operator=(const GdiBrush& other) {
  // Without this test, self-assignment would clear the very handle it is about to copy.
  if (this != &other) {
    Delete();
    brushHandle = other.brushHandle;
    share_ = other.share_;
  }
  return *this;
}

bool GdiBrush::Created(HBRUSH brush, const char* failureMessage) {
  brushHandle = brush;
  if (!brush) {
    SetErrorText(failureMessage);
    return false;
  }
  // The int's value is never read; only the use count matters, and a new GDI object needs its own.
  share_ = std::make_shared<int>(0);
  return true;
}

bool GdiBrush::CreateSolid(COLORREF colour) {
  Delete();
  return Created(CreateSolidBrush(colour), kSolidBrushFailed);
}

bool GdiBrush::CreateHatch(int hatchStyle, COLORREF colour) {
  Delete();
  return Created(CreateHatchBrush(hatchStyle, colour), kHatchBrushFailed);
}

bool GdiBrush::CreateIndirect(const LOGBRUSH& brush) {
  Delete();
  return Created(CreateBrushIndirect(&brush), kIndirectBrushFailed);
}

bool GdiBrush::CreatePattern(GdiPictureSource& picture) {
  Delete();
  HBITMAP bitmap = picture.GetBitmapHandle();
  return Created(CreatePatternBrush(bitmap), kPatternBrushFailed);
}

HBRUSH GdiBrush::GetHandle() {
  if (!brushHandle) SetErrorText(kNoBrush);
  return brushHandle;
}

void GdiBrush::Delete() { Release(brushHandle, share_); }

// ---- GdiPen ----

GdiPen& GdiPen::operator=(const GdiPen& other) {
  if (this != &other) {
    Delete();
    penHandle = other.penHandle;
    share_ = other.share_;
  }
  return *this;
}

bool GdiPen::Created(HPEN pen, const char* failureMessage) {
  penHandle = pen;
  if (!pen) {
    SetErrorText(failureMessage);
    return false;
  }
  share_ = std::make_shared<int>(0);
  return true;
}

void GdiPen::Delete() { Release(penHandle, share_); }

bool GdiPen::Create(int style, int width, COLORREF colour) {
  Delete();
  return Created(CreatePen(style, width, colour), kPenFailed);
}

bool GdiPen::CreateExt(int style, const LOGBRUSH& brush) {
  Delete();
  // Width 1 is the only one GDI accepts for a cosmetic pen. With no style entries, PS_USERSTYLE
  // cannot work here.
  return Created(ExtCreatePen(static_cast<DWORD>(style), 1, &brush, 0, nullptr), kExtPenFailed);
}

HPEN GdiPen::GetHandle() {
  if (!penHandle) SetErrorText(kNoPen);
  return penHandle;
}
