#pragma once
// Owners of what the system hands out: handles, keys, GDI objects, memory the system allocated
// for the caller, find handles, mapped views and device-context scopes; and a guard that runs a
// clean-up at the end of a scope.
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
  // For an out-parameter: frees what is held, and the call writes the new one in its place.
  T* put() {
    reset();
    return &h_;
  }

 private:
  T h_{};
};

template <typename T, auto CloseFn>
struct NullInvalid {
  static bool Valid(T h) { return h != nullptr; }
  static void Close(T h) { CloseFn(h); }
};
// CreateFile and FindFirstFile report failure as INVALID_HANDLE_VALUE, the other kernel calls as
// null: types of their own, so that neither check can be applied to the other's handles.
template <auto CloseFn>
struct InvalidOrNull {
  static bool Valid(HANDLE h) { return h != INVALID_HANDLE_VALUE && h != nullptr; }
  static void Close(HANDLE h) { CloseFn(h); }
};
// Any pointer the system allocated with LocalAlloc for the caller.
struct LocalTraits {
  template <typename T>
  static bool Valid(T p) {
    return p != nullptr;
  }
  template <typename T>
  static void Close(T p) {
    ::LocalFree(reinterpret_cast<HLOCAL>(p));
  }
};
inline void DeleteGdi(HGDIOBJ h) { ::DeleteObject(h); }
inline void UnmapView(void* view) { ::UnmapViewOfFile(view); }

using UniqueFile = UniqueHandle<HANDLE, InvalidOrNull<::CloseHandle>>;
using UniqueFind = UniqueHandle<HANDLE, InvalidOrNull<::FindClose>>;
using UniqueKernelHandle = UniqueHandle<HANDLE, NullInvalid<HANDLE, ::CloseHandle>>;
using UniqueKey = UniqueHandle<HKEY, NullInvalid<HKEY, ::RegCloseKey>>;
using UniqueIcon = UniqueHandle<HICON, NullInvalid<HICON, ::DestroyIcon>>;
using UniqueMenu = UniqueHandle<HMENU, NullInvalid<HMENU, ::DestroyMenu>>;
using UniqueFont = UniqueHandle<HFONT, NullInvalid<HGDIOBJ, DeleteGdi>>;
// A view of a file mapping (MapViewOfFile).
using UniqueView = UniqueHandle<void*, NullInvalid<void*, UnmapView>>;
// Texts, security descriptors and the like that a call allocated for the caller to LocalFree.
template <typename T>
using UniqueLocal = UniqueHandle<T, LocalTraits>;

// Runs `f` at the end of the scope.
template <typename F>
class ScopeExit {
 public:
  explicit ScopeExit(F f) : f_(std::move(f)) {}
  ~ScopeExit() { f_(); }
  ScopeExit(const ScopeExit&) = delete;
  ScopeExit& operator=(const ScopeExit&) = delete;

 private:
  F f_;
};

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
