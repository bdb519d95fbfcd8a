// Wine's notification area as tests see it: a "Wine System Tray" window with one child window
// per icon, whose 16x16 face can be read off the screen.
#pragma once

#include <windows.h>

#include <vector>

namespace pinslate::wine_tray {

// The visible icon windows of every standalone tray, in the shell's order.
inline std::vector<HWND> IconWindows() {
  std::vector<HWND> icons;
  for (HWND tray = FindWindowExW(nullptr, nullptr, L"__winex11_standalone_tray", nullptr); tray;
       tray = FindWindowExW(nullptr, tray, L"__winex11_standalone_tray", nullptr)) {
    for (HWND w = FindWindowExW(tray, nullptr, L"__winex11_tray_icon", nullptr); w;
         w = FindWindowExW(tray, w, L"__winex11_tray_icon", nullptr)) {
      if (IsWindowVisible(w)) icons.push_back(w);
    }
  }
  return icons;
}

// The 16x16 image an icon window shows, from the screen (the shell centres it), row by row.
inline std::vector<COLORREF> ImageOnScreen(HWND icon) {
  // Windows of a parallel run may lie over the tray (the note windows stay on top): raise it.
  SetWindowPos(GetParent(icon), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  RECT r{};
  GetWindowRect(icon, &r);
  const int left = (r.left + r.right - 16) / 2, top = (r.top + r.bottom - 16) / 2;
  HDC screen = GetDC(nullptr);
  HDC mem = CreateCompatibleDC(screen);
  HBITMAP bmp = CreateCompatibleBitmap(screen, 16, 16);
  HGDIOBJ old = SelectObject(mem, bmp);
  BitBlt(mem, 0, 0, 16, 16, screen, left, top, SRCCOPY);
  std::vector<COLORREF> px;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) px.push_back(GetPixel(mem, x, y));
  SelectObject(mem, old);
  DeleteObject(bmp);
  DeleteDC(mem);
  ReleaseDC(nullptr, screen);
  return px;
}

}  // namespace pinslate::wine_tray
