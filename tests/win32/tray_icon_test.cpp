// The tray icon component in this process, against Wine's real notification area: the reports
// it answers, what the shell holds for it, the face drawn there and the tip.
#include <windows.h>
#include <commctrl.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include "face_on_screen.h"
#include "wine_tray.h"

#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "core/face_pixels.h"
#include "tray/tray_icon.h"
#include "ui/actions.h"
#include "ui/application.h"
#include "win/error.h"
#include "win/handles.h"

namespace pinslate {
namespace {

// Peeking instead of GetMessageW lets the loop end as soon as the queue is empty. The peek also
// delivers messages that other threads have sent to this thread's windows, so the shell's reports
// get through here even when nothing is posted.
void Pump() {
  MSG m;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
}

// The shell works in another process, so its effects arrive late and have to be waited for. The
// condition is tested before the deadline, so it runs at least once even with ms at 0. Between
// tests the queue is pumped, because a report the shell sends here cannot be handled while this
// thread merely sleeps.
template <typename F>
bool WaitUntil(F done, int ms = 2000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    if (done()) return true;
    if (std::chrono::steady_clock::now() > end) return false;
    Pump();
    Sleep(20);
  }
}

// Lets a unique_ptr own an HICON. The deleter is not called for a null handle, so a face that
// failed to load needs no special care.
struct IconDeleter {
  void operator()(HICON icon) const { DestroyIcon(icon); }
};
using IconPtr = std::unique_ptr<std::remove_pointer_t<HICON>, IconDeleter>;

// As the program loads its faces: the small image.
IconPtr LoadFace(const wchar_t* name) {
  return IconPtr(
      static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), name, IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                                    GetSystemMetrics(SM_CYSMICON), LR_DEFAULTCOLOR)));
}

// A face no table has: the whole square magenta.
IconPtr MarkerIcon() {
  std::vector<DWORD> colour(16 * 16, 0xFFFF00FF);
  // One mask bit per pixel: 16 * 16 / 8 = 32 bytes, two to a row. Zero bits mean opaque, so the
  // whole square is painted from the colour bitmap.
  std::vector<BYTE> mask(16 * 16 / 8, 0);
  HBITMAP bits = CreateBitmap(16, 16, 1, 32, colour.data());
  HBITMAP opaque = CreateBitmap(16, 16, 1, 1, mask.data());
  ICONINFO ii{TRUE, 0, 0, opaque, bits};
  IconPtr icon(CreateIconIndirect(&ii));
  // CreateIconIndirect copies both bitmaps, so they are still ours to delete and the icon does not
  // depend on them afterwards.
  DeleteObject(bits);
  DeleteObject(opaque);
  return icon;
}

// ---- What the shell holds, asked and changed with the component's own window and id ----

NOTIFYICONDATAW NidOf(HWND owner) {
  // The shell knows an icon by its window and id together. With uFlags left at zero the structure
  // names the icon without offering a new face, tip or callback; callers that want a change set
  // the flags themselves.
  NOTIFYICONDATAW nid{};
  nid.cbSize = sizeof nid;
  nid.hWnd = owner;
  nid.uID = TrayIcon::kIconId;
  return nid;
}

// A modify that changes nothing succeeds only for an icon the shell holds.
bool ShellHolds(HWND owner) {
  NOTIFYICONDATAW nid = NidOf(owner);
  return Shell_NotifyIconW(NIM_MODIFY, &nid) != FALSE;
}

// Deletes the icon without telling the component, which goes on believing it is present. That is
// how the tests imitate a shell that lost its icons. False when the shell held no such icon.
bool ShellForgets(HWND owner) {
  NOTIFYICONDATAW nid = NidOf(owner);
  return Shell_NotifyIconW(NIM_DELETE, &nid) != FALSE;
}

// Changes face and tip past the component, so a test can tell whether a later assignment really
// reaches the shell.
bool ShellSets(HWND owner, HICON face, const wchar_t* tip) {
  NOTIFYICONDATAW nid = NidOf(owner);
  nid.uFlags = NIF_ICON | NIF_TIP;
  nid.hIcon = face;
  // The copy stops at 127 characters and the structure was zeroed, so the last of szTip's 128
  // places stays a terminator however long the tip is.
  wcsncpy(nid.szTip, tip, 127);
  return Shell_NotifyIconW(NIM_MODIFY, &nid) != FALSE;
}

// ---- Wine's notification area: a "Wine System Tray" window, one child per icon ----

using wine_tray::IconWindows;
using wine_tray::ImageOnScreen;

// Counts the pointer moves the shell reports to a window, which mean nothing to any owner.
struct MoveProbe {
  // A window procedure carries no context of its own, so the replaced procedure and the count are
  // static. Only one window can be probed at a time.
  static inline WNDPROC old = nullptr;
  static inline int moves = 0;
  static LRESULT CALLBACK Proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == TrayIcon::kCallbackMessage && lp == WM_MOUSEMOVE) ++moves;
    // The move is passed on after counting, so the owner's own procedure still sees each message
    // while the probe is in place.
    return CallWindowProcW(old, h, msg, wp, lp);
  }
};

// The icon window the shell shows for `owner`: the one whose pointer move is reported there.
HWND IconWindowOf(HWND owner) {
  MoveProbe::old =
      reinterpret_cast<WNDPROC>(SetWindowLongPtrW(owner, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&MoveProbe::Proc)));
  HWND found = nullptr;
  for (HWND w : IconWindows()) {
    MoveProbe::moves = 0;
    DWORD_PTR result = 0;
    SendMessageTimeoutW(w, WM_MOUSEMOVE, 0, 0, SMTO_ABORTIFHUNG, 2000, &result);
    // The report was sent before the answer came back: a peek takes it in.
    MSG m;
    PeekMessageW(&m, nullptr, 0, 0, PM_NOREMOVE);
    if (MoveProbe::moves > 0) {
      found = w;
      break;
    }
  }
  SetWindowLongPtrW(owner, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(MoveProbe::old));
  return found;
}

