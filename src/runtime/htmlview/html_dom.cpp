/*
 * Wraps an HTML node tree in late-bound COM objects that answer in the manner of a browser's
 * document model. A caller turns a member name into an id through GetIDsOfNames, then Invoke sends
 * the id to the object's Get or Put, which reads or edits the tree's nodes. The objects made for
 * elements, collections, styles and windows keep little beyond a raw node pointer and a counted
 * reference to the Document, whose tree they share. Clicks, form submissions and navigate calls
 * end in RequestNavigation, which resolves the address and hands it to the tree's onNavigate
 * callback. Markup from write calls gathers in the Document and is parsed at close, so a page
 * being written needs that final call.
 */
#include "runtime/htmlview/html_dom.h"

#include "runtime/htmlview/popup_window.h"

#include <mshtml.h>
#include <oleauto.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

using htmltree::Node;
using htmltree::NodeKind;
using htmltree::Tree;

namespace htmldom {

// The caller owns the returned string and frees it, unless a result variant takes it over. Empty
// text still gives an allocated string of length zero rather than a null pointer.
BSTR ToBstr(const Text& text) {
  if (text.empty()) return SysAllocStringLen(L"", 0);
  // The first call, without a buffer, measures how many UTF-16 units are needed. The length is
  // passed explicitly, so no terminator is counted; SysAllocStringLen adds its own.
  int n = MultiByteToWideChar(936, 0, text.data(), int(text.size()), nullptr, 0);
  BSTR out = SysAllocStringLen(nullptr, UINT(n > 0 ? n : 0));
  if (out && n > 0) MultiByteToWideChar(936, 0, text.data(), int(text.size()), out, n);
  return out;
}

// Reads the length kept with the BSTR, so embedded null characters survive. Null and empty both
// come back as empty text, and the BSTR stays the caller's to free.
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

// The ids are shared by all the object kinds: kOwnerDocument, for one, answers "document" on
// elements, windows and popups. Get and Put must therefore be given ids that came from the same
// kind of object. Fixed members have to stay below 1000, where the ids computed from table
// positions begin.
enum Member : DISPID {
  // DISPID_VALUE is 0, the default member in automation, so calling a collection directly, as in
  // list(0), arrives here as item.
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
  kClick,
  kFocus,
  kBlur,
  kStyle,
  kOptions,
  kSelectedIndex,
  kSubmit,
  kFireEvent,
  kForm,
  kOpen,
  kWrite,
  kWriteln,
  kClose,
  kSelection,
  kExecScript,
  kNavigate,
  kCreatePopup,
  kCssText,
  kNameMember,
  kShow,
  kHide,
  kIsOpen,
  kFrameElement,
  kReflectedFirst = 1000,  // element properties that mirror an attribute
  kDynamicFirst = 100000,  // any other attribute of an element, by name
};

// One row of a name table. Several names may share an id, which makes them aliases.
struct MemberName {
  const wchar_t* name;
  DISPID id;
};

// "charset" and "defaultCharset" are such aliases. The order of rows carries no meaning, because
// the id is stored and not derived from the position.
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
    {L"open", kOpen},                       {L"write", kWrite},
    {L"writeln", kWriteln},                 {L"close", kClose},
    {L"selection", kSelection},
};

// Searched before kReflected and before the node's own attributes, so a name listed here wins over
// an attribute of the same name.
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
    {L"click", kClick},
    {L"focus", kFocus},
    {L"blur", kBlur},
    {L"style", kStyle},
    {L"options", kOptions},
    {L"selectedIndex", kSelectedIndex},
    {L"submit", kSubmit},
    {L"fireEvent", kFireEvent},
    {L"form", kForm},
};

const MemberName kWindowMembers[] = {
    {L"document", kOwnerDocument}, {L"execScript", kExecScript}, {L"navigate", kNavigate},
    {L"createPopup", kCreatePopup},
};

const MemberName kPopupMembers[] = {
    {L"document", kOwnerDocument}, {L"show", kShow}, {L"hide", kHide}, {L"isOpen", kIsOpen},
};

// The names are wider than what FrameWindow::Get can carry out, so a script finds execScript or
// navigate and gets E_NOTIMPL from the call rather than an unknown name.
const MemberName kFrameWindowMembers[] = {
    {L"name", kNameMember},          {L"frameElement", kFrameElement}, {L"document", kOwnerDocument},
    {L"execScript", kExecScript},    {L"navigate", kNavigate},         {L"createPopup", kCreatePopup},
};

const MemberName kCollectionMembers[] = {
    {L"length", kLength}, {L"item", kItem}, {L"namedItem", kNamedItem}, {L"tags", kTags},
};

// Element properties that read and write an attribute: property name, attribute name, and
// whether the value is a logical one (present or not).
struct Reflected {
  // Compared without regard to ASCII case.
  const wchar_t* property;
  // Given in lower case, as the attribute lookups in this code expect; it can differ from the
  // property, as "for" does from htmlFor.
  const char* attribute;
  bool logical;
};
// The position in this table is part of the member id: "href" is entry 2, so its id is
// kReflectedFirst + 2 = 1002, and Element::Get and Put index the table with id - 1000.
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

// Automation names ignore case, so the ASCII letters are folded on both sides. A name that is a
// prefix of the other fails when its terminator meets a letter.
bool SameName(const wchar_t* a, const wchar_t* b) {
  for (;; ++a, ++b) {
    wchar_t x = *a, y = *b;
    if (x >= L'A' && x <= L'Z') x = wchar_t(x - L'A' + L'a');
    if (y >= L'A' && y <= L'Z') y = wchar_t(y - L'A' + L'a');
    if (x != y) return false;
    if (!x) return true;
  }
}

// The array size is deduced from the table, so adding a row needs no other change. An unlisted
// name gives DISPID_UNKNOWN, which GetIDsOfNames reports as an unknown name.
template <size_t N>
DISPID Lookup(const MemberName (&table)[N], const wchar_t* name) {
  for (const MemberName& m : table)
    if (SameName(m.name, name)) return m.id;
  return DISPID_UNKNOWN;
}

// Attribute names handed out as member ids; ids stay valid for the process.
class DynamicNames {
 public:
  // Names are appended and not removed, so a position keeps its meaning: the first name gets
  // 100000, the next 100001, and asking again gives the same number. The comparison is exact, so
  // callers must pass lower case.
  DISPID IdOf(const Text& lowerName) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (size_t i = 0; i < names_.size(); ++i)
      if (names_[i] == lowerName) return DISPID(kDynamicFirst + i);
    names_.push_back(lowerName);
    return DISPID(kDynamicFirst + names_.size() - 1);
  }
  // Returns false for an id that was not handed out, which lets Element::Get and Put use it as the
  // test for a dynamic member.
  bool NameOf(DISPID id, Text& out) {
    std::lock_guard<std::mutex> lock(mutex_);
    // The lower bound is tested first, so the subtraction cannot be negative when it is turned
    // into a size_t.
    if (id < kDynamicFirst || size_t(id - kDynamicFirst) >= names_.size()) return false;
    // Copied while the lock is held, because another thread's push_back could move the stored
    // strings.
    out = names_[size_t(id - kDynamicFirst)];
    return true;
  }

 private:
  std::mutex mutex_;
  std::vector<Text> names_;
};
// A function-local static is built on first use, and the language makes that first use safe
// between threads.
DynamicNames& Dynamic() {
  static DynamicNames names;
  return names;
}

