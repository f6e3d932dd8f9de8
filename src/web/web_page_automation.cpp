/*
 * Drives a web page shown in a window through its HTML document, using late-bound member names. A
 * caller attaches first, either to a document it already has or to one that the browser window
 * hands out in answer to a message; the reference kept in document is the starting point of the
 * page operations. The lookups share local helpers that walk a collection from entry 1 and stop at
 * the first match, so links, frames, forms and select boxes treat positions alike. An empty object
 * stands for "not found", and clicks and form submission turn it into false.
 */
#include "web/web_page_automation.h"

#include <mshtml.h>
#include <oleacc.h>

#include <cmath>
#include <cstring>

#include "runtime/process/shell.h"

namespace {

const char kBrowserWindowClass[] = "Internet Explorer_Server";
const char kGetObjectMessage[] = "WM_HTML_GETOBJECT";
constexpr int kClassNameSize = 255;
constexpr UINT kMessageTimeoutMs = 1000;

bool HasBrowserClass(HWND window) {
  // The buffer starts zeroed, so a failed call leaves an empty name, which matches nothing. The
  // whole name is compared and letter case counts.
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
  // The window path writes straight into document. When no browser window is found the old
  // document stays; once one is found the old document is dropped, and a failed answer then leaves
  // document empty.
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
  // A hung page must not hang the caller: the wait ends after 1000 ms, or without waiting if the
  // receiving thread already appears hung. result is preset to 0, so an unanswered message still
  // passes on a defined value.
  SendMessageTimeoutA(browser, message, 0, 0, SMTO_ABORTIFHUNG, kMessageTimeoutMs, &result);
  target.Release();
  // IHTMLDocument derives from IDispatch, so the document is held as the IDispatch it is.
  IHTMLDocument* received = nullptr;
  HRESULT hr = ObjectFromLresult(LRESULT(result), IID_IHTMLDocument, 0, reinterpret_cast<void**>(&received));
  if (SUCCEEDED(hr) && received) target = AutomationObject::Adopt(received);
  return hr == S_OK;
}

// Recursive walk: each child is tested first, then everything below it, then its next sibling.
// Passing the current child as the second argument of FindWindowExA makes the search resume after
// it.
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
    // The document object has no such members of its own; the markup and text of the page are
    // those of its root element. Letter case counts in the comparison, so "outerhtml" goes to the
    // document instead.
    AutomationObject root = GetObjectMember(document, "documentElement");
    Text text = GetTextMember(root, member);
    root.Release();
    return text;
  }
  return GetTextMember(document, member);
}

// ---- element, form, frame, window and script operations ----

