#include "app/note_window.h"

namespace pinslate {

// Creation order is stacking order: Memo1 at the bottom, Panel1 above it, Memo2 on top.
const FormDesign& Form1Design() {
  static const FormDesign design{
      257, 239, 491, 339, "MS Sans Serif", -11,
      {
          // name, kind, parent, id, bounds, align, anchors, caption, hint, tab order, font, colour, visible, ro, tabs
          {"Memo1", Kind::Memo, -1, kMemo1Id, {0, 0, 483, 293}, Align::Client, kAnchorLeft | kAnchorTop, "", nullptr, 0,
           -13, COLOR_INFOBK, true, false, true},
          {"Panel1", Kind::Panel, -1, kPanel1Id, {0, 293, 483, 19}, Align::Bottom, kAnchorLeft | kAnchorTop, "",
           nullptr, 1, 0, COLOR_BTNFACE, true, false, false},
          {"Label1", Kind::Label, 1, kLabel1Id, {200, 2, 38, 13}, Align::None, kAnchorLeft | kAnchorTop, "Version ",
           nullptr, 0, 0, COLOR_BTNFACE, true, false, false},
          {"Button1", Kind::Button, 1, kButton1Id, {449, 1, 33, 17}, Align::None, kAnchorTop | kAnchorRight, "&OK",
           "Press this Button to minimize or hit [ESC]", 0, 0, -1, true, false, false},
          {"Button2", Kind::Button, 1, kButton2Id, {0, 1, 65, 17}, Align::None, kAnchorLeft | kAnchorTop, "&Timestamp",
           "Inserts a timestamp", 1, 0, -1, true, false, false},
          {"Button3", Kind::Button, 1, kButton3Id, {413, 1, 35, 17}, Align::None, kAnchorTop | kAnchorRight, "&Info",
           nullptr, 2, 0, -1, true, false, false},
          {"Button4", Kind::Button, 1, kButton4Id, {65, 1, 41, 17}, Align::None, kAnchorLeft | kAnchorTop, "&Clear",
           "Clears the whole Note", 3, 0, -1, true, false, false},
          {"Button5", Kind::Button, 1, kButton5Id, {106, 1, 88, 17}, Align::None, kAnchorLeft | kAnchorTop,
           "&Backup'n'Clear", "Backups the note and then clears the window", 4, 0, -1, true, false, false},
          {"Memo2", Kind::Memo, -1, kMemo2Id, {0, 0, 483, 293}, Align::Client, kAnchorLeft | kAnchorTop, "", nullptr, 2,
           0, COLOR_WINDOW, false, true, false},
      }};
  return design;
}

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
