// Runs each of Pinslate's figures beside its floors in the same run and prints one table.
//   bench_driver table PINSLATE.EXE JOB_FLOOR.EXE FLOOR.EXE WORKDIR [RUNS [WAKEUPS...]]
//   bench_driver idle  PINSLATE.EXE JOB_FLOOR.EXE FLOOR.EXE WORKDIR
// The job floor does what the figure's path has to do, in the fewest calls; the bare floor only
// the platform work around it (a hidden window and an icon, a bare window). Every figure is
// measured RUNS times after one warm-up run, the programs taking turns (A B C, B C A, C A B, ...),
// so that a noisy moment touches all of them and none always follows the same one. WAKEUPS are
// the context switches that scripts/bench.sh counted in idle mode, "PINSLATE JOB BARE", printed
// as the table's wake-up row.
// idle: the three programs started, shown once, hidden and left alone for 14 s after READY.
#include <windows.h>

#include <psapi.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "drive.h"
#include "floor_steps.h"

namespace pinslate::bench {
namespace {

constexpr size_t kSmallNote = 100 * 1024;
constexpr size_t kBigNote = 10 * 1024 * 1024;
constexpr DWORD kSettleMs = 300;
constexpr char kUtf8Mark[] = "\xEF\xBB\xBF";
constexpr int kShortRunsPerRun = 3;  // quick and noisy figures get three times the runs

// kExtra: the job floor making also the calls Pinslate makes beyond the job, in the toggles;
// kNotepad: Wine's notepad opening the 10 MB note, in turn with the starts with that note.
enum Who { kPinslate, kJob, kBare, kExtra, kNotepad, kWho };

struct Program {
  std::wstring exe, dir;  // dir ends in a backslash
  const wchar_t* trayClass;
  const wchar_t* formClass;
  std::wstring note;  // the note file it works on
};

struct Setup {
  std::array<Program, kWho> p;
  int runs = 7;
};

// The command line that starts w; the floors are told their note file.
std::wstring Quoted(const std::wstring& s) { return L"\"" + s + L"\""; }
std::wstring CommandLine(const Setup& s, Who w, const wchar_t* bareMode) {
  const Program& p = s.p[w];
  if (w == kPinslate) return Quoted(p.exe);
  if (w == kJob) return Quoted(p.exe) + L" " + Quoted(p.note);
  if (w == kExtra) return Quoted(p.exe) + L" " + Quoted(p.note) + L" extras";
  return Quoted(p.exe) + L" " + bareMode + L" " + Quoted(p.note);
}

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "bench: %s (error %lu)\n", what, GetLastError());
  std::exit(1);
}

// The programs in the order of run `run`: each takes each place in turn, so that whatever the
// one before leaves behind (a process still ending, a cache) falls on all of them alike.
std::vector<Who> InTurn(int run, std::vector<Who> who) {
  std::rotate(who.begin(), who.begin() + run % static_cast<int>(who.size()), who.end());
  return who;
}

// ---------------------------------------------------------------- series and statistics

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

// One figure: the runs of each program, and the job floors' steps at each run, in ms.
using Steps = std::array<std::vector<double>, kFloorSteps>;
struct Series {
  std::array<std::vector<double>, kWho> t;
  Steps steps, extraSteps;
};

double Median(const std::vector<double>& v) { return StatsOf(v).median; }

void ReadSteps(HWND jobTray, FloorStep first, FloorStep last, Steps& into) {
  for (int step = first; step <= last; ++step) {
    LRESULT us = SendTimeout(jobTray, kFloorStepMessage, static_cast<WPARAM>(step), 0);
    if (us < 0) Fail("the job floor did not answer for its steps");
    into[static_cast<size_t>(step)].push_back(static_cast<double>(us) / 1000.0);
  }
}

struct Memory {
  std::array<std::vector<double>, kWho> privateKiB, workingSetKiB;
};

