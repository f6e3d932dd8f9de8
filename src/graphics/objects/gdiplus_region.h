// GdiplusRegion: one GDI+ region. A graphics, matrix or path argument is any library object
// whose native object is one; a graphics given as nullptr passes none.
#pragma once

#include <optional>
#include <vector>

#include <windows.h>

#include "graphics/objects/gdiplus_object.h"

class GdiplusRegion : public GdiplusObject {
 public:
  explicit GdiplusRegion(GraphicsLibrary& library = SecondGraphicsLibrary()) : GdiplusObject(library) {}
  GdiplusRegion(const GdiplusRegion&) = default;
  GdiplusRegion& operator=(const GdiplusRegion& other);
  ~GdiplusRegion() override;

  void OnNativeObjectSet(void* handle) override { regionHandle = handle; }
  // False, without a call, when the object holds no region.
  virtual bool Delete();
  // An infinite region.
  bool Create();
  bool CreateFromRect(const RectF& rect);
  bool CreateFromRectI(const RectI& rect);
  bool CreateFromPath(const GdiplusObject& path);
  bool CreateFromHrgn(HRGN region);
  // GDI+ reads `size` bytes of data: a size beyond the array is refused.
  bool CreateFromData(const Bytes& data, int size);
  bool Clone(GdiplusObject& target);
  bool MakeInfinite();
  bool MakeEmpty();
  // Mode omitted: intersect (1). 0 replace, 2 union, 3 xor, 4 exclude, 5 complement.
  bool CombineRect(const RectF& rect, std::optional<int> mode = std::nullopt);
  bool CombineRectI(const RectI& rect, std::optional<int> mode = std::nullopt);
  bool CombineRegion(const GdiplusRegion& other, std::optional<int> mode = std::nullopt);
  bool CombinePath(const GdiplusObject& path, std::optional<int> mode = std::nullopt);
  bool Translate(float dx, float dy);
  bool TranslateI(int dx, int dy);
  bool Transform(const GdiplusObject& matrix);
  RectF GetBounds(const GdiplusObject& graphics);
  RectI GetBoundsI(const GdiplusObject& graphics);
  int GetDataSize();
  // `size` bytes (zeros where GDI+ wrote nothing); the count written goes to bytesWritten.
  Bytes GetData(int size, int* bytesWritten = nullptr);
  // A new GDI region the caller owns; 0 after a failure.
  HRGN GetHRGN(const GdiplusObject& graphics);
  bool IsEmpty(const GdiplusObject& graphics);
  bool IsInfinite(const GdiplusObject& graphics);
  bool Equals(const GdiplusRegion& other, const GdiplusObject& graphics);
  bool IsVisiblePoint(const PointF& point, const GdiplusObject* graphics = nullptr);
  bool IsVisiblePointI(const 点& point, const GdiplusObject* graphics = nullptr);
  bool IsVisibleRect(const RectF& rect, const GdiplusObject* graphics = nullptr);
  bool IsVisibleRectI(const RectI& rect, const GdiplusObject* graphics = nullptr);
  int GetRegionScansCount(const GdiplusObject& matrix);
  // The scan getters replace the caller's array only when GDI+ reports the count.
  int GetRegionScans(const GdiplusObject& matrix, std::vector<RectF>& rects);
  int GetRegionScansI(const GdiplusObject& matrix, std::vector<RectI>& rects);

 private:
  bool Created(int status, void* region);

  void* regionHandle = nullptr;
};
