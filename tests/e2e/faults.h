// Real file faults for the end-to-end tests: a file another process holds open, a read-only
// file, and a full disk (a tiny tmpfs mounted for the test). Header-only: every *_test.cpp of
// this folder is one executable, and only those files are compiled.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>
// after windows.h
#include <shlobj.h>

#include <optional>
#include <regex>
#include <string>
#include <utility>

#include "harness.h"
#include "win/handles.h"

namespace pinslate::e2e {

// ---- steps the note and lifecycle tests share ----

// A box's text names the file at `path`; a failure shows the text.
inline ::testing::AssertionResult Names(const std::optional<std::wstring>& text, const std::wstring& path) {
  if (text && text->find(path) != std::wstring::npos) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "box \"" << Show(text) << "\" does not name " << Narrow(path);
}

// What a user's typing does to the note editor: replaces the selection, undoably, and raises
// the change notification. In a large note Wine's edit control takes its time over it.
inline void TypeIntoNote(const Program& p, const std::string& ansi, Ms timeout = 5s) {
  DWORD_PTR ignored = 0;
  ASSERT_TRUE(SendMessageTimeoutA(p.Control(ctl::NoteEdit), EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(ansi.c_str()),
                                  SMTO_ABORTIFHUNG, static_cast<UINT>(timeout.count()), &ignored));
}

// The note editor's selection as {start, end}.
inline std::pair<int, int> NoteSelection(const Program& p) {
  DWORD_PTR sel = 0;
  SendMessageTimeoutW(p.Control(ctl::NoteEdit), EM_GETSEL, 0, 0, SMTO_ABORTIFHUNG, 5000, &sel);
  return {LOWORD(sel), HIWORD(sel)};
}

// Another program writes the note in place, as an editor does.
inline void WriteInPlace(const Sandbox& box, const std::string& bytes) { WriteBytes(box.NotePath(), bytes); }

// Exit from the tray icon's menu ("E&xit").
inline void ChooseExit(Program& p) {
  ASSERT_EQ(p.TrayRightClick().outcome, Outcome::Blocked) << "no tray menu";
  ASSERT_TRUE(p.ChooseMenuItem(L'x'));
}

// A log-off that every window lets through at once: no box holds it up, and the session ends.
inline void ExpectQuietLogOff(Program& p) {
  const LogOffAnswers answers = p.LogOff();
  EXPECT_TRUE(answers.ended) << "the log-off was refused";
  for (const Delivery& d : answers.queries) EXPECT_EQ(d.outcome, Outcome::Handled) << "a box held the log-off up";
}

// Shows the hidden window as a left click on the icon does; HideWindowByClick hides it so.
inline void ShowWindowByClick(Program& p) {
  p.TrayClick();
  ASSERT_TRUE(WaitUntil([&] { return IsWindowVisible(p.Main()) != FALSE; }, 3s)) << "the window did not show";
}

inline void HideWindowByClick(Program& p) {
  p.TrayClick();
  ASSERT_TRUE(WaitUntil([&] { return !IsWindowVisible(p.Main()); }, 3s)) << "the window did not hide";
}

// Exit from the hidden window with `typed` typed into it, its save meeting another program's
// rewrite of the note in `dir` to `theirs`: the rewrite is the one kept copy and the box names
// it; the program ends and the note holds `note`.
inline void ExpectExitKeepsTheRewrite(Program& p, const std::wstring& dir, const std::string& typed,
                                      const std::string& theirs, const std::string& note) {
  TypeIntoNote(p, typed);
  ChooseExit(p);
  const auto notice = p.WaitErrorBox();
  const auto kept = KeptCopies(dir);
  ASSERT_EQ(kept.size(), 1u) << "the rewrite was written over";
  EXPECT_EQ(ReadBytes(dir + kept[0]), Bytes(theirs));
  EXPECT_TRUE(Names(notice, dir + kept[0]));
  EXPECT_EQ(p.WaitExit(), 0u);
  EXPECT_EQ(ReadBytes(dir + L"Pinslate.txt"), Bytes(note));
}

// ---- the rescue of a save that the note's folder refuses ----

// Where the text then goes (an independent copy of the program's rule): its own folder under
// the user's local application data folder.
inline std::wstring RescueFolder() {
  wchar_t path[MAX_PATH] = {};
  EXPECT_EQ(SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, path), S_OK);
  return std::wstring(path) + L"\\Pinslate\\";
}

// A box that starts with `error` and then names a rescue file holding exactly `text`; the
// file is removed after the look. Other tests may rescue at the same moment: the file is the
// one the box names.
inline void ExpectRescued(const std::optional<std::wstring>& box, const std::wstring& error, const std::string& text) {
  ASSERT_TRUE(box) << "no box";
  EXPECT_EQ(box->rfind(error, 0), 0u) << "box: " << Narrow(*box);
  const std::wstring folder = RescueFolder();
  const size_t at = box->find(folder);
  const size_t end = at == std::wstring::npos ? at : box->find(L".txt", at);
  ASSERT_NE(end, std::wstring::npos) << "no rescue file named in: " << Narrow(*box);
  const std::wstring path = box->substr(at, end + 4 - at);
  static const std::wregex name(L"Pinslate-.+-rescued(-[0-9]+)?\\.txt");
  EXPECT_TRUE(std::regex_match(path.substr(folder.size()), name)) << Narrow(path);
  EXPECT_EQ(ReadBytes(path), std::optional<std::string>(text)) << Narrow(path);
  ReportLost(folder, {text});
  DeleteFileW(path.c_str());
}