// Gives the form DynamicNames expects. Characters outside ASCII become '?'. The name must not be
// null.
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
  // Keeps the pointer without copying the arguments, so an Args must not outlive the Invoke call
  // it was made in.
  explicit Args(DISPPARAMS* params) : params_(params) {}
  // Named arguments are left out, so a property put, whose value arrives as a named argument,
  // counts none. A null block counts as no arguments.
  UINT Count() const {
    return params_ ? params_->cArgs - params_->cNamedArgs : 0;
  }
  // Positional argument i (0-based, in call order).
  const VARIANT* At(UINT i) const {
    if (i >= Count()) return nullptr;
    // Automation passes arguments in reverse, with the named ones in front. Counting from the back
    // finds the positional ones: with three arguments and none named, At(0) reads rgvarg[2] and
    // At(2) reads rgvarg[0].
    return &params_->rgvarg[params_->cArgs - 1 - i];
  }
  // The new value of a property put stands first in rgvarg. It is named, so At would not reach it.
  const VARIANT* PutValue() const {
    if (!params_ || params_->cArgs == 0) return nullptr;
    return &params_->rgvarg[0];
  }
  bool TextAt(UINT i, Text& out) const { return ToText(At(i), out); }
  // Converts into a copy, so numbers and logical values are accepted and the caller's variant is
  // left as it was. On failure out keeps its old content.
  static bool ToText(const VARIANT* v, Text& out) {
    if (!v) return false;
    VARIANT copy;
    VariantInit(&copy);
    if (FAILED(VariantChangeType(&copy, const_cast<VARIANT*>(v), 0, VT_BSTR))) return false;
    out = FromBstr(copy.bstrVal);
    // FromBstr made its own copy, so the converted string can be freed here.
    VariantClear(&copy);
    return true;
  }
  // A missing value, or one that cannot be converted, counts as false. The converted copy is a
  // plain VT_BOOL and owns nothing that needs clearing.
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
    // Follows a by-reference argument to its value, so the type test below sees the real type and
    // not VT_BYREF.
    if (FAILED(VariantCopyInd(&copy, const_cast<VARIANT*>(v)))) return false;
    bool ok = false;
    // A string is turned away even when it holds digits, so item("2") goes on to the search by
    // name while item(2) picks by position.
    if (copy.vt != VT_BSTR) {
      VARIANT number;
      VariantInit(&number);
      if (SUCCEEDED(VariantChangeType(&number, &copy, 0, VT_R8))) {
        // The fraction is cut off, so 2.7 gives 2.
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

// A null result means the caller wants no value, and then nothing is allocated. The new string
// belongs to whoever clears the variant.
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
  // COM's true is -1, not 1, hence the named constants.
  result->boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
}
// VT_NULL reaches a script as null, which differs from the empty variant Invoke starts with.
void SetNull(VARIANT* result) {
  if (result) result->vt = VT_NULL;
}
// Takes over the reference.
void SetObject(VARIANT* result, IDispatch* object) {
  // The New functions return null for a missing node, so "nothing found" becomes a null value here
  // and callers need no test of their own.
  if (!object) {
    SetNull(result);
    return;
  }
  // Nobody will receive the reference, so it is dropped here; otherwise the object would leak.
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
  // The output is cleared before the test, so a refused interface leaves null behind. A derived
  // class admits one more interface through ExtraInterface without repeating the counting.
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
    // The count is kept in a local because the object, and refs_ with it, is gone after the
    // delete.
    LONG left = InterlockedDecrement(&refs_);
    if (left == 0) delete this;
    return ULONG(left);
  }
  // Reporting no type information leaves callers to bind by name through GetIDsOfNames.
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
    if (!count) return E_POINTER;
    *count = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** info) override {
    if (info) *info = nullptr;
    return E_NOTIMPL;
  }
  // Only the first name is a member; any further ones would be names of its arguments. When those
  // are present the call fails, yet ids[0] is still filled in.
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
  // The single entry for reads, writes and calls. Put receives the value alone, while Get serves
  // both property reads and method calls, since callers may set both flags for the same
  // expression.
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params,
                                   VARIANT* result, EXCEPINFO*, UINT* argError) override {
    // Done before anything can fail, so an error return leaves an empty variant that can be
    // cleared. The Set functions rely on it and overwrite without clearing.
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
  // Protected, so outside code ends an object through Release and not with delete.
  virtual ~DispatchBase() = default;
  virtual bool ExtraInterface(REFIID) { return false; }
  // Returns DISPID_UNKNOWN for a name the object does not have.
  virtual DISPID MemberId(const wchar_t* name) = 0;
  virtual HRESULT Get(DISPID id, const Args& args, VARIANT* result) = 0;
  // Objects are read-only unless they override this.
  virtual HRESULT Put(DISPID id, const VARIANT& value) { return DISP_E_MEMBERNOTFOUND; }

 private:
  // Starts at one: the creator holds the first reference, and SetObject passes that one on to the
  // caller.
  LONG refs_ = 1;
};

// Holds the tree that the other objects' node pointers lead into. They each add a reference here,
// so the tree outlives the last of them even after the caller has let the document go.
class Document final : public DispatchBase<IHTMLDocument> {
 public:
  Document(std::unique_ptr<Tree> tree, const Text& url) : tree_(std::move(tree)), url_(url) {}
  Tree* tree() const { return tree_.get(); }
  const Text& url() const { return url_; }
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    // The pointer given out for this private id is a Document*, not an interface pointer. TreeOf
    // casts it back to exactly that type, so the two places must change together.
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
  Text written_;  // markup written since document.open, parsed at close
  // True from open, or from the first write to a finished page, until close.
  bool open_ = false;
};

// These return an object with one reference that the caller takes over. Those given a single node
// return null when the node is null.
IDispatch* NewElement(Document* document, Node* node);
IDispatch* NewWindow(Document* document);
IDispatch* NewFrameWindow(Document* document, Node* frame);
IDispatch* NewStyle(Document* document, Node* node);
IDispatch* NewCollection(Document* document, std::vector<Node*> nodes);

// Made afresh for each request, so two Element objects can stand for one node and comparing their
// pointers does not tell whether the elements differ. All state lives in the node, so they agree
// with each other.
class Element final : public DispatchBase<IDispatch> {
 public:
  Element(Document* document, Node* node) : document_(document), node_(node) {
    document_->AddRef();
  }

 protected:
  ~Element() override { document_->Release(); }
  // Tries the fixed members, then the reflected properties, then the attributes present on this
  // node. "href" is therefore known on any element, while "onclick" is known just where the markup
  // has it.
  DISPID MemberId(const wchar_t* name) override {
    DISPID id = Lookup(kElementMembers, name);
    if (id != DISPID_UNKNOWN) return id;
    for (size_t i = 0; i < sizeof kReflected / sizeof kReflected[0]; ++i)
      if (SameName(kReflected[i].property, name)) return DISPID(kReflectedFirst + i);
    // Any attribute the element has is also a member of that name.
    Text lower = NarrowAscii(name);
    // The id stands for the name, not for this node, so it also works on another element; Get
    // answers null there if the attribute is missing.
    if (node_->FindAttribute(lower)) return Dynamic().IdOf(lower);
    return DISPID_UNKNOWN;
  }
  HRESULT Get(DISPID id, const Args& args, VARIANT* result) override;
  HRESULT Put(DISPID id, const VARIANT& value) override;

 private:
  Document* document_;
  Node* node_;
};

// A snapshot: the nodes are gathered when the collection is made, and later edits of the tree do
// not add or remove entries.
class Collection final : public DispatchBase<IDispatch> {
 public:
  // make gives the object an entry stands for: its element, or for frames the frame's window.
  using Maker = IDispatch* (*)(Document* document, Node* node);
  Collection(Document* document, std::vector<Node*> nodes, Maker make = &NewElement)
      : document_(document), nodes_(std::move(nodes)), make_(make) {
    document_->AddRef();
  }

