/*
 * Reads, sets and calls members of a COM object by name through IDispatch. A service takes an
 * object, a member name and arguments already wrapped as variants, and passes them down to Invoke,
 * which asks the object for the member's id and makes the call. The answer lands in an
 * AutomationVariant that owns it, and a converter then turns it into a text, number, logical value
 * or object. References and strings belong to the wrapper classes, so the services can return
 * early without freeing anything by hand.
 */
#include "web/automation_object.h"

#include <oleauto.h>

#include <string>

namespace {

// Converts in two passes: the first call measures, the second fills. The length is passed
// explicitly, so no terminator is counted and zero bytes inside the text survive. A failed
// measurement gives an empty string.
std::wstring WideName(const Text& text) {
  if (text.empty()) return std::wstring();
  int n = MultiByteToWideChar(936, 0, text.data(), int(text.size()), nullptr, 0);
  std::wstring out(size_t(n > 0 ? n : 0), L'\0');
  if (n > 0) MultiByteToWideChar(936, 0, text.data(), int(text.size()), out.data(), n);
  return out;
}

// The reverse of WideName, with the same two passes. The length comes from the caller because a
// BSTR may hold zero characters before its end.
Text FromWide(const wchar_t* text, int length) {
  if (!text || length <= 0) return Text();
  int n = WideCharToMultiByte(936, 0, text, length, nullptr, 0, nullptr, nullptr);
  Text out(size_t(n > 0 ? n : 0), '\0');
  if (n > 0) WideCharToMultiByte(936, 0, text, length, out.data(), n, nullptr, nullptr);
  return out;
}

// Looks the member up and invokes it; false when the object is empty, lacks the member or the
// call fails. arguments are in call order.
bool Invoke(const AutomationObject& object, const Text& member, WORD flags, const VARIANT* const* arguments,
            size_t count, VARIANT* result) {
  IDispatch* dispatch = object.Get();
  if (!dispatch) return false;
  std::wstring name = WideName(member);
  LPOLESTR names[] = {name.data()};
  DISPID id = DISPID_UNKNOWN;
  if (FAILED(dispatch->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id))) return false;
  // Invoke takes the arguments last first. The values are only read, never changed.
  std::vector<VARIANT> reversed(count);
  // These are bitwise copies that still share strings and objects with the caller's variants, so
  // they must not be cleared here. With three arguments, the first goes to slot 2 and the last to
  // slot 0.
  for (size_t i = 0; i < count; ++i) reversed[count - 1 - i] = *arguments[i];
  DISPPARAMS params = {reversed.empty() ? nullptr : reversed.data(), nullptr, UINT(count), 0};
  // A property write must pass its new value as an argument named DISPID_PROPERTYPUT; IDispatch
  // rejects or misreads an unnamed one.
  DISPID putId = DISPID_PROPERTYPUT;
  if (flags == DISPATCH_PROPERTYPUT) {
    params.rgdispidNamedArgs = &putId;
    params.cNamedArgs = 1;
  }
  // Zeroed because the strings are freed below whether or not the call filled them in;
  // SysFreeString ignores null.
  EXCEPINFO error = {};
  UINT badArgument = 0;
  HRESULT hr = dispatch->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &params, result, &error, &badArgument);
  SysFreeString(error.bstrSource);
  SysFreeString(error.bstrDescription);
  SysFreeString(error.bstrHelpFile);
  return SUCCEEDED(hr);
}

// Passes pointers into the caller's list rather than copies, so the list must stay unchanged until
// the call returns.
bool InvokeArgs(const AutomationObject& object, const Text& member, WORD flags, const AutomationArgs& arguments,
                VARIANT* result) {
  std::vector<const VARIANT*> values;
  values.reserve(arguments.size());
  for (const AutomationArg& a : arguments) values.push_back(&a.Get());
  return Invoke(object, member, flags, values.data(), values.size(), result);
}

// A string is taken as it is, empty and null variants give an empty text, and other types go
// through the platform's conversion, so the integer 12 becomes "12". A value that can't be
// converted gives an empty text too.
Text VariantToText(const VARIANT& value) {
  if (value.vt == VT_BSTR) return FromWide(value.bstrVal, value.bstrVal ? int(SysStringLen(value.bstrVal)) : 0);
  if (value.vt == VT_EMPTY || value.vt == VT_NULL) return Text();
  VARIANT text;
  VariantInit(&text);
  Text out;
  if (SUCCEEDED(VariantChangeType(&text, const_cast<VARIANT*>(&value), 0, VT_BSTR)))
    out = FromWide(text.bstrVal, text.bstrVal ? int(SysStringLen(text.bstrVal)) : 0);
  VariantClear(&text);
  return out;
}

