// WebPageAutomation's element, form, frame, window and script operations against the
// built-in HTML view showing loopback pages.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "automation/fake_browser.h"
#include "helpers/gui.h"
#include "helpers/test_env.h"
#include "page_ops/page_fixture.h"
#include "runtime/htmlview/html_dom.h"
#include "runtime/process/shell.h"
#include "web/web_page_automation.h"

using pagetest::PageFixture;
using Mode = ElementLookupMode;
using Coll = CollectionLookupMode;

namespace {

// The tests count on the order and the names in this markup. The links are ordinals 1 to 4 and the
// forms 1 to 6. The name second belongs to a link and to a later form, and the src of the image
// input also sits on an earlier submit input. Adding, moving or renaming an element shifts the
// ordinals, the counts and the submitted queries that the cases below spell out.
const char kPage[] =
    "<html><head><title>Ops</title></head><body>\n"
    "<a id=first href=\"/go/one\">First Link</a>\n"
    "<a name=second href=\"/go/two\">Second LINK text</a>\n"
    "<a href=\"/go/three?x=1\">Exact</a>\n"
    "<a href=\"/go/exact-text\">Exact Text</a>\n"
    "<div id=box>some <b>bold</b> text</div>\n"
    "<span id=plain>plain</span>\n"
    "<form name=Login id=loginForm action=\"/go/login\">\n"
    " <input type=text name=user value=\"guest\">\n"
    " <input type=password name=pass>\n"
    " <input type=checkbox name=keep value=yes checked>\n"
    " <input type=checkbox name=drop value=no>\n"
    " <input type=SUBMIT value=\"Sign in now\">\n"
    "</form>\n"
    "<form name=second id=f2 action=\"/go/f2\"><input type=button value=Plain><input type=Reset value=Clear></form>\n"
    "<form name=third action=\"/go/f3\"><input type=submit name=go value=Third></form>\n"
    "<form name=fourth action=\"/go/f4a\"><input type=submit src=\"/img/go.gif\" value=NotImage></form>\n"
    "<form name=fifth action=\"/go/f4\"><input type=image name=pic src=\"/img/go.gif\"></form>\n"
    "<form name=posted method=post action=\"/go/posted\"><input type=text name=q value=1></form>\n"
    "<textarea id=notes name=notes>old notes</textarea>\n"
    "<input id=secret type=password value=s>\n"
    "<p id=handled onclick=\"go()\">has a handler</p>\n"
    "</body></html>";

// ---- links ----

struct ClickCase {
  // Read according to the mode: an id, a name, a text, a part of an address, or an ordinal written
  // in decimal digits, such as "2" for the second link.
  const char* identifier;
  // Kept as a plain int and cast at the call, so that the table can also hold values that are no
  // lookup mode, such as 7 and 9.
  int mode;
  // In the text and address modes this asks for the whole value with its letter case; without it,
  // a part in any letter case is enough.
  bool exact;
  // The expected return value. It can be true with no request to wait for, as when a reset button
  // is clicked.
  bool clicked;
  const char* request;  // what the click makes the view fetch; empty: nothing to wait for
};

// Adds nothing to the fixture but gives these tests a suite name of their own. SetUp skips them
// when the view is not the built-in one.
class PageOps : public PageFixture {};

// The ordinal cases fix the range: the page has four links, so "1" to "4" are valid and "0" and
// "5" find nothing. "Exact" and "Exact Text" are neighbours on purpose: a comparison by prefix
// would pick the third link for both.
TEST_F(PageOps, ClickLinkFindsByEveryMode) {
  const ClickCase cases[] = {
      {"second link", 3, false, true, "/go/two"},          // contains, any letter case
      {"link", 3, false, true, "/go/one"},                 // the first that contains it
      {"Exact Text", 3, true, true, "/go/exact-text"},     // whole text only: not "Exact"
      {"exact text", 3, true, false, ""},                  // letter case counts when exact
      {"Exact", 3, true, true, "/go/three?x=1"},
      {"2", 2, false, true, "/go/two"},
      {"4", 2, false, true, "/go/exact-text"},
      {"0", 2, false, false, ""},
      {"5", 2, false, false, ""},
      {"three?x", 4, false, true, "/go/three?x=1"},        // by the link's address
      {"/GO/ONE", 4, false, true, "/go/one"},
      {"/GO/ONE", 4, true, false, ""},
      {"first", 0, false, true, "/go/one"},                // by id
      {"second", 1, false, true, "/go/two"},               // by name: the first of that name
      {"nowhere", 0, false, false, ""},
      {"first", 7, false, false, ""},                      // no such mode
  };
  for (const ClickCase& c : cases) {
    SCOPED_TRACE(std::string(c.identifier) + " mode " + std::to_string(c.mode));
    // The page is loaded afresh for each case, because a followed link leaves it. Show uses a new
    // path each time and attaches again, so the lookup runs on the new document and not on the one
    // just left.
    ASSERT_TRUE(Show(kPage));
    EXPECT_EQ(automation_.ClickLink(c.identifier, Mode(c.mode), c.exact), c.clicked);
    // The click only starts the navigation; the request reaches the server while Requested pumps
    // messages, for up to ten seconds. An empty request string marks a case that has nothing to
    // wait for.
    if (*c.request) EXPECT_TRUE(Requested(c.request)) << testing::PrintToString(Targets());
  }
}

// Lookups by id and by name do not look at the kind of element, so ClickLink accepts a div and
// ClickButton a span. Only lookups that search among links or buttons, such as those by ordinal,
// filter by kind.
TEST_F(PageOps, ClickLinkByIdClicksAnyElement) {
  ASSERT_TRUE(Show(kPage));
  EXPECT_TRUE(automation_.ClickLink("box", Mode::ById));  // a div: clicked, nothing followed
  EXPECT_TRUE(automation_.ClickButton("plain", Mode::ById));
  EXPECT_FALSE(builtIn_->IsLoading());
  // A check box clicked by name toggles, as a person's click would.
  EXPECT_TRUE(automation_.ClickButton("keep", Mode::ByName));
  // Positions in a group start at 1. The page has keep checked and drop unchecked, so one click on
  // each must leave them the other way round.
  EXPECT_FALSE(automation_.GetCheckBoxGroup("keep").IsChecked(1));
  EXPECT_TRUE(automation_.ClickLink("drop", Mode::ByName));
  EXPECT_TRUE(automation_.GetCheckBoxGroup("drop").IsChecked(1));
}

TEST_F(PageOps, ScriptAndFragmentLinksAreNotFollowed) {
  // The three links differ only in their address: a script, a fragment and a real page. The last
  // one wraps a b element, so that a click can land on a child of the link instead of on the link.
  ASSERT_TRUE(Show("<a id=js href=\"javascript:go()\">js</a><a id=frag href=\"#top\">top</a>"
                   "<a id=real href=\"/go/real\"><b id=inside>real</b></a>"));
  EXPECT_TRUE(automation_.ClickLink("js", Mode::ById));
  EXPECT_TRUE(automation_.ClickLink("frag", Mode::ById));
  EXPECT_FALSE(builtIn_->IsLoading());  // a navigation starts at once, so none was started
  EXPECT_TRUE(automation_.ClickLink("inside", Mode::ById));  // a click inside a link follows it
  // Also backs the check above: a link that is followed makes IsLoading true as soon as the click
  // returns, so false there does mean that nothing was started.
  EXPECT_TRUE(builtIn_->IsLoading());
  EXPECT_TRUE(Requested("/go/real"));
}

TEST_F(PageOps, PageNoLongerShownCannotBeSubmitted) {
  ASSERT_TRUE(Show(kPage));
  // The copy has to be made before the second Show, which attaches automation_ to the new page.
  // The copy goes on holding the old document.
  WebPageAutomation onOldPage = automation_;
  ASSERT_TRUE(Show("<p>another page</p>"));
  // The form is still found in the old document, so the failure on the next line comes from the
  // submission and not from the lookup.
  ASSERT_FALSE(IsEmptyObject(onOldPage.GetForm("Login", Coll::ByName)));
  EXPECT_FALSE(onOldPage.SubmitForm("Login", Coll::ByName));
  EXPECT_TRUE(onOldPage.ClickLink("first", Mode::ById));  // the click itself still happens
  EXPECT_FALSE(builtIn_->IsLoading());
}

// Ordinals run over the whole page and across forms: Sign in now is 1, Plain 2, Clear 3 and Third
// 4. The clicked submit button adds its own name and value to the query if it has a name, hence
// go=Third, while the unnamed Sign in now adds nothing.
TEST_F(PageOps, ClickButtonCountsOnlyButtonInputs) {
  const ClickCase cases[] = {
      // The text, password and check box inputs before it are skipped.
      {"1", 2, false, true, "/go/login?user=guest&pass=&keep=yes"},
      // 2 is "Plain" (button), 3 "Clear" (Reset, upper case in the page), 4 the third form's.
      {"4", 2, false, true, "/go/f3?go=Third"},
      {"3", 2, false, true, ""},
      {"0", 2, false, false, ""},
      {"7", 2, false, false, ""},
      {"sign IN", 3, false, true, "/go/login?user=guest&pass=&keep=yes"},
      {"Sign in", 3, true, false, ""},
      {"Clear", 3, true, true, ""},
      {"guest", 3, false, false, ""},  // a text input's value is never a button's
      // By address only image inputs count: the submit input with the same src is passed over.
      {"go.gif", 4, false, true, "/go/f4?pic.x=0&pic.y=0"},
      {"user", 1, false, true, ""},  // by name: any element
      {"Third", 9, false, false, ""},
  };
  for (const ClickCase& c : cases) {
    SCOPED_TRACE(std::string(c.identifier) + " mode " + std::to_string(c.mode));
    ASSERT_TRUE(Show(kPage));
    // The cast lets the last case pass 9, which is no mode and must give false without a click.
    EXPECT_EQ(automation_.ClickButton(c.identifier, Mode(c.mode), c.exact), c.clicked);
    if (*c.request) EXPECT_TRUE(Requested(c.request)) << testing::PrintToString(Targets());
  }
  // Runs after the loop, over what the server has recorded. The submit input of the fourth form
  // has no name, so clicking it would send an empty query, "/go/f4a?". It stands before the image
  // input with the same src, so an address lookup that ignored the input type would hit it first.
  for (const std::string& target : Targets()) EXPECT_NE(target, "/go/f4a?") << "a non-image input was clicked";
}

// ---- values and forms ----

TEST_F(PageOps, ElementValuesAreReadAndSetAndSubmitted) {
  // One page serves the whole test, since nothing leaves it before the submission at the end. The
  // reads must come before the writes, as they expect the values from the markup.
  ASSERT_TRUE(Show(kPage));
  EXPECT_EQ(automation_.GetElementValue("user", Mode::ByName), "guest");
  EXPECT_EQ(automation_.GetElementValue("notes", Mode::ById), "old notes");
  EXPECT_EQ(automation_.GetElementValue("notes", Mode::ByText), "old notes");  // as by id
  EXPECT_EQ(automation_.GetElementValue("missing", Mode::ById), "");
  EXPECT_FALSE(automation_.SetElementValue("missing", Mode::ByName, "x"));

  EXPECT_TRUE(automation_.SetElementValue("user", Mode::ByName, "\xC2\xFE\xBB\xAD fan"));  // 漫画 fan
  // The angle brackets must come back from the read below as they are: a field's value is plain
  // text and is not parsed as markup.
  EXPECT_TRUE(automation_.SetElementValue("notes", Mode::ById, "new <notes>"));
  EXPECT_EQ(automation_.GetElementValue("user", Mode::ByName), "\xC2\xFE\xBB\xAD fan");
  EXPECT_EQ(automation_.GetElementValue("notes", Mode::ById), "new <notes>");
  EXPECT_TRUE(automation_.SubmitForm("Login", Coll::ByName));
  // Each GBK byte is escaped by itself and the space becomes a plus, so C2 FE BB AD and " fan"
  // give %C2%FE%BB%AD+fan. The empty password is sent with no value, the unchecked drop is left
  // out, and notes stays away because it lies outside the form.
  EXPECT_TRUE(Requested("/go/login?user=%C2%FE%BB%AD+fan&pass=&keep=yes"));
}

// Unlike the text lookup for links, form names and ids must match in letter case too: "login" and
// "F2" find nothing. Ordinals run from 1 to 6, so "0" and "7" lie just outside.
TEST_F(PageOps, FormLookupsCompareExactly) {
  ASSERT_TRUE(Show(kPage));
  struct Case {
    const char* identifier;
    // 0 looks up by name, 1 by id and 2 by ordinal; 3 is no mode and must find nothing, even for a
    // name that exists.
    int mode;
    const char* name;  // of the form found; empty: none
  } cases[] = {
      {"Login", 0, "Login"}, {"login", 0, ""},  {"f2", 1, "second"}, {"F2", 1, ""},
      {"2", 2, "second"},    {"6", 2, "posted"}, {"7", 2, ""},       {"0", 2, ""},
      {"Login", 3, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.identifier) + " mode " + std::to_string(c.mode));
    AutomationObject form = automation_.GetForm(c.identifier, Coll(c.mode));
    // An empty expected name means that no form may be found. Reading the name of an empty object
    // gives "", so the next check holds in both kinds of case.
    EXPECT_EQ(IsEmptyObject(form), !*c.name);
    EXPECT_EQ(GetTextMember(form, "name"), c.name);
    // SubmitForm does its own lookup with the same arguments, so it has to fail wherever GetForm
    // found nothing.
    if (!*c.name) EXPECT_FALSE(automation_.SubmitForm(c.identifier, Coll(c.mode)));
  }
  EXPECT_TRUE(automation_.SubmitForm("3", Coll::ByOrdinal));
  EXPECT_TRUE(Requested("/go/f3?"));  // a submission sends no submit button it did not click
}

