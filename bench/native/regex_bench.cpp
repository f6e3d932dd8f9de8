// Throughput of our regex engine against libstdc++'s std::regex on generated GBK listing
// pages, for every listing pattern of the comic and animation readers. std::regex runs in a
// child process, so its stack overflow on a big page is reported instead of ending the run.
//
//   regex <pattern-name> <bytes> ours_MBps=<number> std_MBps=<number|crash|timeout|skipped>
#include <malloc.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <regex>
#include <string>
#include <vector>

#include "runtime/regex/regex.h"

namespace {

enum class Page { ComicLetter, ComicSearch, ComicToday, AnimationLetter, AnimationSearch, AnimationLatest };

struct PatternCase {
  const char* name;
  const char* pattern;
  Page page;
  const char* opening;  // the markup a match starts with, for the page that never closes it
};

const PatternCase kPatterns[] = {
    {"comic-letter-link", "<h3><a href=\"(.*?)\"", Page::ComicLetter, "<h3><a href=\""},
    {"comic-letter-cover", "<img src=(.*?)alt", Page::ComicLetter, "<img src="},
    {"comic-letter-title", "</a><h3><a href=[\\s\\S]+?title=\"(.*?)\">", Page::ComicLetter, "</a><h3><a href="},
    {"comic-search-link", "<div><a target='_blank' href='[\\s\\S]+?comic/(.*?)'><img", Page::ComicSearch, "<div><a target='_blank' href='comic/"},
    {"comic-search-cover", "src='(.*?)'style", Page::ComicSearch, "src='"},
    {"comic-search-title", "></a><br><a target='_blank'[\\s\\S]+?'>(.*?)</a><br>", Page::ComicSearch, "></a><br><a target='_blank'"},
    {"comic-today-link", "<div id=\"in11\"><a href=\"(.*?)\"", Page::ComicToday, "<div id=\"in11\"><a href=\""},
    {"comic-today-cover", "src=\"(.*?)\"", Page::ComicToday, "src=\""},
    {"comic-today-title", "link01\">(.*?)</a>", Page::ComicToday, "link01\">"},
    {"animation-letter-link", "<dl><dt><a href=\"(.*?)\"", Page::AnimationLetter, "<dl><dt><a href=\""},
    {"animation-cover", "<img src=\"(.*?)\"", Page::AnimationLetter, "<img src=\""},
    {"animation-letter-title", "<dl><dt><a href=\"[\\s\\S]+?\" title=\"(.*?)\" target=", Page::AnimationLetter, "<dl><dt><a href=\" title=\""},
    {"animation-search-link", "<p><em><a href=\"(.*?)\"", Page::AnimationSearch, "<p><em><a href=\""},
    {"animation-search-title", "<p><em><a href=[\\s\\S]+?title=\"(.*?)\"", Page::AnimationSearch, "<p><em><a href=title=\""},
    {"animation-latest-title", "<p><em><a href=[\\s\\S]+?title=\"(.*?)\"><img", Page::AnimationLatest, "<p><em><a href=title=\""},
};

const char* const kTitles[] = {"海贼王", "火影忍者", "名侦探柯南", "灌篮高手", "银魂", "龙珠", "棋魂", "圣斗士星矢"};

// What a listing site puts between its items: navigation, text, a script.
std::string Filler(int k) {
  std::string s = "<div class=\"nav\"><a href=\"/top/" + std::to_string(k % 7) + ".html\">排行</a> | <a href=\"/new/\">最新</a></div>\n";
  s += "<p class=\"intro\">这是一段介绍文字，用来填充页面。更新时间：2026-12-" + std::to_string(k % 28 + 1) + "</p>\n";
  if (k % 5 == 0) s += "<script type=\"text/javascript\">var n = " + std::to_string(k) + "; if (n > 3) { show('x'); }</script>\n";
  return s;
}

std::string Item(Page page, int k) {
  const std::string id = std::to_string(k);
  const std::string title = std::string(kTitles[k % 8]) + id;
  switch (page) {
    case Page::ComicLetter:
      return "<li><a href=\"/comic/" + id + "/\" target=\"_blank\"><img src= http://img.example.com/cover/" + id +
             ".jpg alt=\"" + title + "\" width=\"120\"></a><h3><a href=\"/comic/" + id + "/\" title=\"" + title +
             "\">" + title + "</a></h3><p>作者：某某 更新至第" + id + "话</p></li>\n";
    case Page::ComicSearch:
      return "<div><a target='_blank' href='http://comic.example.com/comic/" + id + "'><img src='http://img.example.com/" +
             id + ".jpg'style='width:120px'></a><br><a target='_blank' href='http://comic.example.com/comic/" + id +
             "'>" + title + "</a><br><span>最新：第" + id + "卷</span></div>\n";
    case Page::ComicToday:
      return "<div id=\"in11\"><a href=\"/comic/" + id + "/\"><img src=\"http://img.example.com/" + id +
             ".jpg\" border=\"0\"></a></div><div class=\"in12\"><a href=\"/comic/" + id + "/\" class=\"link01\">" + title +
             "</a></div>\n";
    case Page::AnimationLetter:
      return "<dl><dt><a href=\"/donghua/" + id + ".html\" title=\"" + title +
             "\" target=\"_blank\"><img src=\"http://img.example.com/dh/" + id + ".jpg\" alt=\"" + title +
             "\" /></a></dt><dd>" + title + " 第" + id + "集</dd></dl>\n";
    case Page::AnimationSearch:
    case Page::AnimationLatest:
      return "<li><p><em><a href=\"/donghua/" + id + ".html\" title=\"<strong>" + kTitles[k % 8] + "</strong>" + id +
             "\"><img src=\"http://img.example.com/dh/" + id + ".jpg\" /></a></em></p><p>更新：第" + id + "集</p></li>\n";
  }
  return {};
}

// A page that opens a pattern's markup again and again between lines of text and never
// closes it: where a backtracking engine recurses byte by byte.
std::string NoMarkupPage(const char* opening, size_t bytes) {
  std::string unit = opening;
  for (int k = 0; k < 12; ++k) unit += " 这一页没有列表漫画";
  unit += "\n";
  std::string s;
  s.reserve(bytes + unit.size());
  while (s.size() < bytes) s += unit;
  s.resize(bytes);
  return s;
}

std::string GeneratePage(Page page, size_t bytes) {
  std::string s = "<html><head><title>列表</title></head><body>\n";
  s.reserve(bytes + 1024);
  for (int k = 1; s.size() < bytes; ++k) {
    s += Item(page, k);
    s += Filler(k);
  }
  s.resize(bytes);
  return s;
}

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Repeats the run until it has taken minSeconds (at least three times) and reports MB/s
// (2^20 bytes) of text searched by the fastest run: the figure least disturbed by whatever
// else the machine is doing, taken the same way for both engines.
template <typename F>
double Throughput(size_t bytes, double minSeconds, F&& run, size_t* count) {
  auto start = std::chrono::steady_clock::now();
  double best = 1e30;
  int reps = 0;
  do {
    auto t0 = std::chrono::steady_clock::now();
    *count = run();
    best = std::min(best, Seconds(t0));
    ++reps;
  } while (reps < 3 || Seconds(start) < minSeconds);
  return static_cast<double>(bytes) / (1 << 20) / best;
}

size_t StdCount(const std::regex& re, const std::string& text) {
  size_t n = 0;
  for (std::sregex_iterator it(text.begin(), text.end(), re), end; it != end; ++it) ++n;
  return n;
}

// Runs std::regex in a child: "crash" when it dies by a signal, "timeout" past the limit.
std::string StdThroughput(const char* pattern, const std::string& text, size_t* count) {
  int fds[2];
  if (pipe(fds) != 0) return "error";
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    alarm(120);
    std::regex re(pattern, std::regex::ECMAScript);
    size_t n = 0;
    double mbps = Throughput(text.size(), 0.3, [&] { return StdCount(re, text); }, &n);
    double out[2] = {mbps, static_cast<double>(n)};
    ssize_t w = write(fds[1], out, sizeof out);
    _exit(w == static_cast<ssize_t>(sizeof out) ? 0 : 1);
  }
  close(fds[1]);
  double in[2] = {0, 0};
  ssize_t r = read(fds[0], in, sizeof in);
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFSIGNALED(status)) return WTERMSIG(status) == SIGALRM ? "timeout" : "crash";
  if (r != static_cast<ssize_t>(sizeof in) || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return "error";
  *count = static_cast<size_t>(in[1]);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.1f", in[0]);
  return buf;
}

}  // namespace

