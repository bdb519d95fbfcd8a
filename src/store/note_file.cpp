#include "store/note_file.h"
#include "win/contract.h"

#include "core/texts.h"
#include "core/backup_name.h"
#include "core/fingerprint.h"
#include "win/win.h"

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

// Size and last-write time from the directory, without opening the file; a folder counts as
// no file.
DiskVersion StampOf(const std::wstring& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  DiskVersion v;
  if (!::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return v;
  if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return v;
  v.exists = true;
  v.size = Join(data.nFileSizeHigh, data.nFileSizeLow);
  v.lastWrite = Join(data.ftLastWriteTime.dwHighDateTime, data.ftLastWriteTime.dwLowDateTime);
  return v;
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
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(file.get(), &info)) throw openError();
  RawFile raw;
  raw.disk.exists = true;
  raw.disk.size = Join(info.nFileSizeHigh, info.nFileSizeLow);
  raw.disk.lastWrite = Join(info.ftLastWriteTime.dwHighDateTime, info.ftLastWriteTime.dwLowDateTime);
  if (raw.disk.size > 0x7FFFFFFF) throw Error(Widen(texts::kCapacityError));
  raw.bytes.assign(static_cast<size_t>(raw.disk.size), '\0');
  DWORD got = 0;
  if (!raw.bytes.empty() &&
      (!::ReadFile(file.get(), raw.bytes.data(), static_cast<DWORD>(raw.bytes.size()), &got, nullptr) ||
       got != raw.bytes.size()))
    throw openError();
  raw.disk.fingerprint = Fingerprint(raw.bytes);
  return raw;
}

// Writes a temporary file beside the target; the caller moves it into place.
std::wstring WriteTemporary(const std::wstring& target, std::string_view bytes) {
  std::wstring tmp = target + contract::kTemporaryExtension;
  UniqueFile file(::CreateFileW(tmp.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) ThrowCreateError(target);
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

std::wstring NoteBasePath;
std::wstring NoteExtension;

std::wstring NoteFileIn(const std::wstring& folder) {
  return folder + contract::kNoteBaseName + contract::kNoteExtension;
}

bool NoteFileExists(const std::wstring& path) { return StampOf(path).exists; }

LoadedNote ReadNoteFile(const std::wstring& path, const LeadByteTable& leadBytes) {
  RawFile raw = ReadWhole(path);
  LoadedNote note;
  note.disk = raw.disk;
  if (auto nul = raw.bytes.find('\0'); nul != std::string::npos) {
    raw.bytes.resize(nul);
    note.cutAtNul = true;
  }
  note.text = NormaliseLineBreaks(raw.bytes, leadBytes);
  return note;
}

std::optional<OtherVersion> ChangedElsewhere(const std::wstring& path, const DiskVersion& known,
                                             std::string_view next) {
  const DiskVersion now = StampOf(path);
  if (!now.exists) return std::nullopt;
  if (known.exists && now.size == known.size && now.lastWrite == known.lastWrite) return std::nullopt;
  RawFile raw = ReadWhole(path);
  const bool sameAsKnown = known.exists && raw.disk.size == known.size && raw.disk.fingerprint == known.fingerprint;
  if (sameAsKnown || raw.bytes == next) return std::nullopt;
  return OtherVersion{std::move(raw.bytes), raw.disk};
}

DiskVersion WriteReplacing(const std::wstring& path, std::string_view bytes) {
  DWORD attrs = ::GetFileAttributesW(path.c_str());
  // Not every file system refuses to replace a read-only file; we do.
  if (attrs != INVALID_FILE_ATTRIBUTES && (attrs & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)))
    ThrowCreateError(path, ERROR_ACCESS_DENIED);
  std::wstring tmp = WriteTemporary(path, bytes);
  if (!::MoveFileExW(tmp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    const DWORD code = ::GetLastError();
    ::DeleteFileW(tmp.c_str());
    ThrowCreateError(path, code);
  }
  // The move keeps the temporary file's size and time; asked after it, they are the note file's.
  DiskVersion written = StampOf(path);
  written.fingerprint = Fingerprint(bytes);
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

std::wstring KeepAside(const std::wstring& path, const std::wstring& stem, const std::wstring& ext) {
  for (int n = 1; n <= kMaxNumberedNames; ++n) {
    std::wstring name = NumberedStem(stem + contract::kUnloadedSuffix, n) + ext;
    if (::MoveFileExW(path.c_str(), name.c_str(), MOVEFILE_WRITE_THROUGH)) return name;
    if (!NameTaken(::GetLastError())) break;
  }
  ThrowCreateError(path);
}

LeadByteTable SystemLeadBytes() {
  LeadByteTable table = NoLeadBytes();
  CPINFO info{};
  if (!::GetCPInfo(CP_ACP, &info)) return table;
  for (int i = 0; i + 1 < MAX_LEADBYTES && info.LeadByte[i]; i += 2)
    for (int b = info.LeadByte[i]; b <= info.LeadByte[i + 1]; ++b) table[static_cast<size_t>(b)] = true;
  return table;
}

}  // namespace pinslate
