/*
 * Drives a built Windows program from outside, for end-to-end tests that run under Wine. A Sandbox
 * gives a test its own folder with a copy of the executable, and Program starts that copy, finds
 * its windows by process id, class and caption, and sends them messages or real input. Messages go
 * out asynchronously and their answers come back while this thread pumps, so waiting goes through
 * WaitUntil, which pumps before it looks. Deliver and Settle then tell an answered message from
 * one held up by a newly opened box or menu. Error box texts and lost bytes gather in one per-test
 * record, which a test listener prints when the test ends.
 */
#include "harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <thread>

#include <shellapi.h>

#include "wine_tray.h"

#ifndef PINSLATE_EXE
#error "PINSLATE_EXE must name the built Pinslate.exe"
#endif

namespace pinslate::e2e {

// ---------------------------------------------------------------- text, paths, waiting

std::wstring Widen(std::string_view utf8) {
  // The conversion call treats a length of zero as an error, so empty text is answered here.
  if (utf8.empty()) return {};
  // The first call measures and the second fills. As the length is passed explicitly, n counts no
  // terminator and the string has exactly the converted size.
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring out(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
  return out;
}

std::string Narrow(std::wstring_view wide) {
  if (wide.empty()) return {};
  const int n =
      WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), out.data(), n, nullptr, nullptr);
  return out;
}

std::string Show(const std::optional<std::wstring>& box) { return box ? Narrow(*box) : "<no box>"; }

// CMake hands over a Unix path.
std::wstring PinslateExe() { return WindowsPathOf(PINSLATE_EXE); }

// Gives a name fit for a folder and an executable: whatever is not an ASCII letter or digit
// becomes an underscore, so suite "Save" with test "Keeps/0" gives "Save_Keeps_0". Outside a
// running test the name is "e2e".
std::wstring CurrentTestName() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = info ? std::string(info->test_suite_name()) + "_" + info->name() : "e2e";
  for (char& c : name) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (!plain) c = '_';
  }
  return Widen(name);
}

// Also what lets OnAnswer run: the system calls it on the sending thread while that thread takes
// messages from its queue.
void PumpMessages() {
  MSG m;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
}

// Checks the condition before the deadline, so it is tested at least once even with a zero
// timeout. The pump comes first because a condition may depend on an answer that arrives through
// it.
bool WaitUntil(const std::function<bool()>& cond, Ms timeout, Ms step) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    PumpMessages();
    if (cond()) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(step);
  }
}

// An absolute path gets Wine's drive for the Unix root: "/tmp/a" becomes "Z:\tmp\a". A relative
// path just has its slashes turned.
std::wstring WindowsPathOf(const std::string& unixPath) {
  std::wstring path = Widen(unixPath);
  if (!path.empty() && path[0] == L'/') path = L"Z:" + path;
  std::replace(path.begin(), path.end(), L'/', L'\\');
  return path;
}

std::string UnixPathOf(const std::wstring& path) {
  using ToUnix = char*(CDECL*)(LPCWSTR);
  // This export of kernel32 exists in Wine and not in Windows, so it is looked up at run time,
  // once; without it the function returns an empty string.
  static const auto toUnix = reinterpret_cast<ToUnix>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
  if (!toUnix) return {};
  char* unix = toUnix(path.c_str());
  if (!unix) return {};
  std::string result = unix;
  // Wine allocates the returned string on the process heap and leaves it to the caller to free,
  // hence the copy first.
  HeapFree(GetProcessHeap(), 0, unix);
  while (result.size() > 1 && result.back() == '/') result.pop_back();
  return result;
}

// ---------------------------------------------------------------- the program's texts

std::wstring Message(const char* text, std::wstring_view arg) {
  std::wstring out = Widen(text);
  // Replaces the first %s and no other; a text without one ignores the argument.
  if (const size_t at = out.find(L"%s"); at != std::wstring::npos) out.replace(at, 2, arg);
  // Adds a full stop when the last character sorts after '.', as letters and digits do: "Cannot
  // open %s" with "a.txt" gives "Cannot open a.txt.". A text that already ends in '.' or in '!' or
  // ')' stays as it is. The test comes after the replacement, so the argument's last character can
  // decide it.
  if (!out.empty() && static_cast<unsigned>(out.back()) > static_cast<unsigned>(L'.')) out += L'.';
  return out;
}

// The reverse of Message: finds what stood for %s in a shown text. From "Cannot open %s" it builds
// "Cannot open %s.", splits that into "Cannot open " and ".", and so takes "a.txt" out of "Cannot
// open a.txt.". A text without %s, or one that does not fit around it, gives nullopt.
std::optional<std::wstring> FilledIn(std::wstring_view shown, const char* text) {
  const std::wstring whole = Message(text, L"%s");
  const size_t at = whole.find(L"%s");
  if (at == std::wstring::npos) return std::nullopt;
  const std::wstring_view before = std::wstring_view(whole).substr(0, at);
  const std::wstring_view after = std::wstring_view(whole).substr(at + 2);
  // The length test has to come first: it keeps the two fixed parts from overlapping in a short
  // text and keeps the subtraction below from wrapping.
  if (shown.size() < before.size() + after.size() || shown.substr(0, before.size()) != before ||
      shown.substr(shown.size() - after.size()) != after) {
    return std::nullopt;
  }
  return std::wstring(shown.substr(before.size(), shown.size() - before.size() - after.size()));
}

// ---------------------------------------------------------------- files

namespace {
// Shares reading, writing and deleting, so that on the harness's side no sharing mode stands in
// the program's way.
UniqueFile OpenFile(const std::wstring& path, DWORD access, DWORD disposition) {
  return UniqueFile(CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                disposition, FILE_ATTRIBUTE_NORMAL, nullptr));
}
}  // namespace

