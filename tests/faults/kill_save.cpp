// Kills Pinslate at random moments while it saves notes of 1 KB to 10 MB, and checks what is left:
// the note file is always the old or the new text, whole; the next start shows exactly that file;
// at most one temporary file is ever left, and the next save that runs to its end removes it.
//   kill_save PINSLATE.EXE WORKDIR [KILLS] [SEED]
// Prints one fault-table row per note size; exits 1 when any round lost or tore the note.
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "drive.h"

namespace pinslate::bench {
namespace {

struct Result {
  size_t size = 0;
  double saveMs = 0;    // a hide with save left to run to its end
  double maxDelay = 0;  // kills land from 0 to this many ms after the click
  int kills = 0, sawOld = 0, sawNew = 0, torn = 0, startMismatch = 0;
  int maxTmp = 0, tmpAfterCleanSave = 0;
  unsigned long long bytesLost = 0;
  bool Clean() const { return torn == 0 && startMismatch == 0 && maxTmp <= 1 && tmpAfterCleanSave == 0; }
};

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "kill_save: %s (error %lu)\n", what, GetLastError());
  std::exit(1);
}

struct Running {
  Process process;
  HWND tray = nullptr, form = nullptr, memo = nullptr;
};

// Starts the program and checks that its editor holds exactly what the file holds.
Running Start(const std::wstring& exe, const std::string& onDisk, Result& r) {
  Running p;
  if (!p.process.Launch(L"\"" + exe + L"\"")) Fail("cannot start Pinslate");
  p.tray = p.process.WaitIdleWith(L"PinslateTray");
  p.form = p.process.Find(L"TForm1");
  p.memo = p.form ? ChildById(p.form, kMemo1Id) : nullptr;
  if (!p.tray || !p.memo) Fail("Pinslate's windows were not found");
  auto shown = EditText(p.memo);
  if (!shown || *shown != onDisk) {
    ++r.startMismatch;
    r.bytesLost += onDisk.size();
  }
  return p;
}

// Wine refuses to carry a sent message with more than about a megabyte of data to another
// process: WM_SETTEXT then times out. Larger texts go through the clipboard and a paste instead.
constexpr size_t kLargestSentText = 256 * 1024;

void PasteText(HWND memo, const std::string& text) {
  HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
  if (!mem) Fail("GlobalAlloc failed");
  std::memcpy(GlobalLock(mem), text.c_str(), text.size() + 1);
  GlobalUnlock(mem);
  if (!OpenClipboard(nullptr)) Fail("OpenClipboard failed");
  EmptyClipboard();
  if (!SetClipboardData(CF_TEXT, mem)) Fail("SetClipboardData failed");
  CloseClipboard();
  SendTimeout(memo, EM_SETSEL, 0, -1);
  SendTimeout(memo, WM_PASTE, 0, 0, 120000);
}

// The text goes in while the window is hidden; painting it would only slow the rounds down.
void ReplaceAndShow(Running& p, const std::string& text) {
  if (text.size() <= kLargestSentText) {
    SendTimeout(p.memo, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()), 120000);
  } else {
    PasteText(p.memo, text);
  }
  if (SendTimeout(p.memo, WM_GETTEXTLENGTH, 0, 0) != static_cast<LRESULT>(text.size()))
    Fail("the new text did not reach the editor");
  if (!TrayClick(p.tray)) Fail("the showing click timed out");
  if (!IsWindowVisible(p.form)) Fail("the window did not show");
  // Settled and painted, so that the hiding click is handled at once and the kills hit the save.
  for (double end = NowMs() + 5000; !Painted(p.form) && NowMs() < end;) Sleep(1);
  Sleep(100);
}

int TmpFiles(const std::wstring& dir) { return CountMatching(dir + L"*.tmp"); }

// A whole save: the hide runs to its end; afterwards no temporary file may be left. Returns how
// long the save took from the click.
double CleanSave(const std::wstring& dir, const std::wstring& exe, const std::string& text, Result& r) {
  std::wstring note = dir + L"Pinslate.txt";
  Running p = Start(exe, ReadBytes(note).value_or(""), r);
  ReplaceAndShow(p, text);
  FileStamp before = StampOf(note);
  if (!SendTray(p.tray, WM_LBUTTONDOWN)) Fail("the press timed out");
  PostMessageW(p.tray, kTrayMessage, kTrayIconId, WM_LBUTTONUP);
  double t0 = NowMs();
  while (StampOf(note) == before && NowMs() - t0 < 30000) SwitchToThread();
  double took = NowMs() - t0;
  if (!RoundTrip(p.tray)) Fail("the hiding click timed out");
  if (auto saved = ReadBytes(note); saved != text) {
    if (HWND box = p.process.Find(L"#32770")) {
      char words[512] = "";
      GetDlgItemTextA(box, 0xFFFF, words, sizeof words);
      std::fprintf(stderr, "kill_save: error box: %s\n", words);
    }
    size_t at = 0;
    while (saved && at < saved->size() && at < text.size() && (*saved)[at] == text[at]) ++at;
    std::fprintf(stderr, "kill_save: file %zu bytes, text %zu bytes, first difference at %zu, editor %s\n",
                 saved ? saved->size() : 0, text.size(), at, EditText(p.memo) == text ? "same" : "differs");
    WriteBytes(dir + L"expected.txt", text);
    Fail("a save left to finish did not write the text");
  }
  r.tmpAfterCleanSave = std::max(r.tmpAfterCleanSave, TmpFiles(dir));
  if (!p.process.CloseVia(p.form)) Fail("Pinslate did not end on WM_CLOSE");
  return took;
}

