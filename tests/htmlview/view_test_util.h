// Small helpers the HTML view tests share: message pumping, a loopback listener, test pictures.
#pragma once

#include <winsock2.h>
#include <windows.h>
#include <gdiplus.h>
#include <mshtml.h>
#include <oleacc.h>

#include <functional>
#include <map>
#include <mutex>
#include <vector>
#include <string>

namespace viewtest {

// Dispatches messages until done() holds or timeoutMs passes; returns done().
inline bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs = 15000) {
  DWORD start = GetTickCount();
  while (!done()) {
    if (GetTickCount() - start > timeoutMs) return done();
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  }
  return true;
}

inline void PumpPending() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}

// A top-level window to put views in. Tests share one: destroying a shown top-level window
// costs seconds under Wine without a window manager, so it lives until the process ends.
class HostWindow {
 public:
  static HWND Shared() {
    static HostWindow host;
    return host.get();
  }
  HostWindow(int width = 640, int height = 480) {
    static bool registered = [] {
      WNDCLASSA wc = {};
      wc.lpfnWndProc = DefWindowProcA;
      wc.hInstance = GetModuleHandleA(nullptr);
      wc.lpszClassName = "HtmlViewTestHost";
      wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH));
      return RegisterClassA(&wc) != 0;
    }();
    (void)registered;
    window_ = CreateWindowExA(0, "HtmlViewTestHost", "host", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_VISIBLE,
                              20, 20, width, height, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
  }
  ~HostWindow() {
    if (window_ && IsWindow(window_)) DestroyWindow(window_);
  }
  HWND get() const { return window_; }

 private:
  HWND window_ = nullptr;
};

// A loopback address on which nothing listens.
inline std::string RefusedUrl() {
  WSADATA data;
  WSAStartup(MAKEWORD(2, 2), &data);
  SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
  int size = sizeof address;
  getsockname(s, reinterpret_cast<sockaddr*>(&address), &size);
  closesocket(s);
  return "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/page.htm";
}

// Late-bound access for tests: one member by name with the given flags and arguments (in call
// order). Returns the HRESULT; the result goes to *result when given.
inline HRESULT Call(IDispatch* object, const wchar_t* name, WORD flags, std::vector<VARIANT> args = {},
                    VARIANT* result = nullptr) {
  if (!object) return E_POINTER;
  DISPID id = 0;
  LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
  HRESULT hr = object->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
  if (FAILED(hr)) return hr;
  std::vector<VARIANT> reversed(args.rbegin(), args.rend());
  DISPPARAMS params = {reversed.empty() ? nullptr : reversed.data(), nullptr, UINT(reversed.size()), 0};
  DISPID put = DISPID_PROPERTYPUT;
  if (flags & DISPATCH_PROPERTYPUT) {
    params.rgdispidNamedArgs = &put;
    params.cNamedArgs = 1;
  }
  VARIANT ignored;
  VariantInit(&ignored);
  hr = object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &params, result ? result : &ignored, nullptr, nullptr);
  VariantClear(&ignored);
  return hr;
}

inline VARIANT TextArg(const wchar_t* text) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_BSTR;
  v.bstrVal = SysAllocString(text);
  return v;
}
inline VARIANT IntArg(long value) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_I4;
  v.lVal = value;
  return v;
}

// A text property (GBK); empty when absent or not text.
inline std::string GetText(IDispatch* object, const wchar_t* name, std::vector<VARIANT> args = {}) {
  VARIANT result;
  VariantInit(&result);
  HRESULT hr = Call(object, name, DISPATCH_PROPERTYGET, args, &result);
  for (VARIANT& a : args) VariantClear(&a);
  std::string out;
  if (SUCCEEDED(hr) && result.vt == VT_BSTR && result.bstrVal) {
    int len = int(SysStringLen(result.bstrVal));
    int n = WideCharToMultiByte(936, 0, result.bstrVal, len, nullptr, 0, nullptr, nullptr);
    out.assign(size_t(n > 0 ? n : 0), '\0');
    if (n > 0) WideCharToMultiByte(936, 0, result.bstrVal, len, out.data(), n, nullptr, nullptr);
  }
  VariantClear(&result);
  return out;
}

// An object property (or method result); null when there is none. The caller releases it.
inline IDispatch* GetMemberObject(IDispatch* object, const wchar_t* name, std::vector<VARIANT> args = {},
                            WORD flags = DISPATCH_PROPERTYGET) {
  VARIANT result;
  VariantInit(&result);
  HRESULT hr = Call(object, name, flags, args, &result);
  for (VARIANT& a : args) VariantClear(&a);
  IDispatch* out = nullptr;
  if (SUCCEEDED(hr) && result.vt == VT_DISPATCH && result.pdispVal) {
    out = result.pdispVal;
    out->AddRef();
  }
  VariantClear(&result);
  return out;
}