void Sample(HANDLE process, Memory& m, Who w) {
  PROCESS_MEMORY_COUNTERS_EX c{};
  c.cb = sizeof(c);
  if (!GetProcessMemoryInfo(process, reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&c), sizeof(c)))
    Fail("GetProcessMemoryInfo failed");
  // Wine fills only PagefileUsage for another process; on Windows both hold the private commit.
  SIZE_T priv = c.PrivateUsage ? c.PrivateUsage : c.PagefileUsage;
  m.privateKiB[w].push_back(static_cast<double>(priv) / 1024.0);
  m.workingSetKiB[w].push_back(static_cast<double>(c.WorkingSetSize) / 1024.0);
}

// ---------------------------------------------------------------- start figures

// CreateProcess until the tray window exists and the process is input idle.
double TimedStart(Process& p, const std::wstring& commandLine, const wchar_t* trayClass) {
  double t0 = NowMs();
  if (!p.Launch(commandLine)) Fail("CreateProcess failed");
  if (!p.WaitIdleWith(trayClass)) Fail("no tray window after the start");
  return NowMs() - t0;
}

void CheckLoaded(const Process& p, const wchar_t* formClass, size_t size) {
  HWND memo = ChildById(p.Find(formClass), kMemo1Id);
  LRESULT n = memo ? SendTimeout(memo, WM_GETTEXTLENGTH, 0, 0) : -1;
  if (n != static_cast<LRESULT>(size)) Fail("a program did not load the whole note");
}

// The cold start (note == nullptr: no note file) or the start with a note; memory at idle.
// Wine's notepad opening the file, until its edit field holds the text.
double TimedNotepad(const std::wstring& file) {
  Process np;
  double t0 = NowMs();
  if (!np.Launch(L"notepad.exe " + Quoted(file))) Fail("cannot start notepad");
  HWND w = np.WaitIdleWith(L"Notepad", 120000);
  if (!w) Fail("no notepad window");
  HWND edit = FindWindowExW(w, nullptr, L"Edit", nullptr);
  while (!edit || SendTimeout(edit, WM_GETTEXTLENGTH, 0, 0) <= 0) {
    SwitchToThread();
    edit = FindWindowExW(w, nullptr, L"Edit", nullptr);
  }
  double t = NowMs() - t0;
  np.CloseVia(w);
  Sleep(kSettleMs);
  return t;
}

