#pragma once
// File-name safety and uniqueness of backup names.
#include <string>
#include <string_view>

namespace pinslate {

// Each character a Windows file name cannot hold (\ / : * ? " < > | and bytes below 32)
// becomes '.'; everything else, multi-byte characters included, is kept.
std::string FileNameSafe(std::string_view text);

// The n-th candidate for a name whose first choice is taken: n = 1 gives `stem` itself,
// n = 2 gives stem + "-2", n = 3 gives stem + "-3", ... (the extension is added by the caller).
std::wstring NumberedStem(std::wstring_view stem, int n);

}  // namespace pinslate
