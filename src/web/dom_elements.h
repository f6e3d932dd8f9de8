// Small wrappers over parts of a page's object model: the elements that share one name (check
// boxes or radio buttons) and one select element with its options.
//
// Positions are 1-based; an entry is asked for with "item" and position - 1. Nothing here
// checks a position: one outside the collection, or a wrapper that holds nothing, gives what
// the late-bound services give (an empty text, 0, false).
#pragma once

#include <memory>

#include "runtime/text/text.h"
#include "web/automation_object.h"

// The code both group classes share; CheckBoxGroup and RadioGroup differ only in name.
class ElementGroup {
 public:
  ElementGroup() = default;
  ElementGroup(const ElementGroup& other) = default;  // its own reference to the same collection
  ElementGroup& operator=(const ElementGroup& other) = default;
  virtual ~ElementGroup();  // releases collection

  virtual void SetCollection(const AutomationObject& elements);
  virtual int Count();
  // True when the entry's "checked" is the browser's logical true (-1).
  virtual bool IsChecked(int position);
  virtual void Check(int position);
  virtual void Uncheck(int position);
  virtual Text ItemValue(int position);

  AutomationObject collection;  // empty until SetCollection

 private:
  AutomationObject Entry(int position) const;
};

class CheckBoxGroup final : public ElementGroup {
 public:
  std::unique_ptr<CheckBoxGroup> Copy() const { return std::make_unique<CheckBoxGroup>(*this); }
};

class RadioGroup final : public ElementGroup {
 public:
  std::unique_ptr<RadioGroup> Copy() const { return std::make_unique<RadioGroup>(*this); }
};

class SelectBox {
 public:
  SelectBox() = default;
  SelectBox(const SelectBox& other) = default;  // its own references to the same objects
  SelectBox& operator=(const SelectBox& other) = default;
  virtual ~SelectBox();  // releases element and options

  virtual std::unique_ptr<SelectBox> Copy() const;
  // element and its "options" collection (both empty for an empty element).
  virtual void SetElement(const AutomationObject& select);
  virtual int OptionCount();
  virtual Text OptionText(int position);
  virtual bool SetOptionText(int position, const Text& text);
  virtual Text OptionValue(int position);
  virtual bool SetOptionValue(int position, const Text& text);
  // The browser's own index: 0-based, -1 when nothing is selected.
  virtual int SelectedIndex();
  // Selects the option at the 1-based position.
  virtual bool Select(int position);

  AutomationObject element;  // the select; empty until SetElement or when none was found
  AutomationObject options;  // its "options"

 private:
  AutomationObject Option(int position) const;
};
