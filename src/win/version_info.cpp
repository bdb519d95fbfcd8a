/*
 * Reads a file's version resource through functions fetched from version.dll at run time. The
 * steps run in order: size, data, then the fixed block inside that data. Whichever one fails, the
 * caller gets the unknown text instead of an error.
 */
#include "win/version_info.h"

#include <vector>

#include "core/texts.h"
#include "core/version_text.h"
#include "win/module_path.h"
#include "win/system_library.h"

namespace pinslate {

namespace {
// version.dll is no known system DLL: linked by name it would be looked for beside the
// executable first, so it is loaded from the system folder.
struct VersionApi {
  using SizeFn = DWORD(WINAPI*)(LPCWSTR, LPDWORD);
  using InfoFn = BOOL(WINAPI*)(LPCWSTR, DWORD, DWORD, LPVOID);
  using QueryFn = BOOL(WINAPI*)(LPCVOID, LPCWSTR, LPVOID*, PUINT);
  SizeFn size = nullptr;
  InfoFn info = nullptr;
  QueryFn query = nullptr;

  template <typename Fn>
  static Fn Get(HMODULE module, const char* name) {
    return module ? reinterpret_cast<Fn>(reinterpret_cast<void*>(::GetProcAddress(module, name))) : nullptr;
  }
  VersionApi() {
    // The module is not freed, which keeps the three pointers usable for as long as the process
    // runs.
    HMODULE module = LoadSystemLibrary(L"version.dll");
    size = Get<SizeFn>(module, "GetFileVersionInfoSizeW");
    info = Get<InfoFn>(module, "GetFileVersionInfoW");
    query = Get<QueryFn>(module, "VerQueryValueW");
  }
};
}  // namespace

std::string GetVersionTextOf(const std::wstring& path) {
  // Loaded once, at the first request; a failed load is remembered too and not tried again.
  static const VersionApi api;
  if (!api.size || !api.info || !api.query) return texts::kVersionUnknown;
  DWORD handle = 0;
  DWORD size = api.size(path.c_str(), &handle);
  if (size == 0) return texts::kVersionUnknown;
  std::vector<char> buffer(size);
  if (!api.info(path.c_str(), 0, size, buffer.data())) return texts::kVersionUnknown;
  void* block = nullptr;
  UINT length = 0;
  // The block points into the buffer, so it has to be read while the buffer lives. The length
  // check makes sure the whole fixed structure is there.
  if (!api.query(buffer.data(), L"\\", &block, &length) || length < sizeof(VS_FIXEDFILEINFO))
    return texts::kVersionUnknown;
  // The high word holds the major number and the low word the minor: 0x00020005 is major 2, minor
  // 5.
  return VersionTextFromMS(static_cast<const VS_FIXEDFILEINFO*>(block)->dwFileVersionMS);
}

std::string GetVersionText() { return GetVersionTextOf(ExecutablePath()); }

}  // namespace pinslate
