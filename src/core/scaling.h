#pragma once
// Lengths of a design made at 96 pixels per inch, shown at another scale: the scale taken from
// the text height of the font, and a row of controls that widen to fit their captions.
#include <vector>

namespace pinslate {

// The design's text height against the font's; exactly 1 when they agree or the font has none.
double TextScale(int textHeight, int designedTextHeight);
// A designed length at `scale`, rounded to the nearest pixel.
int ScaledLength(int designed, double scale);

// A control of a row, measured from the edge it is anchored to: its distance from that edge
// and its width at the scale, and the least width its caption needs.
struct RowItem {
  int offset, width, needed;
};
struct RowPlace {
  int offset, width;
  bool operator==(const RowPlace&) const = default;
};
// Each control at least as wide as it needs; what one grows pushes every control farther from
// the edge along by as much, so neighbours that touched still touch and gaps stay.
std::vector<RowPlace> FlowFromEdge(const std::vector<RowItem>& items);
// How far the row reaches from its edge: the largest offset plus width; 0 for no controls.
int RowReach(const std::vector<RowPlace>& places);

}  // namespace pinslate
