// A very large note loads whole and is saved back byte for byte. Slow under Wine (the edit
// field takes seconds per 10 MB), so it runs from scripts/faults.sh, not with every test run.
#include <gtest/gtest.h>

#include "faults.h"
#include "harness.h"

namespace pinslate::e2e {
namespace {

TEST(LargeNote, DISABLED_FiftyMegabytesLoadAndSaveWhole) {
  Sandbox box;
  std::string note;
  note.reserve(50u << 20);
  for (int line = 0; note.size() < (50u << 20); ++line) note += "line " + std::to_string(line) + " of a long note\r\n";
  box.WriteNote(note);
  Program p = Program::Launch(box.Exe());
  ASSERT_TRUE(p.WaitStarted(10min));
  p.ExpectNoErrorBox();
  ShowWindowByClick(p);
  TypeIntoNote(p, "!");
  p.TrayClick();  // the hide saves
  ASSERT_TRUE(WaitUntil([&] { return IsWindowVisible(p.Main()) == FALSE; }, 2min));
  const auto saved = box.Note();
  ASSERT_TRUE(saved.has_value());
  EXPECT_EQ(saved->size(), note.size() + 1);
  EXPECT_TRUE(*saved == note + "!") << "the saved note differs from the loaded one plus the typed byte";
  ChooseExit(p);
  EXPECT_EQ(p.WaitExit(2min), 0u);
  ReportLost(box.Dir(), {note + "!"});
}

}  // namespace
}  // namespace pinslate::e2e
