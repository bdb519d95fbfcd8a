#pragma once
// The note file and its backups on disk: one read to load, and saves that never leave a
// damaged file behind (a temporary file in the same folder, swapped in atomically).
#include <string>
#include <string_view>

#include "notestore/line_breaks.h"

namespace pinslate {

struct LoadedNote {
  std::string text;        // normalised; up to the first NUL byte
  bool cutAtNul = false;   // the file held a NUL byte, so the text is not the whole file
};

// True when a file (not a folder) of that name exists.
bool NoteFileExists(const std::wstring& path);

// Reads the whole file (others may read it meanwhile, not write) and normalises its line
// breaks. Throws the open error.
LoadedNote ReadNoteFile(const std::wstring& path, const LeadByteTable& leadBytes);

// Replaces `path` with exactly `bytes`; on any failure the old file stays as it was and no
// temporary file is left. Throws the create error or the write error.
void WriteReplacing(const std::wstring& path, std::string_view bytes);

// Writes `bytes` to stem + ext, never replacing an existing file: a taken name gets a
// numbered one beside it. Returns the name written. Throws the create or write error.
std::wstring WriteNew(const std::wstring& stem, const std::wstring& ext, std::string_view bytes);

// Moves the file at `path` to a free name stem + "-unloaded" + ext (numbered if taken), so
// that its bytes survive the next save. Returns the new name. Throws the create error.
std::wstring KeepAside(const std::wstring& path, const std::wstring& stem, const std::wstring& ext);

// Lead bytes of the system's ANSI code page.
LeadByteTable SystemLeadBytes();

}  // namespace pinslate
