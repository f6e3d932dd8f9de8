// The built-in view's tree on any bytes: parse, serialise, render the text and parse the
// serialisation again, which must give the same tree; then set innerHTML and outerHTML of
// elements the input picks to pieces of the input, and serialise and render again.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "runtime/htmlview/html_tree.h"

using namespace htmltree;

namespace {

[[noreturn]] void Fail(const char* what, const Text& detail = Text()) {
  fprintf(stderr, "html_fuzz: %s\n%s\n", what, detail.substr(0, 2000).c_str());
  abort();
}

// Where two serialisations part, with some context.
Text Difference(const Text& a, const Text& b) {
  size_t at = 0;
  while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
  size_t from = at > 200 ? at - 200 : 0;
  return "at byte " + std::to_string(at) + ":\n" + a.substr(from, 400) + "\n--- became ---\n" + b.substr(from, 400);
}

// Node by node, in document order: kinds, names, texts and attributes.
void ExpectSameTree(const Node* a, const Node* b) {
  std::vector<std::pair<const Node*, const Node*>> stack = {{a, b}};
  while (!stack.empty()) {
    auto [x, y] = stack.back();
    stack.pop_back();
    if (x->kind != y->kind || x->name != y->name || x->data != y->data)
      Fail("round trip changed a node", Difference(OuterHtml(x), OuterHtml(y)));
    if (x->attributes.size() != y->attributes.size())
      Fail("round trip changed the attributes", Difference(OuterHtml(x), OuterHtml(y)));
    for (size_t i = 0; i < x->attributes.size(); ++i) {
      const Attribute& p = x->attributes[i];
      const Attribute& q = y->attributes[i];
      if (p.name != q.name || p.value != q.value || p.hasValue != q.hasValue)
        Fail("round trip changed an attribute", Difference(OuterHtml(x), OuterHtml(y)));
    }
    if (x->children.size() != y->children.size())
      Fail("round trip changed the children", Difference(OuterHtml(x), OuterHtml(y)));
    for (size_t i = 0; i < x->children.size(); ++i) stack.push_back({x->children[i], y->children[i]});
  }
}

// Every child points back at its parent. Returns whether an element lies at the nesting cap,
// where deeper elements were attached as siblings: such a tree is not expected to read back.
bool CheckLinksAndCap(const Node* root) {
  bool capped = false;
  std::vector<std::pair<const Node*, int>> stack = {{root, 0}};
  while (!stack.empty()) {
    auto [node, depth] = stack.back();
    stack.pop_back();
    if (node->IsElement() && depth >= kMaxDepth) capped = true;
    for (const Node* child : node->children) {
      if (child->parent != node) Fail("a child does not point at its parent", OuterHtml(node));
      stack.push_back({child, depth + (node->IsElement() ? 1 : 0)});
    }
  }
  return capped;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Text page(reinterpret_cast<const char*>(data), size);
  Tree tree;
  ParseDocument(tree, page);
  if (!tree.DocumentElement() || !tree.Head() || !tree.Body()) Fail("no HTML, HEAD or BODY", page);
  Text html = OuterHtml(tree.Root());
  InnerText(tree.Root());
  TextContent(tree.Root());
  if (!CheckLinksAndCap(tree.Root())) {
    Tree again;
    ParseDocument(again, html);
    ExpectSameTree(tree.Root(), again.Root());
    if (OuterHtml(again.Root()) != html) Fail("serialisation is not stable", html);
  }

  // The input's last bytes also pick which element gets which piece of it.
  FuzzedDataProvider choices(data, size);
  for (int round = 0; round < 4 && choices.remaining_bytes() > 0; ++round) {
    std::vector<Node*> elements = ElementsByTagName(tree.Root(), "*");
    Node* target = elements[choices.ConsumeIntegralInRange<size_t>(0, elements.size() - 1)];
    size_t start = choices.ConsumeIntegralInRange<size_t>(0, size);
    size_t length = choices.ConsumeIntegralInRange<size_t>(0, size - start);
    Text markup = page.substr(start, length);
    if (choices.ConsumeBool()) tree.SetInnerHtml(target, markup);
    else tree.ReplaceNode(target, markup, false);
    CheckLinksAndCap(tree.Root());
  }
  OuterHtml(tree.Root());
  InnerText(tree.Root());
  return 0;
}
