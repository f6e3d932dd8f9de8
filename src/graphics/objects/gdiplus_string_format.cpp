/*
 * Wraps one GDI+ string format: creators replace the held format, and setters and getters forward
 * to the flat API while recording its status. A creator releases the old format first, then
 * Created() stores the status and adopts the new handle, or null after a failure. Settings travel
 * as plain integers and are converted to GDI+ enums here without a range check, so GDI+ itself
 * judges the values. Getters start from a default, which makes the stored status the way to tell a
 * failure from a setting that happens to equal it.
 */
#include "graphics/objects/gdiplus_string_format.h"

#include "graphics/objects/gdiplus_flat.h"
#include "graphics/objects/graphics_seams.h"

namespace {
using Gdiplus::GpStringFormat;
GpStringFormat* AsFormat(void* h) { return static_cast<GpStringFormat*>(h); }
}  // namespace

// Records the invalid status, then makes the calling method return `result`. It must come before
// any use of the handle.
#define FORMAT_OR_FAIL(result) \
  if (!formatHandle) return StoreInvalid(), result

GdiplusStringFormat& GdiplusStringFormat::operator=(const GdiplusStringFormat& other) {
  // Assigning an object to itself must do nothing, since Delete() would otherwise discard the
  // format before it is copied.
  if (this != &other) {
    Delete();
    GdiplusObject::operator=(other);
    formatHandle = other.formatHandle;
  }
  return *this;
}

GdiplusStringFormat::~GdiplusStringFormat() { Delete(); }

bool GdiplusStringFormat::Delete() {
  if (!formatHandle) return false;
  bool ok = true;
  // Asked before the handle is cleared, while ownership can still be judged. A shared format is
  // only let go: no native call, no new status, and a true result.
  if (SoleOwner()) ok = Store(GraphicsSeamsTable().DeleteStringFormat(formatHandle));
  SetNativeObject(nullptr);
  return ok;
}

bool GdiplusStringFormat::Created(int status, void* format) {
  // Whatever GDI+ left in the pointer after an error is discarded, so the object holds either a
  // good format or none.
  if (status != 0) format = nullptr;
  bool ok = Store(status);
  SetNativeObject(format);
  return ok;
}

bool GdiplusStringFormat::Create(int flags, int language) {
  Delete();
  GpStringFormat* format = nullptr;
  // LANGID has 16 bits, so higher bits of the language are cut off: 66569 (65536 + 1033) arrives
  // as 1033.
  int status = gdip::GdipCreateStringFormat(flags, static_cast<LANGID>(language), &format);
  return Created(status, format);
}

bool GdiplusStringFormat::CreateGenericDefault() {
  Delete();
  GpStringFormat* format = nullptr;
  int status = gdip::GdipStringFormatGetGenericDefault(&format);
  return Created(status, format);
}

bool GdiplusStringFormat::CreateGenericTypographic() {
  Delete();
  GpStringFormat* format = nullptr;
  int status = gdip::GdipStringFormatGetGenericTypographic(&format);
  return Created(status, format);
}

// The copy goes to the target while the status stays with this object. Without a format here, the
// status is 2 and the target is handed null.
bool GdiplusStringFormat::Clone(GdiplusObject& target) {
  GpStringFormat* copy = nullptr;
  int status = formatHandle ? gdip::GdipCloneStringFormat(AsFormat(formatHandle), &copy) : 2;
  if (status != 0) copy = nullptr;
  bool ok = Store(status);
  target.SetNativeObject(copy);
  return ok;
}

bool GdiplusStringFormat::SetFormatFlags(int flags) {
  FORMAT_OR_FAIL(false);
  return Store(gdip::GdipSetStringFormatFlags(AsFormat(formatHandle), flags));
}

int GdiplusStringFormat::GetFormatFlags() {
  FORMAT_OR_FAIL(0);
  INT flags = 0;
  Store(gdip::GdipGetStringFormatFlags(AsFormat(formatHandle), &flags));
  return flags;
}

bool GdiplusStringFormat::SetAlignment(int alignment) {
  FORMAT_OR_FAIL(false);
  return Store(gdip::GdipSetStringFormatAlign(AsFormat(formatHandle), static_cast<Gdiplus::StringAlignment>(alignment)));
}

int GdiplusStringFormat::GetAlignment() {
  FORMAT_OR_FAIL(0);
  // Near has the value 0, so a failed read gives the same 0 as an object without a format.
  Gdiplus::StringAlignment v = Gdiplus::StringAlignmentNear;
  Store(gdip::GdipGetStringFormatAlign(AsFormat(formatHandle), &v));
  return static_cast<int>(v);
}

bool GdiplusStringFormat::SetLineAlignment(int alignment) {
  FORMAT_OR_FAIL(false);
  return Store(
      gdip::GdipSetStringFormatLineAlign(AsFormat(formatHandle), static_cast<Gdiplus::StringAlignment>(alignment)));
}

