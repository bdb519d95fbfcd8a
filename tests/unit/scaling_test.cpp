// Scaling a design made at 96 pixels per inch: the scale from the text height, rounding, and a
// row of buttons that widen to fit their captions and push their neighbours along.
#include "core/scaling.h"

#include <gtest/gtest.h>

namespace pinslate {
namespace {

TEST(Scaling, TextScaleIsExactlyOneAtTheDesignedHeight) {
  EXPECT_EQ(TextScale(13, 13), 1.0);
  EXPECT_EQ(TextScale(0, 13), 1.0) << "a font without height keeps the design";
  EXPECT_DOUBLE_EQ(TextScale(20, 13), 20.0 / 13);
  EXPECT_DOUBLE_EQ(TextScale(39, 13), 3.0);
}

TEST(Scaling, ScaledLengthRoundsToTheNearestPixel) {
  struct Case {
    int designed;
    double scale;
    int want;
  };
  const Case kCases[] = {
      {491, 1.0, 491}, {339, 1.0, 339}, {19, 20.0 / 13, 29}, {17, 16.0 / 13, 21}, {491, 3.0, 1473}, {1, 1.5, 2},
  };
  for (const Case& c : kCases) EXPECT_EQ(ScaledLength(c.designed, c.scale), c.want) << c.designed << " x " << c.scale;
}

// The bar's left-hand group at some scale: Timestamp, Clear, Backup'n'Clear touch, the label
// stands 6 pixels after them.
TEST(Scaling, GrownButtonsPushTheFartherOnesAndKeepTheirGaps) {
  const std::vector<RowItem> items{
      {0, 80, 87},      // grows by 7
      {80, 50, 40},     // wide enough already
      {130, 108, 115},  // grows by 7
      {246, 60, 60},    // the label, as wide as its text
  };
  const std::vector<RowPlace> want{{0, 87}, {87, 50}, {137, 115}, {260, 60}};
  EXPECT_EQ(FlowFromEdge(items), want);
  EXPECT_EQ(RowReach(FlowFromEdge(items)), 320);
}

// The same rule from the right edge: OK nearest to it, Info beyond; the order in the list does
// not matter, only the distance from the edge.
TEST(Scaling, RightHandGroupFlowsFromItsEdge) {
  const std::vector<RowItem> items{{43, 43, 46}, {1, 41, 50}};
  const std::vector<RowPlace> want{{52, 46}, {1, 50}};
  EXPECT_EQ(FlowFromEdge(items), want);
  EXPECT_EQ(RowReach(FlowFromEdge(items)), 98);
}

TEST(Scaling, NothingMovesWhenEverythingFits) {
  const std::vector<RowItem> items{{0, 65, 63}, {65, 41, 30}, {106, 88, 84}};
  const std::vector<RowPlace> want{{0, 65}, {65, 41}, {106, 88}};
  EXPECT_EQ(FlowFromEdge(items), want);
  EXPECT_EQ(RowReach({}), 0);
}

}  // namespace
}  // namespace pinslate
