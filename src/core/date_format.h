#pragma once
// Date-and-time picture formatting with the user's regional settings. Every text here is UTF-8,
// so a locale's pictures and names print whatever characters they hold.
#include <array>
#include <string>
#include <string_view>

namespace pinslate {

struct Moment {
  int year = 0;         // e.g. 2024
  int month = 1;        // 1..12
  int day = 1;          // 1..31
  int dayOfWeek = 0;    // 0 = Sunday .. 6 = Saturday
  int hour = 0;         // 0..23
  int minute = 0;       // 0..59
  int second = 0;       // 0..59
  int millisecond = 0;  // 0..999, never shown and never rounded into the seconds
};

struct FormatSettings {
  std::string dateSeparator = "/";  // one character
  std::string timeSeparator = ":";
  std::string shortDatePicture = "m/d/yy";
  std::string longTimePicture = "h:mm:ss AMPM";
  std::string timeAmString = "am";
  std::string timePmString = "pm";
  std::array<std::string, 12> shortMonthNames;
  std::array<std::string, 12> longMonthNames;
  std::array<std::string, 7> shortDayNames;  // index 0 = Sunday
  std::array<std::string, 7> longDayNames;
};

// Locale items as read from the system; an empty optional text means "item unavailable".
struct LocaleItems {
  bool hasDateSeparator = false;
  std::string dateSeparator;  // LOCALE_SDATE
  bool hasShortDate = false;
  std::string shortDate;  // LOCALE_SSHORTDATE
  bool hasTimeSeparator = false;
  std::string timeSeparator;  // LOCALE_STIME
  bool hasAm = false;
  std::string am;  // LOCALE_S1159
  bool hasPm = false;
  std::string pm;  // LOCALE_S2359
  bool hasLeadingZero = false;
  int leadingZero = 0;  // LOCALE_ITLZERO
  bool hasClock = false;
  int clock = 0;  // LOCALE_ITIME, 0 = 12-hour
  bool hasMarkPosition = false;
  int markPosition = 0;  // LOCALE_ITIMEMARKPOSN, non-zero = before the time
  // Names; an empty entry falls back to the German default of that entry.
  std::array<std::string, 12> shortMonthNames;
  std::array<std::string, 12> longMonthNames;
  std::array<std::string, 7> shortDayNames;
  std::array<std::string, 7> longDayNames;
};

// A number item of the locale (a flag such as LOCALE_ITIME): digits only, else unavailable. A
// long run of digits stops growing at a bound instead of overflowing; it still counts as
// non-zero.
bool ParseLocaleNumber(std::string_view text, int& out);

// The settings when no locale item is available at all.
FormatSettings DefaultFormatSettings();

// Applies the single-character rule for separators, derives the long time picture, fills defaults.
FormatSettings BuildFormatSettings(const LocaleItems& items);

// Formats `moment` by `picture`.
std::string FormatDateTime(std::string_view picture, const Moment& moment, const FormatSettings& settings);

// "[" + FormatDateTime("C") + "]".
std::string StampText(const Moment& moment, const FormatSettings& settings);

// FormatDateTime("-yyyy/mm/dd-hh:nn:ss").
std::string BackupSuffix(const Moment& moment, const FormatSettings& settings);

}  // namespace pinslate
