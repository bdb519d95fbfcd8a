// Normalised text against a plain model: the text cut into lines at every line break (CR LF, a
// lone CR, a lone LF), joined with CR LF. The number and the place of the breaks in the output
// must match it, character for character, in a pass of its own and written one character at a
// time as a decoder does.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/line_breaks.h"

namespace {

std::vector<std::u16string> Lines(std::u16string_view text) {
  std::vector<std::u16string> lines(1);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
      lines.emplace_back();
      ++i;
    } else if (text[i] == u'\r' || text[i] == u'\n') {
      lines.emplace_back();
    } else {
      lines.back() += text[i];
    }
  }
  return lines;
}

std::u16string Joined(const std::vector<std::u16string>& lines) {
  std::u16string out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) out += u"\r\n";
    out += lines[i];
  }
  return out;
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
  const std::vector<std::u16string> lines = Lines(text);
  const std::u16string expected = Joined(lines);

  if (pinslate::NormaliseLineBreaks(text) != expected) std::abort();
  std::u16string written;
  {
    pinslate::LineBreakWriter writer(written, size % 7);  // little room made: it must grow
    for (char16_t c : text) writer.Put(c);
    writer.Finish();
  }
  if (written != expected) std::abort();
  // The output has exactly as many breaks as the input, so a second pass changes nothing.
  if (Lines(expected).size() != lines.size()) std::abort();
  if (pinslate::NormaliseLineBreaks(expected) != expected) std::abort();
  return 0;
}
