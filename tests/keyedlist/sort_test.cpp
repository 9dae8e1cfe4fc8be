// Key reading, comparison and sorting of the keyed list.
//
// Sections:
//   Reading numbers
//   Sorting: the documented cases
//   FindKey and IndexOf
//   The exact sequence, checked against a sort without a key cache
#include <kest/platform/collate.h>
#include "keyedlist/kestlistaccess.h"
#include "tests/keyedlist/listfixture.h"
#include "tests/support/errors.h"
#include "tests/support/locale.h"
#include "tests/support/params.h"

#include <cmath>
#include <functional>
#include <random>

namespace kest::test {
namespace {

using Strings = std::vector<std::string>;
using ObjectList = std::vector<std::intptr_t>;

// Keys compare by German collation rules whatever the machine says.
using KestListSort = GermanLocaleTest;
using KestListSearch = GermanLocaleTest;
using KestListStableOrder = GermanLocaleTest;

// --- Reading numbers ---------------------------------------------------------

// V to 40 significant bits, a remainder of one half away from zero;
// magnitudes below 2^-128 become 0.
double Rounded40(long double V) {
  if (V == 0)
    return 0;
  int Exponent;
  // The mantissa has a magnitude from 0.5 up to 1, so scaling it by 2^40 leaves exactly the 40
  // kept bits before the point for std::round. For 2^40 + 1 the exponent is 41 and the scaled
  // value 2^39 + 0.5; it rounds to 2^39 + 1, and scaling back by 2^1 gives 2^40 + 2.
  long double Mantissa = std::frexp(V, &Exponent);
  long double Result = std::ldexp(std::round(std::ldexp(Mantissa, 40)), Exponent - 40);
  // The limit is applied after rounding. The cast to double loses nothing, because a double holds
  // more than 40 bits.
  return std::fabs(Result) < std::ldexp(1.0L, -128) ? 0.0 : static_cast<double>(Result);
}

struct TNumberCase : TNamedCase {
  const char* Text;
  double Value;
};

class ReadNumberText : public testing::TestWithParam<TNumberCase> {};

TEST_P(ReadNumberText, ReadsTheLeadingNumber) {
  EXPECT_EQ(ReadNumber(GetParam().Text), Rounded40(GetParam().Value));
}

// Only the longest valid number at the start counts, and the rest is ignored. Blanks before it are
// skipped but a tab is not, so "\t5" reads as 0. An exponent needs digits to count, and a point
// without a fraction ends the number, so "7.e3" is 7 and not 7000.
INSTANTIATE_TEST_SUITE_P(
    Texts, ReadNumberText,
    testing::Values(TNumberCase{"Integer", "12", 12}, TNumberCase{"LettersAfter", "12abc", 12},
                    TNumberCase{"BlankBefore", " 7", 7}, TNumberCase{"CommaEnds", "1,5", 1},
                    TNumberCase{"ExponentThenLetter", "1.5e3x", 1500},
                    TNumberCase{"NegativeFraction", "-0.25", -0.25},
                    TNumberCase{"NoDigits", "abc", 0}, TNumberCase{"Empty", "", 0},
                    TNumberCase{"TabBefore", "\t5", 0}, TNumberCase{"NoLeadingDigit", ".5", 0.5},
                    TNumberCase{"ExponentAlone", "e5", 0}, TNumberCase{"PlusSign", "+3", 3},
                    TNumberCase{"SignAlone", "  -", 0}, TNumberCase{"CapitalExponent", "1E2", 100},
                    TNumberCase{"NegativeExponent", "2e-1", 0.2},
                    TNumberCase{"PointWithoutFraction", "12.", 12},
                    TNumberCase{"NegativePointWithoutFraction", "-5.", -5},
                    TNumberCase{"ExponentWithoutDigits", "1.5e", 1.5},
                    TNumberCase{"ExponentSignWithoutDigits", "1.5e+", 1.5},
                    TNumberCase{"PointThenExponent", "7.e3", 7},
                    TNumberCase{"LeadingZeros", "00012", 12},
                    TNumberCase{"BelowTheSmallest", "1e-39", 0},
                    TNumberCase{"NegativeBelowTheSmallest", "-1e-40", 0},
                    TNumberCase{"MoreDigitsThanKept", "3.0000000000000000001", 3}),
    CaseName());

TEST(ReadNumber, RoundsToFortyBitsHalfAwayFromZero) {
  // 2^40 + 1 needs 41 bits; its last bit is exactly one half.
  EXPECT_EQ(ReadNumber("1099511627777"), 1099511627778.0);
  EXPECT_EQ(ReadNumber("-1099511627777"), -1099511627778.0);
  // This is 2^40 + 3, again a half in the last place. Rounding halves to even would give the same
  // result here but not for 2^40 + 1, so the first check is the one that tells the two rules
  // apart.
  EXPECT_EQ(ReadNumber("1099511627779"), 1099511627780.0);
  EXPECT_EQ(ReadNumber("0.1"), Rounded40(0.1L));
  EXPECT_NE(ReadNumber("0.1"), 0.1) << "a double keeps more bits than the 6-byte real";
  // Near 1.2e17 neighbouring 40-bit values lie 2^17 = 131072 apart, so a difference of 1
  // disappears and such numbers are equal as sort keys. Just above 2^40 the step is 2, which keeps
  // the next pair distinct.
  EXPECT_EQ(ReadNumber("123456789012345678"), ReadNumber("123456789012345679"));
  EXPECT_NE(ReadNumber("1099511627776"), ReadNumber("1099511627778"));
  EXPECT_EQ(ReadNumber("2.9e-39"), 0.0) << "2^-128 is about 2.94e-39";
  EXPECT_EQ(ReadNumber("3e-39"), Rounded40(3e-39L));
  EXPECT_EQ(ReadNumber("1.7e38"), Rounded40(1.7e38L));
}

struct THalfWayCase : TNamedCase {
  const char* Text;
  double Value;
};

class ReadNumberJustBelowHalfWay : public testing::TestWithParam<THalfWayCase> {};

// Read to 80 bits, these numbers land exactly half-way between two 6-byte
// reals; they lie just below that point, so they round down.
TEST_P(ReadNumberJustBelowHalfWay, RoundsDown) {
  EXPECT_EQ(ReadNumber(GetParam().Text), GetParam().Value);
}

// The exponent case spells the same number as the first one, with the point moved by 13 places, so
// both must give the same result.
INSTANTIATE_TEST_SUITE_P(
    Texts, ReadNumberJustBelowHalfWay,
    testing::Values(THalfWayCase{"Positive", "634655.8287682533264", 0x1.35e3fa8544p+19},
                    THalfWayCase{"Negative", "-634655.8287682533264", -0x1.35e3fa8544p+19},
                    THalfWayCase{"WithExponent", "6346558287682533264e-13", 0x1.35e3fa8544p+19},
                    THalfWayCase{"NearThree", "2.8803771879265696043", 0x1.70b0331f24p+1},
                    THalfWayCase{"BelowOne", "0.0013319737310295565180", 0x1.5d2b3e74a2p-10}),
    CaseName());

TEST(ReadNumber, AgreesWithAFullPrecisionReadingOfTheSameDigits) {
  // The fixed seed makes each run test the same 20000 texts, so a failure can be repeated.
  std::mt19937_64 Random(3);
  for (int I = 0; I < 20000; ++I) {
    std::string Text = Random() % 2 ? "-" : "";
    for (int D = 0, N = 1 + int(Random() % 24); D < N; ++D)
      Text += char('0' + Random() % 10);
    if (Random() % 2) {
      Text += '.';
      for (int D = 0, N = 1 + int(Random() % 24); D < N; ++D)
        Text += char('0' + Random() % 10);
    }
    // Exponents run from -40 to 9. With at most 24 digits before the point the value stays below
    // 10^33, while the low end also reaches numbers that become 0.
    if (Random() % 2)
      Text += "e" + std::to_string(int(Random() % 50) - 40); // stays below 2^127
    // The long double is rounded once by strtold and again by Rounded40. A text that the first
    // step moves onto a half-way point would come out differently; the cases of
    // ReadNumberJustBelowHalfWay cover that separately.
    long double Full = std::strtold(Text.c_str(), nullptr);
    ASSERT_EQ(ReadNumber(Text), Rounded40(Full)) << Text;
  }
}

TEST(ReadNumber, MagnitudesFrom2To127FailWithTheOverflowError) {
  // 2^127 is about 1.70141183460469231732e38, so the third text lies just below it and still
  // fails: the limit applies to the rounded value.
  for (const char* Text : {"1e39", "-1e39", "1.7014118346046923e38", "1e99999"}) {
    EXPECT_THROW_MSG(ReadNumber(Text), EOverflow, msg::FloatOverflow) << Text;
  }
}

// --- Sorting: the documented cases -------------------------------------------

struct SortCase : TNamedCase {
  TKestSortType Type;
  bool Descending;
  Strings Input;
  Strings Sorted;
  // Runs the tie pass after the sort. Without it the expected order of equal keys is the one the
  // quicksort happens to leave, which is not the input order.
  bool Ties = false;
};

using KestListSortKeyType = WithCases<GermanLocaleTest, SortCase>;

TEST_P(KestListSortKeyType, Sorts) {
  const SortCase& C = GetParam();
  auto List = MakeList(C.Input, C.Type);
  List->SetSortDescending(C.Descending);
  List->Sort();
  if (C.Ties)
    List->OrderTiesByObject();
  EXPECT_EQ(Texts(*List), C.Sorted);
}

// The first two cases share their input. The sort leaves "a" before "A", and the tie pass then
// orders each pair by object: "A" has 1 and "a" has 2, "b" has 0 and "B" has 3. In numeric sorts,
// texts that read as 0 form one run, which is put in text order, so "x" and "a" come out as "a",
// "x" between -1 and 9. The long texts differ only after 300 equal characters, where a key cut
// short would see a tie.
INSTANTIATE_TEST_SUITE_P(
    Cases, KestListSortKeyType,
    testing::Values(
        SortCase{"LocaleIgnoresCase", soString, false, {"b", "A", "a", "B"}, {"a", "A", "B", "b"}},
        SortCase{"TiesRestoreFormerOrder",
                 soString,
                 false,
                 {"b", "A", "a", "B"},
                 {"A", "a", "b", "B"},
                 true},
        SortCase{"UmlautsNextToTheirLetter",
                 soString,
                 false,
                 {"Zug", "Öl", "Oma", "Ofen", "apfel"},
                 {"apfel", "Ofen", "Öl", "Oma", "Zug"}},
        SortCase{"CaseSensitiveBytes",
                 soStringCaseSensitive,
                 false,
                 {"a", "B", "abc", "ab"},
                 {"B", "a", "ab", "abc"}},
        SortCase{"NumbersZeroRunInTextOrder",
                 soNumeric,
                 false,
                 {"10", "9", "x", "-1", "a"},
                 {"-1", "a", "x", "9", "10"}},
        SortCase{"NumbersDescending", soNumeric, true, {"1", "x", "3"}, {"3", "1", "x"}},
        SortCase{"ZeroRunWithARealZero",
                 soNumeric,
                 false,
                 {"b", "0", "", "-2", "A"},
                 {"-2", "", "0", "A", "b"}},
        SortCase{"Dates",
                 soDate,
                 true,
                 {"1.1.10", "01.02.99", "31.12.98"},
                 {"01.02.99", "31.12.98", "1.1.10"}},
        SortCase{
            "LongLocaleKeys",
            soString,
            false,
            {std::string(300, 'x') + "b", std::string(300, 'x') + "a", std::string(300, 'x')},
            {std::string(300, 'x'), std::string(300, 'x') + "a", std::string(300, 'x') + "b"}}),
    CaseName());

// Positions count from 1, so position 3 with length 2 cuts "12" out of "ab12cd". A text that ends
// before the position has an empty key, which reads as 0 and sorts "ab" first.
TEST_F(KestListSort, KeyIsCutByPositionAndLength) {
  auto List = MakeList({"ab12cd", "ab", "xx03", "zz7"}, soNumeric);
  List->SetKeyPos(3);
  List->SetKeyLen(2);
  EXPECT_EQ(List->Key(0), "12");
  EXPECT_EQ(List->Key(1), "");
  List->Sort();
  EXPECT_EQ(Texts(*List), (Strings{"ab", "xx03", "zz7", "ab12cd"}));

  // Values below 1 are raised to 1 instead of being refused.
  for (int Bad : {0, -5}) {
    List->SetKeyPos(Bad);
    List->SetKeyLen(Bad);
    EXPECT_EQ(List->KeyPos(), 1) << Bad;
    EXPECT_EQ(List->KeyLen(), 1) << Bad;
  }
}

// Items before the start index are neither moved nor compared with the rest, so "z" and "y" stay
// in front of smaller texts.
TEST_F(KestListSort, SortStartKeepsLeadingItemsInPlace) {
  auto List = MakeList({"z", "y", "c", "b", "a"});
  List->SetSortStart(2);
  List->Sort();
  EXPECT_EQ(Texts(*List), (Strings{"z", "y", "a", "b", "c"}));

  auto Last = MakeList({"c", "b", "a"});
  Last->SetSortStart(2);
  Last->Sort();
  EXPECT_EQ(Texts(*Last), (Strings{"c", "b", "a"}));
  Last->SetSortStart(7);
  Last->Sort();
  EXPECT_EQ(Texts(*Last), (Strings{"c", "b", "a"})) << "a start past the end is an empty range";
}

TEST_F(KestListSort, SortedModeSortsOnceAndFollowsKeyChanges) {
  auto List = MakeList({"b2", "a3", "c1"});
  EventLog Log;
  Log.Attach(*List);
  List->SetSorted(true);
  EXPECT_EQ(Texts(*List), (Strings{"a3", "b2", "c1"}));
  EXPECT_EQ(Log.Events, "BA");

  // In sorted mode an explicit Sort does nothing, and setting the key type it already has is no
  // change. A new direction or start is stored but not applied until a key setting changes.
  List->Sort();
  List->SetKeyType(soString);
  List->SetSortDescending(true);
  List->SetSortStart(1);
  EXPECT_EQ(Log.Events, "BA") << "no re-sort without a key change";

  // From position 2 the keys are "3", "2" and "1". The first item is held by the start index and
  // the other two are already descending, so the texts look unchanged; the event log at the end is
  // what proves that a sort ran.
  List->SetKeyPos(2);
  EXPECT_EQ(Texts(*List), (Strings{"a3", "b2", "c1"})) << "descending and SortStart 1 apply";
  List->SetSortDescending(false);
  List->SetSortStart(0);
  List->SetKeyType(soNumeric);
  EXPECT_EQ(Texts(*List), (Strings{"c1", "b2", "a3"}));
  EXPECT_EQ(Log.Events, "BABABA");
  EXPECT_TRUE(List->Sorted());

  // One item needs no sorting, so no change is announced, yet the mode is still switched on.
  auto Single = MakeList({"x"});
  EventLog SingleLog;
  SingleLog.Attach(*Single);
  Single->SetSorted(true);
  EXPECT_EQ(SingleLog.Events, "");
  EXPECT_TRUE(Single->Sorted());
}

TEST_F(KestListSort, TiePassOrdersRunsOfEqualKeysByObject) {
  auto Different = MakeList({"c", "a", "b"});
  Different->OrderTiesByObject();
  EXPECT_EQ(Texts(*Different), (Strings{"c", "a", "b"}));

  // The objects are 10, 9, 8 and 7. With a start of 1 the first keeps its place and the rest are
  // put in ascending order.
  auto Equal = MakeList({"x", "x", "x", "x"});
  for (int I = 0; I < 4; ++I)
    Equal->PutObject(I, 10 - I);
  Equal->SetSortStart(1);
  Equal->OrderTiesByObject();
  EXPECT_EQ(Objects(*Equal), (ObjectList{10, 7, 8, 9}));

  // The zero run's text order gives way to object order: all read as 0.
  auto Zeros = MakeList({"b", "5", "", "a", "0"}, soNumeric);
  Zeros->Sort();
  EXPECT_EQ(Texts(*Zeros), (Strings{"", "0", "a", "b", "5"}));
  Zeros->OrderTiesByObject();
  EXPECT_EQ(Texts(*Zeros), (Strings{"b", "", "a", "0", "5"}));
}

struct TTieChangeCase : TNamedCase {
  TKestSortType Type;
  Strings Input;
  // Applied between the sort and the tie pass, when keys cached by the sort may be out of date.
  std::function<void(TKestList&)> Change;
  ObjectList AfterTies;
};

using KestListTiePass = WithCases<GermanLocaleTest, TTieChangeCase>;

// Each change makes all keys equal, so the tie pass orders everything by
// object; keys left over from the sort would keep the sorted order.
TEST_P(KestListTiePass, SeesChangesMadeAfterTheSort) {
  const TTieChangeCase& C = GetParam();
  auto List = MakeList(C.Input, C.Type);
  List->SetDateTimeFormat("dd.MM.yy");
  List->Sort();
  C.Change(*List);
  List->OrderTiesByObject();
  EXPECT_EQ(Objects(*List), C.AfterTies);
}

// After the first sort the item "1" stands at index 0, so Put turns it into a third "2". With the
// default border "1.1.10" is 1910; a border of 11 makes it 2010, equal to the other date. Position
// 5 lies past the end of both short texts, which leaves them with empty keys.
INSTANTIATE_TEST_SUITE_P(Changes, KestListTiePass,
                         testing::Values(TTieChangeCase{"AChangedText",
                                                        soNumeric,
                                                        {"2", "1", "2"},
                                                        [](TKestList& L) { L.Put(0, "2"); },
                                                        {0, 1, 2}},
                                         TTieChangeCase{
                                             "ANewShortYearBorder",
                                             soDate,
                                             {"1.1.2010", "1.1.10"},
                                             [](TKestList& L) { L.SetShortYearBorder(11); },
                                             {0, 1}},
                                         TTieChangeCase{"ANewKeyPosition",
                                                        soString,
                                                        {"yb", "xa"},
                                                        [](TKestList& L) { L.SetKeyPos(5); },
                                                        {0, 1}}),
                         CaseName());

// --- FindKey and IndexOf -----------------------------------------------------

TEST_F(KestListSearch, FindKeySearchesBinaryFromIndexZero) {
  int Index = -1;
  auto Empty = MakeList({});
  EXPECT_FALSE(Empty->FindKey("a", Index));
  EXPECT_EQ(Index, 0);

  auto List = MakeList({"a", "c"});
  List->SetSorted(true);
  // A failed search returns the index where the key would have to be inserted: 1 here, between "a"
  // and "c", and the item count when the key is above the last item.
  EXPECT_FALSE(List->FindKey("b", Index));
  EXPECT_EQ(Index, 1);
  EXPECT_TRUE(List->FindKey("C", Index)) << "case is ignored";
  EXPECT_EQ(Index, 1);
  EXPECT_EQ(List->IndexOf("A"), 0);
  EXPECT_EQ(List->IndexOf("b"), -1);

  // This list is not in sorted mode; the search relies on the items already being in key order.
  // "1" finds "1.0" because the values are compared, not the texts.
  auto Numbers = MakeList({"-3", "1.0", "20"}, soNumeric);
  EXPECT_TRUE(Numbers->FindKey("1", Index));
  EXPECT_EQ(Index, 1);
  EXPECT_FALSE(Numbers->FindKey("100", Index));
  EXPECT_EQ(Index, 3);

  // Both numbers can be read, but the search compares them by their difference, and 2e38 exceeds
  // the limit of 2^127, about 1.7e38. Two valid keys can therefore still raise the overflow error.
  auto Huge = MakeList({"1e38"}, soNumeric);
  EXPECT_THROW_MSG(Huge->FindKey("-1e38", Index), EOverflow, msg::FloatOverflow)
      << "a difference of 2e38 was rounded";
}

// A value looked up in a list of many items is read once, not once per
// item it is compared with.
TEST_F(KestListSearch, FindKeyAndIndexOfReadTheValueOnce) {
  auto List = MakeList(Strings(500, "Kiel"));
  const std::string Long(std::size_t{1} << 16, 'k');
  const std::uint64_t ItemBytes = 500 * 4;
  std::uint64_t Before = LocaleBytesRead();
  EXPECT_EQ(List->IndexOf(Long), -1);
  EXPECT_LE(LocaleBytesRead() - Before, Long.size() + ItemBytes) << "IndexOf";
  List->SetSorted(true);
  int Index = -1;
  Before = LocaleBytesRead();
  EXPECT_FALSE(List->FindKey(Long, Index));
  EXPECT_LE(LocaleBytesRead() - Before, Long.size() + ItemBytes) << "FindKey";
  EXPECT_TRUE(List->FindKey("KIEL", Index)) << "a short value still matches";
}

struct TIndexOfCase : TNamedCase {
  TKestSortType Type;
  Strings Items;
  const char* Wanted;
  // The first matching item, counted from 0, or -1 when there is none.
  int Index;
};

using KestListIndexOf = WithCases<GermanLocaleTest, TIndexOfCase>;

TEST_P(KestListIndexOf, ComparesWholeTextsByKeyType) {
  const TIndexOfCase& C = GetParam();
  auto List = MakeList(C.Items, C.Type);
  EXPECT_EQ(List->IndexOf(C.Wanted), C.Index);
}

// With numeric keys the leading number decides, so "5" matches "5 apples" at index 1 before it
// gets to "05". With locale text case is ignored but accents count: "müller" passes over "Muller"
// and matches "MÜLLER". For dates the short year 99 equals 1999.
INSTANTIATE_TEST_SUITE_P(
    Cases, KestListIndexOf,
    testing::Values(
        TIndexOfCase{"NumberBeforeEqualNumbers", soNumeric, {"x", "05", "5.0", "5 apples"}, "5", 1},
        TIndexOfCase{"NumberNotATextWithANumber", soNumeric, {"x", "5 apples", "05"}, "5", 1},
        TIndexOfCase{"TextWhole", soString, {"5.0", "05", "5"}, "5", 2},
        TIndexOfCase{"TextMissing", soString, {"5.0"}, "5", -1},
        TIndexOfCase{"TextIgnoresCaseAndAccents", soString, {"Muller", "MÜLLER"}, "müller", 1},
        TIndexOfCase{"CaseSensitiveText", soStringCaseSensitive, {"Abc", "abc"}, "abc", 1},
        TIndexOfCase{"Date", soDate, {"1.2.98", "01.02.1999"}, "1.2.99", 1}),
    CaseName());

// --- The exact sequence, checked against a sort without a key cache ----------

// The documented quicksort, converting every key at every comparison.
class UncachedSort {
public:
  // The items are copied, so this must be built before the list itself is sorted. The settings are
  // read through the reference while sorting, so the list has to outlive this object.
  UncachedSort(const TKestList& List) : FList(List) {
    for (int I = 0; I < List.Count(); ++I)
      Items.push_back({List.Get(I), List.GetObject(I)});
  }

