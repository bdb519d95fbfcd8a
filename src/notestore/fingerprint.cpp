#include "notestore/fingerprint.h"

#include <cstring>

namespace pinslate {

namespace {
constexpr std::uint32_t kC1 = 0xCC9E2D51u;
constexpr std::uint32_t kC2 = 0x1B873593u;
constexpr int kLanes = 4;

constexpr std::uint32_t Rotl(std::uint32_t x, int r) { return (x << r) | (x >> (32 - r)); }

std::uint32_t Mix(std::uint32_t h, std::uint32_t k) {
  k *= kC1;
  k = Rotl(k, 15);
  k *= kC2;
  h ^= k;
  return Rotl(h, 13) * 5 + 0xE6546B64u;
}

std::uint32_t Finish32(std::uint32_t h) {
  h ^= h >> 16;
  h *= 0x85EBCA6Bu;
  h ^= h >> 13;
  h *= 0xC2B2AE35u;
  return h ^ (h >> 16);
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
  // Four independent 32-bit lanes: the program is a 32-bit one, and independent lanes let the
  // processor overlap their multiplications, so 10 MB take a few milliseconds.
  std::uint32_t lane[kLanes] = {0x243F6A88u, 0x85A308D3u, 0x13198A2Eu, 0x03707344u};
  const char* p = bytes.data();
  const std::size_t n = bytes.size();
  std::size_t i = 0;
  for (; i + 4 * kLanes <= n; i += 4 * kLanes) {
    for (int l = 0; l < kLanes; ++l) {
      std::uint32_t k;
      std::memcpy(&k, p + i + 4 * l, 4);
      lane[l] = Mix(lane[l], k);
    }
  }
  // The last 0..15 bytes, four at a time into the lanes in turn; zero padding is told apart
  // by the length, which goes in below.
  for (int l = 0; i < n; ++l) {
    std::uint32_t k = 0;
    const std::size_t take = n - i < 4 ? n - i : 4;
    std::memcpy(&k, p + i, take);
    lane[l] = Mix(lane[l], k);
    i += take;
  }
  std::uint64_t h = static_cast<std::uint64_t>(n);
  for (std::uint32_t v : lane) h = (h ^ Finish32(v)) * 0x100000001B3ull;
  return Finish64(h);
}

}  // namespace pinslate
