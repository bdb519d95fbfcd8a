// The note window built in this process and checked by what Windows reports about it: places
// before and after a resize, styles, fonts, colours, stacking, texts, tooltips, menus, and the
// enabled states of the edit actions.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "core/note_encoding.h"
#include "disk_states.h"
#include "win/module_path.h"
#include "app/note_window.h"
#include "placement/placement_memory.h"
#include "ui/application.h"
#include "ui/design.h"
#include "win/text.h"

namespace pinslate {
namespace {
using namespace contract;
using WindowOwner = UniqueHandle<HWND, NullInvalid<HWND, ::DestroyWindow>>;

// A rectangle in its parent's client coordinates.
struct Place {
  int left, top, width, height;
  bool operator==(const Place&) const = default;
};
// Lets a failed comparison print a place as "257,239 491x339" instead of raw bytes.
std::ostream& operator<<(std::ostream& os, const Place& p) {
  return os << p.left << ',' << p.top << ' ' << p.width << 'x' << p.height;
}

// GetWindowRect answers in screen coordinates; mapping both corners (2 points) brings them into
// the parent's client area. For child windows only: GetParent of a popup gives its owner or null,
// so top-level windows are measured with ScreenPlaceOf.
Place PlaceOf(HWND h) {
  RECT r;
  ::GetWindowRect(h, &r);
  ::MapWindowPoints(HWND_DESKTOP, ::GetParent(h), reinterpret_cast<POINT*>(&r), 2);
  return {r.left, r.top, r.right - r.left, r.bottom - r.top};
}

Place ScreenPlaceOf(HWND h) {
  RECT r;
  ::GetWindowRect(h, &r);
  return {r.left, r.top, r.right - r.left, r.bottom - r.top};
}

SIZE ClientSize(HWND h) {
  RECT r;
  ::GetClientRect(h, &r);
  return {r.right, r.bottom};
}

// Empties the queue three times with a short pause after each, so that messages which arrive a
// little later, as a result of the first ones, are handled too. Tests call it after each step
// whose effect may come through the queue, before they measure.
void Pump() {
  MSG msg;
  for (int round = 0; round < 3; ++round) {
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      ::TranslateMessage(&msg);
      ::DispatchMessageW(&msg);
    }
    ::Sleep(5);
  }
}

std::wstring TextOf(HWND h) {
  wchar_t buffer[256] = {};
  ::GetWindowTextW(h, buffer, 256);
  return buffer;
}

int ScreenPixelsPerInch() {
  HDC dc = ::GetDC(nullptr);
  int ppi = ::GetDeviceCaps(dc, LOGPIXELSY);
  ::ReleaseDC(nullptr, dc);
  return ppi;
}

// The extent is that of the font selected into the DC, so the control's own font goes in first.
// The old one is put back before the shared screen DC is released, because a font still selected
// into a DC cannot be deleted by its owner.
SIZE TextExtent(HFONT font, const std::wstring& text) {
  HDC dc = ::GetDC(nullptr);
  HGDIOBJ old = ::SelectObject(dc, font);
  SIZE size{};
  ::GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
  ::SelectObject(dc, old);
  ::ReleaseDC(nullptr, dc);
  return size;
}

// A caption's text as the button shows it: without the access key marker.
std::wstring Shown(std::wstring caption) {
  // Every ampersand goes, which suits captions that use it just to mark the access key:
  // "&Backup'n'Clear" is measured as "Backup'n'Clear". Left in, the marker would count towards the
  // width the caption needs.
  caption.erase(std::remove(caption.begin(), caption.end(), L'&'), caption.end());
  return caption;
}

HFONT FontOf(HWND h) { return reinterpret_cast<HFONT>(::SendMessageW(h, WM_GETFONT, 0, 0)); }

// Strict comparisons, so controls that merely touch do not overlap: one at 0 with width 87 and the
// next at 87 fail the test 87 < 87. The left-hand buttons stand exactly like that.
bool Overlap(const Place& a, const Place& b) {
  return a.left < b.left + b.width && b.left < a.left + a.width && a.top < b.top + b.height && b.top < a.top + a.height;
}

// GetDlgItem searches direct children only. The views and the bar are children of the form, the
// buttons and the label children of the bar, hence the second search there. The result is null
// when neither has the id.
HWND Find(HWND form, int id) {
  HWND h = ::GetDlgItem(form, id);
  return h ? h : ::GetDlgItem(::GetDlgItem(form, kButtonBarId), id);
}

// The order counts: ExpectSoundLayout walks this list from the left edge and expects each button
// to begin where the one before it ends.
constexpr int kLeftGroup[] = {kStampButtonId, kClearButtonId, kBackupButtonId};  // from the left edge
constexpr int kRightGroup[] = {kInfoButtonId, kOkButtonId};                      // up to the right edge
// The order is shared with the lists built from it: index i in `places` or in the result of
// BarPlaces belongs to kOnTheBar[i].
constexpr int kOnTheBar[] = {kVersionLabelId, kStampButtonId, kClearButtonId,
                             kBackupButtonId, kInfoButtonId,  kOkButtonId};

// What a user sees of the layout, whatever the font and the window size: the bar runs along
// the whole bottom, both views fill the rest; on the bar nothing overlaps and everything lies
// inside it; the left buttons start at its left edge and touch each other, the right ones end
// near its right edge in their order; every caption fits its control.
void ExpectSoundLayout(HWND form) {
  // All numbers are taken from the windows as they stand, none from the design, so the same checks
  // serve a scaled or resized window. A missing control ends this function early through ASSERT,
  // and the calling test goes on with the failure recorded.
  const SIZE client = ClientSize(form);
  HWND bar = Find(form, kButtonBarId);
  ASSERT_NE(bar, nullptr);
  const Place b = PlaceOf(bar);
  EXPECT_EQ(b.left, 0);
  EXPECT_EQ(b.width, client.cx);
  EXPECT_EQ(b.top + b.height, client.cy) << "the bar is not at the bottom";
  EXPECT_GT(b.height, 0);
  for (int view : {kNoteEditId, kInfoViewId}) {
    ASSERT_NE(Find(form, view), nullptr) << view;
    // Both views must have the same rectangle, from the top left corner down to the bar's top
    // edge. The hidden one is checked as well, since it has to fit at the moment it is shown.
    EXPECT_EQ(PlaceOf(Find(form, view)), (Place{0, 0, client.cx, b.top})) << "view " << view;
  }

  std::vector<Place> places;
  for (int id : kOnTheBar) {
    HWND h = Find(form, id);
    ASSERT_NE(h, nullptr) << id;
    const Place p = PlaceOf(h);
    EXPECT_TRUE(p.left >= 0 && p.top >= 0 && p.left + p.width <= b.width && p.top + p.height <= b.height)
        << "control " << id << " at " << p << " leaves the bar " << b;
    const SIZE text = TextExtent(FontOf(h), Shown(TextOf(h)));
    EXPECT_GE(p.width, text.cx) << "the caption of " << id << " is cut";
    EXPECT_GE(p.height, text.cy) << "the caption of " << id << " is cut";
    // Compares the new control with those already collected, so each pair is tested once: 15 pairs
    // for the six controls.
    for (size_t i = 0; i < places.size(); ++i) {
      EXPECT_FALSE(Overlap(places[i], p)) << "controls " << kOnTheBar[i] << " and " << id << " overlap";
    }
    places.push_back(p);
  }
  // `x` is where the next button must begin. With widths 87 and 50 the expected starts are 0, 87
  // and 137. After the loop it holds the right end of the group, which the label's check below
  // relies on.
  int x = 0;
  for (int id : kLeftGroup) {
    const Place p = PlaceOf(Find(form, id));
    EXPECT_EQ(p.left, x) << "left-hand button " << id;
    x = p.left + p.width;
  }
  const Place info = PlaceOf(Find(form, kInfoButtonId));
  const Place ok = PlaceOf(Find(form, kOkButtonId));
  EXPECT_LE(info.left + info.width, ok.left) << "Info stands right of OK";
  // The gap to the edge is measured against the button, not in fixed pixels, so it may grow with
  // the scale: an OK button 40 wide may stand up to 10 pixels from the edge.
  EXPECT_LE(b.width - (ok.left + ok.width), ok.width / 4) << "OK stands away from the right edge";
  const Place label = PlaceOf(Find(form, kVersionLabelId));
  EXPECT_GE(label.left, x) << "the label stands among the left-hand buttons";
  EXPECT_LE(label.left + label.width, info.left) << "the label stands among the right-hand buttons";
}

// Places of the bar's controls relative to the bar's right edge (right-hand group) or its left
// edge (the others).
std::vector<Place> BarPlaces(HWND form) {
  const int width = PlaceOf(Find(form, kButtonBarId)).width;
  std::vector<Place> out;
  for (int id : kOnTheBar) {
    Place p = PlaceOf(Find(form, id));
    // Makes the right-hand group independent of the bar's width. With a bar 480 wide and OK at 438
    // the entry is -42; after growing to 580 with OK at 538 it is -42 again, so the lists from
    // before and after a resize can be compared as a whole.
    if (id == kOkButtonId || id == kInfoButtonId) p.left -= width;
    out.push_back(p);
  }
  return out;
}

// A real NoteWindow with no note file and no stored place; shown by the tray's toggle.
class NoteWindowTest : public ::testing::Test {
 protected:
  // Application is one instance for the whole process while this runs once per suite, and several
  // suites share the fixture. The handle check keeps a later suite from initializing it a second
  // time.
  static void SetUpTestSuite() {
    INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_WIN95_CLASSES};
    ::InitCommonControlsEx(&icc);
    auto& app = Application::Instance();
    if (!app.Handle()) app.Initialize();
    app.SetTitle(L"Pinslate");
  }

