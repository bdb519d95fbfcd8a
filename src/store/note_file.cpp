#include "store/note_file.h"
#include "win/contract.h"

#include "core/texts.h"
#include "core/backup_name.h"
#include "core/fingerprint.h"
#include "store/ansi_code_page.h"
#include "win/error.h"
#include "win/handles.h"
#include "win/text.h"

#include <new>
#include <stdexcept>

namespace pinslate {

namespace {
constexpr int kMaxNumberedNames = 10000;

// The code is taken where the default argument is evaluated: at the call, before any clean-up
// can overwrite it.
[[noreturn]] void ThrowCreateError(const std::wstring& path, DWORD code = ::GetLastError()) {
  throw Error(FormatMessageText(Widen(texts::kCreateError), path), code);
}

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

// An open for attributes only: it reads no data and does not clash with another program's
// open, whatever that one shares.
UniqueFile OpenForAttributes(const std::wstring& path) {
  return UniqueFile(::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_BACKUP_SEMANTICS, nullptr));
}

// What the file is now: from a handle when one opens, else from the directory.
DiskVersion IdentityOf(const std::wstring& path, DWORD* attributes = nullptr) {
  DiskVersion v;
  if (UniqueFile file = OpenForAttributes(path); file && Describe(file.get(), v, attributes)) return v;
  return StampOf(path);
}

constexpr std::uint64_t kTicksPerSecond = 10'000'000;
// Clocks of a file server and of this machine may differ a little.
constexpr std::uint64_t kClockSlack = 2 * kTicksPerSecond;

// True when a write after this run's own read or write could have left every time as it was:
// the file system keeps whole (or even) seconds only, and that tick had not passed yet.
bool TimesTooCoarse(const DiskVersion& known) {
  const std::uint64_t stamp = known.changeTime ? known.changeTime : known.lastWrite;
  if (stamp % kTicksPerSecond != 0) return false;
  const std::uint64_t resolution = stamp % (2 * kTicksPerSecond) == 0 ? 2 * kTicksPerSecond : kTicksPerSecond;
  const std::uint64_t distance = known.seenAt > stamp ? known.seenAt - stamp : stamp - known.seenAt;
  return distance < resolution + kClockSlack;
}

bool IsDigits(std::wstring_view s) {
  return !s.empty() && s.find_first_not_of(L"0123456789") == std::wstring_view::npos;
}

// "<process id>-<count>" between the marker and the extension.
bool IsTemporaryNumber(std::wstring_view s) {
  const size_t dash = s.find(L'-');
  return dash != std::wstring_view::npos && IsDigits(s.substr(0, dash)) && IsDigits(s.substr(dash + 1));
}

// True when `name` is "<owner><marker><pid>-<count><extension>" with an owner `isOwner` accepts.
template <typename OwnerTest>
bool IsTemporaryName(std::wstring_view name, OwnerTest isOwner) {
  const std::wstring_view marker = contract::kTemporaryMarker, ext = contract::kTemporaryExtension;
  if (name.size() <= ext.size() || name.substr(name.size() - ext.size()) != ext) return false;
  const size_t at = name.rfind(marker);
  if (at == std::wstring_view::npos || at == 0) return false;
  const size_t numberAt = at + marker.size();
  if (numberAt > name.size() - ext.size()) return false;
  return IsTemporaryNumber(name.substr(numberAt, name.size() - ext.size() - numberAt)) && isOwner(name.substr(0, at));
}

bool EqualNoCase(std::wstring_view a, std::wstring_view b) {
  return ::CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()), TRUE) ==
         CSTR_EQUAL;
}

std::wstring FolderOf(const std::wstring& path) { return path.substr(0, path.find_last_of(L"\\/:") + 1); }
std::wstring NameOf(const std::wstring& path) { return path.substr(path.find_last_of(L"\\/:") + 1); }

// Deletes the files in `folder` whose names are temporary names of an owner `isOwner` accepts.
template <typename OwnerTest>
void RemoveTemporaries(const std::wstring& folder, OwnerTest isOwner) {
  const std::wstring pattern = folder + L"*" + contract::kTemporaryMarker + L"*" + contract::kTemporaryExtension;
  WIN32_FIND_DATAW found{};
  HANDLE find = ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    const DWORD skip = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_READONLY;
    if (!(found.dwFileAttributes & skip) && IsTemporaryName(found.cFileName, isOwner))
      ::DeleteFileW((folder + found.cFileName).c_str());
  } while (::FindNextFileW(find, &found));
  ::FindClose(find);
}

struct RawFile {
  std::string bytes;
  DiskVersion disk;
};

// The whole file in one read; others may read it meanwhile, not write. Size and time come from
// the open handle, so they belong to exactly these bytes.
RawFile ReadWhole(const std::wstring& path) {
  auto openError = [&] { return Error(FormatMessageText(Widen(texts::kOpenError), path), ::GetLastError()); };
  UniqueFile file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!file) throw openError();
  RawFile raw;
  if (!Describe(file.get(), raw.disk)) throw openError();
  if (raw.disk.size > 0x7FFFFFFF) throw Error(Widen(texts::kCapacityError));
  try {
    raw.bytes.assign(static_cast<size_t>(raw.disk.size), '\0');
  } catch (const std::length_error&) {
    throw Error(Widen(texts::kCapacityError));
  } catch (const std::bad_alloc&) {
    throw Error(Widen(texts::kCapacityError));
  }
  DWORD got = 0;
  if (!raw.bytes.empty() &&
      (!::ReadFile(file.get(), raw.bytes.data(), static_cast<DWORD>(raw.bytes.size()), &got, nullptr) ||
       got != raw.bytes.size()))
    throw openError();
  raw.disk.fingerprint = Fingerprint(raw.bytes);
  raw.disk.seenAt = SystemNow();
  return raw;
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
    ThrowCreateError(target, code);
  }
  // Every name tried was taken: that is what stands in the way.
  ThrowCreateError(tmp, ERROR_FILE_EXISTS);
}

