#pragma once
// The two faces of the tray icon, as pixel tables: the empty-note face and the written-note face.
#include <cstdint>
#include <vector>

namespace pinslate {

enum class FaceColour : std::uint8_t { Transparent, Blue, Yellow, LightGrey, Black };

// The image sizes of a face: what the system asks for at 100, 125, 150 and 200 % and more.
inline constexpr int kFaceSizes[] = {16, 20, 24, 32, 40, 48};

// The colour of column x, row y (from 0 at the left and top) of the size x size image of the
// empty-note face (written = false) or the written-note face. 16 and 32 are the designed
// images; any other size is the nearest designed one not larger (16 below 32), each of its
// pixels spread over the pixels whose centres fall on it.
FaceColour FacePixel(bool written, int size, int x, int y);

// A complete .ico file of the face: an image of every size in kFaceSizes, 32 bits per pixel
// with alpha (opaque sheet, clear around it) and the AND mask for older readers.
std::vector<std::uint8_t> FaceIcoFile(bool written);

}  // namespace pinslate
