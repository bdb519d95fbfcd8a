#pragma once
// The "%d,%d,%d,%d" texts of the window placement memory.
#include <array>
#include <string>
#include <string_view>

namespace pinslate {

// Splits at commas and spaces (runs count as one, leading ones skipped), takes words 1 to 4;
// a missing word, or one that is not a valid integer that fits in 32 bits, gives its fallback.
std::array<int, 4> ReadPositionText(std::string_view text, const std::array<int, 4>& fallbacks);

// "a,b,c,d" in decimal, minus sign when negative.
std::string FormatPositionText(const std::array<int, 4>& values);

// Reads a whole text as a decimal integer ("-12" ok; "", "12x", out of 32-bit range: fallback).
int ReadInteger(std::string_view text, int fallback);

}  // namespace pinslate