 protected:
  ~Collection() override { document_->Release(); }
  // Entries are not members by name; a caller reaches them through item or namedItem.
  DISPID MemberId(const wchar_t* name) override { return Lookup(kCollectionMembers, name); }
  HRESULT Get(DISPID id, const Args& args, VARIANT* result) override {
    switch (id) {
      case kLength:
        SetInt(result, long(nodes_.size()));
        return S_OK;
      case kItem:
      case kNamedItem: {
        // item and namedItem share this path, but item alone tries the key as a position first. A
        // number given to namedItem is compared as text.
        const VARIANT* key = args.At(0);
        if (!key) {  // no position: the first entry
          SetObject(result, nodes_.empty() ? nullptr : make_(document_, nodes_[0]));
          return S_OK;
        }
        long index = 0;
        if (id == kItem && Args::ToIndex(key, index)) {
          // The sign is tested before the cast, as a negative number would turn into a huge
          // size_t. A position outside the list answers null and still succeeds: item(5) on three
          // entries gives null.
          bool inRange = index >= 0 && size_t(index) < nodes_.size();
          SetObject(result, inRange ? make_(document_, nodes_[size_t(index)]) : nullptr);
          return S_OK;
        }
        Text name;
        if (!Args::ToText(key, name)) return DISP_E_TYPEMISMATCH;
        for (Node* node : nodes_) {
          // Takes the first entry that matches by either attribute. Document's getElementById
          // differs: it goes through all ids before it looks at a name.
          if (node->GetAttribute("id") == name || node->GetAttribute("name") == name) {
            SetObject(result, make_(document_, node));
            return S_OK;
          }
        }
        SetNull(result);
        return S_OK;
      }
      case kTags: {
        Text tag;
        if (!args.TextAt(0, tag)) return DISP_E_PARAMNOTOPTIONAL;
        // Node names are compared in lower case here.
        tag = LowerCase(tag);
        std::vector<Node*> matching;
        for (Node* node : nodes_)
          if (node->name == tag) matching.push_back(node);
        // NewCollection uses the default maker, so tags on the frames collection gives elements
        // and not frame windows.
        SetObject(result, NewCollection(document_, std::move(matching)));
        return S_OK;
      }
    }
    return DISP_E_MEMBERNOTFOUND;
  }

 private:
  Document* document_;
  std::vector<Node*> nodes_;
  Maker make_;
};

IDispatch* NewElement(Document* document, Node* node) {
  if (!node) return nullptr;
  return new Element(document, node);
}
IDispatch* NewCollection(Document* document, std::vector<Node*> nodes) {
  return new Collection(document, std::move(nodes));
}

// The callback returns false each time, which keeps FindElement going through the whole tree under
// root instead of stopping at a match.
std::vector<Node*> ElementsWhere(const Node* root, bool (*match)(const Node*)) {
  std::vector<Node*> out;
  htmltree::FindElement(root, [&](Node* node) {
    if (match(node)) out.push_back(node);
    return false;
  });
  return out;
}


// ---- addresses, forms and form fields ----

bool IsSchemeChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' || c == '-' ||
         c == '.';
}

// The scheme of an absolute address ("http", "file", "javascript"), lower case; empty when relative.
Text SchemeOf(const Text& address) {
  // A colon counts just when the characters before it could form a scheme: "a/b:c" is relative
  // because of the slash, and so is ":x" with nothing in front.
  size_t colon = address.find(':');
  if (colon == Text::npos || colon == 0) return Text();
  for (size_t i = 0; i < colon; ++i)
    if (!IsSchemeChar(address[i])) return Text();
  return LowerCase(address.substr(0, colon));
}

// Removes "." and ".." segments from the path of an absolute address (after its authority).
Text RemoveDotSegments(const Text& address, size_t pathStart) {
  // The query and fragment are set aside first, so dots and slashes inside them stay untouched.
  size_t end = address.find_first_of("?#", pathStart);
  Text path = address.substr(pathStart, end == Text::npos ? Text::npos : end - pathStart);
  Text rest = end == Text::npos ? Text() : address.substr(end);
  std::vector<Text> out;
  size_t i = 0;
  bool trailing = false;
  // Runs up to and including the end, so the empty segment after a final slash is seen too: "/a/"
  // splits into "", "a" and "", and joins back to "/a/".
  while (i <= path.size()) {
    size_t slash = path.find('/', i);
    Text segment = path.substr(i, slash == Text::npos ? Text::npos : slash - i);
    bool last = slash == Text::npos;
    trailing = false;
    if (segment == ".") {
      trailing = last;
    } else if (segment == "..") {
      // The first entry is the empty piece before the leading slash and has to stay. That stops
      // ".." at the root: "/../x" becomes "/x". Otherwise the segment before is dropped:
      // "/a/b/../c" becomes "/a/c".
      if (out.size() > 1) out.pop_back();
      trailing = last;
    } else {
      out.push_back(segment);
    }
    if (last) break;
    i = slash + 1;
  }
  Text joined;
  for (size_t k = 0; k < out.size(); ++k) {
    if (k) joined += '/';
    joined += out[k];
  }
  // A path that ends in a dot segment names a folder, so it keeps a final slash: "/a/b/.." gives
  // "/a/" and not "/a".
  if (trailing) joined += '/';
  return address.substr(0, pathStart) + joined + rest;
}

// Form encoding, byte by byte: "a b&" becomes "a+b%26". A character of two bytes gets each byte
// outside the plain set escaped on its own.
void AppendQuery(Text& out, const Text& text) {
  static const char hex[] = "0123456789ABCDEF";
  // Unsigned, so a byte above 0x7F does not shift to a negative index into hex.
  for (unsigned char c : text) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
        c == '.' || c == '*') {
      out += char(c);
    } else if (c == ' ') {
      out += '+';
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
}

