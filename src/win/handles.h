#pragma once
// Owners of what the system hands out: handles, keys, GDI objects and device-context scopes.
#include <windows.h>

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

}  // namespace pinslate
