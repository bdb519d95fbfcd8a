// Entry: build the hidden window, run the loop, end with exit code 0.
#include "app/note_window.h"
#include "app/single_instance.h"
#include "core/texts.h"
#include "store/note_file.h"
#include "win/module_path.h"
#include "win/regional_settings.h"
#include "win/text.h"

using namespace pinslate;

namespace {
NoteWindow* g_form = nullptr;

// A crash must not take the typed note with it: write it out before the process goes.
LONG WINAPI SaveNoteOnCrash(EXCEPTION_POINTERS*) {
  if (NoteWindow* form = std::exchange(g_form, nullptr)) {
    try {
      form->SaveBeforeCrash();
    } catch (...) {
    }
  }
  return EXCEPTION_CONTINUE_SEARCH;
}

// DLLs come from the system folder only, also those that system DLLs load by name later: the
// program's own folder and the current one are the user's, and a DLL placed there must never be
// picked up.
void RestrictDllSearch() {
  using SetDefaultDllDirectoriesFn = BOOL(WINAPI*)(DWORD);
  // Windows 7 has it only with the update KB2533623.
  auto restrict = reinterpret_cast<SetDefaultDllDirectoriesFn>(
      reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "SetDefaultDllDirectories")));
  if (restrict&& restrict(LOAD_LIBRARY_SEARCH_SYSTEM32)) return;
  ::SetDllDirectoryW(L"");
}

// A start that must not run (the guard cannot be trusted, or the running instance cannot be
// reached) tells the user why and ends.
int Refuse(const std::exception& e) {
  auto& app = Application::Instance();
  app.Initialize();
  app.SetTitle(Widen(texts::kTitle));
  app.ShowException(e);
  return 1;
}

WindowState StartupWindowState() {
  STARTUPINFOW si{};
  si.cb = sizeof(si);
  ::GetStartupInfoW(&si);
  if (!(si.dwFlags & STARTF_USESHOWWINDOW)) return WindowState::Normal;
  if (si.wShowWindow == SW_SHOWMAXIMIZED) return WindowState::Maximized;
  if (si.wShowWindow == SW_SHOWMINNOACTIVE) return WindowState::Minimized;
  return WindowState::Normal;
}
}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  RestrictDllSearch();
  // A second writer on the same note would lose whatever the other one saved last.
  SingleInstance instance;
  bool writer = false;
  try {
    writer = instance.Claim(ExecutableFolder());
    if (!writer) instance.BringUpRunning(NoteWindow::BringUpMessage());
  } catch (const std::exception& e) {
    return Refuse(e);
  }
  if (!writer) return 0;

  auto& app = Application::Instance();
  app.Initialize();
  app.SetTitle(Widen(texts::kTitle));
  // The regional settings are read when the first stamp needs them, and again after every
  // announced change.
  app.OnSettingChange = [] { ReloadFormatSettings(); };

  {
    NoteWindow form1;
    // Main window from the start, so that a close request to the application window during
    // the start reaches it (and waits there until the start is done).
    app.mainForm = &form1;
    // Published before the note is loaded: a second start while this one still shows a box
    // of its start is answered once the start is done.
    form1.Create(ExecutableFolder(), [&instance](HWND window) { instance.Publish(window); });
    app.OnKeyPreview = [&form1](MSG& msg) { return form1.PreviewKey(msg); };
    g_form = &form1;
    ::SetUnhandledExceptionFilter(SaveNoteOnCrash);
    form1.windowState = StartupWindowState();

    app.Run();
    form1.SaveIfChanged();
    g_form = nullptr;

    // Termination: owned windows hidden, tooltips off, the window destroyed.
    app.OnKeyPreview = nullptr;
    ::ShowWindow(form1.Handle(), SW_HIDE);
    form1.Terminate();
    app.mainForm = nullptr;
  }
  return 0;
}
