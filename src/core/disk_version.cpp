/*
 * Two snapshots count as different as soon as one comparable field differs.
 */
#include "core/disk_version.h"

namespace pinslate {

bool SameTimesAndIdentity(const DiskVersion& now, const DiskVersion& known) {
  if (now.size != known.size || now.lastWrite != known.lastWrite) return false;
  if (now.hasIndex && known.hasIndex && (now.fileIndex != known.fileIndex || now.volume != known.volume)) return false;
  // Zero on either side means unknown, so 0 against 500 still matches.
  if (now.changeTime && known.changeTime && now.changeTime != known.changeTime) return false;
  return true;
}

}  // namespace pinslate
