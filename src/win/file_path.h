#pragma once
// Paths and what the system says about the file or folder behind one.
#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

#include "win/handles.h"

namespace pinslate {

// The folder part of a path with its separator: "C:\a\" of "C:\a\b.txt", "C:" of the
// drive-relative "C:b.txt"; empty for a bare name. A stream's colon is part of the name.
std::wstring FolderOf(std::wstring_view path);
// What follows the folder part.
std::wstring NameOf(std::wstring_view path);

// An open that reads no data and does not clash with another program's open, whatever that one
// shares; folders open too. Invalid when the path cannot be opened (the system's error is left).
UniqueFile OpenForAttributes(const std::wstring& path);

// The path the system gives an open file or folder: after every link, as the volume spells it,
// with the long-path prefix; `volumeName` picks the volume's form (VOLUME_NAME_DOS: the drive
// letter; VOLUME_NAME_NT: the device). Nothing when the system cannot tell.
std::optional<std::wstring> FinalPathOf(HANDLE file, DWORD volumeName = VOLUME_NAME_DOS);

}  // namespace pinslate
