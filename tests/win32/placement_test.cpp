// The window placement memory on a real window, against a throwaway key of the current
// user's registry.
#include <windows.h>
#include <sddl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "placement/placement_memory.h"
#include "ui/application.h"
#include "ui/form.h"
#include "win/error.h"
#include "win/handles.h"

// Found by argument-dependent lookup, so they live where RECT does.
inline bool operator==(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
// Google Test uses this to print a rectangle in a failed comparison, for example
// "257,239,748,578", where it would otherwise dump raw bytes.
inline std::ostream& operator<<(std::ostream& os, const RECT& r) {
  return os << r.left << ',' << r.top << ',' << r.right << ',' << r.bottom;
}

namespace pinslate {
namespace {

// Where the form stands before a restore: 491 wide and 339 high. Tests expect it unchanged when
// nothing is applied, and its edges are also the fallbacks for missing or invalid words of
// "NormPos".
constexpr RECT kDesigned{257, 239, 748, 578};

class TestForm : public Form {
 public:
  TestForm() {
    // Without WS_VISIBLE the window starts hidden, which the restore tests rely on.
    // WS_EX_TOOLWINDOW makes Windows give placement coordinates relative to the screen, not to the
    // work area, so they compare directly with GetWindowRect. CreateOwnClass takes width and
    // height, hence the subtractions.
    CreateOwnClass(L"PinslatePlacementTestForm", L"Placement test",
                   WS_OVERLAPPED | WS_CAPTION | WS_THICKFRAME | WS_SYSMENU, WS_EX_TOOLWINDOW, kDesigned.left,
                   kDesigned.top, kDesigned.right - kDesigned.left, kDesigned.bottom - kDesigned.top, nullptr);
  }
};

// Builds a name only; no key is created here. Process id and tick count separate test runs, and
// the counter separates names made within the same tick of one run.
std::wstring NewKeyName() {
  static int counter = 0;
  return L"Software\\PinslateTest-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(GetTickCount()) +
         L"-" + std::to_wstring(++counter);
}

std::vector<std::wstring> ValueNames(const std::wstring& path) {
  std::vector<std::wstring> names;
  HKEY key = nullptr;
  // A missing key gives an empty list, the same as a key without values.
  if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return names;
  wchar_t name[256];
  for (DWORD i = 0;; ++i) {
    // Must be set again on every turn: the call takes the buffer's capacity here and overwrites it
    // with the length of the name it found.
    DWORD length = 256;
    if (RegEnumValueW(key, i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    names.emplace_back(name, length);
  }
  RegCloseKey(key);
  return names;
}

// What a save appends to "NormPos" for this screen, as a save on a scratch key shows it. The
// end-to-end tests hold the stored form's own copy; here only its use matters.
const std::wstring& ScreenSuffix() {
  // The lambda runs once, at the first call, and later calls return the kept text. That first call
  // creates a window and a registry key, so it belongs in a running test, not in static
  // initialisation.
  static const std::wstring suffix = [] {
    TestForm scratch;
    const std::wstring key = NewKeyName();
    PlacementMemory memory(scratch, key);
    // Needed before the save, because a save without a successful restore writes nothing and the
    // suffix would come out empty.
    memory.RestorePass();
    memory.SavePass();
    std::wstring found;
    for (const auto& name : ValueNames(key + L"\\TForm1")) {
      // "NormPos" has 7 characters, so what follows index 7 is the suffix. The plain "NormPos" is
      // written as well and has to be passed over.
      if (name.rfind(L"NormPos", 0) == 0 && name != L"NormPos") found = name.substr(7);
    }
    RegDeleteTreeW(HKEY_CURRENT_USER, key.c_str());
    return found;
  }();
  return suffix;
}

// "(screen)" in a name stands for this screen's suffix.
std::wstring Named(std::wstring name) {
  // Replaces the 8 characters of the marker, so "NormPos(screen)" becomes "NormPos" plus the
  // suffix. A name without the marker comes back unchanged.
  if (auto pos = name.find(L"(screen)"); pos != std::wstring::npos) name.replace(pos, 8, ScreenSuffix());
  return name;
}

int ScreenPixelsPerInch() {
  HDC dc = GetDC(nullptr);
  int ppi = GetDeviceCaps(dc, LOGPIXELSY);
  ReleaseDC(nullptr, dc);
  return ppi;
}

// One value for Store to write. The name may hold the "(screen)" marker; the text is ignored when
// the type is REG_DWORD.
struct StoredValue {
  std::wstring name;
  std::wstring text;
  DWORD type = REG_SZ;
};

struct ReadBack {
  std::wstring name;
  DWORD type;
  std::wstring text;
  bool terminated;  // the data ends with exactly one zero character
};

// Google Test builds a new fixture object for each test, so each one gets its own key name, form
// and placement memory. The subkey is not created until a test stores something or a save runs.
class PlacementTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A failure here skips the test body; without the suffix, a "(screen)" name would collapse
    // into its plain counterpart.
    ASSERT_FALSE(ScreenSuffix().empty()) << "a save wrote no place of its own for this screen";
    // The handler captures this fixture but is held by the application singleton, which outlives
    // it. TearDown therefore has to clear it.
    Application::Instance().OnShowError = [this](const std::wstring& message) { errors.push_back(message); };
  }
  void TearDown() override {
    Application::Instance().OnShowError = nullptr;
    RegDeleteTreeW(HKEY_CURRENT_USER, keyName.c_str());
  }

  std::wstring SubkeyName() const { return keyName + L"\\TForm1"; }

  // Creates the parent key too when it is missing, and opens the subkey if it already exists. The
  // caller must close the returned handle.
  HKEY CreateSubkey(DWORD options = 0) {
    HKEY key = nullptr;
    EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, SubkeyName().c_str(), 0, nullptr, options, KEY_ALL_ACCESS, nullptr,
                              &key, nullptr),
              ERROR_SUCCESS);
    return key;
  }

  // Adds to what the subkey holds and overwrites values of the same name, so a test can call it
  // again to spoil a single value.
  void Store(const std::vector<StoredValue>& values) {
    HKEY key = CreateSubkey();
    for (const auto& v : values) {
      std::wstring name = Named(v.name);
      if (v.type == REG_DWORD) {
        // The number itself is irrelevant; these tests need only a value whose type is not text.
        DWORD number = 7;
        RegSetValueExW(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof(number));
      } else {
        // A multi-string ends with two zeros.
        std::wstring data = v.text + (v.type == REG_MULTI_SZ ? std::wstring(1, L'\0') : L"");
        // The size is in bytes and counts the terminator that c_str() supplies. "100,200,600,500"
        // has 15 characters: 32 bytes as REG_SZ, 34 as REG_MULTI_SZ with its extra zero.
        RegSetValueExW(key, name.c_str(), 0, v.type, reinterpret_cast<const BYTE*>(data.c_str()),
                       static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t)));
      }
    }
    RegCloseKey(key);
  }

  // Gives `path` a security descriptor that allows reading and deleting only.
  static void MakeReadOnly(const std::wstring& path) {
    UniqueKey key;
    // WRITE_DAC is the one right needed to replace the access list.
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, WRITE_DAC, key.put()), ERROR_SUCCESS);
    UniqueLocal<PSECURITY_DESCRIPTOR> sd;
    // In this descriptor P shuts out entries inherited from the parent key, which could grant
    // writing again. The single entry allows Everyone key read (KR) and delete (SD); the delete
    // right lets TearDown remove the key.
    ASSERT_TRUE(
        ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:P(A;;KRSD;;;WD)", SDDL_REVISION_1, sd.put(), nullptr));
    EXPECT_EQ(RegSetKeySecurity(key.get(), DACL_SECURITY_INFORMATION, sd.get()), ERROR_SUCCESS);
  }

  static bool Exists(const std::wstring& path) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
  }

  // Lists the subkey's values in registry order, which need not be the order of writing. A missing
  // subkey gives an empty list. The first value that does not fit the buffers, a name over 255
  // characters or data over 1024 bytes, ends the listing.
  std::vector<ReadBack> ReadAll() const {
    std::vector<ReadBack> out;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, SubkeyName().c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return out;
    for (DWORD i = 0;; ++i) {
      wchar_t name[256];
      DWORD nameLen = 256, type = 0;
      BYTE data[1024];
      DWORD size = sizeof(data);
      if (RegEnumValueW(key, i, name, &nameLen, nullptr, &type, data, &size) != ERROR_SUCCESS) break;
      std::wstring text(reinterpret_cast<const wchar_t*>(data), size / sizeof(wchar_t));
      bool terminated = !text.empty() && text.back() == L'\0';
      // Strips one closing zero, after which any zero left over clears the flag. "0" with one zero
      // reads as "0" and terminated; with two zeros the text keeps one and counts as not
      // terminated.
      if (terminated) text.pop_back();
      terminated = terminated && text.find(L'\0') == std::wstring::npos;
      out.push_back({name, type, text, terminated});
    }
    RegCloseKey(key);
    return out;
  }

  // Takes names with the "(screen)" marker. No result means the value or the whole subkey is
  // absent, which differs from a value holding an empty text.
  std::optional<std::wstring> Stored(const std::wstring& name) const {
    for (const auto& v : ReadAll())
      if (v.name == Named(name)) return v.text;
    return std::nullopt;
  }

  RECT WindowRect() const {
    RECT r{};
    GetWindowRect(form.Handle(), &r);
    return r;
  }

  WINDOWPLACEMENT Placement() const {
    WINDOWPLACEMENT wp{};
    // GetWindowPlacement requires the length to be filled in before the call.
    wp.length = sizeof(wp);
    GetWindowPlacement(form.Handle(), &wp);
    return wp;
  }

  std::wstring keyName = NewKeyName();
  TestForm form;
  // Built from the form and the key name, so it must stay declared after both: members are
  // constructed in order of declaration and destroyed in reverse.
  PlacementMemory placement{form, keyName};
  std::vector<std::wstring> errors;
};

