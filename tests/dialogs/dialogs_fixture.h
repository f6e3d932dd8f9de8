// Shared by the pick dialog, reader and player tests: the program's real windows and
// handlers against the sample site, served in-process on its fixed loopback ports.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "helpers/sample_site.h"
#include "runtime/text/text.h"
#include "runtime/toolkit/toolkit.h"

namespace dialogs_test {

// Dispatches events until cond holds or timeoutMs passes; true when it held.
bool PumpUntil(const std::function<bool()>& cond, int timeoutMs = 10000);

void ClickButton(tk::Ref button);                  // BM_CLICK, as a person's click
void SelectCombo(tk::Ref combo, int index);        // CB_SETCURSEL + CBN_SELCHANGE
TextList ComboItems(tk::Ref combo);
bool Visible(tk::Ref ref);
Text Caption(tk::Ref ref);
std::string Gbk(const std::wstring& text);  // a wide literal as the program's GBK text

// Saves the window as the screen shows it under ScreenshotDir().
bool SaveScreenshot(tk::Ref window, const std::string& fileName);

class DialogsFixture : public ::testing::Test {
 protected:
  static void SetUpTestSuite();
  static void TearDownTestSuite();
  void SetUp() override;
  void TearDown() override;

  // What a comic tile click does: the picked title and path, a fresh dialog.
  void PickComic(const Text& title, const Text& path);
  // The same for an animation tile.
  void PickAnimation(const Text& title, const Text& url);
  // No worker running, no busy strip.
  bool WaitIdle(int timeoutMs = 15000);
  // Comic picked, dialog shown, row chosen and View pressed; true when the reader shows
  // its first page (the view loaded, the busy strip gone).
  bool OpenReader(const Text& title, const Text& path, int row);
  // The page file's bytes, and the address the reader's view was given last.
  static Bytes PageFile();
  static Text ReaderViewAddress();
  // Requests that reached the image host since the last ClearRequests.
  static std::vector<std::string> ImageHostPaths();


 public:
  static SampleSite* site;
  static std::vector<Text> messageBoxes;  // texts of the message boxes shown, in order
};

}  // namespace dialogs_test
