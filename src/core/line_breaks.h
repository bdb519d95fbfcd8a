#pragma once
// Line-break normalisation of a loaded note: every lone LF or lone CR becomes CR LF.
#include <array>
#include <string>
#include <string_view>

namespace pinslate {

// Which bytes start a two-byte character in the system's ANSI code page.
using LeadByteTable = std::array<bool, 256>;

// A table with no lead bytes (single-byte code pages).
LeadByteTable NoLeadBytes();

// One pass: LF not preceded by CR -> CR LF; CR not followed by LF -> CR LF; CR LF kept.
// The byte after a lead byte is copied unchanged and never taken for a line break.
std::string NormaliseLineBreaks(std::string_view text, const LeadByteTable& leadBytes);

}  // namespace pinslate
