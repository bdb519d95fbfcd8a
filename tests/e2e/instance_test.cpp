// One writer per note file, through the real program: a guard name that someone else took first,
// the same folder reached by a second path, a published window handle rewritten by another
// program, a second start while the first still shows a box of its start, and a second start
// as the user's shortcut key (the toggle).
#include <gtest/gtest.h>

#include <cstdint>

#include "e2e_util.h"
#include "faults.h"
#include "harness.h"

#include <sddl.h>

namespace pinslate::e2e {
namespace {

std::wstring GuardRefusal(const Sandbox& box) { return Message(texts::kGuardError, box.NotePath()); }
std::wstring WindowNotFound(const Sandbox& box) { return Message(texts::kRunningNotFound, box.NotePath()); }

// A mutex under `name` with the given security descriptor.
UniqueKernelHandle MutexWith(const std::wstring& name, const std::wstring& sddl) {
  PSECURITY_DESCRIPTOR sd = nullptr;
  EXPECT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &sd, nullptr))
      << GetLastError();
  const UniqueLocal<PSECURITY_DESCRIPTOR> sdOwner(sd);
  SECURITY_ATTRIBUTES sa{sizeof sa, sd, FALSE};
  UniqueKernelHandle m(CreateMutexW(&sa, FALSE, name.c_str()));
  EXPECT_NE(m.get(), nullptr) << "cannot create the mutex: " << GetLastError();
  return m;
}

// ---------------------------------------------------------------- a squatted guard name

struct Squat {
  const char* name;
  UniqueKernelHandle (*take)(const std::wstring& guard);  // takes the name first and holds it
  // The squatter looks like a running instance of ours: the start waits for its window, then
  // says it found none.
  bool looksRunning = false;
};

void PrintTo(const Squat& s, std::ostream* os) { *os << s.name; }

class SquattedGuard : public ::testing::TestWithParam<Squat> {};

// Another program took the guard's name first: the start says so and writes nothing, instead of
// taking the failure for "first instance" (a second writer) or waiting and ending silently.
TEST_P(SquattedGuard, TheUserIsToldAndNobodyWrites) {
  Sandbox box;
  box.WriteNote("the note");
  const UniqueKernelHandle squatter = GetParam().take(GuardName(box.Dir()));
  ASSERT_NE(squatter.get(), nullptr);

  Program p = Program::Launch(box.Exe());
  bool tray = false;
  std::optional<std::wstring> told;
  WaitUntil(
      [&] {
        tray = tray || p.Tray() != nullptr;
        return p.ErrorBox() != nullptr || !p.Running();
      },
      15s);
  tray = tray || p.Tray() != nullptr;
  p.ExpectErrorBox(GetParam().looksRunning ? WindowNotFound(box) : GuardRefusal(box));
  EXPECT_EQ(p.WaitExit(5s), 1u);
  EXPECT_FALSE(tray) << "the refused start put up an icon";
  EXPECT_EQ(box.Note(), Bytes("the note"));
  std::vector<std::wstring> only{L"Pinslate.txt", box.Name() + L".exe"};
  std::sort(only.begin(), only.end());
  EXPECT_EQ(box.Files(), only);
}

