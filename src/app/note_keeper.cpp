#include "app/note_keeper.h"

#include <algorithm>
#include <new>
#include <stdexcept>
#include <utility>

#include "core/backup_name.h"
#include "core/texts.h"
#include "win/contract.h"
#include "win/regional_settings.h"
#include "win/win.h"

namespace pinslate {

namespace {
// The note is saved once it has rested this long. A save costs about 20 ms per MB, so a large
// note rests 2 s per MB: saving then takes about 1% of the time however long the note, up to
// a minute's rest.
constexpr unsigned kRestMs = 2000;
constexpr unsigned kRestPerMegabyteMs = 2000;
constexpr unsigned kLongestRestMs = 60000;

// Separators of the regional settings must not turn into folders or streams of the name.
std::wstring StampedSuffix() { return Widen(FileNameSafe(BackupSuffix(Now(), CurrentFormatSettings()))); }
}  // namespace

void NoteKeeper::Open(const std::wstring& folder, const std::wstring& baseName, const std::wstring& extension) {
  basePath_ = folder + baseName;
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
}

bool NoteKeeper::TakeLoaded(const LoadedNote& note) {
  if (!host_.TakeText(note.text)) return false;
  encoding_ = note.encoding;
  disk_ = note.disk;
  host_.PlaceCaret(true);
  // What the editor holds is what the file holds.
  unsaved_ = false;
  host_.StopBackgroundSaveTimer();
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

void NoteKeeper::Edited() {
  unsaved_ = true;
  host_.StartBackgroundSaveTimer(BackgroundSaveDelayMs());
}

unsigned NoteKeeper::BackgroundSaveDelayMs() const {
  const unsigned long long bytes = static_cast<unsigned long long>(host_.TextLength());
  const unsigned long long ms = bytes * kRestPerMegabyteMs / (1u << 20);
  return static_cast<unsigned>(std::clamp<unsigned long long>(ms, kRestMs, kLongestRestMs));
}

void NoteKeeper::SaveAndTell() {
  try {
    Save(true);
  } catch (...) {
    TellDeferred();
    throw;
  }
  TellDeferred();
}

void NoteKeeper::TellDeferred() {
  for (const std::wstring& notice : std::exchange(deferredNotices_, {})) host_.ShowNotice(notice);
}

void NoteKeeper::SaveInBackground() {
  host_.StopBackgroundSaveTimer();
  if (!unsaved_ || saving_ || !opened_) return;
  try {
    Save(false);
  } catch (const std::exception&) {
    // Still unsaved: the next rest, activation change or hide tries again, and a hide, Exit or
    // close says why it fails.
  }
}

void NoteKeeper::SaveIfUnsaved() {
  if (unsaved_ && opened_) SaveAndTell();
}

void NoteKeeper::SaveForSessionEnd() {
  // A file that could not be read at the start waits for the user's first keystroke.
  const bool mustKeepAside = keepOnSave_ && !loadPending_;
  if (unsaved_ || mustKeepAside) SaveAndTell();
}

void NoteKeeper::Save(bool tellUser) {
  // Through a symbolic link the save goes to the link's target, so that the link stays.
  const std::wstring name = SaveTargetOf(FileName());
  // Nothing typed into an editor that could not read the note: the file is the note as it is.
  if (loadPending_ && !unsaved_ && NoteFileExists(name)) return;
  const bool wasSaving = std::exchange(saving_, true);
  struct Restore {
    bool& flag;
    bool value;
    ~Restore() { flag = value; }
  } restore{saving_, wasSaving};
  NoteEncoding encoding = encoding_;
  const std::string text = host_.EncodedText(encoding);
  std::wstring notice;
  if (keepOnSave_ && NoteFileExists(name)) {
    notice = FormatMessageText(Widen(texts::kKeptAside), KeepAside(name, basePath_, extension_));
  } else if (auto other = ChangedElsewhere(name, disk_, text)) {
    // Another program wrote the note file since this run last read or wrote it: its version is
    // kept under a time-stamped name before the editor's text replaces it.
    std::wstring stem = basePath_ + StampedSuffix() + contract::kExternalSuffix;
    std::wstring kept = other->unread ? MoveAside(name, stem, extension_) : WriteNew(stem, extension_, other->bytes);
    disk_ = other->disk;
    notice = FormatMessageText(Widen(texts::kKeptExternal), kept);
  }
  keepOnSave_ = false;
  // Told once the note is on disk, so that a log-off waiting on the box loses nothing; told
  // also when the write fails, which must not hide where the other bytes went.
  // A save nobody asked for keeps its notice for the next one the user asks for.
  auto tell = [&] {
    if (notice.empty()) return;
    if (tellUser) {
      host_.ShowNotice(notice);
    } else {
      deferredNotices_.push_back(notice);
    }
  };
  try {
    disk_ = WriteReplacing(name, text);
  } catch (...) {
    tell();
    throw;
  }
  unsaved_ = false;
  loadPending_ = false;
  host_.StopBackgroundSaveTimer();
  if (encoding != encoding_) {
    // Said once: the file is UTF-8 from now on, and the next start loads it as such.
    encoding_ = encoding;
    if (!notice.empty()) notice += L"\n\n";
    notice += FormatMessageText(Widen(texts::kNowUtf8), name);
  }
  tell();
}

std::wstring NoteKeeper::WriteBackup() {
  NoteEncoding encoding = encoding_;
  return WriteNew(basePath_ + StampedSuffix(), extension_, host_.EncodedText(encoding));
}

}  // namespace pinslate
