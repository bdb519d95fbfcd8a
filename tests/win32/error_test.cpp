// Failures carry what failed, the box's text and the system's code as the failed call left it.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "core/texts.h"
#include "ui/window.h"
#include "win/error.h"
#include "win/text.h"

namespace pinslate {
namespace {

Error Thrown(ErrorKind kind, const char* text, const std::wstring& subject) {
  try {
    ThrowError(kind, text, subject);
  } catch (const Error& e) {
    return e;
  }
  ADD_FAILURE() << "nothing thrown";
  return Error(L"");
}

TEST(Failures, TakesTheCodeTheFailedCallLeftAndFillsInTheSubject) {
  const std::wstring path = L"C:\\Notizen\\B\u00FCro.txt";
  const struct {
    ErrorKind kind;
    const char* text;
    DWORD code;
    std::wstring message;
  } cases[] = {
      {ErrorKind::Open, texts::kOpenError, ERROR_SHARING_VIOLATION, FormatMessageText(Widen(texts::kOpenError), path)},
      {ErrorKind::Write, texts::kWriteError, ERROR_DISK_FULL, Widen(texts::kWriteError)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    ::SetLastError(c.code);
    const Error e = Thrown(c.kind, c.text, path);
    EXPECT_EQ(e.kind(), c.kind);
    EXPECT_EQ(e.code(), c.code);
    EXPECT_EQ(e.message(), c.message);
  }
}

// What a log or a test runner prints: the box's text, not the type's name.
TEST(Failures, WhatIsTheMessageInUtf8) {
  const Error e(ErrorKind::Capacity, Widen(texts::kCapacityError) + L" \u20AC \U0001F4DD", ERROR_SUCCESS);
  EXPECT_STREQ(e.what(),
               "Text \xC3\xBC"
               "berschreitet Memo-Kapazit\xC3\xA4t \xE2\x82\xAC \xF0\x9F\x93\x9D");
  const std::exception& base = e;
  EXPECT_STREQ(base.what(), e.what());
}

// A window of a class the system will not register (its name is one character longer than the
// 256 a class name may have): the failure says so, with the system's code, rather than leaving
// it to the window's creation to fail without saying why.
class UnregistrableWindow : public Window {
 public:
  explicit UnregistrableWindow(const std::wstring& className) {
    CreateOwnClass(className.c_str(), L"", WS_POPUP, 0, 0, 0, 10, 10, nullptr);
  }
};

TEST(Failures, AClassTheSystemRefusesIsTheRegistrationsFailure) {
  const std::wstring name(257, L'P');
  try {
    UnregistrableWindow window(name);
    ADD_FAILURE() << "a window of an unregistered class was made";
  } catch (const Error& e) {
    EXPECT_EQ(e.kind(), ErrorKind::Window);
    EXPECT_EQ(e.message(), L"RegisterClassEx failed for " + name);
    EXPECT_NE(e.code(), 0u);
  }
}

}  // namespace
}  // namespace pinslate
