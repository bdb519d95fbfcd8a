#include "ui/form.h"

namespace pinslate {

void Form::Show() {
  // OnShow runs before visible_ is set, so the handler still sees Visible() as false.
  if (visible_) return;
  if (OnShow) OnShow();
  visible_ = true;
  int cmd = windowState == WindowState::Maximized   ? SW_SHOWMAXIMIZED
            : windowState == WindowState::Minimized ? SW_SHOWMINNOACTIVE
                                                    : SW_SHOWNORMAL;
  ::ShowWindow(Handle(), cmd);
  if (cmd != SW_SHOWMINNOACTIVE) ::SetWindowPos(Handle(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

void Form::Hide() {
  if (!visible_) return;
  if (OnHide) OnHide();
  // Must come before ShowWindow, because hiding the window takes the focus away from its controls.
  RememberFocus();
  visible_ = false;
  ::ShowWindow(Handle(), SW_HIDE);
}

bool Form::CloseQuery() {
  bool canClose = true;
  if (OnCloseQuery) OnCloseQuery(canClose);
  return canClose;
}

void Form::Destroy() {
  if (!Handle()) return;
  Hide();
  if (OnDestroy) OnDestroy();
  FreeComponents();
  DestroyHandle();
}

void Form::RememberFocus() {
  HWND focus = ::GetFocus();
  // IsChild is false for the form itself, so focus on the bare form leaves the remembered control
  // in place.
  if (focus && ::IsChild(Handle(), focus)) lastFocus_ = focus;
}

void Form::FocusControl(HWND control) {
  lastFocus_ = control;
  if (::IsWindowVisible(control) && ::IsWindowEnabled(control)) ::SetFocus(control);
}

void Form::RestoreFocus() {
  HWND target = nullptr;
  // A hidden or disabled control cannot take the focus; the first usable one in tabOrder_ then
  // gets it.
  if (lastFocus_ && ::IsWindowVisible(lastFocus_) && ::IsWindowEnabled(lastFocus_)) target = lastFocus_;
  for (HWND h : tabOrder_) {
    if (target) break;
    if (::IsWindowVisible(h) && ::IsWindowEnabled(h)) target = h;
  }
  if (target) ::SetFocus(target);
}

void Form::HandleCloseRequest() {
  if (!CloseQuery()) return;
  CloseAction action = CloseAction::Hide;
  if (OnClose) OnClose(action);
  if (action == CloseAction::None) return;
  // Closing the main form ends the program; the window disappears during termination.
  if (Application::Instance().mainForm == this) Application::Instance().Terminate();
}

LRESULT Form::HandleMessage(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_CLOSE:
      HandleCloseRequest();
      return 0;
    case WM_ACTIVATE:
      lostActivation_ = LOWORD(wp) == WA_INACTIVE;
      if (lostActivation_) {
        activatedAfter_ = reinterpret_cast<HWND>(lp);
        RememberFocus();
      } else {
        HWND focus = ::GetFocus();
        if (!focus || !::IsChild(Handle(), focus)) RestoreFocus();
      }
      return 0;
    case WM_SETFOCUS:
      RestoreFocus();
      return 0;
    case WM_DESTROY:
      return 0;
    default:
      return Default(msg, wp, lp);
  }
}

}  // namespace pinslate
