#include "store/rescue_copy.h"

#include <shlobj.h>

#include "core/texts.h"
#include "store/note_file.h"
#include "win/contract.h"
#include "win/error.h"
#include "win/file_path.h"
#include "win/handles.h"
#include "win/text.h"

namespace pinslate {

bool RefusedAsNotWritable(DWORD code) { return code == ERROR_ACCESS_DENIED || code == ERROR_WRITE_PROTECT; }

bool FolderRefusesWrites(const std::wstring& folder) {
  // Named as a save's temporary file (count 0, which saves never use): should the process die
  // before the system deletes it, the next start removes it as a leftover.
  const std::wstring probe = folder + contract::kNoteBaseName + contract::kNoteExtension + contract::kTemporaryMarker +
                             std::to_wstring(::GetCurrentProcessId()) + L"-0" + contract::kTemporaryExtension;
  UniqueFile file(::CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
  if (file) return false;
  return RefusedAsNotWritable(::GetLastError());
}

bool CannotBeWritten(const std::wstring& path) {
  if (FolderRefusesWrites(FolderOf(path))) return true;
  const DWORD attrs = ::GetFileAttributesW(path.c_str());
  if (attrs == INVALID_FILE_ATTRIBUTES) return false;
  if (attrs & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)) return true;
  // A holder that shares nothing gives a sharing violation here; only a refusal of the right
  // to write counts. The open writes nothing.
  UniqueFile file(::CreateFileW(path.c_str(), FILE_WRITE_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  return !file && RefusedAsNotWritable(::GetLastError());
}

std::wstring WriteRescueCopy(const std::wstring& stem, const std::wstring& ext, std::string_view bytes) {
  wchar_t local[MAX_PATH] = {};
  if (FAILED(
          ::SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA | CSIDL_FLAG_CREATE, nullptr, SHGFP_TYPE_CURRENT, local))) {
    const std::wstring name = stem + ext;
    ThrowError(ErrorKind::Create, texts::kCreateError, name, ERROR_PATH_NOT_FOUND);
  }
  const std::wstring folder = std::wstring(local) + L"\\" + contract::kRescueFolder;
  if (!::CreateDirectoryW(folder.c_str(), nullptr)) {
    const DWORD code = ::GetLastError();
    if (code != ERROR_ALREADY_EXISTS) ThrowError(ErrorKind::Create, texts::kCreateError, folder, code);
  }
  return WriteNew(folder + L"\\" + stem, ext, bytes);
}

}  // namespace pinslate
