// The built-in HTML view's document tree: a forgiving parser, the legacy markup serialisation
// and the rendered text.
//
// The parser accepts any byte sequence and always yields a tree with an HTML element holding a
// HEAD and a BODY. Nesting is bounded (kMaxDepth) and every walk over the tree (parse,
// serialise, text, destroy) is iterative, so a hostile page cannot exhaust the stack. Texts are
// GBK bytes, taken as they arrive; character references are decoded (a code point GBK lacks
// becomes "?"). No Windows header is needed here, so the tree also builds natively (sanitizer
// tests, fuzzing).
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include "runtime/text/text.h"

namespace htmltree {

constexpr int kMaxDepth = 512;          // deeper elements are attached at this depth
constexpr size_t kMaxNodes = 1u << 22;  // past this, the rest of the input is one text node

enum class NodeKind : unsigned char { Document, Element, TextNode, Comment, Doctype };

struct Attribute {
  Text name;   // lower case
  Text value;  // decoded
  bool hasValue = true;
};

struct Node {
  NodeKind kind = NodeKind::Element;
  Text name;  // element: lower-case tag name
  Text data;  // text, comment or doctype content
  std::vector<Attribute> attributes;
  Node* parent = nullptr;
  std::vector<Node*> children;

  bool IsElement() const { return kind == NodeKind::Element; }
  bool Is(const char* tag) const { return kind == NodeKind::Element && name == tag; }
  const Attribute* FindAttribute(const Text& lowerName) const;
  Text GetAttribute(const Text& lowerName) const;  // empty when absent
  void SetAttribute(const Text& lowerName, const Text& value);
  bool RemoveAttribute(const Text& lowerName);
};

// Owns every node it ever made; detached nodes live until the tree goes, so a DOM wrapper that
// still points at a removed node never dangles.
class Tree {
 public:
  Tree();
  Tree(const Tree&) = delete;
  Tree& operator=(const Tree&) = delete;

  Node* NewNode(NodeKind kind, const Text& name = Text());
  Node* Root() const { return root_; }
  Node* DocumentElement() const;  // the HTML element
  Node* Head() const;
  // The HEAD; when there is none (setting the HTML element's content through the object model
  // takes it away), a new one made first in the HTML element.
  Node* EnsureHead();
  Node* Body() const;             // the BODY (or FRAMESET) element
  size_t NodeCount() const { return nodes_.size(); }

  // Appends child at the end of parent's children (detaching it from its old parent first).
  static void AppendChild(Node* parent, Node* child);
  static void Detach(Node* node);
  static void RemoveChildren(Node* parent);
  // Replaces parent's children with what markup parses to (as the content of parent).
  void SetInnerHtml(Node* parent, const Text& markup);
  // Replaces parent's children with one text node (none for an empty text).
  void SetInnerText(Node* parent, const Text& text);
  // Puts in node's place what markup parses to as content of node's parent (outerHTML), or
  // one text node of it when asText (outerText); false when node has no element parent or is
  // the BODY.
  bool ReplaceNode(Node* node, const Text& markup, bool asText);

  // Every change made through the object model: bumps version and tells the observer (the
  // view showing the tree, so it repaints).
  void Changed() {
    ++version;
    if (onChange) onChange(observer);
  }
  unsigned version = 0;
  void (*onChange)(void* observer) = nullptr;
  // A link followed, a form submitted or window.navigate called: the page asks the view
  // showing it to go to an absolute address, sending form (the fields of a form that posts)
  // when it is not null. Null when no view shows the tree.
  void (*onNavigate)(void* observer, const Text& address, const Text* form) = nullptr;
  void* observer = nullptr;
  // Empties the document to a bare HTML with a HEAD (document.open).
  void Reset();

 private:
  std::deque<Node> nodes_;
  Node* root_;
};

// Parses a whole page.
void ParseDocument(Tree& tree, const char* data, size_t size);
inline void ParseDocument(Tree& tree, const Text& text) { ParseDocument(tree, text.data(), text.size()); }

// The document an image address is shown as: an IMG in the BODY.
void BuildImageDocument(Tree& tree, const Text& address, const Text& title);
// The document a plug-in's content is shown as: an EMBED of that address and type.
void BuildEmbedDocument(Tree& tree, const Text& address, const Text& type);

// Legacy serialisation: upper-case tag names, attributes in source order, a value unquoted only
// when it is non-empty and made of letters, digits, "-" and "_". A parsed page's outerHTML
// parses back to the same tree.
Text OuterHtml(const Node* node);
Text InnerHtml(const Node* node);
// The rendered text: scripts, styles and the head left out, white space collapsed, line breaks
// ("\r\n") around blocks and at BR.
Text InnerText(const Node* node);
// The concatenated text of every text node below node.
Text TextContent(const Node* node);

// For tests: sets the key of the hash that the parser's sets of attribute names use (random for
// each process otherwise), and gives that hash of a name.
void SetNameHashKeyForTests(uint32_t k0, uint32_t k1);
uint32_t NameHashForTests(const Text& name);

// Elements below root (root excluded) in document order; tag "*" or empty for all.
std::vector<Node*> ElementsByTagName(const Node* root, const Text& lowerTag);
// The first element below root in document order for which match(node) is true, or null.
template <typename Match>
Node* FindElement(const Node* root, Match match) {
  std::vector<std::pair<const Node*, size_t>> stack;
  stack.emplace_back(root, 0);
  while (!stack.empty()) {
    auto& top = stack.back();
    if (top.second >= top.first->children.size()) {
      stack.pop_back();
      continue;
    }
    Node* child = top.first->children[top.second++];
    if (child->IsElement()) {
      if (match(child)) return child;
      stack.emplace_back(child, 0);
    }
  }
  return nullptr;
}

}  // namespace htmltree
