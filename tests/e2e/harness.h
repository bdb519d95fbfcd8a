// Drives the real Pinslate.exe from another process in the same Wine prefix: a fresh folder and
// executable name per test, the program's windows found by process id, messages delivered as the
// shell and the user would deliver them, and what the user sees read back.
#pragma once

#include <windows.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "core/texts.h"
#include "win/handles.h"

namespace pinslate::e2e {

using namespace std::chrono_literals;
using Ms = std::chrono::milliseconds;

// Control IDs of the note window's children (the design names in brackets). An independent
// copy of the program's own: a change there must break these tests.
namespace ctl {
inline constexpr int NoteEdit = 101;      // Memo1
inline constexpr int ButtonBar = 102;     // Panel1
inline constexpr int VersionLabel = 103;  // Label1, on the button bar
inline constexpr int InfoView = 109;      // Memo2
inline constexpr int Ok = 111;            // Button1; the buttons are on the button bar
inline constexpr int Stamp = 112;         // Button2
inline constexpr int Info = 113;          // Button3
inline constexpr int Clear = 114;         // Button4
inline constexpr int Backup = 115;        // Button5
}  // namespace ctl

// The tray icon's callback: message, icon id; lParam carries the mouse message.
inline constexpr UINT kTrayMessage = WM_APP + 1;
inline constexpr WPARAM kTrayIconId = 1;

using Bytes = std::optional<std::string>;  // a file's bytes; nullopt when it cannot be read

// ---- text, paths, waiting ----
std::wstring Widen(std::string_view utf8);
std::string Narrow(std::wstring_view wide);                // UTF-8, for failure messages
std::string Show(const std::optional<std::wstring>& box);  // a box's text for a failure message
std::wstring PinslateExe();                                // Windows path of the built program
std::wstring CurrentTestName();                            // "Suite_Test", safe as a file name
// Dispatches the messages waiting for this thread (the answers of Program::Deliver among them).
void PumpMessages();
// Polls cond every step until it holds or timeout passes; pumps this thread's messages meanwhile.
bool WaitUntil(const std::function<bool()>& cond, Ms timeout, Ms step = 10ms);

// Unix and Windows names of the same file: Wine maps the Unix root to drive Z:.
std::wstring WindowsPathOf(const std::string& unixPath);
std::string UnixPathOf(const std::wstring& path);  // empty when Wine gives none

// ---- the program's texts (core/texts.h, so that each is spelled once) as its boxes show them ----
// `text` with its "%s" replaced by `arg`, and the full stop the box adds after a last character
// above '.' (the harness's own copy of that rule: a change of it must break these tests).
std::wstring Message(const char* text, std::wstring_view arg = {});
// What `shown` put in place of the "%s" of `text`, or nullopt when `shown` is not that message.
std::optional<std::wstring> FilledIn(std::wstring_view shown, const char* text);
inline std::wstring OpenError(const std::wstring& path) { return Message(texts::kOpenError, path); }
inline std::wstring CreateError(const std::wstring& path) { return Message(texts::kCreateError, path); }
inline std::wstring WriteError() { return Message(texts::kWriteError); }
inline std::wstring CapacityError() { return Message(texts::kCapacityError); }

// ---- files, bytes exactly as stored ----
void WriteBytes(const std::wstring& path, std::string_view bytes);
std::optional<std::string> ReadBytes(const std::wstring& path);  // nullopt when it cannot be opened
bool FileExists(const std::wstring& path);
std::vector<std::wstring> ListFolder(const std::wstring& dir);                              // names, sorted
std::vector<std::wstring> FilesMatching(const std::wstring& dir, const std::wregex& name);  // sorted
void DeleteTree(const std::wstring& path);
std::uint64_t LastWrite(const std::wstring& path);  // the last-write time; 0 when there is none

// ---- what the program leaves in the note's folder (the harness's own copy of its names) ----
// The copies of another program's version kept beside the note ("Pinslate-<time>-external.txt",
// "-external-2.txt", ...), sorted; `dir` ends in a backslash.
std::vector<std::wstring> KeptCopies(const std::wstring& dir);
// A save's temporary file ("<note>.pinslate-save-<process>-<n>.tmp") exists in `dir`.
bool TemporaryExists(const std::wstring& dir);
// The copy of a note file that could not be loaded whole, kept before the next save (a later
// one beside it gets "-2" before the extension, and so on).
inline constexpr wchar_t kUnloadedCopy[] = L"Pinslate-unloaded.txt";

// ---- registry under HKEY_CURRENT_USER; key is e.g. L"Software\\Name\\TForm1" ----
bool RegKeyExists(const std::wstring& key);
std::optional<std::wstring> RegReadString(const std::wstring& key, const std::wstring& value);
std::vector<std::wstring> RegValueNames(const std::wstring& key);  // in the registry's order
void RegWrite(const std::wstring& key, const std::wstring& value, DWORD type, std::string_view data);
void RegWriteString(const std::wstring& key, const std::wstring& value, std::wstring_view text);
void RegDeleteTree(const std::wstring& key);

// A folder and an executable name of its own for one test case, so its note file and its registry
// key HKCU\Software\<name> are its own. The folder is kept when the test failed, for inspection.
class Sandbox {
 public:
  Sandbox();  // named after the running test
  explicit Sandbox(std::wstring name);
  ~Sandbox();
  Sandbox(const Sandbox&) = delete;
  Sandbox& operator=(const Sandbox&) = delete;

