#include "core/line_breaks.h"

namespace pinslate {

std::u16string NormaliseLineBreaks(std::u16string_view text) {
  std::u16string out;
  out.reserve(text.size() + text.size() / 8);
  LineBreakWriter writer(out);
  for (char16_t c : text) writer.Put(c);
  return out;
}

}  // namespace pinslate
