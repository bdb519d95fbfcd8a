// The job floor: a tray notes program that does what Pinslate's measured paths have to do, in the
// fewest platform calls, and nothing more. Pinslate is measured against it.
//   job_floor NOTEFILE [extras]
// Start: the single-instance mutex and published window, a hidden 0x0 owner window, the note
// window (captioned, sizeable, always-on-top tool window owned by it) with its nine controls
// and two fonts, the tray icon with its two faces, the version label from the version resource,
// and the note file read into the editor when it exists.
// A left click on the icon shows the window: the stored placement is read from the registry and
// applied, the window shown, the owner restored, the window brought to the front and the owner
// hidden again. The next click saves the note atomically (temporary file written and flushed,
// then moved over the note; another program's version is kept first) and hides the window,
// the owner minimised and hidden. WM_CLOSE to the tray window stores the placement, saves the
// note and ends the program.
// Each step's time is kept; kFloorStepMessage to the tray window asks for it. With "extras" the
// floor also makes the calls Pinslate makes beyond the job (floor_steps.h), each timed.
#include <windows.h>

#include <aclapi.h>
#include <commctrl.h>
#include <sddl.h>
#include <shellapi.h>

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>
#include <utility>

#include "floor_steps.h"

using namespace pinslate::bench;

namespace {

constexpr UINT kTrayMessage = WM_APP + 1;
constexpr UINT kMakeTips = WM_APP + 3;
constexpr UINT kIconId = 1;
constexpr int kMemoId = 101;  // the driver reads the editor's length through it
constexpr wchar_t kFormClass[] = L"FloorForm";

// ---------------------------------------------------------------- clock

double g_stepMs[kFloorSteps];
double g_mark = 0;

double NowMs() {
  static const double perMs = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return static_cast<double>(f.QuadPart) / 1000.0;
  }();
  LARGE_INTEGER c;
  QueryPerformanceCounter(&c);
  return static_cast<double>(c.QuadPart) / perMs;
}

void StartClock() { g_mark = NowMs(); }
void Done(FloorStep step) {
  double now = NowMs();
  g_stepMs[step] = now - g_mark;
  g_mark = now;
}

bool g_extras = false;

// One of Pinslate's calls beyond the job, when asked for: timed apart, and left out of the step
// it sits in.
template <typename Call>
void Extra(FloorStep step, Call call) {
  if (!g_extras) return;
  double t0 = NowMs();
  call();
  g_stepMs[step] = NowMs() - t0;
  g_mark += g_stepMs[step];
}

// ---------------------------------------------------------------- state

HWND g_owner, g_form, g_tray, g_memo, g_memo2, g_panel, g_label, g_tips, g_focus;
HWND g_buttons[5];
HICON g_faces[2];
HFONT g_formFont;
double g_scale = 1;
int g_ppi = 96;
int g_showCmd = SW_SHOWNORMAL;
UINT g_taskbarCreated;
bool g_pressed, g_restored, g_shownOnce;
bool g_unsaved;  // typed since the last save or load
bool g_inShow;   // the show checks the disk itself; its own activation need not again
bool g_loading;  // the editor's change is ours, not the user's
constexpr UINT_PTR kPauseTimer = 1;

void NotifyIcon(DWORD what, HICON face);
std::wstring g_note, g_keyName;

// What a note file is: size, times, file index and attributes, all from one open handle.
struct Identity {
  bool exists = false;
  DWORD attributes = 0, volume = 0;
  ULONGLONG size = 0, written = 0, index = 0, changed = 0;
  bool Same(const Identity& o) const {
    return exists == o.exists && size == o.size && written == o.written && index == o.index && volume == o.volume &&
           changed == o.changed;
  }
};
Identity g_known;  // the note file as this run last read or wrote it
// A save's hold on the note from its check to the swap, and the note as the check found it.
HANDLE g_held = INVALID_HANDLE_VALUE;
Identity g_checked;
std::wstring g_folder;  // the note's folder, flushed after a new entry in it

// A new entry in a folder is durable once the folder is flushed.
void FlushFolder(const std::wstring& folder) {
  HANDLE dir = CreateFileW(folder.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (dir == INVALID_HANDLE_VALUE) return;
  FlushFileBuffers(dir);
  CloseHandle(dir);
}

// Lets go of a save's hold, if it has one.
void LetGo() {
  if (g_held == INVALID_HANDLE_VALUE) return;
  CloseHandle(g_held);
  g_held = INVALID_HANDLE_VALUE;
}

// The held note's bytes, from its start.
bool ReadHeld(std::string& out, ULONGLONG size) {
  if (size > 0x7FFFFFFF || SetFilePointer(g_held, 0, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER) return false;
  out.assign(static_cast<size_t>(size), '\0');
  DWORD got = 0;
  return out.empty() || (ReadFile(g_held, out.data(), static_cast<DWORD>(out.size()), &got, nullptr) && got == size);
}

ULONGLONG Join(DWORD high, DWORD low) { return (ULONGLONG(high) << 32) | low; }

Identity Describe(HANDLE f) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(f, &info)) return {};
  FILE_BASIC_INFO basic{};
  GetFileInformationByHandleEx(f, FileBasicInfo, &basic, sizeof(basic));
  return {true,
          info.dwFileAttributes,
          info.dwVolumeSerialNumber,
          Join(info.nFileSizeHigh, info.nFileSizeLow),
          Join(info.ftLastWriteTime.dwHighDateTime, info.ftLastWriteTime.dwLowDateTime),
          Join(info.nFileIndexHigh, info.nFileIndexLow),
          static_cast<ULONGLONG>(basic.ChangeTime.QuadPart)};
}

