#include "runtime/htmlview/html_dom.h"

#include <mshtml.h>
#include <oleauto.h>

#include <mutex>
#include <string>
#include <vector>

using htmltree::Node;
using htmltree::NodeKind;
using htmltree::Tree;

namespace htmldom {

BSTR ToBstr(const Text& text) {
  if (text.empty()) return SysAllocStringLen(L"", 0);
  int n = MultiByteToWideChar(936, 0, text.data(), int(text.size()), nullptr, 0);
  BSTR out = SysAllocStringLen(nullptr, UINT(n > 0 ? n : 0));
  if (out && n > 0) MultiByteToWideChar(936, 0, text.data(), int(text.size()), out, n);
  return out;
}

Text FromBstr(BSTR text) {
  if (!text) return Text();
  int len = int(SysStringLen(text));
  if (len == 0) return Text();
  int n = WideCharToMultiByte(936, 0, text, len, nullptr, 0, nullptr, nullptr);
  Text out(size_t(n > 0 ? n : 0), '\0');
  if (n > 0) WideCharToMultiByte(936, 0, text, len, out.data(), n, nullptr, nullptr);
  return out;
}

namespace {

// Answered only by our own documents, so the tree can be found without trusting a foreign
// object's layout.
const IID kBuiltInDocumentIid = {0x6f1c2a7e, 0x53b1, 0x4c8e, {0x9a, 0x41, 0x2d, 0x7e, 0x90, 0x13, 0xbc, 0x55}};

enum Member : DISPID {
  kItem = DISPID_VALUE,
  kDocumentElement = 1,
  kBody,
  kTitle,
  kUrl,
  kReadyState,
  kGetElementsByTagName,
  kGetElementById,
  kGetElementsByName,
  kAll,
  kImages,
  kLinks,
  kForms,
  kAnchors,
  kScripts,
  kFrames,
  kParentWindow,
  kNodeType,
  kNodeName,
  kCharset,
  kCreateElement,
  kActiveElement,
  kElementFromPoint,
  kTagName,
  kOuterHtml,
  kInnerHtml,
  kInnerText,
  kOuterText,
  kTextContent,
  kId,
  kClassName,
  kGetAttribute,
  kSetAttribute,
  kRemoveAttribute,
  kParentElement,
  kParentNode,
  kChildren,
  kOwnerDocument,
  kSourceIndex,
  kLength,
  kNamedItem,
  kTags,
  kReflectedFirst = 1000,  // element properties that mirror an attribute
  kDynamicFirst = 100000,  // any other attribute of an element, by name
};

struct MemberName {
  const wchar_t* name;
  DISPID id;
};

const MemberName kDocumentMembers[] = {
    {L"documentElement", kDocumentElement}, {L"body", kBody},
    {L"title", kTitle},                     {L"URL", kUrl},
    {L"readyState", kReadyState},           {L"getElementsByTagName", kGetElementsByTagName},
    {L"getElementById", kGetElementById},   {L"getElementsByName", kGetElementsByName},
    {L"all", kAll},                         {L"images", kImages},
    {L"links", kLinks},                     {L"forms", kForms},
    {L"anchors", kAnchors},                 {L"scripts", kScripts},
    {L"frames", kFrames},                   {L"parentWindow", kParentWindow},
    {L"nodeType", kNodeType},               {L"nodeName", kNodeName},
    {L"charset", kCharset},                 {L"defaultCharset", kCharset},
    {L"createElement", kCreateElement},     {L"activeElement", kActiveElement},
    {L"elementFromPoint", kElementFromPoint},
};

const MemberName kElementMembers[] = {
    {L"tagName", kTagName},
    {L"nodeName", kNodeName},
    {L"nodeType", kNodeType},
    {L"outerHTML", kOuterHtml},
    {L"innerHTML", kInnerHtml},
    {L"innerText", kInnerText},
    {L"outerText", kOuterText},
    {L"textContent", kTextContent},
    {L"id", kId},
    {L"className", kClassName},
    {L"getAttribute", kGetAttribute},
    {L"setAttribute", kSetAttribute},
    {L"removeAttribute", kRemoveAttribute},
    {L"parentElement", kParentElement},
    {L"parentNode", kParentNode},
    {L"children", kChildren},
    {L"all", kAll},
    {L"getElementsByTagName", kGetElementsByTagName},
    {L"ownerDocument", kOwnerDocument},
    {L"document", kOwnerDocument},
    {L"sourceIndex", kSourceIndex},
};

const MemberName kCollectionMembers[] = {
    {L"length", kLength}, {L"item", kItem}, {L"namedItem", kNamedItem}, {L"tags", kTags},
};

// Element properties that read and write an attribute: property name, attribute name, and
// whether the value is a logical one (present or not).
struct Reflected {
  const wchar_t* property;
  const char* attribute;
  bool logical;
};
const Reflected kReflected[] = {
    {L"name", "name", false},         {L"src", "src", false},
    {L"href", "href", false},         {L"value", "value", false},
    {L"type", "type", false},         {L"title", "title", false},
    {L"alt", "alt", false},           {L"target", "target", false},
    {L"action", "action", false},     {L"method", "method", false},
    {L"width", "width", false},       {L"height", "height", false},
    {L"border", "border", false},     {L"align", "align", false},
    {L"lang", "lang", false},         {L"dir", "dir", false},
    {L"rel", "rel", false},           {L"content", "content", false},
    {L"htmlFor", "for", false},       {L"httpEquiv", "http-equiv", false},
    {L"text", "text", false},         {L"checked", "checked", true},
    {L"selected", "selected", true},  {L"disabled", "disabled", true},
    {L"readOnly", "readonly", true},  {L"multiple", "multiple", true},
};

bool SameName(const wchar_t* a, const wchar_t* b) {
  for (;; ++a, ++b) {
    wchar_t x = *a, y = *b;
    if (x >= L'A' && x <= L'Z') x = wchar_t(x - L'A' + L'a');
    if (y >= L'A' && y <= L'Z') y = wchar_t(y - L'A' + L'a');
    if (x != y) return false;
    if (!x) return true;
  }
}

template <size_t N>
DISPID Lookup(const MemberName (&table)[N], const wchar_t* name) {
  for (const MemberName& m : table)
    if (SameName(m.name, name)) return m.id;
  return DISPID_UNKNOWN;
}

// Attribute names handed out as member ids; ids stay valid for the process.
class DynamicNames {
 public:
  DISPID IdOf(const Text& lowerName) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (size_t i = 0; i < names_.size(); ++i)
      if (names_[i] == lowerName) return DISPID(kDynamicFirst + i);
    names_.push_back(lowerName);
    return DISPID(kDynamicFirst + names_.size() - 1);
  }
  bool NameOf(DISPID id, Text& out) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (id < kDynamicFirst || size_t(id - kDynamicFirst) >= names_.size()) return false;
    out = names_[size_t(id - kDynamicFirst)];
    return true;
  }