// Every pixel of the sheet as the face's table has it.
bool Shows(HWND icon, bool written) {
  const auto px = ImageOnScreen(icon);
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) {
      const FaceColour c = FacePixel(written, 16, x, y);
      if (c != FaceColour::Transparent && px[y * 16 + x] != FaceOnScreen(c, CLR_INVALID)) return false;
    }
  }
  return true;
}

// Drawing happens in the shell after the change was accepted, so the screen is read again until
// the face matches or the wait runs out.
bool ComesToShow(HWND icon, bool written) {
  return WaitUntil([&] { return Shows(icon, written); });
}

// The tip of an icon window. Its tooltip lives in the shell's process, so the question and the
// answer pass through memory there; the layout of the question follows that process's width.
class ShellMemory {
 public:
  explicit ShellMemory(HWND windowThere) {
    DWORD pid = 0;
    GetWindowThreadProcessId(windowThere, &pid);
    process_.reset(
        OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE | PROCESS_QUERY_INFORMATION, FALSE, pid));
    if (!process_) return;
    BOOL shellWow = FALSE, selfWow = FALSE;
    IsWow64Process(process_.get(), &shellWow);
    IsWow64Process(GetCurrentProcess(), &selfWow);
    wide_ = selfWow && !shellWow;
    at_ = static_cast<BYTE*>(VirtualAllocEx(process_.get(), nullptr, kSize, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
  }
  ~ShellMemory() {
    if (at_) VirtualFreeEx(process_.get(), at_, 0, MEM_RELEASE);
  }
  ShellMemory(const ShellMemory&) = delete;
  ShellMemory& operator=(const ShellMemory&) = delete;

  bool Ready() const { return at_ != nullptr; }

  // Asks `tooltip` for the text of the tool that is `tool` itself; none when it has no such tool.
  std::optional<std::wstring> ToolText(HWND tooltip, HWND tool) {
    std::vector<BYTE> info(kTextOffset, 0);
    const auto put = [&](size_t offset, std::uint64_t value, size_t width) {
      std::memcpy(&info[offset], &value, width);
    };
    const std::uint64_t text = reinterpret_cast<std::uintptr_t>(at_ + kTextOffset);
    const std::uint64_t toolHandle = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(tool));
    if (wide_) {  // 64-bit TTTOOLINFOW: hwnd at 8, uId at 16, lpszText at 48
      put(0, 72, 4);
      put(8, toolHandle, 8);
      put(16, toolHandle, 8);
      put(48, text, 8);
    } else {
      put(0, sizeof(TTTOOLINFOW), 4);
      put(8, toolHandle, 4);
      put(12, toolHandle, 4);
      put(36, text, 4);
    }
    put(4, TTF_IDISHWND, 4);
    const wchar_t unanswered[] = L"\x1";
    if (!WriteProcessMemory(process_.get(), at_, info.data(), info.size(), nullptr) ||
        !WriteProcessMemory(process_.get(), at_ + kTextOffset, unanswered, sizeof unanswered, nullptr))
      return std::nullopt;
    DWORD_PTR result = 0;
    if (!SendMessageTimeoutW(tooltip, TTM_GETTEXTW, kTextChars, reinterpret_cast<LPARAM>(at_), SMTO_ABORTIFHUNG, 2000,
                             &result))
      return std::nullopt;
    std::vector<wchar_t> answer(kTextChars + 1, 0);
    if (!ReadProcessMemory(process_.get(), at_ + kTextOffset, answer.data(), kTextChars * sizeof(wchar_t), nullptr))
      return std::nullopt;
    std::wstring s(answer.data());
    if (s == unanswered) return std::nullopt;
    return s;
  }

 private:
  static constexpr size_t kSize = 8192, kTextOffset = 256, kTextChars = 2048;
  UniqueKernelHandle process_;
  bool wide_ = false;
  BYTE* at_ = nullptr;
};

// Walks the top-level tooltip windows and asks those in the icon's own process; the first that
// knows the icon as a tool supplies the text. None means no such tool, or that the shell's memory
// could not be reached.
std::optional<std::wstring> TipOf(HWND icon) {
  ShellMemory memory(icon);
  if (!memory.Ready()) return std::nullopt;
  for (HWND w = FindWindowExW(nullptr, nullptr, TOOLTIPS_CLASSW, nullptr); w;
       w = FindWindowExW(nullptr, w, TOOLTIPS_CLASSW, nullptr)) {
    DWORD pidIcon = 0, pidTip = 0;
    GetWindowThreadProcessId(icon, &pidIcon);
    GetWindowThreadProcessId(w, &pidTip);
    // The question holds an address in the icon's process. A tooltip of another process would read
    // that address in its own memory, so it must not be asked.
    if (pidIcon != pidTip) continue;
    if (auto text = memory.ToolText(w, icon)) return text;
  }
  return std::nullopt;
}

// An unreadable tip is none, which is unequal to any expected text, even an empty one. The wait
// then goes on instead of passing.
bool ComesToTip(HWND icon, const std::wstring& tip) {
  return WaitUntil([&] { return TipOf(icon) == std::optional<std::wstring>(tip); });
}

// ---- The component, set up as the program sets it up, with counting actions ----

