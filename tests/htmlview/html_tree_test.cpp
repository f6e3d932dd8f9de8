// The built-in view's parser, serialisation and text, without windows.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

#include "colliding_names.h"
#include "runtime/htmlview/html_tree.h"

using namespace htmltree;

namespace {

// Serialises only what is inside BODY, so expected strings carry no BODY tag and anything the
// parser puts in HEAD does not show.
Text BodyHtml(const Text& page) {
  Tree tree;
  ParseDocument(tree, page);
  return InnerHtml(tree.Body());
}

// Counts edges from the root, which is level 0, so HTML is 1 and BODY is 2. Pending nodes wait in
// a vector instead of on the call stack, so a tree nested far too deep gives a number to check,
// not a stack overflow.
int Depth(const Tree& tree) {
  int deepest = 0;
  std::vector<std::pair<const Node*, int>> stack = {{tree.Root(), 0}};
  while (!stack.empty()) {
    // The pair is copied, since pop_back destroys the element and the pushes below may move the
    // vector's storage.
    auto [node, depth] = stack.back();
    stack.pop_back();
    deepest = std::max(deepest, depth);
    for (const Node* child : node->children) stack.push_back({child, depth + 1});
  }
  return deepest;
}

struct SerialiseCase {
  const char* page;
  const char* bodyHtml;
};

class LegacySerialisation : public testing::TestWithParam<SerialiseCase> {};

TEST_P(LegacySerialisation, BodyReadsBack) {
  EXPECT_EQ(BodyHtml(GetParam().page), GetParam().bodyHtml) << GetParam().page;
}

// Tag names come back in upper case and attribute names in lower case. In the cell case the stray
// </b> is ignored inside the TD, so y stays in the cell and z, after the table, is still inside B.
// In the long attribute list i first appears without a value, so the later i=3 is dropped and i
// stays bare. A </br> yields a BR of its own, hence two before the HR. In the GBK case &#20013;
// becomes D6 D0, while &nbsp; becomes a plain space.
INSTANTIATE_TEST_SUITE_P(
    Cases, LegacySerialisation,
    testing::Values(
        // The probe page's picture, as the start-up window looks for it.
        SerialiseCase{"<img id=\"ComicPic1\" name=\"ComicPic1\" src=\"http://h/x/dm01/001.jpg\">",
                      "<IMG id=ComicPic1 name=ComicPic1 src=\"http://h/x/dm01/001.jpg\">"},
        // Quoted only when empty or holding anything but letters, digits, - and _.
        SerialiseCase{"<p class='a-b_9' title='' lang=x.y data-x=\"a b\">t</p>",
                      "<P class=a-b_9 title=\"\" lang=\"x.y\" data-x=\"a b\">t</P>"},
        SerialiseCase{"<INPUT TYPE=checkbox CHECKED value=\"say &quot;hi&quot; &amp; go\">",
                      "<INPUT type=checkbox checked value=\"say &quot;hi&quot; &amp; go\">"},
        // Attributes keep their source order; a repeated one keeps its first value.
        SerialiseCase{"<a href=\"/b?x=1&amp;y=2\" id=z id=w target=_blank>go</a>",
                      "<A href=\"/b?x=1&amp;y=2\" id=z target=_blank>go</A>"},
        // Text is escaped; script and style content is not.
        SerialiseCase{"a &lt; b &amp;&amp; c > d<script>if (a < b && c) x();</script>",
                      "a &lt; b &amp;&amp; c &gt; d<SCRIPT>if (a < b && c) x();</SCRIPT>"},
        SerialiseCase{"x<style>p > b { color: red }</style><textarea><b>&amp;</b></textarea>",
                      "x<STYLE>p > b { color: red }</STYLE><TEXTAREA>&lt;b&gt;&amp;&lt;/b&gt;</TEXTAREA>"},
        // Unclosed and stray tags.
        SerialiseCase{"<div><p>one<p>two</div></span>three", "<DIV><P>one</P><P>two</P></DIV>three"},
        SerialiseCase{"<ul><li>a<li>b</ul>", "<UL><LI>a</LI><LI>b</LI></UL>"},
        SerialiseCase{"<table><tr><td>1<td>2</table>",
                      "<TABLE><TBODY><TR><TD>1</TD><TD>2</TD></TR></TBODY></TABLE>"},
        SerialiseCase{"<b><i>x</b>y", "<B><I>x</I></B>y"},
        // An end tag does not reach past a table cell; a block does not close a P past a button.
        SerialiseCase{"<b><table><tr><td>x</b>y</table>z",
                      "<B><TABLE><TBODY><TR><TD>xy</TD></TR></TBODY></TABLE>z</B>"},
        SerialiseCase{"<p>a<button><div>b</div></button>c<div>d", "<P>a<BUTTON><DIV>b</DIV></BUTTON>c</P><DIV>d</DIV>"},
        // Past the first few names a tag's repeats are found all the same.
        SerialiseCase{"<p a=1 b c d e f g h i a=2 j i=3>", "<P a=1 b c d e f g h i j></P>"},
        SerialiseCase{"<br></br><hr/>", "<BR><BR><HR>"},
        // Comments and markup that starts no tag.
        SerialiseCase{"a<!-- note --><b <3>c", "a<!-- note --><B <3>c</B>"},
        SerialiseCase{"x < y <> z", "x &lt; y &lt;&gt; z"},
        // GBK text passes byte for byte; character references become GBK.
        SerialiseCase{"\xC2\xFE\xBB\xAD &#20013;&#x6587;&nbsp;&sect;", "\xC2\xFE\xBB\xAD \xD6\xD0\xCE\xC4 \xA1\xEC"}));

TEST(HtmlTree, ImpliedStructureAndHeadContent) {
  Tree tree;
  // TITLE and META imply HTML and HEAD, and the text hello closes HEAD and opens BODY. The early
  // </body> does not end the content: the P after it still lands inside BODY.
  ParseDocument(tree, "<!DOCTYPE html><title>T</title><meta charset=gbk>hello</body><p>after</html>");
  Node* html = tree.DocumentElement();
  ASSERT_NE(html, nullptr);
  EXPECT_EQ(OuterHtml(html),
            "<HTML><HEAD><TITLE>T</TITLE><META charset=gbk></HEAD><BODY>hello<P>after</P></BODY></HTML>");
  // The doctype is a child of the root beside HTML, so the root's first child need not be the
  // document element.
  EXPECT_EQ(tree.Root()->children.front()->kind, NodeKind::Doctype);
  // An empty page still has the three elements.
  Tree empty;
  ParseDocument(empty, "");
  EXPECT_EQ(OuterHtml(empty.DocumentElement()), "<HTML><HEAD></HEAD><BODY></BODY></HTML>");
}

TEST(HtmlTree, HtmlAndBodyAttributesMerge) {
  Tree tree;
  // The second body tag makes no second element; its id joins the bgcolor already on the first,
  // and x goes into that same BODY.
  ParseDocument(tree, "<html lang=zh><head></head><body bgcolor=\"#fff\"><body id=b2>x");
  EXPECT_EQ(OuterHtml(tree.DocumentElement()),
            "<HTML lang=zh><HEAD></HEAD><BODY bgcolor=\"#fff\" id=b2>x</BODY></HTML>");
}

// Names that the old fixed hash (FNV-1a) put at one table slot, as a page would pick them to
// crowd the table: repeats among them are still dropped, case folded, the first value kept.
TEST(HtmlTree, AttributeNamesThatCollideKeepTheirFirstValue) {
  auto fnv = [](const Text& name) {
    uint32_t h = 2166136261u;
    for (unsigned char c : name) h = (h ^ c) * 16777619u;
    return h;
  };
  std::vector<Text> names;
  for (unsigned i = 0; names.size() < 12; ++i) {
    Text name = "n" + std::to_string(i);
    if ((fnv(name) & 0xFFF) == (fnv("n0") & 0xFFF)) names.push_back(name);
  }
  Text page = "<p";
  Text expected = "<P";
  for (size_t i = 0; i < names.size(); ++i) {
    page += " " + names[i] + "=" + std::to_string(i);
    expected += " " + names[i] + "=" + std::to_string(i);
  }
  page += " " + UpperCase(names[3]) + "=x " + names[0] + " " + names[11] + "=y new=z>t";
  expected += " new=z>t</P>";
  EXPECT_EQ(BodyHtml(page), expected);
}

// Names crowding one part of the table under the key the test sets, past the longest probe the
// set allows: it moves them to its tree and goes on dropping repeats the same, in one tag as in
// BODY tags that add to the one BODY.
TEST(HtmlTree, AttributeNamesPastTheLongestProbe) {
  SetNameHashKeyForTests(0x01234567u, 0x89abcdefu);
  std::vector<Text> names;
  for (unsigned i = 0; names.size() < 200; ++i) {
    Text name = "a" + std::to_string(i);
    if ((NameHashForTests(name) & 511) < 8) names.push_back(name);
  }
  Text tag = "<p", body = "<body", expected;
  for (size_t i = 0; i < names.size(); ++i) {
    tag += " " + names[i] + "=" + std::to_string(i);
    body += (i % 50 == 0 ? "><body " : " ") + names[i] + "=" + std::to_string(i);
    expected += " " + names[i] + "=" + std::to_string(i);
  }
  Text repeats = " " + names[0] + "=x " + UpperCase(names[100]) + "=y " + names[199] + " last=z>";
  expected += " last=z>";
  EXPECT_EQ(BodyHtml(tag + repeats), "<P" + expected + "</P>");
  Tree tree;
  ParseDocument(tree, body + repeats + "<body " + names[7] + "=w>x");
  EXPECT_EQ(OuterHtml(tree.Body()), "<BODY" + expected + "x</BODY>");
}

// Element names that share one value of the library's string hash, made as a page would make
// them to crowd one bucket of a map keyed by names, give the tree any names give: in a small
// page, and in 40,000 opened and closed inside 400 that stay open meanwhile (the builder forgets
// closed names as it goes, never open ones).
TEST(HtmlTree, ElementNamesThatShareTheLibraryHash) {
  std::vector<Text> names = collide::CollidingElementNames(40400);
  EXPECT_EQ(std::set<Text>(names.begin(), names.end()).size(), names.size());
  if (sizeof(size_t) == 4) {  // the Windows build: std::hash is the 32-bit MurmurHash2
    for (const char* text : {"", "a", "ab", "abc", "abcd", "abcde", "\xC2\xFE\xBB\xAD\xFF", "body"})
      ASSERT_EQ(std::hash<std::string>{}(text), collide::Murmur2(text)) << text;
    for (const Text& name : names) ASSERT_EQ(std::hash<std::string>{}(name), std::hash<std::string>{}(names[0]));
  }
  for (const Text& name : names) ASSERT_EQ(LowerCase(name), name);
  auto start = [&](size_t i) { return "<" + names[i] + ">"; };
  auto end = [&](size_t i) { return "</" + names[i] + ">"; };
  auto upper = [&](size_t i, bool closing) { return (closing ? "</" : "<") + UpperCase(names[i]) + ">"; };

  // B's end tag closes the inner A with it; an end tag of a name not open is dropped; B opens
  // again, and the outer A's end tag closes it too.
  Text page = start(0) + start(1) + start(0) + "1" + end(1) + "2" + end(2) + start(1) + "3" + end(0) + "4" + end(0) +
              "5" + start(2) + "6";
  Text expected = upper(0, false) + upper(1, false) + upper(0, false) + "1" + upper(0, true) + upper(1, true) + "2" +
                  upper(1, false) + "3" + upper(1, true) + upper(0, true) + "45" + upper(2, false) + "6" +
                  upper(2, true);
  EXPECT_EQ(BodyHtml(page), expected);

  // 400 of them nested, 40,000 more opened and closed inside, then the 400 closed again.
  page.clear();
  expected.clear();
  for (size_t i = 0; i < 400; ++i) {
    page += start(i);
    expected += upper(i, false);
  }
  for (size_t i = 400; i < names.size(); ++i) {
    page += start(i) + end(i);
    expected += upper(i, false) + upper(i, true);
  }
  for (size_t i = 400; i-- > 0;) {
    page += end(i);
    expected += upper(i, true);
  }
  EXPECT_EQ(BodyHtml(page + "end"), expected + "end");
}

// BODY and HTML tags after many comments or DOCTYPEs: their attributes go to the one BODY and
// the one HTML element, first value kept, as after none.
TEST(HtmlTree, RepeatedBodyAndHtmlAfterCommentsAndDoctypes) {
  Text comments, doctypes;
  for (int i = 0; i < 1000; ++i) {
    comments += "<!---->";
    doctypes += "<!doctype x>";
  }
  Tree afterComments;
  ParseDocument(afterComments,
                "</head>" + comments + "<html a=1><body b=2><body c=3 b=4><html a=5 d=6><body e>x<body c=7>");
  EXPECT_EQ(OuterHtml(afterComments.Root()),
            "<HTML a=1 d=6><HEAD></HEAD>" + comments + "<BODY b=2 c=3 e>x</BODY></HTML>");
  Tree afterDoctypes;
  ParseDocument(afterDoctypes, doctypes + "<html lang=zh><body id=b><html lang=en dir=ltr><body id=c class=k>y");
  EXPECT_EQ(OuterHtml(afterDoctypes.Root()),
            doctypes + "<HTML lang=zh dir=ltr><HEAD></HEAD><BODY id=b class=k>y</BODY></HTML>");
  // A FRAMESET stands for the BODY: later BODY tags add to it.
  Tree frameset;
  ParseDocument(frameset, "</head>" + comments + "<frameset rows=1><body a=1><body rows=2 b>");
  EXPECT_EQ(OuterHtml(frameset.Root()),
            "<HTML><HEAD></HEAD>" + comments + "<FRAMESET rows=1 a=1 b></FRAMESET></HTML>");
  // A BODY that the tree has before the page is written (document.open, then the HTML element's
  // innerHTML, then document.close): the page's BODY tags go to that one.
  Tree written;
  written.SetInnerHtml(written.DocumentElement(), "<head></head><body id=a></body>");
  ParseDocument(written, "</head>" + comments + "<body id=b>x<body class=c>");
  EXPECT_EQ(OuterHtml(written.Root()), "<HTML><HEAD></HEAD><BODY id=a class=c>x</BODY>" + comments + "</HTML>");
}

TEST(HtmlTree, InnerTextCollapsesSpaceAndBreaksBlocks) {
  Tree tree;
  ParseDocument(tree,
                "<head><title>no</title><style>no</style></head><body>  one\n  two <script>no</script>"
                "<div>three</div>four<br>five<pre> a\n  b</pre><p>six</p></body>");
  // The newline and spaces between one and two collapse to one space, and the space before the
  // skipped script vanishes at the block edge. Block edges and BR each give a single CRLF. PRE
  // keeps its spaces, and its bare newline also comes out as CRLF.
  EXPECT_EQ(InnerText(tree.Body()), "one two\r\nthree\r\nfour\r\nfive\r\n a\r\n  b\r\nsix");
  // TITLE and STYLE in HEAD add nothing, so the whole document reads the same as its body.
  EXPECT_EQ(InnerText(tree.DocumentElement()), InnerText(tree.Body()));
}

TEST(HtmlTree, UnterminatedConstructsEndAtTheInput) {
  // Each page stops inside a construct or leaves one open, except the numeric reference, which
  // names 0x110000, one past the last Unicode code point. Every one must still yield a BODY.
  for (const char* page : {"<div", "<div class=\"open", "<!-- never closed", "<script>var a = '</scr",
                           "<a href=x>text", "<!doctype", "</", "&#", "&#x110000;", "<title>x"}) {
    Tree tree;
    ParseDocument(tree, page);
    ASSERT_NE(tree.Body(), nullptr) << page;
    OuterHtml(tree.DocumentElement());  // must not fail
  }
  // With the closing quote missing, the value runs to the end of the input and the element is
  // still created.
  EXPECT_EQ(BodyHtml("<div class=\"open"), "<DIV class=open></DIV>");
  // An incomplete end tag does not close the script; its characters stay script text.
  EXPECT_EQ(BodyHtml("x<script>var a = '</scr"), "x<SCRIPT>var a = '</scr</SCRIPT>");
}

TEST(HtmlTree, DeepNestingIsBoundedAndWalkedWithoutRecursion) {
  std::string page;
  // Nothing is closed, so the markup asks for 20000 nested elements, and the parser has to stop
  // deepening the tree by itself.
  for (int i = 0; i < 10000; ++i) page += "<div><span>";
  page += "leaf";
  Tree tree;
  ParseDocument(tree, page);
  EXPECT_LE(Depth(tree), kMaxDepth + 2);
  Text html = OuterHtml(tree.DocumentElement());
  // The text comes after the last start tag, so finding it shows that content past the depth limit
  // is kept.
  EXPECT_NE(html.find("leaf"), Text::npos);
  // Every element made it into the tree, none lost: 20000 start tags, 20000 end tags.
  size_t opens = 0, pos = 0;
  while ((pos = html.find("<DIV>", pos)) != Text::npos) ++opens, ++pos;
  // The search moves one character past each match so that it cannot find the same tag twice. Only
  // DIV is counted here; the SPAN half is checked through ElementsByTagName below.
  EXPECT_EQ(opens, 10000u);
  // Ten thousand nested blocks add no line breaks, because there is no other text for a break to
  // separate.
  EXPECT_EQ(InnerText(tree.Body()), "leaf");
  EXPECT_EQ(ElementsByTagName(tree.Root(), "span").size(), 10000u);
}

TEST(HtmlTree, BinaryBytesGiveATree) {
  std::string page;
  // The seed is fixed, so every run parses the same 200000 bytes and a failure can be repeated.
  uint32_t seed = 12345;
  for (int i = 0; i < 200000; ++i) {
    // Unsigned arithmetic wraps modulo 2^32, which keeps the sequence well defined.
    seed = seed * 1103515245u + 12345u;
    char c = char(seed >> 16);
    // Plenty of markup characters among the noise.
    static const char markup[] = "<>/=\"'&;!- \0";
    page += (seed & 0x300) == 0 ? markup[(seed >> 8) % (sizeof markup - 1)] : c;
  }
  Tree tree;
  // The length is passed explicitly because the noise can hold zero bytes, at which a plain C
  // string would end.
  ParseDocument(tree, page.data(), page.size());
  ASSERT_NE(tree.DocumentElement(), nullptr);
  ASSERT_NE(tree.Body(), nullptr);
  EXPECT_LE(Depth(tree), kMaxDepth + 2);
  Text html = OuterHtml(tree.DocumentElement());
  EXPECT_EQ(html.compare(0, 6, "<HTML>"), 0);
  // Noise has no expected text, so the result is dropped; the walk only has to finish.
  InnerText(tree.DocumentElement());
}

TEST(HtmlTree, SixteenMegabytePage) {
  // A row is 74 bytes, so filling 16 MB takes about 226,700 of them, each with one link; the link
  // count below therefore expects more than 200000.
  std::string row = "<tr><td class=c><a href=\"/comic/1/\">\xC2\xFE\xBB\xAD</a></td><td>2024-01-01</td></tr>\n";
  std::string page = "<html><body><table>";
  while (page.size() < (16u << 20)) page += row;
  page += "</table><div id=end>end</div></body></html>";
  Tree tree;
  ParseDocument(tree, page);
  // This element follows the whole table, so finding it shows that the parser reached the end of
  // the page and left the table properly.
  Node* end = FindElement(tree.Root(), [](Node* n) { return n->GetAttribute("id") == "end"; });
  ASSERT_NE(end, nullptr);
  EXPECT_EQ(InnerText(end), "end");
  EXPECT_GT(ElementsByTagName(tree.Root(), "a").size(), 200000u);
  EXPECT_GT(OuterHtml(tree.DocumentElement()).size(), 16u << 20);
}

TEST(HtmlTree, FragmentsReplaceContent) {
  Tree tree;
  ParseDocument(tree, "<div id=a>old</div>");
  Node* div = FindElement(tree.Root(), [](Node* n) { return n->Is("div"); });
  ASSERT_NE(div, nullptr);
  // Only the children are replaced: the DIV keeps its id, and the P left open is closed where the
  // fragment ends.
  tree.SetInnerHtml(div, "<b>new</b><p>x");
  EXPECT_EQ(OuterHtml(div), "<DIV id=a><B>new</B><P>x</P></DIV>");
  // The string is stored as text, not parsed, so its < comes back as an escape and starts no tag.
  tree.SetInnerText(div, "a<b");
  EXPECT_EQ(OuterHtml(div), "<DIV id=a>a&lt;b</DIV>");
}

// The object model can take the HEAD away (the HTML element's content set, the HEAD's outerHTML
// replaced) before a written page is parsed into the tree at document.close: the parse makes a
// new HEAD first in the HTML element, and the page's head content goes there.
TEST(HtmlTree, PageParsedIntoADocumentWithoutAHead) {
  struct Case {
    const char* what;
    std::function<void(Tree&)> change;
    const char* page;
    const char* outer;
  };
  const Case cases[] = {
      {"html innerText", [](Tree& t) { t.SetInnerText(t.DocumentElement(), "x"); }, "<title>T</title><p>y",
       "<HTML><HEAD><TITLE>T</TITLE></HEAD>x<BODY><P>y</P></BODY></HTML>"},
      {"html innerText empty", [](Tree& t) { t.SetInnerText(t.DocumentElement(), ""); }, "",
       "<HTML><HEAD></HEAD><BODY></BODY></HTML>"},
      {"html innerHTML", [](Tree& t) { t.SetInnerHtml(t.DocumentElement(), "<p>a"); }, "<meta x=1>b",
       "<HTML><HEAD><META x=1></HEAD><P>a</P><BODY>b</BODY></HTML>"},
      {"html innerHTML with a body", [](Tree& t) { t.SetInnerHtml(t.DocumentElement(), "<body id=a>"); },
       "<head id=h><title>T</title></head>x", "<HTML><HEAD id=h><TITLE>T</TITLE></HEAD><BODY id=a>x</BODY></HTML>"},
      {"head outerHTML", [](Tree& t) { ASSERT_TRUE(t.ReplaceNode(t.Head(), "", false)); }, "<style>s</style>z",
       "<HTML><HEAD><STYLE>s</STYLE></HEAD><BODY>z</BODY></HTML>"},
  };
  for (const Case& c : cases) {
    Tree tree;
    c.change(tree);
    ASSERT_EQ(tree.Head(), nullptr) << c.what;
    ParseDocument(tree, c.page);
    EXPECT_EQ(OuterHtml(tree.Root()), c.outer) << c.what;
  }
}

// Markup that starts with an element of the context's own kind: the implied end tag would
// close the context itself, which a fragment never does.
TEST(HtmlTree, FragmentKeepsItsContextOpen) {
  struct Case {
    const char* context;
    const char* markup;
    const char* outer;
  };
  // In the option case the second <option> closes the first one but not the context, so both
  // become its children. In the optgroup case </optgroup> closes the inner group, and b lands
  // directly in the outer one.
  const Case cases[] = {
      {"h1", "<h2>a</h2>b<h3>c", "<H1><H2>a</H2>b<H3>c</H3></H1>"},
      {"option", "<option>a<option>b", "<OPTION><OPTION>a</OPTION><OPTION>b</OPTION></OPTION>"},
      {"optgroup", "<optgroup><option>a</optgroup>b", "<OPTGROUP><OPTGROUP><OPTION>a</OPTION></OPTGROUP>b</OPTGROUP>"},
  };
  for (const Case& c : cases) {
    Tree tree;
    ParseDocument(tree, Text("<select><") + c.context + "></select>");
    Node* context = FindElement(tree.Root(), [&](Node* n) { return n->Is(c.context); });
    ASSERT_NE(context, nullptr) << c.context;
    tree.SetInnerHtml(context, c.markup);
    EXPECT_EQ(OuterHtml(context), c.outer) << c.context;
    // outerHTML parses in a holder named after the parent.
    ASSERT_FALSE(context->children.empty());
    Node* first = context->children.front();
    ASSERT_TRUE(tree.ReplaceNode(first, c.markup, false)) << c.context;
    // The replaced node is detached but must stay readable after the call, since first still
    // points to it.
    EXPECT_EQ(first->parent, nullptr);
    // The new nodes have to be linked to the real parent, not left pointing at the holder they
    // were parsed in.
    for (const Node* child : context->children) EXPECT_EQ(child->parent, context);
  }
}

TEST(HtmlTree, NamesKeepTheirGbkCharacters) {
  // 0x81 0x41 is one character; folding its trail byte would make it 0x81 0x61, another one.
  Tree tree;
  // The literals are split after \x41 because b is a hexadecimal digit and would otherwise be read
  // as part of the escape.
  ParseDocument(tree, "<a\x81\x41" "b X\x81\x41Y=1>t</a\x81\x41" "b>");
  Node* element = FindElement(tree.Root(), [](Node* n) { return n->name == "a\x81\x41" "b"; });
  ASSERT_NE(element, nullptr);
  ASSERT_EQ(element->attributes.size(), 1u);
  EXPECT_EQ(element->attributes[0].name, "x\x81\x41y");
  // Case changes only around the two-byte character: the tag's b becomes B and the attribute's X
  // and Y become x and y, while 81 41 stays as it was.
  EXPECT_EQ(OuterHtml(element), "<A\x81\x41" "B x\x81\x41y=1>t</A\x81\x41" "B>");
  // The trail byte 0x61 equals an ASCII a, yet it must not be raised to 0x41, as that would make
  // another character.
  EXPECT_EQ(UpperCase("a\x81\x61"), "A\x81\x61");
  EXPECT_EQ(LowerCase("A\x81\x41"), "a\x81\x41");
}

TEST(HtmlTree, PageReadsBackAsTheSameTree) {
  // A slash ends an attribute name, and an = where a name should start belongs to the name. So
  // a/=b gives a and =b, both without values, and c/==d gives c and an attribute named = with the
  // value d.
  const Text page =
      "<!DOCTYPE html><!DOCTYPE second>\n<p a/=b c/==d>x<p e=\"1\" =f>y<plaintext>rest </plaintext><b>";
  // The slash is written before a name starting with = when the previous attribute has no value,
  // since a =b would read back as a with the value b. After e=1 it is not needed. PLAINTEXT gets
  // no end tag, because everything after its start tag, even </plaintext>, is read as text.
  const Text expected =
      "<!DOCTYPE html><!DOCTYPE second><HTML><HEAD></HEAD><BODY><P a /=b c /==d>x</P><P e=1 =f>y</P>"
      "<PLAINTEXT>rest </plaintext><b>";
  Tree tree;
  ParseDocument(tree, page);
  // The two doctypes and HTML; the newline between them leaves no text node.
  ASSERT_EQ(tree.Root()->children.size(), 3u);
  EXPECT_EQ(tree.Root()->children[0]->data, "DOCTYPE html");
  EXPECT_EQ(tree.Root()->children[1]->data, "DOCTYPE second");
  Node* p = FindElement(tree.Root(), [](Node* n) { return n->Is("p"); });
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(p->attributes.size(), 4u);
  EXPECT_EQ(p->attributes[1].name, "=b");
  // This flag tells a bare attribute from one with an empty value, which is written with quotes.
  EXPECT_FALSE(p->attributes[0].hasValue);
  EXPECT_EQ(p->attributes[3].name, "=");
  EXPECT_EQ(p->attributes[3].value, "d");
  Text html = OuterHtml(tree.Root());
  EXPECT_EQ(html, expected);
  // Each reading of the markup gives the same tree, so the same markup again.
  for (int trip = 0; trip < 3; ++trip) {
    Tree again;
    ParseDocument(again, html);
    Text next = OuterHtml(again.Root());
    // Each trip is compared with the one before, so a change that appears only on a later reading
    // is caught too.
    EXPECT_EQ(next, html) << "round trip " << trip;
    html = next;
  }
}

TEST(HtmlTree, ImageDocument) {
  Tree tree;
  // The tree is built from an address and a title instead of markup; the address is quoted on
  // output because it holds colons, slashes and a dot.
  BuildImageDocument(tree, "file:///C:/x/1.jpg", "1.jpg");
  EXPECT_EQ(OuterHtml(tree.DocumentElement()),
            "<HTML><HEAD><TITLE>1.jpg</TITLE></HEAD><BODY><IMG src=\"file:///C:/x/1.jpg\"></BODY></HTML>");
}

}  // namespace
