// The toolkit's HTML view: one control, two backends.
//
// The system backend hosts the platform browser control (IWebBrowser2 in a small OLE
// container); the built-in backend (our own parser, DOM and painter) is used wherever the
// system has no HTML engine (CoCreateInstance(CLSID_HTMLDocument) fails). Either way the
// hosted window has class "Internet Explorer_Server", is a descendant of Window(), and answers
// the registered "WM_HTML_GETOBJECT" with the document's IDispatch.
#pragma once

#include <windows.h>

#include <memory>

#include "runtime/text/text.h"

class HtmlView {
 public:
  // Called on the UI thread once the page's document exists: event 1, then event 4.
  using LoadedCallback = void (*)(void* context, int event);

  // Creates the view's container window as a child of parent. Never null.
  static std::unique_ptr<HtmlView> Create(HWND parent, int left, int top, int width, int height,
                                          bool visible, LoadedCallback onLoaded, void* context);
  virtual ~HtmlView() = default;

  virtual HWND Window() const = 0;  // the container window (child of the parent)
  // An http(s) address or a local file path; a navigation that fails raises no event.
  virtual void Navigate(const Text& address) = 0;
  virtual Text Address() const = 0;  // the address last navigated to
  virtual bool UsesSystemEngine() const = 0;
};
