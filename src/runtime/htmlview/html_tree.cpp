#include "runtime/htmlview/html_tree.h"

// The tree builds natively too (sanitizers, fuzzing): only the code point to GBK conversion
// differs by platform.
#ifdef _WIN32
#include <windows.h>
#else
#include <iconv.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <random>
#include <set>
#include <unordered_map>

namespace htmltree {
namespace {

// Bytes are tested one by one although the text is GBK. The second byte of a GBK character is 0x40
// or higher, so white space, digits and the markup signs < > & = / and quotes cannot match inside
// a character.
bool IsSpace(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }
bool IsAsciiLetter(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsAsciiDigit(unsigned char c) { return c >= '0' && c <= '9'; }
char LowerByte(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

bool InList(const Text& name, std::initializer_list<const char*> list) {
  for (const char* item : list)
    if (name == item) return true;
  return false;
}

// Categories combine freely in one value: "xmp" is raw text, unescaped, paragraph-closing, a block
// and white-space keeping, which gives 2 + 4 + 16 + 64 + 256 = 342.
enum TagFlag : unsigned {
  kVoid = 1u << 0,
  kRawText = 1u << 1,           // content is text up to the end tag
  kUnescapedRawText = 1u << 2,  // raw text that serialises without escaping
  kHeadElement = 1u << 3,
  kClosesParagraph = 1u << 4,
  kScopeBoundary = 1u << 5,
  kBlock = 1u << 6,              // rendered text breaks around it
  kHidden = 1u << 7,             // not part of the rendered text
  kKeepsWhiteSpace = 1u << 8,
  kEndTagBarrier = 1u << 9,      // an end tag of another kind does not close what is open above it
};

// Each tag's categories, looked up once per tag rather than list by list.
unsigned TagFlags(const Text& name) {
  // Built on the first call and only read afterwards.
  static const std::unordered_map<std::string, unsigned> table = [] {
    std::unordered_map<std::string, unsigned> t;
    auto add = [&](unsigned flag, std::initializer_list<const char*> names) {
      for (const char* n : names) t[n] |= flag;
    };
    // Void elements never go on the stack of open elements and are written without an end tag.
    add(kVoid, {"area", "base", "basefont", "bgsound", "br", "col", "embed", "frame", "hr", "img", "input",
                "isindex", "keygen", "link", "meta", "param", "source", "track", "wbr", "nextid", "spacer",
                "image"});
    add(kRawText, {"script", "style", "xmp", "iframe", "noembed", "noframes", "textarea", "title", "plaintext"});
    // "textarea" and "title" are raw text but missing here: their character references are decoded
    // on reading, so their text has to be escaped again on writing.
    add(kUnescapedRawText, {"script", "style", "xmp", "iframe", "noembed", "noframes", "plaintext"});
    add(kHeadElement, {"title", "meta", "link", "script", "style", "base", "basefont", "bgsound"});
    add(kClosesParagraph, {"p", "div", "ul", "ol", "dl", "table", "h1", "h2", "h3", "h4", "h5", "h6", "pre",
                           "blockquote", "form", "hr", "address", "center", "dir", "menu", "fieldset", "listing",
                           "xmp", "section", "article", "nav", "header", "footer", "aside", "figure", "details",
                           "main", "plaintext", "li", "dt", "dd"});
    // An implied end tag does not reach past these. A "p" inside a table cell therefore leaves a
    // "p" that was open around the table alone.
    add(kScopeBoundary, {"html", "body", "table", "td", "th", "caption", "button", "object", "applet", "marquee",
                         "select"});
    add(kBlock, {"address", "article", "aside", "blockquote", "body", "center", "dd", "dir", "div", "dl", "dt",
                 "fieldset", "figure", "footer", "form", "h1", "h2", "h3", "h4", "h5", "h6", "header", "hr", "li",
                 "main", "menu", "nav", "ol", "p", "pre", "section", "table", "tr", "ul", "caption", "html",
                 "listing", "xmp", "plaintext", "frameset", "noframes"});
    add(kHidden, {"head", "script", "style", "title", "noscript", "template", "meta", "link", "iframe", "noembed",
                  "object", "applet"});
    add(kKeepsWhiteSpace, {"pre", "textarea", "xmp", "plaintext", "listing"});
    add(kEndTagBarrier, {"table", "td", "th"});
    return t;
  }();
  auto it = table.find(name);
  // An unknown tag has no categories and is handled as an ordinary inline element.
  return it == table.end() ? 0u : it->second;
}

bool IsVoid(const Text& name) { return TagFlags(name) & kVoid; }
bool IsUnescapedRawText(const Text& name) { return TagFlags(name) & kUnescapedRawText; }
bool IsHeadElement(const Text& name) { return TagFlags(name) & kHeadElement; }
bool ClosesParagraph(const Text& name) { return TagFlags(name) & kClosesParagraph; }
bool IsHeading(const Text& name) {
  // The digit range keeps "hr" out, which also has two characters and starts with "h".
  return name.size() == 2 && name[0] == 'h' && name[1] >= '1' && name[1] <= '6';
}

// Code point to GBK; one that GBK lacks becomes "?".
void AppendCodePoint(Text& out, unsigned long cp) {
  // NUL, values beyond Unicode and lone surrogates stand for no character, so they take the same
  // "?" as a character GBK lacks.
  if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    out += '?';
    return;
  }
  if (cp == 0xA0) {  // no-break space: GBK has none
    out += ' ';
    return;
  }
  if (cp < 0x80) {
    out += char(cp);
    return;
  }
  char buffer[8];
#ifdef _WIN32
  wchar_t wide[2];
  int n = 1;
  // UTF-16 needs a surrogate pair here. For 0x1F600 the remainder is 0xF600, whose upper bits 0x3D
  // give 0xD83D and whose lower ten bits 0x200 give 0xDE00.
  if (cp >= 0x10000) {
    cp -= 0x10000;
    wide[0] = wchar_t(0xD800 + (cp >> 10));
    wide[1] = wchar_t(0xDC00 + (cp & 0x3FF));
    n = 2;
  } else {
    wide[0] = wchar_t(cp);
  }
  // The conversion succeeds even when it had to substitute, so this flag is what reveals a
  // character GBK lacks. Checking it gives exactly one "?" per code point, also for a surrogate
  // pair.
  BOOL usedDefault = FALSE;
  int len = WideCharToMultiByte(936, 0, wide, n, buffer, sizeof buffer, nullptr, &usedDefault);
  if (len <= 0 || usedDefault) {
    out += '?';
    return;
  }
#else
  // Opened once per thread, because a conversion descriptor carries state and cannot be used by
  // two threads at the same time.
  thread_local iconv_t toGbk = iconv_open("CP936", "UTF-32LE");
  uint32_t wide = uint32_t(cp);
  char* in = reinterpret_cast<char*>(&wide);
  size_t inLeft = sizeof wide;
  char* to = buffer;
  size_t toLeft = sizeof buffer;
  if (toGbk == iconv_t(-1)) {
    out += '?';
    return;
  }
  // Returns the descriptor to its initial state, so nothing from an earlier failed conversion
  // leaks into this one.
  iconv(toGbk, nullptr, nullptr, nullptr, nullptr);
  if (iconv(toGbk, &in, &inLeft, &to, &toLeft) == size_t(-1) || inLeft != 0) {
    out += '?';
    return;
  }
  size_t len = size_t(to - buffer);
#endif
  out.append(buffer, size_t(len));
}

struct NamedEntity {
  const char* name;
  unsigned short cp;
};
// Matched with regard to case and in full. A name added here must have at most ten letters or
// digits, the longest run DecodeEntities looks at, and a code point that fits in 16 bits.
const NamedEntity kEntities[] = {
    {"amp", '&'},      {"lt", '<'},         {"gt", '>'},        {"quot", '"'},
    {"apos", '\''},    {"nbsp", 0xA0},      {"copy", 0xA9},     {"reg", 0xAE},
    {"middot", 0xB7},  {"times", 0xD7},     {"divide", 0xF7},   {"laquo", 0xAB},
    {"raquo", 0xBB},   {"deg", 0xB0},       {"plusmn", 0xB1},   {"sect", 0xA7},
    {"para", 0xB6},    {"yen", 0xA5},       {"cent", 0xA2},     {"pound", 0xA3},
    {"hellip", 0x2026}, {"mdash", 0x2014},  {"ndash", 0x2013},  {"lsquo", 0x2018},
    {"rsquo", 0x2019}, {"ldquo", 0x201C},   {"rdquo", 0x201D},  {"bull", 0x2022},
    {"trade", 0x2122}, {"larr", 0x2190},    {"rarr", 0x2192},   {"uarr", 0x2191},
    {"darr", 0x2193},  {"emsp", 0x2003},    {"ensp", 0x2002},   {"thinsp", 0x2009},
};

// Decodes character references in [begin, end).
Text DecodeEntities(const char* begin, const char* end) {
  // Copies the stretches between ampersands whole and decodes what follows each "&". A decoded
  // character takes no more bytes than its reference, so the reserved size is enough.
  Text out;
  out.reserve(size_t(end - begin));
  const char* p = begin;
  while (p < end) {
    const char* amp = static_cast<const char*>(memchr(p, '&', size_t(end - p)));
    if (!amp) {
      out.append(p, end);
      break;
    }
    out.append(p, amp);
    p = amp + 1;
    if (p < end && *p == '#') {
      const char* q = p + 1;
      bool hex = q < end && (*q == 'x' || *q == 'X');
      if (hex) ++q;
      unsigned long cp = 0;
      const char* digits = q;
      while (q < end && (hex ? isxdigit(static_cast<unsigned char>(*q)) != 0 : IsAsciiDigit(*q))) {
        unsigned d = IsAsciiDigit(*q) ? unsigned(*q - '0') : unsigned(LowerByte(*q) - 'a' + 10);
        // Stops growing once the value is out of range, so a long row of digits cannot overflow;
        // AppendCodePoint then turns it into "?". Before that, "&#x41;" goes 4, then 4 * 16 + 1 =
        // 65, an "A".
        if (cp <= 0x10FFFF) cp = cp * (hex ? 16 : 10) + d;
        ++q;
      }
      // No digits, as in "&#;": the "&" is kept as text and p still stands at "#", so the rest is
      // copied on the next turn.
      if (q == digits) {
        out += '&';
        continue;
      }
      if (q < end && *q == ';') ++q;
      AppendCodePoint(out, cp);
      p = q;
      continue;
    }
    // The whole run of letters and digits must be the name. "&lt=" gives "<=", since "=" ends the
    // run, while "&ltx" stays as it is. The closing semicolon is optional.
    const char* q = p;
    while (q < end && q - p < 10 && (IsAsciiLetter(*q) || IsAsciiDigit(*q))) ++q;
    bool found = false;
    for (const NamedEntity& e : kEntities) {
      size_t len = strlen(e.name);
      if (size_t(q - p) >= len && memcmp(p, e.name, len) == 0 &&
          (size_t(q - p) == len)) {
        AppendCodePoint(out, e.cp);
        p += len;
        if (p < end && *p == ';') ++p;
        found = true;
        break;
      }
    }
    // p has not moved, so the unknown name itself follows as plain text.
    if (!found) out += '&';
  }
  return out;
}

// Finds what in [p, end) without regard to ASCII case, or returns null. what must be in lower case
// and must not begin with a letter, because its first character is searched for exactly; the
// caller passes "</" and a name.
const char* FindCaseless(const char* p, const char* end, const char* what) {
  size_t len = strlen(what);
  while (size_t(end - p) >= len) {
    // Looks only where all of what still fits: with 10 bytes left and a length of 4, the first 7
    // positions. The comparison below therefore never reads past end.
    const char* hit = static_cast<const char*>(memchr(p, what[0], size_t(end - p) - len + 1));
    if (!hit) return nullptr;
    bool same = true;
    for (size_t i = 1; i < len && same; ++i) same = LowerByte(hit[i]) == what[i];
    if (same) return hit;
    p = hit + 1;
  }
  return nullptr;
}

// One piece of markup. A start tag fills name and attributes, an end tag only name, the other
// kinds only data. Tag names are in lower case. A DOCTYPE's data includes the word itself but not
// "<!" and ">".
struct Token {
  enum Kind { StartTag, EndTag, Characters, CommentToken, DoctypeToken, End } kind = End;
  Text name;
  Text data;
  std::vector<Attribute> attributes;
};

// The key of the attribute-name hash: random for each process, so a page cannot know which
// names crowd one part of a NameSet's table.
struct NameKey {
  uint32_t k0, k1;
};

NameKey& NameHashKey() {
  static NameKey key = [] {
    NameKey k{0, 0};
    try {
      std::random_device device;
      k.k0 = device();
      k.k1 = device();
    } catch (...) {  // no random source: the clock and where the key lies, unknown to a page
      uint64_t now = uint64_t(std::chrono::steady_clock::now().time_since_epoch().count());
      uint64_t at = uint64_t(reinterpret_cast<uintptr_t>(&k));
      k.k0 = uint32_t(now) ^ uint32_t(at >> 4);
      k.k1 = uint32_t(now >> 32) ^ uint32_t(at << 12);
    }
    return k;
  }();
  return key;
}

uint32_t Rotl(uint32_t x, int b) { return (x << b) | (x >> (32 - b)); }

// HalfSipHash-1-3 of name under the process's key: a keyed hash made against hash flooding,
// on 32-bit words, which the Windows build is made of.
uint32_t NameHash(const Text& name) {
  const NameKey& key = NameHashKey();
  uint32_t v0 = key.k0, v1 = key.k1, v2 = 0x6c796765u ^ key.k0, v3 = 0x74656462u ^ key.k1;
  auto round = [&] {
    v0 += v1; v1 = Rotl(v1, 5); v1 ^= v0; v0 = Rotl(v0, 16);
    v2 += v3; v3 = Rotl(v3, 8); v3 ^= v2;
    v0 += v3; v3 = Rotl(v3, 7); v3 ^= v0;
    v2 += v1; v1 = Rotl(v1, 13); v1 ^= v2; v2 = Rotl(v2, 16);
  };
  const unsigned char* p = reinterpret_cast<const unsigned char*>(name.data());
  size_t size = name.size(), whole = size & ~size_t(3);
  for (size_t i = 0; i < whole; i += 4) {
    uint32_t m = uint32_t(p[i]) | uint32_t(p[i + 1]) << 8 | uint32_t(p[i + 2]) << 16 | uint32_t(p[i + 3]) << 24;
    v3 ^= m;
    round();
    v0 ^= m;
  }
  uint32_t last = uint32_t(size) << 24;
  for (size_t i = whole; i < size; ++i) last |= uint32_t(p[i]) << (8 * (i - whole));
  v3 ^= last;
  round();
  v0 ^= last;
  v2 ^= 0xff;
  round();
  round();
  round();
  return v1 ^ v3;
}

// The attribute names of one tag (or of an element that merges several tags' attributes), as
// positions in its attribute list: open addressing over (hash, position) pairs, so names are
// neither copied nor allocated one by one. The hash is keyed (NameHash), so a page cannot aim
// its names at one part of the table, where each new name would walk one ever longer probe run.
// Were the key guessed, the cost stays bounded all the same: no probe walks past kMaxRun slots,
// the set moves its names to a tree ordered by (hash, name) instead, where each costs a
// logarithmic search. Random names never come near: their longest run is some 50 slots at 4
// million names.
class NameSet {
 public:
  // Whether name is none of attributes' names; when so, it is taken in as the name of the
  // attribute about to be appended (at attributes.size()).
  bool Insert(const std::vector<Attribute>& attributes, const Text& name) {
    uint32_t hash = NameHash(name);
    if (!ordered_) {
      bool placed = true;
      if (slots_.empty()) {
        placed = Grow();
        for (size_t i = 0; i < attributes.size() && placed; ++i)
          placed = Place(NameHash(attributes[i].name), uint32_t(i));
      }
      if (placed) {
        size_t mask = slots_.size() - 1;
        size_t steps = 0;
        for (size_t i = hash & mask; slots_[i].position != kEmpty && placed; i = (i + 1) & mask) {
          if (slots_[i].hash == hash && attributes[slots_[i].position].name == name) return false;
          placed = ++steps <= kMaxRun;
        }
        if (placed && Place(hash, uint32_t(attributes.size()))) return true;
      }
      Order(attributes);
    }
    return orderedNames_.insert({hash, name}).second;
  }

 private:
  static constexpr uint32_t kEmpty = 0xFFFFFFFFu;
  static constexpr size_t kMaxRun = 128;
  struct Slot {
    uint32_t hash;
    uint32_t position;
  };

  // False when the free slot lies past kMaxRun.
  bool Place(uint32_t hash, uint32_t position) {
    if ((count_ + 1) * 2 > slots_.size() && !Grow()) return false;
    size_t mask = slots_.size() - 1;
    size_t i = hash & mask;
    for (size_t steps = 0; slots_[i].position != kEmpty; i = (i + 1) & mask)
      if (++steps > kMaxRun) return false;
    slots_[i] = {hash, position};
    ++count_;
    return true;
  }

  bool Grow() {
    std::vector<Slot> old(slots_.empty() ? 32 : slots_.size() * 2, Slot{0, kEmpty});
    old.swap(slots_);
    count_ = 0;
    for (const Slot& slot : old)
      if (slot.position != kEmpty && !Place(slot.hash, slot.position)) return false;
    return true;
  }

  // From now on the names so far (every one of attributes', each once) are kept in the tree.
  void Order(const std::vector<Attribute>& attributes) {
    ordered_ = true;
    std::vector<Slot>().swap(slots_);
    count_ = 0;
    for (const Attribute& a : attributes) orderedNames_.insert({NameHash(a.name), a.name});
  }

  std::vector<Slot> slots_;
  size_t count_ = 0;
  bool ordered_ = false;
  std::set<std::pair<uint32_t, Text>> orderedNames_;
};

// Splits a byte range into tokens, moving p_ forward only. It keeps pointers into the caller's
// bytes, which must outlive it.
class Tokenizer {
 public:
  Tokenizer(const char* data, size_t size) : p_(data), end_(data + size) {}

  // Call after a start tag of a raw-text element: the content up to its end tag.
  void ReadRawText(const Text& name, Token& token) {
    token.kind = Token::Characters;
    token.data.clear();
    if (name == "plaintext") {
      token.data.assign(p_, end_);
      p_ = end_;
      return;
    }
    // name comes from a start tag token and is already in lower case, as FindCaseless requires.
    Text closer = "</" + name;
    const char* q = p_;
    while (true) {
      const char* hit = FindCaseless(q, end_, closer.c_str());
      if (!hit) {
        token.data.assign(p_, end_);
        p_ = end_;
        return;
      }
      const char* after = hit + closer.size();
      // The name must end here, so "</scripty>" inside a script is content and the search goes on
      // after it.
      if (after >= end_ || IsSpace(*after) || *after == '/' || *after == '>') {
        if (name == "textarea" || name == "title")
          token.data = DecodeEntities(p_, hit);
        else
          token.data.assign(p_, hit);
        p_ = hit;  // the end tag comes as the next token
        return;
      }
      q = hit + 1;
    }
  }

  const char* Position() const { return p_; }
  const char* End() const { return end_; }
  void SkipToEnd() { p_ = end_; }

  // Reads the next token into token, replacing what it held, and returns false at the end of the
  // input. The loop takes another turn only after a dropped "</>"; each other branch returns a
  // token.
  bool Next(Token& token) {
    token.attributes.clear();
    token.name.clear();
    token.data.clear();
    while (p_ < end_) {
      if (*p_ != '<') {
        const char* lt = static_cast<const char*>(memchr(p_, '<', size_t(end_ - p_)));
        const char* stop = lt ? lt : end_;
        token.kind = Token::Characters;
        token.data = DecodeEntities(p_, stop);
        p_ = stop;
        return true;
      }
      const char* q = p_ + 1;
      if (q < end_ && *q == '!') {
        if (end_ - q >= 3 && q[1] == '-' && q[2] == '-') {
          const char* body = q + 3;
          const char* close = body;
          const char* hit = nullptr;
          // Looks for "-->" from one "-" to the next. In "a-b-->" the first "-" fails and the
          // second matches. hit stays set only for a full match, so null afterwards means the
          // comment is never closed and takes the rest of the input.
          while (close < end_) {
            hit = static_cast<const char*>(memchr(close, '-', size_t(end_ - close)));
            if (!hit || end_ - hit < 3) {
              hit = nullptr;
              break;
            }
            if (hit[1] == '-' && hit[2] == '>') break;
            close = hit + 1;
            hit = nullptr;
          }
          token.kind = Token::CommentToken;
          if (hit) {
            token.data.assign(body, hit);
            p_ = hit + 3;
          } else {
            token.data.assign(body, end_);
            p_ = end_;
          }
          return true;
        }
        const char* gt = static_cast<const char*>(memchr(q, '>', size_t(end_ - q)));
        const char* stop = gt ? gt : end_;
        Text content(q + 1, stop);
        p_ = gt ? gt + 1 : end_;
        // Other "<!" constructs become comments up to the first ">": "<![CDATA[x]]>" gives a
        // comment with the text "[CDATA[x]]".
        if (LowerCase(content.substr(0, 7)) == "doctype") {
          token.kind = Token::DoctypeToken;
          token.data = content;
        } else {
          token.kind = Token::CommentToken;
          token.data = content;
        }
        return true;
      }
      // A processing instruction such as "<?xml ...?>" is kept as a comment whose text begins with
      // the "?".
      if (q < end_ && *q == '?') {
        const char* gt = static_cast<const char*>(memchr(q, '>', size_t(end_ - q)));
        token.kind = Token::CommentToken;
        token.data.assign(q, gt ? gt : end_);
        p_ = gt ? gt + 1 : end_;
        return true;
      }
      if (q < end_ && *q == '/') {
        ++q;
        if (q < end_ && IsAsciiLetter(*q)) {
          const char* nameStart = q;
          while (q < end_ && !IsSpace(*q) && *q != '/' && *q != '>') ++q;
          token.kind = Token::EndTag;
          token.name = LowerCase(Text(nameStart, q));
          // Whatever follows the name in an end tag is skipped up to the next ">".
          const char* gt = static_cast<const char*>(memchr(q, '>', size_t(end_ - q)));
          p_ = gt ? gt + 1 : end_;
          return true;
        }
        if (q < end_ && *q == '>') {  // "</>" is dropped
          p_ = q + 1;
          continue;
        }
        // "</" followed by anything but a letter or ">" becomes a comment up to the next ">".
        const char* gt = static_cast<const char*>(memchr(q, '>', size_t(end_ - q)));
        token.kind = Token::CommentToken;
        token.data.assign(q, gt ? gt : end_);
        p_ = gt ? gt + 1 : end_;
        return true;
      }
      if (q < end_ && IsAsciiLetter(*q)) {
        ReadStartTag(q, token);
        return true;
      }
      // A "<" that starts no tag is text.
      const char* lt = q < end_ ? static_cast<const char*>(memchr(q, '<', size_t(end_ - q))) : nullptr;
      // The search began after this "<", so at least one character is consumed and the loop cannot
      // stall. "a < b" comes out as "a " and "< b", which AppendText joins into one text node.
      const char* stop = lt ? lt : end_;
      token.kind = Token::Characters;
      token.data = DecodeEntities(p_, stop);
      p_ = stop;
      return true;
    }
    token.kind = Token::End;
    return false;
  }

 private:
  void ReadStartTag(const char* q, Token& token) {
    // A "/" between attributes is skipped like white space, so "<br/>" is just "br". A tag cut off
    // by the end of the input still counts as a start tag with the attributes read so far.
    const char* nameStart = q;
    while (q < end_ && !IsSpace(*q) && *q != '/' && *q != '>') ++q;
    token.kind = Token::StartTag;
    token.name = LowerCase(Text(nameStart, q));
    NameSet seen;
    while (q < end_) {
      while (q < end_ && (IsSpace(*q) || *q == '/')) ++q;
      if (q >= end_) break;
      if (*q == '>') {
        ++q;
        break;
      }
      const char* attrStart = q;
      ++q;  // the first character may be anything, "=" included
      while (q < end_ && !IsSpace(*q) && *q != '/' && *q != '>' && *q != '=') ++q;
      Attribute attribute;
      attribute.name = LowerCase(Text(attrStart, q));
      // r looks ahead for "=" past white space, and q follows only when there is one. "a = 1" is
      // thus one attribute with a value, while in "a b" the scan resumes right after "a".
      const char* r = q;
      while (r < end_ && IsSpace(*r)) ++r;
      if (r < end_ && *r == '=') {
        ++r;
        while (r < end_ && IsSpace(*r)) ++r;
        if (r < end_ && (*r == '"' || *r == '\'')) {
          char quote = *r++;
          const char* close = static_cast<const char*>(memchr(r, quote, size_t(end_ - r)));
          // Without a closing quote the value takes the rest of the input.
          const char* stop = close ? close : end_;
          attribute.value = DecodeEntities(r, stop);
          q = close ? close + 1 : end_;
        } else {
          // An unquoted value ends at white space or ">" but not at "/", so href=a/b.htm is read
          // whole.
          const char* valueStart = r;
          while (r < end_ && !IsSpace(*r) && *r != '>') ++r;
          attribute.value = DecodeEntities(valueStart, r);
          q = r;
        }
      } else {
        // Keeps a bare "checked" apart from checked="", so that AppendStartTag can write each back
        // as it was.
        attribute.hasValue = false;
      }
      if (IsNewName(token.attributes, seen, attribute.name)) token.attributes.push_back(std::move(attribute));
    }
    p_ = q;
  }

  // A repeated attribute keeps its first value. A tag's few names are compared directly; past
  // those, a NameSet of the names so far keeps a tag with a million names, however chosen,
  // from walking them for each new one.
  static bool IsNewName(const std::vector<Attribute>& attributes, NameSet& seen, const Text& name) {
    constexpr size_t kDirect = 8;
    if (attributes.size() < kDirect) {
      for (const Attribute& a : attributes)
        if (a.name == name) return false;
      return true;
    }
    return seen.Insert(attributes, name);
  }

  const char* p_;
  const char* end_;
};

// The open elements are a stack whose bottom (the HTML element, or a fragment's context) is
// never popped. Every rule that looks for an open element asks where elements of that name
// are open and where the nearest boundary is, so no tag walks the whole stack.
class TreeBuilder {
 public:
  TreeBuilder(Tree& tree, Node* context) : tree_(tree) {
    if (context) {  // fragment: everything goes into context
      Push(context);
      bodyMode_ = true;
      fragment_ = true;
      return;
    }
    // The object model may have set the HTML element's content, HEAD and all, since the
    // document was opened: the page's head content needs one.
    head_ = tree_.EnsureHead();
    html_ = tree_.DocumentElement();
    Push(html_);
    Push(head_);
    auto& top = tree_.Root()->children;
    doctypeAt_ = size_t(std::find(top.begin(), top.end(), html_) - top.begin());
  }

  void Run(const char* data, size_t size) {
    Tokenizer tokenizer(data, size);
    Token token;
    while (tokenizer.Next(token)) {
      // Checked before each token, and one token can add several nodes (a cell directly in a table
      // adds tbody, tr and td), so the limit can be passed by a few.
      if (tree_.NodeCount() >= kMaxNodes) {
        // Enough nodes: the rest of the page is one text node.
        EnterBody();
        AppendText(Text(tokenizer.Position(), tokenizer.End()));
        tokenizer.SkipToEnd();
        break;
      }
      Process(token);
      // Has to happen before the next call of Next, which would read a "<b>" inside a script as a
      // tag. The element's own end tag comes later as a token and finds nothing to close, since
      // raw-text elements are never on the stack.
      if (token.kind == Token::StartTag && pendingRawText_) {
        pendingRawText_ = false;
        Token raw;
        tokenizer.ReadRawText(rawTextName_, raw);
        if (!raw.data.empty()) {
          Node* text = tree_.NewNode(NodeKind::TextNode);
          text->data = std::move(raw.data);
          Tree::AppendChild(rawTextElement_, text);
        }
      }
    }
    // Gives even an empty page a body.
    if (!fragment_) EnterBody();
  }

 private:
  // One open element, with its lookups cached so that popping it needs neither a name search nor a
  // flag search.
  struct Open {
    Node* node;
    std::vector<uint32_t>* positions;  // where elements of this name are open
    unsigned flags;
  };

  Node* Current() const { return stack_.back().node; }

  void Push(Node* node) {
    uint32_t at = uint32_t(stack_.size());
    if (open_.size() >= kMaxNames) ForgetClosedNames();
    std::vector<uint32_t>& positions = open_[node->name];
    positions.push_back(at);
    unsigned flags = TagFlags(node->name);
    if (flags & kScopeBoundary) boundaries_.push_back(at);
    if (flags & kEndTagBarrier) barriers_.push_back(at);
    stack_.push_back({node, &positions, flags});
  }

  // A page's common names stay from one element to the next, sparing their entries; names of
  // which none is open go only once the map is full. At most kMaxDepth names are open, so
  // each sweep frees at least half the map and its cost is spread over as many new names.
  static constexpr size_t kMaxNames = 2 * size_t(kMaxDepth);
  void ForgetClosedNames() {
    for (auto it = open_.begin(); it != open_.end();)
      it = it->second.empty() ? open_.erase(it) : std::next(it);
  }

  // Pops until depth elements are open, never the bottom one.
  void PopTo(size_t depth) {
    if (depth < 1) depth = 1;
    while (stack_.size() > depth) {
      const Open& top = stack_.back();
      // The popped element is the last entry in each list that holds it, so the lists stay in step
      // with the stack. Removing stack entries any other way would break them.
      top.positions->pop_back();
      if (top.flags & kScopeBoundary) boundaries_.pop_back();
      if (top.flags & kEndTagBarrier) barriers_.pop_back();
      stack_.pop_back();
    }
  }

  // Pops the current element when match takes its name and it is not the bottom one.
  void PopCurrentIf(bool (*match)(const Text&)) {
    if (stack_.size() > 1 && match(Current()->name)) PopTo(stack_.size() - 1);
  }

  // Stack position of the innermost open element named name, above the bottom; 0 when none.
  size_t Innermost(const Text& name) const {
    // The bottom element is at position 0, the same value as "none", so callers treat it as not
    // open and never close it.
    auto it = open_.find(name);
    if (it == open_.end() || it->second.empty()) return 0;
    return it->second.back();
  }

  void EnterBody() {
    if (bodyMode_) return;
    bodyMode_ = true;
    PopTo(1);
    body_ = tree_.Body();
    if (!body_) {
      body_ = tree_.NewNode(NodeKind::Element, "body");
      Tree::AppendChild(html_, body_);
    }
    Push(body_);
  }

  void MergeAttributes(Node* node, const std::vector<Attribute>& attributes) {
    // Names the node has, kept across tags: a page may repeat BODY with new attributes.
    NameSet& names = merged_[node];
    for (const Attribute& a : attributes)
      if (names.Insert(node->attributes, a.name)) node->attributes.push_back(a);
  }

  void AppendText(const Text& text) {
    if (text.empty()) return;
    Node* parent = Current();
    // Joins neighbouring text, since the tokenizer may deliver one run in several pieces.
    if (!parent->children.empty() && parent->children.back()->kind == NodeKind::TextNode) {
      parent->children.back()->data += text;
      return;
    }
    Node* node = tree_.NewNode(NodeKind::TextNode);
    node->data = text;
    Tree::AppendChild(parent, node);
  }

  // Pops up to and including the innermost open element named one of names, when one is open
  // above the nearest scope boundary (or one of boundaries); returns whether it was.
  bool CloseIfOpen(std::initializer_list<const char*> names,
                   std::initializer_list<const char*> boundaries) {
    // Example: with html 0, body 1, ul 2 and li 3 open, a new "li" finds target 3 and boundary 2,
    // and pops back to the ul. With another ul open at 4 the boundary is 4, so the new item stays
    // inside the inner list.
    size_t target = 0;
    for (const char* n : names) target = std::max(target, Innermost(n));
    if (target == 0) return false;
    size_t boundary = boundaries_.empty() ? 0 : boundaries_.back();
    for (const char* b : boundaries) boundary = std::max(boundary, Innermost(b));
    if (boundary > target) return false;  // the same position is the element itself: it closes
    PopTo(target);
    return true;
  }

  Node* InsertElement(const Text& name, std::vector<Attribute> attributes) {
    Node* node = tree_.NewNode(NodeKind::Element, name);
    node->attributes = std::move(attributes);
    Tree::AppendChild(Current(), node);
    unsigned flags = TagFlags(name);
    // Raw-text and void elements are never pushed. At the depth limit an element is still added
    // but not opened, so what follows becomes its sibling and the tree gets no deeper through
    // parsing.
    if (flags & kRawText) {  // its content comes as one text node
      pendingRawText_ = true;
      rawTextName_ = name;
      rawTextElement_ = node;
    } else if (!(flags & kVoid) && stack_.size() < size_t(kMaxDepth)) {
      Push(node);
    }
    return node;
  }

  void Process(Token& token) {
    switch (token.kind) {
      case Token::Characters:
        if (!bodyMode_) {
          size_t i = 0;
          while (i < token.data.size() && IsSpace(token.data[i])) ++i;
          if (i == token.data.size()) return;  // white space before the body is dropped
          EnterBody();
          AppendText(token.data.substr(i));
          return;
        }
        AppendText(token.data);
        return;
      case Token::CommentToken: {
        Node* node = tree_.NewNode(NodeKind::Comment);
        node->data = token.data;
        Tree::AppendChild(Current(), node);
        return;
      }
      case Token::DoctypeToken: {
        // A DOCTYPE counts only before the first start or end tag, and never in a fragment.
        if (fragment_ || sawContent_) return;
        // In document order, before the HTML element.
        Node* node = tree_.NewNode(NodeKind::Doctype);
        node->data = token.data;
        Node* root = tree_.Root();
        // Inserted by hand because AppendChild would put it after the HTML element. The index then
        // moves on, so a second DOCTYPE follows the first.
        root->children.insert(root->children.begin() + long(doctypeAt_++), node);
        node->parent = root;
        return;
      }
      case Token::StartTag:
        sawContent_ = true;
        StartTag(token);
        return;
      case Token::EndTag:
        sawContent_ = true;
        EndTag(token);
        return;
      case Token::End:
        return;
    }
  }

  static bool IsOption(const Text& name) { return name == "option"; }
  static bool IsOptgroup(const Text& name) { return name == "optgroup"; }

  void StartTag(Token& token) {
    const Text& name = token.name;
    if (!fragment_) {
      if (name == "html") {
        MergeAttributes(html_, token.attributes);
        return;
      }
      if (!bodyMode_) {
        if (name == "head") {
          MergeAttributes(head_, token.attributes);
          return;
        }
        if (IsHeadElement(name) && !afterHead_) {
          InsertElement(name, std::move(token.attributes));
          return;
        }
        if (name == "body" || name == "frameset") {
          if (!tree_.Body()) {
            Node* body = tree_.NewNode(NodeKind::Element, name);
            body->attributes = std::move(token.attributes);
            Tree::AppendChild(html_, body);
          }
          EnterBody();
          return;
        }
        EnterBody();
      } else if (name == "body" || name == "head") {
        if (name == "body" && body_) MergeAttributes(body_, token.attributes);
        return;
      }
    }
    // Implied end tags, much as browsers close them; none reaches below the bottom element
    // (a fragment's context stays open whatever the markup starts with).
    if (ClosesParagraph(name)) CloseIfOpen({"p"}, {});
    if (name == "li") CloseIfOpen({"li"}, {"ul", "ol"});
    if (name == "dt" || name == "dd") CloseIfOpen({"dt", "dd"}, {"dl"});
    if (name == "option" || name == "optgroup") {
      PopCurrentIf(IsOption);
      if (name == "optgroup") PopCurrentIf(IsOptgroup);
    }
    if (IsHeading(name)) PopCurrentIf(IsHeading);
    if (name == "a") CloseIfOpen({"a"}, {});
    if (name == "tr") {
      CloseIfOpen({"tr"}, {"tbody", "thead", "tfoot"});
      if (Current()->name == "table") InsertElement("tbody", {});
    }
    if (name == "td" || name == "th") {
      CloseIfOpen({"td", "th"}, {"tr"});
      if (Current()->name == "table") InsertElement("tbody", {});
      if (InList(Current()->name, {"tbody", "thead", "tfoot"})) InsertElement("tr", {});
    }
    if (name == "tbody" || name == "thead" || name == "tfoot")
      CloseIfOpen({"tbody", "thead", "tfoot"}, {});
    InsertElement(name, std::move(token.attributes));
  }

  void EndTag(const Token& token) {
    const Text& name = token.name;
    if (!fragment_ && !bodyMode_) {
      if (name == "head") {
        // Only the head is closed; the body opens with the next content. Until then a comment is
        // added to the HTML element.
        afterHead_ = true;
        PopTo(1);
        return;
      }
      // These follow raw text whose element was never opened, so there is nothing to close.
      if (name == "title" || name == "style" || name == "script") return;
      if (name != "body" && name != "html" && name != "br") return;  // stray: dropped
      EnterBody();
    }
    if (name == "body" || name == "html") return;  // later content still goes in the body
    // A lone "</br>" counts as a line break, not as a stray end tag.
    if (name == "br") {
      InsertElement("br", {});
      return;
    }
    size_t at = Innermost(name);
    if (at == 0) return;
    // A table cell or table ends only with its own end tag.
    bool tablePart = InList(name, {"table", "tbody", "thead", "tfoot", "tr", "td", "th"});
    // In "<b><table></b>" the table lies above the b, so the end tag is ignored and the table
    // stays open. Table parts are exempt, so "</tr>" can close the cell open inside its row.
    if (!tablePart && !barriers_.empty() && barriers_.back() > at) return;
    // Elements opened inside this one close with it: "<b><i></b>" ends the i too.
    PopTo(at);
  }

  Tree& tree_;
  std::vector<Open> stack_;
  // Element name -> the stack positions where elements of that name are open, innermost
  // last; node-based, so the stack's pointers into it stay valid. It keeps at most kMaxNames
  // names, however many a page opens, hashed with the attribute names' key: the library's own
  // string hash has a fixed seed, and names that share its value are easily made, which would
  // put them all in one bucket.
  struct KeyedHash {
    size_t operator()(const Text& name) const { return NameHash(name); }
  };
  std::unordered_map<Text, std::vector<uint32_t>, KeyedHash> open_;
  std::vector<uint32_t> boundaries_;  // positions of open scope boundaries
  std::vector<uint32_t> barriers_;    // positions of open tables and cells
  std::unordered_map<Node*, NameSet> merged_;
  // The document's elements, at hand: finding the BODY again would walk every DOCTYPE and
  // every comment before it, for each BODY tag of a page. Within a document's parse only the
  // builder changes the tree, and it never takes these out nor puts another BODY before the one
  // it entered.
  Node* html_ = nullptr;
  Node* head_ = nullptr;
  Node* body_ = nullptr;  // set on entering the body
  size_t doctypeAt_ = 0;  // where the next DOCTYPE goes among the document's children
  // False while the html and head rules apply. It turns true once and never goes back, which makes
  // later calls of EnterBody harmless.
  bool bodyMode_ = false;
  bool afterHead_ = false;
  bool fragment_ = false;
  bool sawContent_ = false;
  // Set by InsertElement and cleared by Run; rawTextName_ and rawTextElement_ have a meaning only
  // while it is set.
  bool pendingRawText_ = false;
  Text rawTextName_;
  Node* rawTextElement_ = nullptr;
};

// Attribute values are written between double quotes, so there just the quote and "&" are escaped;
// in text it is "&", "<" and ">". The value a<"b" is written as a<&quot;b&quot;.
void AppendEscaped(Text& out, const Text& text, bool attribute) {
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': if (attribute) out += c; else out += "&lt;"; break;
      case '>': if (attribute) out += c; else out += "&gt;"; break;
      case '"': if (attribute) out += "&quot;"; else out += c; break;
      default: out += c;
    }
  }
}

bool IsBareValue(const Text& value) {
  // An empty value needs its quotes: after a bare "a=" the next attribute would be read as the
  // value.
  if (value.empty()) return false;
  for (unsigned char c : value)
    if (!IsAsciiLetter(c) && !IsAsciiDigit(c) && c != '-' && c != '_') return false;
  return true;
}

void AppendStartTag(Text& out, const Node* node) {
  out += '<';
  out += UpperCase(node->name);
  bool afterBareName = false;
  for (const Attribute& a : node->attributes) {
    // After a name without a value, " =x" would read back as that value: "/" keeps "=x" a name.
    out += afterBareName && !a.name.empty() && a.name[0] == '=' ? " /" : " ";
    out += a.name;
    afterBareName = !a.hasValue;
    if (!a.hasValue) continue;
    out += '=';
    if (IsBareValue(a.value)) {
      out += a.value;
    } else {
      out += '"';
      AppendEscaped(out, a.value, true);
      out += '"';
    }
  }
  out += '>';
}

// Serialises node (itself when withSelf) without recursion.
void Serialise(Text& out, const Node* start, bool withSelf) {
  struct Frame {
    const Node* node;
    size_t next;
  };
  std::vector<Frame> stack;
  // PLAINTEXT's content runs to the end of the page: once it starts, end tags would read back
  // as more of its text, so none is written.
  bool inPlaintext = false;
  auto open = [&](const Node* node) -> bool {  // true when its children follow
    switch (node->kind) {
      case NodeKind::TextNode: {
        // The parent decides on escaping: a script's text goes out as it is, since reading it back
        // decodes nothing.
        const Node* parent = node->parent;
        if (parent && parent->IsElement() && IsUnescapedRawText(parent->name))
          out += node->data;
        else
          AppendEscaped(out, node->data, false);
        return false;
      }
      case NodeKind::Comment:
        out += "<!--";
        out += node->data;
        out += "-->";
        return false;
      case NodeKind::Doctype:
        out += "<!";
        out += node->data;
        out += '>';
        return false;
      case NodeKind::Document:
        return true;
      case NodeKind::Element:
        AppendStartTag(out, node);
        if (node->name == "plaintext") inPlaintext = true;
        // False for a void element, so it is neither descended into nor given an end tag.
        return !IsVoid(node->name);
    }
    return false;
  };
  auto close = [&](const Node* node) {
    if (node->IsElement() && !inPlaintext) {
      out += "</";
      out += UpperCase(node->name);
      out += '>';
    }
  };
  if (withSelf) {
    if (!open(start)) return;
  }
  stack.push_back({start, 0});
  while (!stack.empty()) {
    Frame& top = stack.back();
    if (top.next >= top.node->children.size()) {
      const Node* done = top.node;
      stack.pop_back();
      // The stack is empty when start itself is done, and start gets an end tag only if its start
      // tag was written.
      if (withSelf || !stack.empty()) close(done);
      continue;
    }
    // The index moves on before the push, which may reallocate the stack and leave top dangling.
    const Node* child = top.node->children[top.next++];
    if (open(child)) stack.push_back({child, 0});
  }
}

bool IsBlock(const Text& name) { return TagFlags(name) & kBlock; }
bool IsHidden(const Text& name) { return TagFlags(name) & kHidden; }
bool KeepsWhiteSpace(const Text& name) { return TagFlags(name) & kKeepsWhiteSpace; }

// Gathers rendered text. White space collapses against what has already been written, so "a "
// followed by " b" from another node still gives "a b".
class TextWriter {
 public:
  // Ends the current line if there is one. Repeated calls add nothing, so nested blocks that start
  // or end together cause a single break, and the text never begins with one.
  void LineBreak() {
    TrimTrailingSpace();
    if (!out_.empty() && !EndsWithBreak()) out_ += "\r\n";
  }
  // Always adds a break, so two BR elements in a row leave an empty line.
  void HardBreak() {
    TrimTrailingSpace();
    out_ += "\r\n";
  }
  void Tab() { out_ += '\t'; }
  void Append(const Text& text, bool keepSpace) {
    if (keepSpace) {
      for (char c : text) {
        // Dropping CR and expanding LF gives one CR LF for both "\r\n" and "\n".
        if (c == '\r') continue;
        if (c == '\n') out_ += "\r\n";
        else out_ += c;
      }
      return;
    }
    for (unsigned char c : text) {
      if (IsSpace(c)) {
        if (out_.empty() || out_.back() == ' ' || out_.back() == '\n' || out_.back() == '\t') continue;
        out_ += ' ';
      } else {
        out_ += char(c);
      }
    }
  }
  // Hands over the text by moving it out, so the writer must not be used afterwards.
  Text Finish() {
    while (!out_.empty() && IsSpace(out_.back())) out_.pop_back();
    return std::move(out_);
  }

