/*
 * Gives the benchmark its clock, file helpers, child processes and window messages. A Process owns
 * one started program: launching it, waiting for its tray window and closing it all go through the
 * same handles, and letting go of them ends a program still running. Window calls go to another
 * process, so the message helpers carry a timeout and a hung program cannot hold up the driver
 * through them. The timed loops in the driver poll Painted and StampOf, so both only look and
 * change nothing.
 */
#include "drive.h"

#include <utility>

namespace pinslate::bench {

namespace {
// The counter's frequency is fixed while the system runs, so it is asked for once. At 10,000,000
// ticks a second this gives 10,000 per ms.
double TicksPerMs() {
  static const double perMs = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return static_cast<double>(f.QuadPart) / 1000.0;
  }();
  return perMs;
}

struct FoundWindow {
  DWORD pid;
  const wchar_t* cls;
  HWND found;
};
}  // namespace

double NowMs() {
  LARGE_INTEGER c;
  QueryPerformanceCounter(&c);
  return static_cast<double>(c.QuadPart) / TicksPerMs();
}

// Takes a moment on NowMs's clock, not a duration, and keeps a core busy until then.
void SpinUntil(double ms) {
  while (NowMs() < ms) YieldProcessor();
}

std::wstring Widen(std::string_view text) {
  // The conversion call fails on a length of 0, so empty text is answered here.
  if (text.empty()) return {};
  int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
  return out;
}

std::string Narrow(std::wstring_view text) {
  if (text.empty()) return {};
  int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
  return out;
}

// ---------------------------------------------------------------- files

bool WriteBytes(const std::wstring& path, std::string_view bytes) {
  HANDLE f = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  BOOL ok = bytes.empty() || WriteFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(f);
  // For empty bytes nothing is written and written stays 0, which matches the size.
  return ok && written == bytes.size();
}

std::optional<std::string> ReadBytes(const std::wstring& path) {
  // Sharing everything, deletion included, lets a program save or replace the file while it is
  // read here.
  HANDLE f = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) return std::nullopt;
  LARGE_INTEGER size{};
  GetFileSizeEx(f, &size);
  std::string bytes(static_cast<size_t>(size.QuadPart), '\0');
  DWORD got = 0;
  BOOL ok = bytes.empty() || ReadFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr);
  CloseHandle(f);
  if (!ok || got != bytes.size()) return std::nullopt;
  return bytes;
}

bool CopyTo(const std::wstring& from, const std::wstring& to) { return CopyFileW(from.c_str(), to.c_str(), FALSE); }

void RemoveFile(const std::wstring& path) { DeleteFileW(path.c_str()); }

int CountMatching(const std::wstring& pattern) {
  WIN32_FIND_DATAW d;
  HANDLE h = FindFirstFileW(pattern.c_str(), &d);
  if (h == INVALID_HANDLE_VALUE) return 0;
  int n = 0;
  do {
    ++n;
  } while (FindNextFileW(h, &d));
  FindClose(h);
  return n;
}

// A file that cannot be queried gives the default stamp. A save that leaves the length unchanged
// shows only in the last-write time.
FileStamp StampOf(const std::wstring& path) {
  WIN32_FILE_ATTRIBUTE_DATA a;
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &a)) return {};
  return {true, (ULONGLONG(a.nFileSizeHigh) << 32) | a.nFileSizeLow,
          (ULONGLONG(a.ftLastWriteTime.dwHighDateTime) << 32) | a.ftLastWriteTime.dwLowDateTime};
}

std::string NoteText(size_t size, unsigned seed) {
  std::string text;
  // The loop overshoots size by less than one line, at most 78 characters even with ten-digit
  // numbers, so the text never reallocates.
  text.reserve(size + 80);
  for (unsigned line = 0; text.size() < size; ++line) {
    text += "note " + std::to_string(seed) + " line " + std::to_string(line) +
            ": the quick brown fox jumps over the lazy dog\r\n";
  }
  // With seed 1 the first line has 60 characters: size 60 keeps its CR LF, while 59 ends on the
  // CR, which then becomes a full stop.
  text.resize(size);
  // A cut CR LF pair would not survive the load unchanged.
  if (!text.empty() && text.back() == '\r') text.back() = '.';
  return text;
}

// ---------------------------------------------------------------- processes

Process::Process(Process&& other) noexcept : pi_(std::exchange(other.pi_, PROCESS_INFORMATION{})) {}

Process& Process::operator=(Process&& other) noexcept {
  // Without this test a self-assignment would end its own process.
  if (this != &other) {
    Release();
    pi_ = std::exchange(other.pi_, PROCESS_INFORMATION{});
  }
  return *this;
}

Process::~Process() { Release(); }

void Process::Release() {
  if (!pi_.hProcess) return;
  if (Running()) Kill();
  CloseHandle(pi_.hThread);
  CloseHandle(pi_.hProcess);
  pi_ = {};
}