// Gives 0 when the conversion fails, which looks the same as a real 0. A logical true converts to
// -1, not 1.
double NumberOf(const VARIANT& value) {
  VARIANT number;
  VariantInit(&number);
  double out = 0;
  if (SUCCEEDED(VariantChangeType(&number, const_cast<VARIANT*>(&value), 0, VT_R8))) out = number.dblVal;
  VariantClear(&number);
  return out;
}

AutomationObject ObjectOf(const VARIANT& value) {
  VARIANT plain;
  VariantInit(&plain);
  // Follows a by-reference variant to its value and takes a separate reference to any object in
  // it, which VariantClear gives back below.
  if (FAILED(VariantCopyInd(&plain, const_cast<VARIANT*>(&value)))) return AutomationObject();
  AutomationObject out;
  if (plain.vt == VT_DISPATCH && plain.pdispVal) {
    out = AutomationObject(plain.pdispVal);
  } else if (plain.vt == VT_UNKNOWN && plain.punkVal) {
    IDispatch* dispatch = nullptr;
    // QueryInterface has already added a reference for us, so the result is adopted; the plain
    // constructor would add a second one that nobody releases.
    if (SUCCEEDED(plain.punkVal->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch))))
      out = AutomationObject::Adopt(dispatch);
  }
  VariantClear(&plain);
  return out;
}

// A logical value is read directly. Others are converted, so any nonzero number counts as true,
// and a failed conversion gives false.
bool LogicalOf(const VARIANT& value) {
  if (value.vt == VT_BOOL) return value.boolVal != VARIANT_FALSE;
  VARIANT logical;
  VariantInit(&logical);
  bool out = false;
  if (SUCCEEDED(VariantChangeType(&logical, const_cast<VARIANT*>(&value), 0, VT_BOOL)))
    out = logical.boolVal != VARIANT_FALSE;
  VariantClear(&logical);
  return out;
}

}  // namespace

// ---- AutomationObject ----

AutomationObject::AutomationObject(IDispatch* object) : object_(object) {
  if (object_) object_->AddRef();
}

// Doesn't call AddRef, so the caller must own a reference and must not release it afterwards.
AutomationObject AutomationObject::Adopt(IDispatch* object) {
  AutomationObject out;
  out.object_ = object;
  return out;
}

AutomationObject::AutomationObject(const AutomationObject& other) : object_(other.object_) {
  if (object_) object_->AddRef();
}

AutomationObject::AutomationObject(AutomationObject&& other) noexcept : object_(other.object_) {
  other.object_ = nullptr;
}

AutomationObject& AutomationObject::operator=(const AutomationObject& other) {
  // The new reference is taken before the old one goes, so assigning an object its own
  // referent never frees it.
  IDispatch* incoming = other.object_;
  if (incoming) incoming->AddRef();
  IDispatch* old = object_;
  object_ = incoming;
  if (old) old->Release();
  return *this;
}

AutomationObject& AutomationObject::operator=(AutomationObject&& other) noexcept {
  // Without this test, moving an object onto itself would null its pointer and release the
  // reference.
  if (this != &other) {
    IDispatch* old = object_;
    object_ = other.object_;
    other.object_ = nullptr;
    if (old) old->Release();
  }
  return *this;
}

AutomationObject::~AutomationObject() { Release(); }

void AutomationObject::Release() {
  IDispatch* old = object_;
  // Cleared before the call, so code that runs during the release, or a second Release, finds the
  // object already empty.
  object_ = nullptr;
  if (old) old->Release();
}

// ---- AutomationVariant ----

AutomationVariant::AutomationVariant() { VariantInit(&value_); }

AutomationVariant::AutomationVariant(const AutomationVariant& other) {
  // VariantCopy clears its destination first, so the destination must be a valid empty variant and
  // not raw memory.
  VariantInit(&value_);
  VariantCopy(&value_, const_cast<VARIANT*>(&other.value_));
}

AutomationVariant& AutomationVariant::operator=(const AutomationVariant& other) {
  if (this != &other) {
    VARIANT copy;
    VariantInit(&copy);
    VariantCopy(&copy, const_cast<VARIANT*>(&other.value_));
    VariantClear(&value_);
    // Hands over ownership by plain assignment; the local copy must not be cleared, or value_
    // would point at freed data.
    value_ = copy;
  }
  return *this;
}

AutomationVariant::~AutomationVariant() { VariantClear(&value_); }

// Frees the old content first, because a call that fills the variant overwrites it without
// releasing anything.
VARIANT* AutomationVariant::Receive() {
  VariantClear(&value_);
  return &value_;
}

// ---- AutomationArg ----

AutomationArg::AutomationArg(const Text& text) {
  VARIANT* v = value_.Receive();
  std::wstring wide = WideName(text);
  v->vt = VT_BSTR;
  // The new string belongs to value_, whose destructor frees it.
  v->bstrVal = SysAllocStringLen(wide.data(), UINT(wide.size()));
}