// Writes a temporary file beside the target; the caller moves it into place.
std::wstring WriteTemporary(const std::wstring& target, std::string_view bytes, DWORD attributes = 0) {
  std::wstring tmp;
  UniqueFile file = CreateTemporary(target, attributes, tmp);
  if (!bytes.empty()) {
    DWORD written = 0;
    BOOL ok = ::WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    if (!ok || written != bytes.size()) {
      // A short write reports no error of its own: the disk is full.
      const DWORD code = ok ? ERROR_DISK_FULL : ::GetLastError();
      file.reset();
      ::DeleteFileW(tmp.c_str());
      throw Error(Widen(texts::kWriteError), code);
    }
  }
  // The swap must not reach the disk before the bytes do.
  if (!::FlushFileBuffers(file.get())) {
    const DWORD code = ::GetLastError();
    file.reset();
    ::DeleteFileW(tmp.c_str());
    throw Error(Widen(texts::kWriteError), code);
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
  std::wstring final(MAX_PATH, L'\0');
  for (;;) {
    DWORD n = ::GetFinalPathNameByHandleW(file.get(), final.data(), static_cast<DWORD>(final.size()), 0);
    if (n == 0) return path;
    if (n < final.size()) {
      final.resize(n);
      break;
    }
    final.resize(n);
  }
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

std::optional<OtherVersion> ChangedElsewhere(const std::wstring& path, const DiskVersion& known,
                                             std::string_view next) {
  const DiskVersion now = IdentityOf(path);
  if (!now.exists) return std::nullopt;
  if (known.exists && SameTimesAndIdentity(now, known) && !TimesTooCoarse(known)) return std::nullopt;
  // Neither what this run knew nor what it is about to write: another program's, whatever its
  // bytes. It may be far too big to read.
  if (!(known.exists && now.size == known.size) && now.size != next.size()) return OtherVersion{{}, {}, true};
  RawFile raw = ReadWhole(path);
  const bool sameAsKnown = known.exists && raw.disk.size == known.size && raw.disk.fingerprint == known.fingerprint;
  if (sameAsKnown || raw.bytes == next) return std::nullopt;
  return OtherVersion{std::move(raw.bytes), raw.disk};
}

DiskVersion NoteFileVersion(const std::wstring& path) { return IdentityOf(path); }

bool ChangedOnDisk(const std::wstring& path, const DiskVersion& known) {
  const DiskVersion now = IdentityOf(path);
  if (!now.exists) return false;
  // Times too coarse to tell: a change, and the caller's read tells whether the bytes are others.
  return !known.exists || !SameTimesAndIdentity(now, known) || TimesTooCoarse(known);
}

DiskVersion WriteReplacing(const std::wstring& path, std::string_view bytes) {
  DWORD attrs = ::GetFileAttributesW(path.c_str());
  // Not every file system refuses to replace a read-only file; we do.
  if (attrs != INVALID_FILE_ATTRIBUTES && (attrs & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)))
    ThrowCreateError(path, ERROR_ACCESS_DENIED);
  // The replaced file's attributes go with the new one: the temporary file has them from its
  // creation, and they are set again should the move not keep them.
  constexpr DWORD kKept =
      FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
  const DWORD keep = attrs == INVALID_FILE_ATTRIBUTES ? 0 : attrs & kKept;
  std::wstring tmp = WriteTemporary(path, bytes, keep);
  if (!::MoveFileExW(tmp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    const DWORD code = ::GetLastError();
    ::DeleteFileW(tmp.c_str());
    ThrowCreateError(path, code);
  }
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
    if (::MoveFileExW(tmp.c_str(), name.c_str(), MOVEFILE_WRITE_THROUGH)) return name;
    if (!NameTaken(::GetLastError())) break;
  }
  const DWORD code = ::GetLastError();
  ::DeleteFileW(tmp.c_str());
  ThrowCreateError(first, code);
}

std::wstring MoveAside(const std::wstring& path, const std::wstring& stem, const std::wstring& ext) {
  for (int n = 1; n <= kMaxNumberedNames; ++n) {
    std::wstring name = NumberedStem(stem, n) + ext;
    // A symbolic link's target may lie on another volume: then the move is a copy, done by the
    // system without the file passing through this program's memory.
    if (::MoveFileExW(path.c_str(), name.c_str(), MOVEFILE_WRITE_THROUGH | MOVEFILE_COPY_ALLOWED)) return name;
    if (!NameTaken(::GetLastError())) break;
  }
  ThrowCreateError(path);
}

std::wstring KeepAside(const std::wstring& path, const std::wstring& stem, const std::wstring& ext) {
  return MoveAside(path, stem + contract::kUnloadedSuffix, ext);
}

void RemoveSaveLeftovers(const std::wstring& notePath) {
  const std::wstring base = contract::kNoteBaseName, ext = contract::kNoteExtension;
  // Saves of the note file and of backups: "Pinslate" ... ".txt", then the temporary part.
  RemoveTemporaries(FolderOf(notePath), [&](std::wstring_view owner) {
    return owner.size() >= base.size() + ext.size() && owner.substr(0, base.size()) == base &&
           owner.substr(owner.size() - ext.size()) == ext;
  });
  const std::wstring target = SaveTargetOf(notePath);
  if (target == notePath || EqualNoCase(FolderOf(target), FolderOf(notePath))) return;
  const std::wstring targetName = NameOf(target);
  RemoveTemporaries(FolderOf(target), [&](std::wstring_view owner) { return owner == targetName; });
}

}  // namespace pinslate
