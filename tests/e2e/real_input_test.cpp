// What a user's real mouse and keyboard reach, through SendInput: the tray menu's commands, a
// right click on OK, both ways of Alt+F4, the buttons' access keys, the edit keys in the note,
// the error box over the program, and a stored place whose caption lies off the screen. Every
// case looks at what the user sees: the windows shown, the active window, the focus, where the
// next keys go, the note on disk.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e_util.h"

namespace pinslate::e2e {
namespace {

// The other program the user works in: a top-level edit window of this test, in front when a
// case begins.
class Desk {
 public:
  Desk()
      : w_(CreateWindowExW(0, L"EDIT", L"Desk", WS_OVERLAPPEDWINDOW | WS_VISIBLE | ES_MULTILINE, 560, 60, 420, 300,
                           nullptr, nullptr, GetModuleHandleW(nullptr), nullptr)) {
    EXPECT_NE(w_, nullptr);
  }
  ~Desk() { DestroyWindow(w_); }
  Desk(const Desk&) = delete;
  Desk& operator=(const Desk&) = delete;

  HWND Handle() const { return w_; }
  void ToFront() const {
    SetForegroundWindow(w_);
    ASSERT_TRUE(WaitUntil([&] { return Foreground() == w_; }, 2s)) << "the desk did not come to the front";
  }

