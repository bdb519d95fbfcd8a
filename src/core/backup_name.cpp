/*
 * Makes text fit for a Windows file name and numbers further candidates for a name.
 */
#include "core/backup_name.h"

namespace pinslate {

namespace {

bool AllowedInFileName(char c) {
  // Where char is signed, UTF-8 bytes from 0x80 up would be negative without the cast and count as
  // control characters.
  if (static_cast<unsigned char>(c) < 32) return false;
  switch (c) {
    case '\\':
    case '/':
    case ':':
    case '*':
    case '?':
    case '"':
    case '<':
    case '>':
    case '|':
      return false;
    default:
      return true;
  }
}

}  // namespace

std::string FileNameSafe(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (!AllowedInFileName(c)) c = '.';
  }
  return out;
}

std::wstring NumberedStem(std::wstring_view stem, int n) {
  std::wstring out(stem);
  if (n > 1) out += L"-" + std::to_wstring(n);
  return out;
}

}  // namespace pinslate
