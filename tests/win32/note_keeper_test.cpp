// The note's keeping with an editor of its own and a folder of its own, as a table: what is on
// disk at the start or what another program does while the note is open, what the user or the
// program does then, and what the editor, the boxes and the folder must show.
#include <gtest/gtest.h>
#include <windows.h>
// after windows.h
#include <shlobj.h>

#include <functional>
#include <regex>

#include "app/note_keeper.h"
#include "core/texts.h"
#include "disk_states.h"
#include "win/contract.h"
#include "win/error.h"
#include "win/text.h"

namespace pinslate {
namespace {

using test::ScratchFolder;

// The editor as the keeping sees it: a text, its timer and the boxes it was shown.
class FakeEditor : public NoteHost {
 public:
  std::u16string text;
  int caret = -1;
  bool timerRuns = false;
  unsigned timerMs = 0;
  std::vector<std::wstring> errors, notices;

  std::string EncodedText(NoteEncoding& encoding) const override { return EncodeNote(text, encoding); }
  int TextLength() const override { return static_cast<int>(text.size()); }
  bool TakeText(const std::u16string& t) override {
    text = t;
    return true;
  }
  void PlaceCaret(bool atEnd) override { caret = atEnd ? TextLength() : 0; }
  void StartBackgroundSaveTimer(unsigned ms) override { timerRuns = true, timerMs = ms; }
  void StopBackgroundSaveTimer() override { timerRuns = false; }
  void ShowError(const std::wstring& m) override { errors.push_back(m); }
  void ShowNotice(const std::wstring& m) override { notices.push_back(m); }
};

const std::string kMine = "mine\r\nas loaded\r\n";
const std::string kTheirsSameSize = "MINE\r\nAS LOADED\r\n";
const std::string kTheirsLonger = "theirs\r\nwritten by another program, longer\r\n";
const std::u16string kTyped = u"mine\r\nas loaded\r\nand typed on";
const std::string kNul("before\0after", 12);
const std::string kInvalid = "\xEF\xBB\xBFok \xC3\x28 not";
constexpr std::uint64_t kThreeGB = 3ull << 30;

class Keeping;
using Step = std::function<void(Keeping&)>;
// The ASCII text as the note file's bytes.
std::string Bytes(const std::u16string& ascii) { return std::string(ascii.begin(), ascii.end()); }

struct KeeperCase {
  const char* name;
  // The note file before the start (nothing: no file).
  std::optional<std::string> atStart;
  // Before the other program, the user types on.
  bool typed;
  // What another program does to the note file once it is open.
  Step elsewhere;
  // What the program does then.
  Step event;
  Step expect;
};

class Keeping : public ::testing::Test {
 public:
  std::wstring Note() const { return folder_.NotePath(); }
  std::optional<std::string> OnDisk() const { return test::ReadAll(Note()); }
  // Copies the keeping put aside, with `suffix` ("-external", "-unloaded").
  std::vector<std::wstring> Kept(const wchar_t* suffix) const {
    std::vector<std::wstring> kept;
    const std::wregex pattern(L"Pinslate.*" + std::wstring(suffix) + L".*\\.txt");
    for (const auto& n : folder_.Names()) {
      if (std::regex_match(n, pattern)) kept.push_back(n);
    }
    return kept;
  }
  // The one copy with `suffix`, and that the notice names it.
  std::wstring KeptOnce(const wchar_t* suffix, const char* notice) const {
    const auto kept = Kept(suffix);
    EXPECT_EQ(kept.size(), 1u);
    if (kept.size() != 1) return {};
    const std::wstring path = folder_.Path(kept[0]);
    EXPECT_EQ(editor_.notices, std::vector<std::wstring>{FormatMessageText(Widen(notice), path)});
    return path;
  }
  void Open() {
    try {
      keeper_.Open(folder_.Path(), contract::kNoteBaseName, contract::kNoteExtension);
    } catch (const Error& e) {
      thrown_.push_back(e.message());
    }
  }
  void Run(const std::function<void()>& f) {
    try {
      f();
    } catch (const Error& e) {
      thrown_.push_back(e.message());
    }
  }
  // One error box that starts with `error` and names a rescue file holding the editor's text;
  // the file is removed after the look.
  void ExpectRescued(const std::wstring& error) {
    ASSERT_EQ(editor_.errors.size(), 1u);
    const std::wstring& box = editor_.errors[0];
    EXPECT_EQ(box.rfind(error, 0), 0u) << ToUtf8(box);
    wchar_t local[MAX_PATH] = {};
    ASSERT_EQ(::SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, local), S_OK);
    const size_t at = box.find(std::wstring(local) + L"\\Pinslate\\Pinslate-");
    const size_t end = at == std::wstring::npos ? at : box.find(L"-rescued", at);
    ASSERT_NE(end, std::wstring::npos) << ToUtf8(box);
    const std::wstring path = box.substr(at, box.find(L".txt", end) + 4 - at);
    EXPECT_EQ(test::ReadAll(path), Bytes(editor_.text)) << ToUtf8(path);
    ::DeleteFileW(path.c_str());
  }
  void Type(const std::u16string& text) {
    editor_.text = text;
    keeper_.Edited();
  }

