#pragma once
// A folder of its own for each in-process test of the note file, and what other programs do to
// the file in it: the disk states the store and the keeping must tell apart.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "win/handles.h"

namespace pinslate::test {

class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  // With the trailing separator.
  const std::wstring& Path() const { return path_; }
  std::wstring Path(const std::wstring& name) const { return path_ + name; }
  std::wstring NotePath() const { return Path(L"Pinslate.txt"); }
  // The names in the folder, sorted.
  std::vector<std::wstring> Names() const;

 private:
  std::wstring path_;
};

// Another program's plain write (truncate and rewrite in place, the same file).
void WriteInPlace(const std::wstring& path, const std::string& bytes);
// The bytes of a file, nothing when it cannot be read.
std::optional<std::string> ReadAll(const std::wstring& path);
std::uint64_t LastWriteOf(const std::wstring& path);
void SetLastWrite(const std::wstring& path, std::uint64_t ticks);
// An editor's save: a new file of `bytes`, given the last-write time `ticks`, renamed over `path`.
void RenameOver(const std::wstring& path, const std::string& bytes, std::uint64_t ticks);
// A sparse file of `size` bytes: huge, yet it costs no disk.
void MakeHuge(const std::wstring& path, std::uint64_t size);
// Held open by another program that shares nothing, until the owner goes.
UniqueFile HoldOpen(const std::wstring& path);
void SetReadOnly(const std::wstring& path);
// A system time later than the last change of every file in the folder: the clock moves on.
void LetTheClockTick();

}  // namespace pinslate::test
