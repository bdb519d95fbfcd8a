// The bare floor: only the platform work around a tray notes program's paths, without their job
// (job_floor.cpp does the job); beside the job floor it shows what the job itself costs.
//   floor tray          a hidden window and one notification icon
//   floor edit FILE     the same, then FILE read with ReadFile and set as a multi-line edit's text
//   floor toggle FILE   the same as tray, plus a bare window: a left click on the icon shows it
//                       (ShowWindow + UpdateWindow); the next one writes FILE's bytes (create,
//                       write, flush, atomic replace) and hides it
// WM_CLOSE to the hidden window ends it.
#include <windows.h>

#include <shellapi.h>

#include <string>

namespace {

constexpr UINT kTrayMessage = WM_APP + 1;
constexpr UINT kIconId = 1;

HWND g_form = nullptr;
std::wstring g_file;
std::string g_bytes;

bool ReadWhole(const std::wstring& path, std::string& out) {
  HANDLE f = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (f == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER size{};
  GetFileSizeEx(f, &size);
  out.assign(static_cast<size_t>(size.QuadPart), '\0');
  DWORD got = 0;
  BOOL ok = out.empty() || ReadFile(f, out.data(), static_cast<DWORD>(out.size()), &got, nullptr);
  CloseHandle(f);
  return ok && got == out.size();
}

void SaveAtomically() {
  std::wstring tmp = g_file + L".tmp";
  HANDLE f =
      CreateFileW(tmp.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  if (!g_bytes.empty()) WriteFile(f, g_bytes.data(), static_cast<DWORD>(g_bytes.size()), &written, nullptr);
  FlushFileBuffers(f);
  CloseHandle(f);
  MoveFileExW(tmp.c_str(), g_file.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
}

void Toggle() {
  if (!g_form) return;
  if (IsWindowVisible(g_form)) {
    SaveAtomically();
    ShowWindow(g_form, SW_HIDE);
  } else {
    ShowWindow(g_form, SW_SHOW);
    UpdateWindow(g_form);
  }
}

LRESULT CALLBACK TrayProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == kTrayMessage && lp == WM_LBUTTONUP) {
    Toggle();
    return 0;
  }
  if (msg == WM_CLOSE) {
    NOTIFYICONDATAW nid{};
    nid.cbSize = sizeof(nid);
    nid.hWnd = w;
    nid.uID = kIconId;
    Shell_NotifyIconW(NIM_DELETE, &nid);
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcW(w, msg, wp, lp);
}

HWND MakeWindow(const wchar_t* cls, WNDPROC proc, DWORD style, DWORD exStyle, int w, int h) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = proc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = cls;
  wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  RegisterClassW(&wc);
  return CreateWindowExW(exStyle, cls, L"Floor", style, 257, 239, w, h, nullptr, nullptr, wc.hInstance, nullptr);
}

void AddIcon(HWND tray) {
  NOTIFYICONDATAW nid{};
  nid.cbSize = sizeof(nid);
  nid.hWnd = tray;
  nid.uID = kIconId;
  nid.uFlags = NIF_ICON | NIF_MESSAGE | NIF_TIP;
  nid.uCallbackMessage = kTrayMessage;
  nid.hIcon = LoadIconW(nullptr, reinterpret_cast<LPCWSTR>(IDI_APPLICATION));
  lstrcpynW(nid.szTip, L"Floor", 64);
  Shell_NotifyIconW(NIM_ADD, &nid);
}

// A captioned, always-on-top tool window, as the note's window is.
HWND MakeForm() {
  return MakeWindow(L"FloorForm", DefWindowProcW, WS_CAPTION | WS_THICKFRAME | WS_CLIPCHILDREN,
                    WS_EX_TOOLWINDOW | WS_EX_TOPMOST, 491, 339);
}

// The same edit field as the note's: styles, size and font.
void MakeEdit(const std::string& text) {
  g_form = MakeForm();
  HWND edit = CreateWindowExA(0, "EDIT", "",
                              WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_HSCROLL | WS_VSCROLL | ES_MULTILINE |
                                  ES_AUTOHSCROLL | ES_AUTOVSCROLL | ES_WANTRETURN | WS_TABSTOP,
                              0, 0, 483, 293, g_form, nullptr, GetModuleHandleW(nullptr), nullptr);
  HFONT font = CreateFontW(-13, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, L"MS Sans Serif");
  SendMessageW(edit, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  SendMessageA(edit, EM_SETLIMITTEXT, 0, 0);
  SendMessageA(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  int argc = 0;
  LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  std::wstring mode = argc > 1 ? argv[1] : L"tray";
  if (argc > 2) g_file = argv[2];

  HWND tray = MakeWindow(L"FloorTray", TrayProc, WS_POPUP, 0, 0, 0);
  AddIcon(tray);
  if (mode == L"edit") {
    std::string text;
    if (!ReadWhole(g_file, text)) return 2;
    MakeEdit(text);
  } else if (mode == L"toggle") {
    if (!ReadWhole(g_file, g_bytes)) return 2;
    g_form = MakeForm();
  }

  MSG m;
  while (GetMessageW(&m, nullptr, 0, 0) > 0) {
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
  return 0;
}
