// ComicPickDialog's event handlers.
#include "app/windows/comic_pick_dialog.h"

namespace ComicPickDialog {

// Placeholders: the behaviour arrives with the window's handlers.
void OnCreated(int) {}
void On查看按钮Clicked(int) {}

}  // namespace ComicPickDialog
