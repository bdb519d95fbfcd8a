#pragma once
// Common Win32 include and small RAII owners for handles.
#include <windows.h>

#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace pinslate {

template <typename T, typename Traits>
class UniqueHandle {
 public:
  UniqueHandle() = default;
  explicit UniqueHandle(T h) : h_(h) {}
  UniqueHandle(UniqueHandle&& o) noexcept : h_(std::exchange(o.h_, T{})) {}
  UniqueHandle& operator=(UniqueHandle&& o) noexcept {
    reset(std::exchange(o.h_, T{}));
    return *this;
  }
  UniqueHandle(const UniqueHandle&) = delete;
  UniqueHandle& operator=(const UniqueHandle&) = delete;
  ~UniqueHandle() { reset(); }
  T get() const { return h_; }
  explicit operator bool() const { return Traits::Valid(h_); }
  void reset(T h = T{}) {
    if (Traits::Valid(h_)) Traits::Close(h_);
    h_ = h;
  }
  T release() { return std::exchange(h_, T{}); }

 private:
  T h_{};
};

template <typename T, auto CloseFn>
struct NullInvalid {
  static bool Valid(T h) { return h != nullptr; }
  static void Close(T h) { CloseFn(h); }
};
struct FileTraits {
  static bool Valid(HANDLE h) { return h != nullptr && h != INVALID_HANDLE_VALUE; }
  static void Close(HANDLE h) { ::CloseHandle(h); }
};
inline void DeleteGdi(HGDIOBJ h) { ::DeleteObject(h); }

using UniqueFile = UniqueHandle<HANDLE, FileTraits>;
using UniqueKernelHandle = UniqueHandle<HANDLE, FileTraits>;
using UniqueKey = UniqueHandle<HKEY, NullInvalid<HKEY, ::RegCloseKey>>;
using UniqueIcon = UniqueHandle<HICON, NullInvalid<HICON, ::DestroyIcon>>;
using UniqueMenu = UniqueHandle<HMENU, NullInvalid<HMENU, ::DestroyMenu>>;
using UniqueFont = UniqueHandle<HFONT, NullInvalid<HGDIOBJ, DeleteGdi>>;
using UniqueWindow = UniqueHandle<HWND, NullInvalid<HWND, ::DestroyWindow>>;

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

// Loads a DLL from the system folder only: the program's own folder is writable by the user,
// so a DLL of the same name placed there must never be picked up.
HMODULE LoadSystemLibrary(const wchar_t* name);

// Replaces the first "%s" of a message pattern.
std::wstring FormatMessageText(std::wstring_view pattern, std::wstring_view arg);

}  // namespace pinslate
