/*
 * Holds the window's fixed data: the table its controls are built from and the text of its
 * information view. Both live until the program ends, so a caller need neither copy nor free them.
 * The two views fill the same area above the button bar, and the information view starts hidden,
 * so showing it covers the note.
 */
#include "app/note_window.h"

#include "core/texts.h"

namespace pinslate {

// Creation order is stacking order: the note view at the bottom, the button bar above it, the
// information view on top.
const FormDesign& NoteWindowDesign() {
  using namespace contract;
  // Built once, on the first call. A panel must stand before the controls that name it as parent,
  // and the members of an entry must keep their declaration order. Bounds are left, top, width,
  // height: the left buttons join edge to edge (0 + 65 = 65, 65 + 41 = 106, 106 + 88 = 194), and
  // the right-hand ones are anchored so that they follow the right edge. The letters after & (O,
  // T, I, C, B) are all different; a new button needs one of its own.
  static const FormDesign design{
      257,
      239,
      491,
      339,
      "MS Sans Serif",
      -11,
      {
          {.kind = Kind::Memo,
           .id = kNoteEditId,
           .bounds = {0, 0, 483, 293},
           .align = Align::Client,
           .fontHeight = -13},
          {.kind = Kind::Panel, .id = kButtonBarId, .bounds = {0, 293, 483, 19}, .align = Align::Bottom},
          {.kind = Kind::Label,
           .id = kVersionLabelId,
           .parent = kButtonBarId,
           .bounds = {200, 2, 38, 13},
           .caption = texts::kVersionLabel},
          {.kind = Kind::Button,
           .id = kOkButtonId,
           .parent = kButtonBarId,
           .bounds = {449, 1, 33, 17},
           .anchors = kAnchorTop | kAnchorRight,
           .caption = "&OK",
           .hint = "Press this Button to minimize or hit [ESC]"},
          {.kind = Kind::Button,
           .id = kStampButtonId,
           .parent = kButtonBarId,
           .bounds = {0, 1, 65, 17},
           .caption = "&Timestamp",
           .hint = "Inserts a timestamp"},
          {.kind = Kind::Button,
           .id = kInfoButtonId,
           .parent = kButtonBarId,
           .bounds = {413, 1, 35, 17},
           .anchors = kAnchorTop | kAnchorRight,
           .caption = "&Info"},
          {.kind = Kind::Button,
           .id = kClearButtonId,
           .parent = kButtonBarId,
           .bounds = {65, 1, 41, 17},
           .caption = "&Clear",
           .hint = "Clears the whole Note"},
          {.kind = Kind::Button,
           .id = kBackupButtonId,
           .parent = kButtonBarId,
           .bounds = {106, 1, 88, 17},
           .caption = "&Backup'n'Clear",
           .hint = "Backups the note and then clears the window"},
          {.kind = Kind::Memo,
           .id = kInfoViewId,
           .bounds = {0, 0, 483, 293},
           .align = Align::Client,
           .visible = false,
           .readOnly = true},
      },
      contract::kMainIconResource};
  return design;
}

// The pieces are joined into one literal, so a line whose \r\n is missing runs into the next one.
// A Windows edit control needs the pair; \n alone would not break the line.
const char* InformationText() {
  return "Pinslate, Copyright (C) 2026 The Pinslate developers <pinslate@users.noreply>\r\n"
         "\r\n"
         "This program is free software; you can redistribute it and/or\r\n"
         "modify it under the terms of the GNU General Public License\r\n"
         "as published by the Free Software Foundation; either version 2\r\n"
         "of the License, or (at your option) any later version.\r\n"
         "\r\n"
         "This program is distributed in the hope that it will be useful,\r\n"
         "but WITHOUT ANY WARRANTY; without even the implied warranty of\r\n"
         "MERCHANTABILITY or FITNESS FOR A PARTICULAR PURPOSE.  \r\n"
         "See the GNU General Public License for more details.\r\n"
         "\r\n"
         "You should have received a copy of the GNU General Public License\r\n"
         "along with this program; if not, write to the Free Software\r\n"
         "Foundation, Inc., 59 Temple Place - Suite 330, Boston, MA 02111-1307, USA.\r\n"
         "\r\n"
         "\r\n"
         "Press info-button again to close this message !\r\n";
}

}  // namespace pinslate
