#include "win/module_path.h"

#include <windows.h>

namespace pinslate {

std::wstring ExecutablePath() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    DWORD n = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n < path.size()) {
      path.resize(n);
      return path;
    }
    path.resize(path.size() * 2);
  }
}

namespace {
size_t FolderEnd(const std::wstring& path) {
  size_t pos = path.find_last_of(L"\\:");
  return pos == std::wstring::npos ? 0 : pos + 1;
}
}  // namespace

std::wstring ExecutableFolder() {
  std::wstring path = ExecutablePath();
  return path.substr(0, FolderEnd(path));
}

std::wstring ExecutableBaseName() {
  std::wstring path = ExecutablePath();
  std::wstring name = path.substr(FolderEnd(path));
  if (auto dot = name.find_last_of(L'.'); dot != std::wstring::npos) name.resize(dot);
  return name;
}

}  // namespace pinslate
