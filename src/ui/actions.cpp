#include "ui/actions.h"

#include <cwctype>

#include "win/text.h"

namespace pinslate {

namespace {
constexpr UINT kFirstCommand = 1;

// A caption without "&" gets one before its first letter or digit.
std::wstring WithAccessKey(std::wstring caption) {
  // A doubled "&&" stands for a literal ampersand, so the scan steps over the pair: "A && B" has
  // no access key yet and leaves the second loop as "&A && B".
  for (size_t i = 0; i < caption.size(); ++i) {
    if (caption[i] == L'&' && i + 1 < caption.size() && caption[i + 1] != L'&') return caption;
    if (caption[i] == L'&') ++i;
  }
  for (size_t i = 0; i < caption.size(); ++i) {
    if (std::iswalnum(caption[i])) return caption.insert(i, 1, L'&');
  }
  return caption;
}
}  // namespace

std::wstring PopupMenu::ItemText(const MenuItem& item) const {
  std::wstring text = WithAccessKey(Widen(item.action->caption));
  if (ShortCut key = item.Key()) text += L"\t" + Widen(ShortCutText(key));
  return text;
}

UniqueMenu PopupMenu::Build() const {
  UniqueMenu menu(::CreatePopupMenu());
  UINT id = kFirstCommand;
  for (const auto& item : items) {
    if (!item.action) {
      ::AppendMenuW(menu.get(), MF_SEPARATOR, 0, nullptr);
    } else {
      UINT flags = MF_STRING | (item.action->enabled ? MF_ENABLED : MF_GRAYED);
      ::AppendMenuW(menu.get(), flags, id, ItemText(item).c_str());
      if (item.isDefault) ::SetMenuDefaultItem(menu.get(), id, FALSE);
    }
    // Separators use up an id too, so that an id less kFirstCommand stays the index in `items`:
    // after an item and a separator, the next item has id 3 and index 2.
    ++id;
  }
  return menu;
}

namespace {
int openMenus = 0;
}  // namespace

bool PopupMenu::AnyOpen() { return openMenus > 0; }

void PopupMenu::CloseOpen() { ::EndMenu(); }

Action* PopupMenu::Choose(HWND owner, int x, int y, const RECT* exclude) {
  for (auto& item : items)
    if (item.action) item.action->Update();
  UniqueMenu menu = Build();
  UINT flags = TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RIGHTBUTTON | TPM_RETURNCMD | TPM_NONOTIFY;
  TPMPARAMS params{sizeof(params), {}};
  if (exclude) {
    params.rcExclude = *exclude;
    flags |= TPM_VERTICAL;
  }
  ++openMenus;
  UINT chosen = static_cast<UINT>(::TrackPopupMenuEx(menu.get(), flags, x, y, owner, exclude ? &params : nullptr));
  --openMenus;
  if (chosen >= kFirstCommand && chosen - kFirstCommand < items.size()) return items[chosen - kFirstCommand].action;
  return nullptr;
}

void PopupMenu::Popup(HWND owner, int x, int y) {
  if (Action* a = Choose(owner, x, y)) a->Execute();
}

bool PopupMenu::RunDefault() {
  for (auto& item : items) {
    if (!item.isDefault || !item.action) continue;
    item.action->Update();
    if (item.action->enabled) return item.action->Execute();
  }
  return false;
}

bool PopupMenu::RunShortCut(ShortCut key) {
  for (auto& item : items) {
    if (item.action && item.Key() == key) {
      item.action->Execute();
      return true;
    }
  }
  return false;
}

ShortCut ShortCutFromKey(WPARAM vk) {
  ShortCut key = static_cast<ShortCut>(vk & 0xFF);
  if (::GetKeyState(VK_SHIFT) < 0) key |= kShift;
  if (::GetKeyState(VK_CONTROL) < 0) key |= kCtrl;
  if (::GetKeyState(VK_MENU) < 0) key |= kAlt;
  return key;
}

}  // namespace pinslate