 private:
  bool EndsWithBreak() const { return out_.size() >= 1 && out_.back() == '\n'; }
  void TrimTrailingSpace() {
    while (!out_.empty() && out_.back() == ' ') out_.pop_back();
  }
  Text out_;
};

}  // namespace


// Null tells a missing attribute from an empty one, which GetAttribute cannot. The pointer goes
// stale once the attribute list changes.
const Attribute* Node::FindAttribute(const Text& lowerName) const {
  for (const Attribute& a : attributes)
    if (a.name == lowerName) return &a;
  return nullptr;
}

Text Node::GetAttribute(const Text& lowerName) const {
  const Attribute* a = FindAttribute(lowerName);
  return a ? a->value : Text();
}

void Node::SetAttribute(const Text& lowerName, const Text& value) {
  for (Attribute& a : attributes) {
    if (a.name == lowerName) {
      a.value = value;
      // An attribute that stood without a value now has one and is written with it.
      a.hasValue = true;
      return;
    }
  }
  attributes.push_back({lowerName, value, true});
}

bool Node::RemoveAttribute(const Text& lowerName) {
  for (size_t i = 0; i < attributes.size(); ++i) {
    if (attributes[i].name == lowerName) {
      attributes.erase(attributes.begin() + long(i));
      return true;
    }
  }
  return false;
}

