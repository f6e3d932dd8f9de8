// Test doubles for the automation tests: a recording IDispatch and browser windows of the class
// "Internet Explorer_Server" that hand out a chosen document.
#pragma once

#include <windows.h>
#include <mshtml.h>
#include <oleacc.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

// An IDispatch whose members are a table of values, recording every name asked for and every
// call made. Its references are counted in the open, and it records when it is freed.
class FakeObject final : public IDispatch {
 public:
  struct Call {
    std::wstring name;
    WORD flags;
    std::vector<VARIANT> args;  // in call order (copies)
    bool namedPut;
  };

  explicit FakeObject(bool* freed = nullptr) : freed_(freed) {
    if (freed_) *freed_ = false;
  }

  // A member: a property read gives value; a method call gives value too.
  void SetMember(const std::wstring& name, const VARIANT& value) {
    VARIANT copy;
    VariantInit(&copy);
    VariantCopy(&copy, const_cast<VARIANT*>(&value));
    members_[Lower(name)].push_back(copy);  // kept until the object goes
    ids_[Lower(name)] = DISPID(1 + ids_.size());
  }
  void SetText(const std::wstring& name, const wchar_t* text) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = SysAllocString(text);
    SetMember(name, v);
    VariantClear(&v);
  }
  void SetObject(const std::wstring& name, IDispatch* object) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_DISPATCH;
    v.pdispVal = object;
    SetMember(name, v);  // the copy holds its own reference
  }

  LONG refs() const { return refs_; }
  const std::vector<std::wstring>& asked() const { return asked_; }
  const std::vector<Call>& calls() const { return calls_; }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    // As the browser's document does, and as the automation asks for it.
    if (riid == IID_IUnknown || riid == IID_IDispatch || riid == IID_IHTMLDocument) {
      *out = static_cast<IDispatch*>(this);
      AddRef();
      return S_OK;
    }
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ULONG(++refs_); }
  ULONG STDMETHODCALLTYPE Release() override {
    LONG left = --refs_;
    if (left == 0) delete this;
    return ULONG(left);
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
    *count = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
    asked_.push_back(names[0]);
    auto it = ids_.find(Lower(names[0]));
    ids[0] = it == ids_.end() ? DISPID_UNKNOWN : it->second;
    for (UINT i = 1; i < count; ++i) ids[i] = DISPID_UNKNOWN;
    return it == ids_.end() ? DISP_E_UNKNOWNNAME : S_OK;
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                                   EXCEPINFO*, UINT*) override {
    std::wstring name;
    for (auto& [n, i] : ids_)
      if (i == id) name = n;
    if (name.empty()) return DISP_E_MEMBERNOTFOUND;
    Call call{name, flags, {}, params && params->cNamedArgs == 1 && params->rgdispidNamedArgs[0] == DISPID_PROPERTYPUT};
    for (UINT i = params ? params->cArgs : 0; i-- > 0;) {
      VARIANT copy;
      VariantInit(&copy);
      VariantCopy(&copy, &params->rgvarg[i]);
      call.args.push_back(copy);
    }
    calls_.push_back(call);
    if (flags & DISPATCH_PROPERTYPUT) {
      if (!params || params->cArgs < 1) return DISP_E_PARAMNOTOPTIONAL;
      members_[name].push_back(VARIANT());
      VariantInit(&members_[name].back());
      VariantCopy(&members_[name].back(), &params->rgvarg[0]);
      return S_OK;
    }
    if (result) {
      VariantInit(result);
      VariantCopy(result, &members_[name].back());
    }
    return S_OK;
  }

 private:
  ~FakeObject() {
    for (auto& [n, values] : members_)
      for (VARIANT& v : values) VariantClear(&v);
    for (Call& c : calls_)
      for (VARIANT& v : c.args) VariantClear(&v);
    if (freed_) *freed_ = true;
  }
  static std::wstring Lower(std::wstring s) {
    for (wchar_t& c : s)
      if (c >= L'A' && c <= L'Z') c = wchar_t(c - L'A' + L'a');
    return s;
  }

  LONG refs_ = 1;
  bool* freed_;
  std::map<std::wstring, std::vector<VARIANT>> members_;
  std::map<std::wstring, DISPID> ids_;
  std::vector<std::wstring> asked_;
  std::vector<Call> calls_;
};

// Windows of the browser window class, registered under a module handle of their own so they
// never meet the HTML view's own class of that name.
class FakeBrowserWindows {
 public:
  struct State {
    IDispatch* document = nullptr;  // handed out when asked (not owned)
    int asked = 0;                   // "WM_HTML_GETOBJECT" messages received
  };

  static HINSTANCE Module() {
    static char marker;  // any address inside this program names the class's module
    return reinterpret_cast<HINSTANCE>(&marker);
  }

  static HWND Create(HWND parent, State* state) {
    const char* className = "Internet Explorer_Server";
    HINSTANCE module = Module();
    Register(className, module);
    DWORD style = parent ? WS_CHILD | WS_VISIBLE : WS_POPUP;
    HWND window = CreateWindowExA(0, className, "", style, 0, 0, 10, 10, parent, nullptr, module, nullptr);
    SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(state));
    return window;
  }

  // A plain child window (any other class).
  static HWND Plain(HWND parent) {
    return CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, parent, nullptr, nullptr, nullptr);
  }

 private:
  static void Register(const char* className, HINSTANCE module) {
    WNDCLASSA wc = {};
    if (GetClassInfoA(module, className, &wc)) return;
    wc.lpfnWndProc = Proc;
    wc.hInstance = module;
    wc.lpszClassName = className;
    RegisterClassA(&wc);
  }
  static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    static const UINT getObject = RegisterWindowMessageA("WM_HTML_GETOBJECT");
    if (message == getObject) {
      auto* state = reinterpret_cast<State*>(GetWindowLongPtrA(window, GWLP_USERDATA));
      if (!state) return 0;
      ++state->asked;
      if (!state->document) return 0;
      return LresultFromObject(IID_IDispatch, wParam, state->document);
    }
    return DefWindowProcA(window, message, wParam, lParam);
  }
};
