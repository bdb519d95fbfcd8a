#pragma once
// A cheap fingerprint of a file's bytes: enough to tell whether another program changed the
// note file, not a defence against anyone crafting a collision.
#include <cstdint>
#include <string_view>

namespace pinslate {

std::uint64_t Fingerprint(std::string_view bytes);

}  // namespace pinslate
