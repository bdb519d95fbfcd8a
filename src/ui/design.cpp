#include "ui/design.h"

#include <algorithm>

#include "core/scaling.h"
#include "win/dpi.h"
#include "win/text.h"

namespace pinslate {

namespace {
constexpr int kDesignTextHeight = 13;
// Room beside a caption for the button's edges, at 96 pixels per inch.
constexpr int kCaptionMargin = 6;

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

std::wstring TextOf(HWND h) {
  std::wstring text(static_cast<size_t>(::GetWindowTextLengthW(h)) + 1, L'\0');
  text.resize(static_cast<size_t>(::GetWindowTextW(h, text.data(), static_cast<int>(text.size()))));
  return text;
}

// A button shows its caption without the access key's marker.
std::wstring Shown(std::wstring caption) {
  std::erase(caption, L'&');
  return caption;
}

UniqueIcon LoadSizedIcon(const wchar_t* name, int size) {
  return UniqueIcon(
      static_cast<HICON>(::LoadImageW(::GetModuleHandleW(nullptr), name, IMAGE_ICON, size, size, LR_DEFAULTCOLOR)));
}
}  // namespace

const ControlDesign* FormDesign::Find(int id) const {
  auto it = std::find_if(controls.begin(), controls.end(), [id](const ControlDesign& c) { return c.id == id; });
  return it == controls.end() ? nullptr : &*it;
}

ShortCut AccessKey(std::string_view caption) {
  for (size_t i = 0; i + 1 < caption.size(); ++i) {
    if (caption[i] != '&') continue;
    const char c = caption[i + 1];
    if (c == '&') {
      ++i;
      continue;
    }
    // A virtual key of a letter is its capital.
    if (c >= 'a' && c <= 'z') return static_cast<ShortCut>(kAlt | (c - 'a' + 'A'));
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return static_cast<ShortCut>(kAlt | c);
    return 0;
  }
  return 0;
}

Bounds DesignedControls::Scaled(const Bounds& b) const {
  return Bounds{ScaledLength(b.left, scale_), ScaledLength(b.top, scale_), ScaledLength(b.width, scale_),
                ScaledLength(b.height, scale_)};
}

int DesignedControls::RowOf(int id) const {
  if (!design_) return -1;
  // The bound is the number of controls created so far, not the length of the design. During Build
  // a parent is therefore found only if it is listed before its children; otherwise the result is
  // -1 and the form becomes the parent.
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
  dpi_ = WindowDpi(form);
  for (const auto& c : design.controls) {
    const int parentRow = RowOf(c.parent);
    HWND parent = parentRow < 0 ? form : handles_[static_cast<size_t>(parentRow)];
    HWND h = Create(c, parent);
    handles_.push_back(h);
    // Each control comes above the ones created before it.
    ::SetWindowPos(h, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  }
  PlaceAtScale();
  // The form shows at any scale what it shows at the design's: its outer size grows with the
  // controls. At the design's scale it keeps exactly the designed size.
  if (scale_ != 1.0) {
    ::SetWindowPos(form, nullptr, 0, 0, ScaledLength(design.width, scale_), ScaledLength(design.height, scale_),
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  Layout();
}

void DesignedControls::Rescale(int dpi) {
  if (!form_ || dpi <= 0) return;
  dpi_ = dpi;
  PlaceAtScale();
  Layout();
  ::RedrawWindow(form_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

void DesignedControls::PlaceAtScale() {
  const FormDesign& design = *design_;
  // The form's font follows the pixels per inch; the controls then follow the height of "0" in
  // that font.
  const int fontHeight = dpi_ == kDesignDpi ? design.fontHeight : ::MulDiv(design.fontHeight, dpi_, kDesignDpi);
  UniqueFont formFont = MakeFont(design.fontFace, fontHeight);
  scale_ = TextScale(TextExtent(formFont.get(), L"0").cy, kDesignTextHeight);

  // The controls take the new fonts before the old ones go.
  std::vector<UniqueFont> ownFonts;
  bounds_.clear();
  rightGap_.clear();
  for (size_t i = 0; i < design.controls.size(); ++i) {
    const ControlDesign& c = design.controls[i];
    HFONT font = formFont.get();
    ownFonts.emplace_back();
    if (c.fontHeight) {
      ownFonts.back() = MakeFont(design.fontFace, ScaledLength(c.fontHeight, scale_));
      font = ownFonts.back().get();
    }
    ::SendMessageW(handles_[i], WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    bounds_.push_back(Scaled(c.bounds));
    const int parentRow = RowOf(c.parent);
    const Bounds parentBounds = parentRow < 0 ? Bounds{0, 0, 0, 0} : bounds_[static_cast<size_t>(parentRow)];
    rightGap_.push_back(parentBounds.width - bounds_.back().left - bounds_.back().width);
    // A label is as wide as its text.
    if (c.kind == Kind::Label) bounds_.back().width = TextExtent(font, TextOf(handles_[i])).cx;
  }
  formFont_ = std::move(formFont);
  ownFonts_ = std::move(ownFonts);
  if (scale_ != 1.0) FitCaptions();
  for (size_t i = 0; i < handles_.size(); ++i) {
    if (design.controls[i].parent == 0) continue;
    const Bounds& b = bounds_[i];
    ::MoveWindow(handles_[i], b.left, b.top, b.width, b.height, TRUE);
  }

  if (design.icon) {
    smallIcon_ = LoadSizedIcon(design.icon, SystemMetricForDpi(SM_CXSMICON, dpi_));
    bigIcon_ = LoadSizedIcon(design.icon, SystemMetricForDpi(SM_CXICON, dpi_));
    ::SendMessageW(form_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(smallIcon_.get()));
    ::SendMessageW(form_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(bigIcon_.get()));
  }
}

int DesignedControls::CaptionNeeds(size_t row) const {
  HWND h = handles_[row];
  auto font = reinterpret_cast<HFONT>(::SendMessageW(h, WM_GETFONT, 0, 0));
  switch (design_->controls[row].kind) {
    case Kind::Button:
      return TextExtent(font, Shown(TextOf(h))).cx + ScaledLength(kCaptionMargin, scale_);
    case Kind::Label:
      return TextExtent(font, TextOf(h)).cx;
    default:
      return 0;
  }
}

void DesignedControls::FitCaptions() {
  // Fonts do not grow in proportion: at another scale a caption can be wider than its button.
  // Each row of a parent flows from the edge its controls are anchored to.
  for (size_t parent = 0; parent < handles_.size(); ++parent) {
    const int parentId = design_->controls[parent].id;
    for (bool fromRight : {false, true}) {
      std::vector<size_t> rows;
      std::vector<RowItem> items;
      for (size_t i = 0; i < handles_.size(); ++i) {
        const ControlDesign& c = design_->controls[i];
        const bool right = (c.anchors & kAnchorRight) && !(c.anchors & kAnchorLeft);
        if (c.parent != parentId || right != fromRight) continue;
        rows.push_back(i);
        items.push_back({fromRight ? rightGap_[i] : bounds_[i].left, bounds_[i].width, CaptionNeeds(i)});
      }
      const std::vector<RowPlace> places = FlowFromEdge(items);
      for (size_t k = 0; k < rows.size(); ++k) {
        const size_t i = rows[k];
        bounds_[i].width = places[k].width;
        if (fromRight) {
          rightGap_[i] = places[k].offset;
          bounds_[i].left = bounds_[parent].width - rightGap_[i] - bounds_[i].width;
        } else {
          bounds_[i].left = places[k].offset;
        }
      }
    }
  }
}

SIZE DesignedControls::MinimumOuterSize() const {
  if (!form_) return {0, 0};
  int width = 0, height = 0;
  for (size_t bar = 0; bar < handles_.size(); ++bar) {
    const ControlDesign& b = design_->controls[bar];
    if (b.parent != 0 || b.align != Align::Bottom) continue;
    height += bounds_[bar].height;
    int leftReach = 0, rightReach = 0;
    for (size_t i = 0; i < handles_.size(); ++i) {
      const ControlDesign& c = design_->controls[i];
      if (c.parent != b.id) continue;
      if ((c.anchors & kAnchorRight) && !(c.anchors & kAnchorLeft)) {
        rightReach = std::max(rightReach, rightGap_[i] + bounds_[i].width);
      } else {
        leftReach = std::max(leftReach, bounds_[i].left + bounds_[i].width);
      }
    }
    width = std::max(width, leftReach + rightReach);
  }
  return OuterSizeForClient(form_, {width, height}, dpi_);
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
  // The width follows the text while the height stays as designed. The label is not moved here; a
  // right-anchored one finds its new left edge at the next Layout.
  b.width = TextExtent(font, caption).cx;
  ::SetWindowPos(h, nullptr, 0, 0, b.width, b.height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void DesignedControls::Layout() {
  if (!form_) return;
  RECT client;
  ::GetClientRect(form_, &client);
  int width = client.right, height = client.bottom;
  // The passes depend on their order: bottom strips first, then the client-aligned controls in the
  // height that is left, then right-anchored children, which need the parent widths that the first
  // two passes put in `bounds_`.
  int bottomUsed = 0;
  for (size_t i = 0; i < handles_.size(); ++i) {
    const auto& c = design_->controls[i];
    if (c.parent == 0 && c.align == Align::Bottom) {
      // Strips stack upwards in design order: in a client height of 400, strips of 30 and 20 get
      // their tops at 370 and 350.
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
    // Children that are also anchored left, or not anchored right, keep the place and size they
    // have.
    if (c.parent != 0 && (c.anchors & kAnchorRight) && !(c.anchors & kAnchorLeft)) {
      int parentWidth = bounds_[static_cast<size_t>(RowOf(c.parent))].width;
      // With a gap of 20 and a width of 80, a parent widened from 300 to 500 moves the control
      // from 200 to 400.
      bounds_[i].left = parentWidth - rightGap_[i] - bounds_[i].width;
      ::MoveWindow(handles_[i], bounds_[i].left, bounds_[i].top, bounds_[i].width, bounds_[i].height, TRUE);
    }
  }
}

}  // namespace pinslate
