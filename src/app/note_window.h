#pragma once
// The note window: its design, the two views, the button bar, the commands on the note, the
// tray presence and the placement memory. The note's keeping is NoteKeeper's; the window is its
// host.
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/note_keeper.h"
#include "tray/tray_icon.h"
#include "ui/actions.h"
#include "ui/design.h"
#include "ui/form.h"
#include "win/contract.h"
#include "win/handles.h"

namespace pinslate {

class PlacementMemory;

const FormDesign& NoteWindowDesign();
// The information view's text.
const char* InformationText();

class NoteWindow : public Form, private NoteHost {
 public:
  NoteWindow();
  ~NoteWindow() override;

  // Builds the window hidden, with its controls and components, then loads the note file of
  // `noteFolder` (with its trailing separator). `windowMade` gets the window as soon as it
  // exists; a bring-up that reaches it before the start is done is held until then.
  void Create(const std::wstring& noteFolder, const std::function<void(HWND)>& windowMade = {});
  void Terminate();
  // Writes the note if it changed since the last save (the end of a run must not drop keys
  // that were still queued behind Exit).
  void SaveIfChanged();
  // The save of a process about to go: no box, nobody would answer it.
  void SaveBeforeCrash() { keeper_.SaveBeforeCrash(); }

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
  // Sets the background save's timer; false when the system cannot. A call of its own, so that
  // a test can refuse it as a system out of resources would.
  virtual bool SetBackgroundSaveTimer(unsigned ms);

 private:
  void CreateComponents();
  void CreateActions();
  void CreateTooltips();
  void LoadAtStart(const std::wstring& noteFolder);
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
  // Shows what is on disk unless the editor holds something unsaved (NoteKeeper).
  void CatchUpWithDisk();
  void ShowFace();
  // The note editor, the background save's timer and the boxes, as the keeping sees them.
  std::string EncodedText(NoteEncoding& encoding) const override;
  int TextLength() const override { return noteEdit_.TextLength(); }
  bool TakeText(const std::u16string& text) override;
  void PlaceCaret(bool atEnd) override;
  void StartBackgroundSaveTimer(unsigned ms) override;
  void StopBackgroundSaveTimer() override;
  void ShowError(const std::wstring& message) override;
  void ShowNotice(const std::wstring& message) override;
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

  NoteKeeper keeper_{*this};
  // Create has not finished; a bring-up or a close request in that time waits for its end (the
  // note is not loaded yet, and the program could not end from inside its start).
  bool starting_ = false;
  bool bringUpHeld_ = false;
  bool closeHeld_ = false;
  // The save that stands in for a timer that could not be set is under way.
  bool savingWithoutTimer_ = false;
};

}  // namespace pinslate
