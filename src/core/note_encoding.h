#pragma once
// The note file's encodings: which one a file is in, decoding with line-break normalisation in
// the same pass, and encoding back. The note's text is UTF-16, as the editor holds it.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pinslate {

enum class NoteEncoding {
  Ansi,     // the system's ANSI code page, no mark
  Utf8,     // UTF-8 with the byte-order mark
  Utf16Le,  // UTF-16 little-endian with the mark
  Utf16Be,  // UTF-16 big-endian with the mark
};

// The encoding a file's first bytes announce; every file without a mark is ANSI.
NoteEncoding DetectEncoding(std::string_view bytes);
// The byte-order mark written first in a file of that encoding ("" for ANSI).
std::string_view ByteOrderMark(NoteEncoding encoding);

struct DecodedNote {
  std::u16string text;    // line breaks normalised; up to the first NUL character
  bool cutAtNul = false;  // the file held a NUL character
  bool invalid = false;   // some bytes are not valid in the encoding (each shown as U+FFFD)
};

// A single-byte code page: each byte's character, and whether the byte comes back the same
// through the code page (bytes that do not are invalid in a file).
struct SingleByteCodePage {
  std::array<char16_t, 256> chars{};
  std::array<bool, 256> valid{};
};

// The way back through a single-byte code page, without best-fit substitution: a character is
// written as the valid byte that decodes to it, and a character that no valid byte decodes to
// does not fit.
class SingleByteEncoder {
 public:
  explicit SingleByteEncoder(const SingleByteCodePage& codePage);
  // Nothing when a character does not fit.
  std::optional<std::string> Encode(std::u16string_view text) const;

 private:
  std::vector<std::uint16_t> byteOf_;  // per UTF-16 unit: the byte + 1, or 0 for none
};

// Each decodes the bytes after the mark, normalises the line breaks and stops at a NUL.
DecodedNote DecodeUtf8(std::string_view bytes);
DecodedNote DecodeUtf16(std::string_view bytes, bool bigEndian);
DecodedNote DecodeSingleByte(std::string_view bytes, const SingleByteCodePage& codePage);
// Text decoded elsewhere (a multi-byte code page): normalised and cut at a NUL.
DecodedNote FinishDecoded(std::u16string_view text, bool invalid);

// The mark and the text. A surrogate without its partner, which UTF-8 cannot carry, is
// written as U+FFFD.
std::string EncodeUtf8(std::u16string_view text);
std::string EncodeUtf16(std::u16string_view text, bool bigEndian);

// UTF-8 text (the program's own texts, the stamps) as UTF-16; invalid bytes become U+FFFD.
std::u16string Utf8ToUtf16(std::string_view utf8);
// The number of characters (code points) in UTF-8 text.
std::size_t Utf8Length(std::string_view utf8);

}  // namespace pinslate
