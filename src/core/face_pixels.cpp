/*
 * Works out the colour of each icon pixel from a few row and column ranges and packs the images
 * into .ico bytes. FacePixel is the single source of colour: it maps the requested size to the 16
 * or 32 design, and DesignedPixel then lays the writing over the sheet. FaceIcoFile writes all
 * directory entries before the first image, so ImageBytes must predict exactly what the header,
 * colour and mask writers append later.
 */
#include "core/face_pixels.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <span>

namespace pinslate {
namespace {

// The sheet of one image; every row range is inclusive.
struct Sheet {
  int left, right;         // columns
  int top, blueLast;       // blue top strip
  int yellowLast, bottom;  // yellow paper up to yellowLast, light grey strip below it
};

// For size 16, rows 1 to 2 are blue, 3 to 13 yellow and 14 grey, in columns 3 to 12.
constexpr Sheet kSheet16{3, 12, 1, 2, 13, 14};
constexpr Sheet kSheet32{4, 27, 1, 3, 27, 29};

// One dash of writing: a run of black pixels in one row.
struct Dash {
  int row, first, last;
};

// Dashes must lie on the yellow rows and columns of their sheet, since DesignedPixel looks them up
// only there.
constexpr std::array kDashes16{
    Dash{5, 4, 5}, Dash{5, 7, 11},  Dash{7, 4, 9},  Dash{7, 11, 11}, Dash{9, 4, 5},
    Dash{9, 7, 8}, Dash{9, 10, 11}, Dash{12, 4, 5}, Dash{12, 7, 8},
};

constexpr std::array kDashes32{
    Dash{6, 6, 12},   Dash{6, 14, 16},  Dash{8, 6, 8},    Dash{8, 10, 18},  Dash{8, 20, 24},
    Dash{10, 6, 20},  Dash{12, 6, 10},  Dash{12, 12, 12}, Dash{12, 14, 24}, Dash{15, 6, 7},
    Dash{15, 9, 18},  Dash{15, 20, 25}, Dash{18, 6, 24},  Dash{20, 6, 7},   Dash{20, 9, 14},
    Dash{20, 16, 16}, Dash{20, 18, 20}, Dash{25, 6, 14},  Dash{25, 17, 23},
};

bool OnDash(std::span<const Dash> dashes, int x, int y) {
  for (const Dash& d : dashes) {
    if (d.row == y && x >= d.first && x <= d.last) return true;
  }
  return false;
}

// The order of the tests matters: each row test relies on the rows above being ruled out already.
FaceColour SheetPixel(const Sheet& s, int x, int y) {
  if (x < s.left || x > s.right || y < s.top || y > s.bottom) return FaceColour::Transparent;
  if (y <= s.blueLast) return FaceColour::Blue;
  if (y <= s.yellowLast) return FaceColour::Yellow;
  return FaceColour::LightGrey;
}

// --- .ico writing ---------------------------------------------------------------------------

// Blue, green, red, alpha of a pixel.
std::array<std::uint8_t, 4> Bgra(FaceColour c) {
  switch (c) {
    case FaceColour::Transparent:
      return {0, 0, 0, 0};
    case FaceColour::Blue:
      return {255, 0, 0, 255};
    case FaceColour::Yellow:
      return {0, 255, 255, 255};
    case FaceColour::LightGrey:
      return {192, 192, 192, 255};
    case FaceColour::Black:
      return {0, 0, 0, 255};
  }
  // Reached only by a value outside the enumerators, which is drawn as clear.
  return {0, 0, 0, 0};
}

constexpr std::uint32_t kDirSize = 6;
constexpr std::uint32_t kEntrySize = 16;
constexpr std::uint32_t kInfoHeaderSize = 40;

// Low byte first, as the .ico format wants: 0x0102 goes out as 02 01. Bits above 16 are dropped.
void Put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

// Bitmap rows are padded to a multiple of four bytes.
std::uint32_t RowBytes(int size, int bitsPerPixel) {
  // A mask row of 20 pixels gives 51 / 32 * 4 = 4 bytes, one of 40 gives 71 / 32 * 4 = 8.
  return static_cast<std::uint32_t>((size * bitsPerPixel + 31) / 32 * 4);
}

// Colour rows plus mask rows: for size 16, (64 + 4) * 16 = 1088 bytes, and 1128 with the header.
std::uint32_t PixelBytes(int size) {
  return (RowBytes(size, 32) + RowBytes(size, 1)) * static_cast<std::uint32_t>(size);
}

std::uint32_t ImageBytes(int size) { return kInfoHeaderSize + PixelBytes(size); }

void PutEntry(std::vector<std::uint8_t>& out, int size, std::uint32_t offset) {
  // Width and height have one byte each, so a size above 255 would not fit as it is.
  out.push_back(static_cast<std::uint8_t>(size));
  out.push_back(static_cast<std::uint8_t>(size));
  out.push_back(0);  // no palette
  out.push_back(0);  // reserved
  Put16(out, 1);     // planes
  Put16(out, 32);    // bits per pixel
  Put32(out, ImageBytes(size));
  Put32(out, offset);
}

void PutInfoHeader(std::vector<std::uint8_t>& out, int size) {
  Put32(out, kInfoHeaderSize);
  Put32(out, static_cast<std::uint32_t>(size));
  Put32(out, static_cast<std::uint32_t>(2 * size));  // colour bitmap and mask stacked
  Put16(out, 1);
  Put16(out, 32);
  Put32(out, 0);  // uncompressed
  Put32(out, PixelBytes(size));
  Put32(out, 0);
  Put32(out, 0);
  Put32(out, 0);
  Put32(out, 0);
}

void PutColourBits(std::vector<std::uint8_t>& out, bool written, int size) {
  // The bottom row comes first, as the positive height in the header announces; the mask must use
  // the same order.
  for (int y = size - 1; y >= 0; --y) {
    for (int x = 0; x < size; ++x) {
      const auto bgra = Bgra(FacePixel(written, size, x, y));
      out.insert(out.end(), bgra.begin(), bgra.end());
    }
  }
}

void PutMaskBits(std::vector<std::uint8_t>& out, bool written, int size) {
  for (int y = size - 1; y >= 0; --y) {
    // Starting from zero leaves the opaque pixels and the padding bits at 0.
    std::vector<std::uint8_t> row(RowBytes(size, 1), 0);
    for (int x = 0; x < size; ++x) {
      if (FacePixel(written, size, x, y) == FaceColour::Transparent) {
        // The leftmost pixel is the top bit of its byte: x = 10 sets 0x20 in byte 1.
        row[static_cast<std::size_t>(x / 8)] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
      }
    }
    out.insert(out.end(), row.begin(), row.end());
  }
}

// Expects size 16 or 32; x and y are in the coordinates of that design.
FaceColour DesignedPixel(bool written, int size, int x, int y) {
  const bool small = size == 16;
  const FaceColour sheet = SheetPixel(small ? kSheet16 : kSheet32, x, y);
  if (!written || sheet != FaceColour::Yellow) return sheet;
  const std::span<const Dash> dashes = small ? std::span<const Dash>(kDashes16) : std::span<const Dash>(kDashes32);
  return OnDash(dashes, x, y) ? FaceColour::Black : sheet;
}

}  // namespace

FaceColour FacePixel(bool written, int size, int x, int y) {
  const int designed = size < 32 ? 16 : 32;
  // This must come before the scaling below, which divides by size.
  if (size <= 0 || x < 0 || y < 0 || x >= size || y >= size) return FaceColour::Transparent;
  if (size == designed) return DesignedPixel(written, designed, x, y);
  // The designed pixel under this pixel's centre: (x + 1/2) * designed / size.
  auto source = [&](int v) { return std::min(designed - 1, (2 * v + 1) * designed / (2 * size)); };
  // At size 24 the columns 0, 1, 2, 3 read design columns 0, 1, 1, 2.
  return DesignedPixel(written, designed, source(x), source(y));
}

std::vector<std::uint8_t> FaceIcoFile(bool written) {
  std::vector<std::uint8_t> out;
  Put16(out, 0);                                                  // reserved
  Put16(out, 1);                                                  // icon
  Put16(out, static_cast<std::uint32_t>(std::size(kFaceSizes)));  // images
  // The first image follows the directory: 6 + 6 * 16 = 102. The second starts at 102 + 1128 =
  // 1230.
  std::uint32_t offset = kDirSize + static_cast<std::uint32_t>(std::size(kFaceSizes)) * kEntrySize;
  for (int size : kFaceSizes) {
    PutEntry(out, size, offset);
    offset += ImageBytes(size);
  }
  // Same order as the entries above, or their offsets would point at the wrong images.
  for (int size : kFaceSizes) {
    PutInfoHeader(out, size);
    PutColourBits(out, written, size);
    PutMaskBits(out, written, size);
  }
  return out;
}

}  // namespace pinslate
