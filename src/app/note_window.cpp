#include "app/note_window.h"

#include "win/win.h"

#include <commctrl.h>

#include "win/module_path.h"
#include "core/texts.h"
#include "win/version_info.h"
#include "core/backup_name.h"
#include "store/note_file.h"
#include "win/regional_settings.h"
#include "placement/placement_memory.h"

namespace pinslate {

namespace {
constexpr int kTooltipShowMs = 500;
constexpr int kTooltipHideMs = 2500;
constexpr UINT kCreateTooltips = WM_APP + 10;

enum DesignIndex { kMemo1, kPanel1, kLabel1, kButton1, kButton2, kButton3, kButton4, kButton5, kMemo2 };

HICON LoadFace(const wchar_t* name) {
  return static_cast<HICON>(::LoadImageW(::GetModuleHandleW(nullptr), name, IMAGE_ICON,
                                         ::GetSystemMetrics(SM_CXSMICON), ::GetSystemMetrics(SM_CYSMICON),
                                         LR_DEFAULTCOLOR));
}
}  // namespace

UINT TForm1::BringUpMessage() {
  static const UINT message = ::RegisterWindowMessageW(L"Pinslate.BringUp");
  return message;
}

TForm1::TForm1() = default;
TForm1::~TForm1() = default;

void TForm1::Create() {
  const FormDesign& d = Form1Design();
  CreateOwnClass(L"TForm1", Widen(texts::kTitle).c_str(), WS_CAPTION | WS_THICKFRAME | WS_CLIPCHILDREN,
                 WS_EX_TOOLWINDOW | WS_EX_TOPMOST, d.left, d.top, d.width, d.height,
                 Application::Instance().Handle());
  controls_.Build(Handle(), d);
  Memo1.Attach(controls_.Get(kMemo1));
  Memo2.Attach(controls_.Get(kMemo2));
  Panel1 = controls_.Get(kPanel1);
  Label1 = controls_.Get(kLabel1);
  Button1 = controls_.Get(kButton1);
  Button2 = controls_.Get(kButton2);
  Button3 = controls_.Get(kButton3);
  Button4 = controls_.Get(kButton4);
  Button5 = controls_.Get(kButton5);
  ::SetWindowTextA(Memo2.Handle(), InformationText());
  tabOrder_ = {Memo1.Handle(), Memo2.Handle()};
  leadBytes_ = SystemLeadBytes();

  CreateActions();
  CreateComponents();

  Memo1.OnChange = [this] { Memo1Change(); };
  Memo1.OnContextMenu = [this](int x, int y) { OpenMemoMenu(x, y); };
  OnClose = [this](CloseAction& action) { FormClose(action); };
  OnShow = [this] { FormShow(); };
  OnHide = [this] { HideTaskbar(); };
  // The placement memory takes over show, close query and destroy once the design is loaded.
  FormPlacement1 = std::make_unique<FormPlacement>(*this);
  FormPlacement1->Attach();

  Guarded([this] { FormCreate(); });
}

void TForm1::CreateComponents() {
  faces_.emplace_back(LoadFace(L"FACE_EMPTY"));
  faces_.emplace_back(LoadFace(L"FACE_WRITTEN"));
  RxTrayIcon1.Create();
  RxTrayIcon1.popupMenu = &PopupMenu2;
  RxTrayIcon1.OnClick = [this] { RestoreExecute(); };
  // The tip is in place when the designed face arrives: the icon enters the notification area
  // once, with both.
  RxTrayIcon1.SetHint(Widen(texts::kTitle));
  RxTrayIcon1.SetIcons({faces_[0].get(), faces_[1].get()});
  RxTrayIcon1.SetIcon(faces_[0].get());
}

void TForm1::CreateActions() {
  auto editor = [this]() { return FocusedEditor(); };
  EditUndo1 = {"&Undo", "", kAlt | VK_BACK, true, [editor] { if (auto* e = editor()) e->Undo(); },
               [editor] { auto* e = editor(); return e && e->CanUndo(); }};
  EditCut1 = {"Cu&t", "", kCtrl | 'X', true, [editor] { if (auto* e = editor()) e->Cut(); },
              [editor] { auto* e = editor(); return e && e->HasSelection(); }};
  EditCopy1 = {"&Copy", "", kCtrl | 'C', true, [editor] { if (auto* e = editor()) e->Copy(); },
               [editor] { auto* e = editor(); return e && e->HasSelection(); }};
  EditPaste1 = {"&Paste", "", kCtrl | 'V', true, [editor] { if (auto* e = editor()) e->Paste(); },
                [editor] { return editor() && ::IsClipboardFormatAvailable(CF_TEXT); }};
  EditSelectAll1 = {"Select &All", "", 0, true, [editor] { if (auto* e = editor()) e->SelectAll(); },
                    [editor] { auto* e = editor(); return e && e->TextLength() > 0; }};
  Minimize = {"Minimize", "", VK_ESCAPE, true, [this] { MinimizeExecute(); }, nullptr};
  Restore = {"&Restore", "Restore Window", 0, true, [this] { RestoreExecute(); }, nullptr};
  Close = {"E&xit", "Remove Pinslate from Tray", 0, true, [this] { CloseExecute(); }, nullptr};

  PopupMenu1.items = {{"Undo2", &EditUndo1},     {"N4", nullptr},        {"Cut2", &EditCut1},
                      {"Copy2", &EditCopy1},     {"Paste2", &EditPaste1}, {"N5", nullptr},
                      {"SelectAll2", &EditSelectAll1}};
  PopupMenu2.items = {{"Restore1", &Restore, 0, true}, {"N1", nullptr}, {"Exit1", &Close}};
  PopupMenu3.items = {{"Minimize1", &Minimize}, {"Exit2", &Close, kAlt | VK_F4}};
}

void TForm1::CreateTooltips() {
  if (Tooltips) return;
  // The common controls load only when the window is first shown: a start into the tray
  // needs none of them.
  static HMODULE comctl = LoadSystemLibrary(L"comctl32.dll");
  using InitFn = BOOL(WINAPI*)(const INITCOMMONCONTROLSEX*);
  auto init = reinterpret_cast<InitFn>(reinterpret_cast<void*>(::GetProcAddress(comctl, "InitCommonControlsEx")));
  INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_WIN95_CLASSES};
  if (!comctl || !init || !init(&icc)) return;
  Tooltips = ::CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP,
                               CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, Handle(), nullptr,
                               ::GetModuleHandleW(nullptr), nullptr);
  ::SendMessageW(Tooltips, TTM_SETDELAYTIME, TTDT_INITIAL, kTooltipShowMs);
  ::SendMessageW(Tooltips, TTM_SETDELAYTIME, TTDT_AUTOPOP, kTooltipHideMs);
  ::SendMessageW(Tooltips, TTM_SETTIPBKCOLOR, ::GetSysColor(COLOR_INFOBK), 0);
  const auto& controls = Form1Design().controls;
  for (size_t i = 0; i < controls.size(); ++i) {
    if (controls[i].kind != Kind::Button || !controls[i].hint) continue;
    std::wstring hint = Widen(controls[i].hint);
    TOOLINFOW ti{};
    ti.cbSize = sizeof(ti);
    ti.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    ti.hwnd = Handle();
    ti.uId = reinterpret_cast<UINT_PTR>(controls_.Get(static_cast<int>(i)));
    ti.lpszText = hint.data();
    ::SendMessageW(Tooltips, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
  }
}

