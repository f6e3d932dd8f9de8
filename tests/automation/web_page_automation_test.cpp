// WebPageAutomation: finding the browser window, attaching, page text, copy and destroy.
#include "web/web_page_automation.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "automation/fake_browser.h"
#include "helpers/http_server.h"
#include "htmlview/view_test_util.h"
#include "runtime/htmlview/html_view.h"

using viewtest::HostWindow;
using viewtest::PumpUntil;

namespace {

// A fresh top-level-owned tree of windows for each test, under the shared host.
class WindowTree : public testing::Test {
 protected:
  void SetUp() override {
    OleInitialize(nullptr);
    root_ = FakeBrowserWindows::Plain(HostWindow::Shared());
    ASSERT_NE(root_, nullptr);
  }
  // Destroying root_ takes all its descendant windows with it. Only then does the fixture give up
  // its one reference to each document.
  void TearDown() override {
    DestroyWindow(root_);
    for (FakeObject* d : documents_) d->Release();
  }
  // Builds a document whose page text sits on a separate root element, as in a real HTML document.
  // The document also carries an "OUTERHTML" member of its own, so a read that takes the wrong
  // path returns different text. The fixture owns the returned pointer until TearDown, so callers
  // must not release it. The freed flag goes to the document only, not to its element.
  FakeObject* NewDocument(const wchar_t* outer = L"<HTML></HTML>", bool* freed = nullptr) {
    auto* document = new FakeObject(freed);
    auto* element = new FakeObject();
    element->SetText(L"outerHTML", outer);
    element->SetText(L"innerText", L"inner text");
    document->SetObject(L"documentElement", element);
    // Gives up the creating reference, which leaves the element's lifetime to the document.
    element->Release();
    document->SetText(L"title", L"\x6F2B\x753B");  // 漫画
    document->SetText(L"OUTERHTML", L"document's own");
    documents_.push_back(document);
    return document;
  }

