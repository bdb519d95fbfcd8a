/*
 * Converts between four integers and one comma-separated text; each word is parsed on its own, so
 * a bad one falls back without affecting the others.
 */
#include "core/position_text.h"

#include <charconv>
#include <cstdint>
#include <vector>

namespace pinslate {

namespace {

bool IsSeparator(char c) { return c == ',' || c == ' '; }

std::vector<std::string_view> SplitWords(std::string_view text, std::size_t maxWords) {
  std::vector<std::string_view> words;
  std::size_t i = 0;
  // The limit keeps the index in ReadPositionText inside its four-element arrays; anything after
  // the fourth word is ignored.
  while (words.size() < maxWords) {
    while (i < text.size() && IsSeparator(text[i])) ++i;
    if (i == text.size()) break;
    const std::size_t start = i;
    while (i < text.size() && !IsSeparator(text[i])) ++i;
    words.push_back(text.substr(start, i - start));
  }
  return words;
}

}  // namespace

int ReadInteger(std::string_view text, int fallback) {
  // A leading '+' is allowed, but only in front of a digit ("+-1" is no number).
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
    if (text.empty() || text.front() < '0' || text.front() > '9') return fallback;
  }
  std::int32_t value = 0;
  const char* end = text.data() + text.size();
  const auto result = std::from_chars(text.data(), end, value, 10);
  // from_chars stops at the first character it cannot use, so the comparison with end refuses
  // "12x", while "3000000000" fails through ec.
  if (text.empty() || result.ec != std::errc{} || result.ptr != end) return fallback;
  return value;
}

std::array<int, 4> ReadPositionText(std::string_view text, const std::array<int, 4>& fallbacks) {
  const auto words = SplitWords(text, fallbacks.size());
  std::array<int, 4> values = fallbacks;
  // Empty places do not count: "1,,3" makes 3 the second value, and the last two keep their
  // fallbacks.
  for (std::size_t i = 0; i < words.size(); ++i) values[i] = ReadInteger(words[i], fallbacks[i]);
  return values;
}

std::string FormatPositionText(const std::array<int, 4>& values) {
  std::string out;
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i > 0) out += ',';
    out += std::to_string(values[i]);
  }
  return out;
}

}  // namespace pinslate
