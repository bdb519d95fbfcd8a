#include "ui/accessible_name.h"

namespace pinslate {

HWND NameForScreenReaders(HWND control, const std::wstring& name) {
  HWND label = ::CreateWindowExW(0, L"STATIC", name.c_str(), WS_CHILD | SS_LEFT | SS_NOPREFIX, 0, 0, 0, 0,
                                 ::GetParent(control), nullptr, ::GetModuleHandleW(nullptr), nullptr);
  if (!label) return nullptr;
  HWND above = ::GetWindow(control, GW_HWNDPREV);
  ::SetWindowPos(label, above ? above : HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  return label;
}

}  // namespace pinslate
