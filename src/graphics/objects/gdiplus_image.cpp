/*
 * Loads, saves and inspects one GDI+ image, and translates between GDI+'s packed records and the
 * program's own. Loading or assigning first calls Dispose, so a failed load leaves the object
 * empty. An image loaded from bytes depends on imageStream, which is therefore kept beside the
 * handle. Saving finds an encoder by format GUID, packs the parameters into a block and then calls
 * through the seams table. Variable-length data is read in two calls, one for the size or count
 * and one to fill a buffer.
 */
#include "graphics/objects/gdiplus_image.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "graphics/objects/gdiplus_flat.h"
#include "graphics/objects/graphics_seams.h"

namespace {

using Gdiplus::GpImage;

// The records read and built here by offset are GDI+'s 32-bit layouts.
static_assert(sizeof(void*) == 4, "the graphics library builds GDI+'s 32-bit records");
// A record is a 16-byte GUID and three 4-byte fields: count, type and the address of the value.
// Record k starts at 4 + 28 * k, so record 2 is at 60.
static_assert(sizeof(Gdiplus::EncoderParameter) == 28 && offsetof(Gdiplus::EncoderParameter, NumberOfValues) == 16 &&
              offsetof(Gdiplus::EncoderParameter, Type) == 20 && offsetof(Gdiplus::EncoderParameter, Value) == 24);
static_assert(offsetof(Gdiplus::EncoderParameters, Parameter) == 4);
static_assert(sizeof(Gdiplus::PropertyItem) == 16 && offsetof(Gdiplus::PropertyItem, value) == 12);
static_assert(sizeof(Gdiplus::ImageCodecInfo) == 76 && offsetof(Gdiplus::ImageCodecInfo, CodecName) == 32 &&
              offsetof(Gdiplus::ImageCodecInfo, Flags) == 52 && offsetof(Gdiplus::ImageCodecInfo, SigPattern) == 68);

GpImage* AsImage(void* handle) { return static_cast<GpImage*>(handle); }

const Text kZeroGuidText = "{00000000-0000-0000-0000-000000000000}";

// Memory order, not text order: a first field of 0x01020304 becomes the bytes 04 03 02 01.
Bytes GuidBytes(const GUID& g) {
  Bytes b(16);
  std::memcpy(b.data(), &g, 16);
  return b;
}

GUID ToGuid(const Bytes& b) {
  GUID g = {};
  // Any other length gives the all-zero GUID instead of a partial copy.
  if (b.size() == 16) std::memcpy(&g, b.data(), 16);
  return g;
}

// Bytes a parameter value of `type` with n values takes; -1 for a type GDI+ gives no length.
int64_t ValueLength(int32_t type, int64_t n) {
  switch (type) {
    case 1: case 2: case 7: return n;
    case 3: return 2 * n;
    case 4: return 4 * n;
    // Rationals and long ranges are pairs of 32-bit numbers, so 3 of them take 24 bytes. The count
    // arrives as 64 bits, which keeps even 16 * n from overflowing.
    case 5: case 6: return 8 * n;
    case 8: return 16 * n;
    default: return -1;
  }
}

// The EncoderParameters block GDI+ reads. Its count is the number of records it holds, and
// a value shorter than its type and count call for is refused, so GDI+ reads only our bytes.
bool BuildParameterBlock(const EncoderParametersRecord& record, std::vector<uint8_t>& block) {
  size_t n = record.Parameter.size();
  block.assign(4 + 28 * n, 0);
  uint32_t count = static_cast<uint32_t>(n);
  std::memcpy(block.data(), &count, 4);
  for (size_t k = 0; k < n; ++k) {
    const EncoderParameterRecord& p = record.Parameter[k];
    int64_t need = ValueLength(p.Type, p.NumberOfValues);
    // Two rationals need 16 bytes, so a Value of 12 makes the whole block fail; callers must not
    // use a block after false.
    if (p.NumberOfValues < 0 || (need > 0 && static_cast<int64_t>(p.Value.size()) < need)) return false;
    Bytes guid = TextToClsid(p.Guid);
    uint8_t* at = block.data() + 4 + 28 * k;
    std::memcpy(at, guid.data(), 16);
    std::memcpy(at + 16, &p.NumberOfValues, 4);
    std::memcpy(at + 20, &p.Type, 4);
    // The block holds the address of the value, not its bytes, so the record must stay alive and
    // unchanged until GDI+ has read the block.
    const void* value = p.Value.empty() ? nullptr : p.Value.data();
    std::memcpy(at + 24, &value, sizeof value);
  }
  return true;
}

// Null means that no parameters were given, which differs from an empty record: that one is passed
// as a block with count 0.
const void* BlockOrNone(const EncoderParametersRecord* parameters, const std::vector<uint8_t>& block) {
  return parameters ? block.data() : nullptr;
}

}  // namespace

