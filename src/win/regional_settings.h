#pragma once
// The user's regional settings for the timestamp texts, read from the locale at start and
// again whenever the system announces a change.
#include <functional>

#include "core/date_format.h"

namespace pinslate {

// Reads the items from the user's default locale.
LocaleItems ReadUserLocaleItems();

// The process-wide settings the stamps use.
const FormatSettings& CurrentFormatSettings();

// Reads the settings again through `source` (the user's locale unless a test replaces it).
void ReloadFormatSettings();
void SetLocaleSource(std::function<LocaleItems()> source);

// The local time now, milliseconds included.
Moment Now();

}  // namespace pinslate
