/*
 * Runs a whole text through one LineBreakWriter, whose Finish trims the spare room.
 */
#include "core/line_breaks.h"

namespace pinslate {

std::u16string NormaliseLineBreaks(std::u16string_view text) {
  std::u16string out;
  LineBreakWriter writer(out, text.size());
  for (char16_t c : text) writer.Put(c);
  writer.Finish();
  return out;
}

}  // namespace pinslate
