#pragma once
// Common Win32 include and small RAII owners for handles.
#include <windows.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/note_encoding.h"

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
// CreateFile reports failure as INVALID_HANDLE_VALUE, the other kernel calls as null: two types,
// so that neither check can be applied to the other's handles.
struct FileTraits {
  static bool Valid(HANDLE h) { return h != INVALID_HANDLE_VALUE && h != nullptr; }
  static void Close(HANDLE h) { ::CloseHandle(h); }
};
inline void DeleteGdi(HGDIOBJ h) { ::DeleteObject(h); }

using UniqueFile = UniqueHandle<HANDLE, FileTraits>;
using UniqueKernelHandle = UniqueHandle<HANDLE, NullInvalid<HANDLE, ::CloseHandle>>;
using UniqueKey = UniqueHandle<HKEY, NullInvalid<HKEY, ::RegCloseKey>>;
using UniqueIcon = UniqueHandle<HICON, NullInvalid<HICON, ::DestroyIcon>>;
using UniqueMenu = UniqueHandle<HMENU, NullInvalid<HMENU, ::DestroyMenu>>;
using UniqueFont = UniqueHandle<HFONT, NullInvalid<HGDIOBJ, DeleteGdi>>;

// The screen's device context for the scope.
class ScreenDC {
 public:
  ScreenDC() : dc_(::GetDC(nullptr)) {}
  ~ScreenDC() {
    if (dc_) ::ReleaseDC(nullptr, dc_);
  }
  ScreenDC(const ScreenDC&) = delete;
  ScreenDC& operator=(const ScreenDC&) = delete;
  HDC get() const { return dc_; }

 private:
  HDC dc_;
};

// An object selected into a device context for the scope; the one before comes back at the end.
class SelectedObject {
 public:
  SelectedObject(HDC dc, HGDIOBJ object) : dc_(dc), old_(::SelectObject(dc, object)) {}
  ~SelectedObject() {
    if (old_) ::SelectObject(dc_, old_);
  }
  SelectedObject(const SelectedObject&) = delete;
  SelectedObject& operator=(const SelectedObject&) = delete;

 private:
  HDC dc_;
  HGDIOBJ old_;
};

// BeginPaint and EndPaint around a WM_PAINT handler.
class PaintScope {
 public:
  explicit PaintScope(HWND hwnd) : hwnd_(hwnd), dc_(::BeginPaint(hwnd, &ps_)) {}
  ~PaintScope() { ::EndPaint(hwnd_, &ps_); }
  PaintScope(const PaintScope&) = delete;
  PaintScope& operator=(const PaintScope&) = delete;
  HDC get() const { return dc_; }

 private:
  HWND hwnd_;
  PAINTSTRUCT ps_{};
  HDC dc_;
};

// The program's own texts are UTF-8 in the source; the wide API gets them as UTF-16.
std::wstring Widen(std::string_view utf8);
std::string ToUtf8(std::wstring_view text);

// The note's text is UTF-16 as the editor holds it; wchar_t is the same 16-bit unit here.
static_assert(sizeof(wchar_t) == sizeof(char16_t));
inline const wchar_t* AsWide(const std::u16string& text) { return reinterpret_cast<const wchar_t*>(text.c_str()); }

// The system's ANSI code page, in which a note file without a byte-order mark is stored.
class AnsiCodePage {
 public:
  static const AnsiCodePage& System();

  // The file's bytes as text: line breaks normalised, cut at a NUL; invalid when some bytes
  // do not come back the same through the code page.
  DecodedNote Decode(std::string_view bytes) const;
  // The text as bytes of the code page, or nothing when a character has no exact equivalent
  // there (no best-fit substitution: "≥" must not silently become "=").
  std::optional<std::string> Encode(std::u16string_view text) const;

 private:
  AnsiCodePage();
  UINT codePage_;
  bool multiByte_ = false;
  SingleByteCodePage table_;
};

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

// Loads a DLL from the system folder only: the program's own folder is writable by the user,
// so a DLL of the same name placed there must never be picked up.
HMODULE LoadSystemLibrary(const wchar_t* name);

// Replaces the first "%s" of a message pattern.
std::wstring FormatMessageText(std::wstring_view pattern, std::wstring_view arg);

}  // namespace pinslate
