/*
 * Formats a moment by a date picture, in the words and separators of a locale. BuildFormatSettings
 * first turns the locale's items into complete settings, with a fallback for each missing one.
 * FormatDateTime then has a Formatter split the picture into tokens and append the text of each to
 * one output string. The field 'c' calls the formatter again for the date and time pictures of the
 * settings. StampText and BackupSuffix are fixed pictures on top of that.
 */
#include "core/date_format.h"

#include <cctype>
#include <vector>

#include "core/note_encoding.h"

namespace pinslate {

namespace {

// UTF-8 bytes. A hex escape takes in every hex digit after it, so \xA4 ends here only because 'r'
// is not one.
const std::array<std::string, 12> kShortMonths = {"Jan", "Feb", "M\xC3\xA4r", "Apr", "Mai", "Jun",
                                                  "Jul", "Aug", "Sep",        "Okt", "Nov", "Dez"};
const std::array<std::string, 12> kLongMonths = {"Januar", "Februar", "M\xC3\xA4rz", "April",   "Mai",      "Juni",
                                                 "Juli",   "August",  "September",   "Oktober", "November", "Dezember"};
// Sunday comes first because dayOfWeek, with 0 for Sunday, is used as the index unchanged.
const std::array<std::string, 7> kShortDays = {"So", "Mo", "Di", "Mi", "Do", "Fr", "Sa"};
const std::array<std::string, 7> kLongDays = {"Sonntag",    "Montag",  "Dienstag", "Mittwoch",
                                              "Donnerstag", "Freitag", "Samstag"};

// 'c' expands the short date and long time pictures; a 'c' inside those expands to nothing.
constexpr int kMaxDepth = 1;

// Designator prints the locale's mark, PictureDesignator the one spelled out in the picture.
enum class Kind { Literal, Field, DateSeparator, TimeSeparator, Designator, PictureDesignator };

struct Token {
  Kind kind = Kind::Literal;
  char letter = 0;        // lower-case field letter
  std::size_t count = 0;  // run length of the field
  std::string text;       // literal text, or "am/pm" / "a/p" as written in the picture
};

char Lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

// Only the text is lowered, so `word` must be given in lower case. `at` must not lie past the end,
// or the subtraction wraps round.
bool StartsWithNoCase(std::string_view text, std::size_t at, std::string_view word) {
  if (text.size() - at < word.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    if (Lower(text[at + i]) != word[i]) return false;
  }
  return true;
}

bool IsFieldLetter(char lower) {
  return lower == 'd' || lower == 'm' || lower == 'y' || lower == 'h' || lower == 'n' || lower == 's' || lower == 'c';
}

// Quoted text runs to the matching quote, or to the end when there is none.
std::size_t ReadQuoted(std::string_view picture, std::size_t at, std::vector<Token>& tokens) {
  const std::size_t close = picture.find(picture[at], at + 1);
  const std::size_t end = close == std::string_view::npos ? picture.size() : close;
  // The quotes themselves are dropped: 'T'hh gives the literal T and goes on at index 3. A quote
  // of the other sort inside is plain text.
  tokens.push_back({Kind::Literal, 0, 0, std::string(picture.substr(at + 1, end - at - 1))});
  return close == std::string_view::npos ? end : end + 1;
}

// Reads one token and returns the position after it, which is at least at + 1; Tokenise relies on
// that to end. The designators are tried before the field letters, since the m in "am/pm" would
// otherwise be read as a month or minute.
std::size_t ReadOne(std::string_view picture, std::size_t at, std::vector<Token>& tokens) {
  const char c = picture[at];
  if (c == '"' || c == '\'') return ReadQuoted(picture, at, tokens);
  if (StartsWithNoCase(picture, at, "am/pm")) {
    tokens.push_back({Kind::PictureDesignator, 0, 0, std::string(picture.substr(at, 5))});
    return at + 5;
  }
  if (StartsWithNoCase(picture, at, "a/p")) {
    tokens.push_back({Kind::PictureDesignator, 0, 0, std::string(picture.substr(at, 3))});
    return at + 3;
  }
  if (StartsWithNoCase(picture, at, "ampm")) {
    tokens.push_back({Kind::Designator, 0, 0, {}});
    return at + 4;
  }
  const char lower = Lower(c);
  if (IsFieldLetter(lower)) {
    // A run counts letters of either case, so "Mm" is one field of length 2.
    std::size_t end = at + 1;
    while (end < picture.size() && Lower(picture[end]) == lower) ++end;
    tokens.push_back({Kind::Field, lower, end - at, {}});
    return end;
  }
  if (c == '/')
    tokens.push_back({Kind::DateSeparator, 0, 0, {}});
  else if (c == ':')
    tokens.push_back({Kind::TimeSeparator, 0, 0, {}});
  else
    tokens.push_back({Kind::Literal, 0, 0, std::string(1, c)});
  return at + 1;
}

std::vector<Token> Tokenise(std::string_view picture) {
  std::vector<Token> tokens;
  std::size_t at = 0;
  while (at < picture.size()) at = ReadOne(picture, at, tokens);
  return tokens;
}

// Looked up for the whole picture beforehand, because the mark mostly follows the hour it affects,
// as in "h:mm AMPM".
bool HasDesignator(const std::vector<Token>& tokens) {
  for (const Token& t : tokens) {
    if (t.kind == Kind::Designator || t.kind == Kind::PictureDesignator) return true;
  }
  return false;
}

// Pads but never cuts: 5 with two digits gives "05", 123 stays "123".
std::string Number(int value, std::size_t digits) {
  std::string text = std::to_string(value);
  if (text.size() < digits) text.insert(0, digits - text.size(), '0');
  return text;
}

// A month outside 1 to 12 gives an empty name; it is static so that the returned reference stays
// valid.
const std::string& Pick(const std::array<std::string, 12>& names, int month) {
  static const std::string none;
  return month >= 1 && month <= 12 ? names[static_cast<std::size_t>(month - 1)] : none;
}

const std::string& Pick(const std::array<std::string, 7>& names, int day) {
  static const std::string none;
  return day >= 0 && day <= 6 ? names[static_cast<std::size_t>(day)] : none;
}

// Keeps references only, so the moment and the settings must outlive it.
class Formatter {
 public:
  Formatter(const Moment& moment, const FormatSettings& settings) : m_(moment), s_(settings) {}