void SetNameHashKeyForTests(uint32_t k0, uint32_t k1) { NameHashKey() = {k0, k1}; }
uint32_t NameHashForTests(const Text& name) { return NameHash(name); }

Tree::Tree() {
  root_ = NewNode(NodeKind::Document);
  EnsureHead();
}

void Tree::Reset() {
  RemoveChildren(root_);
  EnsureHead();
}

// The new node is owned by nodes_ and has no parent yet. Callers hold such pointers across further
// calls, so nodes_ must be a container that does not move its elements when it grows.
Node* Tree::NewNode(NodeKind kind, const Text& name) {
  nodes_.emplace_back();
  Node* node = &nodes_.back();
  node->kind = kind;
  node->name = name;
  return node;
}

Node* Tree::DocumentElement() const {
  for (Node* child : root_->children)
    if (child->Is("html")) return child;
  return nullptr;
}

Node* Tree::Head() const {
  Node* html = DocumentElement();
  if (!html) return nullptr;
  for (Node* child : html->children)
    if (child->Is("head")) return child;
  return nullptr;
}

Node* Tree::EnsureHead() {
  if (Node* head = Head()) return head;
  Node* html = DocumentElement();
  if (!html) {  // nothing takes it out today; made here all the same rather than dereferenced
    html = NewNode(NodeKind::Element, "html");
    AppendChild(root_, html);
  }
  Node* head = NewNode(NodeKind::Element, "head");
  head->parent = html;
  html->children.insert(html->children.begin(), head);
  return head;
}

