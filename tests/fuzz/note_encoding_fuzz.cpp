// Whatever bytes a note file holds, decoding gives normalised text that the note's own encoding
// writes back and reads again unchanged; a file that decoded whole and without line breaks to
// normalise is written back byte for byte.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/line_breaks.h"
#include "core/note_encoding.h"

namespace {

void Check(const pinslate::DecodedNote& first, const std::string& written, std::string_view original,
           pinslate::DecodedNote (*decode)(std::string_view)) {
  if (pinslate::NormaliseLineBreaks(first.text) != first.text) std::abort();
  const pinslate::DecodedNote again =
      decode(std::string_view(written).substr(pinslate::ByteOrderMark(pinslate::DetectEncoding(written)).size()));
  if (again.text != first.text || again.invalid || again.cutAtNul) std::abort();
  const bool whole = !first.invalid && !first.cutAtNul;
  const bool hasBreaks = original.find_first_of("\r\n") != std::string_view::npos;
  if (whole && !hasBreaks && written.substr(written.size() - original.size()) != original) std::abort();
}

pinslate::DecodedNote Utf8(std::string_view b) { return pinslate::DecodeUtf8(b); }
pinslate::DecodedNote Utf16Le(std::string_view b) { return pinslate::DecodeUtf16(b, false); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const pinslate::DecodedNote utf8 = pinslate::DecodeUtf8(bytes);
  Check(utf8, pinslate::EncodeUtf8(utf8.text), bytes, Utf8);
  // For UTF-16 the test on line breaks looks at bytes, which only skips more cases.
  const pinslate::DecodedNote utf16 = pinslate::DecodeUtf16(bytes, false);
  Check(utf16, pinslate::EncodeUtf16(utf16.text, false), bytes, Utf16Le);
  return 0;
}
