// The timestamp texts follow the regional settings, read again whenever the system announces
// a change.
#include <gtest/gtest.h>

#include "win/regional_settings.h"
#include "ui/application.h"

namespace pinslate {
namespace {

LocaleItems Items(const char* dateSeparator, const char* shortDate) {
  LocaleItems it;
  it.hasDateSeparator = true;
  it.dateSeparator = dateSeparator;
  it.hasShortDate = true;
  it.shortDate = shortDate;
  return it;
}

TEST(RegionalSettings, SettingChangeBroadcastReloadsTheNextStamp) {
  auto& app = Application::Instance();
  if (!app.Handle()) app.Initialize();
  app.OnSettingChange = [] { ReloadFormatSettings(); };

  LocaleItems current = Items(".", "dd/mm/yyyy");
  SetLocaleSource([&current] { return current; });
  Moment m{2024, 3, 5, 2, 0, 0, 0, 0};
  EXPECT_EQ(StampText(m, CurrentFormatSettings()), "[05.03.2024]");

  current = Items("-", "yyyy/mm/dd");
  // Nothing is read again until the system says the settings changed.
  EXPECT_EQ(StampText(m, CurrentFormatSettings()), "[05.03.2024]");
  ::SendMessageW(app.Handle(), WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(L"intl"));
  EXPECT_EQ(StampText(m, CurrentFormatSettings()), "[2024-03-05]");
  EXPECT_EQ(BackupSuffix(m, CurrentFormatSettings()), "-2024-03-05-00:00:00");

  SetLocaleSource(ReadUserLocaleItems);
}

TEST(RegionalSettings, UserLocaleGivesUsableSettings) {
  // The prefix's user locale (en-US unless LANG says otherwise) yields single-character
  // separators and a short date picture.
  FormatSettings s = BuildFormatSettings(ReadUserLocaleItems());
  EXPECT_EQ(s.dateSeparator.size(), 1u);
  EXPECT_EQ(s.timeSeparator.size(), 1u);
  EXPECT_FALSE(s.shortDatePicture.empty());
  EXPECT_EQ(BackupSuffix(Moment{2024, 3, 5, 2, 21, 7, 2, 480}, s).size(), 20u);
}

}  // namespace
}  // namespace pinslate
