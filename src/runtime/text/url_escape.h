// Escaping user text for one part of an address (a query value or a path segment).
#pragma once

#include "runtime/text/text.h"

// Every byte but the ASCII letters, the digits and "-._~" becomes "%XX" of the byte (upper-case
// hex), so the text stays one query value or one path segment whatever it holds ("&", "#",
// "+", "%", "/", "?", spaces, GBK bytes each as they are). HttpRequest leaves a "%" as it is,
// so the escapes reach the server unchanged. A text that is exactly "." or ".." has its dots
// escaped too ("%2E", "%2E%2E"): as a whole path segment the client would otherwise take it
// for a dot segment and remove it with the segment before (WinINet sends "/so/1/../" as "/so/").
Text EscapeUrlComponent(const Text& text);
