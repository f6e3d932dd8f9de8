/*
 * Wraps a collection of page elements and a select box, turning one-based positions into the
 * zero-based indexes the page expects. Counts and values are asked of the page at each call, while
 * SelectBox keeps the options object it fetched in SetElement. A missing element or a bad position
 * falls through the member services as an empty text, 0 or false.
 */
#include "web/dom_elements.h"

#include <cmath>

namespace {

// The browser's logical true.
constexpr double kBrowserTrue = -1;
constexpr double kTolerance = 1e-7;

// Drops the fraction, so 3.9 gives 3. The test is negated because comparisons with NaN are false.
int Truncated(double number) {
  if (!(std::fabs(number) < 2147483647.0)) return 0;  // NaN or out of range: no count
  return int(number);
}

}  // namespace

// ---- ElementGroup ----

ElementGroup::~ElementGroup() { collection.Release(); }

void ElementGroup::SetCollection(const AutomationObject& elements) {
  AutomationObject incoming = elements;  // ours first, so setting the held collection keeps it
  collection = std::move(incoming);
}

int ElementGroup::Count() { return Truncated(GetNumberMember(collection, "length")); }

// Position 1 asks for item 0. The subtraction is done in double, so it can't overflow an int.
AutomationObject ElementGroup::Entry(int position) const {
  return GetObjectMember(collection, "item", AutomationArg(double(position) - 1));
}

bool ElementGroup::IsChecked(int position) {
  AutomationObject entry = Entry(position);
  AutomationVariant checked = GetVariantMember(entry, "checked");
  // A logical true arrives as -1 after conversion; an absent entry gives 0 and so counts as
  // unchecked.
  return std::fabs(VariantToNumber(checked) - kBrowserTrue) <= kTolerance;
}

void ElementGroup::Check(int position) { SetMember(Entry(position), "checked", AutomationArg(1)); }

void ElementGroup::Uncheck(int position) { SetMember(Entry(position), "checked", AutomationArg(0)); }

Text ElementGroup::ItemValue(int position) { return GetTextMember(Entry(position), "value"); }

// ---- SelectBox ----

SelectBox::~SelectBox() {
  element.Release();
  options.Release();
}

std::unique_ptr<SelectBox> SelectBox::Copy() const { return std::make_unique<SelectBox>(*this); }

void SelectBox::SetElement(const AutomationObject& select) {
  AutomationObject incoming = select;
  // Fetched once here, so element and options always change together; an empty select leaves both
  // empty.
  AutomationObject incomingOptions = GetObjectMember(incoming, "options");
  element = std::move(incoming);
  options = std::move(incomingOptions);
}

int SelectBox::OptionCount() { return Truncated(GetNumberMember(options, "length")); }

AutomationObject SelectBox::Option(int position) const {
  return CallObjectMethod(options, "item", {AutomationArg(double(position) - 1)});
}

Text SelectBox::OptionText(int position) { return GetTextMember(Option(position), "text"); }

bool SelectBox::SetOptionText(int position, const Text& text) {
  return SetMember(Option(position), "text", AutomationArg(text));
}

Text SelectBox::OptionValue(int position) { return GetTextMember(Option(position), "value"); }

bool SelectBox::SetOptionValue(int position, const Text& text) {
  return SetMember(Option(position), "value", AutomationArg(text));
}

// Returns the page's zero-based index, whereas Select takes a one-based position: after Select(3)
// this gives 2.
int SelectBox::SelectedIndex() { return Truncated(GetNumberMember(element, "selectedIndex")); }

bool SelectBox::Select(int position) {
  return SetMember(element, "selectedIndex", AutomationArg(double(position) - 1));
}
