/*
 * Wraps one GDI+ region behind methods that call the flat API and record its status. The creators
 * share one path: release the old region, ask GDI+ for a new one, then let Created() record the
 * status and adopt the handle. The other operations first need a held region, and where they use
 * another object's native handle they mostly check that too before calling. Failures do not throw:
 * queries return a zero, false or empty result, so the stored status is what tells a failure from
 * a real answer.
 */
#include "graphics/objects/gdiplus_region.h"

#include "graphics/objects/gdiplus_flat.h"
#include "graphics/objects/graphics_seams.h"

namespace {
using Gdiplus::GpRegion;
GpRegion* AsRegion(void* h) { return static_cast<GpRegion*>(h); }
// Takes a pointer so that both an omitted graphics and an object holding none end up as null.
// Callers that need a graphics test the result; the visibility tests pass the null on.
Gdiplus::GpGraphics* AsGraphics(const GdiplusObject* o) {
  return o ? static_cast<Gdiplus::GpGraphics*>(o->GetNativeObject()) : nullptr;
}
// The cast from void* checks nothing, so the caller must pass an object that really holds a
// matrix.
Gdiplus::GpMatrix* AsMatrix(const GdiplusObject& o) { return static_cast<Gdiplus::GpMatrix*>(o.GetNativeObject()); }
Gdiplus::GpPath* AsPath(const GdiplusObject& o) { return static_cast<Gdiplus::GpPath*>(o.GetNativeObject()); }
// Only an omitted mode becomes 1 (intersect). An explicit 0 stays 0 (replace), and the range is
// not checked here.
Gdiplus::CombineMode Mode(const std::optional<int>& mode) { return static_cast<Gdiplus::CombineMode>(mode.value_or(1)); }
}  // namespace

// The comma expression records the invalid status first and then returns `result`. It expands to a
// bare `if` that can leave the calling method, so it must stand as a statement of its own, before
// anything uses the handle.
#define REGION_OR_FAIL(result) \
  if (!regionHandle) return StoreInvalid(), result

// The self-check matters: without it Delete() would drop the very region that is about to be
// copied. The old region has to go before the base assignment, while this object's own ownership
// state still describes it.
GdiplusRegion& GdiplusRegion::operator=(const GdiplusRegion& other) {
  if (this != &other) {
    Delete();
    GdiplusObject::operator=(other);
    regionHandle = other.regionHandle;
  }
  return *this;
}

// Inside a destructor the virtual call resolves to this class's Delete(), not to an override in a
// derived class.
GdiplusRegion::~GdiplusRegion() { Delete(); }

bool GdiplusRegion::Delete() {
  if (!regionHandle) return false;
  bool ok = true;
  // The native delete runs only when SoleOwner() agrees, so a region that other objects still use
  // survives. In that case no status is stored and the result stays true. The call goes through
  // the seams table, so the release function can be exchanged at run time.
  if (SoleOwner()) ok = Store(GraphicsSeamsTable().DeleteRegion(regionHandle));
  // Done even when the native delete failed: the handle is given up either way, and `ok` carries
  // the outcome.
  SetNativeObject(nullptr);
  return ok;
}

// The common end of the creators. With status 2, for example, the region becomes null, 2 is stored
// and the object is left holding nothing, so a failed creation never leaves a half-made handle
// behind.
bool GdiplusRegion::Created(int status, void* region) {
  if (status != 0) region = nullptr;
  bool ok = Store(status);
  SetNativeObject(region);
  return ok;
}

bool GdiplusRegion::Create() {
  // The old region is released before the new one is requested, so a failed creation does not
  // bring it back. The same holds for every creator below.
  Delete();
  GpRegion* region = nullptr;
  int status = gdip::GdipCreateRegion(&region);
  return Created(status, region);
}

bool GdiplusRegion::CreateFromRect(const RectF& rect) {
  Delete();
  GpRegion* region = nullptr;
  // The cast relies on RectF having the layout of GpRectF: four floats in the order x, y, width,
  // height. Reordering or adding fields would silently feed GDI+ wrong values.
  int status = gdip::GdipCreateRegionRect(reinterpret_cast<const Gdiplus::GpRectF*>(&rect), &region);
  return Created(status, region);
}

