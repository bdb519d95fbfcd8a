#pragma once
// Remembers the main window's position and size in the registry from one run to the next:
// applied at every show, stored on a close request and when the window is destroyed.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <windows.h>

namespace pinslate {

class Form;

// The window rectangle `r` moved so that its caption, the top `captionHeight` pixels across its
// whole width, lies inside `work`; a width or height larger than `work` shrinks to it, any
// other size is kept. Any int rectangle with right > left is fine, however wide.
RECT WithCaptionInside(const RECT& r, const RECT& work, int captionHeight);

class PlacementMemory {
 public:
  // A stored "FormVersion" below this blocks restoring; saves write it.
  static constexpr int kVersion = 0;

  // The key under HKEY_CURRENT_USER is "Software\" plus the executable's base name.
  explicit PlacementMemory(Form& form);
  PlacementMemory(Form& form, std::wstring keyName);

  // The form's own handlers of the three events the placement shares with it.
  struct OwnHandlers {
    std::function<void()> show;
    std::function<void(bool& canClose)> closeQuery;
    std::function<void()> destroy;
  };
  // Sets the form's OnShow, OnCloseQuery and OnDestroy, each running the placement's pass and
  // the form's own handler from `own` in one fixed order: at a show the place is applied first,
  // so the form's handler sees the window where it will appear; at a close query the form's
  // handler may refuse first, and only an allowed close stores the place; at the destruction the
  // place is stored before the form's handler tears anything down. The form assigns those three
  // events nowhere else.
  void Attach(OwnHandlers own);

  // Stores the place now, as a close request does (a failure is reported), without standing in
  // for the save at the window's destruction.
  void StoreNow();

  // Both throw Error with the registry message; the caller reports it.
  void RestorePass();
  void SavePass();

  // Name and text of every value a save writes, in the order it writes them.
  std::vector<std::pair<std::wstring, std::wstring>> ValuesToSave() const;

  bool Restored() const { return restored_; }
  bool Saved() const { return saved_; }
  bool Destroying() const { return destroying_; }
  const std::wstring& KeyName() const { return keyName_; }
  int PixelsPerInch() const { return pixelsPerInch_; }

 private:
  // Runs a pass; a failure goes to the error box and stops nothing else.
  void Reported(void (PlacementMemory::*pass)());
  void DestroyingSave();

  Form& form_;
  std::wstring keyName_;
  int pixelsPerInch_ = 0;
  bool restored_ = false;
  bool saved_ = false;
  bool destroying_ = false;
};

}  // namespace pinslate
