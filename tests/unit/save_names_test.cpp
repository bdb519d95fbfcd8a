/*
 * Checks which file names count as the program's own and which note a temporary save file belongs
 * to. The first is a yes or no over a table of names, with near misses that must be left to the
 * user. The second takes a name apart and returns the part before the marker, or nothing when the
 * form does not fit.
 */
#include "core/save_names.h"

#include <gtest/gtest.h>

#include <string>

namespace pinslate {
namespace {

// The accepted names are built from these parts, and case counts: "pinslate.txt" is refused.
const NoteNames kNames{L"Pinslate", L".txt", L"-unloaded", L"-external"};

struct NameCase {
  const wchar_t* name;
  bool ours;
};

class NoteFamilyName : public ::testing::TestWithParam<NameCase> {};

TEST_P(NoteFamilyName, IsOnlyANameTheProgramWrites) {
  EXPECT_EQ(IsNoteFamilyName(GetParam().name, kNames), GetParam().ours);
}

// Numbers start at 2 and have no leading zero, so -2 and -13 pass while -1 and -02 do not. Date
// separators may be anything from none to ". ", but both must be alike, and so must the two in the
// time.
const NameCase kNameCases[] = {
    // The note, its unloaded copy, backups and kept copies, numbered when taken.
    {L"Pinslate.txt", true},
    {L"Pinslate-unloaded.txt", true},
    {L"Pinslate-unloaded-2.txt", true},
    {L"Pinslate-unloaded-13.txt", true},
    {L"Pinslate-2024.03.05-09.07.02.txt", true},
    {L"Pinslate-2024.03.05-09.07.02-3.txt", true},
    {L"Pinslate-2024/03/05-09.07.02.txt", true},  // separators as the regional settings give them
    {L"Pinslate-2024. 03. 05-09 h 07 h 02.txt", true},
    {L"Pinslate-20240305-090702.txt", true},
    {L"Pinslate-2024.03.05-09.07.02-external.txt", true},
    {L"Pinslate-2024.03.05-09.07.02-external-2.txt", true},
    // Near misses: other files of the user.
    {L"PinslateOther.txt", false},
    {L"Pinslate-my notes.txt", false},
    {L"Pinslate.txt.txt", false},
    {L"Pinslate.doc", false},
    {L"pinslate.txt", false},
    {L"Pinslate-unloaded-1.txt", false},
    {L"Pinslate-unloaded-02.txt", false},
    {L"Pinslate-unloaded-x.txt", false},
    {L"Pinslate-unloadedx.txt", false},
    {L"Pinslate-2024.03.05.txt", false},
    {L"Pinslate-2024.03/05-09.07.02.txt", false},  // two date separators that differ
    {L"Pinslate-2024.03.05-09.07:02.txt", false},
    {L"Pinslate-2024.03.05-09.07.02-external-.txt", false},
    {L"Pinslate-2024.03.05-09.07.02-externalx.txt", false},
    {L"Pinslate-2024.03.05-09.07.02 copy.txt", false},
    {L"Pinslate-24.03.05-09.07.02.txt", false},
    {L"Pinslate-2024.03.05-09.07.023.txt", false},
};
INSTANTIATE_TEST_SUITE_P(Names, NoteFamilyName, ::testing::ValuesIn(kNameCases));

TEST(TemporaryOwner, IsTheNameBeforeTheMarkerOfTheExactForm) {
  const std::wstring_view marker = L".pinslate-save-", ext = L".tmp";
  EXPECT_EQ(TemporaryOwner(L"Pinslate.txt.pinslate-save-12-3.tmp", marker, ext), L"Pinslate.txt");
  // The owner is returned without being judged: IsNoteFamilyName refuses this very name, so a
  // match here does not show that the note is the program's.
  EXPECT_EQ(TemporaryOwner(L"Pinslate-my notes.txt.pinslate-save-1-1.tmp", marker, ext), L"Pinslate-my notes.txt");
  // The last marker counts: an owner may hold the marker itself.
  EXPECT_EQ(TemporaryOwner(L"a.pinslate-save-1-1.tmp.pinslate-save-2-2.tmp", marker, ext), L"a.pinslate-save-1-1.tmp");
  // Each breaks the form in one place: no marker, no owner before it, a part that is missing or
  // not digits, a third number, or text after the extension.
  for (const wchar_t* other : {L"Pinslate.txt.tmp", L".pinslate-save-1-1.tmp", L"Pinslate.txt.pinslate-save-x-1.tmp",
                               L"Pinslate.txt.pinslate-save-1.tmp", L"Pinslate.txt.pinslate-save-1-.tmp",
                               L"Pinslate.txt.pinslate-save--1.tmp", L"Pinslate.txt.pinslate-save-1-1.tmp.bak",
                               L"Pinslate.txt.pinslate-save-1-1-1.tmp", L"Pinslate.txt.pinslate-save-.tmp"}) {
    EXPECT_TRUE(TemporaryOwner(other, marker, ext).empty()) << std::wstring(other).size();
  }
}

}  // namespace
}  // namespace pinslate