inline long GetInt(IDispatch* object, const wchar_t* name) {
  VARIANT result;
  VariantInit(&result);
  long out = -12345;
  if (SUCCEEDED(Call(object, name, DISPATCH_PROPERTYGET, {}, &result)) &&
      SUCCEEDED(VariantChangeType(&result, &result, 0, VT_I4)))
    out = result.lVal;
  VariantClear(&result);
  return out;
}

// Releases a COM pointer at the end of a scope.
template <typename T>
struct ComRef {
  T* p = nullptr;
  ComRef() = default;
  explicit ComRef(T* q) : p(q) {}
  ~ComRef() {
    if (p) p->Release();
  }
  ComRef(const ComRef&) = delete;
  ComRef& operator=(const ComRef&) = delete;
  T* operator->() const { return p; }
  T* get() const { return p; }
  explicit operator bool() const { return p != nullptr; }
};

// What a program that finds the view's document window does: the first descendant of class
// "Internet Explorer_Server", asked for its document through "WM_HTML_GETOBJECT".
inline HWND FindDocumentWindow(HWND parent) {
  for (HWND child = FindWindowExA(parent, nullptr, nullptr, nullptr); child;
       child = FindWindowExA(parent, child, nullptr, nullptr)) {
    char name[256] = {};
    GetClassNameA(child, name, 255);
    if (std::string(name) == "Internet Explorer_Server") return child;
    if (HWND below = FindDocumentWindow(child)) return below;
  }
  return nullptr;
}

inline IDispatch* DocumentOf(HWND documentWindow) {
  UINT message = RegisterWindowMessageA("WM_HTML_GETOBJECT");
  DWORD_PTR result = 0;
  SendMessageTimeoutA(documentWindow, message, 0, 0, SMTO_ABORTIFHUNG, 1000, &result);
  IDispatch* document = nullptr;
  if (ObjectFromLresult(LRESULT(result), IID_IHTMLDocument, 0, reinterpret_cast<void**>(&document)) != S_OK)
    return nullptr;
  return document;
}

// GDI+ encoders by their fixed class ids.
inline const CLSID kJpegEncoder = {0x557CF401, 0x1A04, 0x11D3, {0x9A, 0x73, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2E}};
inline const CLSID kBmpEncoder = {0x557CF400, 0x1A04, 0x11D3, {0x9A, 0x73, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2E}};
inline const CLSID kPngEncoder = {0x557CF406, 0x1A04, 0x11D3, {0x9A, 0x73, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2E}};

// Writes a width x height picture, left half red and right half blue, with the encoder given.
// Returns false when GDI+ cannot.
inline bool WriteTestPicture(const std::wstring& path, int width, int height, const CLSID& encoder = kJpegEncoder) {
  namespace gp = Gdiplus::DllExports;
  static ULONG_PTR token = [] {
    Gdiplus::GdiplusStartupInput input;
    ULONG_PTR t = 0;
    Gdiplus::GdiplusStartup(&t, &input, nullptr);
    return t;
  }();
  (void)token;
  std::string pixels(size_t(width) * size_t(height) * 4, '\0');
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      unsigned char* p = reinterpret_cast<unsigned char*>(&pixels[(size_t(y) * width + x) * 4]);
      bool left = x < width / 2;
      p[0] = left ? 0 : 255;    // blue
      p[1] = 0;                 // green
      p[2] = left ? 255 : 0;    // red
      p[3] = 255;
    }
  }
  Gdiplus::GpBitmap* bitmap = nullptr;
  if (gp::GdipCreateBitmapFromScan0(width, height, width * 4, PixelFormat32bppARGB,
                                    reinterpret_cast<BYTE*>(pixels.data()), &bitmap) != Gdiplus::Ok)
    return false;
  bool ok = gp::GdipSaveImageToFile(bitmap, path.c_str(), &encoder, nullptr) == Gdiplus::Ok;
  gp::GdipDisposeImage(bitmap);
  return ok;
}

inline std::wstring Wide(const std::string& text) {
  std::wstring out(text.size() * 2 + 1, L'\0');
  int n = MultiByteToWideChar(936, 0, text.c_str(), int(text.size()), out.data(), int(out.size()));
  out.resize(size_t(n > 0 ? n : 0));
  return out;
}

// A file path in the test's working directory (build/bin), unique to this process.
inline std::string TempPath(const std::string& name) {
  char dir[MAX_PATH];
  GetCurrentDirectoryA(MAX_PATH, dir);
  return std::string(dir) + "\\htmlview_" + std::to_string(GetCurrentProcessId()) + "_" + name;
}

inline bool WriteBytes(const std::string& path, const std::string& bytes) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  bool ok = WriteFile(file, bytes.data(), DWORD(bytes.size()), &written, nullptr) && written == bytes.size();
  CloseHandle(file);
  return ok;
}

}  // namespace viewtest
