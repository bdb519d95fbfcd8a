#pragma once
// Shortcut codes and their menu key texts.
#include <cstdint>
#include <string>

namespace pinslate {

// A shortcut: virtual-key code in the low byte, modifier flags above.
using ShortCut = std::uint16_t;
constexpr ShortCut kShift = 0x2000;
constexpr ShortCut kCtrl = 0x4000;
constexpr ShortCut kAlt = 0x8000;

// "Umsch+", "Strg+", "Alt+" (in that order) followed by the key's name: a letter or digit as
// itself (capital), Backspace "Rück", Esc "Esc", Enter "Eingabe", Tab "Tab", Space "Leer",
// F1..F12 "F1".."F12", Del "Entf", Ins "Einfg". Zero gives "".
std::string ShortCutText(ShortCut shortCut);

}  // namespace pinslate