Node* Tree::Body() const {
  Node* html = DocumentElement();
  if (!html) return nullptr;
  // A frameset takes the body's place, so callers have to expect either.
  for (Node* child : html->children)
    if (child->Is("body") || child->Is("frameset")) return child;
  return nullptr;
}

// Unlinks node from its parent and keeps its own children attached. A node without a parent is
// left as it is.
void Tree::Detach(Node* node) {
  Node* parent = node->parent;
  if (!parent) return;
  auto& siblings = parent->children;
  siblings.erase(std::remove(siblings.begin(), siblings.end(), node), siblings.end());
  node->parent = nullptr;
}

void Tree::RemoveChildren(Node* parent) {
  // Clears the links in one pass; calling Detach for each child would search the list again every
  // time.
  for (Node* child : parent->children) child->parent = nullptr;
  parent->children.clear();
}

void Tree::AppendChild(Node* parent, Node* child) {
  // Detaching first keeps a node in one child list only, and moves a node that is already a child
  // of parent to the end. The caller must not append a node below itself.
  Detach(child);
  child->parent = parent;
  parent->children.push_back(child);
}

void Tree::SetInnerHtml(Node* parent, const Text& markup) {
  RemoveChildren(parent);
  // parent is the bottom of the builder's stack, so an end tag with its name in the markup cannot
  // close it.
  TreeBuilder builder(*this, parent);
  builder.Run(markup.data(), markup.size());
  Changed();
}

