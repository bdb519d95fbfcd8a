/*
 * Splits paths into folder and name at one shared boundary, and asks the system about the file or
 * folder behind a path.
 */
#include "win/file_path.h"

namespace pinslate {

namespace {
size_t FolderEnd(std::wstring_view path) {
  const size_t separator = path.find_last_of(L"\\/");
  if (separator != std::wstring_view::npos) return separator + 1;
  // Without a separator, a colon counts only after a single leading letter: "C:b.txt" splits at 2,
  // while "b.txt:s" splits at 0 and stays whole.
  const bool driveRelative = path.size() >= 2 && path[1] == L':' &&
                             ((path[0] >= L'A' && path[0] <= L'Z') || (path[0] >= L'a' && path[0] <= L'z'));
  return driveRelative ? 2 : 0;
}
}  // namespace

std::wstring FolderOf(std::wstring_view path) { return std::wstring(path.substr(0, FolderEnd(path))); }

std::wstring NameOf(std::wstring_view path) { return std::wstring(path.substr(FolderEnd(path))); }

UniqueFile OpenForAttributes(const std::wstring& path) {
  return UniqueFile(::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_BACKUP_SEMANTICS, nullptr));
}

std::optional<std::wstring> FinalPathOf(HANDLE file, DWORD volumeName) {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    // Too small a buffer: the answer is the size it needs, with the terminating null.
    const DWORD n = ::GetFinalPathNameByHandleW(file, path.data(), static_cast<DWORD>(path.size()),
                                                FILE_NAME_NORMALIZED | volumeName);
    if (n == 0) return std::nullopt;
    // On success the count leaves out the terminating null, so it is below the buffer size.
    // Otherwise it is the size needed, and the loop asks again because the path may have changed
    // meanwhile.
    if (n < path.size()) {
      path.resize(n);
      return path;
    }
    path.resize(n);
  }
}

}  // namespace pinslate