// Replaces the whole content with exactly these bytes; no byte order mark or line end is added. A
// failed assertion leaves this function but not the calling test, which goes on with the failure
// recorded.
void WriteBytes(const std::wstring& path, std::string_view bytes) {
  UniqueFile f = OpenFile(path, GENERIC_WRITE, CREATE_ALWAYS);
  ASSERT_TRUE(f) << "cannot create " << Narrow(path) << ": " << GetLastError();
  DWORD written = 0;
  ASSERT_TRUE(WriteFile(f.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
  ASSERT_EQ(written, bytes.size());
}

namespace {
// The program's temporary files for `path` ("<name>.pinslate-save-<process>-<n>.tmp"; the
// harness's own copy of the pattern) that are not known to be left over from a killed save.
std::set<std::wstring>& LeftOver() {
  // Holds full paths and lives as long as the process, so a file once given up on is skipped by
  // later reads too.
  static std::set<std::wstring> names;
  return names;
}

constexpr wchar_t kTemporaryPattern[] = L".pinslate-save-*.tmp";

// Returns full paths, the same form LeftOver holds, or else the lookup below would miss.
std::vector<std::wstring> PendingSwaps(const std::wstring& path) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW fd;
  UniqueFind h(FindFirstFileW((path + kTemporaryPattern).c_str(), &fd));
  if (!h) return names;
  // The search yields bare names, so the folder is put back in front. A path without a backslash
  // gives npos + 1, which is 0, and so an empty folder.
  const std::wstring dir = path.substr(0, path.find_last_of(L'\\') + 1);
  do {
    if (!LeftOver().count(dir + fd.cFileName)) names.push_back(dir + fd.cFileName);
  } while (FindNextFileW(h.get(), &fd));
  return names;
}

// Waits briefly for the program's swaps of `path` to end; what stays is a leftover.
void WaitForSwaps(const std::wstring& path) {
  const auto end = std::chrono::steady_clock::now() + 500ms;
  for (;;) {
    const auto pending = PendingSwaps(path);
    if (pending.empty()) return;
    if (std::chrono::steady_clock::now() >= end) {
      // Whatever outlasts the half second is remembered as left over. Otherwise each later read of
      // the same file would wait the full time again.
      LeftOver().insert(pending.begin(), pending.end());
      return;
    }
    std::this_thread::sleep_for(2ms);
  }
}
}  // namespace

// A test that looks at a file must not be what makes the program's save fail: Wine refuses to
// replace a file that any handle holds open, whatever its sharing. The program writes a
// temporary file beside it before it swaps it in, so while one exists a swap is coming: the
// read waits for it, and lets go at once when a swap begins just as it opens.
std::optional<std::string> ReadBytes(const std::wstring& path) {
  WaitForSwaps(path);
  UniqueFile f;
  for (int tries = 0;; ++tries) {
    f = OpenFile(path, GENERIC_READ, OPEN_EXISTING);
    // nullopt means the file could not be opened, for instance because it is missing; an empty
    // file gives an empty string instead.
    if (!f) return std::nullopt;
    // The look comes after the open, since a swap can begin between the first wait and the open.
    // The handle has to be released before waiting again, or it would itself block the swap being
    // waited for. After 20 repeats the file is read in any case, so a program that saves without
    // pause cannot hold the test here for good.
    if (tries == 20 || PendingSwaps(path).empty()) break;
    f.reset();
    WaitForSwaps(path);
  }
  std::string out;
  char buf[65536];
  DWORD got = 0;
  while (ReadFile(f.get(), buf, sizeof buf, &got, nullptr) && got > 0) out.append(buf, got);
  return out;
}

// True for a folder as well as for a file.
bool FileExists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Gives bare names, subfolders included, and takes the folder with or without its closing
// backslash. A folder that cannot be searched gives an empty list.
std::vector<std::wstring> ListFolder(const std::wstring& dir) {
  std::vector<std::wstring> names;
  std::wstring pattern = dir;
  if (!pattern.empty() && pattern.back() != L'\\') pattern += L'\\';
  WIN32_FIND_DATAW fd;
  UniqueFind h(FindFirstFileW((pattern + L"*").c_str(), &fd));
  if (!h) return names;
  do {
    const std::wstring n = fd.cFileName;
    if (n != L"." && n != L"..") names.push_back(n);
  } while (FindNextFileW(h.get(), &fd));
  // The search order depends on the file system; sorting lets callers compare the result with a
  // fixed list.
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::wstring> FilesMatching(const std::wstring& dir, const std::wregex& name) {
  std::vector<std::wstring> found;
  for (const auto& n : ListFolder(dir)) {
    // The expression has to match the whole name, not just a part of it.
    if (std::regex_match(n, name)) found.push_back(n);
  }
  return found;
}

// The time as one number in steps of 100 ns, good for telling whether a file was written again. 0
// means it could not be read.
std::uint64_t LastWrite(const std::wstring& path) {
  WIN32_FILE_ATTRIBUTE_DATA d{};
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &d)) return 0;
  return (static_cast<std::uint64_t>(d.ftLastWriteTime.dwHighDateTime) << 32) | d.ftLastWriteTime.dwLowDateTime;
}

std::vector<std::wstring> KeptCopies(const std::wstring& dir) {
  // Matches "Pinslate-x-external.txt" and the numbered "Pinslate-x-external-2.txt"; at least one
  // character has to stand between the two fixed parts.
  static const std::wregex name(L"Pinslate-.+-external(-[0-9]+)?\\.txt");
  return FilesMatching(dir, name);
}

// Expects the folder with its closing backslash. Unlike PendingSwaps it looks at the temporary
// files of whatever name in the folder and counts known leftovers too.
bool TemporaryExists(const std::wstring& dir) {
  WIN32_FIND_DATAW d;
  return UniqueFind(FindFirstFileW((dir + L"*" + kTemporaryPattern).c_str(), &d)) ? true : false;
}

// Expects no closing backslash, because the recursion adds its own. Failures are not reported;
// what cannot be deleted stays.
void DeleteTree(const std::wstring& path) {
  const DWORD attr = GetFileAttributesW(path.c_str());
  if (attr == INVALID_FILE_ATTRIBUTES) return;
  // A read-only file refuses deletion, so the attributes are reset first. The folder bit was read
  // before that and is still at hand in attr.
  SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  if (!(attr & FILE_ATTRIBUTE_DIRECTORY)) {
    DeleteFileW(path.c_str());
    return;
  }
  // The content goes first, since RemoveDirectoryW removes nothing but an empty folder.
  for (const auto& n : ListFolder(path)) DeleteTree(path + L"\\" + n);
  RemoveDirectoryW(path.c_str());
}

// ---------------------------------------------------------------- registry

namespace {
// Keys are relative to HKEY_CURRENT_USER. Any failure, not just a missing key, gives an empty
// handle.
UniqueKey OpenKey(const std::wstring& key, REGSAM access) {
  HKEY k = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, access, &k) != ERROR_SUCCESS) return UniqueKey();
  return UniqueKey(k);
}
}  // namespace

bool RegKeyExists(const std::wstring& key) { return static_cast<bool>(OpenKey(key, KEY_READ)); }

