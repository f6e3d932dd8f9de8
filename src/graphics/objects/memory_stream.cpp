#include "graphics/objects/memory_stream.h"

#include <algorithm>
#include <cstring>

#include "graphics/objects/graphics_seams.h"

// The block and the stream under one or more MemoryStream copies.
struct MemoryStream::Block {
  HGLOBAL memoryBlock = nullptr;
  IStream* comStream = nullptr;
  bool freeBlockHere = false;  // our own fixed block under a stream that does not own it

  ~Block() {
    ULONG remaining = 0;
    if (comStream) remaining = GraphicsSeamsTable().ReleaseStream(comStream);
    // Freed only once the stream is gone; if GDI+ still holds the stream it still reads the
    // block, and the memory stays rather than being pulled from under it.
    if (memoryBlock && freeBlockHere && remaining == 0) GraphicsSeamsTable().GlobalFree(memoryBlock);
  }
};

MemoryStream& MemoryStream::operator=(const MemoryStream& other) {
  if (this != &other) {
    Release();
    block_ = other.block_;
    lockedData_ = other.lockedData_;
  }
  return *this;
}

IStream* MemoryStream::Create() {
  Release();
  auto block = std::make_shared<Block>();
  block->memoryBlock = GlobalAlloc(GMEM_MOVEABLE, 0);
  if (block->memoryBlock) {
    if (FAILED(CreateStreamOnHGlobal(block->memoryBlock, TRUE, &block->comStream))) {
      block->comStream = nullptr;
      block->freeBlockHere = true;  // no stream took it
    }
  }
  if (!block->memoryBlock) return nullptr;
  block_ = block;
  return block_->comStream;
}

IStream* MemoryStream::Create(const Bytes& data) { return CreateOver(data.data(), data.size()); }

IStream* MemoryStream::Create(const Bytes& data, int size) {
  size_t n = size <= 0 ? 0 : std::min(static_cast<size_t>(size), data.size());
  return CreateOver(data.data(), n);
}

IStream* MemoryStream::CreateOver(const uint8_t* data, size_t n) {
  Release();
  auto block = std::make_shared<Block>();
  // A fixed block of no bytes still has a size of one on some systems; an empty moveable block
  // has none, so the stream really is empty.
  block->memoryBlock = n ? GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, n) : GlobalAlloc(GMEM_MOVEABLE, 0);
  if (!block->memoryBlock) return nullptr;
  block->freeBlockHere = true;
  lockedData_ = GlobalLock(block->memoryBlock);
  if (FAILED(CreateStreamOnHGlobal(block->memoryBlock, FALSE, &block->comStream))) block->comStream = nullptr;
  if (lockedData_ && n) std::memcpy(lockedData_, data, n);
  GlobalUnlock(block->memoryBlock);
  block_ = block;
  return block_->comStream;
}

void MemoryStream::Release() { block_.reset(); }

int MemoryStream::GetSize() {
  if (!block_ || !block_->memoryBlock) return 0;
  lockedData_ = GlobalLock(block_->memoryBlock);
  SIZE_T size = GlobalSize(block_->memoryBlock);
  GlobalUnlock(block_->memoryBlock);
  return static_cast<int>(size);
}

IStream* MemoryStream::GetStream() const { return block_ ? block_->comStream : nullptr; }

HGLOBAL MemoryStream::GetHGlobal() const { return block_ ? block_->memoryBlock : nullptr; }

bool MemoryStream::Attach(IStream* stream) {
  Release();
  if (!stream) return false;
  auto block = std::make_shared<Block>();
  block->comStream = stream;
  HGLOBAL memory = nullptr;
  if (FAILED(GetHGlobalFromStream(stream, &memory))) memory = nullptr;
  block->memoryBlock = memory;
  block_ = block;
  return memory != nullptr;
}

Bytes MemoryStream::ReadAll() {
  if (!block_ || !block_->memoryBlock) return Bytes();
  HGLOBAL memory = block_->memoryBlock;
  lockedData_ = GlobalLock(memory);
  size_t size = GlobalSize(memory);
  // A growing stream's block may be larger than what was written; the tail is no content.
  if (block_->comStream) {
    STATSTG stat = {};
    if (SUCCEEDED(block_->comStream->Stat(&stat, STATFLAG_NONAME))) {
      size = std::min<size_t>(size, static_cast<size_t>(stat.cbSize.QuadPart));
    }
  }
  Bytes out;
  if (lockedData_ && size) {
    const uint8_t* p = static_cast<const uint8_t*>(lockedData_);
    out.assign(p, p + size);
  }
  GlobalUnlock(memory);
  return out;
}
