/*
 * Checks how a locale name becomes date and time settings, and how StrToDateTime reads text under
 * them. Expected values are day counts: whole days from 30 Dec 1899 plus the fraction of a day
 * that At computes. The table-driven suites pass their settings explicitly, so they don't depend
 * on the process locale. The year tests work out their expectations from today's date, and the
 * last test changes the process-wide settings, where the order of its steps matters.
 */
#include <kest/platform/collate.h>
#include <kest/platform/sysutils.h>
#include "tests/support/errors.h"
#include "tests/support/locale.h"
#include "tests/support/params.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <string>

namespace kest::test {
namespace {

// Fraction of a day for a time of day.
double At(int Hour, int Minute, int Second = 0, int Millisecond = 0) {
  // The sum is done in int milliseconds; even 23:59:59.999 gives 86399999, far below the int
  // limit. Only the divisor is a double, which keeps the division from truncating to 0. 06:00
  // gives 21600000 / 86400000.0 = 0.25.
  return (((Hour * 60 + Minute) * 60 + Second) * 1000 + Millisecond) / 86400000.0;
}

int ThisYear() {
  std::time_t Now = std::time(nullptr);
  std::tm Local{};
  localtime_r(&Now, &Local);
  // tm_year counts from 1900, so 125 stands for 2025.
  return Local.tm_year + 1900;
}

std::string TwoDigits(int Year) {
  char Text[8];
  // The zero padding matters: 2005 must give "05", not "5". The remainder keeps the text at two
  // digits for the years used here.
  std::snprintf(Text, sizeof Text, "%02d", Year % 100);
  return Text;
}

struct TSettingsCase : TNamedCase {
  const char* Locale;
  const char* ShortDateFormat;
  const char* LongTimeFormat;
  char DateSeparator;
  char TimeSeparator;
  const char* Am;
  const char* Pm;
};

// The fixture shares its name with the function under test and hides it inside this namespace, so
// calls to the function have to be written kest::FormatSettingsForLocale.
class FormatSettingsForLocale : public testing::TestWithParam<TSettingsCase> {};

TEST_P(FormatSettingsForLocale, PatternsInThePlatformsLetters) {
  const TSettingsCase& Case = GetParam();
  TFormatSettings Settings = kest::FormatSettingsForLocale(Case.Locale);
  EXPECT_EQ(Settings.ShortDateFormat, Case.ShortDateFormat);
  EXPECT_EQ(Settings.LongTimeFormat, Case.LongTimeFormat);
  EXPECT_EQ(Settings.DateSeparator, Case.DateSeparator);
  EXPECT_EQ(Settings.TimeSeparator, Case.TimeSeparator);
  EXPECT_EQ(Settings.TimeAMString, Case.Am);
  EXPECT_EQ(Settings.TimePMString, Case.Pm);
  // The window is the same for every locale, including those without data, so it is no column of
  // the table.
  EXPECT_EQ(Settings.TwoDigitYearCenturyWindow, 50);
}

// As ICU 72 describes these locales.
INSTANTIATE_TEST_SUITE_P(
    Locales, FormatSettingsForLocale,
    testing::Values(
        TSettingsCase{"German", "de_DE", "dd.mm.yy", "hh:mm:ss", '.', ':', "AM", "PM"},
        TSettingsCase{"GermanUtf8", "de_DE.UTF-8", "dd.mm.yy", "hh:mm:ss", '.', ':', "AM", "PM"},
        TSettingsCase{"AmericanEnglish", "en_US", "m/d/yy", "h:mm:ss AMPM", '/', ':', "AM", "PM"},
        TSettingsCase{"BritishEnglish", "en_GB", "dd/mm/y", "hh:mm:ss", '/', ':', "am", "pm"},
        TSettingsCase{"Japanese", "ja_JP", "y/mm/dd", "h:mm:ss", '/', ':', "午前", "午後"},
        // "yy. M. d." and "a h:mm:ss"
        TSettingsCase{"Korean", "ko_KR", "yy.m.d", "h:mm:ss AMPM", '.', ':', "오전", "오후"},
        TSettingsCase{"Finnish", "fi_FI", "d.m.y", "h:mm:ss", '.', '.', "ap.", "ip."},
        // quoted "г." dropped
        TSettingsCase{"Bulgarian", "bg_BG", "d.mm.yy", "h:mm:ss", '.', ':', "пр.об.", "сл.об."},
        TSettingsCase{"C", "C", "m/d/yy", "h:mm:ss AMPM", '/', ':', "AM", "PM"},
        TSettingsCase{"Posix", "POSIX", "m/d/yy", "h:mm:ss AMPM", '/', ':', "AM", "PM"},
        TSettingsCase{"CUtf8", "C.UTF-8", "m/d/yy", "h:mm:ss AMPM", '/', ':', "AM", "PM"},
        TSettingsCase{"Empty", "", "m/d/yy", "h:mm:ss AMPM", '/', ':', "AM", "PM"},
        // no data: no borrowed default
        TSettingsCase{"Unknown", "zz_QQ", "m/d/yy", "h:mm:ss AMPM", '/', ':', "AM", "PM"}),
    CaseName());

struct TReadCase : TNamedCase {
  const char* Text;
  // Days from 30 Dec 1899. Before that day the time still counts away from zero: 29.12.1899 12:00
  // is day -1 with half a day taken off, so -1.5 and not -0.5.
  double Expected;
};

class GermanDateTime : public testing::TestWithParam<TReadCase> {};

TEST_P(GermanDateTime, Reads) {
  TFormatSettings German = kest::FormatSettingsForLocale("de_DE");
  // Compares with a tolerance of a few units in the last place, as day plus fraction is rounded
  // and need not match bit for bit.
  EXPECT_DOUBLE_EQ(StrToDateTime(GetParam().Text, German), GetParam().Expected);
}

// 36192 is 1 Feb 1999.
INSTANTIATE_TEST_SUITE_P(
    Texts, GermanDateTime,
    testing::Values(
        TReadCase{"DateAndTime", "01.02.1999 10:20:30", 36192 + At(10, 20, 30)},
        TReadCase{"OneDigitDayAndMonth", "1.2.1999", 36192},
        TReadCase{"BlanksAround", "  01.02.1999  ", 36192},
        TReadCase{"BlanksBetween", "01.02.1999   10:20", 36192 + At(10, 20)},
        TReadCase{"HourAlone", "01.02.1999 10", 36192 + At(10, 0)},
        TReadCase{"TenthsOfASecond", "01.02.1999 10:20:30.5", 36192 + At(10, 20, 30, 500)},
        TReadCase{"Milliseconds", "01.02.1999 10:20:30.125", 36192 + At(10, 20, 30, 125)},
        TReadCase{"Pm", "01.02.1999 10:20 PM", 36192 + At(22, 20)},
        TReadCase{"MidnightAm", "01.02.1999 12:05 am", 36192 + At(0, 5)},
        TReadCase{"NoonPmWithoutBlank", "01.02.1999 12:05pm", 36192 + At(12, 5)},
        TReadCase{"PmBeforeTheTime", "01.02.1999 PM 1:00", 36192 + At(13, 0)},
        TReadCase{"DayZero", "30.12.1899", 0}, TReadCase{"AfterDayZero", "31.12.1899 06:00", 1.25},
        TReadCase{"BeforeDayZero", "29.12.1899 12:00", -1.5},
        TReadCase{"LeapDay", "29.02.2000", 36585}, TReadCase{"FirstDay", "01.01.0001", -693593},
        TReadCase{"LastMoment", "31.12.9999 23:59:59", 2958465 + At(23, 59, 59)},
        TReadCase{"TimeAlone", "10:20", At(10, 20)}, TReadCase{"MidnightAlone", "0:00", 0},
        TReadCase{"LastMillisecondOfADay", "23:59:59.999", At(23, 59, 59, 999)},
        TReadCase{"TimeAlonePm", "11:59:59 PM", At(23, 59, 59)}),
    CaseName());

struct TUnreadableCase : TNamedCase {
  const char* Text;
};

class GermanDateTimeUnreadable : public testing::TestWithParam<TUnreadableCase> {};

TEST_P(GermanDateTimeUnreadable, RefusedWithTheConversionMessage) {
  TFormatSettings German = kest::FormatSettingsForLocale("de_DE");
  const char* Text = GetParam().Text;
  // The message quotes the text exactly as it was passed in: three blanks appear as three blanks
  // between the quotes, although blanks around a readable date are skipped.
  EXPECT_THROW_MSG(StrToDateTime(Text, German), EConvertError,
                   std::string("'") + Text + "' ist kein gültiges Datum und Zeit");
}

// Many of these sit just beyond a text that reads. 29.02.2000 is a date, but 1900 is divisible by
// 100 and not by 400, so it has no leap day. A fraction may have up to three digits, so .125 reads
// and .1234 does not. With an AM or PM marker the hour must lie in 1 to 12, which refuses both
// 13:00 PM and 0:30 AM.
INSTANTIATE_TEST_SUITE_P(
    Texts, GermanDateTimeUnreadable,
    testing::Values(
        TUnreadableCase{"Empty", ""}, TUnreadableCase{"Blanks", "   "},
        TUnreadableCase{"Letter", "x"}, TUnreadableCase{"LeapDayOfACenturyYear", "29.02.1900"},
        TUnreadableCase{"DayBeyondTheMonth", "31.04.2000"},
        TUnreadableCase{"DayZero", "00.01.2000"}, TUnreadableCase{"MonthThirteen", "01.13.2000"},
        TUnreadableCase{"YearZero", "01.02.0000"}, TUnreadableCase{"FiveDigitYear", "01.02.10000"},
        TUnreadableCase{"OtherSeparator", "01/02/1999"}, TUnreadableCase{"FourParts", "1.2.3.4"},
        TUnreadableCase{"IsoTimeMark", "01.02.1999T10:20"},
        TUnreadableCase{"TextAfterTheTime", "01.02.1999 10:20 xyz"},
        TUnreadableCase{"Hour24", "01.02.1999 24:00"}, TUnreadableCase{"Minute60", "10:60"},
        TUnreadableCase{"Second60", "10:20:60"}, TUnreadableCase{"NoMinute", "10:"},
        TUnreadableCase{"FourFractionDigits", "10:20:30.1234"},
        TUnreadableCase{"Hour13Pm", "13:00 PM"}, TUnreadableCase{"HourZeroAm", "0:30 AM"},
        TUnreadableCase{"PmAlone", "PM"}, TUnreadableCase{"DayAlone", "1."},
        TUnreadableCase{"NegativeDay", "-1.2.1999"}),
    CaseName());

struct TLocaleReadCase : TNamedCase {
  const char* Locale;
  const char* Text;
  double Expected;
};

class LocaleDateTime : public testing::TestWithParam<TLocaleReadCase> {};

// The same day, 36192, is written in each locale's own field order: 2/1/1999 in en_US and
// 01/02/1999 in en_GB are both 1 Feb 1999. The Korean cases show that the English markers are
// accepted beside the locale's own.
TEST_P(LocaleDateTime, FieldOrderAndMarkersFollowTheLocale) {
  const TLocaleReadCase& Case = GetParam();
  EXPECT_DOUBLE_EQ(StrToDateTime(Case.Text, kest::FormatSettingsForLocale(Case.Locale)),
                   Case.Expected);
}

// In the Finnish time alone, 10.20.30 would be day 10 of month 20 when read as d.m.y. That is no
// date, so the text is read as a time instead.
INSTANTIATE_TEST_SUITE_P(
    Texts, LocaleDateTime,
    testing::Values(
        TLocaleReadCase{"AmericanDateAndPm", "en_US", "2/1/1999 10:20:30 PM",
                        36192 + At(22, 20, 30)},
        TLocaleReadCase{"AmericanTwoDigitFields", "en_US", "02/01/1999", 36192},
        TLocaleReadCase{"BritishDateAndPm", "en_GB", "01/02/1999 10:20 pm", 36192 + At(22, 20)},
        TLocaleReadCase{"JapaneseYearFirst", "ja_JP", "1999/2/1 10:20:30", 36192 + At(10, 20, 30)},
        TLocaleReadCase{"JapanesePmMarker", "ja_JP", "1999/2/1 午後 1:00", 36192 + At(13, 0)},
        TLocaleReadCase{"KoreanPmMarker", "ko_KR", "1999.2.1 오후 10:20:30",
                        36192 + At(22, 20, 30)},
        TLocaleReadCase{"KoreanEnglishAm", "ko_KR", "1999.2.1 10:20:30 AM", 36192 + At(10, 20, 30)},
        // The same separator for dates and times: a date is tried first.
        TLocaleReadCase{"FinnishDateAndTime", "fi_FI", "1.2.1999 10.20.30", 36192 + At(10, 20, 30)},
        TLocaleReadCase{"FinnishTimeAlone", "fi_FI", "10.20.30", At(10, 20, 30)},
        TLocaleReadCase{"CDateAndPm", "C", "2/1/1999 1:00 PM", 36192 + At(13, 0)}),
    CaseName());

TEST(StrToDateTime, ShortAndMissingYearsDependOnTheCurrentYear) {
  TFormatSettings German = kest::FormatSettingsForLocale("de_DE");
  // German is captured by reference, so the change of its century window further down applies to
  // the reads that follow it.
  auto Read = [&](const std::string& Text) { return StrToDateTime(Text, German); };
  int Year = ThisYear();
  std::string Full = "01.02." + std::to_string(Year);
  EXPECT_EQ(Read("01.02"), Read(Full));
  // With the window of 50 the short years cover Year - 50 to Year + 49.
  EXPECT_EQ(Read("1.2." + TwoDigits(Year - 50)), Read("1.2." + std::to_string(Year - 50)));
  // One year before the window starts, the short year jumps a century ahead. In 2025 the window
  // covers 1975 to 2074, so "75" is 1975 but "74" is 2074. The span is exactly 100 years, which
  // gives each two-digit year one meaning.
  EXPECT_EQ(Read("1.2." + TwoDigits(Year - 51)), Read("1.2." + std::to_string(Year + 49)));
  EXPECT_EQ(Read("1.2." + TwoDigits(Year + 49)), Read("1.2." + std::to_string(Year + 49)));
  // A one-digit year is a short year too and goes through the same window, rather than meaning the
  // year 5.
  EXPECT_EQ(Read("1.2.5"), Read("1.2.05"));
  German.TwoDigitYearCenturyWindow = 0; // the current century
  // Integer division drops the last two digits: 2025 / 100 * 100 is 2000, so "99" must read as
  // 2099 and "00" as 2000.
  int Century = Year / 100 * 100;
  EXPECT_EQ(Read("1.2.99"), Read("1.2." + std::to_string(Century + 99)));
  EXPECT_EQ(Read("1.2.00"), Read("1.2." + std::to_string(Century)));

  // With the year first in the pattern, two parts must still be taken as month and day. "2/1" is 1
  // February of the current year, not a year and a month.
  TFormatSettings Japanese = kest::FormatSettingsForLocale("ja_JP");
  EXPECT_EQ(StrToDateTime("2/1", Japanese), StrToDateTime(std::to_string(Year) + "/2/1", Japanese));
}

using ProcessSettings = LocaleTest;

TEST_F(ProcessSettings, OneArgumentFormUsesTheProcessSettings) {
  UseLocale("de_DE");
  EXPECT_DOUBLE_EQ(StrToDateTime("01.02.1999 10:20"), 36192 + At(10, 20));
  // Writes straight into the process settings; the next one-argument call must already see the new
  // separator.
  FormatSettings().DateSeparator = '-';
  EXPECT_DOUBLE_EQ(StrToDateTime("01-02-1999"), 36192);
  // The separator replaces the old one instead of adding to it, so the dotted form that read
  // before is now refused.
  EXPECT_THROW_MSG(StrToDateTime("01.02.1999"), EConvertError,
                   "'01.02.1999' ist kein gültiges Datum und Zeit");
  // Reloading discards the edit and derives the settings from the locale again, which brings the
  // dot back.
  ReloadFormatSettings();
  EXPECT_EQ(FormatSettings().DateSeparator, '.');
  // No reload follows here: switching the locale must by itself be enough for the month-first
  // order to apply.
  UseLocale("en_US");
  EXPECT_DOUBLE_EQ(StrToDateTime("2/1/1999"), 36192);
}

} // namespace
} // namespace kest::test
