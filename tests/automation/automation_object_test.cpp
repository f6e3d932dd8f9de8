// The late-bound services: how they call, what they convert, and that an empty object or a
// missing member gives neutral results. Against a recording object and against the built-in
// view's own document object model.
#include "web/automation_object.h"

#include <gtest/gtest.h>

#include <memory>

#include "automation/fake_browser.h"
#include "runtime/htmlview/html_dom.h"
#include "runtime/htmlview/html_tree.h"

namespace {

// Makes a number variant. It owns no memory, so the tests need not clear it.
VARIANT Number(double d) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_R8;
  v.dblVal = d;
  return v;
}

// Automation's true is VARIANT_TRUE, which is -1 and not 1; the checks for -1.0 below rest on
// that.
VARIANT Logical(bool b) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_BOOL;
  v.boolVal = b ? VARIANT_TRUE : VARIANT_FALSE;
  return v;
}

// Gives the marker text for another type or a null string, so a wrong variant shows up as a failed
// comparison instead of a crash.
std::wstring BstrOf(const VARIANT& v) { return v.vt == VT_BSTR && v.bstrVal ? std::wstring(v.bstrVal) : L"<not text>"; }

class Services : public testing::Test {
 protected:
  void SetUp() override {
    OleInitialize(nullptr);
    fake_ = new FakeObject();
    // The recording object starts with one reference. It is handed over here and the tests do not
    // release it themselves; fake_ stays behind as a plain pointer for setting members and reading
    // the record.
    object_ = AutomationObject::Adopt(fake_);
  }
  FakeObject* fake_ = nullptr;
  AutomationObject object_;
};

// Fills the member table with one value of each kind, reads them through the services, then checks
// both the converted results and the recorded calls.
TEST_F(Services, ReadsUsePropertyGetAndConvert) {
  fake_->SetText(L"name", L"\x6F2B\x753B");  // 漫画
  VARIANT n = Number(24.75);
  fake_->SetMember(L"length", n);
  VARIANT t = Logical(true);
  fake_->SetMember(L"checked", t);
  fake_->SetText(L"numberText", L"12.5");

  // The two wide characters come back as four bytes of GBK text, C2 FE and BB AD.
  EXPECT_EQ(GetTextMember(object_, "name"), "\xC2\xFE\xBB\xAD");
  EXPECT_EQ(GetTextMember(object_, "NAME"), "\xC2\xFE\xBB\xAD");  // the object matches names its own way
  // The name reaches the object spelled as the caller wrote it; the service does not change its
  // case.
  EXPECT_EQ(fake_->asked().back(), L"NAME");
  EXPECT_DOUBLE_EQ(GetNumberMember(object_, "length"), 24.75);
  // This member is text, so the number comes from parsing it.
  EXPECT_DOUBLE_EQ(GetNumberMember(object_, "numberText"), 12.5);
  EXPECT_DOUBLE_EQ(VariantToNumber(GetVariantMember(object_, "checked")), -1.0);  // logical true
  EXPECT_EQ(GetTextMember(object_, "length"), "24.75");
  // Only reads have been made so far, so each recorded call must carry the property-get flag
  // alone, without the method flag, and no arguments.
  for (const auto& call : fake_->calls()) {
    EXPECT_EQ(call.flags, DISPATCH_PROPERTYGET) << std::string(call.name.begin(), call.name.end());
    EXPECT_TRUE(call.args.empty());
  }

  // A read with an argument is a property read with that one parameter.
  GetTextMember(object_, "name", AutomationArg(3.0));
  // This refers into the recorder's vector, so it must be used before another call is recorded and
  // may move the elements.
  const auto& last = fake_->calls().back();
  EXPECT_EQ(last.flags, DISPATCH_PROPERTYGET);
  ASSERT_EQ(last.args.size(), 1u);
  // The parameter keeps its type: a double arrives as a double, not rounded to an integer
  // position.
  EXPECT_EQ(last.args[0].vt, VT_R8);
  EXPECT_DOUBLE_EQ(last.args[0].dblVal, 3.0);
}