// Where the bytes of the file behind f live: through a symbolic link, the target.
std::wstring FinalPath(HANDLE f, const std::wstring& asked) {
  wchar_t buf[2 * MAX_PATH];
  DWORD n = GetFinalPathNameByHandleW(f, buf, 2 * MAX_PATH, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  if (n == 0 || n >= 2 * MAX_PATH) return asked;
  std::wstring final(buf, n);
  if (final.size() < MAX_PATH && final.rfind(L"\\\\?\\", 0) == 0) final.erase(0, 4);
  // The same file under the name it was asked by keeps that spelling.
  bool same = CompareStringOrdinal(final.c_str(), static_cast<int>(final.size()), asked.c_str(),
                                   static_cast<int>(asked.size()), TRUE) == CSTR_EQUAL;
  return same ? asked : final;
}

std::wstring FolderOf(const std::wstring& path) { return path.substr(0, path.find_last_of(L"\\/") + 1); }

// The file opened for its attributes only, which clashes with no other program's open.
Identity Look(const std::wstring& path, std::wstring* target) {
  HANDLE f = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (f == INVALID_HANDLE_VALUE) return {};
  Identity id = Describe(f);
  if (target) *target = FinalPath(f, path);
  CloseHandle(f);
  return id;
}

// The design: left, top, width, height at 96 pixels per inch with a 13-pixel "0".
struct Place {
  int left, top, width, height;
};
constexpr Place kPanel{0, 293, 483, 19};
constexpr Place kLabel{200, 2, 38, 13};
// Captions of the same lengths as the note window's; the first and third keep to the right edge.
struct ButtonDesign {
  const wchar_t* caption;
  const wchar_t* tip;
  Place place;
  bool right;
};
constexpr ButtonDesign kButtons[5] = {
    {L"&Go", L"Press this button to hide the window or press Escape", {449, 1, 33, 17}, true},
    {L"&Datestamp", L"Inserts the date", {0, 1, 65, 17}, false},
    {L"&Help", nullptr, {413, 1, 35, 17}, true},
    {L"&Erase", L"Erases the whole note", {65, 1, 41, 17}, false},
    {L"&Keep'n'Erase", L"Keeps a copy of the note, then erases it", {106, 1, 88, 17}, false},
};

int Scaled(int v) { return static_cast<int>(v * g_scale + 0.5); }

// ---------------------------------------------------------------- files

bool ReadWhole(const std::wstring& path, std::string& out, Identity* id, std::wstring* target) {
  HANDLE f = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (f == INVALID_HANDLE_VALUE) return false;
  Identity found = Describe(f);
  if (!found.exists || found.size > 0x7FFFFFFF) {
    CloseHandle(f);
    return false;
  }
  if (target) *target = FinalPath(f, path);
  out.assign(static_cast<size_t>(found.size), '\0');
  DWORD got = 0;
  BOOL ok = out.empty() || ReadFile(f, out.data(), static_cast<DWORD>(out.size()), &got, nullptr);
  CloseHandle(f);
  if (id) *id = found;
  return ok && got == out.size();
}

// ---------------------------------------------------------------- encodings

// The note file's encoding comes from its byte-order mark; without one it is the ANSI code page.
enum class Encoding { kAnsi, kUtf8, kUtf16Le, kUtf16Be };
Encoding g_encoding = Encoding::kAnsi;

// A single-byte code page both ways by table, built once with one call: each byte's character,
// and for each UTF-16 unit the byte that is exactly it, or none. Multi-byte code pages go through
// the system.
struct AnsiTable {
  bool single = false;
  wchar_t character[256];
  bool exact[256];
  std::vector<short> byte;  // by UTF-16 unit; -1: the code page has no byte for it
};

const AnsiTable& Ansi() {
  static const AnsiTable table = [] {
    AnsiTable t;
    CPINFO info{};
    char bytes[256];
    for (int b = 0; b < 256; ++b) bytes[b] = static_cast<char>(b);
    if (!GetCPInfo(CP_ACP, &info) || info.MaxCharSize != 1 ||
        MultiByteToWideChar(CP_ACP, 0, bytes, 256, t.character, 256) != 256)
      return t;
    t.byte.assign(65536, -1);
    for (int b = 0; b < 256; ++b) {
      short& back = t.byte[static_cast<unsigned short>(t.character[b])];
      if (back < 0) back = static_cast<short>(b);
    }
    for (int b = 0; b < 256; ++b) t.exact[b] = t.byte[static_cast<unsigned short>(t.character[b])] == b;
    t.single = true;
    return t;
  }();
  return table;
}

// The file's bytes as UTF-16; false when they are not valid in their encoding.
bool Decode(const std::string& bytes, std::wstring& text) {
  auto starts = [&](const char* mark, size_t n) { return bytes.size() >= n && bytes.compare(0, n, mark, n) == 0; };
  if (starts("\xEF\xBB\xBF", 3)) {
    g_encoding = Encoding::kUtf8;
    text.resize(bytes.size() - 3);
    int n = bytes.size() == 3
                ? 0
                : MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes.data() + 3,
                                      static_cast<int>(bytes.size() - 3), text.data(), static_cast<int>(text.size()));
    text.resize(static_cast<size_t>(n));
    return n > 0 || bytes.size() == 3;
  }
  if (starts("\xFF\xFE", 2) || starts("\xFE\xFF", 2)) {
    g_encoding = bytes[0] == '\xFF' ? Encoding::kUtf16Le : Encoding::kUtf16Be;
    if (bytes.size() % 2) return false;
    text.resize((bytes.size() - 2) / 2);
    for (size_t i = 0; i < text.size(); ++i) {
      unsigned char a = static_cast<unsigned char>(bytes[2 + 2 * i]), b = static_cast<unsigned char>(bytes[3 + 2 * i]);
      text[i] = static_cast<wchar_t>(g_encoding == Encoding::kUtf16Le ? a | (b << 8) : (a << 8) | b);
    }
    return true;
  }
  g_encoding = Encoding::kAnsi;
  const AnsiTable& t = Ansi();
  if (t.single) {
    text.resize(bytes.size());
    for (size_t i = 0; i < bytes.size(); ++i) {
      unsigned char b = static_cast<unsigned char>(bytes[i]);
      if (!t.exact[b]) return false;
      text[i] = t.character[b];
    }
    return true;
  }
  text.resize(bytes.size());
  int n = bytes.empty()
              ? 0
              : MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, bytes.data(), static_cast<int>(bytes.size()),
                                    text.data(), static_cast<int>(text.size()));
  text.resize(static_cast<size_t>(n));
  return n > 0 || bytes.empty();
}

std::string Utf8WithMark(const wchar_t* text, size_t length) {
  std::string out = "\xEF\xBB\xBF";
  out.resize(3 + 3 * length);
  int n = length == 0 ? 0
                      : WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), out.data() + 3,
                                            static_cast<int>(out.size() - 3), nullptr, nullptr);
  out.resize(3 + static_cast<size_t>(n));
  return out;
}

