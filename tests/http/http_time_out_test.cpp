// HttpRequest against servers that stay silent, trickle or are left behind: the silence
// limit, the refused port, and on the UI thread the helper that keeps events flowing and
// the request that a newer one abandons. This program's main thread is the toolkit's UI
// thread from here on; each case runs there and on a worker thread.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

#undef FindText  // commdlg.h's macro; here it is the text service
#include "app/http_request.h"
#include "helpers/http_server.h"
#include "runtime/toolkit/toolkit.h"

namespace {

using Reply = HttpTestServer::Reply;

constexpr int kLimitMs = 1500;

std::string AsString(const Bytes& b) { return std::string(b.begin(), b.end()); }

struct Timed {
  Bytes body;
  DWORD ms = 0;
};

Timed TimedRequest(const std::string& url) {
  DWORD t0 = GetTickCount();
  Timed t;
  t.body = HttpRequest(url);
  t.ms = GetTickCount() - t0;
  return t;
}

const UINT kPing = WM_APP + 31;
std::atomic<int> g_pings{0};
std::atomic<bool> g_scopeSeenInHandler{false};

LRESULT CALLBACK PingProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == kPing) {
    ++g_pings;
    if (AbandonWhen::Innermost()) g_scopeSeenInHandler = true;
    return 1;
  }
  return DefWindowProcA(hwnd, msg, wp, lp);
}

enum class Where { UiThread, Worker };

class Silence : public testing::TestWithParam<Where> {
 protected:
  static void SetUpTestSuite() {
    tk::IsWindowLoaded(0);  // the first toolkit call makes this thread the UI thread
  }
  void SetUp() override {
    ASSERT_TRUE(tk::OnUiThread());
    SetRequestSilenceLimit(kLimitMs);
    SetPendingEventsHook(tk::ProcessPendingEvents);
    WNDCLASSA wc{};
    wc.lpfnWndProc = PingProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "FablewickSilencePing";
    RegisterClassA(&wc);
    window = CreateWindowExA(0, wc.lpszClassName, "", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, wc.hInstance,
                             nullptr);
    ASSERT_NE(window, nullptr);
    g_pings = 0;
    g_scopeSeenInHandler = false;
  }
  void TearDown() override {
    SetRequestSilenceLimit(0);
    SetPendingEventsHook(nullptr);
    if (window) DestroyWindow(window);
  }

  // Runs the request on the UI thread or on a worker, as the case says.
  Timed Run(const std::string& url) {
    if (GetParam() == Where::UiThread) return TimedRequest(url);
    Timed t;
    std::thread([&] { t = TimedRequest(url); }).join();
    return t;
  }

  HWND window = nullptr;
};

TEST_P(Silence, ASilentServerFailsLikeARefusedOneAfterTheLimit) {
  HttpTestServer silent;
  silent.NeverAnswer();
  ASSERT_TRUE(silent.Start(0));
  // Meanwhile another thread asks the UI thread's window for an answer.
  std::atomic<bool> answered{false};
  std::thread asker([&] {
    DWORD t0 = GetTickCount();
    while (silent.ConnectionCount() == 0 && GetTickCount() - t0 < 5000) Sleep(10);
    DWORD_PTR result = 0;
    answered = SendMessageTimeoutA(window, kPing, 0, 0, SMTO_NORMAL, 2000, &result) && result == 1;
  });
  Timed t = Run(silent.Url("/page"));
  asker.join();
  EXPECT_TRUE(t.body.empty()) << t.body.size();
  EXPECT_GE(t.ms, static_cast<DWORD>(kLimitMs - 200));
  EXPECT_LT(t.ms, static_cast<DWORD>(kLimitMs + 3000));
  // On the UI thread the window answered while the request waited; a worker leaves the UI
  // thread (here: blocked in join) to itself, so the message waits.
  EXPECT_EQ(answered.load(), GetParam() == Where::UiThread);
}

