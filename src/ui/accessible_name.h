#pragma once
// A name for screen readers on a control that has no text of its own to give (an edit field
// holds the user's text, not its purpose).
#include <string>

#include <windows.h>

namespace pinslate {

// Puts a hidden label with `name` just before `control` in z-order: Active Accessibility
// names a text field after the label that precedes it, on Windows and under Wine alike.
HWND NameForScreenReaders(HWND control, const std::wstring& name);

}  // namespace pinslate
