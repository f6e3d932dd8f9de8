// GdiplusStringFormat: one GDI+ string format. An object that holds none gives GDI+ a null
// format, so text is laid out with GDI+'s defaults.
#pragma once

#include <vector>

#include "graphics/objects/gdiplus_object.h"

// A measurable character range: index of its first character and number of characters.
struct CharacterRangeRecord {
  int32_t First = 0;
  int32_t Length = 0;
};

class GdiplusStringFormat : public GdiplusObject {
 public:
  explicit GdiplusStringFormat(GraphicsLibrary& library = SecondGraphicsLibrary()) : GdiplusObject(library) {}
  GdiplusStringFormat(const GdiplusStringFormat&) = default;
  GdiplusStringFormat& operator=(const GdiplusStringFormat& other);
  ~GdiplusStringFormat() override;

  void OnNativeObjectSet(void* handle) override { formatHandle = handle; }
  // False, without a call, when the object holds no format.
  virtual bool Delete();
  bool Create(int flags = 0, int language = 0);
  bool CreateGenericDefault();
  bool CreateGenericTypographic();
  bool Clone(GdiplusObject& target);
  bool SetFormatFlags(int flags);
  int GetFormatFlags();
  bool SetAlignment(int alignment);
  int GetAlignment();
  bool SetLineAlignment(int alignment);
  int GetLineAlignment();
  bool SetTrimming(int trimming);
  int GetTrimming();
  bool SetHotkeyPrefix(int prefix);
  int GetHotkeyPrefix();
  bool SetTabStops(float firstTabOffset, const std::vector<float>& tabStops);
  // Replaces the caller's array and first offset only when GDI+ reports the count.
  int GetTabStops(float& firstTabOffset, std::vector<float>& tabStops);
  bool SetDigitSubstitution(int substitute, int language = 0);
  bool GetDigitSubstitution(int& substitute, int* language = nullptr);
  bool SetMeasurableCharacterRanges(const std::vector<CharacterRangeRecord>& ranges);
  int GetMeasurableCharacterRangeCount();

 private:
  bool Created(int status, void* format);

  void* formatHandle = nullptr;
};
