// Late-bound access to browser objects: an owning reference to an IDispatch and the member
// services every web-page operation goes through.
//
// Members are reached by name (GetIDsOfNames, then Invoke with DISPATCH_PROPERTYGET,
// DISPATCH_PROPERTYPUT or DISPATCH_METHOD). Texts are GBK on our side and BSTRs (code page 936)
// on the platform's. Every service is safe on an empty object and on a member the object lacks:
// it then gives an empty text, 0, false or an empty object.
#pragma once

#include <windows.h>
#include <oaidl.h>

#include <vector>

#include "runtime/text/text.h"

// Empty, or one reference to a browser object. Copying adds a reference to the same object;
// Release drops it (once) and leaves the object empty.
class AutomationObject {
 public:
  AutomationObject() = default;
  // Adds its own reference to object (which may be null).
  explicit AutomationObject(IDispatch* object);
  // Takes over the caller's reference.
  static AutomationObject Adopt(IDispatch* object);
  AutomationObject(const AutomationObject& other);
  AutomationObject(AutomationObject&& other) noexcept;
  AutomationObject& operator=(const AutomationObject& other);
  AutomationObject& operator=(AutomationObject&& other) noexcept;
  ~AutomationObject();

  void Release();
  IDispatch* Get() const { return object_; }
  bool IsEmpty() const { return object_ == nullptr; }

 private:
  IDispatch* object_ = nullptr;
};

// A value of any type, owned (VariantClear when it goes).
class AutomationVariant {
 public:
  AutomationVariant();
  AutomationVariant(const AutomationVariant& other);
  AutomationVariant& operator=(const AutomationVariant& other);
  ~AutomationVariant();
  const VARIANT& Get() const { return value_; }
  VARIANT* Receive();  // cleared, to be filled by a call
  VARTYPE Type() const { return value_.vt; }

 private:
  VARIANT value_;
};

// One argument of a member call: a text, an integer, a real, a logical value, an object or a
// variant.
class AutomationArg {
 public:
  AutomationArg(const Text& text);
  AutomationArg(const char* text);
  AutomationArg(int number);
  AutomationArg(double number);
  AutomationArg(bool value);
  AutomationArg(const AutomationObject& object);
  AutomationArg(const AutomationVariant& value);
  const VARIANT& Get() const { return value_.Get(); }

 private:
  AutomationVariant value_;
};
using AutomationArgs = std::vector<AutomationArg>;

// A member read with or without one argument (a property read with a parameter).
Text GetTextMember(const AutomationObject& object, const Text& member);
Text GetTextMember(const AutomationObject& object, const Text& member, const AutomationArg& argument);
double GetNumberMember(const AutomationObject& object, const Text& member);
AutomationObject GetObjectMember(const AutomationObject& object, const Text& member);
AutomationObject GetObjectMember(const AutomationObject& object, const Text& member,
                                 const AutomationArg& argument);
AutomationVariant GetVariantMember(const AutomationObject& object, const Text& member);
double VariantToNumber(const AutomationVariant& value);
// True when the property was set.
bool SetMember(const AutomationObject& object, const Text& member, const AutomationArg& value);
void CallMethod(const AutomationObject& object, const Text& method, const AutomationArgs& arguments = {});
// As CallMethod, telling whether the object had the method and the call succeeded.
bool CallMethodSucceeded(const AutomationObject& object, const Text& method, const AutomationArgs& arguments = {});
bool CallLogicalMethod(const AutomationObject& object, const Text& method, const AutomationArgs& arguments = {});
AutomationObject CallObjectMethod(const AutomationObject& object, const Text& method,
                                  const AutomationArgs& arguments = {});
bool IsEmptyObject(const AutomationObject& object);