// The text in the note's encoding; an ANSI note with a character the code page cannot hold
// exactly becomes UTF-8 with the mark.
std::string Encode(const wchar_t* text, size_t length) {
  if (g_encoding == Encoding::kAnsi) {
    const AnsiTable& t = Ansi();
    std::string out(length, '\0');
    bool exact = true;
    if (t.single) {
      for (size_t i = 0; i < length && exact; ++i) {
        short b = t.byte[static_cast<unsigned short>(text[i])];
        exact = b >= 0;
        out[i] = static_cast<char>(b);
      }
    } else {
      BOOL lost = FALSE;
      out.resize(2 * length);
      int n = length == 0 ? 0
                          : WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text, static_cast<int>(length),
                                                out.data(), static_cast<int>(out.size()), nullptr, &lost);
      out.resize(static_cast<size_t>(n));
      exact = !lost && (n > 0 || length == 0);
    }
    if (exact) return out;
    g_encoding = Encoding::kUtf8;
  }
  if (g_encoding == Encoding::kUtf8) return Utf8WithMark(text, length);
  std::string out = g_encoding == Encoding::kUtf16Le ? "\xFF\xFE" : "\xFE\xFF";
  out.resize(2 + 2 * length);
  for (size_t i = 0; i < length; ++i) {
    unsigned short u = static_cast<unsigned short>(text[i]);
    char lo = static_cast<char>(u & 0xFF), hi = static_cast<char>(u >> 8);
    out[2 + 2 * i] = g_encoding == Encoding::kUtf16Le ? lo : hi;
    out[3 + 2 * i] = g_encoding == Encoding::kUtf16Le ? hi : lo;
  }
  return out;
}

// The editor's text encoded where the edit field keeps it, without a copy first.
std::string EncodedNote() {
  size_t length = static_cast<size_t>(GetWindowTextLengthW(g_memo));
  auto buffer = reinterpret_cast<HLOCAL>(SendMessageW(g_memo, EM_GETHANDLE, 0, 0));
  if (const auto* text = buffer ? static_cast<const wchar_t*>(LocalLock(buffer)) : nullptr) {
    std::string out = Encode(text, length);
    LocalUnlock(buffer);
    return out;
  }
  std::wstring copy(length + 1, L'\0');
  copy.resize(static_cast<size_t>(GetWindowTextW(g_memo, copy.data(), static_cast<int>(length + 1))));
  return Encode(copy.data(), copy.size());
}

// The editor shows a line break only as CR LF: lone CRs and LFs become pairs.
void NormaliseBreaks(std::wstring& text) {
  size_t lone = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == L'\r' && i + 1 < text.size() && text[i + 1] == L'\n') {
      ++i;
    } else if (text[i] == L'\r' || text[i] == L'\n') {
      ++lone;
    }
  }
  if (lone == 0) return;
  std::wstring out;
  out.reserve(text.size() + lone);
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == L'\r' && i + 1 < text.size() && text[i + 1] == L'\n') ++i;
    out += (text[i] == L'\r' || text[i] == L'\n') ? std::wstring(L"\r\n") : std::wstring(1, text[i]);
  }
  text.swap(out);
}

// The file's bytes as the editor's text: decoded, cut at a NUL, line breaks made pairs. False
// when not all of it could be taken.
bool AsNote(const std::string& bytes, std::wstring& text) {
  bool whole = Decode(bytes, text);
  if (size_t nul = text.find(L'\0'); nul != std::wstring::npos) {
    text.resize(nul);
    whole = false;
  }
  NormaliseBreaks(text);
  return whole;
}

constexpr wchar_t kTemporaryMarker[] = L".jobfloor-save-";

