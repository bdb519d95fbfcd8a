/*
 * Infers from a stamp how coarse its clock may be, and from that whether a later write could
 * repeat it.
 */
#include "core/time_grain.h"

#include <algorithm>

namespace pinslate {

std::uint64_t StampUnit(std::uint64_t stamp) {
  // Runs from coarsest to finest, so the first divisor wins; a stamp of 0 gives 2 s.
  for (std::uint64_t unit : {2 * kTicksPerSecond, kTicksPerSecond, kTicksPerSecond / 10, kTicksPerSecond / 100,
                             kTicksPerSecond / 1000, std::uint64_t{1000}, std::uint64_t{100}, std::uint64_t{10}}) {
    if (stamp % unit == 0) return unit;
  }
  return 1;
}

bool SameStampPossible(std::uint64_t stamp, std::uint64_t seenAt, std::uint64_t grain) {
  const std::uint64_t unit = StampUnit(stamp);
  const std::uint64_t tick = std::max(unit, grain);
  constexpr std::uint64_t kOtherClock = 2 * kTicksPerSecond;
  const std::uint64_t slack = unit >= kTicksPerSecond ? tick + kOtherClock : tick;
  const std::uint64_t distance = seenAt > stamp ? seenAt - stamp : stamp - seenAt;
  // For an odd whole second and a small grain, tick is 1 s and slack 3 s, so distances under 4 s
  // count.
  return distance < tick + slack;
}

}  // namespace pinslate
