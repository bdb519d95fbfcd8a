// Whatever bytes the note file holds come back byte for byte (line breaks already CR LF).
#include <gtest/gtest.h>

#include <random>

#include "faults.h"
#include "harness.h"

namespace pinslate::e2e {
namespace {

// Every byte value but NUL, in random order, with CR LF pairs sprinkled in.
std::string RandomNote(size_t size, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_int_distribution<int> byte(1, 255);
  std::string note;
  while (note.size() < size) {
    int b = byte(gen);
    if (b == '\r' || b == '\n') {
      note += "\r\n";
    } else {
      note += static_cast<char>(b);
    }
  }
  return note;
}

TEST(BinaryNote, RandomBytesSurviveALoadAndASave) {
  Sandbox box;
  const std::string note = RandomNote(64 * 1024, 20261222);
  box.WriteNote(note);
  Program p = Program::Start(box);
  p.ExpectNoErrorBox();
  ASSERT_EQ(p.MemoText().size(), note.size());
  EXPECT_TRUE(p.MemoText() == note) << "the editor changed some bytes";
  ShowWindowByClick(p);
  p.TrayClick();  // hide, which saves
  ASSERT_TRUE(WaitUntil([&] { return IsWindowVisible(p.Main()) == FALSE; }, 3s));
  EXPECT_TRUE(box.Note() == note) << "the saved file differs from what was loaded";
  ChooseExit(p);
  EXPECT_EQ(p.WaitExit(), 0u);
  ReportLost(box.Dir(), {note});
}

}  // namespace
}  // namespace pinslate::e2e
