// Drives the real Pinslate.exe through one scenario of the power-cut stage: its folder is reached
// through the recording file system (tools/powercut/recorder.c), which writes down every change
// that the program, the wineserver and this driver (playing another program) make. Just before
// the step whose saves are checked, the driver looks up ".pcmark-save" in the folder, which the
// recorder writes into the trace as the mark the checker starts from.
//   powercut_drive FOLDER SCENARIO
// FOLDER holds Pinslate.exe (and the note the scenario starts from). Exits 1 when the program
// could not be driven through the scenario.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "drive.h"
#include "win/handles.h"

namespace pinslate::bench {
namespace {

constexpr int kBackupButtonId = 115;

HANDLE running = nullptr;  // the program, ended when the drive fails, so that nothing holds the folder

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "powercut_drive: %s (error %lu)\n", what, GetLastError());
  if (running) TerminateProcess(running, 1);
  std::exit(1);
}

struct Run {
  std::wstring dir;
  Process process;
  HWND tray = nullptr, form = nullptr, memo = nullptr;
  int boxes = 0;

  std::wstring Note() const { return dir + L"Pinslate.txt"; }

  // Every box the program shows is read out and answered with OK, as a user would.
  void AnswerBoxes(DWORD watchMs) {
    for (double end = NowMs() + watchMs; NowMs() < end; Sleep(20)) {
      HWND box = process.Find(L"#32770");
      if (!box || !IsWindowVisible(box)) continue;
      char words[1024] = "";
      GetDlgItemTextA(box, 0xFFFF, words, sizeof words);
      std::fprintf(stderr, "powercut_drive: box: %s\n", words);
      ++boxes;
      PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(box, IDOK)));
      for (double gone = NowMs() + 5000; IsWindow(box) && NowMs() < gone;) Sleep(10);
    }
  }

  void Start() {
    if (!process.Launch(L"\"" + dir + L"Pinslate.exe\"")) Fail("cannot start Pinslate");
    running = process.Handle();
    // A box at the start (a note that cannot be loaded whole) holds the start up: answer it.
    for (double end = NowMs() + 30000; !tray && NowMs() < end;) {
      tray = process.Find(L"PinslateTray");
      if (!tray) AnswerBoxes(100);
    }
    if (!tray) Fail("the tray window did not appear");
    WaitForInputIdle(process.Handle(), 20000);
    // The start's box may come up after the icon: a click then would only bring it forward.
    AnswerBoxes(1000);
    form = process.Find(L"TForm1");
    memo = form ? ChildById(form, kMemo1Id) : nullptr;
    if (!memo) Fail("the note window was not found");
  }

  // The shell's click: the press waited for, the release posted, since a box the click brings
  // up holds its handler until the box is answered.
  void Click(bool shown) {
    if (!SendTray(tray, WM_LBUTTONDOWN)) Fail("the press timed out");
    PostMessageW(tray, kTrayMessage, kTrayIconId, WM_LBUTTONUP);
    for (double end = NowMs() + 30000; (IsWindowVisible(form) != FALSE) != shown && NowMs() < end;) AnswerBoxes(50);
    AnswerBoxes(500);
    if ((IsWindowVisible(form) != FALSE) != shown) Fail(shown ? "the window did not show" : "the window did not hide");
    if (!RoundTrip(tray)) Fail("the program does not answer");
  }
  void Show() { Click(true); }
  void Hide() { Click(false); }

  void Type(const std::string& text) {
    SendTimeout(memo, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
    // WM_SETTEXT alone does not mark the editor as changed; EM_SETMODIFY does, as typing would.
    SendTimeout(memo, EM_SETMODIFY, TRUE, 0);
    SendTimeout(form, WM_COMMAND, MAKEWPARAM(kMemo1Id, EN_CHANGE), reinterpret_cast<LPARAM>(memo));
    if (EditText(memo) != text) Fail("the text did not reach the editor");
  }

  void Mark() const { GetFileAttributesW((dir + L".pcmark-save").c_str()); }

  // WM_CLOSE to the note window (the path of Alt+F4 and Exit), answering boxes until it ends.
  void Close() {
    PostMessageW(form, WM_CLOSE, 0, 0);
    for (double end = NowMs() + 30000; process.Running() && NowMs() < end;) AnswerBoxes(100);
    if (process.Running()) Fail("Pinslate did not end on WM_CLOSE");
  }

  void LogOff() {
    for (HWND w : {form, process.Find(L"TApplication"), tray}) {
      if (w) SendTimeout(w, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, 30000);
    }
    for (HWND w : {form, process.Find(L"TApplication"), tray}) {
      if (w && IsWindow(w)) SendTimeout(w, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF, 30000);
    }
    // After WM_ENDSESSION the session would end the process; here it ends it.
    if (process.Running()) process.Kill();
  }
};

