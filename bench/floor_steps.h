// The steps the job floor times inside itself, and the message through which the benchmark
// driver asks for them. Shared by job_floor.cpp and bench_driver.cpp.
#pragma once

#include <windows.h>

namespace pinslate::bench {

// Sent to the job floor's tray window: wParam is a FloorStep, the answer the step's duration at
// its last run, in microseconds.
inline constexpr UINT kFloorStepMessage = WM_APP + 2;

enum FloorStep : int {
  // start, from the entry to the message loop
  // DLL search limited; the single-instance guard: the folder's final path, the user's SID, a
  // mutex and the published window's place that only the user may open and that the user owns
  kStartGuard,
  kStartVersion,  // version.dll from the system folder, the version resource read
  // owner window, note window, its nine controls, fonts and layout, the window published
  kStartWindows,
  kStartTray,  // tray window, the two faces loaded, the icon added
  // the note file read whole with its identity and final path, leftover temporary files of a
  // cut-short save looked for, decoded (its mark, else the code page), NULs and line breaks checked
  kStartNoteRead,
  kStartNoteSet,  // the text set into the note editor, the face and the caret
  // show on a tray click, until the calls return; the paint follows in the message loop
  kShowCheck,      // with nothing unsaved, the note file's identity: changed elsewhere? (then loaded)
  kShowRegistry,   // key created or opened, subkey opened, the stored values read, keys closed
  kShowPlacement,  // the placement taken, its caption kept in the work area, handed back once
  kShowWindow,     // ShowWindow of the note window
  kShowOwner,      // owner restored, note window brought to the front, owner hidden
  // hide with save; a save in the background (a pause, lost activation) takes the same steps up
  // to the replace
  kHideText,  // the note's text encoded from the edit field's own buffer (EM_GETHANDLE)
  // the note file opened for its attributes: final path, identity (changed elsewhere?) and
  // attributes (read-only? which to keep?)
  kHideCheck,
  kHideKeep,     // only when another program changed the file: its version kept
  kHideWrite,    // a temporary file of a name of its own created and written
  kHideFlush,    // its buffers flushed, handle closed
  kHideReplace,  // MoveFileEx over the note, its identity taken again
  kHideWindow,   // ShowWindow(SW_HIDE) of the note window
  kHideOwner,    // owner minimised and hidden
  // Calls Pinslate makes beyond the job, made only by a job floor started with "extras", so that
  // what they cost is measured in the same run. In that mode each stored value is also asked
  // twice (its size, then its data), which the registry pass then holds.
  kExtraSecondCheck,      // show: the note file's identity asked again, at the show's activation
  kExtraOwnerFirst,       // show: the owner hidden once more before the window shows
  kExtraPlacement,        // show: the placement taken and handed back a second time
  kExtraTopmost,          // show: SetWindowPos(HWND_TOPMOST) after ShowWindow
  kExtraFocus,            // show: SetFocus to the editor after the owner is restored
  kExtraSecondOpen,       // hide: the note file opened once more, for its final path apart
  kExtraReadOnly,         // hide: the note file's attributes asked apart from its identity
  kExtraOwnerBeforeHide,  // hide: the owner hidden before the window hides
  kExtraStacking,         // start: each of the other eight controls raised in turn as well
  kExtraLabelAgain,       // start: the label's caption set and measured a second time
  kExtraScreenDC,         // start: the screen's device context taken three times more
  kExtraNoteLookups,      // start: the note file asked for apart from its open, and opened for its path
  kFloorSteps
};

}  // namespace pinslate::bench
