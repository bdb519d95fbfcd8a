/*
 * Turns a font's text height into a scale, applies it to lengths, and lays out a row whose
 * controls grow with their captions.
 */
#include "core/scaling.h"

#include <algorithm>
#include <cmath>

namespace pinslate {

double TextScale(int textHeight, int designedTextHeight) {
  if (textHeight <= 0 || designedTextHeight <= 0 || textHeight == designedTextHeight) return 1.0;
  return static_cast<double>(textHeight) / designedTextHeight;
}

int ScaledLength(int designed, double scale) {
  return scale == 1.0 ? designed : static_cast<int>(std::lround(designed * scale));
}

std::vector<RowPlace> FlowFromEdge(const std::vector<RowItem>& items) {
  std::vector<RowPlace> places;
  places.reserve(items.size());
  for (const RowItem& item : items) {
    // Every control nearer the edge pushes this one by what it grew.
    int push = 0;
    // Items may come in any order, and those at equal offsets do not push each other. With {0, 10,
    // 14} and {12, 10, 10} the second moves from 12 to 16.
    for (const RowItem& nearer : items) {
      if (nearer.offset < item.offset) push += std::max(0, nearer.needed - nearer.width);
    }
    places.push_back({item.offset + push, std::max(item.width, item.needed)});
  }
  return places;
}

int RowReach(const std::vector<RowPlace>& places) {
  int reach = 0;
  for (const RowPlace& p : places) reach = std::max(reach, p.offset + p.width);
  return reach;
}

}  // namespace pinslate