std::optional<std::wstring> RegReadString(const std::wstring& key, const std::wstring& value) {
  UniqueKey k = OpenKey(key, KEY_READ);
  if (!k) return std::nullopt;
  DWORD type = 0, size = 0;
  // Asks for type and size alone; the data is fetched below, once the buffer is large enough.
  if (RegQueryValueExW(k.get(), value.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  // An expandable string comes back as stored, with its %NAME% parts unexpanded.
  if (type != REG_SZ && type != REG_EXPAND_SZ) return std::nullopt;
  // One character more than the data needs, because a registry string may be stored without its
  // terminator. The size handed to the second query is then that of the whole buffer, in bytes.
  std::wstring text(size / sizeof(wchar_t) + 1, L'\0');
  size = static_cast<DWORD>(text.size() * sizeof(wchar_t));
  if (RegQueryValueExW(k.get(), value.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(text.data()), &size) !=
      ERROR_SUCCESS) {
    return std::nullopt;
  }
  // Cuts at the first null or at the end of the data, whichever comes first. "ab" stored with its
  // terminator is 6 bytes, so at most 3 characters are searched and 2 remain.
  text.resize(wcsnlen(text.c_str(), size / sizeof(wchar_t)));
  return text;
}

std::vector<std::wstring> RegValueNames(const std::wstring& key) {
  std::vector<std::wstring> names;
  UniqueKey k = OpenKey(key, KEY_READ);
  if (!k) return names;
  for (DWORD i = 0;; ++i) {
    // A value name has at most 16383 characters, which with the terminator fills this buffer.
    wchar_t name[16384];
    // Set anew in each round: the call takes the buffer's size in it and puts the name's length
    // there.
    DWORD len = 16384;
    if (RegEnumValueW(k.get(), i, name, &len, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    names.emplace_back(name, len);
  }
  return names;
}

// Creates the key if it is missing and stores the bytes as given, so a test can also write data
// that does not suit its type.
void RegWrite(const std::wstring& key, const std::wstring& value, DWORD type, std::string_view data) {
  HKEY k = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &k, nullptr),
            ERROR_SUCCESS);
  // Taken over before the next assertion, which returns on failure and would otherwise leave the
  // key open.
  UniqueKey owner(k);
  ASSERT_EQ(RegSetValueExW(k, value.c_str(), 0, type, reinterpret_cast<const BYTE*>(data.data()),
                           static_cast<DWORD>(data.size())),
            ERROR_SUCCESS);
}

void RegWriteString(const std::wstring& key, const std::wstring& value, std::wstring_view text) {
  // A view need not end in a null, so a copy supplies one. The terminator is counted in the stored
  // size: "ab" is written as (2 + 1) * 2 = 6 bytes.
  std::wstring z(text);
  const auto* bytes = reinterpret_cast<const char*>(z.c_str());
  RegWrite(key, value, REG_SZ, std::string_view(bytes, (z.size() + 1) * sizeof(wchar_t)));
}

// Works from the leaves up, because RegDeleteKeyW refuses a key that still has subkeys. A missing
// key is not an error.
void RegDeleteTree(const std::wstring& key) {
  UniqueKey k = OpenKey(key, KEY_ALL_ACCESS);
  if (!k) return;
  for (;;) {
    wchar_t sub[256];
    DWORD len = 256;
    // Index 0 in every round: once a child is deleted the next one moves into its place, and a
    // rising index would skip half of them.
    if (RegEnumKeyExW(k.get(), 0, sub, &len, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    const std::wstring child = key + L"\\" + std::wstring(sub, len);
    RegDeleteTree(child);
    if (RegKeyExists(child)) break;  // cannot be deleted: stop rather than loop
  }
  // Closed before the deletion, since a deleted key lingers until its last handle is closed.
  k.reset();
  RegDeleteKeyW(HKEY_CURRENT_USER, key.c_str());
}

// ---------------------------------------------------------------- sandbox

namespace {
std::wstring TempRoot() {
  wchar_t buf[MAX_PATH];
  const DWORD n = GetTempPathW(MAX_PATH, buf);
  std::wstring root(buf, n);
  if (root.empty() || root.back() != L'\\') root += L'\\';
  root += L"pinslate-e2e\\";
  // The result is ignored because the folder normally exists from an earlier test; if it cannot be
  // made, creating the sandbox's own folder reports it.
  CreateDirectoryW(root.c_str(), nullptr);
  return root;
}
}  // namespace

Sandbox::Sandbox() : Sandbox(CurrentTestName()) {}

// Clears the key and folder first, since a failed test leaves its folder behind under the same
// name. dir_ is built from name_, so the class has to declare name_ before dir_.
Sandbox::Sandbox(std::wstring name) : name_(std::move(name)), dir_(TempRoot() + name_ + L"\\") {
  RegDeleteTree(AppKey());
  DeleteTree(dir_.substr(0, dir_.size() - 1));
  EXPECT_TRUE(CreateDirectoryW(dir_.c_str(), nullptr)) << "cannot create " << Narrow(dir_);
  EXPECT_TRUE(CopyFileW(PinslateExe().c_str(), Exe().c_str(), FALSE))
      << "cannot copy " << Narrow(PinslateExe()) << " (" << GetLastError() << ")";
}

// The registry key goes in either case; the folder stays after a failure, so that its files can be
// looked at.
Sandbox::~Sandbox() {
  RegDeleteTree(AppKey());
  if (::testing::Test::HasFailure()) {
    std::fprintf(stderr, "[ sandbox ] kept %s\n", Narrow(dir_).c_str());
  } else {
    DeleteTree(dir_.substr(0, dir_.size() - 1));
  }
}

// Sorted the same way as ListFolder sorts, so the two can be compared directly.
std::vector<std::wstring> Sandbox::OnlyTheNote() const {
  std::vector<std::wstring> files{name_ + L".exe", L"Pinslate.txt"};
  std::sort(files.begin(), files.end());
  return files;
}

void Sandbox::Write(std::wstring_view file, std::string_view bytes) const { WriteBytes(Path(file), bytes); }

std::optional<std::string> Sandbox::Read(std::wstring_view file) const { return ReadBytes(Path(file)); }

// ---------------------------------------------------------------- windows

std::wstring ClassOf(HWND w) {
  wchar_t buf[256];
  const int n = GetClassNameW(w, buf, 256);
  return std::wstring(buf, n > 0 ? static_cast<size_t>(n) : 0);
}

// For a window of another process this reads the caption kept by the system and sends no message,
// so a hung program cannot block it. The live text of an edit control needs TextOf or WideTextOf.
// Captions are cut at 1023 characters.
std::wstring CaptionOf(HWND w) {
  wchar_t buf[1024];
  const int n = GetWindowTextW(w, buf, 1024);
  return std::wstring(buf, n > 0 ? static_cast<size_t>(n) : 0);
}

// Asks the window itself, in the ANSI code page, and gives up after 5 seconds per message or at
// once if the window counts as hung. An empty result can therefore mean an empty text, no window
// or no answer.
std::string TextOf(HWND w) {
  DWORD_PTR len = 0;
  if (!w || !SendMessageTimeoutA(w, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 5000, &len)) return {};
  // One character more for the terminator that WM_GETTEXT writes; the resize below drops it again.
  // The text may change between the two messages, so the shorter of the two lengths counts.
  std::string text(len + 1, '\0');
  DWORD_PTR got = 0;
  SendMessageTimeoutA(w, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()), SMTO_ABORTIFHUNG, 5000, &got);
  text.resize(std::min<size_t>(got, len));
  return text;
}

// The same exchange as TextOf in UTF-16, so characters outside the ANSI code page survive.
std::wstring WideTextOf(HWND w) {
  DWORD_PTR len = 0;
  if (!w || !SendMessageTimeoutW(w, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 5000, &len)) return {};
  std::wstring text(len + 1, L'\0');
  DWORD_PTR got = 0;
  SendMessageTimeoutW(w, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()), SMTO_ABORTIFHUNG, 5000, &got);
  text.resize(std::min<size_t>(got, len));
  return text;
}

namespace {
DWORD PidOf(HWND w) {
  DWORD pid = 0;
  GetWindowThreadProcessId(w, &pid);
  return pid;
}

struct EnumState {
  DWORD pid;
  std::vector<HWND>* out;
};

BOOL CALLBACK CollectTopLevel(HWND w, LPARAM lp) {
  auto* s = reinterpret_cast<EnumState*>(lp);
  if (PidOf(w) == s->pid) s->out->push_back(w);
  return TRUE;
}

BOOL CALLBACK CollectChild(HWND w, LPARAM lp) {
  reinterpret_cast<std::vector<HWND>*>(lp)->push_back(w);
  return TRUE;
}
}  // namespace

// A snapshot: windows may come and go right after it, so callers that wait call it again in each
// round.
std::vector<HWND> TopLevelWindowsOf(DWORD pid) {
  std::vector<HWND> out;
  EnumState s{pid, &out};
  EnumWindows(CollectTopLevel, reinterpret_cast<LPARAM>(&s));
  // Message-only windows are not enumerated; look for them under HWND_MESSAGE.
  for (HWND w = FindWindowExW(HWND_MESSAGE, nullptr, nullptr, nullptr); w;
       w = FindWindowExW(HWND_MESSAGE, w, nullptr, nullptr)) {
    if (PidOf(w) == pid) out.push_back(w);
  }
  return out;
}

// Returns the first match, ordinary windows before message-only ones. Without a caption, the class
// alone decides.
HWND FindTopLevel(DWORD pid, std::wstring_view cls, std::optional<std::wstring_view> caption) {
  for (HWND w : TopLevelWindowsOf(pid)) {
    if (ClassOf(w) == cls && (!caption || CaptionOf(w) == *caption)) return w;
  }
  return nullptr;
}

HWND ChildById(HWND parent, int id) {
  // With a null parent the enumeration would run over the top-level windows of the whole desktop.
  if (!parent) return nullptr;
  std::vector<HWND> all;
  // Descends through all levels, so a control inside a panel is found too, which GetDlgItem on the
  // parent would not do.
  EnumChildWindows(parent, CollectChild, reinterpret_cast<LPARAM>(&all));
  for (HWND w : all) {
    if (GetDlgCtrlID(w) == id) return w;
  }
  return nullptr;
}

RECT RectOf(HWND w) {
  RECT r{};
  GetWindowRect(w, &r);
  return r;
}

LONG StyleOf(HWND w) { return GetWindowLongW(w, GWL_STYLE); }
LONG ExStyleOf(HWND w) { return GetWindowLongW(w, GWL_EXSTYLE); }

// Reads the state of the thread that owns the window. GetFocus would not do, as it knows just the
// calling thread's focus.
GUITHREADINFO GuiInfoOf(HWND w) {
  GUITHREADINFO gi{};
  gi.cbSize = sizeof gi;
  GetGUIThreadInfo(GetWindowThreadProcessId(w, nullptr), &gi);
  return gi;
}

HWND FocusOf(HWND w) { return GuiInfoOf(w).hwndFocus; }
HWND Foreground() { return GetForegroundWindow(); }

std::string TextOfRect(const RECT& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
         std::to_string(r.bottom);
}

std::wstring ScreenSuffix() {
  return L"(" + std::to_wstring(GetSystemMetrics(SM_CXSCREEN)) + L"x" + std::to_wstring(GetSystemMetrics(SM_CYSCREEN)) +
         L")";
}

// ---------------------------------------------------------------- input

namespace {
// These keys share their scan codes with keys of the numeric keypad or with left Ctrl and Alt.
// Without the extended flag the left arrow would look like the keypad's 4.
bool IsExtended(WORD vk) {
  switch (vk) {
    case VK_LEFT:
    case VK_RIGHT:
    case VK_UP:
    case VK_DOWN:
    case VK_HOME:
    case VK_END:
    case VK_PRIOR:
    case VK_NEXT:
    case VK_INSERT:
    case VK_DELETE:
    case VK_RMENU:
    case VK_RCONTROL:
      return true;
    default:
      return false;
  }
}

INPUT Key(WORD vk, bool up) {
  INPUT in{};
  in.type = INPUT_KEYBOARD;
  in.ki.wVk = vk;
  in.ki.wScan = static_cast<WORD>(MapVirtualKeyW(vk, MAPVK_VK_TO_VSC));
  in.ki.dwFlags = (up ? KEYEVENTF_KEYUP : 0) | (IsExtended(vk) ? KEYEVENTF_EXTENDEDKEY : 0);
  return in;
}

// Sends one UTF-16 unit without any key: the virtual key stays 0 and the scan code field carries
// the character.
INPUT UnicodeKey(wchar_t c, bool up) {
  INPUT in{};
  in.type = INPUT_KEYBOARD;
  in.ki.wScan = c;
  in.ki.dwFlags = KEYEVENTF_UNICODE | (up ? KEYEVENTF_KEYUP : 0);
  return in;
}

void AddChord(std::vector<INPUT>& seq, WORD vk, unsigned mods) {
  // Bit 0 is Shift, bit 1 Ctrl, bit 2 Alt, the order VkKeyScanW uses in its high byte, so Type can
  // pass that byte on. The modifiers are released in reverse: mods 3 gives Shift down, Ctrl down,
  // key down, key up, Ctrl up, Shift up.
  const WORD modKeys[] = {VK_SHIFT, VK_CONTROL, VK_MENU};
  for (int i = 0; i < 3; ++i) {
    if (mods & (1u << i)) seq.push_back(Key(modKeys[i], false));
  }
  seq.push_back(Key(vk, false));
  seq.push_back(Key(vk, true));
  for (int i = 2; i >= 0; --i) {
    if (mods & (1u << i)) seq.push_back(Key(modKeys[i], true));
  }
}

void Send(std::vector<INPUT>& seq) {
  if (seq.empty()) return;
  // One call for the whole sequence, so that no other input can slip in between a modifier and its
  // key.
  const UINT sent = SendInput(static_cast<UINT>(seq.size()), seq.data(), sizeof(INPUT));
  EXPECT_EQ(sent, seq.size()) << "SendInput: " << GetLastError();
  Sleep(60);  // lets the target take the keys before the caller looks
}
}  // namespace

void PressKey(WORD vk, unsigned mods) {
  std::vector<INPUT> seq;
  AddChord(seq, vk, mods);
  Send(seq);
}

// Goes to whatever window has the focus. A line feed is typed as Enter.
void Type(std::wstring_view text) {
  std::vector<INPUT> seq;
  for (wchar_t c : text) {
    if (c == L'\n') {
      AddChord(seq, VK_RETURN, kNone);
      continue;
    }
    const SHORT scan = VkKeyScanW(c);
    // The keyboard layout has no key for this character, so it is sent as a character instead.
    if (scan == -1) {
      seq.push_back(UnicodeKey(c, false));
      seq.push_back(UnicodeKey(c, true));
      continue;
    }
    // The low byte is the key and the high byte its modifiers. On a US layout 'A' gives 0x0141:
    // key 0x41 with Shift. The mask keeps Shift, Ctrl and Alt and drops the other state bits.
    AddChord(seq, LOBYTE(scan), HIBYTE(scan) & 7u);
  }
  Send(seq);
}

// ---------------------------------------------------------------- message delivery

const char* ToString(Outcome o) {
  switch (o) {
    case Outcome::Handled:
      return "Handled";
    case Outcome::Blocked:
      return "Blocked";
    case Outcome::Exited:
      return "Exited";
    case Outcome::TimedOut:
      return "TimedOut";
  }
  return "?";
}

namespace {
// Answers of asynchronous sends, by token; filled on this thread while it pumps messages.
std::map<ULONG_PTR, LRESULT>& Answers() {
  static std::map<ULONG_PTR, LRESULT> answers;
  return answers;
}

void CALLBACK OnAnswer(HWND, UINT, ULONG_PTR token, LRESULT result) { Answers()[token] = result; }

// Tokens are not reused, so an answer that arrives after its wait has timed out cannot be taken
// for the answer to a later message.
ULONG_PTR NextToken() {
  static ULONG_PTR next = 0;
  return ++next;
}
}  // namespace

Program Program::Launch(const std::wstring& exe, int show) {
  STARTUPINFOW si{};
  si.cb = sizeof si;
  // Without this flag the show value below would be ignored.
  si.dwFlags = STARTF_USESHOWWINDOW;
  si.wShowWindow = static_cast<WORD>(show);
  // Quoted because the path may hold spaces, and kept in a string of its own because
  // CreateProcessW may write into the command line.
  std::wstring cmd = L"\"" + exe + L"\"";
  // Started from another folder, so a program that looks in its working folder fails.
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  PROCESS_INFORMATION pi{};
  const BOOL ok = CreateProcessW(exe.c_str(), cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, temp, &si, &pi);
  EXPECT_TRUE(ok) << "cannot start " << Narrow(exe) << " (" << GetLastError() << ")";
  // If the start failed, the handles are null: Running is then false and the waiting methods
  // return at once.
  return Program(pi);
}

// Launch plus the wait for the tray window. The Program is returned even when the wait fails, with
// the failure recorded.
Program Program::Start(const Sandbox& box, int show) {
  Program p = Launch(box.Exe(), show);
  EXPECT_TRUE(p.WaitStarted()) << "no tray window appeared";
  return p;
}

// Takes over both handles, so the caller must not close them.
Program::Program(const PROCESS_INFORMATION& pi) : process_(pi.hProcess), thread_(pi.hThread), pid_(pi.dwProcessId) {}

Program::~Program() {
  if (Running()) Terminate();
}

void Program::Terminate() {
  TerminateProcess(process_.get(), 1);
  // TerminateProcess merely starts the end; the wait keeps a test from touching files that the
  // dying process may still hold.
  WaitForSingleObject(process_.get(), 5000);
}

void Program::Kill() {
  ASSERT_TRUE(process_) << "no program to kill";
  Terminate();
  ASSERT_FALSE(Running()) << "the program did not end";
}

// The process handle is signalled once the process has ended, so a wait of zero that times out
// means it still runs.
bool Program::Running() const { return process_ && WaitForSingleObject(process_.get(), 0) == WAIT_TIMEOUT; }

bool Program::WaitStarted(Ms timeout) {
  if (!process_) return false;
  WaitForInputIdle(process_.get(), static_cast<DWORD>(timeout.count()));
  // Stops early when the program exits, and the second look at the tray tells the two ends apart.
  // The idle wait above has the same limit of its own, so both together can take twice the
  // timeout.
  return WaitUntil([&] { return Tray() != nullptr || !Running(); }, timeout) && Tray() != nullptr;
}

// Looked up afresh at each call, so a window that was recreated is found and a closed one gives
// null.
HWND Program::Main() const { return FindTopLevel(Pid(), L"TForm1", L"Pinslate"); }
HWND Program::App() const { return FindTopLevel(Pid(), L"TApplication", L"Pinslate"); }
HWND Program::Tray() const { return FindTopLevel(Pid(), L"PinslateTray"); }
HWND Program::Control(int id) const { return ChildById(Main(), id); }

bool Program::Modal() const { return ErrorBox() != nullptr || PopupMenu() != nullptr; }

std::vector<HWND> Program::ModalWindows() const {
  std::vector<HWND> out;
  for (HWND w : Windows()) {
    const std::wstring cls = ClassOf(w);
    // #32770 is the system's dialog class and #32768 its menu class. Hidden windows are left out
    // because they hold up nothing.
    if (IsWindowVisible(w) && ((cls == L"#32770" && CaptionOf(w) == L"Pinslate") || cls == L"#32768")) out.push_back(w);
  }
  return out;
}

Delivery Program::Deliver(HWND w, UINT msg, WPARAM wp, LPARAM lp, Ms timeout) {
  Delivery d;
  d.token = NextToken();
  // Taken before the message is sent: Settle counts a box or menu as blocking just when it is
  // missing from this list.
  d.modalBefore = ModalWindows();
  // The callback form returns at once. A plain SendMessage would keep this thread waiting while
  // the handler shows a modal box, and nobody could press its button.
  if (!w || !SendMessageCallbackW(w, msg, wp, lp, OnAnswer, d.token)) {
    ADD_FAILURE() << "cannot send message 0x" << std::hex << msg << " to window " << w;
    d.outcome = Running() ? Outcome::TimedOut : Outcome::Exited;
    return d;
  }
  return Settle(d, timeout);
}

// Waits for the answer, a new box or menu, the program's end or the timeout. A delivery that came
// back Blocked can be passed in again after the box is closed: its token still finds the answer.
Delivery Program::Settle(Delivery d, Ms timeout) {
  auto answered = [&] { return Answers().count(d.token) != 0; };
  // A box that was open before the message was sent does not block it: its own loop serves
  // the message, so the answer is what to wait for.
  auto blocked = [&] {
    for (HWND w : ModalWindows()) {
      if (std::find(d.modalBefore.begin(), d.modalBefore.end(), w) == d.modalBefore.end()) return true;
    }
    return false;
  };
  WaitUntil([&] { return answered() || blocked() || !Running(); }, timeout);
  // Fetches an answer that came in just as the wait ended. The answer is tested first below, so it
  // wins over a box or an exit seen at the same moment.
  PumpMessages();
  if (answered()) {
    d.outcome = Outcome::Handled;
    d.answer = Answers()[d.token];
    Answers().erase(d.token);
  } else if (blocked()) {
    d.outcome = Outcome::Blocked;
  } else if (!Running()) {
    d.outcome = Outcome::Exited;
  } else {
    d.outcome = Outcome::TimedOut;
  }
  return d;
}

// The result is that of the button's release; the outcome of the press is dropped.
Delivery Program::TrayClick() {
  TrayMessage(WM_LBUTTONDOWN);
  return TrayMessage(WM_LBUTTONUP);
}

// The order Windows uses for a double click: press, release, double click in place of the second
// press, release.
Delivery Program::TrayDoubleClick() {
  TrayMessage(WM_LBUTTONDOWN);
  TrayMessage(WM_LBUTTONUP);
  TrayMessage(WM_LBUTTONDBLCLK);
  return TrayMessage(WM_LBUTTONUP);
}

Delivery Program::TrayRightClick() {
  TrayMessage(WM_RBUTTONDOWN);
  return TrayMessage(WM_RBUTTONUP);
}

// Plays the system's two rounds: ask the windows, then tell them whether the session ends. The
// window list is taken once, so both rounds cover the same windows.
LogOffAnswers Program::LogOff() {
  LogOffAnswers out;
  const auto windows = Windows();
  bool allYes = true;
  for (HWND w : windows) {
    Delivery d = Deliver(w, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF);
    // Anything but a non-zero answer counts as a refusal, including a box that holds the message
    // up and a timeout.
    allYes = allYes && d.outcome == Outcome::Handled && d.answer && *d.answer != 0;
    out.queries.push_back(d);
    if (!allYes) break;  // as the system does: the first refusal stops the round
  }
  out.ended = allYes;
  for (HWND w : windows) {
    // The end of the session may end the program at the first window's answer: the windows
    // still listed then go with it, as they do when the system sends the round.
    if (allYes && !Running()) break;
    if (!IsWindow(w)) continue;
    if (!allYes) {
      Deliver(w, WM_ENDSESSION, FALSE, ENDSESSION_LOGOFF);
      continue;
    }
    Delivery d;
    d.token = NextToken();
    d.modalBefore = ModalWindows();
    // Sent here and not through Deliver, which records a failure whenever sending fails. A window
    // may vanish between the IsWindow test and this call, and that is a failure just when the
    // window is still there.
    if (!SendMessageCallbackW(w, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF, OnAnswer, d.token)) {
      EXPECT_FALSE(IsWindow(w)) << "cannot send WM_ENDSESSION to window " << w;
      continue;
    }
    Settle(d);
  }
  return out;
}

HWND Program::PopupMenu() const {
  for (HWND w : Windows()) {
    if (ClassOf(w) == L"#32768" && IsWindowVisible(w)) return w;
  }
  return nullptr;
}

HWND Program::WaitPopupMenu(Ms timeout) const {
  HWND menu = nullptr;
  // The condition stores the window it found, so no second search is needed that might miss a menu
  // just closed.
  WaitUntil([&] { return (menu = PopupMenu()) != nullptr; }, timeout);
  return menu;
}

namespace {
// The menu's modal loop reads keyboard messages from its thread's queue, whatever window they
// are posted to; posting avoids depending on which window has the focus.
void PostKey(HWND w, WORD vk, wchar_t ch) {
  // The low 16 bits hold the repeat count, the next byte the scan code, and the top two bits mark
  // a release. Escape, scan code 1, gives 0x00010001 down and 0xC0010001 up. A zero ch means a key
  // without a character.
  const UINT scan = MapVirtualKeyW(vk, MAPVK_VK_TO_VSC);
  PostMessageW(w, WM_KEYDOWN, vk, static_cast<LPARAM>(1 | (scan << 16)));
  if (ch) PostMessageW(w, WM_CHAR, ch, static_cast<LPARAM>(1 | (scan << 16)));
  PostMessageW(w, WM_KEYUP, vk, static_cast<LPARAM>(1 | (scan << 16) | (3u << 30)));
}
}  // namespace

// True says that the menu closed, not that the command behind the item has finished.
bool Program::ChooseMenuItem(wchar_t accessKey, Ms timeout) {
  HWND menu = WaitPopupMenu(timeout);
  if (!menu) {
    ADD_FAILURE() << "no pop-up menu open";
    return false;
  }
  const SHORT scan = VkKeyScanW(accessKey);
  // A character without a key on this layout is posted with key 0; the WM_CHAR still carries it.
  PostKey(menu, scan == -1 ? 0 : LOBYTE(scan), accessKey);
  const bool closed = WaitUntil([&] { return !IsWindow(menu) || !IsWindowVisible(menu); }, timeout);
  EXPECT_TRUE(closed) << "the menu stayed open after its access key";
  return closed;
}

// Having no menu is no test failure here, just false.
bool Program::CloseMenu(Ms timeout) {
  HWND menu = WaitPopupMenu(timeout);
  if (!menu) return false;
  PostKey(menu, VK_ESCAPE, 0);
  return WaitUntil([&] { return !IsWindow(menu) || !IsWindowVisible(menu); }, timeout);
}

HWND Program::ErrorBox() const {
  for (HWND w : Windows()) {
    if (ClassOf(w) == L"#32770" && CaptionOf(w) == L"Pinslate" && IsWindowVisible(w)) return w;
  }
  return nullptr;
}

namespace {
// The message box's text is the static control 0xFFFF, as on Windows.
std::wstring BoxText(HWND box) { return WideTextOf(GetDlgItem(box, 0xFFFF)); }

// Buttons of the box, by their captions.
std::vector<std::wstring> BoxButtons(HWND box) {
  std::vector<HWND> all;
  EnumChildWindows(box, CollectChild, reinterpret_cast<LPARAM>(&all));
  std::vector<std::wstring> captions;
  for (HWND w : all) {
    std::wstring cls = ClassOf(w);
    // Class names ignore case, so the spelling "Button" or "BUTTON" must not matter.
    std::transform(cls.begin(), cls.end(), cls.begin(), towlower);
    if (cls == L"button" && IsWindowVisible(w)) captions.push_back(CaptionOf(w));
  }
  return captions;
}
}  // namespace

// Reads the box and also closes it with OK, so one call deals with one box. The text is noted for
// the test's measured line before the click. nullopt means no box came in time.
std::optional<std::wstring> Program::WaitErrorBox(Ms timeout) {
  HWND box = nullptr;
  if (!WaitUntil([&] { return (box = ErrorBox()) != nullptr; }, timeout)) return std::nullopt;
  const std::wstring text = BoxText(box);
  NoteSeen(text);
  EXPECT_EQ(BoxButtons(box), std::vector<std::wstring>{L"OK"}) << "error box buttons";
  HWND ok = GetDlgItem(box, IDOK);
  EXPECT_NE(ok, nullptr) << "error box without an OK button";
  DWORD_PTR ignored = 0;
  // Sent with a time limit so that a stuck program cannot hang the test.
  if (ok) SendMessageTimeoutW(ok, BM_CLICK, 0, 0, SMTO_ABORTIFHUNG, 5000, &ignored);
  // Returning while the box is still visible would let the next call find the same box again.
  EXPECT_TRUE(WaitUntil([&] { return !IsWindow(box) || !IsWindowVisible(box); }, 5s))
      << "error box stayed open after OK";
  return text;
}

std::wstring Program::ExpectErrorBox(std::wstring_view text, Ms timeout) {
  const auto got = WaitErrorBox(timeout);
  if (!got) {
    ADD_FAILURE() << "no error box; expected \"" << Narrow(text) << "\"";
    return {};
  }
  EXPECT_EQ(Narrow(*got), Narrow(text)) << "error box text";
  return *got;
}

// When nothing appears, this takes the full watch time. A box that does appear is closed as well,
// so that it does not block the steps that follow.
void Program::ExpectNoErrorBox(Ms watch) {
  HWND box = nullptr;
  if (WaitUntil([&] { return (box = ErrorBox()) != nullptr; }, watch)) {
    ADD_FAILURE() << "unexpected error box: \"" << Narrow(BoxText(box)) << "\"";
    WaitErrorBox(1s);
  }
}

// On timeout the program is terminated, so it cannot disturb what follows. The exit code is read
// after the process has ended; before that the system reports a placeholder value.
std::optional<DWORD> Program::WaitExit(Ms timeout) {
  if (!process_) return std::nullopt;
  if (!WaitUntil([&] { return !Running(); }, timeout)) {
    ADD_FAILURE() << "program still running after " << timeout.count() << " ms; terminated";
    Terminate();
    return std::nullopt;
  }
  DWORD code = 0;
  GetExitCodeProcess(process_.get(), &code);
  return code;
}

// ---------------------------------------------------------------- real pointer input

POINT CentreOf(HWND w) {
  const RECT r = RectOf(w);
  return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

namespace {
void SendMouse(DWORD flags, POINT at = {}) {
  INPUT in{};
  in.type = INPUT_MOUSE;
  in.mi.dwFlags = flags;
  if (flags & MOUSEEVENTF_ABSOLUTE) {
    // Normalised to 0..65535 over the primary screen, rounded up so that it maps back to `at`.
    const LONG cx = GetSystemMetrics(SM_CXSCREEN), cy = GetSystemMetrics(SM_CYSCREEN);
    // On a screen 1920 wide, x = 100 gives 6555519 / 1920 = 3414, which maps back to 100.02 and so
    // to 100. Rounded down it would be 3413, which maps back to 99.
    in.mi.dx = static_cast<LONG>((static_cast<LONGLONG>(at.x) * 65536 + cx - 1) / cx);
    in.mi.dy = static_cast<LONG>((static_cast<LONGLONG>(at.y) * 65536 + cy - 1) / cy);
  }
  EXPECT_EQ(SendInput(1, &in, sizeof in), 1u) << "SendInput: " << GetLastError();
}
}  // namespace

void MoveMouse(POINT to) {
  SendMouse(MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE, to);
  POINT now{};
  // Input is handled asynchronously, so a click sent before the pointer arrives could land at the
  // old place.
  WaitUntil([&] { return GetCursorPos(&now) && now.x == to.x && now.y == to.y; }, 500ms, 5ms);
  EXPECT_TRUE(now.x == to.x && now.y == to.y)
      << "pointer at " << now.x << "," << now.y << ", not " << to.x << "," << to.y;
}

void PressMouse(MouseButton b, bool down) {
  const DWORD flag = b == MouseButton::Left ? (down ? MOUSEEVENTF_LEFTDOWN : MOUSEEVENTF_LEFTUP)
                                            : (down ? MOUSEEVENTF_RIGHTDOWN : MOUSEEVENTF_RIGHTUP);
  SendMouse(flag);
  Sleep(30);
}

void ClickAt(POINT at, MouseButton b) {
  MoveMouse(at);
  PressMouse(b, true);
  PressMouse(b, false);
  Sleep(60);  // lets the target take the click before the caller looks
}

void DragMouse(POINT from, POINT to) {
  MoveMouse(from);
  PressMouse(MouseButton::Left, true);
  constexpr int kSteps = 8;
  // Moves in steps because a target recognises a drag by the moves between press and release.
  // Multiplying before dividing makes the last step land exactly on the end: from 0 to 100 the
  // stops are 12, 25, 37 and so on up to 100.
  for (int i = 1; i <= kSteps; ++i) {
    MoveMouse({from.x + (to.x - from.x) * i / kSteps, from.y + (to.y - from.y) * i / kSteps});
    Sleep(20);
  }
  PressMouse(MouseButton::Left, false);
  Sleep(60);
}

// Finds the icon by its looks: gives the program's tray entry a plain magenta icon, then searches
// the tray's icon windows for one showing that colour. The mark is not replaced by the former icon
// afterwards.
HWND TrayIconOf(const Program& p) {
  constexpr COLORREF kMark = RGB(255, 0, 255);
  // Opaque magenta. Red and blue are equal, so the bitmap's byte order and that of COLORREF lead
  // to the same colour.
  std::vector<DWORD> colour(16 * 16, 0xFFFF00FF);
  std::vector<BYTE> mask(16 * 16 / 8, 0);
  HBITMAP bits = CreateBitmap(16, 16, 1, 32, colour.data());
  HBITMAP opaque = CreateBitmap(16, 16, 1, 1, mask.data());
  ICONINFO ii{TRUE, 0, 0, opaque, bits};
  HICON mark = CreateIconIndirect(&ii);
  NOTIFYICONDATAW nid{};
  nid.cbSize = sizeof nid;
  nid.hWnd = p.Tray();
  nid.uID = static_cast<UINT>(kTrayIconId);
  nid.uFlags = NIF_ICON;
  nid.hIcon = mark;
  HWND found = nullptr;
  WaitUntil(
      [&] {
        // Fails as long as the program has no icon registered under this window and id, so the
        // wait simply tries again.
        if (!Shell_NotifyIconW(NIM_MODIFY, &nid)) return false;
        Sleep(100);
        for (HWND w : wine_tray::IconWindows()) {
          const auto px = wine_tray::ImageOnScreen(w);
          // More than 200 of the icon's 256 pixels have to match, which allows for some that are
          // covered or drawn differently.
          if (std::count(px.begin(), px.end(), kMark) > 200) found = w;
        }
        return found != nullptr;
      },
      5s, 100ms);
  DestroyIcon(mark);
  // CreateIconIndirect copies the bitmaps, so both still belong to this function.
  DeleteObject(bits);
  DeleteObject(opaque);
  EXPECT_NE(found, nullptr) << "no icon of this program in the notification area";
  return found;
}

// ---- what a fault case measured ----

namespace {

// What one test saw and lost. An empty lost means that ReportLost was not called and is printed as
// "-", unlike a measured 0.
struct Measured {
  std::vector<std::wstring> seen;
  std::optional<unsigned long long> lost;
};

Measured& ThisTest() {
  static Measured m;
  return m;
}

// The longest beginning of `text` that `file` holds somewhere: whether a beginning is held only
// gets harder with its length, so a binary search finds it.
std::size_t LongestHeldBeginning(std::string_view file, std::string_view text) {
  // Settles the complete match, an empty text included, and gives the search below its start: the
  // full length is known not to be held.
  if (file.find(text) != std::string_view::npos) return text.size();
  std::size_t held = 0, notHeld = text.size();
  // The beginning of length held is in the file, the one of length notHeld is not. For "abcdef" in
  // a file "abcx", 3 is held, then 4 is not, and the search ends with 3.
  while (notHeld - held > 1) {
    const std::size_t mid = held + (notHeld - held) / 2;
    if (file.find(text.substr(0, mid)) != std::string_view::npos)
      held = mid;
    else
      notHeld = mid;
  }
  return held;
}

class MeasureListener : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo&) override { ThisTest() = {}; }
  void OnTestEnd(const ::testing::TestInfo& info) override {
    if (info.result()->Skipped()) return;  // measured nothing
    const Measured& m = ThisTest();
    std::string line = std::string("[ measured ] ") + info.test_suite_name() + "." + info.name() + " | saw:";
    if (m.seen.empty()) line += " no error box";
    for (const auto& text : m.seen) line += " \"" + Narrow(text) + "\"";
    line += " | lost: " + (m.lost ? std::to_string(*m.lost) : std::string("-"));
    std::printf("%s\n", line.c_str());
    // Flushed so the line is not lost in the buffer if a later test brings the process down.
    std::fflush(stdout);
  }
};

// Exists for its initialiser, which adds the listener before main runs the tests. GoogleTest takes
// ownership of the listener and deletes it.
const bool kMeasureListenerAdded = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new MeasureListener);
  return true;
}();

}  // namespace

