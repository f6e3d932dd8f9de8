// Element names that share one value of the 32-bit std::hash<std::string> (libstdc++'s
// MurmurHash2 with its fixed seed, what the Windows build's maps use), as a page would pick them
// to crowd one bucket of a map keyed by names. Shared by the tree's tests and its benchmark.
//
// Each name is eight bytes of its own and a last block of four solved for the target: one
// block's mixing, and the final mixing, are invertible. A name is kept only when a tag reads it
// back unchanged (ASCII, no capital, no white space, "/" or ">").
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace collide {

constexpr uint32_t kMurmurMultiplier = 0x5bd1e995u;
constexpr uint32_t kStdHashSeed = 0xc70f6907u;

// One 4-byte block (little-endian) mixed into the state h.
inline uint32_t MixBlock(uint32_t h, const unsigned char* p) {
  const uint32_t m = kMurmurMultiplier;
  uint32_t k = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
  k *= m;
  k ^= k >> 24;
  k *= m;
  return h * m ^ k;
}

// MurmurHash2, 32 bits, as std::hash<std::string> computes it where size_t has 32 bits.
inline uint32_t Murmur2(const std::string& bytes, uint32_t seed = kStdHashSeed) {
  const uint32_t m = kMurmurMultiplier;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes.data());
  size_t len = bytes.size();
  uint32_t h = seed ^ uint32_t(len);
  for (; len >= 4; p += 4, len -= 4) h = MixBlock(h, p);
  switch (len) {
    case 3: h ^= uint32_t(p[2]) << 16; [[fallthrough]];
    case 2: h ^= uint32_t(p[1]) << 8; [[fallthrough]];
    case 1: h ^= p[0]; h *= m;
  }
  h ^= h >> 13;
  h *= m;
  h ^= h >> 15;
  return h;
}

namespace detail {

// x from x ^ (x >> shift).
inline uint32_t UndoShiftXor(uint32_t y, int shift) {
  uint32_t x = y;
  for (int done = shift; done < 32; done += shift) x = y ^ (x >> shift);
  return x;
}

inline uint32_t MultiplierInverse() {
  uint32_t inverse = kMurmurMultiplier;  // right in the low 3 bits; each step doubles them
  for (int i = 0; i < 5; ++i) inverse *= 2u - kMurmurMultiplier * inverse;
  return inverse;
}

inline bool KeepsInATag(unsigned char c) {
  return c > 0x20 && c < 0x7F && !(c >= 'A' && c <= 'Z') && c != '/' && c != '>';
}

}  // namespace detail

// count distinct names of 12 bytes, each with target for its Murmur2.
inline std::vector<std::string> CollidingElementNames(size_t count, uint32_t target = 0x2545F491u) {
  const uint32_t m = kMurmurMultiplier, inverse = detail::MultiplierInverse();
  // The state before the final mixing that ends at target.
  uint32_t beforeFinal = detail::UndoShiftXor(detail::UndoShiftXor(target, 15) * inverse, 13);
  static const char alphabet[] = "abcdefghijklmnopqrstuvwxyz012345";  // 32 letters: 5 bits each
  std::vector<std::string> names;
  names.reserve(count);
  std::string name(12, 'q');
  for (uint64_t serial = 0; names.size() < count; ++serial) {
    for (int i = 1; i < 8; ++i) name[size_t(i)] = alphabet[(serial >> (5 * (i - 1))) & 31];
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(name.data());
    uint32_t h = MixBlock(MixBlock(kStdHashSeed ^ 12u, bytes), bytes + 4);
    // The last block whose mixing turns h into beforeFinal.
    uint32_t k = detail::UndoShiftXor((beforeFinal ^ h * m) * inverse, 24) * inverse;
    bool kept = true;
    for (int i = 0; i < 4 && kept; ++i) {
      unsigned char c = (unsigned char)(k >> (8 * i));
      kept = detail::KeepsInATag(c);
      name[size_t(8 + i)] = char(c);
    }
    if (kept) names.push_back(name);
  }
  return names;
}

}  // namespace collide