TEST_F(Services, SetAndCallPassArgumentsInOrder) {
  fake_->SetText(L"value", L"old");
  // The recorder refuses names it has not been given, so a method needs an entry too; the value
  // stored is what the call returns.
  fake_->SetText(L"execScript", L"");
  VARIANT yes = Logical(true);
  fake_->SetMember(L"FireEvent", yes);

  EXPECT_TRUE(SetMember(object_, "value", "\xC2\xFE\xBB\xAD"));
  const auto& put = fake_->calls().back();
  EXPECT_EQ(put.flags, DISPATCH_PROPERTYPUT);
  // IDispatch expects the new value of a property put to be named DISPID_PROPERTYPUT, and the
  // recorder notes whether it was.
  EXPECT_TRUE(put.namedPut);
  ASSERT_EQ(put.args.size(), 1u);
  EXPECT_EQ(BstrOf(put.args[0]), L"\x6F2B\x753B");
  // The recorder appends each value put and answers reads with the newest, so this shows the new
  // text and not "old".
  EXPECT_EQ(GetTextMember(object_, "value"), "\xC2\xFE\xBB\xAD");
  // The name lookup already fails, so no call is recorded for it.
  EXPECT_FALSE(SetMember(object_, "noSuchMember", 1));

  CallMethod(object_, "execScript", {"code", "JScript", 7, 2.5, true});
  const auto& call = fake_->calls().back();
  EXPECT_EQ(call.flags, DISPATCH_METHOD);
  // IDispatch receives arguments last first, and the recorder turns them round again. Index 0 is
  // therefore the first argument as written, and a service that forgot to reverse them would fail
  // here.
  ASSERT_EQ(call.args.size(), 5u);
  EXPECT_EQ(BstrOf(call.args[0]), L"code");
  EXPECT_EQ(BstrOf(call.args[1]), L"JScript");
  // Each C++ type has its own variant type: int gives VT_I4, double VT_R8 and bool VT_BOOL.
  EXPECT_EQ(call.args[2].vt, VT_I4);
  EXPECT_EQ(call.args[2].lVal, 7);
  EXPECT_EQ(call.args[3].vt, VT_R8);
  EXPECT_EQ(call.args[4].vt, VT_BOOL);
  EXPECT_TRUE(CallLogicalMethod(object_, "FireEvent", {"onclick"}));
  EXPECT_FALSE(CallLogicalMethod(object_, "noSuchMethod"));
}

TEST_F(Services, ObjectsAreNewReferences) {
  auto* child = new FakeObject();
  fake_->SetObject(L"body", child);
  fake_->SetObject(L"createRange", child);
  // Three references at this point: the one the child was created with and one for each of the two
  // table entries. The counts below are measured from here.
  LONG base = child->refs();
  {
    AutomationObject body = GetObjectMember(object_, "body");
    EXPECT_EQ(body.Get(), static_cast<IDispatch*>(child));
    // The object returned holds one reference of its own, which it gives back when it goes out of
    // scope.
    EXPECT_EQ(child->refs(), base + 1);
    AutomationObject copy = body;
    EXPECT_EQ(child->refs(), base + 2);
    copy.Release();
    copy.Release();  // a second release does nothing
    EXPECT_EQ(child->refs(), base + 1);
    AutomationObject range = CallObjectMethod(object_, "createRange");
    EXPECT_EQ(child->refs(), base + 2);
    // Passing an object as an argument lends it for the call only.
    CallMethod(object_, "createRange", {body});
    // Two of the three are body and range; the third is the argument kept in the call record.
    EXPECT_EQ(child->refs(), base + 3);  // the recording object keeps its copy of the argument
  }
  // Body and range are gone, and the reference in the call record remains until the recorder is
  // freed.
  EXPECT_EQ(child->refs(), base + 1);
  // A text member read as an object gives an empty one.
  fake_->SetText(L"title", L"t");
  EXPECT_TRUE(IsEmptyObject(GetObjectMember(object_, "title")));
  // Gives up the test's own reference. The table entries and the call record still hold theirs,
  // and the recorder clears them when it is destroyed.
  child->Release();
}

