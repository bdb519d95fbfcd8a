// Another program and Pinslate's save at the same moment, through the real program: a writer
// that rewrites the note while the save's temporary file exists, a holder that lets go during
// the save or never, a same-size rewrite within the file system's tick of the save, and a kill
// during a save that keeps another version. Rounds: PINSLATE_RACE_ROUNDS (the fault matrix
// runs many; the suite a few).
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <random>
#include <thread>

#include "e2e_util.h"
#include "faults.h"
#include "harness.h"

namespace pinslate::e2e {
namespace {

int Rounds(int suiteDefault) {
  wchar_t text[16] = L"";
  if (GetEnvironmentVariableW(L"PINSLATE_RACE_ROUNDS", text, 16) == 0) return suiteDefault;
  return std::max(1, _wtoi(text));
}

// In the note or in a kept copy, whole.
bool Survives(const std::wstring& dir, const std::string& text) {
  if (ReadBytes(dir + L"Pinslate.txt") == Bytes(text)) return true;
  for (const auto& kept : KeptCopies(dir)) {
    if (ReadBytes(dir + kept) == Bytes(text)) return true;
  }
  return false;
}

// Rewrites the note in place as an editor does, with `text`: true when the write went through.
bool RewriteInPlace(const std::wstring& path, const std::string& text) {
  const UniqueFile f(
      CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!f) return false;
  DWORD written = 0;
  return WriteFile(f.get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
         written == text.size() && SetEndOfFile(f.get());
}

std::string Filler(size_t size, char c, unsigned seed) {
  std::string s = "round " + std::to_string(seed) + "\r\n";
  s.resize(size, c);
  return s;
}

// ---------------------------------------------------------------- a writer during the save

enum class Trigger { Hide, Background };

struct Race {
  const char* name;
  size_t size;
  Trigger trigger;
};

void PrintTo(const Race& r, std::ostream* os) { *os << r.name; }

class WriterDuringTheSave : public ::testing::TestWithParam<Race> {};

// The writer waits for the save's temporary file, then rewrites the note (again and again while
// it is held, as an editor's save would be retried): whatever it managed to write is in the
// note or in a kept copy afterwards, every round.
TEST_P(WriterDuringTheSave, FindsItsTextInTheNoteOrAKeptCopy) {
  const Race& r = GetParam();
  Sandbox box;
  box.WriteNote(Filler(r.size, 'o', 0));
  Program p = Program::Start(box);
  ASSERT_TRUE(WaitUntil([&] { return p.MemoText().size() == r.size; }, 60s));
  const int rounds = Rounds(2);
  int raced = 0, lost = 0;
  for (int round = 1; round <= rounds; ++round) {
    if (!Shown(p)) ShowWindowByClick(p);
    ASSERT_NO_FATAL_FAILURE(TypeIntoNote(p, "x", 60s));
    const std::string theirs = Filler(r.size + 7, 'w', round);
    std::atomic<bool> wrote{false}, duringSave{false};
    std::thread writer([&] {
      if (!WaitUntil([&] { return TemporaryExists(box.Dir()); }, 20s, 0ms)) return;
      for (int tries = 0; tries < 5000 && !wrote; ++tries) {
        if (RewriteInPlace(box.NotePath(), theirs)) {
          wrote = true;
          duringSave = TemporaryExists(box.Dir());
        } else {
          Sleep(1);
        }
      }
    });
    if (r.trigger == Trigger::Hide) {
      p.TrayClick();
    } else {
      // The window loses the activation: a background save, without a box.
      PostMessageW(p.Main(), WM_ACTIVATE, WA_INACTIVE, 0);
    }
    writer.join();
    // The save is over once its temporary file is gone and a hide's box (a kept copy) is read.
    ASSERT_TRUE(WaitUntil([&] { return !TemporaryExists(box.Dir()); }, 30s));
    if (r.trigger == Trigger::Hide) {
      WaitUntil([&] { return p.ErrorBox() != nullptr || !Shown(p); }, 10s);
      if (p.ErrorBox()) p.WaitErrorBox();
      ASSERT_TRUE(WaitUntil([&] { return !Shown(p); }, 10s)) << "the hide did not end";
    }
    raced += duringSave;
    if (wrote && !Survives(box.Dir(), theirs)) {
      ++lost;
      ADD_FAILURE() << "round " << round << ": the writer's text is in no file";
    }
  }
  std::printf("writer rounds %d, writes while the temporary file existed %d, lost %d\n", rounds, raced, lost);
  ChooseExit(p);
  while (p.Running() && p.WaitErrorBox(2s)) {
  }
  EXPECT_EQ(p.WaitExit(), 0u);
}

const Race kRaces[] = {
    {"Hide100KB", 100 << 10, Trigger::Hide},         {"Hide1MB", 1 << 20, Trigger::Hide},
    {"Hide10MB", 10 << 20, Trigger::Hide},           {"Background100KB", 100 << 10, Trigger::Background},
    {"Background1MB", 1 << 20, Trigger::Background}, {"Background10MB", 10 << 20, Trigger::Background},
};
INSTANTIATE_TEST_SUITE_P(SaveRace, WriterDuringTheSave, ::testing::ValuesIn(kRaces),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- a holder at the swap

struct Holder {
  const char* name;
  int releaseAfterMs;  // < 0: never during the save
};

void PrintTo(const Holder& h, std::ostream* os) { *os << h.name; }

class HeldAtTheSwap : public ::testing::TestWithParam<Holder> {};

// An indexer, a scanner or a sync client holds the note for a moment: a hide by Esc waits for it
// (about a second at most) and succeeds without a word; a holder that never lets go gets the
// create error, and the note stays as it was.
TEST_P(HeldAtTheSwap, AHideByEscWaitsForABriefHolder_XInput) {
  const Holder& h = GetParam();
  Sandbox box;
  box.WriteNote("before");
  Program p = Program::Start(box);
  ShowWindowByClick(p);
  ASSERT_NO_FATAL_FAILURE(ToForeground(p));
  ASSERT_NO_FATAL_FAILURE(TypeByHand(p, L" typed", "before typed"));
  auto held = std::make_unique<HeldOpen>(box.NotePath());
  std::thread release;
  if (h.releaseAfterMs >= 0) {
    release = std::thread([&] {
      Sleep(static_cast<DWORD>(h.releaseAfterMs));
      held->Release();
    });
  }
  PressKey(VK_ESCAPE);
  if (h.releaseAfterMs >= 0) {
    release.join();
    EXPECT_TRUE(WaitUntil([&] { return !Shown(p); }, 3s)) << "the hide did not wait for the holder";
    p.ExpectNoErrorBox();
    EXPECT_EQ(box.Note(), Bytes("before typed"));
    EXPECT_NE(Foreground(), p.Main());
  } else {
    const auto error = p.WaitErrorBox(3s);
    EXPECT_EQ(error, std::optional<std::wstring>(CreateError(box.NotePath())));
    EXPECT_TRUE(Shown(p)) << "the window hid although the save failed";
    held->Release();
    EXPECT_EQ(box.Note(), Bytes("before"));
  }
  EXPECT_TRUE(box.KeptCopies().empty());
  ChooseExit(p);
  p.ExpectNoErrorBox(0ms);
  EXPECT_EQ(p.WaitExit(), 0u);
  EXPECT_EQ(box.Note(), Bytes("before typed"));
  ReportLost(box.Dir(), {"before typed"});
}

INSTANTIATE_TEST_SUITE_P(SaveRace, HeldAtTheSwap,
                         ::testing::Values(Holder{"LetsGoAfter300ms", 300}, Holder{"NeverLetsGo", -1}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- within one tick of the save

struct Times {
  std::uint64_t lastWrite = 0, change = 0, size = 0, index = 0;
  bool operator==(const Times&) const = default;
};

Times TimesOf(const std::wstring& path) {
  Times t;
  const UniqueFile f(CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0,
                                 nullptr));
  if (!f) return t;
  FILE_BASIC_INFO basic{};
  if (GetFileInformationByHandleEx(f.get(), FileBasicInfo, &basic, sizeof basic)) {
    t.lastWrite = static_cast<std::uint64_t>(basic.LastWriteTime.QuadPart);
    t.change = static_cast<std::uint64_t>(basic.ChangeTime.QuadPart);
  }
  BY_HANDLE_FILE_INFORMATION info{};
  if (GetFileInformationByHandle(f.get(), &info)) {
    t.size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    t.index = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  }
  return t;
}

// A ramfs: times in nanoseconds, but from a clock that ticks every few milliseconds. Needs root.
class CoarseTickDisk {
 public:
  explicit CoarseTickDisk(const Sandbox& box)
      : unixDir_("/tmp/pinslate-e2e-ramfs-" + Narrow(box.Name()) + "-" + std::to_string(GetCurrentProcessId())),
        dir_(WindowsPathOf(unixDir_) + L"\\") {
    mounted_ = RunUnix("mkdir -p " + unixDir_ + " && mount -t ramfs ramfs " + unixDir_) == 0;
    if (!mounted_) {
      RunUnix("rmdir " + unixDir_);
      return;
    }
    EXPECT_TRUE(CopyFileW(PinslateExe().c_str(), (dir_ + box.Name() + L".exe").c_str(), FALSE)) << GetLastError();
  }
  ~CoarseTickDisk() {
    if (mounted_) {
      EXPECT_EQ(RunUnix("umount " + unixDir_ + " && rmdir " + unixDir_), 0);
    }
  }
  CoarseTickDisk(const CoarseTickDisk&) = delete;
  CoarseTickDisk& operator=(const CoarseTickDisk&) = delete;
  bool Mounted() const { return mounted_; }
  const std::wstring& Dir() const { return dir_; }
  std::wstring NotePath() const { return dir_ + L"Pinslate.txt"; }

 private:
  std::string unixDir_;
  std::wstring dir_;
  bool mounted_ = false;
};

// The rewrite lands within the tick of the save's own swap, with the save's size: size, times
// and file index all stay as the save left them, and only the bytes tell.
TEST(SaveRace, SameSizeRewriteWithinTheTickOfTheSaveIsKept) {
  Sandbox box;
  CoarseTickDisk disk(box);
  if (!disk.Mounted()) GTEST_SKIP() << "no ramfs (not root?)";
  WriteBytes(disk.NotePath(), "abcd");
  Program p = Program::Launch(disk.Dir() + box.Name() + L".exe");
  ASSERT_TRUE(p.WaitStarted());
  ShowWindowByClick(p);
  TypeIntoNote(p, "e");  // the editor holds "abcde"; the other program writes "ABCDE"
  bool sameTimes = false;
  for (int attempt = 0; attempt < 10 && !sameTimes; ++attempt) {
    const Times before = TimesOf(disk.NotePath());
    std::atomic<bool> done{false};
    Times own, after;
    std::thread writer([&] {
      // The moment the save's swap is seen (its temporary file came and went: watched in the
      // folder, since an open handle of the note would hold the swap up), the other program writes.
      bool appeared = false;
      while (!done) {
        const bool now = TemporaryExists(disk.Dir());
        appeared = appeared || now;
        if (appeared && !now) {
          own = TimesOf(disk.NotePath());
          RewriteInPlace(disk.NotePath(), "ABCDE");
          after = TimesOf(disk.NotePath());
          return;
        }
      }
    });
    p.TrayClick();
    WaitUntil([&] { return !Shown(p); }, 3s);
    Sleep(50);
    done = true;
    writer.join();
    sameTimes = own.index != before.index && after == own && own.size == 5;
    if (!sameTimes) {
      // Another tick: put the editor's text back (a change the save finds quietly) and retry.
      WriteBytes(disk.NotePath(), "abcde");
      p.ExpectNoErrorBox(0ms);
      ShowWindowByClick(p);
    }
  }
  ASSERT_TRUE(sameTimes) << "the rewrite never landed within the tick of the save";
  // Typed into while hidden: with nothing unsaved Exit would leave the rewrite alone, and a show
  // would bring it up. Exit's save meets the rewrite.
  ASSERT_NO_FATAL_FAILURE(ExpectExitKeepsTheRewrite(p, disk.Dir(), "!", "ABCDE", "abcde!"));
}

// ---------------------------------------------------------------- a kill while keeping

// Another program replaced a large note with a version of another size; the hide keeps it and
// saves the editor's text. Killed at a random moment of that save, the folder always has the
// note, holding the other version or the new text whole, and the other version is somewhere.
TEST(SaveRace, AKillDuringASaveThatKeepsAnotherVersionLeavesTheNote) {
  const int rounds = Rounds(3);
  std::mt19937 rng(GetTickCount());
  const size_t size = 10u << 20;
  double saveMs = 0;  // measured by the first round
  int missing = 0, torn = 0, oldSeen = 0, newSeen = 0;
  for (int round = 0; round < rounds; ++round) {
    Sandbox box(CurrentTestName() + L"_" + std::to_wstring(round));
    box.WriteNote(Filler(size, 'o', round));
    Program p = Program::Start(box);
    ASSERT_TRUE(WaitUntil([&] { return p.MemoText().size() == size; }, 60s));
    ShowWindowByClick(p);
    Sleep(200);
    ASSERT_NO_FATAL_FAILURE(TypeIntoNote(p, "x", 60s));
    // The caret is at the end after the load: the editor's text is the note and the "x".
    const std::string mine = Filler(size, 'o', round) + "x";
    const std::string theirs = Filler(size / 2, 't', round);
    box.WriteNote(theirs);
    const double delay = std::uniform_real_distribution<double>(0, saveMs)(rng);
    // Posted, not sent: a sent click returns once the hide and its whole save are done, and
    // every kill would come after the save.
    const ULONGLONG start = GetTickCount64();
    PostMessageW(p.Tray(), kTrayMessage, kTrayIconId, WM_LBUTTONDOWN);
    PostMessageW(p.Tray(), kTrayMessage, kTrayIconId, WM_LBUTTONUP);
    if (round == 0) {
      // The first round measures the save (until the note has the new text's size), and the
      // kills of the others spread over it.
      ASSERT_TRUE(WaitUntil([&] { return TimesOf(box.NotePath()).size == mine.size(); }, 60s, 1ms))
          << "the save did not come";
      saveMs = 1.2 * static_cast<double>(GetTickCount64() - start);
      std::printf("a save that keeps another version took %.0f ms\n", saveMs / 1.2);
    }
    while (static_cast<double>(GetTickCount64() - start) < delay) SwitchToThread();
    ASSERT_NO_FATAL_FAILURE(p.Kill());
    const Bytes note = box.Note();
    if (!note) {
      ++missing;
      ADD_FAILURE() << "round " << round << ": no Pinslate.txt after a kill at " << delay << " ms";
    } else if (*note == theirs) {
      ++oldSeen;
    } else if (*note == mine) {
      ++newSeen;
    } else {
      ++torn;
      ADD_FAILURE() << "round " << round << ": the note is neither version";
    }
    EXPECT_TRUE(Survives(box.Dir(), theirs)) << "round " << round << ": the other version is lost";
    ReportLost(box.Dir(), {theirs});
  }
  std::printf("kills %d: note missing %d, torn %d, other version %d, new text %d\n", rounds, missing, torn, oldSeen,
              newSeen);
  // Over many rounds some kills must land before the swap, else the rounds proved nothing.
  if (rounds >= 10) {
    EXPECT_GT(oldSeen, 0) << "every kill came after the swap";
  }
}

}  // namespace
}  // namespace pinslate::e2e