bool GdiplusRegion::CreateFromRectI(const RectI& rect) {
  Delete();
  GpRegion* region = nullptr;
  int status = gdip::GdipCreateRegionRectI(reinterpret_cast<const Gdiplus::GpRect*>(&rect), &region);
  return Created(status, region);
}

bool GdiplusRegion::CreateFromPath(const GdiplusObject& path) {
  Delete();
  GpRegion* region = nullptr;
  Gdiplus::GpPath* native = AsPath(path);
  // Without a native path GDI+ is not called; 2 (InvalidParameter) takes the place of its status
  // and passes through Created() like any other failure.
  int status = native ? gdip::GdipCreateRegionPath(native, &region) : 2;
  return Created(status, region);
}

bool GdiplusRegion::CreateFromHrgn(HRGN source) {
  Delete();
  GpRegion* region = nullptr;
  int status = source ? gdip::GdipCreateRegionHrgn(source, &region) : 2;
  return Created(status, region);
}

bool GdiplusRegion::CreateFromData(const Bytes& data, int size) {
  Delete();
  GpRegion* region = nullptr;
  // GDI+ reads `size` bytes: they must all lie inside the caller's array.
  if (size <= 0 || static_cast<size_t>(size) > data.size()) return Created(2, nullptr);
  // Here size lies between 1 and data.size(). With a 16-byte array, sizes 0 and 20 have already
  // been refused with status 2, and 16 reaches this call.
  int status = gdip::GdipCreateRegionRgnData(data.data(), size, &region);
  return Created(status, region);
}

// The status is stored on this object, not on the target. The target receives the copy, or null
// after a failure, and this object's own region is untouched.
bool GdiplusRegion::Clone(GdiplusObject& target) {
  GpRegion* copy = nullptr;
  int status = regionHandle ? gdip::GdipCloneRegion(AsRegion(regionHandle), &copy) : 2;
  if (status != 0) copy = nullptr;
  bool ok = Store(status);
  target.SetNativeObject(copy);
  return ok;
}

bool GdiplusRegion::MakeInfinite() {
  REGION_OR_FAIL(false);
  return Store(gdip::GdipSetInfinite(AsRegion(regionHandle)));
}

bool GdiplusRegion::MakeEmpty() {
  REGION_OR_FAIL(false);
  return Store(gdip::GdipSetEmpty(AsRegion(regionHandle)));
}

bool GdiplusRegion::CombineRect(const RectF& rect, std::optional<int> mode) {
  REGION_OR_FAIL(false);
  return Store(gdip::GdipCombineRegionRect(AsRegion(regionHandle), reinterpret_cast<const Gdiplus::GpRectF*>(&rect),
                                           Mode(mode)));
}

bool GdiplusRegion::CombineRectI(const RectI& rect, std::optional<int> mode) {
  REGION_OR_FAIL(false);
  return Store(gdip::GdipCombineRegionRectI(AsRegion(regionHandle), reinterpret_cast<const Gdiplus::GpRect*>(&rect),
                                            Mode(mode)));
}

bool GdiplusRegion::CombineRegion(const GdiplusRegion& other, std::optional<int> mode) {
  REGION_OR_FAIL(false);
  // The handle is only borrowed for the call: `other` keeps its region, and the combined result
  // replaces the contents of this one.
  auto* native = AsRegion(other.GetNativeObject());
  if (!native) return StoreInvalid();
  return Store(gdip::GdipCombineRegionRegion(AsRegion(regionHandle), native, Mode(mode)));
}

bool GdiplusRegion::CombinePath(const GdiplusObject& path, std::optional<int> mode) {
  REGION_OR_FAIL(false);
  Gdiplus::GpPath* native = AsPath(path);
  if (!native) return StoreInvalid();
  return Store(gdip::GdipCombineRegionPath(AsRegion(regionHandle), native, Mode(mode)));
}

bool GdiplusRegion::Translate(float dx, float dy) {
  REGION_OR_FAIL(false);
  return Store(gdip::GdipTranslateRegion(AsRegion(regionHandle), dx, dy));
}

bool GdiplusRegion::TranslateI(int dx, int dy) {
  REGION_OR_FAIL(false);
  return Store(gdip::GdipTranslateRegionI(AsRegion(regionHandle), dx, dy));
}