  // The order matters. The error handler is in place before the window exists, so that boxes
  // raised by its creation are caught, and an old note file is deleted before Create could find
  // it. The registry key's name is known only from the created window, so a stored place is
  // deleted after Create and before a test shows the window.
  void SetUp() override {
    auto& app = Application::Instance();
    app.OnShowError = [this](const std::wstring& message) { errors_.push_back(message); };
    ::DeleteFileW((ExecutableFolder() + L"Pinslate.txt").c_str());
    form_ = std::make_unique<NoteWindow>();
    form_->Create(ExecutableFolder());
    key_ = form_->Placement().KeyName();
    ::RegDeleteTreeW(HKEY_CURRENT_USER, key_.c_str());
    app.mainForm = form_.get();
    Pump();
  }

  // The window is terminated and destroyed while the application still has its handler, so errors
  // on the way out are recorded too. The registry key goes after that, with whatever was stored in
  // it by then; its name was kept in `key_` because the window can no longer be asked. An error
  // box at any point since SetUp fails the test here.
  void TearDown() override {
    auto& app = Application::Instance();
    form_->Terminate();
    form_.reset();
    Pump();
    app.mainForm = nullptr;
    app.OnShowError = nullptr;
    ::RegDeleteTreeW(HKEY_CURRENT_USER, key_.c_str());
    EXPECT_TRUE(errors_.empty()) << "error box: " << ToUtf8(errors_.empty() ? L"" : errors_.front());
  }

  // This is a toggle, so a second call in the same test would ask for the opposite. The tests call
  // it once, while the window is still hidden.
  void ShowWindowOnce() {
    form_->ToggleShown();
    Pump();
  }

  HWND Form() const { return form_->Handle(); }
  HWND Control(int id) const { return Find(Form(), id); }

  std::unique_ptr<NoteWindow> form_;
  std::wstring key_;
  std::vector<std::wstring> errors_;
};

// Showing the window takes the foreground from whatever else runs on the display.
class NoteWindowXInput : public NoteWindowTest {};

// The expected place is in screen pixels and includes the frame. It is the unscaled design, so it
// holds where the window font needs no scaling; the scaled size is checked in the DesignScaling
// test.
TEST_F(NoteWindowXInput, FirstShowStandsAtTheDesignedPlaceWithTheDesignedLayout) {
  EXPECT_FALSE(::IsWindowVisible(Form())) << "hidden until the toggle shows it";
  ShowWindowOnce();
  ASSERT_TRUE(::IsWindowVisible(Form()));
  EXPECT_EQ(ScreenPlaceOf(Form()), (Place{257, 239, 491, 339}));
  ExpectSoundLayout(Form());
  EXPECT_TRUE(::IsWindowVisible(Control(kNoteEditId)));
  EXPECT_FALSE(::IsWindowVisible(Control(kInfoViewId)));
}