void NoteSeen(std::wstring_view boxText) {
  std::wstring text(boxText);
  for (wchar_t& c : text) {
    // The measured line must stay one line, so line breaks become spaces; a CR LF pair gives two.
    if (c == L'\r' || c == L'\n') c = L' ';
  }
  ThisTest().seen.push_back(std::move(text));
}

// Counts the bytes of the given texts that no file in the folder still holds. A text counts by its
// longest beginning found in a single file: with 10 bytes, of which the best file holds the first
// 7, 3 are lost. The folder needs its closing backslash.
unsigned long long ReportLost(const std::wstring& dir, const std::vector<std::string>& mustSurvive) {
  std::vector<std::string> files;
  for (const auto& name : ListFolder(dir)) {
    // Entries that cannot be opened, such as subfolders, are skipped.
    if (auto bytes = ReadBytes(dir + name)) files.push_back(std::move(*bytes));
  }
  unsigned long long lost = 0;
  for (const auto& text : mustSurvive) {
    std::size_t held = 0;
    for (const auto& file : files) held = std::max(held, LongestHeldBeginning(file, text));
    lost += text.size() - held;
  }
  // Adds up over several calls in one test, while the return value covers this call alone.
  ThisTest().lost = ThisTest().lost.value_or(0) + lost;
  return lost;
}

}  // namespace pinslate::e2e

