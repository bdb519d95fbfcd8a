// The corners of keeping the note: a background save that failed is tried again on its own,
// notices that waited come in one box and only while they are still true, a hide or Exit with
// nothing unsaved leaves another program's newer file alone, a folder that cannot be written
// is named at the first show and its text rescued at Exit, and a notice a log-off would drop
// comes at the next start.
#include <gtest/gtest.h>

#include "e2e_util.h"

namespace pinslate::e2e {
namespace {

// ---------------------------------------------------------------- a failed background save

TEST(Autosave, FailedBackgroundSaveIsTriedAgainOnItsOwnThenRests_XInput) {
  Sandbox box;
  box.WriteNote("old");
  ASSERT_NO_FATAL_FAILURE(SetReadOnly(box.NotePath(), true));
  HWND icon = nullptr;
  Program p = LaunchWithIcon(box.Exe(), icon);
  ASSERT_NO_FATAL_FAILURE(ShowByIcon(p, icon));
  ASSERT_NO_FATAL_FAILURE(TypeByHand(p, L"more", "oldmore"));
  p.ExpectNoErrorBox(3s);  // the pause passes, its save fails
  EXPECT_EQ(box.Note(), Bytes("old"));

  // Writable again, and no key is pressed: a later try gets the text out.
  ASSERT_NO_FATAL_FAILURE(SetReadOnly(box.NotePath(), false));
  EXPECT_TRUE(WaitUntil([&] { return box.Note() == Bytes("oldmore"); }, 16s)) << "not tried again on its own";
  p.ExpectNoErrorBox(0ms);
  ExpectUpWithFocusInTheNote(p);
  EXPECT_EQ(box.Files(), box.OnlyTheNote());

  // Saved: no try is left running. Hidden, it neither writes nor wakes up.
  ASSERT_NO_FATAL_FAILURE(HideByEsc(p));
  ASSERT_TRUE(WaitUntil([&] { return !Shown(p); }, 3s));
  p.ExpectNoErrorBox();
  const std::uint64_t written = LastWrite(box.NotePath());
  const auto before = WakeUps(box);
  Sleep(5000);
  const auto after = WakeUps(box);
  EXPECT_EQ(LastWrite(box.NotePath()), written) << "written again with nothing unsaved";
  ASSERT_TRUE(before && after) << "no context switch counts";
  EXPECT_LE(*after - *before, 3) << "the program woke up with nothing unsaved";
}

// ---------------------------------------------------------------- notices that waited

TEST(Notices, ThreeKeptCopiesOfBackgroundSavesComeInOneBox_XInput) {
  Sandbox box;
  box.WriteNote("mine\r\n");
  HWND icon = nullptr;
  Program p = LaunchWithIcon(box.Exe(), icon);
  ASSERT_NO_FATAL_FAILURE(ShowByIcon(p, icon));
  std::string editor = "mine\r\n";
  for (int round = 1; round <= 3; ++round) {
    editor += "x";
    ASSERT_NO_FATAL_FAILURE(TypeByHand(p, L"x", editor));
    box.WriteNote("theirs " + std::to_string(round));
    ASSERT_TRUE(WaitUntil([&] { return box.Note() == Bytes(editor); }, 6s)) << "round " << round << ": not saved";
    ASSERT_EQ(box.KeptCopies().size(), static_cast<size_t>(round));
    p.ExpectNoErrorBox(0ms);
  }

  ASSERT_NO_FATAL_FAILURE(HideByEsc(p));
  const auto notice = p.WaitErrorBox();
  for (const auto& kept : box.KeptCopies()) {
    EXPECT_TRUE(Names(notice, box.Path(kept)));
  }
  EXPECT_TRUE(WaitUntil([&] { return !Shown(p); }, 3s)) << "the window did not hide";
  p.ExpectNoErrorBox(1s);  // one box, not one for each copy
  EXPECT_EQ(box.Note(), Bytes(editor));
}

// The UTF-8 notice of a background save is no longer true once an ANSI file of another program
// has replaced the note.
TEST(Notices, Utf8NoticeIsNotShownAfterANewerAnsiFileWasLoaded_XInput) {
  Sandbox box;
  box.WriteNote("ansi ");
  HWND icon = nullptr;
  Program p = LaunchWithIcon(box.Exe(), icon);
  ASSERT_NO_FATAL_FAILURE(ShowByIcon(p, icon));
  ASSERT_EQ(ActiveFocus(p, p.Control(ctl::NoteEdit)), p.Control(ctl::NoteEdit));
  Type(L"\u4E2D");
  ASSERT_TRUE(WaitUntil([&] { return WideTextOf(p.Control(ctl::NoteEdit)) == L"ansi \u4E2D"; }, 3s));
  ASSERT_TRUE(WaitUntil(
      [&] {
        return box.Note() == Bytes(
                                 "\xEF\xBB\xBF"
                                 "ansi \xE4\xB8\xAD");
      },
      6s))
      << "the pause did not save as UTF-8";

  // Another window in front while the other program writes; a click back into the note loads it.
  Sandbox other(CurrentTestName() + L"_other");
  Program q = Program::Start(other);
  ShowWindowByClick(q);
  ASSERT_TRUE(WaitUntil([&] { return Foreground() == q.Main(); }, 2s));
  const RECT mine = RectOf(p.Main());
  SetWindowPos(q.Main(), nullptr, mine.right + 20, mine.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  box.WriteNote("newer, in ANSI\r\n");
  ClickAt(CentreOf(p.Control(ctl::NoteEdit)));
  ASSERT_TRUE(WaitUntil([&] { return p.MemoText() == "newer, in ANSI\r\n"; }, 3s)) << "holds " << p.MemoText();

  ASSERT_NO_FATAL_FAILURE(HideByEsc(p));
  EXPECT_TRUE(WaitUntil([&] { return !Shown(p); }, 3s));
  p.ExpectNoErrorBox(1s);
  EXPECT_EQ(box.Note(), Bytes("newer, in ANSI\r\n"));
}

// ---------------------------------------------------------------- nothing unsaved

enum class Leave { Hide, Exit, Close };

class NothingUnsaved : public ::testing::TestWithParam<Leave> {};

// Another program (a sync tool) brings a newer note while the window shows and is active, after
// the typing was saved: leaving writes nothing, keeps no copy, says nothing.
TEST_P(NothingUnsaved, LeavingWritesNothingOverANewerFile_XInput) {
  Sandbox box;
  box.WriteNote("mine\r\n");
  HWND icon = nullptr;
  Program p = LaunchWithIcon(box.Exe(), icon);
  ASSERT_NO_FATAL_FAILURE(ShowByIcon(p, icon));
  ASSERT_NO_FATAL_FAILURE(TypeByHand(p, L"typed", "mine\r\ntyped"));
  ASSERT_TRUE(WaitUntil([&] { return box.Note() == Bytes("mine\r\ntyped"); }, 6s)) << "not saved after the pause";
  const std::string theirs = "theirs, newer\r\n";
  box.WriteNote(theirs);
  const std::uint64_t written = LastWrite(box.NotePath());

  switch (GetParam()) {
    case Leave::Hide:
      ASSERT_NO_FATAL_FAILURE(HideByEsc(p));
      ASSERT_TRUE(WaitUntil([&] { return !Shown(p); }, 3s)) << "the window did not hide";
      p.ExpectNoErrorBox();
      EXPECT_EQ(box.Note(), Bytes(theirs));
      EXPECT_EQ(LastWrite(box.NotePath()), written) << "the note file was written";
      // The next show brings up the newer file.
      ASSERT_NO_FATAL_FAILURE(ShowByIcon(p, icon));
      EXPECT_EQ(p.MemoText(), theirs);
      ExpectUpWithFocusInTheNote(p);
      ChooseExit(p);
      break;
    case Leave::Exit:
      ChooseExit(p);
      break;
    case Leave::Close:
      p.Close();
      break;
  }
  p.ExpectNoErrorBox(0ms);
  EXPECT_EQ(p.WaitExit(), 0u);
  EXPECT_EQ(box.Note(), Bytes(theirs));
  EXPECT_EQ(box.Files(), box.OnlyTheNote()) << "a copy was kept";
  ReportLost(box.Dir(), {theirs});
}

INSTANTIATE_TEST_SUITE_P(
    Keeping, NothingUnsaved, ::testing::Values(Leave::Hide, Leave::Exit, Leave::Close), [](const auto& info) {
      return std::string(info.param == Leave::Hide ? "Hide" : info.param == Leave::Exit ? "Exit" : "Close");
    });

// ---------------------------------------------------------------- a folder that cannot be written

TEST(ReadOnlyFolder, FirstShowSaysSoAndExitRescuesTheTypedText_XInput) {
  Sandbox box;
  FullDisk disk(box, 2048);  // a tmpfs of its own, not filled: only made read-only
  if (!disk.Mounted()) GTEST_SKIP() << "no tmpfs for a read-only folder: " << disk.Why();
  const std::string old = "on a read-only medium";
  WriteBytes(disk.NotePath(), old);
  ASSERT_TRUE(disk.Remount(true)) << "remount read-only";

  HWND icon = nullptr;
  Program p = LaunchWithIcon(disk.Exe(), icon);
  p.ExpectNoErrorBox();  // the start itself stays quiet
  ASSERT_NO_FATAL_FAILURE(ShowByIcon(p, icon));
  const auto notice = p.WaitErrorBox();
  const std::wstring folder = disk.Dir().substr(0, disk.Dir().size() - 1);
  EXPECT_TRUE(Names(notice, folder));
  ExpectUpWithFocusInTheNote(p);
  EXPECT_EQ(p.MemoText(), old);

  ASSERT_NO_FATAL_FAILURE(TypeByHand(p, L" and typed", old + " and typed"));
  ChooseExit(p);
  const auto rescue = p.WaitErrorBox();
  EXPECT_EQ(p.WaitExit(), 0u) << "Exit did not end with the text rescued";
  ExpectRescued(rescue, CreateError(disk.NotePath()), old + " and typed");
  EXPECT_EQ(ReadBytes(disk.NotePath()), Bytes(old));
  ASSERT_TRUE(disk.Remount(false)) << "remount writable";
}

// ---------------------------------------------------------------- the session's end

TEST(LogOff, NoticeOfAKeptCopyIsShownAtTheNextStart_XInput) {
  Sandbox box;
  box.WriteNote("mine\r\n");
  HWND icon = nullptr;
  {
    Program p = LaunchWithIcon(box.Exe(), icon);
    ASSERT_NO_FATAL_FAILURE(ShowByIcon(p, icon));
    ASSERT_NO_FATAL_FAILURE(TypeByHand(p, L"typed", "mine\r\ntyped"));
    box.WriteNote("theirs");
    ASSERT_TRUE(WaitUntil([&] { return box.Note() == Bytes("mine\r\ntyped"); }, 6s)) << "not saved after the pause";
    ASSERT_EQ(box.KeptCopies().size(), 1u);

    ExpectQuietLogOff(p);
    EXPECT_EQ(p.WaitExit(), 0u);
  }
  const auto kept = box.KeptCopies();
  ASSERT_EQ(kept.size(), 1u);

  {
    Program p = Program::Start(box);
    const auto notice = p.WaitErrorBox();
    EXPECT_TRUE(Names(notice, box.Path(kept[0])));
    p.ExpectNoErrorBox();
    ChooseExit(p);
    EXPECT_EQ(p.WaitExit(), 0u);
  }
  // Told once.
  Program p = Program::Start(box);
  p.ExpectNoErrorBox(1s);
  EXPECT_EQ(p.MemoText(), "mine\r\ntyped");
}

}  // namespace
}  // namespace pinslate::e2e
