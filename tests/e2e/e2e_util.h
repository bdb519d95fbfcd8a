// Small helpers shared by the command and tray cases: the window's state as the user sees it,
// the edit controls read from outside, the clipboard, Unix commands and the tray's icon windows.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "faults.h"
#include "harness.h"
#include "wine_tray.h"

namespace pinslate::e2e {

inline bool Shown(const Program& p) { return IsWindowVisible(p.Main()) != FALSE; }
inline bool Visible(HWND w) { return w && IsWindowVisible(w) != FALSE; }

// Selection of an edit control of another process (the packed answer: fine below 64 KB).
inline std::pair<int, int> SelectionOf(HWND edit) {
  DWORD_PTR r = 0;
  SendMessageTimeoutW(edit, EM_GETSEL, 0, 0, SMTO_ABORTIFHUNG, 5000, &r);
  return {static_cast<int>(LOWORD(r)), static_cast<int>(HIWORD(r))};
}

inline LRESULT SendTo(HWND w, UINT msg, WPARAM wp = 0, LPARAM lp = 0) {
  DWORD_PTR r = 0;
  SendMessageTimeoutA(w, msg, wp, lp, SMTO_ABORTIFHUNG, 5000, &r);
  return static_cast<LRESULT>(r);
}

inline bool CanUndo(HWND edit) { return SendTo(edit, EM_CANUNDO) != 0; }

// The window to the foreground, for cases that type through SendInput.
inline void ToForeground(const Program& p) {
  SetForegroundWindow(p.Main());
  ASSERT_TRUE(WaitUntil([&] { return Foreground() == p.Main(); }, 2s)) << "the window is not in the foreground";
}

// The control that holds the focus while the window is active. Other programs of a parallel
// run may take the activation at any moment; the window gets it back for the look, and its
// focus returns to the control that had it.
inline HWND ActiveFocus(const Program& p, HWND expected) {
  HWND focus = nullptr;
  WaitUntil(
      [&] {
        if (Foreground() != p.Main()) SetForegroundWindow(p.Main());
        focus = FocusOf(p.Main());
        return focus == expected;
      },
      2s, 20ms);
  return focus;
}

// ---- the clipboard, shared with the program ----
inline void SetClipboardText(const std::string& text) {
  ASSERT_TRUE(WaitUntil([] { return OpenClipboard(nullptr) != FALSE; }, 2s));
  EmptyClipboard();
  if (!text.empty()) {
    HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
    std::copy(text.c_str(), text.c_str() + text.size() + 1, static_cast<char*>(GlobalLock(mem)));
    GlobalUnlock(mem);
    SetClipboardData(CF_TEXT, mem);
  }
  CloseClipboard();
}

inline std::string ClipboardText() {
  if (!WaitUntil([] { return OpenClipboard(nullptr) != FALSE; }, 2s)) return "<clipboard busy>";
  std::string text;
  if (HANDLE h = GetClipboardData(CF_TEXT)) {
    text = static_cast<const char*>(GlobalLock(h));
    GlobalUnlock(h);
  }
  CloseClipboard();
  return text;
}

// ---- Wine's notification area ----
inline std::vector<HWND> TrayIconWindows() { return wine_tray::IconWindows(); }

inline std::set<HWND> TrayIconSet() {
  auto v = TrayIconWindows();
  return {v.begin(), v.end()};
}

inline std::vector<COLORREF> FaceOnScreen(HWND icon) { return wine_tray::ImageOnScreen(icon); }

}  // namespace pinslate::e2e
