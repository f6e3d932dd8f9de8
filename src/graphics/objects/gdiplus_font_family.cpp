/*
 * Wraps two GDI+ handles: a font family, which is freed once SoleOwner agrees, and a font
 * collection, which is just borrowed. Families come from a name or a generic lookup, and Created
 * stores the handle or empties the object on failure. The measuring methods return design units
 * for a given style. GetFamilies joins the two, turning the collection's borrowed list into family
 * objects with handles of their own.
 */
#include "graphics/objects/gdiplus_font_family.h"

#include "graphics/objects/gdiplus_flat.h"
#include "graphics/objects/graphics_seams.h"

namespace {
using Gdiplus::GpFontFamily;
GpFontFamily* AsFamily(void* h) { return static_cast<GpFontFamily*>(h); }
Gdiplus::GpFontCollection* AsCollection(void* h) { return static_cast<Gdiplus::GpFontCollection*>(h); }
}  // namespace

#define FAMILY_OR_FAIL(result) \
  if (!familyHandle) return StoreInvalid(), result

GdiplusFontFamily& GdiplusFontFamily::operator=(const GdiplusFontFamily& other) {
  if (this != &other) {
    // The old family is released while SoleOwner still speaks for it; after the base assignment
    // that question would concern the incoming one.
    Delete();
    GdiplusObject::operator=(other);
    familyHandle = other.familyHandle;
  }
  return *this;
}

GdiplusFontFamily::~GdiplusFontFamily() { Delete(); }

bool GdiplusFontFamily::Delete() {
  if (!familyHandle) return false;
  bool ok = true;
  // Skipped while SoleOwner is false, so copies with the same handle stay usable.
  if (SoleOwner()) ok = Store(GraphicsSeamsTable().DeleteFontFamily(familyHandle));
  SetNativeObject(nullptr);
  return ok;
}

bool GdiplusFontFamily::Created(int status, void* family) {
  if (status != 0) family = nullptr;
  bool ok = Store(status);
  SetNativeObject(family);
  return ok;
}

bool GdiplusFontFamily::CreateFromName(const Text& name, const GdiplusFontCollection* collection) {
  Delete();
  Bytes wide = TextToUtf16(name);
  GpFontFamily* family = nullptr;
  int status = gdip::GdipCreateFontFamilyFromName(reinterpret_cast<const WCHAR*>(wide.data()),
                                                  collection ? AsCollection(collection->GetNativeObject()) : nullptr,
                                                  &family);
  return Created(status, family);
}

bool GdiplusFontFamily::CreateGenericSansSerif() {
  Delete();
  GpFontFamily* family = nullptr;
  int status = gdip::GdipGetGenericFontFamilySansSerif(&family);
  return Created(status, family);
}

bool GdiplusFontFamily::CreateGenericSerif() {
  Delete();
  GpFontFamily* family = nullptr;
  int status = gdip::GdipGetGenericFontFamilySerif(&family);
  return Created(status, family);
}

bool GdiplusFontFamily::CreateGenericMonospace() {
  Delete();
  GpFontFamily* family = nullptr;
  int status = gdip::GdipGetGenericFontFamilyMonospace(&family);
  return Created(status, family);
}

bool GdiplusFontFamily::Clone(GdiplusObject& target) {
  GpFontFamily* copy = nullptr;
  int status = familyHandle ? gdip::GdipCloneFontFamily(AsFamily(familyHandle), &copy) : 2;
  if (status != 0) copy = nullptr;
  bool ok = Store(status);
  target.SetNativeObject(copy);
  return ok;
}

Text GdiplusFontFamily::GetFamilyName() {
  FAMILY_OR_FAIL(Text());
  WCHAR name[LF_FACESIZE + 1] = {};  // 32 units GDI+ fills, and a terminator of our own
  // The 0 asks for the language-neutral name. A failed call gives the same empty text as an empty
  // family.
  if (!Store(gdip::GdipGetFamilyName(AsFamily(familyHandle), name, 0))) return Text();
  return Utf16ToText(name);
}

bool GdiplusFontFamily::IsStyleAvailable(int style) {
  FAMILY_OR_FAIL(false);
  BOOL available = FALSE;
  Store(gdip::GdipIsStyleAvailable(AsFamily(familyHandle), style, &available));
  return available != FALSE;
}

int GdiplusFontFamily::GetEmHeight(int style) {
  FAMILY_OR_FAIL(0);
  UINT16 v = 0;
  Store(gdip::GdipGetEmHeight(AsFamily(familyHandle), style, &v));
  return v;
}

int GdiplusFontFamily::GetCellAscent(int style) {
  FAMILY_OR_FAIL(0);
  UINT16 v = 0;
  Store(gdip::GdipGetCellAscent(AsFamily(familyHandle), style, &v));
  return v;
}

int GdiplusFontFamily::GetCellDescent(int style) {
  FAMILY_OR_FAIL(0);
  UINT16 v = 0;
  Store(gdip::GdipGetCellDescent(AsFamily(familyHandle), style, &v));
  return v;
}

int GdiplusFontFamily::GetLineSpacing(int style) {
  FAMILY_OR_FAIL(0);
  UINT16 v = 0;
  Store(gdip::GdipGetLineSpacing(AsFamily(familyHandle), style, &v));
  return v;
}

// ---- collection ----

void GdiplusFontCollection::OnNativeObjectSet(void* handle) {
  // Set before the hook so that an override can already call the methods that use
  // collectionHandle.
  collectionHandle = handle;
  OnCollectionSet(handle);
}

int GdiplusFontCollection::GetFamilyCount() {
  if (!collectionHandle) return StoreInvalid(), 0;
  INT count = 0;
  Store(gdip::GdipGetFontCollectionFamilyCount(AsCollection(collectionHandle), &count));
  return count;
}

int GdiplusFontCollection::GetFamilies(int sought, std::vector<GdiplusFontFamily>& families) {
  if (sought < 1) return StoreInvalid(), 0;
  std::vector<GpFontFamily*> handles(static_cast<size_t>(sought), nullptr);
  // Filled before the handle is tested, so an empty collection still leaves the caller with
  // `sought` empty objects and a result of 0.
  families.assign(static_cast<size_t>(sought), GdiplusFontFamily(Library()));
  INT found = 0;
  int status = collectionHandle ? gdip::GdipGetFontCollectionFamilyList(AsCollection(collectionHandle), sought,
                                                                        handles.data(), &found)
                                : 2;
  if (!Store(status)) return 0;
  if (found < 0) found = 0;
  // found bounds the indexes into handles and families, both `sought` long: with 5 sought and 3
  // found, entries 3 and 4 stay empty.
  if (found > sought) found = sought;
  // The listed handles stay the collection's; each family object gets a clone of its own, so
  // destroying the objects never frees what the collection lists.
  for (INT i = 0; i < found; ++i) {
    GpFontFamily* copy = nullptr;
    // A family that can't be cloned stays empty but is still counted in the result.
    if (handles[i] && gdip::GdipCloneFontFamily(handles[i], &copy) == Gdiplus::Ok) families[i].SetNativeObject(copy);
  }
  Store(status);
  return found;
}
