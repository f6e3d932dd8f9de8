// The regular-expression engine: a Thompson-style compiler to a small byte program and a Pike
// VM that runs every thread in lock step, so a search costs time linear in the text whatever
// the pattern or the page. Nothing recurses: the parser keeps its groups on an explicit stack,
// fragments use relative jumps (so a counted repetition is a plain copy), and the thread
// closure walks its own stack. Leftmost-first priorities give the matches a backtracking
// engine would give. A literal prefix (or the set of possible first bytes) lets the search
// jump straight to candidate positions while no thread is alive.
#include "runtime/regex/regex.h"

#include <array>
#include <climits>
#include <cstdint>
#include <cstring>
#include <new>

namespace {

enum Op : uint8_t {
  kByte,     // c
  kClass,    // arg = class index
  kAny,      // any byte but LF
  kAnyByte,  // any byte at all ([\s\S] and the like)
  kSplit,    // try x first, then y
  kJmp,      // x
  kSave,     // arg = slot
  kBol,      // start of text
  kEol,      // end of text
  kMatch,
};

// While compiling, x and y are relative to the instruction; the finished program holds
// absolute targets.
struct Inst {
  Op op;
  uint8_t c = 0;
  int32_t x = 0;
  int32_t y = 0;
};

using ByteSet = std::array<uint64_t, 4>;

inline bool SetHas(const ByteSet& s, uint8_t b) { return (s[b >> 6] >> (b & 63)) & 1; }
inline void SetAdd(ByteSet& s, uint8_t b) { s[b >> 6] |= uint64_t{1} << (b & 63); }
inline void SetRange(ByteSet& s, int lo, int hi) {
  for (int b = lo; b <= hi; ++b) SetAdd(s, static_cast<uint8_t>(b));
}
inline bool SetFull(const ByteSet& s) {
  return s[0] == ~uint64_t{0} && s[1] == ~uint64_t{0} && s[2] == ~uint64_t{0} && s[3] == ~uint64_t{0};
}

// Larger programs are refused (a pattern like "(a{1000}){1000}" would otherwise eat memory).
constexpr size_t kMaxInsts = 1u << 16;
constexpr int kMaxRepeat = 1000;
constexpr size_t kMaxPrefix = 64;

}  // namespace

struct RegexProgram {
  std::vector<Inst> insts;
  std::vector<ByteSet> classes;
  int slotCount = 2;  // 2 per group, group 0 being the whole match
  std::string prefix;             // every match starts with these bytes
  ByteSet firstBytes{};           // bytes a match can start with (when startsAnywhere is false)
  bool startsAnywhere = true;     // the pattern may match empty or starts with an assertion
};

namespace {

// ---- compiling -------------------------------------------------------------------------

using Code = std::vector<Inst>;

struct Compiler {
  std::vector<ByteSet> classes;
  int groupCount = 0;
  bool failed = false;

  void Check(const Code& code) {
    if (code.size() > kMaxInsts) failed = true;
  }

  Code Atom(Inst inst) { return Code{inst}; }

  Code ClassAtom(const ByteSet& set, bool negate) {
    ByteSet s = set;
    if (negate)
      for (auto& w : s) w = ~w;
    if (SetFull(s)) return Code{Inst{kAnyByte}};
    int count = 0, only = -1;
    for (int b = 0; b < 256; ++b)
      if (SetHas(s, static_cast<uint8_t>(b))) ++count, only = b;
    if (count == 1) return Code{Inst{kByte, static_cast<uint8_t>(only)}};
    classes.push_back(s);
    return Code{Inst{kClass, 0, static_cast<int32_t>(classes.size() - 1)}};
  }

  static void Append(Code& to, const Code& what) { to.insert(to.end(), what.begin(), what.end()); }

  // a|b: a preferred.
  Code Alternate(const Code& a, const Code& b) {
    Code out;
    out.reserve(a.size() + b.size() + 2);
    out.push_back(Inst{kSplit, 0, 1, static_cast<int32_t>(a.size()) + 2});
    Append(out, a);
    out.push_back(Inst{kJmp, 0, static_cast<int32_t>(b.size()) + 1});
    Append(out, b);
    Check(out);
    return out;
  }

