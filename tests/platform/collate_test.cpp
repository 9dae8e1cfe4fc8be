#include <kest/platform/collate.h>
#include <kest/platform/sysutils.h>
#include "tests/support/locale.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace kest {
namespace {

int Sign(int Value) {
  return (Value > 0) - (Value < 0);
}

// Each test names its locale; the one before is restored afterwards.
using UserLocaleTest = test::LocaleTest;
using CollationTest = test::LocaleTest;

TEST(IcuLocaleId, DropsCodeSetAndModifierAndMapsNeutralNamesToNothing) {
  const std::pair<const char*, const char*> Cases[] = {
      {"de_DE", "de_DE"},
      {"de_DE.UTF-8", "de_DE"},
      {"de_DE@euro", "de_DE"},
      {"de_DE.ISO-8859-15@euro", "de_DE"},
      {"de_DE@collation=phonebook", "de_DE@collation=phonebook"},
      {"C", ""},
      {"POSIX", ""},
      {"C.UTF-8", ""},
      {"", ""},
  };
  for (const auto& [Name, Id] : Cases)
    EXPECT_EQ(IcuLocaleId(Name), Id) << Name;
}

TEST_F(UserLocaleTest, SettingItReplacesCollationAndFormatSettings) {
  SetUserLocale("de_DE.UTF-8");
  EXPECT_EQ(UserLocale(), "de_DE.UTF-8");
  EXPECT_EQ(UserTimeLocale(), "de_DE.UTF-8");
  EXPECT_EQ(FormatSettings().ShortDateFormat, "dd.mm.yy");
  EXPECT_LT(CompareLocaleText("Öl", "Zebra"), 0);

  SetUserLocale("sv_SE");
  EXPECT_EQ(FormatSettings().ShortDateFormat, "y-mm-dd");
  EXPECT_GT(CompareLocaleText("Öl", "Zebra"), 0); // Swedish puts Ö after Z

  SetUserLocale("C");
  EXPECT_EQ(FormatSettings().ShortDateFormat, "m/d/yy");
  EXPECT_LT(CompareLocaleText("Öl", "Zebra"), 0);
}

struct TCompareCase {
  const char* A;
  const char* B;
  int Expected;
};

// Orders seen under ICU 72 with the de_DE collation.
const TCompareCase GermanCases[] = {
    {"a", "B", -1},
    {"a", "A", 0},
    {"ZEBRA", "zebra", 0},
    {"a", "á", -1},
    {"á", "b", -1},
    {"Öl", "Ofen", 1},
    {"Öl", "Pferd", -1},
    {"Müller", "Muller", 1},
    {"Müller", "MÜLLER", 0},
    {"M\xfcller", "Müller", 0}, // Windows-1252 bytes
    {"M\xdcLLER", "müller", 0},
    {"Strasse", "Straße", -1},
    {"", "a", -1},
    {"a", "ab", -1},
    {"a b", "ab", -1},
    {"10", "9", -1},
    {"\x80", "€", 0},
};

TEST_F(CollationTest, GermanTableInBothDirections) {
  UseLocale("de_DE");
  for (const TCompareCase& Case : GermanCases) {
    SCOPED_TRACE(testing::Message() << '"' << Case.A << "\" vs \"" << Case.B << '"');
    EXPECT_EQ(Sign(CompareLocaleText(Case.A, Case.B)), Case.Expected);
    EXPECT_EQ(Sign(CompareLocaleText(Case.B, Case.A)), -Case.Expected);
  }
}

TEST_F(CollationTest, UmlautsSortNextToTheirBaseLetter) {
  UseLocale("de_DE");
  std::vector<std::string> Words = {"Zebra",   "Öl",   "apfel", "Pferd",
                                    "Ägypten", "Ofen", "Affe",  "Bär"};
  const std::vector<std::string> Expected = {"Affe", "Ägypten", "apfel", "Bär",
                                             "Ofen", "Öl",      "Pferd", "Zebra"};
  std::sort(Words.begin(), Words.end(),
            [](const std::string& A, const std::string& B) { return CompareLocaleText(A, B) < 0; });
  EXPECT_EQ(Words, Expected);
  std::sort(Words.begin(), Words.end(), [](const std::string& A, const std::string& B) {
    return LocaleSortKey(A) < LocaleSortKey(B);
  });
  EXPECT_EQ(Words, Expected);
}

TEST_F(CollationTest, SortKeyOrderIsTheComparisonOrder) {
  std::vector<std::string> Texts = {
      "",        "a",      "A",       "ab", "a b", "á",    "b",  "Müller", "M\xfcller", "Muller",
      "Mueller", "Straße", "STRASSE", "10", "9",   "\x80", "zz", "Öl",     "ol",        "-"};
  for (const char* Locale : {"de_DE", "en_US", "C"}) {
    UseLocale(Locale);
    for (const std::string& A : Texts) {
      for (const std::string& B : Texts) {
        SCOPED_TRACE(testing::Message() << Locale << ": \"" << A << "\" vs \"" << B << '"');
        std::string KeyA = LocaleSortKey(A), KeyB = LocaleSortKey(B);
        // std::string compares bytes as unsigned, a shorter prefix first.
        EXPECT_EQ(Sign(KeyA.compare(KeyB)), Sign(CompareLocaleText(A, B)));
      }
    }
  }
}

TEST_F(CollationTest, UnknownLocaleFallsBackToTheRootCollation) {
  UseLocale("zz_QQ");
  EXPECT_LT(CompareLocaleText("a", "B"), 0);
  EXPECT_EQ(CompareLocaleText("a", "A"), 0);
  EXPECT_EQ(LocaleSortKey("a"), LocaleSortKey("A"));
}

TEST(TextToUtf8, KeepsValidUtf8AndReadsAnythingElseAsWindows1252) {
  const std::pair<std::string, std::string> Cases[] = {
      {"plain", "plain"},
      {"", ""},
      {"Müller", "Müller"},
      {"\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80"}, // outside the BMP
      {"M\xfcller", "Müller"},
      {"\x80\x8a\x9f", "€ŠŸ"},
      {"\x81\x8d\x8f\x90\x9d", "\xc2\x81\xc2\x8d\xc2\x8f\xc2\x90\xc2\x9d"}, // undefined in 1252
      {"\xa0\xff", "\xc2\xa0ÿ"},
      {"\xc3", "Ã"},                             // cut sequence
      {"\xc0\xaf", "À¯"},                        // overlong form
      {"\xed\xa0\x80", "í\xc2\xa0€"},            // surrogate
      {"ok \xf4\x90\x80\x80", "ok ô\xc2\x90€€"}, // beyond U+10FFFF
  };
  for (const auto& [Text, Utf8] : Cases)
    EXPECT_EQ(TextToUtf8(Text), Utf8) << Text;
}

} // namespace
} // namespace kest