TEST_F(PageOps, PostedFormSendsItsFieldsAsTheBody) {
  ASSERT_TRUE(Show(kPage));
  // The ampersand is there to test the encoding: sent bare, it would end the field q and start
  // another one.
  ASSERT_TRUE(automation_.SetElementValue("q", Mode::ByName, "a b&c"));
  EXPECT_TRUE(automation_.SubmitForm("posted", Coll::ByName));
  // The target has no question mark, unlike that of a form sent with GET, because the fields
  // travel in the body.
  ASSERT_TRUE(Requested("/go/posted"));
  for (const HttpTestRequest& r : server_.Requests()) {
    // The server's list also holds the request for the page itself, so other targets are passed
    // over.
    if (r.target != "/go/posted") continue;
    EXPECT_EQ(r.method, "POST");
    // "a b&c" has its space turned into a plus and its ampersand into %26, which keeps it one
    // value.
    EXPECT_EQ(r.body, "q=a+b%26c");
    EXPECT_EQ(r.Header("content-type"), "application/x-www-form-urlencoded");
  }
  // The answer is the page the view shows next.
  ASSERT_TRUE(viewtest::PumpUntil([&] { return loads_ >= 2 && !builtIn_->IsLoading(); }));
  // Attaching again is needed because automation_ still holds the document with the form. It has
  // to come after the second load, the first being the one Show waited for.
  EXPECT_EQ(automation_.Attach(std::nullopt, view_->Window()), true);
  // Position 0 means the page's text starts with the word that the POST route answers.
  EXPECT_EQ(automation_.GetPageText("innerText").find("posted"), 0u);
}

