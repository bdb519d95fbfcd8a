#pragma once
// How finely file times tell two writes apart. A file system stamps a write with a clock that
// ticks coarsely (whole seconds on FAT and many shares, a few milliseconds on others: the
// system's timer tick), so a second write within the tick of the first can leave every time
// as it was. These rules say when only the bytes can tell.
#include <cstdint>

namespace pinslate {

inline constexpr std::uint64_t kTicksPerSecond = 10'000'000;  // FILETIME units

// The coarsest unit among 2 s, 1 s, 100 ms, 10 ms, 1 ms, 100 us, 10 us and 1 us that `stamp` is a
// whole multiple of (100 ns, the finest, otherwise): a file system that keeps whole seconds
// gives only such stamps.
std::uint64_t StampUnit(std::uint64_t stamp);

// The step of a clock, watched until its value moves on: the difference between its first two
// values, or 0 when it did not move within `samples` readings. `read` gives the clock's value.
template <typename Read>
std::uint64_t StepOf(Read read, long samples) {
  const std::uint64_t first = read();
  for (long i = 0; i < samples; ++i) {
    const std::uint64_t now = read();
    if (now != first) return now > first ? now - first : first - now;
  }
  return 0;
}

// True when a write after this run read or wrote the file at `seenAt` could have left it with
// exactly `stamp` again: `stamp`'s tick (the larger of its own unit and `grain`, the tick
// measured for the file system) had not surely passed at `seenAt`. The file system's clock may
// lag the system's by a tick; a whole-second stamp may come from another machine's clock, which
// may differ by 2 s more.
bool SameStampPossible(std::uint64_t stamp, std::uint64_t seenAt, std::uint64_t grain);

}  // namespace pinslate