namespace {

// Run in the page by SuppressScriptDialogs. A bare return yields undefined, so a page script that
// tests confirm() sees a refusal.
const char* const kScriptDialogStubs[] = {
    "function alert(){return;}",
    "function confirm(){return;}",
    "function prompt(){return;}",
    "function showModalDialog(){return;}",
};
const char kStubLanguage[] = "JScript";
constexpr COLORREF kPopupBackground = 0xFFFFFF;
constexpr int kPopupBorderWidth = 1;
constexpr COLORREF kPopupBorderColour = 0xC0C0C0;

int ToCount(double number) {
  // Written as a negated less-than because a comparison with NaN is false, which sends NaN to 0 as
  // well. Converting an out-of-range number to int is undefined, so the test comes first: 3.9
  // gives 3, -3.9 gives -3, and 2147483647 itself already gives 0.
  if (!(std::fabs(number) < 2147483647.0)) return 0;  // NaN or out of range
  return int(number);
}

// The run time's conversion of a text to an integer (its leading number, truncated).
int ToOrdinal(const Text& identifier) { return ToCount(TextToNumber(identifier)); }

int CountOf(const AutomationObject& collection) { return ToCount(GetNumberMember(collection, "length")); }

AutomationObject EntryAt(const AutomationObject& collection, int position) {
  // Turns the 1-based position into the 0-based index that item expects: position 1 asks for item
  // 0. There is no range check here; callers compare with CountOf first or walk within it.
  return CallObjectMethod(collection, "item", {AutomationArg(double(position) - 1)});
}

// The collection walk: entries 1 to length in order; the first for which match holds.
template <typename Match>
AutomationObject FirstMatch(const AutomationObject& collection, Match match) {
  // The count is read once, before the walk. Entries are then offered to match in order until it
  // accepts one, so a matcher may count what it has seen, as ClickButton does.
  int count = CountOf(collection);
  for (int i = 1; i <= count; ++i) {
    AutomationObject entry = EntryAt(collection, i);
    if (match(entry)) return entry;
  }
  return AutomationObject();
}

bool TextMatches(const Text& value, const Text& identifier, bool exact) {
  if (exact) return value == identifier;
  return FindText(value, identifier, 1, true) != -1;
}

// A text, check box or radio input is no button here. ClickButton passes in input elements only,
// so button elements are neither counted nor matched.
bool IsButtonInput(const AutomationObject& input) {
  Text type = LowerCase(GetTextMember(input, "type"));
  return type == "submit" || type == "button" || type == "reset" || type == "image";
}

bool Click(const AutomationObject& element) {
  if (element.IsEmpty()) return false;
  return CallMethodSucceeded(element, "click");
}

// The collection lookups: by name or id (through compare), or by position.
template <typename Compare>
AutomationObject FindInCollection(const AutomationObject& collection, const Text& identifier,
                                  CollectionLookupMode mode, Compare compare) {
  // compare serves names and ids only. By position the identifier is read as a number: "2.7" means
  // the second entry, while "0" or a number above the count finds nothing. A mode outside the
  // three falls through to the empty object.
  switch (mode) {
    case CollectionLookupMode::ByName:
      return FirstMatch(collection, [&](const AutomationObject& e) { return compare(GetTextMember(e, "name")); });
    case CollectionLookupMode::ById:
      return FirstMatch(collection, [&](const AutomationObject& e) { return compare(GetTextMember(e, "id")); });
    case CollectionLookupMode::ByOrdinal: {
      int position = ToOrdinal(identifier);
      if (position < 1 || position > CountOf(collection)) return AutomationObject();
      return EntryAt(collection, position);
    }
  }
  return AutomationObject();
}

bool HasBrowserClassName(HWND window) { return HasBrowserClass(window); }

}  // namespace

AutomationObject WebPageAutomation::GetElement(const Text& identifier, ElementLookupMode mode) {
  // Names may repeat, so the name lookup gives a collection, and item without an argument picks
  // from it. Every other mode ends in the id lookup: ByOrdinal with "3" looks for the id "3", not
  // for the third element.
  if (mode == ElementLookupMode::ByName) {
    AutomationObject named = CallObjectMethod(document, "getElementsByName", {AutomationArg(identifier)});
    return CallObjectMethod(named, "item");
  }
  return CallObjectMethod(document, "getElementById", {AutomationArg(identifier)});
}

bool WebPageAutomation::SetElementValue(const Text& identifier, ElementLookupMode mode, const Text& value) {
  return SetMember(GetElement(identifier, mode), "value", AutomationArg(value));
}

Text WebPageAutomation::GetElementValue(const Text& identifier, ElementLookupMode mode) {
  return GetTextMember(GetElement(identifier, mode), "value");
}

bool WebPageAutomation::ClickLink(const Text& identifier, ElementLookupMode mode, bool exact) {
  if (mode == ElementLookupMode::ById || mode == ElementLookupMode::ByName) return Click(GetElement(identifier, mode));
  AutomationObject links = CallObjectMethod(document, "getElementsByTagName", {AutomationArg("a")});
  switch (mode) {
    case ElementLookupMode::ByOrdinal: {
      int position = ToOrdinal(identifier);
      if (position < 1 || position > CountOf(links)) return false;
      return Click(EntryAt(links, position));
    }
    case ElementLookupMode::ByText:
      return Click(FirstMatch(links, [&](const AutomationObject& link) {
        return TextMatches(GetTextMember(link, "innerText"), identifier, exact);
      }));
    case ElementLookupMode::ByAddress:
      return Click(FirstMatch(links, [&](const AutomationObject& link) {
        return TextMatches(GetTextMember(link, "href"), identifier, exact);
      }));
    default:
      return false;
  }
}