  const std::wstring& Name() const { return name_; }
  const std::wstring& Dir() const { return dir_; }  // ends in a backslash
  std::wstring Exe() const { return dir_ + name_ + L".exe"; }
  std::wstring Path(std::wstring_view file) const { return dir_ + std::wstring(file); }
  std::wstring NotePath() const { return Path(L"Pinslate.txt"); }
  std::wstring AppKey() const { return L"Software\\" + name_; }
  std::wstring FormKey() const { return AppKey() + L"\\TForm1"; }

  void Write(std::wstring_view file, std::string_view bytes) const;
  std::optional<std::string> Read(std::wstring_view file) const;
  void WriteNote(std::string_view bytes) const { Write(L"Pinslate.txt", bytes); }
  std::optional<std::string> Note() const { return Read(L"Pinslate.txt"); }
  std::vector<std::wstring> Files() const { return ListFolder(dir_); }
  std::vector<std::wstring> KeptCopies() const { return e2e::KeptCopies(dir_); }
  // Files() when the folder holds only the program and its note.
  std::vector<std::wstring> OnlyTheNote() const;

 private:
  std::wstring name_;
  std::wstring dir_;
};

// ---- windows of any process ----
std::wstring ClassOf(HWND w);
std::wstring CaptionOf(HWND w);  // GetWindowText: fine for top-level windows and buttons
std::string TextOf(HWND w);      // WM_GETTEXT, ANSI bytes exactly (edits of another process too)
std::wstring WideTextOf(HWND w);
std::vector<HWND> TopLevelWindowsOf(DWORD pid);  // message-only windows included
HWND FindTopLevel(DWORD pid, std::wstring_view cls, std::optional<std::wstring_view> caption = {});
HWND ChildById(HWND parent, int id);  // searches the whole subtree
RECT RectOf(HWND w);                  // screen coordinates
LONG StyleOf(HWND w);
LONG ExStyleOf(HWND w);
GUITHREADINFO GuiInfoOf(HWND w);  // of the thread that owns w
HWND FocusOf(HWND w);             // focused window of w's thread
HWND Foreground();
// "left,top,right,bottom", as the window's place is stored.
std::string TextOfRect(const RECT& r);
// "(1024x768)" for the screen the tests run on: the suffix of the stored place of this screen.
std::wstring ScreenSuffix();

// ---- real input through SendInput (reaches the foreground window's focused control) ----
enum Mod : unsigned { kNone = 0, kShift = 1, kCtrl = 2, kAlt = 4 };
void PressKey(WORD vk, unsigned mods = kNone);
void Type(std::wstring_view text);  // "\n" presses Enter

// ---- messages sent to the program ----
// A message is sent asynchronously (SendMessageCallback), as the shell sends the tray callback.
// Its delivery settles when the handler returns (Handled, with the answer), when the handler
// opens a modal window (an error box or a pop-up menu: Blocked), or when the program ends.
enum class Outcome { Handled, Blocked, Exited, TimedOut };
struct Delivery {
  Outcome outcome = Outcome::TimedOut;
  std::optional<LRESULT> answer;
  ULONG_PTR token = 0;
  // The modal windows already open when the message was sent: only a new one blocks it.
  std::vector<HWND> modalBefore;
};
const char* ToString(Outcome o);

struct LogOffAnswers {
  std::vector<Delivery> queries;  // WM_QUERYENDSESSION, one per top-level window
  bool ended = false;             // WM_ENDSESSION said "ending" (every query answered TRUE)
};

class Program {
 public:
  // Starts exe without waiting; wShowWindow = show, with STARTF_USESHOWWINDOW.
  static Program Launch(const std::wstring& exe, int show = SW_SHOWNORMAL);
  // Launches the sandbox's exe and waits until its tray window exists (a failure otherwise).
  static Program Start(const Sandbox& box, int show = SW_SHOWNORMAL);

  Program(Program&& other) noexcept = default;
  Program& operator=(Program&&) = delete;
  ~Program();  // a program still running is terminated

  bool WaitStarted(Ms timeout = 10s);  // input idle, then the tray window exists
  DWORD Pid() const { return pid_; }
  bool Running() const;

