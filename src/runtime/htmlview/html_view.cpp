/*
 * Chooses the backend for a new view: the system one when its engine is available and its view
 * starts, otherwise the built-in one, with the same arguments either way.
 */
#include "runtime/htmlview/html_view.h"

#include "runtime/htmlview/builtin_view.h"
#include "runtime/htmlview/system_view.h"

std::unique_ptr<HtmlView> HtmlView::Create(HWND parent, int left, int top, int width, int height,
                                           bool visible, LoadedCallback onLoaded, void* context) {
  if (htmlview::SystemEngineAvailable()) {
    if (auto view = htmlview::CreateSystemView(parent, left, top, width, height, visible, onLoaded, context))
      return view;
  }
  return htmlview::BuiltInHtmlView::Create(parent, left, top, width, height, visible, onLoaded, context);
}
