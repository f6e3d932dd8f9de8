// Pieces of the toolkit shared by its units and its tests.
#pragma once

#include <windows.h>

#include <memory>
#include <string>

#include "runtime/htmlview/html_view.h"
#include "runtime/text/text.h"

namespace tk {

// GBK <-> UTF-16 with code page 936, whatever the system's code page.
std::wstring Widen(const Text& text);
Text Narrow(const std::wstring& text);

// Makes the HTML view controls (HtmlView::Create unless a test replaces it); with none, an
// HTML view keeps its place as an empty child.
using HtmlViewFactory = std::unique_ptr<HtmlView> (*)(HWND parent, int left, int top, int width, int height,
                                                      bool visible, HtmlView::LoadedCallback onLoaded, void* context);
void SetHtmlViewFactory(HtmlViewFactory factory);

}  // namespace tk