bool WebPageAutomation::ClickButton(const Text& identifier, ElementLookupMode mode, bool exact) {
  if (mode == ElementLookupMode::ById || mode == ElementLookupMode::ByName) return Click(GetElement(identifier, mode));
  AutomationObject inputs = CallObjectMethod(document, "getElementsByTagName", {AutomationArg("input")});
  switch (mode) {
    case ElementLookupMode::ByOrdinal: {
      int wanted = ToOrdinal(identifier);
      if (wanted < 1) return false;
      int seen = 0;
      return Click(FirstMatch(inputs, [&](const AutomationObject& input) {
        // The counter moves only for button inputs, since && skips it for the others. With the
        // inputs text, submit, image and the identifier "2", seen is 1 at submit and 2 at image,
        // which is clicked. With fewer buttons nothing matches and the result is false.
        return IsButtonInput(input) && ++seen == wanted;
      }));
    }
    case ElementLookupMode::ByText:
      return Click(FirstMatch(inputs, [&](const AutomationObject& input) {
        return IsButtonInput(input) && TextMatches(GetTextMember(input, "value"), identifier, exact);
      }));
    case ElementLookupMode::ByAddress:
      return Click(FirstMatch(inputs, [&](const AutomationObject& input) {
        return LowerCase(GetTextMember(input, "type")) == "image" &&
               TextMatches(GetTextMember(input, "src"), identifier, exact);
      }));
    default:
      return false;
  }
}

bool WebPageAutomation::SuppressScriptDialogs() {
  AutomationObject window = GetObjectMember(document, "parentWindow");
  bool all = true;
  // The call stands before && all, so one failing stub does not keep the rest from being
  // installed. The stubs live in this page's window: a newly loaded page has its own functions and
  // needs the call again.
  for (const char* stub : kScriptDialogStubs)
    all = CallMethodSucceeded(window, "execScript", {AutomationArg(stub), AutomationArg(kStubLanguage)}) && all;
  return all;
}

bool WebPageAutomation::FindAllBrowserWindows(HWND parent, std::vector<HWND>& windows) {
  // Depth first and pre-order, as a recursive walk would go, with a stack of our own.
  struct Level {
    HWND parent;
    // The window being visited at this level. It stays here while its descendants are walked,
    // because FindWindowExA needs it to find the next sibling.
    HWND child;
  };
  std::vector<Level> stack;
  stack.push_back({parent, FindWindowExA(parent, nullptr, nullptr, nullptr)});
  while (!stack.empty()) {
    HWND child = stack.back().child;
    // A null child means the level is used up: it is removed, and the level above moves from the
    // child just finished to its next sibling. For a parent with A (holding A1) and B, the order
    // is A, A1, B.
    if (!child) {
      stack.pop_back();
      if (!stack.empty()) stack.back().child = FindWindowExA(stack.back().parent, stack.back().child, nullptr, nullptr);
      continue;
    }
    // Unlike FindBrowserChild, the walk also goes below a match, so browser windows nested in one
    // another are listed too.
    if (HasBrowserClassName(child)) windows.push_back(child);
    stack.push_back({child, FindWindowExA(child, nullptr, nullptr, nullptr)});
  }
  return !windows.empty();
}

void WebPageAutomation::OpenInDefaultBrowser(const Text& address) {
  // Only web addresses: the shell would run a program or open a local file given as one.
  Text lower = LowerCase(LeftOfText(address, 8));
  if (lower.compare(0, 7, "http://") != 0 && lower.compare(0, 8, "https://") != 0) return;
  ShellExecuteThroughSeam(nullptr, "open", address.c_str(), "", "", SW_SHOWNORMAL);
}

Text WebPageAutomation::GetSelection(bool asHtml) {
  AutomationObject selection = GetObjectMember(document, "selection");
  AutomationObject range = CallObjectMethod(selection, "createRange");
  if (IsEmptyObject(range)) return Text();
  return GetTextMember(range, asHtml ? "htmlText" : "Text");
}

