/*
 * Wraps a GDI+ pen handle so that callers deal in plain numbers, bools and wrapper objects, while
 * the detailed outcome of a call lands in the library's status word. Creation and cloning pass a
 * new handle to SetNativeObject, whose hook keeps penHandle equal to nativeObject; the other
 * operations then work on penHandle. Setters return whether the status was Ok, while getters
 * return the value itself, so after a getter only the status word tells a failure from a genuine
 * zero. Release goes through Delete, which assignment, destruction and both creators share.
 */
#include "graphics/objects/gdiplus_pen.h"

#include "graphics/objects/gdiplus_flat.h"
#include "graphics/objects/graphics_seams.h"

namespace {
using Gdiplus::GpPen;
// These casts are unchecked: the caller must pass an object whose native object really is of the
// named kind.
GpPen* AsPen(void* h) { return static_cast<GpPen*>(h); }
Gdiplus::GpMatrix* AsMatrix(const GdiplusObject& o) { return static_cast<Gdiplus::GpMatrix*>(o.GetNativeObject()); }
Gdiplus::GpCustomLineCap* AsCap(const GdiplusObject& o) {
  return static_cast<Gdiplus::GpCustomLineCap*>(o.GetNativeObject());
}
Gdiplus::GpBrush* AsBrush(const GdiplusObject& o) { return static_cast<Gdiplus::GpBrush*>(o.GetNativeObject()); }
Gdiplus::MatrixOrder Order(int order) { return static_cast<Gdiplus::MatrixOrder>(order); }
}  // namespace

// Every operation on the pen's handle: an empty pen answers InvalidParameter without a call.
#define PEN_OR_FAIL(result) \
  if (!penHandle) return StoreInvalid(), result
// An object argument that holds nothing answers the same, without a call (GDI+ is not safe
// with every null argument).
#define OBJECT_OR_FAIL(object) \
  if (!(object).GetNativeObject()) return StoreInvalid()

// Delete comes first, while the old handle, token and library are still in place; the base
// assignment then overwrites all three. That assignment does not run the hook, so penHandle is
// copied by hand. Without the self check, Delete would empty the very pen being copied.
GdiplusPen& GdiplusPen::operator=(const GdiplusPen& other) {
  if (this != &other) {
    Delete();
    GdiplusObject::operator=(other);
    penHandle = other.penHandle;
  }
  return *this;
}

// The release has to happen at this level, because in the base destructor penHandle is gone and
// the hook no longer reaches this class. Delete may store a status, so the library instance must
// outlive the pen.
GdiplusPen::~GdiplusPen() { Delete(); }

bool GdiplusPen::Delete() {
  if (!penHandle) return false;
  bool ok = true;
  // With two copies of one pen, the first Delete sees a token count of 2, skips the native call
  // and returns true with the status word untouched; the second sees 1 and releases the pen.
  if (SoleOwner()) ok = Store(GraphicsSeamsTable().DeletePen(penHandle));
  // Runs even when the native delete failed, so the handle is never released twice through this
  // object. It also drops this object's token, which lets a remaining copy become the sole owner.
  SetNativeObject(nullptr);
  return ok;
}

bool GdiplusPen::Create(uint32_t argb, float width, int unit) {
  // The old pen goes before the new one is tried, so a failed creation leaves the object empty.
  // The creation status is stored afterwards and replaces any status left by this delete.
  Delete();
  GpPen* pen = nullptr;
  int status = gdip::GdipCreatePen1(argb, width, static_cast<Gdiplus::GpUnit>(unit), &pen);
  if (status != 0) pen = nullptr;
  bool ok = Store(status);
  SetNativeObject(pen);
  return ok;
}

bool GdiplusPen::CreateFromBrush(const GdiplusObject& brush, float width, int unit) {
  Delete();
  GpPen* pen = nullptr;
  Gdiplus::GpBrush* native = AsBrush(brush);
  // An empty brush yields status 2 (InvalidParameter) without a call, but by now the previous pen
  // has already been let go.
  int status = native ? gdip::GdipCreatePen2(native, width, static_cast<Gdiplus::GpUnit>(unit), &pen) : 2;
  if (status != 0) pen = nullptr;
  bool ok = Store(status);
  SetNativeObject(pen);
  return ok;
}

// The copy gets its own token in the target, so the two pens are released independently. The
// target should be empty beforehand, because SetNativeObject releases nothing; on failure it ends
// up empty.
bool GdiplusPen::Clone(GdiplusObject& target) {
  GpPen* copy = nullptr;
  int status = penHandle ? gdip::GdipClonePen(AsPen(penHandle), &copy) : 2;
  if (status != 0) copy = nullptr;
  bool ok = Store(status);
  target.SetNativeObject(copy);
  return ok;
}

