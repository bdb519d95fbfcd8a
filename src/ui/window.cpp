#include "ui/window.h"
#include "win/contract.h"

#include "ui/application.h"
#include "win/error.h"

namespace pinslate {

namespace {
constexpr wchar_t kObjectProp[] = L"PinslateObject";
}

Window::~Window() { DestroyHandle(); }

void Window::DestroyHandle() {
  if (!hwnd_) return;
  HWND h = hwnd_;
  // The link to the object is cut before DestroyWindow, so messages sent during destruction no
  // longer reach HandleMessage; the destructor also comes through here, when the derived part is
  // already gone.
  if (oldProc_) {
    ::SetWindowLongPtrW(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(oldProc_));
    ::RemovePropW(h, kObjectProp);
  } else {
    ::SetWindowLongPtrW(h, GWLP_USERDATA, 0);
  }
  hwnd_ = nullptr;
  ::DestroyWindow(h);
}

void Window::CreateOwnClass(const wchar_t* className, const wchar_t* title, DWORD style, DWORD exStyle, int x, int y,
                            int width, int height, HWND parent, HMENU id, UINT classStyle) {
  HINSTANCE inst = ::GetModuleHandleW(nullptr);
  WNDCLASSEXW wc{};
  if (!::GetClassInfoExW(inst, className, &wc)) {
    wc = WNDCLASSEXW{};
    wc.cbSize = sizeof(wc);
    wc.style = classStyle;
    wc.lpfnWndProc = OwnClassProc;
    wc.hInstance = inst;
    wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.hIcon = ::LoadIconW(inst, contract::kMainIconResource);
    // The small icon from its own image at the small size, not shrunk from the large one.
    wc.hIconSm =
        static_cast<HICON>(::LoadImageW(inst, contract::kMainIconResource, IMAGE_ICON, ::GetSystemMetrics(SM_CXSMICON),
                                        ::GetSystemMetrics(SM_CYSMICON), LR_DEFAULTCOLOR | LR_SHARED));
    wc.lpszClassName = className;
    // Without its class no window of it can be made: the failure is the registration's.
    if (!::RegisterClassExW(&wc)) ThrowError(ErrorKind::Window, "RegisterClassEx failed for %s", className);
  }
  ::CreateWindowExW(exStyle, className, title, style, x, y, width, height, parent, id, inst, this);
  if (!hwnd_) ThrowError(ErrorKind::Window, "CreateWindowEx failed for %s", className);
}

void Window::Subclass(HWND hwnd) {
  hwnd_ = hwnd;
  ::SetPropW(hwnd, kObjectProp, this);
  // The property is already set here, so SubclassProc finds the object from its first message on.
  oldProc_ = reinterpret_cast<WNDPROC>(
      ::SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Window::SubclassProc)));
}

LRESULT Window::HandleMessage(UINT msg, WPARAM wp, LPARAM lp) { return Default(msg, wp, lp); }

LRESULT Window::Default(UINT msg, WPARAM wp, LPARAM lp) {
  // The old procedure may be a special handle instead of a plain address, so it must be called
  // through CallWindowProcW.
  if (oldProc_) return ::CallWindowProcW(oldProc_, hwnd_, msg, wp, lp);
  return ::DefWindowProcW(hwnd_, msg, wp, lp);
}

LRESULT Window::Dispatch(UINT msg, WPARAM wp, LPARAM lp) {
  LRESULT result = 0;
  if (!Guarded([&] { result = HandleMessage(msg, wp, lp); })) result = 0;
  return result;
}

LRESULT CALLBACK Window::OwnClassProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_NCCREATE) {
    auto* self = static_cast<Window*>(reinterpret_cast<CREATESTRUCTW*>(lp)->lpCreateParams);
    self->hwnd_ = hwnd;
    ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  auto* self = reinterpret_cast<Window*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  // Messages that arrive before WM_NCCREATE, such as WM_GETMINMAXINFO, have no object yet.
  if (!self) return ::DefWindowProcW(hwnd, msg, wp, lp);
  return self->Dispatch(msg, wp, lp);
}

LRESULT CALLBACK Window::SubclassProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  auto* self = static_cast<Window*>(::GetPropW(hwnd, kObjectProp));
  if (!self) return ::DefWindowProcW(hwnd, msg, wp, lp);
  return self->Dispatch(msg, wp, lp);
}

}  // namespace pinslate
