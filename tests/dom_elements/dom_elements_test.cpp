// CheckBoxGroup, RadioGroup and SelectBox over the built-in view's pages, and over a stand-in
// object where the browser's own values matter.
#include "web/dom_elements.h"

#include <gtest/gtest.h>

#include <memory>

#include "automation/fake_browser.h"
#include "page_ops/page_fixture.h"
#include "web/web_page_automation.h"

using pagetest::PageFixture;

namespace {

// The tests rely on this order and these shapes: three boxes share one name, three radio buttons
// share another across two forms, and the selects come as Colour, many, empty. Colour has mixed
// case in its name and id, and its last option has no value attribute and uneven spaces in its
// text.
const char kFormPage[] =
    "<html><body>\n"
    "<input type=checkbox name=opt value=a checked><input type=checkbox name=opt value=b>\n"
    "<input type=checkbox name=opt value=c>\n"
    "<form id=one><input type=radio name=pick value=x checked><input type=radio name=pick value=y></form>\n"
    "<form id=two><input type=radio name=pick value=z checked></form>\n"
    "<select name=Colour id=colourBox><option value=r>Red</option><option value=g selected>Green</option>"
    "<option> Blue  sky </option></select>\n"
    "<select name=many multiple><option>A</option><option>B</option></select>\n"
    "<select name=empty></select>\n"
    "</body></html>";

class DomElements : public PageFixture {};

TEST_F(DomElements, CheckBoxGroupReadsAndChecks) {
  ASSERT_TRUE(Show(kFormPage));
  // Positions in a group start at 1, so 1 is the box with value a, which the page shows checked,
  // and 2 is the one with value b.
  CheckBoxGroup boxes = automation_.GetCheckBoxGroup("opt");
  EXPECT_EQ(boxes.Count(), 3);
  EXPECT_TRUE(boxes.IsChecked(1));
  EXPECT_FALSE(boxes.IsChecked(2));
  EXPECT_EQ(boxes.ItemValue(2), "b");

  boxes.Check(2);
  EXPECT_TRUE(boxes.IsChecked(2));
  boxes.Uncheck(1);
  EXPECT_FALSE(boxes.IsChecked(1));
  EXPECT_TRUE(boxes.IsChecked(2));  // check boxes are independent
  EXPECT_FALSE(boxes.IsChecked(3));

  // Positions outside the group find nothing and change nothing.
  EXPECT_FALSE(boxes.IsChecked(0));
  // Three boxes make 4 the first position past the end, while 0 lies just before the first.
  EXPECT_FALSE(boxes.IsChecked(4));
  EXPECT_EQ(boxes.ItemValue(4), "");
  boxes.Check(4);
  boxes.Uncheck(-1);
  // A name that matches nothing still gives a group, one with a count of 0, so callers need no
  // separate test for failure.
  EXPECT_EQ(automation_.GetCheckBoxGroup("nobody").Count(), 0);
}

TEST_F(DomElements, RadioGroupCheckingOneUnchecksItsFormsOthers) {
  ASSERT_TRUE(Show(kFormPage));
  // The group is gathered by name over the whole document, whatever form a button is in: x is 1, y
  // is 2 and z is 3.
  RadioGroup radios = automation_.GetRadioGroup("pick");
  ASSERT_EQ(radios.Count(), 3);
  EXPECT_TRUE(radios.IsChecked(1));
  radios.Check(2);
  EXPECT_FALSE(radios.IsChecked(1));
  EXPECT_TRUE(radios.IsChecked(2));
  EXPECT_TRUE(radios.IsChecked(3));  // the same name in another form is another group
  EXPECT_EQ(radios.ItemValue(3), "z");
  // Uncheck clears the button without choosing another, so form one is left with none checked, a
  // state that clicking cannot produce.
  radios.Uncheck(2);
  EXPECT_FALSE(radios.IsChecked(2));
}

TEST_F(DomElements, SelectBoxOptionsAndSelection) {
  ASSERT_TRUE(Show(kFormPage));
  SelectBox colour = automation_.GetSelectBox("COLOUR", CollectionLookupMode::ByName);  // compared lower-cased
  ASSERT_FALSE(IsEmptyObject(colour.element));
  EXPECT_EQ(colour.OptionCount(), 3);
  EXPECT_EQ(colour.OptionText(1), "Red");
  EXPECT_EQ(colour.OptionText(3), "Blue sky");
  EXPECT_EQ(colour.OptionValue(1), "r");
  EXPECT_EQ(colour.OptionValue(3), "Blue sky");  // no value: its text
  EXPECT_EQ(colour.SelectedIndex(), 1);          // the browser's 0-based index

  // Select counts from 1 while SelectedIndex answers from 0, so Select(3) reads back as 2 and
  // Select(1) as 0.
  EXPECT_TRUE(colour.Select(3));
  EXPECT_EQ(colour.SelectedIndex(), 2);
  EXPECT_TRUE(colour.Select(1));
  EXPECT_EQ(colour.SelectedIndex(), 0);
  // Asking the element itself shows that the browser's own selection moved, not just a number kept
  // by the helper.
  EXPECT_EQ(GetTextMember(colour.element, "value"), "r");

  EXPECT_TRUE(colour.SetOptionText(2, "Lime"));
  EXPECT_TRUE(colour.SetOptionValue(2, "l"));
  EXPECT_EQ(colour.OptionText(2), "Lime");
  EXPECT_EQ(colour.OptionValue(2), "l");
  // A setter reports a position past the three options by returning false, while a getter, as with
  // position 0 below, answers with empty text.
  EXPECT_FALSE(colour.SetOptionText(9, "x"));
  EXPECT_EQ(colour.OptionText(0), "");

  // The id is matched without regard to case too, and this second helper reads the text set
  // through the first because both refer to the same page element.
  SelectBox byId = automation_.GetSelectBox("colourbox", CollectionLookupMode::ById);
  EXPECT_EQ(byId.OptionText(2), "Lime");
  // A list that shows many with none selected, and a select without options, give -1.
  SelectBox many = automation_.GetSelectBox("2", CollectionLookupMode::ByOrdinal);
  // The ordinal is passed as text and counts from 1 over the page's selects, so "2" is the one
  // after Colour; its name confirms which was found.
  EXPECT_EQ(GetTextMember(many.element, "name"), "many");
  EXPECT_EQ(many.SelectedIndex(), -1);
  EXPECT_EQ(automation_.GetSelectBox("empty", CollectionLookupMode::ByName).SelectedIndex(), -1);
  EXPECT_TRUE(many.Select(2));
  EXPECT_EQ(many.SelectedIndex(), 1);
}

TEST_F(DomElements, SelectBoxThatFoundNothing) {
  ASSERT_TRUE(Show(kFormPage));
  // The page has three selects, so ordinal 4 is past the end and 0 before the start. Mode 3 finds
  // nothing even for "colour", which a lookup by name would match.
  for (auto [identifier, mode] : {std::pair{"nosuch", 0}, std::pair{"nosuch", 1}, std::pair{"4", 2},
                                   std::pair{"0", 2}, std::pair{"colour", 3}}) {
    SCOPED_TRACE(identifier);
    SelectBox none = automation_.GetSelectBox(identifier, CollectionLookupMode(mode));
    EXPECT_TRUE(IsEmptyObject(none.element));
    EXPECT_TRUE(IsEmptyObject(none.options));
    EXPECT_EQ(none.OptionCount(), 0);
    EXPECT_EQ(none.OptionText(1), "");
    EXPECT_EQ(none.OptionValue(1), "");
    EXPECT_FALSE(none.SetOptionValue(1, "x"));
    EXPECT_FALSE(none.Select(1));
    // With no element the index is 0, not -1, which is also the answer when the first option is
    // selected. Callers must test the element with IsEmptyObject to tell the two apart.
    EXPECT_EQ(none.SelectedIndex(), 0);
  }
}

TEST_F(DomElements, CopiesOutliveTheirOriginals) {
  ASSERT_TRUE(Show(kFormPage));
  auto select = std::make_unique<SelectBox>(automation_.GetSelectBox("colour", CollectionLookupMode::ByName));
  std::unique_ptr<SelectBox> selectCopy = select->Copy();
  // The original is destroyed before the copy is first used, so a copy that merely pointed into it
  // would fail here.
  select.reset();
  EXPECT_EQ(selectCopy->OptionCount(), 3);
  EXPECT_TRUE(selectCopy->Select(3));
  EXPECT_EQ(selectCopy->SelectedIndex(), 2);

  auto boxes = std::make_unique<CheckBoxGroup>(automation_.GetCheckBoxGroup("opt"));
  std::unique_ptr<CheckBoxGroup> boxesCopy = boxes->Copy();
  boxes.reset();
  EXPECT_EQ(boxesCopy->Count(), 3);
  EXPECT_TRUE(boxesCopy->IsChecked(1));

  auto radios = std::make_unique<RadioGroup>(automation_.GetRadioGroup("pick"));
  std::unique_ptr<RadioGroup> radiosCopy = radios->Copy();
  radios.reset();
  radiosCopy->Check(2);
  EXPECT_TRUE(radiosCopy->IsChecked(2));

  // And they outlive the automation and the page: each holds its own references.
  automation_.document.Release();
  view_->Navigate("about:blank");
  EXPECT_EQ(selectCopy->OptionText(1), "Red");
}

TEST_F(DomElements, SetCollectionAndSetElementReplaceWhatIsHeld) {
  ASSERT_TRUE(Show(kFormPage));
  CheckBoxGroup group;
  EXPECT_EQ(group.Count(), 0);
  // The group takes whatever collection it is handed: here a check box group counts the three
  // radio buttons named pick.
  group.SetCollection(CallObjectMethod(automation_.document, "getElementsByName", {AutomationArg("pick")}));
  EXPECT_EQ(group.Count(), 3);
  group.SetCollection(group.collection);  // its own collection again: kept
  EXPECT_EQ(group.Count(), 3);
  // An empty object is how a caller clears the group; the old collection must not go on being
  // counted.
  group.SetCollection(AutomationObject());
  EXPECT_EQ(group.Count(), 0);

  SelectBox select;
  // Setting the element also fetches its options, which is why the count is right without a
  // further call.
  select.SetElement(automation_.GetElement("colourBox", ElementLookupMode::ById));
  EXPECT_EQ(select.OptionCount(), 3);
  select.SetElement(select.element);
  EXPECT_EQ(select.OptionCount(), 3);
  // Clearing the element must drop the options with it, or later calls would still work on the old
  // list.
  select.SetElement(AutomationObject());
  EXPECT_TRUE(IsEmptyObject(select.options));
}

// The browser's logical true is -1: a "checked" of 1 is not it.
TEST(DomElementsValues, IsCheckedTakesOnlyTheBrowsersTrue) {
  // This test does without the page fixture, so it initialises OLE on its thread itself.
  OleInitialize(nullptr);
  struct Case {
    VARTYPE type;
    long value;
    bool checked;
  } cases[] = {
      {VT_BOOL, VARIANT_TRUE, true}, {VT_BOOL, VARIANT_FALSE, false}, {VT_I4, -1, true},
      {VT_I4, 1, false},             {VT_I4, 0, false},               {VT_EMPTY, 0, false},
  };
  for (const Case& c : cases) {
    auto* entry = new FakeObject();
    VARIANT v;
    VariantInit(&v);
    v.vt = c.type;
    // The value goes into the union member that matches its type; the VT_EMPTY case fills neither.
    if (c.type == VT_BOOL) v.boolVal = VARIANT_BOOL(c.value);
    if (c.type == VT_I4) v.lVal = c.value;
    entry->SetMember(L"checked", v);
    auto* collection = new FakeObject();
    collection->SetObject(L"item", entry);
    // The collection holds its own reference to the entry, so the test gives up the one it got
    // from new.
    entry->Release();
    RadioGroup group;
    // Adopt takes over the reference from new, so the test does not release the collection. The
    // raw pointer stays usable below because group is still in scope.
    group.SetCollection(AutomationObject::Adopt(collection));
    EXPECT_EQ(group.IsChecked(1), c.checked) << c.type << " " << c.value;
    // "item" is read as a property with the 0-based index as a real number.
    ASSERT_FALSE(collection->calls().empty());
    const FakeObject::Call& call = collection->calls().back();
    // The flag is masked because a caller may combine it with others, such as DISPATCH_METHOD.
    EXPECT_EQ(call.flags & DISPATCH_PROPERTYGET, DISPATCH_PROPERTYGET);
    ASSERT_EQ(call.args.size(), 1u);
    EXPECT_EQ(call.args[0].vt, VT_R8);
    // Position 1 in the helper becomes index 0 in the browser's collection.
    EXPECT_EQ(call.args[0].dblVal, 0.0);
  }
}

TEST(DomElementsValues, EmptyHelpersAreSafe) {
  CheckBoxGroup boxes;
  RadioGroup radios;
  SelectBox select;
  EXPECT_EQ(boxes.Count(), 0);
  EXPECT_FALSE(radios.IsChecked(1));
  boxes.Check(1);
  radios.Uncheck(1);
  EXPECT_EQ(boxes.ItemValue(1), "");
  EXPECT_EQ(select.OptionCount(), 0);
  EXPECT_EQ(select.SelectedIndex(), 0);
  EXPECT_FALSE(select.Select(1));
  EXPECT_FALSE(select.SetOptionText(1, "x"));
  // Copying a helper that holds nothing gives another empty helper, not a null pointer, so the
  // result can be used directly.
  EXPECT_EQ(select.Copy()->OptionValue(1), "");
  EXPECT_EQ(boxes.Copy()->Count(), 0);
}

}  // namespace
