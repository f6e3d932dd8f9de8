// Reaches the HTML document an embedded browser control shows, and reads its markup or text.
//
// The document is found through a window: the browser's document window has the class
// "Internet Explorer_Server" and answers the registered message "WM_HTML_GETOBJECT" with a
// result that ObjectFromLresult turns into the document. Further operations of the class go
// after GetPageText, in this order.
#pragma once

#include <windows.h>

#include <memory>
#include <optional>

#include "runtime/text/text.h"
#include "web/automation_object.h"

class WebPageAutomation {
 public:
  WebPageAutomation() = default;
  // A copy holds its own reference to the same document.
  WebPageAutomation(const WebPageAutomation& other) = default;
  WebPageAutomation& operator=(const WebPageAutomation& other) = default;
  virtual ~WebPageAutomation();  // releases document

  virtual std::unique_ptr<WebPageAutomation> Copy() const;
  // Attaches to the given document or, when none is given, to the one found through window.
  // A given document wins over a given window; an empty given document leaves none attached
  // and gives false. Neither given: false, document unchanged.
  virtual bool Attach(const std::optional<AutomationObject>& givenDocument = std::nullopt,
                      std::optional<HWND> window = std::nullopt);
  // Finds the browser window at or below window and stores its document in target.
  virtual bool AttachToWindow(HWND window, AutomationObject& target);
  // The first descendant of parent (depth first, pre-order) of the browser window class, or 0.
  virtual HWND FindBrowserChild(HWND parent);
  // "outerHTML" or "innerText" (exactly so spelled): the root element's markup or text; any
  // other name: that text member of the document.
  virtual Text GetPageText(const Text& member);

  AutomationObject document;  // empty until an attach succeeds
};
