#include <kest/platform/collate.h>
#include <kest/platform/sysutils.h>
#include "tests/support/errors.h"
#include "tests/support/locale.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>

namespace kest {
namespace {

// Fraction of a day for a time of day.
double At(int Hour, int Minute, int Second = 0, int Millisecond = 0) {
  return (((Hour * 60 + Minute) * 60 + Second) * 1000 + Millisecond) / 86400000.0;
}

int ThisYear() {
  std::time_t Now = std::time(nullptr);
  std::tm Local{};
  localtime_r(&Now, &Local);
  return Local.tm_year + 1900;
}

std::string TwoDigits(int Year) {
  char Text[8];
  std::snprintf(Text, sizeof Text, "%02d", Year % 100);
  return Text;
}

struct TSettingsCase {
  const char* Locale;
  const char* ShortDateFormat;
  const char* LongTimeFormat;
  char DateSeparator;
  char TimeSeparator;
  const char* Am;
  const char* Pm;
};

// As ICU 72 describes these locales.
const TSettingsCase SettingsCases[] = {
    {"de_DE", "dd.mm.yy", "hh:mm:ss", '.', ':', "AM", "PM"},
    {"de_DE.UTF-8", "dd.mm.yy", "hh:mm:ss", '.', ':', "AM", "PM"},
    {"en_US", "m/d/yy", "h:mm:ss AMPM", '/', ':', "AM", "PM"},
    {"en_GB", "dd/mm/y", "hh:mm:ss", '/', ':', "am", "pm"},
    {"ja_JP", "y/mm/dd", "h:mm:ss", '/', ':', "午前", "午後"},
    {"ko_KR", "yy.m.d", "h:mm:ss AMPM", '.', ':', "오전", "오후"}, // "yy. M. d." and "a h:mm:ss"
    {"fi_FI", "d.m.y", "h:mm:ss", '.', '.', "ap.", "ip."},
    {"bg_BG", "d.mm.yy", "h:mm:ss", '.', ':', "пр.об.", "сл.об."}, // quoted "г." dropped
    {"C", "m/d/yy", "h:mm:ss AMPM", '/', ':', "AM", "PM"},
    {"POSIX", "m/d/yy", "h:mm:ss AMPM", '/', ':', "AM", "PM"},
    {"C.UTF-8", "m/d/yy", "h:mm:ss AMPM", '/', ':', "AM", "PM"},
    {"", "m/d/yy", "h:mm:ss AMPM", '/', ':', "AM", "PM"},
    {"zz_QQ", "m/d/yy", "h:mm:ss AMPM", '/', ':', "AM", "PM"}, // no data: no borrowed default
};

TEST(FormatSettingsForLocale, PatternsInThePlatformsLetters) {
  for (const TSettingsCase& Case : SettingsCases) {
    SCOPED_TRACE(Case.Locale);
    TFormatSettings Settings = FormatSettingsForLocale(Case.Locale);
    EXPECT_EQ(Settings.ShortDateFormat, Case.ShortDateFormat);
    EXPECT_EQ(Settings.LongTimeFormat, Case.LongTimeFormat);
    EXPECT_EQ(Settings.DateSeparator, Case.DateSeparator);
    EXPECT_EQ(Settings.TimeSeparator, Case.TimeSeparator);
    EXPECT_EQ(Settings.TimeAMString, Case.Am);
    EXPECT_EQ(Settings.TimePMString, Case.Pm);
    EXPECT_EQ(Settings.TwoDigitYearCenturyWindow, 50);
  }
}

struct TReadCase {
  const char* Text;
  double Expected;
};

// 36192 is 1 Feb 1999.
const TReadCase GermanGood[] = {
    {"01.02.1999 10:20:30", 36192 + At(10, 20, 30)},
    {"1.2.1999", 36192},
    {"  01.02.1999  ", 36192},
    {"01.02.1999   10:20", 36192 + At(10, 20)},
    {"01.02.1999 10", 36192 + At(10, 0)},
    {"01.02.1999 10:20:30.5", 36192 + At(10, 20, 30, 500)},
    {"01.02.1999 10:20:30.125", 36192 + At(10, 20, 30, 125)},
    {"01.02.1999 10:20 PM", 36192 + At(22, 20)},
    {"01.02.1999 12:05 am", 36192 + At(0, 5)},
    {"01.02.1999 12:05pm", 36192 + At(12, 5)},
    {"01.02.1999 PM 1:00", 36192 + At(13, 0)},
    {"30.12.1899", 0},
    {"31.12.1899 06:00", 1.25},
    {"29.12.1899 12:00", -1.5},
    {"29.02.2000", 36585},
    {"01.01.0001", -693593},
    {"31.12.9999 23:59:59", 2958465 + At(23, 59, 59)},
    {"10:20", At(10, 20)},
    {"0:00", 0},
    {"23:59:59.999", At(23, 59, 59, 999)},
    {"11:59:59 PM", At(23, 59, 59)},
};

const char* const GermanBad[] = {
    "",
    "   ",
    "x",
    "29.02.1900",
    "31.04.2000",
    "00.01.2000",
    "01.13.2000",
    "01.02.0000",
    "01.02.10000",
    "01/02/1999",
    "1.2.3.4",
    "01.02.1999T10:20",
    "01.02.1999 10:20 xyz",
    "01.02.1999 24:00",
    "10:60",
    "10:20:60",
    "10:",
    "10:20:30.1234",
    "13:00 PM",
    "0:30 AM",
    "PM",
    "1.",
    "-1.2.1999",
};

TEST(StrToDateTime, ReadsGermanDatesAndTimes) {
  TFormatSettings German = FormatSettingsForLocale("de_DE");
  for (const TReadCase& Case : GermanGood)
    EXPECT_DOUBLE_EQ(StrToDateTime(Case.Text, German), Case.Expected) << Case.Text;
}

TEST(StrToDateTime, RefusesUnreadableTextWithTheConversionMessage) {
  TFormatSettings German = FormatSettingsForLocale("de_DE");
  for (const char* Text : GermanBad) {
    EXPECT_THROW_MSG(StrToDateTime(Text, German), EConvertError,
                     std::string("'") + Text + "' ist kein gültiges Datum und Zeit")
        << Text;
  }
}

TEST(StrToDateTime, FieldOrderAndMarkersFollowTheLocale) {
  const struct {
    const char* Locale;
    const char* Text;
    double Expected;
  } Cases[] = {
      {"en_US", "2/1/1999 10:20:30 PM", 36192 + At(22, 20, 30)},
      {"en_US", "02/01/1999", 36192},
      {"en_GB", "01/02/1999 10:20 pm", 36192 + At(22, 20)},
      {"ja_JP", "1999/2/1 10:20:30", 36192 + At(10, 20, 30)},
      {"ja_JP", "1999/2/1 午後 1:00", 36192 + At(13, 0)},
      {"ko_KR", "1999.2.1 오후 10:20:30", 36192 + At(22, 20, 30)},
      {"ko_KR", "1999.2.1 10:20:30 AM", 36192 + At(10, 20, 30)},
      // The same separator for dates and times: a date is tried first.
      {"fi_FI", "1.2.1999 10.20.30", 36192 + At(10, 20, 30)},
      {"fi_FI", "10.20.30", At(10, 20, 30)},
      {"C", "2/1/1999 1:00 PM", 36192 + At(13, 0)},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(testing::Message() << Case.Locale << ": " << Case.Text);
    EXPECT_DOUBLE_EQ(StrToDateTime(Case.Text, FormatSettingsForLocale(Case.Locale)), Case.Expected);
  }
}

TEST(StrToDateTime, ShortAndMissingYearsDependOnTheCurrentYear) {
  TFormatSettings German = FormatSettingsForLocale("de_DE");
  auto Read = [&](const std::string& Text) { return StrToDateTime(Text, German); };
  int Year = ThisYear();
  std::string Full = "01.02." + std::to_string(Year);
  EXPECT_EQ(Read("01.02"), Read(Full));
  // With the window of 50 the short years cover Year - 50 to Year + 49.
  EXPECT_EQ(Read("1.2." + TwoDigits(Year - 50)), Read("1.2." + std::to_string(Year - 50)));
  EXPECT_EQ(Read("1.2." + TwoDigits(Year - 51)), Read("1.2." + std::to_string(Year + 49)));
  EXPECT_EQ(Read("1.2." + TwoDigits(Year + 49)), Read("1.2." + std::to_string(Year + 49)));
  EXPECT_EQ(Read("1.2.5"), Read("1.2.05"));
  German.TwoDigitYearCenturyWindow = 0; // the current century
  int Century = Year / 100 * 100;
  EXPECT_EQ(Read("1.2.99"), Read("1.2." + std::to_string(Century + 99)));
  EXPECT_EQ(Read("1.2.00"), Read("1.2." + std::to_string(Century)));

  TFormatSettings Japanese = FormatSettingsForLocale("ja_JP");
  EXPECT_EQ(StrToDateTime("2/1", Japanese), StrToDateTime(std::to_string(Year) + "/2/1", Japanese));
}

using ProcessSettingsTest = test::LocaleTest;

TEST_F(ProcessSettingsTest, OneArgumentFormUsesTheProcessSettings) {
  UseLocale("de_DE");
  EXPECT_DOUBLE_EQ(StrToDateTime("01.02.1999 10:20"), 36192 + At(10, 20));
  FormatSettings().DateSeparator = '-';
  EXPECT_DOUBLE_EQ(StrToDateTime("01-02-1999"), 36192);
  EXPECT_THROW_MSG(StrToDateTime("01.02.1999"), EConvertError,
                   "'01.02.1999' ist kein gültiges Datum und Zeit");
  ReloadFormatSettings();
  EXPECT_EQ(FormatSettings().DateSeparator, '.');
  UseLocale("en_US");
  EXPECT_DOUBLE_EQ(StrToDateTime("2/1/1999"), 36192);
}

} // namespace
} // namespace kest