// ---- element text, markup and visibility ----

TEST_F(PageOps, ElementTextAndMarkup) {
  ASSERT_TRUE(Show(kPage));
  AutomationObject box = automation_.GetElement("box", Mode::ById);
  ASSERT_FALSE(IsEmptyObject(box));
  // Markup is written out from the tree and not copied from the source, so the tag names come back
  // in upper case.
  EXPECT_EQ(automation_.GetInnerHtml(box), "some <B>bold</B> text");
  EXPECT_EQ(automation_.GetInnerText(box), "some bold text");
  EXPECT_EQ(automation_.GetOuterHtml(box), "<DIV id=box>some <B>bold</B> text</DIV>");
  EXPECT_EQ(automation_.GetOuterText(box), "some bold text");

  EXPECT_TRUE(automation_.SetInnerText(box, "<b>"));
  EXPECT_EQ(automation_.GetInnerHtml(box), "&lt;b&gt;");
  EXPECT_TRUE(automation_.SetInnerHtml(box, "<i>x</i>"));
  EXPECT_EQ(automation_.GetOuterHtml(box), "<DIV id=box><I>x</I></DIV>");

  // Replacing an element's markup puts the new elements in its place.
  AutomationObject plain = automation_.GetElement("plain", Mode::ById);
  // One element is replaced by two. The variable plain then refers to an element that is no longer
  // in the page, which the Focus call at the end makes use of.
  EXPECT_TRUE(automation_.SetOuterHtml(plain, "<p id=para>P</p><hr>"));
  EXPECT_TRUE(IsEmptyObject(automation_.GetElement("plain", Mode::ById)));
  Text body = automation_.GetInnerHtml(GetObjectMember(automation_.document, "body"));
  // Checks the place as well as the content: the new elements must stand between the end of the
  // box and the first form, with the line breaks of the page around them untouched.
  EXPECT_NE(body.find("</DIV>\n<P id=para>P</P><HR>\n<FORM"), Text::npos) << body;
  // The div itself disappears and its place is taken by a piece of text, so the id box finds
  // nothing afterwards.
  EXPECT_TRUE(automation_.SetOuterText(box, "only <text>"));
  body = automation_.GetInnerHtml(GetObjectMember(automation_.document, "body"));
  EXPECT_NE(body.find("only &lt;text&gt;\n<P id=para>"), Text::npos) << body;
  EXPECT_TRUE(IsEmptyObject(automation_.GetElement("box", Mode::ById)));

  // An element without a parent has no place to be replaced in.
  AutomationObject root = GetObjectMember(automation_.document, "documentElement");
  EXPECT_FALSE(automation_.SetOuterHtml(root, "<p>x</p>"));
  automation_.Focus(plain);  // a detached element: nothing happens
}

