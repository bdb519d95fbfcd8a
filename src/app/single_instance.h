#pragma once
// One writer per note file: a second start on the same note brings the first one's window up
// instead of becoming a second writer.
#include <cstdint>
#include <optional>
#include <string>

#include "win/handles.h"

namespace pinslate {

class SingleInstance {
 public:
  SingleInstance();
  ~SingleInstance();
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  // Claims the note file in `folder` for this process: true when this process is its writer,
  // false when another instance of this user already is. Throws Error when the claim cannot be
  // made or checked (a name taken by another object or by another user, access denied): then
  // nobody may write.
  bool Claim(const std::wstring& folder);
  // Publishes the window that a later start should bring up.
  void Publish(HWND window);
  // Asks the instance holding the note to bring its window up; waits briefly for it to publish
  // its window while it is still starting. Throws Error when no window of such an instance
  // can be found: a published handle that is not a note window of a Pinslate in this folder
  // is never sent anything.
  void BringUpRunning(UINT message);

 private:
  std::wstring folder_;
  std::wstring name_;
  std::wstring sid_;
  UniqueKernelHandle mutex_;
  UniqueKernelHandle mapping_;
  UniqueView view_;
};

// What a folder is, however it is reached: the serial of its volume and its index there. Every
// path to one folder (a symbolic link, a junction, a mapped drive, a share, a bind mount) gives
// the same; two folders never do, not even two whose names differ only in case. A volume that
// reports no serial (0: some shares and FAT media, and every tmpfs under Wine) cannot tell its
// folders from another such volume's by index alone, so there the folder's final path counts too.
struct FolderIdentity {
  std::uint32_t volume = 0;
  std::uint64_t index = 0;
  std::uint64_t pathHash = 0;  // only where volume is 0
  bool operator==(const FolderIdentity&) const = default;
};
// From a handle to the folder; nothing when it cannot be opened (the system's error is left).
std::optional<FolderIdentity> FolderIdentityOf(const std::wstring& folder);
// The string form of the current user's SID.
std::wstring CurrentUserSid();
// The name shared by every instance of this user on the note file of that folder.
std::wstring InstanceName(const FolderIdentity& folder, const std::wstring& sid);

}  // namespace pinslate
