// Reaches the HTML document an embedded browser control shows, and reads its markup or text.
//
// The document is found through a window: the browser's document window has the class
// "Internet Explorer_Server" and answers the registered message "WM_HTML_GETOBJECT" with a
// result that ObjectFromLresult turns into the document. The further operations find, click,
// read and set elements, links, buttons, frames, forms and select boxes by late-bound member
// names; positions that callers give and see are 1-based.
#pragma once

#include <windows.h>

#include <memory>
#include <optional>
#include <vector>

#include "runtime/text/text.h"
#include "web/automation_object.h"
#include "web/dom_elements.h"

// How GetElement, the value operations, ClickLink and ClickButton find their element. Other
// values are passed through: they find by id in GetElement and nothing in the click operations.
enum class ElementLookupMode : int { ById = 0, ByName = 1, ByOrdinal = 2, ByText = 3, ByAddress = 4 };
// How the select box, frame and form lookups find theirs; any other value finds nothing.
enum class CollectionLookupMode : int { ByName = 0, ById = 1, ByOrdinal = 2 };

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

  // True when an element was found and clicked. Modes 0 and 1 click what GetElement finds;
  // 2 the n-th link / button input; 3 the first whose text ("innerText" / "value") matches;
  // 4 the first whose "href" / image input "src" matches. A match is exact (letter case
  // included) or, when exact is false, contains the identifier in any letter case.
  virtual bool ClickLink(const Text& identifier, ElementLookupMode mode, bool exact = false);
  virtual bool ClickButton(const Text& identifier, ElementLookupMode mode, bool exact = false);
  virtual bool SetElementValue(const Text& identifier, ElementLookupMode mode, const Text& value);
  virtual Text GetElementValue(const Text& identifier, ElementLookupMode mode);
  // Replaces the page's alert, confirm, prompt and showModalDialog with stubs that do nothing.
  // True when all four were installed (never where page scripts cannot run).
  virtual bool SuppressScriptDialogs();
  // Appends every descendant of parent of the browser window class, depth first, pre-order.
  // True when the list (with what it held before) is not empty.
  virtual bool FindAllBrowserWindows(HWND parent, std::vector<HWND>& windows);
  // Hands an http or https address to the shell; anything else is not opened.
  virtual void OpenInDefaultBrowser(const Text& address);
  virtual Text GetSelection(bool asHtml = false);
  virtual void PasteHtml(const Text& html);
  virtual CheckBoxGroup GetCheckBoxGroup(const Text& name);
  virtual RadioGroup GetRadioGroup(const Text& name);
  // A select of the body by name or id (compared lower-cased) or position; one without an
  // element when none matches.
  virtual SelectBox GetSelectBox(const Text& identifier, CollectionLookupMode mode);
  // Mode 1: the first element of that name; any other mode: the element of that id.
  virtual AutomationObject GetElement(const Text& identifier, ElementLookupMode mode);
  virtual AutomationObject ElementFromPoint(int x, int y);
  virtual Text GetInnerHtml(const AutomationObject& element);
  virtual Text GetInnerText(const AutomationObject& element);
  virtual Text GetOuterHtml(const AutomationObject& element);
  virtual Text GetOuterText(const AutomationObject& element);
  virtual int GetFrameCount();
  // A frame by name or id (compared lower-cased) or position; empty when none matches.
  virtual AutomationObject GetFrame(const Text& identifier, CollectionLookupMode mode);
  virtual AutomationObject GetFrameElement(const Text& identifier, CollectionLookupMode mode);
  virtual void Navigate(const Text& address);
  virtual void WriteDocument(const Text& html);
  // Runs code in the page. True when it ran (never where page scripts cannot run).
  virtual bool RunScript(const Text& code, const Text& language = "VBScript");
  virtual bool FireEvent(const AutomationObject& element, const Text& eventName);
  virtual bool SetInnerHtml(const AutomationObject& element, const Text& text);
  virtual bool SetInnerText(const AutomationObject& element, const Text& text);
  virtual bool SetOuterHtml(const AutomationObject& element, const Text& text);
  virtual bool SetOuterText(const AutomationObject& element, const Text& text);
  virtual void Focus(const AutomationObject& element);
  // An input becomes a text input (show) or a hidden one; any other element's style display
  // becomes "block" or "none".
  virtual bool ShowElement(const AutomationObject& element, bool show);
  virtual Text GetDocumentText(const Text& member, const Text& argument);
  // A form by name or id (compared exactly, letter case included) or position.
  virtual AutomationObject GetForm(const Text& identifier, CollectionLookupMode mode);
  // True when a form matched and its submission was made.
  virtual bool SubmitForm(const Text& identifier, CollectionLookupMode mode);
  // A popup of the page's window showing html; empty where popups cannot be made.
  virtual AutomationObject ShowPopup(int x, int y, int width, int height, const Text& html,
                                     std::optional<COLORREF> background = std::nullopt,
                                     std::optional<int> borderWidth = std::nullopt,
                                     std::optional<COLORREF> borderColour = std::nullopt,
                                     const std::optional<AutomationObject>& anchor = std::nullopt);
  virtual void HidePopup(const AutomationObject& popup);
  // A COLORREF as six hexadecimal digits: red, green, blue (no "#").
  virtual Text ColorToHex(int colour);
  virtual AutomationObject GetElementsByTagName(const Text& tag);

  AutomationObject document;  // empty until an attach succeeds
};
