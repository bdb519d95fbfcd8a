// Start-up and the close request: what the user sees and what is left on disk.
#include <gtest/gtest.h>

#include "harness.h"

namespace pinslate::e2e {
namespace {

TEST(Spine, StartsWithOnlyTheTrayIcon) {
  Sandbox box;
  Program p = Program::Start(box);
  ASSERT_NE(p.Tray(), nullptr);
  HWND main = p.Main();
  HWND app = p.App();
  ASSERT_NE(main, nullptr) << "no TForm1 window";
  ASSERT_NE(app, nullptr) << "no TApplication window";
  EXPECT_FALSE(IsWindowVisible(main));
  EXPECT_FALSE(IsWindowVisible(app));
  p.ExpectNoErrorBox();
  EXPECT_EQ(p.MemoText(), "");
  // An absent file gives an empty optional, which differs from a file of zero bytes, so even an
  // empty note written at the start would fail here.
  EXPECT_FALSE(box.Note().has_value()) << "the start alone must not write the note file";
}

TEST(Spine, CloseRequestWritesAnEmptyNoteAndEnds) {
  Sandbox box;
  Program p = Program::Start(box);
  // Any outcome but Blocked passes; that the program really ended is proved by the exit code
  // below.
  EXPECT_NE(p.Close().outcome, Outcome::Blocked);
  p.ExpectNoErrorBox(0ms);
  EXPECT_EQ(p.WaitExit(), 0u);
  // The file must exist with zero bytes; a missing one would compare unequal.
  EXPECT_EQ(box.Note(), std::optional<std::string>(""));
}

TEST(Spine, CloseRequestWritesTheLoadedNoteWithCrLf) {
  Sandbox box;
  box.WriteNote("a\nb");
  Program p = Program::Start(box);
  // The lone LF is already CR LF after loading, so three bytes in the file become four characters
  // before any save.
  EXPECT_EQ(p.MemoText(), "a\r\nb");
  EXPECT_NE(p.Close().outcome, Outcome::Blocked);
  EXPECT_EQ(p.WaitExit(), 0u);
  EXPECT_EQ(box.Note(), std::optional<std::string>("a\r\nb"));
}

}  // namespace
}  // namespace pinslate::e2e

namespace pinslate::e2e {
namespace {

// The program built without its version resource, beside Pinslate.exe.
std::wstring NoVersionExe() {
  std::wstring exe = PinslateExe();
  // Keeps the folder with its trailing backslash: "C:\b\Pinslate.exe" gives
  // "C:\b\PinslateNoVersion.exe".
  return exe.substr(0, exe.find_last_of(L'\\') + 1) + L"PinslateNoVersion.exe";
}

TEST(Spine, WithoutAVersionResourceTheLabelSaysSoAndTheNoteStillLoads) {
  Sandbox box;
  box.WriteNote("kept\r\nnote");
  // FALSE lets the copy replace an executable already at that path; it must come before the start,
  // since a running image cannot be overwritten.
  ASSERT_TRUE(CopyFileW(NoVersionExe().c_str(), box.Exe().c_str(), FALSE)) << GetLastError();
  Program p = Program::Start(box);
  p.ExpectNoErrorBox();
  EXPECT_EQ(WideTextOf(p.Control(ctl::VersionLabel)), L"Version unknown");
  EXPECT_EQ(p.MemoText(), "kept\r\nnote");
  p.Close();
  EXPECT_EQ(p.WaitExit(), 0u);
  EXPECT_EQ(box.Note(), std::optional<std::string>("kept\r\nnote"));
}

}  // namespace
}  // namespace pinslate::e2e