class TrayComponent : public ::testing::Test {
 public:
  // Runs before each test and leaves an active icon with the empty face and the tip "Pinslate".
  // The menu holds pointers to the fixture's actions, and its middle item has no action and stands
  // for the separator.
  void SetUp() override {
    ASSERT_TRUE(empty && written) << "the faces are not in the test exe's resources";
    menu.items = {{.action = &restore, .isDefault = true}, {}, {.action = &close}};
    Wire(tray);
    tray.SetIcons({empty.get(), written.get()});
    tray.SetIcon(empty.get());
    tray.SetHint(L"Pinslate");
  }

  // Creates t with the fixture's menu and click counter.
  void Wire(TrayIcon& t) {
    t.Create();
    t.popupMenu = &menu;
    t.OnClick = [this] { ++clicks; };
  }

  // The id travels in wParam and the mouse message in lParam, as the shell sends them. The window
  // belongs to this thread, so SendMessageW runs its procedure directly and the effects can be
  // checked as soon as the call returns.
  void Report(UINT mouse, WPARAM id = TrayIcon::kIconId) {
    SendMessageW(tray.Handle(), TrayIcon::kCallbackMessage, id, mouse);
  }
  void Reports(const std::vector<UINT>& mouse) {
    for (UINT m : mouse) Report(m);
  }
  // Registering the same text gives the same message number in each process of the session, so
  // this is the number the shell itself broadcasts when its taskbar starts.
  void TaskbarCreated() { SendMessageW(tray.Handle(), RegisterWindowMessageW(L"TaskbarCreated"), 0, 0); }

  // The order of these members matters. They are destroyed from the last to the first, so the tray
  // goes before the menu, actions and faces it was given pointers or handles to.
  IconPtr empty = LoadFace(L"FACE_EMPTY");
  IconPtr written = LoadFace(L"FACE_WRITTEN");
  int clicks = 0, restores = 0, exits = 0;
  Action restore{.caption = "&Restore", .OnExecute = [this] { ++restores; }};
  Action close{.caption = "E&xit", .OnExecute = [this] { ++exits; }};
  PopupMenu menu;
  TrayIcon tray;
};

// ---- The mouse table, without the right release that opens the menu ----

struct MouseCase {
  const char* name;
  // The reports are sent in this order to a new icon; the numbers that follow are the totals after
  // the last one, and the two flags the presses still recorded then.
  std::vector<UINT> reports;
  int clicks;
  int defaultRuns;
  bool leftPressed;
  bool rightPressed;
};

const MouseCase kMouseCases[] = {
    {"left press", {WM_LBUTTONDOWN}, 0, 0, true, false},
    {"left press and release", {WM_LBUTTONDOWN, WM_LBUTTONUP}, 1, 0, false, false},
    {"release without a press", {WM_LBUTTONUP}, 0, 0, false, false},
    {"second release", {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONUP}, 1, 0, false, false},
    {"two presses, one release", {WM_LBUTTONDOWN, WM_LBUTTONDOWN, WM_LBUTTONUP}, 1, 0, false, false},
    {"two clicks", {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDOWN, WM_LBUTTONUP}, 2, 0, false, false},
    {"double click as the shell reports it",
     {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP},
     1,
     1,
     false,
     false},
    {"double click report, then release", {WM_LBUTTONDBLCLK, WM_LBUTTONUP}, 0, 1, false, false},
    {"pointer moved between press and release", {WM_LBUTTONDOWN, WM_MOUSEMOVE, WM_LBUTTONUP}, 1, 0, false, false},
    {"middle button between press and release",
     {WM_LBUTTONDOWN, WM_MBUTTONDOWN, WM_MBUTTONUP, WM_LBUTTONUP},
     1,
     0,
     false,
     false},
    {"right press", {WM_RBUTTONDOWN}, 0, 0, false, true},
    {"right press, left release", {WM_RBUTTONDOWN, WM_LBUTTONUP}, 0, 0, false, true},
    {"left click while the right is pressed", {WM_RBUTTONDOWN, WM_LBUTTONDOWN, WM_LBUTTONUP}, 1, 0, false, true},
    {"left press, right press", {WM_LBUTTONDOWN, WM_RBUTTONDOWN}, 0, 0, true, true},
    {"right double click", {WM_RBUTTONDBLCLK}, 0, 0, false, false},
    {"middle button", {WM_MBUTTONDOWN, WM_MBUTTONUP, WM_MBUTTONDBLCLK}, 0, 0, false, false},
    {"pointer moved", {WM_MOUSEMOVE}, 0, 0, false, false},
};

TEST_F(TrayComponent, MouseTable) {
  for (const auto& c : kMouseCases) {
    SCOPED_TRACE(c.name);
    // A new icon for each row, since some rows end with a button still pressed and would pass that
    // record on to the next.
    TrayIcon fresh;
    Wire(fresh);
    clicks = restores = 0;
    for (UINT m : c.reports) SendMessageW(fresh.Handle(), TrayIcon::kCallbackMessage, TrayIcon::kIconId, m);
    EXPECT_EQ(clicks, c.clicks);
    EXPECT_EQ(restores, c.defaultRuns);
    EXPECT_EQ(exits, 0);
    EXPECT_EQ(fresh.LeftPressed(), c.leftPressed);
    EXPECT_EQ(fresh.RightPressed(), c.rightPressed);
  }
}

// A report with a foreign id must neither record a press nor use one up. After our own press, the
// foreign release makes no click and the press is still there.
TEST_F(TrayComponent, ReportsOfAnotherIconIdAreNotOurs) {
  Report(WM_LBUTTONDOWN, TrayIcon::kIconId + 1);
  EXPECT_FALSE(tray.LeftPressed());
  Report(WM_LBUTTONDOWN);
  Report(WM_LBUTTONUP, TrayIcon::kIconId + 1);
  EXPECT_EQ(clicks, 0);
  EXPECT_TRUE(tray.LeftPressed());
}

