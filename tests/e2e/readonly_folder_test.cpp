// The program's folder on a medium that became read-only: a hide reports the create error and
// keeps the text in a rescue file, the window stays, and saving works again once the folder is
// writable.
#include <gtest/gtest.h>

#include "faults.h"
#include "harness.h"

namespace pinslate::e2e {
namespace {

TEST(ReadOnlyFolder, SavesFailWithTheCreateErrorAndLoseNothing) {
  Sandbox box;
  FullDisk disk(box, 2048);  // a tmpfs of its own, not filled: only made read-only
  if (!disk.Mounted()) GTEST_SKIP() << "no tmpfs for a read-only folder: " << disk.Why();
  const std::string old = "written before the folder became read-only";
  WriteBytes(disk.NotePath(), old);
  Program p = Program::Launch(disk.Exe());
  ASSERT_TRUE(p.WaitStarted());
  ShowWindowByClick(p);
  // Read-only before the typing: a save at the pause would otherwise get the text out first.
  ASSERT_TRUE(disk.Remount(true)) << "remount read-only";
  TypeIntoNote(p, " and more");

  p.TrayClick();  // the hide saves first
  ExpectRescued(p.WaitErrorBox(), CreateError(disk.NotePath()), old + " and more");
  EXPECT_TRUE(IsWindowVisible(p.Main())) << "a failed save hides nothing";
  EXPECT_EQ(p.MemoText(), old + " and more");
  EXPECT_EQ(ReadBytes(disk.NotePath()), std::optional<std::string>(old));

  ASSERT_TRUE(disk.Remount(false)) << "remount writable";
  ChooseExit(p);
  p.ExpectNoErrorBox(0ms);
  EXPECT_EQ(p.WaitExit(), 0u);
  EXPECT_EQ(ReadBytes(disk.NotePath()), std::optional<std::string>(old + " and more"));
  EXPECT_EQ(ListFolder(disk.Dir()), (std::vector<std::wstring>{L"Pinslate.txt", box.Name() + L".exe"}));
  ReportLost(disk.Dir(), {old + " and more"});
}

}  // namespace
}  // namespace pinslate::e2e