  HWND root_ = nullptr;
  std::vector<FakeObject*> documents_;
};

// "later" is a direct child of root_ yet loses to "deep", four levels down: the whole subtree of a
// is walked before root_'s next child. A search level by level would return "later" instead.
TEST_F(WindowTree, FindBrowserChildSearchesDepthFirstPreOrder) {
  WebPageAutomation automation;
  FakeBrowserWindows::State s1, s2, s3;
  // root
  //   a (plain) -> b (plain) -> c (plain) -> deep (browser) -> inner (browser)
  //   later (browser)
  HWND a = FakeBrowserWindows::Plain(root_);
  HWND b = FakeBrowserWindows::Plain(a);
  HWND c = FakeBrowserWindows::Plain(b);
  HWND deep = FakeBrowserWindows::Create(c, &s1);
  HWND inner = FakeBrowserWindows::Create(deep, &s2);
  HWND later = FakeBrowserWindows::Create(root_, &s3);
  EXPECT_EQ(automation.FindBrowserChild(root_), deep);  // nested, and met before "later"
  EXPECT_EQ(automation.FindBrowserChild(deep), inner);  // the parent itself is not a candidate
  EXPECT_EQ(automation.FindBrowserChild(a), deep);
  // inner is a browser window without children, so the search below it finds nothing and must not
  // fall back to inner itself.
  EXPECT_EQ(automation.FindBrowserChild(inner), nullptr);
  (void)later;
  EXPECT_EQ(s1.asked + s2.asked + s3.asked, 0);  // searching sends nothing
}

// holder is a plain window with the browser two levels below, so Attach has to search before it
// can ask for the document.
TEST_F(WindowTree, AttachThroughWindowReadsTheDocument) {
  FakeBrowserWindows::State state;
  state.document = NewDocument(L"<HTML><BODY><IMG id=ComicPic1></BODY></HTML>");
  HWND holder = FakeBrowserWindows::Plain(root_);
  FakeBrowserWindows::Create(FakeBrowserWindows::Plain(holder), &state);

  WebPageAutomation automation;
  ASSERT_TRUE(automation.Attach(std::nullopt, holder));
  EXPECT_EQ(state.asked, 1);
  // Compares interface pointers: the attached document is the very object the window answered
  // with.
  EXPECT_EQ(automation.document.Get(), static_cast<IDispatch*>(state.document));
  EXPECT_EQ(automation.GetPageText("outerHTML"), "<HTML><BODY><IMG id=ComicPic1></BODY></HTML>");
  EXPECT_EQ(automation.GetPageText("innerText"), "inner text");
  // The title comes back as GBK bytes: C2 FE is 漫 and BB AD is 画.
  EXPECT_EQ(automation.GetPageText("title"), "\xC2\xFE\xBB\xAD");
}

// The child search skips the window it starts from and would return the inner browser here. Attach
// must therefore test the given window's own class before it searches.
TEST_F(WindowTree, WindowOfTheBrowserClassIsUsedItself) {
  FakeBrowserWindows::State outer, inner;
  outer.document = NewDocument(L"outer");
  inner.document = NewDocument(L"inner");
  HWND browser = FakeBrowserWindows::Create(root_, &outer);
  FakeBrowserWindows::Create(browser, &inner);
  WebPageAutomation automation;
  ASSERT_TRUE(automation.Attach(std::nullopt, browser));
  EXPECT_EQ(outer.asked, 1);
  EXPECT_EQ(inner.asked, 0);
  EXPECT_EQ(automation.GetPageText("outerHTML"), "outer");
}

// The first browser lies one level deeper than the second, so this also pins the depth-first order
// for Attach. The loser is not even asked for its document.
TEST_F(WindowTree, TwoBrowserWindowsTheFirstMetWins) {
  FakeBrowserWindows::State first, second;
  first.document = NewDocument(L"first");
  second.document = NewDocument(L"second");
  FakeBrowserWindows::Create(FakeBrowserWindows::Plain(root_), &first);
  FakeBrowserWindows::Create(root_, &second);
  WebPageAutomation automation;
  ASSERT_TRUE(automation.Attach(std::nullopt, root_));
  EXPECT_EQ(automation.GetPageText("outerHTML"), "first");
  EXPECT_EQ(second.asked, 0);
}

// When the search finds no browser window, Attach fails before it touches the held document. The
// next test shows the other failure, where a window is found but has no document to give.
TEST_F(WindowTree, NoBrowserWindowSendsNothingAndKeepsTheDocument) {
  FakeBrowserWindows::State elsewhere;
  elsewhere.document = NewDocument(L"elsewhere");
  FakeBrowserWindows::Create(HostWindow::Shared(), &elsewhere);  // outside the searched tree
  HWND empty = FakeBrowserWindows::Plain(root_);
  FakeBrowserWindows::Plain(empty);

  FakeObject* held = NewDocument(L"held");
  WebPageAutomation automation;
  ASSERT_TRUE(automation.Attach(AutomationObject(held)));
  EXPECT_FALSE(automation.Attach(std::nullopt, empty));
  EXPECT_EQ(elsewhere.asked, 0);
  EXPECT_EQ(automation.GetPageText("outerHTML"), "held");  // the held document stays
}

// Here a browser window is found and asked, so its empty answer replaces the held document even
// though Attach returns false.
TEST_F(WindowTree, BrowserWindowWithoutDocumentLeavesNone) {
  FakeBrowserWindows::State state;  // answers 0
  HWND browser = FakeBrowserWindows::Create(root_, &state);
  WebPageAutomation automation;
  ASSERT_TRUE(automation.Attach(AutomationObject(NewDocument(L"held"))));
  EXPECT_FALSE(automation.Attach(std::nullopt, root_));
  EXPECT_EQ(state.asked, 1);
  EXPECT_TRUE(IsEmptyObject(automation.document));  // replaced with nothing
  EXPECT_EQ(automation.GetPageText("outerHTML"), "");
  (void)browser;
}

// Uses EXPECT rather than ASSERT throughout: an early return would skip the join, and destroying a
// joinable std::thread ends the process.
TEST_F(WindowTree, BrowserWindowThatNeverAnswers) {
  // A browser window on a thread that does not process messages: the request times out.
  HANDLE release = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  HWND stuck = nullptr;
  HANDLE created = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  FakeBrowserWindows::State state;
  std::thread owner([&] {
    // A window belongs to the thread that creates it, and messages sent from other threads are
    // handled only when that thread processes them.
    stuck = FakeBrowserWindows::Create(nullptr, &state);
    SetEvent(created);
    // Blocks without processing messages, which is what keeps the request unanswered.
    WaitForSingleObject(release, INFINITE);
    // DestroyWindow works only on the thread that created the window, so the owner thread has to
    // do it.
    DestroyWindow(stuck);
  });
  // Until this event is set, stuck may still be null.
  WaitForSingleObject(created, INFINITE);
  WebPageAutomation automation;
  // The target starts out holding a document, so the check for empty below proves that a timeout
  // clears it.
  AutomationObject target(NewDocument());
  EXPECT_FALSE(automation.AttachToWindow(stuck, target));
  EXPECT_TRUE(target.IsEmpty());
  // The order matters: the owner waits on release until it is set, so both handles are closed only
  // after the join.
  SetEvent(release);
  owner.join();
  CloseHandle(release);
  CloseHandle(created);
}

// The document argument decides whenever it is present, even if it is empty; the window counts
// only when the document is std::nullopt. So nullopt without a window keeps the held document,
// while an empty AutomationObject clears it.
TEST_F(WindowTree, AttachArguments) {
  FakeBrowserWindows::State state;
  state.document = NewDocument(L"window's");
  HWND browser = FakeBrowserWindows::Create(root_, &state);
  FakeObject* given = NewDocument(L"given");
  WebPageAutomation automation;

  // Neither argument: false, nothing attached.
  EXPECT_FALSE(automation.Attach());
  EXPECT_TRUE(IsEmptyObject(automation.document));

  // A document wins over a window, which is not used.
  EXPECT_TRUE(automation.Attach(AutomationObject(given), browser));
  EXPECT_EQ(state.asked, 0);
  EXPECT_EQ(automation.GetPageText("outerHTML"), "given");

  // Neither argument again: false, the document stays.
  EXPECT_FALSE(automation.Attach());
  EXPECT_EQ(automation.GetPageText("outerHTML"), "given");

  // An empty document: false, and none is attached afterwards, window or not.
  EXPECT_FALSE(automation.Attach(AutomationObject(), browser));
  EXPECT_TRUE(IsEmptyObject(automation.document));
  EXPECT_EQ(state.asked, 0);
}

// Counts are compared with base, so the test does not depend on how many references the fixture
// itself holds.
TEST_F(WindowTree, ReferencesAcrossAttachCopyAndDestroy) {
  bool freed = false;
  FakeObject* document = NewDocument(L"doc", &freed);
  LONG base = document->refs();
  {
    auto first = std::make_unique<WebPageAutomation>();
    ASSERT_TRUE(first->Attach(AutomationObject(document)));
    // The temporary AutomationObject is gone by now, so the extra reference is the one first
    // holds.
    EXPECT_EQ(document->refs(), base + 1);
    // Attaching the object's own document again keeps it alive and holds one reference.
    ASSERT_TRUE(first->Attach(first->document));
    EXPECT_FALSE(freed);
    EXPECT_EQ(document->refs(), base + 1);

    // The copy takes its own reference, so destroying first lowers the count by one and leaves the
    // copy able to read.
    std::unique_ptr<WebPageAutomation> copy = first->Copy();
    EXPECT_EQ(document->refs(), base + 2);
    first.reset();
    EXPECT_EQ(document->refs(), base + 1);
    EXPECT_EQ(copy->GetPageText("outerHTML"), "doc");
    WebPageAutomation assigned;
    assigned = *copy;
    EXPECT_EQ(document->refs(), base + 2);
  }
  // Both copy and assigned have left the block, and each gave back its reference; only the
  // references counted in base remain.
  EXPECT_EQ(document->refs(), base);
  EXPECT_FALSE(freed);
}

// The search is reached through the class's own table, so a derived class's search serves.
class PickingAutomation : public WebPageAutomation {
 public:
  explicit PickingAutomation(HWND pick) : pick_(pick) {}
  // Ignores parent and returns the preset window, even one outside the tree being searched. The
  // counter shows how often Attach asked.
  HWND FindBrowserChild(HWND parent) override {
    ++searches;
    return pick_;
  }
  int searches = 0;

