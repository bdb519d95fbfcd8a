#pragma once
// A file on disk as a run last read, wrote or kept it, and the rule that tells from its size,
// times and identity alone whether it may be another file now.
#include <cstdint>

namespace pinslate {

struct DiskVersion {
  bool exists = false;
  std::uint64_t size = 0;
  std::uint64_t lastWrite = 0;  // FILETIME ticks
  std::uint64_t fingerprint = 0;
  // What a program cannot set back: the change time (0 where the file system keeps none) and
  // the file's index on its volume (a file renamed over the note has another one).
  std::uint64_t changeTime = 0;
  std::uint64_t fileIndex = 0;
  std::uint32_t volume = 0;
  bool hasIndex = false;
  // System time when this run read or wrote it: a coarse file system gives a later write
  // within the same tick the same times.
  std::uint64_t seenAt = 0;
};

// True when `now` has the size, the last-write time and, where both sides know them, the change
// time and the file index and volume of `known`. A file system that keeps no change time or no
// index leaves that part out; the fingerprint and the time seen play no part.
bool SameTimesAndIdentity(const DiskVersion& now, const DiskVersion& known);

}  // namespace pinslate
