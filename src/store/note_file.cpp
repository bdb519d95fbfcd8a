#include "store/note_file.h"
#include "win/contract.h"

#include "core/texts.h"
#include "core/backup_name.h"
#include "core/fingerprint.h"
#include "core/save_names.h"
#include "core/time_grain.h"
#include "store/ansi_code_page.h"
#include "win/error.h"
#include "win/file_path.h"
#include "win/handles.h"
#include "win/text.h"

#include <algorithm>
#include <new>
#include <stdexcept>

namespace pinslate {

namespace {
constexpr int kMaxNumberedNames = 10000;

bool NameTaken(DWORD error) { return error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS; }

std::uint64_t Join(DWORD high, DWORD low) { return (static_cast<std::uint64_t>(high) << 32) | low; }

std::uint64_t Ticks(const FILETIME& t) { return Join(t.dwHighDateTime, t.dwLowDateTime); }

std::uint64_t SystemNow() {
  FILETIME now;
  ::GetSystemTimeAsFileTime(&now);
  return Ticks(now);
}

// Size and last-write time from the directory, without opening the file; a folder counts as
// no file.
DiskVersion StampOf(const std::wstring& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  DiskVersion v;
  if (!::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return v;
  if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return v;
  v.exists = true;
  v.size = Join(data.nFileSizeHigh, data.nFileSizeLow);
  v.lastWrite = Ticks(data.ftLastWriteTime);
  return v;
}

// Size, times and file index of an open file (of its target, through a symbolic link).
bool Describe(HANDLE file, DiskVersion& v, DWORD* attributes = nullptr) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(file, &info)) return false;
  if (attributes) *attributes = info.dwFileAttributes;
  v.exists = !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
  v.size = Join(info.nFileSizeHigh, info.nFileSizeLow);
  v.lastWrite = Ticks(info.ftLastWriteTime);
  v.fileIndex = Join(info.nFileIndexHigh, info.nFileIndexLow);
  v.volume = info.dwVolumeSerialNumber;
  v.hasIndex = true;
  FILE_BASIC_INFO basic{};
  if (::GetFileInformationByHandleEx(file, FileBasicInfo, &basic, sizeof(basic)))
    v.changeTime = static_cast<std::uint64_t>(basic.ChangeTime.QuadPart);
  return true;
}

// What the file is now: from a handle when one opens, else from the directory.
DiskVersion IdentityOf(const std::wstring& path, DWORD* attributes = nullptr) {
  DiskVersion v;
  if (UniqueFile file = OpenForAttributes(path); file && Describe(file.get(), v, attributes)) return v;
  return StampOf(path);
}

// How coarsely the file system's times tick, measured at the first save of the run (until then
// the system clock's own step).
std::uint64_t& MeasuredGrain() {
  static std::uint64_t grain = StepOf(SystemNow, 1'000'000);
  return grain;
}

std::uint64_t WriteTimeOf(HANDLE file) {
  FILE_BASIC_INFO basic{};
  if (!::GetFileInformationByHandleEx(file, FileBasicInfo, &basic, sizeof(basic))) return 0;
  return static_cast<std::uint64_t>(basic.LastWriteTime.QuadPart);
}

// The file system's clock, read through the times a one-byte write gives the (still empty)
// temporary file, until it moves on: its step is the tick. Once a run; the byte is taken back.
void MeasureGrain(HANDLE file) {
  static bool measured = false;
  if (std::exchange(measured, true)) return;
  constexpr std::uint64_t kLongestWait = kTicksPerSecond / 20;
  auto stamp = [file] {
    DWORD written = 0;
    ::SetFilePointer(file, 0, nullptr, FILE_BEGIN);
    ::WriteFile(file, "", 1, &written, nullptr);
    return WriteTimeOf(file);
  };
  const std::uint64_t start = SystemNow();
  const std::uint64_t first = stamp();
  std::uint64_t tick = kLongestWait;
  for (std::uint64_t now = first; SystemNow() - start < kLongestWait;) {
    if ((now = stamp()) != first) {
      tick = now > first ? now - first : first - now;
      break;
    }
  }
  ::SetFilePointer(file, 0, nullptr, FILE_BEGIN);
  ::SetEndOfFile(file);
  if (first) MeasuredGrain() = std::max(MeasuredGrain(), tick);
}

// True when a write after this run's own read or write could have left every time as it was.
bool TimesTooCoarse(const DiskVersion& known) {
  const std::uint64_t stamp = known.changeTime ? known.changeTime : known.lastWrite;
  return SameStampPossible(stamp, known.seenAt, MeasuredGrain());
}

bool EqualNoCase(std::wstring_view a, std::wstring_view b) {
  return ::CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()), TRUE) ==
         CSTR_EQUAL;
}

