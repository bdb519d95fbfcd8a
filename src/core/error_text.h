#pragma once
// The error box's full-stop rule.
#include <string>
#include <string_view>

namespace pinslate {

// Appends "." when the text is not empty and its last character's code is greater than '.' (46).
// Works on UTF-16 text: any character beyond ASCII counts as greater, just as the lead byte of a
// multi-byte character does in an 8-bit code page.
std::wstring WithFullStop(std::wstring_view text);

}  // namespace pinslate
