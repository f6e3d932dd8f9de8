#include "graphics/objects/graphics_library.h"

#include <cstring>

#include "graphics/objects/gdiplus_flat.h"

namespace {
GraphicsLibrary g_firstLibrary{0, {}, 0, 1};
GraphicsLibrary g_secondLibrary{0, {}, 0, 2};

bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Only the braced form GuidToText writes is a GUID here: CLSIDFromString also looks ProgIDs up
// in the registry and leaves partial bytes behind for texts it half reads.
bool HasGuidShape(const Text& t) {
  if (t.size() != 38 || t[0] != '{' || t[37] != '}') return false;
  for (size_t i = 1; i < 37; ++i) {
    bool hyphen = (i == 9 || i == 14 || i == 19 || i == 24);
    if (hyphen ? t[i] != '-' : !IsHexDigit(t[i])) return false;
  }
  return true;
}
}  // namespace

GraphicsLibrary& FirstGraphicsLibrary() { return g_firstLibrary; }
GraphicsLibrary& SecondGraphicsLibrary() { return g_secondLibrary; }

int StartGdiplus(GraphicsLibrary& library) {
  // Version 1, no debug callback, GDI+'s own background thread, external codecs allowed.
  Gdiplus::GdiplusStartupInput input;
  input.GdiplusVersion = 1;
  input.DebugEventCallback = nullptr;
  input.SuppressBackgroundThread = FALSE;
  input.SuppressExternalCodecs = FALSE;
  ULONG_PTR token = 0;
  Gdiplus::GdiplusStartup(&token, &input, nullptr);
  library.g_gdiplusToken = token;
  return 0;
}

// The program's texts are GBK whatever the system's code page: converting with the ANSI or
// OEM code page would garble every Chinese text on a system that is not Chinese.
constexpr UINT kGbk = 936;

Bytes TextToUtf16(const Text& text) {
  int n = MultiByteToWideChar(kGbk, 0, text.c_str(), -1, nullptr, 0);
  if (n < 1) n = 1;
  Bytes out(static_cast<size_t>(n) * 2, 0);
  if (!text.empty()) {
    MultiByteToWideChar(kGbk, 0, text.data(), static_cast<int>(text.size()),
                        reinterpret_cast<wchar_t*>(out.data()), n - 1);
  }
  return out;
}

Text Utf16ToText(const wchar_t* s) {
  if (!s) return Text();
  int m = WideCharToMultiByte(kGbk, 0, s, -1, nullptr, 0, nullptr, nullptr);
  if (m < 1) return Text();
  std::vector<char> buffer(static_cast<size_t>(m), 0);
  WideCharToMultiByte(kGbk, 0, s, -1, buffer.data(), m, nullptr, nullptr);
  return Text(buffer.data());
}

Text GuidToText(const Bytes& guid) {
  if (guid.size() != 16) return Text();
  GUID g;
  std::memcpy(&g, guid.data(), 16);
  wchar_t buffer[39] = {};
  StringFromGUID2(g, buffer, 39);
  return Utf16ToText(buffer);
}

Bytes TextToClsid(const Text& text) {
  Bytes out(16, 0);
  if (!HasGuidShape(text)) return out;
  Bytes wide = TextToUtf16(text);
  CLSID clsid;
  if (SUCCEEDED(CLSIDFromString(reinterpret_cast<LPCOLESTR>(wide.data()), &clsid))) {
    std::memcpy(out.data(), &clsid, 16);
  }
  return out;
}

void FreeLibraryErrorTexts() {
  for (GraphicsLibrary* library : {&g_firstLibrary, &g_secondLibrary}) {
    if (!library->g_graphicsErrorText.empty()) Text().swap(library->g_graphicsErrorText);
  }
}
