#include "tray/tray_icon.h"
#include "win/contract.h"

#include <shellapi.h>

namespace pinslate {

TrayIcon::~TrayIcon() { Destroy(); }

void TrayIcon::Create() {
  taskbarCreated_ = ::RegisterWindowMessageW(L"TaskbarCreated");
  CreateOwnClass(contract::kTrayWindowClass, L"", WS_POPUP, 0, 0, 0, 0, 0, nullptr);
}

void TrayIcon::SetIcons(std::vector<HICON> icons) {
  icons_ = std::move(icons);
  Changed();
}

void TrayIcon::SetHint(const std::wstring& hint) {
  hint_ = hint;
  Changed();
}

void TrayIcon::SetIcon(HICON icon) {
  icon_ = icon;
  Changed();
}

void TrayIcon::SetActive(bool active) {
  active_ = active;
  if (!active_ && present_) Remove();
  Changed();
}

void TrayIcon::Changed() {
  if (!active_ || !Handle()) return;
  if (present_) {
    Notify(NIM_MODIFY);
  } else if (icon_) {
    Add();
  }
}

bool TrayIcon::Notify(DWORD what) {
  NOTIFYICONDATAW nid{};
  nid.cbSize = sizeof(nid);
  nid.hWnd = Handle();
  nid.uID = kIconId;
  nid.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
  nid.uCallbackMessage = kCallbackMessage;
  nid.hIcon = icon_;
  // The tip is the hint up to its first "|", at most 63 characters.
  std::wstring tip = hint_.substr(0, hint_.find(L'|')).substr(0, 63);
  tip.copy(nid.szTip, tip.size());
  return ::Shell_NotifyIconW(what, &nid) != FALSE;
}

void TrayIcon::Add() {
  ClearPresses();
  // A refused add leaves the icon absent; the next change of face or tip tries again. The
  // shell refuses an add when it still holds the icon (a "TaskbarCreated" that lost nothing):
  // then a modify takes, and the face goes on following the note.
  present_ = Notify(NIM_ADD) || Notify(NIM_MODIFY);
}

void TrayIcon::Remove() {
  ClearPresses();
  Notify(NIM_DELETE);
  present_ = false;
}

void TrayIcon::Destroy() {
  if (!Handle()) return;
  handling_ = false;
  if (present_) Remove();
  DestroyHandle();
}

void TrayIcon::HandleMouse(UINT mouseMessage, POINT at) {
  switch (mouseMessage) {
    case WM_LBUTTONDOWN:
      leftPressed_ = true;
      break;
    case WM_LBUTTONUP:
      if (leftPressed_) {
        leftPressed_ = false;
        if (OnClick) OnClick();
      }
      break;
    case WM_LBUTTONDBLCLK:
      if (popupMenu) popupMenu->RunDefault();
      break;
    case WM_RBUTTONDOWN:
      rightPressed_ = true;
      break;
    case WM_RBUTTONUP:
      if (rightPressed_) {
        rightPressed_ = false;
        OpenMenu(at);
      }
      break;
    default:
      break;
  }
}

void TrayIcon::OpenMenu(POINT at) {
  if (!popupMenu) return;
  HWND before = ::GetForegroundWindow();
  // Without the foreground the menu would not close when the user clicks elsewhere.
  ::SetForegroundWindow(Handle());
  Application::Instance().ProcessMessages();
  Action* chosen = popupMenu->Choose(Handle(), at.x, at.y);
  ::SetForegroundWindow(Handle());
  // Lets the menu's own loop see a message and end for good before anything else happens.
  ::PostMessageW(Handle(), WM_NULL, 0, 0);
  // The command runs only now: a window it brings up keeps the foreground, which the menu's
  // last step would otherwise take back for this hidden window.
  if (!chosen) return;
  chosen->Execute();
  if (::GetForegroundWindow() == Handle()) PassForegroundOn(before);
}

namespace {
// A window that Windows 8 and later keep on the desktop but do not draw (a suspended app).
bool Cloaked(HWND w) {
  using GetAttributeFn = HRESULT(WINAPI*)(HWND, DWORD, void*, DWORD);
  static const auto get = [] {
    HMODULE dwm = LoadSystemLibrary(L"dwmapi.dll");
    return dwm ? reinterpret_cast<GetAttributeFn>(
                     reinterpret_cast<void*>(::GetProcAddress(dwm, "DwmGetWindowAttribute")))
               : nullptr;
  }();
  constexpr DWORD kCloaked = 14;  // DWMWA_CLOAKED
  DWORD cloaked = 0;
  return get && SUCCEEDED(get(w, kCloaked, &cloaked, sizeof(cloaked))) && cloaked != 0;
}

bool CanTakeForeground(HWND w) { return w && ::IsWindowVisible(w) && ::IsWindowEnabled(w) && !::IsIconic(w); }
}  // namespace

void TrayIcon::PassForegroundOn(HWND before) {
  // The command left nothing of ours in front (it hid the window, or ended the program): a
  // hidden window that keeps the foreground would swallow what the user types next. It goes
  // back to the window that had it before the menu, else to the first window below that can
  // take it, as when the active window hides.
  if (before != Handle() && CanTakeForeground(before)) {
    ::SetForegroundWindow(before);
    return;
  }
  for (HWND w = ::GetTopWindow(nullptr); w; w = ::GetWindow(w, GW_HWNDNEXT)) {
    const LONG_PTR exStyle = ::GetWindowLongPtrW(w, GWL_EXSTYLE);
    if (w == Handle() || !CanTakeForeground(w) || (exStyle & (WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE)) || Cloaked(w))
      continue;
    ::SetForegroundWindow(w);
    return;
  }
}

LRESULT TrayIcon::HandleMessage(UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == kCallbackMessage) {
    if (handling_ && wp == kIconId) {
      // The shell sends its reports without a position, and GetMessagePos would give the place of
      // an older posted message: the pointer is where the button was just released.
      POINT at{};
      ::GetCursorPos(&at);
      HandleMouse(static_cast<UINT>(lp), at);
    }
    return 0;
  }
  if (taskbarCreated_ && msg == taskbarCreated_) {
    // The notification area restarted and lost every icon: without a taskbar button this
    // icon is the only way to the note, so it comes back.
    present_ = false;
    Changed();
    return 0;
  }
  if (msg == WM_QUERYENDSESSION) return TRUE;
  return Default(msg, wp, lp);
}

}  // namespace pinslate
