// The regular-expression engine: a Thompson-style compiler to a small byte program, run by a
// memoised backtracker (each program state at each position explored at most once) with a
// Pike VM (every thread in lock step) taking over the searches that outgrow the
// backtracker's memory. When those searches start redoing work (each one running far past
// its match, which the next search scans again), a walker guided by a backward pass over the
// text takes the rest of the find-all, so a find-all costs time linear in the text whatever
// the page and the pattern. Nothing recurses: the parser keeps its groups on an explicit
// stack, fragments use relative jumps (so a counted repetition is a plain copy), and the
// machines keep their own stacks.
// Leftmost-first priorities give the matches a backtracking engine would give. A literal
// prefix (or the set of possible first bytes) sends the search straight to candidate
// positions, and lazy loops like [\s\S]+? and .*? skip to the next byte that matters.
#include "runtime/regex/regex.h"
#include "runtime/regex/regex_internal.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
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

struct MatchStore {
  Text bytes;                  // every match's bytes, one after the other
  std::vector<int32_t> spans;  // per match: offset, length, then (start, length) per group
  int groups = 0;
};

struct ScanStopBytes {
  int count = 0;  // 0: more than two
  uint8_t bytes[2] = {0, 0};
};

struct RegexProgram {
  std::vector<Inst> insts;
  std::vector<ByteSet> classes;
  int slotCount = 2;  // 2 per group, group 0 being the whole match
  std::string prefix;             // every match starts with these bytes
  int32_t prefixEnd = 0;          // the pc after the prefix's last byte
  std::vector<std::pair<int32_t, int32_t>> prefixSaves;  // (slot, byte offset) met on the way
  ByteSet firstBytes{};           // bytes a match can start with (when startsAnywhere is false)
  bool startsAnywhere = true;     // the pattern may match empty or starts with an assertion
  // Scan loops: a loop whose body is one byte test and whose exit must consume first, like
  // the lazy [\s\S]+? and .*? of the site patterns. While only such loops move on, every
  // byte that neither ends a body nor can start an exit leaves the threads as they were,
  // so the machines skip those bytes. scanOf[pc] >= 0 for a body pc.
  std::vector<int32_t> scanOf;
  std::vector<std::array<bool, 256>> scanStops;  // per scan loop: bytes that end a skip
  // Runs of byte tests that nothing jumps into: literalRun[pc] bytes from pc, which are
  // literals[literalAt[pc] ...].
  std::vector<int32_t> literalRun, literalAt;
  std::vector<uint8_t> literals;
  // For a split that tries the exit before the body (a lazy scan loop): its scan loop.
  std::vector<int32_t> lazyScanAt;
  std::vector<ScanStopBytes> scanFew;  // per scan loop: its stop bytes when there are 1 or 2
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

// The bytes that the closure of pc can consume first. False when the closure reaches a
// match or an assertion without consuming (then it is not decided by the next byte alone).
bool ClosureFirstBytes(const RegexProgram& prog, int32_t start, ByteSet* out) {
  const auto& insts = prog.insts;
  std::vector<uint8_t> seen(insts.size(), 0);
  std::vector<int32_t> todo{start};
  *out = ByteSet{};
  bool decided = true;
  while (!todo.empty()) {
    int32_t at = todo.back();
    todo.pop_back();
    if (seen[at]) continue;
    seen[at] = 1;
    const Inst& in = insts[at];
    switch (in.op) {
      case kByte: SetAdd(*out, in.c); break;
      case kClass:
        for (int w = 0; w < 4; ++w) (*out)[w] |= prog.classes[in.x][w];
        break;
      case kAny:
        for (int b = 0; b < 256; ++b)
          if (b != '\n') SetAdd(*out, static_cast<uint8_t>(b));
        break;
      case kAnyByte: *out = Negated(ByteSet{}); break;
      case kSplit: todo.push_back(in.x); todo.push_back(in.y); break;
      case kJmp: todo.push_back(in.x); break;
      case kSave: todo.push_back(at + 1); break;
      case kBol:
      case kEol:
      case kMatch: decided = false; break;
    }
  }
  return decided;
}

// Facts about the start of the program that let a search skip ahead: the literal prefix,
// the possible first bytes, and the scan loops.
void FindStartFacts(RegexProgram& prog) {
  const auto& insts = prog.insts;
  // Literal prefix: the straight run of bytes every thread executes first.
  size_t pc = 0;
  std::vector<std::pair<int32_t, int32_t>> pendingSaves;
  while (pc < insts.size() && prog.prefix.size() < kMaxPrefix) {
    const Inst& in = insts[pc];
    if (in.op == kSave) {
      pendingSaves.emplace_back(in.x, static_cast<int32_t>(prog.prefix.size()));
      ++pc;
    } else if (in.op == kJmp) {
      pc = static_cast<size_t>(in.x);
    } else if (in.op == kByte) {
      prog.prefixSaves.insert(prog.prefixSaves.end(), pendingSaves.begin(), pendingSaves.end());
      pendingSaves.clear();
      prog.prefix.push_back(static_cast<char>(in.c));
      ++pc;
      prog.prefixEnd = static_cast<int32_t>(pc);
    } else {
      break;
    }
  }
  // First bytes: everything the start's closure can consume.
  prog.startsAnywhere = !ClosureFirstBytes(prog, 0, &prog.firstBytes);

  // Literal runs: consecutive byte tests where only the first may be a jump target.
  std::vector<uint8_t> target(insts.size() + 1, 0);
  target[0] = 1;
  for (const Inst& in : insts) {
    if (in.op == kSplit) target[in.x] = target[in.y] = 1;
    if (in.op == kJmp) target[in.x] = 1;
  }
  prog.literalRun.assign(insts.size(), 0);
  prog.literalAt.assign(insts.size(), 0);
  for (size_t at = 0; at < insts.size(); ++at) {
    if (insts[at].op != kByte) continue;
    size_t end = at + 1;
    while (end < insts.size() && insts[end].op == kByte && !target[end]) ++end;
    prog.literalRun[at] = static_cast<int32_t>(end - at);
    prog.literalAt[at] = static_cast<int32_t>(prog.literals.size());
    for (size_t k = at; k < end; ++k) prog.literals.push_back(insts[k].c);
  }

  // Scan loops.
  prog.scanOf.assign(insts.size(), -1);
  prog.lazyScanAt.assign(insts.size(), -1);
  for (size_t at = 0; at < insts.size(); ++at) {
    const Inst& split = insts[at];
    if (split.op != kSplit) continue;
    for (int side = 0; side < 2; ++side) {
      int32_t body = side == 0 ? split.x : split.y;
      int32_t exit = side == 0 ? split.y : split.x;
      const Inst& b = insts[body];
      if (b.op != kByte && b.op != kClass && b.op != kAny && b.op != kAnyByte) continue;
      // After the body, jumps must lead straight back to the split.
      int32_t next = body + 1;
      for (int hops = 0; hops < 4 && insts[next].op == kJmp; ++hops) next = insts[next].x;
      if (next != static_cast<int32_t>(at) || prog.scanOf[body] >= 0) continue;
      ByteSet exitFirst{};
      if (!ClosureFirstBytes(prog, exit, &exitFirst)) continue;  // the exit may not consume
      std::array<bool, 256> stops{};
      for (int c = 0; c < 256; ++c) {
        uint8_t byte = static_cast<uint8_t>(c);
        bool bodyTakes = b.op == kByte ? byte == b.c
                         : b.op == kClass ? SetHas(prog.classes[b.x], byte)
                         : b.op == kAny ? byte != '\n'
                                        : true;
        stops[c] = !bodyTakes || SetHas(exitFirst, byte);
      }
      prog.scanOf[body] = static_cast<int32_t>(prog.scanStops.size());
      if (side == 1) prog.lazyScanAt[at] = static_cast<int32_t>(prog.scanStops.size());
      prog.scanStops.push_back(stops);
      ScanStopBytes few;
      int total = 0;
      for (int c = 0; c < 256; ++c)
        if (stops[c]) {
          if (total < 2) few.bytes[total] = static_cast<uint8_t>(c);
          ++total;
        }
      few.count = total <= 2 ? total : 0;
      prog.scanFew.push_back(few);
    }
  }
}

// ---- searching ---------------------------------------------------------------------------

// Finds `needle` in the text: memchr on its rarest byte, then a compare.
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