INSTANTIATE_TEST_SUITE_P(
    Instance, SquattedGuard,
    ::testing::Values(
        // Another kind of object under the mutex's name.
        Squat{"EventUnderTheMutexName",
              [](const std::wstring& g) {
                return UniqueKernelHandle(CreateEventW(nullptr, TRUE, FALSE, (g + kGuardNoteSuffix).c_str()));
              }},
        // A mutex that lets nobody open it.
        Squat{"MutexThatDeniesAccess", [](const std::wstring& g) { return MutexWith(g + kGuardNoteSuffix, L"D:P"); }},
        // A mutex anyone may open, owned by someone else: open is not proof of ours.
        Squat{"MutexOwnedByAnother",
              [](const std::wstring& g) { return MutexWith(g + kGuardNoteSuffix, L"O:BAD:P(A;;GA;;;WD)"); }},
        // The published window's place taken before the first start.
        Squat{"EventUnderTheWindowName",
              [](const std::wstring& g) {
                return UniqueKernelHandle(CreateEventW(nullptr, TRUE, FALSE, (g + kGuardWindowSuffix).c_str()));
              }},
        // A mutex of this very user, as a running instance has one, but no window: not silent either.
        Squat{"MutexOfThisUser",
              [](const std::wstring& g) {
                return MutexWith(g + kGuardNoteSuffix, L"O:" + UserSid() + L"D:P(A;;GA;;;" + UserSid() + L")");
              },
              true}),
    [](const ::testing::TestParamInfo<Squat>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- the same folder by two paths

struct SecondPath {
  const char* name;
  // Makes a second path to `unixDir` and returns it as a Windows folder path with its trailing
  // backslash; `undo` is the Unix command that removes it again.
  std::wstring (*make)(const Sandbox& box, const std::string& unixDir, std::string& undo);
  bool needsRoot = false;  // mounts: skipped where the test may not mount
};

void PrintTo(const SecondPath& s, std::ostream* os) { *os << s.name; }

class SameFolder : public ::testing::TestWithParam<SecondPath> {};

TEST_P(SameFolder, TwoPathsGiveOneWriter) {
  Sandbox box;
  box.WriteNote("one note");
  const std::string unixDir = UnixPathOf(box.Dir());
  ASSERT_FALSE(unixDir.empty());
  std::string undo;
  const std::wstring other = GetParam().make(box, unixDir, undo);
  if (other.empty() && GetParam().needsRoot) GTEST_SKIP() << "cannot mount (not root?)";
  ASSERT_FALSE(other.empty());
  ASSERT_EQ(ReadBytes(other + L"Pinslate.txt"), Bytes("one note")) << "the second path is not the same folder";

  {
    Program first = Program::Start(box);
    EXPECT_TRUE(SecondStartHandsOver(other + box.Name() + L".exe"))
        << "the start by the second path became a second writer";
    EXPECT_TRUE(WaitUntil([&] { return Shown(first); }, 3s)) << "the running instance's window did not come up";

    TypeIntoNote(first, "!");
    first.TrayClick();
    EXPECT_TRUE(WaitUntil([&] { return !Shown(first); }, 3s));
    EXPECT_EQ(box.Note(), Bytes("one note!"));
    first.Close();
    EXPECT_EQ(first.WaitExit(), 0u);
  }
  EXPECT_EQ(RunUnix(undo), 0) << undo;
}

INSTANTIATE_TEST_SUITE_P(
    Instance, SameFolder,
    ::testing::Values(SecondPath{"SymbolicLink",
                                 [](const Sandbox& box, const std::string& unixDir, std::string& undo) {
                                   const std::string link = unixDir + "-link";
                                   undo = "rm -f " + link;
                                   if (RunUnix(undo + " && ln -s " + unixDir + " " + link) != 0) return std::wstring();
                                   return box.Dir().substr(0, box.Dir().size() - 1) + L"-link\\";
                                 }},
                      // A drive letter of its own for the folder, as a mapped drive gives one.
                      SecondPath{"DriveLetter",
                                 [](const Sandbox&, const std::string& unixDir, std::string& undo) {
                                   wchar_t prefix[1024] = L"";
                                   if (!GetEnvironmentVariableW(L"WINEPREFIX", prefix, 1024)) return std::wstring();
                                   const std::string drive = Narrow(prefix) + "/dosdevices/p:";
                                   undo = "rm -f " + drive;
                                   if (RunUnix(undo + " && ln -s " + unixDir + " " + drive) != 0) return std::wstring();
                                   return std::wstring(L"P:\\");
                                 }},
                      // The folder mounted a second time (a share or a second mapping on Windows):
                      // no link to resolve, only the folder's identity tells.
                      SecondPath{"BindMount",
                                 [](const Sandbox& box, const std::string& unixDir, std::string& undo) {
                                   const std::string mount = unixDir + "-bind";
                                   undo = "umount " + mount + " && rmdir " + mount;
                                   if (RunUnix("mkdir -p " + mount + " && mount --bind " + unixDir + " " + mount) !=
                                       0) {
                                     RunUnix("rmdir " + mount);
                                     return std::wstring();
                                   }
                                   return box.Dir().substr(0, box.Dir().size() - 1) + L"-bind\\";
                                 },
                                 true}),
    [](const ::testing::TestParamInfo<SecondPath>& info) { return std::string(info.param.name); });

// Two folders whose names differ only in case (a case-sensitive file system, or a folder with
// case sensitivity on) hold two notes: two writers, each saving its own.
TEST(Instance, FoldersDifferingOnlyInCaseGiveTwoWriters) {
  Sandbox box;
  const std::string unixDir = UnixPathOf(box.Dir());
  ASSERT_FALSE(unixDir.empty());
  ASSERT_EQ(RunUnix("mkdir -p " + unixDir + "/Notes " + unixDir + "/notes"), 0);
  const std::wstring upper = box.Path(L"Notes\\"), lower = box.Path(L"notes\\");
  for (const auto& dir : {upper, lower}) {
    ASSERT_TRUE(CopyFileW(PinslateExe().c_str(), (dir + box.Name() + L".exe").c_str(), FALSE)) << GetLastError();
  }
  WriteBytes(upper + L"Pinslate.txt", "upper");
  WriteBytes(lower + L"Pinslate.txt", "lower");
  ASSERT_EQ(ReadBytes(lower + L"Pinslate.txt"), Bytes("lower")) << "the file system folds case here";

  Program first = Program::Launch(upper + box.Name() + L".exe");
  ASSERT_TRUE(first.WaitStarted());
  Program second = Program::Launch(lower + box.Name() + L".exe");
  ASSERT_TRUE(second.WaitStarted()) << "the second folder's start handed over to the first folder's writer";
  EXPECT_EQ(first.MemoText(), "upper");
  EXPECT_EQ(second.MemoText(), "lower");
  TypeIntoNote(second, "!");
  second.Close();
  EXPECT_EQ(second.WaitExit(), 0u);
  first.Close();
  EXPECT_EQ(first.WaitExit(), 0u);
  EXPECT_EQ(ReadBytes(upper + L"Pinslate.txt"), Bytes("upper"));
  EXPECT_EQ(ReadBytes(lower + L"Pinslate.txt"), Bytes("lower!"));
}

// The roots of two volumes that report no serial number (two tmpfs mounts under Wine; some
// shares and FAT media on Windows) have the same index on their volumes and are still two
// folders: two notes, two writers.
TEST(Instance, RootsOfTwoVolumesWithoutASerialGiveTwoWriters) {
  struct Mount {
    std::string unixDir;
    bool mounted = false;
    explicit Mount(std::string dir) : unixDir(std::move(dir)) {
      mounted = RunUnix("mkdir -p " + unixDir + " && mount -t tmpfs -o size=4m tmpfs " + unixDir) == 0;
    }
    ~Mount() { RunUnix(mounted ? "umount " + unixDir + " && rmdir " + unixDir : "rmdir " + unixDir); }
    std::wstring Dir() const { return WindowsPathOf(unixDir) + L"\\"; }
  };
  Sandbox box;
  const std::string base = "/tmp/pinslate-e2e-noserial-" + std::to_string(GetCurrentProcessId());
  const Mount a(base + "-a"), b(base + "-b");
  if (!a.mounted || !b.mounted) GTEST_SKIP() << "cannot mount a tmpfs (not root?)";
  for (const Mount* m : {&a, &b}) {
    ASSERT_TRUE(CopyFileW(PinslateExe().c_str(), (m->Dir() + box.Name() + L".exe").c_str(), FALSE)) << GetLastError();
  }
  WriteBytes(a.Dir() + L"Pinslate.txt", "first");
  WriteBytes(b.Dir() + L"Pinslate.txt", "second");

  Program first = Program::Launch(a.Dir() + box.Name() + L".exe");
  ASSERT_TRUE(first.WaitStarted());
  Program second = Program::Launch(b.Dir() + box.Name() + L".exe");
  ASSERT_TRUE(second.WaitStarted()) << "the second volume's start handed over to the first volume's writer";
  EXPECT_EQ(second.MemoText(), "second");
  TypeIntoNote(second, "!");
  second.Close();
  EXPECT_EQ(second.WaitExit(), 0u);
  first.Close();
  EXPECT_EQ(first.WaitExit(), 0u);
  EXPECT_EQ(ReadBytes(a.Dir() + L"Pinslate.txt"), Bytes("first"));
  EXPECT_EQ(ReadBytes(b.Dir() + L"Pinslate.txt"), Bytes("second!"));
}

// ---------------------------------------------------------------- a rewritten published handle

// A "TForm1" window of this process, counting the bring-ups it gets.
int g_decoyBringUps = 0;

LRESULT CALLBACK DecoyProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  static const UINT bringUp = RegisterWindowMessageW(L"Pinslate.BringUp");
  if (msg == bringUp) ++g_decoyBringUps;
  return DefWindowProcW(w, msg, wp, lp);
}

HWND DecoyNoteWindow() {
  static HWND decoy = [] {
    WNDCLASSW wc{};
    wc.lpfnWndProc = DecoyProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"TForm1";
    RegisterClassW(&wc);
    return CreateWindowExW(0, L"TForm1", L"Pinslate", WS_OVERLAPPED, 0, 0, 100, 100, nullptr, nullptr,
                           GetModuleHandleW(nullptr), nullptr);
  }();
  return decoy;
}

// The handle in the published place, read and then replaced by `window` (when given).
std::optional<std::uint32_t> Published(const Sandbox& box, std::optional<HWND> window = {}) {
  UniqueKernelHandle mapping(
      OpenFileMappingW(FILE_MAP_READ | FILE_MAP_WRITE, FALSE, (GuardName(box.Dir()) + kGuardWindowSuffix).c_str()));
  if (!mapping.get()) return std::nullopt;
  const UniqueView owner(MapViewOfFile(mapping.get(), FILE_MAP_WRITE, 0, 0, 4));
  if (!owner) return std::nullopt;
  auto* view = static_cast<volatile std::uint32_t*>(owner.get());
  const std::uint32_t was = *view;
  if (window) *view = static_cast<std::uint32_t>(reinterpret_cast<UINT_PTR>(*window));
  return was;
}

struct Decoy {
  const char* name;
  HWND (*window)(const Program& first);
};

void PrintTo(const Decoy& d, std::ostream* os) { *os << d.name; }

class RewrittenHandle : public ::testing::TestWithParam<Decoy> {};

TEST_P(RewrittenHandle, BringsUpNoWrongWindow) {
  Sandbox box;
  Program first = Program::Start(box);
  const HWND decoy = GetParam().window(first);
  ASSERT_NE(decoy, nullptr);
  ASSERT_EQ(Published(box),
            std::optional<std::uint32_t>(static_cast<std::uint32_t>(reinterpret_cast<UINT_PTR>(first.Main()))))
      << "the running instance did not publish its window";
  g_decoyBringUps = 0;
  ASSERT_TRUE(Published(box, decoy));

  {
    Program second = Program::Launch(box.Exe());
    second.ExpectErrorBox(WindowNotFound(box), 10s);
    EXPECT_EQ(second.WaitExit(5s), 1u);
  }
  WaitUntil([] { return false; }, 200ms);  // delivers what may have been posted to the decoy
  EXPECT_EQ(g_decoyBringUps, 0) << "the bring-up went to the decoy";
  EXPECT_FALSE(Shown(first));
  EXPECT_FALSE(Visible(first.App()));

  // The right handle back: the next start brings the window up.
  ASSERT_TRUE(Published(box, first.Main()));
  Program third = Program::Launch(box.Exe());
  EXPECT_EQ(third.WaitExit(5s), 0u);
  EXPECT_TRUE(WaitUntil([&] { return Shown(first); }, 3s));
}

INSTANTIATE_TEST_SUITE_P(
    Instance, RewrittenHandle,
    ::testing::Values(Decoy{"NoteWindowClassOfAnotherProgram", [](const Program&) { return DecoyNoteWindow(); }},
                      Decoy{"OtherWindowOfTheRunningInstance", [](const Program& p) { return p.Tray(); }}),
    [](const ::testing::TestParamInfo<Decoy>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- a second start during the first one's start

struct StartBox {
  const char* name;
  const char* note;  // bytes of the note file
  size_t size;
  bool holdOpen;  // another program holds the note file open: the open error
  const char* loaded;
};

void PrintTo(const StartBox& s, std::ostream* os) { *os << s.name; }

class SecondStartDuringStartBox : public ::testing::TestWithParam<StartBox> {};

// The second start is answered once the box is closed: the window comes up active, and typing
// goes into the note.
TEST_P(SecondStartDuringStartBox, IsServedAfterTheBox_XInput) {
  const StartBox& c = GetParam();
  Sandbox box;
  box.WriteNote(std::string(c.note, c.size));
  std::optional<HeldOpen> held;
  if (c.holdOpen) held.emplace(box.NotePath());

  Program first = Program::Launch(box.Exe());
  HWND startBox = nullptr;
  ASSERT_TRUE(WaitUntil([&] { return (startBox = first.ErrorBox()) != nullptr; }, 10s)) << "no box at the start";

  {
    Program second = Program::Launch(box.Exe());
    bool secondTray = false;
    EXPECT_TRUE(WaitUntil(
        [&] {
          secondTray = secondTray || second.Tray() != nullptr;
          return !second.Running();
        },
        5s))
        << "the second start waited for the box";
    EXPECT_EQ(second.WaitExit(), 0u);
    EXPECT_FALSE(secondTray);
  }
  WaitUntil([] { return false; }, 300ms);
  EXPECT_TRUE(IsWindowVisible(startBox)) << "the start's box went away";
  EXPECT_FALSE(Shown(first)) << "the window came up under the start's box";

  // The user answers the box by the keyboard.
  SetForegroundWindow(startBox);
  ASSERT_TRUE(WaitUntil([&] { return Foreground() == startBox; }, 2s));
  PressKey(VK_RETURN);
  ASSERT_TRUE(WaitUntil([&] { return !IsWindow(startBox) || !IsWindowVisible(startBox); }, 3s));
  held.reset();

  ASSERT_TRUE(WaitUntil([&] { return Shown(first); }, 3s)) << "the second start was not served";
  EXPECT_TRUE(WaitUntil([&] { return Foreground() == first.Main(); }, 2s)) << "not active";
  EXPECT_EQ(FocusOf(first.Main()), first.Control(ctl::NoteEdit));
  Type(L"x");
  EXPECT_TRUE(WaitUntil([&] { return first.MemoText() == std::string(c.loaded) + "x"; }, 2s)) << first.MemoText();
  first.ExpectNoErrorBox();
}

INSTANTIATE_TEST_SUITE_P(Instance, SecondStartDuringStartBox,
                         ::testing::Values(StartBox{"NulNotice", "ab\0cd", 5, false, "ab"},
                                           StartBox{"OpenError", "held", 4, true, ""}),
                         [](const ::testing::TestParamInfo<StartBox>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- the second start as a shortcut key

// A top-level window of this process for the user to be working in.
HWND OtherProgramWindow() {
  static HWND w = [] {
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"InstanceTestOther";
    RegisterClassW(&wc);
    return CreateWindowExW(0, L"InstanceTestOther", L"other", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 600, 400, 200, 150,
                           nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  }();
  return w;
}

TEST(Instance, SecondStartTogglesLikeTheIcon_XInput) {
  Sandbox box;
  box.WriteNote("note");
  Program first = Program::Start(box);
  auto secondStart = [&] {
    Program second = Program::Launch(box.Exe());
    EXPECT_EQ(second.WaitExit(5s), 0u);
  };
  auto expectActive = [&](const char* when) {
    EXPECT_TRUE(WaitUntil([&] { return Shown(first) && Foreground() == first.Main(); }, 3s)) << when;
    EXPECT_EQ(FocusOf(first.Main()), first.Control(ctl::NoteEdit)) << when;
  };

  // Hidden: shown and active, typing goes in.
  secondStart();
  expectActive("hidden, then a second start");
  Type(L"A");
  EXPECT_TRUE(WaitUntil([&] { return first.MemoText() == "noteA"; }, 2s)) << first.MemoText();

  // Shown while the user works in another program: activated, not hidden. Only the lost
  // activation saved, nothing since.
  HWND other = OtherProgramWindow();
  SetForegroundWindow(other);
  ASSERT_TRUE(WaitUntil([&] { return Foreground() == other; }, 2s));
  ASSERT_TRUE(Shown(first));
  EXPECT_TRUE(WaitUntil([&] { return box.Note() == Bytes("noteA"); }, 2s)) << "not saved when it lost the activation";
  secondStart();
  expectActive("shown but not active, then a second start");
  Type(L"B");
  EXPECT_TRUE(WaitUntil([&] { return first.MemoText() == "noteAB"; }, 2s)) << first.MemoText();
  EXPECT_EQ(box.Note(), Bytes("noteA"));

  // Shown and active: hidden with the save, as a click on the icon.
  secondStart();
  EXPECT_TRUE(WaitUntil([&] { return !Shown(first); }, 3s)) << "an active window was not hidden";
  EXPECT_EQ(box.Note(), Bytes("noteAB"));
  EXPECT_TRUE(WaitUntil([&] { return Foreground() != first.Main(); }, 2s)) << "the hidden window kept the foreground";
  // The hide minimises the application window (which shows it for a moment) and then hides it.
  EXPECT_TRUE(WaitUntil([&] { return !Visible(first.App()); }, 2s)) << "the application window stayed visible";

  // And up again.
  secondStart();
  expectActive("hidden again, then a second start");
  first.ExpectNoErrorBox();
}

// ---------------------------------------------------------------- what the executable declares

// 4 GB of address space on 64-bit Windows, and paths beyond 260 characters where the system
// allows them.
TEST(Instance, ExecutableIsLargeAddressAwareAndLongPathAware) {
  const Bytes exe = ReadBytes(PinslateExe());
  ASSERT_TRUE(exe && exe->size() > 0x400);
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(exe->data());
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS32*>(exe->data() + dos->e_lfanew);
  EXPECT_TRUE(nt->FileHeader.Characteristics & IMAGE_FILE_LARGE_ADDRESS_AWARE);

  HMODULE image =
      LoadLibraryExW(PinslateExe().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  ASSERT_NE(image, nullptr);
  HRSRC res = FindResourceW(image, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));  // RT_MANIFEST
  ASSERT_NE(res, nullptr);
  const std::string manifest(static_cast<const char*>(LockResource(LoadResource(image, res))),
                             SizeofResource(image, res));
  FreeLibrary(image);
  EXPECT_NE(manifest.find(
                "<longPathAware xmlns=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\">true</longPathAware>"),
            std::string::npos)
      << manifest;
}

}  // namespace
}  // namespace pinslate::e2e
