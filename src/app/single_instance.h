#pragma once
// One writer per note file: a second start on the same note brings the first one's window up
// instead of becoming a second writer.
#include <string>

#include "win/win.h"

namespace pinslate {

class SingleInstance {
 public:
  // Claims the note file at `notePath`; false when another instance already holds it.
  bool Claim(const std::wstring& notePath);
  // Publishes the window that a later start should bring up.
  void Publish(HWND window);
  // Asks the instance holding the note to bring its window up (waits briefly for it to
  // publish its window while it is still starting).
  static void BringUpRunning(const std::wstring& notePath, UINT message);

 private:
  std::wstring name_;
  UniqueKernelHandle mutex_;
  UniqueKernelHandle mapping_;
};

// The name shared by every instance on the same note file.
std::wstring InstanceName(const std::wstring& notePath);

}  // namespace pinslate