void TForm1::FormCreate() {
  controls_.SetCaption(kLabel1, L"Version " + Widen(GetVersionText()));
  NoteBasePath = ExecutableFolder() + L"Pinslate";
  NoteExtension = L".txt";
  LoadNote();
}

void TForm1::LoadNote() {
  std::wstring name = NoteFileName();
  if (NoteFileExists(name)) {
    LoadedNote note;
    try {
      note = ReadNoteFile(name, leadBytes_);
    } catch (...) {
      keepOnSave_ = true;
      throw;
    }
    if (note.text != Memo1.Text()) {
      if (!Memo1.SetText(note.text, false)) {
        keepOnSave_ = true;
        throw Error(Widen(texts::kCapacityError));
      }
      Memo1.EmptyUndo();
      Memo1Change();
    }
    if (note.cutAtNul) keepOnSave_ = true;
    disk_ = note.disk;
    int end = Memo1.TextLength();
    Memo1.Select(end, end);
    // What the editor holds is what the file holds.
    unsaved_ = false;
    if (note.cutAtNul) Application::Instance().ShowError(FormatMessageText(Widen(texts::kNulInNote), name));
    return;
  }
  Memo1.Select(0, 0);
}

void TForm1::beenden() { SaveNote(true); }

void TForm1::SaveBeforeCrash() { SaveNote(false); }

