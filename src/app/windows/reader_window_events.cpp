// ReaderWindow's event handlers.
#include "app/windows/reader_window.h"

namespace ReaderWindow {

// Placeholders: the behaviour arrives with the window's handlers.
void OnCreated(int) {}
void OnDestroying(int) {}
void OnResized(int) {}
void On超文本浏览框1PageLoaded(int) {}
void On上页数组合框SelectionChanged(int) {}
void On上上一页按钮Clicked(int) {}
void On上下一页按钮Clicked(int) {}
void On下页数组合框SelectionChanged(int) {}
void On下上一页按钮Clicked(int) {}
void On下下一页按钮Clicked(int) {}

}  // namespace ReaderWindow
