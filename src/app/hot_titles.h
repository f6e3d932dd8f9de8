// The hot-titles panel: the start-up window's picture box 图片框1 painted as a heading and
// five recommended-title cards, each with a picture, a glow-text title and two sprite buttons
// ("漫画" opens the comic, "动画" the animation). The card under the pointer takes hover
// colours; a pressed card keeps pressed colours; releasing on a sprite button opens the title.
#pragma once

#include <windows.h>

#include <cstdint>

#include "graphics/objects/gdiplus_image.h"
#include "skin/skin.h"

struct HotTitleButton {
  int32_t state = 0;  // 0 normal, 1 hover, 2 pressed: the sprite slice shown
  GdiplusImage sprite{SecondGraphicsLibrary()};
  Rect rect;  // zero until the first paint
};

struct HotTitleCard {
  GdiplusImage picture{SecondGraphicsLibrary()};
  Text title;
  Rect rect;
  uint32_t color1 = 0;  // ARGB at the card's top edge
  uint32_t color2 = 0;  // ARGB at its bottom edge
  int32_t state = 0;    // 0 normal, 1 hover, 2 pressed
  HotTitleButton buttons[2];
};

inline constexpr uint32_t kCardNormalColor = 0x96FFFFFF;

void InitHotTitleCards();
LRESULT CALLBACK HotTitlesWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void PaintHotTitles();
void OnHotTitlesMouseMove(int32_t x, int32_t y);
void OnHotTitlesMouseDown(int32_t x, int32_t y);
void OnHotTitlesMouseUp(int32_t x, int32_t y);
int HotTitleAtY(int32_t y);
void OpenHotTitle(int card, int button);
RectF MakeRect(float x, float y, float width = 0, float height = 0);
// Card n, 1 to 5.
HotTitleCard& HotTitleCardAt(int n);
