// Natural order of the keyed list: runs of digits in locale-text keys
// compare by their value, as ICU's numeric collation reads them.
//
// What that collation does at the edges, and these cases hold it to:
//   - leading zeros do not count: "a01", "a1" and "a001" are equal keys;
//   - a digit run of any length compares by value, beyond 64 bits too;
//   - only digits belong to a number: "-" and "+" are characters that sort
//     before the digits, so "-5" comes before "-10", and a decimal point
//     splits "1.05" into the numbers 1 and 5 (equal to "1.5");
//   - case is still ignored and accents still count, after the numbers.
#include "keyedlist/kestlistaccess.h"
#include "tests/keyedlist/listfixture.h"
#include "tests/support/locale.h"
#include "tests/support/params.h"

#include <random>

namespace kest::test {
namespace {

using Strings = std::vector<std::string>;
using ObjectList = std::vector<std::intptr_t>;

using KestListNatural = GermanLocaleTest;

struct TNaturalCase : TNamedCase {
  Strings Input;
  Strings Natural; // after Sort and the tie pass, natural order on
  Strings Plain;   // the same, natural order off
  TKestSortType Type = soString;
  bool Descending = false;
  // The tie pass of a numeric sort would put the texts reading 0 back in
  // object order, over the text order that the case shows.
  bool Ties = true;
};

using KestListNaturalSort = WithCases<GermanLocaleTest, TNaturalCase>;

Strings SortedTexts(const TNaturalCase& C, bool Natural) {
  auto List = MakeList(C.Input, C.Type);
  List->SetNaturalOrder(Natural);
  List->SetSortDescending(C.Descending);
  List->Sort();
  if (C.Ties)
    List->OrderTiesByObject();
  return Texts(*List);
}

TEST_P(KestListNaturalSort, OrdersDigitRunsByValueOnlyWhenOn) {
  const TNaturalCase& C = GetParam();
  EXPECT_EQ(SortedTexts(C, true), C.Natural);
  EXPECT_EQ(SortedTexts(C, false), C.Plain);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KestListNaturalSort,
    testing::Values(TNaturalCase{"CaseIgnored",
                                 {"file2", "FILE10", "File1"},
                                 {"File1", "file2", "FILE10"},
                                 {"File1", "FILE10", "file2"}},
                    TNaturalCase{"TextAfterTheNumber",
                                 {"a10b", "a10", "a9"},
                                 {"a9", "a10", "a10b"},
                                 {"a10", "a10b", "a9"}},
                    TNaturalCase{"Descending",
                                 {"a9", "a10b", "a10"},
                                 {"a10b", "a10", "a9"},
                                 {"a9", "a10b", "a10"},
                                 soString,
                                 true},
                    TNaturalCase{"AccentsCountAfterTheNumbers",
                                 {"Öl2", "Ol10", "Öl10", "Ol2"},
                                 {"Ol2", "Öl2", "Ol10", "Öl10"},
                                 {"Ol10", "Öl10", "Ol2", "Öl2"}},
                    // Equal keys: the tie pass keeps them in their former order.
                    TNaturalCase{"LeadingZerosDoNotCount",
                                 {"a1", "a001", "a2", "a01"},
                                 {"a1", "a001", "a01", "a2"},
                                 {"a001", "a01", "a1", "a2"}},
                    TNaturalCase{"DigitRunsBeyondSixtyFourBits",
                                 {"n100000000000000000000000", "n18446744073709551616",
                                  "n99999999999999999999999", "n18446744073709551615"},
                                 {"n18446744073709551615", "n18446744073709551616",
                                  "n99999999999999999999999", "n100000000000000000000000"},
                                 {"n100000000000000000000000", "n18446744073709551615",
                                  "n18446744073709551616", "n99999999999999999999999"}},
                    TNaturalCase{"DigitsAtTheStart",
                                 {"apple", "100", "10 apples", "9 pears"},
                                 {"9 pears", "10 apples", "100", "apple"},
                                 {"10 apples", "100", "9 pears", "apple"}},
                    TNaturalCase{"SignsAreCharactersOfTheirOwn",
                                 {"3", "-10", "+2", "-5"},
                                 {"-5", "-10", "+2", "3"},
                                 {"-10", "-5", "+2", "3"}},
                    TNaturalCase{"ADecimalPointSplitsTheNumber",
                                 {"1.10", "1.5", "1.05"},
                                 {"1.5", "1.05", "1.10"},
                                 {"1.05", "1.10", "1.5"}},
                    TNaturalCase{
                        "EmptyTextFirst", {"a1", "0", ""}, {"", "0", "a1"}, {"", "0", "a1"}},
                    TNaturalCase{"NumericKeysUnchangedWithTheirZeroRunInPlainTextOrder",
                                 {"x10", "5", "x9", "a"},
                                 {"a", "x10", "x9", "5"},
                                 {"a", "x10", "x9", "5"},
                                 soNumeric,
                                 false,
                                 false},
                    TNaturalCase{"CaseSensitiveKeysUnchanged",
                                 {"a9", "a10", "A2"},
                                 {"A2", "a10", "a9"},
                                 {"A2", "a10", "a9"},
                                 soStringCaseSensitive},
                    TNaturalCase{"DateKeysUnchanged",
                                 {"02.01.10", "10.01.10", "1.1.10"},
                                 {"1.1.10", "02.01.10", "10.01.10"},
                                 {"1.1.10", "02.01.10", "10.01.10"},
                                 soDate}),
    CaseName());

TEST_F(KestListNatural, FindKeyAndIndexOfCompareByValue) {
  const Strings Input{"a10", "a2", "a9"};
  int Index = -1;
  auto Natural = MakeList(Input);
  Natural->SetNaturalOrder(true);
  Natural->SetSorted(true);
  EXPECT_EQ(Texts(*Natural), (Strings{"a2", "a9", "a10"}));
  EXPECT_TRUE(Natural->FindKey("A10", Index));
  EXPECT_EQ(Index, 2);
  EXPECT_FALSE(Natural->FindKey("a3", Index));
  EXPECT_EQ(Index, 1);
  EXPECT_EQ(Natural->IndexOf("a09"), 1) << "leading zeros do not count";

  auto Plain = MakeList(Input);
  Plain->SetSorted(true);
  EXPECT_EQ(Texts(*Plain), (Strings{"a10", "a2", "a9"}));
  EXPECT_FALSE(Plain->FindKey("a3", Index));
  EXPECT_EQ(Index, 2);
  EXPECT_EQ(Plain->IndexOf("a09"), -1);

  auto Scanned = MakeList(Input);
  Scanned->SetNaturalOrder(true);
  EXPECT_EQ(Scanned->IndexOf("a0010"), 0) << "the scan outside sorted mode";
}

// Sorted mode keeps its order when the setting changes, where the order
// depends on it.
TEST_F(KestListNatural, SortedModeResortsWhenTheSettingChanges) {
  auto List = MakeList({"a9", "a10", "a2"});
  List->SetSorted(true);
  EventLog Log;
  Log.Attach(*List);
  List->SetNaturalOrder(true);
  EXPECT_EQ(Texts(*List), (Strings{"a2", "a9", "a10"}));
  EXPECT_EQ(Log.Events, "BA");
  List->SetNaturalOrder(false);
  EXPECT_EQ(Texts(*List), (Strings{"a10", "a2", "a9"}));

  auto CaseSensitive = MakeList({"a9", "a10"}, soStringCaseSensitive);
  CaseSensitive->SetSorted(true);
  EventLog Quiet;
  Quiet.Attach(*CaseSensitive);
  CaseSensitive->SetNaturalOrder(true);
  EXPECT_EQ(Quiet.Events, "") << "byte order does not depend on the setting";
}

// The keys a sort keeps for the tie pass belong to its setting: "a01" and
// "a1" differ in plain order and are equal in natural order, so the tie
// pass after a change must read them again.
TEST_F(KestListNatural, ChangingTheSettingDropsKeysKeptByTheSort) {
  auto ToNatural = MakeList({"a1", "a01"});
  ToNatural->Sort();
  ASSERT_EQ(Objects(*ToNatural), (ObjectList{1, 0}));
  ToNatural->SetNaturalOrder(true);
  ToNatural->OrderTiesByObject();
  EXPECT_EQ(Objects(*ToNatural), (ObjectList{0, 1})) << "equal keys now, put in object order";

  auto ToPlain = MakeList({"a01", "a1"});
  ToPlain->SetNaturalOrder(true);
  ToPlain->Sort(); // equal keys: the quicksort swaps the two
  ASSERT_EQ(Objects(*ToPlain), (ObjectList{1, 0}));
  ToPlain->SetNaturalOrder(false);
  ToPlain->OrderTiesByObject();
  EXPECT_EQ(Objects(*ToPlain), (ObjectList{1, 0})) << "different keys now, no tie to order";
}

// The collation in natural order is the locale's own: Swedish puts "Ö"
// after "Z", German next to "O".
TEST_F(KestListNatural, FollowsAChangeOfTheUserLocale) {
  const Strings Input{"Öl10", "Zug1", "Öl2"};
  auto German = MakeList(Input);
  German->SetNaturalOrder(true);
  German->Sort();
  EXPECT_EQ(Texts(*German), (Strings{"Öl2", "Öl10", "Zug1"}));
  UseLocale("sv_SE");
  auto Swedish = MakeList(Input);
  Swedish->SetNaturalOrder(true);
  Swedish->Sort();
  EXPECT_EQ(Texts(*Swedish), (Strings{"Zug1", "Öl2", "Öl10"}));
}

// Texts with digit runs of every kind: leading zeros, long runs, case.
Strings RandomNumberedTexts(std::mt19937& Random, int Count) {
  const char* const Stems[] = {"a", "A", "file", "File", "ä", ""};
  Strings Result;
  for (int I = 0; I < Count; ++I) {
    std::string Text = Stems[Random() % std::size(Stems)];
    Text += std::string(Random() % 3, '0');
    const int Digits = 1 + static_cast<int>(Random() % 25);
    for (int D = 0; D < Digits && (D == 0 || Random() % 4 != 0); ++D)
      Text += static_cast<char>('0' + Random() % 10);
    if (Random() % 3 == 0)
      Text += Random() % 2 ? "b" : "-2";
    Result.push_back(Text);
  }
  return Result;
}

// The grid's fast path for complete lines must give what the list's sort
// and its tie pass give.
TEST_F(KestListNatural, StableOrderAgreesWithTheSortAndItsTiePass) {
  std::mt19937 Random(11);
  for (bool Descending : {false, true}) {
    for (int Start : {0, 3}) {
      const Strings Input = RandomNumberedTexts(Random, 300);
      auto List = MakeList(Input);
      List->SetNaturalOrder(true);
      List->SetSortDescending(Descending);
      List->SetSortStart(Start);
      ExpectStableOrderOfTheSort(*List, Input,
                                 "descending " + std::to_string(Descending) + " start " +
                                     std::to_string(Start));
    }
  }
}

} // namespace
} // namespace kest::test