 private:
  std::mutex mutex_;
  std::vector<Text> names_;
};
DynamicNames& Dynamic() {
  static DynamicNames names;
  return names;
}

Text NarrowAscii(const wchar_t* name) {
  Text out;
  for (; *name; ++name) {
    wchar_t c = *name;
    if (c >= L'A' && c <= L'Z') c = wchar_t(c - L'A' + L'a');
    out += c < 0x80 ? char(c) : '?';
  }
  return out;
}

// ---- arguments and results ----

class Args {
 public:
  explicit Args(DISPPARAMS* params) : params_(params) {}
  UINT Count() const {
    return params_ ? params_->cArgs - params_->cNamedArgs : 0;
  }
  // Positional argument i (0-based, in call order).
  const VARIANT* At(UINT i) const {
    if (i >= Count()) return nullptr;
    return &params_->rgvarg[params_->cArgs - 1 - i];
  }
  const VARIANT* PutValue() const {
    if (!params_ || params_->cArgs == 0) return nullptr;
    return &params_->rgvarg[0];
  }
  bool TextAt(UINT i, Text& out) const { return ToText(At(i), out); }
  static bool ToText(const VARIANT* v, Text& out) {
    if (!v) return false;
    VARIANT copy;
    VariantInit(&copy);
    if (FAILED(VariantChangeType(&copy, const_cast<VARIANT*>(v), 0, VT_BSTR))) return false;
    out = FromBstr(copy.bstrVal);
    VariantClear(&copy);
    return true;
  }
  static bool ToLogical(const VARIANT* v) {
    if (!v) return false;
    VARIANT copy;
    VariantInit(&copy);
    if (FAILED(VariantChangeType(&copy, const_cast<VARIANT*>(v), 0, VT_BOOL))) return false;
    return copy.boolVal != VARIANT_FALSE;
  }
  // A number argument, or a text that is one; false for a text that is not.
  static bool ToIndex(const VARIANT* v, long& out) {
    VARIANT copy;
    VariantInit(&copy);
    if (FAILED(VariantCopyInd(&copy, const_cast<VARIANT*>(v)))) return false;
    bool ok = false;
    if (copy.vt != VT_BSTR) {
      VARIANT number;
      VariantInit(&number);
      if (SUCCEEDED(VariantChangeType(&number, &copy, 0, VT_R8))) {
        out = long(number.dblVal);
        ok = true;
      }
    }
    VariantClear(&copy);
    return ok;
  }

