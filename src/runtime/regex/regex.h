// Regular expressions of the run time: our own engine, linear in the text (no backtracking
// recursion), byte-oriented over GBK. Leftmost-first, greedy and lazy quantifiers.
#pragma once

#include <memory>
#include <vector>

#include "runtime/text/text.h"

struct RegexProgram;  // compiled form, private to the engine

struct Regex {
  std::shared_ptr<const RegexProgram> program;  // empty until a successful RegexCompile
};

struct Match {
  Text text;                 // the whole match
  std::vector<Text> groups;  // groups[0] is capture group 1; an unset group is empty
  int position = 0;          // 1-based byte position of the match in the text
};

using MatchList = std::vector<Match>;

// False for a malformed pattern (the regex is then left empty).
bool RegexCompile(Regex& regex, const Text& pattern);
// Every match, left to right, not overlapping; an empty match advances one byte.
MatchList RegexFindAll(const Regex& regex, const Text& text);
Text MatchText(const Match& match);
// Capture group n (1-based); empty when the group did not take part or does not exist.
Text MatchGroup(const Match& match, int n);
