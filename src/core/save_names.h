#pragma once
// Which files beside the note are this program's own: the names it writes (the note, its
// unloaded copy, its backups, its kept copies) and the temporary files of its saves. The start
// deletes only leftovers of these names.
#include <string_view>

namespace pinslate {

// The names of the note's family, as the program spells them.
struct NoteNames {
  std::wstring_view base;      // "Pinslate"
  std::wstring_view ext;       // ".txt"
  std::wstring_view unloaded;  // "-unloaded"
  std::wstring_view external;  // "-external"
};

// True when `name` is one the program writes beside the note: base + ext; base + unloaded
// [+ "-<n>"] + ext; base + stamp [+ external] [+ "-<n>"] + ext, where stamp is a backup time
// stamp ("-yyyy<d>mm<d>dd-hh<t>nn<t>ss", the separators any run of non-digits, each used twice).
bool IsNoteFamilyName(std::wstring_view name, const NoteNames& names);

// The temporary-file form: owner + marker + "<process id>-<count>" + tmpExt. Returns the owner
// (the name of the file the save was for), or an empty view when `name` has another form.
std::wstring_view TemporaryOwner(std::wstring_view name, std::wstring_view marker, std::wstring_view tmpExt);

}  // namespace pinslate
