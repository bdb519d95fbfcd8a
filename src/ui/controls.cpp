#include "ui/controls.h"
#include "win/contract.h"
#include "win/error.h"
#include "win/handles.h"
#include "win/text.h"

namespace pinslate {

HWND CreateControl(const wchar_t* className, const wchar_t* text, DWORD style, DWORD exStyle, const Bounds& b,
                   HWND parent, int id) {
  HWND h = ::CreateWindowExW(exStyle, className, text, style, b.left, b.top, b.width, b.height, parent,
                             reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), ::GetModuleHandleW(nullptr), nullptr);
  if (!h) ThrowError(ErrorKind::Window, "CreateWindowEx failed for a control");
  return h;
}

std::u16string Memo::Text() const {
  int n = ::GetWindowTextLengthW(Handle());
  std::u16string text(static_cast<size_t>(n), u'\0');
  // The buffer holds the text and its terminating NUL.
  int got = static_cast<int>(
      ::SendMessageW(Handle(), WM_GETTEXT, static_cast<WPARAM>(n + 1), reinterpret_cast<LPARAM>(text.data())));
  text.resize(static_cast<size_t>(got < 0 ? 0 : got));
  return text;
}

bool Memo::SetText(const std::u16string& text, bool raiseChange) {
  // While the count is above zero ChangedByUser stays silent, so the change is reported at most
  // once, below, and only if the field took the text.
  ++quiet_;
  LRESULT ok = ::SendMessageW(Handle(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(AsWide(text)));
  --quiet_;
  if (!ok) return false;
  if (raiseChange && OnChange) OnChange();
  return true;
}

void Memo::Clear() {
  SetText(std::u16string(), false);
  // Emptied before OnChange is raised, so that a handler asking CanUndo sees the final state.
  EmptyUndo();
  if (OnChange) OnChange();
}

int Memo::TextLength() const { return ::GetWindowTextLengthW(Handle()); }

bool Memo::HasSelection() const {
  // The positions come through pointers because the message's return value has only 16 bits for
  // each, too few for a long text.
  DWORD start = 0, end = 0;
  ::SendMessageW(Handle(), EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  return end > start;
}

void Memo::Select(int start, int end) { ::SendMessageW(Handle(), EM_SETSEL, start, end); }

void Memo::ReplaceSelectionNoUndo(const std::u16string& text) {
  ++quiet_;
  ::SendMessageW(Handle(), EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(AsWide(text)));
  // The replacement is not undoable: nothing of it may come back with Undo.
  EmptyUndo();
  --quiet_;
  if (OnChange) OnChange();
}

bool Memo::CanUndo() const { return ::SendMessageW(Handle(), EM_CANUNDO, 0, 0) != 0; }
// Undo, Cut and Paste leave `quiet_` alone, so their changes count as the user's in ChangedByUser.
void Memo::Undo() { ::SendMessageW(Handle(), EM_UNDO, 0, 0); }
void Memo::EmptyUndo() { ::SendMessageW(Handle(), EM_EMPTYUNDOBUFFER, 0, 0); }
void Memo::Cut() { ::SendMessageW(Handle(), WM_CUT, 0, 0); }
void Memo::Copy() { ::SendMessageW(Handle(), WM_COPY, 0, 0); }
void Memo::Paste() { ::SendMessageW(Handle(), WM_PASTE, 0, 0); }
void Memo::SelectAll() { Select(0, -1); }
// Reads the field's own style bit; IsWindowVisible would also say no while a parent is hidden.
bool Memo::Visible() const { return (::GetWindowLongW(Handle(), GWL_STYLE) & WS_VISIBLE) != 0; }
void Memo::SetVisible(bool visible) { ::ShowWindow(Handle(), visible ? SW_SHOWNA : SW_HIDE); }

void Memo::ChangedByUser() {
  if (quiet_ == 0 && OnChange) OnChange();
}

LRESULT Memo::HandleMessage(UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_CONTEXTMENU && OnContextMenu) {
    // The coordinates are signed: left of the primary monitor a low word of 0xFF38 means -200, not
    // 65336, and the keyboard's -1 survives too.
    OnContextMenu(static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp)));
    return 0;
  }
  return Default(msg, wp, lp);
}

void Panel::Create(HWND parent, const Bounds& b, int id) {
  // A resize repaints the whole bar, so the bevel is never left where the edge was; the bar's
  // background never paints over the buttons it holds.
  CreateOwnClass(contract::kButtonBarClass, L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0, b.left,
                 b.top, b.width, b.height, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                 CS_HREDRAW | CS_VREDRAW);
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
      // The parent's answer goes back as well, since for the WM_CTLCOLOR messages it is the brush
      // to paint with.
      return ::SendMessageW(::GetParent(Handle()), msg, wp, lp);
    default:
      return Default(msg, wp, lp);
  }
}

}  // namespace pinslate