// Another program rewrites the note in place, flushed or not.
void OtherWrites(const std::wstring& note, const std::string& text, bool flush) {
  UniqueFile h(CreateFileW(note.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!h) Fail("the other program cannot open the note");
  DWORD n = 0;
  if (!WriteFile(h.get(), text.data(), static_cast<DWORD>(text.size()), &n, nullptr) || n != text.size())
    Fail("the other program's write failed");
  if (flush && !FlushFileBuffers(h.get())) Fail("the other program's flush failed");
}

int Scenario(const std::wstring& dir, const std::string& name) {
  Run r;
  r.dir = dir;
  const std::string typed = NoteText(1500, 1);
  const auto onDisk = ReadBytes(r.Note());
  if (name == "save-close" || name == "first-save") {
    r.Start();
    r.Show();
    r.Type(typed);
    r.Mark();
    r.Close();
  } else if (name == "backup-clear") {
    r.Start();
    r.Show();
    r.Mark();
    if (SendTimeout(ChildById(r.form, kBackupButtonId), BM_CLICK, 0, 0) < 0) Fail("Backup'n'Clear timed out");
    r.AnswerBoxes(300);
    r.Hide();
    r.Close();
  } else if (name.rfind("other-", 0) == 0) {
    // other-{flushed,unflushed}-{othersize,samesize}
    const bool flush = name.find("-flushed-") != std::string::npos;
    const bool same = name.find("samesize") != std::string::npos;
    if (!onDisk) Fail("the scenario needs a note to start from");
    r.Start();
    r.Show();
    r.Type(typed);
    Sleep(50);  // the other version must not share the program's read's clock tick
    OtherWrites(r.Note(), NoteText(same ? onDisk->size() : onDisk->size() + 700, 7), flush);
    r.Mark();
    r.Hide();
    r.Close();
  } else if (name == "background-save") {
    r.Start();
    r.Show();
    r.Type(typed);
    r.Mark();
    // The background save, with nothing but waiting: the note holds the typed text within seconds.
    for (double end = NowMs() + 15000; ReadBytes(r.Note()) != typed && NowMs() < end;) Sleep(100);
    if (ReadBytes(r.Note()) != typed) Fail("the background save did not come");
    r.Close();
  } else if (name == "unreadable-kept") {
    r.Start();
    r.Show();
    r.Type(typed);
    r.Mark();
    r.Hide();
    r.Close();
  } else if (name == "log-off") {
    r.Start();
    r.Show();
    r.Type(typed);
    r.Mark();
    r.LogOff();
  } else {
    std::fprintf(stderr, "powercut_drive: no scenario %s\n", name.c_str());
    return 2;
  }
  const auto after = ReadBytes(r.Note());
  std::printf("scenario %s: %d box(es), the note %s the typed text\n", name.c_str(), r.boxes,
              after == typed ? "holds" : "does not hold");
  return 0;
}

}  // namespace
}  // namespace pinslate::bench

int wmain(int argc, wchar_t** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: powercut_drive FOLDER SCENARIO\n");
    return 2;
  }
  std::wstring dir = argv[1];
  if (dir.back() != L'\\') dir += L'\\';
  return pinslate::bench::Scenario(dir, pinslate::bench::Narrow(argv[2]));
}