void TForm1::SaveNote(bool tellUser) {
  const std::wstring name = NoteFileName();
  const std::string text = Memo1.Text();
  std::wstring notice;
  if (keepOnSave_ && NoteFileExists(name)) {
    notice = FormatMessageText(Widen(texts::kKeptAside), KeepAside(name, NoteBasePath, NoteExtension));
  } else if (auto other = ChangedElsewhere(name, disk_, text)) {
    // Another program wrote the note file since this run last read or wrote it: its version is
    // kept under a time-stamped name before the editor's text replaces it.
    std::wstring stem = NoteBasePath + FromAnsi(FileNameSafe(BackupSuffix(Now(), CurrentFormatSettings()))) +
                        L"-external";
    std::wstring kept = WriteNew(stem, NoteExtension, other->bytes);
    disk_ = other->disk;
    notice = FormatMessageText(Widen(texts::kKeptExternal), kept);
  }
  keepOnSave_ = false;
  // Told once the note is on disk, so that a log-off waiting on the box loses nothing; told
  // also when the write fails, which must not hide where the other bytes went.
  auto tell = [&] {
    if (tellUser && !notice.empty()) Application::Instance().ShowNotice(notice);
  };
  try {
    disk_ = WriteReplacing(name, text);
  } catch (...) {
    tell();
    throw;
  }
  unsaved_ = false;
  tell();
}

void TForm1::FormClose(CloseAction&) { beenden(); }

void TForm1::CloseExecute() {
  beenden();
  Application::Instance().Terminate();
}

void TForm1::FormShow() { HideTaskbar(); }

void TForm1::HideTaskbar() { ::ShowWindow(Application::Instance().Handle(), SW_HIDE); }

void TForm1::Memo1Change() {
  unsaved_ = true;
  RxTrayIcon1.SetIcon(RxTrayIcon1.Icons()[Memo1.TextLength() > 0 ? 1 : 0]);
}

void TForm1::RestoreExecute() {
  auto& app = Application::Instance();
  if (Visible()) {
    beenden();
    Hide();
    app.Minimize();
    HideTaskbar();
  } else {
    Show();
    app.Restore();
    app.BringToFront();
    HideTaskbar();
    // Tooltips wait for half a second of hovering anyway: make them once the window is up.
    if (!Tooltips) ::PostMessageW(Handle(), kCreateTooltips, 0, 0);
  }
}

void TForm1::BringUp() {
  if (!Visible()) {
    RestoreExecute();
  } else {
    Application::Instance().BringToFront();
  }
}

void TForm1::ShowNoteView() {
  Memo1.SetVisible(true);
  Memo2.SetVisible(false);
  controls_.Layout();
}

void TForm1::MinimizeExecute() {
  ShowNoteView();
  FocusControl(Memo1.Handle());
  RestoreExecute();
}

void TForm1::Button2Click() {
  ShowNoteView();
  Memo1.ReplaceSelectionNoUndo(StampText(Now(), CurrentFormatSettings()));
  FocusControl(Memo1.Handle());
}

void TForm1::Button3Click() {
  if (Memo1.Visible()) {
    Memo1.SetVisible(false);
    Memo2.SetVisible(true);
    controls_.Layout();
    FocusControl(Memo2.Handle());
  } else {
    ShowNoteView();
    FocusControl(Memo1.Handle());
  }
}

void TForm1::Button4Click() {
  if (Memo1.TextLength() > 0) Memo1.Clear();
  ShowNoteView();
  FocusControl(Memo1.Handle());
}

void TForm1::Button5Click() {
  // Separators of the regional settings must not turn into folders or streams of the name.
  std::wstring stem = NoteBasePath + FromAnsi(FileNameSafe(BackupSuffix(Now(), CurrentFormatSettings())));
  WriteNew(stem, NoteExtension, Memo1.Text());
  Button4Click();
}

Memo* TForm1::FocusedEditor() {
  HWND focus = ::GetFocus();
  if (focus == Memo1.Handle()) return &Memo1;
  if (focus == Memo2.Handle()) return &Memo2;
  return nullptr;
}

void TForm1::OpenMemoMenu(int x, int y) {
  if (x == -1 && y == -1) {
    RECT r;
    ::GetWindowRect(Memo1.Handle(), &r);
    x = r.left;
    y = r.top;
  }
  if (::GetFocus() != Memo1.Handle()) ::SetFocus(Memo1.Handle());
  PopupMenu1.Popup(Handle(), x, y);
}

