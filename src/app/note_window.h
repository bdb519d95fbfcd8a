#pragma once
// The note window: its design, the two views, the button bar, the commands on the note, the
// tray presence and the placement memory.
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/note_encoding.h"
#include "store/note_file.h"
#include "tray/tray_icon.h"
#include "ui/actions.h"
#include "ui/design.h"
#include "ui/form.h"
#include "win/contract.h"

namespace pinslate {

class PlacementMemory;

const FormDesign& NoteWindowDesign();
// The information view's text.
const char* InformationText();

class NoteWindow : public Form {
 public:
  NoteWindow();
  ~NoteWindow() override;

  // Builds the window hidden, with its controls and components, then loads the note.
  // `windowMade` gets the window as soon as it exists; a bring-up that reaches it before the
  // start is done is held until then.
  void Create(const std::function<void(HWND)>& windowMade = {});
  void Terminate();
  // Writes the note if it changed since the last save (the end of a run must not drop keys
  // that were still queued behind Exit).
  void SaveIfChanged();
  // The save of a process about to go: no box, nobody would answer it.
  void SaveBeforeCrash();

  // The commands a user gives.
  void ToggleShown();
  void HideToTray();
  void ExitProgram();
  void InsertStamp();
  void ToggleInfoView();
  void ClearNote();
  void BackupAndClear();
  // A second start, which is what a shortcut key on the program gives: like a click on the
  // icon, except that a shown window that is not active is activated rather than hidden.
  void BringUp();

  // The registered message a second start sends to bring this window up.
  static UINT BringUpMessage();
  // Offered every key message of the program (keyboard dispatch of the window).
  bool PreviewKey(MSG& msg);

  // Parts that tests inspect.
  Memo& NoteEdit() { return noteEdit_; }
  HWND Tooltips() const { return tooltips_; }
  PopupMenu& NoteMenu() { return noteMenu_; }
  PopupMenu& TrayMenu() { return trayMenu_; }
  PopupMenu& OkMenu() { return okMenu_; }
  const PlacementMemory& Placement() const { return *placement_; }
  std::array<Action*, 5> EditActions() {
    return {&undoAction_, &cutAction_, &copyAction_, &pasteAction_, &selectAllAction_};
  }

 protected:
  void FreeComponents() override { trayIcon_.Destroy(); }
  LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp) override;

 private:
  void CreateComponents();
  void CreateActions();
  void CreateTooltips();
  void LoadAtStart();
  void LoadNote();
  void SaveAndTell();
  void SaveNote(bool tellUser);
  void HideTaskbarButton();
  // With a menu open: closes it and posts `message` to come back once its loop has ended; true
  // then, and the caller does nothing now.
  bool CloseMenuFirst(UINT message);
  // The bring-up of a shown window that is not active.
  void Activate();
  void NoteChanged();
  Memo* FocusedEditor();
  void ShowNoteView();
  void OpenNoteMenu(int x, int y);
  void OpenOkMenu(int x, int y);
  bool QueryEndSession();
  // The pause after an edit: a one-shot timer that every edit starts again; none runs while
  // nothing is unsaved.
  void StartPause();
  void StopPause();
  UINT PauseMs() const;
  // A save nobody asked for (pause, lost activation, suspend): it shows no box; a failure leaves
  // the note unsaved for the next try, a notice waits for the next save the user asked for.
  void SaveInBackground();
  void TellDeferred();
  // Shows what is on disk when another program changed the note file and the editor holds
  // nothing unsaved; also the retry of a load that failed at the start.
  void CatchUpWithDisk();
  // Puts a loaded note into the editor as the start does; false when the editor refuses it.
  bool TakeLoaded(const LoadedNote& note);
  LRESULT ControlColour(HDC dc, HWND control);

  DesignedControls controls_;
  Memo noteEdit_, infoView_;
  HWND versionLabel_ = nullptr;
  HWND okButton_ = nullptr;
  HWND tooltips_ = nullptr;
  TrayIcon trayIcon_;
  std::unique_ptr<PlacementMemory> placement_;
  std::vector<UniqueIcon> faces_;

  Action undoAction_, cutAction_, copyAction_, pasteAction_, selectAllAction_;
  Action hideAction_, toggleAction_, exitAction_;
  PopupMenu noteMenu_, trayMenu_, okMenu_;

  // The encoding the note file is saved in: the one it was loaded in, ANSI without a file, and
  // UTF-8 from the first save of an ANSI note that the code page cannot hold.
  NoteEncoding encoding_ = NoteEncoding::Ansi;
  // The note file on disk could not be loaded whole: keep its bytes before replacing it.
  bool keepOnSave_ = false;
  // The note file as this run last read, wrote or kept it.
  DiskVersion disk_;
  // The note changed since it was last written.
  bool unsaved_ = false;
  // Create has not finished; a bring-up or a close request in that time waits for its end (the
  // note is not loaded yet, and the program could not end from inside its start).
  bool starting_ = false;
  bool bringUpHeld_ = false;
  bool closeHeld_ = false;
  // The start could not read the note file: every show tries again until the user types.
  bool loadPending_ = false;
  // A version of the note file that the editor could not take whole: a show leaves it for the
  // next save, which keeps it aside.
  DiskVersion refused_;
  // A save (with its boxes) is under way: nothing else may save or load meanwhile.
  bool saving_ = false;
  // Notices of background saves, told at the next save the user asks for.
  std::vector<std::wstring> deferredNotices_;
};

}  // namespace pinslate
