// Shared by the browsing tests: real windows of the program, real HTTP on loopback.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "helpers/http_server.h"
#include "runtime/text/text.h"
#include "runtime/toolkit/toolkit.h"

namespace browse_test {

// Dispatches events until cond holds or timeoutMs passes; true when it held.
bool PumpUntil(const std::function<bool()>& cond, int timeoutMs = 10000);
// Dispatches events for a while (used only to let nothing-should-happen cases show a fault).
void PumpFor(int ms);

// A person's actions on real controls.
void ClickLabel(tk::Ref label, bool post = false);         // WM_LBUTTONDOWN/UP
void ClickButton(tk::Ref button);                          // BM_CLICK
void SelectCombo(tk::Ref combo, int index, bool post = false);  // CB_SETCURSEL + CBN_SELCHANGE
void PressKey(tk::Ref edit, int key);                      // WM_KEYDOWN/UP
void TypeText(tk::Ref edit, const Text& text);             // sets the edit box text

// Side panel readbacks.
bool TileVisible(int n);
Text TileCaption(int n);
Bytes TilePicture(int n);
std::vector<Text> VisibleCaptions();  // captions of the shown tiles, in tile order
TextList ComboItems(tk::Ref combo);
bool Visible(tk::Ref ref);
Text Caption(tk::Ref ref);

// Bytes that stand for a cover: distinct per name, not a picture.
std::string FakeCover(const std::string& name);
// A real 24-bit BMP picture of w x h in one colour.
std::string BmpPicture(int w, int h, COLORREF colour);

// Saves the screen rectangle of the window (and whatever lies over it) as a PNG.
bool SaveScreenshot(HWND window, const std::string& fileName);
bool SaveScreenRect(const RECT& rect, const std::string& fileName);

// The windows of the program, the globals, the settings: each test starts from the same state.
class BrowseFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Loads the side panel (its created handler loads today's comic updates from ComicSiteRoot).
  void LoadSidePanel();
  void SetMode(int selection);  // through the mode selector, as a person would
  // Waits until no listing is busy and every cover thread has ended.
  bool WaitIdle(int timeoutMs = 20000);

  HttpTestServer site;  // ephemeral port; every site root points here unless a test says otherwise

 private:
  std::vector<std::string> savedSettings_;
};

// GBK pages of the sites, built to the markup the readers look for.
struct Item {
  std::string link, cover, title;
};
std::string ComicLetterPage(const std::vector<Item>& items, int sitePages);
std::string ComicSearchPage(const std::vector<Item>& items, const std::string& count, const std::string& pages);
std::string ComicTodayPage(const std::vector<Item>& items);
std::string AnimationLetterPage(const std::string& letter, const std::vector<Item>& items, int lastPage);
std::string AnimationSearchPage(const std::string& keyword, const std::vector<Item>& items, int lastPage);
std::string AnimationLatestPage(const std::vector<Item>& items);

// Items "<prefix>1" .. with covers on the server at /c/<prefix><i>.img.
std::vector<Item> MakeItems(const HttpTestServer& server, const std::string& prefix, int from, int count,
                            const std::string& linkStyle = "comic");
// Serves each item's cover (FakeCover of its title) on the server.
void RouteCovers(HttpTestServer& server, const std::vector<Item>& items);

}  // namespace browse_test