  void Format(std::string_view picture, int depth) {
    const std::vector<Token> tokens = Tokenise(picture);
    const bool twelveHour = HasDesignator(tokens);
    bool afterHour = false;  // the nearest field before is an hour field
    for (const Token& t : tokens) {
      Append(t, twelveHour, afterHour, depth);
      // Literals and separators leave the flag alone, so in "hh:mm" the mm still follows the hour
      // and means minutes. In "hh:mm mm" the second mm is the month, as a minute field came
      // between.
      if (t.kind == Kind::Field || t.kind == Kind::Designator || t.kind == Kind::PictureDesignator) {
        afterHour = t.kind == Kind::Field && t.letter == 'h';
      }
    }
  }

  std::string Result() && { return std::move(out_); }

 private:
  void Append(const Token& t, bool twelveHour, bool afterHour, int depth) {
    switch (t.kind) {
      case Kind::Literal:
        out_ += t.text;
        break;
      case Kind::DateSeparator:
        out_ += s_.dateSeparator;
        break;
      case Kind::TimeSeparator:
        out_ += s_.timeSeparator;
        break;
      case Kind::Designator:
        out_ += m_.hour < 12 ? s_.timeAmString : s_.timePmString;
        break;
      case Kind::PictureDesignator:
        AppendPictureDesignator(t.text);
        break;
      case Kind::Field:
        AppendField(t, twelveHour, afterHour, depth);
        break;
    }
  }

  // "am/pm" and "a/p" print their own morning or afternoon half as written.
  void AppendPictureDesignator(const std::string& text) {
    // The token's text is "am/pm" or "a/p", so there is a slash to find. Hour 12 counts as
    // afternoon, hour 0 as morning.
    const std::size_t slash = text.find('/');
    out_ += m_.hour < 12 ? text.substr(0, slash) : text.substr(slash + 1);
  }

  void AppendField(const Token& t, bool twelveHour, bool afterHour, int depth) {
    const std::size_t pad = t.count >= 2 ? 2 : 1;
    switch (t.letter) {
      case 'd':
        AppendDay(t.count);
        break;
      case 'm':
        // Three or more letters are a month name even straight after an hour.
        if (t.count <= 2 && afterHour)
          out_ += Number(m_.minute, pad);
        else
          AppendMonth(t.count);
        break;
      case 'y':
        // 2005 gives "05" for y or yy and "2005" for three letters or more.
        out_ += t.count <= 2 ? Number(m_.year % 100, 2) : Number(m_.year, 4);
        break;
      case 'h':
        out_ += Number(twelveHour ? TwelveHour() : m_.hour, pad);
        break;
      case 'n':
        out_ += Number(m_.minute, pad);
        break;
      case 's':
        out_ += Number(m_.second, pad);
        break;
      case 'c':
        AppendDateTime(depth);
        break;
      default:
        break;
    }
  }

  void AppendDay(std::size_t count) {
    if (count <= 2)
      out_ += Number(m_.day, count);
    else
      out_ += Pick(count == 3 ? s_.shortDayNames : s_.longDayNames, m_.dayOfWeek);
  }

