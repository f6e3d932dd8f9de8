// The built-in view's document object model as COM objects.
//
// Documents, elements and collections are real IDispatch objects; member names are matched
// without regard to letter case, as the browser's object model does. An element or collection
// keeps its document (and so the whole tree) alive. A document also answers QueryInterface for
// IID_IHTMLDocument with itself. Texts cross the boundary as BSTRs (code page 936 on our side).
//
// Beside reading and editing the tree, the model does what the page operations need: form
// fields (value, checked, selectedIndex, options), styles, clicks with their default actions
// (a link is followed and a form submitted through the tree's onNavigate, so they load in the
// view showing the page), document open/write/close, the
// page's frames as windows (not loaded: a name and an element), and window.createPopup. Page
// scripts never run: execScript fails, and so does firing an event that has a handler.
#pragma once

#include <windows.h>
#include <oaidl.h>

#include <memory>

#include "runtime/htmlview/html_tree.h"

namespace htmldom {

// A new document over tree with one reference, owned by the caller; url is its address.
IDispatch* CreateDocument(std::unique_ptr<htmltree::Tree> tree, const Text& url);

// The tree behind a document made by CreateDocument, or null for any other object.
htmltree::Tree* TreeOf(IDispatch* document);

// address resolved against base, as a link's target is against its page ("../b.htm" on
// "http://h/x/a.htm" is "http://h/b.htm"); an absolute address is returned as it is.
Text ResolveAddress(const Text& base, const Text& address);

// The value of one declaration (lower-case property name, "background-color") in a style
// attribute's text; empty when it has none.
Text StyleDeclaration(const Text& style, const Text& cssName);

// GBK text <-> BSTR (code page 936).
BSTR ToBstr(const Text& text);
Text FromBstr(BSTR text);

}  // namespace htmldom
