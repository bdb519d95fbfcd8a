// The version label's text comes from a file's own version resource.
#include <gtest/gtest.h>

#include "win/version_info.h"
#include "win/handles.h"
#include "win/system_library.h"
#include "win/text.h"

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

namespace pinslate {
namespace {

// The program's folder belongs to the user: the DLLs the program loads itself come from the
// system folder, never from beside the executable.
TEST(SystemLibrary, LoadsFromTheSystemFolder) {
  wchar_t system[MAX_PATH];
  UINT n = ::GetSystemDirectoryW(system, MAX_PATH);
  ASSERT_GT(n, 0u);
  for (const wchar_t* name : {L"version.dll", L"comctl32.dll"}) {
    HMODULE module = LoadSystemLibrary(name);
    ASSERT_NE(module, nullptr) << ToUtf8(name);
    wchar_t path[MAX_PATH];
    ::GetModuleFileNameW(module, path, MAX_PATH);
    EXPECT_EQ(::CompareStringOrdinal(path, static_cast<int>(n), system, static_cast<int>(n), TRUE), CSTR_EQUAL)
        << ToUtf8(path);
  }
}

}  // namespace
}  // namespace pinslate