 private:
  HWND pick_;
};

TEST_F(WindowTree, SearchGoesThroughTheOverridableOperation) {
  FakeBrowserWindows::State first, chosen;
  first.document = NewDocument(L"first");
  chosen.document = NewDocument(L"chosen");
  // The built-in search under root_ would find this window, so reading "chosen" proves that the
  // override was called.
  FakeBrowserWindows::Create(root_, &first);
  HWND other = FakeBrowserWindows::Create(HostWindow::Shared(), &chosen);
  PickingAutomation automation(other);
  ASSERT_TRUE(automation.Attach(std::nullopt, root_));
  EXPECT_EQ(automation.searches, 1);
  EXPECT_EQ(automation.GetPageText("outerHTML"), "chosen");
  EXPECT_EQ(first.asked, 0);
  // other hangs under the shared host, not under root_, so TearDown would not remove it.
  DestroyWindow(other);
}

// FakeObject records the names it is asked for, which shows the path taken as well as the text
// returned.
TEST_F(WindowTree, GetPageTextNamesTheMembersItReads) {
  FakeObject* document = NewDocument(L"markup");
  WebPageAutomation automation;
  ASSERT_TRUE(automation.Attach(AutomationObject(document)));

  EXPECT_EQ(automation.GetPageText("outerHTML"), "markup");
  ASSERT_FALSE(document->asked().empty());
  // The document itself was last asked for its root element, so the markup was read from there.
  EXPECT_EQ(document->asked().back(), L"documentElement");

  // Another spelling is not the root-element path: it is a member of the document itself.
  EXPECT_EQ(automation.GetPageText("OUTERHTML"), "document's own");
  EXPECT_EQ(document->asked().back(), L"OUTERHTML");

  // An empty name is asked for as an empty name; a member the document lacks reads as empty.
  EXPECT_EQ(automation.GetPageText(""), "");
  EXPECT_EQ(document->asked().back(), L"");
  EXPECT_EQ(automation.GetPageText("nonexistent"), "");

  // Without a document both paths, through the root element and directly, give an empty string.
  WebPageAutomation unattached;
  EXPECT_EQ(unattached.GetPageText("outerHTML"), "");
  EXPECT_EQ(unattached.GetPageText("title"), "");
}

// The whole path the start-up window takes, against the built-in HTML view.
TEST(WebPageAutomationWithView, ReadsTheProbePageMarkupOnLoad) {
  HttpTestServer server;
  server.Route("GET", "/manhua/168/25.htm",
               HttpTestServer::Reply{200, "text/html",
                                     "<html><head><title>25</title></head><body><div>"
                                     "<img id=\"ComicPic1\" name=\"ComicPic1\" src=\"http://h/x/dm01/001.jpg\">"
                                     "</div></body></html>"});
  ASSERT_TRUE(server.Start(0));
  struct Context {
    HtmlView* view = nullptr;
    std::string markup;
    std::string title;
    bool attached = false;
    int loads = 0;
  } context;
  // The lambda captures nothing, so it can serve as a plain function pointer; its state travels
  // through the void pointer.
  auto onLoaded = [](void* p, int event) {
    auto* c = static_cast<Context*>(p);
    if (event != 1) return;
    // Attaches and reads inside the callback, and the local object drops its document before
    // returning to the view.
    WebPageAutomation automation;
    c->attached = automation.Attach(std::nullopt, c->view->Window());
    c->markup = automation.GetPageText("outerHTML");
    c->title = automation.GetPageText("title");
    ++c->loads;
  };
  std::unique_ptr<HtmlView> view = HtmlView::Create(HostWindow::Shared(), 0, 0, 300, 200, false, onLoaded, &context);
  // The callback reads the window through context.view, so this must be set before Navigate can
  // lead to a load.
  context.view = view.get();
  view->Navigate(server.Url("/manhua/168/25.htm"));
  ASSERT_TRUE(PumpUntil([&] { return context.loads > 0; }));
  EXPECT_TRUE(context.attached);
  // The page was served with quotes around id and name, but the expected text has none: the markup
  // is written out anew from the parsed document. Only the src value keeps its quotes.
  EXPECT_NE(context.markup.find("id=ComicPic1 name=ComicPic1 src=\"http://h/x/dm01/001.jpg\">"), std::string::npos)
      << context.markup;
  EXPECT_EQ(context.title, "25");
}

}  // namespace
