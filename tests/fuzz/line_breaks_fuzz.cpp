// Normalised text holds line breaks only as CR LF pairs, keeps every other character in order,
// and is left as it is by a second pass.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/line_breaks.h"

namespace {

// The characters that are not line breaks.
std::u16string WithoutBreaks(std::u16string_view text, bool requireCrLf) {
  std::u16string kept;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'\r' || text[i] == u'\n') {
      const bool pair = text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n';
      if (requireCrLf && !pair) std::abort();
      if (pair) ++i;
    } else {
      kept += text[i];
    }
  }
  return kept;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Each byte is a character, so that line breaks are frequent; every second one takes a high
  // byte from the next.
  std::u16string text;
  for (std::size_t i = 0; i < size; ++i) {
    char16_t c = data[i];
    if ((i & 1) && i + 1 < size && data[i] > 0x7F) c = static_cast<char16_t>(c | (data[++i] << 8));
    text += c;
  }
  const std::u16string out = pinslate::NormaliseLineBreaks(text);
  if (WithoutBreaks(out, true) != WithoutBreaks(text, false)) std::abort();
  if (pinslate::NormaliseLineBreaks(out) != out) std::abort();
  return 0;
}
