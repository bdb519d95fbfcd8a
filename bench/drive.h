// Small tools shared by the benchmark driver and the fault drivers: start a program, find its
// windows, send it the tray callback as the shell does, read files back, and a fine clock.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pinslate::bench {

// The tray callback every tray program here uses: message, icon id; lParam is the mouse message.
inline constexpr UINT kTrayMessage = WM_APP + 1;
inline constexpr WPARAM kTrayIconId = 1;
inline constexpr int kMemo1Id = 101;

// Milliseconds since an arbitrary start, with the performance counter's resolution.
double NowMs();
void SpinUntil(double ms);  // busy wait up to NowMs() == ms, for sub-millisecond delays

std::wstring Widen(std::string_view text);
std::string Narrow(std::wstring_view text);

// ---- files ----
bool WriteBytes(const std::wstring& path, std::string_view bytes);
std::optional<std::string> ReadBytes(const std::wstring& path);
bool CopyTo(const std::wstring& from, const std::wstring& to);
void RemoveFile(const std::wstring& path);
int CountMatching(const std::wstring& pattern);  // e.g. L"C:\\dir\\*.tmp"
struct FileStamp {
  bool exists = false;
  ULONGLONG size = 0;
  ULONGLONG written = 0;
  bool operator==(const FileStamp&) const = default;
};
FileStamp StampOf(const std::wstring& path);
// A note of exactly size bytes: numbered CR LF lines, different for each seed.
std::string NoteText(size_t size, unsigned seed);

// ---- a started program ----
class Process {
 public:
  Process() = default;
  Process(Process&& other) noexcept;
  Process& operator=(Process&& other) noexcept;
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;
  ~Process();  // a process still running is terminated

  // Starts commandLine; false when CreateProcess fails.
  bool Launch(const std::wstring& commandLine);
  // Waits until the process is input idle and has a top-level window of class trayClass.
  HWND WaitIdleWith(const wchar_t* trayClass, DWORD timeoutMs = 20000);
  HWND Find(const wchar_t* cls) const;  // a top-level window of this process
  // Sends WM_CLOSE to w and waits for the end; terminates on timeout. True when it ended by itself.
  bool CloseVia(HWND w, DWORD timeoutMs = 20000);
  void Kill();  // TerminateProcess, then waits for the end
  bool Running() const;

  HANDLE Handle() const { return pi_.hProcess; }
  DWORD Pid() const { return pi_.dwProcessId; }

 private:
  void Release();
  PROCESS_INFORMATION pi_{};
};

// Sends lParam = mouseMsg through the tray callback and waits for the handler; false on timeout.
bool SendTray(HWND tray, UINT mouseMsg, DWORD timeoutMs = 30000);
// Left press and release, each waited for: the shell's click.
bool TrayClick(HWND tray, DWORD timeoutMs = 30000);
// A round trip through w's message queue: every message sent before it has been handled.
bool RoundTrip(HWND w, DWORD timeoutMs = 30000);
// w and every visible window below it have nothing left to paint.
bool Painted(HWND w);
HWND ChildById(HWND parent, int id);
LRESULT SendTimeout(HWND w, UINT msg, WPARAM wp, LPARAM lp, DWORD timeoutMs = 30000);
std::optional<std::string> EditText(HWND edit);  // WM_GETTEXT across processes, ANSI bytes

}  // namespace pinslate::bench
