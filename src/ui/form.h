#pragma once
// A top-level form: show and hide with their events, the close path, and the focus that a
// form gives back to the control that had it when it is activated again.
#include <functional>
#include <vector>

#include "ui/application.h"

namespace pinslate {

// What a close request does to the form; a handler may refuse it with None.
enum class CloseAction { None, Hide };
enum class WindowState { Normal, Maximized, Minimized };

class Form : public Window {
 public:
  std::function<void()> OnShow, OnHide, OnDestroy;
  std::function<void(bool& canClose)> OnCloseQuery;
  std::function<void(CloseAction& action)> OnClose;

  WindowState windowState = WindowState::Normal;

  bool Visible() const { return visible_; }
  void Show();
  void Hide();
  // Runs the close query; true when it allows the close.
  bool CloseQuery();
  // Gives the focus back to the control that had it last, or to the first one in tab order.
  void RestoreFocus();
  void FocusControl(HWND control);
  // True when the form was the active window until `w` took the activation from it (also when
  // the system did not say which window took it).
  bool HandedActivationTo(HWND w) const { return lostActivation_ && (activatedAfter_ == w || !activatedAfter_); }
  // Hides the form if shown, runs OnDestroy and destroys the window.
  void Destroy();

 protected:
  // Frees what the form owns besides its window, after OnDestroy.
  virtual void FreeComponents() {}
  LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp) override;
  // Controls that take the focus, in tab order.
  std::vector<HWND> tabOrder_;

 private:
  void RememberFocus();
  void HandleCloseRequest();
  bool visible_ = false;
  HWND lastFocus_ = nullptr;
  bool lostActivation_ = false;
  // The window that took the activation when the form last lost it.
  HWND activatedAfter_ = nullptr;
};

}  // namespace pinslate