float GdiplusPen::GetWidth() {
  // The macro's comma expression stores InvalidParameter, discards that false and returns the
  // second operand, here 0.0f.
  PEN_OR_FAIL(0.0f);
  Gdiplus::REAL v = 0;
  Store(gdip::GdipGetPenWidth(AsPen(penHandle), &v));
  return v;
}

bool GdiplusPen::SetWidth(float width) {
  PEN_OR_FAIL(false);
  return Store(gdip::GdipSetPenWidth(AsPen(penHandle), width));
}

int GdiplusPen::GetUnit() {
  PEN_OR_FAIL(0);
  Gdiplus::GpUnit v = Gdiplus::UnitWorld;
  Store(gdip::GdipGetPenUnit(AsPen(penHandle), &v));
  return static_cast<int>(v);
}

bool GdiplusPen::SetUnit(float unit) {
  PEN_OR_FAIL(false);
  // The cast drops the fraction, so 2.9f becomes unit 2; the value must fit in an int.
  return Store(GraphicsSeamsTable().SetPenUnit(penHandle, static_cast<int>(unit)));
}

bool GdiplusPen::SetLineCap(int startCap, int endCap, int dashCap) {
  PEN_OR_FAIL(false);
  return Store(gdip::GdipSetPenLineCap197819(AsPen(penHandle), static_cast<Gdiplus::GpLineCap>(startCap),
                                             static_cast<Gdiplus::GpLineCap>(endCap),
                                             static_cast<Gdiplus::GpDashCap>(dashCap)));
}

bool GdiplusPen::SetLineCap2(int startCap, int endCap, int dashCap) { return SetLineCap(startCap, endCap, dashCap); }

bool GdiplusPen::SetStartCap(int cap) {
  PEN_OR_FAIL(false);
  return Store(gdip::GdipSetPenStartCap(AsPen(penHandle), static_cast<Gdiplus::GpLineCap>(cap)));
}

bool GdiplusPen::SetEndCap(int cap) {
  PEN_OR_FAIL(false);
  return Store(gdip::GdipSetPenEndCap(AsPen(penHandle), static_cast<Gdiplus::GpLineCap>(cap)));
}

bool GdiplusPen::SetDashCap(int cap) {
  PEN_OR_FAIL(false);
  return Store(gdip::GdipSetPenDashCap197819(AsPen(penHandle), static_cast<Gdiplus::GpDashCap>(cap)));
}

int GdiplusPen::GetStartCap() {
  PEN_OR_FAIL(0);
  // Flat is 0, the same number an empty pen returns.
  Gdiplus::GpLineCap v = Gdiplus::LineCapFlat;
  Store(gdip::GdipGetPenStartCap(AsPen(penHandle), &v));
  return static_cast<int>(v);
}

int GdiplusPen::GetEndCap() {
  PEN_OR_FAIL(0);
  Gdiplus::GpLineCap v = Gdiplus::LineCapFlat;
  Store(gdip::GdipGetPenEndCap(AsPen(penHandle), &v));
  return static_cast<int>(v);
}

int GdiplusPen::GetDashCap() {
  PEN_OR_FAIL(0);
  Gdiplus::GpDashCap v = Gdiplus::DashCapFlat;
  Store(gdip::GdipGetPenDashCap197819(AsPen(penHandle), &v));
  return static_cast<int>(v);
}

int GdiplusPen::GetDashCap2() { return GetDashCap(); }

bool GdiplusPen::SetLineJoin(int join) {
  PEN_OR_FAIL(false);
  return Store(gdip::GdipSetPenLineJoin(AsPen(penHandle), static_cast<Gdiplus::GpLineJoin>(join)));
}

int GdiplusPen::GetLineJoin() {
  PEN_OR_FAIL(0);
  Gdiplus::GpLineJoin v = Gdiplus::LineJoinMiter;
  Store(gdip::GdipGetPenLineJoin(AsPen(penHandle), &v));
  return static_cast<int>(v);
}

bool GdiplusPen::SetCustomStartCap(const GdiplusObject& cap) {
  PEN_OR_FAIL(false);
  // This guard returns StoreInvalid's false directly, so it fits only methods returning bool. It
  // follows the pen check, and either failure leaves the pen unchanged.
  OBJECT_OR_FAIL(cap);
  return Store(gdip::GdipSetPenCustomStartCap(AsPen(penHandle), AsCap(cap)));
}

