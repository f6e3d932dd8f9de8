// The run time's thread, lock, file, download, digest and exit services, under Wine.
#include <gtest/gtest.h>
#include <windows.h>
#include <winsock2.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <vector>

#include "helpers/http_server.h"
#include "runtime/digest/digest.h"
#include "runtime/download/download.h"
#include "runtime/file/file.h"
#include "runtime/process/process.h"
#include "runtime/thread/thread.h"

namespace {

// Waits until pred holds or timeoutMs passes.
template <typename Pred>
bool WaitUntil(Pred pred, int timeoutMs = 5000) {
  DWORD start = GetTickCount();
  while (!pred()) {
    if (GetTickCount() - start > static_cast<DWORD>(timeoutMs)) return false;
    Sleep(1);
  }
  return true;
}

std::wstring WideFromGbk(const Text& text) {
  int n = MultiByteToWideChar(936, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(936, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
  return out;
}

// ---- threads ----

std::atomic<intptr_t> g_seenArgument{0};
std::atomic<int> g_runs{0};

void RecordArgument(intptr_t argument) {
  g_seenArgument = argument;
  ++g_runs;
}

HANDLE g_release = nullptr;
void WaitForRelease(intptr_t argument) {
  WaitForSingleObject(g_release, 10000);
  g_seenArgument = argument;
}

TEST(Threads, RoutineGetsItsArgument) {
  g_seenArgument = 0;
  g_runs = 0;
  ASSERT_TRUE(StartThread(RecordArgument, 0x12345678));
  ASSERT_TRUE(WaitUntil([] { return g_runs.load() == 1; }));
  EXPECT_EQ(g_seenArgument.load(), 0x12345678);
  // The argument defaults to 0.
  ASSERT_TRUE(StartThread(RecordArgument));
  ASSERT_TRUE(WaitUntil([] { return g_runs.load() == 2; }));
  EXPECT_EQ(g_seenArgument.load(), 0);
  EXPECT_FALSE(StartThread(nullptr, 1));
  ThreadHandle h = reinterpret_cast<ThreadHandle>(1);
  EXPECT_FALSE(StartThread(nullptr, 1, &h));
  EXPECT_EQ(h, nullptr);
}

TEST(Threads, KeptHandleIsTheRunningThread) {
  g_release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  g_seenArgument = 0;
  ThreadHandle handle = nullptr;
  ASSERT_TRUE(StartThread(WaitForRelease, 77, &handle));
  ASSERT_NE(handle, nullptr);
  // Still blocked: the handle is not signalled until the routine returns.
  EXPECT_EQ(WaitForSingleObject(static_cast<HANDLE>(handle), 0), static_cast<DWORD>(WAIT_TIMEOUT));
  SetEvent(g_release);
  EXPECT_EQ(WaitForSingleObject(static_cast<HANDLE>(handle), 10000), static_cast<DWORD>(WAIT_OBJECT_0));
  EXPECT_EQ(g_seenArgument.load(), 77);
  DropThreadHandle(handle);
  DropThreadHandle(handle);  // a second drop does nothing
  DropThreadHandle(nullptr);
  CloseHandle(g_release);
}

LockHandle g_lock = nullptr;
long g_counter = 0;  // deliberately not atomic: the lock makes the increments exact
std::atomic<int> g_done{0};

void CountUnderLock(intptr_t times) {
  for (intptr_t k = 0; k < times; ++k) {
    EnterLock(g_lock);
    long v = g_counter;
    if ((k & 255) == 0) Sleep(0);  // give other threads a chance to interleave
    g_counter = v + 1;
    LeaveLock(g_lock);
  }
  ++g_done;
}

TEST(Locks, SerialiseWorkers) {
  g_lock = CreateLock();
  ASSERT_NE(g_lock, nullptr);
  g_counter = 0;
  g_done = 0;
  const int workers = 8, times = 20000;
  for (int w = 0; w < workers; ++w) ASSERT_TRUE(StartThread(CountUnderLock, times));
  ASSERT_TRUE(WaitUntil([] { return g_done.load() == 8; }, 60000));
  EXPECT_EQ(g_counter, static_cast<long>(workers) * times);
  // Re-entrant on one thread, like the platform's critical sections.
  EnterLock(g_lock);
  EnterLock(g_lock);
  LeaveLock(g_lock);
  LeaveLock(g_lock);
  DeleteLock(g_lock);
  // After deletion the handle is inert: no crash, no block.
  EnterLock(g_lock);
  LeaveLock(g_lock);
  DeleteLock(g_lock);
  EnterLock(nullptr);
  LeaveLock(nullptr);
  DeleteLock(nullptr);
}

// DeleteLock from another thread while one thread holds the lock and others wait for it:
// the holder leaves safely, every waiter that was already waiting gets in and out, and no new
// entry blocks. Repeated, as a waiter's arrival before or after the delete varies.
struct HeldLock;
HeldLock* g_race = nullptr;

// A lock held by a thread of its own until Release.
struct HeldLock {
  LockHandle lock = CreateLock();
  HANDLE held = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::atomic<int> started{0}, finished{0}, entered{0};

  static void Holder(intptr_t) {
    EnterLock(g_race->lock);
    SetEvent(g_race->held);
    WaitForSingleObject(g_race->release, 10000);
    LeaveLock(g_race->lock);
    ++g_race->finished;
  }
  // Starts the holder and waits until it holds the lock.
  bool Hold() {
    g_race = this;
    return StartThread(Holder) && WaitForSingleObject(held, 10000) == WAIT_OBJECT_0;
  }
  void Release() { SetEvent(release); }
  ~HeldLock() {
    DeleteLock(lock);  // a second delete does nothing
    CloseHandle(held);
    CloseHandle(release);
    g_race = nullptr;
  }
};

void WaitForTheLock(intptr_t) {
  ++g_race->started;
  EnterLock(g_race->lock);  // blocks while held, or returns at once once deleted
  ++g_race->entered;
  LeaveLock(g_race->lock);
  ++g_race->finished;
}

TEST(Locks, DeleteWhileHeldAndAwaitedLeavesEveryThreadSafe) {
  const int waiters = 3;
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE(round);
    HeldLock race;
    ASSERT_TRUE(race.Hold());
    for (int w = 0; w < waiters; ++w) ASSERT_TRUE(StartThread(WaitForTheLock));
    ASSERT_TRUE(WaitUntil([&] { return race.started.load() == waiters; }, 10000));
    for (int k = 0; k < round % 4; ++k) SwitchToThread();  // some rounds let the waiters reach the wait
    DeleteLock(race.lock);
    EnterLock(race.lock);  // deleted: returns at once although the holder still holds it
    LeaveLock(race.lock);  // not held here: nothing
    race.Release();
    ASSERT_TRUE(WaitUntil([&] { return race.finished.load() == waiters + 1; }, 10000)) << "a thread never got out";
  }
}

// A leave on a thread that never entered must not unlock the holder's lock.
TEST(Locks, ALeaveWithoutEnterDoesNotReleaseAnotherThreadsHold) {
  HeldLock race;
  ASSERT_TRUE(race.Hold());
  LeaveLock(race.lock);  // this thread holds nothing
  ASSERT_TRUE(StartThread(WaitForTheLock));
  // The holder still holds it: the other thread must not get in before the release.
  EXPECT_FALSE(WaitUntil([&] { return race.entered.load() > 0; }, 300));
  race.Release();
  EXPECT_TRUE(WaitUntil([&] { return race.finished.load() == 2; }, 10000));
}

// ---- files ----

class Files : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = RunDirectory() + "\\runtime_files";
    CreateDirectoryW(WideFromGbk(dir_).c_str(), nullptr);
  }
  Text dir_;
};

