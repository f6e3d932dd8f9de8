// The members the page operations use, on a built-in document that no view shows: form fields,
// styles, document writing and the default actions of clicks.
#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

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

// Orders of operations that leave the document without a HEAD (the HTML element's content set,
// the HEAD's outerHTML replaced) before it is closed or its title is read or set: none fails,
// a HEAD is made first in the HTML element when one is needed, and the title reads back as set.
TEST(BuiltInDomFields, DocumentWithoutAHead) {
  enum Step { Open, Write, HtmlText, HtmlMarkup, HeadMarkup, Close, SetTitle };
  struct Case {
    std::vector<std::pair<Step, const char*>> steps;
    const char* title;
    const char* outer;
  };
  const Case cases[] = {
      {{{Open, ""}, {HtmlText, "x"}, {Close, ""}, {SetTitle, "T"}}, "T",
       "<HTML><HEAD><TITLE>T</TITLE></HEAD>x<BODY></BODY></HTML>"},
      {{{Write, "<title>W</title><p>w"}, {HtmlText, "x"}, {Close, ""}}, "W",
       "<HTML><HEAD><TITLE>W</TITLE></HEAD>x<BODY><P>w</P></BODY></HTML>"},
      {{{Open, ""}, {HtmlMarkup, "<p>a</p>"}, {Write, "<p>w"}, {Close, ""}, {SetTitle, "T"}}, "T",
       "<HTML><HEAD><TITLE>T</TITLE></HEAD><P>a</P><BODY><P>w</P></BODY></HTML>"},
      {{{HtmlText, "x"}}, "", "<HTML>x</HTML>"},
      {{{HtmlText, "x"}, {SetTitle, "T"}, {SetTitle, "U"}}, "U", "<HTML><HEAD><TITLE>U</TITLE></HEAD>x</HTML>"},
      {{{HtmlMarkup, "<body id=b>y</body>"}, {SetTitle, "T"}}, "T",
       "<HTML><HEAD><TITLE>T</TITLE></HEAD><BODY id=b>y</BODY></HTML>"},
      {{{HeadMarkup, ""}, {SetTitle, "T"}}, "T", "<HTML><HEAD><TITLE>T</TITLE></HEAD><BODY><P>old</P></BODY></HTML>"},
  };
  for (const Case& c : cases) {
    AutomationObject document = Parse("<title>Old</title><p>old</p>");
    int at = 0;
    for (const auto& [step, text] : c.steps) {
      AutomationObject html = GetObjectMember(document, "documentElement");
      bool done = false;
      switch (step) {
        case Open: done = CallMethodSucceeded(document, "open"); break;
        case Write: done = CallMethodSucceeded(document, "write", {AutomationArg(text)}); break;
        case HtmlText: done = SetMember(html, "innerText", AutomationArg(text)); break;
        case HtmlMarkup: done = SetMember(html, "innerHTML", AutomationArg(text)); break;
        case HeadMarkup: {
          AutomationObject heads = CallObjectMethod(document, "getElementsByTagName", {AutomationArg("head")});
          done = SetMember(CallObjectMethod(heads, "item", {AutomationArg(0.0)}), "outerHTML", AutomationArg(text));
          break;
        }
        case Close: done = CallMethodSucceeded(document, "close"); break;
        case SetTitle: done = SetMember(document, "title", AutomationArg(text)); break;
      }
      EXPECT_TRUE(done) << c.outer << ", step " << at++;
    }
    EXPECT_EQ(GetTextMember(document, "title"), c.title) << c.outer;
    EXPECT_EQ(GetTextMember(GetObjectMember(document, "documentElement"), "outerHTML"), c.outer);
  }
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
