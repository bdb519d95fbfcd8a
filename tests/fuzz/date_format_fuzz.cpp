// The date formatter, two ways:
// - a picture put together from known pieces (fields, separators, designators, quoted text and
//   plain characters) must give each piece's text as computed here directly from the moment and
//   the locale items;
// - any picture at all never crashes, and one with nothing for the formatter to interpret comes
//   out unchanged.
#include <array>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fuzzer/FuzzedDataProvider.h>
#include <string>

#include "core/date_format.h"
#include "core/note_encoding.h"

namespace {

using pinslate::LocaleItems;
using pinslate::Moment;

// Bounds the short date picture alone; separators are drawn up to 3 bytes long, names and
// designators up to 8.
constexpr std::size_t kMaxText = 64;

// Month and weekday stay in the ranges that index the name arrays (month - 1 gives 0 to 11,
// weekday 0 to 6). The fields are drawn independently, so a 31 February on any weekday can come
// up; the checks below rely only on each field being printed as given.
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

// A drawn name may be empty, which is how a missing entry looks; Model::Name then expects the
// fallback.
template <std::size_t N>
void NamesFrom(FuzzedDataProvider& in, std::array<std::string, N>& names) {
  for (auto& name : names) name = in.ConsumeRandomLengthString(8);
}

// Each flag is drawn apart from its value, so a text can be present while its flag is false. Such
// a text must be ignored, and Model checks that for the separators.
LocaleItems ItemsFrom(FuzzedDataProvider& in) {
  LocaleItems items;
  items.hasDateSeparator = in.ConsumeBool();
  // Three bytes are enough for an empty text, one ASCII character, one character of several bytes,
  // or several characters, so both the accepted and the refused kinds occur.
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
  // When this is skipped, all 38 names stay empty and each has to come from the fallbacks.
  if (in.ConsumeBool()) {
    NamesFrom(in, items.shortMonthNames);
    NamesFrom(in, items.longMonthNames);
    NamesFrom(in, items.shortDayNames);
    NamesFrom(in, items.longDayNames);
  }
  return items;
}

// Errs on the side of false: a letter counts as something to interpret even if no field uses it,
// such as x. An empty picture gives true and so must come out empty.
bool NothingToInterpret(const std::string& picture) {
  for (char c : picture) {
    if (std::isalpha(static_cast<unsigned char>(c)) || c == '"' || c == '\'' || c == '/' || c == ':') return false;
  }
  return true;
}

// The width is a minimum, not a limit: Digits(7, 2) is "07" but Digits(2024, 2) is "2024", so a
// two-digit year needs % 100 first.
std::string Digits(int value, int width) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%0*d", width, value);
  return buf;
}

// The pieces a picture is made of here. Between two pieces stands a plain character that is no
// field letter, so that a field never runs into the next one.
enum Piece {
  kDay1,
  kDay2,
  kDayShort,
  kDayLong,
  kMonth1,
  kMonth2,
  kMonthShort,
  kMonthLong,
  kYear2,
  kYear4,
  kHour1,
  kHour2,
  kMinute1,
  kMinute2,
  kMinuteAfterHour,
  kSecond1,
  kSecond2,
  kDesignator,
  kAmPmWritten,
  kApWritten,
  kDateSep,
  kTimeSep,
  kQuoted,
  // The number of pieces, which bounds the draw below, so it must stay last. A new piece also
  // needs its own case in the switch, or the default there aborts.
  kPieces
};

// Works out single fields without calling the formatter. It holds references, so the moment, the
// items and the settings must outlive it.
struct Model {
  const Moment& m;
  const LocaleItems& items;
  const pinslate::FormatSettings& s;

  // A name from the locale items when given, else the settings' fallback, which may not be empty.
  std::string Name(const std::string& given, const std::string& fallback) const {
    if (fallback.empty()) std::abort();
    return given.empty() ? fallback : given;
  }
  // A separator is one character (of UTF-8), else the fallback.
  std::string Separator(bool has, const std::string& text, const char* fallback) const {
    return has && pinslate::Utf8Length(text) == 1 ? text : fallback;
  }
  // On the twelve-hour clock 0 and 12 both give 12, and 21 gives 9.
  int Hour(bool twelve) const {
    if (!twelve) return m.hour;
    return m.hour % 12 == 0 ? 12 : m.hour % 12;
  }
  bool Morning() const { return m.hour < 12; }
};

}  // namespace

