/*
 * Holds the wording shown to the user as constant byte strings, some German and some English. The
 * placement code widens a pattern and hands it to FormatMessageText with one argument, and no
 * pattern here has more than one %s. Letters outside ASCII are written as hex escapes of their
 * UTF-8 bytes, so the bytes do not depend on how the source file is encoded.
 */
#pragma once
// Every text the program shows, kept once. UTF-8; the wide API gets them as UTF-16, so they
// read correctly whatever the system's code page.
namespace pinslate::texts {

inline constexpr char kTitle[] = "Pinslate";
// The literal is split because a hex escape takes in every hex digit that follows: unsplit, the
// "ff" would become part of \xB6.
inline constexpr char kOpenError[] =
    "Datei %s kann nicht ge\xC3\xB6"
    "ffnet werden";
// Split for the same reason, before the "b"; the "t" after \xA4 is no hex digit and needs no
// split.
inline constexpr char kCapacityError[] =
    "Text \xC3\xBC"
    "berschreitet Memo-Kapazit\xC3\xA4t";
inline constexpr char kCreateError[] = "Datei %s kann nicht erstellt werden";
inline constexpr char kWriteError[] = "Stream-Write-Fehler";
inline constexpr char kNulInNote[] =
    "The note file %s holds a NUL character, so only the text before it was loaded. The whole file "
    "will be kept beside it before the note is next saved";
inline constexpr char kInvalidInNote[] =
    "The note file %s holds bytes that are not valid text in its encoding, so it was not loaded "
    "exactly as stored. The whole file will be kept beside it before the note is next saved";
inline constexpr char kNowUtf8[] =
    "The note now holds characters that the system's ANSI code page cannot store, so from now on "
    "it is stored as UTF-8 (with a byte-order mark) in %s. Nothing of it was lost.";
// Reports as done what kNulInNote and kInvalidInNote announce for the next save.
inline constexpr char kKeptAside[] =
    "The earlier content of the note file, which could not be loaded whole, was kept as %s.";
inline constexpr char kKeptExternal[] =
    "Another program changed the note file while Pinslate was running. Its version was kept as %s.";
inline constexpr char kFolderNotWritable[] =
    "Pinslate cannot write to its folder %s, so the note cannot be saved there. Move the program "
    "and its Pinslate.txt to a folder you can write to (your Documents, for example) and start it "
    "from there, or get the right to write to this folder. Until then, a save that fails keeps the "
    "text in your local application data folder.";
inline constexpr char kRescued[] = "Nothing is lost: the text of the note was saved instead as %s.";
inline constexpr char kVersionUnknown[] = "unknown";
// The version label: this, then the version text.
inline constexpr char kVersionLabel[] = "Version ";

// Names screen readers give the two text fields.
inline constexpr char kNoteName[] = "Note";
inline constexpr char kInformationName[] = "Information";

// Window placement memory.
inline constexpr char kBadDataType[] = "Ung\xC3\xBCltiger Datentyp f\xC3\xBCr '%s'";
// For a read that fails outright; a missing value gives no message, as the placement code reads it
// as empty.
inline constexpr char kReadFailed[] = "Konnte Daten f\xC3\xBCr '%s' nicht holen";
// Used for the program's own key as well as for the placement subkey below it.
inline constexpr char kCreateKeyFailed[] = "Erzeugung von Schl\xC3\xBCssel %s misslungen";
// Names the value that failed; the values written before it in the same save stay.
inline constexpr char kWriteFailed[] = "Konnte Daten f\xC3\xBCr '%s' nicht setzen";

// One writer per note file.
inline constexpr char kGuardError[] =
    "Pinslate cannot make sure that it is the only program writing %s, so it does not start";
inline constexpr char kRunningNotFound[] = "Pinslate already runs on %s, but its window could not be found";

}  // namespace pinslate::texts
