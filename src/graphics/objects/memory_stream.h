// A COM stream over a block of global memory: GDI+ reads pictures from it and writes encoded
// pictures into it.
//
// A stream made without data owns its block (the block goes with the stream's last reference).
// A stream made over data sits on a fixed block of our own, which is freed only after the
// stream has been released. Copies share the block and the stream; the last one releases them.
#pragma once

#include <memory>

#include <windows.h>
#include <objidl.h>

#include "runtime/text/text.h"

class MemoryStream {
 public:
  MemoryStream() = default;
  MemoryStream(const MemoryStream&) = default;
  MemoryStream& operator=(const MemoryStream& other);
  virtual ~MemoryStream() { Release(); }

  // An empty stream that owns its (growing) block.
  virtual IStream* Create();
  // A stream over a copy of the data's first `size` bytes (all of them when size is omitted;
  // a size beyond the data is taken as the data's length).
  virtual IStream* Create(const Bytes& data);
  virtual IStream* Create(const Bytes& data, int size);
  // Lets go of the stream and the block; nothing happens when the object holds neither.
  virtual void Release();
  // Bytes in the block.
  int GetSize();
  IStream* GetStream() const;
  HGLOBAL GetHGlobal() const;
  // Takes the caller's reference to the stream and the block under it; true when it has one.
  // The block of an attached stream is never freed here: the stream's maker knows its owner.
  bool Attach(IStream* stream);
  // The whole content of the block.
  Bytes ReadAll();

  // The address the last lock of the block gave.
  void* LockedData() const { return lockedData_; }

 private:
  struct Block;
  IStream* CreateOver(const uint8_t* data, size_t n);

  std::shared_ptr<Block> block_;
  void* lockedData_ = nullptr;
};