void KillRound(const std::wstring& dir, const std::wstring& exe, std::mt19937& rng, Result& r) {
  std::wstring note = dir + L"Pinslate.txt";
  std::string old = ReadBytes(note).value_or("");
  Running p = Start(exe, old, r);
  size_t size = r.size / 2 + rng() % r.size;
  std::string next = NoteText(size, rng());
  ReplaceAndShow(p, next);
  double delay = std::uniform_real_distribution<double>(0, r.maxDelay)(rng);
  if (!SendTray(p.tray, WM_LBUTTONDOWN)) Fail("the press timed out");
  PostMessageW(p.tray, kTrayMessage, kTrayIconId, WM_LBUTTONUP);
  SpinUntil(NowMs() + delay);
  p.process.Kill();
  ++r.kills;

  auto after = ReadBytes(note);
  if (after == old) {
    ++r.sawOld;
  } else if (after == next) {
    ++r.sawNew;
  } else {
    ++r.torn;
    r.bytesLost += old.size();
  }
  r.maxTmp = std::max(r.maxTmp, TmpFiles(dir));
}

Result RunSize(const std::wstring& work, const std::wstring& pinslate, size_t size, int kills, std::mt19937& rng) {
  Result r;
  r.size = size;
  std::wstring dir = work + std::to_wstring(size) + L"\\";
  CreateDirectoryW(dir.c_str(), nullptr);
  std::wstring exe = dir + L"Pinslate.exe";
  if (!CopyTo(pinslate, exe)) Fail("cannot copy Pinslate.exe");
  RemoveFile(dir + L"Pinslate.txt.tmp");
  if (!WriteBytes(dir + L"Pinslate.txt", NoteText(size, 0))) Fail("cannot write the first note");

  // The first hide of a run in a fresh prefix can take far longer than the rest: the faster of two.
  double first = CleanSave(dir, exe, NoteText(size, 1), r);
  r.saveMs = std::min(first, CleanSave(dir, exe, NoteText(size, 3), r));
  // Kills spread over the whole save, however long it takes for this size.
  r.maxDelay = std::max(3.0, 1.5 * r.saveMs);
  for (int i = 0; i < kills; ++i) KillRound(dir, exe, rng, r);
  CleanSave(dir, exe, NoteText(size, 2), r);
  return r;
}

std::string SizeText(size_t size) {
  if (size >= 1024 * 1024) return std::to_string(size / (1024 * 1024)) + " MB";
  return std::to_string(size / 1024) + " KB";
}

void PrintRow(const Result& r) {
  std::printf("| kill during save, %s note | TerminateProcess 0-%.1f ms after the hiding click, %d times (a whole "
              "save takes %.1f ms) | next start showed the file whole: old text %d, new text %d, torn %d, "
              "editor differed from the file %d; *.tmp left at most %d, %d after the next whole save | %llu |\n",
              SizeText(r.size).c_str(), r.maxDelay, r.kills, r.saveMs, r.sawOld, r.sawNew, r.torn, r.startMismatch,
              r.maxTmp, r.tmpAfterCleanSave, r.bytesLost);
}

}  // namespace
}  // namespace pinslate::bench

int wmain(int argc, wchar_t** argv) {
  using namespace pinslate::bench;
  if (argc < 3) {
    std::fprintf(stderr, "usage: kill_save PINSLATE.EXE WORKDIR [KILLS] [SEED]\n");
    return 2;
  }
  std::wstring work = argv[2];
  if (work.back() != L'\\') work += L'\\';
  CreateDirectoryW(work.c_str(), nullptr);
  int total = argc > 3 ? std::max(5, _wtoi(argv[3])) : 120;
  unsigned seed = argc > 4 ? static_cast<unsigned>(_wtoi(argv[4])) : GetTickCount();
  std::mt19937 rng(seed);

  const std::vector<size_t> sizes = {1024, 10 * 1024, 100 * 1024, 1024 * 1024, 10 * 1024 * 1024};
  int perSize = (total + static_cast<int>(sizes.size()) - 1) / static_cast<int>(sizes.size());
  std::printf("seed %u, %d kills per note size\n", seed, perSize);
  bool clean = true;
  for (size_t size : sizes) {
    Result r = RunSize(work, argv[1], size, perSize, rng);
    PrintRow(r);
    std::fflush(stdout);
    clean = clean && r.Clean();
  }
  return clean ? 0 : 1;
}