// A temporary file beside target under a name no other file has (this process's id and a count,
// created only when new), written and flushed, then moved into place; it has `attributes` from
// its creation, so the move keeps them.
bool WriteAtomically(const std::wstring& target, const std::string& bytes, DWORD attributes, bool timed) {
  static unsigned count = 0;
  std::wstring tmp;
  HANDLE f = INVALID_HANDLE_VALUE;
  for (int tries = 0; tries < 100 && f == INVALID_HANDLE_VALUE; ++tries) {
    tmp =
        target + kTemporaryMarker + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(++count) + L".tmp";
    f = CreateFileW(tmp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, attributes ? attributes : FILE_ATTRIBUTE_NORMAL,
                    nullptr);
    if (f == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS)
      return false;
  }
  if (f == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  BOOL ok = bytes.empty() || WriteFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  if (timed) Done(kHideWrite);
  ok = ok && written == bytes.size() && FlushFileBuffers(f);
  CloseHandle(f);
  if (timed) Done(kHideFlush);
  if (ok) {
    // The held note asked once more, let go right before the swap; the new entry made durable.
    if (g_held != INVALID_HANDLE_VALUE) ok = Describe(g_held).Same(g_checked);
    LetGo();
    ok = ok && MoveFileExW(tmp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    if (ok) FlushFolder(g_folder);
  }
  if (!ok) DeleteFileW(tmp.c_str());
  return ok;
}

// Another program's version of the note, kept under a name of its own before ours replaces it,
// the note never taken away: a second name for the file (read first only when its size could
// be ours), its data and the new name flushed.
bool KeepTheirs(const std::wstring& target, const Identity& now, const std::string& ours) {
  if (now.size == g_known.size || now.size == ours.size()) {
    std::string theirs;
    const bool read =
        g_held != INVALID_HANDLE_VALUE ? ReadHeld(theirs, now.size) : ReadWhole(target, theirs, nullptr, nullptr);
    if (!read) return false;
    if (theirs == ours) return true;
  }
  for (int n = 1; n < 10000; ++n) {
    std::wstring name = g_note + L"-kept-" + std::to_wstring(n);
    if (CreateHardLinkW(name.c_str(), target.c_str(), nullptr)) {
      if (g_held != INVALID_HANDLE_VALUE) {
        FlushFileBuffers(g_held);
        g_checked = Describe(g_held);  // a second name moves the change time
      }
      FlushFolder(g_folder);
      return true;
    }
    if (GetLastError() != ERROR_ALREADY_EXISTS && GetLastError() != ERROR_FILE_EXISTS) return false;
  }
  return false;
}

// A file system that keeps whole seconds only may leave every time as it was after a quick
// write: then the bytes decide.
bool TimesTooCoarse(const Identity& known) { return known.changed % 10000000 == 0; }

bool SaveNote() {
  const std::string text = EncodedNote();
  Done(kHideText);
  Extra(kExtraSecondOpen, [] { Look(g_note, nullptr); });
  Extra(kExtraReadOnly, [] { GetFileAttributesW(g_note.c_str()); });
  std::wstring target = g_note;
  Identity now = Look(g_note, &target);
  if (now.exists && (now.attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY))) return false;
  // Held from the check to the swap: another writer's open fails instead of its bytes vanishing.
  g_held = CreateFileW(target.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (g_held != INVALID_HANDLE_VALUE) now = Describe(g_held);
  g_checked = now;
  Done(kHideCheck);
  if (now.exists && (!now.Same(g_known) || TimesTooCoarse(g_known)) && !KeepTheirs(target, now, text)) {
    LetGo();
    return false;
  }
  Done(kHideKeep);
  constexpr DWORD kKept =
      FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
  const DWORD keep = now.exists ? now.attributes & kKept : 0;
  const bool written = WriteAtomically(target, text, keep, true);
  LetGo();
  if (!written) return false;
  g_known = Look(target, nullptr);
  // Not every move keeps them; setting them moves the change time.
  if ((g_known.attributes & keep) != keep && SetFileAttributesW(target.c_str(), g_known.attributes | keep))
    g_known = Look(target, nullptr);
  g_unsaved = false;
  KillTimer(g_form, kPauseTimer);
  Done(kHideReplace);
  return true;
}

// What is typed goes to disk without a word once the note rests, when the window loses the
// activation and before the machine sleeps; a failure waits for the next try.
void SaveInBackground() {
  KillTimer(g_form, kPauseTimer);
  if (!g_unsaved) return;
  StartClock();
  SaveNote();
}

// The note rests 2 s, and 2 s per MB beyond the first, at most a minute, before it is saved.
UINT PauseMs() {
  unsigned long long ms = static_cast<unsigned long long>(GetWindowTextLengthW(g_memo)) * 2000 / (1u << 20);
  return static_cast<UINT>(std::clamp<unsigned long long>(ms, 2000, 60000));
}

// Text read from the note file into the editor, the caret at its end, the face to match.
void TakeText(const std::wstring& text) {
  g_loading = true;
  SendMessageW(g_memo, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
  g_loading = false;
  SendMessageW(g_memo, EM_EMPTYUNDOBUFFER, 0, 0);
  NotifyIcon(NIM_MODIFY, g_faces[text.empty() ? 0 : 1]);
  SendMessageW(g_memo, EM_SETSEL, text.size(), text.size());
  g_unsaved = false;
  KillTimer(g_form, kPauseTimer);
}

// With nothing typed unsaved, the window shows what is on disk: a version another program wrote
// is loaded; one the editor cannot hold whole waits for the save, which keeps it.
void CatchUp() {
  if (g_unsaved) return;
  std::wstring target = g_note;
  Identity now = Look(g_note, &target);
  if (!now.exists || (now.Same(g_known) && !TimesTooCoarse(g_known))) return;
  std::string bytes;
  std::wstring text;
  Identity read;
  const Encoding was = g_encoding;
  if (!ReadWhole(target, bytes, &read, nullptr) || !AsNote(bytes, text)) {
    g_encoding = was;
    return;
  }
  TakeText(text);
  g_known = read;
}

// ---------------------------------------------------------------- placement in the registry

// Value names of our own; the values have the same types and texts as the note window's.
constexpr wchar_t kRevision[] = L"Revision", kFlags[] = L"PlaceFlags", kShow[] = L"ShowState", kDensity[] = L"Density",
                  kMinMax[] = L"MinMaxAt", kNormal[] = L"NormalAt", kShown[] = L"WasShown";

std::wstring Suffix() {
  return L"(" + std::to_wstring(GetSystemMetrics(SM_CXSCREEN)) + L"x" + std::to_wstring(GetSystemMetrics(SM_CYSCREEN)) +
         L")";
}

// One query into a buffer that any stored text of ours fits; missing or not a string reads empty.
std::wstring Query(HKEY sub, const std::wstring& name) {
  wchar_t buf[64];
  DWORD type = 0, size = sizeof(buf) - sizeof(wchar_t);
  if (g_extras && sub) RegQueryValueExW(sub, name.c_str(), nullptr, &type, nullptr, &size);
  if (!sub ||
      RegQueryValueExW(sub, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(buf), &size) != ERROR_SUCCESS ||
      (type != REG_SZ && type != REG_EXPAND_SZ))
    return {};
  buf[size / sizeof(wchar_t)] = L'\0';
  return buf;
}

int Integer(const std::wstring& text, int fallback) {
  wchar_t* end = nullptr;
  long v = std::wcstol(text.c_str(), &end, 10);
  return text.empty() || *end ? fallback : static_cast<int>(v);
}

// Up to four integers split at commas and spaces; a missing or bad one keeps its fallback.
bool Position(HKEY sub, const wchar_t* name, const std::wstring& suffix, int v[4]) {
  std::wstring text = Query(sub, name + suffix);
  if (text.empty()) text = Query(sub, name);
  if (text.empty()) return false;
  size_t at = 0;
  for (int i = 0; i < 4; ++i) {
    at = text.find_first_not_of(L", ", at);
    if (at == std::wstring::npos) break;
    size_t end = text.find_first_of(L", ", at);
    v[i] = Integer(text.substr(at, end - at), v[i]);
    at = end;
  }
  return true;
}

constexpr DWORD kFormStyle = WS_CAPTION | WS_THICKFRAME | WS_CLIPCHILDREN;
constexpr DWORD kFormExStyle = WS_EX_TOOLWINDOW | WS_EX_TOPMOST;

// r moved, and cut to the work area where it is larger, so that all its width and its caption
// lie inside.
RECT CaptionInside(const RECT& r, const RECT& work, LONG caption) {
  if (work.right <= work.left || work.bottom <= work.top) return r;
  LONG width = std::min(r.right - r.left, work.right - work.left);
  LONG height = std::min(r.bottom - r.top, work.bottom - work.top);
  LONG left = std::clamp(r.left, work.left, work.right - width);
  LONG top = std::clamp(r.top, work.top, work.bottom - std::clamp(caption, 0L, height));
  return {left, top, left + width, top + height};
}

void RestorePlacement() {
  HKEY key = nullptr, sub = nullptr;
  RegCreateKeyExW(HKEY_CURRENT_USER, g_keyName.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
  if (key) RegOpenKeyExW(key, kFormClass, 0, KEY_READ, &sub);
  WINDOWPLACEMENT wp{};
  wp.length = sizeof(wp);
  GetWindowPlacement(g_form, &wp);
  wp.showCmd = SW_HIDE;  // applied to a hidden window, it must not show it
  WINDOWPLACEMENT stored = wp;
  bool found = false;
  if (Integer(Query(sub, kRevision), 0) >= 0) {
    std::wstring suffix = Suffix();
    stored.flags = static_cast<UINT>(Integer(Query(sub, kFlags), static_cast<int>(wp.flags)));
    int mm[4] = {0, 0, 0, 0};
    if (Position(sub, kMinMax, suffix, mm)) {
      stored.ptMinPosition = {mm[0], mm[1]};
      stored.ptMaxPosition = {mm[2], mm[3]};
      found = true;
    }
    RECT& r = stored.rcNormalPosition;
    int nr[4] = {r.left, r.top, r.right, r.bottom};
    if (Position(sub, kNormal, suffix, nr)) {
      r = {nr[0], nr[1], nr[2], nr[3]};
      found = true;
    }
    if (Integer(Query(sub, kDensity), g_ppi) != g_ppi) found = false;
  }
  if (sub) RegCloseKey(sub);
  if (key) RegCloseKey(key);
  g_restored = true;
  Done(kShowRegistry);
  if (found && stored.rcNormalPosition.right > stored.rcNormalPosition.left) {
    // The caption stays where the user can take it: inside the nearest monitor's work area.
    MONITORINFO mi{};
    mi.cbSize = sizeof(mi);
    if (GetMonitorInfoW(MonitorFromRect(&stored.rcNormalPosition, MONITOR_DEFAULTTONEAREST), &mi)) {
      RECT frame{};
      AdjustWindowRectEx(&frame, kFormStyle, FALSE, kFormExStyle);
      stored.rcNormalPosition = CaptionInside(stored.rcNormalPosition, mi.rcWork, -frame.top);
    }
    wp = stored;
  }
  // A maximised window keeps its frame off screen; the next save stores that position.
  wp.ptMaxPosition = {-GetSystemMetrics(SM_CXFRAME), -GetSystemMetrics(SM_CYFRAME)};
  SetWindowPlacement(g_form, &wp);
  Done(kShowPlacement);
  Extra(kExtraPlacement, [&] {
    GetWindowPlacement(g_form, &wp);
    wp.showCmd = SW_HIDE;
    SetWindowPlacement(g_form, &wp);
  });
}

void StorePlacement() {
  if (!g_restored) return;
  HKEY key = nullptr, sub = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, g_keyName.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr))
    return;
  if (RegCreateKeyExW(key, kFormClass, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &sub, nullptr) == ERROR_SUCCESS) {
    WINDOWPLACEMENT wp{};
    wp.length = sizeof(wp);
    GetWindowPlacement(g_form, &wp);
    if (IsIconic(g_owner)) wp.showCmd = SW_SHOWMINIMIZED;
    auto four = [](int a, int b, int c, int d) {
      wchar_t t[64];
      std::swprintf(t, 64, L"%d,%d,%d,%d", a, b, c, d);
      return std::wstring(t);
    };
    std::wstring minMax = four(wp.ptMinPosition.x, wp.ptMinPosition.y, wp.ptMaxPosition.x, wp.ptMaxPosition.y);
    const RECT& r = wp.rcNormalPosition;
    std::wstring normal = four(r.left, r.top, r.right, r.bottom), suffix = Suffix();
    const std::pair<std::wstring, std::wstring> values[] = {{kRevision, L"0"},
                                                            {kFlags, std::to_wstring(wp.flags)},
                                                            {kShow, std::to_wstring(wp.showCmd)},
                                                            {kDensity, std::to_wstring(g_ppi)},
                                                            {kMinMax + suffix, minMax},
                                                            {kMinMax, minMax},
                                                            {kNormal + suffix, normal},
                                                            {kNormal, normal},
                                                            {kShown, L"0"}};
    for (const auto& [name, text] : values) {
      RegSetValueExW(sub, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                     static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
    }
    RegCloseKey(sub);
  }
  RegCloseKey(key);
}

// ---------------------------------------------------------------- the toggle

void Show() {
  StartClock();
  g_inShow = true;
  CatchUp();
  Done(kShowCheck);
  // Pinslate asks again when the show's activation arrives.
  Extra(kExtraSecondCheck, [] { Look(g_note, nullptr); });
  RestorePlacement();
  Extra(kExtraOwnerFirst, [] { ShowWindow(g_owner, SW_HIDE); });
  ShowWindow(g_form, g_showCmd);
  Extra(kExtraTopmost, [] { SetWindowPos(g_form, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); });
  Done(kShowWindow);
  if (IsIconic(g_owner)) {
    ShowWindow(g_owner, SW_RESTORE);
    Extra(kExtraFocus, [] { SetFocus(g_focus); });
  }
  SetForegroundWindow(g_form);
  ShowWindow(g_owner, SW_HIDE);
  Done(kShowOwner);
  g_inShow = false;
  // Tooltips wait half a second of hovering anyway: made once the window is up.
  if (!g_shownOnce) PostMessageW(g_form, kMakeTips, 0, 0);
  g_shownOnce = true;
}

void Hide() {
  StartClock();
  if (!SaveNote()) return;  // the window stays with the note in it
  HWND focus = GetFocus();
  if (focus && IsChild(g_form, focus)) g_focus = focus;
  Extra(kExtraOwnerBeforeHide, [] { ShowWindow(g_owner, SW_HIDE); });
  ShowWindow(g_form, SW_HIDE);
  Done(kHideWindow);
  if (!IsIconic(g_owner)) ShowWindow(g_owner, SW_MINIMIZE);
  ShowWindow(g_owner, SW_HIDE);
  Done(kHideOwner);
}

// ---------------------------------------------------------------- windows

HMODULE LoadSystemDll(const wchar_t* name) {
  wchar_t dir[MAX_PATH];
  UINT n = GetSystemDirectoryW(dir, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return nullptr;
  return LoadLibraryExW((std::wstring(dir, n) + L"\\" + name).c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

void MakeTips() {
  if (g_tips) return;
  HMODULE comctl = LoadSystemDll(L"comctl32.dll");
  using InitFn = BOOL(WINAPI*)(const INITCOMMONCONTROLSEX*);
  auto init = comctl ? reinterpret_cast<InitFn>(reinterpret_cast<void*>(GetProcAddress(comctl, "InitCommonControlsEx")))
                     : nullptr;
  INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_BAR_CLASSES};
  if (!init || !init(&icc)) return;
  g_tips =
      CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP, CW_USEDEFAULT,
                      CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, g_form, nullptr, GetModuleHandleW(nullptr), nullptr);
  SendMessageW(g_tips, TTM_SETDELAYTIME, TTDT_INITIAL, 500);
  SendMessageW(g_tips, TTM_SETDELAYTIME, TTDT_AUTOPOP, 2500);
  SendMessageW(g_tips, TTM_SETTIPBKCOLOR, GetSysColor(COLOR_INFOBK), 0);
  for (int i = 0; i < 5; ++i) {
    if (!kButtons[i].tip) continue;
    TOOLINFOW ti{};
    ti.cbSize = TTTOOLINFOW_V2_SIZE;
    ti.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    ti.hwnd = g_form;
    ti.uId = reinterpret_cast<UINT_PTR>(g_buttons[i]);
    ti.lpszText = const_cast<wchar_t*>(kButtons[i].tip);
    SendMessageW(g_tips, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
  }
}

LRESULT Colour(HDC dc, HWND control) {
  int colour = control == g_memo ? COLOR_INFOBK : control == g_memo2 ? COLOR_WINDOW : COLOR_BTNFACE;
  SetBkColor(dc, GetSysColor(colour));
  SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
  return reinterpret_cast<LRESULT>(GetSysColorBrush(colour));
}

// The bar along the bottom, both views above it, two buttons kept to the bar's right edge.
void Layout() {
  RECT c;
  GetClientRect(g_form, &c);
  int bar = Scaled(kPanel.height), width = c.right, above = c.bottom - bar;
  MoveWindow(g_panel, 0, above, width, bar, TRUE);
  MoveWindow(g_memo, 0, 0, width, above, TRUE);
  MoveWindow(g_memo2, 0, 0, width, above, TRUE);
  for (int i = 0; i < 5; ++i) {
    if (!kButtons[i].right) continue;
    const Place& p = kButtons[i].place;
    int gap = Scaled(kPanel.width) - Scaled(p.left) - Scaled(p.width);
    MoveWindow(g_buttons[i], width - gap - Scaled(p.width), Scaled(p.top), Scaled(p.width), Scaled(p.height), TRUE);
  }
}

LRESULT CALLBACK FormProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_SIZE:
      if (g_panel) Layout();
      return 0;
    case WM_SETFOCUS:
      SetFocus(g_focus);
      return 0;
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC:
      return Colour(reinterpret_cast<HDC>(wp), reinterpret_cast<HWND>(lp));
    case kMakeTips:
      MakeTips();
      return 0;
    case WM_COMMAND:
      if (LOWORD(wp) == kMemoId && HIWORD(wp) == EN_CHANGE && !g_loading) {
        g_unsaved = true;
        SetTimer(g_form, kPauseTimer, PauseMs(), nullptr);
        NotifyIcon(NIM_MODIFY, g_faces[GetWindowTextLengthW(g_memo) > 0]);
      }
      return 0;
    case WM_TIMER:
      if (wp == kPauseTimer) SaveInBackground();
      return 0;
    case WM_ACTIVATE: {
      LRESULT result = DefWindowProcW(w, msg, wp, lp);
      if (LOWORD(wp) == WA_INACTIVE) {
        SaveInBackground();
      } else if (!g_inShow) {
        CatchUp();
      }
      return result;
    }
    case WM_POWERBROADCAST:
      if (wp == PBT_APMSUSPEND) SaveInBackground();
      return TRUE;
    default:
      return DefWindowProcW(w, msg, wp, lp);
  }
}

// The button bar: a sunken inner edge; the label's colour comes from the note window.
LRESULT CALLBACK PanelProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(w, &ps);
      RECT r;
      GetClientRect(w, &r);
      DrawEdge(dc, &r, BDR_SUNKENINNER, BF_RECT);
      EndPaint(w, &ps);
      return 0;
    }
    case WM_CTLCOLORSTATIC:
    case WM_COMMAND:
      return SendMessageW(g_form, msg, wp, lp);
    default:
      return DefWindowProcW(w, msg, wp, lp);
  }
}