TEST_F(PageOps, ShowElementSwitchesInputTypeOrDisplay) {
  ASSERT_TRUE(Show(kPage));
  AutomationObject secret = automation_.GetElement("secret", Mode::ById);
  // An input is hidden by changing its type, and the earlier type is not remembered. That is why
  // showing it again gives text and not password; the value s survives both changes.
  EXPECT_TRUE(automation_.ShowElement(secret, false));
  EXPECT_EQ(automation_.GetOuterHtml(secret), "<INPUT id=secret type=hidden value=s>");
  EXPECT_TRUE(automation_.ShowElement(secret, true));  // a password input comes back as text
  EXPECT_EQ(automation_.GetOuterHtml(secret), "<INPUT id=secret type=text value=s>");

  AutomationObject box = automation_.GetElement("box", Mode::ById);
  // Elements other than inputs are switched through the display style. Showing sets it to block
  // instead of removing it.
  EXPECT_TRUE(automation_.ShowElement(box, false));
  EXPECT_EQ(GetTextMember(GetObjectMember(box, "style"), "display"), "none");
  EXPECT_NE(automation_.GetOuterHtml(box).find("<DIV id=box style=\"DISPLAY: none\">"), Text::npos);
  EXPECT_TRUE(automation_.ShowElement(box, true));
  // The member names are spelt in other letter cases than above on purpose: the built-in document
  // finds members whatever their case.
  EXPECT_EQ(GetTextMember(GetObjectMember(box, "STYLE"), "Display"), "block");
}

// ---- document and window ----

TEST_F(PageOps, DocumentReadsAndLookups) {
  ASSERT_TRUE(Show(kPage));
  EXPECT_EQ(automation_.GetDocumentText("title", ""), "Ops");
  EXPECT_EQ(GetNumberMember(automation_.GetElementsByTagName("a"), "length"), 4);
  // Five inputs in Login, two in the second form, one in each of the other four, and the password
  // input outside them: 5 + 2 + 4 + 1 = 12. The tag name is matched whatever its letter case.
  EXPECT_EQ(GetNumberMember(automation_.GetElementsByTagName("INPUT"), "length"), 12);
  // A form further down has the same name, so the result A shows that the first element in the
  // page wins.
  EXPECT_EQ(GetTextMember(automation_.GetElement("second", Mode::ByName), "tagName"), "A");
  // No frames here, and no selection or layout in the built-in view.
  EXPECT_EQ(automation_.GetFrameCount(), 0);
  EXPECT_TRUE(IsEmptyObject(automation_.GetFrame("x", Coll::ByName)));
  EXPECT_TRUE(IsEmptyObject(automation_.GetFrame("1", Coll::ByOrdinal)));
  EXPECT_TRUE(IsEmptyObject(automation_.GetFrameElement("x", Coll::ById)));
  EXPECT_EQ(automation_.GetSelection(), "");
  EXPECT_EQ(automation_.GetSelection(true), "");
  automation_.PasteHtml("<b>x</b>");
  EXPECT_TRUE(IsEmptyObject(automation_.ElementFromPoint(5, 5)));
}

TEST_F(PageOps, FramesAreFoundByNameIgnoringCaseAndByPosition) {
  // The second frame lies inside a div, so the count of 2 and the ordinal "2" show that nested
  // frames are included.
  ASSERT_TRUE(Show("<p>frames</p><iframe name=Top id=t1 src=\"/go/a\"></iframe><div><iframe name=side></iframe></div>"));
  EXPECT_EQ(automation_.GetFrameCount(), 2);
  struct Case {
    const char* identifier;
    // Same numbering as for forms: 0 by name, 1 by id, 2 by ordinal. The name may differ in letter
    // case but must be complete, so "to" does not find Top.
    int mode;
    const char* name;  // of the frame found; empty: none
  } cases[] = {
      {"top", 0, "Top"}, {"TOP", 0, "Top"}, {"Side", 0, "side"}, {"to", 0, ""},
      {"1", 2, "Top"},   {"2", 2, "side"},  {"3", 2, ""},        {"0", 2, ""},
      {"t1", 1, ""},  // a frame's window has no id
      {"top", 4, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.identifier) + " mode " + std::to_string(c.mode));
    AutomationObject frame = automation_.GetFrame(c.identifier, Coll(c.mode));
    EXPECT_EQ(IsEmptyObject(frame), !*c.name);
    EXPECT_EQ(GetTextMember(frame, "name"), c.name);
    // The element lookup follows the window lookup, case for case. So even "t1" finds no element
    // by id, although the iframe carries that id in the markup.
    AutomationObject element = automation_.GetFrameElement(c.identifier, Coll(c.mode));
    EXPECT_EQ(GetTextMember(element, "tagName"), *c.name ? "IFRAME" : "");
    EXPECT_EQ(GetTextMember(element, "name"), c.name);
  }
  // Frames are not loaded here: a frame has no document and runs no script.
  AutomationObject top = automation_.GetFrame("top", Coll::ByName);
  EXPECT_TRUE(IsEmptyObject(GetObjectMember(top, "document")));
  EXPECT_FALSE(CallMethodSucceeded(top, "execScript", {AutomationArg("x"), AutomationArg("JScript")}));
}

TEST_F(PageOps, WriteDocumentReplacesThePage) {
  ASSERT_TRUE(Show(kPage));
  // Fetched before the page is replaced, since the id cannot be looked up afterwards. The last
  // check reads the old element through this reference.
  AutomationObject oldBox = automation_.GetElement("box", Mode::ById);
  automation_.WriteDocument("<title>New</title><p id=w>written</p>");
  Text markup = automation_.GetPageText("outerHTML");
  EXPECT_NE(markup.find("<TITLE>New</TITLE>"), Text::npos) << markup;
  // The written text has neither head nor body tags; the parser supplies them and puts the title
  // in one and the paragraph in the other.
  EXPECT_NE(markup.find("<BODY><P id=w>written</P></BODY>"), Text::npos) << markup;
  EXPECT_EQ(markup.find("box"), Text::npos) << markup;
  EXPECT_TRUE(IsEmptyObject(automation_.GetElement("box", Mode::ById)));
  EXPECT_EQ(automation_.GetDocumentText("title", ""), "New");
  EXPECT_EQ(automation_.GetOuterHtml(oldBox), "<DIV id=box>some <B>bold</B> text</DIV>");  // still readable
}