// The markers are resolved through Named inside the test, not here, since finding the suffix needs
// a window and the registry.
const std::vector<std::wstring> kSaveOrder = {
    L"FormVersion", L"Flags",           L"ShowCmd", L"PixelsPerInch", L"MinMaxPos(screen)",
    L"MinMaxPos",   L"NormPos(screen)", L"NormPos", L"Visible"};

// --- Restoring -----------------------------------------------------------------------------

struct RestoreCase {
  const char* what;
  std::vector<StoredValue> stored;
  RECT rect;                                      // where the window stands afterwards
  std::optional<POINT> minimized = std::nullopt;  // the minimized position, when one is applied
};

// Fallbacks work word by word. "100,x,600,5e2" keeps 100 and 600 and takes top 239 and bottom 578
// from kDesigned, while 99999999999 exceeds 32 bits and gives left 257. "MinMaxPos" words fall
// back to 0 instead. An empty or reversed width rejects the minimized position along with the
// rectangle.
const RestoreCase kRestoreCases[] = {
    {"nothing stored", {}, kDesigned},
    {"plain copy", {{L"NormPos", L"100,200,600,500"}}, {100, 200, 600, 500}},
    {"spaces around commas", {{L"NormPos", L"100, 200 ,600,500"}}, {100, 200, 600, 500}},
    {"leading and repeated separators", {{L"NormPos", L" ,,100,, 200  600,500"}}, {100, 200, 600, 500}},
    {"words after the fourth ignored", {{L"NormPos", L"100,200,600,500,1,2"}}, {100, 200, 600, 500}},
    {"two words: right and bottom from the window", {{L"NormPos", L"50,60"}}, {50, 60, 748, 578}},
    {"invalid words take their fallbacks", {{L"NormPos", L"100,x,600,5e2"}}, {100, 239, 600, 578}},
    {"number out of range takes its fallback", {{L"NormPos", L"99999999999,200,600,500"}}, {257, 200, 600, 500}},
    {"separators only is no data", {{L"NormPos", L", ,"}}, kDesigned},
    {"right equal to left applies nothing",
     {{L"NormPos", L"300,200,300,500"}, {L"MinMaxPos", L"11,22,33,44"}, {L"Flags", L"1"}},
     kDesigned},
    {"right less than left applies nothing",
     {{L"NormPos", L"600,200,100,500"}, {L"MinMaxPos", L"11,22,33,44"}, {L"Flags", L"1"}},
     kDesigned},
    // Flags 1 says the minimized position is to be used, which makes it visible here.
    {"MinMaxPos alone is data", {{L"Flags", L"1"}, {L"MinMaxPos", L"11,22,33,44"}}, kDesigned, POINT{11, 22}},
    {"MinMaxPos fields fall back to 0", {{L"Flags", L"1"}, {L"MinMaxPos(screen)", L"11"}}, kDesigned, POINT{11, 0}},
    {"both texts",
     {{L"Flags", L"1"}, {L"MinMaxPos", L"11,22,33,44"}, {L"NormPos", L"100,200,600,500"}},
     {100, 200, 600, 500},
     POINT{11, 22}},
    {"expandable string reads as text", {{L"NormPos", L"100,200,600,500", REG_EXPAND_SZ}}, {100, 200, 600, 500}},
    {"FormVersion -1 blocks",
     {{L"FormVersion", L"-1"}, {L"NormPos", L"100,200,600,500"}, {L"MinMaxPos", L"11,22"}, {L"Flags", L"1"}},
     kDesigned},
    {"FormVersion above 0 is read", {{L"FormVersion", L"1"}, {L"NormPos", L"100,200,600,500"}}, {100, 200, 600, 500}},
    {"FormVersion not a number reads as 0",
     {{L"FormVersion", L"-x"}, {L"NormPos", L"100,200,600,500"}},
     {100, 200, 600, 500}},
    {"Flags not a number keeps the window's",
     {{L"Flags", L"x"}, {L"NormPos", L"100,200,600,500"}, {L"MinMaxPos", L"11,22"}},
     {100, 200, 600, 500}},
    {"another pixels per inch ignores the place",
     {{L"PixelsPerInch", L"1"}, {L"NormPos", L"100,200,600,500"}, {L"MinMaxPos", L"11,22"}, {L"Flags", L"1"}},
     kDesigned},
    {"pixels per inch not a number reads as the screen's",
     {{L"PixelsPerInch", L"x"}, {L"NormPos", L"100,200,600,500"}},
     {100, 200, 600, 500}},
};

