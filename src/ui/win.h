#pragma once
// Common Win32 include and small RAII owners for handles.
#include <windows.h>

#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace pinslate {

template <typename T, typename Deleter, T Invalid>
class UniqueHandle {
 public:
  UniqueHandle() = default;
  explicit UniqueHandle(T h) : h_(h) {}
  UniqueHandle(UniqueHandle&& o) noexcept : h_(std::exchange(o.h_, Invalid)) {}
  UniqueHandle& operator=(UniqueHandle&& o) noexcept {
    reset(std::exchange(o.h_, Invalid));
    return *this;
  }
  UniqueHandle(const UniqueHandle&) = delete;
  UniqueHandle& operator=(const UniqueHandle&) = delete;
  ~UniqueHandle() { reset(); }
  T get() const { return h_; }
  explicit operator bool() const { return h_ != Invalid; }
  void reset(T h = Invalid) {
    if (h_ != Invalid) Deleter{}(h_);
    h_ = h;
  }
  T release() { return std::exchange(h_, Invalid); }

 private:
  T h_ = Invalid;
};

struct CloseHandleDeleter {
  void operator()(HANDLE h) const { ::CloseHandle(h); }
};
struct RegKeyDeleter {
  void operator()(HKEY h) const { ::RegCloseKey(h); }
};
struct IconDeleter {
  void operator()(HICON h) const { ::DestroyIcon(h); }
};
struct MenuDeleter {
  void operator()(HMENU h) const { ::DestroyMenu(h); }
};
struct GdiDeleter {
  void operator()(HGDIOBJ h) const { ::DeleteObject(h); }
};
struct WindowDeleter {
  void operator()(HWND h) const { ::DestroyWindow(h); }
};

using UniqueFile = UniqueHandle<HANDLE, CloseHandleDeleter, INVALID_HANDLE_VALUE>;
using UniqueKernelHandle = UniqueHandle<HANDLE, CloseHandleDeleter, nullptr>;
using UniqueKey = UniqueHandle<HKEY, RegKeyDeleter, nullptr>;
using UniqueIcon = UniqueHandle<HICON, IconDeleter, nullptr>;
using UniqueMenu = UniqueHandle<HMENU, MenuDeleter, nullptr>;
using UniqueFont = UniqueHandle<HFONT, GdiDeleter, nullptr>;
using UniqueWindow = UniqueHandle<HWND, WindowDeleter, nullptr>;

// The program's own texts are UTF-8 in the source; the wide API gets them as UTF-16.
std::wstring Widen(std::string_view utf8);
std::string ToUtf8(std::wstring_view text);
// The note's bytes are in the system's ANSI code page.
std::wstring FromAnsi(std::string_view ansi);

// A failure with the text the error box shows.
class Error : public std::exception {
 public:
  explicit Error(std::wstring message) : message_(std::move(message)) {}
  const std::wstring& message() const { return message_; }
  const char* what() const noexcept override { return "pinslate::Error"; }

 private:
  std::wstring message_;
};

// Replaces the first "%s" of a message pattern.
std::wstring FormatMessageText(std::wstring_view pattern, std::wstring_view arg);

}  // namespace pinslate
