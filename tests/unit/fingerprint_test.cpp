// The note file's fingerprint must change with any change another program can make: one byte,
// one bit, the length, the order of blocks.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/fingerprint.h"

namespace pinslate {
namespace {

// Every variant must give a fingerprint of its own.
void ExpectAllDistinct(const std::vector<std::string>& variants) {
  std::set<std::uint64_t> seen;
  for (size_t i = 0; i < variants.size(); ++i) {
    EXPECT_TRUE(seen.insert(Fingerprint(variants[i])).second)
        << "variant " << i << " (" << variants[i].size() << " bytes) collides with an earlier one";
  }
}

TEST(Fingerprint, EveryLengthOfTheSameByteDiffers) {
  // Zero padding of the last bytes must not hide a shorter or longer file.
  for (char fill : {'\0', 'a'}) {
    std::vector<std::string> v;
    for (size_t n = 0; n <= 100; ++n) v.emplace_back(n, fill);
    ExpectAllDistinct(v);
  }
}

TEST(Fingerprint, EverySingleBitFlipDiffers) {
  // 77 bytes: two full rounds of the lanes and a tail, so each lane and the tail are covered.
  std::string base;
  for (int i = 0; i < 77; ++i) base += static_cast<char>('A' + i % 26);
  std::vector<std::string> v{base};
  for (size_t pos = 0; pos < base.size(); ++pos) {
    for (int bit = 0; bit < 8; ++bit) {
      std::string s = base;
      s[pos] = static_cast<char>(s[pos] ^ (1 << bit));
      v.push_back(std::move(s));
    }
  }
  ExpectAllDistinct(v);
}

TEST(Fingerprint, MovedBlocksAndLinesDiffer) {
  const std::string a(32, 'a'), b(32, 'b');
  ExpectAllDistinct({
      a + b,
      b + a,
      a + a + b,
      a + b + a,
      "one\r\ntwo\r\n",
      "two\r\none\r\n",
      "one\ntwo\n",
      "one\r\ntwo",
  });
}

TEST(Fingerprint, LooksOnlyAtTheGivenBytes) {
  // The same bytes in different places give the same fingerprint; what lies beyond does not count.
  const std::string text = "a note of twenty-three";
  const std::string longer = "xx" + text + "yy";
  EXPECT_EQ(Fingerprint(text), Fingerprint(std::string_view(longer).substr(2, text.size())));
  EXPECT_NE(Fingerprint(text), Fingerprint(std::string_view(longer).substr(2, text.size() - 1)));
}

}  // namespace
}  // namespace pinslate