TEST_F(NoteWindowXInput, ResizeMovesOnlyTheRightHandButtonsAndGrowsBothViews) {
  ShowWindowOnce();
  struct Move {
    int id;
    Place delta;  // change of left, top, width, height within the parent
  };
  // A control anchored to the right edge moves by the 100 pixels the window grows, one anchored to
  // both sides widens by them. Places are relative to the parent, so the buttons' top stays the
  // same although the bar itself moves down by 100.
  const Move kMoves[] = {
      {kNoteEditId, {0, 0, 100, 100}}, {kInfoViewId, {0, 0, 100, 100}}, {kButtonBarId, {0, 100, 100, 0}},
      {kOkButtonId, {100, 0, 0, 0}},   {kInfoButtonId, {100, 0, 0, 0}}, {kStampButtonId, {0, 0, 0, 0}},
      {kClearButtonId, {0, 0, 0, 0}},  {kBackupButtonId, {0, 0, 0, 0}}, {kVersionLabelId, {0, 0, 0, 0}},
  };
  std::vector<Place> before;
  for (const auto& m : kMoves) before.push_back(PlaceOf(Control(m.id)));

  ::SetWindowPos(Form(), nullptr, 0, 0, 491 + 100, 339 + 100, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  Pump();

  // ASSERT, because the deltas below mean nothing if the window did not take the new size.
  ASSERT_EQ(ScreenPlaceOf(Form()), (Place{257, 239, 591, 439}));
  for (size_t i = 0; i < std::size(kMoves); ++i) {
    const Place& b = before[i];
    const Place& d = kMoves[i].delta;
    EXPECT_EQ(PlaceOf(Control(kMoves[i].id)),
              (Place{b.left + d.left, b.top + d.top, b.width + d.width, b.height + d.height}))
        << "control " << kMoves[i].id;
  }
  ExpectSoundLayout(Form());

  // The information view, hidden during the resize, covers the same area when shown.
  form_->ToggleInfoView();
  Pump();
  EXPECT_EQ(PlaceOf(Control(kInfoViewId)), PlaceOf(Control(kNoteEditId)));
}

// Made as small as the frame allows, the window stops where the bar's controls still lie side by
// side, and grows back as it was.
TEST_F(NoteWindowXInput, SmallestWindowKeepsTheBarWhole) {
  ShowWindowOnce();
  const std::vector<Place> before = BarPlaces(Form());
  ::SetWindowPos(Form(), nullptr, 0, 0, 10, 10, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  Pump();
  const Place smallest = ScreenPlaceOf(Form());
  // The window was asked for 10 by 10 and must refuse to go that far. ExpectSoundLayout shows that
  // it is large enough, the label's right edge meeting Info's left edge that it is no larger,
  // since that gap is the one that closes when the window narrows.
  EXPECT_LT(smallest.width, 491);
  ExpectSoundLayout(Form());
  const Place info = PlaceOf(Control(kInfoButtonId));
  const Place label = PlaceOf(Control(kVersionLabelId));
  EXPECT_EQ(label.left + label.width, info.left) << "no larger than it must be";
  ::SetWindowPos(Form(), nullptr, 0, 0, 491, 339, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  Pump();
  // Growing back must not leave anything pushed aside by the narrow state. The places are compared
  // relative to the bar's edges.
  EXPECT_EQ(BarPlaces(Form()), before);
}

TEST_F(NoteWindowXInput, FrameIsAStayOnTopToolWindowWithoutSystemMenu) {
  ShowWindowOnce();
  wchar_t className[64] = {};
  ::GetClassNameW(Form(), className, 64);
  EXPECT_STREQ(className, L"TForm1");
  EXPECT_EQ(TextOf(Form()), L"Pinslate");
  LONG style = ::GetWindowLongW(Form(), GWL_STYLE);
  LONG exStyle = ::GetWindowLongW(Form(), GWL_EXSTYLE);
  // WS_CAPTION is made of two bits, one of them WS_BORDER. Comparing with the full mask keeps a
  // window that has just a border from passing, which a test for non-zero would not.
  EXPECT_EQ(style & WS_CAPTION, WS_CAPTION);
  EXPECT_TRUE(style & WS_THICKFRAME);
  // One of these bits alone makes the result non-zero and fails the check, so all three must be
  // absent.
  EXPECT_FALSE(style & (WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX));
  EXPECT_TRUE(exStyle & WS_EX_TOOLWINDOW);
  EXPECT_TRUE(exStyle & WS_EX_TOPMOST);
  EXPECT_FALSE(exStyle & WS_EX_APPWINDOW);
  EXPECT_EQ(::GetWindow(Form(), GW_OWNER), Application::Instance().Handle());
}

TEST_F(NoteWindowTest, ControlsHaveTheirDesignedStylesAndCaptions) {
  constexpr LONG kMemo = ES_MULTILINE | WS_HSCROLL | WS_VSCROLL | ES_AUTOHSCROLL | WS_TABSTOP;
  struct Styles {
    int id;
    LONG has, hasNot;
    const wchar_t* caption;  // nullptr: not checked
  };
  // The window stays hidden in this test, so visibility is read from each control's own WS_VISIBLE
  // bit. IsWindowVisible would answer false for all of them because their parent is hidden.
  const Styles kStyles[] = {
      {kNoteEditId, kMemo | ES_WANTRETURN | WS_VISIBLE, ES_READONLY | WS_BORDER, nullptr},
      {kInfoViewId, kMemo | ES_READONLY, WS_VISIBLE | WS_BORDER, nullptr},
      {kButtonBarId, WS_VISIBLE, WS_TABSTOP | WS_BORDER, L""},
      {kVersionLabelId, WS_VISIBLE, WS_TABSTOP, L"Version 1.1"},
      {kOkButtonId, WS_VISIBLE, WS_TABSTOP | WS_DISABLED, L"&OK"},
      {kStampButtonId, WS_VISIBLE, WS_TABSTOP | WS_DISABLED, L"&Timestamp"},
      {kInfoButtonId, WS_VISIBLE, WS_TABSTOP | WS_DISABLED, L"&Info"},
      {kClearButtonId, WS_VISIBLE, WS_TABSTOP | WS_DISABLED, L"&Clear"},
      {kBackupButtonId, WS_VISIBLE, WS_TABSTOP | WS_DISABLED, L"&Backup'n'Clear"},
  };
  for (const auto& s : kStyles) {
    HWND h = Control(s.id);
    ASSERT_NE(h, nullptr) << s.id;
    LONG style = ::GetWindowLongW(h, GWL_STYLE);
    // All bits of `has` must be set, and in the next check not one of `hasNot`.
    EXPECT_EQ(style & s.has, s.has) << "control " << s.id;
    EXPECT_EQ(style & s.hasNot, 0) << "control " << s.id;
    EXPECT_EQ(::GetWindowLongW(h, GWL_EXSTYLE) & WS_EX_CLIENTEDGE, 0) << "control " << s.id;
    if (s.caption) {
      EXPECT_EQ(TextOf(h), s.caption) << "control " << s.id;
    }
  }
}

TEST_F(NoteWindowTest, LongLinesAreNotWrapped) {
  // 2000 wide letters are far more than the view can show in one row. EM_GETLINECOUNT counts
  // wrapped rows as lines, so a view that wraps would answer more than 1.
  std::string line(2000, 'w');
  for (int id : {kNoteEditId, kInfoViewId}) {
    HWND h = Control(id);
    ::SendMessageA(h, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(line.c_str()));
    EXPECT_EQ(::SendMessageA(h, EM_GETLINECOUNT, 0, 0), 1) << "control " << id;
  }
}

// The window's 8-point font everywhere but in the note view, whose font is larger.
TEST_F(NoteWindowTest, FontsFollowTheDesign) {
  struct Font {
    int id;
    int height;  // 0: larger than the window's
  };
  // A negative height asks for the character height without the internal leading. It is -11 at 96
  // pixels per inch; at 120 the product is -13.75, which MulDiv rounds to -14.
  const int formHeight = ::MulDiv(-11, ScreenPixelsPerInch(), 96);
  const Font kFonts[] = {
      {kNoteEditId, 0},
      {kInfoViewId, formHeight},
      {kVersionLabelId, formHeight},
      {kOkButtonId, formHeight},
      {kStampButtonId, formHeight},
      {kInfoButtonId, formHeight},
      {kClearButtonId, formHeight},
      {kBackupButtonId, formHeight},
  };
  for (const auto& f : kFonts) {
    auto font = reinterpret_cast<HFONT>(::SendMessageW(Control(f.id), WM_GETFONT, 0, 0));
    ASSERT_NE(font, nullptr) << "control " << f.id;
    LOGFONTW lf{};
    ASSERT_EQ(::GetObjectW(font, sizeof(lf), &lf), static_cast<int>(sizeof(lf)));
    EXPECT_STREQ(lf.lfFaceName, L"MS Sans Serif") << "control " << f.id;
    if (f.height != 0) {
      EXPECT_EQ(lf.lfHeight, f.height) << "control " << f.id;
    } else {
      // Compared without the sign, since a larger font of this kind has the smaller, more negative
      // number.
      EXPECT_GT(std::abs(lf.lfHeight), std::abs(formHeight)) << "control " << f.id;
    }
    EXPECT_EQ(lf.lfWeight, FW_NORMAL) << "control " << f.id;
    EXPECT_FALSE(lf.lfItalic || lf.lfUnderline || lf.lfStrikeOut) << "control " << f.id;
  }
}

TEST_F(NoteWindowTest, ControlsPaintInTheirDesignedColours) {
  // Each control asks its parent for its colours; the bar passes the label's question on.
  struct Colour {
    int id;
    int askedId;  // 0: the window
    UINT message;
    int colour;
  };
  const Colour kColours[] = {
      {kNoteEditId, 0, WM_CTLCOLOREDIT, COLOR_INFOBK},
      {kInfoViewId, 0, WM_CTLCOLORSTATIC, COLOR_WINDOW},  // a read-only edit asks as a static
      {kVersionLabelId, kButtonBarId, WM_CTLCOLORSTATIC, COLOR_BTNFACE},
  };
  HDC screen = ::GetDC(nullptr);
  HDC dc = ::CreateCompatibleDC(screen);
  // The DC keeps its colours from one question to the next. Setting both to an odd value before
  // each one shows up a handler that answers with a brush but leaves the colours alone.
  for (const auto& c : kColours) {
    ::SetBkColor(dc, RGB(1, 2, 3));
    ::SetTextColor(dc, RGB(1, 2, 3));
    // The label lies on the bar, so its message goes to the bar, which has to hand it to the
    // window and return the answer. Asking the window directly would miss a break in that chain.
    HWND asked = c.askedId ? Control(c.askedId) : Form();
    LRESULT brush =
        ::SendMessageW(asked, c.message, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(Control(c.id)));
    EXPECT_EQ(::GetBkColor(dc), ::GetSysColor(c.colour)) << "control " << c.id;
    EXPECT_EQ(::GetTextColor(dc), ::GetSysColor(COLOR_WINDOWTEXT)) << "control " << c.id;
    // GetSysColorBrush hands out the system's own brush for a colour, so the handles themselves
    // can be compared. A brush the program made in the same colour would fail here.
    EXPECT_EQ(reinterpret_cast<HBRUSH>(brush), ::GetSysColorBrush(c.colour)) << "control " << c.id;
  }
  ::DeleteDC(dc);
  ::ReleaseDC(nullptr, screen);
}

// The hidden labels that name the views for screen readers are left out: they never show.
std::vector<HWND> ChildrenTopFirst(HWND parent) {
  std::vector<HWND> children;
  // GW_CHILD gives the child at the top of the stacking order and GW_HWNDNEXT the one below, so
  // the result runs from top to bottom.
  for (HWND h = ::GetWindow(parent, GW_CHILD); h; h = ::GetWindow(h, GW_HWNDNEXT)) {
    wchar_t cls[16] = L"";
    ::GetClassNameW(h, cls, 16);
    // The class name is compared without regard to case, as Windows treats class names. A visible
    // static control stays in the list, so a label that shows by mistake changes the order the
    // test expects.
    if (!::IsWindowVisible(h) && ::lstrcmpiW(cls, L"Static") == 0) continue;
    children.push_back(h);
  }
  return children;
}

// GW_HWNDPREV is the sibling just above in the stacking order. An edit control has no caption of
// its own, and screen readers take its name from the label that comes right before it, so the
// labels must keep that position.
std::wstring TextBefore(HWND control) {
  wchar_t text[32] = L"";
  ::GetWindowTextW(::GetWindow(control, GW_HWNDPREV), text, 32);
  return text;
}

TEST_F(NoteWindowXInput, InformationViewLiesAboveTheBarAboveTheNoteView) {
  ShowWindowOnce();
  const std::vector<HWND> stacking{Control(kInfoViewId), Control(kButtonBarId), Control(kNoteEditId)};
  EXPECT_EQ(ChildrenTopFirst(Form()), stacking);
  // Shown and hidden again, so the window is back in its first state and the same list must come
  // out.
  form_->ToggleInfoView();
  Pump();
  form_->ToggleInfoView();
  Pump();
  EXPECT_EQ(ChildrenTopFirst(Form()), stacking) << "showing and hiding keeps the order";
  EXPECT_EQ(TextBefore(Control(kNoteEditId)), L"Note") << "the label that names the note for screen readers";
  EXPECT_EQ(TextBefore(Control(kInfoViewId)), L"Information");

  // With both views visible only the information view can be seen.
  ::ShowWindow(Control(kInfoViewId), SW_SHOWNA);
  Pump();
  ASSERT_TRUE(::IsWindowVisible(Control(kNoteEditId)));
  // In client coordinates, well inside the area both views share. Hidden windows are passed over
  // in the search, so the answer is the topmost visible child at that point.
  POINT middle{100, 100};
  EXPECT_EQ(::ChildWindowFromPointEx(Form(), middle, CWP_SKIPINVISIBLE), Control(kInfoViewId));
}

TEST_F(NoteWindowTest, InformationTextHasItsEighteenLines) {
  const char* const kLines[] = {
      nullptr,  // the authorship notice, our own wording
      "",
      "This program is free software; you can redistribute it and/or",
      "modify it under the terms of the GNU General Public License",
      "as published by the Free Software Foundation; either version 2",
      "of the License, or (at your option) any later version.",
      "",
      "This program is distributed in the hope that it will be useful,",
      "but WITHOUT ANY WARRANTY; without even the implied warranty of",
      "MERCHANTABILITY or FITNESS FOR A PARTICULAR PURPOSE.  ",
      "See the GNU General Public License for more details.",
      "",
      "You should have received a copy of the GNU General Public License",
      "along with this program; if not, write to the Free Software",
      "Foundation, Inc., 59 Temple Place - Suite 330, Boston, MA 02111-1307, USA.",
      "",
      "",
      "Press info-button again to close this message !",
  };
  HWND memo2 = Control(kInfoViewId);
  // One byte more than the length, because GetWindowTextA also writes the terminating NUL. The
  // second resize cuts the string to the characters actually copied.
  std::string text(static_cast<size_t>(::GetWindowTextLengthA(memo2)) + 1, '\0');
  text.resize(static_cast<size_t>(::GetWindowTextA(memo2, text.data(), static_cast<int>(text.size()))));

  std::vector<std::string> lines;
  size_t start = 0;
  // Cuts at each CR LF and moves `start` behind it. For "a\r\nb\r\n" that gives the lines a and b
  // and leaves `start` at 6, the text's size; text after the last break would leave it short and
  // fail the check below.
  for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
    lines.push_back(text.substr(start, end - start));
  EXPECT_EQ(start, text.size()) << "every line ends with CR LF";
  ASSERT_EQ(lines.size(), std::size(kLines));
  EXPECT_FALSE(lines[0].empty());
  for (size_t i = 1; i < lines.size(); ++i) {
    EXPECT_EQ(lines[i], kLines[i]) << "line " << i + 1;
    // The splitting looks for the pair, so a lone CR or LF would still be inside a line.
    EXPECT_EQ(lines[i].find_first_of("\r\n"), std::string::npos) << "line " << i + 1;
  }
  // The caret can stand on the empty line after the last break.
  EXPECT_EQ(::SendMessageA(memo2, EM_GETLINECOUNT, 0, 0), 19);
}

TEST_F(NoteWindowTest, TooltipsOnFourButtonsWithTheirDelays) {
  // The tooltips come with the first show; a start into the tray needs none.
  EXPECT_EQ(form_->Tooltips(), nullptr);
  ShowWindowOnce();
  HWND tips = form_->Tooltips();
  ASSERT_NE(tips, nullptr);
  struct Tip {
    int id;
    const wchar_t* text;
  };
  const Tip kTips[] = {
      {kOkButtonId, L"Press this Button to minimize or hit [ESC]"},
      {kStampButtonId, L"Inserts a timestamp"},
      {kClearButtonId, L"Clears the whole Note"},
      {kBackupButtonId, L"Backups the note and then clears the window"},
  };
  // ASSERT, because the loop below enumerates exactly this many tools. Together with the search by
  // button it also rules out a tool nobody expects.
  ASSERT_EQ(::SendMessageW(tips, TTM_GETTOOLCOUNT, 0, 0), static_cast<LRESULT>(std::size(kTips)));
  std::vector<std::pair<HWND, std::wstring>> tools;
  for (UINT i = 0; i < std::size(kTips); ++i) {
    // The enumeration may write a text through lpszText, so it needs a buffer of its own. The
    // structure it fills in, with the tool's window and id, is then used to ask for the text, into
    // a second buffer that starts empty.
    wchar_t buffer[128] = {};
    TOOLINFOW ti{};
    ti.cbSize = sizeof(ti);
    ti.lpszText = buffer;
    ASSERT_TRUE(::SendMessageW(tips, TTM_ENUMTOOLSW, i, reinterpret_cast<LPARAM>(&ti)));
    // With this flag uId is the handle of the tool's window, which is what makes the cast below
    // valid.
    EXPECT_TRUE(ti.uFlags & TTF_IDISHWND);
    wchar_t text[128] = {};
    ti.lpszText = text;
    ::SendMessageW(tips, TTM_GETTEXTW, std::size(text), reinterpret_cast<LPARAM>(&ti));
    tools.emplace_back(reinterpret_cast<HWND>(ti.uId), text);
  }
  // Looked up by button, so the order in which the tools were added does not matter.
  for (const auto& tip : kTips) {
    bool found = false;
    for (const auto& [tool, text] : tools) {
      if (tool != Control(tip.id)) continue;
      found = true;
      EXPECT_EQ(text, tip.text) << "button " << tip.id;
    }
    EXPECT_TRUE(found) << "no tooltip on button " << tip.id;
  }
  for (const auto& tool : tools) EXPECT_NE(tool.first, Control(kInfoButtonId)) << "Info shows no tooltip";

  // Both delays are in milliseconds.
  EXPECT_EQ(::SendMessageW(tips, TTM_GETDELAYTIME, TTDT_INITIAL, 0), 500);
  EXPECT_EQ(::SendMessageW(tips, TTM_GETDELAYTIME, TTDT_AUTOPOP, 0), 2500);
  EXPECT_EQ(static_cast<COLORREF>(::SendMessageW(tips, TTM_GETTIPBKCOLOR, 0, 0)), ::GetSysColor(COLOR_INFOBK));
}

struct MenuLine {
  const wchar_t* text;  // nullptr: a separator
};

// Builds the menu afresh and compares it by position, separators included. A tab in a text divides
// the caption from the key text, which Windows puts in a column of its own. `defaultPosition` is
// the item shown in bold, or -1 for none: GetMenuDefaultItem answers with all bits set then, which
// the cast turns into -1.
void ExpectMenu(const PopupMenu& popup, const std::vector<MenuLine>& expected, int defaultPosition, const char* name) {
  UniqueMenu menu = popup.Build();
  ASSERT_EQ(::GetMenuItemCount(menu.get()), static_cast<int>(expected.size())) << name;
  for (size_t i = 0; i < expected.size(); ++i) {
    wchar_t text[128] = {};
    MENUITEMINFOW mii{};
    mii.cbSize = sizeof(mii);
    mii.fMask = MIIM_FTYPE | MIIM_STRING | MIIM_BITMAP;
    mii.dwTypeData = text;
    // The size of the buffer goes in and the length of the text comes out, so it is set anew for
    // each item.
    mii.cch = std::size(text);
    ASSERT_TRUE(::GetMenuItemInfoW(menu.get(), static_cast<UINT>(i), TRUE, &mii)) << name << " item " << i;
    if (!expected[i].text) {
      EXPECT_TRUE(mii.fType & MFT_SEPARATOR) << name << " item " << i;
      continue;
    }
    EXPECT_FALSE(mii.fType & MFT_SEPARATOR) << name << " item " << i;
    EXPECT_STREQ(text, expected[i].text) << name << " item " << i;
    EXPECT_EQ(mii.hbmpItem, nullptr) << name << " item " << i << " shows no picture";
  }
  EXPECT_EQ(static_cast<int>(::GetMenuDefaultItem(menu.get(), TRUE, 0)), defaultPosition) << name;
}

TEST_F(NoteWindowTest, MenusShowTheirCaptionsAndKeyTexts) {
  // The key texts are those of ShortCutText, appended after a tab. Select All has none, so its
  // text ends with the caption.
  ExpectMenu(form_->NoteMenu(),
             {{L"&Undo\tAlt+R\u00fcck"},
              {nullptr},
              {L"Cu&t\tStrg+X"},
              {L"&Copy\tStrg+C"},
              {L"&Paste\tStrg+V"},
              {nullptr},
              {L"Select &All"}},
             -1, "noteMenu_");
  ExpectMenu(form_->TrayMenu(), {{L"&Restore"}, {nullptr}, {L"E&xit"}}, 0, "trayMenu_");
  ExpectMenu(form_->OkMenu(), {{L"&Minimize\tEsc"}, {L"E&xit\tAlt+F4"}}, -1, "okMenu_");
}

// The note window's design built on a plain window with the window font `fontHeight`.
class Host {
 public:
  // Members are set up in the order they are declared: the design first, since the window takes
  // its place and size from it, then the window, and the controls last. They go in the reverse
  // order, the controls before their window. If the window cannot be made, nothing is built, which
  // is why the test asserts Window() first.
  explicit Host(int fontHeight)
      : design_(WithFont(fontHeight)),
        window_(::CreateWindowExW(WS_EX_TOOLWINDOW, L"STATIC", L"", WS_POPUP | WS_CAPTION | WS_THICKFRAME, design_.left,
                                  design_.top, design_.width, design_.height, nullptr, nullptr,
                                  ::GetModuleHandleW(nullptr), nullptr)) {
    if (window_) controls_.Build(window_.get(), design_);
  }
  HWND Window() const { return window_.get(); }
  DesignedControls& Controls() { return controls_; }
  Place At(int id) const { return PlaceOf(Find(window_.get(), id)); }
  int FontHeight(int id) const {
    LOGFONTW lf{};
    ::GetObjectW(FontOf(Find(window_.get(), id)), sizeof(lf), &lf);
    return std::abs(lf.lfHeight);
  }

 private:
  // Changes one field in a copy of the real design, so everything else the test measures is what
  // the note window uses.
  static FormDesign WithFont(int fontHeight) {
    FormDesign design = NoteWindowDesign();
    design.fontHeight = fontHeight;
    return design;
  }
  FormDesign design_;
  WindowOwner window_;
  DesignedControls controls_;
};

// With a larger window font (-15 against the designed -11) the window keeps its place and grows
// by the scale, so that it shows what it shows at the design's; the layout stays sound before
// and after a resize, and every control on the bar, the bar itself and the note view's font
// grow with it.
TEST(DesignScaling, LargerWindowFontGrowsTheControlsAndTheWindow) {
  // Both hosts are built in the same way and differ in the font height alone, so each difference
  // measured below comes from the scale.
  Host designed(-11);
  Host large(-15);
  ASSERT_TRUE(designed.Window() && large.Window());
  const double scale = large.Controls().Scale();
  ASSERT_GT(scale, designed.Controls().Scale()) << "this font gives no scaling to check";

  EXPECT_EQ(ScreenPlaceOf(designed.Window()), (Place{257, 239, 491, 339}));
  // The position is not scaled, the size is, rounded to whole pixels. With a scale of 1.2 the
  // width 491 gives 589.2, hence 589, and the height 339 gives 406.8, hence 407.
  EXPECT_EQ(ScreenPlaceOf(large.Window()),
            (Place{257, 239, static_cast<int>(std::lround(491 * scale)), static_cast<int>(std::lround(339 * scale))}));
  ExpectSoundLayout(designed.Window());
  ExpectSoundLayout(large.Window());
  EXPECT_GT(large.At(kButtonBarId).height, designed.At(kButtonBarId).height);
  for (int id : kOnTheBar) {
    EXPECT_GT(large.At(id).width, designed.At(id).width) << "control " << id;
    EXPECT_GT(large.At(id).height, designed.At(id).height) << "control " << id;
  }
  EXPECT_GT(large.FontHeight(kNoteEditId), designed.FontHeight(kNoteEditId));

  // Beside each caption stays room for the button's edges.
  for (int id : {kOkButtonId, kStampButtonId, kInfoButtonId, kClearButtonId, kBackupButtonId}) {
    HWND h = Find(large.Window(), id);
    // Four pixels more than the text. ExpectSoundLayout is satisfied with a button exactly as wide
    // as its caption, which would leave no room for the edges.
    EXPECT_GE(PlaceOf(h).width, TextExtent(FontOf(h), Shown(TextOf(h))).cx + 4) << "control " << id;
  }

  const std::vector<Place> before = BarPlaces(large.Window());
  const Place at = ScreenPlaceOf(large.Window());
  ::SetWindowPos(large.Window(), nullptr, 0, 0, at.width + 100, at.height + 100,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  // The host is a plain STATIC window that knows nothing of the design, so the resize alone moves
  // no control. The note window's part is played by this call.
  large.Controls().Layout();
  ExpectSoundLayout(large.Window());
  EXPECT_EQ(BarPlaces(large.Window()), before) << "the right-hand buttons keep their distance to the edge, "
                                                  "the others their place";
}

// Enabled states of the edit actions, from the focus, the selection, the text and the
// clipboard. Focus and clipboard are shared with the display, hence "XInput".
enum class Focus { NoteView, InfoView, Button, Nowhere };

struct ActionCase {
  const char* name;
  Focus focus;
  const char* noteText;  // Memo1's text; Memo2 always holds the information text
  int selStart, selEnd;  // -1: caret at the end, nothing selected
  bool typed;            // a key typed into the focused view before the update
  bool clipboardText;
  bool undo, cut, copy, paste, selectAll;
};
std::ostream& operator<<(std::ostream& os, const ActionCase& c) { return os << c.name; }

// Cut needs a selection in the note view, copy one in either view, and select all needs some text.
// The information view is read-only, so a key typed there changes nothing and undo stays off. In
// the last two rows the note has a selection, yet all five are off because neither view has the
// focus.
const ActionCase kActionCases[] = {
    // name, focus, note, selection, typed, clipboard: undo cut copy paste all
    {"EmptyNote", Focus::NoteView, "", -1, -1, false, false, false, false, false, false, false},
    {"EmptyNoteClipboardText", Focus::NoteView, "", -1, -1, false, true, false, false, false, true, false},
    {"NoteWithoutSelection", Focus::NoteView, "Hello world", -1, -1, false, false, false, false, false, false, true},
    {"NoteWithSelection", Focus::NoteView, "Hello world", 0, 5, false, true, false, true, true, true, true},
    {"NoteAfterTyping", Focus::NoteView, "", -1, -1, true, false, true, false, false, false, true},
    {"InfoViewWithoutSelection", Focus::InfoView, "", 0, 0, false, true, false, false, false, true, true},
    {"InfoViewWithSelection", Focus::InfoView, "", 0, 10, false, false, false, true, true, false, true},
    {"InfoViewAfterTyping", Focus::InfoView, "", 0, 0, true, true, false, false, false, true, true},
    {"FocusOnButton", Focus::Button, "Hello world", 0, 5, false, true, false, false, false, false, false},
    {"FocusNowhere", Focus::Nowhere, "Hello world", 0, 5, false, true, false, false, false, false, false},
};

bool SetClipboardText(HWND owner, const char* text) {
  // Another program may have the clipboard open at this moment, so it is tried up to 50 times with
  // 10 ms between, about half a second in all. The loop ends the same way on success and on giving
  // up; the next line tells the two apart.
  for (int attempt = 0; attempt < 50 && !::OpenClipboard(owner); ++attempt) ::Sleep(10);
  if (::GetOpenClipboardWindow() != owner) return false;
  ::EmptyClipboard();
  bool ok = true;
  // Without a text the clipboard is left empty, which is how a case without clipboard text is set
  // up and how TearDown cleans up.
  if (text) {
    size_t size = strlen(text) + 1;
    // SetClipboardData wants movable memory, and CF_TEXT ends with a NUL, which the size includes.
    // Once the call succeeds the memory belongs to the system and must not be freed here.
    HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE, size);
    memcpy(::GlobalLock(memory), text, size);
    ::GlobalUnlock(memory);
    ok = ::SetClipboardData(CF_TEXT, memory) != nullptr;
  }
  ::CloseClipboard();
  return ok;
}

class EditActionsXInput : public NoteWindowTest, public ::testing::WithParamInterface<ActionCase> {
 protected:
  // The clipboard is emptied first, while the form whose handle opens it still exists.
  void TearDown() override {
    SetClipboardText(Form(), nullptr);
    NoteWindowTest::TearDown();
  }

  // Nowhere gives null. SetFocus then takes the focus away from every window and GetFocus answers
  // null as well, so the test's comparison needs no special case.
  HWND FocusTarget(Focus f) const {
    switch (f) {
      case Focus::NoteView:
        return Control(kNoteEditId);
      case Focus::InfoView:
        return Control(kInfoViewId);
      case Focus::Button:
        return Control(kOkButtonId);
      case Focus::Nowhere:
        break;
    }
    return nullptr;
  }
};

TEST_P(EditActionsXInput, EnabledStatesFollowFocusSelectionTextAndClipboard) {
  const ActionCase& c = GetParam();
  ShowWindowOnce();
  ::SetForegroundWindow(Form());
  form_->NoteEdit().SetText(Utf8ToUtf16(c.noteText), false);
  // Setting up the text must not count as something to undo; from here on a typed key is the one
  // change that can enable it.
  form_->NoteEdit().EmptyUndo();
  if (c.focus == Focus::InfoView) form_->ToggleInfoView();
  Pump();
  ASSERT_TRUE(SetClipboardText(Form(), c.clipboardText ? "clip" : nullptr));

  HWND target = FocusTarget(c.focus);
  ::SetFocus(target);
  Pump();
  // ASSERT, because the states below follow from the focus and would prove nothing if another
  // program had kept it.
  ASSERT_EQ(::GetFocus(), target);
  // With the focus on the button or nowhere the selection still goes into the note, to show that
  // it has no effect without the focus.
  HWND view = c.focus == Focus::InfoView ? Control(kInfoViewId) : Control(kNoteEditId);
  // Typed before the selection is set: the other way round the key would replace the selected
  // text.
  if (c.typed) ::SendMessageA(view, WM_CHAR, 'x', 1);
  ::SendMessageA(view, EM_SETSEL, c.selStart, c.selEnd);

  const auto actions = form_->EditActions();
  // In the order of EditActions(): undo, cut, copy, paste, select all. The loops pair the two
  // lists by index.
  const bool expected[] = {c.undo, c.cut, c.copy, c.paste, c.selectAll};
  for (Action* a : actions) a->Update();
  for (size_t i = 0; i < std::size(actions); ++i) EXPECT_EQ(actions[i]->enabled, expected[i]) << actions[i]->caption;

  // The edit menu shows the same states: Undo, Cut, Copy, Paste, Select All around the separators.
  UniqueMenu menu = form_->NoteMenu().Build();
  // Positions 1 and 5 are the separators. The menu is built after the updates, so that it takes
  // over the new states.
  const UINT positions[] = {0, 2, 3, 4, 6};
  for (size_t i = 0; i < std::size(positions); ++i) {
    bool grayed = (::GetMenuState(menu.get(), positions[i], MF_BYPOSITION) & MF_GRAYED) != 0;
    EXPECT_EQ(!grayed, expected[i]) << "menu item " << positions[i];
  }
}

// Each case's name becomes the end of its test's name, so it must be unique and made of letters
// and digits.
INSTANTIATE_TEST_SUITE_P(Cases, EditActionsXInput, ::testing::ValuesIn(kActionCases),
                         [](const ::testing::TestParamInfo<ActionCase>& info) { return std::string(info.param.name); });

// --- The background save without its timer ---------------------------------------------------

// A note window whose background save's timer the system refuses, as one out of resources does.
class TimerlessNoteWindow : public NoteWindow {
 public:
  int timerRequests = 0;

 protected:
  // False tells the window that it got no timer. The count lets a test see how often one was asked
  // for, and so whether a failed save keeps coming back.
  bool SetBackgroundSaveTimer(unsigned) override {
    ++timerRequests;
    return false;
  }
};

// On a folder of its own: the other window tests run beside it on the program's folder.
class TimerlessTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!Application::Instance().Handle()) Application::Instance().Initialize();
  }
  // The process id keeps test processes that run at the same time in different folders. The window
  // is not created here, because a test may have to put a note file in place before Create.
  void SetUp() override {
    wchar_t temp[MAX_PATH];
    ::GetTempPathW(MAX_PATH, temp);
    folder_ = std::wstring(temp) + L"pinslate-timerless-" + std::to_wstring(::GetCurrentProcessId()) + L"\\";
    ::CreateDirectoryW(folder_.c_str(), nullptr);
    note_ = folder_ + L"Pinslate.txt";
    Application::Instance().OnShowError = [this](const std::wstring& message) { errors_.push_back(message); };
  }
  // Terminate is called just for a window that was created. The read-only attribute one test sets
  // has to go before the file can be deleted, and the file before the folder, as RemoveDirectory
  // takes an empty one.
  void TearDown() override {
    if (form_.Handle()) form_.Terminate();
    Application::Instance().OnShowError = nullptr;
    ::SetFileAttributesW(note_.c_str(), FILE_ATTRIBUTE_NORMAL);
    ::DeleteFileW(note_.c_str());
    ::RemoveDirectoryW(folder_.c_str());
  }
  // Sent, not posted: the edit has handled the key when this returns, while messages it posted
  // wait in the queue until PumpSome.
  void Type(char c) { ::SendMessageA(form_.NoteEdit().Handle(), WM_CHAR, c, 1); }
  // A bounded pump: a save that posts itself again at once must not hang the test.
  static void PumpSome() {
    MSG msg;
    for (int i = 0; i < 200 && ::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE); ++i) ::DispatchMessageW(&msg);
  }
  // A missing file reads as "(missing)", so it cannot be taken for an empty one.
  std::string NoteBytes() const { return test::ReadAll(note_).value_or("(missing)"); }

  std::wstring folder_, note_;
  TimerlessNoteWindow form_;
  std::vector<std::wstring> errors_;
};

