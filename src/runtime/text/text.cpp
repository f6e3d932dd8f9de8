/*
 * Cuts, searches, folds, replaces and converts GBK texts and byte arrays. The functions share no
 * state and return new values, so calls need no particular order. Positions arrive 1-based and
 * become 0-based offsets; those out of range are clamped or answered with an empty result, 0 or -1
 * rather than an exception. Only case folding and full-width conversion step over two-byte
 * characters as units; the rest count single bytes, so a cut can split a character.
 */
#include "runtime/text/text.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

bool IsGbkLead(uint8_t b) { return b >= 0x81 && b <= 0xFE; }

// Folds ASCII letters only; a lead byte takes its trail byte along unfolded, so two
// different Chinese texts never compare equal and never change under Upper/LowerCase.
template <typename Fold>
Text FoldText(const Text& text, Fold fold) {
  Text out = text;
  for (size_t i = 0; i < out.size(); ++i) {
    uint8_t b = static_cast<uint8_t>(out[i]);
    // A trail byte can equal an ASCII letter, as in 0x81 0x41, so the pair is skipped whole. A
    // lead byte at the very end has no trail and falls through to the fold, which leaves it
    // unchanged.
    if (IsGbkLead(b) && i + 1 < out.size()) {
      ++i;
      continue;
    }
    out[i] = static_cast<char>(fold(b));
  }
  return out;
}

uint8_t AsciiLower(uint8_t b) { return (b >= 'A' && b <= 'Z') ? b + 32 : b; }
uint8_t AsciiUpper(uint8_t b) { return (b >= 'a' && b <= 'z') ? b - 32 : b; }

}  // namespace

int LengthOfText(const Text& text) { return static_cast<int>(text.size()); }

Text LeftOfText(const Text& text, int n) {
  if (n <= 0) return Text();
  return text.substr(0, static_cast<size_t>(n));
}

Text RightOfText(const Text& text, int n) {
  if (n <= 0) return Text();
  // Tested before the subtraction below, which would wrap around in size_t if n exceeded the
  // length.
  if (static_cast<size_t>(n) >= text.size()) return text;
  return text.substr(text.size() - static_cast<size_t>(n));
}

Text MidText(const Text& text, int start, int count) {
  if (count < 1) return Text();
  if (start < 1) start = 1;
  // substr throws when its offset lies past the end, so that case leaves here. It shortens an
  // overlong count itself: start 4, count 10 on "abcde" gives "de".
  if (static_cast<size_t>(start) > text.size()) return Text();
  return text.substr(static_cast<size_t>(start - 1), static_cast<size_t>(count));
}

int FindText(const Text& text, const Text& what, int start, bool ignoreCase) {
  if (start < 1) start = 1;
  size_t from = static_cast<size_t>(start - 1);
  // An offset equal to the size still passes: an empty search text is found there, anything else
  // gives -1.
  if (from > text.size()) return -1;
  if (!ignoreCase) {
    size_t p = text.find(what, from);
    return p == Text::npos ? -1 : static_cast<int>(p) + 1;
  }
  // Fold both sides the GBK way, then compare bytes; the fold keeps lengths.
  Text t = FoldText(text, AsciiLower);
  Text w = FoldText(what, AsciiLower);
  size_t p = t.find(w, from);
  return p == Text::npos ? -1 : static_cast<int>(p) + 1;
}

// Codes 1 to 255 give one byte. Others, negative ones included, give their low 16 bits, high byte
// first: 0xB0A1 and -20319 both become B0 A1.
Text CharToText(int code) {
  if (code == 0) return Text();
  if (code > 0 && code <= 0xFF) return Text(1, static_cast<char>(code));
  Text out;
  out += static_cast<char>((code >> 8) & 0xFF);
  out += static_cast<char>(code & 0xFF);
  return out;
}

Text UpperCase(const Text& text) { return FoldText(text, AsciiUpper); }
Text LowerCase(const Text& text) { return FoldText(text, AsciiLower); }

Text ToFullWidth(const Text& text) {
  Text out;
  for (size_t i = 0; i < text.size(); ++i) {
    uint8_t b = static_cast<uint8_t>(text[i]);
    if (IsGbkLead(b) && i + 1 < text.size()) {
      out += text[i];
      out += text[++i];
    } else if (b == ' ') {
      out += "\xA1\xA1";
    } else if (b > 0x20 && b < 0x7F) {
      out += static_cast<char>(0xA3);
      // Printable ASCII maps to row A3 with the high bit set: 'A' (0x41) becomes A3 C1. Space
      // would land on A3 A0, outside that row, hence its own pair above.
      out += static_cast<char>(b + 0x80);
    } else {
      out += text[i];
    }
  }
  return out;
}

Text TrimSpaces(const Text& text) {
  size_t b = text.find_first_not_of(' ');
  if (b == Text::npos) return Text();
  size_t e = text.find_last_not_of(' ');
  return text.substr(b, e - b + 1);
}

Text RemoveSpaces(const Text& text) {
  Text out;
  // Going byte by byte cannot damage a character, since GBK trail bytes start at 0x40, above the
  // space.
  for (char c : text)
    if (c != ' ') out += c;
  return out;
}

double TextToNumber(const Text& text) {
  // strtod reads the leading number and ignores what follows, as a page's digits need.
  const char* s = text.c_str();
  while (*s == ' ' || *s == '\t') ++s;
  char* end = nullptr;
  double v = std::strtod(s, &end);
  if (end == s) return 0.0;
  return v;
}

