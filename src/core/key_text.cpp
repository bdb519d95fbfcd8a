#include "core/key_text.h"

namespace pinslate {

namespace {

// Key names as the German menus show them; UTF-8.
std::string KeyName(unsigned key) {
  if ((key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z')) return std::string(1, static_cast<char>(key));
  if (key >= 0x70 && key <= 0x7B) return "F" + std::to_string(key - 0x70 + 1);
  switch (key) {
    case 0x08:
      return "R\xC3\xBC"
             "ck";
    case 0x09:
      return "Tab";
    case 0x0D:
      return "Eingabe";
    case 0x1B:
      return "Esc";
    case 0x20:
      return "Leer";
    case 0x2D:
      return "Einfg";
    case 0x2E:
      return "Entf";
    default:
      return "";
  }
}

}  // namespace

std::string ShortCutText(ShortCut shortCut) {
  const std::string name = KeyName(shortCut & 0xFFu);
  // A key without a name gets no text at all, rather than a bare "Strg+".
  if (name.empty()) return "";
  std::string text;
  if (shortCut & kShift) text += "Umsch+";
  if (shortCut & kCtrl) text += "Strg+";
  if (shortCut & kAlt) text += "Alt+";
  return text + name;
}

}  // namespace pinslate
