#pragma once
// What other programs, tests and earlier runs rely on: window classes, messages, control IDs,
// file and registry names. Each is spelled here once; changing one breaks a stored file, a
// registry value or an automation that finds the program by it.
#include <windows.h>

namespace pinslate::contract {

// Window classes.
inline constexpr wchar_t kNoteWindowClass[] = L"TForm1";
inline constexpr wchar_t kApplicationClass[] = L"TApplication";
inline constexpr wchar_t kButtonBarClass[] = L"TPanel";
inline constexpr wchar_t kTrayWindowClass[] = L"PinslateTray";

// The registered message a second start sends to the running note window.
inline constexpr wchar_t kBringUpMessage[] = L"Pinslate.BringUp";

// Named objects every start on the same note file shares: a prefix, the note's hash, a suffix.
inline constexpr wchar_t kInstancePrefix[] = L"Local\\Pinslate-";
inline constexpr wchar_t kInstanceNoteSuffix[] = L"-note";
inline constexpr wchar_t kInstanceWindowSuffix[] = L"-window";

// What the tray's hidden window gets from the shell: this message, the icon's id in wParam and
// the mouse message in lParam.
inline constexpr UINT kTrayCallbackMessage = WM_APP + 1;
inline constexpr UINT kTrayIconId = 1;

// The note window's controls, by the IDs automation finds them by.
enum ControlId : int {
  kNoteEditId = 101,
  kButtonBarId = 102,
  kVersionLabelId = 103,
  kInfoViewId = 109,
  kOkButtonId = 111,
  kStampButtonId = 112,
  kInfoButtonId = 113,
  kClearButtonId = 114,
  kBackupButtonId = 115,
};

// The note file is kNoteBaseName + kNoteExtension beside the executable; backups and kept
// copies share the base name and the extension.
inline constexpr wchar_t kNoteBaseName[] = L"Pinslate";
inline constexpr wchar_t kNoteExtension[] = L".txt";
inline constexpr wchar_t kUnloadedSuffix[] = L"-unloaded";
inline constexpr wchar_t kExternalSuffix[] = L"-external";
// A save's temporary file: the target's name, the marker, "<process id>-<count>", the
// extension. Only names of exactly that form are this program's to delete.
inline constexpr wchar_t kTemporaryMarker[] = L".pinslate-save-";
inline constexpr wchar_t kTemporaryExtension[] = L".tmp";
// Where a save that the note's folder refuses puts the text instead: this folder under the
// user's local application data folder, a name of the backup's time stamp and this suffix.
inline constexpr wchar_t kRescueFolder[] = L"Pinslate";
inline constexpr wchar_t kRescuedSuffix[] = L"-rescued";

// Placement memory: HKEY_CURRENT_USER\ kRegistryRoot + executable base name \ kPlacementSubkey.
inline constexpr wchar_t kRegistryRoot[] = L"Software\\";
inline constexpr wchar_t kPlacementSubkey[] = L"TForm1";
inline constexpr wchar_t kValueFormVersion[] = L"FormVersion";
inline constexpr wchar_t kValueFlags[] = L"Flags";
inline constexpr wchar_t kValueShowCmd[] = L"ShowCmd";
inline constexpr wchar_t kValuePixelsPerInch[] = L"PixelsPerInch";
inline constexpr wchar_t kValueMinMaxPos[] = L"MinMaxPos";
inline constexpr wchar_t kValueNormPos[] = L"NormPos";
inline constexpr wchar_t kValueVisible[] = L"Visible";
// Beside the placement's subkey, under the program's own key: a notice that the end of a
// session left unshown, shown and removed at the next start.
inline constexpr wchar_t kValueUnshownNotice[] = L"UnshownNotice";

// Resources of the executable.
inline constexpr wchar_t kMainIconResource[] = L"MAINICON";
inline constexpr wchar_t kEmptyFaceResource[] = L"FACE_EMPTY";
inline constexpr wchar_t kWrittenFaceResource[] = L"FACE_WRITTEN";

}  // namespace pinslate::contract