  std::vector<HWND> Windows() const { return TopLevelWindowsOf(Pid()); }
  HWND Main() const;  // "TForm1", caption "Pinslate"
  HWND App() const;   // "TApplication", caption "Pinslate"
  HWND Tray() const;  // "PinslateTray"
  HWND Control(int id) const;
  std::string MemoText() const { return TextOf(Control(ctl::NoteEdit)); }

  Delivery Deliver(HWND w, UINT msg, WPARAM wp, LPARAM lp, Ms timeout = 5s);
  Delivery Settle(Delivery d, Ms timeout = 5s);  // waits on for a Blocked delivery

  Delivery ClickButton(int id) { return Deliver(Control(id), BM_CLICK, 0, 0); }
  Delivery TrayMessage(UINT mouseMsg) { return Deliver(Tray(), kTrayMessage, kTrayIconId, mouseMsg); }
  Delivery TrayClick();        // WM_LBUTTONDOWN, WM_LBUTTONUP
  Delivery TrayDoubleClick();  // DOWN, UP, DBLCLK, UP
  Delivery TrayRightClick();   // WM_RBUTTONDOWN, WM_RBUTTONUP
  Delivery Close() { return Deliver(Main(), WM_CLOSE, 0, 0); }
  LogOffAnswers LogOff();

  HWND PopupMenu() const;  // visible "#32768" of the program, or null
  HWND WaitPopupMenu(Ms timeout = 3s) const;
  // Chooses an item of the open pop-up menu by its access key (e.g. 'x' for "E&xit").
  bool ChooseMenuItem(wchar_t accessKey, Ms timeout = 3s);
  bool CloseMenu(Ms timeout = 3s);  // Esc

  // The error box: a dialog of the program with caption "Pinslate".
  HWND ErrorBox() const;
  // Waits for the box, reads its text, checks its single OK button and presses it.
  std::optional<std::wstring> WaitErrorBox(Ms timeout = 5s);
  std::wstring ExpectErrorBox(std::wstring_view text, Ms timeout = 5s);
  void ExpectNoErrorBox(Ms watch = 300ms);

  // Exit code; on timeout the program is terminated and the test fails.
  std::optional<DWORD> WaitExit(Ms timeout = 15s);
  // Ends the program at once, as a crash or the task manager would: nothing of it runs on.
  void Kill();

 private:
  explicit Program(const PROCESS_INFORMATION& pi);
  bool Modal() const;                      // a modal window of ours is open
  std::vector<HWND> ModalWindows() const;  // every box and menu of ours that is open
  void Terminate();                        // and waits until it has ended
  UniqueKernelHandle process_;
  UniqueKernelHandle thread_;
  DWORD pid_ = 0;
};

// ---- real pointer input through SendInput (Wine moves the X pointer with it) ----
enum class MouseButton { Left, Right };
POINT CentreOf(HWND w);
void MoveMouse(POINT to);
void PressMouse(MouseButton b, bool down);
void ClickAt(POINT at, MouseButton b = MouseButton::Left);
// The left button pressed at `from`, the pointer moved to `to` in steps, released there.
void DragMouse(POINT from, POINT to);
// The window of the program's icon in Wine's notification area, found by giving the icon a
// face no other icon has (the program's next change of the note puts its own face back).
// Which icon window in Wine's notification area is this program's: the shell knows icons by
// window and id, so the icon is given a colour no face has and looked for on the screen. The
// program's next change of the note puts its own face back.
HWND TrayIconOf(const Program& p);
// Starts `exe` as a second start and waits for it to end; true when it never put up a tray
// window of its own on the way (it handed over to the running one instead of writing too).
bool SecondStartHandsOver(const std::wstring& exe);

// ---- what a fault case measured, for the fault matrix (scripts/faults.sh) ----
// At the end of every test that ran (not skipped) one line goes to stdout:
//   [ measured ] Suite.Test | saw: "<box text>" ... | lost: <bytes>
// with each error box text the test read (WaitErrorBox records them) and the bytes lost that
// ReportLost counted, or "-" when the test counted none.
void NoteSeen(std::wstring_view boxText);
// Counts, for each text that must have survived, the bytes that no file in `dir` (a folder
// ending in a backslash) holds: all of them when no file holds the text's first byte; otherwise
// the text's length less the longest beginning of it that some file holds. Adds them to the
// test's count and returns them.
unsigned long long ReportLost(const std::wstring& dir, const std::vector<std::string>& mustSurvive);

}  // namespace pinslate::e2e

namespace pinslate::e2e {

// ---- the single-instance guard (an independent copy of the program's naming) ----
// The name every start of this user on the note file in `folder` shares (its volume serial and
// index, whatever path reaches it); the guard's mutex is
// this + "-note", the published window's file mapping this + "-window".
std::wstring GuardName(const std::wstring& folder);
inline constexpr wchar_t kGuardNoteSuffix[] = L"-note";
inline constexpr wchar_t kGuardWindowSuffix[] = L"-window";
// The current user's SID in its string form.
std::wstring UserSid();

}  // namespace pinslate::e2e
