// The tray presence from outside: every way to show and hide the window, what is saved on the
// way, the view and focus at the next show, the icon on Wine's notification area, its faces,
// and the icon coming back when the notification area restarts.
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "e2e_util.h"

#include <shellapi.h>

namespace pinslate::e2e {
namespace {

// The note on disk before the run: a bare LF, which the program stores as CR LF, so the file
// shows whether a save happened.
constexpr char kNoteOnDisk[] = "old\n";
constexpr char kSavedUntouched[] = "old\r\n";
constexpr char kSavedEdited[] = "old\r\n new";

using Trigger = std::function<void(Program&)>;

void LeftClick(Program& p) { p.TrayClick(); }
void DoubleClick(Program& p) { p.TrayDoubleClick(); }
void RestoreInTrayMenu(Program& p) {
  ASSERT_EQ(p.TrayRightClick().outcome, Outcome::Blocked) << "no tray menu";
  ASSERT_TRUE(p.ChooseMenuItem(L'r'));
}
void RightClickOnly(Program& p) {
  ASSERT_EQ(p.TrayRightClick().outcome, Outcome::Blocked) << "no tray menu";
  ASSERT_TRUE(p.CloseMenu());
}
void OkButton(Program& p) { p.ClickButton(ctl::Ok); }
void AltO(Program& p) {
  ToForeground(p);
  PressKey('O', kAlt);
}
void Esc(Program& p) {
  ToForeground(p);
  PressKey(VK_ESCAPE);
}
// "Minimize" in the OK button's own menu; it has no "&", so it gets M.
void MinimizeInOkMenu(Program& p) {
  HWND ok = p.Control(ctl::Ok);
  ASSERT_EQ(p.Deliver(p.Main(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(ok), MAKELPARAM(0xFFFF, 0xFFFF)).outcome,
            Outcome::Blocked);
  ASSERT_TRUE(p.ChooseMenuItem(L'm'));
}

enum class View { Note, Info, Unchanged };

struct ToggleCase {
  const char* name;
  bool startShown;
  Trigger trigger;
  bool endShown;
  const char* saved;  // the note file afterwards, at the latest after the pause; none: left as it was
  View nextView;      // the view (and focus) at the next show, when the case ends hidden
};

void PrintTo(const ToggleCase& c, std::ostream* os) { *os << c.name; }

class Toggle : public ::testing::TestWithParam<ToggleCase> {};

TEST_P(Toggle, FollowsTheStateTable) {
  const ToggleCase& c = GetParam();
  Sandbox box;
  box.WriteNote(kNoteOnDisk);
  Program p = Program::Start(box);
  if (c.startShown) {
    ShowWindowByClick(p);
    TypeIntoNote(p, " new");
    p.ClickButton(ctl::Info);  // the information view, focused
    ASSERT_EQ(ActiveFocus(p, p.Control(ctl::InfoView)), p.Control(ctl::InfoView));
  }
  c.trigger(p);
  WaitUntil([&] { return Shown(p) == c.endShown; }, 3s);
  Sleep(150);  // a second toggle would come now
  p.ExpectNoErrorBox(0ms);
  EXPECT_EQ(Shown(p), c.endShown);
  EXPECT_FALSE(Visible(p.App())) << "the application window carries a taskbar button";
  const std::optional<std::string> saved(c.saved ? c.saved : kNoteOnDisk);
  EXPECT_TRUE(WaitUntil([&] { return box.Note() == saved; }, 6s))
      << "saved or left as it was: " << box.Note().value_or("none");
  EXPECT_EQ(p.MemoText(), c.startShown ? "old\r\n new" : "old\r\n") << "the toggle leaves the text alone";
  if (c.endShown || c.nextView == View::Unchanged) return;

  ShowWindowByClick(p);
  EXPECT_FALSE(Visible(p.App()));
  const bool note = c.nextView == View::Note;
  EXPECT_EQ(Visible(p.Control(ctl::NoteEdit)), note);
  EXPECT_EQ(Visible(p.Control(ctl::InfoView)), !note);
  EXPECT_EQ(ActiveFocus(p, p.Control(note ? ctl::NoteEdit : ctl::InfoView)),
            p.Control(note ? ctl::NoteEdit : ctl::InfoView));
}

INSTANTIATE_TEST_SUITE_P(
    Tray, Toggle,
    ::testing::Values(ToggleCase{"Hidden_LeftClick", false, LeftClick, true, nullptr, View::Unchanged},
                      ToggleCase{"Hidden_DoubleClick", false, DoubleClick, false, kSavedUntouched, View::Note},
                      ToggleCase{"Hidden_Restore", false, RestoreInTrayMenu, true, nullptr, View::Unchanged},
                      ToggleCase{"Hidden_RightClick", false, RightClickOnly, false, nullptr, View::Unchanged},
                      ToggleCase{"Shown_LeftClick", true, LeftClick, false, kSavedEdited, View::Info},
                      ToggleCase{"Shown_DoubleClick", true, DoubleClick, true, kSavedEdited, View::Unchanged},
                      ToggleCase{"Shown_Restore", true, RestoreInTrayMenu, false, kSavedEdited, View::Info},
                      ToggleCase{"Shown_RightClick", true, RightClickOnly, true, kSavedEdited, View::Unchanged},
                      ToggleCase{"Shown_OkButton", true, OkButton, false, kSavedEdited, View::Note},
                      ToggleCase{"Shown_AltO_XInput", true, AltO, false, kSavedEdited, View::Note},
                      ToggleCase{"Shown_Esc_XInput", true, Esc, false, kSavedEdited, View::Note},
                      ToggleCase{"Shown_MinimizeInOkMenu", true, MinimizeInOkMenu, false, kSavedEdited, View::Note}),
    [](const auto& info) { return std::string(info.param.name); });

// Exit from the tray menu, in either state: the note is saved and the program ends.
class ExitFromTray : public ::testing::TestWithParam<bool> {};

TEST_P(ExitFromTray, SavesAndEnds) {
  Sandbox box;
  Program p = Program::Start(box);
  if (GetParam()) ShowWindowByClick(p);
  TypeIntoNote(p, "bye");
  ChooseExit(p);
  EXPECT_EQ(p.WaitExit(), 0u);
  EXPECT_EQ(box.Note(), std::optional<std::string>("bye"));
}

INSTANTIATE_TEST_SUITE_P(Tray, ExitFromTray, ::testing::Values(false, true),
                         [](const auto& info) { return std::string(info.param ? "Shown" : "Hidden"); });

// A save that fails while hiding: nothing is hidden, the error box says why and where the text
// was rescued, and the next hide saves again once it can.
class FailingSave : public ::testing::TestWithParam<ToggleCase> {};

TEST_P(FailingSave, KeepsTheWindowAndTheNote) {
  const ToggleCase& c = GetParam();
  Sandbox box;
  ASSERT_TRUE(CreateDirectoryW(box.NotePath().c_str(), nullptr));  // a folder where the note goes
  Program p = Program::Start(box);
  ShowWindowByClick(p);
  TypeIntoNote(p, "keep me");

  c.trigger(p);
  ExpectRescued(p.WaitErrorBox(), CreateError(box.NotePath()), "keep me");
  EXPECT_TRUE(Shown(p)) << "hidden although the note was not saved";
  EXPECT_FALSE(IsIconic(p.App())) << "the application was minimised";
  EXPECT_FALSE(Visible(p.App()));
  EXPECT_EQ(p.MemoText(), "keep me");

  ASSERT_TRUE(RemoveDirectoryW(box.NotePath().c_str()));
  p.TrayClick();  // the icon goes on working
  EXPECT_TRUE(WaitUntil([&] { return !Shown(p); }, 3s));
  p.ExpectNoErrorBox(0ms);
  EXPECT_EQ(box.Note(), std::optional<std::string>("keep me"));
}

INSTANTIATE_TEST_SUITE_P(Tray, FailingSave,
                         ::testing::Values(ToggleCase{"LeftClick", true, LeftClick, true, nullptr, View::Note},
                                           ToggleCase{"OkButton", true, OkButton, true, nullptr, View::Note}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- Wine's notification area

// Black pixels of the face on screen: the written-note face has its lines, the empty one none.
bool ShowsWritten(HWND icon) {
  const auto px = FaceOnScreen(icon);
  return std::count(px.begin(), px.end(), RGB(0, 0, 0)) > 0;
}
bool ShowsAFace(HWND icon) {
  const auto px = FaceOnScreen(icon);
  return std::count(px.begin(), px.end(), RGB(255, 255, 0)) > 0;
}

bool ShowsWrittenFace(HWND icon, bool written) {
  return WaitUntil([&] { return ShowsAFace(icon) && ShowsWritten(icon) == written; }, 2s, 50ms);
}

// The faces every icon shows now: written or not.
std::map<HWND, bool> FacesNow() {
  std::map<HWND, bool> faces;
  for (HWND w : TrayIconWindows()) faces[w] = ShowsWritten(w);
  return faces;
}

// Starts the program and finds its icon; `face` is what the icon showed before the search
// marked it (true: the written face).
Program StartAndFindIcon(const Sandbox& box, HWND& icon, std::optional<bool>& face) {
  const auto before = TrayIconSet();
  Program p = Program::Start(box);
  WaitUntil([&] { return TrayIconSet().size() > before.size(); }, 2s);
  const auto faces = FacesNow();
  icon = TrayIconOf(p);
  if (icon && faces.count(icon)) face = faces.at(icon);
  return p;
}

TEST(Tray, FaceOnScreenFollowsTheNote_XInput) {
  Sandbox box;
  HWND icon = nullptr;
  std::optional<bool> face;
  Program p = StartAndFindIcon(box, icon, face);
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(face, std::optional<bool>(false)) << "an empty note starts with the empty face";
  ShowWindowByClick(p);
  TypeIntoNote(p, "x");
  EXPECT_TRUE(ShowsWrittenFace(icon, true)) << "typing shows the written face";
  p.ClickButton(ctl::Clear);
  EXPECT_TRUE(ShowsWrittenFace(icon, false)) << "Clear shows the empty face";
  p.ClickButton(ctl::Stamp);
  EXPECT_TRUE(ShowsWrittenFace(icon, true)) << "Timestamp shows the written face";
}

TEST(Tray, StartsWithTheWrittenFaceForANoteWithText_XInput) {
  Sandbox box;
  box.WriteNote(" ");
  HWND icon = nullptr;
  std::optional<bool> face;
  Program p = StartAndFindIcon(box, icon, face);
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(face, std::optional<bool>(true)) << "the written face before the first show";
  EXPECT_FALSE(Shown(p));
}

// The real pointer on the real icon, through the X server.
TEST(Tray, XClicksOnTheIconShowAndHide_XInput) {
  Sandbox box;
  box.WriteNote(kNoteOnDisk);
  Program p = Program::Start(box);
  HWND icon = TrayIconOf(p);
  ASSERT_NE(icon, nullptr);

  ASSERT_NO_FATAL_FAILURE(XClick(icon));
  ASSERT_TRUE(WaitUntil([&] { return Shown(p); }, 3s)) << "a click on the icon did not show the window";
  EXPECT_FALSE(Visible(p.App()));
  WaitPastDoubleClick();
  ASSERT_NO_FATAL_FAILURE(XClick(icon));
  EXPECT_TRUE(WaitUntil([&] { return !Shown(p); }, 3s)) << "the second click did not hide the window";
  EXPECT_EQ(box.Note(), std::optional<std::string>(kSavedUntouched));
  WaitPastDoubleClick();

  // A double click from hidden shows and hides again at once, saving once more.
  ASSERT_TRUE(DeleteFileW(box.NotePath().c_str()));
  ASSERT_NO_FATAL_FAILURE(XClick(icon, "--repeat 2 --delay 80 1"));
  EXPECT_TRUE(WaitUntil([&] { return box.Note().has_value(); }, 3s)) << "no save";
  Sleep(300);
  EXPECT_FALSE(Shown(p));
  EXPECT_FALSE(Visible(p.App()));
}

// The notification area restarted and lost the icon: the program puts it back.
TEST(Tray, TaskbarCreatedBringsTheIconBack) {
  Sandbox box;
  Program p = Program::Start(box);
  HWND icon = TrayIconOf(p);
  ASSERT_NE(icon, nullptr);

  NOTIFYICONDATAW gone{};
  gone.cbSize = sizeof gone;
  gone.hWnd = p.Tray();
  gone.uID = static_cast<UINT>(kTrayIconId);
  ASSERT_TRUE(Shell_NotifyIconW(NIM_DELETE, &gone));
  ASSERT_TRUE(WaitUntil([&] { return !IsWindow(icon) || !TrayIconSet().count(icon); }, 2s));

  const UINT taskbarCreated = RegisterWindowMessageW(L"TaskbarCreated");
  EXPECT_EQ(p.Deliver(p.Tray(), taskbarCreated, 0, 0).outcome, Outcome::Handled);
  HWND back = TrayIconOf(p);
  ASSERT_NE(back, nullptr) << "the icon did not come back";
  // It is ours and it works: a click on it shows the window.
  PostMessageW(back, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10));
  PostMessageW(back, WM_LBUTTONUP, 0, MAKELPARAM(10, 10));
  EXPECT_TRUE(WaitUntil([&] { return Shown(p); }, 3s));
}

// The notice can also come while the icon is still there: the icon must go on showing the
// note's face.
TEST(Tray, TaskbarCreatedWithTheIconStillThere_XInput) {
  Sandbox box;
  Program p = Program::Start(box);
  HWND icon = TrayIconOf(p);
  ASSERT_NE(icon, nullptr);
  const UINT taskbarCreated = RegisterWindowMessageW(L"TaskbarCreated");
  EXPECT_EQ(p.Deliver(p.Tray(), taskbarCreated, 0, 0).outcome, Outcome::Handled);
  TypeIntoNote(p, "text");
  EXPECT_TRUE(ShowsWrittenFace(icon, true)) << "the face no longer follows the note";
}

}  // namespace
}  // namespace pinslate::e2e