TEST_F(PageOps, NavigateGoesThroughThePageWindow) {
  ASSERT_TRUE(Show(kPage));
  automation_.Navigate("go/relative?a=1");  // resolved against the page
  EXPECT_TRUE(Requested("/go/relative?a=1"));
  // Requested returns as soon as the server has the request, which can be before the view has
  // taken the answer. The address is compared after the load has ended.
  ASSERT_TRUE(viewtest::PumpUntil([&] { return !builtIn_->IsLoading(); }));
  EXPECT_EQ(view_->Address(), server_.Url("/go/relative?a=1"));
}

TEST_F(PageOps, ScriptOperationsReportFailureInTheBuiltInView) {
  ASSERT_TRUE(Show(kPage));
  // Called without a language here and with one on the next line; the result has to be a plain
  // failure in both cases.
  EXPECT_FALSE(automation_.RunScript("x = 1"));
  EXPECT_FALSE(automation_.RunScript("x = 1;", "JScript"));
  EXPECT_FALSE(automation_.SuppressScriptDialogs());
  // An event with a handler would run a script: firing it fails. One without has nothing to run.
  EXPECT_FALSE(automation_.FireEvent(automation_.GetElement("handled", Mode::ById), "onclick"));
  EXPECT_TRUE(automation_.FireEvent(automation_.GetElement("box", Mode::ById), "onclick"));
  // A script address is not followed.
  automation_.Navigate("javascript:alert(1)");
  EXPECT_FALSE(builtIn_->IsLoading());
}

TEST_F(PageOps, PopupShowsItsBodyInsideItsBorderAndHides) {
  ASSERT_TRUE(Show(kPage));
  // The position is in screen coordinates, and the size of 200 by 60 includes the border, as the
  // window rectangle below shows. The colours are COLORREF values, with red in the lowest byte.
  AutomationObject popup = automation_.ShowPopup(100, 120, 200, 60, "<b>hi</b> there", RGB(255, 0, 0), 3,
                                                 RGB(0, 255, 0));
  ASSERT_FALSE(IsEmptyObject(popup));
  AutomationObject body = GetObjectMember(GetObjectMember(popup, "document"), "body");
  EXPECT_EQ(GetTextMember(body, "innerHTML"), "<B>hi</B> there");
  AutomationObject style = GetObjectMember(body, "style");
  // The COLORREF for red is 0x0000FF; the style gets it in the order red, green, blue, as FF0000.
  EXPECT_EQ(GetTextMember(style, "backgroundColor"), "FF0000");
  EXPECT_EQ(GetTextMember(style, "border"), "solid 00FF00 3px");

  // Searches the top-level windows by class, so it relies on no other popup of this class being
  // open.
  HWND window = FindWindowExA(nullptr, nullptr, "FablewickHtmlPopup", nullptr);
  ASSERT_NE(window, nullptr);
  RECT rect = {};
  GetWindowRect(window, &rect);
  EXPECT_EQ(rect.left, 100);
  EXPECT_EQ(rect.top, 120);
  EXPECT_EQ(rect.right - rect.left, 200);
  EXPECT_EQ(rect.bottom - rect.top, 60);
  EXPECT_TRUE(IsWindowVisible(window));
  EXPECT_TRUE(GetNumberMember(popup, "isOpen") != 0);
  // Painting needs messages to be handled, so the test pumps until the background appears. The
  // point lies near the lower right corner but inside the border, away from the text at the upper
  // left.
  EXPECT_TRUE(testgui::PumpUntil([&] { return testgui::ClientPixel(window, 190, 50) == RGB(255, 0, 0); }));
  EXPECT_EQ(testgui::ClientPixel(window, 0, 0), RGB(0, 255, 0));
  // With a border of 3 pixels, columns 0 to 2 are green and column 3 is the first with the
  // background. Row 30 is in the middle, clear of the top and bottom borders.
  EXPECT_EQ(testgui::ClientPixel(window, 2, 30), RGB(0, 255, 0));
  EXPECT_EQ(testgui::ClientPixel(window, 3, 30), RGB(255, 0, 0));
  testgui::SaveWindowPng(window, testenv::ScreenshotDir() + "/page_ops_popup.png");  // for people to look at

  // Hiding keeps the window and its object, which can still be asked whether it is open; the
  // window goes when the object is released below.
  automation_.HidePopup(popup);
  EXPECT_FALSE(IsWindowVisible(window));
  EXPECT_FALSE(GetNumberMember(popup, "isOpen") != 0);
  popup.Release();  // the last reference: the popup goes
  EXPECT_FALSE(IsWindow(window));

  // The defaults: white inside a one-pixel silver border.
  AutomationObject plain = automation_.ShowPopup(10, 10, 50, 30, "x");
  // The first popup's window is already destroyed, so the search by class can only meet the new
  // one.
  HWND plainWindow = FindWindowExA(nullptr, nullptr, "FablewickHtmlPopup", nullptr);
  ASSERT_NE(plainWindow, nullptr);
  EXPECT_TRUE(testgui::PumpUntil([&] { return testgui::ClientPixel(plainWindow, 45, 25) == RGB(255, 255, 255); }));
  // A border of one pixel covers column 0 alone, so column 1 must already be white.
  EXPECT_EQ(testgui::ClientPixel(plainWindow, 0, 15), RGB(192, 192, 192));
  EXPECT_EQ(testgui::ClientPixel(plainWindow, 1, 15), RGB(255, 255, 255));

  // Nothing is laid out, so a popup cannot be placed against an element: it is not shown.
  AutomationObject anchored =
      automation_.ShowPopup(1, 2, 30, 40, "y", std::nullopt, std::nullopt, std::nullopt,
                            automation_.GetElement("box", Mode::ById));
  // The popup object is still handed back, with its isOpen false, so a caller cannot take a
  // non-empty result as proof that something is on the screen.
  ASSERT_FALSE(IsEmptyObject(anchored));
  EXPECT_FALSE(GetNumberMember(anchored, "isOpen") != 0);
}

// ---- nothing attached ----

