#pragma once
// Pixels per inch of a window: its monitor's where Windows keeps them per monitor (Windows 10,
// version 1607 and later), the screen's elsewhere. The newer calls are looked up at run time,
// so that the program still starts on older Windows.
#include <windows.h>

namespace pinslate {

// The pixels per inch every design is made for.
inline constexpr int kDesignDpi = 96;

// The screen's logical pixels per inch in the vertical direction.
int ScreenDpi();
// The pixels per inch the window is shown at.
int WindowDpi(HWND hwnd);
// A system metric (SM_CXSMICON, ...) at those pixels per inch; at the system's where Windows
// has no per-monitor metrics.
int SystemMetricForDpi(int index, int dpi);
// The outer size of the window `hwnd` (its styles) for a client area of `client`.
SIZE OuterSizeForClient(HWND hwnd, SIZE client, int dpi);

}  // namespace pinslate
