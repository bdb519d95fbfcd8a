#pragma once
// Line-break normalisation of a loaded note: every lone LF or lone CR becomes CR LF.
#include <string>
#include <string_view>

namespace pinslate {

// Appends decoded characters to a note one at a time, so that a decoder can normalise in the
// same pass: LF not preceded by CR -> CR LF; CR not followed by LF -> CR LF; CR LF kept.
// Writes through a pointer into room made beforehand (a 10 MB note is 10 million calls).
class LineBreakWriter {
 public:
  // Makes room in `out` for about `units` characters; Finish gives `out` its final length.
  LineBreakWriter(std::u16string& out, std::size_t units) : out_(out) {
    out_.resize(units + units / 16 + 16);
    p_ = out_.data();
    end_ = p_ + out_.size();
  }
  LineBreakWriter(const LineBreakWriter&) = delete;
  LineBreakWriter& operator=(const LineBreakWriter&) = delete;

  void Put(char16_t c) {
    if (end_ - p_ < 2) Grow();
    if (c == u'\n') {
      // After a CR the pair is written already.
      if (!afterCr_) *p_++ = u'\r', *p_++ = u'\n';
      afterCr_ = false;
    } else if (c == u'\r') {
      // The LF comes now; an LF that follows in the text is this pair's own.
      *p_++ = u'\r', *p_++ = u'\n';
      afterCr_ = true;
    } else {
      *p_++ = c;
      afterCr_ = false;
    }
  }

  void Finish() { out_.resize(static_cast<std::size_t>(p_ - out_.data())); }

 private:
  void Grow() {
    const std::size_t used = static_cast<std::size_t>(p_ - out_.data());
    out_.resize(out_.size() * 2 + 16);
    p_ = out_.data() + used;
    end_ = out_.data() + out_.size();
  }

  std::u16string& out_;
  char16_t* p_;
  char16_t* end_;
  bool afterCr_ = false;
};

// The same in a pass of its own, for text decoded elsewhere.
std::u16string NormaliseLineBreaks(std::u16string_view text);

}  // namespace pinslate
