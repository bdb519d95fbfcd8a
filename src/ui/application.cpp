#include "ui/application.h"
#include "win/contract.h"

#include <new>
#include <stdexcept>
#include <string_view>
#include <utility>
#include <vector>

#include "core/error_text.h"
#include "ui/form.h"
#include "win/error.h"
#include "win/handles.h"

namespace pinslate {

Application& Application::Instance() {
  static Application app;
  return app;
}

void Application::Initialize() {
  int cx = ::GetSystemMetrics(SM_CXSCREEN), cy = ::GetSystemMetrics(SM_CYSCREEN);
  CreateOwnClass(contract::kApplicationClass, title_.c_str(),
                 WS_POPUP | WS_CAPTION | WS_CLIPSIBLINGS | WS_SYSMENU | WS_MINIMIZEBOX, 0, cx / 2, cy / 2, 0, 0,
                 nullptr);
}

void Application::SetTitle(std::wstring title) {
  title_ = std::move(title);
  if (Handle()) ::SetWindowTextW(Handle(), title_.c_str());
}

bool Application::HandleOne(MSG& msg) {
  // PeekMessage hands WM_QUIT over like any other message, so a quit taken by ProcessMessages
  // reaches an outer Run only through this flag.
  if (msg.message == WM_QUIT) {
    terminated = true;
    return true;
  }
  bool isKey = msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN;
  if (isKey && OnKeyPreview) {
    bool used = false;
    // An exception from the handler is reported here and does not leave the loop; `used` then
    // stays false and the key is dispatched as usual.
    Guarded([&] { used = OnKeyPreview(msg); });
    if (used) return true;
  }
  ::TranslateMessage(&msg);
  ::DispatchMessageW(&msg);
  return true;
}

void Application::Run() {
  MSG msg;
  while (!terminated) {
    BOOL got = ::GetMessageW(&msg, nullptr, 0, 0);
    // A result of -1 means that the call failed and `msg` holds nothing to dispatch; 0 means
    // WM_QUIT.
    if (got == -1) break;
    if (got == 0) {
      terminated = true;
      break;
    }
    HandleOne(msg);
  }
}

void Application::ProcessMessages() {
  MSG msg;
  while (!terminated && ::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) HandleOne(msg);
}

void Application::Terminate() { ::PostQuitMessage(0); }

namespace {
// The system's own words for a failure that carries no message of ours.
std::wstring SystemMessage(DWORD code) {
  UniqueLocal<wchar_t*> text;
  const DWORD flags = FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
  // With FORMAT_MESSAGE_ALLOCATE_BUFFER the buffer argument receives the allocated text.
  DWORD n = ::FormatMessageW(flags, nullptr, code, 0, reinterpret_cast<wchar_t*>(text.put()), 0, nullptr);
  std::wstring message(text ? text.get() : L"", text ? n : 0);
  while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r')) message.pop_back();
  return message.empty() ? L"Error " + std::to_wstring(code) : message;
}
}  // namespace

void Application::ShowException(const std::exception& e) {
  if (auto* err = dynamic_cast<const Error*>(&e)) {
    ShowError(err->message());
  } else if (dynamic_cast<const std::bad_alloc*>(&e) || dynamic_cast<const std::length_error*>(&e)) {
    // The runtime's own texts ("std::bad_alloc") mean nothing to a user.
    ShowError(SystemMessage(ERROR_NOT_ENOUGH_MEMORY));
  } else {
    ShowError(SystemMessage(ERROR_INTERNAL_ERROR));
  }
}

void Application::ShowError(const std::wstring& message) {
  if (OnShowError) return OnShowError(WithFullStop(message));
  ShowBox(WithFullStop(message), MB_ICONERROR);
}

// Shares the OnShowError hook with errors, but passes the text on as given, without WithFullStop.
void Application::ShowNotice(const std::wstring& message) {
  if (OnShowError) return OnShowError(message);
  ShowBox(message, MB_ICONINFORMATION);
}

namespace {
struct DisabledWindows {
  // The main window is disabled hidden or not: whatever shows it under the box finds it so.
  HWND mainWindow = nullptr;
  std::vector<HWND> list;
  static BOOL CALLBACK Collect(HWND hwnd, LPARAM lp) {
    auto* self = reinterpret_cast<DisabledWindows*>(lp);
    if ((::IsWindowVisible(hwnd) || hwnd == self->mainWindow) && ::IsWindowEnabled(hwnd)) self->list.push_back(hwnd);
    return TRUE;
  }
};

// The box: the enabled dialog the application window owns (an outer box is disabled under a
// nested one).
struct OpenBox {
  HWND owner = nullptr;
  HWND found = nullptr;
  static BOOL CALLBACK Find(HWND hwnd, LPARAM lp) {
    auto* self = reinterpret_cast<OpenBox*>(lp);
    wchar_t cls[16] = L"";
    ::GetClassNameW(hwnd, cls, 16);
    if (::GetWindow(hwnd, GW_OWNER) == self->owner && ::IsWindowVisible(hwnd) && ::IsWindowEnabled(hwnd) &&
        std::wstring_view(cls) == L"#32770") {
      self->found = hwnd;
      return FALSE;
    }
    return TRUE;
  }
};

// Puts the box on top of every window as it comes up, topmost note window included: a box
// under it could be neither seen nor answered.
struct BoxOnTop {
  static inline HHOOK hook = nullptr;
  static inline HWND owner = nullptr;
  static LRESULT CALLBACK Watch(int code, WPARAM wp, LPARAM lp) {
    if (code == HCBT_ACTIVATE) {
      auto w = reinterpret_cast<HWND>(wp);
      if (::GetWindow(w, GW_OWNER) == owner && !(::GetWindowLongPtrW(w, GWL_EXSTYLE) & WS_EX_TOPMOST))
        ::SetWindowPos(w, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
    return ::CallNextHookEx(hook, code, wp, lp);
  }
};

bool SameMonitor(HWND a, HWND b) {
  return ::MonitorFromWindow(a, MONITOR_DEFAULTTONEAREST) == ::MonitorFromWindow(b, MONITOR_DEFAULTTONEAREST);
}
}  // namespace

void Application::ShowBox(const std::wstring& text, UINT icon) {
  if (HWND capture = ::GetCapture()) ::SendMessageW(capture, WM_CANCELMODE, 0, 0);
  HWND active = ::GetActiveWindow();

  // Modal for the whole program, not just for the hidden owner.
  DisabledWindows disabled;
  if (mainForm) disabled.mainWindow = mainForm->Handle();
  ::EnumThreadWindows(::GetCurrentThreadId(), &DisabledWindows::Collect, reinterpret_cast<LPARAM>(&disabled));
  for (HWND h : disabled.list) ::EnableWindow(h, FALSE);

  // Open the box on the monitor the user is looking at.
  RECT home{};
  ::GetWindowRect(Handle(), &home);
  bool moved = false;
  if (active && !SameMonitor(active, Handle())) {
    MONITORINFO mi{};
    mi.cbSize = sizeof(mi);
    ::GetMonitorInfoW(::MonitorFromWindow(active, MONITOR_DEFAULTTONEAREST), &mi);
    int x = (mi.rcWork.left + mi.rcWork.right) / 2, y = (mi.rcWork.top + mi.rcWork.bottom) / 2;
    ::SetWindowPos(Handle(), nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    moved = true;
  }

  const bool outer = !std::exchange(boxOpen_, true);
  if (outer) {
    BoxOnTop::owner = Handle();
    BoxOnTop::hook = ::SetWindowsHookExW(WH_CBT, &BoxOnTop::Watch, nullptr, ::GetCurrentThreadId());
  }
  ::MessageBoxW(Handle(), text.c_str(), title_.c_str(), MB_OK | MB_TOPMOST | icon);
  if (outer) {
    if (BoxOnTop::hook) ::UnhookWindowsHookEx(BoxOnTop::hook);
    BoxOnTop::hook = nullptr;
    boxOpen_ = false;
  }

  if (moved) ::SetWindowPos(Handle(), nullptr, home.left, home.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  for (HWND h : disabled.list) ::EnableWindow(h, TRUE);
  if (active && ::IsWindow(active)) ::SetActiveWindow(active);
}

bool Application::BringBoxForward() {
  if (!boxOpen_) return false;
  OpenBox box{Handle()};
  ::EnumThreadWindows(::GetCurrentThreadId(), &OpenBox::Find, reinterpret_cast<LPARAM>(&box));
  if (box.found) {
    ::SetWindowPos(box.found, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    ::SetForegroundWindow(box.found);
  }
  return true;
}

bool Application::IsMinimized() const { return ::IsIconic(Handle()) != FALSE; }

void Application::Minimize() {
  if (IsMinimized()) return;
  ::ShowWindow(Handle(), SW_MINIMIZE);
}

void Application::Restore() {
  if (!IsMinimized()) return;
  ::ShowWindow(Handle(), SW_RESTORE);
  if (mainForm) mainForm->RestoreFocus();
}

void Application::BringToFront() {
  if (!mainForm) return;
  HWND h = mainForm->Handle();
  // A hidden or disabled main window is left alone, such as one that ShowBox has disabled while
  // its box is open.
  if (::IsWindowVisible(h) && ::IsWindowEnabled(h)) ::SetForegroundWindow(h);
}

LRESULT Application::HandleMessage(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_CLOSE:
      // A close request to the hidden owner is the main window's.
      if (mainForm) ::SendMessageW(mainForm->Handle(), WM_CLOSE, 0, 0);
      // Default is not reached, because its handling of WM_CLOSE would destroy this owner window.
      return 0;
    case WM_QUERYENDSESSION:
      return TRUE;
    case WM_ENDSESSION:
      if (wp) {
        // `wp` is zero when the session goes on after all. Otherwise the flag alone would not be
        // noticed while Run waits in GetMessage, so the empty message posted below wakes it.
        terminated = true;
        ::PostMessageW(Handle(), WM_NULL, 0, 0);
      }
      return 0;
    case WM_SETTINGCHANGE:
      if (OnSettingChange) OnSettingChange();
      break;
    default:
      break;
  }
  return Default(msg, wp, lp);
}

}  // namespace pinslate