// The text is not parsed: "<b>" stays four... three characters of text and is escaped when the
// tree is written.
void Tree::SetInnerText(Node* parent, const Text& text) {
  RemoveChildren(parent);
  if (!text.empty()) {
    Node* node = NewNode(NodeKind::TextNode);
    node->data = text;
    AppendChild(parent, node);
  }
  Changed();
}

bool Tree::ReplaceNode(Node* node, const Text& markup, bool asText) {
  Node* parent = node->parent;
  // Refuses a node without an element around it, which includes the HTML element under the
  // document, and the body.
  if (!parent || !parent->IsElement() || node == Body()) return false;
  std::vector<Node*> replacement;
  if (asText) {
    if (!markup.empty()) {
      Node* text = NewNode(NodeKind::TextNode);
      text->data = markup;
      replacement.push_back(text);
    }
  } else {
    // Parsed as the parent's content, in a holder of the parent's kind.
    Node* holder = NewNode(NodeKind::Element, parent->name);
    // The holder's name matters to the implied table parts: markup "<td>" replacing a row in a
    // tbody gets its tr, just as it would when parsed in place.
    TreeBuilder builder(*this, holder);
    builder.Run(markup.data(), markup.size());
    replacement = holder->children;
    // Clears the parent links to the holder; the nodes get their real parent below.
    RemoveChildren(holder);
  }
  auto& siblings = parent->children;
  auto at = std::find(siblings.begin(), siblings.end(), node);
  if (at == siblings.end()) return false;
  // Kept as an index because the erase invalidates the iterator. With empty markup the node is
  // simply removed.
  size_t index = size_t(at - siblings.begin());
  siblings.erase(at);
  node->parent = nullptr;
  for (Node* n : replacement) n->parent = parent;
  siblings.insert(siblings.begin() + long(index), replacement.begin(), replacement.end());
  Changed();
  return true;
}