GdiplusImage& GdiplusImage::operator=(const GdiplusImage& other) {
  if (this != &other) {
    // The old image and its stream go first, while SoleOwner still refers to them. The stream is
    // carried over with the handle because a picture loaded from bytes may still read from it.
    Dispose();
    GdiplusObject::operator=(other);
    imageHandle = other.imageHandle;
    imageStream = other.imageStream;
  }
  return *this;
}

GdiplusImage::~GdiplusImage() { Dispose(); }

void GdiplusImage::OnNativeObjectSet(void* handle) {
  imageHandle = handle;
  OnImageSet(handle);
}

bool GdiplusImage::Dispose() {
  if (!imageHandle) return false;
  bool ok = true;
  if (SoleOwner()) {
    ok = Store(GraphicsSeamsTable().DisposeImage(imageHandle));
  }
  SetNativeObject(nullptr);
  // After the image, not before: GDI+ may read from the stream for as long as the image exists.
  imageStream.Release();
  return ok;
}

bool GdiplusImage::LoadFromFile(const Text& fileName, bool useColorManagement) {
  Dispose();
  Bytes name = TextToUtf16(fileName);
  const WCHAR* wide = reinterpret_cast<const WCHAR*>(name.data());
  GpImage* image = nullptr;
  int status = useColorManagement ? gdip::GdipLoadImageFromFileICM(wide, &image)
                                  : gdip::GdipLoadImageFromFile(wide, &image);
  if (status != 0) image = nullptr;
  bool ok = Store(status);
  SetNativeObject(image);
  return ok;
}

bool GdiplusImage::LoadFromBytes(const Bytes& bytes, bool useColorManagement) {
  // Has to come before Create: when an image is held, Dispose releases imageStream and would
  // otherwise throw away the new one.
  Dispose();
  imageStream.Create(bytes);
  IStream* stream = imageStream.GetStream();
  GpImage* image = nullptr;
  int status = 2;
  if (stream) {
    status = useColorManagement ? gdip::GdipLoadImageFromStreamICM(stream, &image)
                                : gdip::GdipLoadImageFromStream(stream, &image);
  }
  if (status != 0) image = nullptr;
  bool ok = Store(status);
  SetNativeObject(image);
  return ok;
}

bool GdiplusImage::Clone(GdiplusImage& target) {
  GpImage* copy = nullptr;
  int status = imageHandle ? gdip::GdipCloneImage(AsImage(imageHandle), &copy) : 2;
  if (status != 0) copy = nullptr;
  bool ok = Store(status);
  target.SetNativeObject(copy);
  return ok;
}

// Without a format the image's own is reused. A bitmap made in memory reports a format that GDI+
// lists no encoder for, so pass a format for such images. The lookup also overwrites the library's
// last status, so callers record theirs afterwards.
Bytes GdiplusImage::EncoderClsid(const std::optional<Text>& format) {
  Text name = format ? *format : GetRawFormat();
  return TextToClsid(FindEncoderClsidByFormat(name, Library()));
}

