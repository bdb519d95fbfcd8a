// The faces of the tray icon: the committed .ico files are what the writer makes, the pixel
// tables hold the designed pixels, and the written face differs from the empty one only by its
// dashes. How the system reads and draws those files is checked on Windows (face_resource_test).
#include "core/face_pixels.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <algorithm>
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

// The images between and above the designed ones: the sheet spread over the larger image,
// worked out by hand from the pixel centres (a 24 px image: 16 designed columns over 24, so
// designed columns 3-12 cover columns 4-18).
TEST(FaceIcons, LargerImagesSpreadTheDesignedSheet) {
  struct Box {
    int size, left, top, right, bottom;
  };
  const Box kBoxes[] = {
      {16, 3, 1, 12, 14}, {20, 4, 1, 15, 18}, {24, 4, 1, 18, 21},
      {32, 4, 1, 27, 29}, {40, 5, 1, 34, 36}, {48, 6, 1, 41, 44},
  };
  ASSERT_EQ(std::size(kBoxes), std::size(kFaceSizes));
  for (const Box& want : kBoxes) {
    for (bool written : {false, true}) {
      SCOPED_TRACE(testing::Message() << want.size << (written ? " written" : " empty"));
      Box got{want.size, want.size, want.size, -1, -1};
      for (int y = 0; y < want.size; ++y) {
        for (int x = 0; x < want.size; ++x) {
          if (FacePixel(written, want.size, x, y) == T) continue;
          got = {want.size, std::min(got.left, x), std::min(got.top, y), std::max(got.right, x),
                 std::max(got.bottom, y)};
        }
      }
      EXPECT_EQ(got.left, want.left);
      EXPECT_EQ(got.top, want.top);
      EXPECT_EQ(got.right, want.right);
      EXPECT_EQ(got.bottom, want.bottom);
      // The strips keep their order from the top: blue, yellow, light grey.
      const int middle = (want.left + want.right) / 2;
      EXPECT_EQ(FacePixel(written, want.size, middle, want.top), B);
      EXPECT_EQ(FacePixel(written, want.size, want.left, (want.top + want.bottom) / 2), Y);
      EXPECT_EQ(FacePixel(written, want.size, middle, want.bottom), G);
    }
  }
}

// The writing is the only difference between the faces: 24 and 124 black pixels, counted by
// hand from the dash lists, each on paper that is yellow in the empty face. The larger images
// carry each designed black pixel once or twice in each direction.
TEST(FaceIcons, WrittenFaceAddsExactlyTheDashes) {
  for (auto [size, blackCount] : {std::pair{16, 24}, std::pair{32, 124}, std::pair{20, -1}, std::pair{24, -1},
                                  std::pair{40, -1}, std::pair{48, -1}}) {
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
    if (blackCount >= 0) {
      EXPECT_EQ(differing, blackCount);
    } else {
      const int designed = size < 32 ? 24 : 124;
      EXPECT_GE(differing, designed);
      EXPECT_LE(differing, designed * 4);
    }
  }
}

}  // namespace
}  // namespace pinslate