// Expects a tree that still has its HTML and HEAD elements. Unlike SetInnerHtml it does not call
// Changed.
void ParseDocument(Tree& tree, const char* data, size_t size) {
  TreeBuilder builder(tree, nullptr);
  builder.Run(data, size);
}

void BuildImageDocument(Tree& tree, const Text& address, const Text& title) {
  Node* head = tree.EnsureHead();
  Node* titleNode = tree.NewNode(NodeKind::Element, "title");
  Tree::AppendChild(head, titleNode);
  if (!title.empty()) {
    Node* text = tree.NewNode(NodeKind::TextNode);
    text->data = title;
    Tree::AppendChild(titleNode, text);
  }
  Node* body = tree.NewNode(NodeKind::Element, "body");
  Tree::AppendChild(tree.DocumentElement(), body);
  Node* img = tree.NewNode(NodeKind::Element, "img");
  img->attributes.push_back({"src", address, true});
  Tree::AppendChild(body, img);
}

void BuildEmbedDocument(Tree& tree, const Text& address, const Text& type) {
  Node* body = tree.NewNode(NodeKind::Element, "body");
  Tree::AppendChild(tree.DocumentElement(), body);
  Node* embed = tree.NewNode(NodeKind::Element, "embed");
  embed->attributes.push_back({"src", address, true});
  // Drops parameters: "text/plain; charset=gbk" becomes "text/plain". Without a semicolon find
  // returns npos and the whole type is kept.
  embed->attributes.push_back({"type", type.substr(0, type.find(';')), true});
  embed->attributes.push_back({"width", "100%", true});
  embed->attributes.push_back({"height", "100%", true});
  Tree::AppendChild(body, embed);
}