// Runs each kind of service on an object that holds nothing: text gives "", numbers give 0,
// objects come back empty, variants are VT_EMPTY and writes report false.
TEST(ServicesOnEmpty, EveryServiceIsSafeAndNeutral) {
  AutomationObject empty;
  EXPECT_TRUE(IsEmptyObject(empty));
  EXPECT_EQ(GetTextMember(empty, "outerHTML"), "");
  EXPECT_EQ(GetTextMember(empty, "item", 0.0), "");
  EXPECT_EQ(GetNumberMember(empty, "length"), 0.0);
  EXPECT_TRUE(IsEmptyObject(GetObjectMember(empty, "documentElement")));
  EXPECT_TRUE(IsEmptyObject(GetObjectMember(empty, "item", 1.0)));
  AutomationVariant nothing = GetVariantMember(empty, "checked");
  EXPECT_EQ(nothing.Type(), VT_EMPTY);
  EXPECT_EQ(VariantToNumber(nothing), 0.0);
  EXPECT_FALSE(SetMember(empty, "value", "x"));
  // There is no result to compare; the check is that the call returns at all.
  CallMethod(empty, "click");
  EXPECT_FALSE(CallLogicalMethod(empty, "FireEvent", {"onclick"}));
  EXPECT_TRUE(IsEmptyObject(CallObjectMethod(empty, "getElementById", {"a"})));
  AutomationObject copy = empty;
  copy.Release();
  EXPECT_TRUE(IsEmptyObject(copy));
}

// The same services over the built-in view's object model, as the page operations will use it.
class BuiltInDom : public testing::Test {
 protected:
  void SetUp() override {
    OleInitialize(nullptr);
    auto tree = std::make_unique<htmltree::Tree>();
    htmltree::ParseDocument(*tree,
                            "<html><head><title> A  page </title></head><body>"
                            "<form name=f1 id=form1><input type=checkbox name=c checked value=one>"
                            "<input type=checkbox name=c value=two><select id=s><option>x<option selected>y</select>"
                            "</form><a href=\"/1\">first</a><a href=\"/2\" id=second>Second</a>"
                            "<div id=box class=k>\xC2\xFE\xBB\xAD</div></body></html>");
    // The tree moves into the document object, and the address given here is what the URL member
    // reads back.
    document_ = AutomationObject::Adopt(htmldom::CreateDocument(std::move(tree), "http://h/p.htm"));
  }
  AutomationObject document_;
};

TEST_F(BuiltInDom, DocumentMembersByNameInAnyCase) {
  // The title in the markup is " A  page ": the outer spaces are dropped and the inner two become
  // one.
  EXPECT_EQ(GetTextMember(document_, "title"), "A page");
  EXPECT_EQ(GetTextMember(document_, "Title"), "A page");
  EXPECT_EQ(GetTextMember(document_, "URL"), "http://h/p.htm");
  EXPECT_EQ(GetTextMember(document_, "url"), "http://h/p.htm");
  EXPECT_EQ(GetTextMember(document_, "outerHTML"), "");  // a document has no markup member
  AutomationObject root = GetObjectMember(document_, "DocumentElement");
  EXPECT_EQ(GetTextMember(root, "tagName"), "HTML");
  AutomationObject body = GetObjectMember(document_, "body");
  EXPECT_EQ(GetTextMember(body, "TAGNAME"), "BODY");
  AutomationObject parent = GetObjectMember(body, "parentElement");
  EXPECT_EQ(GetTextMember(parent, "tagName"), "HTML");
  // The root's parent is the document, which is not an element, so the walk upwards ends in an
  // empty object.
  EXPECT_TRUE(IsEmptyObject(GetObjectMember(root, "parentElement")));

  // The document answers for IHTMLDocument with the same object.
  IDispatch* html = nullptr;
  // A successful query adds a reference, which the Release below gives back.
  ASSERT_EQ(document_.Get()->QueryInterface(IID_IHTMLDocument, reinterpret_cast<void**>(&html)), S_OK);
  EXPECT_EQ(html, document_.Get());
  html->Release();
}

