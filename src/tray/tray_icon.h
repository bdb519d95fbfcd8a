#pragma once
// The notification-area icon: a hidden zero-size window that the shell reports to, the face
// and tip, the record of presses, and the tray menu.
#include <functional>
#include "win/contract.h"
#include <string>
#include <vector>

#include "ui/actions.h"
#include "ui/application.h"

namespace pinslate {

class TrayIcon : public Window {
 public:
  static constexpr UINT kCallbackMessage = contract::kTrayCallbackMessage;
  static constexpr UINT kIconId = contract::kTrayIconId;

  TrayIcon() = default;
  ~TrayIcon() override;

  // Creates the hidden window the shell reports to.
  void Create();

  PopupMenu* popupMenu = nullptr;
  std::function<void()> OnClick;  // left button pressed and released on the icon

  // Entry 0 the empty-note face, entry 1 the written-note face.
  const std::vector<HICON>& Icons() const { return icons_; }
  // A new list counts as a change, like a new face or tip.
  void SetIcons(std::vector<HICON> icons);
  void SetHint(const std::wstring& hint);
  // Every assignment replaces the face in the notification area (or adds the icon).
  void SetIcon(HICON icon);
  void SetActive(bool active);
  HICON Icon() const { return icon_; }
  bool Present() const { return present_; }
  bool LeftPressed() const { return leftPressed_; }
  bool RightPressed() const { return rightPressed_; }

  // Stops handling reports, leaves the notification area and releases the hidden window.
  void Destroy();

  // Handles one report of the shell (what the callback message carries in lParam).
  void HandleMouse(UINT mouseMessage, POINT at);

 protected:
  LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp) override;

 private:
  void Changed();
  bool Notify(DWORD what);
  void Add();
  void Remove();
  void ClearPresses() { leftPressed_ = rightPressed_ = false; }
  void OpenMenu(POINT at);
  // Where the menu opens: at the pointer when it is on the icon, at the icon when the menu was
  // asked for from the keyboard (the shell reports Enter on a legacy icon as a right click).
  // True for the keyboard.
  bool MenuPlace(POINT at, POINT& place, RECT& exclude, bool& excludeKnown) const;
  // The window whose foreground the menu borrows: the main window when the click or key on the
  // notification area took the activation from it.
  HWND ForegroundBeforeMenu() const;
  // Gives the foreground up after a command that left it on the hidden window.
  void PassForegroundOn(HWND before);

  std::vector<HICON> icons_;
  std::wstring hint_;
  HICON icon_ = nullptr;
  bool active_ = true;
  bool present_ = false;
  bool handling_ = true;
  bool leftPressed_ = false, rightPressed_ = false;
  UINT taskbarCreated_ = 0;
  // Where the shell last reported the pointer moving on the icon.
  bool pointerSeen_ = false;
  POINT pointerSeenAt_{};
};

}  // namespace pinslate