  // Re-anchors on the prefix byte that is rarest in a sample of this text: what is rare
  // depends on the page (ids are full of digits, markup of '<' and letters).
  void AdaptTo(const uint8_t* text, size_t n) {
    if (needle_.size() < 2 || n < 4096) return;
    int counts[256] = {};
    const size_t samples = 2048, stride = n / samples;
    for (size_t k = 0; k < samples; ++k) ++counts[text[k * stride]];
    size_t best = anchor_;
    for (size_t k = 0; k < needle_.size(); ++k)
      if (counts[static_cast<uint8_t>(needle_[k])] < counts[static_cast<uint8_t>(needle_[best])]) best = k;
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
      const uint8_t* at = text + start;
      const uint8_t* want = reinterpret_cast<const uint8_t*>(needle_.data());
      size_t k = 0;
      while (k < m && at[k] == want[k]) ++k;
      if (k == m) return start;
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

// One thread list: the consuming threads in priority order with their capture slots, and
// the set of every pc the list's closures have reached (so a pc is taken once per step, by
// the thread of highest priority). The set is cleared in O(1) by a new generation.
struct ThreadList {
  std::vector<uint32_t> mark;   // pc -> generation in which it was reached
  uint32_t generation = 1;
  std::vector<int32_t> runPc;   // consuming pcs (byte tests and the match) in priority order
  std::vector<int32_t> caps;    // slotCount per run entry
  size_t size = 0;              // entries in runPc
  size_t reached = 0;           // pcs reached in this generation

  void Init(size_t insts, int slots) {
    mark.assign(insts, 0);
    runPc.assign(insts, 0);
    caps.assign(insts * static_cast<size_t>(slots), -1);
    Clear();
  }
  void Clear() {
    if (++generation == 0) {  // wrapped: start the marks afresh
      std::fill(mark.begin(), mark.end(), 0);
      generation = 1;
    }
    size = 0;
    reached = 0;
  }
  // Marks pc; false when this generation reached it already.
  bool Reach(int32_t pc) {
    if (mark[pc] == generation) return false;
    mark[pc] = generation;
    ++reached;
    return true;
  }
};

inline void CopySlots(int32_t* to, const int32_t* from, int n) {
  for (int k = 0; k < n; ++k) to[k] = from[k];
}

inline bool SameBytes(const uint8_t* a, const uint8_t* b, int32_t n) {
  for (int32_t k = 0; k < n; ++k)
    if (a[k] != b[k]) return false;
  return true;
}

// A backtracker in priority order, made linear by remembering every (pc, position) it has
// been at: a state that was left without a match cannot lead to one later, whichever start
// reaches it again, so each state is explored once over the whole find-all. The memory is a
// ring of rows by position; a search whose live positions no longer fit is handed to the
// Pike VM. Much faster than the VM on the short spans of real matches.
class Backtracker {
 public:
  enum Result { kFound, kNone, kTooFar };

  // How much the backtracker remembers: rows in the ring (0: every position of the text, so
  // no search is ever handed over) and rows for positions beyond it.
  struct Memory {
    size_t window = 2048;
    size_t farRows = 64;
  };

  Backtracker(const RegexProgram& prog, const uint8_t* text, size_t n, Memory memory)
      : prog_(prog), insts_(prog.insts.data()), text_(text), n_(n), slots_(prog.slotCount), farLimit_(memory.farRows) {
    words_ = (prog.insts.size() + 63) / 64;
    // The window covers the rest of the text when that is small.
    size_t want = n + 1;
    rows_ = 1;
    while (rows_ < want && (memory.window == 0 || rows_ < memory.window)) rows_ <<= 1;
    // The rows live in per-thread scratch reused from one find-all to the next; a row is
    // valid only for the position and epoch in its tag, so nothing needs clearing up front.
    // Each row is its tag followed by its words, so a visit touches one cache line.
    Scratch& scratch = *scratch_;
    stride_ = words_ + 1;
    size_t need = rows_ * stride_;
    try {
      if (scratch.rows.size() < need) {
        scratch.rows.assign(need, ~uint64_t{0});  // tags that match no position
        scratch.stride = stride_;
      } else if (scratch.stride != stride_) {
        for (size_t r = 0; r < rows_; ++r) scratch.rows[r * stride_] = ~uint64_t{0};
        scratch.stride = stride_;
      }
    } catch (const std::bad_alloc&) {
      return;  // not Usable: the Pike VM does the work
    }
    rowsData_ = scratch.rows.data();
    epoch_ = ++scratch.epoch;
    caps_.assign(static_cast<size_t>(slots_), -1);
    skips_.assign(prog.scanStops.size(), SkipMemo{});
  }

  bool Usable() const { return rowsData_ != nullptr; }
  // Positions the ring remembers: about what a search that outgrew it has explored.
  size_t WindowRows() const { return rows_; }

  struct Scratch {
    std::vector<uint64_t> rows;
    size_t stride = 0;
    uint64_t epoch = 0;
  };
  // The rows are lent from a pool for the life of one find-all and then reused by the next
  // one, on whatever thread it runs. Not thread_local: under MinGW's emulated TLS, a
  // thread_local with a destructor can touch freed memory when its thread ends.
  struct ScratchReturn {
    void operator()(Scratch* s) const;
  };
  using ScratchLease = std::unique_ptr<Scratch, ScratchReturn>;
  static ScratchLease BorrowScratch();

  // The leftmost-first match that starts at c (a candidate), if any.
  Result TryAt(size_t c) {
    if (reset_) {
      epoch_ = ++scratch_->epoch;  // forget every row
      farCount_ = 0;
    }
    reset_ = false;
    base_ = c;
    MigrateFarRows();
    jobs_.clear();
    std::fill(caps_.begin(), caps_.end(), -1);
    int32_t pc0 = 0;
    size_t p0 = c;
    if (!prog_.prefix.empty()) {
      // The candidate finder has checked the prefix bytes.
      for (const auto& save : prog_.prefixSaves) caps_[save.first] = static_cast<int32_t>(c) + save.second;
      pc0 = prog_.prefixEnd;
      p0 = c + prog_.prefix.size();
    }
    jobs_.push_back(Job{pc0, static_cast<int32_t>(p0)});
    while (!jobs_.empty()) {
      Job job = jobs_.back();
      jobs_.pop_back();
      if (job.pc < 0) {
        caps_[~job.pc] = job.pos;  // undo a save on the way back
        continue;
      }
      int32_t pc = job.pc;
      size_t p = static_cast<size_t>(job.pos);
      while (true) {
        int visit = Visit(pc, p);
        if (visit == kSeen) break;
        if (visit == kNoRoom) {
          reset_ = true;  // states on the stack were marked but not explored
          return kTooFar;
        }
        const Inst& in = insts_[pc];
        bool ok = true;
        switch (in.op) {
          case kByte: {
            int32_t run = prog_.literalRun[pc];
            if (run > 1) {
              // A run of bytes nothing jumps into: compare it whole; its inner states can
              // only be reached through this one, so they need no marks of their own.
              if (n_ - p < static_cast<size_t>(run) || !SameBytes(text_ + p, &prog_.literals[prog_.literalAt[pc]], run)) {
                ok = false;
                break;
              }
              pc += run;
              p += static_cast<size_t>(run);
              continue;
            }
            ok = p < n_ && text_[p] == in.c;
            break;
          }
          case kClass: ok = p < n_ && SetHas(prog_.classes[in.x], text_[p]); break;
          case kAny: ok = p < n_ && text_[p] != '\n'; break;
          case kAnyByte: ok = p < n_; break;
          case kSplit: {
            int32_t scan = prog_.lazyScanAt[pc];
            if (scan >= 0 && p < n_ && !prog_.scanStops[scan][text_[p]]) {
              // The exit cannot start here and the body takes the byte: go straight to the
              // next byte where that changes.
              p = SkipFrom(scan, p);
              continue;
            }
            jobs_.push_back(Job{in.y, static_cast<int32_t>(p)});
            pc = in.x;
            continue;
          }
          case kJmp: pc = in.x; continue;
          case kSave:
            jobs_.push_back(Job{~in.x, caps_[in.x]});
            caps_[in.x] = static_cast<int32_t>(p);
            ++pc;
            continue;
          case kBol:
          case kEol:
            if (p != (in.op == kBol ? 0 : n_)) break;
            ++pc;
            continue;
          case kMatch:
            slots_out_.assign(caps_.begin(), caps_.end());
            // States at the match's end may lie on its path: forget them, as the next search
            // starts there.
            ClearRow(static_cast<size_t>(caps_[1]));
            return kFound;
        }
        if (in.op == kBol || in.op == kEol || !ok) break;
        ++pc;
        ++p;
      }
    }
    return kNone;
  }

  const std::vector<int32_t>& Slots() const { return slots_out_; }

 private:
  struct Job {
    int32_t pc;   // < 0: restore slot ~pc to pos
    int32_t pos;
  };
  struct SkipMemo {
    size_t from = 1, to = 0;  // a scan from any position in [from, to] stops at to
  };

  enum { kSeen, kNew, kNoRoom };

  // Marks (pc, p). Positions within rows_ of the current start have their row in a ring
  // (a slot is taken over from a position before the start, never looked at again);
  // positions further on, which a skip can reach, have a few rows of their own until the
  // start comes near. When those run out the search goes to the Pike VM.
  int Visit(int32_t pc, size_t p) {
    uint64_t* row;
    if (p - base_ < rows_) {
      row = &rowsData_[(p & (rows_ - 1)) * stride_];
      const uint64_t tag = (epoch_ << 32) | p;
      if (row[0] != tag) {
        row[0] = tag;
        for (size_t w = 1; w <= words_; ++w) row[w] = 0;
      }
    } else {
      row = FarRow(p);
      if (!row) return kNoRoom;
    }
    uint64_t& word = row[1 + static_cast<size_t>(pc >> 6)];
    const uint64_t bit = uint64_t{1} << (pc & 63);
    if (word & bit) return kSeen;
    word |= bit;
    return kNew;
  }

  uint64_t* FarRow(size_t p) {
    for (size_t k = 0; k < farCount_; ++k)
      if (farRows_[k * stride_] == p) return &farRows_[k * stride_];
    if (farCount_ == farLimit_) return nullptr;
    if (farRows_.size() < farLimit_ * stride_) farRows_.resize(farLimit_ * stride_);
    uint64_t* row = &farRows_[farCount_++ * stride_];
    row[0] = p;
    for (size_t w = 1; w <= words_; ++w) row[w] = 0;
    return row;
  }

  // Far rows that the start has come near move into the ring; those behind it are dropped.
  void MigrateFarRows() {
    size_t kept = 0;
    for (size_t k = 0; k < farCount_; ++k) {
      uint64_t* far = &farRows_[k * stride_];
      size_t p = static_cast<size_t>(far[0]);
      if (p < base_) continue;
      if (p - base_ < rows_) {
        uint64_t* row = &rowsData_[(p & (rows_ - 1)) * stride_];
        row[0] = (epoch_ << 32) | p;
        for (size_t w = 1; w <= words_; ++w) row[w] = far[w];
        continue;
      }
      if (kept != k) std::copy(far, far + stride_, &farRows_[kept * stride_]);
      ++kept;
    }
    farCount_ = kept;
  }

  void ClearRow(size_t p) {
    uint64_t* row = &rowsData_[(p & (rows_ - 1)) * stride_];
    if (row[0] == ((epoch_ << 32) | p)) row[0] = ~uint64_t{0};
    for (size_t k = 0; k < farCount_; ++k)
      if (farRows_[k * stride_] == p) {
        for (size_t w = 1; w <= words_; ++w) farRows_[k * stride_ + w] = 0;
      }
  }

  // The first position at or after p whose byte stops the scan loop (or the end). Each loop
  // remembers its last run [from, to] (no stop before to), so starts that land inside a
  // run scanned before cost nothing: that keeps many starts over one long run linear.
  size_t SkipFrom(int32_t scan, size_t p) {
    SkipMemo& memo = skips_[scan];
    const bool known = memo.from <= memo.to;
    if (known && p >= memo.from && p <= memo.to) return memo.to;
    const size_t limit = known && memo.from > p ? memo.from : n_;
    size_t q = FindStop(scan, p, limit);
    if (known && q == limit && limit == memo.from) q = memo.to;  // ran into the earlier run
    memo.from = p;
    memo.to = q;
    return q;
  }

  // First stop byte in [p, limit), or limit.
  size_t FindStop(int32_t scan, size_t p, size_t limit) const {
    const std::array<bool, 256>& stops = prog_.scanStops[scan];
    const ScanStopBytes& few = prog_.scanFew[scan];
    size_t q = p;
    // Most runs are short (a title, an address): look at the next bytes one by one first.
    for (size_t end = std::min(limit, q + 24); q < end; ++q)
      if (stops[text_[q]]) return q;
    if (few.count == 0) {
      while (q < limit && !stops[text_[q]]) ++q;
      return q;
    }
    // One or two stop bytes: memchr, in growing pieces so that a byte the text lacks costs
    // no more than the distance covered.
    for (size_t piece = 256; q < limit; piece *= 2) {
      size_t end = std::min(limit, q + piece);
      size_t found = end;
      for (int k = 0; k < few.count; ++k) {
        const void* hit = std::memchr(text_ + q, few.bytes[k], found - q);
        if (hit) found = static_cast<size_t>(static_cast<const uint8_t*>(hit) - text_);
      }
      if (found < end) return found;
      q = end;
    }
    return limit;
  }

  const RegexProgram& prog_;
  ScratchLease scratch_ = BorrowScratch();
  const Inst* insts_;
  const uint8_t* text_;
  size_t n_;
  int slots_;
  size_t words_ = 1, rows_ = 1;
  size_t stride_ = 2;
  uint64_t* rowsData_ = nullptr;  // rows_ rows: a tag ((epoch << 32) | position), then one bit per pc
  uint64_t epoch_ = 0;
  size_t base_ = 0;           // the start being tried
  size_t farLimit_;
  std::vector<uint64_t> farRows_;  // farLimit_ rows: the position, then one bit per pc
  size_t farCount_ = 0;
  bool reset_ = false;
  std::vector<Job> jobs_;
  std::vector<int32_t> caps_, slots_out_;
  std::vector<SkipMemo> skips_;
};

namespace scratch_pool {
std::mutex& Lock() {
  static std::mutex* lock = new std::mutex;  // never destroyed: threads may still search at exit
  return *lock;
}
std::vector<Backtracker::Scratch*>& Free() {
  static auto* free = new std::vector<Backtracker::Scratch*>;
  return *free;
}
// A scratch bigger than this (a text searched with memory for every position) is given back
// to the heap instead of being kept for the next find-all.
constexpr size_t kKeepWords = size_t{8} << 20;
}  // namespace scratch_pool

Backtracker::ScratchLease Backtracker::BorrowScratch() {
  {
    std::lock_guard<std::mutex> hold(scratch_pool::Lock());
    auto& free = scratch_pool::Free();
    if (!free.empty()) {
      Scratch* s = free.back();
      free.pop_back();
      return ScratchLease(s);
    }
  }
  return ScratchLease(new Scratch);
}

void Backtracker::ScratchReturn::operator()(Scratch* s) const {
  if (s->rows.capacity() > scratch_pool::kKeepWords) {
    delete s;
    return;
  }
  std::lock_guard<std::mutex> hold(scratch_pool::Lock());
  try {
    scratch_pool::Free().push_back(s);
  } catch (const std::bad_alloc&) {
    delete s;
  }
}

// The search that keeps a find-all linear whatever the pattern. A backward pass over the
// text learns, for every position, the set of pcs from which some path still reaches the
// match; a forward walk then follows the one path the backtracker would take, entering only
// states that can still match, so it never explores what it will have to abandon. All
// searches of a find-all share the one pass. The sets are kept at checkpoints a block apart
// and a block's rows are rebuilt from its checkpoint when the walk reaches it, so memory
// grows with the square root of the text. Slower per byte than the backtracker, so it takes
// over only when the other machines start redoing work: a leading ".*" that runs to the end
// of a long line before every short match makes each of their searches cost the whole line.
class LiveWalker {
 public:
  LiveWalker(const RegexProgram& prog, const uint8_t* text, size_t n)
      : prog_(prog), insts_(prog.insts.data()), text_(text), n_(n), count_(prog.insts.size()) {}

  // The backward pass over [from, n]. False when the memory for it cannot be had.
  bool Start(size_t from) {
    try {
      words_ = (count_ + 63) / 64;
      lo_ = from;
      const size_t span = n_ - from + 1;
      block_ = 64;
      while (static_cast<uint64_t>(block_) * block_ < span) block_ <<= 1;
      blocks_ = (span - 1 + block_ - 1) / block_;  // positions lo .. n in blocks [lo + b*block, next]
      checkpoints_.assign((blocks_ + 1) * words_, 0);
      chunk_.assign((block_ + 1) * words_, 0);
      BuildPredecessors();
      mark_.assign(count_, 0);
      stack_.resize(3 * count_ + 4);
      caps_.assign(static_cast<size_t>(prog_.slotCount), -1);
      std::vector<uint64_t> a(words_), b(words_);
      Step(n_, nullptr, a.data());
      std::copy(a.begin(), a.end(), &checkpoints_[blocks_ * words_]);
      for (size_t p = n_; p-- > lo_;) {
        Step(p, a.data(), b.data());
        std::swap(a, b);
        if ((p - lo_) % block_ == 0) std::copy(a.begin(), a.end(), &checkpoints_[(p - lo_) / block_ * words_]);
      }
    } catch (const std::bad_alloc&) {
      return false;
    }
    loaded_ = SIZE_MAX;
    return true;
  }

  // Leftmost-first match starting at or after from (not before the pass's start).
  bool Search(size_t from) {
    size_t s = from;
    while (s <= n_ && !Live(0, s)) ++s;
    if (s > n_) return false;
    std::fill(caps_.begin(), caps_.end(), -1);
    int32_t entry = 0;
    for (size_t p = s;; ++p) {
      // The closure at p in the backtracker's order, until the first state that consumes a
      // byte into a live state, or the match. One exists: the entry is live.
      if (++generation_ == 0) {
        std::fill(mark_.begin(), mark_.end(), 0);
        generation_ = 1;
      }
      size_t top = 0;
      stack_[top++] = entry;
      int32_t next = -1;
      while (top > 0 && next < 0) {
        const int32_t e = stack_[--top];
        if (e < 0) {
          caps_[~e] = stack_[--top];  // undo a save on the way back
          continue;
        }
        if (mark_[e] == generation_) continue;
        mark_[e] = generation_;
        if (!Live(e, p)) continue;
        const Inst& in = insts_[e];
        switch (in.op) {
          case kByte:
          case kClass:
          case kAny:
          case kAnyByte:
            if (p < n_ && Takes(in, text_[p]) && Live(e + 1, p + 1)) next = e + 1;
            break;
          case kSplit:
            stack_[top++] = in.y;
            stack_[top++] = in.x;
            break;
          case kJmp: stack_[top++] = in.x; break;
          case kSave:
            stack_[top++] = caps_[in.x];
            stack_[top++] = ~in.x;
            caps_[in.x] = static_cast<int32_t>(p);
            stack_[top++] = e + 1;
            break;
          case kBol:
          case kEol:
            if (p == (in.op == kBol ? 0 : n_)) stack_[top++] = e + 1;
            break;
          case kMatch: return true;
        }
      }
      if (next < 0) return false;  // not reached: the liveness says otherwise
      entry = next;
    }
  }

  const std::vector<int32_t>& Slots() const { return caps_; }

 private:
  bool Takes(const Inst& in, uint8_t c) const {
    switch (in.op) {
      case kByte: return c == in.c;
      case kClass: return SetHas(prog_.classes[in.x], c);
      case kAny: return c != '\n';
      default: return true;
    }
  }

  // For every pc, the pcs that reach it without consuming: the edges the pass follows back.
  void BuildPredecessors() {
    predStart_.assign(count_ + 1, 0);
    auto edges = [&](auto&& add) {
      for (size_t q = 0; q < count_; ++q) {
        const Inst& in = insts_[q];
        if (in.op == kSplit) add(in.x, q), add(in.y, q);
        else if (in.op == kJmp) add(in.x, q);
        else if (in.op == kSave || in.op == kBol || in.op == kEol) add(static_cast<int32_t>(q + 1), q);
      }
    };
    edges([&](int32_t to, size_t) { ++predStart_[static_cast<size_t>(to) + 1]; });
    for (size_t k = 0; k < count_; ++k) predStart_[k + 1] += predStart_[k];
    preds_.resize(predStart_[count_]);
    std::vector<uint32_t> fill(predStart_.begin(), predStart_.end() - 1);
    edges([&](int32_t to, size_t from) { preds_[fill[static_cast<size_t>(to)]++] = static_cast<int32_t>(from); });
    work_.resize(count_);
  }

  // The live set at p from the one at p + 1 (next is null at the end of the text).
  void Step(size_t p, const uint64_t* next, uint64_t* out) {
    std::fill(out, out + words_, 0);
    size_t top = 0;
    auto add = [&](size_t pc) {
      out[pc >> 6] |= uint64_t{1} << (pc & 63);
      work_[top++] = static_cast<int32_t>(pc);
    };
    add(count_ - 1);  // the match
    if (next && p < n_) {
      const uint8_t c = text_[p];
      for (size_t w = 0; w < words_; ++w)
        for (uint64_t bits = next[w]; bits; bits &= bits - 1) {
          const size_t to = w * 64 + static_cast<size_t>(__builtin_ctzll(bits));
          if (to == 0) continue;
          const Inst& in = insts_[to - 1];
          if ((in.op == kByte || in.op == kClass || in.op == kAny || in.op == kAnyByte) && Takes(in, c)) add(to - 1);
        }
    }
    while (top > 0) {
      const int32_t s = work_[--top];
      for (uint32_t k = predStart_[static_cast<size_t>(s)]; k < predStart_[static_cast<size_t>(s) + 1]; ++k) {
        const size_t q = static_cast<size_t>(preds_[k]);
        if ((out[q >> 6] >> (q & 63)) & 1) continue;
        const Op op = insts_[q].op;
        if ((op == kBol && p != 0) || (op == kEol && p != n_)) continue;
        add(q);
      }
    }
  }

  bool Live(int32_t pc, size_t p) {
    if (p == n_) return Bit(&checkpoints_[blocks_ * words_], pc);
    size_t base = lo_ + loaded_ * block_;
    if (loaded_ == SIZE_MAX || p < base || p - base > block_) {
      Load((p - lo_) / block_);
      base = lo_ + loaded_ * block_;
    }
    return Bit(&chunk_[(p - base) * words_], pc);
  }

  // Rows for the positions of block b, its last row (the next block's first position) included.
  void Load(size_t b) {
    const size_t first = lo_ + b * block_, last = std::min(first + block_, n_);
    std::copy_n(&checkpoints_[(b + 1) * words_], words_, &chunk_[(last - first) * words_]);
    for (size_t p = last; p-- > first;) Step(p, &chunk_[(p + 1 - first) * words_], &chunk_[(p - first) * words_]);
    loaded_ = b;
  }

  static bool Bit(const uint64_t* row, int32_t pc) { return (row[pc >> 6] >> (pc & 63)) & 1; }

  const RegexProgram& prog_;
  const Inst* insts_;
  const uint8_t* text_;
  size_t n_;
  size_t count_;
  size_t words_ = 1, lo_ = 0, block_ = 64, blocks_ = 0, loaded_ = SIZE_MAX;
  std::vector<uint64_t> checkpoints_;  // the live set at lo + b * block, and at n last
  std::vector<uint64_t> chunk_;        // the loaded block's live sets, one row per position
  std::vector<uint32_t> predStart_;
  std::vector<int32_t> preds_, work_;
  std::vector<uint32_t> mark_;  // pc -> generation of the closure that entered it
  uint32_t generation_ = 0;
  std::vector<int32_t> stack_, caps_;
};

class Machine {
 public:
  Machine(const RegexProgram& prog, const uint8_t* text, size_t n, RegexEngine engine)
      : prog_(prog), insts_(prog.insts.data()), text_(text), n_(n), slots_(prog.slotCount), finder_(prog.prefix),
        bt_(prog, text, n, MemoryFor(engine)), walker_(prog, text, n), engine_(engine),
        wasteAllowance_(engine == RegexEngine::kAutoSmall ? 0 : size_t{1} << 16) {
    finder_.AdaptTo(text, n);
    work_.assign(static_cast<size_t>(slots_), -1);
    work2_.assign(static_cast<size_t>(slots_), -1);
    blank_.assign(static_cast<size_t>(slots_), -1);
    best_.assign(static_cast<size_t>(slots_), -1);
  }

  // Leftmost-first match starting at or after from; its slots are in Slots().
  bool Search(size_t from) {
    if (walking_) return WalkSearch(from);
    switch (engine_) {
      case RegexEngine::kPikeVm: return PikeSearch(from);
      case RegexEngine::kLiveWalk: return StartWalk(from) ? WalkSearch(from) : PikeSearch(from);
      default: break;
    }
    if (!bt_.Usable()) return PikeSearch(from);
    for (size_t c = NextCandidate(from); c <= n_; c = NextCandidate(c + 1)) {
      Backtracker::Result r = bt_.TryAt(c);
      if (r == Backtracker::kFound) {
        best_ = bt_.Slots();
        return true;
      }
      if (r == Backtracker::kTooFar) {
        // Work the Pike VM redoes: what the backtracker explored, and how far the search
        // runs past its match (the next search starts again at the match's end). Once that
        // outweighs the text, hand the rest of the find-all to the walker, which is linear.
        wasted_ += bt_.WindowRows();
        if (wasted_ > n_ + wasteAllowance_ && StartWalk(c)) return WalkSearch(c);
        const bool found = PikeSearch(c);
        const size_t end = found ? static_cast<size_t>(best_[1]) : pikeEnd_;
        wasted_ += pikeEnd_ > end ? pikeEnd_ - end : 0;
        return found;
      }
    }
    return false;
  }

  // The same search on the Pike VM: every thread in lock step, any length of text.
  bool PikeSearch(size_t from) {
    if (stack_.empty()) {
      // Most find-alls never come here: their lists are made on first use.
      const size_t count = prog_.insts.size();
      a_.Init(count, slots_);
      b_.Init(count, slots_);
      stack_.resize(count * 2 + 4);
    }
    ThreadList* clist = &a_;
    ThreadList* nlist = &b_;
    clist->Clear();
    bool matched = false;
    const size_t prefixLength = prog_.prefix.size();
    // With a literal prefix, a start found by the finder enters the machine past the
    // prefix (its bytes are known), at the lowest priority of that position. Starts wait in
    // a queue in position order, which is also their priority order.
    queue_.clear();
    size_t queueHead = 0;
    size_t candidate = NextCandidate(from);  // next position a match may start at
    size_t i = from;
    while (true) {
      if (!matched) {
        if (clist->size == 0) {
          // Nothing alive: jump to the next place a thread can enter (what the list reached
          // belongs to the position it was built for).
          size_t next = queueHead < queue_.size() ? std::min(queue_[queueHead], candidate) : candidate;
          if (next > n_) break;
          i = std::max(i, next);
          clist->Clear();
        }
        if (i == candidate) {
          if (prefixLength > 0) {
            queue_.push_back(i + prefixLength);
          } else {
            AddThread(*clist, 0, i, blank_.data());
          }
          candidate = NextCandidate(i + 1);
        }
        if (queueHead < queue_.size() && queue_[queueHead] == i) {
          ++queueHead;
          std::memcpy(work2_.data(), blank_.data(), sizeof(int32_t) * static_cast<size_t>(slots_));
          const int32_t start = static_cast<int32_t>(i - prefixLength);
          for (const auto& save : prog_.prefixSaves) work2_[save.first] = start + save.second;
          AddThread(*clist, prog_.prefixEnd, i, work2_.data());
        }
        if (clist->size == 0) continue;  // the entry died at once; look for the next one
      }
      if (clist->size == 0) break;
      const bool atEnd = i >= n_;
      const uint8_t c = atEnd ? 0 : text_[i];
      nlist->Clear();
      adders_.clear();
      bool allScans = true;  // every thread that moved on is the body of a scan loop
      for (size_t k = 0; k < clist->size; ++k) {
        int32_t pc = clist->runPc[k];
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
            queueHead = queue_.size();  // later starts lose to this match
            k = clist->size;            // so do threads of lower priority
            continue;
          }
          default: break;  // epsilon instructions were followed when they were added
        }
        if (take) {
          size_t before = nlist->reached;
          const int32_t* caps = &clist->caps[k * static_cast<size_t>(slots_)];
          AddThread(*nlist, pc + 1, i + 1, caps);
          if (nlist->reached != before) {
            if (prog_.scanOf[pc] < 0 || adders_.size() == kMaxSkipAdders) allScans = false;
            if (allScans) adders_.push_back(Adder{pc, caps});
          }
        }
      }
      if (atEnd) break;  // nothing consumes at the end, so no thread is left
      ++i;
      // Only scan-loop bodies moved on: until a byte that one of them stops at, each step
      // would rebuild the same threads with the same slots, so skip those bytes.
      if (allScans && !adders_.empty() && i < n_) {
        // A start enters at prefixEnd; when the loop threads already hold that pc, every
        // start during the skip would be dropped at once, so starts need not end it.
        const bool startsDropped =
            !matched && prefixLength > 0 && nlist->mark[prog_.prefixEnd] == nlist->generation;
        size_t limit = n_;
        if (!matched && !startsDropped) {
          limit = std::min(limit, candidate);
          if (queueHead < queue_.size()) limit = std::min(limit, queue_[queueHead]);
        }
        size_t j = i;
        if (adders_.size() == 1) {
          const std::array<bool, 256>& stops = prog_.scanStops[prog_.scanOf[adders_[0].pc]];
          while (j < limit && !stops[text_[j]]) ++j;
        } else {
          while (j < limit && !AnyStops(text_[j])) ++j;
        }
        if (j > i) {
          // Keep the slots: they live in clist, which the rebuild does not touch.
          nlist->Clear();
          for (const Adder& a : adders_) AddThread(*nlist, a.pc + 1, j, a.caps);
          if (startsDropped) {
            // Starts that would have entered before j are gone; those found before j whose
            // prefix ends at or after j still wait in the queue.
            while (queueHead < queue_.size() && queue_[queueHead] < j) ++queueHead;
            while (candidate < j) {
              if (candidate + prefixLength >= j) queue_.push_back(candidate + prefixLength);
              candidate = NextCandidate(candidate + 1);
            }
          }
          i = j;
        }
      }
      std::swap(clist, nlist);
    }
    pikeEnd_ = i;
    return matched;
  }