Text ToText(long long number) { return std::to_string(number); }
Text ToText(int number) { return std::to_string(number); }

Text ToText(double number) {
  char buf[64];
  // Fifteen significant digits hide binary rounding noise: 0.1 + 0.2 prints as 0.3. Large values
  // switch to an exponent, so 1e15 prints as 1e+15.
  std::snprintf(buf, sizeof buf, "%.15g", number);
  return buf;
}

Text ToText(const Bytes& bytes) {
  // An empty array may have a null data pointer, which memchr must not be given.
  const void* zero = bytes.empty() ? nullptr : std::memchr(bytes.data(), 0, bytes.size());
  size_t n = zero ? static_cast<size_t>(static_cast<const uint8_t*>(zero) - bytes.data()) : bytes.size();
  return Text(reinterpret_cast<const char*>(bytes.data()), n);
}

Text ReplaceMid(const Text& text, int start, int count, const Text& replacement) {
  if (start < 1) start = 1;
  size_t s = static_cast<size_t>(start - 1);
  // A start past the end appends: start 9 on "abc" with replacement "x" gives "abcx". A count of 0
  // or less inserts without removing.
  if (s > text.size()) s = text.size();
  size_t c = count < 0 ? 0 : static_cast<size_t>(count);
  if (c > text.size() - s) c = text.size() - s;
  Text out = text;
  out.replace(s, c, replacement);
  return out;
}

Text SpaceText(int n) { return n > 0 ? Text(static_cast<size_t>(n), ' ') : Text(); }

TextList SplitText(const Text& text, const Text& separator, size_t maxPieces) {
  TextList out;
  if (text.empty() || maxPieces == 0) return out;
  // An empty separator would match at every offset without moving forward, so the text stays
  // whole.
  if (separator.empty()) {
    out.push_back(text);
    return out;
  }
  size_t from = 0;
  while (out.size() < maxPieces) {
    size_t p = text.find(separator, from);
    if (p == Text::npos) {
      // The tail is kept even when empty: "a," gives "a" and "".
      out.push_back(text.substr(from));
      break;
    }
    out.push_back(text.substr(from, p - from));
    from = p + separator.size();
  }
  return out;
}

Text ToHexText(long long number) {
  char buf[32];
  // Keeps the low 32 bits, so -1 gives FFFFFFFF rather than sixteen digits.
  std::snprintf(buf, sizeof buf, "%llX", static_cast<unsigned long long>(number) & 0xFFFFFFFFull);
  return buf;
}

int ByteCount(const Bytes& bytes) { return static_cast<int>(bytes.size()); }

Bytes LeftBytes(const Bytes& bytes, int n) {
  if (n <= 0) return Bytes();
  size_t k = static_cast<size_t>(n) < bytes.size() ? static_cast<size_t>(n) : bytes.size();
  return Bytes(bytes.begin(), bytes.begin() + static_cast<long>(k));
}

Bytes RightBytes(const Bytes& bytes, int n) {
  if (n <= 0) return Bytes();
  size_t k = static_cast<size_t>(n) < bytes.size() ? static_cast<size_t>(n) : bytes.size();
  return Bytes(bytes.end() - static_cast<long>(k), bytes.end());
}

Bytes MidBytes(const Bytes& bytes, int start, int count) {
  if (count < 1) return Bytes();
  if (start < 1) start = 1;
  size_t s = static_cast<size_t>(start - 1);
  if (s >= bytes.size()) return Bytes();
  size_t k = static_cast<size_t>(count);
  if (k > bytes.size() - s) k = bytes.size() - s;
  return Bytes(bytes.begin() + static_cast<long>(s), bytes.begin() + static_cast<long>(s + k));
}

Bytes ZeroBytes(int n) { return n > 0 ? Bytes(static_cast<size_t>(n), 0) : Bytes(); }

Bytes ToBytes(int32_t number) {
  uint32_t u = static_cast<uint32_t>(number);
  return Bytes{static_cast<uint8_t>(u), static_cast<uint8_t>(u >> 8), static_cast<uint8_t>(u >> 16),
               static_cast<uint8_t>(u >> 24)};
}

Bytes ToBytes(const Text& text) { return Bytes(text.begin(), text.end()); }

int64_t ReadTypedValue(const Bytes& bytes, int position, int size) {
  if (position < 1 || (size != 1 && size != 2 && size != 4 && size != 8)) return 0;
  size_t p = static_cast<size_t>(position - 1);
  if (p + static_cast<size_t>(size) > bytes.size()) return 0;
  uint64_t v = 0;
  // Runs from the highest byte down, so the lowest address ends up least significant, matching
  // ToBytes: 02 01 00 00 reads as 258.
  for (int i = size - 1; i >= 0; --i) v = (v << 8) | bytes[p + static_cast<size_t>(i)];
  // Sizes 4 and 2 are sign-extended while 1 stays unsigned: FF FF reads as -1, a single FF as 255.
  if (size == 4) return static_cast<int32_t>(v);
  if (size == 2) return static_cast<int16_t>(v);
  return static_cast<int64_t>(v);
}

// The caller must guarantee n readable bytes at the address; they are copied, so the result does
// not depend on that memory afterwards.
Bytes BytesFromAddress(const void* address, int n) {
  if (!address || n <= 0) return Bytes();
  const uint8_t* p = static_cast<const uint8_t*>(address);
  return Bytes(p, p + n);
}
