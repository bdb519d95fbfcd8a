/*
 * Answers pixel-density questions through user32 calls that may not exist on the running Windows.
 * Each function looks its export up once, keeps the pointer in a static, and falls back to the
 * call older systems have when the pointer is null.
 */
#include "win/dpi.h"

#include "win/handles.h"

namespace pinslate {

namespace {
// An export of user32, or null on a Windows that lacks it.
template <typename Fn>
Fn User32Export(const char* name) {
  static HMODULE user32 = ::GetModuleHandleW(L"user32.dll");
  return user32 ? reinterpret_cast<Fn>(reinterpret_cast<void*>(::GetProcAddress(user32, name))) : nullptr;
}

using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
using GetSystemMetricsForDpiFn = int(WINAPI*)(int, UINT);
using AdjustWindowRectExForDpiFn = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);
}  // namespace

int ScreenDpi() { return ::GetDeviceCaps(ScreenDC().get(), LOGPIXELSY); }

int WindowDpi(HWND hwnd) {
  static const auto forWindow = User32Export<GetDpiForWindowFn>("GetDpiForWindow");
  // A null window skips the call, and GetDpiForWindow gives 0 for an invalid one, so both end at
  // the screen's value.
  const UINT dpi = forWindow && hwnd ? forWindow(hwnd) : 0;
  return dpi ? static_cast<int>(dpi) : ScreenDpi();
}

int SystemMetricForDpi(int index, int dpi) {
  static const auto forDpi = User32Export<GetSystemMetricsForDpiFn>("GetSystemMetricsForDpi");
  return forDpi ? forDpi(index, static_cast<UINT>(dpi)) : ::GetSystemMetrics(index);
}

SIZE OuterSizeForClient(HWND hwnd, SIZE client, int dpi) {
  static const auto forDpi = User32Export<AdjustWindowRectExForDpiFn>("AdjustWindowRectExForDpi");
  RECT r{0, 0, client.cx, client.cy};
  const auto style = static_cast<DWORD>(::GetWindowLongPtrW(hwnd, GWL_STYLE));
  const auto exStyle = static_cast<DWORD>(::GetWindowLongPtrW(hwnd, GWL_EXSTYLE));
  if (!forDpi || !forDpi(&r, style, FALSE, exStyle, static_cast<UINT>(dpi)))
    ::AdjustWindowRectEx(&r, style, FALSE, exStyle);
  // Adjusting moves left and top below zero: a 200-pixel client with 8-pixel side borders spans -8
  // to 208, hence 216 wide.
  return {r.right - r.left, r.bottom - r.top};
}

}  // namespace pinslate