 private:
  DISPPARAMS* params_;
};

void SetText(VARIANT* result, const Text& text) {
  if (!result) return;
  result->vt = VT_BSTR;
  result->bstrVal = ToBstr(text);
}
void SetInt(VARIANT* result, long value) {
  if (!result) return;
  result->vt = VT_I4;
  result->lVal = value;
}
void SetLogical(VARIANT* result, bool value) {
  if (!result) return;
  result->vt = VT_BOOL;
  result->boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
}
void SetNull(VARIANT* result) {
  if (result) result->vt = VT_NULL;
}
// Takes over the reference.
void SetObject(VARIANT* result, IDispatch* object) {
  if (!object) {
    SetNull(result);
    return;
  }
  if (!result) {
    object->Release();
    return;
  }
  result->vt = VT_DISPATCH;
  result->pdispVal = object;
}

class Document;

// IUnknown and the parts of IDispatch every object shares.
template <typename Interface>
class DispatchBase : public Interface {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (riid == IID_IUnknown || riid == IID_IDispatch || ExtraInterface(riid)) {
      *out = static_cast<Interface*>(this);
      AddRef();
      return S_OK;
    }
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ULONG(InterlockedIncrement(&refs_)); }
  ULONG STDMETHODCALLTYPE Release() override {
    LONG left = InterlockedDecrement(&refs_);
    if (left == 0) delete this;
    return ULONG(left);
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
    if (!count) return E_POINTER;
    *count = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** info) override {
    if (info) *info = nullptr;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID,
                                          DISPID* ids) override {
    if (!names || !ids) return E_POINTER;
    if (count == 0) return S_OK;
    HRESULT hr = S_OK;
    ids[0] = names[0] ? MemberId(names[0]) : DISPID_UNKNOWN;
    if (ids[0] == DISPID_UNKNOWN) hr = DISP_E_UNKNOWNNAME;
    for (UINT i = 1; i < count; ++i) {  // named arguments are not supported
      ids[i] = DISPID_UNKNOWN;
      hr = DISP_E_UNKNOWNNAME;
    }
    return hr;
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params,
                                   VARIANT* result, EXCEPINFO*, UINT* argError) override {
    if (result) VariantInit(result);
    if (argError) *argError = 0;
    Args args(params);
    if (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) {
      const VARIANT* value = args.PutValue();
      if (!value) return DISP_E_PARAMNOTOPTIONAL;
      return Put(id, *value);
    }
    if (!(flags & (DISPATCH_PROPERTYGET | DISPATCH_METHOD))) return DISP_E_MEMBERNOTFOUND;
    return Get(id, args, result);
  }

 protected:
  virtual ~DispatchBase() = default;
  virtual bool ExtraInterface(REFIID) { return false; }
  virtual DISPID MemberId(const wchar_t* name) = 0;
  virtual HRESULT Get(DISPID id, const Args& args, VARIANT* result) = 0;
  virtual HRESULT Put(DISPID id, const VARIANT& value) { return DISP_E_MEMBERNOTFOUND; }

 private:
  LONG refs_ = 1;
};