  // The order of the steps matters: the zero run is found in numerically sorted items, and the tie
  // pass comes last because it replaces the text order of that run by object order.
  void Sort(bool Ties) {
    QuickSort(FList.SortStart(), static_cast<int>(Items.size()) - 1, FList.KeyType());
    if (FList.KeyType() == soNumeric)
      ZeroRun();
    if (Ties)
      OrderTies();
  }

  // Compared with the list index by index. After a failed sort it holds the swaps made up to the
  // error.
  std::vector<std::pair<std::string, std::intptr_t>> Items;

private:
  // A key in converted form: numeric keys use Number, the other types use Text.
  struct Value {
    std::string Text;
    double Number = 0;
  };

  // KeyPos counts from 1. The test against the size is needed because substr throws for a start
  // beyond the end. The view points into the item and becomes stale once that item is swapped.
  std::string_view Cut(int I) const {
    std::string_view Text = Items[I].first;
    std::size_t Start = FList.KeyPos() - 1;
    return Start >= Text.size() ? std::string_view() : Text.substr(Start, FList.KeyLen());
  }

  // Builds an independent copy of the key, which the pivot needs because its item may move during
  // partitioning. Reading a number or a date can throw, and the error passes straight through the
  // sort.
  Value ValueOf(int I, TKestSortType Type) const {
    if (Type == soNumeric)
      return {"", ReadNumber(Cut(I))};
    if (Type == soDate)
      return {FList.DateTimeKey(Cut(I)), 0};
    return {std::string(Cut(I)), 0};
  }

