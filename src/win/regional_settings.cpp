/*
 * Keeps one process-wide set of format settings, built from the user's locale items on first use.
 * A reload runs the stored source, builds new settings from its items and assigns them over the
 * old ones, so a reference from CurrentFormatSettings sees the new values. Replacing the source
 * reloads at once.
 */
#include "win/regional_settings.h"

#include <iterator>

#include <windows.h>

#include "win/text.h"

namespace pinslate {

namespace {
// Through the wide API, so that a picture or name with characters outside the ANSI code page
// comes through whole; the formatter works on UTF-8.
bool ReadItem(LCTYPE item, std::string& out) {
  wchar_t buf[256];
  int n = ::GetLocaleInfoW(LOCALE_USER_DEFAULT, item, buf, static_cast<int>(std::size(buf)));
  if (n <= 0) return false;
  // The count includes the terminating null, which must not become part of the text.
  out = ToUtf8(std::wstring_view(buf, static_cast<size_t>(n - 1)));
  return true;
}

bool ReadNumber(LCTYPE item, int& out) {
  std::string text;
  return ReadItem(item, text) && ParseLocaleNumber(text, out);
}

template <size_t N>
void ReadNames(LCTYPE first, std::array<std::string, N>& names) {
  // Relies on the locale constants for month and day names being consecutive. An item that cannot
  // be read leaves its name empty.
  for (size_t i = 0; i < N; ++i) ReadItem(first + static_cast<LCTYPE>(i), names[i]);
}

struct Settings {
  std::function<LocaleItems()> source = ReadUserLocaleItems;
  FormatSettings current = BuildFormatSettings(ReadUserLocaleItems());
};

// Built at the first call, so no locale is read during static initialisation on its account.
Settings& State() {
  static Settings s;
  return s;
}
}  // namespace

LocaleItems ReadUserLocaleItems() {
  LocaleItems it;
  it.hasDateSeparator = ReadItem(LOCALE_SDATE, it.dateSeparator);
  it.hasShortDate = ReadItem(LOCALE_SSHORTDATE, it.shortDate);
  it.hasTimeSeparator = ReadItem(LOCALE_STIME, it.timeSeparator);
  it.hasAm = ReadItem(LOCALE_S1159, it.am);
  it.hasPm = ReadItem(LOCALE_S2359, it.pm);
  it.hasLeadingZero = ReadNumber(LOCALE_ITLZERO, it.leadingZero);
  it.hasClock = ReadNumber(LOCALE_ITIME, it.clock);
  it.hasMarkPosition = ReadNumber(LOCALE_ITIMEMARKPOSN, it.markPosition);
  ReadNames(LOCALE_SABBREVMONTHNAME1, it.shortMonthNames);
  ReadNames(LOCALE_SMONTHNAME1, it.longMonthNames);
  // The locale counts days from Monday; ours from Sunday.
  std::array<std::string, 7> shortDays, longDays;
  ReadNames(LOCALE_SABBREVDAYNAME1, shortDays);
  ReadNames(LOCALE_SDAYNAME1, longDays);
  for (size_t i = 0; i < 7; ++i) {
    // Monday, i = 0, goes to slot 1, and Sunday, i = 6, goes to (6 + 1) % 7 = 0.
    it.shortDayNames[(i + 1) % 7] = shortDays[i];
    it.longDayNames[(i + 1) % 7] = longDays[i];
  }
  return it;
}

const FormatSettings& CurrentFormatSettings() { return State().current; }

void ReloadFormatSettings() { State().current = BuildFormatSettings(State().source()); }

void SetLocaleSource(std::function<LocaleItems()> source) {
  State().source = std::move(source);
  ReloadFormatSettings();
}

Moment Now() {
  SYSTEMTIME st;
  ::GetLocalTime(&st);
  // wDayOfWeek counts from Sunday as 0, the same order as the day-name arrays filled above.
  return Moment{st.wYear, st.wMonth, st.wDay, st.wDayOfWeek, st.wHour, st.wMinute, st.wSecond, st.wMilliseconds};
}

}  // namespace pinslate