  const std::vector<int32_t>& Slots() const { return walking_ ? walker_.Slots() : best_; }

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
    CopySlots(work_.data(), caps, slots_);
    size_t top = 0;
    // An entry >= 0 explores a pc; an entry < 0 restores slot ~entry to the value in the
    // entry below it.
    stack_[top++] = pc0;
    while (top > 0) {
      int32_t e = stack_[--top];
      if (e < 0) {
        work_[~e] = stack_[--top];
        continue;
      }
      int32_t pc = e;
      while (list.Reach(pc)) {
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
          list.runPc[list.size] = pc;
          CopySlots(&list.caps[list.size * static_cast<size_t>(slots_)], work_.data(), slots_);
          ++list.size;
          break;
        }
      }
    }
  }

  bool StartWalk(size_t from) {
    walking_ = walker_.Start(from);
    return walking_;
  }
  bool WalkSearch(size_t from) { return walker_.Search(from); }

  static Backtracker::Memory MemoryFor(RegexEngine engine) {
    if (engine == RegexEngine::kBacktracker) return {0, 0};
    if (engine == RegexEngine::kAutoSmall) return {16, 2};
    return {};
  }

  const RegexProgram& prog_;
  const Inst* insts_;
  const uint8_t* text_;
  size_t n_;
  int slots_;
  PrefixFinder finder_;
  Backtracker bt_;
  LiveWalker walker_;
  RegexEngine engine_;
  bool walking_ = false;
  size_t wasted_ = 0;
  // Redone work the other machines may spend before the walker takes over, beyond the text's
  // length: enough that an occasional long span stays on the faster Pike VM.
  size_t wasteAllowance_;
  size_t pikeEnd_ = 0;  // where the last Pike VM search stopped
  ThreadList a_, b_;
  std::vector<int32_t> stack_;
  std::vector<int32_t> work_, work2_, blank_, best_;
  std::vector<size_t> queue_;  // positions where waiting starts enter
  struct Adder {
    int32_t pc;
    const int32_t* caps;
  };
  static constexpr size_t kMaxSkipAdders = 4;
  std::vector<Adder> adders_;

  bool AnyStops(uint8_t byte) const {
    for (const Adder& a : adders_)
      if (prog_.scanStops[prog_.scanOf[a.pc]][byte]) return true;
    return false;
  }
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

