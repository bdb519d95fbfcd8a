/*
 * Splits a packed version number into text: 0x00020005 gives "2.5".
 */
#include "core/version_text.h"

namespace pinslate {

std::string VersionTextFromMS(std::uint32_t fileVersionMS) {
  return std::to_string(fileVersionMS >> 16) + "." + std::to_string(fileVersionMS & 0xFFFFu);
}

}  // namespace pinslate
