#pragma once
// A form's design as data, and the one builder that makes the controls from it: creation
// order is stacking order, sizes follow the pixels per inch the form is shown at, and the
// layout follows every resize.
#include <string_view>
#include <vector>
#include <memory>

#include "win/handles.h"

#include "core/key_text.h"
#include "ui/controls.h"

namespace pinslate {

enum class Kind { Memo, Panel, Label, Button };
enum class Align { None, Client, Bottom };
enum Anchors : unsigned { kAnchorLeft = 1, kAnchorTop = 2, kAnchorRight = 4 };

struct ControlDesign {
  Kind kind;
  int id;
  int parent = 0;  // the parent's control ID; 0 for the form
  Bounds bounds;   // at 96 pixels per inch
  Align align = Align::None;
  unsigned anchors = kAnchorLeft | kAnchorTop;
  const char* caption = "";  // UTF-8
  const char* hint = nullptr;
  int fontHeight = 0;  // 0: the form's font
  bool visible = true;
  bool readOnly = false;
};

struct FormDesign {
  int left, top, width, height;  // outer rectangle at 96 pixels per inch; the place is never scaled
  const char* fontFace;
  int fontHeight;
  std::vector<ControlDesign> controls;
  const wchar_t* icon = nullptr;  // icon resource of the form, loaded at the size of its scale

  // The row of the control with that ID; null when the design has none.
  const ControlDesign* Find(int id) const;
};

// The key that presses a button with this caption: Alt with its access letter, the letter or
// digit after a single "&" ("&&" shows an "&"); 0 when the caption has none.
ShortCut AccessKey(std::string_view caption);

// The controls of one built design.
class DesignedControls {
 public:
  // Creates the controls of `design` on `form` in table order, at the pixels per inch of the
  // form; at any scale but the design's the form's outer size grows by the same factor.
  void Build(HWND form, const FormDesign& design);
  // Fonts, controls and the form's icons for new pixels per inch; the form keeps its size.
  void Rescale(int dpi);
  // Places the aligned and right-anchored controls for the form's current client size.
  void Layout();
  // The least outer size of the form at which no two controls of the bar overlap; 0 x 0
  // before Build.
  SIZE MinimumOuterSize() const;

  // The control with that ID; null when the design has none.
  HWND Get(int id) const;
  double Scale() const { return scale_; }
  int Dpi() const { return dpi_; }
  // Sets a control's caption; a label's width follows its text.
  void SetCaption(int id, const std::wstring& caption);

 private:
  Bounds Scaled(const Bounds& b) const;
  HWND Create(const ControlDesign& c, HWND parent);
  // The row of the control with that ID, or -1.
  int RowOf(int id) const;
  // Every control's font, place and gap for the current scale.
  void PlaceAtScale();
  // Buttons as wide as their captions need, their neighbours pushed along.
  void FitCaptions();
  int CaptionNeeds(size_t row) const;

  HWND form_ = nullptr;
  const FormDesign* design_ = nullptr;
  std::vector<HWND> handles_;
  std::vector<Bounds> bounds_;  // scaled design bounds
  std::vector<int> rightGap_;   // distance to the parent's right edge, for right anchors
  std::vector<std::unique_ptr<Panel>> panels_;
  std::vector<UniqueFont> ownFonts_;  // one per row; empty for the form's font
  UniqueFont formFont_;
  UniqueIcon smallIcon_, bigIcon_;
  double scale_ = 1.0;
  int dpi_ = 0;
};

}  // namespace pinslate