  void AppendMonth(std::size_t count) {
    if (count <= 2)
      out_ += Number(m_.month, count);
    else
      out_ += Pick(count == 3 ? s_.shortMonthNames : s_.longMonthNames, m_.month);
  }

  // 0 and 12 both give 12, and 13 gives 1.
  int TwelveHour() const {
    const int h = m_.hour % 12;
    return h == 0 ? 12 : h;
  }

  void AppendDateTime(int depth) {
    // Without this stop, a short date picture that itself holds a 'c' would recurse without end.
    if (depth >= kMaxDepth) return;
    Format(s_.shortDatePicture, depth + 1);
    // Milliseconds do not count: 00:00:00.250 is midnight.
    if (m_.hour == 0 && m_.minute == 0 && m_.second == 0) return;
    out_ += ' ';
    Format(s_.longTimePicture, depth + 1);
  }

  const Moment& m_;
  const FormatSettings& s_;
  std::string out_;
};

// Takes the locale's separator only if Utf8Length gives 1 for it; an empty or longer one yields to
// the fallback.
std::string SingleCharacter(bool available, const std::string& text, const char* fallback) {
  return available && Utf8Length(text) == 1 ? text : fallback;
}

// Filled name by name, so a locale that lacks a single name keeps its others.
template <std::size_t N>
std::array<std::string, N> NamesOr(const std::array<std::string, N>& given,
                                   const std::array<std::string, N>& defaults) {
  std::array<std::string, N> names;
  for (std::size_t i = 0; i < N; ++i) names[i] = given[i].empty() ? defaults[i] : given[i];
  return names;
}

// With no items at all this gives "h:mm:ss AMPM". The mm means minutes only because it follows the
// hour, so the mark must not come between them.
std::string LongTimePicture(const LocaleItems& items) {
  const bool twelveHour = !items.hasClock || items.clock == 0;
  const bool markBefore = items.hasMarkPosition && items.markPosition != 0;
  const bool leadingZero = items.hasLeadingZero && items.leadingZero != 0;
  std::string picture;
  if (twelveHour && markBefore) picture += "AMPM ";
  picture += leadingZero ? "hh" : "h";
  picture += ":mm:ss";
  if (twelveHour && !markBefore) picture += " AMPM";
  return picture;
}

}  // namespace

bool ParseLocaleNumber(std::string_view text, int& out) {
  constexpr int kLargest = 1000000;
  if (text.empty()) return false;
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    // Once the value has reached kLargest, a further digit sets it to kLargest instead of
    // multiplying. It so stays below 10,000,000 and cannot overflow, however long the text. On
    // failure `out` is left as it was.
    value = value < kLargest ? value * 10 + (c - '0') : kLargest;
  }
  out = value;
  return true;
}

FormatSettings DefaultFormatSettings() { return BuildFormatSettings(LocaleItems{}); }

FormatSettings BuildFormatSettings(const LocaleItems& items) {
  FormatSettings s;
  s.dateSeparator = SingleCharacter(items.hasDateSeparator, items.dateSeparator, "/");
  s.timeSeparator = SingleCharacter(items.hasTimeSeparator, items.timeSeparator, ":");
  s.shortDatePicture = items.hasShortDate ? items.shortDate : "m/d/yy";
  s.longTimePicture = LongTimePicture(items);
  // Here the flag alone decides: an empty mark that the locale does give is kept, unlike an empty
  // name.
  s.timeAmString = items.hasAm ? items.am : "am";
  s.timePmString = items.hasPm ? items.pm : "pm";
  s.shortMonthNames = NamesOr(items.shortMonthNames, kShortMonths);
  s.longMonthNames = NamesOr(items.longMonthNames, kLongMonths);
  s.shortDayNames = NamesOr(items.shortDayNames, kShortDays);
  s.longDayNames = NamesOr(items.longDayNames, kLongDays);
  return s;
}

std::string FormatDateTime(std::string_view picture, const Moment& moment, const FormatSettings& settings) {
  Formatter formatter(moment, settings);
  formatter.Format(picture, 0);
  return std::move(formatter).Result();
}

// With the fallback settings, 5 March 2026 at 14:07:09 gives "[3/5/26 2:07:09 pm]", and at
// midnight just "[3/5/26]".
std::string StampText(const Moment& moment, const FormatSettings& settings) {
  return "[" + FormatDateTime("C", moment, settings) + "]";
}

// The / and : print the locale's separators, which a file name may be unable to hold; FileNameSafe
// turns "-2026/03/05-14:07:09" into "-2026.03.05-14.07.09". The picture has no designator, so the
// hour runs from 00 to 23.
std::string BackupSuffix(const Moment& moment, const FormatSettings& settings) {
  return FormatDateTime("-yyyy/mm/dd-hh:nn:ss", moment, settings);
}

}  // namespace pinslate