Text OuterHtml(const Node* node) {
  Text out;
  // A document has no tag of its own, so its outer and inner markup are the same.
  if (node) Serialise(out, node, node->kind != NodeKind::Document);
  return out;
}

Text InnerHtml(const Node* node) {
  Text out;
  if (node) Serialise(out, node, false);
  return out;
}

Text InnerText(const Node* node) {
  if (!node) return Text();
  if (node->kind == NodeKind::TextNode) return node->data;
  TextWriter writer;
  struct Frame {
    const Node* node;
    size_t next;
    bool keepSpace;
  };
  std::vector<Frame> stack;
  // The starting node is not tested for being hidden, so asking for a script's own text returns
  // it, while a script met further down is skipped.
  bool rootKeeps = node->IsElement() && KeepsWhiteSpace(node->name);
  stack.push_back({node, 0, rootKeeps});
  while (!stack.empty()) {
    Frame& top = stack.back();
    if (top.next >= top.node->children.size()) {
      const Node* done = top.node;
      stack.pop_back();
      if (done->IsElement() && IsBlock(done->name)) writer.LineBreak();
      continue;
    }
    const Node* child = top.node->children[top.next++];
    // Copied before the push below, which may reallocate the stack that top points into.
    bool keep = top.keepSpace;
    switch (child->kind) {
      case NodeKind::TextNode:
        writer.Append(child->data, keep);
        break;
      case NodeKind::Element:
        if (IsHidden(child->name)) break;
        if (child->name == "br") {
          writer.HardBreak();
          break;
        }
        if (child->name == "td" || child->name == "th") {
          // Cells are separated by tabs, with none before the first child of the row: two cells a
          // and b give "a", a tab and "b".
          const Node* parent = child->parent;
          if (parent && !parent->children.empty() && parent->children.front() != child) writer.Tab();
        }
        if (IsBlock(child->name)) writer.LineBreak();
        // Once an ancestor keeps white space, everything below it does too.
        stack.push_back({child, 0, keep || KeepsWhiteSpace(child->name)});
        break;
      default:
        break;
    }
  }
  return writer.Finish();
}

