// The colour each pixel of a face shows on the screen, written down apart from the program's
// own table of the icon images, so that a wrong colour there shows.
#pragma once

#include <windows.h>

#include "core/face_pixels.h"

namespace pinslate {

// A transparent pixel shows what lies beneath it.
inline COLORREF FaceOnScreen(FaceColour c, COLORREF beneath) {
  switch (c) {
    case FaceColour::Transparent:
      return beneath;
    case FaceColour::Blue:
      return RGB(0, 0, 255);
    case FaceColour::Yellow:
      return RGB(255, 255, 0);
    case FaceColour::LightGrey:
      return RGB(192, 192, 192);
    case FaceColour::Black:
      return RGB(0, 0, 0);
  }
  return CLR_INVALID;
}

}  // namespace pinslate
