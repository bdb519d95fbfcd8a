// The owners of what the system hands out: each gives back what it holds with the call that
// frees it, exactly once, also when put() hands it to an out-parameter again.
#include <gtest/gtest.h>
#include <windows.h>

#include <stdexcept>
#include <string>

#include "win/handles.h"

namespace pinslate {
namespace {

// A named event lives as long as a handle to it is open: whether it can still be opened by its
// name tells whether its owner closed it (handle values are reused at once).
std::wstring EventName(const wchar_t* which) {
  return L"Local\\pinslate-owners-" + std::to_wstring(::GetCurrentProcessId()) + L"-" + which;
}
bool Exists(const std::wstring& event) {
  return UniqueKernelHandle(::OpenEventW(SYNCHRONIZE, FALSE, event.c_str())) ? true : false;
}

TEST(Owners, PutFreesWhatWasHeldAndTakesWhatTheCallWrites) {
  UniqueKernelHandle source(::CreateEventW(nullptr, TRUE, FALSE, EventName(L"source").c_str()));
  UniqueKernelHandle copy(::CreateEventW(nullptr, TRUE, FALSE, EventName(L"before").c_str()));
  ASSERT_TRUE(source && copy);
  ASSERT_TRUE(::DuplicateHandle(::GetCurrentProcess(), source.get(), ::GetCurrentProcess(), copy.put(), 0, FALSE,
                                DUPLICATE_SAME_ACCESS));
  EXPECT_FALSE(Exists(EventName(L"before"))) << "the handle held before put() is still open";
  ASSERT_TRUE(copy);
  source.reset();
  EXPECT_TRUE(Exists(EventName(L"source"))) << "put() did not take the handle the call wrote";
  copy.reset();
  EXPECT_FALSE(Exists(EventName(L"source")));
}

TEST(Owners, FindHandleIsClosedByFindCloseAndAFailedSearchOwnsNothing) {
  wchar_t folder[MAX_PATH];
  ASSERT_GT(::GetTempPathW(MAX_PATH, folder), 0u);
  WIN32_FIND_DATAW found{};
  HANDLE raw = nullptr;
  {
    UniqueFind find(::FindFirstFileW((std::wstring(folder) + L"*").c_str(), &found));
    ASSERT_TRUE(find) << ::GetLastError();
    raw = find.get();
  }
  // A find handle is not a kernel handle: only FindClose ends the search.
  ::SetLastError(ERROR_SUCCESS);
  EXPECT_FALSE(::FindNextFileW(raw, &found)) << "the search goes on after its owner went";

  UniqueFind none(::FindFirstFileW((std::wstring(folder) + L"pinslate-no-such-file-*.none").c_str(), &found));
  EXPECT_EQ(none.get(), INVALID_HANDLE_VALUE);
  EXPECT_FALSE(none);
}

TEST(Owners, MappedViewIsUnmappedWithItsOwner) {
  UniqueKernelHandle mapping(::CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, nullptr));
  ASSERT_TRUE(mapping);
  void* at = nullptr;
  {
    UniqueView view(::MapViewOfFile(mapping.get(), FILE_MAP_WRITE, 0, 0, 4096));
    ASSERT_TRUE(view) << ::GetLastError();
    at = view.get();
    MEMORY_BASIC_INFORMATION info{};
    ASSERT_EQ(::VirtualQuery(at, &info, sizeof info), sizeof info);
    EXPECT_EQ(info.Type, static_cast<DWORD>(MEM_MAPPED));
  }
  MEMORY_BASIC_INFORMATION info{};
  ASSERT_EQ(::VirtualQuery(at, &info, sizeof info), sizeof info);
  EXPECT_EQ(info.State, static_cast<DWORD>(MEM_FREE)) << "the view is still mapped";
}

TEST(Owners, ScopeExitRunsOnceAtTheEndOfTheScopeAlsoThroughAnException) {
  int runs = 0;
  {
    const ScopeExit count([&] { ++runs; });
    EXPECT_EQ(runs, 0);
  }
  EXPECT_EQ(runs, 1);
  try {
    const ScopeExit count([&] { ++runs; });
    throw std::runtime_error("leaving");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(runs, 2);
}

}  // namespace
}  // namespace pinslate