TEST_F(Files, RunDirectoryIsTheExecutablesFolder) {
  Text dir = RunDirectory();
  ASSERT_FALSE(dir.empty());
  EXPECT_NE(dir.back(), '\\');
  EXPECT_NE(dir.back(), '/');
  EXPECT_TRUE(FileExists(dir + "\\test_runtime.exe"));
  EXPECT_FALSE(FileExists(dir));  // a folder is not a file
}

TEST_F(Files, ChinesePathRoundTrip) {
  const Text path = dir_ + "\\测试文件.bin";
  DeleteFileAt(path);
  Bytes bytes = {0, 1, 2, 0xFF, 0, 'a', 0x80, 0};
  ASSERT_TRUE(WriteFileBytes(path, bytes));
  EXPECT_TRUE(FileExists(path));
  EXPECT_EQ(ReadFileBytes(path), bytes);
  // The name on disk is the Chinese name, not its GBK bytes read in another code page.
  std::wstring wide = WideFromGbk(dir_) + L"\\\u6d4b\u8bd5\u6587\u4ef6.bin";
  EXPECT_NE(GetFileAttributesW(wide.c_str()), INVALID_FILE_ATTRIBUTES);
  // Replacing: a shorter write leaves only the new bytes.
  ASSERT_TRUE(WriteFileBytes(path, Bytes{'x', 'y'}));
  EXPECT_EQ(ReadFileBytes(path), (Bytes{'x', 'y'}));
  ASSERT_TRUE(WriteFileBytes(path, Bytes{}));
  EXPECT_TRUE(FileExists(path));
  EXPECT_TRUE(ReadFileBytes(path).empty());
  EXPECT_TRUE(DeleteFileAt(path));
  EXPECT_FALSE(FileExists(path));
  EXPECT_FALSE(DeleteFileAt(path));
}