// The programs started in turn with note (nullptr: no note file), bare floor and notepad as asked.
void Starts(const Setup& s, const std::string* note, int runs, Series& times, Memory* memory, bool bare = true,
            bool extra = false) {
  for (Who w : {kPinslate, kJob, kBare, kNotepad}) {
    if (note && !WriteBytes(s.p[w].note, *note)) Fail("cannot write the note");
  }
  std::vector<Who> who = {kPinslate, kJob};
  if (bare) who.push_back(kBare);
  if (extra) who.push_back(kExtra);
  if (note) who.push_back(kNotepad);
  for (int run = 0; run <= runs; ++run) {
    for (Who w : InTurn(run, who)) {
      const Program& p = s.p[w];
      if (w == kNotepad) {
        double t = TimedNotepad(p.note);
        if (run > 0) times.t[w].push_back(t);
        continue;
      }
      if (!note) RemoveFile(p.note);
      Process proc;
      double t = TimedStart(proc, CommandLine(s, w, note ? L"edit" : L"tray"), p.trayClass);
      if (run > 0) {
        times.t[w].push_back(t);
        if (memory) Sample(proc.Handle(), *memory, w);
        if (w == kJob) ReadSteps(proc.Find(p.trayClass), kStartGuard, kStartNoteSet, times.steps);
        if (w == kExtra) {
          ReadSteps(proc.Find(p.trayClass), kStartGuard, kStartNoteSet, times.extraSteps);
          ReadSteps(proc.Find(p.trayClass), kExtraStacking, kExtraNoteLookups, times.extraSteps);
        }
      }
      if (note && w != kBare) CheckLoaded(proc, p.formClass, note->size() - (note->rfind(kUtf8Mark, 0) == 0 ? 3 : 0));
      HWND closeVia = proc.Find(w == kPinslate ? p.formClass : p.trayClass);
      if (!proc.CloseVia(closeVia)) Fail("a program did not end on WM_CLOSE");
      // The shell and the wineserver are still tidying up after the process: the next start
      // must not pay for that.
      Sleep(kSettleMs);
    }
  }
  for (Who w : {kPinslate, kJob}) {
    if (!note) RemoveFile(s.p[w].note);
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

// One character typed into the shown window's note, on screen before this returns.
void TypeOneCharacter(Toggler& t) {
  HWND edit = ChildById(t.form, kMemo1Id);
  if (!edit || SendTimeout(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>("x")) < 0) Fail("cannot type");
  while (!Painted(t.form)) SwitchToThread();
  RoundTrip(t.form);
}

// A hide that meets a note file another program changed while text typed in the window was not
// yet saved: the other version is kept, then the note saved. (With nothing typed the hide would
// leave the newer file alone.) The clock stops when the note file is replaced. Pinslate then
// tells so in a box, which is pressed away afterwards; the job floor tells nobody.
double TimedHideChangedElsewhere(Toggler& t, const std::string& theirs, bool box) {
  TypeOneCharacter(t);
  if (!WriteBytes(t.file, theirs)) Fail("cannot write the other program's version");
  FileStamp before = StampOf(t.file);
  double t0 = NowMs();
  if (!SendTray(t.tray, WM_LBUTTONDOWN)) Fail("tray click timed out");
  // Posted: Pinslate's handler waits on the box before it returns.
  PostMessageW(t.tray, kTrayMessage, kTrayIconId, WM_LBUTTONUP);
  while (StampOf(t.file) == before) SwitchToThread();
  double saved = NowMs() - t0;
  if (box) {
    HWND found = nullptr;
    for (double end = NowMs() + 20000; !(found = t.process.Find(L"#32770")); SwitchToThread()) {
      if (NowMs() > end) Fail("no box about the kept copy");
    }
    PostMessageW(found, WM_COMMAND, IDOK, 0);
  }
  while (IsWindowVisible(t.form)) SwitchToThread();
  return saved;
}

void RemoveMatching(const std::wstring& dir, const wchar_t* pattern) {
  WIN32_FIND_DATAW fd;
  HANDLE h = FindFirstFileW((dir + pattern).c_str(), &fd);
  if (h == INVALID_HANDLE_VALUE) return;
  do {
    RemoveFile(dir + fd.cFileName);
  } while (FindNextFileW(h, &fd));
  FindClose(h);
}

void StartToggler(const Setup& s, Who w, const std::string& note, Toggler& t) {
  const Program& p = s.p[w];
  if (!WriteBytes(p.note, note)) Fail("cannot write the note");
  if (!t.process.Launch(CommandLine(s, w, L"toggle"))) Fail("cannot start a program");
  t.tray = t.process.WaitIdleWith(p.trayClass);
  t.form = t.process.Find(p.formClass);
  t.file = p.note;
  if (!t.tray || !t.form) Fail("the toggle windows were not found");
  if (w != kBare) CheckLoaded(t.process, p.formClass, note.size());
}

void CloseToggler(const Setup& s, Who w, Toggler& t) {
  t.process.CloseVia(w == kPinslate ? t.form : t.tray);
  (void)s;
}

// Shows and hides the three windows RUNS + 1 times in turn; the first round is the warm-up.
void Toggles(const Setup& s, size_t size, Series* shows, Series* hides) {
  std::array<Toggler, kWho> t;
  std::string note = NoteText(size, 1);
  const std::vector<Who> all = {kPinslate, kJob, kBare, kExtra};
  for (Who w : all) StartToggler(s, w, note, t[w]);
  for (int run = 0; run <= s.runs; ++run) {
    for (Who w : InTurn(run, all)) {
      double shown = TimedShow(t[w]);
      if (run > 0 && shows && (w == kJob || w == kExtra)) {
        Steps& into = w == kJob ? shows->steps : shows->extraSteps;
        ReadSteps(t[w].tray, kShowCheck, kShowOwner, into);
        if (w == kExtra) ReadSteps(t[w].tray, kExtraSecondCheck, kExtraFocus, into);
      }
      Sleep(100);
      double hidden = TimedHide(t[w]);
      if (run > 0 && hides && (w == kJob || w == kExtra)) {
        Steps& into = w == kJob ? hides->steps : hides->extraSteps;
        ReadSteps(t[w].tray, kHideText, kHideOwner, into);
        if (w == kExtra) ReadSteps(t[w].tray, kExtraSecondOpen, kExtraOwnerBeforeHide, into);
      }
      Sleep(100);
      if (run == 0) continue;
      if (shows) shows->t[w].push_back(shown);
      if (hides) hides->t[w].push_back(hidden);
    }
  }
  for (Who w : all) CloseToggler(s, w, t[w]);
}

// Pinslate and the job floor; each hide meets a version another program wrote.
void TogglesChangedElsewhere(const Setup& s, size_t size, Series& hides) {
  std::array<Toggler, kWho> t;
  std::string note = NoteText(size, 1);
  for (Who w : {kPinslate, kJob}) StartToggler(s, w, note, t[w]);
  for (int run = 0; run <= s.runs; ++run) {
    for (Who w : InTurn(run, {kPinslate, kJob})) {
      TimedShow(t[w]);
      Sleep(100);
      double saved = TimedHideChangedElsewhere(t[w], NoteText(size, 100 + static_cast<unsigned>(run)), w == kPinslate);
      if (run > 0 && w == kJob) ReadSteps(t[w].tray, kHideText, kHideOwner, hides.steps);
      Sleep(100);
      if (run > 0) hides.t[w].push_back(saved);
    }
    RemoveMatching(s.p[kPinslate].dir, L"Pinslate-*-external*.txt");
    RemoveMatching(s.p[kJob].dir, L"note.txt-kept-*");
  }
  for (Who w : {kPinslate, kJob}) CloseToggler(s, w, t[w]);
}

// A window of the driver's own, visible, to take the activation from a note window as another
// program's would. Whatever the system sends it is served while the driver waits (Pump).
HWND MakeOtherWindow() {
  WNDCLASSW wc{};
  wc.lpfnWndProc = DefWindowProcW;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"BenchOtherProgram";
  RegisterClassW(&wc);
  return CreateWindowExW(WS_EX_TOOLWINDOW, wc.lpszClassName, L"", WS_POPUP | WS_VISIBLE, 0, 700, 40, 40, nullptr,
                         nullptr, wc.hInstance, nullptr);
}

void Pump() {
  MSG m;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
}

// The note window made active, one character typed into it, then the activation taken away:
// until the save that this starts in the background has replaced the note file.
double TimedBackgroundSave(Toggler& t, HWND other) {
  SetForegroundWindow(t.form);
  while (GetForegroundWindow() != t.form) {
    Pump();
    SwitchToThread();
  }
  RoundTrip(t.form);  // its activation handled, its look at the disk done
  // The character is on screen: the clock starts with the activation's loss, not with a paint.
  TypeOneCharacter(t);
  FileStamp before = StampOf(t.file);
  double t0 = NowMs();
  SetForegroundWindow(other);
  while (StampOf(t.file) == before) {
    Pump();
    SwitchToThread();
  }
  return NowMs() - t0;
}

// Pinslate, the job floor and the job floor with Pinslate's calls beyond the job, each shown,
// then in turn typed into and left for another program's window.
void BackgroundSaves(const Setup& s, size_t size, int runs, Series& saves) {
  std::array<Toggler, kWho> t;
  const std::vector<Who> all = {kPinslate, kJob, kExtra};
  std::string note = NoteText(size, 1);
  HWND other = MakeOtherWindow();
  for (Who w : all) {
    StartToggler(s, w, note, t[w]);
    TimedShow(t[w]);
  }
  for (int run = 0; run <= runs; ++run) {
    for (Who w : InTurn(run, all)) {
      double saved = TimedBackgroundSave(t[w], other);
      Sleep(100);
      if (run == 0) continue;
      saves.t[w].push_back(saved);
      if (w == kJob) ReadSteps(t[w].tray, kHideText, kHideReplace, saves.steps);
      if (w == kExtra) {
        ReadSteps(t[w].tray, kHideText, kHideReplace, saves.extraSteps);
        ReadSteps(t[w].tray, kExtraSecondOpen, kExtraReadOnly, saves.extraSteps);
      }
    }
  }
  for (Who w : all) {
    TimedHide(t[w]);
    CloseToggler(s, w, t[w]);
  }
  DestroyWindow(other);
  Pump();
}

// One show and hide and a close, so that every later show finds a stored placement to apply,
// as it does after the first run on a user's machine.
void StorePlacements(const Setup& s) {
  for (Who w : {kPinslate, kJob}) {
    Toggler t;
    StartToggler(s, w, NoteText(kSmallNote, 2), t);
    TimedShow(t);
    TimedHide(t);
    CloseToggler(s, w, t);
  }
}

// ---------------------------------------------------------------- the table

std::string Spread(const std::vector<double>& v, const char* format) {
  if (v.empty()) return "-";
  Stats st = StatsOf(v);
  char out[96];
  char f[48];
  std::snprintf(f, sizeof f, "%s / %s / %s", format, format, format);
  std::snprintf(out, sizeof out, f, st.min, st.median, st.max);
  return out;
}

// Median ratio, and the lowest and highest ratio of a run's pair (the runs took turns).
std::string Ratio(const std::vector<double>& a, const std::vector<double>& b) {
  if (a.empty() || b.empty()) return "-";
  std::vector<double> pairs;
  for (size_t i = 0; i < std::min(a.size(), b.size()); ++i) pairs.push_back(a[i] / b[i]);
  Stats r = StatsOf(pairs);
  char out[64];
  std::snprintf(out, sizeof out, "%.2f (%.2f-%.2f)", Median(a) / Median(b), r.min, r.max);
  return out;
}

void PrintRow(const std::string& figure, const std::string& pin, const std::string& job, const std::string& ratio,
              const std::string& target, const std::string& result, const std::string& bare,
              const std::string& jobOverBare) {
  std::printf("| %s | %s | %s | %s | %s | %s | %s | %s |\n", figure.c_str(), pin.c_str(), job.c_str(), ratio.c_str(),
              target.c_str(), result.c_str(), bare.c_str(), jobOverBare.c_str());
}

std::string Fixed(double v, const char* format) {
  char out[32];
  std::snprintf(out, sizeof out, format, v);
  return out;
}

// A time figure: met when the median ratio is within target (target <= 0: reported only).
void Row(const char* figure, const Series& s, double target, bool withBare = true) {
  const auto& pin = s.t[kPinslate];
  const auto& job = s.t[kJob];
  const auto& bare = s.t[kBare];
  bool met = target <= 0 || Median(pin) / Median(job) <= target;
  PrintRow(figure, Spread(pin, "%.1f"), Spread(job, "%.1f"), Ratio(pin, job),
           target > 0 ? Fixed(target, "<= %.2f") : "report",
           target <= 0 ? "report"
           : met       ? "met"
                       : "MISSED",
           withBare && !bare.empty() ? Fixed(Median(bare), "%.1f") : "-",
           withBare && !bare.empty() ? Fixed(Median(job) / Median(bare), "%.2f") : "-");
}

void MemoryRow(const char* figure, const std::array<std::vector<double>, kWho>& m) {
  double extra = Median(m[kPinslate]) - Median(m[kJob]);
  bool met = extra <= 1024;
  PrintRow(figure, Spread(m[kPinslate], "%.0f"), Spread(m[kJob], "%.0f"), Fixed(extra, "%+.0f KiB"),
           "<= floor + 1024 KiB", met ? "met" : "MISSED", Fixed(Median(m[kBare]), "%.0f"),
           Fixed(Median(m[kJob]) - Median(m[kBare]), "%+.0f KiB"));
}

// Pinslate's start with the note against Wine's notepad opening it, and the job floor's.
void NotepadRow(const char* figure, const Series& s) {
  const auto& pin = s.t[kPinslate];
  const auto& notepad = s.t[kNotepad];
  PrintRow(figure, Spread(pin, "%.1f"), Spread(notepad, "%.1f"), Ratio(pin, notepad), "<= 1.00",
           Median(pin) <= Median(notepad) ? "met" : "MISSED", "-",
           Fixed(Median(s.t[kJob]) / Median(notepad), "%.2f job floor / notepad"));
}

void Header(int runs) {
  std::printf(
      "%d runs per figure (the cold start, memory and background saves %d) after one warm-up, the programs in turn; "
      "times in ms, memory in KiB\n\n",
      runs, runs * kShortRunsPerRun);
  PrintRow("figure", "Pinslate min / median / max", "job floor min / median / max", "ratio (pairs min-max)", "target",
           "result", "bare floor median", "job / bare");
  PrintRow("---", "---", "---", "---", "---", "---", "---", "---");
}

const std::array<const char*, kFloorSteps> kStepNames = {"DLL search and single-instance guard",
                                                         "version resource",
                                                         "windows and controls",
                                                         "tray icon",
                                                         "note read, leftovers looked for",
                                                         "note into the editor",
                                                         "disk check",
                                                         "registry pass",
                                                         "placement",
                                                         "ShowWindow",
                                                         "owner restored, front, hidden",
                                                         "text out of the editor",
                                                         "note file's path, identity, attributes",
                                                         "other version kept",
                                                         "write",
                                                         "flush",
                                                         "replace",
                                                         "ShowWindow(SW_HIDE)",
                                                         "owner minimised, hidden",
                                                         "disk checked again",
                                                         "owner hidden first",
                                                         "second placement pass",
                                                         "SetWindowPos(HWND_TOPMOST)",
                                                         "SetFocus",
                                                         "note file opened a second time",
                                                         "attributes asked apart",
                                                         "owner hidden before the window",
                                                         "each control raised",
                                                         "label set again",
                                                         "screen DC again",
                                                         "note file asked apart"};

double StepMedian(const Steps& steps, int i) { return Median(steps[static_cast<size_t>(i)]); }

// Where the time goes: the job floor's steps from first to last (medians), what the figure holds
// besides them, and, where measured, what Pinslate's calls beyond the job cost in the job floor.
void WhereTimeGoes(const char* figure, const Series& s, FloorStep first, FloorStep last, const char* restText,
                   FloorStep extraFirst = kFloorSteps, FloorStep extraLast = kFloorSteps) {
  double pin = Median(s.t[kPinslate]), job = Median(s.t[kJob]);
  std::printf("- %s: Pinslate %.2f, job floor %.2f (Pinslate %+.2f). The floor's steps:", figure, pin, job, pin - job);
  for (int i = first; i <= last; ++i)
    std::printf(" %s %.2f,", kStepNames[static_cast<size_t>(i)], StepMedian(s.steps, i));
  // The rest of each run, then their median: a run's steps and its figure belong together.
  std::vector<double> rest = s.t[kJob];
  for (size_t run = 0; run < rest.size(); ++run) {
    for (int i = first; i <= last; ++i) rest[run] -= s.steps[static_cast<size_t>(i)].at(run);
  }
  std::printf(" the rest (%s) %.2f.\n", restText, Median(rest));
  if (s.t[kExtra].empty() || extraFirst >= kFloorSteps) return;
  std::printf("  With Pinslate's calls beyond the job the job floor takes %s (median %+.2f):",
              Spread(s.t[kExtra], "%.2f").c_str(), Median(s.t[kExtra]) - job);
  for (int i = extraFirst; i <= extraLast; ++i)
    std::printf("%s %s %.2f", i == extraFirst ? "" : ",", kStepNames[static_cast<size_t>(i)],
                StepMedian(s.extraSteps, i));
  if (first <= kShowRegistry && kShowRegistry <= last) {
    std::printf(", the registry pass with each value asked twice %.2f against %.2f",
                StepMedian(s.extraSteps, kShowRegistry), StepMedian(s.steps, kShowRegistry));
  }
  std::printf(".\n");
}

int Table(const Setup& s, const std::vector<long>& wakeups) {
  Series cold, big, show, hideSmall, hideBig, hideChanged, backgroundSmall, backgroundBig;
  Memory memory;
  std::string bigNote = NoteText(kBigNote, 7);
  Starts(s, nullptr, s.runs * kShortRunsPerRun, cold, &memory, true, true);
  Starts(s, &bigNote, s.runs, big, nullptr);
  // The same text as UTF-8 with the byte-order mark, which all of them read as Unicode.
  const std::string bigUtf8 = kUtf8Mark + bigNote;
  Series bigAsUtf8;
  Starts(s, &bigUtf8, s.runs, bigAsUtf8, nullptr, false);
  StorePlacements(s);
  Toggles(s, 0, &show, nullptr);
  Toggles(s, kSmallNote, nullptr, &hideSmall);
  Toggles(s, kBigNote, nullptr, &hideBig);
  TogglesChangedElsewhere(s, kBigNote, hideChanged);
  BackgroundSaves(s, kSmallNote, s.runs * kShortRunsPerRun, backgroundSmall);
  BackgroundSaves(s, kBigNote, s.runs * kShortRunsPerRun, backgroundBig);

  Header(s.runs);
  Row("cold start to icon present and idle", cold, 1.10);
  Row("start with a 10 MB note to idle", big, 1.5);
  Row("start with a 10 MB UTF-8 note to idle", bigAsUtf8, 1.5, false);
  Row("show on a tray click until painted", show, 1.2);
  Row("hide with save, 100 KB note", hideSmall, 1.2);
  Row("hide with save, 10 MB note", hideBig, 1.2);
  Row("hide, 10 MB note changed elsewhere, until replaced", hideChanged, 0, false);
  Row("background save on lost activation, 100 KB note", backgroundSmall, 1.2, false);
  Row("background save on lost activation, 10 MB note", backgroundBig, 1.2, false);
  MemoryRow("memory after start: private bytes", memory.privateKiB);
  MemoryRow("memory after start: working set", memory.workingSetKiB);
  if (wakeups.size() == 3) {
    PrintRow("wake-ups in 10 s idle and hidden", std::to_string(wakeups[0]), std::to_string(wakeups[1]), "-", "0",
             wakeups[0] == 0 ? "met" : "MISSED", std::to_string(wakeups[2]), "-");
  } else {
    PrintRow("wake-ups in 10 s idle and hidden", "not counted", "-", "-", "0", "-", "-", "-");
  }
  // Here the job floor's column is Wine's notepad opening the same file.
  NotepadRow("10 MB note opened; floor: Wine's notepad", big);
  NotepadRow("10 MB UTF-8 note opened; floor: Wine's notepad", bigAsUtf8);

  std::printf("\nWhere the time goes, medians in ms:\n");
  const char* start = "process start and the driver's wait for idle";
  const char* toggle = "the click's messages, the paint, the driver's polling";
  WhereTimeGoes("cold start", cold, kStartGuard, kStartNoteSet, start, kExtraStacking, kExtraNoteLookups);
  WhereTimeGoes("10 MB start", big, kStartGuard, kStartNoteSet, start);
  WhereTimeGoes("10 MB UTF-8 start", bigAsUtf8, kStartGuard, kStartNoteSet, start);
  WhereTimeGoes("show", show, kShowCheck, kShowOwner, toggle, kExtraSecondCheck, kExtraFocus);
  WhereTimeGoes("hide 100 KB", hideSmall, kHideText, kHideOwner, toggle, kExtraSecondOpen, kExtraOwnerBeforeHide);
  WhereTimeGoes("hide 10 MB", hideBig, kHideText, kHideOwner, toggle, kExtraSecondOpen, kExtraOwnerBeforeHide);
  // The figure stops when the rename lands, inside the replace step.
  WhereTimeGoes("hide 10 MB changed elsewhere, until replaced", hideChanged, kHideText, kHideFlush,
                "the move until the note file is replaced, the click's messages");
  const char* background = "the activation's messages, the driver's polling";
  WhereTimeGoes("background save 100 KB", backgroundSmall, kHideText, kHideReplace, background, kExtraSecondOpen,
                kExtraReadOnly);
  WhereTimeGoes("background save 10 MB", backgroundBig, kHideText, kHideReplace, background, kExtraSecondOpen,
                kExtraReadOnly);
  for (const auto& [figure, series] : {std::pair<const char*, const Series*>{"10 MB note", &big},
                                       std::pair<const char*, const Series*>{"10 MB UTF-8 note", &bigAsUtf8}}) {
    std::printf(
        "- %s opened: notepad %.2f; the job floor %.2f, of which the note read and decoded %.2f and put into "
        "the editor %.2f.\n",
        figure, Median(series->t[kNotepad]), Median(series->t[kJob]), StepMedian(series->steps, kStartNoteRead),
        StepMedian(series->steps, kStartNoteSet));
  }
  return 0;
}

// The three shown once and hidden again, then left alone while the shell counts wake-ups.
int Idle(const Setup& s) {
  std::array<Toggler, kWho> t;
  for (Who w : {kPinslate, kJob, kBare}) {
    StartToggler(s, w, NoteText(kSmallNote, 3), t[w]);
    TimedShow(t[w]);
    TimedHide(t[w]);
  }
  Sleep(500);
  std::printf("READY\n");
  std::fflush(stdout);
  Sleep(14000);
  for (Who w : {kPinslate, kJob, kBare}) CloseToggler(s, w, t[w]);
  return 0;
}

Setup MakeSetup(const wchar_t* pinslate, const wchar_t* job, const wchar_t* bare, std::wstring work, int runs) {
  if (!work.empty() && work.back() != L'\\') work += L'\\';
  CreateDirectoryW(work.c_str(), nullptr);
  Setup s;
  s.runs = runs;
  s.p[kPinslate] = {L"Pinslate.exe", work + L"pinslate\\", L"PinslateTray", L"TForm1", L"Pinslate.txt"};
  s.p[kJob] = {L"job_floor.exe", work + L"job\\", L"FloorTray", L"FloorForm", L"note.txt"};
  s.p[kBare] = {L"floor.exe", work + L"bare\\", L"FloorTray", L"FloorForm", L"note.txt"};
  s.p[kExtra] = {L"job_floor.exe", work + L"extra\\", L"FloorTray", L"FloorForm", L"note.txt"};
  s.p[kNotepad] = {L"", work + L"notepad\\", nullptr, nullptr, L"note.txt"};
  const wchar_t* from[kWho] = {pinslate, job, bare, job, nullptr};
  for (int w = 0; w < kWho; ++w) {
    Program& p = s.p[static_cast<size_t>(w)];
    CreateDirectoryW(p.dir.c_str(), nullptr);
    p.note = p.dir + p.note;
    if (!from[w]) continue;
    p.exe = p.dir + p.exe;
    if (!CopyTo(from[w], p.exe)) Fail("cannot copy the programs");
  }
  return s;
}

}  // namespace
}  // namespace pinslate::bench

int wmain(int argc, wchar_t** argv) {
  using namespace pinslate::bench;
  if (argc < 6) {
    std::fprintf(stderr,
                 "usage: bench_driver table|idle PINSLATE.EXE JOB_FLOOR.EXE FLOOR.EXE WORKDIR [RUNS [WAKEUPS x3]]\n");
    return 2;
  }
  std::wstring mode = argv[1];
  int runs = argc > 6 ? std::max(1, _wtoi(argv[6])) : 7;
  std::vector<long> wakeups;
  for (int i = 7; i < argc && i < 10; ++i) wakeups.push_back(std::wcstol(argv[i], nullptr, 10));
  Setup s = MakeSetup(argv[2], argv[3], argv[4], argv[5], runs);
  return mode == L"idle" ? Idle(s) : Table(s, wakeups);
}
