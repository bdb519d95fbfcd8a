#pragma once
// The note file and its backups on disk: one read to load, and saves that never leave a
// damaged file behind (a temporary file in the same folder, swapped in atomically).
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/disk_version.h"
#include "core/note_encoding.h"

namespace pinslate {

struct LoadedNote {
  std::u16string text;                         // decoded and normalised; up to the first NUL character
  NoteEncoding encoding = NoteEncoding::Ansi;  // as the file's first bytes announce it
  bool cutAtNul = false;                       // the file held a NUL character, so the text is not the whole file
  bool invalid = false;                        // bytes not valid in the file's encoding: not the whole file either
  DiskVersion disk;                            // the file as read, before decoding
};

// Bytes another program put into the note file since `known`, which the next save would lose.
// `unread`: its size alone proved the change, so it was not read (it may not even fit into
// memory); bytes and disk are then empty.
struct OtherVersion {
  std::string bytes;
  DiskVersion disk;
  bool unread = false;
};

// The file a save writes: the target of a symbolic link (so the link survives), otherwise
// `path` itself, also when it does not exist.
std::wstring SaveTargetOf(const std::wstring& path);
// The note file of a program in `folder` (with its trailing separator).
std::wstring NoteFileIn(const std::wstring& folder);

// True when a file (not a folder) of that name exists.
bool NoteFileExists(const std::wstring& path);

// Reads the whole file (others may read it meanwhile, not write), decodes it in the encoding
// its byte-order mark announces (the ANSI code page without one) and normalises its line
// breaks. Throws the open error.
LoadedNote ReadNoteFile(const std::wstring& path);

// The note's bytes in `encoding`. An ANSI note holding a character that the code page cannot
// store exactly is encoded as UTF-8 with the mark instead, and `encoding` says so.
std::string EncodeNote(std::u16string_view text, NoteEncoding& encoding);

// What a save keeps besides the new text, and how it names what it keeps.
struct KeepPlan {
  DiskVersion known;                           // the note file as this run last read or wrote it
  bool keepUnloaded = false;                   // the file was not loaded whole: keep it, whatever it holds
  std::wstring unloadedStem;                   // base + "-unloaded"
  std::function<std::wstring()> externalStem;  // the stem of a copy of another program's version
  std::wstring ext;
};

// What a save kept, also when it then failed: the caller tells the user where it went.
struct KeptCopies {
  std::wstring unloaded;
  std::vector<std::wstring> external;
  DiskVersion known;  // the version of the note the keeping last saw: no copy of it is due again
};

// Replaces `path` with exactly `bytes`, keeping first what the replacement would lose: the file
// not loaded whole, or another program's version (ChangedElsewhere's rule), under a new name
// beside the note without taking the note away. The new text is written and flushed first; the
// note is held from its check to the swap so that no other program writes into it unseen; it is
// asked once more right before the swap, and a change goes back to the keeping. A brief hold
// by another program is waited out (about a second in all). On any failure the old file stays
// as it was and no temporary file is left; what was kept stays. The file keeps its attributes
// (hidden, system, ...). Returns the file as written. Throws the create, open or write error.
DiskVersion SaveKeeping(const std::wstring& path, std::string_view bytes, const KeepPlan& plan, KeptCopies& kept);

// What replacing `path` with `next` would lose: nothing when the file is missing, is still
// `known` (same size, times and file index: not read at all, unless its times are too coarse
// to tell a write just after this run's own), holds `known`'s bytes again, or holds `next`
// already. A size unlike both `known`'s and `next`'s proves a change without a read (unread).
// Otherwise the file's bytes as they are now. Costs one open for attributes when nothing
// changed. Throws the open error.
std::optional<OtherVersion> ChangedElsewhere(const std::wstring& path, const DiskVersion& known, std::string_view next);

// The file at `path` as it is now (size, times, file index), without reading it.
DiskVersion NoteFileVersion(const std::wstring& path);

// Whether the file at `path` may be another than `known`, told by its size, times and file
// index (one open for attributes, no data read). A missing file is no change: its text is
// written again at the next save.
bool ChangedOnDisk(const std::wstring& path, const DiskVersion& known);

// Writes `bytes` to stem + ext, never replacing an existing file: a taken name gets a
// numbered one beside it; its name is flushed to disk with its folder. Returns the name written.
// Throws the create or write error.
std::wstring WriteNew(const std::wstring& stem, const std::wstring& ext, std::string_view bytes);

// Deletes what saves killed midway left in the note file's folder (and beside the target of a
// symbolic-linked note file): temporary files of the names this program writes (the note, its
// unloaded and kept copies, its backups), each by its exact form, nothing else. Quiet: a leftover
// that cannot go now is tried again at the next start.
void RemoveSaveLeftovers(const std::wstring& notePath);

}  // namespace pinslate