// Joins the text as stored: unlike InnerText it includes hidden elements, adds no breaks and
// collapses nothing. Comments below node are left out, but a comment passed in returns its own
// text.
Text TextContent(const Node* node) {
  Text out;
  if (!node) return out;
  if (node->kind == NodeKind::TextNode || node->kind == NodeKind::Comment) return node->data;
  std::vector<std::pair<const Node*, size_t>> stack;
  stack.emplace_back(node, 0);
  while (!stack.empty()) {
    auto& top = stack.back();
    if (top.second >= top.first->children.size()) {
      stack.pop_back();
      continue;
    }
    // The index advances before emplace_back, which may invalidate top.
    const Node* child = top.first->children[top.second++];
    if (child->kind == NodeKind::TextNode) out += child->data;
    else if (child->IsElement()) stack.emplace_back(child, 0);
  }
  return out;
}

std::vector<Node*> ElementsByTagName(const Node* root, const Text& lowerTag) {
  std::vector<Node*> out;
  if (!root) return out;
  // An empty name and "*" both ask for elements of any name; otherwise the name must be in lower
  // case, as it is compared exactly.
  bool all = lowerTag.empty() || lowerTag == "*";
  FindElement(root, [&](Node* node) {
    if (all || node->name == lowerTag) out.push_back(node);
    return false;
  });
  return out;
}

}  // namespace htmltree
