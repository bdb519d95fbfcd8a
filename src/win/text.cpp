/*
 * Converts between UTF-8 and UTF-16 by calling the system twice, first to measure and then to fill
 * a string of that size, and fills subjects into message patterns.
 */
#include "win/text.h"

#include <windows.h>

namespace pinslate {

namespace {
std::wstring ToWide(UINT codePage, std::string_view bytes) {
  // The conversion call treats a zero length as an error, so empty input returns early.
  if (bytes.empty()) return {};
  int n = ::MultiByteToWideChar(codePage, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
  std::wstring out(static_cast<size_t>(n), L'\0');
  ::MultiByteToWideChar(codePage, 0, bytes.data(), static_cast<int>(bytes.size()), out.data(), n);
  return out;
}

}  // namespace

std::wstring Widen(std::string_view utf8) { return ToWide(CP_UTF8, utf8); }

std::string ToUtf8(std::wstring_view text) {
  if (text.empty()) return {};
  int n = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(n), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
  return out;
}

std::wstring FormatMessageText(std::wstring_view pattern, std::wstring_view arg) {
  std::wstring out(pattern);
  // Only the pattern is searched, so a "%s" inside the argument stays as it is.
  if (auto pos = out.find(L"%s"); pos != std::wstring::npos) out.replace(pos, 2, arg);
  return out;
}

}  // namespace pinslate