  // Returns a negative, zero or positive value for ascending order. Date keys are built so that
  // plain byte comparison orders them, so they share the last branch with case-sensitive text.
  static int Compare(const Value& A, const Value& B, TKestSortType Type) {
    if (Type == soNumeric)
      return (A.Number > B.Number) - (A.Number < B.Number);
    if (Type == soString)
      return CompareLocaleText(A.Text, B.Text);
    return A.Text.compare(B.Text);
  }

  // The direction is applied here alone. The tie pass calls Compare directly, since equality does
  // not depend on the direction.
  int Order(int I, const Value& P, TKestSortType Type) const {
    int Result = Compare(ValueOf(I, Type), P, Type);
    return FList.SortDescending() ? -Result : Result;
  }

  void QuickSort(int L, int R, TKestSortType Type) {
    // For an empty list R is -1, and a start past the end also gives L > R; without this test the
    // pivot would be read outside the items.
    if (L >= R)
      return;
    int I;
    do {
      I = L;
      int J = R;
      // The middle item is the pivot, converted before any other key of the range. Choosing
      // another one would change the order in which equal keys are left and so break the
      // comparison with the list.
      Value P = ValueOf((L + R) / 2, Type);
      do {
        // Both scans stop at keys equal to the pivot, so equal items are swapped too. For "b",
        // "A", "a", "B" the pivot is "A": "b" and "a" change places, then the right half swaps "b"
        // and "B", giving "a", "A", "B", "b".
        while (Order(I, P, Type) < 0)
          ++I;
        while (Order(J, P, Type) > 0)
          --J;
        // An item may be swapped with itself when the scans meet; the step is still needed to move
        // both indexes past each other and end the loop.
        if (I <= J)
          std::swap(Items[I++], Items[J--]);
      } while (I <= J);
      // The left part is sorted by recursion before the loop goes on with the right part. This
      // sequence decides which key is read first, and so where an unreadable key stops the sort.
      if (L < J)
        QuickSort(L, J, Type);
      L = I;
    } while (I < R);
  }

