#pragma once
// The two faces of the tray icon, as pixel tables: the empty-note face and the written-note face.
#include <cstdint>
#include <vector>

namespace pinslate {

enum class FaceColour : std::uint8_t { Transparent, Blue, Yellow, LightGrey, Black };

// The colour of column x, row y (from 0 at the left and top) of the size x size image
// (size 16 or 32) of the empty-note face (written = false) or the written-note face.
FaceColour FacePixel(bool written, int size, int x, int y);

// A complete .ico file of the face: a 16x16 and a 32x32 image, 16 colours (4 bits per pixel)
// with an AND mask that makes everything around the sheet transparent.
std::vector<std::uint8_t> FaceIcoFile(bool written);

}  // namespace pinslate
