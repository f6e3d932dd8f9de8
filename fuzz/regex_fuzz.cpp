// The regex engine on hostile input: the bytes up to the first line feed are the pattern, the
// rest the text. Every machine must find the same matches (position, bytes and every group)
// as the backtracker with memory for the whole text (groups counted loosely: one more that
// does not exist reads empty from both), and the matches must be well formed:
// inside the text, in order, not overlapping, each group inside its match.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/regex/regex.h"
#include "runtime/regex/regex_internal.h"

namespace {

// Long enough for the backtracker to hand searches over.
constexpr size_t kMaxPattern = 256;
constexpr size_t kMaxText = 4096;
constexpr size_t kPikeBudget = size_t{1} << 28;  // text length squared times program size

[[noreturn]] void Fail(const char* what, size_t match, int group) {
  std::fprintf(stderr, "regex_fuzz: %s (match %zu, group %d)\n", what, match, group);
  std::abort();
}

int GroupCount(const Text& pattern) {
  int n = 0;
  for (size_t k = 0; k < pattern.size(); ++k) {
    if (pattern[k] == '\\') ++k;
    else if (pattern[k] == '(' && (k + 1 >= pattern.size() || pattern[k + 1] != '?')) ++n;
  }
  return n;
}

void CheckShape(const MatchList& ms, const Text& text, int groups) {
  size_t next = 0;  // the previous match's end, or one past it when it was empty
  for (size_t k = 0; k < ms.size(); ++k) {
    const Text whole = MatchText(ms[k]);
    if (ms[k].position < 1) Fail("position before the text", k, 0);
    const size_t at = static_cast<size_t>(ms[k].position - 1);
    if (at < next) Fail("overlap", k, 0);
    if (at + whole.size() > text.size() || text.compare(at, whole.size(), whole) != 0) Fail("match is not the text's bytes", k, 0);
    for (int g = 1; g <= groups; ++g) {
      const Text part = MatchGroup(ms[k], g);
      if (part.size() > whole.size() || (!part.empty() && whole.find(part) == Text::npos)) Fail("group outside its match", k, g);
    }
    next = at + whole.size() + (whole.empty() ? 1 : 0);
  }
}

void Compare(const MatchList& want, const MatchList& got, int groups, const char* engine) {
  if (want.size() != got.size()) {
    std::fprintf(stderr, "regex_fuzz: %s finds %zu matches, the backtracker %zu\n", engine, got.size(), want.size());
    std::abort();
  }
  for (size_t k = 0; k < want.size(); ++k) {
    if (want[k].position != got[k].position) Fail(engine, k, -1);
    for (int g = 0; g <= groups; ++g)
      if (MatchGroup(want[k], g) != MatchGroup(got[k], g)) Fail(engine, k, g);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* bytes = reinterpret_cast<const char*>(data);
  const void* lf = std::memchr(bytes, '\n', size);
  const size_t split = lf ? static_cast<size_t>(static_cast<const char*>(lf) - bytes) : size;
  if (split > kMaxPattern) return 0;
  const Text pattern(bytes, split);
  const Text text = split < size ? Text(bytes + split + 1, std::min(size - split - 1, kMaxText)) : Text();
  Regex re;
  if (!RegexCompile(re, pattern)) return 0;
  const int groups = GroupCount(pattern);
  const MatchList reference = RegexFindAllWith(re, text, RegexEngine::kBacktracker);
  CheckShape(reference, text, groups);
  Compare(reference, RegexFindAll(re, text), groups, "the automatic choice");
  Compare(reference, RegexFindAllWith(re, text, RegexEngine::kAutoSmall), groups, "the automatic choice with little memory");
  Compare(reference, RegexFindAllWith(re, text, RegexEngine::kLiveWalk), groups, "the walker");
  // The Pike VM alone may rescan the rest of the text for every match: on a text short
  // enough that this stays quick for a program of this size.
  const size_t program = std::max<size_t>(RegexProgramSize(re), 1);
  size_t pikeLength = text.size();
  while (pikeLength > 0 && pikeLength * pikeLength * program > kPikeBudget) pikeLength /= 2;
  const Text pikeText = text.substr(0, pikeLength);
  Compare(pikeLength == text.size() ? reference : RegexFindAllWith(re, pikeText, RegexEngine::kBacktracker),
          RegexFindAllWith(re, pikeText, RegexEngine::kPikeVm), groups, "the Pike VM");
  return 0;
}
