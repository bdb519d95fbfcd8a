// Reading a position text stays inside its text, and formatting then reading gives the same four
// numbers back.
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/position_text.h"

namespace {

std::array<int, 4> FourNumbers(const std::uint8_t* data, std::size_t size) {
  std::array<int, 4> values{};
  std::uint8_t bytes[sizeof values] = {};
  std::memcpy(bytes, data, size < sizeof bytes ? size : sizeof bytes);
  std::memcpy(values.data(), bytes, sizeof bytes);
  return values;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::array<int, 4> numbers = FourNumbers(data, size);
  const std::array<int, 4> fallbacks = {numbers[3], numbers[2], numbers[1], numbers[0]};

  // The fuzzer's buffer holds exactly the text, so any read past its end is caught.
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  pinslate::ReadPositionText(text, fallbacks);
  pinslate::ReadInteger(text, 0);

  if (pinslate::ReadPositionText(pinslate::FormatPositionText(numbers), fallbacks) != numbers) std::abort();
  for (int n : numbers) {
    if (pinslate::ReadInteger(std::to_string(n), ~n) != n) std::abort();
  }
  return 0;
}
