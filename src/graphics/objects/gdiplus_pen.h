// GdiplusPen: one GDI+ pen, with the whole pen part of the flat API as thin operations.
// A matrix or custom-line-cap argument is any library object whose native object is one.
#pragma once

#include <vector>

#include "graphics/objects/gdiplus_object.h"

class GdiplusBrush;

class GdiplusPen : public GdiplusObject {
 public:
  explicit GdiplusPen(GraphicsLibrary& library = SecondGraphicsLibrary()) : GdiplusObject(library) {}
  GdiplusPen(const GdiplusPen&) = default;
  GdiplusPen& operator=(const GdiplusPen& other);
  ~GdiplusPen() override;

  void OnNativeObjectSet(void* handle) override { penHandle = handle; }
  // False, without a call, when the pen is empty.
  virtual bool Delete();
  bool Create(uint32_t argb, float width, int unit = 0);
  bool CreateFromBrush(const GdiplusObject& brush, float width, int unit = 0);
  bool Clone(GdiplusObject& target);
  float GetWidth();
  bool SetWidth(float width);
  int GetUnit();
  // The unit is truncated toward zero.
  bool SetUnit(float unit);
  bool SetLineCap(int startCap, int endCap, int dashCap);
  bool SetLineCap2(int startCap, int endCap, int dashCap);
  bool SetStartCap(int cap);
  bool SetEndCap(int cap);
  bool SetDashCap(int cap);
  int GetStartCap();
  int GetEndCap();
  int GetDashCap();
  int GetDashCap2();
  bool SetLineJoin(int join);
  int GetLineJoin();
  bool SetCustomStartCap(const GdiplusObject& cap);
  bool GetCustomStartCap(GdiplusObject& target);
  bool SetCustomEndCap(const GdiplusObject& cap);
  bool GetCustomEndCap(GdiplusObject& target);
  bool SetMiterLimit(float limit);
  float GetMiterLimit();
  bool SetAlignment(int alignment);
  int GetAlignment();
  bool SetTransform(const GdiplusObject& matrix);
  // GDI+ copies the pen's transform into the target's own matrix.
  bool GetTransform(const GdiplusObject& matrix);
  bool ResetTransform();
  bool MultiplyTransform(const GdiplusObject& matrix, int order = 0);
  bool RotateTransform(float angle, int order = 0);
  bool ScaleTransform(float sx, float sy, int order = 0);
  bool TranslateTransform(float dx, float dy, int order = 0);
  uint32_t GetColor();
  bool SetColor(uint32_t argb);
  bool SetBrush(const GdiplusObject& brush);
  bool GetBrush(GdiplusObject& target);
  int GetPenType();
  bool SetDashStyle(int style);
  int GetDashStyle();
  float GetDashOffset();
  bool SetDashOffset(float offset);
  // The array getters replace the caller's array only when GDI+ reports the count.
  int GetDashPattern(std::vector<float>& pattern);
  bool SetDashPattern(const std::vector<float>& pattern);
  bool SetCompoundArray(const std::vector<float>& compound);
  int GetCompoundArray(std::vector<float>& compound);

 protected:
  void* penHandle = nullptr;
};