TEST(PageOpsDetached, EveryOperationIsSafeWithoutADocument) {
  // Never attached, so each call below meets an empty document. The expected answers are the
  // neutral ones: false, 0, an empty text or an empty object.
  WebPageAutomation automation;
  AutomationObject none;
  // Runs over the values the two kinds of lookup use and past the end of the shorter one, so
  // unknown modes are covered as well.
  for (int mode = 0; mode <= 5; ++mode) {
    EXPECT_FALSE(automation.ClickLink("1", Mode(mode)));
    EXPECT_FALSE(automation.ClickButton("1", Mode(mode), true));
    EXPECT_FALSE(automation.SetElementValue("a", Mode(mode), "v"));
    EXPECT_EQ(automation.GetElementValue("a", Mode(mode)), "");
    EXPECT_TRUE(IsEmptyObject(automation.GetElement("a", Mode(mode))));
    EXPECT_TRUE(IsEmptyObject(automation.GetFrame("1", Coll(mode))));
    EXPECT_TRUE(IsEmptyObject(automation.GetFrameElement("1", Coll(mode))));
    EXPECT_TRUE(IsEmptyObject(automation.GetForm("1", Coll(mode))));
    EXPECT_FALSE(automation.SubmitForm("1", Coll(mode)));
    SelectBox select = automation.GetSelectBox("1", Coll(mode));
    EXPECT_TRUE(IsEmptyObject(select.element));
    EXPECT_EQ(select.OptionCount(), 0);
  }
  EXPECT_FALSE(automation.SuppressScriptDialogs());
  EXPECT_FALSE(automation.RunScript("x"));
  EXPECT_EQ(automation.GetSelection(true), "");
  automation.PasteHtml("x");
  EXPECT_EQ(automation.GetCheckBoxGroup("a").Count(), 0);
  EXPECT_FALSE(automation.GetRadioGroup("a").IsChecked(1));
  EXPECT_TRUE(IsEmptyObject(automation.ElementFromPoint(0, 0)));
  EXPECT_EQ(automation.GetInnerHtml(none), "");
  EXPECT_EQ(automation.GetInnerText(none), "");
  EXPECT_EQ(automation.GetOuterHtml(none), "");
  EXPECT_EQ(automation.GetOuterText(none), "");
  EXPECT_EQ(automation.GetFrameCount(), 0);
  // Neither this call nor the next returns anything to check; what counts is that they come back
  // without a document to work on.
  automation.Navigate("http://127.0.0.1:1/");
  automation.WriteDocument("<p>x</p>");
  EXPECT_FALSE(automation.FireEvent(none, "onclick"));
  EXPECT_FALSE(automation.SetInnerHtml(none, "x"));
  EXPECT_FALSE(automation.SetInnerText(none, "x"));
  EXPECT_FALSE(automation.SetOuterHtml(none, "x"));
  EXPECT_FALSE(automation.SetOuterText(none, "x"));
  automation.Focus(none);
  EXPECT_FALSE(automation.ShowElement(none, true));
  EXPECT_FALSE(automation.ShowElement(none, false));
  EXPECT_EQ(automation.GetDocumentText("title", ""), "");
  // The colours, the border width and the anchor are all given, so that the handling of the
  // optional arguments is reached without a document too.
  EXPECT_TRUE(IsEmptyObject(automation.ShowPopup(0, 0, 1, 1, "x", 0x123456, 3, 0x654321, none)));
  automation.HidePopup(none);
  EXPECT_TRUE(IsEmptyObject(automation.GetElementsByTagName("a")));
}

// ---- popups through a stand-in browser ----

TEST(PageOpsPopup, ShowPopupStylesTheBodyAndShowsIt) {
  // These tests do not use the page fixture, whose SetUp does this for the others.
  OleInitialize(nullptr);
  // document -> parentWindow -> createPopup() -> popup -> document -> body -> style
  auto* document = new FakeObject();
  auto* window = new FakeObject();
  auto* popup = new FakeObject();
  auto* popupDocument = new FakeObject();
  auto* body = new FakeObject();
  auto* style = new FakeObject();
  // The members are set up with empty values so that the object knows their names. What ShowPopup
  // writes is read from the recorded calls, not from these values.
  style->SetText(L"backgroundColor", L"");
  style->SetText(L"border", L"");
  body->SetObject(L"style", style);
  body->SetText(L"innerHTML", L"");
  popupDocument->SetObject(L"body", body);
  popup->SetObject(L"document", popupDocument);
  popup->SetText(L"show", L"");
  popup->SetText(L"hide", L"");
  // Stored like a property, but invoked by ShowPopup as a method: the call hands back the popup
  // object.
  window->SetObject(L"createPopup", popup);
  document->SetObject(L"parentWindow", window);

  WebPageAutomation automation;
  ASSERT_TRUE(automation.Attach(AutomationObject(document)));
  auto lastPut = [](FakeObject* o, const wchar_t* name) {
    std::string out;
    for (const FakeObject::Call& c : o->calls())
      if (c.name == name && c.namedPut && !c.args.empty() && c.args[0].vt == VT_BSTR) {
        out.clear();
        for (const wchar_t* p = c.args[0].bstrVal; *p; ++p) out += char(*p);
      }
    return out;
  };
  // Gives the arguments of the last show call as numbers: integers as they are, -99 for an object
  // and -1 for anything else. An argument of the wrong type therefore shows up in the comparison.
  auto showArgs = [&]() {
    std::vector<long> out;
    for (const FakeObject::Call& c : popup->calls())
      if (c.name == L"show") {
        out.clear();
        for (const VARIANT& v : c.args) out.push_back(v.vt == VT_I4 ? v.lVal : v.vt == VT_DISPATCH ? -99 : -1);
      }
    return out;
  };

  // Only the first five given: the defaults.
  AutomationObject shown = automation.ShowPopup(10, 20, 300, 40, "<b>hi</b>");
  // The caller gets the very object that createPopup returned, which is what HidePopup needs
  // later.
  EXPECT_EQ(shown.Get(), static_cast<IDispatch*>(popup));
  EXPECT_EQ(lastPut(style, L"backgroundcolor"), "FFFFFF");
  EXPECT_EQ(lastPut(style, L"border"), "solid C0C0C0 1px");
  EXPECT_EQ(lastPut(body, L"innerhtml"), "<b>hi</b>");
  EXPECT_EQ(showArgs(), (std::vector<long>{10, 20, 300, 40}));

  // Everything given: the colours as red, green and blue, and the anchor as a fifth argument.
  AutomationObject anchor(body);
  // The bytes run from red at the low end to blue: 0x0000FF becomes FF0000 and 0x030201 becomes
  // 010203. Three different bytes make any swapped order visible.
  automation.ShowPopup(1, 2, 3, 4, "x", 0x0000FF, 3, 0x030201, anchor);
  EXPECT_EQ(lastPut(style, L"backgroundcolor"), "FF0000");
  EXPECT_EQ(lastPut(style, L"border"), "solid 010203 3px");
  EXPECT_EQ(showArgs(), (std::vector<long>{1, 2, 3, 4, -99}));

  automation.HidePopup(shown);
  bool hidden = false;
  // The call log also holds the earlier show calls, so the whole list is searched for a hide.
  for (const FakeObject::Call& c : popup->calls()) hidden = hidden || c.name == L"hide";
  EXPECT_TRUE(hidden);
  // Released last, because the checks above read the call logs through these plain pointers.
  for (FakeObject* o : {window, popup, popupDocument, body, style}) o->Release();
}