Text CollapsedText(const Node* node) {
  Text text = htmltree::TextContent(node);
  Text out;
  for (char c : text) {
    bool space = c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f';
    if (space) {
      // Leading white space is dropped because out is still empty, and a run adds one blank at
      // most. One trailing blank can remain, which the last loop removes: "  a \n b " gives "a b".
      if (!out.empty() && out.back() != ' ') out += ' ';
    } else {
      out += c;
    }
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// A logical attribute switched on, written as the legacy engine writes it: bare ("checked").
void SetFlag(Node* node, const char* name) {
  // An attribute that is already present keeps whatever value it has, since presence alone means
  // on.
  if (node->FindAttribute(name)) return;
  node->attributes.push_back({name, Text(), false});
}

// Starts at the parent, so a form is not its own owner. Null comes back for a null node and for
// one outside any form.
Node* FormOwner(Node* node) {
  for (Node* n = node ? node->parent : nullptr; n; n = n->parent)
    if (n->Is("form")) return n;
  return nullptr;
}

// A missing or empty type means a text field, so callers can compare the lower-case result without
// a special case.
Text InputType(const Node* node) {
  Text type = LowerCase(node->GetAttribute("type"));
  return type.empty() ? Text("text") : type;
}

std::vector<Node*> OptionsOf(const Node* select) { return htmltree::ElementsByTagName(select, "option"); }

// Tells a drop-down list from a list box. A size that is not a number reads as 0 through atoi and
// so counts as a drop-down.
bool ShowsOneOption(const Node* select) {
  if (select->FindAttribute("multiple")) return false;
  Text size = select->GetAttribute("size");
  return size.empty() || atoi(size.c_str()) <= 1;
}

// As the browser counts: the first option marked selected; a drop-down list with none marked
// shows (and so has selected) its first option.
long SelectedIndexOf(const Node* select) {
  std::vector<Node*> options = OptionsOf(select);
  for (size_t i = 0; i < options.size(); ++i)
    if (options[i]->FindAttribute("selected")) return long(i);
  // With three options and none marked, a drop-down answers 0, while a list box with size 4
  // answers -1. A select without options answers -1 in both cases.
  return !options.empty() && ShowsOneOption(select) ? 0 : -1;
}

// Selects the option at index alone; an index outside the options selects none.
void SelectIndex(Node* select, long index) {
  // Passing -1 is the way to clear the selection. The tree is not told of the change here; the
  // callers do that.
  std::vector<Node*> options = OptionsOf(select);
  for (size_t i = 0; i < options.size(); ++i) {
    if (long(i) == index) SetFlag(options[i], "selected");
    else options[i]->RemoveAttribute("selected");
  }
}

// A value attribute counts even when it is empty; the option's visible text stands in just when
// the attribute is missing.
Text OptionValue(const Node* option) {
  const htmltree::Attribute* value = option->FindAttribute("value");
  return value ? value->value : CollapsedText(option);
}

// A form field's current value: a text area's text, a select's selected option's value.
Text FieldValue(const Node* node) {
  if (node->Is("textarea")) return htmltree::TextContent(node);
  if (node->Is("option")) return OptionValue(node);
  if (node->Is("select")) {
    long index = SelectedIndexOf(node);
    std::vector<Node*> options = OptionsOf(node);
    return index >= 0 && size_t(index) < options.size() ? OptionValue(options[size_t(index)]) : Text();
  }
  // A check box or radio button without a value attribute has the value "on", as browsers submit
  // it. Other inputs read as their attribute.
  if (node->Is("input") && !node->FindAttribute("value")) {
    Text type = InputType(node);
    if (type == "checkbox" || type == "radio") return "on";
  }
  return node->GetAttribute("value");
}

// Writes the value to where FieldValue reads it: the text of a text area, the selection of a
// select, the attribute of anything else.
void SetFieldValue(Tree& tree, Node* node, const Text& value) {
  if (node->Is("textarea")) {
    tree.SetInnerText(node, value);
    return;
  }
  if (node->Is("select")) {
    std::vector<Node*> options = OptionsOf(node);
    long match = -1;
    // Stops at the first option with that value. When none has it, match stays -1 and every mark
    // is removed, after which a drop-down reads back as its first option.
    for (size_t i = 0; i < options.size() && match < 0; ++i)
      if (OptionValue(options[i]) == value) match = long(i);
    SelectIndex(node, match);
  } else {
    node->SetAttribute("value", value);
  }
  tree.Changed();
}

// Checking a radio button unchecks the others of its group (same name, same form).
void SetChecked(Tree& tree, Node* node, bool checked) {
  // Changes attributes without announcing it, so callers follow with Changed.
  if (!checked) {
    node->RemoveAttribute("checked");
    return;
  }
  SetFlag(node, "checked");
  // The rest concerns radio groups; a check box is finished here.
  if (!node->Is("input") || InputType(node) != "radio") return;
  Text name = node->GetAttribute("name");
  // A radio button without a name belongs to no group and leaves the others alone.
  if (name.empty()) return;
  Node* form = FormOwner(node);
  for (Node* other : htmltree::ElementsByTagName(tree.Root(), "input")) {
    // The whole tree is searched, so the owner has to match as well: a group of the same name in
    // another form stays as it is. Buttons outside any form share the null owner and so form a
    // group together.
    if (other != node && InputType(other) == "radio" && other->GetAttribute("name") == name &&
        FormOwner(other) == form)
      other->RemoveAttribute("checked");
  }
}

// The fields a submission sends, as "name=value" pairs joined with "&", in document order; a
// submit button sends its own only when it is the one clicked.
Text FormQuery(const Node* form, const Node* submitter) {
  Text query;
  auto add = [&](const Text& name, const Text& value) {
    // The separator goes in front of all pairs but the first, giving for instance "a=1&b=2". Names
    // are encoded like values.
    if (!query.empty()) query += '&';
    AppendQuery(query, name);
    query += '=';
    AppendQuery(query, value);
  };
  htmltree::FindElement(form, [&](Node* n) {
    Text name = n->GetAttribute("name");
    // Fields without a name and disabled ones are not sent, as in a browser.
    if (name.empty() || n->FindAttribute("disabled")) return false;
    if (n->Is("input")) {
      Text type = InputType(n);
      // A browser sends where an image button was hit. No pointer position exists here, so both
      // coordinates are 0.
      if (n == submitter && type == "image") {
        add(name + ".x", "0");
        add(name + ".y", "0");
        return false;
      }
      // Must come before the line that drops buttons, or the clicked one would be lost too.
      if (n == submitter && type == "submit") {
        add(name, n->GetAttribute("value"));
        return false;
      }
      if (type == "submit" || type == "image" || type == "button" || type == "reset" || type == "file") return false;
      // An unchecked box or radio button is left out altogether instead of being sent with an
      // empty value.
      if ((type == "checkbox" || type == "radio") && !n->FindAttribute("checked")) return false;
      add(name, FieldValue(n));
    } else if (n->Is("button")) {
      if (n == submitter) add(name, n->GetAttribute("value"));
    } else if (n->Is("textarea")) {
      add(name, FieldValue(n));
    } else if (n->Is("select")) {
      std::vector<Node*> options = OptionsOf(n);
      bool any = false;
      // Each selected option makes its own pair, so a multiple list named c may give "c=1&c=3".
      for (Node* option : options) {
        if (option->FindAttribute("selected")) {
          add(name, OptionValue(option));
          any = true;
        }
      }
      // A drop-down with nothing marked shows its first option, so that one is sent, in agreement
      // with SelectedIndexOf.
      if (!any && ShowsOneOption(n) && !options.empty()) add(name, OptionValue(options[0]));
    }
    return false;
  });
  return query;
}

// ---- style declarations ----

// Property names as scripts write them (lower-cased) and as style sheets do.
struct CssName {
  // The key must be in lower case, because Style passes names through NarrowAscii before the
  // lookup.
  const char* property;
  const char* css;
};
const CssName kCssNames[] = {
    {"backgroundcolor", "background-color"}, {"backgroundimage", "background-image"},
    {"bordercolor", "border-color"},         {"borderwidth", "border-width"},
    {"borderstyle", "border-style"},         {"bordertop", "border-top"},
    {"borderbottom", "border-bottom"},       {"borderleft", "border-left"},
    {"borderright", "border-right"},         {"fontsize", "font-size"},
    {"fontfamily", "font-family"},           {"fontweight", "font-weight"},
    {"fontstyle", "font-style"},             {"textalign", "text-align"},
    {"textdecoration", "text-decoration"},   {"lineheight", "line-height"},
    {"zindex", "z-index"},                   {"verticalalign", "vertical-align"},
    {"whitespace", "white-space"},           {"margintop", "margin-top"},
    {"marginbottom", "margin-bottom"},       {"marginleft", "margin-left"},
    {"marginright", "margin-right"},         {"paddingtop", "padding-top"},
    {"paddingbottom", "padding-bottom"},     {"paddingleft", "padding-left"},
    {"paddingright", "padding-right"},       {"overflowx", "overflow-x"},
    {"overflowy", "overflow-y"},
};

// "fontsize" gives "font-size". A name outside the table is returned unchanged, which is right for
// single words such as "color".
Text CssNameOf(const Text& lowerProperty) {
  for (const CssName& n : kCssNames)
    if (lowerProperty == n.property) return n.css;
  return lowerProperty;
}

Text Trimmed(const Text& text) {
  size_t a = text.find_first_not_of(" \t\r\n\f");
  if (a == Text::npos) return Text();
  size_t b = text.find_last_not_of(" \t\r\n\f");
  return text.substr(a, b - a + 1);
}

// The declarations of a style attribute, in order: lower-case name, value.
std::vector<std::pair<Text, Text>> ParseStyle(const Text& style) {
  std::vector<std::pair<Text, Text>> out;
  size_t i = 0;
  while (i <= style.size()) {
    size_t semi = style.find(';', i);
    Text part = style.substr(i, semi == Text::npos ? Text::npos : semi - i);
    // The first colon divides name from value, so later ones stay in the value: "a: b:c" gives
    // "b:c". A part without a colon is dropped: "color:red; ;top : 2px" yields two declarations.
    size_t colon = part.find(':');
    if (colon != Text::npos) {
      Text name = LowerCase(Trimmed(part.substr(0, colon)));
      Text value = Trimmed(part.substr(colon + 1));
      if (!name.empty()) out.emplace_back(name, value);
    }
    if (semi == Text::npos) break;
    i = semi + 1;
  }
  return out;
}

// Written back as the legacy engine writes them: "DISPLAY: none; COLOR: red".
Text SerialiseStyle(const std::vector<std::pair<Text, Text>>& declarations) {
  // No semicolon follows the last declaration. Names turn to upper case here, and ParseStyle
  // lowers them again, so the result can be read back.
  Text out;
  for (const auto& [name, value] : declarations) {
    if (!out.empty()) out += "; ";
    out += UpperCase(name) + ": " + value;
  }
  return out;
}

// Names handed out as member ids of style objects (lower case), valid for the process.
DynamicNames& StyleNames() {
  // Separate from Dynamic(), and both start at 100000. The same number can thus mean one name on a
  // style and another on an element.
  static DynamicNames names;
  return names;
}

// Keeps no declarations of its own. Each read or write parses the node's style attribute again, so
// several Style objects on one node stay in step.
class Style final : public DispatchBase<IDispatch> {
 public:
  Style(Document* document, Node* node) : document_(document), node_(node) { document_->AddRef(); }

 protected:
  ~Style() override { document_->Release(); }
  // Unlike Element, accepts any name that is not empty. A property that is not set yet must still
  // get an id, or a script could not set it; reading it gives empty text.
  DISPID MemberId(const wchar_t* name) override {
    if (SameName(name, L"cssText")) return kCssText;
    if (!*name) return DISPID_UNKNOWN;
    return StyleNames().IdOf(NarrowAscii(name));
  }
  HRESULT Get(DISPID id, const Args&, VARIANT* result) override {
    if (id == kCssText) {
      // Parsed and written back rather than returned as it stands, so the text has the same form
      // whatever the markup looked like.
      SetText(result, SerialiseStyle(ParseStyle(node_->GetAttribute("style"))));
      return S_OK;
    }
    Text property;
    if (!StyleNames().NameOf(id, property)) return DISP_E_MEMBERNOTFOUND;
    Text css = CssNameOf(property);
    Text value;
    for (const auto& [name, v] : ParseStyle(node_->GetAttribute("style")))
      if (name == css) value = v;  // the last declaration wins
    SetText(result, value);
    return S_OK;
  }
  // Rebuilds the whole declaration list and stores it as the style attribute. cssText replaces
  // everything; another property changes its own declaration and copies the others in order.
  HRESULT Put(DISPID id, const VARIANT& value) override {
    Text text;
    if (!Args::ToText(&value, text)) return DISP_E_TYPEMISMATCH;
    std::vector<std::pair<Text, Text>> declarations;
    if (id == kCssText) {
      declarations = ParseStyle(text);
    } else {
      Text property;
      if (!StyleNames().NameOf(id, property)) return DISP_E_MEMBERNOTFOUND;
      Text css = CssNameOf(property);
      text = Trimmed(text);
      bool placed = false;
      for (auto& d : ParseStyle(node_->GetAttribute("style"))) {
        if (d.first == css) {
          // The first declaration of the property takes the new value in its place and later
          // duplicates are dropped: setting color to green in "color:red;top:1px;color:blue"
          // leaves "COLOR: green; TOP: 1px". Empty text drops them all.
          if (placed || text.empty()) continue;
          d.second = text;
          placed = true;
        }
        declarations.push_back(d);
      }
      // The property was not there before, so it goes to the end.
      if (!placed && !text.empty()) declarations.emplace_back(css, text);
    }
    // Without declarations the attribute goes as well, so the markup does not keep an empty style.
    if (declarations.empty()) node_->RemoveAttribute("style");
    else node_->SetAttribute("style", SerialiseStyle(declarations));
    document_->tree()->Changed();
    return S_OK;
  }

 private:
  Document* document_;
  Node* node_;
};

// The document's window. Scripts never run in this view, so execScript always fails.
class Window final : public DispatchBase<IDispatch> {
 public:
  explicit Window(Document* document) : document_(document) { document_->AddRef(); }

 protected:
  ~Window() override { document_->Release(); }
  DISPID MemberId(const wchar_t* name) override { return Lookup(kWindowMembers, name); }
  HRESULT Get(DISPID id, const Args& args, VARIANT* result) override;

 private:
  Document* document_;
};

// A frame's window. Frames are not loaded in this view: the window tells its name and its
// element, and has no document.
class FrameWindow final : public DispatchBase<IDispatch> {
 public:
  FrameWindow(Document* document, Node* frame) : document_(document), frame_(frame) { document_->AddRef(); }

 protected:
  ~FrameWindow() override { document_->Release(); }
  DISPID MemberId(const wchar_t* name) override { return Lookup(kFrameWindowMembers, name); }
  HRESULT Get(DISPID id, const Args&, VARIANT* result) override {
    switch (id) {
      case kNameMember:
        SetText(result, frame_->GetAttribute("name"));
        return S_OK;
      case kFrameElement:
        SetObject(result, NewElement(document_, frame_));
        return S_OK;
      case kOwnerDocument:
        SetNull(result);
        return S_OK;
      // These fail as not implemented, while an id outside the switch gives DISP_E_MEMBERNOTFOUND.
      case kExecScript:
      case kNavigate:
      case kCreatePopup:
        return E_NOTIMPL;
    }
    return DISP_E_MEMBERNOTFOUND;
  }

 private:
  Document* document_;
  Node* frame_;
};

IDispatch* NewWindow(Document* document) { return new Window(document); }
IDispatch* NewFrameWindow(Document* document, Node* frame) {
  if (!frame) return nullptr;
  return new FrameWindow(document, frame);
}
IDispatch* NewStyle(Document* document, Node* node) {
  if (!node) return nullptr;
  return new Style(document, node);
}

// Asks the view that shows the document to go to address (resolved against the document's
// own). False when it cannot go: no view shows the document, or the address is a script.
bool RequestNavigation(Document* document, const Text& address, const Text* form = nullptr) {
  // Without a form, form stays null and the view is asked for a plain visit; with one it carries
  // the encoded fields of a POST.
  Tree* tree = document->tree();
  Text absolute = ResolveAddress(document->url(), Trimmed(address));
  if (absolute.empty() || !tree->onNavigate) return false;
  // Checked on the resolved address, and SchemeOf lowers the case, so "JavaScript:" is caught as
  // well.
  Text scheme = SchemeOf(absolute);
  if (scheme == "javascript" || scheme == "vbscript") return false;
  if (form && scheme != "http" && scheme != "https") return false;  // only a web server takes a form
  // form points at text owned by the caller, in SubmitForm a local, so it is good just for the
  // length of this call.
  tree->onNavigate(tree->observer, absolute, form);
  return true;
}

// A submission as the browser makes one: with the GET method the fields' query in place of
// the action's own, with POST the fields as the request's body.
HRESULT SubmitForm(Document* document, Node* form, const Node* submitter = nullptr) {
  // A null submitter means the script submitted the form itself, so no button's name is sent.
  if (!form) return E_FAIL;
  Text action = Trimmed(form->GetAttribute("action"));
  // An empty action resolves to the document's own address without its fragment.
  Text target = ResolveAddress(document->url(), action);
  if (LowerCase(Trimmed(form->GetAttribute("method"))) == "post") {
    // The fragment is cut because it is no part of a request; the action's query stays, since the
    // fields travel in the body.
    target = target.substr(0, target.find('#'));
    Text fields = FormQuery(form, submitter);
    return RequestNavigation(document, target, &fields) ? S_OK : E_FAIL;
  }
  // Query and fragment of the action both go: "find?x=1#top" with a field a=2 ends in "find?a=2".
  // RequestNavigation resolves the target again, which leaves an absolute address unchanged.
  size_t cut = target.find_first_of("?#");
  if (cut != Text::npos) target.resize(cut);
  target += '?';
  target += FormQuery(form, submitter);
  return RequestNavigation(document, target) ? S_OK : E_FAIL;
}

// window.createPopup's popup: a document of its own with an empty body, shown in a top-most
// window of its own. It goes when its last reference does.
class Popup final : public DispatchBase<IDispatch> {
 public:
  // The document has to exist before the window, which is built on its tree. The reference from
  // new is the popup's own.
  Popup() {
    auto tree = std::make_unique<Tree>();
    Tree::AppendChild(tree->DocumentElement(), tree->NewNode(NodeKind::Element, "body"));
    document_ = new Document(std::move(tree), "about:blank");
    window_ = std::make_unique<htmlview::PopupWindow>(document_->tree());
  }

 protected:
  ~Popup() override {
    window_.reset();  // first: it watches the document's tree
    // Released rather than deleted: a script may still hold the popup's document, which then lives
    // on without a window.
    document_->Release();
  }
  DISPID MemberId(const wchar_t* name) override { return Lookup(kPopupMembers, name); }
  HRESULT Get(DISPID id, const Args& args, VARIANT* result) override {
    switch (id) {
      case kOwnerDocument:
        // SetObject takes over a reference, so one is added for the caller and the popup keeps its
        // own.
        document_->AddRef();
        SetObject(result, static_cast<IHTMLDocument*>(document_));
        return S_OK;
      case kShow: {
        long where[4] = {};
        for (UINT i = 0; i < 4; ++i) {
          const VARIANT* v = args.At(i);
          // All four numbers are required, and ToIndex refuses texts, so show("1", ...) fails as
          // well.
          if (!v || !Args::ToIndex(v, where[i])) return DISP_E_PARAMNOTOPTIONAL;
        }
        // Placing a popup against an element needs the element's place on screen, and nothing
        // is laid out here.
        if (const VARIANT* anchor = args.At(4)) {
          // An anchor that is a null object, or no object at all, counts as not given, and the
          // popup is shown.
          bool given = (anchor->vt == VT_DISPATCH && anchor->pdispVal) || (anchor->vt == VT_UNKNOWN && anchor->punkVal);
          if (given) return E_NOTIMPL;
        }
        return window_->Show(int(where[0]), int(where[1]), int(where[2]), int(where[3])) ? S_OK : E_FAIL;
      }
      case kHide:
        window_->Hide();
        return S_OK;
      case kIsOpen:
        SetLogical(result, window_->IsOpen());
        return S_OK;
    }
    return DISP_E_MEMBERNOTFOUND;
  }

 private:
  Document* document_ = nullptr;
  std::unique_ptr<htmlview::PopupWindow> window_;
};

HRESULT Window::Get(DISPID id, const Args& args, VARIANT* result) {
  switch (id) {
    case kOwnerDocument:
      document_->AddRef();
      SetObject(result, static_cast<IHTMLDocument*>(document_));
      return S_OK;
    case kExecScript:
      return E_NOTIMPL;
    case kCreatePopup:
      // The caller receives the popup's first reference. When no result is wanted, SetObject
      // releases it and the popup is gone at once.
      SetObject(result, new Popup());
      return S_OK;
    case kNavigate: {
      Text address;
      if (!args.TextAt(0, address)) return DISP_E_PARAMNOTOPTIONAL;
      return RequestNavigation(document_, address) ? S_OK : E_FAIL;
    }
  }
  return DISP_E_MEMBERNOTFOUND;
}

// What a click does when no script handles it: a link is followed, a check box toggles, a radio
// button is checked, a submit button submits its form.
HRESULT Click(Document* document, Node* node) {
  // Reports success even when the submission or navigation could not go ahead; the results of
  // those calls are dropped.
  Tree& tree = *document->tree();
  if (node->Is("input")) {
    Text type = InputType(node);
    if (type == "checkbox") {
      SetChecked(tree, node, !node->FindAttribute("checked"));
      tree.Changed();
    } else if (type == "radio") {
      SetChecked(tree, node, true);
      tree.Changed();
    } else if (type == "submit" || type == "image") {
      if (Node* form = FormOwner(node)) SubmitForm(document, form, node);
    }
    // Inputs end here, so one that lies inside a link does not also follow the link.
    return S_OK;
  }
  if (node->Is("button")) {
    // Reads the attribute directly instead of through InputType, because a button without a type
    // submits, whereas an input without one is a text field.
    Text type = LowerCase(node->GetAttribute("type"));
    if (type.empty() || type == "submit")
      if (Node* form = FormOwner(node)) SubmitForm(document, form, node);
    return S_OK;
  }
  for (Node* n = node; n; n = n->parent) {  // a click inside a link follows it
    // The nearest link around the node decides, and the climb ends there whether or not it is
    // followed.
    if ((n->Is("a") || n->Is("area")) && n->FindAttribute("href")) {
      Text href = n->GetAttribute("href");
      // An address starting with '#' points into the same page, so nothing needs loading.
      if (!href.empty() && href[0] != '#') RequestNavigation(document, href);
      break;
    }
  }
  return S_OK;
}

// Objects are made anew for each read, and their first reference goes to the caller through
// SetObject.
HRESULT Document::Get(DISPID id, const Args& args, VARIANT* result) {
  Tree& tree = *tree_;
  switch (id) {
    case kDocumentElement:
      SetObject(result, NewElement(this, tree.DocumentElement()));
      return S_OK;
    case kBody:
    // Focus is not tracked, as focus and blur on an element do nothing, so the body stands for the
    // active element.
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
      // A fixed answer, also between open and close. A script that waits for the page to load goes
      // on at once.
      SetText(result, "complete");
      return S_OK;
    case kCharset:
      // Matches code page 936, which ToBstr and FromBstr use for all text.
      SetText(result, "gb2312");
      return S_OK;
    case kNodeType:
      // The DOM's number for a document node; Element answers 1.
      SetInt(result, 9);
      return S_OK;
    case kNodeName:
      SetText(result, "#document");
      return S_OK;
    case kGetElementsByTagName: {
      Text tag;
      if (!args.TextAt(0, tag)) return DISP_E_PARAMNOTOPTIONAL;
      SetObject(result, NewCollection(this, htmltree::ElementsByTagName(tree.Root(), LowerCase(tag))));
      return S_OK;
    }
    case kGetElementById: {
      Text key;
      if (!args.TextAt(0, key)) return DISP_E_PARAMNOTOPTIONAL;
      // As the legacy engine does, an element whose name matches also counts.
      Node* found = htmltree::FindElement(tree.Root(), [&](Node* n) {
        return n->GetAttribute("id") == key;
      });
      // Names are tried after the ids of the whole document have failed, so a late element with
      // the id beats an earlier one with the name.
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
        // Requires the attribute to be present, so an empty key does not pick up elements that
        // have no name at all.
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
                  // An anchor without an address is not a link. One that has both href and name
                  // appears in links and in anchors.
                  return (n->name == "a" || n->name == "area") && n->FindAttribute("href");
                })));
      return S_OK;
    case kAnchors:
      SetObject(result, NewCollection(this, ElementsWhere(tree.Root(), [](const Node* n) {
                  return n->name == "a" && n->FindAttribute("name");
                })));
      return S_OK;
    case kFrames:  // the page's frames, as windows
      // Built directly, since NewCollection offers no way to pass the maker that turns entries
      // into frame windows.
      SetObject(result, new Collection(this, ElementsWhere(tree.Root(), [](const Node* n) {
                  return n->name == "iframe" || n->name == "frame";
                }), &NewFrameWindow));
      return S_OK;
    case kParentWindow:
      SetObject(result, NewWindow(this));
      return S_OK;
    case kElementFromPoint:  // nothing is laid out, so no point has an element
    case kSelection:         // nor can anything be selected
      SetNull(result);
      return S_OK;
    case kOpen:
      // The page is replaced by what is written until close.
      tree.Reset();
      // Text from earlier writes that were not closed is discarded along with the old page.
      written_.clear();
      open_ = true;
      tree.Changed();
      AddRef();  // before SetObject, which releases it again when no result is wanted
      SetObject(result, static_cast<IHTMLDocument*>(this));
      return S_OK;
    case kWrite:
    case kWriteln: {
      // The page is emptied here without a Changed call; watchers hear of it at close, whereas
      // open announces the empty page itself.
      if (!open_) {  // writing to a finished page opens it afresh, as the browser does
        tree.Reset();
        written_.clear();
        open_ = true;
      }
      // Arguments are joined in call order with nothing between them, so write("a", 1) adds "a1".
      // If one cannot be converted, those before it stay in the text.
      for (UINT i = 0; i < args.Count(); ++i) {
        Text piece;
        if (!args.TextAt(i, piece)) return DISP_E_TYPEMISMATCH;
        written_ += piece;
      }
      if (id == kWriteln) written_ += "\r\n";
      return S_OK;
    }
    case kClose:
      // Closing a page that is not open succeeds and does nothing.
      if (open_) {
        open_ = false;
        Text markup;
        // Empties written_ for the next round. The text is parsed as a whole, so a tag split over
        // two writes is read as one.
        markup.swap(written_);
        htmltree::ParseDocument(tree, markup);
        tree.Changed();
      }
      return S_OK;
    case kCreateElement: {
      Text tag;
      if (!args.TextAt(0, tag)) return DISP_E_PARAMNOTOPTIONAL;
      // The node hangs under no parent yet, so searches from the root do not find it and its
      // sourceIndex is -1.
      SetObject(result, NewElement(this, tree.NewNode(NodeKind::Element, LowerCase(tag))));
      return S_OK;
    }
  }
  return DISP_E_MEMBERNOTFOUND;
}

