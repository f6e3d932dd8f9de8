// GdiplusFontFamily (one GDI+ font family, owned) and GdiplusFontCollection (a GDI+ font
// collection handle it does not own; an empty one stands for the installed fonts).
#pragma once

#include <vector>

#include "graphics/objects/gdiplus_object.h"

class GdiplusFontCollection;

class GdiplusFontFamily : public GdiplusObject {
 public:
  explicit GdiplusFontFamily(GraphicsLibrary& library = SecondGraphicsLibrary()) : GdiplusObject(library) {}
  GdiplusFontFamily(const GdiplusFontFamily&) = default;
  GdiplusFontFamily& operator=(const GdiplusFontFamily& other);
  ~GdiplusFontFamily() override;

  void OnNativeObjectSet(void* handle) override { familyHandle = handle; }
  // False, without a call, when the object holds no family.
  virtual bool Delete();
  // Without a collection (or with an empty one) the installed fonts are searched.
  bool CreateFromName(const Text& name, const GdiplusFontCollection* collection = nullptr);
  bool CreateGenericSansSerif();
  bool CreateGenericSerif();
  bool CreateGenericMonospace();
  bool Clone(GdiplusObject& target);
  Text GetFamilyName();
  bool IsStyleAvailable(int style);
  int GetEmHeight(int style);
  int GetCellAscent(int style);
  int GetCellDescent(int style);
  int GetLineSpacing(int style);

 private:
  bool Created(int status, void* family);

  void* familyHandle = nullptr;
};

class GdiplusFontCollection : public GdiplusObject {
 public:
  explicit GdiplusFontCollection(GraphicsLibrary& library = SecondGraphicsLibrary()) : GdiplusObject(library) {}
  GdiplusFontCollection(const GdiplusFontCollection&) = default;
  GdiplusFontCollection& operator=(const GdiplusFontCollection&) = default;
  ~GdiplusFontCollection() override = default;  // the handle is not ours to release

  void OnNativeObjectSet(void* handle) override;
  virtual void OnCollectionSet(void* handle) {}
  int GetFamilyCount();
  // Replaces the caller's families with `sought` objects; those past the number found stay
  // empty. Each family object holds its own clone of the listed family. Below 1 sought:
  // InvalidParameter, the array untouched.
  int GetFamilies(int sought, std::vector<GdiplusFontFamily>& families);

 private:
  void* collectionHandle = nullptr;
};
