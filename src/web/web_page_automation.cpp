#include "web/web_page_automation.h"

#include <mshtml.h>
#include <oleacc.h>

#include <cstring>

namespace {

const char kBrowserWindowClass[] = "Internet Explorer_Server";
const char kGetObjectMessage[] = "WM_HTML_GETOBJECT";
constexpr int kClassNameSize = 255;
constexpr UINT kMessageTimeoutMs = 1000;

bool HasBrowserClass(HWND window) {
  char name[kClassNameSize + 1] = {};
  GetClassNameA(window, name, kClassNameSize);
  return strcmp(name, kBrowserWindowClass) == 0;
}

}  // namespace

WebPageAutomation::~WebPageAutomation() { document.Release(); }

std::unique_ptr<WebPageAutomation> WebPageAutomation::Copy() const {
  return std::make_unique<WebPageAutomation>(*this);
}

bool WebPageAutomation::Attach(const std::optional<AutomationObject>& givenDocument, std::optional<HWND> window) {
  if (givenDocument) {
    // Our own reference first, then the old one goes: attaching the held document again
    // must not free it.
    AutomationObject incoming = *givenDocument;
    document = std::move(incoming);
    return !document.IsEmpty();
  }
  if (window) return AttachToWindow(*window, document);
  return false;
}

bool WebPageAutomation::AttachToWindow(HWND window, AutomationObject& target) {
  HWND browser = window;
  if (!HasBrowserClass(window)) {
    browser = FindBrowserChild(window);
    if (!browser) return false;
  }
  UINT message = RegisterWindowMessageA(kGetObjectMessage);
  DWORD_PTR result = 0;
  SendMessageTimeoutA(browser, message, 0, 0, SMTO_ABORTIFHUNG, kMessageTimeoutMs, &result);
  target.Release();
  // IHTMLDocument derives from IDispatch, so the document is held as the IDispatch it is.
  IHTMLDocument* received = nullptr;
  HRESULT hr = ObjectFromLresult(LRESULT(result), IID_IHTMLDocument, 0, reinterpret_cast<void**>(&received));
  if (SUCCEEDED(hr) && received) target = AutomationObject::Adopt(received);
  return hr == S_OK;
}

HWND WebPageAutomation::FindBrowserChild(HWND parent) {
  HWND child = FindWindowExA(parent, nullptr, nullptr, nullptr);
  while (LONG(LONG_PTR(child)) > 0) {
    if (HasBrowserClass(child)) return child;
    if (HWND below = FindBrowserChild(child)) return below;
    child = FindWindowExA(parent, child, nullptr, nullptr);
  }
  return nullptr;
}

Text WebPageAutomation::GetPageText(const Text& member) {
  if (member == "outerHTML" || member == "innerText") {
    AutomationObject root = GetObjectMember(document, "documentElement");
    Text text = GetTextMember(root, member);
    root.Release();
    return text;
  }
  return GetTextMember(document, member);
}
