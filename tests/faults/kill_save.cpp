// Kills Pinslate at random moments while it saves notes of 1 KB to 10 MB, and checks what is left:
// the note file is always the old or the new text, whole; the next start shows exactly that file;
// at most one temporary file is ever left, and the next save that runs to its end removes it.
// Half the kills of each size are spread over the whole save; the other half home in on the
// moment the note file is replaced (each kill that came too early moves the next one later, each
// that came too late moves it earlier), so that some land between the written temporary file and
// the replace for every size; while none has, more homing kills follow (at most three times
// the size's share). Each kill is counted by what it left on disk.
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
#include "win/handles.h"

namespace pinslate::bench {
namespace {

struct Result {
  size_t size = 0;
  double saveMs = 0;              // a hide with save left to run to its end
  double maxDelay = 0;            // kills land from 0 to this many ms after the click
  double tmpMs = 0;               // when the temporary file appeared in that save
  double swapLo = 0, swapHi = 0;  // the range the homing kills ended up in
  int kills = 0, extraKills = 0, sawOld = 0, sawNew = 0, torn = 0, startMismatch = 0;
  // What each kill left: nothing new on disk yet; a temporary file shorter than the text; the
  // whole text in a temporary file beside the old note (killed at the replace); the new note.
  int beforeWrite = 0, duringWrite = 0, atSwap = 0, afterSwap = 0;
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

// Whatever else lies in the folder besides the program and its note: the save's temporary file,
// whatever its name.
std::vector<std::wstring> Leftovers(const std::wstring& dir) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW fd;
  UniqueFind h(FindFirstFileW((dir + L"*").c_str(), &fd));
  if (!h) return names;
  do {
    const std::wstring n = fd.cFileName;
    if (n != L"." && n != L".." && n != L"Pinslate.exe" && n != L"Pinslate.txt") names.push_back(n);
  } while (FindNextFileW(h.get(), &fd));
  return names;
}

int TmpFiles(const std::wstring& dir) { return static_cast<int>(Leftovers(dir).size()); }

// A whole save: the hide runs to its end; afterwards no temporary file may be left. Returns how
// long the save took from the click.
double CleanSave(const std::wstring& dir, const std::wstring& exe, const std::string& text, Result& r,
                 double* tmpAt = nullptr) {
  std::wstring note = dir + L"Pinslate.txt";
  Running p = Start(exe, ReadBytes(note).value_or(""), r);
  ReplaceAndShow(p, text);
  FileStamp before = StampOf(note);
  if (!SendTray(p.tray, WM_LBUTTONDOWN)) Fail("the press timed out");
  PostMessageW(p.tray, kTrayMessage, kTrayIconId, WM_LBUTTONUP);
  double t0 = NowMs();
  double tmpSeen = -1;
  while (StampOf(note) == before && NowMs() - t0 < 30000) {
    if (tmpAt && tmpSeen < 0 && TmpFiles(dir) > 0) tmpSeen = NowMs() - t0;
    SwitchToThread();
  }
  double took = NowMs() - t0;
  if (tmpAt) *tmpAt = tmpSeen < 0 ? took : tmpSeen;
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

// The homing kills' range: starts from the temporary file's appearance to the end of the save.
struct Homing {
  double lo = 0, hi = 0;
  double Pick(std::mt19937& rng) const { return std::uniform_real_distribution<double>(lo, hi)(rng); }
  void Landed(double delay, bool early) {
    // Kill timing is not exact: a range closed to a quarter millisecond opens again half a
    // millisecond the way the last kill points, so that a replace later (or earlier) than the
    // whole save suggested is still found.
    if (early) {
      lo = delay;
      if (hi - lo < 0.25) hi = lo + 0.5;
    } else {
      hi = delay;
      if (hi - lo < 0.25) lo = std::max(0.0, hi - 0.5);
    }
  }
};

void KillRound(const std::wstring& dir, const std::wstring& exe, std::mt19937& rng, Result& r, Homing* homing) {
  std::wstring note = dir + L"Pinslate.txt";
  std::string old = ReadBytes(note).value_or("");
  Running p = Start(exe, old, r);
  size_t size = r.size / 2 + rng() % r.size;
  std::string next = NoteText(size, rng());
  ReplaceAndShow(p, next);
  double delay = homing ? homing->Pick(rng) : std::uniform_real_distribution<double>(0, r.maxDelay)(rng);
  if (!SendTray(p.tray, WM_LBUTTONDOWN)) Fail("the press timed out");
  PostMessageW(p.tray, kTrayMessage, kTrayIconId, WM_LBUTTONUP);
  SpinUntil(NowMs() + delay);
  p.process.Kill();
  ++r.kills;

  auto after = ReadBytes(note);
  const auto left = Leftovers(dir);
  bool early = false;
  if (after == old) {
    ++r.sawOld;
    early = true;
    if (left.empty()) {
      ++r.beforeWrite;
    } else {
      bool whole = false;
      for (const auto& name : left) whole = whole || ReadBytes(dir + name) == next;
      ++(whole ? r.atSwap : r.duringWrite);
    }
  } else if (after == next) {
    ++r.sawNew;
    ++r.afterSwap;
  } else {
    // Torn: what the old note had and the file no longer holds from its start is lost.
    ++r.torn;
    size_t same = 0;
    while (after && same < after->size() && same < old.size() && (*after)[same] == old[same]) ++same;
    r.bytesLost += old.size() - same;
  }
  if (homing) homing->Landed(delay, early);
  r.maxTmp = std::max(r.maxTmp, static_cast<int>(left.size()));
}

Result RunSize(const std::wstring& work, const std::wstring& pinslate, size_t size, int kills, std::mt19937& rng) {
  Result r;
  r.size = size;
  std::wstring dir = work + std::to_wstring(size) + L"\\";
  CreateDirectoryW(dir.c_str(), nullptr);
  std::wstring exe = dir + L"Pinslate.exe";
  if (!CopyTo(pinslate, exe)) Fail("cannot copy Pinslate.exe");
  for (const auto& name : Leftovers(dir)) RemoveFile(dir + name);
  if (!WriteBytes(dir + L"Pinslate.txt", NoteText(size, 0))) Fail("cannot write the first note");

  // The first hide of a run in a fresh prefix can take far longer than the rest: the faster of two.
  double tmpFirst = 0, tmpSecond = 0;
  double first = CleanSave(dir, exe, NoteText(size, 1), r, &tmpFirst);
  double second = CleanSave(dir, exe, NoteText(size, 3), r, &tmpSecond);
  r.saveMs = std::min(first, second);
  r.tmpMs = second <= first ? tmpSecond : tmpFirst;
  // Kills spread over the whole save, however long it takes for this size.
  r.maxDelay = std::max(3.0, 1.5 * r.saveMs);
  Homing homing{std::max(0.0, r.tmpMs - 0.5), r.saveMs + 0.5};
  for (int i = 0; i < kills; ++i) KillRound(dir, exe, rng, r, i % 2 ? &homing : nullptr);
  // Until one kill has landed at the replace, a few more homing ones.
  for (; r.atSwap == 0 && r.extraKills < 3 * kills; ++r.extraKills) KillRound(dir, exe, rng, r, &homing);
  r.swapLo = homing.lo;
  r.swapHi = homing.hi;
  CleanSave(dir, exe, NoteText(size, 2), r);
  return r;
}

std::string SizeText(size_t size) {
  if (size >= 1024 * 1024) return std::to_string(size / (1024 * 1024)) + " MB";
  return std::to_string(size / 1024) + " KB";
}

void PrintRow(const Result& r) {
  std::printf(
      "| kill during save, %s note | TerminateProcess after the hiding click, %d times: %d at 0-%.1f ms, "
      "%d homing in on the replace (ended at %.1f-%.1f ms); a whole save took %.1f ms, its temporary "
      "file appeared at %.1f ms | kills landed before the write %d, during the write %d, between the "
      "written temporary file and the replace %d, after the replace %d; the note file was the old text "
      "%d, the new text %d, torn %d; the next start's editor differed from the file %d; leftover files at "
      "most %d, %d after the next whole save | %llu |\n",
      SizeText(r.size).c_str(), r.kills, (r.kills - r.extraKills + 1) / 2, r.maxDelay,
      r.kills - (r.kills - r.extraKills + 1) / 2, r.swapLo, r.swapHi, r.saveMs, r.tmpMs, r.beforeWrite, r.duringWrite,
      r.atSwap, r.afterSwap, r.sawOld, r.sawNew, r.torn, r.startMismatch, r.maxTmp, r.tmpAfterCleanSave, r.bytesLost);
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
