// Faults a probe found in the note store, through the real program: changes another program
// hides from the size and the last-write time, huge files, the temporary file's name and what a
// killed save leaves, close requests during the start, and saves through a symbolic link or
// onto a hidden file.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

#include "e2e_util.h"
#include "faults.h"
#include "harness.h"
#include "win/handles.h"

namespace pinslate::e2e {
namespace {

constexpr std::uint64_t kTicksPerSecond = 10'000'000;

std::vector<std::wstring> Temporaries(const std::wstring& dir) {
  return FilesMatching(dir, std::wregex(L".*\\.pinslate-save-.*", std::regex::icase));
}

std::vector<std::wstring> Sorted(std::vector<std::wstring> v) {
  std::sort(v.begin(), v.end());
  return v;
}

// The times and identity a program cannot set back, as the file system reports them.
struct Times {
  std::uint64_t lastWrite = 0, change = 0, size = 0;
  bool operator==(const Times&) const = default;
};

Times TimesOf(const std::wstring& path) {
  Times t;
  UniqueFile f(CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, 0, nullptr));
  if (!f) return t;
  FILE_BASIC_INFO basic{};
  if (GetFileInformationByHandleEx(f.get(), FileBasicInfo, &basic, sizeof basic)) {
    t.lastWrite = static_cast<std::uint64_t>(basic.LastWriteTime.QuadPart);
    t.change = static_cast<std::uint64_t>(basic.ChangeTime.QuadPart);
  }
  LARGE_INTEGER size{};
  if (GetFileSizeEx(f.get(), &size)) t.size = static_cast<std::uint64_t>(size.QuadPart);
  return t;
}

void SetLastWrite(const std::wstring& path, std::uint64_t ticks) {
  const UniqueFile f(CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                 OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(f) << GetLastError();
  FILETIME ft{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
  EXPECT_TRUE(SetFileTime(f.get(), nullptr, nullptr, &ft)) << GetLastError();
}

std::uint64_t SystemTicks() {
  FILETIME ft;
  GetSystemTimeAsFileTime(&ft);
  return (static_cast<std::uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}

// A file of `size` bytes that takes no room: a hole, as `truncate -s` makes.
void WriteSparse(const std::wstring& path, std::uint64_t size) {
  const UniqueFile f(
      CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  ASSERT_TRUE(f) << GetLastError();
  LARGE_INTEGER at;
  at.QuadPart = static_cast<LONGLONG>(size);
  EXPECT_TRUE(SetFilePointerEx(f.get(), at, nullptr, FILE_BEGIN) && SetEndOfFile(f.get())) << GetLastError();
}

std::uint64_t SizeOf(const std::wstring& path) { return TimesOf(path).size; }

// A folder on a loop-mounted ext4 image with 128-byte inodes: its times are whole seconds, as
// on many network shares. Needs root; without it the test is skipped.
class WholeSecondDisk {
 public:
  explicit WholeSecondDisk(const Sandbox& box)
      : image_("/tmp/pinslate-e2e-loop-" + Narrow(box.Name()) + "-" + std::to_string(GetCurrentProcessId())),
        unixDir_(image_ + ".mnt"),
        dir_(WindowsPathOf(unixDir_) + L"\\") {
    const auto status = RunUnix("truncate -s 8M " + image_ + " && mkfs.ext4 -q -F -I 128 " + image_ + " && mkdir -p " +
                                unixDir_ + " && mount -o loop " + image_ + " " + unixDir_);
    mounted_ = status == 0;
    if (!mounted_) {
      RunUnix("rmdir " + unixDir_ + "; rm -f " + image_);
      return;
    }
    EXPECT_TRUE(CopyFileW(PinslateExe().c_str(), (dir_ + box.Name() + L".exe").c_str(), FALSE)) << GetLastError();
  }
  ~WholeSecondDisk() {
    if (mounted_) {
      EXPECT_EQ(RunUnix("umount " + unixDir_ + " && rmdir " + unixDir_ + " && rm -f " + image_), 0);
    }
  }
  WholeSecondDisk(const WholeSecondDisk&) = delete;
  WholeSecondDisk& operator=(const WholeSecondDisk&) = delete;
  bool Mounted() const { return mounted_; }
  const std::wstring& Dir() const { return dir_; }
  std::wstring NotePath() const { return dir_ + L"Pinslate.txt"; }

 private:
  std::string image_, unixDir_;
  std::wstring dir_;
  bool mounted_ = false;
};

// ---------------------------------------------------------------- 1. changes the times hide

struct HiddenChange {
  const char* name;
  bool byRename;  // a new file renamed over the note (another file index), else written in place
};

void PrintTo(const HiddenChange& c, std::ostream* os) { *os << c.name; }

class ChangeWithTheOldTime : public ::testing::TestWithParam<HiddenChange> {};

// A tool that restores the modified time after a same-size rewrite leaves size and last-write
// time as they were; the change time and the file index still give it away. (XInput: the window
// must keep the activation, which would bring the rewrite up when it comes back.)
TEST_P(ChangeWithTheOldTime, IsKeptBeforeTheSave_XInput) {
  Sandbox box;
  box.WriteNote("loaded at start");
  Program p = Program::Start(box);
  ShowWindowByClick(p);
  TypeIntoNote(p, "!");  // unsaved: with nothing unsaved the hide would leave their file alone
  const Times before = TimesOf(box.NotePath());
  const std::string theirs = "LOADED AT START";
  if (GetParam().byRename) {
    WriteBytes(box.Path(L"partial"), theirs);
    ASSERT_TRUE(MoveFileExW(box.Path(L"partial").c_str(), box.NotePath().c_str(), MOVEFILE_REPLACE_EXISTING));
  } else {
    WriteBytes(box.NotePath(), theirs);
  }
  ASSERT_NO_FATAL_FAILURE(SetLastWrite(box.NotePath(), before.lastWrite));
  const Times after = TimesOf(box.NotePath());
  ASSERT_EQ(after.lastWrite, before.lastWrite);
  ASSERT_EQ(after.size, before.size);

  p.TrayClick();
  const auto notice = p.WaitErrorBox();
  ASSERT_TRUE(WaitUntil([&] { return !Shown(p); }, 3s));
  const auto kept = box.KeptCopies();
  ASSERT_EQ(kept.size(), 1u) << "the other program's version was written over";
  EXPECT_EQ(box.Read(kept[0]), Bytes(theirs));
  EXPECT_TRUE(Names(notice, box.Path(kept[0])));
  EXPECT_EQ(box.Note(), Bytes("loaded at start!"));
  ChooseExit(p);
  EXPECT_EQ(p.WaitExit(), 0u);
}

INSTANTIATE_TEST_SUITE_P(NoteFile, ChangeWithTheOldTime,
                         ::testing::Values(HiddenChange{"WrittenInPlace", false}, HiddenChange{"RenamedOver", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// On a whole-second file system a same-size rewrite in the second of Pinslate's own save leaves
// every time as it was: then the bytes are compared.
TEST(NoteFile, SameSizeRewriteInTheSecondOfTheSaveOnAWholeSecondFileSystem) {
  Sandbox box;
  WholeSecondDisk disk(box);
  if (!disk.Mounted()) GTEST_SKIP() << "no loop-mounted ext4 image (not root?)";
  WriteBytes(disk.NotePath(), "abcd");
  Program p = Program::Launch(disk.Dir() + box.Name() + L".exe");
  ASSERT_TRUE(p.WaitStarted());
  ShowWindowByClick(p);
  TypeIntoNote(p, "e");  // the editor holds "abcde"; the other program writes "ABCDE"
  bool sameTimes = false;
  for (int attempt = 0; attempt < 5 && !sameTimes; ++attempt) {
    // Early in a second, so that the save and the rewrite share it.
    WaitUntil([] { return SystemTicks() % kTicksPerSecond < kTicksPerSecond / 5; }, 2s, 1ms);
    p.TrayClick();
    ASSERT_TRUE(WaitUntil([&] { return !Shown(p); }, 3s));
    const Times own = TimesOf(disk.NotePath());
    ASSERT_EQ(own.lastWrite % kTicksPerSecond, 0u) << "not a whole-second file system";
    WriteBytes(disk.NotePath(), "ABCDE");
    sameTimes = TimesOf(disk.NotePath()) == own;
    if (!sameTimes) {
      // Another second: put the editor's text back (a change the save finds quietly) and retry.
      WriteBytes(disk.NotePath(), "abcde");
      p.ExpectNoErrorBox(0ms);
      ShowWindowByClick(p);
    }
  }
  ASSERT_TRUE(sameTimes) << "the rewrite never landed in the second of the save";
  // Typed into while hidden (with nothing unsaved Exit would leave the newer file alone), then
  // Exit from the hidden window: its save meets the rewrite (a show would bring it up).
  ASSERT_NO_FATAL_FAILURE(ExpectExitKeepsTheRewrite(p, disk.Dir(), "f", "ABCDE", "abcdef"));
}

// ---------------------------------------------------------------- 2. huge files

constexpr std::uint64_t kOneAndAHalfGB = 3ull << 29;
constexpr std::uint64_t kThreeGB = 3ull << 30;

class HugeFileMovedOver : public ::testing::TestWithParam<std::uint64_t> {};

// Its size alone proves the change: it is moved aside unread, and the save, the hide and Exit go
// on as usual. Runs alone: a window of another test taking the foreground would start the
// background save of the typed text before the move, and with nothing unsaved the hide rightly
// leaves the huge file alone.
TEST_P(HugeFileMovedOver, WhileShownIsMovedAsideAndTheSaveGoesOn_XInput) {
  Sandbox box;
  box.WriteNote("ten bytes!");
  Program p = Program::Start(box);
  ShowWindowByClick(p);
  // Made before the typing: a slow write of it would let the background save take the typed text
  // first, and with nothing unsaved the hide leaves the huge file alone.
  ASSERT_NO_FATAL_FAILURE(WriteSparse(box.Path(L"huge.bin"), GetParam()));
  TypeIntoNote(p, "!");
  ASSERT_TRUE(MoveFileExW(box.Path(L"huge.bin").c_str(), box.NotePath().c_str(), MOVEFILE_REPLACE_EXISTING));

  p.TrayClick();
  const auto notice = p.WaitErrorBox(10s);
  ASSERT_TRUE(WaitUntil([&] { return !Shown(p); }, 3s)) << "the hide was refused";
  const auto kept = box.KeptCopies();
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(SizeOf(box.Path(kept[0])), GetParam());
  EXPECT_TRUE(Names(notice, box.Path(kept[0])));
  EXPECT_EQ(box.Note(), Bytes("ten bytes!!"));
  ChooseExit(p);
  p.ExpectNoErrorBox(0ms);
  EXPECT_EQ(p.WaitExit(), 0u);
  EXPECT_EQ(box.Files(), Sorted({box.Name() + L".exe", L"Pinslate.txt", kept[0]}));
}

INSTANTIATE_TEST_SUITE_P(NoteFile, HugeFileMovedOver, ::testing::Values(kOneAndAHalfGB, kThreeGB),
                         [](const auto& info) { return info.param == kThreeGB ? "ThreeGB" : "OneAndAHalfGB"; });

class HugeFileAtStart : public ::testing::TestWithParam<std::uint64_t> {};

// Too big for the editor (or for memory): the capacity message, never the runtime's own text;
// the file is kept aside before the first save.
TEST_P(HugeFileAtStart, GetsTheCapacityMessageAndIsKeptAside) {
  Sandbox box;
  ASSERT_NO_FATAL_FAILURE(WriteSparse(box.NotePath(), GetParam()));
  Program p = Program::Launch(box.Exe());
  const auto box1 = p.WaitErrorBox(60s);
  ASSERT_TRUE(box1.has_value()) << "no word at start";
  // Where the process's memory holds it whole, the file is all NUL bytes and gets the NUL notice.
  const bool capacity = *box1 == CapacityError();
  EXPECT_TRUE(capacity || Names(box1, box.NotePath())) << Narrow(*box1);
  if (GetParam() > 0x7FFFFFFF) {
    EXPECT_TRUE(capacity) << Narrow(*box1);
  }
  ASSERT_TRUE(p.WaitStarted());
  EXPECT_EQ(p.MemoText(), "");
  ShowWindowByClick(p);
  TypeIntoNote(p, "new");
  p.TrayClick();
  const auto notice = p.WaitErrorBox(10s);
  ASSERT_TRUE(WaitUntil([&] { return !Shown(p); }, 3s));
  EXPECT_TRUE(Names(notice, box.Path(kUnloadedCopy)));
  EXPECT_EQ(SizeOf(box.Path(kUnloadedCopy)), GetParam());
  EXPECT_EQ(box.Note(), Bytes("new"));
  ChooseExit(p);
  EXPECT_EQ(p.WaitExit(), 0u);
}

INSTANTIATE_TEST_SUITE_P(NoteFile, HugeFileAtStart, ::testing::Values(kOneAndAHalfGB, kThreeGB),
                         [](const auto& info) { return info.param == kThreeGB ? "ThreeGB" : "OneAndAHalfGB"; });

// ---------------------------------------------------------------- 3. temporary names, leftovers

struct InTheWay {
  const char* name;
  bool folder;
};

void PrintTo(const InTheWay& c, std::ostream* os) { *os << c.name; }

class UsersTmpName : public ::testing::TestWithParam<InTheWay> {};

// "Pinslate.txt.tmp" is a name a user may give a file or a folder: saves leave it alone.
TEST_P(UsersTmpName, IsLeftAloneBySavesAndStarts) {
  Sandbox box;
  box.WriteNote("old");
  if (GetParam().folder) {
    ASSERT_TRUE(CreateDirectoryW(box.Path(L"Pinslate.txt.tmp").c_str(), nullptr));
    box.Write(L"Pinslate.txt.tmp\\inside.txt", "inside");
  } else {
    box.Write(L"Pinslate.txt.tmp", "users 8b");
  }
  Program p = Program::Start(box);
  ShowWindowByClick(p);
  TypeIntoNote(p, " and new");
  p.TrayClick();
  ASSERT_TRUE(WaitUntil([&] { return !Shown(p); }, 3s));
  p.ExpectNoErrorBox();
  EXPECT_EQ(box.Note(), Bytes("old and new"));
  p.ClickButton(ctl::Backup);
  ChooseExit(p);
  p.ExpectNoErrorBox(0ms);
  EXPECT_EQ(p.WaitExit(), 0u);
  if (GetParam().folder) {
    EXPECT_EQ(box.Read(L"Pinslate.txt.tmp\\inside.txt"), Bytes("inside"));
  } else {
    EXPECT_EQ(box.Read(L"Pinslate.txt.tmp"), Bytes("users 8b"));
  }
  EXPECT_EQ(Temporaries(box.Dir()), std::vector<std::wstring>{});
}

INSTANTIATE_TEST_SUITE_P(NoteFile, UsersTmpName, ::testing::Values(InTheWay{"File", false}, InTheWay{"Folder", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The start deletes temporary files of killed saves, and only names of exactly that form.
TEST(NoteFile, TheStartRemovesItsOwnLeftoversOnly) {
  Sandbox box;
  box.WriteNote("note");
  const std::vector<std::wstring> ours = {L"Pinslate.txt.pinslate-save-1234-1.tmp",
                                          L"Pinslate-2025.01.02-03.04.05.txt.pinslate-save-77-12.tmp",
                                          L"Pinslate-2025.01.02-03.04.05-2.txt.pinslate-save-7-1.tmp",
                                          L"Pinslate-2025.01.02-03.04.05-external.txt.pinslate-save-7-2.tmp",
                                          L"Pinslate-unloaded.txt.pinslate-save-8-3.tmp"};
  // Near misses: names of the user's that only look like the program's.
  const std::vector<std::wstring> users = {L"Pinslate.txt.tmp",
                                           L"notes.txt.pinslate-save-1-1.tmp",
                                           L"Pinslate.txt.pinslate-save-x-1.tmp",
                                           L"Pinslate.txt.pinslate-save-12-1.tmp.bak",
                                           L"Pinslate.doc.pinslate-save-3-4.tmp",
                                           L"PinslateOther.txt.pinslate-save-1-1.tmp",
                                           L"Pinslate-my notes.txt.pinslate-save-1-1.tmp",
                                           L"Pinslate-2025.01.02.txt.pinslate-save-1-1.tmp",
                                           L"Pinslate-unloaded copy.txt.pinslate-save-1-1.tmp"};
  for (const auto& n : ours) box.Write(n, "left");
  for (const auto& n : users) box.Write(n, "users");
  ASSERT_TRUE(CreateDirectoryW(box.Path(L"Pinslate.txt.pinslate-save-5-5.tmp").c_str(), nullptr));
  Program p = Program::Start(box);
  p.ExpectNoErrorBox();
  for (const auto& n : ours) EXPECT_FALSE(FileExists(box.Path(n))) << Narrow(n);
  for (const auto& n : users) EXPECT_EQ(box.Read(n), Bytes("users")) << Narrow(n);
  EXPECT_NE(GetFileAttributesW(box.Path(L"Pinslate.txt.pinslate-save-5-5.tmp").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(p.MemoText(), "note");
  ChooseExit(p);
  EXPECT_EQ(p.WaitExit(), 0u);
}

// A backup killed mid-write leaves its temporary file; the next start removes it and keeps the
// note.
TEST(NoteFile, AKilledBackupLeavesATemporaryFileTheNextStartRemoves) {
  Sandbox box;
  std::string note;
  for (int line = 0; note.size() < (4u << 20); ++line) note += "line " + std::to_string(line) + "\r\n";
  box.WriteNote(note);
  bool caught = false;
  for (int attempt = 0; attempt < 5 && !caught; ++attempt) {
    Program p = Program::Launch(box.Exe());
    ASSERT_TRUE(p.WaitStarted(60s));
    ASSERT_TRUE(WaitUntil([&] { return p.MemoText().size() == note.size(); }, 60s));
    PostMessageW(p.Control(ctl::Backup), BM_CLICK, 0, 0);
    WaitUntil([&] { return TemporaryExists(box.Dir()); }, 10s, 0ms);
    ASSERT_NO_FATAL_FAILURE(p.Kill());
    caught = !Temporaries(box.Dir()).empty();
    for (const auto& n : ListFolder(box.Dir())) {
      // A backup that finished before the kill.
      if (n.rfind(L"Pinslate-", 0) == 0 && n.find(L".pinslate-save-") == std::wstring::npos)
        DeleteFileW(box.Path(n).c_str());
    }
  }
  ASSERT_TRUE(caught) << "no kill landed during the backup's write";
  Program p = Program::Start(box);
  p.ExpectNoErrorBox();
  EXPECT_EQ(Temporaries(box.Dir()), std::vector<std::wstring>{});
  EXPECT_EQ(box.Note(), Bytes(note));
  p.Close();
  EXPECT_EQ(p.WaitExit(60s), 0u);
}

// ---------------------------------------------------------------- 5. close requests during the start

void CALLBACK IgnoreAnswer(HWND, UINT, ULONG_PTR, LRESULT) {}

class CloseDuringStart : public ::testing::TestWithParam<const wchar_t*> {};

// Sent the moment the window exists, while the start still talks to the notification area and
// loads the note: carried out once the start is done, with no copy of a change nobody made.
TEST_P(CloseDuringStart, IsCarriedOutOnceTheStartIsDone) {
  const bool toApplication = std::wstring(GetParam()) == L"TApplication";
  for (int round = 0; round < 3; ++round) {
    Sandbox box;
    box.WriteNote("a\nb");  // normalised on load: a save before the load is known would differ
    Program p = Program::Launch(box.Exe());
    HWND target = nullptr;
    ASSERT_TRUE(WaitUntil([&] { return (target = toApplication ? p.App() : p.Main()) != nullptr; }, 10s, 0ms));
    ASSERT_TRUE(SendMessageCallbackW(target, WM_CLOSE, 0, 0, IgnoreAnswer, 0));
    EXPECT_EQ(p.WaitExit(), 0u) << "the close request was dropped (round " << round << ")";
    EXPECT_EQ(box.Note(), Bytes("a\r\nb"));
    EXPECT_EQ(box.Files(), box.OnlyTheNote()) << "round " << round;
  }
}

INSTANTIATE_TEST_SUITE_P(NoteFile, CloseDuringStart, ::testing::Values(L"TForm1", L"TApplication"),
                         [](const auto& info) { return Narrow(info.param); });

// A start held up by its notice box: the close request waits for the box and the rest of the
// start, then saves (keeping the file that was not loaded whole) and ends the program.
TEST(NoteFile, ACloseRequestWhileTheStartShowsABoxWaitsForIt) {
  Sandbox box;
  box.WriteNote(std::string("kept\0rest", 9));
  Program p = Program::Launch(box.Exe());
  ASSERT_TRUE(WaitUntil([&] { return p.ErrorBox() != nullptr; }, 10s)) << "no NUL notice";
  EXPECT_EQ(p.Deliver(p.Main(), WM_CLOSE, 0, 0).outcome, Outcome::Handled);
  EXPECT_TRUE(p.Running());
  EXPECT_EQ(box.Note(), Bytes(std::string("kept\0rest", 9))) << "saved while the start was still running";
  const auto nulNotice = p.WaitErrorBox();
  EXPECT_TRUE(Names(nulNotice, box.NotePath()));
  const auto kept = p.WaitErrorBox();
  EXPECT_TRUE(Names(kept, box.Path(kUnloadedCopy)));
  EXPECT_EQ(p.WaitExit(), 0u);
  EXPECT_EQ(box.Note(), Bytes("kept"));
  EXPECT_EQ(box.Read(kUnloadedCopy), Bytes(std::string("kept\0rest", 9)));
  EXPECT_EQ(box.Files(), Sorted({box.Name() + L".exe", kUnloadedCopy, L"Pinslate.txt"}));
}

// ---------------------------------------------------------------- 14.5 what the note file is

enum class Kind { SymbolicLink, Hidden };
const char* NameOf(Kind k) { return k == Kind::SymbolicLink ? "SymbolicLink" : "Hidden"; }
void PrintTo(Kind k, std::ostream* os) { *os << NameOf(k); }

class WhatTheNoteFileIs : public ::testing::TestWithParam<Kind> {};

// Typed and hidden by real keys: the save keeps a symbolic link a link (its target gets the
// text) and a hidden file hidden.
TEST_P(WhatTheNoteFileIs, SurvivesASaveByKey_XInput) {
  Sandbox box;
  const std::wstring sync = box.Path(L"sync\\");
  std::wstring written = box.NotePath();
  // DeleteFileW on a Unix symbolic link deletes its target under Wine: the link goes first.
  std::string link;
  const ScopeExit removeLink([&] {
    if (!link.empty()) RunUnix("rm -f " + link);
  });
  if (GetParam() == Kind::SymbolicLink) {
    ASSERT_TRUE(CreateDirectoryW(sync.c_str(), nullptr));
    written = sync + L"notes.txt";
    WriteBytes(written, "linked");
    link = UnixPathOf(box.NotePath());
    ASSERT_EQ(RunUnix("ln -s " + UnixPathOf(written) + " " + link), 0);
  } else {
    box.WriteNote("linked");
    ASSERT_TRUE(SetFileAttributesW(box.NotePath().c_str(), FILE_ATTRIBUTE_HIDDEN));
  }
  auto stillWhatItWas = [&] {
    if (GetParam() == Kind::SymbolicLink) return RunUnix("test -L " + UnixPathOf(box.NotePath())) == 0;
    const DWORD a = GetFileAttributesW(box.NotePath().c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_HIDDEN);
  };

  Program p = Program::Start(box);
  EXPECT_EQ(p.MemoText(), "linked");
  ShowWindowByClick(p);
  ASSERT_NO_FATAL_FAILURE(ToForeground(p));
  ASSERT_NO_FATAL_FAILURE(TypeByHand(p, L" more", "linked more"));
  PressKey(VK_ESCAPE);
  ASSERT_TRUE(WaitUntil([&] { return !Shown(p); }, 3s)) << "Esc did not hide the window";
  EXPECT_NE(Foreground(), p.Main());
  p.ExpectNoErrorBox();
  EXPECT_EQ(ReadBytes(written), Bytes("linked more"));
  EXPECT_TRUE(stillWhatItWas());

  ChooseExit(p);
  EXPECT_EQ(p.WaitExit(), 0u);
  EXPECT_TRUE(stillWhatItWas()) << "after the second save";
  EXPECT_EQ(ReadBytes(written), Bytes("linked more"));
  if (GetParam() == Kind::SymbolicLink) {
    EXPECT_EQ(ListFolder(sync), std::vector<std::wstring>{L"notes.txt"});
    EXPECT_EQ(box.Files(), Sorted({box.Name() + L".exe", L"Pinslate.txt", L"sync"}));
  } else {
    EXPECT_EQ(box.Files(), box.OnlyTheNote());
  }
}

INSTANTIATE_TEST_SUITE_P(NoteFile, WhatTheNoteFileIs, ::testing::Values(Kind::SymbolicLink, Kind::Hidden),
                         [](const auto& info) { return std::string(NameOf(info.param)); });

}  // namespace
}  // namespace pinslate::e2e
