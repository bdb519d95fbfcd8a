#include "core/line_breaks.h"

namespace pinslate {

LeadByteTable NoLeadBytes() {
  LeadByteTable table{};
  table.fill(false);
  return table;
}

std::string NormaliseLineBreaks(std::string_view text, const LeadByteTable& leadBytes) {
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    const auto byte = static_cast<unsigned char>(c);
    if (leadBytes[byte] && i + 1 < text.size()) {
      // A trail byte may have any value; it is never a line break.
      out += c;
      out += text[i + 1];
      i += 2;
    } else if (c == '\r') {
      out += "\r\n";
      i += (i + 1 < text.size() && text[i + 1] == '\n') ? 2 : 1;
    } else if (c == '\n') {
      out += "\r\n";
      i += 1;
    } else {
      out += c;
      i += 1;
    }
  }
  return out;
}

}  // namespace pinslate
