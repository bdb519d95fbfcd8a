/*
 * Loads the note and saves content so that a target name is given only to a finished file.
 * WriteReplacing and WriteNew both have WriteTemporary write and flush a .tmp file, then rename
 * it, the first over its target and the second to a free name. KeepAside just renames an existing
 * file. Failures leave these functions as Error exceptions.
 */
#include "notestore/note_file.h"

#include "app/texts.h"
#include "notestore/backup_name.h"
#include "ui/win.h"

namespace pinslate {

namespace {
constexpr int kMaxNumberedNames = 10000;

[[noreturn]] void ThrowCreateError(const std::wstring& path) {
  throw Error(FormatMessageText(Widen(texts::kCreateError), path));
}

// Only these errors make another number worth trying; any other ends the naming loops.
bool NameTaken(DWORD error) { return error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS; }

// Writes a temporary file beside the target; the caller moves it into place.
std::wstring WriteTemporary(const std::wstring& target, std::string_view bytes) {
  // The same folder means the same volume, so the later move is a rename and not a copy.
  std::wstring tmp = target + L".tmp";
  // CREATE_ALWAYS overwrites a .tmp left by an interrupted save.
  UniqueFile file(::CreateFileW(tmp.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) ThrowCreateError(target);
  if (!bytes.empty()) {
    DWORD written = 0;
    BOOL ok = ::WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    if (!ok || written != bytes.size()) {
      // The handle was opened without sharing, so it has to be closed before the file can be
      // deleted.
      file.reset();
      ::DeleteFileW(tmp.c_str());
      throw Error(Widen(texts::kWriteError));
    }
  }
  // The swap must not reach the disk before the bytes do.
  if (!::FlushFileBuffers(file.get())) {
    file.reset();
    ::DeleteFileW(tmp.c_str());
    throw Error(Widen(texts::kWriteError));
  }
  return tmp;
}
}  // namespace

bool NoteFileExists(const std::wstring& path) {
  DWORD attrs = ::GetFileAttributesW(path.c_str());
  return attrs != INVALID_FILE_ATTRIBUTES && !(attrs & FILE_ATTRIBUTE_DIRECTORY);
}

LoadedNote ReadNoteFile(const std::wstring& path, const LeadByteTable& leadBytes) {
  auto openError = [&] { return Error(FormatMessageText(Widen(texts::kOpenError), path)); };
  UniqueFile file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!file) throw openError();
  LARGE_INTEGER size{};
  if (!::GetFileSizeEx(file.get(), &size)) throw openError();
  // Also keeps the size within the DWORD that ReadFile takes.
  if (size.QuadPart > 0x7FFFFFFF) throw Error(Widen(texts::kCapacityError));
  std::string bytes(static_cast<size_t>(size.QuadPart), '\0');
  DWORD got = 0;
  // An empty file skips the read and loads as an empty note; a short read counts as a failure.
  if (!bytes.empty() && (!::ReadFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr) ||
                         got != bytes.size()))
    throw openError();
  LoadedNote note;
  if (auto nul = bytes.find('\0'); nul != std::string::npos) {
    bytes.resize(nul);
    note.cutAtNul = true;
  }
  note.text = NormaliseLineBreaks(bytes, leadBytes);
  return note;
}

void WriteReplacing(const std::wstring& path, std::string_view bytes) {
  // INVALID_FILE_ATTRIBUTES has all bits set, so it is tested first; otherwise a missing file
  // would look read-only and could never be created.
  DWORD attrs = ::GetFileAttributesW(path.c_str());
  // Not every file system refuses to replace a read-only file; we do.
  if (attrs != INVALID_FILE_ATTRIBUTES && (attrs & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)))
    ThrowCreateError(path);
  std::wstring tmp = WriteTemporary(path, bytes);
  if (!::MoveFileExW(tmp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    ::DeleteFileW(tmp.c_str());
    ThrowCreateError(path);
  }
}

std::wstring WriteNew(const std::wstring& stem, const std::wstring& ext, std::string_view bytes) {
  std::wstring first = stem + ext;
  std::wstring tmp = WriteTemporary(first, bytes);
  for (int n = 1; n <= kMaxNumberedNames; ++n) {
    std::wstring name = NumberedStem(stem, n) + ext;
    // Without MOVEFILE_REPLACE_EXISTING a taken name makes the move fail, so testing and claiming
    // the name are one step.
    if (::MoveFileExW(tmp.c_str(), name.c_str(), MOVEFILE_WRITE_THROUGH)) return name;
    if (!NameTaken(::GetLastError())) break;
  }
  ::DeleteFileW(tmp.c_str());
  ThrowCreateError(first);
}

std::wstring KeepAside(const std::wstring& path, const std::wstring& stem, const std::wstring& ext) {
  for (int n = 1; n <= kMaxNumberedNames; ++n) {
    std::wstring name = NumberedStem(stem + L"-unloaded", n) + ext;
    if (::MoveFileExW(path.c_str(), name.c_str(), MOVEFILE_WRITE_THROUGH)) return name;
    if (!NameTaken(::GetLastError())) break;
  }
  ThrowCreateError(path);
}

LeadByteTable SystemLeadBytes() {
  LeadByteTable table = NoLeadBytes();
  CPINFO info{};
  if (!::GetCPInfo(CP_ACP, &info)) return table;
  // LeadByte holds inclusive pairs ended by a zero: 0x81, 0x9F marks 0x81 to 0x9F. The int counter
  // lets a range ending at 0xFF finish.
  for (int i = 0; i + 1 < MAX_LEADBYTES && info.LeadByte[i]; i += 2)
    for (int b = info.LeadByte[i]; b <= info.LeadByte[i + 1]; ++b) table[static_cast<size_t>(b)] = true;
  return table;
}

}  // namespace pinslate
