// The shell's start-up show command sets the state in which the window is shown: nothing shows
// at the start, and every show presents the window maximised or minimised when the program was
// started that way; any other show command is ignored.
#include <gtest/gtest.h>

#include "faults.h"
#include "harness.h"

namespace pinslate::e2e {
namespace {

struct StartCase {
  const char* name;
  int show;
  bool zoomed;
  bool iconic;
};

void PrintTo(const StartCase& c, std::ostream* os) { *os << c.name; }

class StartupShowXInput : public ::testing::TestWithParam<StartCase> {};

TEST_P(StartupShowXInput, EveryShowPresentsTheStartState) {
  const StartCase& c = GetParam();
  Sandbox box;
  box.WriteNote("note");
  Program p = Program::Start(box, c.show);
  EXPECT_FALSE(IsWindowVisible(p.Main())) << "nothing shows at the start";
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round == 0 ? "first show" : "second show");
    p.TrayClick();
    ASSERT_TRUE(WaitUntil([&] { return IsWindowVisible(p.Main()) != FALSE; }, 3s));
    EXPECT_EQ(IsZoomed(p.Main()) != FALSE, c.zoomed);
    EXPECT_EQ(IsIconic(p.Main()) != FALSE, c.iconic);
    EXPECT_FALSE(IsWindowVisible(p.App())) << "no taskbar button";
    p.TrayClick();
    ASSERT_TRUE(WaitUntil([&] { return IsWindowVisible(p.Main()) == FALSE; }, 3s));
  }
  ChooseExit(p);
  EXPECT_EQ(p.WaitExit(), 0u);
  EXPECT_EQ(box.Note(), std::optional<std::string>("note"));
}

INSTANTIATE_TEST_SUITE_P(, StartupShowXInput,
                         ::testing::Values(StartCase{"Normal", SW_SHOWNORMAL, false, false},
                                           StartCase{"Maximized", SW_SHOWMAXIMIZED, true, false},
                                           StartCase{"MinimizedNoActivate", SW_SHOWMINNOACTIVE, false, true},
                                           StartCase{"OtherValueIgnored", SW_SHOWMINIMIZED, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pinslate::e2e
