#include "app/note_window.h"

#include <commctrl.h>

#include <utility>

#include "core/backup_name.h"
#include "core/texts.h"
#include "placement/placement_memory.h"
#include "ui/accessible_name.h"
#include "win/module_path.h"
#include "win/regional_settings.h"
#include "win/version_info.h"
#include "win/system_library.h"
#include "win/text.h"

namespace pinslate {

namespace {
constexpr int kTooltipShowMs = 500;
constexpr int kTooltipHideMs = 2500;
constexpr UINT kCreateTooltips = WM_APP + 10;
constexpr UINT_PTR kBackgroundSaveTimer = 1;
// A toggle, or a bring-up that activates the shown window, that waited for an open menu to close.
constexpr UINT kToggleAfterMenu = WM_APP + 11;
constexpr UINT kActivateAfterMenu = WM_APP + 12;
// The background save's timer could not be set: the save it would have made, now.
constexpr UINT kSaveWithoutTimer = WM_APP + 13;

// The bar's buttons and the command each gives: a click on it, and Alt with the access letter
// of its caption in the design, wherever the focus is in the window.
struct BarButton {
  int id;
  void (NoteWindow::*command)();
};
constexpr BarButton kBarButtons[] = {
    {.id = contract::kOkButtonId, .command = &NoteWindow::HideToTray},
    {.id = contract::kStampButtonId, .command = &NoteWindow::InsertStamp},
    {.id = contract::kInfoButtonId, .command = &NoteWindow::ToggleInfoView},
    {.id = contract::kClearButtonId, .command = &NoteWindow::ClearNote},
    {.id = contract::kBackupButtonId, .command = &NoteWindow::BackupAndClear},
};

ShortCut KeyOf(const BarButton& button) {
  const ControlDesign* c = NoteWindowDesign().Find(button.id);
  return c ? AccessKey(c->caption) : 0;
}

HICON LoadFace(const wchar_t* name) {
  return static_cast<HICON>(::LoadImageW(::GetModuleHandleW(nullptr), name, IMAGE_ICON, ::GetSystemMetrics(SM_CXSMICON),
                                         ::GetSystemMetrics(SM_CYSMICON), LR_DEFAULTCOLOR));
}
}  // namespace

UINT NoteWindow::BringUpMessage() {
  static const UINT message = ::RegisterWindowMessageW(contract::kBringUpMessage);
  return message;
}

NoteWindow::NoteWindow() = default;
NoteWindow::~NoteWindow() = default;

void NoteWindow::Create(const std::wstring& noteFolder, const std::function<void(HWND)>& windowMade) {
  const FormDesign& d = NoteWindowDesign();
  starting_ = true;
  CreateOwnClass(contract::kNoteWindowClass, Widen(texts::kTitle).c_str(), WS_CAPTION | WS_THICKFRAME | WS_CLIPCHILDREN,
                 WS_EX_TOOLWINDOW | WS_EX_TOPMOST, d.left, d.top, d.width, d.height, Application::Instance().Handle());
  if (windowMade) windowMade(Handle());
  controls_.Build(Handle(), d);
  noteEdit_.Attach(controls_.Get(contract::kNoteEditId));
  infoView_.Attach(controls_.Get(contract::kInfoViewId));
  versionLabel_ = controls_.Get(contract::kVersionLabelId);
  okButton_ = controls_.Get(contract::kOkButtonId);
  ::SetWindowTextW(infoView_.Handle(), Widen(InformationText()).c_str());
  NameForScreenReaders(noteEdit_.Handle(), Widen(texts::kNoteName));
  NameForScreenReaders(infoView_.Handle(), Widen(texts::kInformationName));
  tabOrder_ = {noteEdit_.Handle(), infoView_.Handle()};

  CreateActions();
  CreateComponents();

  noteEdit_.OnChange = [this] { NoteChanged(); };
  noteEdit_.OnContextMenu = [this](int x, int y) { OpenNoteMenu(x, y); };
  OnClose = [this](CloseAction&) { keeper_.SaveAndTell(); };
  OnHide = [this] { HideTaskbarButton(); };
  // Show, close query and destroy are shared with the placement memory, which runs its passes
  // and the window's own handlers in their order.
  placement_ = std::make_unique<PlacementMemory>(*this);
  placement_->Attach({.show = [this] { HideTaskbarButton(); }});

  Guarded([&] { LoadAtStart(noteFolder); });
  Guarded([this] { keeper_.TellKeptFromLastRun(); });
  starting_ = false;
  // Served by the loop, once the start is through.
  if (std::exchange(bringUpHeld_, false)) ::PostMessageW(Handle(), BringUpMessage(), 0, 0);
  if (std::exchange(closeHeld_, false)) ::PostMessageW(Handle(), WM_CLOSE, 0, 0);
}

void NoteWindow::CreateComponents() {
  faces_.emplace_back(LoadFace(contract::kEmptyFaceResource));
  faces_.emplace_back(LoadFace(contract::kWrittenFaceResource));
  trayIcon_.Create();
  trayIcon_.popupMenu = &trayMenu_;
  trayIcon_.OnClick = [this] { ToggleShown(); };
  // The tip is in place when the designed face arrives: the icon enters the notification area
  // once, with both.
  trayIcon_.SetHint(Widen(texts::kTitle));
  trayIcon_.SetIcons({faces_[0].get(), faces_[1].get()});
  trayIcon_.SetIcon(faces_[0].get());
}

void NoteWindow::CreateActions() {
  // The edit actions work on whichever editor has the focus, and only when it can.
  auto editor = [this]() { return FocusedEditor(); };
  undoAction_ = {.caption = "&Undo",
                 .shortCut = kAlt | VK_BACK,
                 .OnExecute =
                     [editor] {
                       if (auto* e = editor()) e->Undo();
                     },
                 .OnUpdate =
                     [editor] {
                       auto* e = editor();
                       return e && e->CanUndo();
                     }};
  cutAction_ = {.caption = "Cu&t",
                .shortCut = kCtrl | 'X',
                .OnExecute =
                    [editor] {
                      if (auto* e = editor()) e->Cut();
                    },
                .OnUpdate =
                    [editor] {
                      auto* e = editor();
                      return e && e->HasSelection();
                    }};
  copyAction_ = {.caption = "&Copy",
                 .shortCut = kCtrl | 'C',
                 .OnExecute =
                     [editor] {
                       if (auto* e = editor()) e->Copy();
                     },
                 .OnUpdate =
                     [editor] {
                       auto* e = editor();
                       return e && e->HasSelection();
                     }};
  pasteAction_ = {.caption = "&Paste",
                  .shortCut = kCtrl | 'V',
                  .OnExecute =
                      [editor] {
                        if (auto* e = editor()) e->Paste();
                      },
                  .OnUpdate =
                      [editor] {
                        return editor() &&
                               (::IsClipboardFormatAvailable(CF_UNICODETEXT) || ::IsClipboardFormatAvailable(CF_TEXT));
                      }};
  selectAllAction_ = {.caption = "Select &All",
                      .OnExecute =
                          [editor] {
                            if (auto* e = editor()) e->SelectAll();
                          },
                      .OnUpdate =
                          [editor] {
                            auto* e = editor();
                            return e && e->TextLength() > 0;
                          }};
  hideAction_ = {.caption = "Minimize", .shortCut = VK_ESCAPE, .OnExecute = [this] { HideToTray(); }};
  toggleAction_ = {.caption = "&Restore", .OnExecute = [this] { ToggleShown(); }};
  exitAction_ = {.caption = "E&xit", .OnExecute = [this] { ExitProgram(); }};

  noteMenu_.items = {{.action = &undoAction_},  {}, {.action = &cutAction_},      {.action = &copyAction_},
                     {.action = &pasteAction_}, {}, {.action = &selectAllAction_}};
  trayMenu_.items = {{.action = &toggleAction_, .isDefault = true}, {}, {.action = &exitAction_}};
  okMenu_.items = {{.action = &hideAction_}, {.action = &exitAction_, .shortCut = kAlt | VK_F4}};
}

void NoteWindow::CreateTooltips() {
  if (tooltips_) return;
  // The common controls load only when the window is first shown: a start into the tray
  // needs none of them.
  static HMODULE comctl = LoadSystemLibrary(L"comctl32.dll");
  using InitFn = BOOL(WINAPI*)(const INITCOMMONCONTROLSEX*);
  auto init = reinterpret_cast<InitFn>(reinterpret_cast<void*>(::GetProcAddress(comctl, "InitCommonControlsEx")));
  INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_WIN95_CLASSES};
  if (!comctl || !init || !init(&icc)) return;
  tooltips_ = ::CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP,
                                CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, Handle(), nullptr,
                                ::GetModuleHandleW(nullptr), nullptr);
  ::SendMessageW(tooltips_, TTM_SETDELAYTIME, TTDT_INITIAL, kTooltipShowMs);
  ::SendMessageW(tooltips_, TTM_SETDELAYTIME, TTDT_AUTOPOP, kTooltipHideMs);
  ::SendMessageW(tooltips_, TTM_SETTIPBKCOLOR, ::GetSysColor(COLOR_INFOBK), 0);
  for (const ControlDesign& c : NoteWindowDesign().controls) {
    if (c.kind != Kind::Button || !c.hint) continue;
    std::wstring hint = Widen(c.hint);
    TOOLINFOW ti{};
    ti.cbSize = sizeof(ti);
    ti.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    ti.hwnd = Handle();
    ti.uId = reinterpret_cast<UINT_PTR>(controls_.Get(c.id));
    ti.lpszText = hint.data();
    ::SendMessageW(tooltips_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
  }
}