TEST_F(Files, MissingAndUnusablePaths) {
  EXPECT_TRUE(ReadFileBytes(dir_ + "\\no-such-file.bin").empty());
  EXPECT_FALSE(FileExists(dir_ + "\\no-such-file.bin"));
  EXPECT_FALSE(WriteFileBytes(dir_ + "\\no-such-folder\\x.bin", Bytes{1}));
  EXPECT_TRUE(ReadFileBytes("").empty());
  EXPECT_FALSE(WriteFileBytes("", Bytes{1}));
  EXPECT_FALSE(FileExists(""));
  EXPECT_FALSE(DeleteFileAt(""));
  // A zero byte inside a path would silently name another file.
  const Text cut = dir_ + "\\a.bin";
  ASSERT_TRUE(WriteFileBytes(cut, Bytes{1}));
  EXPECT_FALSE(WriteFileBytes(cut + Text("\0.txt", 5), Bytes{2}));
  EXPECT_EQ(ReadFileBytes(cut), (Bytes{1}));
  EXPECT_TRUE(DeleteFileAt(cut));
}

TEST_F(Files, LargeFile) {
  const Text path = dir_ + "\\large.bin";
  Bytes bytes(5u << 20);
  for (size_t k = 0; k < bytes.size(); ++k) bytes[k] = static_cast<uint8_t>(k * 131 + (k >> 11));
  ASSERT_TRUE(WriteFileBytes(path, bytes));
  EXPECT_EQ(ReadFileBytes(path), bytes);
  DeleteFileAt(path);
}

// ---- download ----

std::string BinaryBody() {
  std::string s;
  for (int k = 0; k < 70000; ++k) s.push_back(static_cast<char>(k * 7 + (k >> 8)));
  return s;
}

TEST(Download, BodyOfAGet) {
  HttpTestServer server;
  const std::string body = BinaryBody();
  server.Route("GET", "/cover.jpg", HttpTestServer::Reply{200, "image/jpeg", body});
  server.Route("GET", "/page", HttpTestServer::Reply{200, "text/html", "漫画"});
  ASSERT_TRUE(server.Start(0));
  Bytes got = DownloadBytes(server.Url("/cover.jpg"));
  EXPECT_EQ(got, Bytes(body.begin(), body.end()));
  EXPECT_EQ(DownloadBytes(server.Url("/page")), Bytes({0xC2, 0xFE, 0xBB, 0xAD}));
  // The scheme is compared ignoring case.
  EXPECT_EQ(DownloadBytes("HTTP://127.0.0.1:" + std::to_string(server.Port()) + "/page").size(), 4u);
  ASSERT_GE(server.RequestCount(), 1u);
  EXPECT_EQ(server.Requests()[0].method, "GET");
}

