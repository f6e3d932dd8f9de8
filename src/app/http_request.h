// The program's HTTP client over WinINet, and the text cutting every page reader uses.
#pragma once

#include "runtime/text/text.h"

// Returns the response body. Failure: 255 zero bytes (no root handle, connection or request,
// or a method other than GET/POST) or an empty array (send failed, empty body).
// requestHeaders (in and out) holds the header text that was sent, defaults included.
Bytes HttpRequest(const Text& url, const Text& method = Text(), const Text& proxy = Text(),
                  Text* requestHeaders = nullptr, const Bytes& body = Bytes(),
                  Text* responseHeaders = nullptr);
Text UrlPath(const Text& url);
Text UrlHost(const Text& url, bool keepPort = false);
int UrlPort(const Text& url);
Text TextBetween(const Text& text, const Text& startMarker, const Text& endMarker, int fromPosition);

// What HttpRequest calls between its reads (and after each cookie line) to deliver pending UI
// events. The default drains the calling thread's message queue (PeekMessage, TranslateMessage,
// DispatchMessage); the window toolkit installs its own. nullptr restores the default.
using PendingEventsHook = void (*)();
void SetPendingEventsHook(PendingEventsHook hook);
