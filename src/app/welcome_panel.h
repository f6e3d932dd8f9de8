// The welcome box's owner-drawn panel (its 图片框1): the frame background under it, the logo
// and three lines of glow text.
#pragma once

#include <windows.h>

LRESULT CALLBACK WelcomePanelWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void PaintWelcomePanel();

// The panel's texts (GBK).
inline constexpr char kWelcomeCaption[] = "欢迎使用-Fablewick V2.5  BY-Tavor";
inline constexpr char kWelcomeLine1[] = "您的支持是我们的动力,如对本程序有什么疑问,请到我们的官方论坛";
inline constexpr char kWelcomeLine2[] = "反映!";
