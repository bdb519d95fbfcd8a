// The faces of the tray icon: the committed .ico files are what the writer makes, the pixel
// tables hold the designed pixels, and the written face differs from the empty one only by its
// dashes. How the system reads and draws those files is checked on Windows (face_resource_test).
#include "core/face_pixels.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace pinslate {
namespace {

using Bytes = std::vector<std::uint8_t>;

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

TEST(FaceIcons, CommittedFilesEqualTheTables) {
  for (bool written : {false, true}) {
    SCOPED_TRACE(written ? "written" : "empty");
    const Bytes committed = CommittedIcon(written);
    ASSERT_FALSE(committed.empty()) << "res/ icon missing; regenerate with tools/make_faces";
    EXPECT_EQ(committed, FaceIcoFile(written)) << "res/ icon out of date; regenerate with tools/make_faces";
  }
}

struct SpotPixel {
  bool written;
  int size, x, y;
  FaceColour colour;
};

constexpr SpotPixel kSpots[] = {
    // 16 x 16 sheet: corners, the pixels just outside them, the strip boundaries.
    {false, 16, 0, 0, T},
    {false, 16, 3, 0, T},
    {false, 16, 2, 1, T},
    {false, 16, 3, 1, B},
    {false, 16, 12, 1, B},
    {false, 16, 13, 1, T},
    {false, 16, 12, 2, B},
    {false, 16, 12, 3, Y},
    {false, 16, 3, 13, Y},
    {false, 16, 3, 14, G},
    {false, 16, 12, 14, G},
    {false, 16, 2, 14, T},
    {false, 16, 13, 14, T},
    {false, 16, 12, 15, T},
    {false, 16, 15, 15, T},
    {false, 16, 4, 5, Y},
    // 16 x 16 dashes: both ends of several dashes and the paper next to them.
    {true, 16, 3, 1, B},
    {true, 16, 12, 14, G},
    {true, 16, 3, 5, Y},
    {true, 16, 4, 5, K},
    {true, 16, 5, 5, K},
    {true, 16, 6, 5, Y},
    {true, 16, 7, 5, K},
    {true, 16, 11, 5, K},
    {true, 16, 12, 5, Y},
    {true, 16, 4, 6, Y},
    {true, 16, 9, 7, K},
    {true, 16, 10, 7, Y},
    {true, 16, 11, 7, K},
    {true, 16, 9, 9, Y},
    {true, 16, 10, 9, K},
    {true, 16, 8, 12, K},
    {true, 16, 9, 12, Y},
    {true, 16, 4, 13, Y},
    // 32 x 32 sheet.
    {false, 32, 4, 0, T},
    {false, 32, 3, 1, T},
    {false, 32, 4, 1, B},
    {false, 32, 27, 1, B},
    {false, 32, 28, 1, T},
    {false, 32, 27, 3, B},
    {false, 32, 27, 4, Y},
    {false, 32, 4, 27, Y},
    {false, 32, 4, 28, G},
    {false, 32, 27, 29, G},
    {false, 32, 28, 29, T},
    {false, 32, 27, 30, T},
    {false, 32, 3, 29, T},
    {false, 32, 31, 31, T},
    {false, 32, 6, 6, Y},
    // 32 x 32 dashes.
    {true, 32, 4, 1, B},
    {true, 32, 27, 29, G},
    {true, 32, 5, 6, Y},
    {true, 32, 6, 6, K},
    {true, 32, 12, 6, K},
    {true, 32, 13, 6, Y},
    {true, 32, 14, 6, K},
    {true, 32, 16, 6, K},
    {true, 32, 17, 6, Y},
    {true, 32, 6, 7, Y},
    {true, 32, 24, 8, K},
    {true, 32, 25, 8, Y},
    {true, 32, 11, 12, Y},
    {true, 32, 12, 12, K},
    {true, 32, 13, 12, Y},
    {true, 32, 25, 15, K},
    {true, 32, 26, 15, Y},
    {true, 32, 24, 18, K},
    {true, 32, 16, 20, K},
    {true, 32, 17, 20, Y},
    {true, 32, 6, 24, Y},
    {true, 32, 14, 25, K},
    {true, 32, 15, 25, Y},
    {true, 32, 23, 25, K},
    {true, 32, 24, 25, Y},
};

TEST(FaceIcons, SpotPixelsInTheTables) {
  for (const SpotPixel& s : kSpots) {
    SCOPED_TRACE(testing::Message() << (s.written ? "written " : "empty ") << s.size << " at " << s.x << "," << s.y);
    EXPECT_EQ(FacePixel(s.written, s.size, s.x, s.y), s.colour);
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