void NoteWindow::LoadAtStart(const std::wstring& noteFolder) {
  controls_.SetCaption(contract::kVersionLabelId, Widen(texts::kVersionLabel) + Widen(GetVersionText()));
  keeper_.KeepNoticesUnder(contract::kRegistryRoot + ExecutableBaseName());
  keeper_.Open(noteFolder, contract::kNoteBaseName, contract::kNoteExtension);
}

std::string NoteWindow::EncodedText(NoteEncoding& encoding) const {
  return noteEdit_.WithText([&](std::u16string_view t) { return EncodeNote(t, encoding); });
}

bool NoteWindow::TakeText(const std::u16string& text) {
  if (text == noteEdit_.Text()) return true;
  if (!noteEdit_.SetText(text, false)) return false;
  noteEdit_.EmptyUndo();
  ShowFace();
  return true;
}

void NoteWindow::PlaceCaret(bool atEnd) {
  const int at = atEnd ? noteEdit_.TextLength() : 0;
  noteEdit_.Select(at, at);
}

bool NoteWindow::SetBackgroundSaveTimer(unsigned ms) {
  return ::SetTimer(Handle(), kBackgroundSaveTimer, ms, nullptr) != 0;
}

void NoteWindow::StartBackgroundSaveTimer(unsigned ms) {
  if (SetBackgroundSaveTimer(ms)) return;
  // Without the timer no pause would ever end in a save: the text goes to disk as soon as the
  // loop is back instead (outside the keeping's own call). The retry of that save, should it
  // fail, would come straight back here and keep the loop from the user's input: it waits for
  // the next edit, a lost activation or the save the user asks for.
  if (!savingWithoutTimer_) ::PostMessageW(Handle(), kSaveWithoutTimer, 0, 0);
}

