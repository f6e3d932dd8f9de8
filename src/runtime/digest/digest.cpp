// The digest service over CNG (bcrypt).
#include "runtime/digest/digest.h"

#include <windows.h>
#include <bcrypt.h>

#include <algorithm>

namespace {

constexpr int kSha256 = 22;

// Closes the provider on each return path of DigestText, including the early failures.
struct AlgorithmHandle {
  BCRYPT_ALG_HANDLE h = nullptr;
  ~AlgorithmHandle() {
    if (h) BCryptCloseAlgorithmProvider(h, 0);
  }
};

struct HashHandle {
  BCRYPT_HASH_HANDLE h = nullptr;
  ~HashHandle() {
    if (h) BCryptDestroyHash(h);
  }
};

bool Ok(NTSTATUS status) { return status >= 0; }

}  // namespace

Text DigestText(const Bytes& bytes, int algorithm) {
  if (algorithm != kSha256) return Text();
  AlgorithmHandle alg;
  if (!Ok(BCryptOpenAlgorithmProvider(&alg.h, BCRYPT_SHA256_ALGORITHM, nullptr, 0))) return Text();
  // Declared after the provider, so it is destroyed first and the hash never outlives the provider
  // it was made from.
  HashHandle hash;
  if (!Ok(BCryptCreateHash(alg.h, &hash.h, nullptr, 0, nullptr, 0, 0))) return Text();
  // BCryptHashData takes a ULONG count; feed large inputs in pieces.
  size_t done = 0;
  // Empty input skips the loop and still yields the 64-digit hash of no bytes, unlike the empty
  // text that marks a failure.
  while (done < bytes.size()) {
    ULONG piece = static_cast<ULONG>(std::min<size_t>(bytes.size() - done, 1u << 30));
    if (!Ok(BCryptHashData(hash.h, const_cast<PUCHAR>(bytes.data() + done), piece, 0))) return Text();
    done += piece;
  }
  UCHAR digest[32];
  if (!Ok(BCryptFinishHash(hash.h, digest, sizeof digest, 0))) return Text();
  static const char kHex[] = "0123456789abcdef";
  Text out;
  out.reserve(64);
  for (UCHAR b : digest) {
    // The high half goes first, so byte 0xA7 becomes "a7" and 32 bytes fill the 64 reserved
    // characters.
    out.push_back(kHex[b >> 4]);
    out.push_back(kHex[b & 15]);
  }
  return out;
}
