#pragma once
#include <cstdint>
#include <string>

namespace pinslate {

// "major.minor" from a VS_FIXEDFILEINFO dwFileVersionMS: high and low 16 bits, decimal.
std::string VersionTextFromMS(std::uint32_t fileVersionMS);

}  // namespace pinslate