TEST(Download, FailuresGiveNothing) {
  HttpTestServer server;
  server.Route("GET", "/missing", HttpTestServer::Reply{404, "text/html", "not here"});
  server.Route("GET", "/cut", HttpTestServer::Reply::Truncated(std::string(5000, 'x'), 1000));
  server.Route("GET", "/reset", HttpTestServer::Reply::ResetMidBody(std::string(100000, 'y'), 2000));
  ASSERT_TRUE(server.Start(0));
  EXPECT_TRUE(DownloadBytes(server.Url("/missing")).empty());
  EXPECT_TRUE(DownloadBytes(server.Url("/cut")).empty());
  EXPECT_TRUE(DownloadBytes(server.Url("/reset")).empty());

  // A port nobody listens on: take a free one and close it again.
  WSADATA wsa;
  ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &wsa), 0);
  SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in addr = {};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  int len = sizeof addr;
  getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len);
  int port = ntohs(addr.sin_port);
  closesocket(s);
  WSACleanup();
  EXPECT_TRUE(DownloadBytes("http://127.0.0.1:" + std::to_string(port) + "/x.jpg").empty());
}

const char kEmbeddedZero[] = "http://127.0.0.1/\0file:///c:/x";

TEST(Download, OnlyWebAddressesAreFetched) {
  // A file that exists: an address cut from a page must never read it.
  char windows[MAX_PATH] = {};
  GetWindowsDirectoryA(windows, MAX_PATH);
  const Text local = Text(windows) + "\\win.ini";
  ASSERT_FALSE(ReadFileBytes(local).empty());
  Text slashed = local;
  for (char& c : slashed)
    if (c == '\\') c = '/';
  const Text refused[] = {
      "file:///" + slashed, "file://" + slashed, "FILE:///" + slashed, local, "ftp://127.0.0.1/x",
      "gopher://127.0.0.1/x", "res://shell32.dll/1", "", "http://", "https://", "http:///x", "//127.0.0.1/x",
      "javascript:alert(1)", Text(kEmbeddedZero, sizeof kEmbeddedZero - 1),
  };
  for (const Text& address : refused) EXPECT_TRUE(DownloadBytes(address).empty()) << address;
}

// ---- digest ----

Bytes BytesOf(const std::string& s) { return Bytes(s.begin(), s.end()); }

TEST(Digest, Sha256AsLowerCaseHex) {
  EXPECT_EQ(DigestText(BytesOf("abc"), 22), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(DigestText(Bytes{}, 22), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(DigestText(BytesOf("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"), 22),
            "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
  EXPECT_EQ(DigestText(Bytes(1000000, 'a'), 22), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

TEST(Digest, UnknownAlgorithmGivesNothing) {
  for (int algorithm : {0, 1, 21, 23, -22, 1000}) EXPECT_EQ(DigestText(BytesOf("abc"), algorithm), "") << algorithm;
}

// ---- exit ----

int g_exitRuns = 0;
void NoteExit() {
  ++g_exitRuns;
  std::fprintf(stderr, "exit routine run %d\n", g_exitRuns);
  std::fflush(stderr);
}

TEST(ExitProgramDeathTest, RunsTheRoutineThenEndsWithTheCode) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        RegisterExitRoutine(NoteExit);
        ExitProgram(7);
      },
      ::testing::ExitedWithCode(7), "exit routine run 1");
  // Leaving through the C run time's exit runs it too, and only once.
  EXPECT_EXIT(
      {
        RegisterExitRoutine(NoteExit);
        std::exit(3);
      },
      ::testing::ExitedWithCode(3), "exit routine run 1\n$");
}

}  // namespace
