// Runs each of Pinslate's figures side by side with its floor in the same run and prints a table.
//   bench_driver table PINSLATE.EXE FLOOR.EXE WORKDIR [RUNS]
//   bench_driver idle  PINSLATE.EXE FLOOR.EXE WORKDIR     (both started, shown once, hidden, then left
//                                                          alone for 14 s after printing READY)
// Every figure is measured RUNS times after one warm-up run, Pinslate and floor taking turns.
#include <windows.h>

#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "drive.h"

namespace pinslate::bench {
namespace {

constexpr size_t kSmallNote = 100 * 1024;
constexpr size_t kBigNote = 10 * 1024 * 1024;

struct Setup {
  std::wstring pinslateExe;  // the copy in its own folder
  std::wstring pinslateDir;  // ends in a backslash
  std::wstring floorExe;
  std::wstring floorDir;
  int runs = 7;
  std::wstring NotePath() const { return pinslateDir + L"Pinslate.txt"; }
  std::wstring FloorNote() const { return floorDir + L"note.txt"; }
};

struct Stats {
  double min = 0, median = 0, max = 0;
};

Stats StatsOf(std::vector<double> v) {
  if (v.empty()) return {};
  std::sort(v.begin(), v.end());
  size_t n = v.size();
  double median = n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
  return {v.front(), median, v.back()};
}

struct Pair {
  std::vector<double> pinslate, floor;
};

struct Memory {
  std::vector<double> privateKiB, workingSetKiB;
};

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "bench: %s (error %lu)\n", what, GetLastError());
  std::exit(1);
}

void Sample(HANDLE process, Memory& m) {
  PROCESS_MEMORY_COUNTERS_EX c{};
  c.cb = sizeof(c);
  if (!GetProcessMemoryInfo(process, reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&c), sizeof(c)))
    Fail("GetProcessMemoryInfo failed");
  // Wine fills only PagefileUsage for another process; on Windows both hold the private commit.
  SIZE_T priv = c.PrivateUsage ? c.PrivateUsage : c.PagefileUsage;
  m.privateKiB.push_back(static_cast<double>(priv) / 1024.0);
  m.workingSetKiB.push_back(static_cast<double>(c.WorkingSetSize) / 1024.0);
}

std::wstring Quoted(const std::wstring& s) { return L"\"" + s + L"\""; }

// ---------------------------------------------------------------- start figures

// CreateProcess until the tray window exists and the process is input idle.
double TimedStart(Process& p, const std::wstring& commandLine, const wchar_t* trayClass) {
  double t0 = NowMs();
  if (!p.Launch(commandLine)) Fail("CreateProcess failed");
  if (!p.WaitIdleWith(trayClass)) Fail("no tray window after the start");
  return NowMs() - t0;
}

void CheckLoaded(const Process& p, size_t size) {
  HWND memo = ChildById(p.Find(L"TForm1"), kMemo1Id);
  LRESULT n = memo ? SendTimeout(memo, WM_GETTEXTLENGTH, 0, 0) : -1;
  if (n != static_cast<LRESULT>(size)) Fail("Pinslate did not load the whole note");
}

// The cold start (note == nullptr) or the start with a note; memory sampled at idle.
void Starts(const Setup& s, const std::string* note, Pair& times, Memory* pinMem, Memory* floorMem) {
  if (note) {
    if (!WriteBytes(s.NotePath(), *note) || !WriteBytes(s.FloorNote(), *note)) Fail("cannot write the note");
  }
  for (int run = 0; run <= s.runs; ++run) {
    if (!note) RemoveFile(s.NotePath());
    Process pin;
    double tp = TimedStart(pin, Quoted(s.pinslateExe), L"PinslateTray");
    if (run > 0) times.pinslate.push_back(tp);
    if (run > 0 && pinMem) Sample(pin.Handle(), *pinMem);
    if (note) CheckLoaded(pin, note->size() - (note->rfind("\xEF\xBB\xBF", 0) == 0 ? 3 : 0));
    if (!pin.CloseVia(pin.Find(L"TForm1"))) Fail("Pinslate did not end on WM_CLOSE");

    Process fl;
    std::wstring line = Quoted(s.floorExe) + (note ? L" edit " + Quoted(s.FloorNote()) : L" tray");
    double tf = TimedStart(fl, line, L"FloorTray");
    if (run > 0) times.floor.push_back(tf);
    if (run > 0 && floorMem) Sample(fl.Handle(), *floorMem);
    if (!fl.CloseVia(fl.Find(L"FloorTray"))) Fail("the floor did not end on WM_CLOSE");
  }
  if (!note) RemoveFile(s.NotePath());
}

