// Normalised text holds line breaks only as CR LF pairs (outside lead-byte pairs), keeps every
// other byte in order, and is left as it is by a second pass.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/line_breaks.h"

namespace {

using pinslate::LeadByteTable;

// The first 16 bytes choose lead bytes among 0x80..0xFF, as real code pages have them.
LeadByteTable TableFrom(const std::uint8_t* bits, std::size_t size) {
  LeadByteTable table = pinslate::NoLeadBytes();
  for (std::size_t b = 0; b < 128 && b / 8 < size; ++b) table[0x80 + b] = (bits[b / 8] >> (b % 8)) & 1;
  return table;
}

// The bytes that are not line breaks, walking the text as the code page reads it.
std::string WithoutBreaks(std::string_view text, const LeadByteTable& leads, bool requireCrLf) {
  std::string kept;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (leads[byte] && i + 1 < text.size()) {
      kept += text.substr(i, 2);
      ++i;
    } else if (text[i] == '\r' || text[i] == '\n') {
      if (requireCrLf && (text[i] != '\r' || i + 1 == text.size() || text[i + 1] != '\n')) std::abort();
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      kept += text[i];
    }
  }
  return kept;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::size_t tableBytes = size < 16 ? size : 16;
  const LeadByteTable leads = TableFrom(data, tableBytes);
  const std::string_view text(reinterpret_cast<const char*>(data) + tableBytes, size - tableBytes);

  const std::string out = pinslate::NormaliseLineBreaks(text, leads);
  if (WithoutBreaks(out, leads, true) != WithoutBreaks(text, leads, false)) std::abort();
  if (pinslate::NormaliseLineBreaks(out, leads) != out) std::abort();
  return 0;
}