TEST_F(BuiltInDom, ElementsCollectionsAndAttributes) {
  AutomationObject links = CallObjectMethod(document_, "getElementsByTagName", {"A"});
  EXPECT_EQ(GetNumberMember(links, "length"), 2.0);
  // Positions count from zero, so 1.0 is the second link. They are passed as doubles.
  AutomationObject second = CallObjectMethod(links, "item", {1.0});
  EXPECT_EQ(GetTextMember(second, "innerText"), "Second");
  // The attribute comes back as written in the page, not resolved against the document's address.
  EXPECT_EQ(GetTextMember(second, "href"), "/2");
  AutomationObject firstByRead = GetObjectMember(links, "item", 0.0);  // a read with a parameter
  // Markup is rebuilt from the tree, so tag names come out in upper case whatever the source used.
  EXPECT_EQ(GetTextMember(firstByRead, "outerHTML"), "<A href=\"/1\">first</A>");
  // One past the end gives an empty object, not an error.
  EXPECT_TRUE(IsEmptyObject(CallObjectMethod(links, "item", {2.0})));

  AutomationObject box = CallObjectMethod(document_, "getElementById", {"box"});
  EXPECT_EQ(GetTextMember(box, "innerText"), "\xC2\xFE\xBB\xAD");
  EXPECT_EQ(GetTextMember(box, "className"), "k");
  // A property read with a parameter also reaches getAttribute, which is a method.
  EXPECT_EQ(GetTextMember(box, "getAttribute", "id"), "box");
  EXPECT_TRUE(SetMember(box, "innerHTML", "<b>bold</b> text"));
  // The text put in was parsed into elements: the small b comes back as B, inside the unchanged
  // outer tag.
  EXPECT_EQ(GetTextMember(box, "outerHTML"), "<DIV id=box class=k><B>bold</B> text</DIV>");
  EXPECT_TRUE(SetMember(box, "id", "moved"));
  // Lookup follows the current attributes, so the old id stops matching as soon as it is replaced.
  EXPECT_TRUE(IsEmptyObject(CallObjectMethod(document_, "getElementById", {"box"})));
  EXPECT_FALSE(SetMember(document_, "noSuchMember", "x"));

  AutomationObject boxes = CallObjectMethod(document_, "getElementsByName", {"c"});
  EXPECT_EQ(GetNumberMember(boxes, "length"), 2.0);
  AutomationObject checked = GetObjectMember(boxes, "item", 0.0);
  AutomationObject unchecked = GetObjectMember(boxes, "item", 1.0);
  EXPECT_DOUBLE_EQ(VariantToNumber(GetVariantMember(checked, "checked")), -1.0);
  EXPECT_DOUBLE_EQ(VariantToNumber(GetVariantMember(unchecked, "checked")), 0.0);
  EXPECT_TRUE(SetMember(unchecked, "checked", 1));
  // The integer 1 was written, but the member reads back as a logical true, hence -1.
  EXPECT_DOUBLE_EQ(VariantToNumber(GetVariantMember(unchecked, "checked")), -1.0);
  EXPECT_EQ(GetTextMember(unchecked, "value"), "two");

  AutomationObject all = GetObjectMember(document_, "all");
  AutomationObject selects = CallObjectMethod(all, "tags", {"select"});
  EXPECT_EQ(GetNumberMember(selects, "length"), 1.0);
  AutomationObject forms = GetObjectMember(document_, "forms");
  // Here item takes a name instead of a position. The text f1 is the form's name and form1 its id,
  // so the next check shows the right form was found.
  AutomationObject form = CallObjectMethod(forms, "item", {"f1"});
  EXPECT_EQ(GetTextMember(form, "id"), "form1");
  // The first entry when item is asked for without a position.
  AutomationObject byName = CallObjectMethod(CallObjectMethod(document_, "getElementsByName", {"c"}), "item");
  EXPECT_EQ(GetTextMember(byName, "value"), "one");
}

TEST_F(BuiltInDom, ElementsKeepTheirDocumentAlive) {
  AutomationObject box = CallObjectMethod(document_, "getElementById", {"box"});
  // Drops the test's only document object; from here on the element alone has to keep the tree
  // alive.
  document_.Release();
  EXPECT_EQ(GetTextMember(box, "innerText"), "\xC2\xFE\xBB\xAD");
  // The way back from the element to its document must still work after that release.
  AutomationObject owner = GetObjectMember(box, "ownerDocument");
  EXPECT_EQ(GetTextMember(owner, "title"), "A page");
}

}  // namespace