// Wine's notepad opening the file, until its edit field holds the text.
void NotepadOpens(const Setup& s, const std::string& note, std::vector<double>& times, int runs) {
  if (!WriteBytes(s.FloorNote(), note)) Fail("cannot write the note");
  for (int run = 0; run <= runs; ++run) {
    Process np;
    double t0 = NowMs();
    if (!np.Launch(L"notepad.exe " + Quoted(s.FloorNote()))) Fail("cannot start notepad");
    HWND w = np.WaitIdleWith(L"Notepad", 120000);
    if (!w) Fail("no notepad window");
    HWND edit = FindWindowExW(w, nullptr, L"Edit", nullptr);
    while (!edit || SendTimeout(edit, WM_GETTEXTLENGTH, 0, 0) <= 0) {
      SwitchToThread();
      edit = FindWindowExW(w, nullptr, L"Edit", nullptr);
    }
    double t = NowMs() - t0;
    if (run > 0) times.push_back(t);
    np.CloseVia(w);
  }
}

// ---------------------------------------------------------------- toggle figures

struct Toggler {
  Process process;
  HWND tray = nullptr;
  HWND form = nullptr;
  std::wstring file;
};

double TimedShow(Toggler& t) {
  double t0 = NowMs();
  if (!TrayClick(t.tray)) Fail("tray click timed out");
  while (!IsWindowVisible(t.form) || !Painted(t.form)) SwitchToThread();
  return NowMs() - t0;
}

double TimedHide(Toggler& t) {
  FileStamp before = StampOf(t.file);
  double t0 = NowMs();
  if (!TrayClick(t.tray)) Fail("tray click timed out");
  while (IsWindowVisible(t.form) || StampOf(t.file) == before) SwitchToThread();
  return NowMs() - t0;
}

// A hide that meets a note file another program changed: Pinslate keeps that version, saves,
// and then says so in a box. The clock stops when the note file is replaced; the box is pressed
// away afterwards.
double TimedHideChangedElsewhere(Toggler& t, const std::string& theirs) {
  if (!WriteBytes(t.file, theirs)) Fail("cannot write the other program's version");
  FileStamp before = StampOf(t.file);
  double t0 = NowMs();
  if (!SendTray(t.tray, WM_LBUTTONDOWN)) Fail("tray click timed out");
  // Posted: the handler waits on the box before it returns.
  PostMessageW(t.tray, kTrayMessage, kTrayIconId, WM_LBUTTONUP);
  while (StampOf(t.file) == before) SwitchToThread();
  double saved = NowMs() - t0;
  HWND box = nullptr;
  for (double end = NowMs() + 20000; !(box = t.process.Find(L"#32770")); SwitchToThread()) {
    if (NowMs() > end) Fail("no box about the kept copy");
  }
  PostMessageW(box, WM_COMMAND, IDOK, 0);
  while (IsWindowVisible(t.form)) SwitchToThread();
  return saved;
}

void RemoveKeptCopies(const std::wstring& dir) {
  WIN32_FIND_DATAW fd;
  HANDLE h = FindFirstFileW((dir + L"Pinslate-*-external*.txt").c_str(), &fd);
  if (h == INVALID_HANDLE_VALUE) return;
  do {
    RemoveFile(dir + fd.cFileName);
  } while (FindNextFileW(h, &fd));
  FindClose(h);
}

void StartTogglers(const Setup& s, const std::string& note, Toggler& pin, Toggler& fl) {
  if (!WriteBytes(s.NotePath(), note) || !WriteBytes(s.FloorNote(), note)) Fail("cannot write the note");
  if (!pin.process.Launch(Quoted(s.pinslateExe))) Fail("cannot start Pinslate");
  pin.tray = pin.process.WaitIdleWith(L"PinslateTray");
  pin.form = pin.process.Find(L"TForm1");
  pin.file = s.NotePath();
  if (!fl.process.Launch(Quoted(s.floorExe) + L" toggle " + Quoted(s.FloorNote()))) Fail("cannot start the floor");
  fl.tray = fl.process.WaitIdleWith(L"FloorTray");
  fl.form = fl.process.Find(L"FloorForm");
  fl.file = s.FloorNote();
  if (!pin.tray || !pin.form || !fl.tray || !fl.form) Fail("the toggle windows were not found");
  CheckLoaded(pin.process, note.size());
}

