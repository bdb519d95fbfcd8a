#pragma once
// The application object: the hidden owner window that carries the program's icon and
// taskbar button, the message loop, and the one error box.
#include <functional>
#include <string>

#include "ui/window.h"

namespace pinslate {

class Form;

class Application : public Window {
 public:
  static Application& Instance();

  void Initialize();
  void SetTitle(std::wstring title);
  const std::wstring& Title() const { return title_; }

  bool terminated = false;
  Form* mainForm = nullptr;

  // Offered every key message before it is translated; true when it was used up.
  std::function<bool(MSG&)> OnKeyPreview;
  // Replaces the error box (in-process tests watch failures through it).
  std::function<void(const std::wstring&)> OnShowError;
  // Raised when the system announces changed settings.
  std::function<void()> OnSettingChange;

  // Takes and dispatches messages until the terminate flag is set.
  void Run();
  // Dispatches the messages that are waiting, then returns.
  void ProcessMessages();
  // Ends the loop once the messages queued before have been handled.
  void Terminate();

  void ShowException(const std::exception& e);
  void ShowError(const std::wstring& message);
  // A notice in the same modal box, with the information icon.
  void ShowNotice(const std::wstring& message);

  // The error box or a notice is open.
  bool BoxOpen() const { return boxOpen_; }
  // While a box is open, brings it to the front and returns true: it is all the program
  // answers to until it is closed. False when no box is open.
  bool BringBoxForward();

  void Minimize();
  void Restore();
  void BringToFront();
  bool IsMinimized() const;

 protected:
  LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp) override;

 private:
  Application() = default;
  bool HandleOne(MSG& msg);
  void ShowBox(const std::wstring& text, UINT icon);

  std::wstring title_;
  bool boxOpen_ = false;
};

}  // namespace pinslate

namespace pinslate {

// Runs `f`, reporting any exception in the error box; true when it ran through.
template <typename F>
bool Guarded(F&& f) {
  try {
    f();
    return true;
  } catch (const std::exception& e) {
    Application::Instance().ShowException(e);
  } catch (...) {
    Application::Instance().ShowError(L"Unknown failure");
  }
  return false;
}

}  // namespace pinslate
