/*
 * Gives each nonnull handle a fresh sharing token, then runs the class hook; also allocates
 * through GDI+ and records statuses in the library instance.
 */
#include "graphics/objects/gdiplus_object.h"

#include "graphics/objects/gdiplus_flat.h"

void GdiplusObject::SetNativeObject(void* handle) {
  nativeObject = handle;
  if (handle) {
    // The int's value is unused; only its reference count matters to SoleOwner.
    share_ = std::make_shared<int>(0);
  } else {
    share_.reset();
  }
  OnNativeObjectSet(handle);
}

void* GdiplusObject::AllocMemory(size_t size) { return gdip::GdipAlloc(size); }

void GdiplusObject::FreeMemory(void* address) { gdip::GdipFree(address); }

bool GdiplusObject::Store(int status) {
  library_->g_lastGdiplusStatus = status;
  return status == 0;
}