void NoteWindow::StopBackgroundSaveTimer() { ::KillTimer(Handle(), kBackgroundSaveTimer); }

void NoteWindow::ShowError(const std::wstring& message) { Application::Instance().ShowError(message); }

void NoteWindow::ShowNotice(const std::wstring& message) { Application::Instance().ShowNotice(message); }

void NoteWindow::CatchUpWithDisk() {
  Guarded([this] { keeper_.CatchUpWithDisk(); });
}

void NoteWindow::ExitProgram() {
  // A rescued text is safe too: the program ends either way.
  keeper_.SaveAndTell();
  Application::Instance().Terminate();
}

void NoteWindow::HideTaskbarButton() { ::ShowWindow(Application::Instance().Handle(), SW_HIDE); }

void NoteWindow::NoteChanged() {
  keeper_.Edited();
  ShowFace();
}

void NoteWindow::ShowFace() { trayIcon_.SetIcon(trayIcon_.Icons()[noteEdit_.TextLength() > 0 ? 1 : 0]); }

bool NoteWindow::CloseMenuFirst(UINT message) {
  if (!PopupMenu::AnyOpen()) return false;
  // A window hidden or raised under an open menu leaves the menu on screen with the keys.
  PopupMenu::CloseOpen();
  ::PostMessageW(Handle(), message, 0, 0);
  return true;
}

void NoteWindow::ToggleShown() {
  auto& app = Application::Instance();
  if (app.BringBoxForward() || CloseMenuFirst(kToggleAfterMenu)) return;
  if (Visible()) {
    // A rescued text keeps the window shown, as a failed save does: the note file lacks it.
    if (keeper_.SaveAndTell() == NoteKeeper::Kept::Rescued) return;
    Hide();
    app.Minimize();
    HideTaskbarButton();
    // The next show brings the window back where the user left it.
    placement_->StoreNow();
  } else {
    // The window comes up with what is on disk, not with what another program replaced.
    CatchUpWithDisk();
    Show();
    app.Restore();
    app.BringToFront();
    HideTaskbarButton();
    // tooltips_ wait for half a second of hovering anyway: make them once the window is up.
    if (!tooltips_) ::PostMessageW(Handle(), kCreateTooltips, 0, 0);
    Guarded([this] { keeper_.TellUnwritableFolderOnce(); });
  }
}