// Shows and hides both windows RUNS + 1 times; the first round is the warm-up.
void Toggles(const Setup& s, size_t size, Pair* shows, Pair* hides) {
  Toggler pin, fl;
  StartTogglers(s, NoteText(size, 1), pin, fl);
  for (int run = 0; run <= s.runs; ++run) {
    for (Toggler* t : {&pin, &fl}) {
      double shown = TimedShow(*t);
      Sleep(100);
      double hidden = TimedHide(*t);
      Sleep(100);
      if (run == 0) continue;
      if (shows) (t == &pin ? shows->pinslate : shows->floor).push_back(shown);
      if (hides) (t == &pin ? hides->pinslate : hides->floor).push_back(hidden);
    }
  }
  pin.process.CloseVia(pin.form);
  fl.process.CloseVia(fl.tray);
}

// The same for the floor; Pinslate's hides each meet a version written by another program.
void TogglesChangedElsewhere(const Setup& s, size_t size, Pair& hides) {
  Toggler pin, fl;
  StartTogglers(s, NoteText(size, 1), pin, fl);
  for (int run = 0; run <= s.runs; ++run) {
    TimedShow(pin);
    Sleep(100);
    double p = TimedHideChangedElsewhere(pin, NoteText(size, 100 + static_cast<unsigned>(run)));
    Sleep(100);
    RemoveKeptCopies(s.pinslateDir);
    TimedShow(fl);
    Sleep(100);
    double f = TimedHide(fl);
    Sleep(100);
    if (run == 0) continue;
    hides.pinslate.push_back(p);
    hides.floor.push_back(f);
  }
  pin.process.CloseVia(pin.form);
  fl.process.CloseVia(fl.tray);
}

// ---------------------------------------------------------------- the table

void Row(const char* figure, const Pair& p, double target) {
  Stats a = StatsOf(p.pinslate), b = StatsOf(p.floor);
  double ratio = b.median > 0 ? a.median / b.median : 0;
  const char* verdict = target <= 0 ? "report" : ratio <= target ? "met" : "MISSED";
  char goal[16] = "-";
  if (target > 0) std::snprintf(goal, sizeof goal, "<= %.2f", target);
  std::printf("| %-36s | %8.1f %8.1f %8.1f | %8.1f %8.1f %8.1f | %6.2f | %-7s | %-6s |\n", figure, a.min, a.median,
              a.max, b.min, b.median, b.max, ratio, goal, verdict);
}

void MemoryRow(const char* figure, const std::vector<double>& pin, const std::vector<double>& fl) {
  Stats a = StatsOf(pin), b = StatsOf(fl);
  double extra = a.median - b.median;
  std::printf("| %-36s | %8.0f %8.0f %8.0f | %8.0f %8.0f %8.0f | %+6.0f | %-7s | %-6s |\n", figure, a.min, a.median,
              a.max, b.min, b.median, b.max, extra, "+1024", extra <= 1024 ? "met" : "MISSED");
}

void Header(int runs) {
  std::printf("%d runs per figure after one warm-up; times in ms, memory in KiB; ratio = median / floor median\n\n",
              runs);
  std::printf("| %-36s | %-26s | %-26s | %-6s | %-7s | %-6s |\n", "figure", "Pinslate min / median / max",
              "floor min / median / max", "ratio", "target", "result");
  std::printf("|%s|%s|%s|%s|%s|%s|\n", std::string(38, '-').c_str(), std::string(28, '-').c_str(),
              std::string(28, '-').c_str(), std::string(8, '-').c_str(), std::string(9, '-').c_str(),
              std::string(8, '-').c_str());
}

