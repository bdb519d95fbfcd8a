#include "app/single_instance.h"

#include <aclapi.h>
#include <sddl.h>

#include <cstdint>
#include <cwchar>

#include "core/texts.h"
#include "store/note_file.h"
#include "win/contract.h"
#include "win/error.h"
#include "win/file_path.h"

namespace pinslate {

namespace {
// Polling every 50 ms gives at most 200 rounds; only the sleeps are counted, so slow calls can
// stretch the real wait beyond ten seconds.
constexpr DWORD kWaitForWindowMs = 10000;
constexpr DWORD kPollMs = 50;

std::wstring SidText(PSID sid) {
  UniqueLocal<wchar_t*> text;
  if (!::ConvertSidToStringSidW(sid, text.put())) return {};
  return text.get();
}

// Only the current user may open the guard's objects, and the user owns them.
class OwnUserOnly {
 public:
  explicit OwnUserOnly(const std::wstring& sid) {
    const std::wstring sddl = L"O:" + sid + L"D:P(A;;GA;;;" + sid + L")";
    if (::ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, sd_.put(), nullptr)) {
      attributes_.nLength = sizeof(attributes_);
      attributes_.lpSecurityDescriptor = sd_.get();
      attributes_.bInheritHandle = FALSE;
    }
  }
  SECURITY_ATTRIBUTES* get() { return sd_ ? &attributes_ : nullptr; }

 private:
  UniqueLocal<PSECURITY_DESCRIPTOR> sd_;
  SECURITY_ATTRIBUTES attributes_{};
};

// An object someone else made under our name, even one that lets us in, is not ours to trust.
bool OwnedBy(HANDLE object, const std::wstring& sid) {
  PSID owner = nullptr;
  // The owner points into the descriptor, which the call allocated.
  UniqueLocal<PSECURITY_DESCRIPTOR> sd;
  if (::GetSecurityInfo(object, SE_KERNEL_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr, nullptr,
                        sd.put()) != ERROR_SUCCESS) {
    return false;
  }
  return owner && SidText(owner) == sid;
}

std::wstring ProcessImage(DWORD pid) {
  UniqueKernelHandle process(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
  if (!process) return {};
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    DWORD size = static_cast<DWORD>(path.size());
    if (::QueryFullProcessImageNameW(process.get(), 0, path.data(), &size)) {
      path.resize(size);
      return path;
    }
    // Only a short buffer is worth a retry. Doubling from 260 makes 33280 the last size tried.
    if (::GetLastError() != ERROR_INSUFFICIENT_BUFFER || path.size() > 32768) return {};
    path.resize(path.size() * 2);
  }
}
}  // namespace

std::optional<FolderIdentity> FolderIdentityOf(const std::wstring& folder) {
  UniqueFile handle = OpenForAttributes(folder);
  if (!handle) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(handle.get(), &info)) return std::nullopt;
  if (!(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
    ::SetLastError(ERROR_DIRECTORY);
    return std::nullopt;
  }
  FolderIdentity identity{info.dwVolumeSerialNumber,
                          (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
  if (identity.volume == 0) {
    // The drive-letter form where there is one; a folder without a drive letter still has its
    // device name.
    std::optional<std::wstring> path = FinalPathOf(handle.get(), VOLUME_NAME_DOS);
    if (!path) path = FinalPathOf(handle.get(), VOLUME_NAME_NT);
    if (!path) return std::nullopt;
    // Case kept: on a case-sensitive folder two names that differ only in case are two folders,
    // and the normalized final path already spells one folder one way.
    std::uint64_t hash = 14695981039346656037ull;
    for (wchar_t c : *path) {
      hash ^= static_cast<std::uint16_t>(c);
      hash *= 1099511628211ull;
    }
    identity.pathHash = hash;
  }
  return identity;
}

std::wstring CurrentUserSid() {
  HANDLE raw = nullptr;
  if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &raw)) return {};
  UniqueKernelHandle token(raw);
  DWORD size = 0;
  ::GetTokenInformation(token.get(), TokenUser, nullptr, 0, &size);
  // The first call is expected to fail and only reports the size needed.
  if (size == 0) return {};
  std::string buffer(size, '\0');
  if (!::GetTokenInformation(token.get(), TokenUser, buffer.data(), size, &size)) return {};
  // The SID lies inside buffer, so it is turned into text while buffer is still alive.
  return SidText(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid);
}

std::wstring InstanceName(const FolderIdentity& folder, const std::wstring& sid) {
  wchar_t digits[64];
  std::swprintf(digits, 64, L"%08lx-%016llx", static_cast<unsigned long>(folder.volume),
                static_cast<unsigned long long>(folder.index));
  if (folder.volume == 0) {
    std::swprintf(digits + std::wcslen(digits), 20, L"-%016llx", static_cast<unsigned long long>(folder.pathHash));
  }
  return contract::kInstancePrefix + sid + L"-" + digits;
}

