#include "tray/tray_icon.h"
#include "win/contract.h"

#include <shellapi.h>

#include "ui/form.h"
#include "win/system_library.h"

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
  auto& app = Application::Instance();
  if (mouseMessage == WM_MOUSEMOVE) {
    pointerSeen_ = true;
    pointerSeenAt_ = at;
    return;
  }
  // Under an open box the icon only brings the box forward: no toggle, no menu.
  if (app.BoxOpen()) {
    ClearPresses();
    app.BringBoxForward();
    return;
  }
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

bool TrayIcon::MenuPlace(POINT at, POINT& place, RECT& exclude, bool& excludeKnown) const {
  place = at;
  excludeKnown = false;
  // Windows 7 and later tell where the icon is.
  using GetRectFn = HRESULT(WINAPI*)(const NOTIFYICONIDENTIFIER*, RECT*);
  static const auto getRect = reinterpret_cast<GetRectFn>(
      reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"shell32.dll"), "Shell_NotifyIconGetRect")));
  NOTIFYICONIDENTIFIER id{};
  id.cbSize = sizeof(id);
  id.hWnd = Handle();
  id.uID = kIconId;
  RECT icon{};
  if (getRect && SUCCEEDED(getRect(&id, &icon)) && icon.right > icon.left) {
    if (::PtInRect(&icon, at)) return false;
    place = {icon.left, icon.bottom};
    exclude = icon;
    excludeKnown = true;
    return true;
  }
  // A shell that cannot tell: the icon is where the pointer was last seen moving on it, and a
  // pointer that is somewhere else now did not make this report.
  if (!pointerSeen_ || (at.x == pointerSeenAt_.x && at.y == pointerSeenAt_.y)) return false;
  place = pointerSeenAt_;
  return true;
}

HWND TrayIcon::ForegroundBeforeMenu() const {
  HWND front = ::GetForegroundWindow();
  Form* main = Application::Instance().mainForm;
  if (main && front != main->Handle() && main->Visible() && main->HandedActivationTo(front)) return main->Handle();
  return front;
}

void TrayIcon::OpenMenu(POINT at) {
  if (!popupMenu) return;
  HWND before = ForegroundBeforeMenu();
  POINT place{};
  RECT exclude{};
  bool excludeKnown = false;
  const bool fromKeyboard = MenuPlace(at, place, exclude, excludeKnown);
  // Without the foreground the menu would not close when the user clicks elsewhere.
  ::SetForegroundWindow(Handle());
  Application::Instance().ProcessMessages();
  if (fromKeyboard) {
    // The menu's loop takes the key from this thread's queue: the first item is selected, so
    // that Enter runs it, as in any menu opened from the keyboard.
    ::PostMessageW(Handle(), WM_KEYDOWN, VK_DOWN, 0);
    ::PostMessageW(Handle(), WM_KEYUP, VK_DOWN, static_cast<LPARAM>(0xC0000001));
  }
  Action* chosen = popupMenu->Choose(Handle(), place.x, place.y, excludeKnown ? &exclude : nullptr);
  ::SetForegroundWindow(Handle());
  // Lets the menu's own loop see a message and end for good before anything else happens.
  ::PostMessageW(Handle(), WM_NULL, 0, 0);
  // The command runs only now: a window it brings up keeps the foreground, which the menu's
  // last step would otherwise take back for this hidden window. A command that fails has shown
  // its box by the time this returns.
  if (chosen) Guarded([chosen] { chosen->Execute(); });
  // Nothing of ours came up (no choice, a failed one, a hide, the end): the foreground goes back
  // to where the user was, and the keys typed next reach it.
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
