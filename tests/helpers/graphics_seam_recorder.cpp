/*
 * Puts recording functions into the library's seam table for as long as a recorder object lives.
 * Each one notes a label and the handle, then forwards to the platform's own function, so objects
 * are really released and the caller gets the real result. The record is one file-wide list shared
 * by all recorders: building a recorder empties it, while destroying one leaves it readable.
 */
#include "helpers/graphics_seam_recorder.h"

namespace {
std::vector<std::pair<std::string, void*>> g_calls;
void Note(const char* what, void* handle) { g_calls.emplace_back(what, handle); }

// Forwards through PlatformGraphicsSeams() and not the live table, whose entry is this very
// function and would call itself without end.
int WINAPI DisposeImage(void* p) { Note("image", p); return PlatformGraphicsSeams().DisposeImage(p); }
int WINAPI DeletePen(void* p) { Note("pen", p); return PlatformGraphicsSeams().DeletePen(p); }
int WINAPI DeleteBrush(void* p) { Note("brush", p); return PlatformGraphicsSeams().DeleteBrush(p); }
int WINAPI DeleteFont(void* p) { Note("font", p); return PlatformGraphicsSeams().DeleteFont(p); }
int WINAPI DeleteFamily(void* p) { Note("family", p); return PlatformGraphicsSeams().DeleteFontFamily(p); }
int WINAPI DeleteFormat(void* p) { Note("format", p); return PlatformGraphicsSeams().DeleteStringFormat(p); }
int WINAPI DeleteRegion(void* p) { Note("region", p); return PlatformGraphicsSeams().DeleteRegion(p); }
HGLOBAL WINAPI Free(HGLOBAL h) { Note("globalfree", h); return PlatformGraphicsSeams().GlobalFree(h); }
BOOL WINAPI DeleteGdi(HGDIOBJ h) { Note("gdiobject", h); return PlatformGraphicsSeams().DeleteObject(h); }
ULONG ReleaseStream(IStream* s) { Note("stream", s); return PlatformGraphicsSeams().ReleaseStream(s); }
}  // namespace

std::vector<std::pair<std::string, void*>>& SeamRecorder::Calls() { return g_calls; }

int SeamRecorder::Count(const std::string& what) {
  int n = 0;
  for (auto& c : g_calls) n += c.first == what;
  return n;
}

int SeamRecorder::Count(const std::string& what, void* handle) {
  int n = 0;
  // The handle is compared as a plain address, so a count of 2 can also mean two objects that had
  // the same address in turn.
  for (auto& c : g_calls) n += c.first == what && c.second == handle;
  return n;
}

int SeamRecorder::IndexOf(const std::string& what, void* handle) {
  for (size_t i = 0; i < g_calls.size(); ++i)
    if (g_calls[i].first == what && g_calls[i].second == handle) return static_cast<int>(i);
  return -1;
}

SeamRecorder::SeamRecorder() {
  g_calls.clear();
  GraphicsSeams& s = GraphicsSeamsTable();
  s.DisposeImage = DisposeImage;
  s.DeletePen = DeletePen;
  s.DeleteBrush = DeleteBrush;
  s.DeleteFont = DeleteFont;
  s.DeleteFontFamily = DeleteFamily;
  s.DeleteStringFormat = DeleteFormat;
  s.DeleteRegion = DeleteRegion;
  s.GlobalFree = Free;
  s.DeleteObject = DeleteGdi;
  s.ReleaseStream = ReleaseStream;
}

SeamRecorder::~SeamRecorder() { ResetGraphicsSeams(); }
