// What is typed reaches the disk while the window shows: after a pause in the typing, when the
// window loses the activation and before the machine sleeps, without a box. A show brings up
// what another program wrote meanwhile, a note held open at the start is read at a later show,
// and a log-off with nothing unsaved leaves the note file alone.
#include <gtest/gtest.h>

#include <algorithm>

#include "e2e_util.h"

namespace pinslate::e2e {
namespace {

// ---------------------------------------------------------------- the pause

TEST(Autosave, TypedTextIsOnDiskAfterAPauseAndNothingRunsWhileItRests_XInput) {
  Sandbox box;
  box.WriteNote("old\r\n");
  HWND icon = nullptr;
  Program p = LaunchWithIcon(box.Exe(), icon);
  ASSERT_NO_FATAL_FAILURE(ShowByIcon(p, icon));

  ASSERT_NO_FATAL_FAILURE(TypeByHand(p, L"typed", "old\r\ntyped"));
  EXPECT_EQ(box.Note(), Bytes("old\r\n")) << "saved while the typing went on";
  EXPECT_TRUE(WaitUntil([&] { return box.Note() == Bytes("old\r\ntyped"); }, 6s)) << "not saved after the pause";
  ExpectUpWithFocusInTheNote(p);
  EXPECT_EQ(SelectionOf(p.Control(ctl::NoteEdit)), std::make_pair(10, 10)) << "the save moved the caret";
  EXPECT_TRUE(CanUndo(p.Control(ctl::NoteEdit))) << "the save emptied the undo";
  p.ExpectNoErrorBox(0ms);

  // Hidden, and typed into once more (as a paste from the keyboard of another program would):
  // the pause saves that too, and then the note rests. It is not written again, and the
  // program does not wake up for it: no timer is left behind.
  ASSERT_NO_FATAL_FAILURE(HideByEsc(p));
  ASSERT_TRUE(WaitUntil([&] { return !Shown(p); }, 3s));
  TypeIntoNote(p, "!");
  EXPECT_TRUE(WaitUntil([&] { return box.Note() == Bytes("old\r\ntyped!"); }, 6s)) << "not saved after the pause";
  const std::uint64_t written = LastWrite(box.NotePath());
  const auto before = WakeUps(box);
  Sleep(5000);  // two pauses and more
  const auto after = WakeUps(box);
  EXPECT_EQ(LastWrite(box.NotePath()), written) << "written again with nothing changed";
  ASSERT_TRUE(before && after) << "no context switch counts";
  // A timer left running wakes it several times in these 5 s; resting, it does not wake at all.
  EXPECT_LE(*after - *before, 3) << "the program woke up while nothing changed";

  // Killed now, as by a power cut or an end-task: nothing typed is lost.
  ASSERT_NO_FATAL_FAILURE(p.Kill());
  EXPECT_EQ(box.Note(), Bytes("old\r\ntyped!"));
  EXPECT_EQ(box.Files(), box.OnlyTheNote()) << "a temporary file was left";
}

TEST(Autosave, SavedAtOnceWhenTheWindowLosesTheActivationOrTheMachineSuspends_XInput) {
  Sandbox box;
  box.WriteNote("old");
  HWND icon = nullptr;
  Program p = LaunchWithIcon(box.Exe(), icon);
  ASSERT_NO_FATAL_FAILURE(ShowByIcon(p, icon));

  ASSERT_NO_FATAL_FAILURE(TypeByHand(p, L"a", "olda"));
  const Delivery suspend = p.Deliver(p.Main(), WM_POWERBROADCAST, PBT_APMSUSPEND, 0);
  EXPECT_EQ(suspend.outcome, Outcome::Handled);
  EXPECT_EQ(suspend.answer, std::optional<LRESULT>(TRUE));
  EXPECT_EQ(box.Note(), Bytes("olda")) << "not on disk before the machine sleeps";

  ASSERT_NO_FATAL_FAILURE(TypeByHand(p, L"b", "oldab"));
  // The user turns to another window: the program of another folder comes up in front.
  Sandbox other(CurrentTestName() + L"_other");
  Program q = Program::Start(other);
  ShowWindowByClick(q);
  ASSERT_TRUE(WaitUntil([&] { return Foreground() == q.Main(); }, 2s));
  EXPECT_TRUE(WaitUntil([&] { return box.Note() == Bytes("oldab"); }, 1s))
      << "not saved when the window lost the activation";
  EXPECT_TRUE(Shown(p));
  p.ExpectNoErrorBox(0ms);
}

// A save the user did not ask for says nothing when it fails; the hide then does, and the
// next pause after the fault is gone saves.
TEST(Autosave, FailingBackgroundSaveIsSilentAndTheHideReportsIt_XInput) {
  Sandbox box;
  box.WriteNote("old");
  ASSERT_NO_FATAL_FAILURE(SetReadOnly(box.NotePath(), true));
  HWND icon = nullptr;
  Program p = LaunchWithIcon(box.Exe(), icon);
  ASSERT_NO_FATAL_FAILURE(ShowByIcon(p, icon));
  ASSERT_NO_FATAL_FAILURE(TypeByHand(p, L"more", "oldmore"));

  p.ExpectNoErrorBox(4s);  // the pause passes
  ExpectUpWithFocusInTheNote(p);
  EXPECT_EQ(box.Note(), Bytes("old"));

  ASSERT_NO_FATAL_FAILURE(HideByEsc(p));
  ExpectRescued(p.WaitErrorBox(), CreateError(box.NotePath()), "oldmore");
  EXPECT_TRUE(Shown(p)) << "hidden although the note was not saved";
  EXPECT_EQ(p.MemoText(), "oldmore");

  ASSERT_NO_FATAL_FAILURE(SetReadOnly(box.NotePath(), false));
  ASSERT_NO_FATAL_FAILURE(TypeByHand(p, L"!", "oldmore!"));
  EXPECT_TRUE(WaitUntil([&] { return box.Note() == Bytes("oldmore!"); }, 6s)) << "not tried again at the next pause";
  p.ExpectNoErrorBox(0ms);
  ExpectUpWithFocusInTheNote(p);
  EXPECT_EQ(box.Files(), box.OnlyTheNote());
}

// ---------------------------------------------------------------- what a show brings up

// A sync tool's way: a new file renamed over the old one.
void ReplaceByRename(const Sandbox& box, const std::string& bytes) {
  const std::wstring partial = box.Path(L".sync-partial");
  WriteBytes(partial, bytes);
  ASSERT_TRUE(MoveFileExW(partial.c_str(), box.NotePath().c_str(), MOVEFILE_REPLACE_EXISTING)) << GetLastError();
}

void ByRestoreInTheTrayMenu(Program& p, HWND icon) {
  ASSERT_NO_FATAL_FAILURE(ClickIcon(icon, 3));
  ASSERT_TRUE(p.ChooseMenuItem(L'r'));
  ASSERT_TRUE(WaitUntil([&] { return Shown(p); }, 3s)) << "Restore did not show the window";
}

// Black shows only in the written face's lines of writing.
bool ShowsWrittenFace(HWND icon) {
  const auto px = FaceOnScreen(icon);
  return std::count(px.begin(), px.end(), RGB(0, 0, 0)) > 5;
}

struct Refresh {
  const char* name;
  bool afterAHide;  // the program saved the note once before the other program writes it
  void (*write)(const Sandbox&, const std::string&);
  enum Show { Icon, RestoreItem, SecondStart } show;
};

void PrintTo(const Refresh& r, std::ostream* os) { *os << r.name; }

class ChangedWhileHidden : public ::testing::TestWithParam<Refresh> {};

TEST_P(ChangedWhileHidden, IsWhatTheNextShowBringsUpAndTheNextHideSaves_XInput) {
  const Refresh& c = GetParam();
  Sandbox box(L"Shown_" + Widen(c.name));
  box.WriteNote("");
  HWND icon = nullptr;
  Program p = LaunchWithIcon(box.Exe(), icon);
  if (c.afterAHide) {
    ASSERT_NO_FATAL_FAILURE(ShowByIcon(p, icon));
    ASSERT_NO_FATAL_FAILURE(HideByEsc(p));
    ASSERT_TRUE(WaitUntil([&] { return !Shown(p); }, 3s));
    p.ExpectNoErrorBox();
  }
  EXPECT_FALSE(ShowsWrittenFace(icon)) << "an empty note shows the empty face";

  ASSERT_NO_FATAL_FAILURE(c.write(box, "written elsewhere\nsecond line"));
  switch (c.show) {
    case Refresh::Icon:
      ASSERT_NO_FATAL_FAILURE(ShowByIcon(p, icon));
      break;
    case Refresh::RestoreItem:
      ASSERT_NO_FATAL_FAILURE(ByRestoreInTheTrayMenu(p, icon));
      break;
    case Refresh::SecondStart: {
      Program second = Program::Launch(box.Exe());
      EXPECT_EQ(second.WaitExit(), 0u);
      ASSERT_TRUE(WaitUntil([&] { return Shown(p); }, 3s)) << "the second start did not bring the window up";
      break;
    }
  }
  const std::string loaded = "written elsewhere\r\nsecond line";
  EXPECT_EQ(p.MemoText(), loaded) << "the show brought up the stale text";
  p.ExpectNoErrorBox();
  ExpectUpWithFocusInTheNote(p);
  const int end = static_cast<int>(loaded.size());
  EXPECT_EQ(SelectionOf(p.Control(ctl::NoteEdit)), std::make_pair(end, end)) << "the caret is not at the end";
  EXPECT_FALSE(CanUndo(p.Control(ctl::NoteEdit))) << "the undo brings back the stale text";
  EXPECT_TRUE(WaitUntil([&] { return ShowsWrittenFace(icon); }, 2s)) << "the face did not follow the note";
  EXPECT_EQ(box.KeptCopies(), std::vector<std::wstring>{});

  ASSERT_NO_FATAL_FAILURE(HideByEsc(p));
  EXPECT_TRUE(WaitUntil([&] { return !Shown(p); }, 3s)) << "the hide was held up";
  p.ExpectNoErrorBox();
  EXPECT_EQ(box.Note(), Bytes(loaded));
  EXPECT_EQ(box.Files(), box.OnlyTheNote());
}

const Refresh kRefreshes[] = {
    {"WrittenInPlaceSinceTheStart_ShownByTheIcon", false, WriteInPlace, Refresh::Icon},
    {"WrittenInPlaceAfterAHide_ShownByTheIcon", true, WriteInPlace, Refresh::Icon},
    {"RenamedOverAfterAHide_ShownByRestore", true, ReplaceByRename, Refresh::RestoreItem},
    {"WrittenInPlaceAfterAHide_ShownByASecondStart", true, WriteInPlace, Refresh::SecondStart},
};
INSTANTIATE_TEST_SUITE_P(Autosave, ChangedWhileHidden, ::testing::ValuesIn(kRefreshes),
                         [](const auto& info) { return std::string(info.param.name); });

// Shown all along, but another window was in front while the other program wrote: a click
// back into the note brings up the file.
TEST(Autosave, ActivatedAgainAfterAChangeElsewhereShowsTheFile_XInput) {
  Sandbox box;
  box.WriteNote("mine");
  HWND icon = nullptr;
  Program p = LaunchWithIcon(box.Exe(), icon);
  ASSERT_NO_FATAL_FAILURE(ShowByIcon(p, icon));
  Sandbox other(CurrentTestName() + L"_other");
  Program q = Program::Start(other);
  ShowWindowByClick(q);
  ASSERT_TRUE(WaitUntil([&] { return Foreground() == q.Main(); }, 2s));
  // Out of the way, so that the click lands on this program's note.
  const RECT mine = RectOf(p.Main());
  SetWindowPos(q.Main(), nullptr, mine.right + 20, mine.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);

  box.WriteNote("theirs\n");
  EXPECT_EQ(p.MemoText(), "mine") << "loaded before the window was used again";
  const RECT note = RectOf(p.Control(ctl::NoteEdit));
  const std::string at =
      std::to_string((note.left + note.right) / 2) + " " + std::to_string((note.top + note.bottom) / 2);
  ASSERT_EQ(RunUnix("xdotool mousemove " + at + " click 1"), 0) << "xdotool";
  EXPECT_TRUE(WaitUntil([&] { return p.MemoText() == "theirs\r\n"; }, 3s)) << "the editor holds " << p.MemoText();
  p.ExpectNoErrorBox();
  ExpectUpWithFocusInTheNote(p);
  EXPECT_FALSE(CanUndo(p.Control(ctl::NoteEdit)));

  ASSERT_NO_FATAL_FAILURE(HideByEsc(p));
  EXPECT_TRUE(WaitUntil([&] { return !Shown(p); }, 3s));
  p.ExpectNoErrorBox();
  EXPECT_EQ(box.Note(), Bytes("theirs\r\n"));
  EXPECT_EQ(box.Files(), box.OnlyTheNote());
}

// Typed text not yet saved and a file changed elsewhere: the other version is kept beside the
// note and the user hears of it once, whether the hide or a pause meets the change first.
class Conflict : public ::testing::TestWithParam<bool> {};

TEST_P(Conflict, KeepsTheOtherVersionAndTellsOnce_XInput) {
  const bool pauseFirst = GetParam();
  Sandbox box;
  box.WriteNote("mine\r\n");
  HWND icon = nullptr;
  Program p = LaunchWithIcon(box.Exe(), icon);
  ASSERT_NO_FATAL_FAILURE(ShowByIcon(p, icon));
  ASSERT_NO_FATAL_FAILURE(TypeByHand(p, L"typed", "mine\r\ntyped"));
  box.WriteNote("theirs");
  if (pauseFirst) {
    EXPECT_TRUE(WaitUntil([&] { return box.Note() == Bytes("mine\r\ntyped"); }, 6s)) << "not saved after the pause";
    p.ExpectNoErrorBox(0ms);
    EXPECT_EQ(box.KeptCopies().size(), 1u) << "the pause's save kept no copy";
    ExpectUpWithFocusInTheNote(p);
  }

  ASSERT_NO_FATAL_FAILURE(HideByEsc(p));
  const auto notice = p.WaitErrorBox();
  ASSERT_TRUE(WaitUntil([&] { return !Shown(p); }, 3s)) << "the window did not hide";
  p.ExpectNoErrorBox();
  const auto kept = box.KeptCopies();
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_TRUE(Names(notice, box.Path(kept[0])));
  EXPECT_EQ(box.Read(kept[0]), Bytes("theirs"));
  EXPECT_EQ(box.Note(), Bytes("mine\r\ntyped"));

  // Told once: the next show and hide say nothing.
  ASSERT_NO_FATAL_FAILURE(ShowByIcon(p, icon));
  EXPECT_EQ(p.MemoText(), "mine\r\ntyped");
  ASSERT_NO_FATAL_FAILURE(HideByEsc(p));
  EXPECT_TRUE(WaitUntil([&] { return !Shown(p); }, 3s));
  p.ExpectNoErrorBox();
  EXPECT_EQ(box.KeptCopies().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Autosave, Conflict, ::testing::Values(false, true),
                         [](const auto& info) { return std::string(info.param ? "MetByThePause" : "MetByTheHide"); });

// Held open by another program at the start (a sync client writing it at log-on): shows try the
// load again until it succeeds, and nothing typed means nothing is written or moved aside.
TEST(Autosave, NoteHeldOpenAtTheStartLoadsAtAShowOnceReleased_XInput) {
  Sandbox box;
  const std::string note = "the real note\r\n";
  box.WriteNote(note);
  auto held = std::make_unique<HeldOpen>(box.NotePath());
  HWND icon = nullptr;
  Program p = LaunchWithIcon(box.Exe(), icon);
  p.ExpectErrorBox(OpenError(box.NotePath()));

  ASSERT_NO_FATAL_FAILURE(ShowByIcon(p, icon));
  EXPECT_EQ(p.MemoText(), "") << "still held";
  p.ExpectNoErrorBox();
  ASSERT_NO_FATAL_FAILURE(HideByEsc(p));
  EXPECT_TRUE(WaitUntil([&] { return !Shown(p); }, 3s)) << "nothing typed, nothing to save: the hide goes through";
  p.ExpectNoErrorBox();

  held.reset();
  EXPECT_EQ(box.Note(), Bytes(note)) << "the unread note was written over";
  ASSERT_NO_FATAL_FAILURE(ShowByIcon(p, icon));
  EXPECT_EQ(p.MemoText(), note);
  p.ExpectNoErrorBox();
  ExpectUpWithFocusInTheNote(p);
  const int end = static_cast<int>(note.size());
  EXPECT_EQ(SelectionOf(p.Control(ctl::NoteEdit)), std::make_pair(end, end));

  ASSERT_NO_FATAL_FAILURE(TypeByHand(p, L"more", note + "more"));
  ASSERT_NO_FATAL_FAILURE(HideByEsc(p));
  EXPECT_TRUE(WaitUntil([&] { return !Shown(p); }, 3s));
  p.ExpectNoErrorBox();
  EXPECT_EQ(box.Note(), Bytes(note + "more"));
  EXPECT_EQ(box.Files(), box.OnlyTheNote()) << "the note was moved aside although it was read";
}

// ---------------------------------------------------------------- the session's end

struct QuietEnd {
  const char* name;
  // What happens to the note file before the log-off; returns what it must still hold after.
  std::string (*before)(const Sandbox&);
};

void PrintTo(const QuietEnd& q, std::ostream* os) { *os << q.name; }

std::string MadeReadOnly(const Sandbox& box) {
  SetReadOnly(box.NotePath(), true);
  return "the note\r\n";
}
std::string WrittenElsewhere(const Sandbox& box) {
  box.WriteNote("newer, from elsewhere");
  return "newer, from elsewhere";
}

class LogOffWithNothingUnsaved : public ::testing::TestWithParam<QuietEnd> {};

TEST_P(LogOffWithNothingUnsaved, EndsWithoutABoxAndLeavesTheFileAlone) {
  Sandbox box;
  box.WriteNote("the note\r\n");
  Program p = Program::Start(box);
  ShowWindowByClick(p);
  const std::string expected = GetParam().before(box);
  const std::uint64_t written = LastWrite(box.NotePath());

  ExpectQuietLogOff(p);
  p.ExpectNoErrorBox(0ms);
  EXPECT_EQ(p.WaitExit(), 0u);
  SetFileAttributesW(box.NotePath().c_str(), FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(box.Note(), Bytes(expected));
  EXPECT_EQ(LastWrite(box.NotePath()), written) << "the note file was written";
  EXPECT_EQ(box.Files(), box.OnlyTheNote());
}

const QuietEnd kQuietEnds[] = {
    {"ReadOnlyNote", MadeReadOnly},
    {"NewerNoteFromElsewhere", WrittenElsewhere},
};
INSTANTIATE_TEST_SUITE_P(Autosave, LogOffWithNothingUnsaved, ::testing::ValuesIn(kQuietEnds),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pinslate::e2e
