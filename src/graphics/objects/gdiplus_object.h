// The root of every GDI+ wrapper class (and of the drawing surface).
//
// An object holds at most one native GDI+ object. SetNativeObject hands it one (the object
// then owns it) and runs the class's hook so the class's own handle fields stay equal to it.
// Copies share the native object: it is released once, by whichever copy lets go last.
#pragma once

#include <cstddef>
#include <memory>

#include "graphics/objects/graphics_library.h"

class GdiplusObject {
 public:
  explicit GdiplusObject(GraphicsLibrary& library = SecondGraphicsLibrary()) : library_(&library) {}
  GdiplusObject(const GdiplusObject&) = default;
  virtual ~GdiplusObject() = default;

  virtual void* GetNativeObject() const { return nativeObject; }
  // Takes the handle (0 empties the object) and tells the class through OnNativeObjectSet.
  // What the object held before is not released.
  virtual void SetNativeObject(void* handle);
  virtual void OnNativeObjectSet(void* handle) {}
  void* AllocMemory(size_t size);
  void FreeMemory(void* address);

  GraphicsLibrary& Library() const { return *library_; }

 protected:
  GdiplusObject& operator=(const GdiplusObject&) = default;

  // Keeps a flat-API status in the instance's status word; true when it is Ok.
  bool Store(int status);
  // What a call with a null handle would have answered (InvalidParameter), without the call.
  bool StoreInvalid() { return Store(2); }
  // True when no copy shares the native object, so releasing it is this object's job.
  bool SoleOwner() const { return !share_ || share_.use_count() == 1; }

  void* nativeObject = nullptr;

 private:
  GraphicsLibrary* library_;
  std::shared_ptr<int> share_;  // one token per native object, held by every copy naming it
};
