// Date-time keys: the format compiler, the field reader and the key texts.
#include "tests/keyedlist/listfixture.h"
#include "tests/support/errors.h"
#include "tests/support/params.h"

namespace kest::test {
namespace {

using namespace std::string_literals;

// Tokens are numbered from 1 to LastToken inclusive. Each is written as its letter and multiplier,
// so a plain date reads "D1 M35 Y500" and one string comparison checks order, letters and weights
// together.
std::string CompiledTokens(const TKestList& List) {
  std::string Result;
  for (int I = 1; I <= List.LastToken(); ++I) {
    if (!Result.empty())
      Result += ' ';
    Result += List.Token(I).Letter + std::to_string(List.Token(I).Multiplier);
  }
  return Result;
}

struct TCompileCase : TNamedCase {
  std::string Format;
  std::string Tokens;
  // Number of the token where the time begins, counted from 1. For "dd.MM.yy" it is 4 although
  // only three tokens exist, so a walk from there to the last token covers nothing.
  int FirstTime;
  bool Date, Time, AmPm;
};

class DateTimeFormatCompile : public testing::TestWithParam<TCompileCase> {};

TEST_P(DateTimeFormatCompile, FieldsBecomeTokens) {
  const TCompileCase& C = GetParam();
  auto List = MakeList({});
  // MakeList has already compiled a date with a time, so a case without one of the two also shows
  // that this call clears the earlier flags.
  List->SetDateTimeFormat(C.Format);
  EXPECT_EQ(CompiledTokens(*List), C.Tokens);
  EXPECT_EQ(List->FirstTimeToken(), C.FirstTime);
  EXPECT_EQ(List->HasDatePart(), C.Date);
  EXPECT_EQ(List->HasTimePart(), C.Time);
  EXPECT_EQ(List->HasAmPm(), C.AmPm);
}

// The multipliers form a sum that keeps calendar order: 35 exceeds the 31 days, and 500 exceeds 12
// * 35 + 31 = 451. Times count hundredths of a second, so an hour weighs 360000. The letter M is
// the month at 35 within the date and the minute at 6000 within the time. The AM or PM marker
// weighs 0 because it adds no amount of its own.
INSTANTIATE_TEST_SUITE_P(
    Formats, DateTimeFormatCompile,
    testing::Values(
        TCompileCase{"DateAndTime", "dd.MM.yy hh:mm:ss", "D1 M35 Y500 H360000 M6000 S100", 4, true,
                     true, false},
        TCompileCase{"TimeWithAmPm", "hh:mm AMPM", "H360000 M6000 A0", 1, false, true, true},
        TCompileCase{"DateAlone", "dd.MM.yy", "D1 M35 Y500", 4, true, false, false},
        TCompileCase{"DateWithoutSeparators", "ddMMyy", "D1 M35 Y500", 4, true, false, false},
        TCompileCase{"YearFirstWithHundredths", "yyyy-mm-dd hh:nn:ss.tt",
                     "Y500 M35 D1 H360000 N6000 S100 T1", 4, true, true, false},
        TCompileCase{"AmPmBeforeTheHour", "d/m/y ampm h", "D1 M35 Y500 A0 H360000", 4, true, true,
                     true},
        TCompileCase{"TenTokensWithADate", "dd.MM.yy hh:mm:ss:tt:hh:mm:ss",
                     "D1 M35 Y500 H360000 M6000 S100 T1 H360000 M6000 S100", 4, true, true, false},
        TCompileCase{"TenTimeTokens", "hh:mm:ss:tt:nn:hh:mm:ss:tt:nn",
                     "H360000 M6000 S100 T1 N6000 H360000 M6000 S100 T1 N6000", 1, false, true,
                     false}),
    CaseName());

struct TMalformedCase : TNamedCase {
  std::string Format;
  std::string Message;
};

class DateTimeFormatMalformed : public testing::TestWithParam<TMalformedCase> {};

TEST_P(DateTimeFormatMalformed, IsRefusedWithItsMessage) {
  const TMalformedCase& C = GetParam();
  auto List = MakeList({});
  EXPECT_THROW_MSG(List->SetDateTimeFormat(C.Format), E_Format_Invalid, C.Message);
  EXPECT_EQ(List->DateTimeFormat(), C.Format) << "the text is stored even when it fails";
}

// The message quotes the upper-cased format and the character at which compiling stopped. In
// "mm:ss" the leading M is taken as the month, so S is the one refused. For "dd.MM" the quoted
// character is a zero byte; that literal needs its s suffix, because a plain one would be cut at
// the zero when converted to std::string. A blank after the date demands a time, so "dd.MM.yy "
// fails where "dd.MM.yy" compiles.
INSTANTIATE_TEST_SUITE_P(
    Formats, DateTimeFormatMalformed,
    testing::Values(TMalformedCase{"UnknownDateLetter", "dd.MM.qq hh:mm:ss",
                                   "\"Q\" in DD.MM.QQ HH:MM:SS  (Date format part) is invalid"},
                    TMalformedCase{"SecondsWithoutDate", "mm:ss",
                                   "\"S\" in MM:SS  (Date format part) is invalid"},
                    TMalformedCase{"AmPmFirst", "AMPM hh:mm",
                                   "\"A\" in AMPM HH:MM  (Date format part) is invalid"},
                    TMalformedCase{"Empty", "", "\" \" in   (Date format part) is invalid"},
                    TMalformedCase{"DateWithoutYear", "dd.MM",
                                   "\"\0\" in DD.MM  (Date format part) is invalid"s},
                    TMalformedCase{"TwoDateSeparators", "dd..MM.yy",
                                   "\".\" in DD..MM.YY  (Date format part) is invalid"},
                    TMalformedCase{"TwoBlanksBeforeTheTime", "dd.MM.yy  hh",
                                   "\" \" in DD.MM.YY  HH  (Time format part) is invalid"},
                    TMalformedCase{"AmSlashPm", "dd.MM.yy hh:mm AM/PM",
                                   "\"A\" in DD.MM.YY HH:MM AM/PM  (Time format part) is invalid"},
                    TMalformedCase{"BlankWithoutTime", "dd.MM.yy ",
                                   "\" \" in DD.MM.YY   (Time format part) is invalid"},
                    TMalformedCase{"YearInTheTime", "hh:yy",
                                   "\"Y\" in HH:YY  (Time format part) is invalid"}),
    CaseName());

// Three date fields and twice four time fields make eleven tokens. Ten still compile, as the table
// above shows, and the next one raises a range error instead of the format error.
TEST(DateTimeFormat, AnEleventhTokenIsARangeError) {
  auto List = MakeList({});
  EXPECT_THROW_MSG(List->SetDateTimeFormat("dd.MM.yy hh:mm:ss:tt:hh:mm:ss:tt"), ERangeError,
                   msg::RangeError);
}

TEST(DateTimeFormat, AFailedCompileKeepsThePartialStateAndIsNotRepeated) {
  auto List = MakeList({});
  EXPECT_THROW_MSG(List->SetDateTimeFormat("dd.MM.yy hh:qq"), E_Format_Invalid,
                   "\"Q\" in DD.MM.YY HH:QQ  (Time format part) is invalid");
  EXPECT_TRUE(List->HasDatePart());
  EXPECT_TRUE(List->HasTimePart());
  // D, M, Y and H were compiled before Q stopped the run, and keys are still built from them. The
  // date gives 1999 * 500 + 2 * 35 + 1 = 999571 and ten hours give 3600000; the minutes have no
  // token and are left out.
  EXPECT_EQ(List->LastToken(), 4);
  EXPECT_EQ(List->DateTimeKey("01.02.99 10:20"), " 9995713600000");
  // The failed call stored the text, so passing it again counts as no change. A caller cannot
  // repeat the call to find out whether a format is valid.
  EXPECT_NO_THROW(List->SetDateTimeFormat("dd.MM.yy hh:qq")) << "same text, no recompiling";

  // A different text compiles from the start and discards the earlier tokens and flags. It fails
  // before the date is complete, so no date part is reported although the day was already read.
  EXPECT_THROW_MSG(List->SetDateTimeFormat("dd.qq"), E_Format_Invalid,
                   "\"Q\" in DD.QQ  (Date format part) is invalid");
  EXPECT_FALSE(List->HasDatePart());
  EXPECT_FALSE(List->HasTimePart());
  EXPECT_EQ(List->DateTimeKey("01.02.99 10:20"), "");
}

struct TLeadingIntegerCase : TNamedCase {
  std::string Text;
  int Value;
  std::string Rest;
};

class TakeLeadingInteger : public testing::TestWithParam<TLeadingIntegerCase> {};

// The reader returns the number and shortens the text in place by that number and the one
// character after it. Repeated calls can therefore walk through the fields, which is why the test
// hands over a copy of the constant case text.
TEST_P(TakeLeadingInteger, ReadsOneFieldAndItsSeparator) {
  const TLeadingIntegerCase& C = GetParam();
  std::string Text = C.Text;
  // The kest:: prefix is needed because the fixture class of the same name hides the function
  // here.
  EXPECT_EQ(kest::TakeLeadingInteger(Text), C.Value);
  EXPECT_EQ(Text, C.Rest);
}

// Without a number, the first character is used up along with the one after it: "n/a" leaves "a"
// and "a12" leaves "2". A digit run stops while the value still fits an int: of eleven nines, nine
// make the number, the tenth goes as the separator and one remains.
INSTANTIATE_TEST_SUITE_P(
    Texts, TakeLeadingInteger,
    testing::Values(TLeadingIntegerCase{"FieldAndSeparator", "12.05", 12, "05"},
                    TLeadingIntegerCase{"BlanksBefore", "  7", 7, ""},
                    TLeadingIntegerCase{"NoDigits", "n/a", 0, "a"},
                    TLeadingIntegerCase{"TwoSigns", "--", 0, ""},
                    TLeadingIntegerCase{"Empty", "", 0, ""},
                    TLeadingIntegerCase{"NegativeThenLetter", "-5x", -5, ""},
                    TLeadingIntegerCase{"SignAlone", " -", 0, ""},
                    TLeadingIntegerCase{"LetterFirst", "a12", 0, "2"},
                    TLeadingIntegerCase{"Hexadecimal", "$1F:x", 31, "x"},
                    TLeadingIntegerCase{"PlusSign", "+8 9", 8, "9"},
                    TLeadingIntegerCase{"LeadingZeros", "007", 7, ""},
                    TLeadingIntegerCase{"NineDigitsAtMost", "99999999999", 999999999, "9"},
                    TLeadingIntegerCase{"BlankSeparator", "12 30 am", 12, "30 am"}),
    CaseName());

struct TKeyCase : TNamedCase {
  std::string Format;
  std::string Text;
  std::string Key;
  // When set, years below 100 are given a century; when cleared, year 0 stays 0 and the key is "0"
  // padded to seven characters.
  bool Expand = true;
};

class DateTimeKeyOrder : public testing::TestWithParam<TKeyCase> {};

TEST_P(DateTimeKeyOrder, ByteOrderIsTheOrderOfTheDates) {
  const TKeyCase& C = GetParam();
  auto List = MakeList({});
  List->SetDateTimeFormat(C.Format);
  List->SetShortYearExpand(C.Expand);
  EXPECT_EQ(List->DateTimeKey(C.Text), C.Key);
}

// The date sum is right-aligned in seven characters, and a blank sorts before digits, so 1999
// comes before 2007. With the default border, years 0 to 9 become 2000 to 2009, 10 to 99 fall in
// the 1900s, and 100 stays as written. 12 AM counts as hour 0, 12 PM as 12 and 1 PM as 13. The sum
// for 28:00 is 10080000, of which the expected key has the first seven digits.
INSTANTIATE_TEST_SUITE_P(
    Texts, DateTimeKeyOrder,
    testing::Values(
        TKeyCase{"DateAndTime", "dd.MM.yy hh:mm:ss", "01.02.99 10:20:30", " 9995713723000"},
        TKeyCase{"DateWithoutTheTime", "dd.MM.yy hh:mm:ss", "05.03.07", "1003610"},
        TKeyCase{"Empty", "dd.MM.yy", "", "1000000"},
        TKeyCase{"NoDigits", "dd.MM.yy", "n/a", "1000000"},
        TKeyCase{"SignsAlone", "dd.MM.yy", "--", "1000000"},
        TKeyCase{"NoDigitsWithoutExpansion", "dd.MM.yy", "n/a", "      0", false},
        TKeyCase{"OneDigitYear", "dd.MM.yy", "0.0.9", "1004500"},
        TKeyCase{"TwoDigitYearOfTheLastCentury", "dd.MM.yy", "0.0.10", " 955000"},
        TKeyCase{"Year99", "dd.MM.yy", "0.0.99", " 999500"},
        TKeyCase{"ThreeDigitYear", "dd.MM.yy", "0.0.100", "  50000"},
        TKeyCase{"FourDigitYear", "dd.MM.yy", "0.0.2005", "1002500"},
        TKeyCase{"HalfPastMidnightAm", "hh:mm AMPM", "12:30 am", " 180000"},
        TKeyCase{"HalfPastNoonPm", "hh:mm AMPM", "12:30 PM", "4500000"},
        TKeyCase{"OnePm", "hh:mm AMPM", "01:00 pm", "4680000"},
        TKeyCase{"PmBeforeTheHour", "dd.MM.yy AMPM hh:mm", "01.02.99 PM 10:30", " 9995718100000"},
        TKeyCase{"HoursBeyondADay", "hh:mm", "28:00", "1008000"},
        TKeyCase{"EmptyTime", "hh:mm", "", ""}),
    CaseName());

// 125 characters without a marker, longer than the 100 that the message quotes.
const std::string LongTime = "12:30" + std::string(120, 'x');

struct TMissingMarkerCase : TNamedCase {
  std::string Text;
  std::string Message;
};

class DateTimeKeyMissingMarker : public testing::TestWithParam<TMissingMarkerCase> {};

TEST_P(DateTimeKeyMissingMarker, NamesTheTextAndTheFormat) {
  auto List = MakeList({});
  List->SetDateTimeFormat("hh:mm AMPM");
  EXPECT_THROW_MSG(List->DateTimeKey(GetParam().Text), E_Format_Invalid, GetParam().Message);
}

// One blank may stand between the minutes and the marker; with two, the marker is not recognised.
// The message quotes the key text and the format as they were passed, without upper-casing.
INSTANTIATE_TEST_SUITE_P(
    Texts, DateTimeKeyMissingMarker,
    testing::Values(TMissingMarkerCase{"NoMarker", "12:30",
                                       "\"12:30\" AM or PM expected. DateTimeFormat=hh:mm AMPM"},
                    TMissingMarkerCase{
                        "TwoBlanksBeforeTheMarker", "10:30  PM",
                        "\"10:30  PM\" AM or PM expected. DateTimeFormat=hh:mm AMPM"},
                    TMissingMarkerCase{"LongTextCut", LongTime,
                                       "\"" + LongTime.substr(0, 100) +
                                           "\" AM or PM expected. DateTimeFormat=hh:mm AMPM"}),
    CaseName());

TEST(DateTimeKey, FieldsThatOverflowTheSumAreIntegerOverflows) {
  auto List = MakeList({});
  List->SetDateTimeFormat("dd.MM.yy hh");
  // In the first text the year alone gives 9999999 * 500 = 4999999500, and in the last the hours
  // give 99999 * 360000, both beyond the 2147483647 of an int.
  for (const char* Text : {"1.1.9999999", "2147483647.1.1", "1.1.1 99999"}) {
    EXPECT_THROW_MSG(List->DateTimeKey(Text), EIntOverflow, msg::IntOverflow) << Text;
  }
}

// The border is set after the format and changes keys without a new compile. With 50, year 49
// becomes 2049 * 500 = 1024500 and year 50 becomes 1950 * 500 = 975000.
TEST(DateTimeKey, ShortYearBorderIsReadAtEveryConversion) {
  auto List = MakeList({});
  List->SetDateTimeFormat("dd.MM.yy");
  List->SetShortYearBorder(50);
  EXPECT_EQ(List->DateTimeKey("0.0.49"), "1024500");
  EXPECT_EQ(List->DateTimeKey("0.0.50"), " 975000");
}

// The short years put "1.1.10" in 1910 and "05.03.07" in 2007, so these two end up first and last.
// Text order would start with "01.02.99" instead.
TEST(DateTimeKey, DateSortOrdersByCalendar) {
  auto List = MakeList(
      {"05.03.07", "01.02.99 10:20:30", "01.02.99 09:00:00", "31.12.98", "1.1.10 00:00:01"},
      soDate);
  List->Sort();
  EXPECT_EQ(Texts(*List),
            (std::vector<std::string>{"1.1.10 00:00:01", "31.12.98", "01.02.99 09:00:00",
                                      "01.02.99 10:20:30", "05.03.07"}));
}

} // namespace
} // namespace kest::test
