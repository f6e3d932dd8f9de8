// Regular expressions of the run time: our own engine, byte-oriented over GBK, with no
// recursion. A find-all takes time linear in the text (times the size of the compiled
// pattern) for every pattern it accepts, all its searches together. Leftmost-first, greedy
// and lazy quantifiers.
//
// Syntax: literals (a GBK character is one two-byte atom), . (any byte but LF), classes
// [a-z] [^"] [\s\S] (ASCII members and escapes only), \d \D \w \W \s \S (ASCII), \n \r \t
// \f \v \xHH, any escaped punctuation, ( ) groups, (?: ), |, ^ and $ (start and end of the
// text), * + ? {m} {m,} {m,n} (counts up to 1000) each with a lazy ? form. Matching is
// case-sensitive. A brace that does not form a count is a literal; anything else unknown
// (back-references, look-arounds, flags, unknown escapes) makes the pattern malformed.
//
// Where matching differs from ECMAScript (no site reader's pattern meets either case):
// - A loop whose body can match empty may end on an empty iteration. ECMAScript refuses an
//   iteration that matches empty once the minimum count is met, and tries the body's other
//   ways; here each iteration of x{m,n} past the m-th may match empty, and when the first
//   iteration of x+ (x{1,}) matches empty, the loop ends there. (a|){1,5}b on "aab" leaves
//   group 1 empty (ECMAScript: "a"); (|a)+ matches "" at the start of "aa" (ECMAScript:
//   "aa"). x*, and x+ after a non-empty iteration, refuse an empty iteration as ECMAScript
//   does.
// - A capture inside a repeated group keeps the last value it took, in whichever iteration:
//   ECMAScript clears the group's captures at the start of every iteration. (?:(a)|b)+ on
//   "ab" gives group 1 "a" (ECMAScript: no group 1).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "runtime/text/text.h"

struct RegexProgram;  // compiled form, private to the engine

struct Regex {
  std::shared_ptr<const RegexProgram> program;  // empty until a successful RegexCompile
};

// The bytes and group spans of all matches of one find-all, shared by its matches, so
// finding a match allocates nothing of its own. Read a match through MatchText and MatchGroup.
struct MatchStore;

struct Match {
  std::shared_ptr<const MatchStore> store;
  uint32_t index = 0;  // this match's entry in the store
  int position = 0;    // 1-based byte position of the match in the text
};

using MatchList = std::vector<Match>;

// False for a malformed pattern (the regex is then left empty).
bool RegexCompile(Regex& regex, const Text& pattern);
// Every match, left to right, not overlapping; an empty match advances one byte.
MatchList RegexFindAll(const Regex& regex, const Text& text);
Text MatchText(const Match& match);
// Capture group n (1-based; 0 is the whole match); empty when the group did not take part
// or does not exist.
Text MatchGroup(const Match& match, int n);
