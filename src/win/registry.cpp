/*
 * Wraps opening keys and reading and writing string values. Opened keys come back as owners that
 * close themselves, and an empty one from OpenKeyForReading can go straight into ReadStringValue,
 * which treats it as a missing value.
 */
#include "win/registry.h"

#include <cwchar>

namespace pinslate {

UniqueKey CreateKey(HKEY parent, const std::wstring& path, LSTATUS& status) {
  HKEY key = nullptr;
  status = ::RegCreateKeyExW(parent, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
  return status == ERROR_SUCCESS ? UniqueKey(key) : UniqueKey();
}

UniqueKey OpenKeyForReading(HKEY parent, const std::wstring& path) {
  HKEY key = nullptr;
  if (!parent || ::RegOpenKeyExW(parent, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return {};
  return UniqueKey(key);
}

StringValue ReadStringValue(HKEY key, const std::wstring& name) {
  StringValue value;
  DWORD type = 0, size = 0;
  // With no buffer given, this call only fetches the type and the size in bytes.
  if (!key || ::RegQueryValueExW(key, name.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return value;
  if (type != REG_SZ && type != REG_EXPAND_SZ) {
    value.kind = StringValue::Kind::WrongType;
    return value;
  }
  // Room for a terminator the stored data may lack.
  std::wstring text(size / sizeof(wchar_t) + 1, L'\0');
  DWORD got = static_cast<DWORD>(text.size() * sizeof(wchar_t));
  value.status = ::RegQueryValueExW(key, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(text.data()), &got);
  if (value.status != ERROR_SUCCESS) {
    value.kind = StringValue::Kind::Failed;
    return value;
  }
  // The length is bounded by the bytes received: "ab" stored without a terminator gives got = 4,
  // at most 2 characters; with one, got = 6, and the scan stops at the zero after 2.
  text.resize(::wcsnlen(text.c_str(), got / sizeof(wchar_t)));
  value.kind = StringValue::Kind::Text;
  value.text = std::move(text);
  return value;
}

LSTATUS WriteStringValue(HKEY key, const std::wstring& name, const std::wstring& text) {
  // The registry counts bytes and wants the terminator included: "ab" takes 6.
  const auto bytes = static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t));
  return ::RegSetValueExW(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()), bytes);
}

}  // namespace pinslate