  // Zeros lie next to each other after the numeric sort, so one scan finds the whole run. It is
  // then sorted by locale text in the chosen direction; a single zero is left alone.
  void ZeroRun() {
    int Last = static_cast<int>(Items.size()) - 1;
    int First = FList.SortStart();
    while (First <= Last && ReadNumber(Cut(First)) != 0)
      ++First;
    int End = First;
    while (End + 1 <= Last && ReadNumber(Cut(End + 1)) == 0)
      ++End;
    if (First <= Last && End > First)
      QuickSort(First, End, soString);
  }

  void OrderTies() {
    int Last = static_cast<int>(Items.size()) - 1;
    for (int F = FList.SortStart(); F < Last;) {
      // The first key of a run stands for the whole run, and E ends one past its last equal item.
      // The next run then starts at E, so no item is handled twice.
      Value Key = ValueOf(F, FList.KeyType());
      int E = F + 1;
      while (E <= Last && Compare(ValueOf(E, FList.KeyType()), Key, FList.KeyType()) == 0)
        ++E;
      // Objects are compared as signed 32-bit numbers, so only their low 32 bits count. The sort
      // is stable, which keeps items with equal objects in their present order.
      std::stable_sort(Items.begin() + F, Items.begin() + E, [](auto& A, auto& B) {
        return std::int32_t(A.second) < std::int32_t(B.second);
      });
      F = E;
    }
  }

