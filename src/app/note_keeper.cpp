#include "app/note_keeper.h"

#include <algorithm>
#include <new>
#include <stdexcept>
#include <utility>

#include "core/backup_name.h"
#include "core/error_text.h"
#include "core/texts.h"
#include "store/rescue_copy.h"
#include "win/contract.h"
#include "win/error.h"
#include "win/file_path.h"
#include "win/regional_settings.h"
#include "win/registry.h"
#include "win/text.h"

namespace pinslate {

namespace {
// The note is saved once it has rested this long. A save costs about 20 ms per MB, so a large
// note rests 2 s per MB: saving then takes about 1% of the time however long the note, up to
// a minute's rest.
constexpr unsigned kRestMs = 2000;
constexpr unsigned kRestPerMegabyteMs = 2000;
constexpr unsigned kLongestRestMs = 60000;
// Doubling the rest more often than this reaches the longest one from any rest.
constexpr unsigned kMostDoublings = 5;

// A flag set for one scope.
struct SetFor {
  bool& flag;
  bool value;
  SetFor(bool& f, bool v) : flag(f), value(std::exchange(f, v)) {}
  ~SetFor() { flag = value; }
};

// Separators of the regional settings must not turn into folders or streams of the name.
std::wstring StampedSuffix() { return Widen(FileNameSafe(BackupSuffix(Now(), CurrentFormatSettings()))); }
}  // namespace

void NoteKeeper::Open(const std::wstring& folder, const std::wstring& baseName, const std::wstring& extension) {
  basePath_ = folder + baseName;
  baseName_ = baseName;
  extension_ = extension;
  opened_ = true;
  RemoveSaveLeftovers(FileName());
  Load();
}

void NoteKeeper::Load() {
  const std::wstring name = FileName();
  if (!NoteFileExists(name)) {
    host_.PlaceCaret(false);
    return;
  }
  LoadedNote note;
  // A file too big for this process's memory is one the editor cannot hold either.
  auto fits = [this](auto&& step) {
    try {
      return step();
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
    keepOnSave_ = true;
    ThrowError(ErrorKind::Capacity, texts::kCapacityError, {}, ERROR_SUCCESS);
  };
  try {
    note = fits([&] { return ReadNoteFile(name); });
  } catch (const Error& e) {
    keepOnSave_ = true;
    // The file could not be opened or read (held by another program, say): every show tries
    // again. A note too big stays as it is.
    loadPending_ = e.kind() == ErrorKind::Open;
    throw;
  } catch (...) {
    keepOnSave_ = true;
    throw;
  }
  if (note.cutAtNul || note.invalid) keepOnSave_ = true;
  if (!fits([&] { return TakeLoaded(note); })) {
    keepOnSave_ = true;
    refused_ = note.disk;
    ThrowError(ErrorKind::Capacity, texts::kCapacityError, {}, ERROR_SUCCESS);
  }
}

bool NoteKeeper::TakeLoaded(const LoadedNote& note) {
  if (!host_.TakeText(note.text)) return false;
  encoding_ = note.encoding;
  disk_ = note.disk;
  host_.PlaceCaret(true);
  // What the editor holds is what the file holds; a notice about the encoding of what it held
  // before is no longer true.
  unsaved_ = false;
  rescuedUnchanged_ = false;
  failedTries_ = 0;
  host_.StopBackgroundSaveTimer();
  std::erase_if(pending_, [](const Notice& n) { return n.aboutEncoding; });
  if (note.cutAtNul || note.invalid) {
    const char* why = note.cutAtNul ? texts::kNulInNote : texts::kInvalidInNote;
    host_.ShowError(FormatMessageText(Widen(why), FileName()));
  }
  return true;
}

void NoteKeeper::CatchUpWithDisk() {
  if (unsaved_ || saving_ || !opened_) return;
  const std::wstring name = FileName();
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
    // Held open by the program that writes it: the next show or activation tries again. A
    // version too big is refused until it changes.
    if (e.kind() == ErrorKind::Open) return;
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

void NoteKeeper::Edited() {
  unsaved_ = true;
  rescuedUnchanged_ = false;
  host_.StartBackgroundSaveTimer(BackgroundSaveDelayMs());
}

unsigned NoteKeeper::BackgroundSaveDelayMs() const {
  const unsigned long long bytes = static_cast<unsigned long long>(host_.TextLength());
  const unsigned long long ms = bytes * kRestPerMegabyteMs / (1u << 20);
  return static_cast<unsigned>(std::clamp<unsigned long long>(ms, kRestMs, kLongestRestMs));
}

unsigned NoteKeeper::RetryDelayMs() const {
  const unsigned doublings = failedTries_ > 0 ? failedTries_ - 1 : 0;
  return std::min(BackgroundSaveDelayMs() << doublings, kLongestRestMs);
}

NoteKeeper::Kept NoteKeeper::SaveAndTell() {
  // Nothing unsaved, and another program wrote a newer note file (a sync tool, an editor): that
  // file is the note now, and the next show loads it. Writing the older text over it would only
  // make a copy of it necessary.
  if (!unsaved_ && !keepOnSave_ && !loadPending_ && ChangedOnDisk(SaveTargetOf(FileName()), disk_)) {
    TellPending();
    return Kept::InTheNote;
  }
  try {
    Save();
  } catch (const Error& e) {
    // The folder or the file cannot be written (a read-only medium or share, a folder without
    // the right, a read-only file): the text goes where this user can always write, and nothing
    // is lost. A file held for now by another program is no such case.
    const bool refused = RefusedAsNotWritable(e.code()) && CannotBeWritten(SaveTargetOf(FileName()));
    const std::wstring rescued = refused ? Rescue() : std::wstring();
    TellPending();
    if (rescued.empty()) throw;
    rescuedUnchanged_ = true;
    Tell(WithFullStop(e.message()) + L"\n\n" + FormatMessageText(Widen(texts::kRescued), rescued), true);
    return Kept::Rescued;
  } catch (...) {
    TellPending();
    throw;
  }
  TellPending();
  return Kept::InTheNote;
}

std::wstring NoteKeeper::Rescue() {
  try {
    NoteEncoding encoding = encoding_;
    const std::string text = host_.EncodedText(encoding);
    return WriteRescueCopy(baseName_ + StampedSuffix() + contract::kRescuedSuffix, extension_, text);
  } catch (const std::exception&) {
    // Even the rescue failed: the save's own error says what to do.
    return {};
  }
}

void NoteKeeper::TellUnwritableFolderOnce() {
  if (std::exchange(folderChecked_, true) || !opened_) return;
  const std::wstring target = SaveTargetOf(FileName());
  const std::wstring folder = FolderOf(target);
  if (folder.empty() || !FolderRefusesWrites(folder)) return;
  host_.ShowNotice(FormatMessageText(Widen(texts::kFolderNotWritable), folder.substr(0, folder.size() - 1)));
}

std::wstring NoteKeeper::PendingText() {
  std::wstring text;
  for (const Notice& n : std::exchange(pending_, {})) {
    // A kept file moved or deleted since, a note no longer stored as UTF-8: no longer true.
    if (!n.keptFile.empty() && !NoteFileExists(n.keptFile)) continue;
    if (n.aboutEncoding && encoding_ != NoteEncoding::Utf8) continue;
    if (!text.empty()) text += L"\n\n";
    text += n.text;
  }
  return text;
}

void NoteKeeper::TellPending() {
  if (const std::wstring text = PendingText(); !text.empty()) Tell(text, false);
}

void NoteKeeper::Tell(const std::wstring& text, bool error) {
  if (endingSession_) KeepForNextStart(text);
  if (error) {
    host_.ShowError(text);
  } else {
    host_.ShowNotice(text);
  }
  if (endingSession_) TakeKeptForNextStart();
}

void NoteKeeper::KeepForNextStart(const std::wstring& text) {
  if (noticeKey_.empty()) return;
  // One value: a notice kept before and not shown yet comes first.
  const std::wstring earlier = TakeKeptForNextStart();
  LSTATUS status = ERROR_SUCCESS;
  if (UniqueKey key = CreateKey(HKEY_CURRENT_USER, noticeKey_, status))
    WriteStringValue(key.get(), contract::kValueUnshownNotice, earlier.empty() ? text : earlier + L"\n\n" + text);
}

std::wstring NoteKeeper::TakeKeptForNextStart() {
  if (noticeKey_.empty()) return {};
  const StringValue kept =
      ReadStringValue(OpenKeyForReading(HKEY_CURRENT_USER, noticeKey_).get(), contract::kValueUnshownNotice);
  if (kept.kind == StringValue::Kind::Missing) return {};
  LSTATUS status = ERROR_SUCCESS;
  if (UniqueKey key = CreateKey(HKEY_CURRENT_USER, noticeKey_, status))
    ::RegDeleteValueW(key.get(), contract::kValueUnshownNotice);
  return kept.kind == StringValue::Kind::Text ? kept.text : std::wstring();
}

void NoteKeeper::TellKeptFromLastRun() {
  if (noticeKey_.empty()) return;
  const StringValue kept =
      ReadStringValue(OpenKeyForReading(HKEY_CURRENT_USER, noticeKey_).get(), contract::kValueUnshownNotice);
  if (kept.kind == StringValue::Kind::Missing) return;
  // Shown before it is removed: a run that dies meanwhile leaves it for the next one.
  if (kept.kind == StringValue::Kind::Text && !kept.text.empty()) host_.ShowNotice(kept.text);
  TakeKeptForNextStart();
}

void NoteKeeper::SessionGoesOn() {
  if (std::wstring text = TakeKeptForNextStart(); !text.empty()) pending_.push_back({std::move(text)});
}

void NoteKeeper::SaveInBackground() {
  host_.StopBackgroundSaveTimer();
  if (!unsaved_ || saving_ || !opened_) return;
  try {
    Save();
  } catch (const std::exception&) {
    // Still unsaved: tried again on its own after a longer rest each time, so that a fault that
    // goes away (a note made writable again, a file let go) costs nothing while the window sits
    // idle. A hide, Exit or close says why it fails.
    failedTries_ = std::min(failedTries_ + 1, kMostDoublings + 1);
    host_.StartBackgroundSaveTimer(RetryDelayMs());
  }
}

void NoteKeeper::SaveIfUnsaved() {
  if (unsaved_ && !rescuedUnchanged_ && opened_) SaveAndTell();
}

void NoteKeeper::SaveForSessionEnd() {
  const SetFor ending(endingSession_, true);
  // A file that could not be read at the start waits for the user's first keystroke.
  const bool mustKeepAside = keepOnSave_ && !loadPending_;
  if (unsaved_ || mustKeepAside) {
    SaveAndTell();
    return;
  }
  // Nothing to write, so no box holds the session up: what waits to be told is told at the
  // next start (or at the next save, should the session go on after all).
  std::wstring text = PendingText();
  if (text.empty()) return;
  if (noticeKey_.empty()) {
    pending_.push_back({std::move(text)});
  } else {
    KeepForNextStart(text);
  }
}

void NoteKeeper::Save() {
  // Through a symbolic link the save goes to the link's target, so that the link stays.
  const std::wstring name = SaveTargetOf(FileName());
  // Nothing typed into an editor that could not read the note: the file is the note as it is.
  if (loadPending_ && !unsaved_ && NoteFileExists(name)) return;
  const SetFor saving(saving_, true);
  NoteEncoding encoding = encoding_;
  const std::string text = host_.EncodedText(encoding);
  KeepPlan plan{.known = disk_,
                .keepUnloaded = keepOnSave_,
                .unloadedStem = basePath_ + contract::kUnloadedSuffix,
                // Another program wrote the note file since this run last read or wrote it: its
                // version is kept under a time-stamped name before the editor's text replaces it.
                .externalStem = [this] { return basePath_ + StampedSuffix() + contract::kExternalSuffix; },
                .ext = extension_};
  KeptCopies kept;
  // The notices wait for the save the user asks for, which tells them once the note is on disk
  // (so that a log-off waiting on the box loses nothing), and also when the write fails, which
  // must not hide where the other bytes went.
  auto noteKept = [&] {
    if (!kept.unloaded.empty())
      pending_.push_back({FormatMessageText(Widen(texts::kKeptAside), kept.unloaded), kept.unloaded});
    for (const std::wstring& copy : kept.external)
      pending_.push_back({FormatMessageText(Widen(texts::kKeptExternal), copy), copy});
  };
  try {
    disk_ = SaveKeeping(name, text, plan, kept);
  } catch (...) {
    if (!kept.unloaded.empty() || !kept.external.empty()) {
      // Kept already: the next save need not keep it again.
      disk_ = kept.known;
      keepOnSave_ = false;
    }
    noteKept();
    throw;
  }
  noteKept();
  keepOnSave_ = false;
  unsaved_ = false;
  rescuedUnchanged_ = false;
  loadPending_ = false;
  failedTries_ = 0;
  host_.StopBackgroundSaveTimer();
  if (encoding != encoding_) {
    // Said once: the file is UTF-8 from now on, and the next start loads it as such.
    encoding_ = encoding;
    pending_.push_back({FormatMessageText(Widen(texts::kNowUtf8), name), {}, true});
  }
}

std::wstring NoteKeeper::WriteBackup() {
  NoteEncoding encoding = encoding_;
  return WriteNew(basePath_ + StampedSuffix(), extension_, host_.EncodedText(encoding));
}

}  // namespace pinslate
