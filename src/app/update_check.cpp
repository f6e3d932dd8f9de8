#include "app/update_check.h"

#include <windows.h>

#include "app/globals.h"
#include "app/http_request.h"
#include "app/settings.h"
#include "app/windows/busy_strip.h"
#include "app/windows/side_panel.h"
#include "app/windows/startup_window.h"
#include "app/windows/update_dialog.h"
#include "runtime/digest/digest.h"
#include "runtime/download/download.h"
#include "runtime/file/file.h"
#include "runtime/process/shell.h"
#include "runtime/toolkit/toolkit.h"

// <windows.h> maps FindText to the common dialog's FindTextA; ours is the text service.
#undef FindText

namespace {

DigestFunction g_digest = DigestText;
Text g_executablePath;  // empty: the product's own file
// The announcement page is being fetched.
bool g_fetching = false;

}  // namespace

void SetUpdateDigestFunction(DigestFunction digest) { g_digest = digest ? digest : DigestText; }

Text UpdateMarker(const Bytes& executable) {
  Text digest = g_digest(executable, 22);
  // Without a digest the bare product name would be "found" on any page that names it.
  return digest.empty() ? Text() : "Fablewick" + digest;
}

void SetUpdateCheckExecutablePath(const Text& path) { g_executablePath = path; }

void CheckForUpdate() {
  if (g_updateCheckPending != 1) return;
  // A tick delivered while the page is read starts nothing: not a second check, and not the
  // strip again when it was closed meanwhile (loaded modally above the fetch's wait, it would
  // hold the check until closed once more).
  if (g_fetching) return;
  // The first tick stays inside this modal load; the second tick, delivered meanwhile, runs
  // the rest of the check and closes the strip, which ends this load with the flag cleared.
  if (!tk::IsWindowLoaded(BusyStrip::kId)) tk::LoadWindow(BusyStrip::kId, StartupWindow::kId, true);
  // Back from the modal load: the second tick has done the check, or the strip was closed
  // before it began, and this call does it.
  if (g_updateCheckPending != 1) return;
  // Fetched off the UI thread: a silent or trickling announcement page must not freeze the
  // windows (the busy strip among them) while it is read.
  g_fetching = true;
  const Text address = AnnouncementPage;
  Text page = ToText(FetchWhileAnswering([address](std::atomic<bool>& begun) { return DownloadBytes(address, &begun); }));
  g_fetching = false;
  if (tk::ProgramLeft()) return;
  Text marker = UpdateMarker(ReadFileBytes(g_executablePath.empty() ? RunDirectory() + "/Fablewick.exe" : g_executablePath));
  bool found = !marker.empty() && FindText(page, marker) != -1;
  if (tk::IsWindowLoaded(BusyStrip::kId)) tk::DestroyWindow(BusyStrip::kId);
  if (!found && g_updateCheckPending == 1) {
    g_updateCheckPending = 0;
    tk::LoadWindow(UpdateDialog::kId, StartupWindow::kId, false);
  }
  if (g_updateCheckPending == 1) {
    tk::SetProperty(StartupWindow::kWindow, tk::kVisible, true);
    if (tk::IsWindowLoaded(SidePanel::kId)) tk::SetProperty(SidePanel::kWindow, tk::kVisible, true);
  }
  g_updateCheckPending = 0;
}

bool OpenWithExplorer(const Text& address) {
  HINSTANCE result = ShellExecuteThroughSeam(nullptr, "open", "explorer.exe", address.c_str(), "", SW_SHOWNORMAL);
  return reinterpret_cast<INT_PTR>(result) != 2;
}
