// Entry: build the hidden window, run the loop, end with exit code 0.
#include "app/note_window.h"
#include "app/single_instance.h"
#include "core/texts.h"
#include "store/note_file.h"
#include "win/module_path.h"
#include "win/regional_settings.h"
#include "win/win.h"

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
  // A second writer on the same note would lose whatever the other one saved last.
  SingleInstance instance;
  const std::wstring notePath = NoteFileIn(ExecutableFolder());
  if (!instance.Claim(notePath)) {
    SingleInstance::BringUpRunning(notePath, NoteWindow::BringUpMessage());
    return 0;
  }

  auto& app = Application::Instance();
  app.Initialize();
  app.SetTitle(Widen(texts::kTitle));
  // The regional settings are read when the first stamp needs them, and again after every
  // announced change.
  app.OnSettingChange = [] { ReloadFormatSettings(); };

  {
    NoteWindow form1;
    form1.Create();
    app.mainForm = &form1;
    app.OnKeyPreview = [&form1](MSG& msg) { return form1.PreviewKey(msg); };
    instance.Publish(form1.Handle());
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
  NoteBasePath.clear();
  NoteExtension.clear();
  return 0;
}
