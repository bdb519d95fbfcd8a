#include "app/note_window.h"

#include <commctrl.h>

#include <algorithm>
#include <new>
#include <stdexcept>
#include <utility>

#include "core/backup_name.h"
#include "core/texts.h"
#include "placement/placement_memory.h"
#include "store/note_file.h"
#include "win/module_path.h"
#include "win/regional_settings.h"
#include "win/version_info.h"
#include "win/win.h"

namespace pinslate {

namespace {
constexpr int kTooltipShowMs = 500;
constexpr int kTooltipHideMs = 2500;
constexpr UINT kCreateTooltips = WM_APP + 10;
constexpr UINT_PTR kSavePauseTimer = 1;
// The note is saved once it has rested this long. A save costs about 20 ms per MB, so a large
// note rests 2 s per MB: saving then takes about 1% of the time however long the note, up to
// a minute's rest.
constexpr UINT kPauseMs = 2000;
constexpr UINT kPausePerMegabyteMs = 2000;
constexpr UINT kLongestPauseMs = 60000;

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

void NoteWindow::Create(const std::function<void(HWND)>& windowMade) {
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
  tabOrder_ = {noteEdit_.Handle(), infoView_.Handle()};

  CreateActions();
  CreateComponents();

  noteEdit_.OnChange = [this] { NoteChanged(); };
  noteEdit_.OnContextMenu = [this](int x, int y) { OpenNoteMenu(x, y); };
  OnClose = [this](CloseAction&) { SaveAndTell(); };
  OnShow = [this] { HideTaskbarButton(); };
  OnHide = [this] { HideTaskbarButton(); };
  // The placement memory takes over show, close query and destroy once the design is loaded.
  placement_ = std::make_unique<PlacementMemory>(*this);
  placement_->Attach();

  Guarded([this] { LoadAtStart(); });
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

void NoteWindow::LoadAtStart() {
  controls_.SetCaption(contract::kVersionLabelId, Widen(texts::kVersionLabel) + Widen(GetVersionText()));
  NoteBasePath = ExecutableFolder() + contract::kNoteBaseName;
  NoteExtension = contract::kNoteExtension;
  RemoveSaveLeftovers(NoteFileName());
  LoadNote();
}

void NoteWindow::LoadNote() {
  std::wstring name = NoteFileName();
  if (NoteFileExists(name)) {
    LoadedNote note;
    // A file too big for this process's memory is one the editor cannot hold either.
    auto fits = [this](auto&& step) {
      try {
        return step();
      } catch (const std::bad_alloc&) {
      } catch (const std::length_error&) {
      }
      keepOnSave_ = true;
      throw Error(Widen(texts::kCapacityError));
    };
    try {
      note = fits([&] { return ReadNoteFile(name); });
    } catch (const Error& e) {
      keepOnSave_ = true;
      // The open failed (a system error): every show tries again. A note too big stays as it is.
      loadPending_ = e.code() != 0;
      throw;
    } catch (...) {
      keepOnSave_ = true;
      throw;
    }
    if (note.cutAtNul || note.invalid) keepOnSave_ = true;
    if (!fits([&] { return TakeLoaded(note); })) {
      keepOnSave_ = true;
      refused_ = note.disk;
      throw Error(Widen(texts::kCapacityError));
    }
    return;
  }
  noteEdit_.Select(0, 0);
}

bool NoteWindow::TakeLoaded(const LoadedNote& note) {
  if (note.text != noteEdit_.Text()) {
    if (!noteEdit_.SetText(note.text, false)) return false;
    noteEdit_.EmptyUndo();
    NoteChanged();
  }
  encoding_ = note.encoding;
  disk_ = note.disk;
  int end = noteEdit_.TextLength();
  noteEdit_.Select(end, end);
  // What the editor holds is what the file holds.
  unsaved_ = false;
  StopPause();
  if (note.cutAtNul || note.invalid) {
    const char* why = note.cutAtNul ? texts::kNulInNote : texts::kInvalidInNote;
    Application::Instance().ShowError(FormatMessageText(Widen(why), NoteFileName()));
  }
  return true;
}

void NoteWindow::CatchUpWithDisk() {
  if (unsaved_ || saving_ || NoteBasePath.empty()) return;
  const std::wstring name = NoteFileName();
  if (!loadPending_ && !ChangedOnDisk(name, disk_)) return;
  // A version the editor could not take whole waits for the next save, which keeps it aside.
  if (refused_.exists && !ChangedOnDisk(name, refused_)) return;
  const DiskVersion now = NoteFileVersion(name);
  if (!now.exists) return;
  LoadedNote note;
  bool whole = false;
  try {
    note = ReadNoteFile(name);
    whole = !note.cutAtNul && !note.invalid && TakeLoaded(note);
  } catch (const Error& e) {
    // Held open by the program that writes it (a system error): the next show or activation
    // tries again.
    if (e.code() != 0) return;
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
  }
  if (!whole) {
    refused_ = now;
    return;
  }
  loadPending_ = false;
  keepOnSave_ = false;
}

void NoteWindow::SaveAndTell() {
  try {
    SaveNote(true);
  } catch (...) {
    TellDeferred();
    throw;
  }
  TellDeferred();
}

void NoteWindow::TellDeferred() {
  for (const std::wstring& notice : std::exchange(deferredNotices_, {})) Application::Instance().ShowNotice(notice);
}

void NoteWindow::SaveInBackground() {
  StopPause();
  if (!unsaved_ || saving_ || NoteBasePath.empty()) return;
  try {
    SaveNote(false);
  } catch (const std::exception&) {
    // Still unsaved: the next pause, activation change or hide tries again, and a hide, Exit
    // or close says why it fails.
  }
}

void NoteWindow::StartPause() { ::SetTimer(Handle(), kSavePauseTimer, PauseMs(), nullptr); }

void NoteWindow::StopPause() { ::KillTimer(Handle(), kSavePauseTimer); }

UINT NoteWindow::PauseMs() const {
  const unsigned long long bytes = static_cast<unsigned long long>(noteEdit_.TextLength());
  const unsigned long long ms = bytes * kPausePerMegabyteMs / (1u << 20);
  return static_cast<UINT>(std::clamp<unsigned long long>(ms, kPauseMs, kLongestPauseMs));
}

void NoteWindow::SaveBeforeCrash() { SaveNote(false); }

void NoteWindow::SaveNote(bool tellUser) {
  // Through a symbolic link the save goes to the link's target, so that the link stays.
  const std::wstring name = SaveTargetOf(NoteFileName());
  // Nothing typed into an editor that could not read the note: the file is the note as it is.
  if (loadPending_ && !unsaved_ && NoteFileExists(name)) return;
  const bool wasSaving = std::exchange(saving_, true);
  struct Restore {
    bool& flag;
    bool value;
    ~Restore() { flag = value; }
  } restore{saving_, wasSaving};
  NoteEncoding encoding = encoding_;
  const std::string text = noteEdit_.WithText([&](std::u16string_view t) { return EncodeNote(t, encoding); });
  KeepPlan plan{.known = disk_,
                .keepUnloaded = keepOnSave_,
                .unloadedStem = NoteBasePath + contract::kUnloadedSuffix,
                // Another program wrote the note file since this run last read or wrote it: its
                // version is kept under a time-stamped name before the editor's text replaces it.
                .externalStem =
                    [] {
                      return NoteBasePath + Widen(FileNameSafe(BackupSuffix(Now(), CurrentFormatSettings()))) +
                             contract::kExternalSuffix;
                    },
                .ext = NoteExtension};
  Kept kept;
  auto keptNotice = [&] {
    std::wstring notice;
    if (!kept.unloaded.empty()) notice = FormatMessageText(Widen(texts::kKeptAside), kept.unloaded);
    for (const std::wstring& copy : kept.external) {
      if (!notice.empty()) notice += L"\n\n";
      notice += FormatMessageText(Widen(texts::kKeptExternal), copy);
    }
    return notice;
  };
  // Told once the note is on disk, so that a log-off waiting on the box loses nothing; told
  // also when the write fails, which must not hide where the other bytes went.
  // A save nobody asked for keeps its notice for the next one the user asks for.
  auto tell = [&](const std::wstring& notice) {
    if (notice.empty()) return;
    if (tellUser) {
      Application::Instance().ShowNotice(notice);
    } else {
      deferredNotices_.push_back(notice);
    }
  };
  try {
    disk_ = SaveKeeping(name, text, plan, kept);
  } catch (...) {
    if (!kept.unloaded.empty() || !kept.external.empty()) {
      // Kept already: the next save need not keep it again.
      disk_ = kept.known;
      keepOnSave_ = false;
    }
    tell(keptNotice());
    throw;
  }
  keepOnSave_ = false;
  unsaved_ = false;
  loadPending_ = false;
  StopPause();
  std::wstring notice = keptNotice();
  if (encoding != encoding_) {
    // Said once: the file is UTF-8 from now on, and the next start loads it as such.
    encoding_ = encoding;
    if (!notice.empty()) notice += L"\n\n";
    notice += FormatMessageText(Widen(texts::kNowUtf8), name);
  }
  tell(notice);
}

void NoteWindow::ExitProgram() {
  SaveAndTell();
  Application::Instance().Terminate();
}

void NoteWindow::HideTaskbarButton() { ::ShowWindow(Application::Instance().Handle(), SW_HIDE); }

void NoteWindow::NoteChanged() {
  unsaved_ = true;
  StartPause();
  trayIcon_.SetIcon(trayIcon_.Icons()[noteEdit_.TextLength() > 0 ? 1 : 0]);
}

void NoteWindow::ToggleShown() {
  auto& app = Application::Instance();
  if (Visible()) {
    SaveAndTell();
    Hide();
    app.Minimize();
    HideTaskbarButton();
  } else {
    // The window comes up with what is on disk, not with what another program replaced.
    Guarded([this] { CatchUpWithDisk(); });
    Show();
    app.Restore();
    app.BringToFront();
    HideTaskbarButton();
    // tooltips_ wait for half a second of hovering anyway: make them once the window is up.
    if (!tooltips_) ::PostMessageW(Handle(), kCreateTooltips, 0, 0);
  }
}

void NoteWindow::BringUp() {
  if (Visible() && ::GetForegroundWindow() != Handle()) {
    // Typing must go into the note now, not into the program that was active.
    Guarded([this] { CatchUpWithDisk(); });
    Application::Instance().BringToFront();
    return;
  }
  ToggleShown();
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
  // Separators of the regional settings must not turn into folders or streams of the name.
  std::wstring stem = NoteBasePath + Widen(FileNameSafe(BackupSuffix(Now(), CurrentFormatSettings())));
  // In the encoding the note's own save would take; the note itself is not switched by it.
  NoteEncoding encoding = encoding_;
  WriteNew(stem, NoteExtension, noteEdit_.WithText([&](std::u16string_view t) { return EncodeNote(t, encoding); }));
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
  if ((key & kAlt) && !(key & (kCtrl | kShift))) {
    switch (key & 0xFF) {
      case 'O':
        return HideToTray(), true;
      case 'T':
        return InsertStamp(), true;
      case 'I':
        return ToggleInfoView(), true;
      case 'C':
        return ClearNote(), true;
      case 'B':
        return BackupAndClear(), true;
      default:
        break;
    }
  }
  if (focus == noteEdit_.Handle() && (key == VK_APPS || key == (kShift | VK_F10))) return OpenNoteMenu(-1, -1), true;
  if (focus == okButton_ && (key == VK_APPS || key == (kShift | VK_F10))) return OpenOkMenu(-1, -1), true;
  // The information view takes no tab; it is the only tab stop while it shows.
  if ((key & 0xFF) == VK_TAB && focus == infoView_.Handle()) return true;
  return false;
}

bool NoteWindow::QueryEndSession() {
  // The session may end only once the note is safe on disk. With nothing to write, the file is
  // left alone: a note made read-only on purpose, or a newer one from another program.
  CloseQuery();
  // A file that could not be read at the start waits for the user's first keystroke.
  const bool mustKeepAside = keepOnSave_ && !loadPending_;
  if (!unsaved_ && !mustKeepAside) return true;
  return Guarded([this] { SaveAndTell(); });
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
    case WM_COMMAND:
      if (HIWORD(wp) == EN_CHANGE && LOWORD(wp) == contract::kNoteEditId) {
        noteEdit_.ChangedByUser();
      } else if (HIWORD(wp) == BN_CLICKED) {
        switch (LOWORD(wp)) {
          case contract::kOkButtonId:
            HideToTray();
            break;
          case contract::kStampButtonId:
            InsertStamp();
            break;
          case contract::kInfoButtonId:
            ToggleInfoView();
            break;
          case contract::kClearButtonId:
            ClearNote();
            break;
          case contract::kBackupButtonId:
            BackupAndClear();
            break;
          default:
            break;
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
      if (wp != kSavePauseTimer) return Form::HandleMessage(msg, wp, lp);
      SaveInBackground();
      return 0;
    case WM_ACTIVATE: {
      const LRESULT result = Form::HandleMessage(msg, wp, lp);
      if (LOWORD(wp) == WA_INACTIVE) {
        SaveInBackground();
      } else {
        CatchUpWithDisk();
      }
      return result;
    }
    case WM_POWERBROADCAST:
      // The machine may not come back: what is typed goes to disk before it sleeps.
      if (wp == PBT_APMSUSPEND) SaveInBackground();
      return TRUE;
    case WM_ENDSESSION:
      return 0;
    case kCreateTooltips:
      CreateTooltips();
      return 0;
    case WM_SETTINGCHANGE:
      return 0;
    default:
      if (msg == BringUpMessage()) {
        if (starting_) {
          bringUpHeld_ = true;
        } else {
          BringUp();
        }
        return 0;
      }
      return Form::HandleMessage(msg, wp, lp);
  }
}

void NoteWindow::SaveIfChanged() {
  if (unsaved_ && !NoteBasePath.empty()) Guarded([this] { SaveAndTell(); });
}

void NoteWindow::Terminate() {
  if (tooltips_) ::SendMessageW(tooltips_, TTM_ACTIVATE, FALSE, 0);
  Destroy();
}

}  // namespace pinslate
