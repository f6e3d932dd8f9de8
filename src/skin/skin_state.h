// The skin's process-wide state: one record per skinned window and what is painted behind
// every frame. The program's start-up creates it and its exit frees it, through the calls
// below; everything else in it is the skin's own. UI thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "runtime/text/text.h"

struct SkinRecord;

// The picture drawn stretched behind every frame. Each write gives it a new version, so a
// frame painted from one picture is told from the next without comparing the bytes (about
// 1 MB for the start-up background).
class SkinPicture {
 public:
  SkinPicture& operator=(const Bytes& bytes) {
    bytes_ = bytes;
    ++version_;
    return *this;
  }
  void clear() {
    Bytes().swap(bytes_);
    ++version_;
  }
  bool empty() const { return bytes_.empty(); }
  const Bytes& bytes() const { return bytes_; }
  operator const Bytes&() const { return bytes_; }
  uint64_t version() const { return version_; }
  friend bool operator==(const SkinPicture& picture, const Bytes& bytes) { return picture.bytes_ == bytes; }

 private:
  Bytes bytes_;
  uint64_t version_ = 0;
};

extern std::vector<std::shared_ptr<SkinRecord>> g_skinRecords;  // in the order of attachment
extern int g_skinBackgroundColor;                              // filled behind every frame; -1 none
extern SkinPicture g_skinBackgroundPicture;                     // written by SetSkinBackgroundPicture

// Gives g_skinRecords a fresh empty list (start-up).
void InitSkinRecords();
// Drops every record with everything it owns, leaving an empty list (exit).
void FreeSkinRecords();
// Frees the background picture's bytes (exit).
void FreeSkinBackgroundPicture();