class Document final : public DispatchBase<IHTMLDocument> {
 public:
  Document(std::unique_ptr<Tree> tree, const Text& url) : tree_(std::move(tree)), url_(url) {}
  Tree* tree() const { return tree_.get(); }
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (out && riid == kBuiltInDocumentIid) {
      *out = this;
      AddRef();
      return S_OK;
    }
    return DispatchBase<IHTMLDocument>::QueryInterface(riid, out);
  }
  HRESULT STDMETHODCALLTYPE get_Script(IDispatch** script) override {
    if (!script) return E_POINTER;
    *script = nullptr;  // page scripts never run here
    return E_NOTIMPL;
  }

 protected:
  bool ExtraInterface(REFIID riid) override { return riid == IID_IHTMLDocument; }
  DISPID MemberId(const wchar_t* name) override { return Lookup(kDocumentMembers, name); }
  HRESULT Get(DISPID id, const Args& args, VARIANT* result) override;
  HRESULT Put(DISPID id, const VARIANT& value) override;

 private:
  std::unique_ptr<Tree> tree_;
  Text url_;
};

IDispatch* NewElement(Document* document, Node* node);
IDispatch* NewCollection(Document* document, std::vector<Node*> nodes);

class Element final : public DispatchBase<IDispatch> {
 public:
  Element(Document* document, Node* node) : document_(document), node_(node) {
    document_->AddRef();
  }

 protected:
  ~Element() override { document_->Release(); }
  DISPID MemberId(const wchar_t* name) override {
    DISPID id = Lookup(kElementMembers, name);
    if (id != DISPID_UNKNOWN) return id;
    for (size_t i = 0; i < sizeof kReflected / sizeof kReflected[0]; ++i)
      if (SameName(kReflected[i].property, name)) return DISPID(kReflectedFirst + i);
    // Any attribute the element has is also a member of that name.
    Text lower = NarrowAscii(name);
    if (node_->FindAttribute(lower)) return Dynamic().IdOf(lower);
    return DISPID_UNKNOWN;
  }
  HRESULT Get(DISPID id, const Args& args, VARIANT* result) override;
  HRESULT Put(DISPID id, const VARIANT& value) override;

 private:
  Document* document_;
  Node* node_;
};

class Collection final : public DispatchBase<IDispatch> {
 public:
  Collection(Document* document, std::vector<Node*> nodes)
      : document_(document), nodes_(std::move(nodes)) {
    document_->AddRef();
  }

 protected:
  ~Collection() override { document_->Release(); }
  DISPID MemberId(const wchar_t* name) override { return Lookup(kCollectionMembers, name); }
  HRESULT Get(DISPID id, const Args& args, VARIANT* result) override {
    switch (id) {
      case kLength:
        SetInt(result, long(nodes_.size()));
        return S_OK;
      case kItem:
      case kNamedItem: {
        const VARIANT* key = args.At(0);
        if (!key) {  // no position: the first entry
          SetObject(result, nodes_.empty() ? nullptr : NewElement(document_, nodes_[0]));
          return S_OK;
        }
        long index = 0;
        if (id == kItem && Args::ToIndex(key, index)) {
          bool inRange = index >= 0 && size_t(index) < nodes_.size();
          SetObject(result, inRange ? NewElement(document_, nodes_[size_t(index)]) : nullptr);
          return S_OK;
        }
        Text name;
        if (!Args::ToText(key, name)) return DISP_E_TYPEMISMATCH;
        for (Node* node : nodes_) {
          if (node->GetAttribute("id") == name || node->GetAttribute("name") == name) {
            SetObject(result, NewElement(document_, node));
            return S_OK;
          }
        }
        SetNull(result);
        return S_OK;
      }
      case kTags: {
        Text tag;
        if (!args.TextAt(0, tag)) return DISP_E_PARAMNOTOPTIONAL;
        tag = htmltree::AsciiLower(tag);
        std::vector<Node*> matching;
        for (Node* node : nodes_)
          if (node->name == tag) matching.push_back(node);
        SetObject(result, NewCollection(document_, std::move(matching)));
        return S_OK;
      }
    }
    return DISP_E_MEMBERNOTFOUND;
  }