// PEN_OR_FAIL is not used here, because the target must be set on each path: an empty pen or a
// failed call empties it. On success the target takes over the returned cap and releases it under
// its own class's rules.
bool GdiplusPen::GetCustomStartCap(GdiplusObject& target) {
  Gdiplus::GpCustomLineCap* cap = nullptr;
  int status = penHandle ? gdip::GdipGetPenCustomStartCap(AsPen(penHandle), &cap) : 2;
  if (status != 0) cap = nullptr;
  bool ok = Store(status);
  target.SetNativeObject(cap);
  return ok;
}

bool GdiplusPen::SetCustomEndCap(const GdiplusObject& cap) {
  PEN_OR_FAIL(false);
  OBJECT_OR_FAIL(cap);
  return Store(gdip::GdipSetPenCustomEndCap(AsPen(penHandle), AsCap(cap)));
}

bool GdiplusPen::GetCustomEndCap(GdiplusObject& target) {
  Gdiplus::GpCustomLineCap* cap = nullptr;
  int status = penHandle ? gdip::GdipGetPenCustomEndCap(AsPen(penHandle), &cap) : 2;
  if (status != 0) cap = nullptr;
  bool ok = Store(status);
  target.SetNativeObject(cap);
  return ok;
}

bool GdiplusPen::SetMiterLimit(float limit) {
  PEN_OR_FAIL(false);
  return Store(gdip::GdipSetPenMiterLimit(AsPen(penHandle), limit));
}

float GdiplusPen::GetMiterLimit() {
  PEN_OR_FAIL(0.0f);
  Gdiplus::REAL v = 0;
  Store(gdip::GdipGetPenMiterLimit(AsPen(penHandle), &v));
  return v;
}

bool GdiplusPen::SetAlignment(int alignment) {
  PEN_OR_FAIL(false);
  // The flat API calls a pen's alignment its mode.
  return Store(gdip::GdipSetPenMode(AsPen(penHandle), static_cast<Gdiplus::GpPenAlignment>(alignment)));
}

int GdiplusPen::GetAlignment() {
  PEN_OR_FAIL(0);
  Gdiplus::GpPenAlignment v = Gdiplus::PenAlignmentCenter;
  Store(gdip::GdipGetPenMode(AsPen(penHandle), &v));
  return static_cast<int>(v);
}

bool GdiplusPen::SetTransform(const GdiplusObject& matrix) {
  PEN_OR_FAIL(false);
  OBJECT_OR_FAIL(matrix);
  return Store(gdip::GdipSetPenTransform(AsPen(penHandle), AsMatrix(matrix)));
}

// The matrix object must already hold a native matrix, which GDI+ fills in place. The const covers
// only the wrapper, whose handle stays the same.
bool GdiplusPen::GetTransform(const GdiplusObject& matrix) {
  PEN_OR_FAIL(false);
  OBJECT_OR_FAIL(matrix);
  return Store(gdip::GdipGetPenTransform(AsPen(penHandle), AsMatrix(matrix)));
}

bool GdiplusPen::ResetTransform() {
  PEN_OR_FAIL(false);
  return Store(gdip::GdipResetPenTransform(AsPen(penHandle)));
}

bool GdiplusPen::MultiplyTransform(const GdiplusObject& matrix, int order) {
  PEN_OR_FAIL(false);
  OBJECT_OR_FAIL(matrix);
  return Store(gdip::GdipMultiplyPenTransform(AsPen(penHandle), AsMatrix(matrix), Order(order)));
}

// The angle is in degrees. Order 0 prepends and 1 appends: with a pen transform that scales by (2,
// 1), a 90 degree turn takes point (1, 0) to (0, 1) when prepended, but to (0, 2) when appended,
// since the scaling then comes first.
bool GdiplusPen::RotateTransform(float angle, int order) {
  PEN_OR_FAIL(false);
  return Store(gdip::GdipRotatePenTransform(AsPen(penHandle), angle, Order(order)));
}

bool GdiplusPen::ScaleTransform(float sx, float sy, int order) {
  PEN_OR_FAIL(false);
  return Store(gdip::GdipScalePenTransform(AsPen(penHandle), sx, sy, Order(order)));
}

bool GdiplusPen::TranslateTransform(float dx, float dy, int order) {
  PEN_OR_FAIL(false);
  return Store(gdip::GdipTranslatePenTransform(AsPen(penHandle), dx, dy, Order(order)));
}