void NotifyIcon(DWORD what, HICON face) {
  NOTIFYICONDATAW nid{};
  nid.cbSize = sizeof(nid);
  nid.hWnd = g_tray;
  nid.uID = kIconId;
  nid.uFlags = NIF_ICON | NIF_MESSAGE | NIF_TIP;
  nid.uCallbackMessage = kTrayMessage;
  nid.hIcon = face;
  lstrcpynW(nid.szTip, L"Job floor", 64);
  Shell_NotifyIconW(what, &nid);
}

LRESULT CALLBACK TrayProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == kTrayMessage && wp == kIconId) {
    if (lp == WM_LBUTTONDOWN) g_pressed = true;
    if (lp == WM_LBUTTONUP && g_pressed) {
      g_pressed = false;
      IsWindowVisible(g_form) ? Hide() : Show();
    }
    return 0;
  }
  if (msg == kFloorStepMessage) return wp < kFloorSteps ? static_cast<LRESULT>(g_stepMs[wp] * 1000.0 + 0.5) : -1;
  if (msg == g_taskbarCreated && msg) {
    NotifyIcon(NIM_ADD, g_faces[GetWindowTextLengthW(g_memo) > 0]);
    return 0;
  }
  if (msg == WM_CLOSE) {
    StorePlacement();
    SaveNote();
    NotifyIcon(NIM_DELETE, nullptr);
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcW(w, msg, wp, lp);
}