// ---- faults ----

// Holds a file open with share mode 0, as another program can: nobody else may open it,
// rename it or replace it until Release.
class HeldOpen {
 public:
  explicit HeldOpen(const std::wstring& path)
      : h_(CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                       nullptr)) {
    EXPECT_TRUE(h_) << "cannot hold " << Narrow(path) << " open: " << GetLastError();
  }
  void Release() { h_.reset(); }

 private:
  UniqueFile h_;
};

inline void SetReadOnly(const std::wstring& path, bool on) {
  ASSERT_TRUE(SetFileAttributesW(path.c_str(), on ? FILE_ATTRIBUTE_READONLY : FILE_ATTRIBUTE_NORMAL))
      << Narrow(path) << ": " << GetLastError();
}

// Runs a Unix shell command and returns its exit status (nullopt when it did not finish in
// time). Wine starts Unix programs through CreateProcess, but their process handle is signalled
// at once and carries no exit code, so the status comes back through a file. `command` must
// not hold double quotes.
inline std::optional<int> RunUnix(const std::string& command, Ms timeout = 20s) {
  static int count = 0;
  const std::string marker =
      "/tmp/pinslate-e2e-sh-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++count);
  const std::string script =
      "{ " + command + "; } >/dev/null 2>&1; echo $? >" + marker + ".part && mv " + marker + ".part " + marker;
  std::wstring cmd = L"/bin/sh -c \"" + Widen(script) + L"\"";
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
    return std::nullopt;
  }
  // Neither handle tells anything: the status comes through the file.
  const UniqueKernelHandle thread(pi.hThread), process(pi.hProcess);
  const std::wstring result = WindowsPathOf(marker);
  if (!WaitUntil([&] { return FileExists(result); }, timeout, 20ms)) return std::nullopt;
  const auto text = ReadBytes(result);
  DeleteFileW(result.c_str());
  if (!text || text->empty()) return std::nullopt;
  return std::atoi(text->c_str());
}

// A folder on a tmpfs of its own, small enough to fill: the program is copied into it so that
// its note file lies on the full disk. Mounting needs root; without it the test is skipped.
class FullDisk {
 public:
  FullDisk(const Sandbox& box, int kib)
      : unixDir_("/tmp/pinslate-e2e-full-" + Narrow(box.Name()) + "-" + std::to_string(GetCurrentProcessId())),
        dir_(WindowsPathOf(unixDir_) + L"\\"),
        exe_(dir_ + box.Name() + L".exe") {
    const auto status =
        RunUnix("mkdir -p " + unixDir_ + " && mount -t tmpfs -o size=" + std::to_string(kib) + "k tmpfs " + unixDir_);
    mounted_ = status == 0;
    if (!mounted_) {
      why_ = status ? "mount -t tmpfs failed with status " + std::to_string(*status) + " (not root?)"
                    : std::string("no Unix shell could be run");
      RunUnix("rmdir " + unixDir_);
      return;
    }
    EXPECT_TRUE(CopyFileW(PinslateExe().c_str(), exe_.c_str(), FALSE)) << "exe does not fit: " << GetLastError();
  }
  ~FullDisk() {
    if (mounted_) {
      EXPECT_EQ(RunUnix("umount " + unixDir_ + " && rmdir " + unixDir_), 0) << "umount " << unixDir_;
    }
  }
  FullDisk(const FullDisk&) = delete;
  FullDisk& operator=(const FullDisk&) = delete;

  bool Mounted() const { return mounted_; }
  const std::string& Why() const { return why_; }
  const std::wstring& Dir() const { return dir_; }
  const std::wstring& Exe() const { return exe_; }
  std::wstring NotePath() const { return dir_ + L"Pinslate.txt"; }
  std::wstring FillerPath() const { return dir_ + L"filler.bin"; }

  // Takes every free byte: writes until the medium refuses.
  void Fill() const {
    UniqueFile f(
        CreateFileW(FillerPath().c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(f);
    std::string chunk(4096, 'f');
    for (DWORD written = 1; written > 0;) {
      written = 0;
      if (!WriteFile(f.get(), chunk.data(), static_cast<DWORD>(chunk.size()), &written, nullptr)) break;
    }
    f.reset();
    ULARGE_INTEGER avail{};
    ASSERT_TRUE(GetDiskFreeSpaceExW(dir_.c_str(), &avail, nullptr, nullptr));
    ASSERT_LT(avail.QuadPart, 4096u) << "the disk is not full";
  }
  void Free() const { ASSERT_TRUE(DeleteFileW(FillerPath().c_str())); }
  // Makes the whole folder read-only, or writable again, as a read-only medium would be.
  bool Remount(bool readOnly) const {
    return RunUnix(std::string("mount -o remount,") + (readOnly ? "ro " : "rw ") + unixDir_) == 0;
  }

 private:
  std::string unixDir_;
  std::wstring dir_;
  std::wstring exe_;
  bool mounted_ = false;
  std::string why_;
};

}  // namespace pinslate::e2e