bool GdiplusImage::SaveToFile(const Text& fileName, std::optional<Text> format,
                              const EncoderParametersRecord* parameters) {
  if (!imageHandle) return StoreInvalid();
  GUID clsid = ToGuid(EncoderClsid(format));
  std::vector<uint8_t> block;
  // Refused before GDI+ is called, so no file is created or overwritten.
  if (parameters && !BuildParameterBlock(*parameters, block)) return StoreInvalid();
  Bytes name = TextToUtf16(fileName);
  return Store(GraphicsSeamsTable().SaveImageToFile(imageHandle, reinterpret_cast<const WCHAR*>(name.data()), &clsid,
                                                    BlockOrNone(parameters, block)));
}

Bytes GdiplusImage::SaveToBytes(std::optional<Text> format, const EncoderParametersRecord* parameters) {
  if (!imageHandle) {
    StoreInvalid();
    return Bytes();
  }
  // A stream of its own, so saving doesn't disturb imageStream, which this very image may be
  // reading from.
  MemoryStream temporary;
  temporary.Create();
  GUID clsid = ToGuid(EncoderClsid(format));
  std::vector<uint8_t> block;
  if (parameters && !BuildParameterBlock(*parameters, block)) {
    StoreInvalid();
    return Bytes();
  }
  IStream* stream = temporary.GetStream();
  int status =
      stream ? GraphicsSeamsTable().SaveImageToStream(imageHandle, stream, &clsid, BlockOrNone(parameters, block)) : 2;
  // A refused or broken save may leave part of a picture behind: that is no result.
  if (!Store(status)) return Bytes();
  return temporary.ReadAll();
}

// Adds this image's active frame to a multi-frame file begun by SaveToFile with the multi-frame
// save flag; the parameters say what to do, so unlike in SaveToFile they are required.
bool GdiplusImage::SaveAdd(const EncoderParametersRecord& parameters) {
  if (!imageHandle) return StoreInvalid();
  std::vector<uint8_t> block;
  if (!BuildParameterBlock(parameters, block)) return StoreInvalid();
  return Store(GraphicsSeamsTable().SaveAdd(imageHandle, block.data()));
}

bool GdiplusImage::SaveAddImage(GdiplusImage& other, const EncoderParametersRecord& parameters) {
  if (!imageHandle) return StoreInvalid();
  std::vector<uint8_t> block;
  if (!BuildParameterBlock(parameters, block)) return StoreInvalid();
  return Store(GraphicsSeamsTable().SaveAddImage(imageHandle, other.GetNativeObject(), block.data()));
}

bool GdiplusImage::GetEncoderParameterList(const Text& format, EncoderParametersRecord& result) {
  GUID clsid = ToGuid(EncoderClsid(format));
  if (!imageHandle) return StoreInvalid();
  UINT size = 0;
  if (!Store(GraphicsSeamsTable().GetEncoderParameterListSize(imageHandle, &clsid, &size))) return false;
  // Less can't hold the count, and size - 4 below would wrap around.
  if (size < 4) return StoreInvalid();
  std::vector<uint8_t> buffer(size, 0);
  if (!Store(GraphicsSeamsTable().GetEncoderParameterList(imageHandle, &clsid, size, buffer.data()))) return false;
  uint32_t count = 0;
  std::memcpy(&count, buffer.data(), 4);
  // The count is cut to the records that fit: with 100 bytes, (100 - 4) / 28 = 3, so a claimed 5
  // becomes 3.
  count = std::min<uint32_t>(count, (size - 4) / 28);
  result.Count = static_cast<int32_t>(count);
  result.Parameter.assign(count, EncoderParameterRecord());
  const uintptr_t begin = reinterpret_cast<uintptr_t>(buffer.data());
  for (uint32_t k = 0; k < count; ++k) {
    const uint8_t* at = buffer.data() + 4 + 28 * k;
    EncoderParameterRecord& p = result.Parameter[k];
    p.Guid = GuidToText(Bytes(at, at + 16));
    std::memcpy(&p.NumberOfValues, at + 16, 4);
    std::memcpy(&p.Type, at + 20, 4);
    uintptr_t value = 0;
    std::memcpy(&value, at + 24, 4);
    int64_t length = ValueLength(p.Type, p.NumberOfValues);
    // GDI+ lays the values out inside the buffer it fills; an address or a length that
    // reaches outside it, or a type without a known length, gives no value.
    if (!value || length <= 0 || value < begin || value - begin > size) continue;
    // In a 100-byte buffer a value at offset 88 has room for 12 bytes: three longs fit, four are
    // skipped. A skipped parameter keeps its GUID, count and type with an empty Value.
    const uint64_t room = size - (value - begin);
    if (static_cast<uint64_t>(length) > room) continue;
    const uint8_t* from = buffer.data() + (value - begin);
    p.Value.assign(from, from + length);
  }
  return true;
}