 private:
  Document* document_;
  std::vector<Node*> nodes_;
};

IDispatch* NewElement(Document* document, Node* node) {
  if (!node) return nullptr;
  return new Element(document, node);
}
IDispatch* NewCollection(Document* document, std::vector<Node*> nodes) {
  return new Collection(document, std::move(nodes));
}

std::vector<Node*> ElementsWhere(const Node* root, bool (*match)(const Node*)) {
  std::vector<Node*> out;
  htmltree::FindElement(root, [&](Node* node) {
    if (match(node)) out.push_back(node);
    return false;
  });
  return out;
}

HRESULT Document::Get(DISPID id, const Args& args, VARIANT* result) {
  Tree& tree = *tree_;
  switch (id) {
    case kDocumentElement:
      SetObject(result, NewElement(this, tree.DocumentElement()));
      return S_OK;
    case kBody:
    case kActiveElement:
      SetObject(result, NewElement(this, tree.Body()));
      return S_OK;
    case kTitle: {
      Node* title = htmltree::FindElement(tree.Root(), [](Node* n) { return n->Is("title"); });
      Text text = htmltree::TextContent(title);
      // Titles read back with their white space collapsed and trimmed.
      Text collapsed;
      for (char c : text) {
        bool space = c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f';
        if (space) {
          if (!collapsed.empty() && collapsed.back() != ' ') collapsed += ' ';
        } else {
          collapsed += c;
        }
      }
      while (!collapsed.empty() && collapsed.back() == ' ') collapsed.pop_back();
      SetText(result, collapsed);
      return S_OK;
    }
    case kUrl:
      SetText(result, url_);
      return S_OK;
    case kReadyState:
      SetText(result, "complete");
      return S_OK;
    case kCharset:
      SetText(result, "gb2312");
      return S_OK;
    case kNodeType:
      SetInt(result, 9);
      return S_OK;
    case kNodeName:
      SetText(result, "#document");
      return S_OK;
    case kGetElementsByTagName: {
      Text tag;
      if (!args.TextAt(0, tag)) return DISP_E_PARAMNOTOPTIONAL;
      SetObject(result, NewCollection(this, htmltree::ElementsByTagName(tree.Root(), htmltree::AsciiLower(tag))));
      return S_OK;
    }
    case kGetElementById: {
      Text key;
      if (!args.TextAt(0, key)) return DISP_E_PARAMNOTOPTIONAL;
      // As the legacy engine does, an element whose name matches also counts.
      Node* found = htmltree::FindElement(tree.Root(), [&](Node* n) {
        return n->GetAttribute("id") == key;
      });
      if (!found)
        found = htmltree::FindElement(tree.Root(), [&](Node* n) { return n->GetAttribute("name") == key; });
      SetObject(result, NewElement(this, found));
      return S_OK;
    }
    case kGetElementsByName: {
      Text key;
      if (!args.TextAt(0, key)) return DISP_E_PARAMNOTOPTIONAL;
      std::vector<Node*> nodes;
      htmltree::FindElement(tree.Root(), [&](Node* n) {
        const htmltree::Attribute* a = n->FindAttribute("name");
        if (a && a->value == key) nodes.push_back(n);
        return false;
      });
      SetObject(result, NewCollection(this, std::move(nodes)));
      return S_OK;
    }
    case kAll:
      SetObject(result, NewCollection(this, htmltree::ElementsByTagName(tree.Root(), "*")));
      return S_OK;
    case kImages:
      SetObject(result, NewCollection(this, htmltree::ElementsByTagName(tree.Root(), "img")));
      return S_OK;
    case kForms:
      SetObject(result, NewCollection(this, htmltree::ElementsByTagName(tree.Root(), "form")));
      return S_OK;
    case kScripts:
      SetObject(result, NewCollection(this, htmltree::ElementsByTagName(tree.Root(), "script")));
      return S_OK;
    case kLinks:
      SetObject(result, NewCollection(this, ElementsWhere(tree.Root(), [](const Node* n) {
                  return (n->name == "a" || n->name == "area") && n->FindAttribute("href");
                })));
      return S_OK;
    case kAnchors:
      SetObject(result, NewCollection(this, ElementsWhere(tree.Root(), [](const Node* n) {
                  return n->name == "a" && n->FindAttribute("name");
                })));
      return S_OK;
    case kFrames:  // no frames are loaded
      SetObject(result, NewCollection(this, {}));
      return S_OK;
    case kParentWindow:
    case kElementFromPoint:
      SetNull(result);
      return S_OK;
    case kCreateElement: {
      Text tag;
      if (!args.TextAt(0, tag)) return DISP_E_PARAMNOTOPTIONAL;
      SetObject(result, NewElement(this, tree.NewNode(NodeKind::Element, htmltree::AsciiLower(tag))));
      return S_OK;
    }
  }
  return DISP_E_MEMBERNOTFOUND;
}