HWND Make(DWORD ex, const wchar_t* cls, const wchar_t* text, DWORD style, int x, int y, int w, int h, HWND parent,
          int id = 0) {
  return CreateWindowExW(ex, cls, text, style, x, y, w, h, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                         GetModuleHandleW(nullptr), nullptr);
}

void Register(const wchar_t* cls, WNDPROC proc, HICON icon) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = proc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = cls;
  wc.hIcon = icon;
  wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  RegisterClassW(&wc);
}

HWND MakeMemo(bool readOnly, bool visible, int id) {
  const Place p{0, 0, 483, 293};
  return CreateWindowExW(0, L"EDIT", L"",
                         WS_CHILD | (visible ? WS_VISIBLE : 0) | WS_CLIPSIBLINGS | WS_HSCROLL | WS_VSCROLL |
                             ES_MULTILINE | ES_AUTOHSCROLL | ES_AUTOVSCROLL | ES_WANTRETURN | WS_TABSTOP |
                             (readOnly ? ES_READONLY : 0),
                         Scaled(p.left), Scaled(p.top), Scaled(p.width), Scaled(p.height), g_form,
                         reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), nullptr);
}

HFONT Font(int height) {
  return CreateFontW(height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                     CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, L"MS Sans Serif");
}

// "Floor 1.0" from the version resource, through version.dll from the system folder.
std::wstring VersionText(const std::wstring& exe) {
  HMODULE dll = LoadSystemDll(L"version.dll");
  if (!dll) return L"Floor ?";
  auto size = reinterpret_cast<DWORD(WINAPI*)(LPCWSTR, LPDWORD)>(
      reinterpret_cast<void*>(GetProcAddress(dll, "GetFileVersionInfoSizeW")));
  auto info = reinterpret_cast<BOOL(WINAPI*)(LPCWSTR, DWORD, DWORD, LPVOID)>(
      reinterpret_cast<void*>(GetProcAddress(dll, "GetFileVersionInfoW")));
  auto query = reinterpret_cast<BOOL(WINAPI*)(LPCVOID, LPCWSTR, LPVOID*, PUINT)>(
      reinterpret_cast<void*>(GetProcAddress(dll, "VerQueryValueW")));
  DWORD handle = 0, n = size && info && query ? size(exe.c_str(), &handle) : 0;
  std::string block(n, '\0');
  void* fixed = nullptr;
  UINT length = 0;
  if (!n || !info(exe.c_str(), 0, n, block.data()) || !query(block.data(), L"\\", &fixed, &length) ||
      length < sizeof(VS_FIXEDFILEINFO))
    return L"Floor ?";
  DWORD ms = static_cast<const VS_FIXEDFILEINFO*>(fixed)->dwFileVersionMS;
  return L"Floor " + std::to_wstring(HIWORD(ms)) + L"." + std::to_wstring(LOWORD(ms));
}

