/*
 * Manages GDI+ brushes: a common base holds the native handle, and the solid and linear gradient
 * brushes add creation and properties. Each creator deletes the brush held, calls the flat GDI+
 * API and ends in Created, which records the status and then sets the handle. Property methods
 * first test their own typed handle, so without a brush they record a failure and never enter
 * GDI+. GDI+ statuses go through Store, so a getter's plain return value should be read together
 * with the stored status.
 */
#include "graphics/objects/gdiplus_brush.h"

#include <algorithm>

#include "graphics/objects/gdiplus_flat.h"
#include "graphics/objects/graphics_seams.h"

namespace {
using Gdiplus::GpLineGradient;
GpLineGradient* AsLine(void* h) { return static_cast<GpLineGradient*>(h); }
Gdiplus::GpSolidFill* AsSolid(void* h) { return static_cast<Gdiplus::GpSolidFill*>(h); }
Gdiplus::GpMatrix* AsMatrix(const GdiplusObject& o) { return static_cast<Gdiplus::GpMatrix*>(o.GetNativeObject()); }
// An unchecked cast: 0 is prepend and 1 is append, and other values reach GDI+ as they are.
Gdiplus::MatrixOrder Order(int order) { return static_cast<Gdiplus::MatrixOrder>(order); }
// The six gradient creators all start with tiling; SetWrapMode can change it afterwards.
const Gdiplus::GpWrapMode kTile = Gdiplus::WrapModeTile;
}  // namespace

// ---- the brush part ----

GdiplusBrush::~GdiplusBrush() { Delete(); }

GdiplusBrush& GdiplusBrush::operator=(const GdiplusBrush& other) {
  // Delete must see the old ownership state, so it runs before the base assignment. For
  // self-assignment it would drop the handle still to be copied, hence the test.
  if (this != &other) {
    Delete();
    GdiplusObject::operator=(other);
    brushHandle = other.brushHandle;
  }
  return *this;
}

// Keeps the base's handle in step with the native object, then passes the same handle on so that a
// derived brush can update its typed copy.
void GdiplusBrush::OnNativeObjectSet(void* handle) {
  brushHandle = handle;
  OnBrushSet(handle);
}

// Returns false when nothing is held. Otherwise the native brush is deleted only by its sole
// owner, while the handle is cleared in either case; a copy that is not the last thus returns true
// without a GDI+ call.
bool GdiplusBrush::Delete() {
  if (!brushHandle) return false;
  bool ok = true;
  if (SoleOwner()) ok = Store(GraphicsSeamsTable().DeleteBrush(brushHandle));
  SetNativeObject(nullptr);
  return ok;
}

bool GdiplusBrush::Created(int status, void* brush) {
  // After a failure the handle becomes null whatever the call left in the pointer, so the brush
  // ends up empty.
  if (status != 0) brush = nullptr;
  bool ok = Store(status);
  SetNativeObject(brush);
  return ok;
}

// Makes an independent native brush, unlike assignment, which shares the handle. The status is
// recorded in this brush, not in the target, and the target receives null when cloning fails or
// there is nothing to clone.
bool GdiplusBrush::Clone(GdiplusObject& target) {
  Gdiplus::GpBrush* copy = nullptr;
  int status = brushHandle ? gdip::GdipCloneBrush(static_cast<Gdiplus::GpBrush*>(brushHandle), &copy) : 2;
  if (status != 0) copy = nullptr;
  bool ok = Store(status);
  target.SetNativeObject(copy);
  return ok;
}

// 0 is returned without a brush but is also GDI+'s value for a solid brush; the stored status
// tells the two apart.
int GdiplusBrush::GetType() {
  if (!brushHandle) return StoreInvalid(), 0;
  Gdiplus::GpBrushType type = Gdiplus::BrushTypeSolidColor;
  Store(gdip::GdipGetBrushType(static_cast<Gdiplus::GpBrush*>(brushHandle), &type));
  return static_cast<int>(type);
}

// ---- solid fill ----

GdiplusSolidBrush& GdiplusSolidBrush::operator=(const GdiplusSolidBrush& other) {
  if (this != &other) {
    // The base assignment comes first because it deletes the old brush, which can reset the typed
    // handle; set earlier, the new value could be lost.
    GdiplusBrush::operator=(other);
    solidFillHandle = other.solidFillHandle;
  }
  return *this;
}

// Deletes while the object is still a solid brush, so the handle hook reaches this class. The base
// destructor then finds no handle and does nothing.
GdiplusSolidBrush::~GdiplusSolidBrush() { GdiplusBrush::Delete(); }

bool GdiplusSolidBrush::Create(uint32_t argb) {
  GdiplusBrush::Delete();
  Gdiplus::GpSolidFill* brush = nullptr;
  int status = gdip::GdipCreateSolidFill(argb, &brush);
  return Created(status, brush);
}