// One input feeds every check in turn: the picture built from pieces, the backup suffix, the
// stamp, then a free picture. Reordering the draws changes what a saved input means.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  const Moment moment = MomentFrom(in);
  const LocaleItems items = ItemsFrom(in);
  const pinslate::FormatSettings settings = pinslate::BuildFormatSettings(items);
  const Model model{moment, items, settings};

  // Built from pieces: the expected text piece by piece.
  const int count = in.ConsumeIntegralInRange(0, 12);
  // All pieces are drawn before any text is built, because a designator anywhere turns every hour
  // to the twelve-hour clock, even one before it: at 21 o'clock "h-AMPM" gives "9-PM".
  int pieces[12];
  bool twelveHour = false;
  for (int i = 0; i < count; ++i) {
    pieces[i] = in.ConsumeIntegralInRange(0, kPieces - 1);
    twelveHour = twelveHour || pieces[i] == kDesignator || pieces[i] == kAmPmWritten || pieces[i] == kApWritten;
  }
  std::string picture, expected;
  // Holds no quote character, so either kind of quote can enclose it.
  const std::string quoted = "x" + Digits(in.ConsumeIntegralInRange(0, 99), 1);
  const auto& mo = moment;
  bool afterHour = false;  // the nearest field before is an hour: "m" and "mm" then give the minute
  for (int i = 0; i < count; ++i) {
    if (i > 0) {
      picture += '-';
      expected += '-';
    }
    switch (pieces[i]) {
      case kDay1:
        picture += "d";
        expected += Digits(mo.day, 1);
        break;
      case kDay2:
        picture += "dd";
        expected += Digits(mo.day, 2);
        break;
      case kDayShort:
        picture += "ddd";
        expected += model.Name(items.shortDayNames[mo.dayOfWeek], settings.shortDayNames[mo.dayOfWeek]);
        break;
      case kDayLong:
        picture += "dddd";
        expected += model.Name(items.longDayNames[mo.dayOfWeek], settings.longDayNames[mo.dayOfWeek]);
        break;
      case kMonth1:
        picture += "M";
        // After an hour the same letter means the minute: at 21:07 in March "h-M" gives "21-7",
        // not "21-3".
        expected += Digits(afterHour ? mo.minute : mo.month, 1);
        break;
      case kMonth2:
        picture += "mm";
        expected += Digits(afterHour ? mo.minute : mo.month, 2);
        break;
      case kMonthShort:
        picture += "mmm";
        expected += model.Name(items.shortMonthNames[mo.month - 1], settings.shortMonthNames[mo.month - 1]);
        break;
      case kMonthLong:
        picture += "MMMM";
        expected += model.Name(items.longMonthNames[mo.month - 1], settings.longMonthNames[mo.month - 1]);
        break;
      case kYear2:
        picture += "yy";
        expected += Digits(mo.year % 100, 2);
        break;
      case kYear4:
        picture += "yyyy";
        expected += Digits(mo.year, 4);
        break;
      case kHour1:
        picture += "h";
        expected += Digits(model.Hour(twelveHour), 1);
        break;
      case kHour2:
        picture += "HH";
        expected += Digits(model.Hour(twelveHour), 2);
        break;
      case kMinute1:
        picture += "n";
        expected += Digits(mo.minute, 1);
        break;
      case kMinute2:
        picture += "nn";
        expected += Digits(mo.minute, 2);
        break;
      // "m" right after an hour is the minute.
      case kMinuteAfterHour:
        // This piece brings its own hour, so its minute does not depend on afterHour. The colon
        // prints as the locale's time separator.
        picture += "hh:mm";
        expected += Digits(model.Hour(twelveHour), 2) +
                    model.Separator(items.hasTimeSeparator, items.timeSeparator, ":") + Digits(mo.minute, 2);
        break;
      case kSecond1:
        picture += "s";
        expected += Digits(mo.second, 1);
        break;
      case kSecond2:
        picture += "ss";
        expected += Digits(mo.second, 2);
        break;
      case kDesignator:
        picture += "AMPM";
        // A designator has no length rule as separators do: an empty one whose flag is set prints
        // as nothing.
        expected += model.Morning() ? (items.hasAm ? items.am : "am") : (items.hasPm ? items.pm : "pm");
        break;
      case kAmPmWritten:
        picture += "Am/pM";
        // The half that applies is copied in the case the picture has, and the locale's
        // designators play no part.
        expected += model.Morning() ? "Am" : "pM";
        break;
      case kApWritten:
        picture += "a/P";
        expected += model.Morning() ? "a" : "P";
        break;
      case kDateSep:
        picture += "/";
        expected += model.Separator(items.hasDateSeparator, items.dateSeparator, "/");
        break;
      case kTimeSep:
        picture += ":";
        expected += model.Separator(items.hasTimeSeparator, items.timeSeparator, ":");
        break;
      case kQuoted:
        // The kind of quote alternates with the position, single at even places and double at odd
        // ones, so both are tried.
        picture += (i % 2 ? "\"" : "'") + quoted + (i % 2 ? "\"" : "'");
        expected += quoted;
        break;
      default:
        std::abort();
    }
    // Separators and quoted text leave the flag as it is, so "h-:-mm" still gives the minute. Any
    // other piece sets it afresh: in "h-M-M" the second M is the month again, as is an "mm" after
    // "hh:mm".
    if (pieces[i] != kDateSep && pieces[i] != kTimeSep && pieces[i] != kQuoted) {
      afterHour = pieces[i] == kHour1 || pieces[i] == kHour2;
    }
  }
  if (pinslate::FormatDateTime(picture, moment, settings) != expected) std::abort();

  // The backup suffix: each field at its place, two digits wide, the year four.
  const std::string suffix = pinslate::BackupSuffix(moment, settings);
  const std::string ds = model.Separator(items.hasDateSeparator, items.dateSeparator, "/");
  const std::string ts = model.Separator(items.hasTimeSeparator, items.timeSeparator, ":");
  // The hour comes straight from the moment, not from Model::Hour, as the suffix keeps to 24 hours
  // even when the locale has a twelve-hour clock.
  if (suffix != "-" + Digits(mo.year, 4) + ds + Digits(mo.month, 2) + ds + Digits(mo.day, 2) + "-" +
                    Digits(mo.hour, 2) + ts + Digits(mo.minute, 2) + ts + Digits(mo.second, 2)) {
    std::abort();
  }
  const std::string stamp = pinslate::StampText(moment, settings);
  // Only the brackets are checked, since the text between them depends on the random short date
  // picture. The length test comes first because front and back need a non-empty string.
  if (stamp.size() < 2 || stamp.front() != '[' || stamp.back() != ']') std::abort();

  // Any picture.
  const std::string any = in.ConsumeRemainingBytesAsString();
  const std::string out = pinslate::FormatDateTime(any, moment, settings);
  // For other pictures the call itself is the test: it has to return, whatever the text.
  if (NothingToInterpret(any) && out != any) std::abort();
  return 0;
}
