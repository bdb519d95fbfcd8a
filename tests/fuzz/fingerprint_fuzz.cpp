// The fingerprint that tells whether another program changed the note file:
// - a change inside one four-byte word always changes it (each step is a bijection of its lane,
//   and each lane goes through a bijection of the result), wherever the word lies, tail included;
// - it depends only on the bytes, not on where they lie in memory;
// - two different texts the fuzzer finds must not share one (a collision among 64-bit values
//   that chance would not give in a lifetime of runs means a weak mix).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fuzzer/FuzzedDataProvider.h>
#include <string>
#include <vector>

#include "core/fingerprint.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using pinslate::Fingerprint;
  FuzzedDataProvider in(data, size);
  const std::size_t cut = in.ConsumeIntegralInRange<std::size_t>(0, 255);
  const std::uint32_t change = in.ConsumeIntegral<std::uint32_t>() | 1u;
  const std::size_t at = in.ConsumeIntegral<std::uint16_t>();
  const std::string text = in.ConsumeRemainingBytesAsString();
  const std::uint64_t print = Fingerprint(text);

  // The same bytes elsewhere in memory, with other bytes around them.
  std::vector<char> copy(text.size() + 8, '\xA5');
  std::memcpy(copy.data() + 3, text.data(), text.size());
  if (Fingerprint(std::string_view(copy.data() + 3, text.size())) != print) std::abort();

  if (!text.empty()) {
    // One aligned word of the text, changed in as many of its bytes as the change has non-zero
    // bytes (at least the first), within the text's length.
    std::string changed = text;
    const std::size_t word = (at % text.size()) / 4 * 4;
    for (std::size_t b = 0; b < 4 && word + b < changed.size(); ++b) {
      changed[word + b] = static_cast<char>(changed[word + b] ^ static_cast<char>(change >> (8 * b)));
    }
    if (changed != text && Fingerprint(changed) == print) std::abort();
  }

  // Two texts, a prefix and the rest: different bytes or lengths, different fingerprints.
  const std::string_view a = std::string_view(text).substr(0, cut < text.size() ? cut : text.size());
  const std::string_view b = std::string_view(text).substr(a.size());
  if (a != b && Fingerprint(a) == Fingerprint(b)) std::abort();
  return 0;
}