// ---- attributes ----

Text GdiplusImage::GetRawFormat() {
  GUID format = {};
  if (!imageHandle) {
    StoreInvalid();
    return kZeroGuidText;
  }
  Store(gdip::GdipGetImageRawFormat(AsImage(imageHandle), &format));
  return GuidToText(GuidBytes(format));
}

RectF GdiplusImage::GetBounds(int* unit) {
  RectF bounds;
  if (!imageHandle) {
    StoreInvalid();
    return bounds;
  }
  Gdiplus::GpUnit reported = Gdiplus::UnitWorld;
  // The cast relies on RectF being four floats in GDI+'s order: x, y, width, height.
  Store(gdip::GdipGetImageBounds(AsImage(imageHandle), reinterpret_cast<Gdiplus::GpRectF*>(&bounds), &reported));
  // Left untouched for an empty image, so callers should set their own default first.
  if (unit) *unit = static_cast<int>(reported);
  return bounds;
}

SizeF GdiplusImage::GetDimension() {
  SizeF size;
  if (!imageHandle) {
    StoreInvalid();
    return size;
  }
  Store(gdip::GdipGetImageDimension(AsImage(imageHandle), &size.width, &size.height));
  return size;
}

// 0 means unknown, 1 bitmap, 2 metafile; 0 is also the answer for an empty image.
int GdiplusImage::GetType() {
  Gdiplus::ImageType type = Gdiplus::ImageTypeUnknown;
  if (!imageHandle) return StoreInvalid(), 0;
  Store(gdip::GdipGetImageType(AsImage(imageHandle), &type));
  return static_cast<int>(type);
}

int GdiplusImage::GetWidth() {
  UINT value = 0;
  if (!imageHandle) return StoreInvalid(), 0;
  Store(gdip::GdipGetImageWidth(AsImage(imageHandle), &value));
  return static_cast<int>(value);
}

int GdiplusImage::GetHeight() {
  UINT value = 0;
  if (!imageHandle) return StoreInvalid(), 0;
  Store(gdip::GdipGetImageHeight(AsImage(imageHandle), &value));
  return static_cast<int>(value);
}

float GdiplusImage::GetHorizontalResolution() {
  Gdiplus::REAL value = 0;
  if (!imageHandle) return StoreInvalid(), 0.0f;
  Store(gdip::GdipGetImageHorizontalResolution(AsImage(imageHandle), &value));
  return value;
}

float GdiplusImage::GetVerticalResolution() {
  Gdiplus::REAL value = 0;
  if (!imageHandle) return StoreInvalid(), 0.0f;
  Store(gdip::GdipGetImageVerticalResolution(AsImage(imageHandle), &value));
  return value;
}

int GdiplusImage::GetFlags() {
  UINT value = 0;
  if (!imageHandle) return StoreInvalid(), 0;
  Store(gdip::GdipGetImageFlags(AsImage(imageHandle), &value));
  return static_cast<int>(value);
}

