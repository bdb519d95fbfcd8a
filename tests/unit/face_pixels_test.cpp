#include "core/face_pixels.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace pinslate {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Rgb = std::array<std::uint8_t, 3>;

constexpr auto T = FaceColour::Transparent;
constexpr auto B = FaceColour::Blue;
constexpr auto Y = FaceColour::Yellow;
constexpr auto G = FaceColour::LightGrey;
constexpr auto K = FaceColour::Black;

Bytes ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

Bytes CommittedIcon(bool written) {
  return ReadFile(std::string(PINSLATE_SOURCE_DIR) + (written ? "/res/face_written.ico" : "/res/face_empty.ico"));
}

std::uint32_t Le16(const Bytes& b, std::size_t at) { return b.at(at) | b.at(at + 1) << 8; }
std::uint32_t Le32(const Bytes& b, std::size_t at) { return Le16(b, at) | Le16(b, at + 2) << 16; }

Rgb RgbOf(FaceColour c) {
  switch (c) {
    case FaceColour::Blue: return {0, 0, 255};
    case FaceColour::Yellow: return {255, 255, 0};
    case FaceColour::LightGrey: return {192, 192, 192};
    default: return {0, 0, 0};
  }
}

// Reads one pixel back out of an .ico file the way the system draws it: the mask bit, and the
// palette colour the 4-bit index names.
struct IcoPixel {
  bool transparent;
  std::uint8_t index;
  Rgb rgb;
};

IcoPixel DecodePixel(const Bytes& ico, int image, int x, int y) {
  const std::size_t entry = 6 + 16 * static_cast<std::size_t>(image);
  const int size = ico.at(entry);
  const std::size_t header = Le32(ico, entry + 12);
  const std::size_t palette = header + Le32(ico, header);
  const std::size_t colourBits = palette + 16 * 4;
  const std::size_t colourRow = static_cast<std::size_t>((size * 4 + 31) / 32 * 4);
  const std::size_t maskBits = colourBits + colourRow * static_cast<std::size_t>(size);
  const std::size_t maskRow = static_cast<std::size_t>((size + 31) / 32 * 4);
  const auto row = static_cast<std::size_t>(size - 1 - y);  // bottom-up
  const auto col = static_cast<std::size_t>(x);

  const std::uint8_t pair = ico.at(colourBits + row * colourRow + col / 2);
  const auto index = static_cast<std::uint8_t>(x % 2 == 0 ? pair >> 4 : pair & 0x0F);
  const bool transparent = (ico.at(maskBits + row * maskRow + col / 8) & (0x80 >> (x % 8))) != 0;
  const std::size_t quad = palette + 4 * index;
  return {transparent, index, {ico.at(quad + 2), ico.at(quad + 1), ico.at(quad)}};
}

TEST(FaceIcons, CommittedFilesEqualTheTables) {
  for (bool written : {false, true}) {
    SCOPED_TRACE(written ? "written" : "empty");
    const Bytes committed = CommittedIcon(written);
    ASSERT_FALSE(committed.empty()) << "res/ icon missing; regenerate with tools/make_faces";
    EXPECT_EQ(committed, FaceIcoFile(written)) << "res/ icon out of date; regenerate with tools/make_faces";
  }
}

TEST(FaceIcons, HeaderDescribesTwoSixteenColourImages) {
  for (bool written : {false, true}) {
    SCOPED_TRACE(written ? "written" : "empty");
    const Bytes ico = CommittedIcon(written);
    ASSERT_GE(ico.size(), 6u + 2 * 16);
    EXPECT_EQ(Le16(ico, 0), 0u);
    EXPECT_EQ(Le16(ico, 2), 1u);  // icon, not cursor
    ASSERT_EQ(Le16(ico, 4), 2u);

    std::size_t expectedOffset = 6 + 2 * 16;
    const int sizes[] = {16, 32};
    for (int i = 0; i < 2; ++i) {
      const int size = sizes[i];
      SCOPED_TRACE(size);
      const std::size_t entry = 6 + 16 * static_cast<std::size_t>(i);
      EXPECT_EQ(ico[entry], size);
      EXPECT_EQ(ico[entry + 1], size);
      EXPECT_EQ(ico[entry + 2], 16);  // colours
      EXPECT_EQ(Le16(ico, entry + 4), 1u);
      EXPECT_EQ(Le16(ico, entry + 6), 4u);
      const std::uint32_t bytes = Le32(ico, entry + 8);
      const std::uint32_t offset = Le32(ico, entry + 12);
      EXPECT_EQ(offset, expectedOffset);
      ASSERT_LE(std::size_t{offset} + bytes, ico.size());

      EXPECT_EQ(Le32(ico, offset), 40u);
      EXPECT_EQ(Le32(ico, offset + 4), static_cast<std::uint32_t>(size));
      EXPECT_EQ(Le32(ico, offset + 8), static_cast<std::uint32_t>(2 * size));
      EXPECT_EQ(Le16(ico, offset + 12), 1u);
      EXPECT_EQ(Le16(ico, offset + 14), 4u);
      EXPECT_EQ(Le32(ico, offset + 16), 0u);  // uncompressed
      const std::uint32_t colourAndMask = static_cast<std::uint32_t>(size) * ((size / 2 + 3) / 4 * 4 + 4);
      EXPECT_EQ(Le32(ico, offset + 20), colourAndMask);
      EXPECT_EQ(bytes, 40 + 16 * 4 + colourAndMask);
      expectedOffset = offset + bytes;
    }
    EXPECT_EQ(expectedOffset, ico.size());
  }
}

