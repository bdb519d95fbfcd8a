// The identity rule: a file whose size, last-write time, change time or index differs from what
// this run knew may be another file; what a file system does not keep cannot tell either way.
#include <gtest/gtest.h>

#include <functional>

#include "core/disk_version.h"

namespace pinslate {
namespace {

DiskVersion Known() {
  DiskVersion v;
  v.exists = true;
  v.size = 120;
  v.lastWrite = 133'000'000'001'234'567;
  v.changeTime = 133'000'000'001'234'999;
  v.fileIndex = 0x0001'0000'0000'0042;
  v.volume = 0xC0FFEE;
  v.hasIndex = true;
  v.fingerprint = 77;
  v.seenAt = 133'000'000'002'000'000;
  return v;
}

struct Change {
  const char* name;
  std::function<void(DiskVersion&)> apply;
  bool same;
};

const Change kChanges[] = {
    {"Nothing", [](DiskVersion&) {}, true},
    {"Size", [](DiskVersion& v) { v.size += 1; }, false},
    {"LastWrite", [](DiskVersion& v) { v.lastWrite += 1; }, false},
    {"ChangeTime", [](DiskVersion& v) { v.changeTime += 1; }, false},
    {"FileIndex", [](DiskVersion& v) { v.fileIndex += 1; }, false},
    {"Volume", [](DiskVersion& v) { v.volume += 1; }, false},
    // A file system without a change time or without an index: the rest decides.
    {"NoChangeTimeKept", [](DiskVersion& v) { v.changeTime = 0; }, true},
    {"NoIndexKept", [](DiskVersion& v) { v.hasIndex = false, v.fileIndex = 0, v.volume = 0; }, true},
    {"NoChangeTimeButAnotherIndex", [](DiskVersion& v) { v.changeTime = 0, v.fileIndex += 1; }, false},
    // Read again or seen later: still the same file.
    {"OtherFingerprintAndSeenAt", [](DiskVersion& v) { v.fingerprint = 1, v.seenAt += 99; }, true},
};

void PrintTo(const Change& c, std::ostream* os) { *os << c.name; }

class Identity : public ::testing::TestWithParam<Change> {};

TEST_P(Identity, TellsAnotherFileFromTheKnownOneBothWays) {
  const DiskVersion known = Known();
  DiskVersion now = known;
  GetParam().apply(now);
  EXPECT_EQ(SameTimesAndIdentity(now, known), GetParam().same);
  // The rule does not depend on which side is the older one.
  EXPECT_EQ(SameTimesAndIdentity(known, now), GetParam().same);
}

INSTANTIATE_TEST_SUITE_P(DiskVersion, Identity, ::testing::ValuesIn(kChanges),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pinslate
