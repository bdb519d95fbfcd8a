/*
 * Turns the bytes of a note into UTF-16 text and back. DetectEncoding and ByteOrderMark deal with
 * the mark; the decoders take the bytes after it, while EncodeUtf8 and EncodeUtf16 write it
 * themselves. The byte decoders pass their characters through a LineBreakWriter, whose Finish must
 * run before the note is returned, because until then the text still has its spare room at the
 * end. Problems in the input never stop a decoder with an error; they end up as flags in
 * DecodedNote.
 */
#include "core/note_encoding.h"

#include "core/line_breaks.h"

namespace pinslate {

namespace {
constexpr char16_t kReplacement = 0xFFFD;
constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LeMark = "\xFF\xFE";
constexpr std::string_view kUtf16BeMark = "\xFE\xFF";

// substr clamps to the end, so a file shorter than the mark simply compares unequal.
bool StartsWith(std::string_view bytes, std::string_view mark) { return bytes.substr(0, mark.size()) == mark; }

// Goes through unsigned char because a plain char may be negative from 0x80 up.
unsigned Byte(std::string_view bytes, std::size_t i) { return static_cast<unsigned char>(bytes[i]); }

bool IsHighSurrogate(char32_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLowSurrogate(char32_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// Decodes one UTF-8 sequence at i (not ASCII); 0 when the bytes there are not a valid one.
// Overlong forms, surrogates and values above U+10FFFF are not valid.
std::size_t Utf8Sequence(std::string_view bytes, std::size_t i, char32_t& cp) {
  // The lead byte fixes the length and the smallest value that needs it. C0, C1 and F5 upwards can
  // start no valid sequence, nor can a continuation byte.
  const unsigned b0 = Byte(bytes, i);
  std::size_t length;
  char32_t min;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    length = 2, cp = b0 & 0x1F, min = 0x80;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    length = 3, cp = b0 & 0x0F, min = 0x800;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    length = 4, cp = b0 & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the bytes is invalid. i must lie inside bytes, or the
  // subtraction would wrap.
  if (bytes.size() - i < length) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    const unsigned b = Byte(bytes, i + k);
    if ((b & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b & 0x3F);
  }
  // E0 80 80 decodes to 0, below 0x800, and is refused as overlong. cp has been overwritten by
  // then, so callers must not use it after a 0.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return length;
}

// U+1F600 leaves 0xF600 after the subtraction and becomes D83D DE00.
void PutCodePoint(LineBreakWriter& out, char32_t cp) {
  if (cp < 0x10000) {
    out.Put(static_cast<char16_t>(cp));
  } else {
    cp -= 0x10000;
    out.Put(static_cast<char16_t>(0xD800 + (cp >> 10)));
    out.Put(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
  }
}

// U+00FC takes two bytes: C0 | 3 and 80 | 3C, that is C3 BC.
void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}
}  // namespace

// No mark is the beginning of another, so the order of the tests is free.
NoteEncoding DetectEncoding(std::string_view bytes) {
  if (StartsWith(bytes, kUtf8Mark)) return NoteEncoding::Utf8;
  if (StartsWith(bytes, kUtf16LeMark)) return NoteEncoding::Utf16Le;
  if (StartsWith(bytes, kUtf16BeMark)) return NoteEncoding::Utf16Be;
  return NoteEncoding::Ansi;
}

std::string_view ByteOrderMark(NoteEncoding encoding) {
  switch (encoding) {
    case NoteEncoding::Utf8:
      return kUtf8Mark;
    case NoteEncoding::Utf16Le:
      return kUtf16LeMark;
    case NoteEncoding::Utf16Be:
      return kUtf16BeMark;
    case NoteEncoding::Ansi:
      break;
  }
  return {};
}

DecodedNote DecodeUtf8(std::string_view bytes) {
  DecodedNote note;
  // No sequence yields more UTF-16 units than it has bytes, so only added line breaks can exceed
  // this size.
  LineBreakWriter out(note.text, bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    const unsigned b = Byte(bytes, i);
    if (b < 0x80) {
      if (b == 0) {
        // Nothing after the NUL is looked at, so invalid speaks only for the bytes before it.
        note.cutAtNul = true;
        break;
      }
      out.Put(static_cast<char16_t>(b));
      ++i;
      continue;
    }
    char32_t cp = 0;
    if (std::size_t n = Utf8Sequence(bytes, i, cp)) {
      PutCodePoint(out, cp);
      i += n;
    } else {
      out.Put(kReplacement);
      note.invalid = true;
      // Skips just one byte, so that decoding resumes at the next possible lead: E2 82 41 gives
      // two U+FFFD and then "A".
      ++i;
    }
  }
  out.Finish();
  return note;
}

DecodedNote DecodeUtf16(std::string_view bytes, bool bigEndian) {
  DecodedNote note;
  const std::size_t units = bytes.size() / 2;
  // One more unit for the U+FFFD that stands for an odd last byte.
  LineBreakWriter out(note.text, units + 1);
  const std::size_t hi = bigEndian ? 0 : 1;
  for (std::size_t u = 0; u < units; ++u) {
    const auto c = static_cast<char16_t>((Byte(bytes, 2 * u + hi) << 8) | Byte(bytes, 2 * u + (1 - hi)));
    if (c == 0) {
      note.cutAtNul = true;
      break;
    }
    // Unpaired surrogates are kept: the editor holds them, and they are saved back as they came.
    out.Put(c);
  }
  // After a cut the odd byte belongs to the dropped part and does not count.
  if (!note.cutAtNul && bytes.size() % 2 != 0) {
    out.Put(kReplacement);
    note.invalid = true;
  }
  out.Finish();
  return note;
}

DecodedNote DecodeSingleByte(std::string_view bytes, const SingleByteCodePage& codePage) {
  DecodedNote note;
  LineBreakWriter out(note.text, bytes.size());
  for (char ch : bytes) {
    const auto b = static_cast<unsigned char>(ch);
    if (b == 0) {
      note.cutAtNul = true;
      break;
    }
    // The flag is all that is set here; the character shown for an invalid byte comes from the
    // table too.
    if (!codePage.valid[b]) note.invalid = true;
    out.Put(codePage.chars[b]);
  }
  out.Finish();
  return note;
}

// Storing the byte + 1 keeps byte 0 apart from "none": 0x41 is kept as 0x42, and 0xFF as 0x100,
// which needs 16 bits. If two valid bytes share a character, the higher one wins.
SingleByteEncoder::SingleByteEncoder(const SingleByteCodePage& codePage) : byteOf_(0x10000, 0) {
  for (std::size_t b = 0; b < 256; ++b) {
    if (codePage.valid[b]) byteOf_[codePage.chars[b]] = static_cast<std::uint16_t>(b + 1);
  }
}

std::optional<std::string> SingleByteEncoder::Encode(std::u16string_view text) const {
  std::string out(text.size(), '\0');
  char* p = out.data();
  for (char16_t c : text) {
    const std::uint16_t b = byteOf_[c];
    // One character that does not fit gives up the whole text, so no partial result gets out.
    if (b == 0) return std::nullopt;
    *p++ = static_cast<char>(b - 1);
  }
  return out;
}

DecodedNote FinishDecoded(std::u16string_view text, bool invalid) {
  DecodedNote note;
  note.invalid = invalid;
  // Cut first, so that the line breaks of the dropped part are never processed.
  if (auto nul = text.find(u'\0'); nul != std::u16string_view::npos) {
    text = text.substr(0, nul);
    note.cutAtNul = true;
  }
  note.text = NormaliseLineBreaks(text);
  return note;
}

std::string EncodeUtf8(std::u16string_view text) {
  std::string out(kUtf8Mark);
  // Only an estimate: text with many three-byte characters makes the string grow further.
  out.reserve(kUtf8Mark.size() + text.size() + text.size() / 2);
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (c < 0x80) {
      out += static_cast<char>(c);
      continue;
    }
    // The bound is checked before the next unit is read, so a high surrogate at the very end falls
    // to the replacement below.
    if (IsHighSurrogate(c) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
      // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600.
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (IsHighSurrogate(c) || IsLowSurrogate(c)) {
      c = kReplacement;
    }
    AppendUtf8(out, c);
  }
  return out;
}

std::string EncodeUtf16(std::u16string_view text, bool bigEndian) {
  std::string out(bigEndian ? kUtf16BeMark : kUtf16LeMark);
  out.resize(out.size() + 2 * text.size());
  // Both UTF-16 marks are two bytes long, so the text starts at offset 2. Unpaired surrogates go
  // through unchanged.
  char* p = out.data() + 2;
  for (char16_t c : text) {
    const auto high = static_cast<char>(c >> 8), low = static_cast<char>(c & 0xFF);
    *p++ = bigEndian ? high : low;
    *p++ = bigEndian ? low : high;
  }
  return out;
}

// Unlike the note decoders, this keeps NULs and line breaks as they are.
std::u16string Utf8ToUtf16(std::string_view utf8) {
  std::u16string out;
  out.reserve(utf8.size());
  std::size_t i = 0;
  while (i < utf8.size()) {
    char32_t cp = Byte(utf8, i);
    std::size_t n = cp < 0x80 ? 1 : Utf8Sequence(utf8, i, cp);
    // Replaces whatever a failed sequence left in cp and moves on by one byte.
    if (n == 0) cp = kReplacement, n = 1;
    if (cp < 0x10000) {
      out += static_cast<char16_t>(cp);
    } else {
      out += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
      out += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
    }
    i += n;
  }
  return out;
}

std::size_t Utf8Length(std::string_view utf8) {
  std::size_t n = 0;
  // Counts the bytes that are not continuation bytes: C3 BC counts once. The result is the number
  // of code points only for valid UTF-8.
  for (char c : utf8) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

}  // namespace pinslate