// ---- The double click chooses the first enabled default item ----

struct ItemSpec {
  bool isDefault;
  bool enabled;
  // Defaults to true, so that just the row about updates has to mention it.
  bool updateEnables = true;  // what the item's update says
};

struct DefaultCase {
  const char* name;
  std::vector<ItemSpec> items;
  int runs;  // index of the item that runs, -1 for none
};

// The first item that is both default and enabled runs. In "disabled default, then an enabled one"
// item 0 is passed over and item 1 runs; a disabled default does not fall back to an ordinary
// item, hence the -1 rows.
const DefaultCase kDefaultCases[] = {
    {"enabled default item", {{true, true}, {false, true}}, 0},
    {"default item second", {{false, true}, {true, true}}, 1},
    {"disabled default item", {{true, false}, {false, true}}, -1},
    {"no default item", {{false, true}, {false, true}}, -1},
    {"disabled default, then an enabled one", {{true, false}, {true, true}}, 1},
    {"default disabled by its update", {{true, true, false}, {false, true}}, -1},
};

TEST_F(TrayComponent, DoubleClickRunsTheEnabledDefaultItem) {
  for (const auto& c : kDefaultCases) {
    SCOPED_TRACE(c.name);
    std::vector<int> runs(c.items.size(), 0);
    // Sized before the loop because the menu items keep pointers to these elements and the actions
    // write to runs by reference. Growing either vector later would leave those pointing at freed
    // memory.
    std::vector<Action> actions(c.items.size());
    PopupMenu m;
    for (size_t i = 0; i < c.items.size(); ++i) {
      const bool enables = c.items[i].updateEnables;
      actions[i] = {.caption = "Item", .enabled = c.items[i].enabled, .OnExecute = [&runs, i] { ++runs[i]; }};
      // Here the enabled flag stays true while the update says no. The row expects no run, so the
      // update has to be asked at the double click and its answer has to win.
      if (!enables) actions[i].OnUpdate = [] { return false; };
      m.items.push_back({.action = &actions[i], .isDefault = c.items[i].isDefault});
    }
    tray.popupMenu = &m;
    clicks = 0;
    Reports({WM_LBUTTONDBLCLK, WM_LBUTTONUP});
    // With c.runs at -1 no index matches, so each item is expected to have run zero times.
    for (size_t i = 0; i < runs.size(); ++i) EXPECT_EQ(runs[i], static_cast<int>(i) == c.runs ? 1 : 0) << i;
    EXPECT_EQ(clicks, 0) << "the release after a double click is no click";
    EXPECT_FALSE(tray.LeftPressed());
  }
  // The last menu was local to the loop and is gone, so the pointer must be replaced before
  // another report is sent.
  tray.popupMenu = nullptr;
  Reports({WM_LBUTTONDBLCLK, WM_LBUTTONUP});
  EXPECT_EQ(clicks, 0) << "without a menu a double click does nothing";
}

TEST_F(TrayComponent, FailingClickIsReportedAndTheIconGoesOnWorking) {
  std::vector<std::wstring> errors;
  // The handler belongs to the one Application shared by the whole test program and refers to a
  // local vector. It is therefore cleared right after the reports, before an assertion could leave
  // the test early.
  Application::Instance().OnShowError = [&](const std::wstring& e) { errors.push_back(e); };
  tray.OnClick = [this] {
    ++clicks;
    if (clicks == 1) throw Error(L"first click failed");
  };
  // Two full clicks: the first throws and must end up as one shown error, the second must still be
  // counted. Hence one error but two clicks.
  Reports({WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDOWN, WM_LBUTTONUP});
  Application::Instance().OnShowError = nullptr;
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find(L"first click failed"), std::wstring::npos) << errors[0].c_str();
  EXPECT_EQ(clicks, 2);
  EXPECT_FALSE(tray.LeftPressed());
}

// ---- The record of presses is emptied at every add and remove, and only then ----

struct RecordCase {
  const char* name;
  // May be null when the row needs no preparation; the test checks that before calling it. The
  // functions take the fixture because the table is built outside any test, which is also why the
  // fixture's members are public.
  std::function<void(TrayComponent&)> before;   // before the presses
  std::function<void(TrayComponent&)> between;  // between the presses and the releases
  bool emptied;
};

const RecordCase kRecordCases[] = {
    {"removed", nullptr, [](TrayComponent& t) { t.tray.SetActive(false); }, true},
    {"removed and added", nullptr,
     [](TrayComponent& t) {
       t.tray.SetActive(false);
       t.tray.SetActive(true);
     },
     true},
    {"added at last", [](TrayComponent& t) { t.tray.SetActive(false); },
     [](TrayComponent& t) { t.tray.SetActive(true); }, true},
    {"added again after the shell lost it", nullptr,
     [](TrayComponent& t) {
       ShellForgets(t.tray.Handle());
       t.TaskbarCreated();
     },
     true},
    {"face replaced", nullptr, [](TrayComponent& t) { t.tray.SetIcon(t.written.get()); }, false},
    {"tip replaced", nullptr, [](TrayComponent& t) { t.tray.SetHint(L"Other"); }, false},
};

TEST_F(TrayComponent, RecordOfPressesIsEmptiedAtAddAndRemove) {
  for (const auto& c : kRecordCases) {
    SCOPED_TRACE(c.name);
    // Several rows end with the icon removed, so each one starts by putting it back.
    tray.SetActive(true);
    if (c.before) c.before(*this);
    clicks = 0;
    Reports({WM_LBUTTONDOWN, WM_RBUTTONDOWN});
    c.between(*this);
    EXPECT_EQ(tray.LeftPressed(), !c.emptied);
    EXPECT_EQ(tray.RightPressed(), !c.emptied);
    // Checks the record by its effect as well: the left release makes a click exactly when the
    // press outlived the change.
    Report(WM_LBUTTONUP);
    EXPECT_EQ(clicks, c.emptied ? 0 : 1);
    if (tray.RightPressed()) tray.SetActive(false);  // no release: it would open the menu
  }
}

