// The version label's text comes from a file's own version resource.
#include <gtest/gtest.h>

#include "main/version_info.h"
#include "ui/win.h"

namespace pinslate {
namespace {

std::wstring OwnPath() {
  wchar_t path[MAX_PATH];
  ::GetModuleFileNameW(nullptr, path, MAX_PATH);
  return path;
}

TEST(VersionInfo, ReadsMajorAndMinorOfTheFileVersion) {
  // This test exe carries the program's resources: file version 1.1.0.0, product version 1.0.0.0.
  EXPECT_EQ(GetVersionText(), "1.1");
  EXPECT_EQ(GetVersionTextOf(OwnPath()), "1.1");
}

TEST(VersionInfo, AFileWithoutAVersionResourceReadsUnknown) {
  wchar_t dir[MAX_PATH];
  ::GetTempPathW(MAX_PATH, dir);
  std::wstring path = std::wstring(dir) + L"pinslate-no-version.bin";
  {
    UniqueFile f(::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    ASSERT_TRUE(f);
    DWORD written = 0;
    ::WriteFile(f.get(), "MZ not really", 13, &written, nullptr);
  }
  EXPECT_EQ(GetVersionTextOf(path), "unknown");
  EXPECT_EQ(GetVersionTextOf(std::wstring(dir) + L"no-such-file.exe"), "unknown");
  ::DeleteFileW(path.c_str());
}

}  // namespace
}  // namespace pinslate
