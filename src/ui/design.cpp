#include "ui/design.h"

#include <cmath>

namespace pinslate {

namespace {
constexpr int kDesignTextHeight = 13;

UniqueFont MakeFont(const char* face, int height) {
  return UniqueFont(::CreateFontW(height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                                  CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                                  Widen(face).c_str()));
}

SIZE TextExtent(HFONT font, std::wstring_view text) {
  ScreenDC dc;
  SelectedObject selected(dc.get(), font);
  SIZE size{};
  ::GetTextExtentPoint32W(dc.get(), text.data(), static_cast<int>(text.size()), &size);
  return size;
}
}  // namespace

Bounds DesignedControls::Scaled(const Bounds& b) const {
  auto s = [&](int v) { return static_cast<int>(std::lround(v * scale_)); };
  return Bounds{s(b.left), s(b.top), s(b.width), s(b.height)};
}

int DesignedControls::RowOf(int id) const {
  if (!design_) return -1;
  for (size_t i = 0; i < handles_.size(); ++i)
    if (design_->controls[i].id == id) return static_cast<int>(i);
  return -1;
}

HWND DesignedControls::Get(int id) const {
  int row = RowOf(id);
  return row < 0 ? nullptr : handles_[static_cast<size_t>(row)];
}

HWND DesignedControls::Create(const ControlDesign& c, HWND parent) {
  Bounds b = Scaled(c.bounds);
  DWORD visible = c.visible ? WS_VISIBLE : 0;
  int id = c.id;
  switch (c.kind) {
    case Kind::Memo: {
      DWORD style = WS_CHILD | visible | WS_CLIPSIBLINGS | WS_HSCROLL | WS_VSCROLL | ES_MULTILINE | ES_AUTOHSCROLL |
                    ES_AUTOVSCROLL | ES_WANTRETURN | WS_TABSTOP | (c.readOnly ? ES_READONLY : 0);
      HWND h = CreateControl(L"EDIT", L"", style, 0, b, parent, id);
      // No limit of our own: the edit field's maximum applies.
      ::SendMessageW(h, EM_SETLIMITTEXT, 0, 0);
      return h;
    }
    case Kind::Panel: {
      auto panel = std::make_unique<Panel>();
      panel->Create(parent, b, id);
      HWND h = panel->Handle();
      panels_.push_back(std::move(panel));
      return h;
    }
    case Kind::Label:
      return ::CreateWindowExW(0, L"STATIC", Widen(c.caption).c_str(), WS_CHILD | visible | SS_LEFT | SS_NOPREFIX,
                               b.left, b.top, b.width, b.height, parent,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), ::GetModuleHandleW(nullptr), nullptr);
    case Kind::Button:
      return ::CreateWindowExW(0, L"BUTTON", Widen(c.caption).c_str(), WS_CHILD | visible | BS_PUSHBUTTON, b.left,
                               b.top, b.width, b.height, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                               ::GetModuleHandleW(nullptr), nullptr);
  }
  return nullptr;
}

void DesignedControls::Build(HWND form, const FormDesign& design) {
  form_ = form;
  design_ = &design;
  // The form's font follows the screen's pixels per inch; the controls then follow the
  // height of "0" in that font.
  const int ppi = ::GetDeviceCaps(ScreenDC().get(), LOGPIXELSY);
  int fontHeight = ppi == 96 ? design.fontHeight : ::MulDiv(design.fontHeight, ppi, 96);
  formFont_ = MakeFont(design.fontFace, fontHeight);
  const int zero = TextExtent(formFont_.get(), L"0").cy;
  scale_ = zero == kDesignTextHeight || zero <= 0 ? 1.0 : static_cast<double>(zero) / kDesignTextHeight;

  for (const auto& c : design.controls) {
    const int parentRow = RowOf(c.parent);
    HWND parent = parentRow < 0 ? form : handles_[static_cast<size_t>(parentRow)];
    HWND h = Create(c, parent);
    handles_.push_back(h);
    bounds_.push_back(Scaled(c.bounds));
    const Bounds parentBounds = parentRow < 0 ? Bounds{0, 0, 0, 0} : bounds_[static_cast<size_t>(parentRow)];
    rightGap_.push_back(parentBounds.width - bounds_.back().left - bounds_.back().width);
    HFONT font = formFont_.get();
    if (c.fontHeight) {
      ownFonts_.push_back(MakeFont(design.fontFace, static_cast<int>(std::lround(c.fontHeight * scale_))));
      font = ownFonts_.back().get();
    }
    ::SendMessageW(h, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    if (c.kind == Kind::Label) SetCaption(c.id, Widen(c.caption));
    // Each control comes above the ones created before it.
    ::SetWindowPos(h, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  }
  Layout();
}

void DesignedControls::SetCaption(int id, const std::wstring& caption) {
  const int row = RowOf(id);
  if (row < 0) return;
  const auto index = static_cast<size_t>(row);
  HWND h = handles_[index];
  ::SetWindowTextW(h, caption.c_str());
  if (design_->controls[index].kind != Kind::Label) return;
  auto font = reinterpret_cast<HFONT>(::SendMessageW(h, WM_GETFONT, 0, 0));
  Bounds& b = bounds_[index];
  b.width = TextExtent(font, caption).cx;
  ::SetWindowPos(h, nullptr, 0, 0, b.width, b.height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void DesignedControls::Layout() {
  if (!form_) return;
  RECT client;
  ::GetClientRect(form_, &client);
  int width = client.right, height = client.bottom;
  int bottomUsed = 0;
  for (size_t i = 0; i < handles_.size(); ++i) {
    const auto& c = design_->controls[i];
    if (c.parent == 0 && c.align == Align::Bottom) {
      bottomUsed += bounds_[i].height;
      ::MoveWindow(handles_[i], 0, height - bottomUsed, width, bounds_[i].height, TRUE);
      bounds_[i] = Bounds{0, height - bottomUsed, width, bounds_[i].height};
    }
  }
  for (size_t i = 0; i < handles_.size(); ++i) {
    const auto& c = design_->controls[i];
    if (c.parent == 0 && c.align == Align::Client) {
      ::MoveWindow(handles_[i], 0, 0, width, height - bottomUsed, TRUE);
      bounds_[i] = Bounds{0, 0, width, height - bottomUsed};
    }
  }
  for (size_t i = 0; i < handles_.size(); ++i) {
    const auto& c = design_->controls[i];
    if (c.parent != 0 && (c.anchors & kAnchorRight) && !(c.anchors & kAnchorLeft)) {
      int parentWidth = bounds_[static_cast<size_t>(RowOf(c.parent))].width;
      bounds_[i].left = parentWidth - rightGap_[i] - bounds_[i].width;
      ::MoveWindow(handles_[i], bounds_[i].left, bounds_[i].top, bounds_[i].width, bounds_[i].height, TRUE);
    }
  }
}

}  // namespace pinslate
