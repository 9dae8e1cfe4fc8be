#include <kest/platform/collate.h>
#include <kest/platform/sysutils.h>
#include "tests/support/locale.h"
#include "tests/support/params.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace kest::test {
namespace {

// Reduces a comparison result to -1, 0 or 1, because just its sign carries meaning: for 7 this is
// 1 - 0, for -7 it is 0 - 1.
int Sign(int Value) {
  return (Value > 0) - (Value < 0);
}

// Each test names its locale; the one before is restored afterwards.
using UserLocaleChoice = LocaleTest;
using Collation = LocaleTest;

struct TLocaleIdCase : TNamedCase {
  const char* Locale;
  const char* Id;
};

class IcuLocaleId : public testing::TestWithParam<TLocaleIdCase> {};

TEST_P(IcuLocaleId, DropsCodeSetAndModifierAndMapsNeutralNamesToNothing) {
  // The qualification is needed because the fixture class has the same name as the function and
  // would be found first.
  EXPECT_EQ(kest::IcuLocaleId(GetParam().Locale), GetParam().Id);
}

// A modifier such as "@euro" is dropped, but a collation keyword is kept because it selects a
// different sort order. The neutral names give an empty identifier, with or without a code set.
INSTANTIATE_TEST_SUITE_P(
    Names, IcuLocaleId,
    testing::Values(TLocaleIdCase{"LanguageAndTerritory", "de_DE", "de_DE"},
                    TLocaleIdCase{"CodeSet", "de_DE.UTF-8", "de_DE"},
                    TLocaleIdCase{"Modifier", "de_DE@euro", "de_DE"},
                    TLocaleIdCase{"CodeSetAndModifier", "de_DE.ISO-8859-15@euro", "de_DE"},
                    TLocaleIdCase{"CollationKeyword", "de_DE@collation=phonebook",
                                  "de_DE@collation=phonebook"},
                    TLocaleIdCase{"C", "C", ""}, TLocaleIdCase{"Posix", "POSIX", ""},
                    TLocaleIdCase{"CUtf8", "C.UTF-8", ""}, TLocaleIdCase{"Empty", "", ""}),
    CaseName());

TEST_F(UserLocaleChoice, SettingItReplacesCollationAndFormatSettings) {
  SetUserLocale("de_DE.UTF-8");
  EXPECT_EQ(UserLocale(), "de_DE.UTF-8");
  EXPECT_EQ(UserTimeLocale(), "de_DE.UTF-8");
  EXPECT_EQ(FormatSettings().ShortDateFormat, "dd.mm.yy");
  EXPECT_LT(CompareLocaleText("Öl", "Zebra"), 0);

  SetUserLocale("sv_SE");
  EXPECT_EQ(FormatSettings().ShortDateFormat, "y-mm-dd");
  EXPECT_GT(CompareLocaleText("Öl", "Zebra"), 0); // Swedish puts Ö after Z

  // The neutral locale still collates by letter. Compared by bytes, "Öl" would come after "Zebra",
  // since its first UTF-8 byte is 0xC3 and "Z" is 0x5A.
  SetUserLocale("C");
  EXPECT_EQ(FormatSettings().ShortDateFormat, "m/d/yy");
  EXPECT_LT(CompareLocaleText("Öl", "Zebra"), 0);
}

struct TCompareCase : TNamedCase {
  const char* A;
  const char* B;
  int Expected;
};

using GermanCollation = WithCases<LocaleTest, TCompareCase>;

// Swapping the arguments must flip the sign, and an expected 0 must stay 0. The euro case compares
// a lone byte 0x80, which is not valid UTF-8 and so is read as Windows-1252, with the UTF-8 euro
// sign.
TEST_P(GermanCollation, TableInBothDirections) {
  const TCompareCase& Case = GetParam();
  UseLocale("de_DE");
  EXPECT_EQ(Sign(CompareLocaleText(Case.A, Case.B)), Case.Expected);
  EXPECT_EQ(Sign(CompareLocaleText(Case.B, Case.A)), -Case.Expected);
}

// Orders seen under ICU 72 with the de_DE collation.
INSTANTIATE_TEST_SUITE_P(Pairs, GermanCollation,
                         testing::Values(TCompareCase{"SpaceBeforeLetter", "a b", "ab", -1},
                                         TCompareCase{"DigitsAsText", "10", "9", -1},
                                         TCompareCase{"Windows1252EuroIsTheEuro", "\x80", "€", 0}),
                         CaseName());

TEST_F(Collation, UmlautsSortNextToTheirBaseLetter) {
  UseLocale("de_DE");
  std::vector<std::string> Words = {"Zebra",   "Öl",   "apfel", "Pferd",
                                    "Ägypten", "Ofen", "Affe",  "Bär"};
  const std::vector<std::string> Expected = {"Affe", "Ägypten", "apfel", "Bär",
                                             "Ofen", "Öl",      "Pferd", "Zebra"};
  std::sort(Words.begin(), Words.end(),
            [](const std::string& A, const std::string& B) { return CompareLocaleText(A, B) < 0; });
  EXPECT_EQ(Words, Expected);
  // Sorting by key must agree with sorting by comparison. No two of the words compare equal, so
  // std::sort not being stable can't affect the result.
  std::sort(Words.begin(), Words.end(), [](const std::string& A, const std::string& B) {
    return LocaleSortKey(A) < LocaleSortKey(B);
  });
  EXPECT_EQ(Words, Expected);
}

// All 20 texts are paired with each other in both directions and with themselves, under three
// locales, which makes 1200 comparisons. Equality counts too: texts that compare equal need
// identical keys, or a lookup by key would miss them.
TEST_F(Collation, SortKeyOrderIsTheComparisonOrder) {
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

// A text read once for many comparisons compares exactly as the text
// itself, in plain and in natural order, whichever way it was written.
TEST_F(Collation, AComparandComparesAsTheTextItWasMadeFrom) {
  const std::vector<std::string> Texts = {
      "",       "a",       "A",    "a b",  "á",       "Müller", "M\xfcller", "Mueller",
      "Straße", "STRASSE", "a9",   "a10",  "a010",    "\x80",   "€",         "\xff\xfe",
      "Öl",     "ol",      "-1.5", "\x01", "Kiel   ", "kIEL"};
  for (const char* Locale : {"de_DE", "sv_SE", "C"}) {
    UseLocale(Locale);
    for (const std::string& B : Texts) {
      const std::u16string Comparand = LocaleComparand(B);
      for (const std::string& A : Texts)
        for (bool Natural : {false, true})
          EXPECT_EQ(CompareLocaleText(A, Comparand, Natural), CompareLocaleText(A, B, Natural))
              << Locale << ": \"" << A << "\" vs \"" << B << "\"" << (Natural ? ", natural" : "");
    }
  }
}

// The bytes a comparison reads: both texts for two texts, only the other
// one for a comparand.
TEST_F(Collation, AComparisonWithAComparandReadsOnlyTheOtherText) {
  UseLocale("de_DE");
  const std::string Long(100'000, 'x');
  const std::u16string Comparand = LocaleComparand(Long);
  const std::uint64_t Before = LocaleBytesRead();
  CompareLocaleText("kurz", Long);
  EXPECT_EQ(LocaleBytesRead() - Before, 4 + Long.size());
  CompareLocaleText("kurz", Comparand);
  EXPECT_EQ(LocaleBytesRead() - Before, 4 + Long.size() + 4);
}

TEST_F(Collation, UnknownLocaleFallsBackToTheRootCollation) {
  UseLocale("zz_QQ");
  // By bytes "B" (0x42) would precede "a" (0x61), so this result shows that a real collation is in
  // use. The next checks show that it ignores case, in the comparison and in the key.
  EXPECT_LT(CompareLocaleText("a", "B"), 0);
  EXPECT_EQ(CompareLocaleText("a", "A"), 0);
  EXPECT_EQ(LocaleSortKey("a"), LocaleSortKey("A"));
}

struct TUtf8Case : TNamedCase {
  std::string Text;
  std::string Utf8;
};

class TextToUtf8 : public testing::TestWithParam<TUtf8Case> {};

TEST_P(TextToUtf8, KeepsValidUtf8AndReadsAnythingElseAsWindows1252) {
  EXPECT_EQ(kest::TextToUtf8(GetParam().Text), GetParam().Utf8);
}

// The later cases look like UTF-8 but break its rules: a cut sequence, an overlong form, a
// surrogate, and a value above U+10FFFF. Their bytes are then converted one by one, so ED A0 80
// becomes "í", a no-break space and "€". The five bytes that Windows-1252 leaves undefined keep
// their number as code point: 0x81 becomes U+0081, stored as C2 81.
INSTANTIATE_TEST_SUITE_P(
    Texts, TextToUtf8,
    testing::Values(TUtf8Case{"Ascii", "plain", "plain"}, TUtf8Case{"Empty", "", ""},
                    TUtf8Case{"Utf8", "Müller", "Müller"},
                    TUtf8Case{"Utf8OutsideTheBmp", "\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80"},
                    TUtf8Case{"Windows1252Umlaut", "M\xfcller", "Müller"},
                    TUtf8Case{"Windows1252Signs", "\x80\x8a\x9f", "€ŠŸ"},
                    TUtf8Case{"UndefinedIn1252", "\x81\x8d\x8f\x90\x9d",
                              "\xc2\x81\xc2\x8d\xc2\x8f\xc2\x90\xc2\x9d"},
                    TUtf8Case{"Latin1Range", "\xa0\xff", "\xc2\xa0ÿ"},
                    TUtf8Case{"CutSequence", "\xc3", "Ã"},
                    TUtf8Case{"OverlongForm", "\xc0\xaf", "À¯"},
                    TUtf8Case{"Surrogate", "\xed\xa0\x80", "í\xc2\xa0€"},
                    TUtf8Case{"BeyondTheLastCodePoint", "ok \xf4\x90\x80\x80", "ok ô\xc2\x90€€"}),
    CaseName());

} // namespace
} // namespace kest::test
