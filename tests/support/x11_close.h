#pragma once
// What a window manager sends when the user closes a window: WM_DELETE_WINDOW to `window` on `display`.
// Kept apart from the tests because Xlib's macros clash with GoogleTest's names.
#include <string>

namespace test_support {
bool SendCloseRequest(const std::string& display, unsigned long window);
}