// The note window with its nine controls, scaled once to the screen's density and font.
void MakeNoteWindow(const std::wstring& version) {
  HINSTANCE inst = GetModuleHandleW(nullptr);
  HICON mainIcon = LoadIconW(inst, L"MAINICON");
  Register(L"FloorOwner", DefWindowProcW, mainIcon);
  g_owner = Make(0, L"FloorOwner", L"Job floor", WS_POPUP | WS_CAPTION | WS_CLIPSIBLINGS | WS_SYSMENU | WS_MINIMIZEBOX,
                 GetSystemMetrics(SM_CXSCREEN) / 2, GetSystemMetrics(SM_CYSCREEN) / 2, 0, 0, nullptr);
  Register(kFormClass, FormProc, mainIcon);
  Register(L"FloorPanel", PanelProc, nullptr);
  g_form = Make(kFormExStyle, kFormClass, L"Job floor", kFormStyle, 257, 239, 491, 339, g_owner);

  HDC dc = GetDC(nullptr);
  g_ppi = GetDeviceCaps(dc, LOGPIXELSY);
  g_formFont = Font(g_ppi == 96 ? -11 : MulDiv(-11, g_ppi, 96));
  HGDIOBJ old = SelectObject(dc, g_formFont);
  SIZE zero{}, label{};
  GetTextExtentPoint32W(dc, L"0", 1, &zero);
  GetTextExtentPoint32W(dc, version.c_str(), static_cast<int>(version.size()), &label);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  if (zero.cy > 0 && zero.cy != 13) g_scale = zero.cy / 13.0;

  // Created in stacking order: the note editor, the bar with its label and buttons, the
  // information view on top.
  g_memo = MakeMemo(false, true, kMemoId);
  g_panel = Make(0, L"FloorPanel", L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, Scaled(kPanel.left),
                 Scaled(kPanel.top), Scaled(kPanel.width), Scaled(kPanel.height), g_form);
  g_label = Make(0, L"STATIC", version.c_str(), WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX, Scaled(kLabel.left),
                 Scaled(kLabel.top), label.cx, Scaled(kLabel.height), g_panel);
  for (int i = 0; i < 5; ++i) {
    const Place& p = kButtons[i].place;
    g_buttons[i] = Make(0, L"BUTTON", kButtons[i].caption, WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, Scaled(p.left),
                        Scaled(p.top), Scaled(p.width), Scaled(p.height), g_panel, 201 + i);
  }
  g_memo2 = MakeMemo(true, false, kMemoId + 1);
  // Pinslate raises every control in the order made; only the information view needs it.
  Extra(kExtraStacking, [] {
    for (HWND h : {g_memo, g_panel, g_label, g_buttons[0], g_buttons[1], g_buttons[2], g_buttons[3], g_buttons[4]})
      SetWindowPos(h, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  });
  SetWindowPos(g_memo2, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  Extra(kExtraLabelAgain, [&] {
    SetWindowTextW(g_label, version.c_str());
    auto font = reinterpret_cast<HFONT>(SendMessageW(g_label, WM_GETFONT, 0, 0));
    HDC again = GetDC(nullptr);
    HGDIOBJ before = SelectObject(again, font ? font : g_formFont);
    SIZE size{};
    GetTextExtentPoint32W(again, version.c_str(), static_cast<int>(version.size()), &size);
    SelectObject(again, before);
    ReleaseDC(nullptr, again);
    SetWindowPos(g_label, nullptr, 0, 0, size.cx, Scaled(kLabel.height), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  });
  Extra(kExtraScreenDC, [] {
    for (int i = 0; i < 3; ++i) {
      HDC screen = GetDC(nullptr);
      GetDeviceCaps(screen, LOGPIXELSY);
      ReleaseDC(nullptr, screen);
    }
  });

  HFONT memoFont = Font(static_cast<int>(-13 * g_scale - 0.5));
  for (HWND h : {g_memo2, g_panel, g_label, g_buttons[0], g_buttons[1], g_buttons[2], g_buttons[3], g_buttons[4]})
    SendMessageW(h, WM_SETFONT, reinterpret_cast<WPARAM>(g_formFont), FALSE);
  SendMessageW(g_memo, WM_SETFONT, reinterpret_cast<WPARAM>(memoFont), FALSE);
  SendMessageW(g_memo, EM_SETLIMITTEXT, 0, 0);
  SendMessageW(g_memo2, EM_SETLIMITTEXT, 0, 0);
  // The information view's licence notice: 18 lines of about its length.
  std::wstring info;
  for (int line = 0; line < 18; ++line) info += std::wstring(line % 5 == 1 ? 0 : 56, L'i') + L"\r\n";
  SetWindowTextW(g_memo2, info.c_str());
  g_focus = g_memo;
  Layout();
}

void MakeTray() {
  g_taskbarCreated = RegisterWindowMessageW(L"TaskbarCreated");
  Register(L"FloorTray", TrayProc, nullptr);
  g_tray = Make(0, L"FloorTray", L"", WS_POPUP, 0, 0, 0, 0, nullptr);
  HINSTANCE inst = GetModuleHandleW(nullptr);
  int cx = GetSystemMetrics(SM_CXSMICON), cy = GetSystemMetrics(SM_CYSMICON);
  g_faces[0] = static_cast<HICON>(LoadImageW(inst, L"FACE_EMPTY", IMAGE_ICON, cx, cy, LR_DEFAULTCOLOR));
  g_faces[1] = static_cast<HICON>(LoadImageW(inst, L"FACE_WRITTEN", IMAGE_ICON, cx, cy, LR_DEFAULTCOLOR));
  NotifyIcon(NIM_ADD, g_faces[0]);
}

// Temporary files of ours that a save cut short left behind.
void RemoveLeftovers(const std::wstring& folder) {
  WIN32_FIND_DATAW found{};
  HANDLE find = FindFirstFileExW((folder + L"*" + kTemporaryMarker + L"*.tmp").c_str(), FindExInfoBasic, &found,
                                 FindExSearchNameMatch, nullptr, 0);
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    if (!(found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_READONLY)))
      DeleteFileW((folder + found.cFileName).c_str());
  } while (FindNextFileW(find, &found));
  FindClose(find);
}

void LoadNote() {
  Extra(kExtraNoteLookups, [] {
    WIN32_FILE_ATTRIBUTE_DATA data;
    GetFileAttributesExW(g_note.c_str(), GetFileExInfoStandard, &data);
    std::wstring path;
    Look(g_note, &path);
  });
  std::string bytes;
  std::wstring target = g_note;
  bool loaded = ReadWhole(g_note, bytes, &g_known, &target);
  RemoveLeftovers(FolderOf(g_note));
  if (FolderOf(target) != FolderOf(g_note)) RemoveLeftovers(FolderOf(target));
  if (!loaded) {
    Done(kStartNoteRead);
    Done(kStartNoteSet);
    return;
  }
  std::wstring text;
  AsNote(bytes, text);
  Done(kStartNoteRead);
  TakeText(text);
  Done(kStartNoteSet);
}

// One writer per note: a mutex named after the folder's final path and the user, which only the
// user may open and which must be the user's own, and beside it the place where the window is
// published for a second start.
bool OwnedBy(HANDLE object, PSID user) {
  PSID owner = nullptr;
  PSECURITY_DESCRIPTOR sd = nullptr;
  if (GetSecurityInfo(object, SE_KERNEL_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr, nullptr, &sd) !=
      ERROR_SUCCESS)
    return false;
  bool ours = owner && EqualSid(owner, user);
  LocalFree(sd);
  return ours;
}

HANDLE g_mutex, g_mapping;
void* g_published;

bool Claim(const std::wstring& folder) {
  HANDLE dir = CreateFileW(folder.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (dir == INVALID_HANDLE_VALUE) return false;
  std::wstring final = FinalPath(dir, folder);
  CloseHandle(dir);
  HANDLE token = nullptr;
  alignas(TOKEN_USER) BYTE user[256];
  DWORD size = sizeof(user);
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
  BOOL ok = GetTokenInformation(token, TokenUser, user, sizeof(user), &size);
  CloseHandle(token);
  PSID me = reinterpret_cast<TOKEN_USER*>(user)->User.Sid;
  wchar_t* sidText = nullptr;
  if (!ok || !ConvertSidToStringSidW(me, &sidText)) return false;
  const std::wstring sid = sidText;
  LocalFree(sidText);

  CharUpperBuffW(final.data(), static_cast<DWORD>(final.size()));
  unsigned long long hash = 14695981039346656037ull;
  for (wchar_t c : final) hash = (hash ^ static_cast<unsigned short>(c)) * 1099511628211ull;
  wchar_t digits[17];
  std::swprintf(digits, 17, L"%016llx", hash);
  const std::wstring name = L"Local\\JobFloor-" + sid + L"-" + digits;

  SECURITY_ATTRIBUTES sa{sizeof(sa), nullptr, FALSE};
  const std::wstring sddl = L"O:" + sid + L"D:P(A;;GA;;;" + sid + L")";
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &sa.lpSecurityDescriptor,
                                                            nullptr))
    return false;
  g_mutex = CreateMutexW(&sa, FALSE, (name + L"-note").c_str());
  bool first = g_mutex && GetLastError() != ERROR_ALREADY_EXISTS && OwnedBy(g_mutex, me);
  if (first) {
    g_mapping = CreateFileMappingW(INVALID_HANDLE_VALUE, &sa, PAGE_READWRITE, 0, 4, (name + L"-window").c_str());
    first = g_mapping && OwnedBy(g_mapping, me) && (g_published = MapViewOfFile(g_mapping, FILE_MAP_WRITE, 0, 0, 4));
  }
  LocalFree(sa.lpSecurityDescriptor);
  return first;
}

