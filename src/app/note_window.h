#pragma once
// The note window: its design, the two views, the button bar, the commands on the note, the
// tray presence and the placement memory.
#include <memory>

#include "core/line_breaks.h"
#include "store/note_file.h"
#include "tray/tray_icon.h"
#include "ui/actions.h"
#include "ui/design.h"
#include "ui/form.h"

namespace pinslate {

class FormPlacement;

// Control IDs, also what tests and automation find the controls by.
enum ControlId : int {
  kMemo1Id = 101,
  kPanel1Id = 102,
  kLabel1Id = 103,
  kMemo2Id = 109,
  kButton1Id = 111,
  kButton2Id = 112,
  kButton3Id = 113,
  kButton4Id = 114,
  kButton5Id = 115,
};

const FormDesign& Form1Design();
// The information view's text.
const char* InformationText();

class TForm1 : public Form {
 public:
  TForm1();
  ~TForm1() override;

  // Builds the window hidden, with its controls and components, then runs FormCreate.
  void Create();
  void Terminate();
  // Writes the note if it changed since the last save (the end of a run must not drop keys
  // that were still queued behind Exit).
  void SaveIfChanged();

  // Handlers.
  void FormCreate();
  void FormClose(CloseAction& action);
  void FormShow();
  void HideTaskbar();
  void Memo1Change();
  void RestoreExecute();
  void MinimizeExecute();
  void CloseExecute();
  void Button2Click();
  void Button3Click();
  void Button4Click();
  void Button5Click();
  void beenden();
  // The save of a process about to go: no box, nobody would answer it.
  void SaveBeforeCrash();

  // Shows the window as a click on the icon would, but never hides it.
  void BringUp();

  Memo Memo1, Memo2;
  HWND Panel1 = nullptr, Label1 = nullptr;
  HWND Button1 = nullptr, Button2 = nullptr, Button3 = nullptr, Button4 = nullptr, Button5 = nullptr;
  HWND Tooltips = nullptr;
  TrayIcon RxTrayIcon1;
  std::unique_ptr<FormPlacement> FormPlacement1;

  Action EditUndo1, EditCut1, EditCopy1, EditPaste1, EditSelectAll1;
  Action Minimize, Restore, Close;
  PopupMenu PopupMenu1, PopupMenu2, PopupMenu3;

  // The registered message a second start sends to bring this window up.
  static UINT BringUpMessage();
  // Offered every key message of the program (keyboard dispatch of the window).
  bool PreviewKey(MSG& msg);

 protected:
  void FreeComponents() override { RxTrayIcon1.Destroy(); }
  LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp) override;

 private:
  void CreateComponents();
  void CreateActions();
  void CreateTooltips();
  void LoadNote();
  void SaveNote(bool tellUser);
  Memo* FocusedEditor();
  void ShowNoteView();
  void OpenMemoMenu(int x, int y);
  void OpenButtonMenu(int x, int y);
  bool QueryEndSession();
  LRESULT ControlColour(HDC dc, HWND control);

  DesignedControls controls_;
  std::vector<UniqueIcon> faces_;
  LeadByteTable leadBytes_{};
  // The note file on disk could not be loaded whole: keep its bytes before replacing it.
  bool keepOnSave_ = false;
  // The note file as this run last read, wrote or kept it.
  DiskVersion disk_;
  // The note changed since it was last written.
  bool unsaved_ = false;
};

}  // namespace pinslate
