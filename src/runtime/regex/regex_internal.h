// Inside the regex engine, for its tests: the same find-all with the backtracker turned
// off, so every search runs on the Pike VM (which otherwise only takes the searches that
// outgrow the backtracker's memory).
#pragma once

#include "runtime/regex/regex.h"

MatchList RegexFindAllOnPikeVm(const Regex& regex, const Text& text);
