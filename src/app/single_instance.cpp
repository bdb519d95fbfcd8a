#include "app/single_instance.h"
#include "win/contract.h"

#include <cstdint>
#include <cwchar>

namespace pinslate {

std::wstring InstanceName(const std::wstring& notePath) {
  // Object names cannot hold backslashes and are case-sensitive, paths are neither.
  std::wstring upper = notePath;
  ::CharUpperBuffW(upper.data(), static_cast<DWORD>(upper.size()));
  std::uint64_t hash = 14695981039346656037ull;
  for (wchar_t c : upper) {
    hash ^= static_cast<std::uint16_t>(c);
    hash *= 1099511628211ull;
  }
  wchar_t digits[17];
  std::swprintf(digits, 17, L"%016llx", static_cast<unsigned long long>(hash));
  return contract::kInstancePrefix + std::wstring(digits);
}

namespace {
constexpr DWORD kWaitForWindowMs = 10000;
constexpr DWORD kPollMs = 50;
}  // namespace

bool SingleInstance::Claim(const std::wstring& notePath) {
  name_ = InstanceName(notePath);
  mutex_.reset(::CreateMutexW(nullptr, FALSE, (name_ + contract::kInstanceNoteSuffix).c_str()));
  return !(mutex_ && ::GetLastError() == ERROR_ALREADY_EXISTS);
}

void SingleInstance::Publish(HWND window) {
  mapping_.reset(::CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(std::uint32_t),
                                      (name_ + contract::kInstanceWindowSuffix).c_str()));
  if (!mapping_) return;
  if (void* view = ::MapViewOfFile(mapping_.get(), FILE_MAP_WRITE, 0, 0, sizeof(std::uint32_t))) {
    *static_cast<volatile std::uint32_t*>(view) = static_cast<std::uint32_t>(reinterpret_cast<UINT_PTR>(window));
    ::UnmapViewOfFile(view);
  }
}

void SingleInstance::BringUpRunning(const std::wstring& notePath, UINT message) {
  std::wstring name = InstanceName(notePath) + contract::kInstanceWindowSuffix;
  for (DWORD waited = 0; waited < kWaitForWindowMs; waited += kPollMs) {
    UniqueKernelHandle mapping(::OpenFileMappingW(FILE_MAP_READ, FALSE, name.c_str()));
    HWND window = nullptr;
    if (mapping) {
      if (void* view = ::MapViewOfFile(mapping.get(), FILE_MAP_READ, 0, 0, sizeof(std::uint32_t))) {
        window = reinterpret_cast<HWND>(static_cast<UINT_PTR>(*static_cast<volatile std::uint32_t*>(view)));
        ::UnmapViewOfFile(view);
      }
    }
    if (window && ::IsWindow(window)) {
      // The running instance may take the foreground when it shows its window.
      DWORD pid = 0;
      ::GetWindowThreadProcessId(window, &pid);
      ::AllowSetForegroundWindow(pid);
      ::PostMessageW(window, message, 0, 0);
      return;
    }
    ::Sleep(kPollMs);
  }
}

}  // namespace pinslate
