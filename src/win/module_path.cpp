/*
 * Derives the program's folder and base name from the path of the running executable.
 */
#include "win/module_path.h"

#include <windows.h>

#include "win/file_path.h"

namespace pinslate {

std::wstring ExecutablePath() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    DWORD n = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    // A truncated path returns the full buffer size, so the buffer doubles, 260 to 520 and on,
    // until the count is smaller.
    if (n < path.size()) {
      path.resize(n);
      return path;
    }
    path.resize(path.size() * 2);
  }
}

std::wstring ExecutableFolder() { return FolderOf(ExecutablePath()); }

std::wstring ExecutableBaseName() {
  std::wstring name = NameOf(ExecutablePath());
  if (auto dot = name.find_last_of(L'.'); dot != std::wstring::npos) name.resize(dot);
  return name;
}

}  // namespace pinslate
