// Paths split into folder and name, and what the system says about the file behind one.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "disk_states.h"
#include "win/file_path.h"
#include "win/text.h"

namespace pinslate {
namespace {

struct Split {
  const wchar_t* path;
  const wchar_t* folder;
  const wchar_t* name;
};

TEST(FilePath, FolderAndNameTogetherAreThePath) {
  const Split cases[] = {
      {L"C:\\notes\\Pinslate.txt", L"C:\\notes\\", L"Pinslate.txt"},
      {L"C:\\Pinslate.txt", L"C:\\", L"Pinslate.txt"},
      {L"C:/notes/Pinslate.txt", L"C:/notes/", L"Pinslate.txt"},
      {L"C:\\notes\\", L"C:\\notes\\", L""},
      {L"\\\\server\\share\\Pinslate.txt", L"\\\\server\\share\\", L"Pinslate.txt"},
      {L"\\\\?\\C:\\notes\\Pinslate.txt", L"\\\\?\\C:\\notes\\", L"Pinslate.txt"},
      // A drive-relative name: the drive is its folder.
      {L"C:Pinslate.txt", L"C:", L"Pinslate.txt"},
      // A stream's colon is the name's, not a drive's.
      {L"C:\\notes\\Pinslate.txt:stream", L"C:\\notes\\", L"Pinslate.txt:stream"},
      {L"notes:stream", L"", L"notes:stream"},
      {L"Pinslate.txt", L"", L"Pinslate.txt"},
      {L"", L"", L""},
  };
  for (const Split& c : cases) {
    SCOPED_TRACE(ToUtf8(c.path));
    EXPECT_EQ(FolderOf(c.path), c.folder);
    EXPECT_EQ(NameOf(c.path), c.name);
  }
}

TEST(FilePath, AttributesOpenPassesAnExclusiveHolderAndOpensFolders) {
  test::ScratchFolder folder;
  test::WriteInPlace(folder.NotePath(), "note");
  {
    // Another program holds the note and shares nothing.
    const UniqueFile held = test::HoldOpen(folder.NotePath());
    ASSERT_TRUE(held);
    const UniqueFile file = OpenForAttributes(folder.NotePath());
    ASSERT_TRUE(file) << ::GetLastError();
    BY_HANDLE_FILE_INFORMATION info{};
    ASSERT_TRUE(::GetFileInformationByHandle(file.get(), &info));
    EXPECT_EQ(info.nFileSizeLow, 4u);
    EXPECT_FALSE(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
  }
  const UniqueFile dir = OpenForAttributes(folder.Path());
  ASSERT_TRUE(dir) << ::GetLastError();
  BY_HANDLE_FILE_INFORMATION info{};
  ASSERT_TRUE(::GetFileInformationByHandle(dir.get(), &info));
  EXPECT_TRUE(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_FALSE(OpenForAttributes(folder.Path(L"missing.txt")));
  EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

// Asked by any spelling, the final path spells the file as its folder does.
TEST(FilePath, FinalPathSpellsTheFileAsItsFolderDoes) {
  test::ScratchFolder folder;
  test::WriteInPlace(folder.NotePath(), "note");
  auto finalOf = [](const std::wstring& path) -> std::optional<std::wstring> {
    const UniqueFile file = OpenForAttributes(path);
    if (!file) return std::nullopt;
    return FinalPathOf(file.get());
  };
  const std::optional<std::wstring> final = finalOf(folder.Path(L"PINSLATE.TXT"));
  ASSERT_TRUE(final) << ::GetLastError();
  EXPECT_EQ(NameOf(*final), L"Pinslate.txt") << ToUtf8(*final);
  // The folder by its own final path: a short name in the temporary folder's path is spelled out.
  const std::optional<std::wstring> dir = finalOf(folder.Path());
  ASSERT_TRUE(dir) << ::GetLastError();
  EXPECT_EQ(dir->rfind(L"\\\\?\\", 0), 0u) << ToUtf8(*dir);
  EXPECT_EQ(FolderOf(*final), *dir + L"\\") << ToUtf8(*final);
}

}  // namespace
}  // namespace pinslate
