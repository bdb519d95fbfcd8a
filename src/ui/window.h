#pragma once
// One C++ object per window: a trampoline finds the object and calls HandleMessage; every
// exception stops there and goes to the error box, never unwinding through Windows frames.
//
// Events, on this class's descendants and on the small objects beside them (actions, menus):
// public std::function members named On<What>, empty when nobody listens. Whoever takes one
// over keeps the handler that was there and calls it.
#include <windows.h>

namespace pinslate {

class Window {
 public:
  Window() = default;
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;
  virtual ~Window();

  HWND Handle() const { return hwnd_; }

 protected:
  // Registers `className` once (with the program's main icon and `classStyle`) and creates a
  // window of it.
  void CreateOwnClass(const wchar_t* className, const wchar_t* title, DWORD style, DWORD exStyle, int x, int y,
                      int width, int height, HWND parent, HMENU id = nullptr, UINT classStyle = 0);
  // Takes over the messages of an existing window (a system control) in the wide form, so that
  // characters reach it as UTF-16; unknown messages go on to its own procedure.
  void Subclass(HWND hwnd);
  void DestroyHandle();

  virtual LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp);
  LRESULT Default(UINT msg, WPARAM wp, LPARAM lp);

 private:
  static LRESULT CALLBACK OwnClassProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
  static LRESULT CALLBACK SubclassProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
  LRESULT Dispatch(UINT msg, WPARAM wp, LPARAM lp);

  HWND hwnd_ = nullptr;
  WNDPROC oldProc_ = nullptr;
};

}  // namespace pinslate