// GDI+ keeps the bits per pixel in bits 8 to 15: 0x26200A gives 0x20, or 32.
int GdiplusImage::GetPixelFormat() {
  Gdiplus::PixelFormat value = 0;
  if (!imageHandle) return StoreInvalid(), 0;
  Store(gdip::GdipGetImagePixelFormat(AsImage(imageHandle), &value));
  return static_cast<int>(value);
}

bool GdiplusImage::GetThumbnail(int width, int height, GdiplusImage& target) {
  GpImage* thumbnail = nullptr;
  // The two null arguments leave out the abort callback and its data. Width and height both 0 let
  // GDI+ pick the size.
  int status = imageHandle ? gdip::GdipGetImageThumbnail(AsImage(imageHandle), width, height, &thumbnail,
                                                         nullptr, nullptr)
                           : 2;
  if (status != 0) thumbnail = nullptr;
  bool ok = Store(status);
  target.SetNativeObject(thumbnail);
  return ok;
}

// ---- frames ----

int GdiplusImage::GetFrameCount(const Text& dimension) {
  if (!imageHandle) return StoreInvalid(), 0;
  GUID guid = ToGuid(TextToClsid(dimension));
  UINT count = 0;
  if (!Store(gdip::GdipImageGetFrameCount(AsImage(imageHandle), &guid, &count))) return 0;
  return static_cast<int>(count);
}

bool GdiplusImage::GetFrameDimensions(TextList& dimensions) {
  if (!imageHandle) return StoreInvalid();
  UINT count = 0;
  if (!Store(gdip::GdipImageGetFrameDimensionsCount(AsImage(imageHandle), &count))) return false;
  // Zeroed, because the entries are converted below even when the second call fails; ok then tells
  // the caller not to use them.
  std::vector<GUID> buffer(count, GUID{});
  bool ok = Store(count ? gdip::GdipImageGetFrameDimensionsList(AsImage(imageHandle), buffer.data(), count)
                        : gdip::GdipImageGetFrameDimensionsList(AsImage(imageHandle), nullptr, 0));
  dimensions.assign(count, Text());
  for (UINT i = 0; i < count; ++i) dimensions[i] = GuidToText(GuidBytes(buffer[i]));
  return ok;
}

// The choice is kept in the image, so later drawing and saving use that frame. A negative index
// wraps: -1 is passed as 4294967295.
bool GdiplusImage::SelectActiveFrame(const Text& dimension, int index) {
  if (!imageHandle) return StoreInvalid();
  GUID guid = ToGuid(TextToClsid(dimension));
  return Store(gdip::GdipImageSelectActiveFrame(AsImage(imageHandle), &guid, static_cast<UINT>(index)));
}

bool GdiplusImage::GetFrameDelays(std::vector<int32_t>& delays) {
  PropertyItemRecord item;
  if (!GetPropertyItem(0x5100, item)) return false;
  // Whole 4-byte entries only, so a length of 22 gives 5 delays. The second limit is needed
  // because item.length is what GDI+ claimed and may exceed the bytes kept in value.
  size_t n = static_cast<size_t>(std::max(item.length, 0)) / 4;
  n = std::min(n, item.value.size() / 4);
  delays.assign(n, 0);
  for (size_t i = 0; i < n; ++i) std::memcpy(&delays[i], item.value.data() + 4 * i, 4);
  return true;
}

// ---- property items ----

