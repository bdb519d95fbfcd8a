#include "core/time_grain.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace pinslate {
namespace {

constexpr std::uint64_t kMs = kTicksPerSecond / 1000;
// Some moment, on a whole second; + 1234567 makes it a fine one.
constexpr std::uint64_t kSecond = 133'000'000'000'000'000ull;
constexpr std::uint64_t kFine = kSecond + 1'234'567;

TEST(StampUnit, IsTheCoarsestUnitTheStampIsAMultipleOf) {
  EXPECT_EQ(StampUnit(kSecond), 2 * kTicksPerSecond);
  EXPECT_EQ(StampUnit(kSecond + kTicksPerSecond), kTicksPerSecond);
  EXPECT_EQ(StampUnit(kSecond + 10 * kMs), 10 * kMs);
  EXPECT_EQ(StampUnit(kSecond + 3 * kMs), kMs);
  EXPECT_EQ(StampUnit(kFine), 1u);
}

TEST(StepOf, IsTheFirstMoveOfTheClock) {
  std::uint64_t t = 0;
  int reads = 0;
  // Ticks by 40 every fifth reading.
  auto clock = [&] { return (reads++ / 5) * 40 + t; };
  EXPECT_EQ(StepOf(clock, 100), 40u);
  auto stopped = [] { return std::uint64_t{7}; };
  EXPECT_EQ(StepOf(stopped, 100), 0u);
}

struct GrainCase {
  const char* name;
  std::uint64_t stamp, seenAt, grain;
  bool possible;
};

void PrintTo(const GrainCase& c, std::ostream* os) { *os << c.name; }

class SameStamp : public ::testing::TestWithParam<GrainCase> {};

TEST_P(SameStamp, IsPossibleWithinTheTickOfTheReadOrWrite) {
  const GrainCase& c = GetParam();
  EXPECT_EQ(SameStampPossible(c.stamp, c.seenAt, c.grain), c.possible);
}

const GrainCase kGrainCases[] = {
    // Fine times that tick every 4 ms (ramfs): a write 2 ms after its own stamp leaves room for
    // another in that tick; one long after does not.
    {"CoarseTickRightAfter", kFine, kFine + 2 * kMs, 4 * kMs, true},
    {"CoarseTickLagging", kFine, kFine + 7 * kMs, 4 * kMs, true},
    {"CoarseTickLongAfter", kFine, kFine + 9 * kMs, 4 * kMs, false},
    {"SystemTimerTick", kFine, kFine + 20 * kMs, 156'250, true},
    {"FineTimesFineTick", kFine, kFine + 1 * kMs, 1, false},
    {"ReadLongAfterTheWrite", kFine, kFine + 3600 * kTicksPerSecond, 4 * kMs, false},
    // Whole seconds: their own unit, and another machine's clock.
    {"WholeSecondsSameSecond", kSecond + kTicksPerSecond, kSecond + kTicksPerSecond + 500 * kMs, 0, true},
    {"WholeSecondsOtherClock", kSecond + kTicksPerSecond, kSecond + 4 * kTicksPerSecond - 1, 0, true},
    {"WholeSecondsLater", kSecond + kTicksPerSecond, kSecond + 6 * kTicksPerSecond, 0, false},
    {"TwoSecondsFat", kSecond, kSecond + 5 * kTicksPerSecond, 0, true},
    {"StampAheadOfTheClock", kFine + 3 * kMs, kFine, 4 * kMs, true},
};
INSTANTIATE_TEST_SUITE_P(Grain, SameStamp, ::testing::ValuesIn(kGrainCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pinslate