// Deletes the files in `folder` whose names are temporary names of an owner `isOwner` accepts.
template <typename OwnerTest>
void RemoveTemporaries(const std::wstring& folder, OwnerTest isOwner) {
  const std::wstring pattern = folder + L"*" + contract::kTemporaryMarker + L"*" + contract::kTemporaryExtension;
  WIN32_FIND_DATAW found{};
  UniqueFind find(::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0));
  if (!find) return;
  do {
    const DWORD skip = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_READONLY;
    const std::wstring_view owner =
        TemporaryOwner(found.cFileName, contract::kTemporaryMarker, contract::kTemporaryExtension);
    if (!(found.dwFileAttributes & skip) && !owner.empty() && isOwner(owner))
      ::DeleteFileW((folder + found.cFileName).c_str());
  } while (::FindNextFileW(find.get(), &found));
}

struct RawFile {
  std::string bytes;
  DiskVersion disk;
};

// The whole file in one read, from an open handle; size and time come from the handle, so they
// belong to exactly these bytes.
RawFile ReadThrough(HANDLE file, const std::wstring& path) {
  RawFile raw;
  if (!Describe(file, raw.disk)) ThrowError(ErrorKind::Open, texts::kOpenError, path);
  if (raw.disk.size > 0x7FFFFFFF) ThrowError(ErrorKind::Capacity, texts::kCapacityError, {}, ERROR_SUCCESS);
  try {
    raw.bytes.assign(static_cast<size_t>(raw.disk.size), '\0');
  } catch (const std::length_error&) {
    ThrowError(ErrorKind::Capacity, texts::kCapacityError, {}, ERROR_SUCCESS);
  } catch (const std::bad_alloc&) {
    ThrowError(ErrorKind::Capacity, texts::kCapacityError, {}, ERROR_SUCCESS);
  }
  DWORD got = 0;
  if (::SetFilePointer(file, 0, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER)
    ThrowError(ErrorKind::Open, texts::kOpenError, path);
  if (!raw.bytes.empty() && (!::ReadFile(file, raw.bytes.data(), static_cast<DWORD>(raw.bytes.size()), &got, nullptr) ||
                             got != raw.bytes.size()))
    ThrowError(ErrorKind::Open, texts::kOpenError, path);
  raw.disk.fingerprint = Fingerprint(raw.bytes);
  raw.disk.seenAt = SystemNow();
  return raw;
}

// Others may read the file meanwhile, not write.
RawFile ReadWhole(const std::wstring& path) {
  UniqueFile file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!file) ThrowError(ErrorKind::Open, texts::kOpenError, path);
  return ReadThrough(file.get(), path);
}

constexpr int kMaxTemporaryTries = 100;