bool GdiplusImage::GetPropertyItem(int id, PropertyItemRecord& item) {
  if (!imageHandle) return StoreInvalid();
  UINT size = 0;
  if (!Store(gdip::GdipGetPropertyItemSize(AsImage(imageHandle), static_cast<PROPID>(id), &size))) return false;
  // At least 16 bytes, so the header reads below stay inside the buffer even if GDI+ reports less.
  size_t bufferSize = std::max<size_t>(size, sizeof(Gdiplus::PropertyItem));
  std::vector<uint8_t> buffer(bufferSize, 0);
  bool ok = Store(gdip::GdipGetPropertyItem(AsImage(imageHandle), static_cast<PROPID>(id), size,
                                            reinterpret_cast<Gdiplus::PropertyItem*>(buffer.data())));
  int32_t length = 0, type = 0, itemId = 0;
  std::memcpy(&itemId, buffer.data(), 4);
  std::memcpy(&length, buffer.data() + 4, 4);
  std::memcpy(&type, buffer.data() + 8, 4);
  item.id = itemId;
  item.length = length;
  item.type = type;
  // GDI+ puts the value right behind the 16-byte item; never read past what it filled.
  size_t available = bufferSize > 16 ? bufferSize - 16 : 0;
  // With 36 bytes, 20 follow the header: a length of 50 is cut to 20 here, while item.length still
  // says 50.
  size_t take = std::min(static_cast<size_t>(std::max(length, 0)), available);
  item.value.assign(buffer.begin() + 16, buffer.begin() + 16 + take);
  return ok;
}

bool GdiplusImage::SetPropertyItem(const PropertyItemRecord& item) {
  if (!imageHandle) return StoreInvalid();
  // GDI+ reads `length` bytes at the value's address: they must all be ours.
  if (item.length < 0 || static_cast<size_t>(item.length) > item.value.size()) return StoreInvalid();
  Gdiplus::PropertyItem native;
  native.id = static_cast<PROPID>(item.id);
  native.length = static_cast<ULONG>(item.length);
  native.type = static_cast<WORD>(item.type);
  native.value = item.value.empty() ? nullptr : const_cast<uint8_t*>(item.value.data());
  return Store(gdip::GdipSetPropertyItem(AsImage(imageHandle), &native));
}

bool GdiplusImage::RemovePropertyItem(int id) {
  if (!imageHandle) return StoreInvalid();
  return Store(gdip::GdipRemovePropertyItem(AsImage(imageHandle), static_cast<PROPID>(id)));
}

int GdiplusImage::GetPropertyIdList(std::vector<int32_t>& ids) {
  if (!imageHandle) return StoreInvalid(), 0;
  UINT count = 0;
  if (!Store(gdip::GdipGetPropertyCount(AsImage(imageHandle), &count))) return 0;
  ids.assign(count, 0);
  if (count) {
    Store(gdip::GdipGetPropertyIdList(AsImage(imageHandle), count, reinterpret_cast<PROPID*>(ids.data())));
  }
  return static_cast<int>(count);
}

// Changes the image in place. Kind 1 turns it 90 degrees clockwise, so 40 x 30 becomes 30 x 40.
bool GdiplusImage::RotateFlip(int kind) {
  if (!imageHandle) return StoreInvalid();
  return Store(gdip::GdipImageRotateFlip(AsImage(imageHandle), static_cast<Gdiplus::RotateFlipType>(kind)));
}

// ---- palette ----

bool GdiplusImage::GetPalette(PaletteRecord& palette) {
  if (!imageHandle) return StoreInvalid();
  INT size = 0;
  if (!Store(gdip::GdipGetImagePaletteSize(AsImage(imageHandle), &size))) return false;
  // 8 bytes are the flags and count; anything shorter would make size - 8 wrap around below.
  if (size < 8) return StoreInvalid();
  std::vector<uint8_t> buffer(static_cast<size_t>(size), 0);
  if (!Store(gdip::GdipGetImagePalette(AsImage(imageHandle), reinterpret_cast<Gdiplus::ColorPalette*>(buffer.data()),
                                       size)))
    return false;
  int32_t flags = 0, count = 0;
  std::memcpy(&flags, buffer.data(), 4);
  std::memcpy(&count, buffer.data() + 4, 4);
  if (count < 0) count = 0;
  palette.Flags = flags;
  palette.Count = count;
  palette.Entries.assign(static_cast<size_t>(count), 0);
  // At most Count entries: a buffer larger than the palette says nothing more.
  size_t bytes = std::min(static_cast<size_t>(size) - 8, 4 * static_cast<size_t>(count));
  // For 16 colours and a size of 1032 this copies 64 bytes. If Count claims more than the buffer
  // holds, the remaining entries stay 0.
  if (bytes) std::memcpy(palette.Entries.data(), buffer.data() + 8, bytes);
  return true;
}

