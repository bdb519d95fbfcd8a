// The position texts: formatting then reading gives the same four numbers back, whatever runs of
// commas and spaces stand between them; a word with anything after its digits, or a number that
// does not fit in 32 bits, gives its fallback and leaves the other words alone.
#include <array>
#include <cstdint>
#include <cstdlib>
#include <fuzzer/FuzzedDataProvider.h>
#include <limits>
#include <string>

#include "core/position_text.h"

namespace {

using Four = std::array<int, 4>;

std::string Separators(FuzzedDataProvider& in, bool allowEmpty) {
  std::string s = in.ConsumeBool() ? "," : " ";
  const int more = in.ConsumeIntegralInRange(0, 3);
  for (int i = 0; i < more; ++i) s += in.ConsumeBool() ? ',' : ' ';
  if (allowEmpty && in.ConsumeBool()) s.clear();
  return s;
}

// A word that is not a whole number: digits with something else after them, a sign alone, or a
// number outside the 32-bit range.
std::string BadWord(FuzzedDataProvider& in, std::int64_t n) {
  switch (in.ConsumeIntegralInRange(0, 3)) {
    case 0: {
      std::string tail = in.ConsumeRandomLengthString(6);
      char first = static_cast<char>(in.ConsumeIntegralInRange<int>('!', '~'));
      if (first == ',' || (first >= '0' && first <= '9')) first = 'x';
      std::string word = std::to_string(n) + first;
      for (char c : tail) word += (c == ',' || c == ' ' || c == '\0') ? 'x' : c;
      return word;
    }
    case 1:
      return in.ConsumeBool() ? "-" : "+";
    case 2:
      return "+-" + std::to_string(n < 0 ? -n : n);
    default: {
      // Just past either end of the range, or far beyond.
      const std::int64_t over =
          static_cast<std::int64_t>(std::numeric_limits<std::int32_t>::max()) + 1 +
          in.ConsumeIntegralInRange<std::int64_t>(0, std::numeric_limits<std::int64_t>::max() / 4);
      return in.ConsumeBool() ? std::to_string(over) : "-" + std::to_string(over + 1);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Reading any text stays inside it: the fuzzer's buffer holds exactly the text.
  {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    pinslate::ReadPositionText(text, Four{1, 2, 3, 4});
    pinslate::ReadInteger(text, 0);
  }

  FuzzedDataProvider in(data, size);
  Four numbers;
  for (int& n : numbers) n = in.ConsumeIntegral<int>();
  const Four fallbacks = {~numbers[0], ~numbers[1], ~numbers[2], ~numbers[3]};

  if (pinslate::ReadPositionText(pinslate::FormatPositionText(numbers), fallbacks) != numbers) std::abort();

  // The same numbers written by hand: leading separators, runs of them, a '+' sign; one word may
  // be spoiled, and only that word falls back.
  const int spoiled = in.ConsumeIntegralInRange(-1, 3);
  Four expected = numbers;
  std::string text = Separators(in, true);
  for (int i = 0; i < 4; ++i) {
    if (i > 0) text += Separators(in, false);
    if (i == spoiled) {
      const std::string bad = BadWord(in, numbers[i]);
      if (pinslate::ReadInteger(bad, fallbacks[i]) != fallbacks[i]) std::abort();
      text += bad;
      expected[i] = fallbacks[i];
    } else {
      const bool plus = numbers[i] >= 0 && in.ConsumeBool();
      const std::string word = (plus ? "+" : "") + std::to_string(numbers[i]);
      if (pinslate::ReadInteger(word, fallbacks[i]) != numbers[i]) std::abort();
      text += word;
    }
  }
  // A fifth word is never read.
  if (in.ConsumeBool()) text += Separators(in, false) + "junk";
  text += Separators(in, true);
  if (pinslate::ReadPositionText(text, fallbacks) != expected) std::abort();

  // Fewer words than four: the missing ones give their fallbacks.
  const int given = in.ConsumeIntegralInRange(0, 3);
  std::string some;
  Four partly = fallbacks;
  for (int i = 0; i < given; ++i) {
    some += (i > 0 ? "," : "") + std::to_string(numbers[i]);
    partly[i] = numbers[i];
  }
  if (pinslate::ReadPositionText(some, fallbacks) != partly) std::abort();
  return 0;
}