  ScratchFolder folder_;
  FakeEditor editor_;
  NoteKeeper keeper_{editor_};
  std::vector<std::wstring> thrown_;
  UniqueFile hold_;
};

void Save(Keeping& k) {
  k.Run([&] { k.keeper_.SaveAndTell(); });
}
void SaveInBackground(Keeping& k) { k.keeper_.SaveInBackground(); }
void CatchUp(Keeping& k) {
  k.Run([&] { k.keeper_.CatchUpWithDisk(); });
}
void SessionEnd(Keeping& k) {
  k.Run([&] { k.keeper_.SaveForSessionEnd(); });
}
void Nothing(Keeping&) {}

void Longer(Keeping& k) {
  test::LetTheClockTick();
  test::WriteInPlace(k.Note(), kTheirsLonger);
}
void SameSize(Keeping& k) {
  test::LetTheClockTick();
  test::WriteInPlace(k.Note(), kTheirsSameSize);
}
void RenamedOverWithTheOldTime(Keeping& k) {
  const std::uint64_t old = test::LastWriteOf(k.Note());
  test::LetTheClockTick();
  test::RenameOver(k.Note(), kTheirsSameSize, old);
}
void OldTimePutBack(Keeping& k) {
  const std::uint64_t old = test::LastWriteOf(k.Note());
  test::LetTheClockTick();
  test::WriteInPlace(k.Note(), kTheirsSameSize);
  test::SetLastWrite(k.Note(), old);
}
void SameBytes(Keeping& k) {
  test::LetTheClockTick();
  test::WriteInPlace(k.Note(), kMine);
}
void EditorsText(Keeping& k) {
  test::LetTheClockTick();
  test::WriteInPlace(k.Note(), Bytes(kTyped));
}
void Delete(Keeping& k) { ASSERT_TRUE(::DeleteFileW(k.Note().c_str())); }
void Hold(Keeping& k) { k.hold_ = test::HoldOpen(k.Note()); }
void LongerAndHold(Keeping& k) {
  Longer(k);
  Hold(k);
}
void MakeReadOnly(Keeping& k) { test::SetReadOnly(k.Note()); }

// The editor's text in the note file, nothing beside it, no box.
void SavedQuietly(Keeping& k) {
  EXPECT_TRUE(k.thrown_.empty());
  EXPECT_EQ(k.OnDisk(), Bytes(kTyped));
  EXPECT_EQ(k.folder_.Names(), std::vector<std::wstring>{L"Pinslate.txt"});
  EXPECT_TRUE(k.editor_.notices.empty() && k.editor_.errors.empty());
  EXPECT_FALSE(k.keeper_.Unsaved());
}
// Their version in a time-stamped copy, the editor's text in the note file, one notice.
void KeptTheirs(Keeping& k, const std::string& theirs) {
  EXPECT_TRUE(k.thrown_.empty());
  EXPECT_EQ(k.OnDisk(), Bytes(kTyped));
  EXPECT_EQ(test::ReadAll(k.KeptOnce(contract::kExternalSuffix, texts::kKeptExternal)), theirs);
  EXPECT_FALSE(k.keeper_.Unsaved());
}
// The editor shows the file as it is now, and nothing is unsaved or kept.
void ShowsTheirs(Keeping& k) {
  EXPECT_TRUE(k.thrown_.empty());
  EXPECT_EQ(k.editor_.text, Utf8ToUtf16(kTheirsSameSize));
  EXPECT_EQ(k.editor_.caret, k.editor_.TextLength());
  EXPECT_FALSE(k.keeper_.Unsaved());
  EXPECT_TRUE(k.Kept(contract::kExternalSuffix).empty());
  EXPECT_TRUE(k.editor_.notices.empty() && k.editor_.errors.empty());
}
// What the file held at the start is in a copy of its own; the note file holds the editor's text.
void KeptUnloaded(Keeping& k, const std::string& whole, const char* startBox) {
  EXPECT_TRUE(k.thrown_.empty());
  EXPECT_EQ(k.editor_.errors, std::vector<std::wstring>{FormatMessageText(Widen(startBox), k.Note())});
  const std::wstring kept = k.KeptOnce(contract::kUnloadedSuffix, texts::kKeptAside);
  EXPECT_EQ(test::ReadAll(kept), whole);
  EXPECT_EQ(ReadNoteFile(k.Note()).text, k.editor_.text) << "the note file holds what the editor shows";
}

const KeeperCase kCases[] = {
    {"NoFileOpen", std::nullopt, false, Nothing, Nothing,
     [](Keeping& k) {
       EXPECT_TRUE(k.thrown_.empty() && k.editor_.errors.empty());
       EXPECT_EQ(k.editor_.text, u"");
       EXPECT_EQ(k.editor_.caret, 0);
       EXPECT_EQ(k.OnDisk(), std::nullopt) << "no file until the first save";
       EXPECT_FALSE(k.keeper_.Unsaved());
     }},
    {"NoFileTypedSave", std::nullopt, true, Nothing, Save,
     [](Keeping& k) {
       EXPECT_TRUE(k.thrown_.empty());
       EXPECT_EQ(k.OnDisk(), Bytes(kTyped));
       EXPECT_TRUE(k.editor_.notices.empty());
       EXPECT_FALSE(k.keeper_.Unsaved());
       EXPECT_FALSE(k.editor_.timerRuns) << "nothing waits once the note is saved";
     }},
    // Typing starts the background save's timer; every edit starts it again.
    {"TypedStartsTheTimer", kMine, true, Nothing, Nothing,
     [](Keeping& k) {
       EXPECT_TRUE(k.keeper_.Unsaved());
       EXPECT_TRUE(k.editor_.timerRuns);
       EXPECT_EQ(k.editor_.timerMs, 2000u);
       k.Type(std::u16string(3u << 20, u'x'));
       EXPECT_EQ(k.editor_.timerMs, 6000u) << "a large note rests 2 s per MB";
       k.keeper_.SaveInBackground();
       EXPECT_FALSE(k.editor_.timerRuns);
       EXPECT_EQ(k.OnDisk()->size(), 3u << 20);
     }},
    {"UnchangedTypedSave", kMine, true, Nothing, Save, SavedQuietly},
    // Nothing another program wrote would be lost: no copy, no word.
    {"SameBytesTypedSave", kMine, true, SameBytes, Save, SavedQuietly},
    {"EditorsTextTypedSave", kMine, true, EditorsText, Save, SavedQuietly},
    {"DeletedTypedSave", kMine, true, Delete, Save, SavedQuietly},
    {"SizeChangedTypedSave", kMine, true, Longer, Save, [](Keeping& k) { KeptTheirs(k, kTheirsLonger); }},
    {"TimeOnlyTypedSave", kMine, true, SameSize, Save, [](Keeping& k) { KeptTheirs(k, kTheirsSameSize); }},
    {"IdentityOnlyTypedSave", kMine, true, RenamedOverWithTheOldTime, Save,
     [](Keeping& k) { KeptTheirs(k, kTheirsSameSize); }},
    {"OldTimePutBackTypedSave", kMine, true, OldTimePutBack, Save, [](Keeping& k) { KeptTheirs(k, kTheirsSameSize); }},
    // A save nobody asked for shows no box; its notice waits for the next save the user asks for.
    {"TimeOnlyTypedBackgroundSave", kMine, true, SameSize, SaveInBackground,
     [](Keeping& k) {
       EXPECT_TRUE(k.editor_.notices.empty());
       EXPECT_EQ(k.Kept(contract::kExternalSuffix).size(), 1u);
       EXPECT_EQ(k.OnDisk(), Bytes(kTyped));
       Save(k);
       KeptTheirs(k, kTheirsSameSize);
     }},
    {"SizeChangedCatchUp", kMine, false, Longer, CatchUp,
     [](Keeping& k) {
       EXPECT_EQ(k.editor_.text, Utf8ToUtf16(kTheirsLonger));
       EXPECT_FALSE(k.keeper_.Unsaved());
     }},
    {"TimeOnlyCatchUp", kMine, false, SameSize, CatchUp, ShowsTheirs},
    {"IdentityOnlyCatchUp", kMine, false, RenamedOverWithTheOldTime, CatchUp, ShowsTheirs},
    {"OldTimePutBackCatchUp", kMine, false, OldTimePutBack, CatchUp, ShowsTheirs},
    // A read the writer's hold refused is tried again once it lets go: the file is no version
    // the editor refused.
    {"HeldOpenCatchUp", kMine, false, LongerAndHold, CatchUp,
     [](Keeping& k) {
       EXPECT_TRUE(k.thrown_.empty() && k.editor_.errors.empty());
       EXPECT_EQ(k.editor_.text, Utf8ToUtf16(kMine));
       k.hold_.reset();
       CatchUp(k);
       EXPECT_EQ(k.editor_.text, Utf8ToUtf16(kTheirsLonger));
       EXPECT_FALSE(k.keeper_.Unsaved());
     }},
    // Typed text is never replaced by what is on disk: the save keeps theirs aside.
    {"TimeOnlyTypedCatchUp", kMine, true, SameSize, CatchUp,
     [](Keeping& k) {
       EXPECT_EQ(k.editor_.text, kTyped);
       EXPECT_TRUE(k.keeper_.Unsaved());
     }},
    // A failed background save starts the rest again, twice as long each time, at most a minute.
    {"HeldOpenTypedBackgroundSave", kMine, true, Hold, SaveInBackground,
     [](Keeping& k) {
       EXPECT_TRUE(k.editor_.errors.empty() && k.editor_.notices.empty() && k.thrown_.empty()) << "silent";
       EXPECT_TRUE(k.keeper_.Unsaved()) << "the next try saves it";
       for (unsigned ms : {2000u, 4000u, 8000u, 16000u, 32000u, 60000u, 60000u}) {
         EXPECT_TRUE(k.editor_.timerRuns) << "no try is coming";
         EXPECT_EQ(k.editor_.timerMs, ms);
         k.keeper_.SaveInBackground();
       }
       k.hold_.reset();
       EXPECT_EQ(k.OnDisk(), kMine);
       k.keeper_.SaveInBackground();
       EXPECT_EQ(k.OnDisk(), Bytes(kTyped));
       EXPECT_FALSE(k.keeper_.Unsaved());
       EXPECT_FALSE(k.editor_.timerRuns) << "a try is left running with nothing unsaved";
     }},
    {"HeldOpenTypedSave", kMine, true, Hold, Save,
     [](Keeping& k) {
       EXPECT_EQ(k.thrown_.size(), 1u) << "the user is told";
       EXPECT_TRUE(k.keeper_.Unsaved());
       k.hold_.reset();
       EXPECT_EQ(k.OnDisk(), kMine);
     }},
    // A file that cannot be written: the text is rescued, and the box names the rescue file.
    {"ReadOnlyTypedSave", kMine, true, MakeReadOnly, Save,
     [](Keeping& k) {
       EXPECT_TRUE(k.thrown_.empty());
       k.ExpectRescued(FormatMessageText(Widen(texts::kCreateError), k.Note()));
       EXPECT_TRUE(k.keeper_.Unsaved()) << "the note file still lacks the text";
       EXPECT_EQ(k.OnDisk(), kMine);
     }},
    // With nothing unsaved a log-off leaves a note made read-only on purpose alone.
    {"ReadOnlySessionEnd", kMine, false, MakeReadOnly, SessionEnd,
     [](Keeping& k) {
       EXPECT_TRUE(k.thrown_.empty());
       EXPECT_TRUE(k.editor_.errors.empty() && k.editor_.notices.empty()) << "no save tried, nothing rescued";
       EXPECT_EQ(k.OnDisk(), kMine);
       EXPECT_EQ(k.folder_.Names(), std::vector<std::wstring>{L"Pinslate.txt"});
     }},
    {"ReadOnlyTypedSessionEnd", kMine, true, MakeReadOnly, SessionEnd,
     [](Keeping& k) {
       EXPECT_TRUE(k.thrown_.empty()) << "rescued: the session may end";
       k.ExpectRescued(FormatMessageText(Widen(texts::kCreateError), k.Note()));
     }},
    // Nothing unsaved, and another program wrote a newer file: a save writes nothing over it.
    {"TimeOnlySave", kMine, false, SameSize, Save,
     [](Keeping& k) {
       EXPECT_TRUE(k.thrown_.empty());
       EXPECT_EQ(k.OnDisk(), kTheirsSameSize);
       EXPECT_EQ(k.folder_.Names(), std::vector<std::wstring>{L"Pinslate.txt"});
       EXPECT_TRUE(k.editor_.notices.empty());
     }},
};

// A note file the start cannot take whole: the first save keeps it aside.
struct StartCase {
  const char* name;
  std::function<void(ScratchFolder&)> arrange;
  Step expect;
};

const StartCase kStarts[] = {
    {"NulOpenThenSave", [](ScratchFolder& f) { test::WriteInPlace(f.NotePath(), kNul); },
     [](Keeping& k) {
       EXPECT_EQ(k.editor_.text, u"before");
       KeptUnloaded(k, kNul, texts::kNulInNote);
     }},
    {"InvalidBytesOpenThenSave", [](ScratchFolder& f) { test::WriteInPlace(f.NotePath(), kInvalid); },
     [](Keeping& k) { KeptUnloaded(k, kInvalid, texts::kInvalidInNote); }},
    {"HugeOpenThenSave", [](ScratchFolder& f) { test::MakeHuge(f.NotePath(), kThreeGB); },
     [](Keeping& k) {
       ASSERT_EQ(k.thrown_.size(), 1u);
       EXPECT_EQ(k.thrown_[0], Widen(texts::kCapacityError));
       EXPECT_EQ(k.editor_.text, u"");
       const auto kept = k.Kept(contract::kUnloadedSuffix);
       ASSERT_EQ(kept.size(), 1u);
       WIN32_FILE_ATTRIBUTE_DATA data{};
       ASSERT_TRUE(::GetFileAttributesExW(k.folder_.Path(kept[0]).c_str(), GetFileExInfoStandard, &data));
       EXPECT_EQ((static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow, kThreeGB);
       EXPECT_EQ(k.OnDisk(), "");
     }},
    {"LeftoverOpen",
     [](ScratchFolder& f) {
       test::WriteInPlace(f.NotePath(), kMine);
       test::WriteInPlace(f.Path(L"Pinslate.txt.pinslate-save-4242-7.tmp"), "half a save");
     },
     [](Keeping& k) {
       EXPECT_EQ(k.editor_.text, Utf8ToUtf16(kMine));
       EXPECT_EQ(k.folder_.Names(), std::vector<std::wstring>{L"Pinslate.txt"});
     }},
};

void PrintTo(const KeeperCase& c, std::ostream* os) { *os << c.name; }
void PrintTo(const StartCase& c, std::ostream* os) { *os << c.name; }

class KeepingWhileOpen : public Keeping, public ::testing::WithParamInterface<KeeperCase> {};

TEST_P(KeepingWhileOpen, KeepsWhatTheUserTypedAndWhatAnotherProgramWrote) {
  const KeeperCase& c = GetParam();
  if (c.atStart) test::WriteInPlace(Note(), *c.atStart);
  Open();
  ASSERT_TRUE(thrown_.empty());
  if (c.atStart) {
    ASSERT_EQ(editor_.text, Utf8ToUtf16(*c.atStart));
  }
  if (c.typed) Type(kTyped);
  c.elsewhere(*this);
  c.event(*this);
  c.expect(*this);
}

INSTANTIATE_TEST_SUITE_P(DiskStates, KeepingWhileOpen, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A note held by its writer at the start is read once it lets go; until then it is a note the
// editor does not know, not one it could not take: a log-off with nothing typed writes nothing.
TEST_F(Keeping, ANoteHeldAtTheStartIsLeftAloneAndLoadedOnceLetGo) {
  test::WriteInPlace(Note(), kMine);
  hold_ = test::HoldOpen(Note());
  Open();
  EXPECT_EQ(thrown_, std::vector<std::wstring>{FormatMessageText(Widen(texts::kOpenError), Note())});
  hold_.reset();
  SessionEnd(*this);
  EXPECT_EQ(OnDisk(), kMine);
  EXPECT_EQ(folder_.Names(), std::vector<std::wstring>{L"Pinslate.txt"});
  CatchUp(*this);
  EXPECT_EQ(editor_.text, Utf8ToUtf16(kMine));
  EXPECT_EQ(thrown_.size(), 1u);
}

class KeepingFromTheStart : public Keeping, public ::testing::WithParamInterface<StartCase> {};

TEST_P(KeepingFromTheStart, KeepsAFileItCouldNotLoadBeforeTheFirstSave) {
  GetParam().arrange(folder_);
  Open();
  Save(*this);
  GetParam().expect(*this);
}

INSTANTIATE_TEST_SUITE_P(DiskStates, KeepingFromTheStart, ::testing::ValuesIn(kStarts),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pinslate
