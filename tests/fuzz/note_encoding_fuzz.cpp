// Whatever bytes a note file holds, each encoding decodes them to normalised text, and encoding
// that text gives bytes that announce the same encoding and decode to the same text again; a
// file in that encoding that decoded whole and without line breaks to normalise is written back
// byte for byte. ANSI goes through a single-byte code page whose every byte is valid.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "core/line_breaks.h"
#include "core/note_encoding.h"

namespace {

using pinslate::DecodedNote;
using pinslate::NoteEncoding;

// Latin-1: byte b is U+00b; every byte comes back the same.
const pinslate::SingleByteCodePage& Latin1() {
  static const pinslate::SingleByteCodePage page = [] {
    pinslate::SingleByteCodePage p;
    for (int b = 0; b < 256; ++b) {
      p.chars[b] = static_cast<char16_t>(b);
      p.valid[b] = true;
    }
    return p;
  }();
  return page;
}

DecodedNote Decode(NoteEncoding encoding, std::string_view body) {
  switch (encoding) {
    case NoteEncoding::Ansi:
      return pinslate::DecodeSingleByte(body, Latin1());
    case NoteEncoding::Utf8:
      return pinslate::DecodeUtf8(body);
    case NoteEncoding::Utf16Le:
      return pinslate::DecodeUtf16(body, false);
    case NoteEncoding::Utf16Be:
      return pinslate::DecodeUtf16(body, true);
  }
  std::abort();
}

std::optional<std::string> Encode(NoteEncoding encoding, std::u16string_view text) {
  switch (encoding) {
    case NoteEncoding::Ansi:
      return pinslate::SingleByteEncoder(Latin1()).Encode(text);
    case NoteEncoding::Utf8:
      return pinslate::EncodeUtf8(text);
    case NoteEncoding::Utf16Le:
      return pinslate::EncodeUtf16(text, false);
    case NoteEncoding::Utf16Be:
      return pinslate::EncodeUtf16(text, true);
  }
  std::abort();
}

void Check(NoteEncoding encoding, std::string_view bytes) {
  // The bytes as the body of a file in this encoding, and, where they start with its mark, as
  // the whole file.
  const std::string_view mark = pinslate::ByteOrderMark(encoding);
  const bool isFile = pinslate::DetectEncoding(bytes) == encoding;
  const std::string_view body = isFile ? bytes.substr(mark.size()) : bytes;
  const DecodedNote first = Decode(encoding, body);
  if (pinslate::NormaliseLineBreaks(first.text) != first.text) std::abort();
  const std::optional<std::string> written = Encode(encoding, first.text);
  // Every character Latin-1 decoded has its byte; UTF-8 and UTF-16 carry every text.
  if (!written) std::abort();
  // The written file announces its own encoding (an ANSI text can start with what looks like
  // a mark, which no mark-less file can avoid: those are left out).
  if (encoding != NoteEncoding::Ansi && pinslate::DetectEncoding(*written) != encoding) std::abort();
  if (written->substr(0, mark.size()) != mark) std::abort();
  const DecodedNote again = Decode(encoding, std::string_view(*written).substr(mark.size()));
  if (again.text != first.text || again.invalid || again.cutAtNul) std::abort();
  const bool whole = !first.invalid && !first.cutAtNul;
  // For UTF-16 the test on line breaks looks at bytes, which only skips more cases.
  const bool hasBreaks = body.find_first_of("\r\n") != std::string_view::npos;
  if (whole && !hasBreaks && std::string_view(*written).substr(mark.size()) != body) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  for (NoteEncoding e : {NoteEncoding::Ansi, NoteEncoding::Utf8, NoteEncoding::Utf16Le, NoteEncoding::Utf16Be})
    Check(e, bytes);
  return 0;
}