struct SpotPixel {
  bool written;
  int size, x, y;
  FaceColour colour;
};

constexpr SpotPixel kSpots[] = {
    // 16 x 16 sheet: corners, the pixels just outside them, the strip boundaries.
    {false, 16, 0, 0, T},   {false, 16, 3, 0, T},   {false, 16, 2, 1, T},   {false, 16, 3, 1, B},
    {false, 16, 12, 1, B},  {false, 16, 13, 1, T},  {false, 16, 12, 2, B},  {false, 16, 12, 3, Y},
    {false, 16, 3, 13, Y},  {false, 16, 3, 14, G},  {false, 16, 12, 14, G}, {false, 16, 2, 14, T},
    {false, 16, 13, 14, T}, {false, 16, 12, 15, T}, {false, 16, 15, 15, T}, {false, 16, 4, 5, Y},
    // 16 x 16 dashes: both ends of several dashes and the paper next to them.
    {true, 16, 3, 1, B},    {true, 16, 12, 14, G},  {true, 16, 3, 5, Y},    {true, 16, 4, 5, K},
    {true, 16, 5, 5, K},    {true, 16, 6, 5, Y},    {true, 16, 7, 5, K},    {true, 16, 11, 5, K},
    {true, 16, 12, 5, Y},   {true, 16, 4, 6, Y},    {true, 16, 9, 7, K},    {true, 16, 10, 7, Y},
    {true, 16, 11, 7, K},   {true, 16, 9, 9, Y},    {true, 16, 10, 9, K},   {true, 16, 8, 12, K},
    {true, 16, 9, 12, Y},   {true, 16, 4, 13, Y},
    // 32 x 32 sheet.
    {false, 32, 4, 0, T},   {false, 32, 3, 1, T},   {false, 32, 4, 1, B},   {false, 32, 27, 1, B},
    {false, 32, 28, 1, T},  {false, 32, 27, 3, B},  {false, 32, 27, 4, Y},  {false, 32, 4, 27, Y},
    {false, 32, 4, 28, G},  {false, 32, 27, 29, G}, {false, 32, 28, 29, T}, {false, 32, 27, 30, T},
    {false, 32, 3, 29, T},  {false, 32, 31, 31, T}, {false, 32, 6, 6, Y},
    // 32 x 32 dashes.
    {true, 32, 4, 1, B},    {true, 32, 27, 29, G},  {true, 32, 5, 6, Y},    {true, 32, 6, 6, K},
    {true, 32, 12, 6, K},   {true, 32, 13, 6, Y},   {true, 32, 14, 6, K},   {true, 32, 16, 6, K},
    {true, 32, 17, 6, Y},   {true, 32, 6, 7, Y},    {true, 32, 24, 8, K},   {true, 32, 25, 8, Y},
    {true, 32, 11, 12, Y},  {true, 32, 12, 12, K},  {true, 32, 13, 12, Y},  {true, 32, 25, 15, K},
    {true, 32, 26, 15, Y},  {true, 32, 24, 18, K},  {true, 32, 16, 20, K},  {true, 32, 17, 20, Y},
    {true, 32, 6, 24, Y},   {true, 32, 14, 25, K},  {true, 32, 15, 25, Y},  {true, 32, 23, 25, K},
    {true, 32, 24, 25, Y},
};

TEST(FaceIcons, SpotPixelsInTablesAndInCommittedFiles) {
  const Bytes icons[] = {CommittedIcon(false), CommittedIcon(true)};
  for (const SpotPixel& s : kSpots) {
    SCOPED_TRACE(testing::Message() << (s.written ? "written " : "empty ") << s.size << " at " << s.x << ","
                                    << s.y);
    EXPECT_EQ(FacePixel(s.written, s.size, s.x, s.y), s.colour);

    const Bytes& ico = icons[s.written ? 1 : 0];
    ASSERT_FALSE(ico.empty());
    const IcoPixel p = DecodePixel(ico, s.size == 16 ? 0 : 1, s.x, s.y);
    EXPECT_EQ(p.transparent, s.colour == T);
    if (s.colour == T) {
      EXPECT_EQ(p.index, 0) << "the colour bitmap must be black under the mask";
    } else {
      EXPECT_EQ(p.rgb, RgbOf(s.colour));
    }
  }
}

// The writing is the only difference between the faces: 24 and 124 black pixels, counted by
// hand from the dash lists, each on paper that is yellow in the empty face.
TEST(FaceIcons, WrittenFaceAddsExactlyTheDashes) {
  for (auto [size, blackCount] : {std::pair{16, 24}, std::pair{32, 124}}) {
    SCOPED_TRACE(size);
    int differing = 0;
    for (int y = 0; y < size; ++y) {
      for (int x = 0; x < size; ++x) {
        const FaceColour empty = FacePixel(false, size, x, y);
        const FaceColour written = FacePixel(true, size, x, y);
        if (empty == written) continue;
        ++differing;
        EXPECT_EQ(empty, Y) << x << "," << y;
        EXPECT_EQ(written, K) << x << "," << y;
      }
    }
    EXPECT_EQ(differing, blackCount);
  }
}

}  // namespace
}  // namespace pinslate