HRESULT Document::Put(DISPID id, const VARIANT& value) {
  if (id != kTitle) return DISP_E_MEMBERNOTFOUND;
  Text text;
  if (!Args::ToText(&value, text)) return DISP_E_TYPEMISMATCH;
  Tree& tree = *tree_;
  Node* title = htmltree::FindElement(tree.Root(), [](Node* n) { return n->Is("title"); });
  if (!title) {
    title = tree.NewNode(NodeKind::Element, "title");
    Tree::AppendChild(tree.Head(), title);
  }
  tree.SetInnerText(title, text);
  return S_OK;
}

HRESULT Element::Get(DISPID id, const Args& args, VARIANT* result) {
  Node* node = node_;
  if (id >= kReflectedFirst && id < kReflectedFirst + DISPID(sizeof kReflected / sizeof kReflected[0])) {
    const Reflected& r = kReflected[id - kReflectedFirst];
    if (r.logical)
      SetLogical(result, node->FindAttribute(r.attribute) != nullptr);
    else
      SetText(result, node->GetAttribute(r.attribute));
    return S_OK;
  }
  Text dynamicName;
  if (Dynamic().NameOf(id, dynamicName)) {
    const htmltree::Attribute* a = node->FindAttribute(dynamicName);
    if (a) SetText(result, a->value);
    else SetNull(result);
    return S_OK;
  }
  switch (id) {
    case kTagName:
    case kNodeName:
      SetText(result, htmltree::AsciiUpper(node->name));
      return S_OK;
    case kNodeType:
      SetInt(result, 1);
      return S_OK;
    case kOuterHtml:
      SetText(result, htmltree::OuterHtml(node));
      return S_OK;
    case kInnerHtml:
      SetText(result, htmltree::InnerHtml(node));
      return S_OK;
    case kInnerText:
    case kOuterText:
      SetText(result, htmltree::InnerText(node));
      return S_OK;
    case kTextContent:
      SetText(result, htmltree::TextContent(node));
      return S_OK;
    case kId:
      SetText(result, node->GetAttribute("id"));
      return S_OK;
    case kClassName:
      SetText(result, node->GetAttribute("class"));
      return S_OK;
    case kGetAttribute: {
      Text name;
      if (!args.TextAt(0, name)) return DISP_E_PARAMNOTOPTIONAL;
      name = htmltree::AsciiLower(name);
      if (name == "classname") name = "class";
      const htmltree::Attribute* a = node->FindAttribute(name);
      if (a) SetText(result, a->value);
      else SetNull(result);
      return S_OK;
    }
    case kSetAttribute: {
      Text name, value;
      if (!args.TextAt(0, name) || !args.TextAt(1, value)) return DISP_E_PARAMNOTOPTIONAL;
      name = htmltree::AsciiLower(name);
      if (name == "classname") name = "class";
      node->SetAttribute(name, value);
      document_->tree()->Changed();
      return S_OK;
    }
    case kRemoveAttribute: {
      Text name;
      if (!args.TextAt(0, name)) return DISP_E_PARAMNOTOPTIONAL;
      bool removed = node->RemoveAttribute(htmltree::AsciiLower(name));
      if (removed) document_->tree()->Changed();
      SetLogical(result, removed);
      return S_OK;
    }
    case kParentElement:
    case kParentNode: {
      Node* parent = node->parent;
      if (parent && !parent->IsElement()) parent = nullptr;
      SetObject(result, NewElement(document_, parent));
      return S_OK;
    }
    case kChildren: {
      std::vector<Node*> elements;
      for (Node* child : node->children)
        if (child->IsElement()) elements.push_back(child);
      SetObject(result, NewCollection(document_, std::move(elements)));
      return S_OK;
    }
    case kAll:
      SetObject(result, NewCollection(document_, htmltree::ElementsByTagName(node, "*")));
      return S_OK;
    case kGetElementsByTagName: {
      Text tag;
      if (!args.TextAt(0, tag)) return DISP_E_PARAMNOTOPTIONAL;
      SetObject(result, NewCollection(document_, htmltree::ElementsByTagName(node, htmltree::AsciiLower(tag))));
      return S_OK;
    }
    case kOwnerDocument:
      document_->AddRef();
      SetObject(result, document_);
      return S_OK;
    case kSourceIndex: {
      long index = -1, i = 0;
      htmltree::FindElement(document_->tree()->Root(), [&](Node* n) {
        if (n == node) index = i;
        ++i;
        return n == node;
      });
      SetInt(result, index);
      return S_OK;
    }
  }
  return DISP_E_MEMBERNOTFOUND;
}