bool GdiplusRegion::Transform(const GdiplusObject& matrix) {
  REGION_OR_FAIL(false);
  Gdiplus::GpMatrix* native = AsMatrix(matrix);
  if (!native) return StoreInvalid();
  return Store(gdip::GdipTransformRegion(AsRegion(regionHandle), native));
}

// Returns a rectangle of zeros when the region or the graphics is missing. An empty region can
// give zeros too, so the status decides which it was.
RectF GdiplusRegion::GetBounds(const GdiplusObject& graphics) {
  RectF rect;
  REGION_OR_FAIL(rect);
  Gdiplus::GpGraphics* native = AsGraphics(&graphics);
  if (!native) return StoreInvalid(), rect;
  Store(gdip::GdipGetRegionBounds(AsRegion(regionHandle), native, reinterpret_cast<Gdiplus::GpRectF*>(&rect)));
  return rect;
}

RectI GdiplusRegion::GetBoundsI(const GdiplusObject& graphics) {
  RectI rect;
  REGION_OR_FAIL(rect);
  Gdiplus::GpGraphics* native = AsGraphics(&graphics);
  if (!native) return StoreInvalid(), rect;
  Store(gdip::GdipGetRegionBoundsI(AsRegion(regionHandle), native, reinterpret_cast<Gdiplus::GpRect*>(&rect)));
  return rect;
}

// Gives the byte count to pass to GetData(), or 0 when no region is held.
int GdiplusRegion::GetDataSize() {
  REGION_OR_FAIL(0);
  UINT size = 0;
  Store(gdip::GdipGetRegionDataSize(AsRegion(regionHandle), &size));
  return static_cast<int>(size);
}

Bytes GdiplusRegion::GetData(int size, int* bytesWritten) {
  // Built before the handle check so that even a failure returns the requested length in zeros. A
  // size of 40 gives 40 zero bytes; 0 or a negative size gives an empty array, which is refused
  // below.
  Bytes data(size > 0 ? static_cast<size_t>(size) : 0, 0);
  REGION_OR_FAIL(data);
  if (data.empty()) return StoreInvalid(), data;
  UINT written = 0;
  Store(gdip::GdipGetRegionData(AsRegion(regionHandle), data.data(), static_cast<UINT>(data.size()),
                                bytesWritten ? &written : nullptr));
  // Reached only after the GDI+ call; the earlier returns leave the caller's variable as it was.
  if (bytesWritten) *bytesWritten = static_cast<int>(written);
  return data;
}

HRGN GdiplusRegion::GetHRGN(const GdiplusObject& graphics) {
  REGION_OR_FAIL(nullptr);
  HRGN result = nullptr;
  // Unlike GetBounds(), this does not refuse a graphics object that holds none: GDI+ receives the
  // null and its status decides.
  if (!Store(gdip::GdipGetRegionHRgn(AsRegion(regionHandle), AsGraphics(&graphics), &result))) return nullptr;
  return result;
}

// False means either "not empty" or "could not be determined"; only the stored status separates
// the two. IsInfinite(), Equals() and the visibility tests work the same way.
bool GdiplusRegion::IsEmpty(const GdiplusObject& graphics) {
  REGION_OR_FAIL(false);
  Gdiplus::GpGraphics* native = AsGraphics(&graphics);
  if (!native) return StoreInvalid();
  BOOL result = FALSE;
  Store(gdip::GdipIsEmptyRegion(AsRegion(regionHandle), native, &result));
  return result != FALSE;
}

bool GdiplusRegion::IsInfinite(const GdiplusObject& graphics) {
  REGION_OR_FAIL(false);
  Gdiplus::GpGraphics* native = AsGraphics(&graphics);
  if (!native) return StoreInvalid();
  BOOL result = FALSE;
  Store(gdip::GdipIsInfiniteRegion(AsRegion(regionHandle), native, &result));
  return result != FALSE;
}

bool GdiplusRegion::Equals(const GdiplusRegion& other, const GdiplusObject& graphics) {
  REGION_OR_FAIL(false);
  auto* otherNative = AsRegion(other.GetNativeObject());
  Gdiplus::GpGraphics* native = AsGraphics(&graphics);
  // Both handles are checked together, as the comparison needs the second region as well as a
  // graphics.
  if (!otherNative || !native) return StoreInvalid();
  BOOL result = FALSE;
  Store(gdip::GdipIsEqualRegion(AsRegion(regionHandle), otherNative, native, &result));
  return result != FALSE;
}

