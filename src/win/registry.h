#pragma once
// Registry access with the system's status codes handed back, so that each caller words its own
// failures.
#include <string>

#include "win/handles.h"

namespace pinslate {

// Opens `parent`\`path` with full access, creating it when missing. Empty when neither works;
// `status` then says why.
UniqueKey CreateKey(HKEY parent, const std::wstring& path, LSTATUS& status);
// Opens `parent`\`path` for reading; empty when it is missing or cannot be opened.
UniqueKey OpenKeyForReading(HKEY parent, const std::wstring& path);

struct StringValue {
  enum class Kind { Missing, Text, WrongType, Failed } kind = Kind::Missing;
  std::wstring text;  // for Text: up to the first terminating zero
  LSTATUS status = ERROR_SUCCESS;
};
// A REG_SZ or REG_EXPAND_SZ value (not expanded). A null key reads as Missing.
StringValue ReadStringValue(HKEY key, const std::wstring& name);
// Writes a terminated REG_SZ value.
LSTATUS WriteStringValue(HKEY key, const std::wstring& name, const std::wstring& text);

}  // namespace pinslate
