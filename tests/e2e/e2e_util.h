// Small helpers shared by the command and tray cases: the window's state as the user sees it,
// the edit controls read from outside, the clipboard, the tray's icon windows, the real pointer
// and keyboard on the icon and the note, and what the program's Unix process does.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <string_view>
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

// Launches a program and finds the icon it put into the notification area.
inline Program LaunchWithIcon(const std::wstring& exe, HWND& icon) {
  const auto before = TrayIconSet();
  Program p = Program::Launch(exe);
  EXPECT_TRUE(p.WaitStarted()) << "no tray window appeared";
  WaitUntil([&] { return TrayIconSet().size() > before.size(); }, 3s);
  icon = nullptr;
  for (HWND w : TrayIconWindows()) {
    if (!before.count(w)) icon = w;
  }
  EXPECT_NE(icon, nullptr) << "no icon of this program in the notification area";
  return p;
}

// ---- the real pointer and keyboard ----

// Long enough after a click that the next one makes no double click with it.
inline void WaitPastDoubleClick() { Sleep(600); }

// The X pointer moved to the centre of `w` and clicked there (xdotool): `clicks` as xdotool's
// click command takes them, e.g. "1", "3" or "--repeat 2 --delay 80 1".
inline void XClick(HWND w, const std::string& clicks = "1") {
  const RECT r = RectOf(w);
  const std::string at = std::to_string((r.left + r.right) / 2) + " " + std::to_string((r.top + r.bottom) / 2);
  ASSERT_EQ(RunUnix("xdotool mousemove " + at + " click " + clicks), 0) << "xdotool";
}

// A click on the icon, through the X server; the next click makes no double click with it.
inline void ClickIcon(HWND icon, int button = 1) {
  ASSERT_NO_FATAL_FAILURE(XClick(icon, std::to_string(button)));
  WaitPastDoubleClick();
}

inline void ShowByIcon(Program& p, HWND icon) {
  ASSERT_NO_FATAL_FAILURE(ClickIcon(icon));
  ASSERT_TRUE(WaitUntil([&] { return Shown(p); }, 3s)) << "a click on the icon did not show the window";
}

// Esc on the note: the window hides, saving first.
inline void HideByEsc(Program& p) {
  ASSERT_EQ(ActiveFocus(p, p.Control(ctl::NoteEdit)), p.Control(ctl::NoteEdit));
  PressKey(VK_ESCAPE);
}

// Types into the note through the keyboard and waits until the editor holds `expected`.
inline void TypeByHand(Program& p, std::wstring_view text, const std::string& expected) {
  ASSERT_EQ(ActiveFocus(p, p.Control(ctl::NoteEdit)), p.Control(ctl::NoteEdit));
  Type(text);
  ASSERT_TRUE(WaitUntil([&] { return p.MemoText() == expected; }, 3s)) << "the editor holds " << p.MemoText();
}

// What the user sees of a window that is up: in front, with the focus in the note.
inline void ExpectUpWithFocusInTheNote(const Program& p) {
  EXPECT_TRUE(Shown(p));
  // The activation comes back once the closed box's window is gone: waited for, not assumed.
  WaitUntil([&] { return Foreground() == p.Main(); }, 3s);
  EXPECT_EQ(Foreground(), p.Main()) << "the window is not the active one";
  EXPECT_EQ(FocusOf(p.Main()), p.Control(ctl::NoteEdit));
}

// ---- the program's Unix process ----

// Context switches of all threads of the program's Unix process: each one is a wake-up.
inline std::optional<long long> WakeUps(const Sandbox& box) {
  const std::string out = "/tmp/pinslate-e2e-wakeups-" + Narrow(box.Name());
  const auto status =
      RunUnix("pid=$(pgrep -f " + Narrow(box.Name()) + "[.]exe | head -1) && cat /proc/$pid/task/*/status" +
              " | awk '/ctxt_switches/ {s += $2} END {print s}' >" + out);
  if (status != 0) return std::nullopt;
  const std::wstring path = WindowsPathOf(out);
  const auto text = ReadBytes(path);
  DeleteFileW(path.c_str());
  if (!text || text->empty()) return std::nullopt;
  return std::atoll(text->c_str());
}

}  // namespace pinslate::e2e
