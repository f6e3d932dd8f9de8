// The members the page operations use, on a built-in document that no view shows: form fields,
// styles, document writing and the default actions of clicks.
#include <gtest/gtest.h>

#include <memory>

#include "runtime/htmlview/html_dom.h"
#include "runtime/htmlview/html_tree.h"
#include "web/automation_object.h"

namespace {

AutomationObject Parse(const char* markup, const char* url = "http://h/dir/page.htm") {
  auto tree = std::make_unique<htmltree::Tree>();
  htmltree::ParseDocument(*tree, markup);
  return AutomationObject::Adopt(htmldom::CreateDocument(std::move(tree), url));
}

AutomationObject ById(const AutomationObject& document, const char* id) {
  return CallObjectMethod(document, "getElementById", {AutomationArg(id)});
}

TEST(BuiltInDomFields, SelectValueAndSelectedIndex) {
  AutomationObject document = Parse(
      "<select id=s><option value=a>A</option><option value=b>B</option><option>C</option></select>");
  AutomationObject select = ById(document, "s");
  EXPECT_EQ(GetNumberMember(select, "selectedIndex"), 0);  // a drop-down shows its first option
  EXPECT_EQ(GetTextMember(select, "value"), "a");
  EXPECT_TRUE(SetMember(select, "value", AutomationArg("C")));  // an option without value: its text
  EXPECT_EQ(GetNumberMember(select, "selectedIndex"), 2);
  EXPECT_TRUE(SetMember(select, "selectedIndex", AutomationArg(1.0)));
  EXPECT_EQ(GetTextMember(select, "value"), "b");
  EXPECT_EQ(GetTextMember(select, "outerHTML"),
            "<SELECT id=s><OPTION value=a>A</OPTION><OPTION value=b selected>B</OPTION><OPTION>C</OPTION></SELECT>");
  // Selecting one option of a drop-down unselects the others.
  AutomationObject first = CallObjectMethod(GetObjectMember(select, "options"), "item", {AutomationArg(0.0)});
  EXPECT_TRUE(SetMember(first, "selected", AutomationArg(true)));
  EXPECT_EQ(GetNumberMember(select, "selectedIndex"), 0);
  // An index outside the options selects none of them.
  EXPECT_TRUE(SetMember(select, "selectedIndex", AutomationArg(7)));
  EXPECT_EQ(GetTextMember(select, "outerHTML").find("selected"), Text::npos);
  EXPECT_TRUE(IsEmptyObject(GetObjectMember(ById(document, "s"), "form")));
}

TEST(BuiltInDomFields, StyleDeclarations) {
  AutomationObject document = Parse("<div id=d style=\"color: red;  Display : inline\">x</div>");
  AutomationObject style = GetObjectMember(ById(document, "d"), "style");
  EXPECT_EQ(GetTextMember(style, "display"), "inline");
  EXPECT_EQ(GetTextMember(style, "COLOR"), "red");
  EXPECT_EQ(GetTextMember(style, "backgroundColor"), "");
  EXPECT_TRUE(SetMember(style, "backgroundColor", AutomationArg("#fff")));
  EXPECT_TRUE(SetMember(style, "display", AutomationArg("none")));
  EXPECT_TRUE(SetMember(style, "color", AutomationArg("")));  // an empty value removes it
  EXPECT_EQ(GetTextMember(style, "cssText"), "DISPLAY: none; BACKGROUND-COLOR: #fff");
  EXPECT_EQ(GetTextMember(ById(document, "d"), "outerHTML"),
            "<DIV id=d style=\"DISPLAY: none; BACKGROUND-COLOR: #fff\">x</DIV>");
  EXPECT_EQ(htmldom::StyleDeclaration("a:1; background-color: #123 ;", "background-color"), "#123");
}

TEST(BuiltInDomFields, DocumentWriteAndWriteln) {
  AutomationObject document = Parse("<p id=old>old</p>");
  CallMethod(document, "write", {AutomationArg("<p id=a>"), AutomationArg("one</p>")});  // opens afresh
  CallMethod(document, "writeln", {AutomationArg("<p id=b>two</p>")});
  EXPECT_TRUE(IsEmptyObject(ById(document, "a")));  // parsed at close
  CallMethod(document, "close");
  EXPECT_EQ(GetTextMember(ById(document, "a"), "innerText"), "one");
  EXPECT_EQ(GetTextMember(ById(document, "b"), "innerText"), "two");
  EXPECT_TRUE(IsEmptyObject(ById(document, "old")));
  CallMethod(document, "close");  // a second close changes nothing
  EXPECT_FALSE(IsEmptyObject(ById(document, "a")));
}

TEST(BuiltInDomFields, ClicksWithoutAViewChangeFieldsOnly) {
  AutomationObject document = Parse(
      "<form id=f action=go><input id=c type=checkbox><input id=r1 type=radio name=g checked>"
      "<input id=r2 type=radio name=g><button id=b>send</button><a id=l href=next.htm>next</a></form>");
  EXPECT_TRUE(CallMethodSucceeded(ById(document, "c"), "click"));
  EXPECT_TRUE(GetNumberMember(ById(document, "c"), "checked") != 0);
  EXPECT_TRUE(CallMethodSucceeded(ById(document, "r2"), "click"));
  EXPECT_FALSE(GetNumberMember(ById(document, "r1"), "checked") != 0);
  EXPECT_EQ(GetTextMember(GetObjectMember(ById(document, "r2"), "form"), "id"), "f");
  // Nothing shows the page, so clicks that would leave it do nothing, and a submission fails.
  EXPECT_TRUE(CallMethodSucceeded(ById(document, "b"), "click"));
  EXPECT_TRUE(CallMethodSucceeded(ById(document, "l"), "click"));
  EXPECT_FALSE(CallMethodSucceeded(ById(document, "f"), "submit"));
  EXPECT_FALSE(CallMethodSucceeded(ById(document, "l"), "submit"));  // only a form submits
  // Script never runs here.
  EXPECT_FALSE(CallMethodSucceeded(GetObjectMember(document, "parentWindow"), "execScript",
                                   {AutomationArg("x"), AutomationArg("JScript")}));
  // open hands back the document; asked for no result, it must not lose a reference.
  AutomationObject opened = CallObjectMethod(document, "open");
  EXPECT_EQ(opened.Get(), document.Get());
  CallMethod(document, "open");
  EXPECT_EQ(GetTextMember(document, "URL"), "http://h/dir/page.htm");
}

}  // namespace
