// Backup names:
// - FileNameSafe leaves no character a Windows file name cannot hold, turns each such character
//   into '.', and keeps every other byte where it was;
// - NumberedStem gives the stem itself first, then the stem with "-n" that reads back as n;
// - the backup suffix under any regional settings becomes a safe name that differs for any two
//   moments a second apart or more.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <fuzzer/FuzzedDataProvider.h>
#include <string>

#include "core/backup_name.h"
#include "core/date_format.h"

namespace {

bool Forbidden(unsigned char c) { return c < 32 || std::strchr("\\/:*?\"<>|", c) != nullptr; }

void ExpectSafe(const std::string& in, const std::string& out) {
  if (out.size() != in.size()) std::abort();
  for (std::size_t i = 0; i < in.size(); ++i) {
    const auto c = static_cast<unsigned char>(in[i]);
    if (Forbidden(static_cast<unsigned char>(out[i]))) std::abort();
    if (Forbidden(c) ? out[i] != '.' : out[i] != in[i]) std::abort();
  }
}

pinslate::Moment MomentFrom(FuzzedDataProvider& in) {
  pinslate::Moment m;
  m.year = in.ConsumeIntegralInRange(1000, 9999);
  m.month = in.ConsumeIntegralInRange(1, 12);
  m.day = in.ConsumeIntegralInRange(1, 31);
  m.hour = in.ConsumeIntegralInRange(0, 23);
  m.minute = in.ConsumeIntegralInRange(0, 59);
  m.second = in.ConsumeIntegralInRange(0, 59);
  m.millisecond = in.ConsumeIntegralInRange(0, 999);
  return m;
}

bool SameSecond(const pinslate::Moment& a, const pinslate::Moment& b) {
  return a.year == b.year && a.month == b.month && a.day == b.day && a.hour == b.hour && a.minute == b.minute &&
         a.second == b.second;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);

  const std::string text = in.ConsumeRandomLengthString(128);
  ExpectSafe(text, pinslate::FileNameSafe(text));

  const int n = in.ConsumeIntegralInRange(1, 1 << 30);
  std::wstring stem;
  for (wchar_t c : in.ConsumeRandomLengthString(16)) stem += static_cast<wchar_t>(static_cast<unsigned char>(c));
  const std::wstring name = pinslate::NumberedStem(stem, n);
  if (n == 1) {
    if (name != stem) std::abort();
  } else {
    if (name.compare(0, stem.size(), stem) != 0 || name.size() < stem.size() + 2 || name[stem.size()] != L'-') {
      std::abort();
    }
    const std::wstring digits = name.substr(stem.size() + 1);
    wchar_t* end = nullptr;
    if (digits[0] == L'0' || std::wcstol(digits.c_str(), &end, 10) != n || *end != L'\0') std::abort();
  }

  pinslate::LocaleItems items;
  items.hasDateSeparator = true;
  items.dateSeparator = in.ConsumeRandomLengthString(2);
  items.hasTimeSeparator = true;
  items.timeSeparator = in.ConsumeRandomLengthString(2);
  const pinslate::FormatSettings settings = pinslate::BuildFormatSettings(items);
  const pinslate::Moment a = MomentFrom(in), b = MomentFrom(in);
  const std::string sa = pinslate::BackupSuffix(a, settings);
  const std::string safeA = pinslate::FileNameSafe(sa);
  ExpectSafe(sa, safeA);
  if ((safeA == pinslate::FileNameSafe(pinslate::BackupSuffix(b, settings))) != SameSecond(a, b)) std::abort();
  return 0;
}