// ---------------------------------------------------------------- the single-instance guard

#include <sddl.h>

namespace pinslate::e2e {

std::wstring UserSid() {
  HANDLE token = nullptr;
  OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token);
  const UniqueKernelHandle tokenOwner(token);
  // TOKEN_USER holds a pointer, so the buffer has to be aligned for it; the SID it points to lies
  // in the same buffer.
  alignas(8) BYTE buffer[512];
  DWORD size = 0;
  EXPECT_TRUE(GetTokenInformation(token, TokenUser, buffer, sizeof buffer, &size));
  wchar_t* sid = nullptr;
  EXPECT_TRUE(ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid, &sid));
  // The string is allocated by the system with LocalAlloc and has to be released after the copy is
  // made.
  const UniqueLocal<wchar_t*> sidOwner(sid);
  return sid ? sid : L"";
}

// Builds the guard's name from the user's SID and the folder's identity, so two spellings of one
// folder give the same name.
std::wstring GuardName(const std::wstring& folder) {
  BY_HANDLE_FILE_INFORMATION info{};
  {
    // Opening a folder needs FILE_FLAG_BACKUP_SEMANTICS; without it CreateFileW refuses.
    const UniqueFile dir(CreateFileW(folder.c_str(), FILE_READ_ATTRIBUTES,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                     FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    EXPECT_TRUE(dir) << "cannot open " << Narrow(folder);
    EXPECT_TRUE(GetFileInformationByHandle(dir.get(), &info)) << GetLastError();
  }
  // The folder's volume serial and index: what it is, not how it is spelled.
  wchar_t digits[32];
  // Serial 1a2b3c4d with index parts 1 and 2f gives "1a2b3c4d-000000010000002f". The fixed widths
  // keep the two index parts from running together ambiguously.
  swprintf(digits, 32, L"%08lx-%08lx%08lx", static_cast<unsigned long>(info.dwVolumeSerialNumber),
           static_cast<unsigned long>(info.nFileIndexHigh), static_cast<unsigned long>(info.nFileIndexLow));
  // The "Local\" prefix places the name in the namespace of the current session.
  return L"Local\\Pinslate-" + UserSid() + L"-" + digits;
}

// Uses Launch and not Start, since Start would record a failure when no tray window appears, which
// is the wanted result here.
bool SecondStartHandsOver(const std::wstring& exe) {
  Program second = Program::Launch(exe);
  bool secondTray = false;
  WaitUntil(
      [&] {
        // Once seen, the tray window stays noted, even if the process ends before the next look.
        secondTray = secondTray || second.Tray() != nullptr;
        return !second.Running();
      },
      10s);
  EXPECT_EQ(second.WaitExit(), 0u);
  return !secondTray;
}

}  // namespace pinslate::e2e
