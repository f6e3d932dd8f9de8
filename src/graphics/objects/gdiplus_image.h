// GdiplusImage: one GDI+ image, loaded from a file or from bytes, saved through the encoder
// that a format GUID text names, with its attributes, frames, property items and palette.
#pragma once

#include <optional>
#include <vector>

#include "graphics/objects/gdiplus_object.h"
#include "graphics/objects/memory_stream.h"

// One installed image encoder (the fields of GDI+'s ImageCodecInfo).
struct EncoderRecord {
  Text Clsid;
  Text FormatID;
  Text CodecName, DllName, FormatDescription, FilenameExtension, MimeType;
  int32_t Flags = 0, Version = 0, SigCount = 0, SigSize = 0;
  Bytes SigPattern, SigMask;
};

// One encoder parameter; Value holds the values little-endian as GDI+ lays them out.
struct EncoderParameterRecord {
  Text Guid;
  int32_t NumberOfValues = 0;
  int32_t Type = 0;  // 1 Byte, 2 ASCII, 3 Short, 4 Long, 5 Rational, 6 LongRange, 7 Undefined, 8 RationalRange
  Bytes Value;
};

struct EncoderParametersRecord {
  int32_t Count = 0;
  std::vector<EncoderParameterRecord> Parameter;
};

// One image property item.
struct PropertyItemRecord {
  int32_t id = 0;
  int32_t length = 0;
  int32_t type = 0;
  Bytes value;
};

// An image palette (ARGB entries).
struct PaletteRecord {
  int32_t Flags = 0;
  int32_t Count = 0;
  std::vector<uint32_t> Entries;
};

// Format GUID texts of GDI+.
inline const char kImageFormatBmp[] = "{B96B3CAB-0728-11D3-9D7B-0000F81EF32E}";
inline const char kImageFormatJpeg[] = "{B96B3CAE-0728-11D3-9D7B-0000F81EF32E}";
inline const char kImageFormatGif[] = "{B96B3CB0-0728-11D3-9D7B-0000F81EF32E}";
inline const char kImageFormatTiff[] = "{B96B3CB1-0728-11D3-9D7B-0000F81EF32E}";
inline const char kImageFormatPng[] = "{B96B3CAF-0728-11D3-9D7B-0000F81EF32E}";
// The frame dimension of animated pictures.
inline const char kFrameDimensionTime[] = "{6AEDBD6D-3FB5-418A-83A6-7F45229DC872}";

class GdiplusImage : public GdiplusObject {
 public:
  explicit GdiplusImage(GraphicsLibrary& library = SecondGraphicsLibrary()) : GdiplusObject(library) {}
  GdiplusImage(const GdiplusImage&) = default;
  GdiplusImage& operator=(const GdiplusImage& other);
  ~GdiplusImage() override;

  void* GetNativeObject() const override { return imageHandle; }
  void OnNativeObjectSet(void* handle) override;
  virtual void OnImageSet(void* handle) {}
  // Releases the image and the stream it was read from; false (and no call) when empty.
  virtual bool Dispose();
  virtual bool LoadFromFile(const Text& fileName, bool useColorManagement = false);
  virtual bool LoadFromBytes(const Bytes& bytes, bool useColorManagement = false);
  // The target receives a GDI+ copy of the image (the target should hold nothing).
  bool Clone(GdiplusImage& target);
  // Format: a GDI+ format GUID text; omitted, the image's own raw format.
  bool SaveToFile(const Text& fileName, std::optional<Text> format = std::nullopt,
                  const EncoderParametersRecord* parameters = nullptr);
  // The encoded picture; empty when the save did not succeed.
  Bytes SaveToBytes(std::optional<Text> format = std::nullopt,
                    const EncoderParametersRecord* parameters = nullptr);
  bool SaveAdd(const EncoderParametersRecord& parameters);
  bool SaveAddImage(GdiplusImage& other, const EncoderParametersRecord& parameters);
  bool GetEncoderParameterList(const Text& format, EncoderParametersRecord& result);

  // Attributes.
  Text GetRawFormat();
  RectF GetBounds(int* unit = nullptr);
  SizeF GetDimension();
  int GetType();
  int GetWidth();
  int GetHeight();
  float GetHorizontalResolution();
  float GetVerticalResolution();
  int GetFlags();
  int GetPixelFormat();
  bool GetThumbnail(int width, int height, GdiplusImage& target);
  // Frames.
  int GetFrameCount(const Text& dimension);
  bool GetFrameDimensions(TextList& dimensions);
  bool SelectActiveFrame(const Text& dimension, int index);
  // Delays in hundredths of a second, one per frame.
  bool GetFrameDelays(std::vector<int32_t>& delays);
  // Property items.
  bool GetPropertyItem(int id, PropertyItemRecord& item);
  bool SetPropertyItem(const PropertyItemRecord& item);
  bool RemovePropertyItem(int id);
  int GetPropertyIdList(std::vector<int32_t>& ids);
  bool RotateFlip(int kind);
  bool GetPalette(PaletteRecord& palette);
  bool SetPalette(const PaletteRecord& palette);

  const MemoryStream& ImageStream() const { return imageStream; }

 protected:
  // The encoder CLSID bytes for a format text (sixteen zeros when none matches).
  Bytes EncoderClsid(const std::optional<Text>& format);

  void* imageHandle = nullptr;
  MemoryStream imageStream;
};

// The installed encoders, in GDI+'s order; the count, 0 (list unchanged) when GDI+ cannot say.
int GetImageEncoders(std::vector<EncoderRecord>& encoders, GraphicsLibrary& library = SecondGraphicsLibrary());
// The CLSID text of the first encoder whose format GUID text equals `format` exactly, or "".
Text FindEncoderClsidByFormat(const Text& format, GraphicsLibrary& library = SecondGraphicsLibrary());
