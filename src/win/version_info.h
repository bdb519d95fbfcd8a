#pragma once
#include <string>

namespace pinslate {

// "major.minor" of the running executable's file version; "unknown" when it has none.
std::string GetVersionText();
// The same for any file (for tests).
std::string GetVersionTextOf(const std::wstring& path);

}  // namespace pinslate
