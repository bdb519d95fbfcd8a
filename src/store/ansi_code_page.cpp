#include "store/ansi_code_page.h"

namespace pinslate {

namespace {
// Bytes of the code page as UTF-16; false when they are not valid there.
bool ToUtf16(UINT codePage, DWORD flags, std::string_view bytes, std::u16string& out) {
  out.clear();
  if (bytes.empty()) return true;
  const int size = static_cast<int>(bytes.size());
  int n = ::MultiByteToWideChar(codePage, flags, bytes.data(), size, nullptr, 0);
  if (n <= 0) return false;
  out.resize(static_cast<size_t>(n));
  return ::MultiByteToWideChar(codePage, flags, bytes.data(), size, reinterpret_cast<wchar_t*>(out.data()), n) == n;
}

// UTF-16 as bytes of a code page other than UTF-8; `exact` turns off best-fit substitution and
// reports whether every character had its own bytes.
std::string FromUtf16(UINT codePage, std::u16string_view text, bool exact, bool& fits) {
  fits = true;
  if (text.empty()) return {};
  const auto* wide = reinterpret_cast<const wchar_t*>(text.data());
  const int size = static_cast<int>(text.size());
  const DWORD flags = exact ? WC_NO_BEST_FIT_CHARS : 0;
  BOOL usedDefault = FALSE;
  int n = ::WideCharToMultiByte(codePage, flags, wide, size, nullptr, 0, nullptr, exact ? &usedDefault : nullptr);
  std::string out(static_cast<size_t>(n > 0 ? n : 0), '\0');
  if (n > 0) ::WideCharToMultiByte(codePage, flags, wide, size, out.data(), n, nullptr, exact ? &usedDefault : nullptr);
  fits = n > 0 && !usedDefault;
  return out;
}
}  // namespace

const AnsiCodePage& AnsiCodePage::System() {
  static const AnsiCodePage codePage;
  return codePage;
}

AnsiCodePage::AnsiCodePage() : codePage_(::GetACP()) {
  CPINFO info{};
  multiByte_ = ::GetCPInfo(codePage_, &info) && info.MaxCharSize > 1;
  if (multiByte_) return;
  // Each byte on its own, there and back: a byte is valid when it comes back the same.
  for (int b = 0; b < 256; ++b) {
    const char byte = static_cast<char>(b);
    wchar_t c = 0xFFFD;
    bool valid = ::MultiByteToWideChar(codePage_, MB_ERR_INVALID_CHARS, &byte, 1, &c, 1) == 1;
    if (valid) {
      char back = 0;
      BOOL usedDefault = FALSE;
      valid = ::WideCharToMultiByte(codePage_, WC_NO_BEST_FIT_CHARS, &c, 1, &back, 1, nullptr, &usedDefault) == 1 &&
              !usedDefault && back == byte;
    }
    table_.chars[static_cast<size_t>(b)] = valid ? static_cast<char16_t>(c) : u'\xFFFD';
    table_.valid[static_cast<size_t>(b)] = valid;
  }
}

DecodedNote AnsiCodePage::Decode(std::string_view bytes) const {
  if (!multiByte_) return DecodeSingleByte(bytes, table_);
  // Pairs of a multi-byte code page are decoded by the system; the bytes are valid when they
  // decode without error and come back the same.
  std::u16string text;
  bool valid = ToUtf16(codePage_, MB_ERR_INVALID_CHARS, bytes, text);
  if (valid) {
    bool fits = false;
    valid = FromUtf16(codePage_, text, false, fits) == bytes;
  } else {
    ToUtf16(codePage_, 0, bytes, text);
  }
  return FinishDecoded(text, !valid);
}

std::optional<std::string> AnsiCodePage::Encode(std::u16string_view text) const {
  if (!multiByte_) {
    // The same check as below, made once per character of the code page: the system's slow path
    // for WC_NO_BEST_FIT_CHARS takes ten times as long as a table.
    static const SingleByteEncoder encoder(table_);
    return encoder.Encode(text);
  }
  bool fits = false;
  std::string bytes = FromUtf16(codePage_, text, true, fits);
  if (!fits && !text.empty()) return std::nullopt;
  return bytes;
}

}  // namespace pinslate