// ---- Presence in the notification area ----

TEST_F(TrayComponent, NoIconBeforeAFaceIsSet) {
  // A separate icon, because the fixture's own already has a face. Here the face comes last, and a
  // tip alone or a null face must not bring the icon into the tray.
  TrayIcon other;
  other.Create();
  other.SetHint(L"Pinslate");
  EXPECT_FALSE(other.Present());
  EXPECT_FALSE(ShellHolds(other.Handle()));
  other.SetIcon(nullptr);
  EXPECT_FALSE(other.Present()) << "an empty face adds nothing";
  EXPECT_FALSE(ShellHolds(other.Handle()));
  other.SetIcon(written.get());
  EXPECT_TRUE(other.Present());
  EXPECT_TRUE(ShellHolds(other.Handle()));
}

// Presence and the shell's answer can be checked at once, but the drawn face and the tip belong to
// the shell's process and are waited for.
TEST_F(TrayComponent, AddedWithTheFaceAndTheTipXInput) {
  EXPECT_TRUE(tray.Present());
  ASSERT_TRUE(ShellHolds(tray.Handle()));
  HWND icon = IconWindowOf(tray.Handle());
  ASSERT_NE(icon, nullptr) << "no icon window of ours in the notification area";
  EXPECT_TRUE(ComesToShow(icon, false)) << "the empty-note face";
  EXPECT_TRUE(ComesToTip(icon, L"Pinslate")) << (TipOf(icon) ? TipOf(icon)->c_str() : L"(no tip readable)");
  tray.SetIcon(written.get());
  EXPECT_TRUE(ComesToShow(icon, true)) << "the written-note face";
  tray.SetIcon(empty.get());
  EXPECT_TRUE(ComesToShow(icon, false));
}

// The shell's own reports, as a pointer on the icon makes them.
TEST_F(TrayComponent, ShellReportsReachTheComponent) {
  HWND icon = IconWindowOf(tray.Handle());
  ASSERT_NE(icon, nullptr);
  DWORD_PTR result = 0;
  // Sent to the shell's icon window, not to ours, so the report takes the real way through the
  // shell. The waits pump this thread's queue so that it can arrive.
  SendMessageTimeoutW(icon, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10), SMTO_ABORTIFHUNG, 2000, &result);
  EXPECT_TRUE(WaitUntil([&] { return tray.LeftPressed(); }));
  SendMessageTimeoutW(icon, WM_LBUTTONUP, 0, MAKELPARAM(10, 10), SMTO_ABORTIFHUNG, 2000, &result);
  EXPECT_TRUE(WaitUntil([&] { return clicks == 1; }));
  EXPECT_FALSE(tray.LeftPressed());
}

struct TipCase {
  const char* name;
  std::wstring hint;
  std::wstring tip;
};

// The text is cut at the first bar and then held to 63 characters. In the last row the 70
// characters before the bar are still cut to 63; in the 64 character row the closing y is what
// falls away.
const TipCase kTipCases[] = {
    {"plain", L"Pinslate", L"Pinslate"},
    {"up to the bar", L"Notes|the rest", L"Notes"},
    {"up to the first bar", L"a|b|c", L"a"},
    {"bar first", L"|hidden", L""},
    {"63 characters", std::wstring(63, L'x'), std::wstring(63, L'x')},
    {"64 characters", std::wstring(63, L'x') + L"y", std::wstring(63, L'x')},
    {"long before a bar", std::wstring(70, L'z') + L"|more", std::wstring(63, L'z')},
};

TEST_F(TrayComponent, TipIsTheHintUpToTheBarAtMost63CharactersXInput) {
  HWND icon = IconWindowOf(tray.Handle());
  ASSERT_NE(icon, nullptr);
  for (const auto& c : kTipCases) {
    SCOPED_TRACE(c.name);
    tray.SetHint(c.hint);
    EXPECT_TRUE(ComesToTip(icon, c.tip)) << (TipOf(icon) ? TipOf(icon)->c_str() : L"(no tip readable)");
  }
}

// Nothing is cached: the same face, tip or icon list assigned again is sent again.
TEST_F(TrayComponent, EveryAssignmentReplacesFaceAndTipXInput) {
  HWND icon = IconWindowOf(tray.Handle());
  ASSERT_NE(icon, nullptr);
  IconPtr marker = MarkerIcon();
  const std::vector<std::pair<const char*, std::function<void()>>> assignments = {
      {"same face", [&] { tray.SetIcon(empty.get()); }},
      {"same hint", [&] { tray.SetHint(L"Pinslate"); }},
      {"same icon list",
       [&] {
         tray.SetIcons({empty.get(), written.get()});
       }},
  };
  for (const auto& [name, assign] : assignments) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(ShellSets(tray.Handle(), marker.get(), L"changed behind its back"));
    ASSERT_TRUE(ComesToTip(icon, L"changed behind its back"));
    assign();
    EXPECT_TRUE(ComesToShow(icon, false));
    EXPECT_TRUE(ComesToTip(icon, L"Pinslate"));
  }
}