// Null becomes an empty text. Without this overload a string literal would pick the bool
// constructor, since pointer to bool is a built-in conversion and ranks above one to Text.
AutomationArg::AutomationArg(const char* text) : AutomationArg(Text(text ? text : "")) {}

AutomationArg::AutomationArg(int number) {
  VARIANT* v = value_.Receive();
  v->vt = VT_I4;
  v->lVal = number;
}

AutomationArg::AutomationArg(double number) {
  VARIANT* v = value_.Receive();
  v->vt = VT_R8;
  v->dblVal = number;
}

AutomationArg::AutomationArg(bool value) {
  VARIANT* v = value_.Receive();
  v->vt = VT_BOOL;
  // Automation's true is -1, with all bits set, so the C++ value can't be stored directly.
  v->boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
}

AutomationArg::AutomationArg(const AutomationObject& object) {
  VARIANT* v = value_.Receive();
  v->vt = VT_DISPATCH;
  v->pdispVal = object.Get();
  // Clearing value_ will release this pointer, so it needs its own reference. An empty object is
  // passed as a null object, not as a missing argument.
  if (v->pdispVal) v->pdispVal->AddRef();
}

AutomationArg::AutomationArg(const AutomationVariant& value) : value_(value) {}

// ---- services ----

Text GetTextMember(const AutomationObject& object, const Text& member) {
  AutomationVariant result;
  if (!Invoke(object, member, DISPATCH_PROPERTYGET, nullptr, 0, result.Receive())) return Text();
  return VariantToText(result.Get());
}

Text GetTextMember(const AutomationObject& object, const Text& member, const AutomationArg& argument) {
  AutomationVariant result;
  const VARIANT* args[] = {&argument.Get()};
  if (!Invoke(object, member, DISPATCH_PROPERTYGET, args, 1, result.Receive())) return Text();
  return VariantToText(result.Get());
}

double GetNumberMember(const AutomationObject& object, const Text& member) {
  AutomationVariant result;
  if (!Invoke(object, member, DISPATCH_PROPERTYGET, nullptr, 0, result.Receive())) return 0;
  return NumberOf(result.Get());
}

AutomationObject GetObjectMember(const AutomationObject& object, const Text& member) {
  AutomationVariant result;
  if (!Invoke(object, member, DISPATCH_PROPERTYGET, nullptr, 0, result.Receive())) return AutomationObject();
  return ObjectOf(result.Get());
}

AutomationObject GetObjectMember(const AutomationObject& object, const Text& member, const AutomationArg& argument) {
  AutomationVariant result;
  const VARIANT* args[] = {&argument.Get()};
  if (!Invoke(object, member, DISPATCH_PROPERTYGET, args, 1, result.Receive())) return AutomationObject();
  return ObjectOf(result.Get());
}

AutomationVariant GetVariantMember(const AutomationObject& object, const Text& member) {
  AutomationVariant result;
  // Empties whatever a failed call may have left in the result.
  if (!Invoke(object, member, DISPATCH_PROPERTYGET, nullptr, 0, result.Receive())) result.Receive();
  return result;
}

double VariantToNumber(const AutomationVariant& value) { return NumberOf(value.Get()); }

bool SetMember(const AutomationObject& object, const Text& member, const AutomationArg& value) {
  const VARIANT* args[] = {&value.Get()};
  // A property write returns no value, so no result variant is supplied.
  return Invoke(object, member, DISPATCH_PROPERTYPUT, args, 1, nullptr);
}

// The result is received and dropped; its destructor frees any string or object the method
// returned.
void CallMethod(const AutomationObject& object, const Text& method, const AutomationArgs& arguments) {
  AutomationVariant result;
  InvokeArgs(object, method, DISPATCH_METHOD, arguments, result.Receive());
}

bool CallMethodSucceeded(const AutomationObject& object, const Text& method, const AutomationArgs& arguments) {
  AutomationVariant result;
  return InvokeArgs(object, method, DISPATCH_METHOD, arguments, result.Receive());
}

// False means either that the call failed or that the method answered false.
bool CallLogicalMethod(const AutomationObject& object, const Text& method, const AutomationArgs& arguments) {
  AutomationVariant result;
  if (!InvokeArgs(object, method, DISPATCH_METHOD, arguments, result.Receive())) return false;
  return LogicalOf(result.Get());
}

AutomationObject CallObjectMethod(const AutomationObject& object, const Text& method,
                                  const AutomationArgs& arguments) {
  AutomationVariant result;
  if (!InvokeArgs(object, method, DISPATCH_METHOD, arguments, result.Receive())) return AutomationObject();
  return ObjectOf(result.Get());
}

bool IsEmptyObject(const AutomationObject& object) { return object.IsEmpty(); }