// Creates a temporary file of a name no other file has beside the target: its name carries
// this process's id and a count, and the create fails rather than open a file that exists.
// Gets `attributes` from the start, so the move keeps them.
UniqueFile CreateTemporary(const std::wstring& target, DWORD attributes, std::wstring& tmp) {
  static unsigned count = 0;
  const std::wstring stem = target + contract::kTemporaryMarker + std::to_wstring(::GetCurrentProcessId()) + L"-";
  for (int tries = 0; tries < kMaxTemporaryTries; ++tries) {
    tmp = stem + std::to_wstring(++count) + contract::kTemporaryExtension;
    UniqueFile file(::CreateFileW(tmp.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  attributes ? attributes : FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file) return file;
    const DWORD code = ::GetLastError();
    // Something of that name is there (a file, a folder): not ours, leave it and take the next.
    if (NameTaken(code) || ::GetFileAttributesW(tmp.c_str()) != INVALID_FILE_ATTRIBUTES) continue;
    ThrowError(ErrorKind::Create, texts::kCreateError, target, code);
  }
  // Every name tried was taken: that is what stands in the way.
  ThrowError(ErrorKind::Create, texts::kCreateError, tmp, ERROR_FILE_EXISTS);
}

// Writes a temporary file beside the target; the caller moves it into place.
std::wstring WriteTemporary(const std::wstring& target, std::string_view bytes, DWORD attributes = 0,
                            bool measureGrain = false) {
  std::wstring tmp;
  UniqueFile file = CreateTemporary(target, attributes, tmp);
  if (measureGrain) MeasureGrain(file.get());
  if (!bytes.empty()) {
    DWORD written = 0;
    BOOL ok = ::WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    if (!ok || written != bytes.size()) {
      // A short write reports no error of its own: the disk is full.
      const DWORD code = ok ? ERROR_DISK_FULL : ::GetLastError();
      file.reset();
      ::DeleteFileW(tmp.c_str());
      ThrowError(ErrorKind::Write, texts::kWriteError, {}, code);
    }
  }
  // The swap must not reach the disk before the bytes do.
  if (!::FlushFileBuffers(file.get())) {
    const DWORD code = ::GetLastError();
    file.reset();
    ::DeleteFileW(tmp.c_str());
    ThrowError(ErrorKind::Flush, texts::kWriteError, {}, code);
  }
  return tmp;
}
}  // namespace

std::wstring NoteFileIn(const std::wstring& folder) {
  return folder + contract::kNoteBaseName + contract::kNoteExtension;
}

bool NoteFileExists(const std::wstring& path) { return StampOf(path).exists; }

LoadedNote ReadNoteFile(const std::wstring& path) {
  RawFile raw = ReadWhole(path);
  LoadedNote note;
  note.disk = raw.disk;
  note.encoding = DetectEncoding(raw.bytes);
  const std::string_view body = std::string_view(raw.bytes).substr(ByteOrderMark(note.encoding).size());
  DecodedNote decoded;
  switch (note.encoding) {
    case NoteEncoding::Ansi:
      decoded = AnsiCodePage::System().Decode(body);
      break;
    case NoteEncoding::Utf8:
      decoded = DecodeUtf8(body);
      break;
    case NoteEncoding::Utf16Le:
      decoded = DecodeUtf16(body, false);
      break;
    case NoteEncoding::Utf16Be:
      decoded = DecodeUtf16(body, true);
      break;
  }
  note.text = std::move(decoded.text);
  note.cutAtNul = decoded.cutAtNul;
  note.invalid = decoded.invalid;
  return note;
}

std::wstring SaveTargetOf(const std::wstring& path) {
  UniqueFile file = OpenForAttributes(path);
  if (!file) return path;
  std::optional<std::wstring> finalPath = FinalPathOf(file.get());
  if (!finalPath) return path;
  std::wstring& final = *finalPath;
  // Shown in messages: without the long-path prefix where the name does not need it.
  if (final.size() < MAX_PATH) {
    if (final.rfind(L"\\\\?\\UNC\\", 0) == 0) {
      final = L"\\\\" + final.substr(8);
    } else if (final.rfind(L"\\\\?\\", 0) == 0) {
      final = final.substr(4);
    }
  }
  // The same file under the name it was asked by keeps that spelling.
  return EqualNoCase(final, path) ? path : final;
}

