#pragma once
// The system's ANSI code page, in which a note file without a byte-order mark is stored.
#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

#include "core/note_encoding.h"

namespace pinslate {

class AnsiCodePage {
 public:
  static const AnsiCodePage& System();

  // The file's bytes as text: line breaks normalised, cut at a NUL; invalid when some bytes
  // do not come back the same through the code page.
  DecodedNote Decode(std::string_view bytes) const;
  // The text as bytes of the code page, or nothing when a character has no exact equivalent
  // there (no best-fit substitution: "≥" must not silently become "=").
  std::optional<std::string> Encode(std::u16string_view text) const;

 private:
  AnsiCodePage();
  UINT codePage_;
  bool multiByte_ = false;
  SingleByteCodePage table_;
};

}  // namespace pinslate