  const TKestList& FList;
};

Strings RandomTexts(TKestSortType Type, std::mt19937& Random, int Count) {
  static const Strings Words = {"Müller", "muller", "Maier", "MAIER", "Öse", "ose", "Zander",
                                "zander", "apfel",  "Äpfel", "b",     "B",   "",    "ß"};
  Strings Result;
  for (int I = 0; I < Count; ++I) {
    switch (Type) {
    case soNumeric:
      // About one text in five is a word and reads as 0. The others end in ".5" and run from -20.5
      // to 19.5, few enough values for many ties, and none of them is zero.
      Result.push_back(Random() % 5 == 0 ? Words[Random() % Words.size()]
                                         : std::to_string(int(Random() % 40) - 20) + ".5");
      break;
    case soDate:
      // Years 0 to 11 fall on both sides of the default short year border, so 10 and 11 sort
      // before 0 to 9. The compiler may choose the order in which the operands draw from Random,
      // so the seed does not fix these texts for each compiler.
      Result.push_back(std::to_string(Random() % 3 + 1) + "." + std::to_string(Random() % 2 + 1) +
                       "." + std::to_string(Random() % 12) + " 1" + std::to_string(Random() % 3) +
                       ":00:00");
      break;
    default:
      // Some texts share a long start, so that keys differ only far in.
      Result.push_back(std::string(Random() % 4 == 0 ? 300 : 0, 'x') +
                       Words[Random() % Words.size()] + std::string(Random() % 2, 'x'));
    }
  }
  return Result;
}

TEST_F(KestListSort, FollowsTheDocumentedSequenceForEqualKeys) {
  std::mt19937 Random(7);
  for (TKestSortType Type : {soString, soStringCaseSensitive, soNumeric, soDate}) {
    for (bool Descending : {false, true}) {
      for (int Start : {0, 3}) {
        for (bool Ties : {false, true}) {
          auto List = MakeList(RandomTexts(Type, Random, 300), Type);
          List->SetSortDescending(Descending);
          List->SetSortStart(Start);
          // Built from the unsorted list, so both sorts start from the same sequence.
          UncachedSort Expected(*List);
          Expected.Sort(Ties);
          List->Sort();
          if (Ties)
            List->OrderTiesByObject();
          for (int I = 0; I < List->Count(); ++I) {
            ASSERT_EQ(List->Get(I), Expected.Items[I].first)
                << "type " << int(Type) << " desc " << Descending << " start " << Start << " at "
                << I;
            // Many texts repeat, so equal texts alone would not show a different sequence; the
            // object tells which of the equal items ended up here.
            ASSERT_EQ(List->GetObject(I), Expected.Items[I].second)
                << "type " << int(Type) << " at " << I;
          }
        }
      }
    }
  }
}

// A list whose sort needs working arrays of 2 MB and more, which are taken
// in huge pages where the system offers them, sorts as a small one does.
TEST_F(KestListSort, ALargeListFollowsTheSameSequence) {
  std::mt19937 Random(11);
  for (TKestSortType Type : {soNumeric, soStringCaseSensitive}) {
    // With so few different texts among 150000 items, nearly all keys have duplicates, so the
    // check depends on the exact swaps as well as on the key order.
    auto List = MakeList(RandomTexts(Type, Random, 150000), Type);
    List->SetSortStart(5);
    UncachedSort Expected(*List);
    Expected.Sort(false);
    List->Sort();
    for (int I = 0; I < List->Count(); ++I) {
      ASSERT_EQ(List->Get(I), Expected.Items[I].first) << "type " << int(Type) << " at " << I;
      ASSERT_EQ(List->GetObject(I), Expected.Items[I].second)
          << "type " << int(Type) << " at " << I;
    }
  }
}

// StableOrder must give what Sort and the tie pass give the same texts,
// for every key type and direction, with a cut key and a kept head.
TEST_F(KestListStableOrder, AgreesWithTheSortAndItsTiePass) {
  std::mt19937 Random(5);
  for (TKestSortType Type : {soString, soStringCaseSensitive, soNumeric, soDate}) {
    for (bool Descending : {false, true}) {
      // Of 400 items, a start of 399 leaves a range of one, 400 an empty range, and 500 lies
      // beyond the end.
      for (int Start : {0, 3, 399, 400, 500}) {
        for (int KeyPos : {1, 2}) {
          Strings Input = RandomTexts(Type, Random, 400);
          // The zeros replace random items before the list is built, because the list and the
          // reader of StableOrder must see the same texts. "0" and "-0" have to count as equal
          // keys in both.
          if (Type == soNumeric) // zeros of both signs and texts that read as 0
            for (const char* Zero : {"0", "-0", "0.0", "-0.0e5", "x", ""})
              Input[Random() % Input.size()] = Zero;
          auto List = MakeList(Input, Type);
          List->SetSortDescending(Descending);
          List->SetSortStart(Start);
          List->SetKeyPos(KeyPos);
          // The largest int keeps the key uncut, while the cut key covers positions 2 to 7.
          List->SetKeyLen(KeyPos == 1 ? 2147483647 : 6);

          ExpectStableOrderOfTheSort(*List, Input,
                                     "type " + std::to_string(Type) + " desc " +
                                         std::to_string(Descending) + " start " +
                                         std::to_string(Start) + " pos " + std::to_string(KeyPos));
        }
      }
    }
  }
}

// Runs of thousands of equal keys among items whose numbers fill three
// bytes: the order within a run must still be that of the items.
TEST_F(KestListStableOrder, AgreesOnALargeListWithLongRunsOfEqualKeys) {
  std::mt19937 Random(13);
  for (TKestSortType Type : {soString, soNumeric, soDate}) {
    for (bool Descending : {false, true}) {
      Strings Input = RandomTexts(Type, Random, 70000);
      if (Type == soDate) // keys longer than sixteen bytes among them
        for (const char* Odd : {"-3.1.2000 10:00:00", "1.1.1700 10:00:00", "1.1.2000000 1:00:00",
                                "1.1.3000000 2:00:00", "1.1.20000 1:00:00", "1.1.2000"})
          for (int Copies = 0; Copies < 60; ++Copies)
            Input[Random() % Input.size()] = Odd;
      auto List = MakeList(Input, Type);
      List->SetSortDescending(Descending);
      List->SetSortStart(2);
      ExpectStableOrderOfTheSort(
          *List, Input, "type " + std::to_string(Type) + " desc " + std::to_string(Descending));
    }
  }
}

struct TUnreadableKeyCase : TNamedCase {
  TKestSortType Type;
  const char* Format;
  Strings Texts;
  std::string Error; // of the list's own sort
};

using KestListStableOrderUnreadable = WithCases<GermanLocaleTest, TUnreadableKeyCase>;

TEST_P(KestListStableOrderUnreadable, IsEmpty) {
  const TUnreadableKeyCase& C = GetParam();
  auto List = MakeList(C.Texts, C.Type);
  List->SetDateTimeFormat(C.Format);
  int Calls = 0;
  auto Order = TKestListAccess::StableOrder(*List, static_cast<int>(C.Texts.size()), [&](int I) {
    ++Calls;
    return std::string_view(C.Texts[static_cast<std::size_t>(I)]);
  });
  // An unreadable key gives an empty result instead of an exception. The same texts make the
  // list's own sort throw, so a caller can fall back on that sort to get the error.
  EXPECT_FALSE(Order);
  EXPECT_EQ(Raised([&] { List->Sort(); }), C.Error) << "the list's own sort fails";
}

// Each case has one unreadable key among readable ones: a number above the limit, a time without
// its marker, and a year whose product 9999999 * 500 does not fit an int.
INSTANTIATE_TEST_SUITE_P(
    Keys, KestListStableOrderUnreadable,
    testing::Values(
        TUnreadableKeyCase{"NumberOverflow",
                           soNumeric,
                           "dd.MM.yy",
                           {"1", "1e39", "2"},
                           ErrorText<EOverflow>(msg::FloatOverflow)},
        TUnreadableKeyCase{
            "TimeWithoutAmOrPm",
            soDate,
            "hh:mm AMPM",
            {"1:00 PM", "12:30", "2:00 AM"},
            ErrorText<E_Format_Invalid>("\"12:30\" AM or PM expected. DateTimeFormat=hh:mm AMPM")},
        TUnreadableKeyCase{"YearOverflow",
                           soDate,
                           "dd.MM.yy hh",
                           {"1.1.99", "1.1.9999999", "2.2.99"},
                           ErrorText<EIntOverflow>(msg::IntOverflow)}),
    CaseName());

TEST_F(KestListStableOrder, RangesOfOneOrNoItem) {
  auto List = MakeList({}, soNumeric);
  auto Unreadable = [](int) { return std::string_view("1e39"); };
  EXPECT_EQ(TKestListAccess::StableOrder(*List, 1, Unreadable), (TBigVector<std::int32_t>{0}))
      << "a single text is not sorted, so its key is never read";
  List->SetSortStart(2);
  EXPECT_FALSE(TKestListAccess::StableOrder(*List, 3, Unreadable))
      << "a range of one item still has its key read, as the quicksort reads its pivot";
  List->SetSortStart(3);
  EXPECT_EQ(TKestListAccess::StableOrder(*List, 3, Unreadable), (TBigVector<std::int32_t>{0, 1, 2}))
      << "a start past the last item is an empty range";
  auto LastAlone = MakeList({"1", "2", "1e39"}, soNumeric);
  LastAlone->SetSortStart(2);
  EXPECT_THROW_MSG(LastAlone->Sort(), EOverflow, msg::FloatOverflow)
      << "the list's own sort of one item";
  List->SetSortStart(-1);
  EXPECT_FALSE(TKestListAccess::StableOrder(*List, 3, [](int) { return std::string_view("1"); }))
      << "a negative start is the sort's bound error";
}

TEST_F(KestListSort, AFailingKeyStopsAtTheSameComparisonAndKeepsItsSwaps) {
  struct Case {
    TKestSortType Type;
    const char* Format;
    const char* Bad;
  };
  const Case Cases[] = {
      {soNumeric, "dd.MM.yy", "1e39"},
      {soDate, "hh:mm AMPM", "12:30"},
  };
  std::mt19937 Random(11);
  for (const Case& C : Cases) {
    Strings Input;
    for (int I = 0; I < 200; ++I)
      Input.push_back(C.Type == soNumeric ? std::to_string(Random() % 1000)
                                          : std::to_string(Random() % 12 + 1) + ":00 PM");
    // The first pivot is index 99, so this key is not read at the start but during the first pass
    // over the range, when other items may already have been swapped.
    Input[150] = C.Bad;
    auto List = MakeList(Input, C.Type);
    List->SetDateTimeFormat(C.Format);
    UncachedSort Expected(*List);
    // The error is caught and kept as text, while Expected.Items stays as the failed sort left it,
    // for the comparison below.
    const std::string ExpectedError = Raised([&] { Expected.Sort(false); });
    ASSERT_NE(ExpectedError, "") << C.Bad;

    EventLog Log;
    Log.Attach(*List);
    // Switching on sorted mode runs the sort. The error must come out unchanged, and the mode must
    // stay off because the items are only partly ordered.
    EXPECT_EQ(Raised([&] { List->SetSorted(true); }), ExpectedError) << C.Bad;
    EXPECT_EQ(Log.Events, "B") << "no after-change for a failed sort";
    EXPECT_FALSE(List->Sorted());
    // The partly sorted sequence must match too, so a sort with cached keys may not report a bad
    // key earlier or later than the comparison that needs it, nor undo its swaps.
    for (int I = 0; I < List->Count(); ++I)
      ASSERT_EQ(List->GetObject(I), Expected.Items[I].second) << C.Bad << " at " << I;
  }
}

} // namespace
} // namespace kest::test