class RestoreTest : public PlacementTest, public ::testing::WithParamInterface<RestoreCase> {};

TEST_P(RestoreTest, AppliesWhatTheStoredValuesAllow) {
  const RestoreCase& c = GetParam();
  // With an empty list the subkey is never created, so "nothing stored" also covers a missing key.
  if (!c.stored.empty()) Store(c.stored);
  // Read before the restore because the initial minimized position comes from the system; cases
  // that apply none expect exactly this value afterwards.
  const POINT minBefore = Placement().ptMinPosition;

  placement.RestorePass();

  EXPECT_EQ(WindowRect(), c.rect);
  const POINT minAfter = Placement().ptMinPosition;
  const POINT minExpected = c.minimized.value_or(minBefore);
  EXPECT_EQ(minAfter.x, minExpected.x);
  EXPECT_EQ(minAfter.y, minExpected.y);
  EXPECT_FALSE(IsWindowVisible(form.Handle())) << "restoring must not show the window";
  EXPECT_TRUE(placement.Restored());
  EXPECT_TRUE(errors.empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, RestoreTest, ::testing::ValuesIn(kRestoreCases), [](const auto& info) {
  std::string name;
  // Test names may hold only letters, digits and underscores, so "plain copy" becomes
  // "plain_copy". Two descriptions differing only in punctuation would clash. The cast matters
  // because isalnum is undefined for negative values.
  for (const char* p = info.param.what; *p; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
  return name;
});

TEST_F(PlacementTest, ReadOnlySubkeyIsStillRead) {
  Store({{L"NormPos", L"100,200,600,500"}});
  // Has to follow Store, which could no longer write to the subkey.
  MakeReadOnly(SubkeyName());
  placement.RestorePass();
  EXPECT_EQ(WindowRect(), (RECT{100, 200, 600, 500}));
  EXPECT_TRUE(errors.empty());
}

// --- Values of the wrong registry type -------------------------------------------------------

class WrongTypeTest : public PlacementTest, public ::testing::WithParamInterface<StoredValue> {};

TEST_P(WrongTypeTest, StopsTheRestoreAndBlocksTheSave) {
  // The parameter comes last so that it replaces the good value when both have the same name. The
  // valid place beside it would move the window if the restore did not stop.
  Store({{L"NormPos(screen)", L"100,200,600,500"}, {L"MinMaxPos(screen)", L"11,22,33,44"}, GetParam()});
  try {
    placement.RestorePass();
    ADD_FAILURE() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(e.message(), L"Ung\u00fcltiger Datentyp f\u00fcr '" + Named(GetParam().name) + L"'");
  }
  EXPECT_FALSE(placement.Restored());
  EXPECT_EQ(WindowRect(), kDesigned);

  placement.SavePass();
  EXPECT_FALSE(placement.Saved());
  // Store never wrote "Visible", so finding it would prove that a save took place.
  EXPECT_FALSE(Stored(L"Visible").has_value());
}

// The last case shows that the type decides, not the content: a usable text is refused as
// REG_MULTI_SZ, although kRestoreCases accepts one as REG_EXPAND_SZ.
INSTANTIATE_TEST_SUITE_P(Values, WrongTypeTest,
                         ::testing::Values(StoredValue{L"FormVersion", L"", REG_DWORD},
                                           StoredValue{L"Flags", L"", REG_DWORD},
                                           StoredValue{L"MinMaxPos(screen)", L"", REG_DWORD},
                                           StoredValue{L"NormPos(screen)", L"", REG_DWORD},
                                           StoredValue{L"PixelsPerInch", L"", REG_DWORD},
                                           StoredValue{L"NormPos(screen)", L"100,200,600,500", REG_MULTI_SZ}));

TEST_F(PlacementTest, WrongTypeIsReportedAtEveryShowAndTheShowGoesOn) {
  Store({{L"NormPos", L"100,200,600,500"}, {L"Flags", L"", REG_DWORD}});
  int shows = 0;
  // Attach ties the restore and save to the form's events, with the given handler run after the
  // restore. An error raised there reaches OnShowError, whereas a direct RestorePass throws it to
  // the caller.
  placement.Attach({.show = [&] { ++shows; }});

  form.Show();
  form.Hide();
  form.Show();
  form.Destroy();

  EXPECT_EQ(shows, 2);
  EXPECT_EQ(errors, std::vector<std::wstring>(2, L"Ung\u00fcltiger Datentyp f\u00fcr 'Flags'"));
  EXPECT_FALSE(Stored(L"Visible").has_value()) << "no save in a run that never restored";
}

TEST_F(PlacementTest, EarlierSuccessfulRestoreStillAllowsTheSave) {
  placement.Attach({});
  // Succeeds with nothing stored, and that success still counts after the later show fails.
  form.Show();
  form.Hide();
  Store({{L"Flags", L"", REG_DWORD}});
  form.Show();
  ASSERT_EQ(errors.size(), 1u);

  placement.SavePass();  // the wrong value is overwritten with the window's flags
  EXPECT_EQ(Stored(L"Flags"), L"0");
  // A save called directly writes "0" although the form has been shown; the tests get "1" from a
  // save made during Destroy.
  EXPECT_EQ(Stored(L"Visible"), L"0");
}

// --- Saving ----------------------------------------------------------------------------------

TEST_F(PlacementTest, SaveWritesNineTerminatedStringsInOrder) {
  Store({{L"Flags", L"1"}, {L"MinMaxPos", L"11,22,33,44"}});
  placement.RestorePass();
  SetWindowPos(form.Handle(), nullptr, 120, 130, 400, 300, SWP_NOZORDER | SWP_NOACTIVATE);
  // Removes the input values, so whatever is found afterwards was written by the save, which must
  // also create the key again.
  RegDeleteTreeW(HKEY_CURRENT_USER, keyName.c_str());

  placement.SavePass();

  const auto saved = placement.ValuesToSave();
  std::vector<std::wstring> order;
  for (const auto& [name, text] : saved) order.push_back(name);
  std::vector<std::wstring> expectedOrder;
  for (const auto& name : kSaveOrder) expectedOrder.push_back(Named(name));
  EXPECT_EQ(order, expectedOrder);

  // The registry holds exactly those values (it may list them in another order).
  auto stored = ReadAll();
  ASSERT_EQ(stored.size(), 9u);
  for (const auto& v : stored) {
    EXPECT_EQ(v.type, static_cast<DWORD>(REG_SZ)) << v.name;
    EXPECT_TRUE(v.terminated);
    auto it = std::find_if(saved.begin(), saved.end(), [&](const auto& s) { return s.first == v.name; });
    // Fatal on purpose: the next line dereferences the iterator.
    ASSERT_NE(it, saved.end());
    EXPECT_EQ(v.text, it->second);
  }

  const WINDOWPLACEMENT wp = Placement();
  // 11,22 is the minimized position restored above. The maximized position is read from the live
  // window rather than assumed to be the stored 33,44.
  const std::wstring minMax =
      L"11,22," + std::to_wstring(wp.ptMaxPosition.x) + L"," + std::to_wstring(wp.ptMaxPosition.y);
  EXPECT_EQ(Stored(L"FormVersion"), L"0");
  EXPECT_EQ(Stored(L"Flags"), std::to_wstring(wp.flags));
  EXPECT_EQ(Stored(L"ShowCmd"), L"1");
  EXPECT_EQ(Stored(L"PixelsPerInch"), std::to_wstring(ScreenPixelsPerInch()));
  EXPECT_EQ(Stored(L"MinMaxPos(screen)"), minMax);
  EXPECT_EQ(Stored(L"MinMaxPos"), minMax);
  // Stored as edges, not as a size: 120 + 400 = 520 and 130 + 300 = 430.
  EXPECT_EQ(Stored(L"NormPos(screen)"), L"120,130,520,430");
  EXPECT_EQ(Stored(L"NormPos"), L"120,130,520,430");
  EXPECT_EQ(Stored(L"Visible"), L"0");
  EXPECT_TRUE(placement.Saved());
}

TEST_F(PlacementTest, SaveBeforeAnyRestoreTouchesNothing) {
  placement.SavePass();
  EXPECT_FALSE(placement.Saved());
  EXPECT_FALSE(Exists(keyName));
}

struct ShowCmdCase {
  bool mainForm;
  bool minimized;
  const wchar_t* expected;
};

class ShowCmdTest : public PlacementTest, public ::testing::WithParamInterface<ShowCmdCase> {
 protected:
  static void SetUpTestSuite() {
    if (!Application::Instance().Handle()) Application::Instance().Initialize();
  }
  // The application is shared by all tests in the process. Its main form pointer must be cleared
  // before this fixture's form is gone, and the minimized state undone so that the next case
  // starts from normal.
  void TearDown() override {
    Application& app = Application::Instance();
    app.mainForm = nullptr;
    app.Restore();
    ShowWindow(app.Handle(), SW_HIDE);
    PlacementTest::TearDown();
  }
};

TEST_P(ShowCmdTest, IsTwoOnlyWhileTheApplicationOfTheMainFormIsMinimized) {
  Application& app = Application::Instance();
  if (GetParam().mainForm) app.mainForm = &form;
  if (GetParam().minimized) app.Minimize();
  // Checks the precondition: if the application did not reach the wanted state, the saved
  // "ShowCmd" would prove nothing.
  ASSERT_EQ(app.IsMinimized(), GetParam().minimized);

  placement.RestorePass();
  placement.SavePass();
  EXPECT_EQ(Stored(L"ShowCmd"), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, ShowCmdTest,
                         ::testing::Values(ShowCmdCase{true, true, L"2"}, ShowCmdCase{true, false, L"1"},
                                           ShowCmdCase{false, true, L"1"}));

// --- The form's events -----------------------------------------------------------------------

TEST_F(PlacementTest, ShowRestoresBeforeTheFormsOwnHandler) {
  Store({{L"NormPos", L"100,200,600,500"}});
  RECT seen{};
  bool visible = true;
  placement.Attach({.show = [&] {
    // Recorded inside the handler, since after Show returns it could no longer be told whether the
    // move came before the window appeared.
    seen = WindowRect();
    visible = IsWindowVisible(form.Handle()) != FALSE;
  }});
  form.Show();
  EXPECT_EQ(seen, (RECT{100, 200, 600, 500}));
  EXPECT_FALSE(visible);
  EXPECT_TRUE(IsWindowVisible(form.Handle()));
  EXPECT_EQ(WindowRect(), (RECT{100, 200, 600, 500}));
}

TEST_F(PlacementTest, DestroyAfterAShowSavesWithVisibleOneBeforeTheFormsOwnHandler) {
  std::optional<std::wstring> visibleSeen;
  bool destroyingSeen = false;
  placement.Attach({.destroy = [&] {
    // Reading the registry from within the handler proves the order: the value is there only if
    // the save has already run.
    visibleSeen = Stored(L"Visible");
    destroyingSeen = placement.Destroying();
  }});
  form.Show();
  form.Destroy();
  EXPECT_EQ(visibleSeen, L"1");
  EXPECT_FALSE(destroyingSeen) << "the flag is set only during the save";
  EXPECT_TRUE(placement.Saved());
}

TEST_F(PlacementTest, CloseQuerySavesOnceAndDestroyDoesNotSaveAgain) {
  placement.Attach({});
  form.Show();
  EXPECT_TRUE(form.CloseQuery());
  EXPECT_EQ(Stored(L"Visible"), L"0");
  // Clears the first save's result, so a second save in Destroy would betray itself by creating
  // the subkey again.
  RegDeleteTreeW(HKEY_CURRENT_USER, SubkeyName().c_str());
  form.Destroy();
  EXPECT_FALSE(Exists(SubkeyName()));
}

TEST_F(PlacementTest, ShowingAgainAfterACloseQueryLetsDestroySave) {
  placement.Attach({});
  form.Show();
  form.CloseQuery();
  form.Hide();
  form.Show();
  // The new show has withdrawn the mark left by the close query's save; otherwise Destroy would
  // skip its own save and "Visible" would stay "0".
  EXPECT_FALSE(placement.Saved());
  form.Destroy();
  EXPECT_EQ(Stored(L"Visible"), L"1");
}

TEST_F(PlacementTest, CloseRefusedByTheFormsOwnHandlerSavesNothing) {
  bool asked = false;
  placement.Attach({.closeQuery = [&](bool& canClose) {
    asked = true;
    // The refusal must be known before the save, so the form's own handler runs first here, unlike
    // in the destroy event.
    canClose = false;
  }});
  form.Show();
  EXPECT_FALSE(form.CloseQuery());
  EXPECT_TRUE(asked);
  EXPECT_FALSE(Stored(L"Visible").has_value());
}

// --- Failing writes --------------------------------------------------------------------------

TEST_F(PlacementTest, SubkeyThatCannotBeCreatedIsReportedAndTheCloseGoesOn) {
  // A key that lives only in memory can have no lasting subkey.
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, keyName.c_str(), 0, nullptr, REG_OPTION_VOLATILE, KEY_ALL_ACCESS,
                            nullptr, &key, nullptr),
            ERROR_SUCCESS);
  RegCloseKey(key);
  placement.Attach({});
  form.Show();
  EXPECT_TRUE(placement.Restored());

  EXPECT_TRUE(form.CloseQuery());
  EXPECT_FALSE(placement.Saved());
  form.Destroy();  // tries once more
  // Two entries, one from the close query and one from Destroy. The reported text ends with a
  // period that the thrown Error in the next test lacks; the wrong-type message, which ends in a
  // quote mark, is reported without one.
  EXPECT_EQ(errors, std::vector<std::wstring>(2, L"Erzeugung von Schl\u00fcssel TForm1 misslungen."));
}

TEST_F(PlacementTest, ReadOnlySubkeyFailsTheSave) {
  Store({{L"Flags", L"0"}});
  MakeReadOnly(SubkeyName());
  // A successful restore is needed first, or SavePass would return quietly without trying to
  // write.
  placement.RestorePass();
  try {
    placement.SavePass();
    ADD_FAILURE() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(e.message(), L"Erzeugung von Schl\u00fcssel TForm1 misslungen");
  }
  EXPECT_FALSE(placement.Saved());
  // Only the "Flags" value stored above remains: the save failed before writing any value.
  EXPECT_EQ(ReadAll().size(), 1u);
}

TEST_F(PlacementTest, KeyThatCannotBeOpenedReadsNothingAndFailsTheSave) {
  Store({{L"NormPos", L"100,200,600,500"}});
  // Restricts the top key only. Unlike a read-only subkey, this keeps the stored place from being
  // read, and the restore still counts as successful, as if nothing were stored.
  MakeReadOnly(keyName);
  placement.RestorePass();
  EXPECT_TRUE(placement.Restored());
  EXPECT_EQ(WindowRect(), kDesigned);
  EXPECT_TRUE(errors.empty());

  placement.Attach({});
  form.CloseQuery();
  // The message names the top key here, not TForm1, because the save already fails at that level.
  EXPECT_EQ(errors, std::vector<std::wstring>{L"Erzeugung von Schl\u00fcssel " + keyName + L" misslungen."});
}

// --- The caption brought onto the screen -----------------------------------------------------

constexpr int kMin = std::numeric_limits<int>::min(), kMax = std::numeric_limits<int>::max();

// Rectangles are in the order stored, work area, expected; right and bottom lie just outside the
// area, as Windows counts them.
struct CaptionCase {
  const char* what;
  RECT stored, work, expected;
};

constexpr RECT kScreen{0, 0, 1024, 768};
constexpr int kCaption = 20;

// With a 20 pixel caption the lowest allowed top is 768 - 20 = 748, so 760 moves to 748 and the
// 300 pixel height is kept. A window only 10 high stops at 758. Off the right edge, a width of 500
// gives left 1024 - 500 = 524. From kMin to kMax the width is 4294967295, which overflows int, so
// sizes need wider arithmetic.
const CaptionCase kCaptionCases[] = {
    {"inside stays", {100, 100, 600, 400}, kScreen, {100, 100, 600, 400}},
    {"touching every edge stays", {0, 0, 1024, 768}, kScreen, {0, 0, 1024, 768}},
    {"caption above moves down", {100, -200, 600, 150}, kScreen, {100, 0, 600, 350}},
    {"off the left edge moves right", {-450, 100, 50, 400}, kScreen, {0, 100, 500, 400}},
    {"off the right edge moves left", {900, 100, 1400, 400}, kScreen, {524, 100, 1024, 400}},
    {"caption below moves up; the body may hang below", {100, 760, 600, 1060}, kScreen, {100, 748, 600, 1048}},
    {"caption just inside the bottom stays", {100, 748, 600, 1048}, kScreen, {100, 748, 600, 1048}},
    {"wider than the work area shrinks to it", {-100, 50, 2000, 300}, kScreen, {0, 50, 1024, 300}},
    {"taller than the work area shrinks to it", {10, -100, 500, 1000}, kScreen, {10, 0, 500, 768}},
    {"shorter than the caption comes whole onto the screen", {100, 900, 300, 910}, kScreen, {100, 758, 300, 768}},
    {"the whole 32-bit plane", {kMin, kMin, kMax, kMax}, kScreen, {0, 0, 1024, 768}},
    {"width beyond 32 bits", {kMin, 10, kMax, 310}, kScreen, {0, 10, 1024, 310}},
    {"at the far corner of the plane", {kMax - 10, kMax - 10, kMax, kMax}, kScreen, {1014, 758, 1024, 768}},
    {"a monitor to the right", {900, 100, 1400, 400}, {1024, 0, 2304, 1024}, {1024, 100, 1524, 400}},
    {"a monitor to the left, above the origin",
     {-1500, -50, -1000, 300},
     {-1280, -200, 0, 824},
     {-1280, -50, -780, 300}},
    {"a work area that leaves out a taskbar", {0, 0, 500, 300}, {0, 40, 1024, 768}, {0, 40, 500, 340}},
};

// Google Test finds this by argument-dependent lookup and shows the description in place of the
// structure's bytes.
void PrintTo(const CaptionCase& c, std::ostream* os) { *os << c.what; }

class CaptionInsideTest : public ::testing::TestWithParam<CaptionCase> {};

TEST_P(CaptionInsideTest, MovesTheRectangleKeepingItsSizeWhereItFits) {
  const CaptionCase& c = GetParam();
  EXPECT_EQ(WithCaptionInside(c.stored, c.work, kCaption), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, CaptionInsideTest, ::testing::ValuesIn(kCaptionCases), [](const auto& info) {
  std::string name;
  for (const char* p = info.param.what; *p; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
  return name;
});

// On a real window: the caption's height is the window's own, the work area the nearest
// monitor's, and the stored text stays as it was.
TEST_F(PlacementTest, StoredCaptionAboveTheScreenComesDownAndTheStoreStays) {
  Store({{L"NormPos", L"100,-300,600,20"}});
  placement.RestorePass();
  MONITORINFO mi{};
  mi.cbSize = sizeof mi;
  GetMonitorInfoW(MonitorFromWindow(form.Handle(), MONITOR_DEFAULTTONEAREST), &mi);
  // The stored height is 20 - (-300) = 320 and is kept below the new top. Left and right are
  // expected unchanged, so the work area must span 100 to 600.
  EXPECT_EQ(WindowRect(), (RECT{100, mi.rcWork.top, 600, mi.rcWork.top + 320}));
  EXPECT_EQ(Stored(L"NormPos"), std::optional<std::wstring>(L"100,-300,600,20"));
  EXPECT_TRUE(errors.empty());
}

TEST_F(PlacementTest, StoredCaptionJustBelowTheWorkAreaComesUpByTheCaptionsHeight) {
  MONITORINFO mi{};
  mi.cbSize = sizeof mi;
  // Queried before the restore, unlike in the previous test, because the stored text is built from
  // the work area's bottom edge.
  GetMonitorInfoW(MonitorFromWindow(form.Handle(), MONITOR_DEFAULTTONEAREST), &mi);
  const LONG bottom = mi.rcWork.bottom;
  Store({{L"NormPos", L"100," + std::to_wstring(bottom) + L",600," + std::to_wstring(bottom + 300)}});
  placement.RestorePass();
  POINT client{0, 0};
  // The client area's origin in screen coordinates, less the window's top, gives the height of
  // frame and caption together. If that were 25 and the work area ended at 768, the expected top
  // would be 743.
  ClientToScreen(form.Handle(), &client);
  const RECT r = WindowRect();
  EXPECT_EQ(r.bottom - r.top, 300) << "the height fits and is kept";
  EXPECT_EQ(r.top, bottom - (client.y - r.top)) << "the caption ends at the bottom of the work area";
}

}  // namespace
}  // namespace pinslate
