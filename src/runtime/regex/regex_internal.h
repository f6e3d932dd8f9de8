// Inside the regex engine, for its tests and its fuzz target: the same find-all on one
// machine alone, so the machines can be checked against each other.
#pragma once

#include "runtime/regex/regex.h"

enum class RegexEngine {
  kAuto,         // what RegexFindAll does: the backtracker, handing over when a search outgrows it
  kBacktracker,  // the backtracker alone, with memory for every position of the text
  kPikeVm,       // every search on the Pike VM
  kLiveWalk,     // the backward liveness pass and the guided forward walk
  kAutoSmall,    // kAuto with a backtracker memory of a few positions and no allowance for
                 // redone work, so short texts take every hand-over path
};

MatchList RegexFindAllWith(const Regex& regex, const Text& text, RegexEngine engine);
// Instructions in the compiled program (0 for an empty regex): what a search costs per byte.
size_t RegexProgramSize(const Regex& regex);
