#pragma once
// The note's keeping: what the editor holds against what the note file holds. It loads the note,
// saves it when the user asks and in the background, catches up with what other programs write
// to the file, and keeps aside every version a save would otherwise lose.
#include <string>
#include <vector>

#include "core/note_encoding.h"
#include "store/note_file.h"

namespace pinslate {

// What the keeping needs of the window: its note editor, the background save's timer and the
// boxes.
class NoteHost {
 public:
  // The editor's text as the note file's bytes in `encoding` (EncodeNote may switch it).
  virtual std::string EncodedText(NoteEncoding& encoding) const = 0;
  virtual int TextLength() const = 0;
  // Puts a text read from the note file into the editor, without undo history and without an
  // edit of the user; nothing to do when it holds that text already. False when the editor
  // refuses it (its capacity is exceeded).
  virtual bool TakeText(const std::u16string& text) = 0;
  // The caret at the start or at the end of the text.
  virtual void PlaceCaret(bool atEnd) = 0;
  // The background save's one-shot timer; when it fires the window calls
  // NoteKeeper::SaveInBackground.
  virtual void StartBackgroundSaveTimer(unsigned ms) = 0;
  virtual void StopBackgroundSaveTimer() = 0;
  virtual void ShowError(const std::wstring& message) = 0;
  virtual void ShowNotice(const std::wstring& message) = 0;

 protected:
  ~NoteHost() = default;
};

class NoteKeeper {
 public:
  explicit NoteKeeper(NoteHost& host) : host_(host) {}

  // Takes the note file's place (`folder` with its trailing separator; the base name and the
  // extension name the note file and every backup and kept copy beside it), removes what saves
  // killed midway left there and loads the note. Throws what keeps the note from loading.
  void Open(const std::wstring& folder, const std::wstring& baseName, const std::wstring& extension);
  std::wstring FileName() const { return basePath_ + extension_; }

  // Where a notice that the end of a session would drop waits for the next start: a value
  // under this key of HKEY_CURRENT_USER. Without one such a notice is told at the next save.
  void KeepNoticesUnder(const std::wstring& registryKey) { noticeKey_ = registryKey; }
  // The notice the last run's session end left, once; then it is removed.
  void TellKeptFromLastRun();
  // The first show says so when the note's folder does not take new files.
  void TellUnwritableFolderOnce();

  // The user changed the text: unsaved, and the background save waits for a rest.
  void Edited();
  // The save the user asks for (hide, Exit, close): boxes for what it did and what failed,
  // and the notices that waited, in one box. With nothing unsaved and a newer note file from
  // another program nothing is written: the next show loads that file. Rescued: the note's
  // folder or file cannot be written, and the text went to a rescue file instead, which the
  // error box names. Throws the failure when the text is in neither.
  enum class Kept { InTheNote, Rescued };
  Kept SaveAndTell();
  // A save nobody asked for (a rest after typing, lost activation, suspend): it shows no box; a
  // failure leaves the note unsaved and starts the rest again, twice as long each time up to a
  // minute, until a save succeeds; a notice waits for the next save the user asks for.
  void SaveInBackground();
  // The end of a run must not drop keys that were still queued behind Exit.
  void SaveIfUnsaved();
  // The save of a process about to go: no box, nobody would answer it.
  void SaveBeforeCrash() { Save(); }
  // The session may end only once the note is safe on disk. With nothing to write the file is
  // left alone: a note made read-only on purpose, or a newer one from another program. Throws
  // the failure.
  void SaveForSessionEnd();
  // The session did not end after all: a notice kept for the next start waits for the next
  // save instead.
  void SessionGoesOn();
  // Shows what is on disk when another program changed the note file and the editor holds
  // nothing unsaved; also the retry of a load that failed at the start.
  void CatchUpWithDisk();
  // Writes the editor's text to a new time-stamped backup beside the note file, in the
  // encoding the note's own save would take (the note itself is not switched by it). Returns
  // its name.
  std::wstring WriteBackup();

  bool Unsaved() const { return unsaved_; }

 private:
  void Load();
  void Save();
  // The notices that are still true, joined; the waiting list is emptied.
  std::wstring PendingText();
  void TellPending();
  // Shows a box that the end of a session may take away unanswered: until it is answered, the
  // next start has its text.
  void Tell(const std::wstring& text, bool error);
  void KeepForNextStart(const std::wstring& text);
  std::wstring TakeKeptForNextStart();
  // Writes the editor's text to a rescue file; its name, or empty when even that fails.
  std::wstring Rescue();
  // Puts a loaded note into the editor as the start does; false when the editor refuses it.
  bool TakeLoaded(const LoadedNote& note);
  unsigned BackgroundSaveDelayMs() const;
  // The rest before the next try of a background save that failed.
  unsigned RetryDelayMs() const;

  NoteHost& host_;
  // The note file is basePath_ + extension_; backups and kept copies are basePath_ + a suffix +
  // extension_. Empty until Open.
  std::wstring basePath_, baseName_, extension_;
  bool opened_ = false;
  // The encoding the note file is saved in: the one it was loaded in, ANSI without a file, and
  // UTF-8 from the first save of an ANSI note that the code page cannot hold.
  NoteEncoding encoding_ = NoteEncoding::Ansi;
  // The note file on disk could not be loaded whole: keep its bytes before replacing it.
  bool keepOnSave_ = false;
  // The note file as this run last read, wrote or kept it.
  DiskVersion disk_;
  // The note changed since it was last written.
  bool unsaved_ = false;
  // The start could not read the note file: every show tries again until the user types.
  bool loadPending_ = false;
  // A version of the note file that the editor could not take whole: a show leaves it for the
  // next save, which keeps it aside.
  DiskVersion refused_;
  // A save (with its boxes) is under way: nothing else may save or load meanwhile.
  bool saving_ = false;
  // Notices of saves, told in one box at the next save the user asks for, each only while it
  // is still true: the kept file is still there, the note is still stored as UTF-8.
  struct Notice {
    std::wstring text;
    std::wstring keptFile;
    bool aboutEncoding = false;
  };
  std::vector<Notice> pending_;
  // Background saves that failed in a row.
  unsigned failedTries_ = 0;
  bool folderChecked_ = false;
  std::wstring noticeKey_;
  // Within the query of a session's end: a box may be dropped with the session.
  bool endingSession_ = false;
  // The editor's text is in a rescue file and has not changed since: the end of the run
  // writes no second one.
  bool rescuedUnchanged_ = false;
};

}  // namespace pinslate