SingleInstance::SingleInstance() = default;

SingleInstance::~SingleInstance() = default;

bool SingleInstance::Claim(const std::wstring& folder) {
  folder_ = folder;
  const std::wstring notePath = NoteFileIn(folder_);
  const auto identity = FolderIdentityOf(folder);
  if (!identity) ThrowError(ErrorKind::Guard, texts::kGuardError, notePath);
  sid_ = CurrentUserSid();
  if (sid_.empty()) ThrowError(ErrorKind::Guard, texts::kGuardError, notePath);
  name_ = InstanceName(*identity, sid_);
  OwnUserOnly security(sid_);
  if (!security.get()) ThrowError(ErrorKind::Guard, texts::kGuardError, notePath);

  mutex_.reset(::CreateMutexW(security.get(), FALSE, (name_ + contract::kInstanceNoteSuffix).c_str()));
  DWORD error = ::GetLastError();
  if (!mutex_) ThrowError(ErrorKind::Guard, texts::kGuardError, notePath, error);
  if (!OwnedBy(mutex_.get(), sid_)) ThrowError(ErrorKind::Guard, texts::kGuardError, notePath, ERROR_ACCESS_DENIED);
  if (error == ERROR_ALREADY_EXISTS) return false;

  // The published window's place exists from the claim on, so that nobody else can take it
  // before the window is there.
  mapping_.reset(::CreateFileMappingW(INVALID_HANDLE_VALUE, security.get(), PAGE_READWRITE, 0, sizeof(std::uint32_t),
                                      (name_ + contract::kInstanceWindowSuffix).c_str()));
  error = ::GetLastError();
  if (!mapping_) ThrowError(ErrorKind::Guard, texts::kGuardError, notePath, error);
  if (!OwnedBy(mapping_.get(), sid_)) ThrowError(ErrorKind::Guard, texts::kGuardError, notePath, ERROR_ACCESS_DENIED);
  view_.reset(::MapViewOfFile(mapping_.get(), FILE_MAP_WRITE, 0, 0, sizeof(std::uint32_t)));
  if (!view_) ThrowError(ErrorKind::Guard, texts::kGuardError, notePath);
  *static_cast<volatile std::uint32_t*>(view_.get()) = 0;
  return true;
}

void SingleInstance::Publish(HWND window) {
  if (view_)
    *static_cast<volatile std::uint32_t*>(view_.get()) = static_cast<std::uint32_t>(reinterpret_cast<UINT_PTR>(window));
}

void SingleInstance::BringUpRunning(UINT message) {
  const std::wstring notePath = NoteFileIn(folder_);
  const std::wstring name = name_ + contract::kInstanceWindowSuffix;
  const auto ourFolder = FolderIdentityOf(folder_);
  // The window must be a note window of a Pinslate whose executable lies in this very folder:
  // anyone may write a handle into the published place, and a bring-up sent to another
  // program's window would be a click we never meant.
  auto isNoteWindowHere = [&](HWND window, DWORD& pid) {
    wchar_t cls[64] = L"";
    ::GetClassNameW(window, cls, 64);
    if (::_wcsicmp(cls, contract::kNoteWindowClass) != 0) return false;
    pid = 0;
    ::GetWindowThreadProcessId(window, &pid);
    const std::wstring image = ProcessImage(pid);
    return !image.empty() && ourFolder && FolderIdentityOf(FolderOf(image)) == ourFolder;
  };
  for (DWORD waited = 0; waited < kWaitForWindowMs; waited += kPollMs) {
    UniqueKernelHandle mapping(::OpenFileMappingW(FILE_MAP_READ | READ_CONTROL, FALSE, name.c_str()));
    if (!mapping) {
      DWORD error = ::GetLastError();
      // Not yet there: the running instance is still starting.
      if (error != ERROR_FILE_NOT_FOUND) ThrowError(ErrorKind::Guard, texts::kGuardError, notePath, error);
    } else {
      if (!OwnedBy(mapping.get(), sid_))
        ThrowError(ErrorKind::Guard, texts::kGuardError, notePath, ERROR_ACCESS_DENIED);
      HWND window = nullptr;
      if (const UniqueView view(::MapViewOfFile(mapping.get(), FILE_MAP_READ, 0, 0, sizeof(std::uint32_t))); view)
        window = reinterpret_cast<HWND>(static_cast<UINT_PTR>(*static_cast<volatile std::uint32_t*>(view.get())));
      DWORD pid = 0;
      if (window && ::IsWindow(window)) {
        if (!isNoteWindowHere(window, pid)) break;
        // The running instance may take the foreground when it shows its window.
        ::AllowSetForegroundWindow(pid);
        ::PostMessageW(window, message, 0, 0);
        return;
      }
    }
    ::Sleep(kPollMs);
  }
  ThrowError(ErrorKind::NotRunning, texts::kRunningNotFound, notePath, ERROR_SUCCESS);
}

}  // namespace pinslate
