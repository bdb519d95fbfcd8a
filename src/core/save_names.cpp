/*
 * Judges file names by their spelling alone, without touching the disk. The Take helpers each
 * strip a matching front part from the view they are given and return whether it was there.
 * IsNoteFamilyName removes the extension first and then chains them from left to right, while
 * TemporaryOwner works from the end, as the owner in front may be any non-empty text.
 */
#include "core/save_names.h"

namespace pinslate {

namespace {

bool IsDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }

bool IsDigits(std::wstring_view s) {
  if (s.empty()) return false;
  for (wchar_t c : s) {
    if (!IsDigit(c)) return false;
  }
  return true;
}

// Takes exactly `n` digits from the front of `s`.
bool TakeDigits(std::wstring_view& s, size_t n) {
  if (s.size() < n) return false;
  for (size_t i = 0; i < n; ++i) {
    if (!IsDigit(s[i])) return false;
  }
  s.remove_prefix(n);
  return true;
}

// Leaves `s` as it was on a mismatch, so IsNoteFamilyName can try the unloaded form and then the
// stamp on the same view.
bool TakeText(std::wstring_view& s, std::wstring_view text) {
  if (s.substr(0, text.size()) != text) return false;
  s.remove_prefix(text.size());
  return true;
}

// A separator: the non-digits up to the next digit (maybe none).
std::wstring_view TakeSeparator(std::wstring_view& s) {
  size_t n = 0;
  while (n < s.size() && !IsDigit(s[n])) ++n;
  std::wstring_view sep = s.substr(0, n);
  s.remove_prefix(n);
  return sep;
}

// Two-digit fields joined by one separator used twice: "<2><sep><2><sep><2>".
bool TakeTriple(std::wstring_view& s) {
  if (!TakeDigits(s, 2)) return false;
  const std::wstring_view sep = TakeSeparator(s);
  return TakeDigits(s, 2) && TakeText(s, sep) && TakeDigits(s, 2);
}

// On failure `s` may be partly consumed, so the caller has to give up on the name.
bool TakeStamp(std::wstring_view& s) {
  if (!TakeText(s, L"-") || !TakeDigits(s, 4)) return false;
  const std::wstring_view dateSep = TakeSeparator(s);
  if (!TakeDigits(s, 2) || !TakeText(s, dateSep) || !TakeDigits(s, 2)) return false;
  return TakeText(s, L"-") && TakeTriple(s);
}

// What may follow a name's stem: nothing, or "-<n>" with n from 2 on (NumberedStem's form).
bool IsNumberOrNothing(std::wstring_view s) {
  if (s.empty()) return true;
  // "-2" and "-10" pass; "-", "-1" and "-02" do not.
  return s.size() >= 2 && s[0] == L'-' && IsDigits(s.substr(1)) && s[1] != L'0' && s != L"-1";
}

}  // namespace

bool IsNoteFamilyName(std::wstring_view name, const NoteNames& names) {
  std::wstring_view s = name;
  if (!TakeText(s, names.base)) return false;
  if (s.size() < names.ext.size() || s.substr(s.size() - names.ext.size()) != names.ext) return false;
  s.remove_suffix(names.ext.size());
  if (s.empty()) return true;
  if (TakeText(s, names.unloaded)) return IsNumberOrNothing(s);
  if (!TakeStamp(s)) return false;
  // The result is ignored because this part is optional.
  TakeText(s, names.external);
  return IsNumberOrNothing(s);
}

std::wstring_view TemporaryOwner(std::wstring_view name, std::wstring_view marker, std::wstring_view tmpExt) {
  if (name.size() <= tmpExt.size() || name.substr(name.size() - tmpExt.size()) != tmpExt) return {};
  // The last marker counts, so an owner that itself contains the marker stays whole.
  const size_t at = name.rfind(marker);
  if (at == std::wstring_view::npos || at == 0) return {};
  const size_t numberAt = at + marker.size();
  // A marker reaching into the extension would make the length below wrap around.
  if (numberAt > name.size() - tmpExt.size()) return {};
  const std::wstring_view number = name.substr(numberAt, name.size() - tmpExt.size() - numberAt);
  const size_t dash = number.find(L'-');
  // "12-3" passes; "12-", "-3" and "1-2-3" fail, since the second part must be digits to its end.
  if (dash == std::wstring_view::npos || !IsDigits(number.substr(0, dash)) || !IsDigits(number.substr(dash + 1)))
    return {};
  return name.substr(0, at);
}

}  // namespace pinslate