bool Process::Launch(const std::wstring& commandLine) {
  Release();
  STARTUPINFOW si{};
  si.cb = sizeof(si);
  // CreateProcessW may write into the command line, so it gets a copy.
  std::wstring line = commandLine;
  return CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi_);
}

// Several programs use the same window class, so the process id decides. Hidden windows are found
// too.
HWND Process::Find(const wchar_t* cls) const {
  for (HWND w = FindWindowExW(nullptr, nullptr, cls, nullptr); w; w = FindWindowExW(nullptr, w, cls, nullptr)) {
    DWORD pid = 0;
    GetWindowThreadProcessId(w, &pid);
    if (pid == pi_.dwProcessId) return w;
  }
  return nullptr;
}

HWND Process::WaitIdleWith(const wchar_t* trayClass, DWORD timeoutMs) {
  double end = NowMs() + timeoutMs;
  // The result is not needed: the loop below decides by the window. Time spent here counts towards
  // the same deadline.
  WaitForInputIdle(pi_.hProcess, timeoutMs);
  for (;;) {
    if (HWND w = Find(trayClass)) return w;
    if (NowMs() > end || !Running()) return nullptr;
    SwitchToThread();
  }
}

bool Process::CloseVia(HWND w, DWORD timeoutMs) {
  PostMessageW(w, WM_CLOSE, 0, 0);
  if (WaitForSingleObject(pi_.hProcess, timeoutMs) == WAIT_OBJECT_0) return true;
  Kill();
  return false;
}

void Process::Kill() {
  TerminateProcess(pi_.hProcess, 1);
  // TerminateProcess returns before the process is gone.
  WaitForSingleObject(pi_.hProcess, 20000);
}

bool Process::Running() const { return pi_.hProcess && WaitForSingleObject(pi_.hProcess, 0) == WAIT_TIMEOUT; }

// ---------------------------------------------------------------- windows

LRESULT SendTimeout(HWND w, UINT msg, WPARAM wp, LPARAM lp, DWORD timeoutMs) {
  DWORD_PTR result = 0;
  // The ANSI call makes text parameters char strings, as EditText's buffer is. A handler's own
  // result of -1 looks like a timeout.
  if (!SendMessageTimeoutA(w, msg, wp, lp, SMTO_NORMAL, timeoutMs, &result)) return -1;
  return static_cast<LRESULT>(result);
}

bool SendTray(HWND tray, UINT mouseMsg, DWORD timeoutMs) {
  DWORD_PTR result = 0;
  // Tells whether the message was handled in time, not what the handler returned.
  return SendMessageTimeoutW(tray, kTrayMessage, kTrayIconId, mouseMsg, SMTO_NORMAL, timeoutMs, &result) != 0;
}

bool TrayClick(HWND tray, DWORD timeoutMs) {
  return SendTray(tray, WM_LBUTTONDOWN, timeoutMs) && SendTray(tray, WM_LBUTTONUP, timeoutMs);
}

bool RoundTrip(HWND w, DWORD timeoutMs) {
  DWORD_PTR result = 0;
  return SendMessageTimeoutW(w, WM_NULL, 0, 0, SMTO_NORMAL, timeoutMs, &result) != 0;
}

namespace {
BOOL CALLBACK ChildPainted(HWND w, LPARAM all) {
  // A hidden child gets no paint, so waiting for its update region could last forever.
  if (IsWindowVisible(w) && GetUpdateRect(w, nullptr, FALSE)) {
    *reinterpret_cast<bool*>(all) = false;
    return FALSE;
  }
  return TRUE;
}

BOOL CALLBACK MatchId(HWND w, LPARAM found) {
  auto* f = reinterpret_cast<std::pair<int, HWND>*>(found);
  if (GetDlgCtrlID(w) == f->first) {
    f->second = w;
    return FALSE;
  }
  return TRUE;
}
}  // namespace

bool Painted(HWND w) {
  if (GetUpdateRect(w, nullptr, FALSE)) return false;
  bool all = true;
  EnumChildWindows(w, ChildPainted, reinterpret_cast<LPARAM>(&all));
  return all;
}

HWND ChildById(HWND parent, int id) {
  std::pair<int, HWND> found{id, nullptr};
  EnumChildWindows(parent, MatchId, reinterpret_cast<LPARAM>(&found));
  return found.second;
}

std::optional<std::string> EditText(HWND edit) {
  LRESULT n = SendTimeout(edit, WM_GETTEXTLENGTH, 0, 0);
  if (n < 0) return std::nullopt;
  // One more for the terminating null, which WM_GETTEXT writes but leaves out of its count.
  std::string text(static_cast<size_t>(n) + 1, '\0');
  LRESULT got = SendTimeout(edit, WM_GETTEXT, static_cast<WPARAM>(n + 1), reinterpret_cast<LPARAM>(text.data()));
  if (got < 0) return std::nullopt;
  text.resize(static_cast<size_t>(got));
  return text;
}

}  // namespace pinslate::bench