void NoteWindow::BringUp() {
  if (Visible() && ::GetForegroundWindow() != Handle()) {
    if (!CloseMenuFirst(kActivateAfterMenu)) Activate();
    return;
  }
  ToggleShown();
}

void NoteWindow::Activate() {
  // Typing must go into the note now, not into the program that was active.
  CatchUpWithDisk();
  Application::Instance().BringToFront();
}

void NoteWindow::ShowNoteView() {
  noteEdit_.SetVisible(true);
  infoView_.SetVisible(false);
  controls_.Layout();
}

void NoteWindow::HideToTray() {
  ShowNoteView();
  FocusControl(noteEdit_.Handle());
  ToggleShown();
}

void NoteWindow::InsertStamp() {
  ShowNoteView();
  noteEdit_.ReplaceSelectionNoUndo(Utf8ToUtf16(StampText(Now(), CurrentFormatSettings())));
  FocusControl(noteEdit_.Handle());
}

void NoteWindow::ToggleInfoView() {
  if (noteEdit_.Visible()) {
    noteEdit_.SetVisible(false);
    infoView_.SetVisible(true);
    controls_.Layout();
    FocusControl(infoView_.Handle());
  } else {
    ShowNoteView();
    FocusControl(noteEdit_.Handle());
  }
}

void NoteWindow::ClearNote() {
  if (noteEdit_.TextLength() > 0) noteEdit_.Clear();
  ShowNoteView();
  FocusControl(noteEdit_.Handle());
}

void NoteWindow::BackupAndClear() {
  keeper_.WriteBackup();
  ClearNote();
}

Memo* NoteWindow::FocusedEditor() {
  HWND focus = ::GetFocus();
  if (focus == noteEdit_.Handle()) return &noteEdit_;
  if (focus == infoView_.Handle()) return &infoView_;
  return nullptr;
}

void NoteWindow::OpenNoteMenu(int x, int y) {
  if (x == -1 && y == -1) {
    RECT r;
    ::GetWindowRect(noteEdit_.Handle(), &r);
    x = r.left;
    y = r.top;
  }
  if (::GetFocus() != noteEdit_.Handle()) ::SetFocus(noteEdit_.Handle());
  noteMenu_.Popup(Handle(), x, y);
}

void NoteWindow::OpenOkMenu(int x, int y) {
  if (x == -1 && y == -1) {
    RECT r;
    ::GetWindowRect(okButton_, &r);
    x = r.left;
    y = r.top;
  }
  okMenu_.Popup(Handle(), x, y);
}

bool NoteWindow::PreviewKey(MSG& msg) {
  if (!Visible() || (msg.hwnd != Handle() && !::IsChild(Handle(), msg.hwnd))) return false;
  ShortCut key = ShortCutFromKey(msg.wParam);
  HWND focus = ::GetFocus();
  if (key == VK_ESCAPE) return hideAction_.Execute(), true;
  if (key == (kAlt | VK_F4)) {
    // Exit's Alt+F4 belongs to the OK button's menu: it answers only while that button has the
    // focus. Otherwise Alt+F4 is the platform's close request.
    return focus == okButton_ && okMenu_.RunShortCut(key);
  }
  for (Action* a : {&undoAction_, &cutAction_, &copyAction_, &pasteAction_, &selectAllAction_}) {
    if (a->shortCut && a->shortCut == key) return a->Execute(), true;
  }
  for (const BarButton& b : kBarButtons) {
    if (key == KeyOf(b)) return (this->*b.command)(), true;
  }
  if (focus == noteEdit_.Handle() && (key == VK_APPS || key == (kShift | VK_F10))) return OpenNoteMenu(-1, -1), true;
  if (focus == okButton_ && (key == VK_APPS || key == (kShift | VK_F10))) return OpenOkMenu(-1, -1), true;
  // The information view takes no tab; it is the only tab stop while it shows.
  if ((key & 0xFF) == VK_TAB && focus == infoView_.Handle()) return true;
  return false;
}

bool NoteWindow::QueryEndSession() {
  // The placement is stored first; then the note must be safe on disk before the session ends.
  CloseQuery();
  return Guarded([this] { keeper_.SaveForSessionEnd(); });
}