TEST_F(TimerlessTest, TypedTextIsSavedAtOnce) {
  form_.Create(folder_);
  Type('x');
  EXPECT_EQ(NoteBytes(), "(missing)") << "saved inside the edit, not from the loop";
  PumpSome();
  EXPECT_EQ(NoteBytes(), "x");
  // One request for the one edit; a save that succeeds does not ask for a timer again.
  EXPECT_EQ(form_.timerRequests, 1);
  EXPECT_TRUE(errors_.empty());
}

TEST_F(TimerlessTest, FailedSaveWaitsForTheNextEditInsteadOfRetryingAtOnce) {
  // Written and made read-only before Create, so the window starts with this text and every save
  // to the file fails until the attribute is cleared.
  test::WriteInPlace(note_, "old");
  ::SetFileAttributesW(note_.c_str(), FILE_ATTRIBUTE_READONLY);
  form_.Create(folder_);

  Type('x');
  PumpSome();
  // The edit's request, then the failed save's retry, which is left for later.
  EXPECT_EQ(form_.timerRequests, 2);
  EXPECT_EQ(NoteBytes(), "old");
  EXPECT_TRUE(errors_.empty()) << "a background save shows no box";

  ::SetFileAttributesW(note_.c_str(), FILE_ATTRIBUTE_NORMAL);
  Type('y');
  PumpSome();
  // Both keys are in the file: the x whose save failed stayed in the view and went out with the
  // next edit's save.
  EXPECT_EQ(NoteBytes(), "oldxy");
}

}  // namespace
}  // namespace pinslate
