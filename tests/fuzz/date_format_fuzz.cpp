// Any picture with any settings at any valid moment: never crashes, and a picture with nothing
// for the formatter to interpret comes out unchanged.
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <fuzzer/FuzzedDataProvider.h>
#include <string>

#include "core/date_format.h"
#include "core/note_encoding.h"

namespace {

using pinslate::LocaleItems;
using pinslate::Moment;

constexpr std::size_t kMaxText = 64;

pinslate::Moment MomentFrom(FuzzedDataProvider& in) {
  Moment m;
  m.year = in.ConsumeIntegralInRange(1, 9999);
  m.month = in.ConsumeIntegralInRange(1, 12);
  m.day = in.ConsumeIntegralInRange(1, 31);
  m.dayOfWeek = in.ConsumeIntegralInRange(0, 6);
  m.hour = in.ConsumeIntegralInRange(0, 23);
  m.minute = in.ConsumeIntegralInRange(0, 59);
  m.second = in.ConsumeIntegralInRange(0, 59);
  m.millisecond = in.ConsumeIntegralInRange(0, 999);
  return m;
}

template <std::size_t N>
void NamesFrom(FuzzedDataProvider& in, std::array<std::string, N>& names) {
  for (auto& name : names) name = in.ConsumeRandomLengthString(8);
}

LocaleItems ItemsFrom(FuzzedDataProvider& in) {
  LocaleItems items;
  items.hasDateSeparator = in.ConsumeBool();
  items.dateSeparator = in.ConsumeRandomLengthString(3);
  items.hasTimeSeparator = in.ConsumeBool();
  items.timeSeparator = in.ConsumeRandomLengthString(3);
  items.hasShortDate = in.ConsumeBool();
  items.shortDate = in.ConsumeRandomLengthString(kMaxText);
  items.hasAm = in.ConsumeBool();
  items.am = in.ConsumeRandomLengthString(8);
  items.hasPm = in.ConsumeBool();
  items.pm = in.ConsumeRandomLengthString(8);
  items.hasLeadingZero = in.ConsumeBool();
  items.leadingZero = in.ConsumeIntegral<int>();
  items.hasClock = in.ConsumeBool();
  items.clock = in.ConsumeIntegral<int>();
  items.hasMarkPosition = in.ConsumeBool();
  items.markPosition = in.ConsumeIntegral<int>();
  if (in.ConsumeBool()) {
    NamesFrom(in, items.shortMonthNames);
    NamesFrom(in, items.longMonthNames);
    NamesFrom(in, items.shortDayNames);
    NamesFrom(in, items.longDayNames);
  }
  return items;
}

bool NothingToInterpret(const std::string& picture) {
  for (char c : picture) {
    if (std::isalpha(static_cast<unsigned char>(c)) || c == '"' || c == '\'' || c == '/' || c == ':') return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  const Moment moment = MomentFrom(in);
  const pinslate::FormatSettings settings = pinslate::BuildFormatSettings(ItemsFrom(in));
  const std::string picture = in.ConsumeRemainingBytesAsString();

  const std::string out = pinslate::FormatDateTime(picture, moment, settings);
  if (NothingToInterpret(picture) && out != picture) std::abort();

  // Twenty characters; a separator outside ASCII takes more than one byte.
  if (pinslate::Utf8Length(pinslate::BackupSuffix(moment, settings)) != 20) std::abort();
  const std::string stamp = pinslate::StampText(moment, settings);
  if (stamp.size() < 2 || stamp.front() != '[' || stamp.back() != ']') std::abort();
  return 0;
}