  // x? (greedy) or x?? (lazy) around an already-built tail: Split x tail.
  Code Optional(const Code& x, bool lazy) {
    Code out;
    out.reserve(x.size() + 1);
    int32_t skip = static_cast<int32_t>(x.size()) + 1;
    out.push_back(lazy ? Inst{kSplit, 0, skip, 1} : Inst{kSplit, 0, 1, skip});
    Append(out, x);
    return out;
  }

  Code Star(const Code& x, bool lazy) {
    Code out;
    out.reserve(x.size() + 2);
    int32_t skip = static_cast<int32_t>(x.size()) + 2;
    out.push_back(lazy ? Inst{kSplit, 0, skip, 1} : Inst{kSplit, 0, 1, skip});
    Append(out, x);
    out.push_back(Inst{kJmp, 0, -static_cast<int32_t>(x.size()) - 1});
    return out;
  }

  Code Plus(const Code& x, bool lazy) {
    Code out = x;
    int32_t back = -static_cast<int32_t>(x.size());
    out.push_back(lazy ? Inst{kSplit, 0, 1, back} : Inst{kSplit, 0, back, 1});
    return out;
  }

  // x{min,max}; max < 0 means no upper bound.
  Code Repeat(const Code& x, int min, int max, bool lazy) {
    if (min == 0 && max < 0) return Star(x, lazy);
    if (min == 1 && max < 0) return Plus(x, lazy);
    Code out;
    size_t want = x.size() * static_cast<size_t>(max < 0 ? min + 1 : max) + 2 * static_cast<size_t>(max < 0 ? 1 : max);
    if (want > kMaxInsts) {
      failed = true;
      return out;
    }
    for (int i = 0; i < min; ++i) Append(out, x);
    if (max < 0) {
      Append(out, Star(x, lazy));
    } else {
      // Nested optionals, x(x(x)?)?, so a longer run is one choice at each step.
      Code tail;
      for (int i = min; i < max; ++i) {
        Code piece = x;
        Append(piece, tail);
        tail = Optional(piece, lazy);
      }
      Append(out, tail);
    }
    Check(out);
    return out;
  }
};

bool IsDigit(uint8_t c) { return c >= '0' && c <= '9'; }
bool IsAsciiLetter(uint8_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsGbkLead(uint8_t c) { return c >= 0x81 && c <= 0xFE; }
bool IsGbkTrail(uint8_t c) { return c >= 0x40 && c <= 0xFE && c != 0x7F; }

ByteSet DigitSet() {
  ByteSet s{};
  SetRange(s, '0', '9');
  return s;
}
ByteSet WordSet() {
  ByteSet s{};
  SetRange(s, '0', '9');
  SetRange(s, 'a', 'z');
  SetRange(s, 'A', 'Z');
  SetAdd(s, '_');
  return s;
}
ByteSet SpaceSet() {
  ByteSet s{};
  for (uint8_t c : {' ', '\t', '\n', '\r', '\v', '\f'}) SetAdd(s, c);
  return s;
}
ByteSet Negated(ByteSet s) {
  for (auto& w : s) w = ~w;
  return s;
}

int HexValue(uint8_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads the escape after a backslash at p[i] (i is on the character after '\'). Either a
// single byte (*byte) or a set (*set, *isSet). False for an escape we do not know.
bool ReadEscape(const Text& p, size_t& i, int* byte, ByteSet* set, bool* isSet) {
  if (i >= p.size()) return false;
  uint8_t c = static_cast<uint8_t>(p[i++]);
  *isSet = false;
  switch (c) {
    case 'd': *set = DigitSet(); *isSet = true; return true;
    case 'D': *set = Negated(DigitSet()); *isSet = true; return true;
    case 'w': *set = WordSet(); *isSet = true; return true;
    case 'W': *set = Negated(WordSet()); *isSet = true; return true;
    case 's': *set = SpaceSet(); *isSet = true; return true;
    case 'S': *set = Negated(SpaceSet()); *isSet = true; return true;
    case 'n': *byte = '\n'; return true;
    case 'r': *byte = '\r'; return true;
    case 't': *byte = '\t'; return true;
    case 'f': *byte = '\f'; return true;
    case 'v': *byte = '\v'; return true;
    case 'x': {
      if (i + 2 > p.size()) return false;
      int hi = HexValue(static_cast<uint8_t>(p[i])), lo = HexValue(static_cast<uint8_t>(p[i + 1]));
      if (hi < 0 || lo < 0) return false;
      i += 2;
      *byte = hi * 16 + lo;
      return true;
    }
    default:
      // Any escaped ASCII punctuation (and space) stands for itself; letters, digits (no
      // back-references here) and non-ASCII bytes are not escapes we know.
      if (c < 0x80 && !IsAsciiLetter(c) && !IsDigit(c) && c >= 0x20) {
        *byte = c;
        return true;
      }
      return false;
  }
}

// Reads "{m}", "{m,}" or "{m,n}" at p[i] == '{'. Returns false (leaving i) when the brace does
// not start a quantifier; sets *bad for one that is out of range.
bool ReadBraces(const Text& p, size_t& i, int* min, int* max, bool* bad) {
  size_t j = i + 1;
  auto number = [&](int* out) {
    size_t start = j;
    long long v = 0;
    while (j < p.size() && IsDigit(static_cast<uint8_t>(p[j]))) {
      v = v * 10 + (p[j] - '0');
      if (v > INT_MAX / 2) v = INT_MAX / 2;
      ++j;
    }
    *out = static_cast<int>(v);
    return j > start;
  };
  if (!number(min)) return false;
  *max = *min;
  if (j < p.size() && p[j] == ',') {
    ++j;
    if (!number(max)) *max = -1;
  }
  if (j >= p.size() || p[j] != '}') return false;
  i = j + 1;
  if (*min > kMaxRepeat || *max > kMaxRepeat || (*max >= 0 && *max < *min)) *bad = true;
  return true;
}

struct Frame {
  Code alternatives;  // the branches so far, already joined
  bool haveAlternative = false;
  Code sequence;      // the current branch, atoms before `atom`
  Code atom;          // the last atom, which a quantifier may still take
  bool haveAtom = false;
  bool atomQuantified = false;
  int group = -1;     // capture group number, -1 for (?:...) and the top level
};

void FlushAtom(Frame& f) {
  if (f.haveAtom) Compiler::Append(f.sequence, f.atom);
  f.atom.clear();
  f.haveAtom = false;
  f.atomQuantified = false;
}

void SetAtom(Frame& f, Code code) {
  FlushAtom(f);
  f.atom = std::move(code);
  f.haveAtom = true;
}

Code FinishFrame(Compiler& cc, Frame& f) {
  FlushAtom(f);
  Code body = f.haveAlternative ? cc.Alternate(f.alternatives, f.sequence) : std::move(f.sequence);
  if (f.group >= 0) {
    Code out;
    out.reserve(body.size() + 2);
    out.push_back(Inst{kSave, 0, 2 * f.group});
    Compiler::Append(out, body);
    out.push_back(Inst{kSave, 0, 2 * f.group + 1});
    return out;
  }
  return body;
}

// Parses a class body after '[' (and '^'). i ends past ']'.
bool ReadClass(const Text& p, size_t& i, ByteSet* out, bool* negate) {
  ByteSet s{};
  *negate = false;
  if (i < p.size() && p[i] == '^') {
    *negate = true;
    ++i;
  }
  bool first = true;
  while (true) {
    if (i >= p.size()) return false;
    uint8_t c = static_cast<uint8_t>(p[i]);
    if (c == ']' && !first) {
      ++i;
      break;
    }
    first = false;
    // One member: a byte or a set.
    int lo = -1;
    if (c == '\\') {
      ++i;
      int byte = 0;
      ByteSet set{};
      bool isSet = false;
      if (!ReadEscape(p, i, &byte, &set, &isSet)) return false;
      if (isSet) {
        for (int w = 0; w < 4; ++w) s[w] |= set[w];
        continue;  // a set never starts a range; a following '-' is literal
      }
      lo = byte;
    } else {
      // A class matches single bytes, so a GBK character cannot be a member.
      if (c >= 0x80) return false;
      lo = c;
      ++i;
    }
    // A range lo-hi, unless the '-' is the last thing before ']'.
    if (i + 1 < p.size() && p[i] == '-' && p[i + 1] != ']') {
      size_t j = i + 1;
      uint8_t d = static_cast<uint8_t>(p[j]);
      int hi = -1;
      if (d == '\\') {
        ++j;
        int byte = 0;
        ByteSet set{};
        bool isSet = false;
        if (!ReadEscape(p, j, &byte, &set, &isSet)) return false;
        if (isSet) {
          // "a-\d": the '-' is literal.
          SetAdd(s, static_cast<uint8_t>(lo));
          SetAdd(s, '-');
          for (int w = 0; w < 4; ++w) s[w] |= set[w];
          i = j;
          continue;
        }
        hi = byte;
      } else {
        if (d >= 0x80) return false;
        hi = d;
        ++j;
      }
      if (hi < lo) return false;
      SetRange(s, lo, hi);
      i = j;
    } else {
      SetAdd(s, static_cast<uint8_t>(lo));
    }
  }
  *out = s;
  return true;
}

bool Parse(const Text& p, Compiler& cc, Code* result) {
  std::vector<Frame> stack(1);
  size_t i = 0;
  while (i < p.size()) {
    Frame& f = stack.back();
    uint8_t c = static_cast<uint8_t>(p[i]);
    switch (c) {
      case '(': {
        Frame g;
        if (i + 1 < p.size() && p[i + 1] == '?') {
          if (i + 2 < p.size() && p[i + 2] == ':') {
            i += 3;
          } else {
            return false;  // look-arounds and flags are not supported
          }
        } else {
          g.group = ++cc.groupCount;
          ++i;
        }
        FlushAtom(f);
        stack.push_back(std::move(g));
        break;
      }
      case ')': {
        if (stack.size() < 2) return false;
        Code body = FinishFrame(cc, stack.back());
        stack.pop_back();
        SetAtom(stack.back(), std::move(body));
        ++i;
        break;
      }
      case '|': {
        FlushAtom(f);
        if (f.haveAlternative) {
          f.alternatives = cc.Alternate(f.alternatives, f.sequence);
        } else {
          f.alternatives = std::move(f.sequence);
          f.haveAlternative = true;
        }
        f.sequence.clear();
        ++i;
        break;
      }
      case '*':
      case '+':
      case '?':
      case '{': {
        int min = 0, max = -1;
        size_t next = i + 1;
        if (c == '{') {
          bool bad = false;
          size_t j = i;
          if (!ReadBraces(p, j, &min, &max, &bad)) {
            // Not a quantifier: a literal brace.
            SetAtom(f, cc.Atom(Inst{kByte, '{'}));
            ++i;
            break;
          }
          if (bad) return false;
          next = j;
        } else if (c == '+') {
          min = 1;
        } else if (c == '?') {
          max = 1;
        }
        if (!f.haveAtom || f.atomQuantified) return false;  // nothing to repeat
        bool lazy = next < p.size() && p[next] == '?';
        if (lazy) ++next;
        f.atom = cc.Repeat(f.atom, min, max, lazy);
        if (cc.failed) return false;
        f.atomQuantified = true;
        i = next;
        break;
      }
      case '[': {
        ++i;
        ByteSet set{};
        bool negate = false;
        if (!ReadClass(p, i, &set, &negate)) return false;
        SetAtom(f, cc.ClassAtom(set, negate));
        break;
      }
      case '.':
        SetAtom(f, cc.Atom(Inst{kAny}));
        ++i;
        break;
      case '^':
        SetAtom(f, cc.Atom(Inst{kBol}));
        ++i;
        break;
      case '$':
        SetAtom(f, cc.Atom(Inst{kEol}));
        ++i;
        break;
      case '\\': {
        ++i;
        int byte = 0;
        ByteSet set{};
        bool isSet = false;
        if (!ReadEscape(p, i, &byte, &set, &isSet)) return false;
        SetAtom(f, isSet ? cc.ClassAtom(set, false) : cc.Atom(Inst{kByte, static_cast<uint8_t>(byte)}));
        break;
      }
      default:
        // A GBK character is one atom of two bytes, so a quantifier after it takes both.
        if (IsGbkLead(c) && i + 1 < p.size() && IsGbkTrail(static_cast<uint8_t>(p[i + 1]))) {
          SetAtom(f, Code{Inst{kByte, c}, Inst{kByte, static_cast<uint8_t>(p[i + 1])}});
          i += 2;
        } else {
          SetAtom(f, cc.Atom(Inst{kByte, c}));
          ++i;
        }
        break;
    }
    if (cc.failed) return false;
    size_t total = 0;
    for (const Frame& fr : stack) total += fr.alternatives.size() + fr.sequence.size() + fr.atom.size();
    if (total > kMaxInsts) return false;
  }
  if (stack.size() != 1) return false;  // an unclosed group
  *result = FinishFrame(cc, stack.back());
  return !cc.failed;
}

// Follows the start of the program through saves and jumps; true when it can reach a match
// or an assertion without consuming (then a match may start at any byte).
void FindStartFacts(RegexProgram& prog) {
  const auto& insts = prog.insts;
  // Literal prefix: the straight run of bytes every thread executes first.
  size_t pc = 0;
  while (pc < insts.size() && prog.prefix.size() < kMaxPrefix) {
    const Inst& in = insts[pc];
    if (in.op == kSave) {
      ++pc;
    } else if (in.op == kJmp) {
      pc = static_cast<size_t>(in.x);
    } else if (in.op == kByte) {
      prog.prefix.push_back(static_cast<char>(in.c));
      ++pc;
    } else {
      break;
    }
  }
  // First bytes: everything the start's closure can consume.
  std::vector<uint8_t> seen(insts.size(), 0);
  std::vector<int32_t> todo{0};
  prog.firstBytes = ByteSet{};
  prog.startsAnywhere = false;
  while (!todo.empty()) {
    int32_t at = todo.back();
    todo.pop_back();
    if (seen[at]) continue;
    seen[at] = 1;
    const Inst& in = insts[at];
    switch (in.op) {
      case kByte: SetAdd(prog.firstBytes, in.c); break;
      case kClass:
        for (int w = 0; w < 4; ++w) prog.firstBytes[w] |= prog.classes[in.x][w];
        break;
      case kAny:
        for (int b = 0; b < 256; ++b)
          if (b != '\n') SetAdd(prog.firstBytes, static_cast<uint8_t>(b));
        break;
      case kAnyByte: prog.firstBytes = Negated(ByteSet{}); break;
      case kSplit: todo.push_back(in.x); todo.push_back(in.y); break;
      case kJmp: todo.push_back(in.x); break;
      case kSave: todo.push_back(at + 1); break;
      case kBol:
      case kEol:
      case kMatch: prog.startsAnywhere = true; break;
    }
  }
}

// ---- searching ---------------------------------------------------------------------------

// Finds `needle` in [from, end): memchr on its rarest-looking byte, then a compare.
class PrefixFinder {
 public:
  explicit PrefixFinder(const std::string& needle) : needle_(needle) {
    // HTML is full of '<', '>', '=', quotes, blanks and lower-case letters; anchor the scan
    // on the byte least likely to be everywhere.
    size_t best = 0;
    int bestScore = INT_MAX;
    for (size_t k = 0; k < needle_.size(); ++k) {
      int s = Commonness(static_cast<uint8_t>(needle_[k]));
      if (s < bestScore) bestScore = s, best = k;
    }
    anchor_ = best;
  }

  // Position of the first occurrence at or after from, or n when there is none.
  size_t Find(const uint8_t* text, size_t n, size_t from) const {
    size_t m = needle_.size();
    if (m == 0) return from;
    if (n < m || from > n - m) return n;
    const uint8_t a = static_cast<uint8_t>(needle_[anchor_]);
    const uint8_t* base = text + anchor_;
    size_t pos = from;
    size_t last = n - m;  // last possible start
    while (pos <= last) {
      const void* hit = std::memchr(base + pos, a, last - pos + 1);
      if (!hit) return n;
      size_t start = static_cast<size_t>(static_cast<const uint8_t*>(hit) - base);
      if (std::memcmp(text + start, needle_.data(), m) == 0) return start;
      pos = start + 1;
    }
    return n;
  }

 private:
  static int Commonness(uint8_t c) {
    if (c == ' ' || c == '"' || c == '<' || c == '>' || c == '=' || c == '/') return 100;
    if (c >= 'a' && c <= 'z') return (c == 'e' || c == 't' || c == 'a' || c == 'i' || c == 'o' || c == 'n' || c == 's' || c == 'r') ? 60 : 40;
    if (c == '\'' || c == '.' || c == ':' || c == '-' || c == '_') return 50;
    if (c >= '0' && c <= '9') return 30;
    if (c >= 'A' && c <= 'Z') return 20;
    if (c >= 0x80) return 25;
    return 10;
  }

  std::string needle_;
  size_t anchor_ = 0;
};

// One thread list: a sparse set of program counters in priority order, with the capture
// slots of each consuming thread.
struct ThreadList {
  std::vector<int32_t> dense;   // pcs in priority order
  std::vector<int32_t> sparse;  // pc -> index in dense
  std::vector<int32_t> caps;    // slotCount per dense index
  size_t size = 0;

  void Init(size_t insts, int slots) {
    dense.assign(insts, 0);
    sparse.assign(insts, 0);
    caps.assign(insts * static_cast<size_t>(slots), -1);
    size = 0;
  }
  bool Contains(int32_t pc) const {
    int32_t k = sparse[pc];
    return static_cast<size_t>(k) < size && dense[k] == pc;
  }
  int32_t Insert(int32_t pc) {
    int32_t k = static_cast<int32_t>(size++);
    dense[k] = pc;
    sparse[pc] = k;
    return k;
  }
};

class Machine {
 public:
  Machine(const RegexProgram& prog, const uint8_t* text, size_t n)
      : prog_(prog), insts_(prog.insts.data()), text_(text), n_(n), slots_(prog.slotCount), finder_(prog.prefix) {
    size_t count = prog.insts.size();
    a_.Init(count, slots_);
    b_.Init(count, slots_);
    stack_.resize(count * 2 + 4);
    work_.assign(static_cast<size_t>(slots_), -1);
    blank_.assign(static_cast<size_t>(slots_), -1);
    best_.assign(static_cast<size_t>(slots_), -1);
  }

  // Leftmost-first match starting at or after from; its slots are in Slots().
  bool Search(size_t from) {
    ThreadList* clist = &a_;
    ThreadList* nlist = &b_;
    clist->size = 0;
    bool matched = false;
    size_t candidate = NextCandidate(from);  // next position a match may start at
    size_t i = from;
    while (true) {
      if (!matched) {
        if (clist->size == 0) {
          // Nothing alive: jump to the next place a match can start.
          if (candidate < i) candidate = NextCandidate(i);
          if (candidate > n_) break;
          i = candidate;
        }
        if (i == candidate) {
          AddThread(*clist, 0, i, blank_.data());
          candidate = NextCandidate(i + 1);
        }
      }
      if (clist->size == 0) break;
      const bool atEnd = i >= n_;
      const uint8_t c = atEnd ? 0 : text_[i];
      nlist->size = 0;
      for (size_t k = 0; k < clist->size; ++k) {
        int32_t pc = clist->dense[k];
        const Inst& in = insts_[pc];
        bool take = false;
        switch (in.op) {
          case kByte: take = !atEnd && c == in.c; break;
          case kClass: take = !atEnd && SetHas(prog_.classes[in.x], c); break;
          case kAny: take = !atEnd && c != '\n'; break;
          case kAnyByte: take = !atEnd; break;
          case kMatch: {
            const int32_t* caps = &clist->caps[k * static_cast<size_t>(slots_)];
            std::memcpy(best_.data(), caps, sizeof(int32_t) * static_cast<size_t>(slots_));
            matched = true;
            k = clist->size;  // threads of lower priority lose to this match
            continue;
          }
          default: break;  // epsilon instructions were followed when they were added
        }
        if (take) AddThread(*nlist, pc + 1, i + 1, &clist->caps[k * static_cast<size_t>(slots_)]);
      }
      std::swap(clist, nlist);
      if (atEnd) {
        // Threads now in clist were added at n + 1: none exist, as nothing consumes at the end.
        break;
      }
      ++i;
    }
    return matched;
  }

  const std::vector<int32_t>& Slots() const { return best_; }

 private:
  // Next position at or after from where a match may start, or n_ + 1 for none.
  size_t NextCandidate(size_t from) const {
    if (from > n_) return n_ + 1;
    if (!prog_.prefix.empty()) {
      size_t at = finder_.Find(text_, n_, from);
      return at >= n_ ? n_ + 1 : at;
    }
    if (prog_.startsAnywhere) return from;
    size_t at = from;
    while (at < n_ && !SetHas(prog_.firstBytes, text_[at])) ++at;
    return at >= n_ ? n_ + 1 : at;
  }

  // Adds the thread at pc with the given slots, following jumps, splits (in priority order),
  // saves and assertions on an explicit stack.
  void AddThread(ThreadList& list, int32_t pc0, size_t pos, const int32_t* caps) {
    std::memcpy(work_.data(), caps, sizeof(int32_t) * static_cast<size_t>(slots_));
    size_t top = 0;
    // An entry >= 0 explores a pc; an entry < 0 restores slot ~entry to the value in the
    // next entry.
    stack_[top++] = pc0;
    while (top > 0) {
      int32_t e = stack_[--top];
      if (e < 0) {
        // Restore: the value sits below the marker.
        work_[~e] = stack_[--top];
        continue;
      }
      int32_t pc = e;
      while (true) {
        if (list.Contains(pc)) break;
        int32_t k = list.Insert(pc);
        const Inst& in = insts_[pc];
        if (in.op == kJmp) {
          pc = in.x;
        } else if (in.op == kSplit) {
          stack_[top++] = in.y;
          pc = in.x;
        } else if (in.op == kSave) {
          stack_[top++] = work_[in.x];
          stack_[top++] = ~in.x;
          work_[in.x] = static_cast<int32_t>(pos);
          ++pc;
        } else if (in.op == kBol) {
          if (pos != 0) break;
          ++pc;
        } else if (in.op == kEol) {
          if (pos != n_) break;
          ++pc;
        } else {
          std::memcpy(&list.caps[static_cast<size_t>(k) * static_cast<size_t>(slots_)], work_.data(),
                      sizeof(int32_t) * static_cast<size_t>(slots_));
          break;
        }
      }
    }
  }

  const RegexProgram& prog_;
  const Inst* insts_;
  const uint8_t* text_;
  size_t n_;
  int slots_;
  PrefixFinder finder_;
  ThreadList a_, b_;
  std::vector<int32_t> stack_;
  std::vector<int32_t> work_, blank_, best_;
};

}  // namespace

bool RegexCompile(Regex& regex, const Text& pattern) {
  regex.program.reset();
  Compiler cc;
  Code body;
  if (!Parse(pattern, cc, &body)) return false;
  auto prog = std::make_shared<RegexProgram>();
  prog->classes = std::move(cc.classes);
  prog->slotCount = 2 * (cc.groupCount + 1);
  // Save 0, the body, Save 1, Match; relative targets become absolute.
  prog->insts.reserve(body.size() + 3);
  prog->insts.push_back(Inst{kSave, 0, 0});
  for (size_t k = 0; k < body.size(); ++k) {
    Inst in = body[k];
    int32_t at = static_cast<int32_t>(k + 1);
    if (in.op == kSplit) {
      in.x += at;
      in.y += at;
    } else if (in.op == kJmp) {
      in.x += at;
    }
    prog->insts.push_back(in);
  }
  prog->insts.push_back(Inst{kSave, 0, 1});
  prog->insts.push_back(Inst{kMatch});
  if (prog->insts.size() > kMaxInsts) return false;
  FindStartFacts(*prog);
  regex.program = std::move(prog);
  return true;
}

MatchList RegexFindAll(const Regex& regex, const Text& text) {
  MatchList out;
  if (!regex.program) return out;
  // Positions are kept as 32-bit slots.
  if (text.size() >= static_cast<size_t>(INT32_MAX)) return out;
  const RegexProgram& prog = *regex.program;
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(text.data());
  Machine machine(prog, bytes, text.size());
  const int groups = prog.slotCount / 2 - 1;
  size_t pos = 0;
  while (pos <= text.size()) {
    if (!machine.Search(pos)) break;
    const auto& s = machine.Slots();
    size_t start = static_cast<size_t>(s[0]), end = static_cast<size_t>(s[1]);
    Match m;
    m.text.assign(text, start, end - start);
    m.position = static_cast<int>(start) + 1;
    m.groups.resize(static_cast<size_t>(groups));
    for (int g = 1; g <= groups; ++g) {
      int32_t gs = s[2 * g], ge = s[2 * g + 1];
      if (gs >= 0 && ge >= gs) m.groups[g - 1].assign(text, static_cast<size_t>(gs), static_cast<size_t>(ge - gs));
    }
    out.push_back(std::move(m));
    pos = end > start ? end : end + 1;
  }
  return out;
}

Text MatchText(const Match& match) { return match.text; }

Text MatchGroup(const Match& match, int n) {
  if (n == 0) return match.text;
  if (n < 1 || static_cast<size_t>(n) > match.groups.size()) return Text();
  return match.groups[static_cast<size_t>(n) - 1];
}