TEST_F(TrayComponent, InactiveLeavesTheNotificationAreaXInput) {
  tray.SetActive(false);
  EXPECT_FALSE(tray.Present());
  EXPECT_FALSE(ShellHolds(tray.Handle()));
  // Assignments made while inactive are remembered without being sent; the return below shows the
  // written face, which was set only in this phase.
  tray.SetIcon(written.get());
  tray.SetHint(L"Pinslate");
  EXPECT_FALSE(ShellHolds(tray.Handle())) << "no change adds it while inactive";
  tray.SetActive(true);
  EXPECT_TRUE(tray.Present());
  ASSERT_TRUE(ShellHolds(tray.Handle()));
  HWND icon = IconWindowOf(tray.Handle());
  ASSERT_NE(icon, nullptr);
  EXPECT_TRUE(ComesToShow(icon, true)) << "back with the face assigned meanwhile";
}

TEST_F(TrayComponent, DestroyLeavesTheNotificationAreaAndStopsHandlingReports) {
  HWND icon = IconWindowOf(tray.Handle());
  ASSERT_NE(icon, nullptr);
  // Kept because the handle is needed after Destroy, to ask the shell about the old window and to
  // send it late reports.
  HWND window = tray.Handle();
  tray.Destroy();
  EXPECT_FALSE(tray.Present());
  EXPECT_FALSE(IsWindow(window)) << "the hidden window is released";
  EXPECT_FALSE(ShellHolds(window));
  // The shell removes its icon window in its own time, so this is waited for, while our own window
  // must be gone when Destroy returns.
  EXPECT_TRUE(WaitUntil([&] { return !IsWindow(icon); })) << "the icon window is still in the tray";
  SendMessageW(window, TrayIcon::kCallbackMessage, TrayIcon::kIconId, WM_LBUTTONDOWN);
  SendMessageW(window, TrayIcon::kCallbackMessage, TrayIcon::kIconId, WM_LBUTTONUP);
  EXPECT_EQ(clicks, 0);
  tray.SetIcon(written.get());
  EXPECT_FALSE(tray.Present()) << "nothing adds it after destruction";
  EXPECT_FALSE(ShellHolds(window));
}

TEST_F(TrayComponent, DestructionRemovesTheIcon) {
  // Declared outside the block so that the handle outlives the icon and the shell can be asked
  // about it once the destructor has run.
  HWND window = nullptr;
  {
    TrayIcon other;
    other.Create();
    other.SetIcon(empty.get());
    window = other.Handle();
    ASSERT_TRUE(ShellHolds(window));
  }
  EXPECT_FALSE(ShellHolds(window));
}

// ---- "TaskbarCreated": the notification area restarted ----

TEST_F(TrayComponent, TaskbarCreatedBringsALostIconBackXInput) {
  tray.SetIcon(written.get());
  // The component still counts itself as present at this point; the message is what has to make it
  // add the icon again, with the face and tip it remembers.
  ASSERT_TRUE(ShellForgets(tray.Handle()));
  TaskbarCreated();
  EXPECT_TRUE(tray.Present());
  ASSERT_TRUE(ShellHolds(tray.Handle())) << "the icon did not come back";
  // Looked up only now, since the shell makes a new window for an icon that is added again.
  HWND icon = IconWindowOf(tray.Handle());
  ASSERT_NE(icon, nullptr);
  EXPECT_TRUE(ComesToShow(icon, true)) << "back with its face";
  EXPECT_TRUE(ComesToTip(icon, L"Pinslate"));
}

// The shell still holds the icon when the message arrives. The component must end up present all
// the same, and later faces and tips must still reach the icon.
TEST_F(TrayComponent, TaskbarCreatedThatLostNothingDoesNoHarmXInput) {
  TaskbarCreated();
  EXPECT_TRUE(tray.Present());
  ASSERT_TRUE(ShellHolds(tray.Handle()));
  HWND icon = IconWindowOf(tray.Handle());
  ASSERT_NE(icon, nullptr);
  tray.SetIcon(written.get());
  EXPECT_TRUE(ComesToShow(icon, true)) << "the face goes on following";
  tray.SetHint(L"Later");
  EXPECT_TRUE(ComesToTip(icon, L"Later"));
}

TEST_F(TrayComponent, TaskbarCreatedAddsNothingWhileInactiveOrWithoutAFace) {
  tray.SetActive(false);
  TaskbarCreated();
  EXPECT_FALSE(tray.Present());
  EXPECT_FALSE(ShellHolds(tray.Handle()));

  // The second reason to add nothing: this icon is active but has no face, and a tip alone is not
  // enough for the message to act on.
  TrayIcon faceless;
  faceless.Create();
  faceless.SetHint(L"Pinslate");
  SendMessageW(faceless.Handle(), RegisterWindowMessageW(L"TaskbarCreated"), 0, 0);
  EXPECT_FALSE(faceless.Present());
  EXPECT_FALSE(ShellHolds(faceless.Handle()));
}

// ---- The tray menu: a thread timer looks at it while it is open, then closes it ----

struct SeenMenu {
  int items;
  // A position, not a command id, and -1 when the menu has no default item.
  int defaultItem;
  RECT rect;
  HWND foreground;
};

// An open menu runs its own message loop inside the report that opened it, so the test cannot act
// meanwhile. That loop still dispatches thread timers, and Tick uses this to note what it sees and
// then end the menu. The state is static because a timer procedure gets no context, so one watch
// may exist at a time.
class MenuWatch {
 public:
  // `choose`: a character typed into the menu (an access key), 0 to close it with nothing chosen.
  // `foregroundTo`: a window that takes the foreground while the menu is open.
  explicit MenuWatch(wchar_t choose = 0, HWND foregroundTo = nullptr) {
    seen.clear();
    acted = nullptr;
    key = choose;
    thief = foregroundTo;
    // With no window the system picks the timer's id and returns it; the destructor needs that
    // value to stop the timer.
    timer_ = SetTimer(nullptr, 0, 30, &Tick);
  }
  ~MenuWatch() { KillTimer(nullptr, timer_); }
  MenuWatch(const MenuWatch&) = delete;
  MenuWatch& operator=(const MenuWatch&) = delete;

