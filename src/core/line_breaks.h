#pragma once
// Line-break normalisation of a loaded note: every lone LF or lone CR becomes CR LF.
#include <string>
#include <string_view>

namespace pinslate {

// Appends decoded characters to a note one at a time, so that a decoder can normalise in the
// same pass: LF not preceded by CR -> CR LF; CR not followed by LF -> CR LF; CR LF kept.
class LineBreakWriter {
 public:
  explicit LineBreakWriter(std::u16string& out) : out_(out) {}
  void Put(char16_t c) {
    if (c == u'\n') {
      // After a CR the pair is written already.
      if (!afterCr_) out_ += u"\r\n";
    } else if (c == u'\r') {
      // The LF comes now; an LF that follows in the text is this pair's own.
      out_ += u"\r\n";
      afterCr_ = true;
      return;
    } else {
      out_ += c;
    }
    afterCr_ = false;
  }

 private:
  std::u16string& out_;
  bool afterCr_ = false;
};

// The same in a pass of its own, for text decoded elsewhere.
std::u16string NormaliseLineBreaks(std::u16string_view text);

}  // namespace pinslate