int main(int argc, char** argv) {
  // Keep freed memory in the process: otherwise every 16 MiB run hands the match list's
  // pages back to the kernel and faults them in again, and the figure measures that.
  mallopt(M_TRIM_THRESHOLD, 512 << 20);
  mallopt(M_MMAP_THRESHOLD, 512 << 20);
  // Optional: a pattern name to run alone, "--no-std" to skip std::regex, "--size=N" for
  // one page size.
  const char* only = nullptr;
  bool withStd = true;
  std::vector<size_t> sizes = {64u << 10, 1u << 20, 16u << 20};
  for (int a = 1; a < argc; ++a) {
    if (std::strcmp(argv[a], "--no-std") == 0)
      withStd = false;
    else if (std::strncmp(argv[a], "--size=", 7) == 0)
      sizes = {static_cast<size_t>(std::strtoull(argv[a] + 7, nullptr, 10))};
    else
      only = argv[a];
  }
  int status = 0;
  for (const PatternCase& pc : kPatterns) {
    if (only && std::strcmp(only, pc.name) != 0) continue;
    Regex re;
    if (!RegexCompile(re, pc.pattern)) {
      std::fprintf(stderr, "%s: pattern does not compile\n", pc.name);
      status = 1;
      continue;
    }
    for (size_t bytes : sizes) {
      const std::string page = GeneratePage(pc.page, bytes);
      size_t ours = 0;
      double mbps = Throughput(bytes, 0.3, [&] { return RegexFindAll(re, page).size(); }, &ours);
      std::string stdText = "skipped";
      if (withStd) {
        size_t theirs = 0;
        stdText = StdThroughput(pc.pattern, page, &theirs);
        if (stdText != "crash" && stdText != "timeout" && stdText != "error" && theirs != ours) {
          std::fprintf(stderr, "%s %zu: %zu matches, std::regex finds %zu\n", pc.name, bytes, ours, theirs);
          status = 1;
        }
      }
      if (ours == 0) {
        std::fprintf(stderr, "%s %zu: no matches on the generated page\n", pc.name, bytes);
        status = 1;
      }
      std::printf("regex %s %zu ours_MBps=%.1f std_MBps=%s\n", pc.name, bytes, mbps, stdText.c_str());
      std::fflush(stdout);
    }
    // The same pattern on a 1 MiB page without its markup: no match, and where std::regex
    // dies.
    const std::string bad = NoMarkupPage(pc.opening, 1u << 20);
    size_t ours = 0;
    double mbps = Throughput(bad.size(), 0.3, [&] { return RegexFindAll(re, bad).size(); }, &ours);
    std::string stdText = "skipped";
    if (withStd) {
      size_t theirs = 0;
      stdText = StdThroughput(pc.pattern, bad, &theirs);
    }
    if (ours != 0) {
      std::fprintf(stderr, "%s: matches on the page without markup\n", pc.name);
      status = 1;
    }
    std::printf("regex %s/no-markup %zu ours_MBps=%.1f std_MBps=%s\n", pc.name, bad.size(), mbps, stdText.c_str());
    std::fflush(stdout);
  }
  // A first choice that runs to the end of a long line before it fails, then a one-byte
  // match: every search of the find-all would scan the rest of the line again. Linear when
  // the figure holds from 1 MiB to 4 MiB. std::regex is left out: it needs minutes here.
  if (!only || std::strcmp(only, "leading-loop") == 0) {
    Regex re;
    RegexCompile(re, ".*x|a");
    for (size_t bytes : {size_t{1} << 20, size_t{4} << 20}) {
      const std::string line(bytes, 'a');
      size_t ours = 0;
      double mbps = Throughput(bytes, 0.3, [&] { return RegexFindAll(re, line).size(); }, &ours);
      if (ours != bytes) {
        std::fprintf(stderr, "leading-loop %zu: %zu matches, want %zu\n", bytes, ours, bytes);
        status = 1;
      }
      std::printf("regex leading-loop %zu ours_MBps=%.1f std_MBps=skipped\n", bytes, mbps);
      std::fflush(stdout);
    }
  }
  return status;
}
