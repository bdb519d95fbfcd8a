/*
 * Holds the date formatter and the settings behind it to exact texts. Small builders turn locale
 * items into settings, and one large table sends each row through the stamp, the backup suffix or
 * a free picture and compares the result. The tests after it look at the settings alone: the
 * defaults, which locale items are accepted, how number texts are read, and how the clock items
 * shape the time picture. Rows share nothing but constants, so they can be added or moved freely.
 */
#include "core/date_format.h"

#include <gtest/gtest.h>

namespace pinslate {
namespace {

// Marks just these five items as available. Designators, mark position and names are left out, so
// settings built from this show the defaults there, such as the German month names. A clock of 1
// means 24 hours and 0 means twelve; a non-zero leadingZero pads the hour.
LocaleItems Items(std::string shortDate, std::string dateSep, std::string timeSep, int leadingZero, int clock) {
  LocaleItems items;
  items.hasShortDate = true;
  items.shortDate = std::move(shortDate);
  items.hasDateSeparator = true;
  items.dateSeparator = std::move(dateSep);
  items.hasTimeSeparator = true;
  items.timeSeparator = std::move(timeSep);
  items.hasLeadingZero = true;
  items.leadingZero = leadingZero;
  items.hasClock = true;
  items.clock = clock;
  return items;
}

// The three regional settings of the worked examples.
FormatSettings German() { return BuildFormatSettings(Items("dd.MM.yyyy", ".", ":", 1, 1)); }
// The dots in this stamp have two sources: those in the date are plain characters of the picture,
// those in the time come from the time separator. In the suffix the date's dots come from the date
// separator instead.
FormatSettings DottedTime() { return BuildFormatSettings(Items("dd.MM.yyyy", ".", ".", 1, 1)); }
// The twelve-hour case: no leading zero, and upper-case designators that replace the default "am"
// and "pm", so 21:07:02 is written 9:07:02 PM.
FormatSettings American() {
  LocaleItems items = Items("M/d/yyyy", "/", ":", 0, 0);
  items.hasAm = items.hasPm = items.hasMarkPosition = true;
  items.am = "AM";
  items.pm = "PM";
  // Zero puts the designator after the time; a non-zero value would put it in front.
  items.markPosition = 0;
  return BuildFormatSettings(items);
}
// Changes its own copy of finished settings, so the picture is used as written here without
// passing through BuildFormatSettings.
FormatSettings WithShortDate(FormatSettings s, std::string picture) {
  s.shortDatePicture = std::move(picture);
  return s;
}
// Separators of more than one character are not used.
FormatSettings LongSeparators() { return BuildFormatSettings(Items("dd/MM/yyyy", ". ", " h", 1, 1)); }

// 5 March 2024 was a Tuesday.
Moment At(int hour, int minute, int second, int millisecond, int year = 2024) {
  // The fields run year, month, day, weekday, then the time. The weekday stays 2 (Tuesday, with
  // Sunday as 0) for any year passed in, so a row with another year should not print a day name.
  return Moment{year, 3, 5, 2, hour, minute, second, millisecond};
}
// The values make mix-ups visible: hour 21 differs from its twelve-hour form 9, minute 7 differs
// from month 3, and the one-digit fields show whether padding happens.
const Moment kEvening = At(21, 7, 2, 480);
// Not quite midnight: the 250 milliseconds show that a stamp leaves out the time when hour, minute
// and second are all zero.
const Moment kMidnight = At(0, 0, 0, 250);

// Chooses the function a row goes through. Stamp and Suffix take their layout from the settings
// and ignore the row's picture.
enum class Text { Stamp, Suffix, Picture };

// Settings are held by value, so a row can change one field of a builder's result without touching
// other rows.
struct FormatCase {
  const char* name;
  Text text;
  FormatSettings settings;
  Moment moment;
  const char* picture;  // for Text::Picture only
  std::string expected;
};

// Picture leaves the switch and reaches the call at the end, so each path returns a text.
std::string Make(const FormatCase& c) {
  switch (c.text) {
    case Text::Stamp:
      return StampText(c.moment, c.settings);
    case Text::Suffix:
      return BackupSuffix(c.moment, c.settings);
    case Text::Picture:
      break;
  }
  return FormatDateTime(c.picture, c.moment, c.settings);
}

TEST(FormatDateTime, Table) {
  // A stamp is the short date, a space and the long time in brackets; at midnight the space goes
  // too. In the last row "d c" gives "5 " because the inner c yields nothing, and the stamp's own
  // space makes the second blank. Some literals are split after a hex escape because the escape
  // would otherwise swallow a following hex digit: in "\x88" "d" the d would become part of the
  // number.
  const FormatCase cases[] = {
      // Worked examples.
      {"german stamp", Text::Stamp, German(), kEvening, "", "[05.03.2024 21:07:02]"},
      {"german stamp at midnight", Text::Stamp, German(), kMidnight, "", "[05.03.2024]"},
      {"german suffix", Text::Suffix, German(), kEvening, "", "-2024.03.05-21:07:02"},
      {"american stamp", Text::Stamp, American(), kEvening, "", "[3/5/2024 9:07:02 PM]"},
      {"american stamp at midnight", Text::Stamp, American(), kMidnight, "", "[3/5/2024]"},
      {"american suffix", Text::Suffix, American(), kEvening, "", "-2024/03/05-21:07:02"},
      {"dotted time stamp", Text::Stamp, DottedTime(), kEvening, "", "[05.03.2024 21.07.02]"},
      {"dotted time stamp at midnight", Text::Stamp, DottedTime(), kMidnight, "", "[05.03.2024]"},
      {"dotted time suffix", Text::Suffix, DottedTime(), kEvening, "", "-2024.03.05-21.07.02"},
      {"12-hour half past midnight", Text::Stamp, American(), At(0, 30, 0, 0), "", "[3/5/2024 12:30:00 AM]"},
      {"12-hour noon", Text::Stamp, American(), At(12, 0, 0, 0), "", "[3/5/2024 12:00:00 PM]"},
      {"suffix stays 24-hour after midnight", Text::Suffix, American(), At(0, 30, 0, 0), "", "-2024/03/05-00:30:00"},
      {"suffix stays 24-hour at noon", Text::Suffix, American(), At(12, 0, 0, 0), "", "-2024/03/05-12:00:00"},
      // Midnight is decided to the second; milliseconds are dropped, never rounded.
      {"midnight without milliseconds", Text::Stamp, German(), At(0, 0, 0, 0), "", "[05.03.2024]"},
      {"one second after midnight", Text::Stamp, German(), At(0, 0, 1, 0), "", "[05.03.2024 00:00:01]"},
      {".999 not rounded in stamp", Text::Stamp, German(), At(9, 7, 2, 999), "", "[05.03.2024 09:07:02]"},
      {".999 not rounded in suffix", Text::Suffix, German(), At(9, 7, 59, 999), "", "-2024.03.05-09:07:59"},
      {"23:59:59.999 stays on its day", Text::Stamp, German(), At(23, 59, 59, 999), "", "[05.03.2024 23:59:59]"},
      // Years.
      {"single y is two digits", Text::Stamp, WithShortDate(German(), "d.M.y"), kMidnight, "", "[5.3.24]"},
      {"two-digit year keeps its zero", Text::Picture, German(), At(1, 0, 0, 0, 2005), "y yy", "05 05"},
      {"yyy and longer give four digits", Text::Picture, German(), kEvening, "yyy yyyyy", "2024 2024"},
      {"four-digit year is zero padded", Text::Suffix, German(), At(21, 7, 2, 0, 987), "", "-0987.03.05-21:07:02"},
      // Separators.
      {"long date separator prints /", Text::Stamp, LongSeparators(), kEvening, "", "[05/03/2024 21:07:02]"},
      {"long separators in suffix", Text::Suffix, LongSeparators(), kEvening, "", "-2024/03/05-21:07:02"},
      {"literals in short date stay", Text::Stamp, WithShortDate(American(), "yyyy-MM-dd"), kMidnight, "",
       "[2024-03-05]"},
      {"dots written in short date stay", Text::Stamp, WithShortDate(LongSeparators(), "dd.MM.yy"), kMidnight, "",
       "[05.03.24]"},
      // Quotes and other characters.
      {"quoted letters and separators", Text::Picture, German(), kEvening, "'d/m:y' \"hh:nn\"", "d/m:y hh:nn"},
      {"quote of the other kind inside", Text::Picture, German(), kEvening, "'say \"d\"'", "say \"d\""},
      {"unterminated quote runs to the end", Text::Picture, German(), kEvening, "d 'mm yy", "5 mm yy"},
      {"other characters copied", Text::Picture, German(), kEvening, "[d] #x-q@", "[5] #x-q@"},
      {"characters outside ASCII copied", Text::Stamp,
       WithShortDate(German(),
                     "yyyy\xE5\xB9\xB4"
                     "M\xE6\x9C\x88"
                     "d\xE6\x97\xA5"),
       kEvening, "",
       "[2024\xE5\xB9\xB4"
       "3\xE6\x9C\x88"
       "5\xE6\x97\xA5 21:07:02]"},
      {"upper and lower case alike", Text::Picture, German(), kEvening, "DD.Mm.YyYy HH:NN:SS", "05.03.2024 21:07:02"},
      {"single letters do not pad", Text::Picture, German(), At(9, 7, 2, 0), "d/m h:n:s", "5.3 9:7:2"},
      // Minutes after an hour field.
      {"m right after h is minutes", Text::Picture, German(), kEvening, "hmm", "2107"},
      {"m after h across separators", Text::Picture, German(), kEvening, "h:m hh mm", "21:7 21 07"},
      {"m after h across quoted text", Text::Picture, German(), kEvening, "hh'h'mm", "21h07"},
      {"mm without hour is the month", Text::Picture, German(), kEvening, "mm", "03"},
      {"mm after another field is the month", Text::Picture, German(), kEvening, "hh:nn mm", "21:07 03"},
      {"mmm after h is still a name", Text::Picture, German(), kEvening, "h mmm", "21 M\xC3\xA4r"},
      // 12-hour rule.
      {"no designator: 24-hour", Text::Picture, American(), kEvening, "h", "21"},
      {"designator after the hour", Text::Picture, American(), kEvening, "h ampm", "9 PM"},
      {"designator before the hour", Text::Picture, American(), At(0, 30, 0, 0), "AmPm hh", "AM 12"},
      {"quoted ampm is no designator", Text::Picture, American(), kEvening, "h 'ampm'", "21 ampm"},
      {"am/pm as written", Text::Picture, American(), kEvening, "h am/pm|AM/PM", "9 pm|PM"},
      {"a/p as written", Text::Picture, American(), At(11, 0, 0, 0), "h a/p", "11 a"},
      {"default designators", Text::Picture, DefaultFormatSettings(), At(13, 0, 0, 0), "h ampm", "1 pm"},
      // Names.
      {"day and month names", Text::Picture, DefaultFormatSettings(), kEvening, "ddd dddd mmm mmmm",
       "Di Dienstag M\xC3\xA4r M\xC3\xA4rz"},
      {"longer runs give full names", Text::Picture, DefaultFormatSettings(), kEvening, "dddddd mmmmm",
       "Dienstag M\xC3\xA4rz"},
      {"sunday is day 0", Text::Picture, DefaultFormatSettings(), Moment{2024, 12, 1, 0, 0, 0, 0, 0}, "ddd mmmm",
       "So Dezember"},
      // 'c' with the default settings, and within the short date picture.
      {"c by defaults", Text::Picture, DefaultFormatSettings(), kEvening, "c", "3/5/24 9:07:02 pm"},
      {"c in short date expands no further", Text::Stamp, WithShortDate(German(), "d c"), kEvening, "",
       "[5  21:07:02]"},
  };
  // EXPECT_EQ does not stop the test, so one run reports every row that differs, each by its name.
  for (const FormatCase& c : cases) EXPECT_EQ(Make(c), c.expected) << c.name;
}

// The defaults combine month-first dates and a twelve-hour clock with German names. They are what
// remains wherever a locale item is missing, so a change here shows up in partly filled settings
// as well.
TEST(FormatSettings, Defaults) {
  const FormatSettings s = DefaultFormatSettings();
  EXPECT_EQ(s.dateSeparator, "/");
  EXPECT_EQ(s.timeSeparator, ":");
  // Here m is the month, as no hour comes before it; in the time picture below, mm follows h and
  // so gives the minute.
  EXPECT_EQ(s.shortDatePicture, "m/d/yy");
  EXPECT_EQ(s.longTimePicture, "h:mm:ss AMPM");
  EXPECT_EQ(s.timeAmString, "am");
  EXPECT_EQ(s.timePmString, "pm");
  // Names are UTF-8, with \xC3\xA4 as the two bytes of the umlaut. Index 0 is January, so month 3
  // is found at index 2.
  const std::array<std::string, 12> shortMonths = {"Jan", "Feb", "M\xC3\xA4r", "Apr", "Mai", "Jun",
                                                   "Jul", "Aug", "Sep",        "Okt", "Nov", "Dez"};
  const std::array<std::string, 12> longMonths = {"Januar",    "Februar", "M\xC3\xA4rz", "April",
                                                  "Mai",       "Juni",    "Juli",        "August",
                                                  "September", "Oktober", "November",    "Dezember"};
  // Index 0 is Sunday, matching the weekday in Moment.
  const std::array<std::string, 7> shortDays = {"So", "Mo", "Di", "Mi", "Do", "Fr", "Sa"};
  const std::array<std::string, 7> longDays = {"Sonntag",    "Montag",  "Dienstag", "Mittwoch",
                                               "Donnerstag", "Freitag", "Samstag"};
  EXPECT_EQ(s.shortMonthNames, shortMonths);
  EXPECT_EQ(s.longMonthNames, longMonths);
  EXPECT_EQ(s.shortDayNames, shortDays);
  EXPECT_EQ(s.longDayNames, longDays);
}

// Each text is given to both separators at once; their different fallbacks, "/" and ":", show
// which setting fell back. Zero characters are refused just like two.
TEST(FormatSettings, SeparatorsMustBeOneCharacter) {
  struct Case {
    bool available;
    std::string text;
    const char* expectedDate;
    const char* expectedTime;
  };
  // The count is of characters, not bytes: the three-byte character alone is accepted, and the
  // same one followed by a dot makes two and is refused. The unavailable row holds a valid dot,
  // which must still be ignored.
  const Case cases[] = {
      {true, ".", ".", "."},
      {true, "-", "-", "-"},
      {true, "", "/", ":"},
      {true, ". ", "/", ":"},
      {true, "::", "/", ":"},
      {false, ".", "/", ":"},
      // One character outside ASCII is one character, though it takes several bytes.
      {true, "\xE3\x83\xBB", "\xE3\x83\xBB", "\xE3\x83\xBB"},
      {true, "\xE3\x83\xBB.", "/", ":"},
  };
  for (const Case& c : cases) {
    LocaleItems items;
    items.hasDateSeparator = items.hasTimeSeparator = c.available;
    items.dateSeparator = items.timeSeparator = c.text;
    const FormatSettings s = BuildFormatSettings(items);
    // The quotes around the text make an empty one or a trailing space visible in the failure
    // message.
    EXPECT_EQ(s.dateSeparator, c.expectedDate) << '"' << c.text << '"';
    EXPECT_EQ(s.timeSeparator, c.expectedTime) << '"' << c.text << '"';
  }
}

// Only ASCII digits are accepted, with no sign, space or trailing letter, and leading zeros do not
// matter: "007" reads as 7.
TEST(FormatSettings, LocaleNumbers) {
  struct Case {
    const char* text;
    bool available;
    int value;
  };
  const Case cases[] = {
      {"0", true, 0},
      {"1", true, 1},
      {"007", true, 7},
      {"", false, -1},
      {"1a", false, -1},
      {"-1", false, -1},
      {" 1", false, -1},
      {"\xD9\xA1", false, -1},  // Arabic-Indic one: not an ASCII digit
      // Far beyond int: stays at a bound, still non-zero, and never overflows.
      {"99999999999999999999999999", true, 1000000},
      {"00000000000000000000000001", true, 1},
  };
  for (const Case& c : cases) {
    // Starts at -1, which no accepted row yields, so the refused rows also prove that a failed
    // read leaves the caller's value alone.
    int value = -1;
    EXPECT_EQ(ParseLocaleNumber(c.text, value), c.available) << c.text;
    EXPECT_EQ(value, c.value) << c.text;
  }
}

// The clock item decides whether there is a designator at all, the leading zero chooses between h
// and hh, and the mark position puts AMPM in front or behind. Minutes and seconds keep two digits
// throughout. For example, clock 0, zero 0 and mark 1 give "AMPM h:mm:ss".
TEST(FormatSettings, LongTimePictureFromClockItems) {
  struct Case {
    bool hasClock;
    int clock;
    bool hasZero;
    int zero;
    bool hasMark;
    int mark;
    const char* expected;
  };
  const Case cases[] = {
      {false, 0, false, 0, false, 0, "h:mm:ss AMPM"},  // all defaults: 12-hour, after
      {true, 0, true, 1, true, 0, "hh:mm:ss AMPM"},   {true, 0, true, 0, true, 1, "AMPM h:mm:ss"},
      {true, 0, true, 2, true, 2, "AMPM hh:mm:ss"},  // any non-zero counts
      {true, 1, true, 1, false, 0, "hh:mm:ss"},       {true, 1, true, 0, false, 0, "h:mm:ss"},
      {true, 1, true, 1, true, 1, "hh:mm:ss"},  // position only matters on a 12-hour clock
  };
  for (const Case& c : cases) {
    // Fresh items for each row, so that no flag carries over from the row before.
    LocaleItems items;
    items.hasClock = c.hasClock;
    items.clock = c.clock;
    items.hasLeadingZero = c.hasZero;
    items.leadingZero = c.zero;
    items.hasMarkPosition = c.hasMark;
    items.markPosition = c.mark;
    EXPECT_EQ(BuildFormatSettings(items).longTimePicture, c.expected);
  }
}

// Names have no flag of their own, so an empty name counts as missing and falls back by itself.
// Designators do have one, so an empty text with its flag set is kept.
TEST(FormatSettings, LocaleTextsAndNamesTakeOverEntryByEntry) {
  LocaleItems items;
  items.hasShortDate = items.hasAm = items.hasPm = true;
  items.shortDate = "yyyy-MM-dd";
  items.am = "";  // an empty designator is a real value, not a missing item
  items.pm = "nachm.";
  items.shortMonthNames[0] = "jan";
  // Index 6 is Saturday, whose default is "Samstag".
  items.longDayNames[6] = "Sonnabend";
  const FormatSettings s = BuildFormatSettings(items);
  EXPECT_EQ(s.shortDatePicture, "yyyy-MM-dd");
  EXPECT_EQ(s.timeAmString, "");
  EXPECT_EQ(s.timePmString, "nachm.");
  EXPECT_EQ(s.shortMonthNames[0], "jan");
  // The neighbours of the two names given above keep their defaults, which shows that one supplied
  // entry does not replace the whole array.
  EXPECT_EQ(s.shortMonthNames[1], "Feb");
  EXPECT_EQ(s.longDayNames[6], "Sonnabend");
  EXPECT_EQ(s.longDayNames[5], "Freitag");
}

}  // namespace
}  // namespace pinslate
