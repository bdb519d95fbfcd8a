/*
 * Reads the version resource of an executable as text; a failed lookup gives the "unknown" text
 * instead of an error.
 */
#include "main/version_info.h"

#include <vector>

#include "app/texts.h"
#include "main/version_text.h"
#include "ui/win.h"

namespace pinslate {

std::wstring ExecutablePath();

std::string GetVersionTextOf(const std::wstring& path) {
  DWORD handle = 0;
  DWORD size = ::GetFileVersionInfoSizeW(path.c_str(), &handle);
  if (size == 0) return texts::kVersionUnknown;
  std::vector<char> buffer(size);
  if (!::GetFileVersionInfoW(path.c_str(), 0, size, buffer.data())) return texts::kVersionUnknown;
  void* block = nullptr;
  UINT length = 0;
  // The length is checked before the block is read as a VS_FIXEDFILEINFO. The block points into
  // buffer, which must stay alive until then.
  if (!::VerQueryValueW(buffer.data(), L"\\", &block, &length) || length < sizeof(VS_FIXEDFILEINFO))
    return texts::kVersionUnknown;
  return VersionTextFromMS(static_cast<const VS_FIXEDFILEINFO*>(block)->dwFileVersionMS);
}

std::string GetVersionText() { return GetVersionTextOf(ExecutablePath()); }

}  // namespace pinslate
