// The window's place from one run to the next, through the real program: what each way of ending
// a run leaves under HKCU\Software\<exe name>\TForm1, and what a stored place does at the shows
// of the next run.
#include <gtest/gtest.h>

#include <cwchar>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "e2e_util.h"
#include "faults.h"
#include "harness.h"

namespace pinslate::e2e {
namespace {

// Where the design puts the window: 257,239 and 491 by 339 pixels.
constexpr RECT kDesigned{257, 239, 748, 578};
// Somewhere else, and another size.
constexpr RECT kMoved{40, 50, 540, 420};

int ScreenPixelsPerInch() {
  HDC dc = GetDC(nullptr);
  const int ppi = GetDeviceCaps(dc, LOGPIXELSY);
  ReleaseDC(nullptr, dc);
  return ppi;
}

std::wstring WideText(const RECT& r) { return Widen(TextOfRect(r)); }

// Every value of the subkey as text; a value that is not a string shows as "<not a string>".
std::map<std::wstring, std::wstring> StoredValues(const Sandbox& box) {
  std::map<std::wstring, std::wstring> values;
  for (const auto& name : RegValueNames(box.FormKey())) {
    values[name] = RegReadString(box.FormKey(), name).value_or(L"<not a string>");
  }
  return values;
}

// What a save of a window that stood at `normal` and was never minimised or maximised writes.
std::map<std::wstring, std::wstring> ExpectedSave(const RECT& normal, const wchar_t* showCmd, const wchar_t* visible,
                                                  const std::wstring& minMax) {
  return {
      {L"FormVersion", L"0"},
      {L"Flags", L"0"},
      {L"ShowCmd", showCmd},
      {L"PixelsPerInch", std::to_wstring(ScreenPixelsPerInch())},
      {L"MinMaxPos" + ScreenSuffix(), minMax},
      {L"MinMaxPos", minMax},
      {L"NormPos" + ScreenSuffix(), WideText(normal)},
      {L"NormPos", WideText(normal)},
      {L"Visible", visible},
  };
}

// Moves and sizes the shown window as a user's drag would.
void MoveWindowTo(const Program& p, const RECT& r) {
  ASSERT_TRUE(SetWindowPos(p.Main(), nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                           SWP_NOZORDER | SWP_NOACTIVATE));
  ASSERT_TRUE(WaitUntil([&] { return TextOfRect(RectOf(p.Main())) == TextOfRect(r); }, 2s))
      << "the window did not move";
}

// ---------------------------------------------------------------- runs that never show the window

struct Ending {
  const char* name;
  void (*end)(Program&);
};

void ExitFromTrayMenu(Program& p) { ChooseExit(p); }
void CloseRequest(Program& p) { p.Close(); }
void LogOffEnding(Program& p) { EXPECT_TRUE(p.LogOff().ended) << "the log-off was refused"; }

void PrintTo(const Ending& c, std::ostream* os) { *os << c.name; }

class NeverShownTest : public ::testing::TestWithParam<Ending> {};

TEST_P(NeverShownTest, CreatesNoKey) {
  Sandbox box;
  Program p = Program::Start(box);
  GetParam().end(p);
  EXPECT_EQ(p.WaitExit(), 0u);
  EXPECT_FALSE(RegKeyExists(box.AppKey())) << "a run that never showed the window touched the registry";
}

const Ending kNeverShownEndings[] = {
    {"ExitFromTrayMenu", ExitFromTrayMenu},
    {"CloseRequest", CloseRequest},
    {"LogOff", LogOffEnding},
};
INSTANTIATE_TEST_SUITE_P(Placement, NeverShownTest, ::testing::ValuesIn(kNeverShownEndings),
                         [](const auto& info) { return std::string(info.param.name); });

// The first show of a first run finds nothing, applies nothing, and leaves the key behind empty.
TEST(Placement, FirstShowOfAFirstRunLeavesAnEmptyKeyAndTheDesignedPlace) {
  Sandbox box;
  Program p = Program::Start(box);
  ShowWindowByClick(p);
  EXPECT_EQ(TextOfRect(RectOf(p.Main())), TextOfRect(kDesigned));
  EXPECT_TRUE(RegKeyExists(box.AppKey()));
  EXPECT_FALSE(RegKeyExists(box.FormKey())) << "the show wrote something";
  ChooseExit(p);
  EXPECT_EQ(p.WaitExit(), 0u);
}

// ---------------------------------------------------------------- what each ending of a shown run writes

struct ShownEnding {
  const char* name;
  bool hideFirst;  // through the tray toggle
  void (*end)(Program&);
  const wchar_t* showCmd;
  const wchar_t* visible;
};

void PrintTo(const ShownEnding& c, std::ostream* os) { *os << c.name; }

class ShownEndingTest : public ::testing::TestWithParam<ShownEnding> {};

TEST_P(ShownEndingTest, WritesTheNineValuesOnce) {
  const ShownEnding& c = GetParam();
  Sandbox box;
  Program p = Program::Start(box);
  ShowWindowByClick(p);
  if (c.hideFirst) HideWindowByClick(p);
  c.end(p);
  p.ExpectNoErrorBox(0ms);
  EXPECT_EQ(p.WaitExit(), 0u);
  // "MinMaxPos" is what the system reports for a window never minimised or maximised (Wine
  // answers -1 for each field whatever the show handed it), so only its form is checked here;
  // both copies must hold the same text.
  const auto stored = StoredValues(box);
  const std::wstring minMax = stored.count(L"MinMaxPos") ? stored.at(L"MinMaxPos") : L"<missing>";
  int fields[4];
  wchar_t rest = 0;
  EXPECT_EQ(swscanf(minMax.c_str(), L"%d,%d,%d,%d%lc", &fields[0], &fields[1], &fields[2], &fields[3], &rest), 4)
      << Narrow(minMax);
  EXPECT_EQ(stored, ExpectedSave(kDesigned, c.showCmd, c.visible, minMax));
}

const ShownEnding kShownEndings[] = {
    {"ExitWhileShown", false, ExitFromTrayMenu, L"1", L"1"},
    {"ExitWhileHidden", true, ExitFromTrayMenu, L"2", L"1"},
    // "Visible" "0": a second save at the destruction would have made it "1".
    {"CloseRequest", false, CloseRequest, L"1", L"0"},
    {"LogOffWhileShown", false, LogOffEnding, L"1", L"0"},
    {"LogOffWhileHidden", true, LogOffEnding, L"2", L"0"},
};
INSTANTIATE_TEST_SUITE_P(Placement, ShownEndingTest, ::testing::ValuesIn(kShownEndings),
                         [](const auto& info) { return std::string(info.param.name); });

// A cancelled log-off has saved once. The end of the run saves again only when a show came in
// between: a window moved after the query alone is not stored.
struct CancelledLogOff {
  const char* name;
  bool showAgain;  // hidden and shown through the tray after the cancelled end
  const wchar_t* visible;
  RECT stored;
};

void PrintTo(const CancelledLogOff& c, std::ostream* os) { *os << c.name; }

class CancelledLogOffTest : public ::testing::TestWithParam<CancelledLogOff> {};

TEST_P(CancelledLogOffTest, ThenExit) {
  const CancelledLogOff& c = GetParam();
  Sandbox box;
  Program p = Program::Start(box);
  ShowWindowByClick(p);
  for (HWND w : p.Windows()) {
    EXPECT_EQ(p.Deliver(w, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF).answer, std::optional<LRESULT>(TRUE));
  }
  for (HWND w : p.Windows()) p.Deliver(w, WM_ENDSESSION, FALSE, ENDSESSION_LOGOFF);
  EXPECT_EQ(RegReadString(box.FormKey(), L"Visible"), std::optional<std::wstring>(L"0"));
  if (c.showAgain) {
    ASSERT_NO_FATAL_FAILURE(HideWindowByClick(p));
    ShowWindowByClick(p);
  }
  ASSERT_NO_FATAL_FAILURE(MoveWindowTo(p, kMoved));
  ChooseExit(p);
  EXPECT_EQ(p.WaitExit(), 0u);
  EXPECT_EQ(RegReadString(box.FormKey(), L"Visible"), std::optional<std::wstring>(c.visible));
  EXPECT_EQ(RegReadString(box.FormKey(), L"NormPos"), std::optional<std::wstring>(WideText(c.stored)));
}

const CancelledLogOff kCancelledLogOffs[] = {
    {"ShownAgainSavesAtTheEnd", true, L"1", kMoved},
    {"StillShownSavesNoMore", false, L"0", kDesigned},
};
INSTANTIATE_TEST_SUITE_P(Placement, CancelledLogOffTest, ::testing::ValuesIn(kCancelledLogOffs),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- a stored place at the next run

TEST(Placement, PlaceOfOneRunIsTheFirstShowOfTheNext) {
  Sandbox box;
  const RECT moved{60, 70, 660, 500};
  {
    Program p = Program::Start(box);
    ShowWindowByClick(p);
    ASSERT_NO_FATAL_FAILURE(MoveWindowTo(p, moved));
    ChooseExit(p);
    ASSERT_EQ(p.WaitExit(), 0u);
  }
  Program p = Program::Start(box);
  ShowWindowByClick(p);
  EXPECT_EQ(TextOfRect(RectOf(p.Main())), TextOfRect(moved));
  p.Close();
  EXPECT_EQ(p.WaitExit(), 0u);
}

struct Stored {
  std::wstring name;  // the screen's suffix is appended when suffixed is set
  bool suffixed;
  DWORD type;
  std::string bytes;  // as the registry holds them; strings are UTF-16 with their zero
};

Stored Str(std::wstring name, std::wstring_view text, bool suffixed = false) {
  std::wstring z(text);
  const auto* p = reinterpret_cast<const char*>(z.c_str());
  return {std::move(name), suffixed, REG_SZ, std::string(p, (z.size() + 1) * sizeof(wchar_t))};
}
Stored ThisScreen(std::wstring name, std::wstring_view text) { return Str(std::move(name), text, true); }
Stored Dword(std::wstring name, DWORD v, bool suffixed) {
  return {std::move(name), suffixed, REG_DWORD, std::string(reinterpret_cast<const char*>(&v), sizeof v)};
}

constexpr RECT kA{100, 120, 600, 480};
constexpr RECT kB{30, 40, 430, 340};

struct StoredPlace {
  const char* name;
  std::vector<Stored> values;  // "PixelsPerInch" equal to the screen's is always added
  RECT shownAt;
  const wchar_t* badValue;  // the value the error box names, without the screen's suffix; or null
};

void PrintTo(const StoredPlace& c, std::ostream* os) { *os << c.name; }

class StoredPlaceTest : public ::testing::TestWithParam<StoredPlace> {};

TEST_P(StoredPlaceTest, FirstShowPutsTheWindowWhereTheStoreSays) {
  const StoredPlace& c = GetParam();
  Sandbox box;
  RegWriteString(box.FormKey(), L"PixelsPerInch", std::to_wstring(ScreenPixelsPerInch()));
  for (const Stored& v : c.values) {
    RegWrite(box.FormKey(), v.suffixed ? v.name + ScreenSuffix() : v.name, v.type, v.bytes);
  }
  Program p = Program::Start(box);
  p.TrayClick();
  if (c.badValue) {
    // The box adds no full stop after a closing quote.
    p.ExpectErrorBox(Message(texts::kBadDataType, c.badValue + ScreenSuffix()));
  } else {
    p.ExpectNoErrorBox(0ms);
  }
  ASSERT_TRUE(WaitUntil([&] { return IsWindowVisible(p.Main()) != FALSE; }, 3s)) << "the window did not show";
  EXPECT_EQ(TextOfRect(RectOf(p.Main())), TextOfRect(c.shownAt));
  ChooseExit(p);
  EXPECT_EQ(p.WaitExit(), 0u);
  if (c.badValue) {
    // The failed restore leaves the run without a save.
    EXPECT_FALSE(RegReadString(box.FormKey(), L"FormVersion")) << "the run saved after a failed restore";
  } else {
    EXPECT_EQ(RegReadString(box.FormKey(), L"NormPos"), std::optional<std::wstring>(WideText(c.shownAt)));
  }
}

const StoredPlace kStoredPlaces[] = {
    {"ThisScreensCopy", {ThisScreen(L"NormPos", WideText(kA))}, kA, nullptr},
    {"ThisScreensCopyBeforeThePlainOne",
     {ThisScreen(L"NormPos", WideText(kA)), Str(L"NormPos", WideText(kB))},
     kA,
     nullptr},
    {"PlainCopyWhenOnlyAnotherScreenHasOne",
     {Str(L"NormPos(800x600)", WideText(kA)), Str(L"NormPos", WideText(kB))},
     kB,
     nullptr},
    {"PlainCopyWhenThisScreensIsEmpty", {ThisScreen(L"NormPos", L""), Str(L"NormPos", WideText(kB))}, kB, nullptr},
    {"AnotherScreensCopyAloneIsIgnored", {Str(L"NormPos(800x600)", WideText(kA))}, kDesigned, nullptr},
    {"FormVersionMinusOneBlocks",
     {Str(L"FormVersion", L"-1"), ThisScreen(L"NormPos", WideText(kA))},
     kDesigned,
     nullptr},
    {"WrongTypeShowsTheErrorAndTheWindowStillShows",
     {Dword(L"NormPos", 5, true), Str(L"NormPos", WideText(kB))},
     kDesigned,
     L"NormPos"},
};
INSTANTIATE_TEST_SUITE_P(Placement, StoredPlaceTest, ::testing::ValuesIn(kStoredPlaces),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- every hide stores the place

struct MovedCase {
  const char* name;
  bool placeStored;         // before the run
  bool writtenWhileHidden;  // another program stores kA while the window is hidden
};

void PrintTo(const MovedCase& c, std::ostream* os) { *os << c.name; }

class MovedTest : public ::testing::TestWithParam<MovedCase> {};

// A hide stores where the window stands, as a close request would; the next show applies the
// store, so the window comes back where it was left, or where another program put it meanwhile.
TEST_P(MovedTest, ShownAgainAfterAMoveAndAHide) {
  const MovedCase& c = GetParam();
  Sandbox box;
  if (c.placeStored) {
    RegWriteString(box.FormKey(), L"PixelsPerInch", std::to_wstring(ScreenPixelsPerInch()));
    RegWriteString(box.FormKey(), L"NormPos" + ScreenSuffix(), WideText(kA));
  }
  const RECT first = c.placeStored ? kA : kDesigned;
  Program p = Program::Start(box);
  ShowWindowByClick(p);
  ASSERT_EQ(TextOfRect(RectOf(p.Main())), TextOfRect(first));
  ASSERT_NO_FATAL_FAILURE(MoveWindowTo(p, kB));
  ASSERT_NO_FATAL_FAILURE(HideWindowByClick(p));
  p.ExpectNoErrorBox(0ms);
  const auto stored = StoredValues(box);
  const std::wstring minMax = stored.count(L"MinMaxPos") ? stored.at(L"MinMaxPos") : L"<missing>";
  EXPECT_EQ(stored, ExpectedSave(kB, L"2", L"0", minMax)) << "what the hide stored";
  if (c.writtenWhileHidden) RegWriteString(box.FormKey(), L"NormPos" + ScreenSuffix(), WideText(kA));
  ShowWindowByClick(p);
  EXPECT_EQ(TextOfRect(RectOf(p.Main())), TextOfRect(c.writtenWhileHidden ? kA : kB));
  ChooseExit(p);
  EXPECT_EQ(p.WaitExit(), 0u);
  EXPECT_EQ(RegReadString(box.FormKey(), L"Visible"), std::optional<std::wstring>(L"1")) << "Exit stores again";
}

const MovedCase kMovedCases[] = {
    {"BackWhereLeftOverTheStoredPlace", true, false},
    {"BackWhereLeftWithNothingStored", false, false},
    {"WhereAnotherProgramPutItWhileHidden", true, true},
};
INSTANTIATE_TEST_SUITE_P(Placement, MovedTest, ::testing::ValuesIn(kMovedCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pinslate::e2e