std::string EncodeNote(std::u16string_view text, NoteEncoding& encoding) {
  switch (encoding) {
    case NoteEncoding::Ansi:
      if (auto bytes = AnsiCodePage::System().Encode(text)) return std::move(*bytes);
      encoding = NoteEncoding::Utf8;
      return EncodeUtf8(text);
    case NoteEncoding::Utf8:
      return EncodeUtf8(text);
    case NoteEncoding::Utf16Le:
      return EncodeUtf16(text, false);
    case NoteEncoding::Utf16Be:
      return EncodeUtf16(text, true);
  }
  return {};
}

namespace {

// What the file at `path` is now compared with `known`, and the other version, if any, whose
// loss the replacement by `next` would be. Through `held` when the caller holds the file.
struct Examined {
  std::optional<OtherVersion> other;
  DiskVersion seen;
};

Examined Examine(const std::wstring& path, const DiskVersion& known, std::string_view next, HANDLE held) {
  Examined e;
  if (!held || !Describe(held, e.seen)) e.seen = IdentityOf(path);
  if (!e.seen.exists) return e;
  if (known.exists && SameTimesAndIdentity(e.seen, known) && !TimesTooCoarse(known)) return e;
  // Neither what this run knew nor what it is about to write: another program's, whatever its
  // bytes. It may be far too big to read.
  if (!(known.exists && e.seen.size == known.size) && e.seen.size != next.size()) {
    e.other = OtherVersion{{}, {}, true};
    return e;
  }
  RawFile raw = held ? ReadThrough(held, path) : ReadWhole(path);
  e.seen = raw.disk;
  const bool sameAsKnown = known.exists && raw.disk.size == known.size && raw.disk.fingerprint == known.fingerprint;
  if (!sameAsKnown && raw.bytes != next) e.other = OtherVersion{std::move(raw.bytes), raw.disk};
  return e;
}

// Makes a new entry in a folder survive a power cut: on file systems that order metadata, a
// file's name is durable only once its folder is. Best effort: not every file system lets a
// folder be opened for writing or flushed.
void FlushFolder(const std::wstring& folder) {
  UniqueFile dir(::CreateFileW(folder.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (dir) ::FlushFileBuffers(dir.get());
}

// A copy written through a temporary file and flushed, moved to a free numbered name: for a file
// system without hard links. The system copies, so a huge file never passes through memory.
std::wstring CopyToNew(const std::wstring& path, const std::wstring& stem, const std::wstring& ext) {
  const std::wstring first = stem + ext;
  std::wstring tmp;
  CreateTemporary(first, 0, tmp).reset();
  auto fail = [&](ErrorKind kind, DWORD code) {
    ::DeleteFileW(tmp.c_str());
    ThrowError(kind, texts::kCreateError, first, code);
  };
  if (!::CopyFileW(path.c_str(), tmp.c_str(), FALSE)) fail(ErrorKind::Create, ::GetLastError());
  {
    UniqueFile copy(::CreateFileW(tmp.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    if (!copy || !::FlushFileBuffers(copy.get())) fail(ErrorKind::Flush, ::GetLastError());
  }
  for (int n = 1; n <= kMaxNumberedNames; ++n) {
    std::wstring name = NumberedStem(stem, n) + ext;
    if (::MoveFileExW(tmp.c_str(), name.c_str(), MOVEFILE_WRITE_THROUGH)) return name;
    if (!NameTaken(::GetLastError())) break;
  }
  fail(ErrorKind::Create, ::GetLastError());
  return {};
}

// Keeps the file at `path` under a free name stem + ext (numbered if taken) without taking it
// away: a second name for the same file where the file system has hard links, a flushed copy
// where it has not. Either way the folder never lacks the note.
std::wstring KeepUnderNewName(const std::wstring& path, const std::wstring& stem, const std::wstring& ext) {
  for (int n = 1; n <= kMaxNumberedNames; ++n) {
    std::wstring name = NumberedStem(stem, n) + ext;
    if (::CreateHardLinkW(name.c_str(), path.c_str(), nullptr)) return name;
    if (!NameTaken(::GetLastError())) break;
  }
  return CopyToNew(path, stem, ext);
}

// A writer that ignores the hold (not every program asks for sharing) gets this many more
// looks before the save gives up.
constexpr int kMaxRechecks = 5;

bool Busy(DWORD code) { return code == ERROR_SHARING_VIOLATION || code == ERROR_LOCK_VIOLATION; }

// Another program's brief hold (an indexer, a scanner, a sync client) is waited out: the waits
// grow and end after about a second in all.
class Patience {
 public:
  bool Wait() {
    if (waited_ >= kLongestMs) return false;
    const DWORD step = std::min(next_, kLongestMs - waited_);
    ::Sleep(step);
    waited_ += step;
    next_ *= 2;
    return true;
  }

 private:
  static constexpr DWORD kLongestMs = 1000;
  DWORD next_ = 10;
  DWORD waited_ = 0;
};

// Holds the note from its check to the swap: no other program can open it for writing
// meanwhile (its open fails rather than its bytes vanishing), while readers and the hard link
// of a kept copy still get through. The write access flushes another program's unflushed data
// before a kept copy counts. Null when the file is missing, or held by another program.
UniqueFile HoldNote(const std::wstring& path, DWORD& code) {
  for (DWORD access : {GENERIC_READ | GENERIC_WRITE, GENERIC_READ}) {
    UniqueFile held(::CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
    code = held ? ERROR_SUCCESS : ::GetLastError();
    if (held || code != ERROR_ACCESS_DENIED) return held;
  }
  return {};
}

// A held file of another program, or a move refused for it, is worth another try.
bool WorthRetrying(DWORD code) { return Busy(code) || code == ERROR_ACCESS_DENIED; }

// Deletes the temporary file unless the swap took it.
struct TemporaryFile {
  std::wstring path;
  ~TemporaryFile() {
    if (!path.empty()) ::DeleteFileW(path.c_str());
  }
};

}  // namespace

std::optional<OtherVersion> ChangedElsewhere(const std::wstring& path, const DiskVersion& known,
                                             std::string_view next) {
  return Examine(path, known, next, nullptr).other;
}

DiskVersion NoteFileVersion(const std::wstring& path) { return IdentityOf(path); }

bool ChangedOnDisk(const std::wstring& path, const DiskVersion& known) {
  const DiskVersion now = IdentityOf(path);
  if (!now.exists) return false;
  // Times too coarse to tell: a change, and the caller's read tells whether the bytes are others.
  return !known.exists || !SameTimesAndIdentity(now, known) || TimesTooCoarse(known);
}

DiskVersion SaveKeeping(const std::wstring& path, std::string_view bytes, const KeepPlan& plan, KeptCopies& kept) {
  DWORD attrs = ::GetFileAttributesW(path.c_str());
  // Not every file system refuses to replace a read-only file; we do.
  if (attrs != INVALID_FILE_ATTRIBUTES && (attrs & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)))
    ThrowError(ErrorKind::Replace, texts::kCreateError, path, ERROR_ACCESS_DENIED);
  // The replaced file's attributes go with the new one: the temporary file has them from its
  // creation, and they are set again should the move not keep them.
  constexpr DWORD kKept =
      FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
  const DWORD keep = attrs == INVALID_FILE_ATTRIBUTES ? 0 : attrs & kKept;
  // The new text is on disk before anything else happens, so that a kill from here on leaves
  // the note, the new text or both.
  TemporaryFile tmp{WriteTemporary(path, bytes, keep, true)};
  kept.known = plan.known;
  bool unloadedPending = plan.keepUnloaded;
  Patience patience;
  for (int round = 0;; ++round) {
    DWORD holdCode = ERROR_SUCCESS;
    UniqueFile held = HoldNote(path, holdCode);
    if (!held && Busy(holdCode) && patience.Wait()) continue;
    // Held by another program past the waits: the check says what is in the way.
    std::wstring keptName;
    DiskVersion checked;
    if (unloadedPending) {
      checked = held && Describe(held.get(), checked) ? checked : IdentityOf(path);
      if (checked.exists) keptName = kept.unloaded = KeepUnderNewName(path, plan.unloadedStem, plan.ext);
      unloadedPending = false;
    } else {
      Examined e = Examine(path, kept.known, bytes, held.get());
      checked = e.seen;
      if (e.other) {
        keptName = KeepUnderNewName(path, plan.externalStem(), plan.ext);
        kept.external.push_back(keptName);
      }
    }
    if (!keptName.empty()) {
      // The kept version's bytes and its new name reach the disk before the note is replaced.
      if (held) ::FlushFileBuffers(held.get());
      FlushFolder(FolderOf(keptName));
      // A second name moves the file's change time: what is kept is the file as it is now.
      DiskVersion after;
      if (held ? Describe(held.get(), after) : (after = IdentityOf(path)).exists) checked = after;
    }
    kept.known = checked;
    // Asked again just before the swap: a writer that got in (one that ignores the hold) sends
    // the save back to the keeping.
    DiskVersion now;
    if (!held || !Describe(held.get(), now)) now = IdentityOf(path);
    if (now.exists && !(checked.exists && SameTimesAndIdentity(now, checked))) {
      if (round < kMaxRechecks) continue;
      ThrowError(ErrorKind::Replace, texts::kCreateError, path, ERROR_SHARING_VIOLATION);
    }
    // The swap cannot pass an open handle of the target everywhere: let go right before it.
    held.reset();
    if (::MoveFileExW(tmp.path.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) break;
    const DWORD code = ::GetLastError();
    if (!WorthRetrying(code) || !patience.Wait()) ThrowError(ErrorKind::Replace, texts::kCreateError, path, code);
  }
  tmp.path.clear();
  // Asked after the move, size, times and index are the note file's.
  DWORD now = 0;
  DiskVersion written = IdentityOf(path, &now);
  // Setting them moves the change time: the file is described again after.
  if ((now & keep) != keep && ::SetFileAttributesW(path.c_str(), (now | keep) & ~FILE_ATTRIBUTE_NORMAL))
    written = IdentityOf(path);
  written.fingerprint = Fingerprint(bytes);
  written.seenAt = SystemNow();
  return written;
}

std::wstring WriteNew(const std::wstring& stem, const std::wstring& ext, std::string_view bytes) {
  std::wstring first = stem + ext;
  std::wstring tmp = WriteTemporary(first, bytes);
  for (int n = 1; n <= kMaxNumberedNames; ++n) {
    std::wstring name = NumberedStem(stem, n) + ext;
    if (::MoveFileExW(tmp.c_str(), name.c_str(), MOVEFILE_WRITE_THROUGH)) {
      // A backup counts once its name survives a power cut: the note is cleared next.
      FlushFolder(FolderOf(name));
      return name;
    }
    if (!NameTaken(::GetLastError())) break;
  }
  const DWORD code = ::GetLastError();
  ::DeleteFileW(tmp.c_str());
  ThrowError(ErrorKind::Create, texts::kCreateError, first, code);
}

void RemoveSaveLeftovers(const std::wstring& notePath) {
  const std::wstring base = contract::kNoteBaseName, ext = contract::kNoteExtension;
  // Saves of the note file, its unloaded and kept copies and its backups, each by its exact form.
  const NoteNames names{base, ext, contract::kUnloadedSuffix, contract::kExternalSuffix};
  RemoveTemporaries(FolderOf(notePath), [&](std::wstring_view owner) { return IsNoteFamilyName(owner, names); });
  const std::wstring target = SaveTargetOf(notePath);
  if (target == notePath) return;
  const std::wstring targetName = NameOf(target);
  RemoveTemporaries(FolderOf(target), [&](std::wstring_view owner) { return owner == targetName; });
}

}  // namespace pinslate
