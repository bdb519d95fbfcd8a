#include "core/fingerprint.h"

#include <cstring>

namespace pinslate {

namespace {
constexpr int kLanes = 8;

constexpr std::uint32_t Rotl(std::uint32_t x, int r) { return (x << r) | (x >> (32 - r)); }

// For a given word the step is a bijection of the lane, so a change in one word always changes
// its lane. The rotation lets the lane's multiply spread changes of the high bits, which a
// multiply alone passes to no lower bit (one word's top bit could then stand in for a bit of the
// next); the word's own multiply does not wait for the lane, so it overlaps with the chain.
constexpr std::uint32_t Step(std::uint32_t lane, std::uint32_t word) {
  return Rotl(lane ^ (word * 0xCC9E2D51u), 15) * 0x1B873593u;
}

std::uint64_t Finish64(std::uint64_t x) {
  x ^= x >> 30;
  x *= 0xBF58476D1CE4E5B9ull;
  x ^= x >> 27;
  x *= 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}
}  // namespace

std::uint64_t Fingerprint(std::string_view bytes) {
  // Eight independent 32-bit lanes: the program is a 32-bit one, and independent lanes let the
  // processor overlap their multiplications (10 MB in about 3 ms).
  std::uint32_t lane[kLanes];
  for (int l = 0; l < kLanes; ++l) lane[l] = 0x9E3779B9u * static_cast<std::uint32_t>(l + 1);
  const char* p = bytes.data();
  const std::size_t n = bytes.size();
  std::size_t i = 0;
  for (; i + 4 * kLanes <= n; i += 4 * kLanes) {
    for (int l = 0; l < kLanes; ++l) {
      std::uint32_t word;
      std::memcpy(&word, p + i + 4 * l, 4);
      lane[l] = Step(lane[l], word);
    }
  }
  // The last bytes, four at a time into the lanes in turn; zero padding is told apart by the
  // length, which goes in below.
  for (int l = 0; i < n; ++l) {
    std::uint32_t word = 0;
    const std::size_t take = n - i < 4 ? n - i : 4;
    std::memcpy(&word, p + i, take);
    lane[l] = Step(lane[l], word);
    i += take;
  }
  // Each lane goes through a bijection of the whole state, so a change in any one lane changes
  // the result.
  std::uint64_t h = static_cast<std::uint64_t>(n);
  for (std::uint32_t v : lane) h = Finish64(h ^ v);
  return h;
}

}  // namespace pinslate
