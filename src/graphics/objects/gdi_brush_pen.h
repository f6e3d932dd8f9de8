// GdiBrush and GdiPen: one plain GDI brush and one GDI pen (first library instance only).
// A creation GDI refuses, or asking for a handle while there is none, replaces the first
// instance's error text with the operation's fixed message. Copies share the handle; the last
// one deletes it.
#pragma once

#include <memory>

#include <windows.h>

#include "graphics/objects/graphics_library.h"

// A picture that gives a GDI bitmap, the argument of CreatePattern. The bitmap stays the
// picture's; the pattern brush takes its own copy of it.
class GdiPictureSource {
 public:
  virtual ~GdiPictureSource() = default;
  virtual HBITMAP GetBitmapHandle() = 0;
};

class GdiBrush {
 public:
  GdiBrush() = default;
  GdiBrush(const GdiBrush&) = default;
  GdiBrush& operator=(const GdiBrush& other);
  virtual ~GdiBrush() { Delete(); }

  bool CreateSolid(COLORREF colour);
  bool CreateHatch(int hatchStyle, COLORREF colour);
  bool CreateIndirect(const LOGBRUSH& brush);
  bool CreatePattern(GdiPictureSource& picture);
  // The brush, or 0 (with the missing-handle message) when there is none.
  HBRUSH GetHandle();
  void Delete();

  GraphicsLibrary& Library() const { return FirstGraphicsLibrary(); }

 private:
  bool Created(HBRUSH brush, const char* failureMessage);

  HBRUSH brushHandle = nullptr;
  std::shared_ptr<int> share_;
};

class GdiPen {
 public:
  GdiPen() = default;
  GdiPen(const GdiPen&) = default;
  GdiPen& operator=(const GdiPen& other);
  virtual ~GdiPen() { Delete(); }

  void Delete();
  bool Create(int style, int width, COLORREF colour);
  // ExtCreatePen (style, width 1, the brush, no style entries).
  bool CreateExt(int style, const LOGBRUSH& brush);
  // The pen, or 0 (with the missing-handle message) when there is none.
  HPEN GetHandle();

  GraphicsLibrary& Library() const { return FirstGraphicsLibrary(); }

 private:
  bool Created(HPEN pen, const char* failureMessage);

  HPEN penHandle = nullptr;
  std::shared_ptr<int> share_;
};
