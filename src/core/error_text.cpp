/*
 * Closes a message with a full stop: "Done" gains one, "Done!" stays unchanged.
 */
#include "core/error_text.h"

namespace pinslate {

std::wstring WithFullStop(std::wstring_view text) {
  std::wstring out(text);
  if (!out.empty() && static_cast<unsigned long>(out.back()) > static_cast<unsigned long>(L'.')) out += L'.';
  return out;
}

}  // namespace pinslate