// Changes the native brush in place, so copies that share the handle change colour too.
bool GdiplusSolidBrush::SetColor(uint32_t argb) {
  if (!solidFillHandle) return StoreInvalid();
  return Store(gdip::GdipSetSolidFillColor(AsSolid(solidFillHandle), argb));
}

// A failure gives 0, which is also transparent black.
uint32_t GdiplusSolidBrush::GetColor() {
  if (!solidFillHandle) return StoreInvalid(), 0u;
  Gdiplus::ARGB colour = 0;
  Store(gdip::GdipGetSolidFillColor(AsSolid(solidFillHandle), &colour));
  return colour;
}

// ---- linear gradient ----

#define LINE_OR_FAIL(result) \
  if (!lineGradientHandle) return StoreInvalid(), result
// A matrix argument that holds nothing answers the same, without a call.
#define MATRIX_OR_FAIL(matrix) \
  if (!(matrix).GetNativeObject()) return StoreInvalid()

GdiplusLinearGradientBrush& GdiplusLinearGradientBrush::operator=(const GdiplusLinearGradientBrush& other) {
  if (this != &other) {
    GdiplusBrush::operator=(other);
    lineGradientHandle = other.lineGradientHandle;
  }
  return *this;
}

GdiplusLinearGradientBrush::~GdiplusLinearGradientBrush() { GdiplusBrush::Delete(); }

// The gradient runs from colour1 at point1 to colour2 at point2. The structures are cast, not
// converted, so PointF must keep GpPointF's layout; the other creators depend on the same match
// for their points and rectangles.
bool GdiplusLinearGradientBrush::CreateFromPoints(const PointF& point1, const PointF& point2, uint32_t colour1,
                                                  uint32_t colour2) {
  GdiplusBrush::Delete();
  GpLineGradient* brush = nullptr;
  int status = gdip::GdipCreateLineBrush(reinterpret_cast<const Gdiplus::GpPointF*>(&point1),
                                           reinterpret_cast<const Gdiplus::GpPointF*>(&point2), colour1, colour2,
                                           kTile, &brush);
  return Created(status, brush);
}

bool GdiplusLinearGradientBrush::CreateFromPointsI(const 点& point1, const 点& point2, uint32_t colour1,
                                                   uint32_t colour2) {
  GdiplusBrush::Delete();
  GpLineGradient* brush = nullptr;
  int status = gdip::GdipCreateLineBrushI(reinterpret_cast<const Gdiplus::GpPoint*>(&point1),
                                            reinterpret_cast<const Gdiplus::GpPoint*>(&point2), colour1, colour2,
                                            kTile, &brush);
  return Created(status, brush);
}

// The mode picks one of GDI+'s fixed directions and is cast unchecked. The former brush is already
// gone when GDI+ refuses a rectangle or mode.
bool GdiplusLinearGradientBrush::CreateFromRect(const RectF& rect, uint32_t colour1, uint32_t colour2, int mode) {
  GdiplusBrush::Delete();
  GpLineGradient* brush = nullptr;
  int status = gdip::GdipCreateLineBrushFromRect(reinterpret_cast<const Gdiplus::GpRectF*>(&rect), colour1,
                                                   colour2, static_cast<Gdiplus::LinearGradientMode>(mode), kTile,
                                                   &brush);
  return Created(status, brush);
}

bool GdiplusLinearGradientBrush::CreateFromRectI(const RectI& rect, uint32_t colour1, uint32_t colour2, int mode) {
  GdiplusBrush::Delete();
  GpLineGradient* brush = nullptr;
  int status = gdip::GdipCreateLineBrushFromRectI(reinterpret_cast<const Gdiplus::GpRect*>(&rect), colour1,
                                                    colour2, static_cast<Gdiplus::LinearGradientMode>(mode), kTile,
                                                    &brush);
  return Created(status, brush);
}

// The direction comes from an angle in degrees, clockwise from the x axis, where CreateFromRect
// takes a fixed mode.
bool GdiplusLinearGradientBrush::CreateFromRectWithAngle(const RectF& rect, uint32_t colour1, uint32_t colour2,
                                                         float angle, bool angleScalable) {
  GdiplusBrush::Delete();
  GpLineGradient* brush = nullptr;
  int status = gdip::GdipCreateLineBrushFromRectWithAngle(reinterpret_cast<const Gdiplus::GpRectF*>(&rect),
                                                            colour1, colour2, angle, angleScalable ? TRUE : FALSE,
                                                            kTile, &brush);
  return Created(status, brush);
}

