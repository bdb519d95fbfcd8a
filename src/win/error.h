#pragma once
// The one way failures travel.
#include <windows.h>

#include <exception>
#include <string>
#include <string_view>
#include <utility>

namespace pinslate {

// What failed, for the callers that decide by it (whether to try again, whether to keep a copy).
enum class ErrorKind {
  Open,        // the note file cannot be opened or read
  Create,      // a file or folder cannot be made
  Write,       // the bytes do not reach a file
  Flush,       // the bytes reached a file but not the disk
  Replace,     // the note file cannot be replaced by the new one
  Capacity,    // more text than the editor or this process can hold
  Guard,       // the claim on the note file cannot be made or checked
  NotRunning,  // the instance that holds the note has no window to bring up
  Window,      // a window or its class cannot be made
  Other,
};

// A failure with the text the error box shows, what failed, and the system's error code behind
// it when there is one (0 otherwise): the box shows the text, a caller decides by the kind, and
// the code says why the system refused.
class Error : public std::exception {
 public:
  Error(ErrorKind kind, std::wstring message, DWORD code);
  explicit Error(std::wstring message, DWORD code = 0) : Error(ErrorKind::Other, std::move(message), code) {}
  ErrorKind kind() const { return kind_; }
  const std::wstring& message() const { return message_; }
  DWORD code() const { return code_; }
  // The message in UTF-8.
  const char* what() const noexcept override { return utf8_.c_str(); }

 private:
  ErrorKind kind_;
  std::wstring message_;
  DWORD code_;
  std::string utf8_;
};

// Throws the failure with the message `text` (UTF-8; its "%s", if any, replaced by `subject`).
// The code is the system's last error as the failed call left it: the default argument is read
// at the call, and the message is put together only after, so nothing that doing so calls can
// change it first. Callers pass their subject as a name they hold, not one built in the call.
// A failure without a system error passes ERROR_SUCCESS.
[[noreturn]] void ThrowError(ErrorKind kind, std::string_view text, std::wstring_view subject = {},
                             DWORD code = ::GetLastError());

}  // namespace pinslate