 private:
  HWND w_;
};

// Where a user's next keys go: the note window is active, the note has the focus, and text
// typed now lands there. Nothing is forced to the front on the way.
void ExpectKeysGoToTheNote(const Program& p) {
  EXPECT_TRUE(WaitUntil([&] { return Foreground() == p.Main(); }, 2s))
      << "foreground: " << Narrow(ClassOf(Foreground())) << ", not the note window";
  EXPECT_EQ(FocusOf(p.Main()), p.Control(ctl::NoteEdit)) << "focus on " << Narrow(ClassOf(FocusOf(p.Main())));
  const std::string before = p.MemoText();
  Type(L"zq");
  EXPECT_TRUE(WaitUntil([&] { return p.MemoText() == before + "zq"; }, 2s)) << "typed keys missed the note";
}

// The program hid its window or ended: the foreground went on to a visible window of another
// program (which one is the system's choice: under Wine a click on the icon activates Wine's
// tray window, as one on Windows activates the taskbar), not to a hidden window of the program
// that would swallow the next keys.
void ExpectForegroundPassedOn(const Program& p) {
  HWND front = nullptr;
  EXPECT_TRUE(WaitUntil(
      [&] {
        front = Foreground();
        DWORD pid = 0;
        GetWindowThreadProcessId(front, &pid);
        return front && IsWindowVisible(front) && pid != p.Pid();
      },
      2s))
      << "foreground: " << Narrow(ClassOf(front)) << (IsWindowVisible(front) ? "" : " (hidden)");
  if (!p.Running()) return;
  const std::string before = p.MemoText();
  Type(L"zq");
  Sleep(150);
  EXPECT_EQ(p.MemoText(), before) << "typed keys reached the hidden note";
}

// Shows the window through a real click on its icon.
void ShowByRealClick(Program& p, HWND icon) {
  ClickAt(CentreOf(icon));
  ASSERT_TRUE(WaitUntil([&] { return Shown(p); }, 3s)) << "a click on the icon did not show the window";
  Sleep(600);  // the next click on the icon must not make a double click
}

HWND WaitMenu(const Program& p) {
  HWND menu = p.WaitPopupMenu();
  EXPECT_NE(menu, nullptr) << "no menu opened";
  return menu;
}

// A point on the menu's first or last item: a few pixels inside its top or bottom edge.
POINT FirstItem(HWND menu) {
  const RECT r = RectOf(menu);
  return {(r.left + r.right) / 2, r.top + 8};
}
POINT LastItem(HWND menu) {
  const RECT r = RectOf(menu);
  return {(r.left + r.right) / 2, r.bottom - 8};
}

// ---------------------------------------------------------------- the tray menu

struct TrayMenuCase {
  const char* name;
  bool startShown;
  bool exit;      // "E&xit", else "&Restore"
  bool endShown;  // when the program still runs
};

void PrintTo(const TrayMenuCase& c, std::ostream* os) { *os << c.name; }

class TrayMenuXInput : public ::testing::TestWithParam<TrayMenuCase> {};

// A right click on the icon in Wine's notification area, then a click on the item. What the
// command brings up is active with the focus in the note; what it hides or ends hands the
// foreground on, so the user's next keys reach the program they go back to.
TEST_P(TrayMenuXInput, ForegroundAfterTheCommand) {
  const TrayMenuCase& c = GetParam();
  Sandbox box;
  box.WriteNote("old");
  Desk desk;
  Program p = Program::Start(box);
  HWND icon = TrayIconOf(p);
  ASSERT_NE(icon, nullptr);
  desk.ToFront();
  if (c.startShown) {
    ASSERT_NO_FATAL_FAILURE(ShowByRealClick(p, icon));
    TypeIntoNote(p, "+new");
  }

  ClickAt(CentreOf(icon), MouseButton::Right);
  HWND menu = WaitMenu(p);
  ASSERT_NE(menu, nullptr);
  ClickAt(c.exit ? LastItem(menu) : FirstItem(menu));
  ASSERT_TRUE(WaitUntil([&] { return !IsWindowVisible(menu); }, 2s)) << "the menu stayed open";

  const std::string saved = c.startShown ? "old+new" : "old";
  if (c.exit) {
    EXPECT_EQ(p.WaitExit(), 0u);
    EXPECT_EQ(box.Note(), std::optional<std::string>(saved));
  } else {
    ASSERT_TRUE(WaitUntil([&] { return Shown(p) == c.endShown; }, 3s)) << "shown: " << Shown(p);
    p.ExpectNoErrorBox(0ms);
    if (!c.endShown) {
      EXPECT_EQ(box.Note(), std::optional<std::string>(saved));
    }
  }
  if (c.endShown) {
    ExpectKeysGoToTheNote(p);
  } else {
    ExpectForegroundPassedOn(p);
  }
}

INSTANTIATE_TEST_SUITE_P(RealInput, TrayMenuXInput,
                         ::testing::Values(TrayMenuCase{"HiddenRestore", false, false, true},
                                           TrayMenuCase{"ShownRestore", true, false, false},
                                           TrayMenuCase{"HiddenExit", false, true, false},
                                           TrayMenuCase{"ShownExit", true, true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- the OK button's menu

struct OkMenuCase {
  const char* name;
  bool exit;  // "E&xit", else "Minimize"
};

void PrintTo(const OkMenuCase& c, std::ostream* os) { *os << c.name; }

class OkMenuXInput : public ::testing::TestWithParam<OkMenuCase> {};

// A real right click on OK opens its menu at the pointer, over the button bar the system passes
// the click through; its items hide the window or end the program, saving first.
TEST_P(OkMenuXInput, RightClickOpensItAtThePointer) {
  const OkMenuCase& c = GetParam();
  Sandbox box;
  Desk desk;
  Program p = Program::Start(box);
  HWND icon = TrayIconOf(p);
  ASSERT_NE(icon, nullptr);
  desk.ToFront();
  ASSERT_NO_FATAL_FAILURE(ShowByRealClick(p, icon));
  TypeIntoNote(p, "typed");

  const POINT at = CentreOf(p.Control(ctl::Ok));
  ClickAt(at, MouseButton::Right);
  HWND menu = WaitMenu(p);
  ASSERT_NE(menu, nullptr) << "a right click on OK opened no menu";
  const RECT m = RectOf(menu);
  EXPECT_EQ(std::make_pair(m.left, m.top), std::make_pair(at.x, at.y)) << "opens at the pointer";
  EXPECT_TRUE(Shown(p)) << "opening the menu ran a command";
  ClickAt(c.exit ? LastItem(menu) : FirstItem(menu));

  if (c.exit) {
    EXPECT_EQ(p.WaitExit(), 0u);
  } else {
    ASSERT_TRUE(WaitUntil([&] { return !Shown(p); }, 3s)) << "Minimize did not hide the window";
    p.ExpectNoErrorBox(0ms);
  }
  EXPECT_EQ(box.Note(), std::optional<std::string>("typed"));
  ExpectForegroundPassedOn(p);
}

INSTANTIATE_TEST_SUITE_P(RealInput, OkMenuXInput,
                         ::testing::Values(OkMenuCase{"Minimize", false}, OkMenuCase{"Exit", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- Alt+F4

struct AltF4Case {
  const char* name;
  bool okFocused;          // the left button pressed on OK and released outside it
  const wchar_t* visible;  // "Visible" of the stored place: "1" for Exit, "0" for a close request
};

void PrintTo(const AltF4Case& c, std::ostream* os) { *os << c.name; }

class AltF4XInput : public ::testing::TestWithParam<AltF4Case> {};

// With OK focused, Alt+F4 is the OK menu's Exit (the place is stored as the window is destroyed);
// anywhere else it is the platform's close request (the place is stored by the close query).
// Either way the note is saved and the program ends.
TEST_P(AltF4XInput, SavesAndEndsByItsPath) {
  const AltF4Case& c = GetParam();
  Sandbox box;
  Program p = Program::Start(box);
  HWND icon = TrayIconOf(p);
  ASSERT_NE(icon, nullptr);
  ASSERT_NO_FATAL_FAILURE(ShowByRealClick(p, icon));
  TypeIntoNote(p, "last words");
  HWND ok = p.Control(ctl::Ok);
  if (c.okFocused) {
    const RECT r = RectOf(ok);
    DragMouse(CentreOf(ok), {r.left - 30, r.top - 30});
    ASSERT_TRUE(Shown(p)) << "the press on OK clicked it";
    ASSERT_TRUE(WaitUntil([&] { return FocusOf(p.Main()) == ok; }, 2s)) << "OK did not take the focus";
  } else {
    ASSERT_EQ(FocusOf(p.Main()), p.Control(ctl::NoteEdit));
  }
  ASSERT_EQ(Foreground(), p.Main());

  PressKey(VK_F4, kAlt);
  EXPECT_EQ(p.WaitExit(), 0u);
  EXPECT_EQ(box.Note(), std::optional<std::string>("last words"));
  EXPECT_EQ(RegReadString(box.FormKey(), L"Visible"), std::optional<std::wstring>(c.visible));
}

INSTANTIATE_TEST_SUITE_P(RealInput, AltF4XInput,
                         ::testing::Values(AltF4Case{"OkFocusedRunsExit", true, L"1"},
                                           AltF4Case{"NoteFocusedIsACloseRequest", false, L"0"}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- keys in the window

// A shown window with a note loaded from its file (so nothing in it can be undone), active.
struct ActiveNote {
  explicit ActiveNote(const std::string& note) {
    box.WriteNote(note);
    p.emplace(Program::Start(box));
    ShowWindowByClick(*p);
    ToForeground(*p);
  }
  Sandbox box;
  std::optional<Program> p;
  HWND memo1() const { return p->Control(ctl::NoteEdit); }
  HWND memo2() const { return p->Control(ctl::InfoView); }
};

struct Chord {
  WORD vk;
  unsigned mods;
};

struct AccessKeyCase {
  const char* name;
  Chord key;
  bool infoShown;    // afterwards
  const char* text;  // the note afterwards
  bool backup;       // a backup file holds the note from before
};

void PrintTo(const AccessKeyCase& c, std::ostream* os) { *os << c.name; }

class AccessKeyXInput : public ::testing::TestWithParam<AccessKeyCase> {};

TEST_P(AccessKeyXInput, RunsTheButtonsCommand) {
  const AccessKeyCase& c = GetParam();
  ActiveNote s("note text");
  PressKey(c.key.vk, c.key.mods);
  HWND view = c.infoShown ? s.memo2() : s.memo1();
  EXPECT_TRUE(WaitUntil([&] { return Visible(view) && !Visible(c.infoShown ? s.memo1() : s.memo2()); }, 2s));
  EXPECT_TRUE(WaitUntil([&] { return s.p->MemoText() == c.text; }, 2s)) << s.p->MemoText();
  std::vector<std::wstring> backups;
  for (const auto& f : s.box.Files()) {
    if (f.rfind(L"Pinslate-", 0) == 0) backups.push_back(f);
  }
  ASSERT_EQ(backups.size(), c.backup ? 1u : 0u);
  if (c.backup) {
    EXPECT_EQ(s.box.Read(backups[0]), std::optional<std::string>("note text"));
  }
  EXPECT_EQ(Foreground(), s.p->Main());
  EXPECT_EQ(FocusOf(s.p->Main()), view);
  EXPECT_EQ(s.box.Note(), std::optional<std::string>("note text")) << "the note file is written at the next save";
}

INSTANTIATE_TEST_SUITE_P(RealInput, AccessKeyXInput,
                         ::testing::Values(AccessKeyCase{"AltI_Info", {'I', kAlt}, true, "note text", false},
                                           AccessKeyCase{"AltC_Clear", {'C', kAlt}, false, "", false},
                                           AccessKeyCase{"AltB_BackupAndClear", {'B', kAlt}, false, "", true}),
                         [](const auto& info) { return std::string(info.param.name); });

struct EditKeyCase {
  const char* name;
  int selStart, selEnd;
  std::string clipboard;
  std::vector<Chord> keys;
  std::string text;  // the note afterwards, from "abcdef"
  std::pair<int, int> selection;
  std::string clipboardAfter;
};

void PrintTo(const EditKeyCase& c, std::ostream* os) { *os << c.name; }

class EditKeyXInput : public ::testing::TestWithParam<EditKeyCase> {};

// The edit actions' keys in the note. A disabled command's key does nothing at all: it must not
// fall through to the edit field's own handling of the same key.
TEST_P(EditKeyXInput, InTheNote) {
  const EditKeyCase& c = GetParam();
  ActiveNote s("abcdef");
  ASSERT_FALSE(CanUndo(s.memo1()));
  SendTo(s.memo1(), EM_SETSEL, c.selStart, c.selEnd);
  SetClipboardText(c.clipboard);
  for (const Chord& k : c.keys) PressKey(k.vk, k.mods);
  WaitUntil([&] { return s.p->MemoText() == c.text; }, 1s);
  EXPECT_EQ(s.p->MemoText(), c.text);
  EXPECT_EQ(SelectionOf(s.memo1()), c.selection);
  EXPECT_EQ(ClipboardText(), c.clipboardAfter);
  EXPECT_EQ(Foreground(), s.p->Main());
  EXPECT_EQ(FocusOf(s.p->Main()), s.memo1());
  EXPECT_TRUE(Visible(s.memo1()));
}

const Chord kCut{'X', kCtrl}, kCopy{'C', kCtrl}, kPaste{'V', kCtrl}, kUndo{VK_BACK, kAlt};
// The edit field's own keys for the same commands, and the tab: the read-me lists them.
const Chord kCtrlZ{'Z', kCtrl}, kShiftDelete{VK_DELETE, kShift}, kCtrlInsert{VK_INSERT, kCtrl},
    kShiftInsert{VK_INSERT, kShift}, kTab{VK_TAB, kNone}, kShiftTab{VK_TAB, kShift};

INSTANTIATE_TEST_SUITE_P(
    RealInput, EditKeyXInput,
    ::testing::Values(EditKeyCase{"CtrlX_Cuts", 1, 3, "", {kCut}, "adef", {1, 1}, "bc"},
                      EditKeyCase{"CtrlC_Copies", 2, 5, "old", {kCopy}, "abcdef", {2, 5}, "cde"},
                      EditKeyCase{"CtrlV_Pastes", 1, 5, "XY", {kPaste}, "aXYf", {3, 3}, "XY"},
                      EditKeyCase{"AltBackspace_UndoesTheCut", 1, 3, "", {kCut, kUndo}, "abcdef", {1, 3}, "bc"},
                      EditKeyCase{"AltBackspace_NothingToUndo", 2, 2, "", {kUndo}, "abcdef", {2, 2}, ""},
                      EditKeyCase{"CtrlX_NoSelection", 2, 2, "old", {kCut}, "abcdef", {2, 2}, "old"},
                      EditKeyCase{"CtrlC_NoSelection", 2, 2, "old", {kCopy}, "abcdef", {2, 2}, "old"},
                      EditKeyCase{"CtrlV_EmptyClipboard", 1, 3, "", {kPaste}, "abcdef", {1, 3}, ""},
                      EditKeyCase{"CtrlZ_UndoesTheCut", 1, 3, "", {kCut, kCtrlZ}, "abcdef", {1, 3}, "bc"},
                      EditKeyCase{
                          "CtrlZ_RedoesAltBackspacesUndo", 1, 3, "", {kCut, kUndo, kCtrlZ}, "adef", {1, 1}, "bc"},
                      EditKeyCase{"ShiftDelete_Cuts", 1, 3, "", {kShiftDelete}, "adef", {1, 1}, "bc"},
                      EditKeyCase{"CtrlInsert_Copies", 2, 5, "old", {kCtrlInsert}, "abcdef", {2, 5}, "cde"},
                      EditKeyCase{"ShiftInsert_Pastes", 1, 5, "XY", {kShiftInsert}, "aXYf", {3, 3}, "XY"},
                      EditKeyCase{"Tab_TypesATab", 2, 2, "", {kTab}, "ab\tcdef", {3, 3}, ""},
                      EditKeyCase{"ShiftTab_TypesATab", 2, 2, "", {kShiftTab}, "ab\tcdef", {3, 3}, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- the error box

// While the box is open it is the only window of the program that takes input: a real click
// on a button does nothing. After OK (by key) the window is enabled and active again, with the
// focus where it was.
TEST(RealInput, ErrorBoxDisablesTheWindowUntilItClosesXInput) {
  Sandbox box;
  ASSERT_TRUE(CreateDirectoryW(box.NotePath().c_str(), nullptr));  // a folder where the note goes
  Program p = Program::Start(box);
  ShowWindowByClick(p);
  TypeIntoNote(p, "keep me");
  ToForeground(p);

  PressKey(VK_ESCAPE);  // the hide saves first, and the save fails
  HWND errorBox = nullptr;
  ASSERT_TRUE(WaitUntil([&] { return (errorBox = p.ErrorBox()) != nullptr; }, 3s)) << "no error box";
  EXPECT_TRUE(WaitUntil([&] { return Foreground() == errorBox; }, 2s)) << "the box is not in front";
  EXPECT_FALSE(IsWindowEnabled(p.Main())) << "the note window takes input under the box";
  EXPECT_TRUE(Shown(p));
  // A real click on Clear, beside the box.
  const RECT boxRect = RectOf(errorBox);
  const POINT onClear = CentreOf(p.Control(ctl::Clear));
  ASSERT_FALSE(PtInRect(&boxRect, onClear)) << "the box covers Clear";
  ClickAt(onClear);
  EXPECT_EQ(p.MemoText(), "keep me") << "a click beside the box cleared the note";
  EXPECT_EQ(p.ErrorBox(), errorBox);

  PressKey(VK_RETURN);
  EXPECT_TRUE(WaitUntil([&] { return p.ErrorBox() == nullptr; }, 3s)) << "Enter did not close the box";
  EXPECT_TRUE(IsWindowEnabled(p.Main())) << "the note window stayed disabled";
  EXPECT_TRUE(Shown(p));
  ExpectKeysGoToTheNote(p);
  EXPECT_EQ(p.MemoText(), "keep mezq");
}

// ---------------------------------------------------------------- a stored place off the screen

struct OffScreenCase {
  const char* name;
  const wchar_t* stored;  // "NormPos" for this screen
  // Where the window comes up on the 1024 x 768 screen; a top of -1 stands for "the caption's
  // height above the bottom edge".
  RECT shownAt;
};

void PrintTo(const OffScreenCase& c, std::ostream* os) { *os << c.name; }

class OffScreenPlaceXInput : public ::testing::TestWithParam<OffScreenCase> {};

std::string TextOfRect(const RECT& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
         std::to_string(r.bottom);
}

std::wstring ScreenSuffix() {
  return L"(" + std::to_wstring(GetSystemMetrics(SM_CXSCREEN)) + L"x" + std::to_wstring(GetSystemMetrics(SM_CYSCREEN)) +
         L")";
}

// The window comes up with its whole caption on the screen, keeping its size where it fits, and
// the user can drag it by the caption; the store is only written by the next save.
TEST_P(OffScreenPlaceXInput, ComesUpWithTheCaptionOnTheScreen) {
  const OffScreenCase& c = GetParam();
  ASSERT_EQ(GetSystemMetrics(SM_CXSCREEN), 1024);
  ASSERT_EQ(GetSystemMetrics(SM_CYSCREEN), 768);
  Sandbox box;
  HDC dc = GetDC(nullptr);
  RegWriteString(box.FormKey(), L"PixelsPerInch", std::to_wstring(GetDeviceCaps(dc, LOGPIXELSY)));
  ReleaseDC(nullptr, dc);
  RegWriteString(box.FormKey(), L"NormPos" + ScreenSuffix(), c.stored);
  Program p = Program::Start(box);
  HWND icon = TrayIconOf(p);
  ASSERT_NE(icon, nullptr);
  ASSERT_NO_FATAL_FAILURE(ShowByRealClick(p, icon));
  ExpectKeysGoToTheNote(p);

  // The caption: from the window's top edge down to its client area.
  POINT client{0, 0};
  ClientToScreen(p.Main(), &client);
  const RECT shown = RectOf(p.Main());
  const int caption = client.y - shown.top;
  ASSERT_GT(caption, 0);
  RECT expected = c.shownAt;
  if (expected.top == -1) {
    expected.top = 768 - caption;
    expected.bottom += expected.top;
  }
  EXPECT_EQ(TextOfRect(shown), TextOfRect(expected));
  EXPECT_EQ(RegReadString(box.FormKey(), L"NormPos" + ScreenSuffix()), std::optional<std::wstring>(c.stored))
      << "the show wrote the store";

  // Dragged by the middle of its caption, towards the middle of the screen.
  const POINT grip{(shown.left + shown.right) / 2, shown.top + caption / 2};
  const POINT to{grip.x + (grip.x < 512 ? 40 : -40), grip.y + (grip.y < 384 ? 30 : -30)};
  DragMouse(grip, to);
  const RECT dragged{shown.left + to.x - grip.x, shown.top + to.y - grip.y, shown.right + to.x - grip.x,
                     shown.bottom + to.y - grip.y};
  EXPECT_TRUE(WaitUntil([&] { return TextOfRect(RectOf(p.Main())) == TextOfRect(dragged); }, 2s))
      << "the caption did not move the window: " << TextOfRect(RectOf(p.Main()));
  EXPECT_EQ(Foreground(), p.Main());

  ChooseExit(p);
  EXPECT_EQ(p.WaitExit(), 0u);
  EXPECT_EQ(RegReadString(box.FormKey(), L"NormPos"), std::optional<std::wstring>(Widen(TextOfRect(dragged))));
}

INSTANTIATE_TEST_SUITE_P(
    RealInput, OffScreenPlaceXInput,
    ::testing::Values(OffScreenCase{"CaptionAboveTheScreen", L"100,-200,600,150", {100, 0, 600, 350}},
                      OffScreenCase{"CaptionOffTheRightEdge", L"900,100,1400,400", {524, 100, 1024, 400}},
                      OffScreenCase{"CaptionOffTheLeftEdge", L"-450,100,50,400", {0, 100, 500, 400}},
                      OffScreenCase{"CaptionBelowTheScreen", L"100,760,600,1060", {100, -1, 600, 300}},
                      OffScreenCase{"EntirelyOffTheScreen", L"3000,3000,3500,3300", {524, -1, 1024, 300}},
                      OffScreenCase{"LargerThanTheScreen", L"-100,-100,2000,1500", {0, 0, 1024, 768}},
                      OffScreenCase{"WidthBeyond32Bits", L"-2147483648,10,2147483647,310", {0, 10, 1024, 310}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- focus after the tray menu

// The window shown by a real click and active, the note "abcdef" with the caret after "ab".
void ShowWithCaret(Program& p, HWND icon) {
  ASSERT_NO_FATAL_FAILURE(ShowByRealClick(p, icon));
  ToForeground(p);
  SendTo(p.Control(ctl::NoteEdit), EM_SETSEL, 2, 2);
  ASSERT_EQ(FocusOf(p.Main()), p.Control(ctl::NoteEdit));
}

// The note window is active again with the focus in the note, and keys typed now land at the
// caret where it was.
void ExpectKeysGoToTheCaret(const Program& p) {
  EXPECT_TRUE(WaitUntil([&] { return Foreground() == p.Main(); }, 2s))
      << "foreground: " << Narrow(ClassOf(Foreground())) << ", not the note window";
  EXPECT_EQ(FocusOf(p.Main()), p.Control(ctl::NoteEdit)) << "focus on " << Narrow(ClassOf(FocusOf(p.Main())));
  Type(L"zq");
  EXPECT_TRUE(WaitUntil([&] { return p.MemoText() == "abzqcdef"; }, 2s)) << "the note reads " << p.MemoText();
}

// The window that shows at the centre of `w` on the screen is `w` (or one of its children).
bool OnTop(HWND w) { return GetAncestor(WindowFromPoint(CentreOf(w)), GA_ROOT) == w; }

int BoxesOpen(const Program& p) {
  int n = 0;
  for (HWND w : p.Windows()) n += ClassOf(w) == L"#32770" && IsWindowVisible(w);
  return n;
}

struct MenuClosing {
  const char* name;
  void (*close)(HWND menu);
};

void PrintTo(const MenuClosing& c, std::ostream* os) { *os << c.name; }

class TrayMenuClosedXInput : public ::testing::TestWithParam<MenuClosing> {};

// Opened from the active note window and closed without a choice: the note window is active
// again, and typing goes on at the caret.
TEST_P(TrayMenuClosedXInput, HandsTheKeysBackToTheNote) {
  Sandbox box;
  box.WriteNote("abcdef");
  Program p = Program::Start(box);
  HWND icon = TrayIconOf(p);
  ASSERT_NE(icon, nullptr);
  ASSERT_NO_FATAL_FAILURE(ShowWithCaret(p, icon));

  ClickAt(CentreOf(icon), MouseButton::Right);
  HWND menu = WaitMenu(p);
  ASSERT_NE(menu, nullptr);
  GetParam().close(menu);
  ASSERT_TRUE(WaitUntil([&] { return !IsWindowVisible(menu); }, 2s)) << "the menu stayed open";
  EXPECT_TRUE(Shown(p));
  ExpectKeysGoToTheCaret(p);
}

INSTANTIATE_TEST_SUITE_P(RealInput, TrayMenuClosedXInput,
                         ::testing::Values(MenuClosing{"Esc", [](HWND) { PressKey(VK_ESCAPE); }},
                                           // On the empty desktop, away from every window.
                                           MenuClosing{"ClickElsewhere",
                                                       [](HWND) {
                                                         ClickAt({900, 700});
                                                       }}),
                         [](const auto& info) { return std::string(info.param.name); });

// Exit whose save fails (another program holds the note and shares nothing, so no rescue file
// applies and the program stays): the box comes up over the note window, and after OK on it the
// user types on into the note where the caret was.
TEST(RealInput, FailedTrayExitThenTypingReachesTheNoteXInput) {
  Sandbox box;
  box.WriteNote("abcdef");
  Program p = Program::Start(box);
  HWND icon = TrayIconOf(p);
  ASSERT_NE(icon, nullptr);
  ASSERT_NO_FATAL_FAILURE(ShowWithCaret(p, icon));
  HANDLE holder = CreateFileW(box.NotePath().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);

  ClickAt(CentreOf(icon), MouseButton::Right);
  HWND menu = WaitMenu(p);
  ASSERT_NE(menu, nullptr);
  ClickAt(LastItem(menu));
  HWND errorBox = nullptr;
  ASSERT_TRUE(WaitUntil([&] { return (errorBox = p.ErrorBox()) != nullptr; }, 3s)) << "no error box";
  EXPECT_TRUE(WaitUntil([&] { return Foreground() == errorBox; }, 2s)) << "the box is not active";
  EXPECT_TRUE(OnTop(errorBox)) << "the box is covered on screen";
  EXPECT_FALSE(IsWindowEnabled(p.Main()));
  PressKey(VK_RETURN);
  ASSERT_TRUE(WaitUntil([&] { return p.ErrorBox() == nullptr; }, 3s)) << "Enter did not close the box";
  EXPECT_TRUE(p.Running());
  EXPECT_TRUE(Shown(p));
  EXPECT_TRUE(IsWindowEnabled(p.Main()));
  ExpectKeysGoToTheCaret(p);
  CloseHandle(holder);
}

// ---------------------------------------------------------------- the box answers for the program

struct UnderTheBox {
  const char* name;
  bool shown;   // the box came from a hide of the shown window, else from Exit while hidden
  bool second;  // a second start, else a real click on the icon
};

void PrintTo(const UnderTheBox& c, std::ostream* os) { *os << c.name; }

class UnderTheBoxXInput : public ::testing::TestWithParam<UnderTheBox> {};

// While the box is open, a click on the icon and a second start only bring the box back to the
// front: no second box, nothing shown or hidden, the note window disabled.
TEST_P(UnderTheBoxXInput, BringsTheBoxForward) {
  const UnderTheBox& c = GetParam();
  Sandbox box;
  box.WriteNote("abc");
  Desk desk;
  Program p = Program::Start(box);
  HWND icon = TrayIconOf(p);
  ASSERT_NE(icon, nullptr);
  if (c.shown) {
    ASSERT_NO_FATAL_FAILURE(ShowByRealClick(p, icon));
  }
  // Held by another program that shares nothing: the save fails with a box, and no rescue file
  // applies (the folder and the file can be written), so the box is the save's own error.
  HANDLE holder = CreateFileW(box.NotePath().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  if (c.shown) {
    ToForeground(p);
    PressKey(VK_ESCAPE);  // the hide saves first
  } else {
    ClickAt(CentreOf(icon), MouseButton::Right);
    HWND menu = WaitMenu(p);
    ASSERT_NE(menu, nullptr);
    ClickAt(LastItem(menu));
  }
  HWND errorBox = nullptr;
  ASSERT_TRUE(WaitUntil([&] { return (errorBox = p.ErrorBox()) != nullptr; }, 3s)) << "no error box";
  desk.ToFront();  // the user went on elsewhere

  if (c.second) {
    EXPECT_TRUE(SecondStartHandsOver(box.Exe()));
  } else {
    ClickAt(CentreOf(icon));
  }
  EXPECT_TRUE(WaitUntil([&] { return Foreground() == errorBox; }, 2s))
      << "foreground: " << Narrow(ClassOf(Foreground()));
  EXPECT_TRUE(OnTop(errorBox)) << "the box is covered on screen";
  Sleep(300);  // a second box would come now
  EXPECT_EQ(BoxesOpen(p), 1);
  EXPECT_EQ(Shown(p), c.shown);
  EXPECT_FALSE(IsWindowEnabled(p.Main())) << "the note window takes input under the box";

  PressKey(VK_RETURN);
  ASSERT_TRUE(WaitUntil([&] { return p.ErrorBox() == nullptr; }, 3s)) << "Enter did not close the box";
  p.ExpectNoErrorBox();
  EXPECT_TRUE(p.Running());
  EXPECT_EQ(Shown(p), c.shown);
  EXPECT_TRUE(IsWindowEnabled(p.Main()));
  CloseHandle(holder);
}

INSTANTIATE_TEST_SUITE_P(RealInput, UnderTheBoxXInput,
                         ::testing::Values(UnderTheBox{"HiddenExit_IconClick", false, false},
                                           UnderTheBox{"HiddenExit_SecondStart", false, true},
                                           UnderTheBox{"ShownEsc_IconClick", true, false},
                                           UnderTheBox{"ShownEsc_SecondStart", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- a second start with a menu open

// The note's edit menu: the second start closes it and hides the active window, saving, as it
// would without the menu.
TEST(RealInput, SecondStartWithTheEditMenuOpenClosesItAndHidesXInput) {
  Sandbox box;
  Desk desk;
  Program p = Program::Start(box);
  HWND icon = TrayIconOf(p);
  ASSERT_NE(icon, nullptr);
  desk.ToFront();
  ASSERT_NO_FATAL_FAILURE(ShowByRealClick(p, icon));
  TypeIntoNote(p, "typed");
  ClickAt(CentreOf(p.Control(ctl::NoteEdit)), MouseButton::Right);
  HWND menu = WaitMenu(p);
  ASSERT_NE(menu, nullptr);

  EXPECT_TRUE(SecondStartHandsOver(box.Exe()));
  EXPECT_TRUE(WaitUntil([&] { return !IsWindowVisible(menu) && p.PopupMenu() == nullptr; }, 2s))
      << "the menu stayed on screen";
  EXPECT_TRUE(WaitUntil([&] { return !Shown(p); }, 3s)) << "the window was not hidden";
  EXPECT_EQ(box.Note(), std::optional<std::string>("typed"));
  p.ExpectNoErrorBox(0ms);
  ExpectForegroundPassedOn(p);
}

// The tray menu over the shown window: the second start closes it and brings the window to the
// front, and typing goes into the note.
TEST(RealInput, SecondStartWithTheTrayMenuOpenClosesItAndActivatesXInput) {
  Sandbox box;
  box.WriteNote("abcdef");
  Program p = Program::Start(box);
  HWND icon = TrayIconOf(p);
  ASSERT_NE(icon, nullptr);
  ASSERT_NO_FATAL_FAILURE(ShowWithCaret(p, icon));
  ClickAt(CentreOf(icon), MouseButton::Right);
  HWND menu = WaitMenu(p);
  ASSERT_NE(menu, nullptr);

  EXPECT_TRUE(SecondStartHandsOver(box.Exe()));
  EXPECT_TRUE(WaitUntil([&] { return !IsWindowVisible(menu) && p.PopupMenu() == nullptr; }, 2s))
      << "the menu stayed on screen";
  EXPECT_TRUE(Shown(p));
  ExpectKeysGoToTheCaret(p);
}

// With the window hidden, the second start closes the tray menu and shows the window.
TEST(RealInput, SecondStartWithTheTrayMenuOpenShowsTheHiddenWindowXInput) {
  Sandbox box;
  box.WriteNote("abcdef");
  Desk desk;
  Program p = Program::Start(box);
  HWND icon = TrayIconOf(p);
  ASSERT_NE(icon, nullptr);
  desk.ToFront();
  ClickAt(CentreOf(icon), MouseButton::Right);
  HWND menu = WaitMenu(p);
  ASSERT_NE(menu, nullptr);

  EXPECT_TRUE(SecondStartHandsOver(box.Exe()));
  EXPECT_TRUE(WaitUntil([&] { return !IsWindowVisible(menu) && p.PopupMenu() == nullptr; }, 2s))
      << "the menu stayed on screen";
  ASSERT_TRUE(WaitUntil([&] { return Shown(p); }, 3s)) << "the window was not shown";
  SendTo(p.Control(ctl::NoteEdit), EM_SETSEL, 2, 2);
  ExpectKeysGoToTheCaret(p);
}

// ---------------------------------------------------------------- the tray menu from the keyboard

// The shell reports Enter on a legacy icon as a right click while the pointer is elsewhere:
// the menu stands at the icon with Restore selected, and Enter shows the window.
TEST(RealInput, KeyboardOpenedTrayMenuStandsAtTheIconXInput) {
  Sandbox box;
  box.WriteNote("abcdef");
  Desk desk;
  Program p = Program::Start(box);
  HWND icon = TrayIconOf(p);
  ASSERT_NE(icon, nullptr);
  // The pointer passes over the icon, as it does sometime, and rests far from it.
  MoveMouse(CentreOf(icon));
  Sleep(200);
  MoveMouse({700, 650});
  Sleep(200);
  desk.ToFront();

  ASSERT_EQ(p.TrayRightClick().outcome, Outcome::Blocked) << "no tray menu";
  HWND menu = WaitMenu(p);
  ASSERT_NE(menu, nullptr);
  const RECT m = RectOf(menu);
  RECT around = RectOf(icon);
  InflateRect(&around, 1, 1);
  EXPECT_TRUE(PtInRect(&around, POINT{m.left, m.top}) || PtInRect(&around, POINT{m.left, m.bottom}))
      << "menu at " << m.left << "," << m.top << ", icon at " << around.left + 1 << "," << around.top + 1;
  PressKey(VK_RETURN);
  ASSERT_TRUE(WaitUntil([&] { return !IsWindowVisible(menu); }, 2s)) << "Enter left the menu open";
  ASSERT_TRUE(WaitUntil([&] { return Shown(p); }, 3s)) << "Enter did not run Restore";
  SendTo(p.Control(ctl::NoteEdit), EM_SETSEL, 2, 2);
  ExpectKeysGoToTheCaret(p);
}

// ---------------------------------------------------------------- the place the user left

// Moved by its caption and sized by its corner, hidden and shown with the icon: the window
// comes back where it was left, not where the store said at the start, and the store holds
// that place from the hide on.
TEST(RealInput, MovedAndResizedWindowComesBackWhereItWasLeftXInput) {
  Sandbox box;
  HDC dc = GetDC(nullptr);
  RegWriteString(box.FormKey(), L"PixelsPerInch", std::to_wstring(GetDeviceCaps(dc, LOGPIXELSY)));
  ReleaseDC(nullptr, dc);
  RegWriteString(box.FormKey(), L"NormPos" + ScreenSuffix(), L"100,120,600,480");
  Program p = Program::Start(box);
  HWND icon = TrayIconOf(p);
  ASSERT_NE(icon, nullptr);
  ASSERT_NO_FATAL_FAILURE(ShowByRealClick(p, icon));
  ASSERT_EQ(TextOfRect(RectOf(p.Main())), "100,120,600,480");

  POINT client{0, 0};
  ClientToScreen(p.Main(), &client);
  const RECT start = RectOf(p.Main());
  DragMouse({(start.left + start.right) / 2, (start.top + client.y) / 2},
            {(start.left + start.right) / 2 + 50, (start.top + client.y) / 2 + 40});
  const RECT moved = RectOf(p.Main());
  ASSERT_EQ(TextOfRect(moved), TextOfRect({150, 160, 650, 520})) << "the caption did not move the window";
  DragMouse({moved.right - 2, moved.bottom - 2}, {moved.right + 60, moved.bottom + 30});
  const RECT left = RectOf(p.Main());
  ASSERT_EQ(TextOfRect(left), TextOfRect({150, 160, 712, 552})) << "the corner did not size the window";

  ClickAt(CentreOf(icon));
  ASSERT_TRUE(WaitUntil([&] { return !Shown(p); }, 3s)) << "a click on the icon did not hide the window";
  for (const std::wstring& name : {L"NormPos" + ScreenSuffix(), std::wstring(L"NormPos")}) {
    EXPECT_EQ(RegReadString(box.FormKey(), name), std::optional<std::wstring>(Widen(TextOfRect(left))))
        << Narrow(name) << " after the hide";
  }
  EXPECT_EQ(RegReadString(box.FormKey(), L"Visible"), std::optional<std::wstring>(L"0"));
  Sleep(600);  // not a double click

  ASSERT_NO_FATAL_FAILURE(ShowByRealClick(p, icon));
  EXPECT_EQ(TextOfRect(RectOf(p.Main())), TextOfRect(left));
  ExpectKeysGoToTheNote(p);
}

}  // namespace
}  // namespace pinslate::e2e