// ---- selection, point and scripts through a stand-in browser ----

// Each call an object received: how it was invoked, the member (as the stand-in keeps it, in
// lower case) and its arguments, e.g. "call execscript(\"x\", \"VBScript\")".
std::vector<std::string> CallsOf(const FakeObject* object) {
  std::vector<std::string> out;
  for (const FakeObject::Call& c : object->calls()) {
    // A put is tested first and a method next, so a call flagged as both method and property read
    // is listed as "call"; "get" is left for reads without the method flag.
    std::string line = (c.flags & DISPATCH_PROPERTYPUT) ? "put " : (c.flags & DISPATCH_METHOD) ? "call " : "get ";
    for (wchar_t ch : c.name) line += char(ch);
    line += "(";
    for (size_t i = 0; i < c.args.size(); ++i) {
      const VARIANT& v = c.args[i];
      if (i) line += ", ";
      if (v.vt == VT_BSTR) {
        line += '"';
        // A null BSTR is a valid empty string in Automation, hence the test of p before it is
        // followed.
        for (const wchar_t* p = v.bstrVal; p && *p; ++p) line += char(*p);
        line += '"';
      } else if (v.vt == VT_I4) {
        line += std::to_string(v.lVal);
      } else {
        line += "vt" + std::to_string(v.vt);  // anything else shows its type
      }
    }
    out.push_back(line + ")");
  }
  return out;
}

TEST(PageOpsStandIn, SelectionPasteAndPointUseTheMembersNamed) {
  OleInitialize(nullptr);
  // document -> selection -> createRange() -> range; document.elementFromPoint(x, y)
  auto* document = new FakeObject();
  auto* selection = new FakeObject();
  auto* range = new FakeObject();
  auto* element = new FakeObject();
  // The text and the markup differ, so the results show which of the two members GetSelection has
  // read.
  range->SetText(L"htmlText", L"<B>picked</B> words");
  range->SetText(L"Text", L"picked words");
  range->SetText(L"pasteHTML", L"");
  selection->SetObject(L"createRange", range);
  document->SetObject(L"selection", selection);
  document->SetObject(L"elementFromPoint", element);

  WebPageAutomation automation;
  ASSERT_TRUE(automation.Attach(AutomationObject(document)));
  EXPECT_EQ(automation.GetSelection(), "picked words");
  EXPECT_EQ(automation.GetSelection(true), "<B>picked</B> words");
  automation.PasteHtml("<i>new</i>");
  AutomationObject at = automation.ElementFromPoint(37, -4);
  EXPECT_EQ(at.Get(), static_cast<IDispatch*>(element));

  // Two reads and one paste make three calls: each operation asks for a fresh range instead of
  // keeping one.
  EXPECT_EQ(CallsOf(selection), (std::vector<std::string>(3, "call createrange()")));
  EXPECT_EQ(CallsOf(range), (std::vector<std::string>{"get text()", "get htmltext()", "call pastehtml(\"<i>new</i>\")"}));
  const std::vector<std::string> documentCalls = CallsOf(document);
  // back() on an empty vector is undefined, so the test has to stop here if nothing was recorded.
  ASSERT_FALSE(documentCalls.empty());
  EXPECT_EQ(documentCalls.back(), "call elementfrompoint(37, -4)");  // integers, x first
  // Counted instead of comparing the whole list, so other reads of the document, such as those
  // made while attaching, do not matter.
  EXPECT_EQ(std::count(documentCalls.begin(), documentCalls.end(), "get selection()"), 3);
  for (FakeObject* o : {selection, range, element}) o->Release();
}

TEST(PageOpsStandIn, ScriptsRunThroughTheWindowsExecScript) {
  OleInitialize(nullptr);
  auto* document = new FakeObject();
  auto* window = new FakeObject();
  window->SetText(L"execScript", L"");
  document->SetObject(L"parentWindow", window);

  WebPageAutomation automation;
  ASSERT_TRUE(automation.Attach(AutomationObject(document)));
  automation.RunScript("x = 1");
  automation.RunScript("y();", "JScript");
  automation.SuppressScriptDialogs();
  // The whole log is compared, so the order counts and the window may receive nothing else. A
  // script without a stated language runs as VBScript, while the four replacements for the dialog
  // functions go in as JScript, one call each.
  EXPECT_EQ(CallsOf(window), (std::vector<std::string>{
                                 "call execscript(\"x = 1\", \"VBScript\")",
                                 "call execscript(\"y();\", \"JScript\")",
                                 "call execscript(\"function alert(){return;}\", \"JScript\")",
                                 "call execscript(\"function confirm(){return;}\", \"JScript\")",
                                 "call execscript(\"function prompt(){return;}\", \"JScript\")",
                                 "call execscript(\"function showModalDialog(){return;}\", \"JScript\")",
                             }));
  window->Release();
}

// ---- colours ----

TEST(PageOpsColour, ColorToHexGivesRedGreenBlue) {
  struct Case {
    // A COLORREF with red in the lowest byte. For 0xFF102030 the low byte 30 comes first, then 20
    // and 10, giving 302010.
    int colour;
    const char* hex;
  } cases[] = {
      {0, "000000"},        {0x030201, "010203"}, {0xFFFFFF, "FFFFFF"},
      {0xC0C0C0, "C0C0C0"}, {0x0000FF, "FF0000"}, {int(0xFF102030), "302010"},  // the top byte is dropped
  };
  WebPageAutomation automation;
  for (const Case& c : cases) EXPECT_EQ(automation.ColorToHex(c.colour), c.hex) << c.colour;
}