HRESULT Element::Put(DISPID id, const VARIANT& value) {
  Node* node = node_;
  Tree& tree = *document_->tree();
  if (id >= kReflectedFirst && id < kReflectedFirst + DISPID(sizeof kReflected / sizeof kReflected[0])) {
    const Reflected& r = kReflected[id - kReflectedFirst];
    if (r.logical) {
      if (Args::ToLogical(&value)) node->SetAttribute(r.attribute, Text());
      else node->RemoveAttribute(r.attribute);
    } else {
      Text text;
      if (!Args::ToText(&value, text)) return DISP_E_TYPEMISMATCH;
      node->SetAttribute(r.attribute, text);
    }
    tree.Changed();
    return S_OK;
  }
  Text text;
  Text dynamicName;
  if (Dynamic().NameOf(id, dynamicName)) {
    if (!Args::ToText(&value, text)) return DISP_E_TYPEMISMATCH;
    node->SetAttribute(dynamicName, text);
    tree.Changed();
    return S_OK;
  }
  switch (id) {
    case kId:
    case kClassName:
      if (!Args::ToText(&value, text)) return DISP_E_TYPEMISMATCH;
      node->SetAttribute(id == kId ? "id" : "class", text);
      tree.Changed();
      return S_OK;
    case kInnerHtml:
      if (!Args::ToText(&value, text)) return DISP_E_TYPEMISMATCH;
      tree.SetInnerHtml(node, text);
      return S_OK;
    case kInnerText:
    case kTextContent:
      if (!Args::ToText(&value, text)) return DISP_E_TYPEMISMATCH;
      tree.SetInnerText(node, text);
      return S_OK;
  }
  return DISP_E_MEMBERNOTFOUND;
}

}  // namespace

IDispatch* CreateDocument(std::unique_ptr<Tree> tree, const Text& url) {
  if (!tree) tree = std::make_unique<Tree>();
  return static_cast<IHTMLDocument*>(new Document(std::move(tree), url));
}

Tree* TreeOf(IDispatch* document) {
  if (!document) return nullptr;
  void* ours = nullptr;
  if (FAILED(document->QueryInterface(kBuiltInDocumentIid, &ours)) || !ours) return nullptr;
  Document* doc = static_cast<Document*>(ours);
  Tree* tree = doc->tree();
  doc->Release();  // the caller holds the document, so the tree stays
  return tree;
}

}  // namespace htmldom
