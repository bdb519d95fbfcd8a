#pragma once
// Actions and the pop-up menus whose items take caption, key, enabled state and command
// from them.
#include <functional>
#include <string>
#include <vector>

#include "core/key_text.h"
#include "win/handles.h"

namespace pinslate {

struct Action {
  std::string caption;  // UTF-8
  ShortCut shortCut = 0;
  bool enabled = true;
  std::function<void()> OnExecute;
  // Sets `enabled` from the current state; none means always enabled.
  std::function<bool()> OnUpdate;

  void Update() {
    if (OnUpdate) enabled = OnUpdate();
  }
  // Updates, then runs when enabled; true when it ran.
  bool Execute() {
    Update();
    if (!enabled || !OnExecute) return false;
    OnExecute();
    return true;
  }
};

struct MenuItem {
  Action* action = nullptr;  // none: a separator
  ShortCut shortCut = 0;     // own key; 0 takes the action's
  bool isDefault = false;

  ShortCut Key() const { return shortCut ? shortCut : (action ? action->shortCut : 0); }
};

class PopupMenu {
 public:
  std::vector<MenuItem> items;

  // Updates every item's action, opens the menu at the screen point and returns the chosen
  // item's action; none when the menu closed without a choice. Nothing runs yet, so that a
  // caller can finish with the menu (the foreground it borrowed) before the command runs.
  // With `exclude`, the menu keeps clear of that rectangle (the thing it belongs to).
  Action* Choose(HWND owner, int x, int y, const RECT* exclude = nullptr);
  // Chooses, then runs the choice.
  void Popup(HWND owner, int x, int y);
  // Runs the first enabled default item; true when one ran.
  bool RunDefault();
  // The item's menu text: the caption (with an access key of its own if it has none), a tab
  // and the key text.
  std::wstring ItemText(const MenuItem& item) const;
  // Runs the item whose own or action's key is `key`; true when one matched and ran.
  bool RunShortCut(ShortCut key);

  // True while a menu of this thread is open (inside its own modal loop).
  static bool AnyOpen();
  // Ends the open menu; its loop returns once the messages before have been handled.
  static void CloseOpen();

  // Builds the platform menu (exposed for tests).
  UniqueMenu Build() const;
};

// The key of a key-down message with the modifier state at this moment.
ShortCut ShortCutFromKey(WPARAM vk);

}  // namespace pinslate
