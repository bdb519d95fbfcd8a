#pragma once
// Where the note's text goes when its own folder cannot take it, and how that is found out.
#include <windows.h>

#include <string>
#include <string_view>

namespace pinslate {

// True when the system refuses to make a new file in `folder` (with its trailing separator)
// as not writable: a read-only medium or share, a folder without the right to write. A probe
// file is created there and gone again at once; any other failure says nothing either way.
bool FolderRefusesWrites(const std::wstring& folder);

// Whether a system error is a refusal to write (access denied, write protected), which may
// also mean a file held open by another program.
bool RefusedAsNotWritable(DWORD code);

// Whether the file at `path` cannot be written as it stands, rather than being held for a
// moment by another program: its folder refuses new files, it is read-only or a folder, or an
// open for writing is denied.
bool CannotBeWritten(const std::wstring& path);

// Writes `bytes` to stem + ext (numbered when taken, never replacing a file) in the program's
// own folder under the user's local application data folder, made when missing. Returns the
// name written. Throws the create or the write error.
std::wstring WriteRescueCopy(const std::wstring& stem, const std::wstring& ext, std::string_view bytes);

}  // namespace pinslate