// DLLs from the system folder only, also those that system DLLs load by name later.
void RestrictDllSearch() {
  using SetDirectoriesFn = BOOL(WINAPI*)(DWORD);
  auto set = reinterpret_cast<SetDirectoriesFn>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "SetDefaultDllDirectories")));
  constexpr DWORD kSystem32Only = 0x00000800;  // LOAD_LIBRARY_SEARCH_SYSTEM32
  if (!set || !set(kSystem32Only)) SetDllDirectoryW(L"");
}

LONG WINAPI SaveOnCrash(EXCEPTION_POINTERS*) {
  SaveNote();
  return EXCEPTION_CONTINUE_SEARCH;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  StartClock();
  int argc = 0;
  LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  wchar_t exe[MAX_PATH];
  DWORD n = GetModuleFileNameW(nullptr, exe, MAX_PATH);
  std::wstring exePath(exe, n);
  size_t slash = exePath.find_last_of(L"\\/") + 1, dot = exePath.find_last_of(L'.');
  g_note = argc > 1 ? argv[1] : exePath.substr(0, slash) + L"note.txt";
  const size_t cut = g_note.find_last_of(L"\\/");
  g_folder = cut == std::wstring::npos ? L"." : g_note.substr(0, cut);
  g_extras = argc > 2 && std::wcscmp(argv[2], L"extras") == 0;
  g_keyName = L"Software\\" +
              exePath.substr(slash, dot == std::wstring::npos || dot < slash ? std::wstring::npos : dot - slash);
  RestrictDllSearch();
  if (!Claim(FolderOf(g_note))) return 0;
  Done(kStartGuard);

  std::wstring version = VersionText(exePath);
  Done(kStartVersion);
  MakeNoteWindow(version);
  *static_cast<volatile DWORD*>(g_published) = static_cast<DWORD>(reinterpret_cast<UINT_PTR>(g_form));
  SetUnhandledExceptionFilter(SaveOnCrash);
  STARTUPINFOW si{};
  si.cb = sizeof(si);
  GetStartupInfoW(&si);
  if ((si.dwFlags & STARTF_USESHOWWINDOW) &&
      (si.wShowWindow == SW_SHOWMAXIMIZED || si.wShowWindow == SW_SHOWMINNOACTIVE))
    g_showCmd = si.wShowWindow;
  Done(kStartWindows);
  MakeTray();
  Done(kStartTray);
  LoadNote();

  MSG m;
  while (GetMessageW(&m, nullptr, 0, 0) > 0) {
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
  CloseHandle(g_mutex);
  return 0;
}