bool GdiplusLinearGradientBrush::CreateFromRectWithAngleI(const RectI& rect, uint32_t colour1, uint32_t colour2,
                                                          float angle, bool angleScalable) {
  GdiplusBrush::Delete();
  GpLineGradient* brush = nullptr;
  int status = gdip::GdipCreateLineBrushFromRectWithAngleI(reinterpret_cast<const Gdiplus::GpRect*>(&rect),
                                                             colour1, colour2, angle, angleScalable ? TRUE : FALSE,
                                                             kTile, &brush);
  return Created(status, brush);
}

bool GdiplusLinearGradientBrush::GetColors(uint32_t& colour1, uint32_t& colour2) {
  Gdiplus::ARGB colours[2] = {0, 0};
  // Written without LINE_OR_FAIL so that both outputs are set on every path; without a brush they
  // become 0.
  bool ok = lineGradientHandle ? Store(gdip::GdipGetLineColors(AsLine(lineGradientHandle), colours)) : StoreInvalid();
  colour1 = colours[0];
  colour2 = colours[1];
  return ok;
}

bool GdiplusLinearGradientBrush::SetColors(uint32_t colour1, uint32_t colour2) {
  // The macro returns from the method itself, so nothing below it runs without a gradient.
  LINE_OR_FAIL(false);
  return Store(gdip::GdipSetLineColors(AsLine(lineGradientHandle), colour1, colour2));
}

RectF GdiplusLinearGradientBrush::GetRect() {
  RectF rect;
  // Without a gradient the caller gets the default-constructed rectangle.
  LINE_OR_FAIL(rect);
  Store(gdip::GdipGetLineRect(AsLine(lineGradientHandle), reinterpret_cast<Gdiplus::GpRectF*>(&rect)));
  return rect;
}

RectI GdiplusLinearGradientBrush::GetRectI() {
  RectI rect;
  LINE_OR_FAIL(rect);
  Store(gdip::GdipGetLineRectI(AsLine(lineGradientHandle), reinterpret_cast<Gdiplus::GpRect*>(&rect)));
  return rect;
}

bool GdiplusLinearGradientBrush::SetGammaCorrection(bool use) {
  LINE_OR_FAIL(false);
  return Store(gdip::GdipSetLineGammaCorrection(AsLine(lineGradientHandle), use ? TRUE : FALSE));
}

bool GdiplusLinearGradientBrush::GetGammaCorrection() {
  LINE_OR_FAIL(false);
  BOOL use = FALSE;
  Store(gdip::GdipGetLineGammaCorrection(AsLine(lineGradientHandle), &use));
  return use != FALSE;
}

// A factor of 0 means pure colour1 and 1 pure colour2: factors 0, 1, 0 at positions 0, 0.5, 1 run
// to colour2 in the middle and back.
bool GdiplusLinearGradientBrush::SetBlend(const std::vector<float>& factors, const std::vector<float>& positions) {
  LINE_OR_FAIL(false);
  // GDI+ reads count entries of both arrays: never more than either holds.
  size_t count = std::min(factors.size(), positions.size());
  // Three factors with two positions give a count of 2, and the third factor is ignored. An empty
  // vector gives null pointers and a count of 0, leaving the verdict to GDI+.
  return Store(gdip::GdipSetLineBlend(AsLine(lineGradientHandle), count ? factors.data() : nullptr,
                                      count ? positions.data() : nullptr, static_cast<INT>(count)));
}

// Asks for the count first, because GDI+ fills arrays that the caller must have sized. If there is
// no gradient or the count cannot be read, the result is 0 and both vectors keep their former
// contents.
int GdiplusLinearGradientBrush::GetBlend(std::vector<float>& factors, std::vector<float>& positions) {
  LINE_OR_FAIL(0);
  INT count = 0;
  if (!Store(gdip::GdipGetLineBlendCount(AsLine(lineGradientHandle), &count))) return 0;
  // A negative count cast to size_t would become a huge length.
  if (count < 0) count = 0;
  factors.assign(static_cast<size_t>(count), 0.0f);
  positions.assign(static_cast<size_t>(count), 0.0f);
  if (count) Store(gdip::GdipGetLineBlend(AsLine(lineGradientHandle), factors.data(), positions.data(), count));
  return count;
}

// Sets a colour for each position in place of the two end colours, for example three colours at 0,
// 0.5 and 1. As in SetBlend, surplus entries of the longer vector are ignored.
bool GdiplusLinearGradientBrush::SetInterpolationColors(const std::vector<uint32_t>& colours,
                                                        const std::vector<float>& positions) {
  LINE_OR_FAIL(false);
  size_t count = std::min(colours.size(), positions.size());
  return Store(gdip::GdipSetLinePresetBlend(AsLine(lineGradientHandle),
                                            count ? reinterpret_cast<const Gdiplus::ARGB*>(colours.data()) : nullptr,
                                            count ? positions.data() : nullptr, static_cast<INT>(count)));
}

