// What the error box says for a failure that carries no message of the program's own: never the
// runtime's text ("std::bad_alloc"), but the system's words.
#include <windows.h>

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "ui/application.h"
#include "win/error.h"
#include "win/text.h"

namespace pinslate {
namespace {

// Asks for the text with language 0, the default search order, and strips the line break that
// system messages end in.
std::wstring SystemText(DWORD code) {
  wchar_t buf[512] = L"";
  DWORD n =
      FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, buf, 512, nullptr);
  std::wstring s(buf, n);
  while (!s.empty() && (s.back() == L'\n' || s.back() == L'\r')) s.pop_back();
  return s;
}

// The handler keeps a pointer to this object, so the destructor takes it off again before the list
// goes.
struct Shown {
  std::vector<std::wstring> messages;
  Shown() {
    Application::Instance().OnShowError = [this](const std::wstring& m) { messages.push_back(m); };
  }
  ~Shown() { Application::Instance().OnShowError = nullptr; }
};

template <typename F>
std::wstring BoxTextFor(F&& fail) {
  Shown shown;
  // Guarded must catch what `fail` throws and answer false; the first message is what the box
  // would show.
  EXPECT_FALSE(Guarded(fail));
  return shown.messages.empty() ? L"<no box>" : shown.messages.front();
}

TEST(ErrorBox, RuntimeFailuresGetTheSystemsWordsNotTheRuntimesText) {
  const std::wstring memory = BoxTextFor([] { throw std::bad_alloc(); });
  EXPECT_EQ(memory.find(L"bad_alloc"), std::wstring::npos) << ToUtf8(memory);
  // rfind from position 0 is a prefix test: the system's words come first, and more text may
  // follow.
  EXPECT_EQ(memory.rfind(SystemText(ERROR_NOT_ENOUGH_MEMORY), 0), 0u) << ToUtf8(memory);

  // One more than max_size makes reserve throw std::length_error, which must get the words for
  // lack of memory.
  const std::wstring length = BoxTextFor([] { std::string().reserve(std::string().max_size() + 1); });
  EXPECT_EQ(length.rfind(SystemText(ERROR_NOT_ENOUGH_MEMORY), 0), 0u) << ToUtf8(length);

  const std::wstring other = BoxTextFor([] { throw std::runtime_error("vector::_M_range_check"); });
  EXPECT_EQ(other.find(L"_M_"), std::wstring::npos) << ToUtf8(other);
  EXPECT_FALSE(other.empty());

  EXPECT_EQ(BoxTextFor([] { throw Error(L"Stream-Write-Fehler"); }), L"Stream-Write-Fehler.");
}

}  // namespace
}  // namespace pinslate