uint32_t GdiplusPen::GetColor() {
  PEN_OR_FAIL(0u);
  // Zero is also a real colour, fully transparent black.
  Gdiplus::ARGB v = 0;
  Store(gdip::GdipGetPenColor(AsPen(penHandle), &v));
  return v;
}

bool GdiplusPen::SetColor(uint32_t argb) {
  PEN_OR_FAIL(false);
  return Store(gdip::GdipSetPenColor(AsPen(penHandle), argb));
}

bool GdiplusPen::SetBrush(const GdiplusObject& brush) {
  PEN_OR_FAIL(false);
  OBJECT_OR_FAIL(brush);
  return Store(gdip::GdipSetPenBrushFill(AsPen(penHandle), AsBrush(brush)));
}

// As with the custom caps, the target is set whatever happens and becomes the owner of the brush
// handle.
bool GdiplusPen::GetBrush(GdiplusObject& target) {
  Gdiplus::GpBrush* brush = nullptr;
  int status = penHandle ? gdip::GdipGetPenBrushFill(AsPen(penHandle), &brush) : 2;
  if (status != 0) brush = nullptr;
  bool ok = Store(status);
  target.SetNativeObject(brush);
  return ok;
}

int GdiplusPen::GetPenType() {
  PEN_OR_FAIL(0);
  Gdiplus::GpPenType v = Gdiplus::PenTypeSolidColor;
  Store(gdip::GdipGetPenFillType(AsPen(penHandle), &v));
  return static_cast<int>(v);
}

bool GdiplusPen::SetDashStyle(int style) {
  PEN_OR_FAIL(false);
  return Store(gdip::GdipSetPenDashStyle(AsPen(penHandle), static_cast<Gdiplus::GpDashStyle>(style)));
}

int GdiplusPen::GetDashStyle() {
  PEN_OR_FAIL(0);
  Gdiplus::GpDashStyle v = Gdiplus::DashStyleSolid;
  Store(gdip::GdipGetPenDashStyle(AsPen(penHandle), &v));
  return static_cast<int>(v);
}

float GdiplusPen::GetDashOffset() {
  PEN_OR_FAIL(0.0f);
  Gdiplus::REAL v = 0;
  Store(gdip::GdipGetPenDashOffset(AsPen(penHandle), &v));
  return v;
}

bool GdiplusPen::SetDashOffset(float offset) {
  PEN_OR_FAIL(false);
  return Store(gdip::GdipSetPenDashOffset(AsPen(penHandle), offset));
}

int GdiplusPen::GetDashPattern(std::vector<float>& pattern) {
  PEN_OR_FAIL(0);
  INT count = 0;
  // A failed count query returns before the caller's vector is touched.
  if (!Store(gdip::GdipGetPenDashCount(AsPen(penHandle), &count))) return 0;
  // A negative count cast to size_t would ask for an enormous vector.
  if (count < 0) count = 0;
  pattern.assign(static_cast<size_t>(count), 0.0f);
  // The vector is sized first because GDI+ writes into its storage: a count of 4 gives four zeros,
  // then four values. The count is returned whatever this second call's status, so check the
  // status word before relying on the values.
  if (count) Store(gdip::GdipGetPenDashArray(AsPen(penHandle), pattern.data(), count));
  return count;
}

// Entries are multiples of the pen width, alternating dash and gap: {3, 1} on a pen of width 2
// draws dashes of 6 and gaps of 2. An empty vector is passed on as null with count 0, and GDI+
// decides the answer.
bool GdiplusPen::SetDashPattern(const std::vector<float>& pattern) {
  PEN_OR_FAIL(false);
  return Store(gdip::GdipSetPenDashArray(AsPen(penHandle), pattern.empty() ? nullptr : pattern.data(),
                                         static_cast<INT>(pattern.size())));
}

bool GdiplusPen::SetCompoundArray(const std::vector<float>& compound) {
  PEN_OR_FAIL(false);
  return Store(gdip::GdipSetPenCompoundArray(AsPen(penHandle), compound.empty() ? nullptr : compound.data(),
                                             static_cast<INT>(compound.size())));
}

int GdiplusPen::GetCompoundArray(std::vector<float>& compound) {
  PEN_OR_FAIL(0);
  INT count = 0;
  if (!Store(gdip::GdipGetPenCompoundCount(AsPen(penHandle), &count))) return 0;
  if (count < 0) count = 0;
  // Same two-step read as GetDashPattern; a count of 0 clears the vector and skips the second
  // call.
  compound.assign(static_cast<size_t>(count), 0.0f);
  if (count) Store(gdip::GdipGetPenCompoundArray(AsPen(penHandle), compound.data(), count));
  return count;
}