int GdiplusLinearGradientBrush::GetInterpolationColors(std::vector<uint32_t>& colours, std::vector<float>& positions) {
  LINE_OR_FAIL(0);
  INT count = 0;
  if (!Store(gdip::GdipGetLinePresetBlendCount(AsLine(lineGradientHandle), &count))) return 0;
  if (count < 0) count = 0;
  colours.assign(static_cast<size_t>(count), 0u);
  positions.assign(static_cast<size_t>(count), 0.0f);
  // With a count of 0 both vectors are already empty and there is nothing to fetch.
  if (count) {
    Store(gdip::GdipGetLinePresetBlend(AsLine(lineGradientHandle), reinterpret_cast<Gdiplus::ARGB*>(colours.data()),
                                       positions.data(), count));
  }
  return count;
}

// Focus is the position of the peak and scale how far it goes towards colour2: with 0.5 and 1 the
// middle is pure colour2, falling off along a bell curve to colour1 at both ends.
bool GdiplusLinearGradientBrush::SetBlendBellShape(float focus, float scale) {
  LINE_OR_FAIL(false);
  return Store(gdip::GdipSetLineSigmaBlend(AsLine(lineGradientHandle), focus, scale));
}

// Takes the same focus and scale as the bell shape, but the colour changes linearly on either side
// of the peak.
bool GdiplusLinearGradientBrush::SetBlendTriangularShape(float focus, float scale) {
  LINE_OR_FAIL(false);
  return Store(gdip::GdipSetLineLinearBlend(AsLine(lineGradientHandle), focus, scale));
}

// 0 is also the value of tiling, so only the stored status reveals a missing gradient.
int GdiplusLinearGradientBrush::GetWrapMode() {
  LINE_OR_FAIL(0);
  Gdiplus::GpWrapMode mode = kTile;
  Store(gdip::GdipGetLineWrapMode(AsLine(lineGradientHandle), &mode));
  return static_cast<int>(mode);
}

bool GdiplusLinearGradientBrush::SetWrapMode(int mode) {
  LINE_OR_FAIL(false);
  return Store(gdip::GdipSetLineWrapMode(AsLine(lineGradientHandle), static_cast<Gdiplus::GpWrapMode>(mode)));
}

// The const covers only the wrapper: the native matrix behind it is overwritten with the brush's
// transform. A matrix without a native object is recorded as a failure of this brush.
bool GdiplusLinearGradientBrush::GetTransform(const GdiplusObject& matrix) {
  LINE_OR_FAIL(false);
  MATRIX_OR_FAIL(matrix);
  return Store(gdip::GdipGetLineTransform(AsLine(lineGradientHandle), AsMatrix(matrix)));
}

// GDI+ copies the matrix's values, so changing or deleting the matrix later does not affect the
// brush.
bool GdiplusLinearGradientBrush::SetTransform(const GdiplusObject& matrix) {
  LINE_OR_FAIL(false);
  MATRIX_OR_FAIL(matrix);
  return Store(gdip::GdipSetLineTransform(AsLine(lineGradientHandle), AsMatrix(matrix)));
}

bool GdiplusLinearGradientBrush::ResetTransform() {
  LINE_OR_FAIL(false);
  return Store(gdip::GdipResetLineTransform(AsLine(lineGradientHandle)));
}

// Order decides which transform a point meets first. On a brush already scaled by 2, a translation
// by 10 takes x = 0 to 20 when prepended (moved, then scaled) and to 10 when appended. The
// translate, scale and rotate methods follow the same rule.
bool GdiplusLinearGradientBrush::MultiplyTransform(const GdiplusObject& matrix, int order) {
  LINE_OR_FAIL(false);
  MATRIX_OR_FAIL(matrix);
  return Store(gdip::GdipMultiplyLineTransform(AsLine(lineGradientHandle), AsMatrix(matrix), Order(order)));
}

bool GdiplusLinearGradientBrush::TranslateTransform(float dx, float dy, int order) {
  LINE_OR_FAIL(false);
  return Store(gdip::GdipTranslateLineTransform(AsLine(lineGradientHandle), dx, dy, Order(order)));
}

bool GdiplusLinearGradientBrush::ScaleTransform(float sx, float sy, int order) {
  LINE_OR_FAIL(false);
  return Store(gdip::GdipScaleLineTransform(AsLine(lineGradientHandle), sx, sy, Order(order)));
}

// The angle is in degrees and adds to the transform already present; ResetTransform is the way
// back to none.
bool GdiplusLinearGradientBrush::RotateTransform(float angle, int order) {
  LINE_OR_FAIL(false);
  return Store(gdip::GdipRotateLineTransform(AsLine(lineGradientHandle), angle, Order(order)));
}