void WebPageAutomation::PasteHtml(const Text& html) {
  AutomationObject selection = GetObjectMember(document, "selection");
  AutomationObject range = CallObjectMethod(selection, "createRange");
  CallMethod(range, "pasteHTML", {AutomationArg(html)});
}

CheckBoxGroup WebPageAutomation::GetCheckBoxGroup(const Text& name) {
  // getElementsByName does not look at the kind of element, so anything else with this name is in
  // the group too and takes up a position.
  AutomationObject named = CallObjectMethod(document, "getElementsByName", {AutomationArg(name)});
  CheckBoxGroup built;
  built.SetCollection(named);
  return *built.Copy();
}

RadioGroup WebPageAutomation::GetRadioGroup(const Text& name) {
  AutomationObject named = CallObjectMethod(document, "getElementsByName", {AutomationArg(name)});
  RadioGroup built;
  built.SetCollection(named);
  return *built.Copy();
}

SelectBox WebPageAutomation::GetSelectBox(const Text& identifier, CollectionLookupMode mode) {
  Text lowered = LowerCase(identifier);
  AutomationObject body = GetObjectMember(document, "body");
  AutomationObject all = GetObjectMember(body, "all");
  AutomationObject selects = CallObjectMethod(all, "tags", {AutomationArg("select")});
  AutomationObject match =
      FindInCollection(selects, lowered, mode, [&](const Text& value) { return LowerCase(value) == lowered; });
  SelectBox built;
  built.SetElement(match);
  return *built.Copy();
}

// x and y count from the corner of the page's visible area, not from that of the screen or of the
// whole document.
AutomationObject WebPageAutomation::ElementFromPoint(int x, int y) {
  return CallObjectMethod(document, "elementFromPoint", {AutomationArg(x), AutomationArg(y)});
}

Text WebPageAutomation::GetInnerHtml(const AutomationObject& element) { return GetTextMember(element, "innerHTML"); }
Text WebPageAutomation::GetInnerText(const AutomationObject& element) { return GetTextMember(element, "innerText"); }
Text WebPageAutomation::GetOuterHtml(const AutomationObject& element) { return GetTextMember(element, "outerHTML"); }
Text WebPageAutomation::GetOuterText(const AutomationObject& element) { return GetTextMember(element, "outerText"); }

int WebPageAutomation::GetFrameCount() { return CountOf(GetObjectMember(document, "frames")); }

AutomationObject WebPageAutomation::GetFrame(const Text& identifier, CollectionLookupMode mode) {
  Text lowered = LowerCase(identifier);
  AutomationObject frames = GetObjectMember(document, "frames");
  return FindInCollection(frames, lowered, mode, [&](const Text& value) { return LowerCase(value) == lowered; });
}

// The entries of frames are window objects; frameElement leads from one to the frame or iframe
// element that holds it in this page.
AutomationObject WebPageAutomation::GetFrameElement(const Text& identifier, CollectionLookupMode mode) {
  return GetObjectMember(GetFrame(identifier, mode), "frameElement");
}

void WebPageAutomation::Navigate(const Text& address) {
  CallMethod(GetObjectMember(document, "parentWindow"), "navigate", {AutomationArg(address)});
}

void WebPageAutomation::WriteDocument(const Text& html) {
  // open must come first because it discards the present page; the closing call ends the stream so
  // that the browser finishes parsing what was written.
  CallMethod(document, "open");
  CallMethod(document, "write", {AutomationArg(html)});
  CallMethod(document, "Close");
}

bool WebPageAutomation::RunScript(const Text& code, const Text& language) {
  return CallMethodSucceeded(GetObjectMember(document, "parentWindow"), "execScript",
                             {AutomationArg(code), AutomationArg(language)});
}

bool WebPageAutomation::FireEvent(const AutomationObject& element, const Text& eventName) {
  AutomationVariant handler = GetVariantMember(element, eventName);
  return CallLogicalMethod(element, "FireEvent", {AutomationArg(eventName), AutomationArg(handler)});
}