// ---- browser windows ----

TEST(PageOpsWindows, FindAllBrowserWindowsWalksDepthFirstAndAppends) {
  HWND root = FakeBrowserWindows::Plain(viewtest::HostWindow::Shared());
  FakeBrowserWindows::State s;
  HWND outer = FakeBrowserWindows::Create(root, &s);
  // Placed in a plain window inside outer, so the search has to go on below a window that already
  // matched.
  HWND inner = FakeBrowserWindows::Create(FakeBrowserWindows::Plain(outer), &s);
  HWND holder = FakeBrowserWindows::Plain(root);
  // Two levels below root in a branch of its own. Being last in the expected list, it shows that
  // the first branch is finished before the next one begins.
  HWND later = FakeBrowserWindows::Create(FakeBrowserWindows::Plain(holder), &s);
  HWND empty = FakeBrowserWindows::Plain(root);

  WebPageAutomation automation;
  std::vector<HWND> found;
  EXPECT_TRUE(automation.FindAllBrowserWindows(root, found));
  EXPECT_EQ(found, (std::vector<HWND>{outer, inner, later}));  // inside a match too, outer first
  // The same list is passed again: the search adds to it and neither clears it nor removes
  // duplicates, so three entries become six.
  EXPECT_TRUE(automation.FindAllBrowserWindows(root, found));
  EXPECT_EQ(found, (std::vector<HWND>{outer, inner, later, outer, inner, later}));

  std::vector<HWND> none;
  EXPECT_FALSE(automation.FindAllBrowserWindows(empty, none));
  EXPECT_TRUE(none.empty());
  std::vector<HWND> held = {root};
  EXPECT_TRUE(automation.FindAllBrowserWindows(empty, held));  // counts what the list held
  EXPECT_EQ(held.size(), 1u);
  EXPECT_EQ(s.asked, 0);
  DestroyWindow(root);
}

// ---- the shell ----

struct Launch {
  HWND window;
  // Copies, so they can be compared after the call that passed the pointers has returned.
  std::string operation, file, parameters, directory;
  int show;
};
// A global, because the recorder is installed as a plain function pointer and has no argument that
// could carry a list.
std::vector<Launch> g_launches;
// Null strings are noted as "(null)", which keeps them apart from empty ones: the test expects the
// parameters and the directory to be "" and not null.
HINSTANCE RecordLaunch(HWND window, const char* operation, const char* file, const char* parameters,
                       const char* directory, int show) {
  g_launches.push_back({window, operation ? operation : "(null)", file ? file : "(null)",
                        parameters ? parameters : "(null)", directory ? directory : "(null)", show});
  // ShellExecute reports success with a value above 32, so 42 tells the caller that the launch
  // worked.
  return reinterpret_cast<HINSTANCE>(42);
}

TEST(PageOpsShell, OpenInDefaultBrowserHandsOnlyWebAddressesToTheShell) {
  // Has to be in place before the first address is opened; otherwise the call would go to the real
  // shell and start a browser.
  SetShellExecuteFunction(&RecordLaunch);
  g_launches.clear();
  WebPageAutomation automation;
  struct Case {
    const char* address;
    bool opened;
  } cases[] = {
      {"http://127.0.0.1:18407/forum/", true}, {"HTTPS://example.invalid/a?b=1", true},
      {"C:\\Windows\\notepad.exe", false},     {"file:///C:/x.htm", false},
      {"notepad", false},                      {"", false},
      {"http:", false},
  };
  for (const Case& c : cases) {
    g_launches.clear();
    automation.OpenInDefaultBrowser(c.address);
    // An assertion rather than an expectation, because the lines below read the first entry, which
    // must exist. Of the refused addresses, "http:" is the closest: it has the scheme but not the
    // slashes.
    ASSERT_EQ(g_launches.size(), c.opened ? 1u : 0u) << c.address;
    if (!c.opened) continue;
    EXPECT_EQ(g_launches[0].window, nullptr);
    EXPECT_EQ(g_launches[0].operation, "open");
    // The address is handed on unchanged, with the upper-case scheme of the second case kept.
    EXPECT_EQ(g_launches[0].file, c.address);
    EXPECT_EQ(g_launches[0].parameters, "");
    EXPECT_EQ(g_launches[0].directory, "");
    EXPECT_EQ(g_launches[0].show, SW_SHOWNORMAL);
  }
  SetShellExecuteFunction(nullptr);
}

// ---- addresses the page's links go to ----

TEST(PageOpsAddresses, LinksResolveAgainstTheirPage) {
  struct Case {
    const char* base;
    // As written in the page. Surplus "../" steps stop at the root, a lone query replaces the old
    // one, and an empty address gives the base itself. An address with its own scheme is returned
    // untouched.
    const char* address;
    const char* resolved;
  } cases[] = {
      {"http://h:1/a/b.htm", "c.htm", "http://h:1/a/c.htm"},
      {"http://h/a/b.htm", "../c.htm", "http://h/c.htm"},
      {"http://h/a/b.htm", "../../../c.htm", "http://h/c.htm"},
      {"http://h/a/b.htm", "./c/../d.htm", "http://h/a/d.htm"},
      {"http://h/a/b.htm", "/x/y", "http://h/x/y"},
      {"http://h/a/b.htm?q=1", "?z=2", "http://h/a/b.htm?z=2"},
      {"http://h/a/b.htm", "#top", "http://h/a/b.htm#top"},
      {"http://h/a/b.htm", "//o/p", "http://o/p"},
      {"http://h/a/b.htm", "HTTPS://o/p", "HTTPS://o/p"},
      {"http://h", "x", "http://h/x"},
      {"http://h/a/b.htm", "", "http://h/a/b.htm"},
      {"file:///C:/dir/page.htm", "next.htm", "file:///C:/dir/next.htm"},
      {"file:///C:/dir/page.htm", "/other.htm", "file:///C:/other.htm"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(htmldom::ResolveAddress(c.base, c.address), c.resolved) << c.base << " + " << c.address;
}

}  // namespace
