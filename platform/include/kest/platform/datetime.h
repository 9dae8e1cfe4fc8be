// The user's date and time settings and the platform's reading of a
// date-time text by them.
//
// There are two ways to read a date here, for two jobs: StrToDateTime below
// reads a text the way the platform reads a date the user typed (the
// searches and the default date-time format of a key use it), while the
// keyed list compiles its own DateTimeFormat once and cuts each key by it,
// so that a sort of a million dates never goes through these settings.
#pragma once

#include <string>
#include <string_view>

namespace kest {

// The user's date and time settings, written with the letters the platform
// uses: ShortDateFormat like "m/d/yy" or "dd.mm.yyyy", LongTimeFormat "h" or
// "hh", then ":mm:ss", then " AMPM" on a 12-hour clock.
struct TFormatSettings {
  std::string ShortDateFormat = "m/d/yy";
  std::string LongTimeFormat = "h:mm:ss AMPM";
  char DateSeparator = '/';
  char TimeSeparator = ':';
  std::string TimeAMString = "AM";
  std::string TimePMString = "PM";
  int TwoDigitYearCenturyWindow = 50;
};

// The process's settings, filled from the user locale (see collate.h) at
// first use. Callers may change them; ReloadFormatSettings() reads the
// locale again.
TFormatSettings& FormatSettings();
void ReloadFormatSettings();

// Settings for a locale name such as "de_DE" or "en_US"; "C", "POSIX" and
// an empty name give the fall-backs.
TFormatSettings FormatSettingsForLocale(const std::string& LocaleName);

// Reads a date, a time, or a date followed by a time, by the given settings,
// into days since 30 Dec 1899 with the time of day as the fraction.
// Throws EConvertError on a text it cannot read, the empty text included.
double StrToDateTime(std::string_view Text);
double StrToDateTime(std::string_view Text, const TFormatSettings& Settings);

} // namespace kest