void TForm1::OpenButtonMenu(int x, int y) {
  if (x == -1 && y == -1) {
    RECT r;
    ::GetWindowRect(Button1, &r);
    x = r.left;
    y = r.top;
  }
  PopupMenu3.Popup(Handle(), x, y);
}

bool TForm1::PreviewKey(MSG& msg) {
  if (!Visible() || (msg.hwnd != Handle() && !::IsChild(Handle(), msg.hwnd))) return false;
  ShortCut key = ShortCutFromKey(msg.wParam);
  HWND focus = ::GetFocus();
  if (key == VK_ESCAPE) return Minimize.Execute(), true;
  if (key == (kAlt | VK_F4)) {
    // Exit2's key belongs to the OK button's menu: it answers only while that button has the
    // focus. Otherwise Alt+F4 is the platform's close request.
    return focus == Button1 && PopupMenu3.RunShortCut(key);
  }
  for (Action* a : {&EditUndo1, &EditCut1, &EditCopy1, &EditPaste1, &EditSelectAll1}) {
    if (a->shortCut && a->shortCut == key) return a->Execute(), true;
  }
  if ((key & kAlt) && !(key & (kCtrl | kShift))) {
    switch (key & 0xFF) {
      case 'O': return MinimizeExecute(), true;
      case 'T': return Button2Click(), true;
      case 'I': return Button3Click(), true;
      case 'C': return Button4Click(), true;
      case 'B': return Button5Click(), true;
      default: break;
    }
  }
  if (focus == Memo1.Handle() && (key == VK_APPS || key == (kShift | VK_F10))) return OpenMemoMenu(-1, -1), true;
  if (focus == Button1 && (key == VK_APPS || key == (kShift | VK_F10))) return OpenButtonMenu(-1, -1), true;
  // The information view takes no tab; it is the only tab stop while it shows.
  if ((key & 0xFF) == VK_TAB && focus == Memo2.Handle()) return true;
  return false;
}

bool TForm1::QueryEndSession() {
  // The session may end only once the note is safe on disk.
  CloseQuery();
  return Guarded([this] { beenden(); });
}

LRESULT TForm1::ControlColour(HDC dc, HWND control) {
  int colour = COLOR_BTNFACE;
  if (control == Memo1.Handle()) colour = COLOR_INFOBK;
  if (control == Memo2.Handle()) colour = COLOR_WINDOW;
  ::SetBkColor(dc, ::GetSysColor(colour));
  ::SetTextColor(dc, ::GetSysColor(COLOR_WINDOWTEXT));
  return reinterpret_cast<LRESULT>(::GetSysColorBrush(colour));
}

LRESULT TForm1::HandleMessage(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_SIZE:
      controls_.Layout();
      return 0;
    case WM_COMMAND:
      if (HIWORD(wp) == EN_CHANGE && LOWORD(wp) == kMemo1Id) {
        Memo1.ChangedByUser();
      } else if (HIWORD(wp) == BN_CLICKED) {
        switch (LOWORD(wp)) {
          case kButton1Id: MinimizeExecute(); break;
          case kButton2Id: Button2Click(); break;
          case kButton3Id: Button3Click(); break;
          case kButton4Id: Button4Click(); break;
          case kButton5Id: Button5Click(); break;
          default: break;
        }
      }
      return 0;
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC:
      return ControlColour(reinterpret_cast<HDC>(wp), reinterpret_cast<HWND>(lp));
    case WM_CONTEXTMENU:
      if (reinterpret_cast<HWND>(wp) == Button1) {
        OpenButtonMenu(static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp)));
        return 0;
      }
      return 0;
    case WM_QUERYENDSESSION:
      return QueryEndSession() ? TRUE : FALSE;
    case WM_ENDSESSION:
      return 0;
    case kCreateTooltips:
      CreateTooltips();
      return 0;
    case WM_SETTINGCHANGE:
      return 0;
    default:
      if (msg == BringUpMessage()) {
        BringUp();
        return 0;
      }
      return Form::HandleMessage(msg, wp, lp);
  }
}

void TForm1::SaveIfChanged() {
  if (unsaved_ && !NoteBasePath.empty()) Guarded([this] { beenden(); });
}

void TForm1::Terminate() {
  if (Tooltips) ::SendMessageW(Tooltips, TTM_ACTIVATE, FALSE, 0);
  Destroy();
}

}  // namespace pinslate
