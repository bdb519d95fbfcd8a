/*
 * Gives each test a folder of its own and changes the files in it the way other programs would,
 * with plain Win32 calls. The folder's constructor empties what it finds under its name and the
 * destructor removes the lot, both through one recursive helper. The file helpers report a failed
 * call as a test failure; their ASSERT macros leave only the helper, so the calling test runs on.
 * An editor's save is put together from the in-place write and the time setter.
 */
#include "disk_states.h"

#include <gtest/gtest.h>
#include <winioctl.h>

#include <algorithm>

namespace pinslate::test {

namespace {
// `folder` must end in a separator, since names are appended to it as they are. It is emptied but
// stays itself; the callers remove it. Attributes are reset first because Windows refuses to
// delete a read-only file.
void RemoveTree(const std::wstring& folder) {
  WIN32_FIND_DATAW found{};
  UniqueFind find(::FindFirstFileW((folder + L"*").c_str(), &found));
  if (!find) return;
  do {
    const std::wstring name = found.cFileName;
    if (name == L"." || name == L"..") continue;
    const std::wstring path = folder + name;
    ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      RemoveTree(path + L"\\");
      ::RemoveDirectoryW(path.c_str());
    } else {
      ::DeleteFileW(path.c_str());
    }
  } while (::FindNextFileW(find.get(), &found));
}
}  // namespace

ScratchFolder::ScratchFolder() {
  // Process id and counter keep folders apart, between test processes as well as within one. Ids
  // come round again, so a folder left by a dead process may be there: it is emptied, and
  // ERROR_ALREADY_EXISTS is accepted.
  static unsigned count = 0;
  wchar_t temp[MAX_PATH];
  ::GetTempPathW(MAX_PATH, temp);
  path_ = std::wstring(temp) + L"pinslate-store-" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
          std::to_wstring(++count) + L"\\";
  RemoveTree(path_);
  EXPECT_TRUE(::CreateDirectoryW(path_.c_str(), nullptr) || ::GetLastError() == ERROR_ALREADY_EXISTS);
}

ScratchFolder::~ScratchFolder() {
  RemoveTree(path_);
  ::RemoveDirectoryW(path_.c_str());
}

std::vector<std::wstring> ScratchFolder::Names() const {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW found{};
  UniqueFind find(::FindFirstFileW((path_ + L"*").c_str(), &found));
  if (!find) return names;
  do {
    const std::wstring name = found.cFileName;
    if (name != L"." && name != L"..") names.push_back(name);
  } while (::FindNextFileW(find.get(), &found));
  std::sort(names.begin(), names.end());
  return names;
}

void WriteInPlace(const std::wstring& path, const std::string& bytes) {
  UniqueFile f(::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, 0, nullptr));
  ASSERT_TRUE(f) << ::GetLastError();
  DWORD written = 0;
  // Empty bytes skip the write; `written` stays 0 and still matches the size.
  ASSERT_TRUE(bytes.empty() || ::WriteFile(f.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
  ASSERT_EQ(written, bytes.size());
}

std::optional<std::string> ReadAll(const std::wstring& path) {
  UniqueFile f(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                             nullptr, OPEN_EXISTING, 0, nullptr));
  if (!f) return std::nullopt;
  LARGE_INTEGER size{};
  // A file above 64 MiB gives nothing instead of a buffer of its size.
  if (!::GetFileSizeEx(f.get(), &size) || size.QuadPart > (64 << 20)) return std::nullopt;
  std::string bytes(static_cast<size_t>(size.QuadPart), '\0');
  DWORD got = 0;
  if (!bytes.empty() && !::ReadFile(f.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr))
    return std::nullopt;
  bytes.resize(got);
  return bytes;
}

std::uint64_t LastWriteOf(const std::wstring& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  EXPECT_TRUE(::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data));
  return (static_cast<std::uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime;
}

void SetLastWrite(const std::wstring& path, std::uint64_t ticks) {
  UniqueFile f(::CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                             OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(f) << ::GetLastError();
  FILETIME ft{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
  ASSERT_TRUE(::SetFileTime(f.get(), nullptr, nullptr, &ft)) << ::GetLastError();
}

void RenameOver(const std::wstring& path, const std::string& bytes, std::uint64_t ticks) {
  const std::wstring fresh = path + L".editor-save";
  WriteInPlace(fresh, bytes);
  // The time is set before the rename, so `path` does not show the new bytes under another time.
  SetLastWrite(fresh, ticks);
  ASSERT_TRUE(::MoveFileExW(fresh.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING)) << ::GetLastError();
}

void MakeHuge(const std::wstring& path, std::uint64_t size) {
  UniqueFile f(::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
  ASSERT_TRUE(f) << ::GetLastError();
  DWORD returned = 0;
  // Where the file system has no sparse files, the size alone still costs no write here.
  ::DeviceIoControl(f.get(), FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &returned, nullptr);
  LARGE_INTEGER end{};
  // Moving the pointer and ending the file there sets the size without writing data.
  end.QuadPart = static_cast<LONGLONG>(size);
  ASSERT_TRUE(::SetFilePointerEx(f.get(), end, nullptr, FILE_BEGIN));
  ASSERT_TRUE(::SetEndOfFile(f.get())) << ::GetLastError();
}

UniqueFile HoldOpen(const std::wstring& path) {
  UniqueFile f(::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
  EXPECT_TRUE(f) << ::GetLastError();
  return f;
}

void SetReadOnly(const std::wstring& path) {
  ASSERT_TRUE(::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY)) << ::GetLastError();
}

// Longer than the usual system timer tick of about 15.6 ms.
void LetTheClockTick() { ::Sleep(20); }

}  // namespace pinslate::test