HRESULT Document::Put(DISPID id, const VARIANT& value) {
  // The title is the one document property that can be set.
  if (id != kTitle) return DISP_E_MEMBERNOTFOUND;
  Text text;
  if (!Args::ToText(&value, text)) return DISP_E_TYPEMISMATCH;
  Tree& tree = *tree_;
  Node* title = htmltree::FindElement(tree.Root(), [](Node* n) { return n->Is("title"); });
  if (!title) {
    title = tree.NewNode(NodeKind::Element, "title");
    Tree::AppendChild(tree.EnsureHead(), title);  // a document without a HEAD gains one
  }
  tree.SetInnerText(title, text);
  return S_OK;
}

// Sorts ids by range: reflected properties from 1000, then attribute names from 100000, and the
// fixed members in the switch. The ranges do not overlap, so the order of the tests does not
// change the outcome.
HRESULT Element::Get(DISPID id, const Args& args, VARIANT* result) {
  Node* node = node_;
  if (id >= kReflectedFirst && id < kReflectedFirst + DISPID(sizeof kReflected / sizeof kReflected[0])) {
    const Reflected& r = kReflected[id - kReflectedFirst];
    Text attribute = r.attribute;
    // Goes through FieldValue, because the value of a select or a text area is not held in an
    // attribute of that name.
    if (attribute == "value") {
      SetText(result, FieldValue(node));
      return S_OK;
    }
    // An option's text is what it shows; on other elements the property mirrors the text
    // attribute.
    if (attribute == "text" && node->Is("option")) {
      SetText(result, CollapsedText(node));
      return S_OK;
    }
    if (r.logical)
      SetLogical(result, node->FindAttribute(r.attribute) != nullptr);
    else
      SetText(result, node->GetAttribute(r.attribute));
    return S_OK;
  }
  Text dynamicName;
  if (Dynamic().NameOf(id, dynamicName)) {
    const htmltree::Attribute* a = node->FindAttribute(dynamicName);
    // The id may have been handed out for another element, or the attribute removed since, so a
    // missing one answers null.
    if (a) SetText(result, a->value);
    else SetNull(result);
    return S_OK;
  }
  switch (id) {
    case kTagName:
    case kNodeName:
      // Names are held in lower case and read back in upper case, as the DOM does for HTML.
      SetText(result, UpperCase(node->name));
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
      name = LowerCase(name);
      // Scripts use the property's name, className, while the markup calls the attribute class.
      if (name == "classname") name = "class";
      const htmltree::Attribute* a = node->FindAttribute(name);
      if (a) SetText(result, a->value);
      else SetNull(result);
      return S_OK;
    }
    case kSetAttribute: {
      Text name, value;
      if (!args.TextAt(0, name) || !args.TextAt(1, value)) return DISP_E_PARAMNOTOPTIONAL;
      name = LowerCase(name);
      if (name == "classname") name = "class";
      node->SetAttribute(name, value);
      document_->tree()->Changed();
      return S_OK;
    }
    case kRemoveAttribute: {
      Text name;
      if (!args.TextAt(0, name)) return DISP_E_PARAMNOTOPTIONAL;
      bool removed = node->RemoveAttribute(LowerCase(name));
      // Watchers are told just when something was removed; the result tells the caller the same.
      if (removed) document_->tree()->Changed();
      SetLogical(result, removed);
      return S_OK;
    }
    case kParentElement:
    case kParentNode: {
      Node* parent = node->parent;
      // The topmost element hangs under a node that is not an element, so its parent reads as
      // null, through parentNode too.
      if (parent && !parent->IsElement()) parent = nullptr;
      SetObject(result, NewElement(document_, parent));
      return S_OK;
    }
    case kChildren: {
      std::vector<Node*> elements;
      // Text and other nodes that are not elements are skipped, so positions here differ from
      // those in node->children.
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
      SetObject(result, NewCollection(document_, htmltree::ElementsByTagName(node, LowerCase(tag))));
      return S_OK;
    }
    case kOwnerDocument:
      document_->AddRef();
      SetObject(result, document_);
      return S_OK;
    case kClick:
      return Click(document_, node);
    // Accepted without effect, so a script that sets the focus before it fills a field carries on.
    case kFocus:
    case kBlur:
      return S_OK;
    case kStyle:
      SetObject(result, NewStyle(document_, node));
      return S_OK;
    case kOptions:
      // The name resolves on any element, since kElementMembers is one table for all of them; the
      // kind is checked here instead.
      if (!node->Is("select")) return DISP_E_MEMBERNOTFOUND;
      SetObject(result, NewCollection(document_, OptionsOf(node)));
      return S_OK;
    case kSelectedIndex:
      if (!node->Is("select")) return DISP_E_MEMBERNOTFOUND;
      SetInt(result, SelectedIndexOf(node));
      return S_OK;
    case kSubmit:
      if (!node->Is("form")) return DISP_E_MEMBERNOTFOUND;
      // No submitter is passed, so unlike a click on a button this sends no button's name.
      return SubmitForm(document_, node);
    case kFireEvent: {
      // The event's handler is a script, which never runs here: firing an event that has one
      // fails; one without a handler has nothing to run and is not cancelled.
      Text event;
      if (!args.TextAt(0, event)) return DISP_E_PARAMNOTOPTIONAL;
      if (node->FindAttribute(LowerCase(event))) return E_NOTIMPL;
      SetLogical(result, true);
      return S_OK;
    }
    case kForm:
      SetObject(result, NewElement(document_, FormOwner(node)));
      return S_OK;
    case kSourceIndex: {
      // Counts the elements visited before this one, starting at 0, and stops the search once it
      // is found. An element that is not in the tree keeps -1.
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

// Writes follow the same id ranges as Get. Values are converted before the node is touched, so a
// type mismatch leaves the tree unchanged.
HRESULT Element::Put(DISPID id, const VARIANT& value) {
  Node* node = node_;
  Tree& tree = *document_->tree();
  if (id >= kReflectedFirst && id < kReflectedFirst + DISPID(sizeof kReflected / sizeof kReflected[0])) {
    const Reflected& r = kReflected[id - kReflectedFirst];
    Text attribute = r.attribute;
    if (attribute == "value") {
      Text text;
      if (!Args::ToText(&value, text)) return DISP_E_TYPEMISMATCH;
      // SetFieldValue sees to the notification itself, hence the early return past Changed below.
      SetFieldValue(tree, node, text);
      return S_OK;
    }
    if (attribute == "text" && node->Is("option")) {
      Text text;
      if (!Args::ToText(&value, text)) return DISP_E_TYPEMISMATCH;
      tree.SetInnerText(node, text);
      return S_OK;
    }
    if (attribute == "checked") {
      SetChecked(tree, node, Args::ToLogical(&value));
    } else if (attribute == "selected" && node->Is("option")) {
      // The select need not be the direct parent, since options may be grouped.
      Node* select = node->parent;
      while (select && !select->Is("select")) select = select->parent;
      bool on = Args::ToLogical(&value);
      // In a select without multiple, choosing one option must clear the others, so it goes
      // through SelectIndex. With multiple, or without a select, the option is marked alone.
      if (on && select && !select->FindAttribute("multiple")) {
        std::vector<Node*> options = OptionsOf(select);
        long index = long(std::find(options.begin(), options.end(), node) - options.begin());
        SelectIndex(select, index);
      } else if (on) {
        SetFlag(node, "selected");
      } else {
        node->RemoveAttribute("selected");
      }
    } else if (r.logical) {
      // Presence is what counts, so false has to remove the attribute; writing "false" into it
      // would leave it on.
      if (Args::ToLogical(&value)) SetFlag(node, r.attribute);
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
    // Creates the attribute again if it was removed after the id was handed out.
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
    case kOuterHtml:
    case kOuterText:
      if (!Args::ToText(&value, text)) return DISP_E_TYPEMISMATCH;
      // The flag tells the tree to take the text literally instead of as markup.
      return tree.ReplaceNode(node, text, id == kOuterText) ? S_OK : E_FAIL;
    case kSelectedIndex: {
      if (!node->Is("select")) return DISP_E_MEMBERNOTFOUND;
      long index = -1;
      // Needs a number; the text "2" is a type mismatch. An index outside the options, such as -1,
      // clears the selection.
      if (!Args::ToIndex(&value, index)) return DISP_E_TYPEMISMATCH;
      SelectIndex(node, index);
      tree.Changed();
      return S_OK;
    }
    case kStyle:  // element.style = "..." sets the declarations
      if (!Args::ToText(&value, text)) return DISP_E_TYPEMISMATCH;
      if (text.empty()) node->RemoveAttribute("style");
      else node->SetAttribute("style", SerialiseStyle(ParseStyle(text)));
      tree.Changed();
      return S_OK;
  }
  return DISP_E_MEMBERNOTFOUND;
}

}  // namespace

// The caller owns the one reference returned. A null tree is replaced by a new one, so the
// document has a tree in any case.
IDispatch* CreateDocument(std::unique_ptr<Tree> tree, const Text& url) {
  if (!tree) tree = std::make_unique<Tree>();
  return static_cast<IHTMLDocument*>(new Document(std::move(tree), url));
}

// cssName must be in lower case and spelled as in a style sheet, such as "font-size", since
// ParseStyle lowers the names it finds. A property that is not declared gives empty text.
Text StyleDeclaration(const Text& style, const Text& cssName) {
  Text value;
  for (const auto& [name, v] : ParseStyle(style))
    if (name == cssName) value = v;  // the last declaration wins
  return value;
}

// An address with a scheme of its own is returned unchanged, and so is a relative one when the
// base has no scheme to resolve against.
Text ResolveAddress(const Text& base, const Text& address) {
  if (!SchemeOf(address).empty()) return address;
  Text scheme = SchemeOf(base);
  if (scheme.empty()) return address;
  // Where the base's path starts: after "scheme://authority", or after "scheme:".
  size_t pathStart = scheme.size() + 1;
  if (base.compare(pathStart, 2, "//") == 0) {
    size_t slash = base.find('/', pathStart + 2);
    size_t stop = base.find_first_of("?#", pathStart + 2);
    // The authority ends at the first slash, '?' or '#'. A slash behind a '?' belongs to the query
    // and must not count; with none of the three, the path starts at the end of the base.
    if (slash == Text::npos || (stop != Text::npos && stop < slash)) slash = stop;
    pathStart = slash == Text::npos ? base.size() : slash;
    if (scheme == "file" && pathStart == scheme.size() + 3) {
      // "file:///C:/x": the drive belongs to the root
      size_t after = base.find('/', pathStart + 1);
      if (base.size() > pathStart + 2 && base[pathStart + 2] == ':') pathStart = after == Text::npos ? base.size() : after;
    }
  }
  Text origin = base.substr(0, pathStart);
  if (address.empty()) return base.substr(0, base.find('#'));
  // Such an address brings its own authority and takes just the scheme from the base.
  if (address.compare(0, 2, "//") == 0) return scheme + ":" + address;
  if (address[0] == '#') return base.substr(0, base.find('#')) + address;
  Text basePath = base.substr(pathStart);
  basePath = basePath.substr(0, basePath.find_first_of("?#"));
  // Keeps the base's path and replaces its query.
  if (address[0] == '?') return origin + basePath + address;
  Text joined;
  if (address[0] == '/') {
    joined = origin + address;
  } else {
    // The last segment of the base is the page and gives way to the address: "/a/b.htm" with
    // "c.htm" gives "/a/c.htm". A base without a path gets a slash put in between.
    size_t slash = basePath.rfind('/');
    joined = origin + (slash == Text::npos ? Text("/") : basePath.substr(0, slash + 1)) + address;
  }
  return RemoveDotSegments(joined, origin.size());
}

// Returns a borrowed pointer, valid as long as the caller keeps its reference to the document.
// Null comes back for a null pointer and for objects that do not know the private id.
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