namespace {

MatchList FindAll(const Regex& regex, const Text& text, RegexEngine engine) {
  MatchList out;
  if (!regex.program) return out;
  // Positions are kept as 32-bit slots.
  if (text.size() >= static_cast<size_t>(INT32_MAX)) return out;
  const RegexProgram& prog = *regex.program;
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(text.data());
  Machine machine(prog, bytes, text.size(), engine);
  const int groups = prog.slotCount / 2 - 1;
  auto store = std::make_shared<MatchStore>();
  store->groups = groups;
  const size_t entry = 2 + 2 * static_cast<size_t>(groups);
  size_t pos = 0;
  while (pos <= text.size()) {
    if (!machine.Search(pos)) break;
    const auto& s = machine.Slots();
    const int32_t start = s[0], end = s[1];
    // Entry: the match's offset in the store's bytes and its length, then per group its
    // start relative to the match (-1 when unset) and its length.
    store->spans.push_back(static_cast<int32_t>(store->bytes.size()));
    store->spans.push_back(end - start);
    for (int g = 1; g <= groups; ++g) {
      int32_t gs = s[2 * g], ge = s[2 * g + 1];
      bool set = gs >= start && ge >= gs && ge <= end;
      store->spans.push_back(set ? gs - start : -1);
      store->spans.push_back(set ? ge - gs : 0);
    }
    store->bytes.append(text, static_cast<size_t>(start), static_cast<size_t>(end - start));
    Match m;
    m.store = store;
    m.index = static_cast<uint32_t>(out.size());
    m.position = start + 1;
    out.push_back(std::move(m));
    pos = end > start ? static_cast<size_t>(end) : static_cast<size_t>(end) + 1;
    // After a few matches, reserve what the rest of a big page will likely need, so the
    // lists are not copied over and over as they grow.
    if (out.size() == 64 && pos < text.size() / 8) {
      double scale = static_cast<double>(text.size()) / static_cast<double>(pos) * 1.1;
      size_t expected = std::min<size_t>(static_cast<size_t>(64 * scale), text.size() / 4 + 64);
      out.reserve(expected);
      store->spans.reserve(expected * entry);
      store->bytes.reserve(std::min(text.size(), static_cast<size_t>(static_cast<double>(store->bytes.size()) * scale)));
    }
  }
  return out;
}

}  // namespace

MatchList RegexFindAll(const Regex& regex, const Text& text) { return FindAll(regex, text, RegexEngine::kAuto); }

MatchList RegexFindAllWith(const Regex& regex, const Text& text, RegexEngine engine) {
  return FindAll(regex, text, engine);
}

size_t RegexProgramSize(const Regex& regex) { return regex.program ? regex.program->insts.size() : 0; }

Text MatchText(const Match& match) { return MatchGroup(match, 0); }

Text MatchGroup(const Match& match, int n) {
  const MatchStore* store = match.store.get();
  if (!store || n < 0 || n > store->groups) return Text();
  const size_t entry = 2 + 2 * static_cast<size_t>(store->groups);
  if ((static_cast<size_t>(match.index) + 1) * entry > store->spans.size()) return Text();
  const int32_t* e = &store->spans[static_cast<size_t>(match.index) * entry];
  if (n == 0) return store->bytes.substr(static_cast<size_t>(e[0]), static_cast<size_t>(e[1]));
  int32_t rel = e[2 * n], len = e[2 * n + 1];
  if (rel < 0) return Text();
  return store->bytes.substr(static_cast<size_t>(e[0] + rel), static_cast<size_t>(len));
}