LRESULT NoteWindow::ControlColour(HDC dc, HWND control) {
  int colour = COLOR_BTNFACE;
  if (control == noteEdit_.Handle()) colour = COLOR_INFOBK;
  if (control == infoView_.Handle()) colour = COLOR_WINDOW;
  ::SetBkColor(dc, ::GetSysColor(colour));
  ::SetTextColor(dc, ::GetSysColor(COLOR_WINDOWTEXT));
  return reinterpret_cast<LRESULT>(::GetSysColorBrush(colour));
}

LRESULT NoteWindow::HandleMessage(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_SIZE:
      controls_.Layout();
      return 0;
    case WM_GETMINMAXINFO: {
      // Never so small that the bar's buttons lie over each other.
      auto* info = reinterpret_cast<MINMAXINFO*>(lp);
      const SIZE least = controls_.MinimumOuterSize();
      info->ptMinTrackSize.x = std::max<LONG>(info->ptMinTrackSize.x, least.cx);
      info->ptMinTrackSize.y = std::max<LONG>(info->ptMinTrackSize.y, least.cy);
      return 0;
    }
    case WM_DPICHANGED: {
      // Moved to a monitor of another scale: fonts and controls follow, and the window takes the
      // place Windows suggests for it there.
      controls_.Rescale(HIWORD(wp));
      const auto* r = reinterpret_cast<const RECT*>(lp);
      ::SetWindowPos(Handle(), nullptr, r->left, r->top, r->right - r->left, r->bottom - r->top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    }
    case WM_COMMAND:
      if (HIWORD(wp) == EN_CHANGE && LOWORD(wp) == contract::kNoteEditId) {
        noteEdit_.ChangedByUser();
      } else if (HIWORD(wp) == BN_CLICKED) {
        for (const BarButton& b : kBarButtons) {
          if (b.id == LOWORD(wp)) (this->*b.command)();
        }
      }
      return 0;
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC:
      return ControlColour(reinterpret_cast<HDC>(wp), reinterpret_cast<HWND>(lp));
    case WM_CONTEXTMENU:
      if (reinterpret_cast<HWND>(wp) == okButton_) {
        OpenOkMenu(static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp)));
        return 0;
      }
      return 0;
    case WM_CLOSE:
      if (starting_) {
        closeHeld_ = true;
        return 0;
      }
      return Form::HandleMessage(msg, wp, lp);
    case WM_QUERYENDSESSION:
      return QueryEndSession() ? TRUE : FALSE;
    case WM_TIMER:
      if (wp != kBackgroundSaveTimer) return Form::HandleMessage(msg, wp, lp);
      keeper_.SaveInBackground();
      return 0;
    case WM_ACTIVATE: {
      const LRESULT result = Form::HandleMessage(msg, wp, lp);
      if (LOWORD(wp) == WA_INACTIVE) {
        keeper_.SaveInBackground();
      } else {
        keeper_.CatchUpWithDisk();
      }
      return result;
    }
    case WM_POWERBROADCAST:
      // The machine may not come back: what is typed goes to disk before it sleeps.
      if (wp == PBT_APMSUSPEND) keeper_.SaveInBackground();
      return TRUE;
    case WM_ENDSESSION:
      if (!wp) keeper_.SessionGoesOn();
      return 0;
    case kCreateTooltips:
      CreateTooltips();
      return 0;
    case kSaveWithoutTimer:
      savingWithoutTimer_ = true;
      Guarded([this] { keeper_.SaveInBackground(); });
      savingWithoutTimer_ = false;
      return 0;
    case kToggleAfterMenu:
      ToggleShown();
      return 0;
    case kActivateAfterMenu:
      if (Visible()) Activate();
      return 0;
    case WM_SETTINGCHANGE:
      return 0;
    default:
      if (msg == BringUpMessage()) {
        if (starting_) {
          bringUpHeld_ = true;
          Application::Instance().BringBoxForward();
        } else if (!Application::Instance().BringBoxForward()) {
          BringUp();
        }
        return 0;
      }
      return Form::HandleMessage(msg, wp, lp);
  }
}

void NoteWindow::SaveIfChanged() {
  if (keeper_.Unsaved()) Guarded([this] { keeper_.SaveIfUnsaved(); });
}

void NoteWindow::Terminate() {
  if (tooltips_) ::SendMessageW(tooltips_, TTM_ACTIVATE, FALSE, 0);
  Destroy();
}

}  // namespace pinslate