int Table(const Setup& s) {
  Pair cold, big, show, hideSmall, hideBig, hideChanged;
  Memory pinMem, floorMem;
  std::string bigNote = NoteText(kBigNote, 7);
  Starts(s, nullptr, cold, &pinMem, &floorMem);
  Starts(s, &bigNote, big, nullptr, nullptr);
  Toggles(s, 0, &show, nullptr);
  Toggles(s, kSmallNote, nullptr, &hideSmall);
  Toggles(s, kBigNote, nullptr, &hideBig);
  TogglesChangedElsewhere(s, kBigNote, hideChanged);
  Pair notepad;
  notepad.pinslate = big.pinslate;
  NotepadOpens(s, bigNote, notepad.floor, std::min(s.runs, 3));
  // The same text as UTF-8 with the byte-order mark, which both read as Unicode.
  const std::string bigUtf8 = "\xEF\xBB\xBF" + bigNote;
  Pair utf8Start, notepadUtf8;
  Starts(s, &bigUtf8, utf8Start, nullptr, nullptr);
  notepadUtf8.pinslate = utf8Start.pinslate;
  NotepadOpens(s, bigUtf8, notepadUtf8.floor, std::min(s.runs, 3));

  Header(s.runs);
  Row("cold start to icon present and idle", cold, 1.10);
  Row("start with a 10 MB note to idle", big, 1.5);
  Row("show on a tray click until painted", show, 1.2);
  Row("hide with save, 100 KB note", hideSmall, 1.2);
  Row("hide with save, 10 MB note", hideBig, 1.2);
  Row("hide, 10 MB note changed elsewhere", hideChanged, 0);
  MemoryRow("memory after start: private bytes", pinMem.privateKiB, floorMem.privateKiB);
  MemoryRow("memory after start: working set", pinMem.workingSetKiB, floorMem.workingSetKiB);
  Row("open a 10 MB file (floor: notepad)", notepad, 0);
  Row("open it as UTF-8 (floor: notepad)", notepadUtf8, 0);
  std::printf("\nchanged elsewhere: until the note file is replaced, after reading the other version and keeping it"
              " beside the note; the floor's column is its plain hide with save\n");
  std::printf("memory: the ratio column is Pinslate's median minus the floor's, in KiB\n");
  std::printf("notepad: %zu runs after one warm-up; Pinslate's column is its 10 MB start\n", notepad.floor.size());
  std::printf("UTF-8: the same note with the byte-order mark; Pinslate's column is its start with it\n");
  return 0;
}

// Both programs shown once and hidden again, then left alone while the shell counts wake-ups.
int Idle(const Setup& s) {
  Toggler pin, fl;
  StartTogglers(s, NoteText(kSmallNote, 3), pin, fl);
  TimedShow(pin);
  TimedHide(pin);
  TimedShow(fl);
  TimedHide(fl);
  Sleep(500);
  std::printf("READY %lu %lu\n", pin.process.Pid(), fl.process.Pid());
  std::fflush(stdout);
  Sleep(14000);
  pin.process.CloseVia(pin.form);
  fl.process.CloseVia(fl.tray);
  return 0;
}

Setup MakeSetup(const std::wstring& pinslate, const std::wstring& floor, std::wstring work, int runs) {
  if (!work.empty() && work.back() != L'\\') work += L'\\';
  Setup s;
  s.pinslateDir = work + L"pinslate\\";
  s.floorDir = work + L"floor\\";
  CreateDirectoryW(work.c_str(), nullptr);
  CreateDirectoryW(s.pinslateDir.c_str(), nullptr);
  CreateDirectoryW(s.floorDir.c_str(), nullptr);
  s.pinslateExe = s.pinslateDir + L"Pinslate.exe";
  s.floorExe = s.floorDir + L"floor.exe";
  if (!CopyTo(pinslate, s.pinslateExe) || !CopyTo(floor, s.floorExe)) Fail("cannot copy the programs");
  s.runs = runs;
  return s;
}

}  // namespace
}  // namespace pinslate::bench

int wmain(int argc, wchar_t** argv) {
  using namespace pinslate::bench;
  if (argc < 5) {
    std::fprintf(stderr, "usage: bench_driver table|idle PINSLATE.EXE FLOOR.EXE WORKDIR [RUNS]\n");
    return 2;
  }
  std::wstring mode = argv[1];
  int runs = argc > 5 ? std::max(1, _wtoi(argv[5])) : 7;
  Setup s = MakeSetup(argv[2], argv[3], argv[4], runs);
  return mode == L"idle" ? Idle(s) : Table(s);
}