bool WebPageAutomation::SetInnerHtml(const AutomationObject& element, const Text& text) {
  return SetMember(element, "innerHTML", AutomationArg(text));
}
bool WebPageAutomation::SetInnerText(const AutomationObject& element, const Text& text) {
  return SetMember(element, "innerText", AutomationArg(text));
}
bool WebPageAutomation::SetOuterHtml(const AutomationObject& element, const Text& text) {
  return SetMember(element, "outerHTML", AutomationArg(text));
}
bool WebPageAutomation::SetOuterText(const AutomationObject& element, const Text& text) {
  return SetMember(element, "outerText", AutomationArg(text));
}

void WebPageAutomation::Focus(const AutomationObject& element) { CallMethod(element, "focus"); }

bool WebPageAutomation::ShowElement(const AutomationObject& element, bool show) {
  // HTML documents give tagName in capitals, hence the lower-casing before the comparison.
  if (LowerCase(GetTextMember(element, "tagName")) == "input")
    return SetMember(element, "type", AutomationArg(show ? "text" : "hidden"));
  return SetMember(GetObjectMember(element, "style"), "display", AutomationArg(show ? "block" : "none"));
}

Text WebPageAutomation::GetDocumentText(const Text& member, const Text& argument) {
  return GetTextMember(document, member, AutomationArg(argument));
}

AutomationObject WebPageAutomation::GetForm(const Text& identifier, CollectionLookupMode mode) {
  AutomationObject forms = GetObjectMember(document, "forms");
  return FindInCollection(forms, identifier, mode, [&](const Text& value) { return value == identifier; });
}

bool WebPageAutomation::SubmitForm(const Text& identifier, CollectionLookupMode mode) {
  AutomationObject form = GetForm(identifier, mode);
  if (IsEmptyObject(form)) return false;
  // A submission made by script does not run the form's onsubmit handler, so checks the page makes
  // there are not applied.
  return CallMethodSucceeded(form, "submit");
}

AutomationObject WebPageAutomation::ShowPopup(int x, int y, int width, int height, const Text& html,
                                              std::optional<COLORREF> background, std::optional<int> borderWidth,
                                              std::optional<COLORREF> borderColour,
                                              const std::optional<AutomationObject>& anchor) {
  AutomationObject window = GetObjectMember(document, "parentWindow");
  AutomationObject popup = CallObjectMethod(window, "createPopup");
  window.Release();
  AutomationObject popupDocument = GetObjectMember(popup, "document");
  AutomationObject body = GetObjectMember(popupDocument, "body");
  AutomationObject style = GetObjectMember(body, "style");
  SetMember(style, "backgroundColor", AutomationArg(ColorToHex(int(background.value_or(kPopupBackground)))));
  // Line style, colour and width are joined with blanks: colour 0x808080 and width 3 give "solid
  // 808080 3px". Look and content are set before show, so the popup appears complete.
  SetMember(style, "border",
            AutomationArg("solid " + ColorToHex(int(borderColour.value_or(kPopupBorderColour))) + " " +
                          ToText(borderWidth.value_or(kPopupBorderWidth)) + "px"));
  SetMember(body, "innerHTML", AutomationArg(html));
  AutomationArgs where = {AutomationArg(x), AutomationArg(y), AutomationArg(width), AutomationArg(height)};
  // The anchor goes in as a fifth argument only when given: x and y then count from that element,
  // otherwise from the screen.
  if (anchor) where.emplace_back(*anchor);
  CallMethod(popup, "show", where);
  return popup;
}

void WebPageAutomation::HidePopup(const AutomationObject& popup) { CallMethod(popup, "hide"); }

Text WebPageAutomation::ColorToHex(int colour) {
  Bytes bytes = ToBytes(int32_t(colour));
  Text hex;
  // Takes three bytes, red first, and leaves out the fourth. The zeros in front keep two digits
  // for each byte: 5 becomes "005" and then "05". Red 5, green 16 and blue 128 (0x801005) give
  // "051080".
  for (size_t i = 0; i < 3 && i < bytes.size(); ++i) hex += RightOfText("00" + ToHexText(bytes[i]), 2);
  return hex;
}

AutomationObject WebPageAutomation::GetElementsByTagName(const Text& tag) {
  return CallObjectMethod(document, "getElementsByTagName", {AutomationArg(tag)});
}