bool GdiplusImage::SetPalette(const PaletteRecord& palette) {
  if (!imageHandle) return StoreInvalid();
  // Count decides, not the length of Entries: extra entries are ignored, missing ones are an
  // error.
  if (palette.Count < 0 || static_cast<size_t>(palette.Count) > palette.Entries.size()) return StoreInvalid();
  std::vector<uint8_t> block(8 + 4 * static_cast<size_t>(palette.Count), 0);
  std::memcpy(block.data(), &palette.Flags, 4);
  std::memcpy(block.data() + 4, &palette.Count, 4);
  if (palette.Count) std::memcpy(block.data() + 8, palette.Entries.data(), 4 * static_cast<size_t>(palette.Count));
  return Store(gdip::GdipSetImagePalette(AsImage(imageHandle), reinterpret_cast<Gdiplus::ColorPalette*>(block.data())));
}

// ---- encoders ----

int GetImageEncoders(std::vector<EncoderRecord>& encoders, GraphicsLibrary& library) {
  UINT count = 0, size = 0;
  int status = gdip::GdipGetImageEncodersSize(&count, &size);
  library.g_lastGdiplusStatus = status;
  if (status != 0) return 0;
  encoders.assign(count, EncoderRecord());
  if (count == 0) return 0;
  // GDI+ asks for more than the records because the strings they point to sit behind them in the
  // same buffer; the lower bound, 5 * 76 = 380 for 5 encoders, covers the loop's reads.
  size = std::max<UINT>(size, count * sizeof(Gdiplus::ImageCodecInfo));
  std::vector<uint8_t> buffer(size, 0);
  auto* info = reinterpret_cast<Gdiplus::ImageCodecInfo*>(buffer.data());
  library.g_lastGdiplusStatus = gdip::GdipGetImageEncoders(count, size, info);
  for (UINT i = 0; i < count; ++i) {
    const Gdiplus::ImageCodecInfo& c = info[i];
    EncoderRecord& r = encoders[i];
    // Copied out now because the strings and patterns point into buffer, which is freed on return.
    r.Clsid = GuidToText(GuidBytes(c.Clsid));
    r.FormatID = GuidToText(GuidBytes(c.FormatID));
    r.CodecName = Utf16ToText(c.CodecName);
    r.DllName = Utf16ToText(c.DllName);
    r.FormatDescription = Utf16ToText(c.FormatDescription);
    r.FilenameExtension = Utf16ToText(c.FilenameExtension);
    r.MimeType = Utf16ToText(c.MimeType);
    r.Flags = static_cast<int32_t>(c.Flags);
    r.Version = static_cast<int32_t>(c.Version);
    r.SigCount = static_cast<int32_t>(c.SigCount);
    r.SigSize = static_cast<int32_t>(c.SigSize);
    // Signatures lie end to end, so 2 of 6 bytes each make 12; pattern and mask have the same
    // length.
    size_t sig = static_cast<size_t>(c.SigCount) * c.SigSize;
    if (c.SigPattern && sig) r.SigPattern.assign(c.SigPattern, c.SigPattern + sig);
    if (c.SigMask && sig) r.SigMask.assign(c.SigMask, c.SigMask + sig);
  }
  return static_cast<int>(count);
}

Text FindEncoderClsidByFormat(const Text& format, GraphicsLibrary& library) {
  std::vector<EncoderRecord> encoders;
  // Enumerated afresh for each lookup; the result isn't tested, since a failed size query leaves
  // the list empty and the search finds nothing.
  GetImageEncoders(encoders, library);
  for (const EncoderRecord& r : encoders) {
    // Compared as text, so format has to be spelled exactly as GuidToText writes it.
    if (r.FormatID == format) return r.Clsid;
  }
  return Text();
}
