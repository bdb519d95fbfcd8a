#pragma once
// Where the program and its note live.
#include <string>

namespace pinslate {

// The running executable's full path, as the system reports it.
std::wstring ExecutablePath();
// The executable's folder with its trailing separator.
std::wstring ExecutableFolder();
// The executable's file name without folder and extension.
std::wstring ExecutableBaseName();

}  // namespace pinslate