TEST_P(Silence, ABodyThatStopsHalfwayGivesNothing) {
  HttpTestServer server;
  server.Route("GET", "/half", Reply::HangMidBody(std::string(4096, 'h'), 100));
  ASSERT_TRUE(server.Start(0));
  Timed t = Run(server.Url("/half"));
  EXPECT_TRUE(t.body.empty()) << t.body.size();  // not the 100 bytes that came
  EXPECT_GE(t.ms, static_cast<DWORD>(kLimitMs - 200));
  EXPECT_LT(t.ms, static_cast<DWORD>(kLimitMs + 3000));
}

TEST_P(Silence, ABodySlowerThanTheLimitButNeverSilentIsReadWhole) {
  HttpTestServer server;
  const std::string body = "0123456789";
  server.Route("GET", "/slow", Reply::TrickleBody(kLimitMs / 4, body, "text/plain"));
  ASSERT_TRUE(server.Start(0));
  Timed t = Run(server.Url("/slow"));
  EXPECT_EQ(AsString(t.body), body);
  EXPECT_GT(t.ms, static_cast<DWORD>(2 * kLimitMs));  // the whole took longer than the limit
}

TEST_P(Silence, APortOutsideTheRangeIsRefusedInsteadOfWrapped) {
  HttpTestServer server;
  server.Route("GET", "/p", Reply{200, "text/plain", "wrapped"});
  ASSERT_TRUE(server.Start(0));
  const int port = server.Port();
  // 65536 + port and port - 65536 would reach the server as `port`; 70000 would be 4464.
  for (long long p : {65536LL + port, static_cast<long long>(port) - 65536, 70000LL, 0LL, 4294967296LL + port}) {
    SCOPED_TRACE(p);
    Timed t = Run("http://127.0.0.1:" + std::to_string(p) + "/p");
    EXPECT_EQ(t.body, Bytes(255, 0));
  }
  EXPECT_EQ(server.RequestCount(), 0u);
  EXPECT_EQ(AsString(Run(server.Url("/p")).body), "wrapped");  // the port itself still works
}

INSTANTIATE_TEST_SUITE_P(Threads, Silence, testing::Values(Where::UiThread, Where::Worker),
                         [](const testing::TestParamInfo<Where>& info) {
                           return info.param == Where::UiThread ? "UiThread" : "Worker";
                         });

// ---- abandoned on the UI thread ----

using Abandon = Silence;

TEST_P(Abandon, AnOvertakenRequestReturnsAtOnceAndHandlersSeeNoScope) {
  HttpTestServer silent, normal;
  silent.NeverAnswer();
  normal.Route("GET", "/n", Reply{200, "text/plain", "fine"});
  ASSERT_TRUE(silent.Start(0));
  ASSERT_TRUE(normal.Start(0));
  SetRequestSilenceLimit(60000);  // only the overtaking may end this wait
  std::atomic<DWORD> postedAt{0};
  std::thread poster([&] {
    DWORD t0 = GetTickCount();
    while (silent.ConnectionCount() == 0 && GetTickCount() - t0 < 5000) Sleep(10);
    Sleep(200);
    postedAt = GetTickCount();
    PostMessageA(window, kPing, 0, 0);
  });
  Bytes body;
  {
    AbandonWhen scope([] { return g_pings.load() > 0; });
    body = HttpRequest(silent.Url("/never"));
  }
  DWORD returnedAt = GetTickCount();
  poster.join();
  EXPECT_TRUE(body.empty());
  EXPECT_EQ(g_pings.load(), 1);
  EXPECT_LT(returnedAt - postedAt.load(), 5000u);  // against a silence limit of 60 s
  EXPECT_FALSE(g_scopeSeenInHandler.load());  // the handler ran outside the request's scope

  // An empty scope hides the one around it; the client is fine after the abandoned request.
  {
    AbandonWhen outer([] { return true; });
    AbandonWhen none(nullptr);
    EXPECT_EQ(AsString(HttpRequest(normal.Url("/n"))), "fine");
  }
  EXPECT_EQ(AsString(HttpRequest(normal.Url("/n"))), "fine");
}

INSTANTIATE_TEST_SUITE_P(Threads, Abandon, testing::Values(Where::UiThread),
                         [](const testing::TestParamInfo<Where>&) { return "UiThread"; });

}  // namespace
