#pragma once
// The controls of a form: multi-line Unicode edit fields, buttons, a panel with a lowered
// bevel, a label.
#include <functional>
#include <string>
#include <string_view>

#include "ui/window.h"
#include "win/handles.h"

namespace pinslate {

struct Bounds {
  int left, top, width, height;
};

// Creates a system control with the wide API, so that an edit field holds every character.
HWND CreateControl(const wchar_t* className, const wchar_t* text, DWORD style, DWORD exStyle, const Bounds& b,
                   HWND parent, int id);

class Memo : public Window {
 public:
  // Raised on every change of the text, once.
  std::function<void()> OnChange;
  // Raised for the context menu at a screen point (x, y = -1 from the keyboard).
  std::function<void(int x, int y)> OnContextMenu;

  void Attach(HWND hwnd) { Subclass(hwnd); }

  std::u16string Text() const;
  // Hands the text to `use` where the edit field keeps it, without a copy (a 10 MB note would
  // be 20 MB to copy on every save). `use` must not send the edit field any message.
  template <typename F>
  auto WithText(F&& use) const {
    const auto length = static_cast<std::size_t>(TextLength());
    auto buffer = reinterpret_cast<HLOCAL>(::SendMessageW(Handle(), EM_GETHANDLE, 0, 0));
    const auto* text = buffer ? static_cast<const char16_t*>(::LocalLock(buffer)) : nullptr;
    if (!text) {
      const std::u16string copy = Text();
      return use(std::u16string_view(copy));
    }
    const ScopeExit unlock([buffer] { ::LocalUnlock(buffer); });
    return use(std::u16string_view(text, length));
  }
  // False when the edit field refuses the text (its capacity is exceeded).
  bool SetText(const std::u16string& text, bool raiseChange = true);
  void Clear();
  bool HasSelection() const;
  void Select(int start, int end);
  int TextLength() const;
  // Replaces the selection with text that cannot be undone; the caret ends after it.
  void ReplaceSelectionNoUndo(const std::u16string& text);
  bool CanUndo() const;
  void Undo();
  void EmptyUndo();
  void Cut();
  void Copy();
  void Paste();
  void SelectAll();
  bool Visible() const;
  void SetVisible(bool visible);

  // EN_CHANGE from the edit field, forwarded by the parent.
  void ChangedByUser();

 protected:
  LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp) override;

 private:
  int quiet_ = 0;
};

// The button bar: a panel with a lowered one-pixel bevel that passes notifications on.
class Panel : public Window {
 public:
  void Create(HWND parent, const Bounds& b, int id);

 protected:
  LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp) override;
};

}  // namespace pinslate
