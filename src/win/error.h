#pragma once
// The one way failures travel.
#include <windows.h>

#include <exception>
#include <string>
#include <utility>

namespace pinslate {

// A failure with the text the error box shows, and the system's error code behind it when
// there is one (0 otherwise): the box shows the text, a test or a caller may look at the code.
class Error : public std::exception {
 public:
  explicit Error(std::wstring message, DWORD code = 0) : message_(std::move(message)), code_(code) {}
  const std::wstring& message() const { return message_; }
  DWORD code() const { return code_; }
  const char* what() const noexcept override { return "pinslate::Error"; }

 private:
  std::wstring message_;
  DWORD code_;
};

}  // namespace pinslate
