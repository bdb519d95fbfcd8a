/*
 * Builds the exception that carries a failure's kind, text and system code, filling the subject
 * into the text only where the pattern has a place for it.
 */
#include "win/error.h"

#include <utility>

#include "win/text.h"

namespace pinslate {

// utf8_ must be made from message_, declared before it, because the parameter has already been
// moved from.
Error::Error(ErrorKind kind, std::wstring message, DWORD code)
    : kind_(kind), message_(std::move(message)), code_(code), utf8_(ToUtf8(message_)) {}

void ThrowError(ErrorKind kind, std::string_view text, std::wstring_view subject, DWORD code) {
  const std::wstring pattern = Widen(text);
  const bool takesSubject = pattern.find(L"%s") != std::wstring::npos;
  throw Error(kind, takesSubject ? FormatMessageText(pattern, subject) : pattern, code);
}

}  // namespace pinslate
