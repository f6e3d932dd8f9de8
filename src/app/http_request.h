// The program's HTTP client over WinINet, and the address parts; the text cutting every page
// reader uses (TextBetween) comes with it from app/page_cuts.h.
#pragma once

#include <atomic>
#include <functional>

#include "app/page_cuts.h"  // TextBetween
#include "runtime/text/text.h"

// Returns the response body. Failure: 255 zero bytes (no root handle, connection or request,
// or a method other than GET/POST) or an empty array (send failed, empty body).
// requestHeaders (in and out) holds the header text that was sent, defaults included.
// On the toolkit's UI thread the blocking WinINet calls run on a helper thread while the UI
// thread keeps delivering events; on any other thread they run on the caller. A request that
// gets no byte for the silence limit (30 s), and an address whose port is outside 1-65535,
// fail like a refused connection (an empty array; a bad port: 255 zero bytes). Once the
// program has been left (tk::ProgramLeft) a request sends nothing and one that waits on the
// UI thread returns at once, both as an abandoned one (an empty array).
Bytes HttpRequest(const Text& url, const Text& method = Text(), const Text& proxy = Text(),
                  Text* requestHeaders = nullptr, const Bytes& body = Bytes(),
                  Text* responseHeaders = nullptr);
Text UrlPath(const Text& url);
Text UrlHost(const Text& url, bool keepPort = false);
int UrlPort(const Text& url);

// What HttpRequest calls between its reads (and after each cookie line) to deliver pending UI
// events. The default drains the calling thread's message queue (PeekMessage, TranslateMessage,
// DispatchMessage); the window toolkit installs its own. nullptr restores the default.
using PendingEventsHook = void (*)();
void SetPendingEventsHook(PendingEventsHook hook);

// On the UI thread, a request started while one of these is the innermost is abandoned as
// soon as `overtaken` answers true (asked while the request waits): its handles are closed,
// its helper thread is left to end by itself, and HttpRequest returns an empty array at once.
// An empty function never abandons and hides the scopes around it. Event handlers that run
// while a request waits see none of their caller's scopes.
class AbandonWhen {
 public:
  explicit AbandonWhen(std::function<bool()> overtaken);
  ~AbandonWhen();
  AbandonWhen(const AbandonWhen&) = delete;
  AbandonWhen& operator=(const AbandonWhen&) = delete;
  bool Overtaken() const { return overtaken_ && overtaken_(); }
  // The innermost scope of the calling thread, or nullptr.
  static const AbandonWhen* Innermost();

 private:
  std::function<bool()> overtaken_;
  const AbandonWhen* outer_;
};

// Runs the pending-events hook with no caller's AbandonWhen in effect.
void ProcessPendingEventsOutsideScopes();

// Runs a blocking fetch (one that makes no toolkit call) on a thread of its own while the UI
// thread keeps delivering events, as HttpRequest does, and returns its bytes. The fetch sets
// responseBegun once its response's header block is in; until then its wait is bounded by the
// silence limit. Gives up with an empty array when that limit passes, and at once when the
// innermost AbandonWhen is overtaken or the program has been left; the thread then ends by
// itself and its bytes go nowhere. Off the UI thread, or when no thread can be had, the fetch
// runs on the caller.
Bytes FetchWhileAnswering(std::function<Bytes(std::atomic<bool>& responseBegun)> fetch);

// The silence limit in milliseconds (30000); tests shorten it. 0 or less restores it.
void SetRequestSilenceLimit(int milliseconds);
int RequestSilenceLimit();
