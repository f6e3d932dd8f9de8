/*
 * Percent-encodes a text byte by byte in one pass, copying unreserved bytes unless the whole text
 * is a dot segment.
 */
#include "runtime/text/url_escape.h"

namespace {

bool IsUnreserved(unsigned char b) {
  return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '-' || b == '.' ||
         b == '_' || b == '~';
}

}  // namespace

Text EscapeUrlComponent(const Text& text) {
  static const char kHex[] = "0123456789ABCDEF";
  const bool dotSegment = text == "." || text == "..";
  Text out;
  out.reserve(text.size() * 3);
  for (char ch : text) {
    // Unsigned, because a negative char would index before the hex table; 0xB0 gives "%B0".
    const unsigned char b = static_cast<unsigned char>(ch);
    if (IsUnreserved(b) && !dotSegment) {
      out += ch;
    } else {
      out += '%';
      out += kHex[b >> 4];
      out += kHex[b & 0x0F];
    }
  }
  return out;
}
