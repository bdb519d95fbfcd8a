// The store's functions on a folder of their own, as a table: what another program did to the
// note file since this run saved it, what the run then does, and what it must find.
#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "core/texts.h"
#include "disk_states.h"
#include "store/note_file.h"
#include "win/contract.h"
#include "win/error.h"
#include "win/text.h"

namespace pinslate {
namespace {

using test::ScratchFolder;

const std::string kMine = "mine\r\nsaved by this run\r\n";
const std::string kNext = "mine\r\nsaved by this run\r\nand typed on\r\n";
// The same size as kMine, other bytes.
const std::string kTheirsSameSize = "MINE\r\nsaved by THAT run\r\n";
const std::string kTheirsLonger = "theirs\r\nwritten by another program, longer\r\n";
constexpr std::uint64_t kThreeGB = 3ull << 30;

// What another program still holds of the note file while the event runs: it lets go when the
// event is over, or on its own, earlier.
struct Holder {
  UniqueFile file;
  std::jthread letGo;
};
// The note file as another program left it; `known` is what this run last saved.
using Arrange = std::function<Holder(ScratchFolder&, const DiskVersion& known)>;

enum class Event { Read, Check, Compare, Replace, Start };

struct Outcome {
  bool threw = false;
  std::wstring message;
  DWORD code = 0;
  std::optional<ErrorKind> kind;
  LoadedNote loaded;
  bool changed = false;
  std::optional<OtherVersion> other;
  DiskVersion written;
  KeptCopies kept;
};

struct StoreCase {
  const char* name;
  Arrange arrange;
  Event event;
  std::function<void(const Outcome&, ScratchFolder&)> expect;
};

Holder Untouched(ScratchFolder&, const DiskVersion&) { return {}; }
Holder Removed(ScratchFolder& f, const DiskVersion&) {
  EXPECT_TRUE(::DeleteFileW(f.NotePath().c_str()));
  return {};
}
Holder Longer(ScratchFolder& f, const DiskVersion&) {
  test::LetTheClockTick();
  test::WriteInPlace(f.NotePath(), kTheirsLonger);
  return {};
}
Holder SameSizeNewTime(ScratchFolder& f, const DiskVersion&) {
  test::LetTheClockTick();
  test::WriteInPlace(f.NotePath(), kTheirsSameSize);
  return {};
}
Holder SameBytesNewTime(ScratchFolder& f, const DiskVersion&) {
  test::LetTheClockTick();
  test::WriteInPlace(f.NotePath(), kMine);
  return {};
}
// Another file, of the same size and with the known last-write time: only its identity differs.
Holder RenamedOverWithTheOldTime(ScratchFolder& f, const DiskVersion& known) {
  test::LetTheClockTick();
  test::RenameOver(f.NotePath(), kTheirsSameSize, known.lastWrite);
  return {};
}
// The same file rewritten in place to the same size, its last-write time put back.
Holder OldTimePutBack(ScratchFolder& f, const DiskVersion& known) {
  test::LetTheClockTick();
  test::WriteInPlace(f.NotePath(), kTheirsSameSize);
  test::SetLastWrite(f.NotePath(), known.lastWrite);
  return {};
}
// What this run is about to write, written by another program first.
Holder EditorsText(ScratchFolder& f, const DiskVersion&) {
  test::LetTheClockTick();
  test::WriteInPlace(f.NotePath(), kNext);
  return {};
}
Holder HeldOpen(ScratchFolder& f, const DiskVersion&) { return {test::HoldOpen(f.NotePath())}; }
// An indexer or a scanner: it holds the file for a moment, sharing nothing, and lets go.
Holder HeldBriefly(ScratchFolder& f, const DiskVersion&) {
  return {{}, std::jthread([file = test::HoldOpen(f.NotePath())]() mutable {
            ::Sleep(200);
            file.reset();
          })};
}
Holder ReadOnly(ScratchFolder& f, const DiskVersion&) {
  test::SetReadOnly(f.NotePath());
  return {};
}
Holder WithNul(ScratchFolder& f, const DiskVersion&) {
  test::WriteInPlace(f.NotePath(), std::string("before\0after", 12));
  return {};
}
Holder InvalidUtf8(ScratchFolder& f, const DiskVersion&) {
  test::WriteInPlace(f.NotePath(), "\xEF\xBB\xBFok \xC3\x28 not");
  return {};
}
Holder Huge(ScratchFolder& f, const DiskVersion&) {
  test::MakeHuge(f.NotePath(), kThreeGB);
  return {};
}
const wchar_t kLeftover[] = L"Pinslate.txt.pinslate-save-4242-7.tmp";
const wchar_t kUsersTmp[] = L"Pinslate.txt.backup.tmp";
// A save of another file beside the note (the target of another note's link, say) is not ours.
const wchar_t kOthersLeftover[] = L"Pinslate-list.txt.pinslate-save-4242-8.tmp";
Holder Leftover(ScratchFolder& f, const DiskVersion&) {
  test::WriteInPlace(f.Path(kLeftover), "half a save");
  test::WriteInPlace(f.Path(kUsersTmp), "the user's own");
  test::WriteInPlace(f.Path(kOthersLeftover), "another file's save");
  return {};
}

// A save of `bytes` over the note file as this run knows it, keeping another program's version
// under the name the program gives it.
DiskVersion Save(ScratchFolder& f, const std::string& bytes, const DiskVersion& known, KeptCopies& kept) {
  const KeepPlan plan{.known = known,
                      .unloadedStem = f.Path(L"Pinslate") + contract::kUnloadedSuffix,
                      .externalStem = [&f] { return f.Path(L"Pinslate-stamp") + contract::kExternalSuffix; },
                      .ext = contract::kNoteExtension};
  return SaveKeeping(f.NotePath(), bytes, plan, kept);
}

void NoChange(const Outcome& o, ScratchFolder&) {
  EXPECT_FALSE(o.threw) << ToUtf8(o.message);
  EXPECT_FALSE(o.changed);
  EXPECT_FALSE(o.other.has_value());
}
void ChangedUnread(const Outcome& o, ScratchFolder&) {
  EXPECT_FALSE(o.threw) << ToUtf8(o.message);
  ASSERT_TRUE(o.other.has_value());
  EXPECT_TRUE(o.other->unread);
  EXPECT_TRUE(o.other->bytes.empty());
}
void ChangedTo(const std::string& theirs, const Outcome& o) {
  EXPECT_FALSE(o.threw) << ToUtf8(o.message);
  ASSERT_TRUE(o.other.has_value());
  EXPECT_FALSE(o.other->unread);
  EXPECT_EQ(o.other->bytes, theirs);
  EXPECT_EQ(o.other->disk.size, theirs.size());
}
void Changed(const Outcome& o, ScratchFolder&) {
  EXPECT_FALSE(o.threw) << ToUtf8(o.message);
  EXPECT_TRUE(o.changed);
}
// The editor's text in the note file, and `theirs` in one kept copy beside it (not moved away:
// a second name or a copy).
void Replaced(const Outcome& o, ScratchFolder& f, std::optional<std::string> theirs) {
  EXPECT_FALSE(o.threw) << ToUtf8(o.message);
  EXPECT_EQ(test::ReadAll(f.NotePath()), kNext);
  EXPECT_FALSE(ChangedElsewhere(f.NotePath(), o.written, kNext + "more").has_value())
      << "the next save compares with the file as written";
  if (!theirs) {
    EXPECT_TRUE(o.kept.external.empty());
    EXPECT_EQ(f.Names(), std::vector<std::wstring>{L"Pinslate.txt"});
    return;
  }
  const std::wstring kept = f.Path(L"Pinslate-stamp-external.txt");
  EXPECT_EQ(o.kept.external, std::vector<std::wstring>{kept});
  EXPECT_EQ(f.Names(), (std::vector<std::wstring>{L"Pinslate-stamp-external.txt", L"Pinslate.txt"}));
  if (!theirs->empty()) {
    EXPECT_EQ(test::ReadAll(kept), theirs);
  }
}
void RefusedAndKept(const Outcome& o, ScratchFolder& f, const std::string& bytes) {
  EXPECT_TRUE(o.threw);
  EXPECT_EQ(test::ReadAll(f.NotePath()), bytes);
  EXPECT_EQ(f.Names(), std::vector<std::wstring>{L"Pinslate.txt"}) << "no temporary file is left";
}

const StoreCase kCases[] = {
    {"NoFileRead", Removed, Event::Read,
     [](const Outcome& o, ScratchFolder& f) {
       EXPECT_TRUE(o.threw);
       EXPECT_EQ(o.message, FormatMessageText(Widen(texts::kOpenError), f.NotePath()));
       EXPECT_EQ(o.code, static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
       EXPECT_EQ(o.kind, ErrorKind::Open);
     }},
    {"NoFileCheck", Removed, Event::Check, NoChange},
    {"NoFileCompare", Removed, Event::Compare, NoChange},
    {"NoFileReplace", Removed, Event::Replace,
     [](const Outcome& o, ScratchFolder& f) {
       EXPECT_FALSE(o.threw) << ToUtf8(o.message);
       EXPECT_EQ(test::ReadAll(f.NotePath()), kNext);
       EXPECT_TRUE(o.written.exists);
       EXPECT_EQ(o.written.size, kNext.size());
       EXPECT_EQ(f.Names(), std::vector<std::wstring>{L"Pinslate.txt"});
     }},
    {"UnchangedCheck", Untouched, Event::Check, NoChange},
    {"UnchangedCompare", Untouched, Event::Compare, NoChange},
    {"UnchangedReplace", Untouched, Event::Replace,
     [](const Outcome& o, ScratchFolder& f) {
       EXPECT_FALSE(o.threw) << ToUtf8(o.message);
       EXPECT_EQ(test::ReadAll(f.NotePath()), kNext);
       // What the next save compares with is the file as written.
       EXPECT_FALSE(ChangedOnDisk(f.NotePath(), o.written));
       EXPECT_FALSE(ChangedElsewhere(f.NotePath(), o.written, kNext + "more").has_value());
     }},
    {"SizeChangedCheck", Longer, Event::Check, Changed},
    {"SizeChangedCompare", Longer, Event::Compare, ChangedUnread},
    {"TimeOnlyCheck", SameSizeNewTime, Event::Check, Changed},
    {"TimeOnlyCompare", SameSizeNewTime, Event::Compare,
     [](const Outcome& o, ScratchFolder&) { ChangedTo(kTheirsSameSize, o); }},
    // Written again with the bytes this run knows: nothing to keep.
    {"SameBytesNewTimeCheck", SameBytesNewTime, Event::Check, Changed},
    {"SameBytesNewTimeCompare", SameBytesNewTime, Event::Compare, NoChange},
    {"EditorsTextCompare", EditorsText, Event::Compare, NoChange},
    {"IdentityOnlyCheck", RenamedOverWithTheOldTime, Event::Check, Changed},
    {"IdentityOnlyCompare", RenamedOverWithTheOldTime, Event::Compare,
     [](const Outcome& o, ScratchFolder&) { ChangedTo(kTheirsSameSize, o); }},
    {"OldTimePutBackCheck", OldTimePutBack, Event::Check, Changed},
    {"OldTimePutBackCompare", OldTimePutBack, Event::Compare,
     [](const Outcome& o, ScratchFolder&) { ChangedTo(kTheirsSameSize, o); }},
    // What another program wrote goes to a copy of its own before the swap.
    {"SizeChangedReplace", Longer, Event::Replace,
     [](const Outcome& o, ScratchFolder& f) { Replaced(o, f, kTheirsLonger); }},
    {"TimeOnlyReplace", SameSizeNewTime, Event::Replace,
     [](const Outcome& o, ScratchFolder& f) { Replaced(o, f, kTheirsSameSize); }},
    {"OldTimePutBackReplace", OldTimePutBack, Event::Replace,
     [](const Outcome& o, ScratchFolder& f) { Replaced(o, f, kTheirsSameSize); }},
    {"EditorsTextReplace", EditorsText, Event::Replace,
     [](const Outcome& o, ScratchFolder& f) { Replaced(o, f, std::nullopt); }},
    // Kept unread, by a second name: three gigabytes cost no copy.
    {"HugeReplace", Huge, Event::Replace,
     [](const Outcome& o, ScratchFolder& f) {
       Replaced(o, f, "");
       WIN32_FILE_ATTRIBUTE_DATA data{};
       ASSERT_TRUE(
           ::GetFileAttributesExW(f.Path(L"Pinslate-stamp-external.txt").c_str(), GetFileExInfoStandard, &data));
       EXPECT_EQ((static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow, kThreeGB);
     }},
    // A holder that lets go within the save's waits costs nothing.
    {"HeldBrieflyReplace", HeldBriefly, Event::Replace,
     [](const Outcome& o, ScratchFolder& f) { Replaced(o, f, std::nullopt); }},
    {"HeldOpenRead", HeldOpen, Event::Read,
     [](const Outcome& o, ScratchFolder& f) {
       EXPECT_TRUE(o.threw);
       EXPECT_EQ(o.message, FormatMessageText(Widen(texts::kOpenError), f.NotePath()));
       EXPECT_EQ(o.code, static_cast<DWORD>(ERROR_SHARING_VIOLATION));
       EXPECT_EQ(o.kind, ErrorKind::Open) << "the keeping tries such a read again";
     }},
    {"HeldOpenReplace", HeldOpen, Event::Replace,
     [](const Outcome& o, ScratchFolder& f) {
       EXPECT_NE(o.code, 0u);
       EXPECT_EQ(o.kind, ErrorKind::Replace);
       RefusedAndKept(o, f, kMine);
     }},
    {"ReadOnlyReplace", ReadOnly, Event::Replace,
     [](const Outcome& o, ScratchFolder& f) {
       EXPECT_EQ(o.message, FormatMessageText(Widen(texts::kCreateError), f.NotePath()));
       EXPECT_EQ(o.code, static_cast<DWORD>(ERROR_ACCESS_DENIED));
       EXPECT_EQ(o.kind, ErrorKind::Replace);
       RefusedAndKept(o, f, kMine);
     }},
    {"NulRead", WithNul, Event::Read,
     [](const Outcome& o, ScratchFolder&) {
       EXPECT_FALSE(o.threw) << ToUtf8(o.message);
       EXPECT_TRUE(o.loaded.cutAtNul);
       EXPECT_FALSE(o.loaded.invalid);
       EXPECT_EQ(o.loaded.text, u"before");
       EXPECT_EQ(o.loaded.disk.size, 12u);
     }},
    {"InvalidBytesRead", InvalidUtf8, Event::Read,
     [](const Outcome& o, ScratchFolder&) {
       EXPECT_FALSE(o.threw) << ToUtf8(o.message);
       EXPECT_EQ(o.loaded.encoding, NoteEncoding::Utf8);
       EXPECT_TRUE(o.loaded.invalid);
       EXPECT_FALSE(o.loaded.cutAtNul);
     }},
    // Too big for the editor: said so before a single byte is read.
    {"HugeRead", Huge, Event::Read,
     [](const Outcome& o, ScratchFolder&) {
       EXPECT_TRUE(o.threw);
       EXPECT_EQ(o.message, Widen(texts::kCapacityError));
       EXPECT_EQ(o.code, 0u);
       EXPECT_EQ(o.kind, ErrorKind::Capacity) << "the keeping does not try such a read again";
     }},
    {"HugeCompare", Huge, Event::Compare, ChangedUnread},
    {"LeftoverStart", Leftover, Event::Start,
     [](const Outcome& o, ScratchFolder& f) {
       EXPECT_FALSE(o.threw) << ToUtf8(o.message);
       EXPECT_EQ(f.Names(), (std::vector<std::wstring>{kOthersLeftover, L"Pinslate.txt", kUsersTmp}));
     }},
};

void PrintTo(const StoreCase& c, std::ostream* os) { *os << c.name; }

class NoteStore : public ::testing::TestWithParam<StoreCase> {
 protected:
  ScratchFolder folder_;
  KeptCopies first_;
};

TEST_P(NoteStore, TellsWhatAnotherProgramDidAndLosesNoBytes) {
  const StoreCase& c = GetParam();
  const std::wstring note = folder_.NotePath();
  const DiskVersion known = Save(folder_, kMine, {}, first_);
  ASSERT_TRUE(known.exists);
  // Right after the save its times may lie too close to it to tell (then ChangedOnDisk says "may
  // be"), but the bytes are the run's own: nothing to keep.
  ASSERT_FALSE(ChangedElsewhere(note, known, kNext).has_value()) << "the run's own save is no change";
  ASSERT_TRUE(first_.external.empty() && first_.unloaded.empty()) << "nothing to keep at the first save";
  Outcome o;
  {
    Holder hold = c.arrange(folder_, known);
    try {
      switch (c.event) {
        case Event::Read:
          o.loaded = ReadNoteFile(note);
          break;
        case Event::Check:
          o.changed = ChangedOnDisk(note, known);
          break;
        case Event::Compare:
          o.other = ChangedElsewhere(note, known, kNext);
          break;
        case Event::Replace:
          o.written = Save(folder_, kNext, known, o.kept);
          break;
        case Event::Start:
          RemoveSaveLeftovers(note);
          break;
      }
    } catch (const Error& e) {
      o.threw = true;
      o.message = e.message();
      o.code = e.code();
      o.kind = e.kind();
    }
  }
  c.expect(o, folder_);
}

INSTANTIATE_TEST_SUITE_P(DiskStates, NoteStore, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pinslate
