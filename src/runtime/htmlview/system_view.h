// The HTML view's system backend: the platform browser control (IWebBrowser2) in an OLE
// container of ours. Its document completion for the top frame is events 1 and 4.
#pragma once

#include <memory>

#include "runtime/htmlview/html_view.h"

namespace htmlview {

// True when the system has an HTML engine (CoCreateInstance(CLSID_HTMLDocument) succeeds);
// asked once per process.
bool SystemEngineAvailable();

// The view over the system's browser control, or null when the control cannot be hosted.
std::unique_ptr<HtmlView> CreateSystemView(HWND parent, int left, int top, int width, int height, bool visible,
                                           HtmlView::LoadedCallback onLoaded, void* context);

}  // namespace htmlview