  // Null when this thread has no visible menu window.
  static HWND OpenMenu() {
    HWND found = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), &FindMenu, reinterpret_cast<LPARAM>(&found));
    return found;
  }

  static inline std::vector<SeenMenu> seen;

 private:
  static BOOL CALLBACK FindMenu(HWND w, LPARAM out) {
    wchar_t name[16] = {};
    GetClassNameW(w, name, 16);
    // "#32768" is the system's window class for menus. TRUE goes on to the next window, FALSE
    // below stops at the first match.
    if (std::wstring(name) != L"#32768" || !IsWindowVisible(w)) return TRUE;
    *reinterpret_cast<HWND*>(out) = w;
    return FALSE;
  }

  static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
    HWND menu = OpenMenu();
    // The timer may fire again before the menu has closed. Remembering the window keeps one menu
    // from being recorded or answered twice.
    if (!menu || menu == acted) return;
    acted = menu;
    // A menu window hands out its menu handle through this message; item count and default item
    // can be read from nothing else here.
    HMENU h = reinterpret_cast<HMENU>(SendMessageW(menu, MN_GETHMENU, 0, 0));
    RECT r{};
    GetWindowRect(menu, &r);
    // Recorded before the foreground is handed to another window below, so the entry shows who had
    // it when the menu was open and undisturbed.
    seen.push_back({GetMenuItemCount(h), static_cast<int>(GetMenuDefaultItem(h, TRUE, 0)), r, GetForegroundWindow()});
    if (thief) SetForegroundWindow(thief);
    if (key) {
      // Posted, so that the menu's own loop receives the character and chooses the item by its
      // access key, as it would from the keyboard.
      PostMessageW(menu, WM_CHAR, key, 0);
    } else {
      EndMenu();
    }
  }

  static inline HWND acted = nullptr;
  static inline wchar_t key = 0;
  static inline HWND thief = nullptr;
  UINT_PTR timer_ = 0;
};

struct MenuCase {
  const char* name;
  std::vector<UINT> reports;
  size_t menus;
  int clicks;
};

// A menu takes a right release that finds a recorded right press, and opening it uses that press
// up: the second release opens nothing. The left record is kept apart, so in "left press, right
// click, left release" the left press outlives the menu and still makes its click.
const MenuCase kMenuCases[] = {
    {"right press and release", {WM_RBUTTONDOWN, WM_RBUTTONUP}, 1, 0},
    {"right release without a press", {WM_RBUTTONUP}, 0, 0},
    {"second right release", {WM_RBUTTONDOWN, WM_RBUTTONUP, WM_RBUTTONUP}, 1, 0},
    {"right double click, then release", {WM_RBUTTONDBLCLK, WM_RBUTTONUP}, 0, 0},
    {"left press, right click, left release", {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_RBUTTONUP, WM_LBUTTONUP}, 1, 1},
    {"left press, right release", {WM_LBUTTONDOWN, WM_RBUTTONUP}, 0, 0},
};

TEST_F(TrayComponent, MenuTableXInput) {
  for (const auto& c : kMenuCases) {
    SCOPED_TRACE(c.name);
    TrayIcon fresh;
    Wire(fresh);
    clicks = 0;
    MenuWatch watch;
    // The release does not return until the menu has closed, so the watch must exist before the
    // reports are sent; without it nothing would end the menu.
    for (UINT m : c.reports) SendMessageW(fresh.Handle(), TrayIcon::kCallbackMessage, TrayIcon::kIconId, m);
    EXPECT_EQ(MenuWatch::seen.size(), c.menus);
    EXPECT_EQ(clicks, c.clicks);
    EXPECT_EQ(restores + exits, 0) << "closing the menu chooses nothing";
    EXPECT_FALSE(fresh.RightPressed());
  }
}

// A window that notes whether the menu was already open when a posted message reached it.
struct Latecomer {
  // Static for the same reason as in the other procedures here: a plain window procedure has no
  // object to write to.
  static inline int handled = 0;
  static inline bool menuWasOpen = false;
  static LRESULT CALLBACK Proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_APP + 7) {
      ++handled;
      menuWasOpen = MenuWatch::OpenMenu() != nullptr;
      return 0;
    }
    return DefWindowProcW(h, msg, wp, lp);
  }
};

TEST_F(TrayComponent, MenuOpensAtTheReleasePointXInput) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = &Latecomer::Proc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"PinslateTrayTestLatecomer";
  RegisterClassW(&wc);
  HWND late = CreateWindowW(wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
  ASSERT_NE(late, nullptr);
  HWND other = CreateWindowW(L"STATIC", L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, wc.hInstance, nullptr);
  ASSERT_NE(other, nullptr);

  ASSERT_TRUE(SetCursorPos(300, 250));
  const HWND before = GetForegroundWindow();
  MenuWatch watch(0, other);
  Report(WM_RBUTTONDOWN);
  // Posted, so the report carries the pointer position of its own moment; the latecomer waits
  // behind it.
  PostMessageW(tray.Handle(), TrayIcon::kCallbackMessage, TrayIcon::kIconId, WM_RBUTTONUP);
  PostMessageW(late, WM_APP + 7, 0, 0);
  Pump();
  DestroyWindow(late);
  const HWND foregroundAfter = GetForegroundWindow();
  DestroyWindow(other);

  ASSERT_EQ(MenuWatch::seen.size(), 1u);
  const SeenMenu& m = MenuWatch::seen[0];
  EXPECT_EQ(m.items, 3) << "Restore, separator, Exit";
  EXPECT_EQ(m.defaultItem, 0) << "Restore is the default item";
  EXPECT_EQ(m.rect.left, 300);
  EXPECT_EQ(m.rect.top, 250);
  EXPECT_EQ(m.foreground, tray.Handle()) << "the hidden window has the foreground while the menu is open";
  EXPECT_EQ(Latecomer::handled, 1);
  EXPECT_FALSE(Latecomer::menuWasOpen) << "the waiting messages are processed before the menu opens";
  // Closed without a choice, the menu hands the foreground back: kept on the hidden window it
  // would swallow the keys typed next.
  EXPECT_NE(foregroundAfter, tray.Handle()) << "the hidden window kept the foreground";
  if (before && IsWindowVisible(before)) {
    EXPECT_EQ(foregroundAfter, before);
  }
  EXPECT_EQ(clicks + restores + exits, 0);
}