bool GdiplusRegion::IsVisiblePoint(const PointF& point, const GdiplusObject* graphics) {
  REGION_OR_FAIL(false);
  BOOL result = FALSE;
  Store(gdip::GdipIsVisibleRegionPoint(AsRegion(regionHandle), point.x, point.y, AsGraphics(graphics), &result));
  return result != FALSE;
}

bool GdiplusRegion::IsVisiblePointI(const 点& point, const GdiplusObject* graphics) {
  REGION_OR_FAIL(false);
  // The library header only forward-declares this point type, so its coordinates are read through
  // GpPoint. That holds as long as the record starts with two 32-bit integers, x then y.
  const auto* p = reinterpret_cast<const Gdiplus::GpPoint*>(&point);
  BOOL result = FALSE;
  Store(gdip::GdipIsVisibleRegionPointI(AsRegion(regionHandle), p->X, p->Y, AsGraphics(graphics), &result));
  return result != FALSE;
}

// True when any part of the rectangle touches the region, not only when all of it lies inside.
bool GdiplusRegion::IsVisibleRect(const RectF& rect, const GdiplusObject* graphics) {
  REGION_OR_FAIL(false);
  BOOL result = FALSE;
  Store(gdip::GdipIsVisibleRegionRect(AsRegion(regionHandle), rect.x, rect.y, rect.width, rect.height,
                                      AsGraphics(graphics), &result));
  return result != FALSE;
}

bool GdiplusRegion::IsVisibleRectI(const RectI& rect, const GdiplusObject* graphics) {
  REGION_OR_FAIL(false);
  BOOL result = FALSE;
  Store(gdip::GdipIsVisibleRegionRectI(AsRegion(regionHandle), rect.x, rect.y, rect.width, rect.height,
                                       AsGraphics(graphics), &result));
  return result != FALSE;
}

int GdiplusRegion::GetRegionScansCount(const GdiplusObject& matrix) {
  REGION_OR_FAIL(0);
  Gdiplus::GpMatrix* native = AsMatrix(matrix);
  if (!native) return StoreInvalid(), 0;
  UINT count = 0;
  Store(gdip::GdipGetRegionScansCount(AsRegion(regionHandle), &count, native));
  return static_cast<int>(count);
}

// Asks for the count, sizes the array to it, then has GDI+ fill it. Both calls use the same matrix
// because the transform affects how many rectangles the region breaks into.
int GdiplusRegion::GetRegionScans(const GdiplusObject& matrix, std::vector<RectF>& rects) {
  REGION_OR_FAIL(0);
  Gdiplus::GpMatrix* native = AsMatrix(matrix);
  if (!native) return StoreInvalid(), 0;
  UINT count = 0;
  if (!Store(gdip::GdipGetRegionScansCount(AsRegion(regionHandle), &count, native))) return 0;
  rects.assign(count, RectF());
  INT filled = static_cast<INT>(count);
  // With a count of 3 the array holds three zero rectangles for GDI+ to overwrite. With 0 the
  // array is emptied and no second call is made, so the status of the count call stands.
  if (count) {
    Store(gdip::GdipGetRegionScans(AsRegion(regionHandle), reinterpret_cast<Gdiplus::GpRectF*>(rects.data()), &filled,
                                   native));
  }
  // This is the count from the first call, returned even if the fill failed; the status then shows
  // that the rectangles may still be zeros.
  return static_cast<int>(count);
}

// Integer twin of GetRegionScans(), with the same order of calls and the same results on failure.
int GdiplusRegion::GetRegionScansI(const GdiplusObject& matrix, std::vector<RectI>& rects) {
  REGION_OR_FAIL(0);
  Gdiplus::GpMatrix* native = AsMatrix(matrix);
  if (!native) return StoreInvalid(), 0;
  UINT count = 0;
  if (!Store(gdip::GdipGetRegionScansCount(AsRegion(regionHandle), &count, native))) return 0;
  rects.assign(count, RectI());
  INT filled = static_cast<INT>(count);
  if (count) {
    Store(gdip::GdipGetRegionScansI(AsRegion(regionHandle), reinterpret_cast<Gdiplus::GpRect*>(rects.data()), &filled,
                                    native));
  }
  return static_cast<int>(count);
}
