#pragma once
// Text between the program's UTF-8 and the wide API's UTF-16.
#include <string>
#include <string_view>

namespace pinslate {

// The program's own texts are UTF-8 in the source; the wide API gets them as UTF-16.
std::wstring Widen(std::string_view utf8);
std::string ToUtf8(std::wstring_view text);

// The note's text is UTF-16 as the editor holds it; wchar_t is the same 16-bit unit here.
static_assert(sizeof(wchar_t) == sizeof(char16_t));
inline const wchar_t* AsWide(const std::u16string& text) { return reinterpret_cast<const wchar_t*>(text.c_str()); }

// Replaces the first "%s" of a message pattern.
std::wstring FormatMessageText(std::wstring_view pattern, std::wstring_view arg);

}  // namespace pinslate
