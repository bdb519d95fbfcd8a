#include "ui/controls.h"
#include "win/contract.h"

namespace pinslate {

HWND CreateAnsiControl(const char* className, const char* text, DWORD style, DWORD exStyle, const Bounds& b,
                       HWND parent, int id) {
  HWND h = ::CreateWindowExA(exStyle, className, text, style, b.left, b.top, b.width, b.height, parent,
                             reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), ::GetModuleHandleW(nullptr), nullptr);
  if (!h) throw Error(L"CreateWindowEx failed for a control");
  return h;
}

std::string Memo::Text() const {
  int n = ::GetWindowTextLengthA(Handle());
  std::string text(static_cast<size_t>(n) + 1, '\0');
  int got = static_cast<int>(::SendMessageA(Handle(), WM_GETTEXT, static_cast<WPARAM>(n + 1),
                                            reinterpret_cast<LPARAM>(text.data())));
  text.resize(static_cast<size_t>(got < 0 ? 0 : got));
  return text;
}

bool Memo::SetText(const std::string& text, bool raiseChange) {
  ++quiet_;
  LRESULT ok = ::SendMessageA(Handle(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
  --quiet_;
  if (!ok) return false;
  if (raiseChange && OnChange) OnChange();
  return true;
}

void Memo::Clear() {
  SetText(std::string(), false);
  EmptyUndo();
  if (OnChange) OnChange();
}

int Memo::TextLength() const { return ::GetWindowTextLengthA(Handle()); }

bool Memo::HasSelection() const {
  DWORD start = 0, end = 0;
  ::SendMessageA(Handle(), EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  return end > start;
}

void Memo::Select(int start, int end) { ::SendMessageA(Handle(), EM_SETSEL, start, end); }

void Memo::ReplaceSelectionNoUndo(const std::string& text) {
  ++quiet_;
  ::SendMessageA(Handle(), EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text.c_str()));
  // The replacement is not undoable: nothing of it may come back with Undo.
  EmptyUndo();
  --quiet_;
  if (OnChange) OnChange();
}

bool Memo::CanUndo() const { return ::SendMessageA(Handle(), EM_CANUNDO, 0, 0) != 0; }
void Memo::Undo() { ::SendMessageA(Handle(), EM_UNDO, 0, 0); }
void Memo::EmptyUndo() { ::SendMessageA(Handle(), EM_EMPTYUNDOBUFFER, 0, 0); }
void Memo::Cut() { ::SendMessageA(Handle(), WM_CUT, 0, 0); }
void Memo::Copy() { ::SendMessageA(Handle(), WM_COPY, 0, 0); }
void Memo::Paste() { ::SendMessageA(Handle(), WM_PASTE, 0, 0); }
void Memo::SelectAll() { Select(0, -1); }
bool Memo::Visible() const { return (::GetWindowLongW(Handle(), GWL_STYLE) & WS_VISIBLE) != 0; }
void Memo::SetVisible(bool visible) { ::ShowWindow(Handle(), visible ? SW_SHOWNA : SW_HIDE); }

void Memo::ChangedByUser() {
  if (quiet_ == 0 && OnChange) OnChange();
}

LRESULT Memo::HandleMessage(UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_CONTEXTMENU && OnContextMenu) {
    OnContextMenu(static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp)));
    return 0;
  }
  return Default(msg, wp, lp);
}

void Panel::Create(HWND parent, const Bounds& b, int id) {
  CreateOwnClass(contract::kButtonBarClass, L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, b.left, b.top, b.width, b.height, parent,
                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)));
}

LRESULT Panel::HandleMessage(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_PAINT: {
      PaintScope paint(Handle());
      RECT r;
      ::GetClientRect(Handle(), &r);
      ::DrawEdge(paint.get(), &r, BDR_SUNKENINNER, BF_RECT);
      return 0;
    }
    case WM_COMMAND:
    case WM_NOTIFY:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
    // Passed on unchanged: the default procedure would put the bar's own handle in place of the
    // button the user right-clicked, and the window could not tell which menu to open.
    case WM_CONTEXTMENU:
      return ::SendMessageW(::GetParent(Handle()), msg, wp, lp);
    default:
      return Default(msg, wp, lp);
  }
}

}  // namespace pinslate
