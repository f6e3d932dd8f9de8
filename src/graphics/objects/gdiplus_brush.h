// GDI+ brushes: the shared brush part, a solid fill and (second library instance only) a
// linear gradient with the whole line-gradient part of the flat API.
#pragma once

#include <vector>

#include "graphics/objects/gdiplus_object.h"

// The brush part both brush classes share; never built by itself.
class GdiplusBrush : public GdiplusObject {
 public:
  GdiplusBrush(const GdiplusBrush&) = default;
  ~GdiplusBrush() override;

  // Keeps brushHandle and hands the value on to the derived class's hook.
  void OnNativeObjectSet(void* handle) override;
  virtual void OnBrushSet(void* handle) {}
  // False, without a call, when the brush is empty.
  virtual bool Delete();
  bool Clone(GdiplusObject& target);
  int GetType();

 protected:
  explicit GdiplusBrush(GraphicsLibrary& library) : GdiplusObject(library) {}
  GdiplusBrush& operator=(const GdiplusBrush& other);
  bool Created(int status, void* brush);

  void* brushHandle = nullptr;
};

class GdiplusSolidBrush : public GdiplusBrush {
 public:
  explicit GdiplusSolidBrush(GraphicsLibrary& library = SecondGraphicsLibrary()) : GdiplusBrush(library) {}
  GdiplusSolidBrush(const GdiplusSolidBrush&) = default;
  GdiplusSolidBrush& operator=(const GdiplusSolidBrush& other);
  ~GdiplusSolidBrush() override;

  void OnBrushSet(void* handle) override { solidFillHandle = handle; }
  bool Create(uint32_t argb);
  bool SetColor(uint32_t argb);
  uint32_t GetColor();

 private:
  void* solidFillHandle = nullptr;
};

// Linear gradients; every creation uses wrap mode Tile. Only the second library instance has them.
class GdiplusLinearGradientBrush : public GdiplusBrush {
 public:
  GdiplusLinearGradientBrush() : GdiplusBrush(SecondGraphicsLibrary()) {}
  GdiplusLinearGradientBrush(const GdiplusLinearGradientBrush&) = default;
  GdiplusLinearGradientBrush& operator=(const GdiplusLinearGradientBrush& other);
  ~GdiplusLinearGradientBrush() override;

  void OnBrushSet(void* handle) override { lineGradientHandle = handle; }
  bool CreateFromPoints(const PointF& point1, const PointF& point2, uint32_t colour1, uint32_t colour2);
  bool CreateFromPointsI(const 点& point1, const 点& point2, uint32_t colour1, uint32_t colour2);
  // Mode 0 horizontal, 1 vertical (colour1 along the top edge), 2 and 3 the diagonals.
  bool CreateFromRect(const RectF& rect, uint32_t colour1, uint32_t colour2, int mode = 0);
  bool CreateFromRectI(const RectI& rect, uint32_t colour1, uint32_t colour2, int mode = 0);
  bool CreateFromRectWithAngle(const RectF& rect, uint32_t colour1, uint32_t colour2, float angle,
                               bool angleScalable = false);
  bool CreateFromRectWithAngleI(const RectI& rect, uint32_t colour1, uint32_t colour2, float angle,
                                bool angleScalable = false);
  // Both colours are written, 0 when the call fails.
  bool GetColors(uint32_t& colour1, uint32_t& colour2);
  bool SetColors(uint32_t colour1, uint32_t colour2);
  RectF GetRect();
  RectI GetRectI();
  bool SetGammaCorrection(bool use);
  bool GetGammaCorrection();
  // The setters pass as many entries as both arrays hold.
  bool SetBlend(const std::vector<float>& factors, const std::vector<float>& positions);
  int GetBlend(std::vector<float>& factors, std::vector<float>& positions);
  bool SetInterpolationColors(const std::vector<uint32_t>& colours, const std::vector<float>& positions);
  int GetInterpolationColors(std::vector<uint32_t>& colours, std::vector<float>& positions);
  bool SetBlendBellShape(float focus, float scale);
  bool SetBlendTriangularShape(float focus, float scale);
  int GetWrapMode();
  bool SetWrapMode(int mode);
  bool GetTransform(const GdiplusObject& matrix);
  bool SetTransform(const GdiplusObject& matrix);
  bool ResetTransform();
  bool MultiplyTransform(const GdiplusObject& matrix, int order = 0);
  bool TranslateTransform(float dx, float dy, int order = 0);
  bool ScaleTransform(float sx, float sy, int order = 0);
  bool RotateTransform(float angle, int order = 0);

 private:
  void* lineGradientHandle = nullptr;
};