int GdiplusStringFormat::GetLineAlignment() {
  FORMAT_OR_FAIL(0);
  Gdiplus::StringAlignment v = Gdiplus::StringAlignmentNear;
  Store(gdip::GdipGetStringFormatLineAlign(AsFormat(formatHandle), &v));
  return static_cast<int>(v);
}

bool GdiplusStringFormat::SetTrimming(int trimming) {
  FORMAT_OR_FAIL(false);
  return Store(
      gdip::GdipSetStringFormatTrimming(AsFormat(formatHandle), static_cast<Gdiplus::StringTrimming>(trimming)));
}

int GdiplusStringFormat::GetTrimming() {
  FORMAT_OR_FAIL(0);
  // None is also 0, which keeps the result on failure equal to the one given when no format is
  // held.
  Gdiplus::StringTrimming v = Gdiplus::StringTrimmingNone;
  Store(gdip::GdipGetStringFormatTrimming(AsFormat(formatHandle), &v));
  return static_cast<int>(v);
}

bool GdiplusStringFormat::SetHotkeyPrefix(int prefix) {
  FORMAT_OR_FAIL(false);
  return Store(gdip::GdipSetStringFormatHotkeyPrefix(AsFormat(formatHandle), prefix));
}

int GdiplusStringFormat::GetHotkeyPrefix() {
  FORMAT_OR_FAIL(0);
  INT v = 0;
  Store(gdip::GdipGetStringFormatHotkeyPrefix(AsFormat(formatHandle), &v));
  return v;
}

bool GdiplusStringFormat::SetTabStops(float firstTabOffset, const std::vector<float>& tabStops) {
  FORMAT_OR_FAIL(false);
  // The tab count and array are passed separately, and an empty list goes as count 0 with a null
  // pointer instead of whatever data() returns for an empty vector.
  return Store(gdip::GdipSetStringFormatTabStops(AsFormat(formatHandle), firstTabOffset,
                                                 static_cast<INT>(tabStops.size()),
                                                 tabStops.empty() ? nullptr : tabStops.data()));
}

int GdiplusStringFormat::GetTabStops(float& firstTabOffset, std::vector<float>& tabStops) {
  FORMAT_OR_FAIL(0);
  INT count = 0;
  // If the count cannot be read, both of the caller's variables stay untouched.
  if (!Store(gdip::GdipGetStringFormatTabStopCount(AsFormat(formatHandle), &count))) return 0;
  // A negative count converted to size_t would become an enormous length in assign().
  if (count < 0) count = 0;
  tabStops.assign(static_cast<size_t>(count), 0.0f);
  // Called even when there are no tab stops, because this call also delivers the first tab offset.
  // If it fails, the count is still returned and the array may hold just zeros.
  Store(gdip::GdipGetStringFormatTabStops(AsFormat(formatHandle), count, &firstTabOffset,
                                          count ? tabStops.data() : nullptr));
  return count;
}

bool GdiplusStringFormat::SetDigitSubstitution(int substitute, int language) {
  FORMAT_OR_FAIL(false);
  // GDI+ takes the language before the substitution, the reverse of this method's own parameter
  // order.
  return Store(gdip::GdipSetStringFormatDigitSubstitution(AsFormat(formatHandle), static_cast<LANGID>(language),
                                                          static_cast<Gdiplus::StringDigitSubstitute>(substitute)));
}

bool GdiplusStringFormat::GetDigitSubstitution(int& substitute, int* language) {
  FORMAT_OR_FAIL(false);
  LANGID lang = 0;
  Gdiplus::StringDigitSubstitute sub = Gdiplus::StringDigitSubstituteUser;
  // A caller that does not want the language passes null, and GDI+ is then not asked for it.
  bool ok = Store(gdip::GdipGetStringFormatDigitSubstitution(AsFormat(formatHandle), language ? &lang : nullptr, &sub));
  // Written even after a failed call, when it is normally the preset User value (0). Only the
  // missing-format return above leaves the outputs alone.
  substitute = static_cast<int>(sub);
  if (language) *language = lang;
  return ok;
}

bool GdiplusStringFormat::SetMeasurableCharacterRanges(const std::vector<CharacterRangeRecord>& ranges) {
  FORMAT_OR_FAIL(false);
  std::vector<Gdiplus::CharacterRange> packed;
  packed.reserve(ranges.size());
  // Each record is rebuilt as GDI+'s own range type, so the two need not share a layout. First 5
  // with Length 3 covers characters 5, 6 and 7.
  for (const CharacterRangeRecord& r : ranges) packed.emplace_back(r.First, r.Length);
  // An empty list is sent as count 0 with a null pointer. The packed array lives only until this
  // method returns.
  return Store(gdip::GdipSetStringFormatMeasurableCharacterRanges(AsFormat(formatHandle),
                                                                  static_cast<INT>(packed.size()),
                                                                  packed.empty() ? nullptr : packed.data()));
}

int GdiplusStringFormat::GetMeasurableCharacterRangeCount() {
  FORMAT_OR_FAIL(0);
  INT count = 0;
  Store(gdip::GdipGetStringFormatMeasurableCharacterRangeCount(AsFormat(formatHandle), &count));
  return count;
}
