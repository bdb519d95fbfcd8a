#pragma once
// System DLLs loaded at run time.
#include <windows.h>

namespace pinslate {

// Loads a DLL from the system folder only: the program's own folder is writable by the user,
// so a DLL of the same name placed there must never be picked up.
HMODULE LoadSystemLibrary(const wchar_t* name);

}  // namespace pinslate