// The real shell reports the release as a sent message, which carries no pointer position of
// its own; the menu must still open where the pointer is, not where an older message left it.
// The pointer comes onto the icon as a user's does: the shell reports it moving there.
TEST_F(TrayComponent, MenuOpensWhereTheShellReportsTheReleaseXInput) {
  HWND icon = IconWindowOf(tray.Handle());
  ASSERT_NE(icon, nullptr);
  ASSERT_TRUE(SetCursorPos(100, 400));
  PostMessageW(tray.Handle(), WM_NULL, 0, 0);
  Pump();
  RECT onIcon{};
  GetWindowRect(icon, &onIcon);
  const POINT at{onIcon.left + 3, onIcon.top + 4};
  ASSERT_TRUE(SetCursorPos(at.x, at.y));
  MenuWatch watch;
  DWORD_PTR result = 0;
  SendMessageTimeoutW(icon, WM_MOUSEMOVE, 0, MAKELPARAM(3, 4), SMTO_ABORTIFHUNG, 2000, &result);
  SendMessageTimeoutW(icon, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(10, 10), SMTO_ABORTIFHUNG, 2000, &result);
  SendMessageTimeoutW(icon, WM_RBUTTONUP, 0, MAKELPARAM(10, 10), SMTO_ABORTIFHUNG, 2000, &result);
  ASSERT_TRUE(WaitUntil([] { return !MenuWatch::seen.empty(); })) << "the shell's report opened no menu";
  EXPECT_EQ(MenuWatch::seen[0].rect.left, at.x);
  EXPECT_EQ(MenuWatch::seen[0].rect.top, at.y);
}

TEST_F(TrayComponent, MenuRunsTheChosenItemXInput) {
  {
    // The character matches the access key in "E&xit", as r below matches "&Restore". Each watch
    // has its own block, so the first timer is stopped before the second watch resets the shared
    // state.
    MenuWatch watch(L'x');
    Reports({WM_RBUTTONDOWN, WM_RBUTTONUP});
    ASSERT_EQ(MenuWatch::seen.size(), 1u);
  }
  EXPECT_EQ(exits, 1);
  EXPECT_EQ(restores, 0);
  {
    MenuWatch watch(L'r');
    Reports({WM_RBUTTONDOWN, WM_RBUTTONUP});
    ASSERT_EQ(MenuWatch::seen.size(), 1u);
  }
  EXPECT_EQ(restores, 1);
  EXPECT_EQ(exits, 1);
  EXPECT_EQ(clicks, 0);
}

// The chosen command runs only once the menu is gone and the hidden window has taken the
// foreground back: a window the command brings up stays in front. A command that leaves the
// foreground on the hidden window hands it on, so that the next keys do not vanish: back to the
// window that had it before the menu, or, when that one is gone (the command hid it), to the
// first window below that can take it.
TEST_F(TrayComponent, ChosenItemRunsAfterTheMenuGaveTheForegroundBackXInput) {
  const HINSTANCE self = GetModuleHandleW(nullptr);
  HWND below = CreateWindowExW(WS_EX_TOPMOST, L"STATIC", L"below", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 200, 100,
                               nullptr, nullptr, self, nullptr);
  HWND note = CreateWindowExW(WS_EX_TOPMOST, L"STATIC", L"note", WS_OVERLAPPEDWINDOW, 150, 150, 200, 100, nullptr,
                              nullptr, self, nullptr);
  ASSERT_TRUE(below && note);
  HWND atCommand = nullptr;  // the foreground when the command runs
  auto choose = [&](wchar_t key, std::function<void()> command) {
    restore.OnExecute = [&, command] {
      atCommand = GetForegroundWindow();
      command();
    };
    MenuWatch watch(key);
    Reports({WM_RBUTTONDOWN, WM_RBUTTONUP});
    ASSERT_EQ(MenuWatch::seen.size(), 1u);
  };
  auto show = [&] {
    ShowWindow(note, SW_SHOW);
    SetForegroundWindow(note);
  };

  SetForegroundWindow(below);
  choose(L'r', show);
  EXPECT_EQ(atCommand, tray.Handle());
  EXPECT_EQ(GetForegroundWindow(), note) << "the menu took the foreground back from what the command showed";

  ShowWindow(note, SW_HIDE);
  SetForegroundWindow(below);
  choose(L'r', [] {});
  EXPECT_EQ(atCommand, tray.Handle());
  EXPECT_EQ(GetForegroundWindow(), below) << "not back where it was before the menu";

  SetWindowPos(below, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  show();
  choose(L'r', [&] { ShowWindow(note, SW_HIDE); });
  EXPECT_EQ(GetForegroundWindow(), below) << "not on to the window below the one the command hid";

  DestroyWindow(note);
  DestroyWindow(below);
}

}  // namespace
}  // namespace pinslate
