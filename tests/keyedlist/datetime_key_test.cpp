// Date-time keys: the format compiler, the field reader and the key texts.
#include "tests/keyedlist/listfixture.h"
#include "tests/support/errors.h"

namespace kest::test {
namespace {

using namespace std::string_literals;

std::string CompiledTokens(const TKestList& List) {
  std::string Result;
  for (int I = 1; I <= List.LastToken(); ++I) {
    if (!Result.empty())
      Result += ' ';
    Result += List.Token(I).Letter + std::to_string(List.Token(I).Multiplier);
  }
  return Result;
}

TEST(DateTimeFormat, CompilesFieldsIntoTokens) {
  struct Case {
    std::string Format;
    std::string Tokens;
    int FirstTime;
    bool Date, Time, AmPm;
  };
  const Case Cases[] = {
      {"dd.MM.yy hh:mm:ss", "D1 M35 Y500 H360000 M6000 S100", 4, true, true, false},
      {"hh:mm AMPM", "H360000 M6000 A0", 1, false, true, true},
      {"dd.MM.yy", "D1 M35 Y500", 4, true, false, false},
      {"ddMMyy", "D1 M35 Y500", 4, true, false, false},
      {"yyyy-mm-dd hh:nn:ss.tt", "Y500 M35 D1 H360000 N6000 S100 T1", 4, true, true, false},
      {"d/m/y ampm h", "D1 M35 Y500 A0 H360000", 4, true, true, true},
      {"dd.MM.yy hh:mm:ss:tt:hh:mm:ss", "D1 M35 Y500 H360000 M6000 S100 T1 H360000 M6000 S100", 4,
       true, true, false},
      {"hh:mm:ss:tt:nn:hh:mm:ss:tt:nn", "H360000 M6000 S100 T1 N6000 H360000 M6000 S100 T1 N6000",
       1, false, true, false},
  };
  for (const Case& C : Cases) {
    auto List = MakeList({});
    List->SetDateTimeFormat(C.Format);
    EXPECT_EQ(CompiledTokens(*List), C.Tokens) << C.Format;
    EXPECT_EQ(List->FirstTimeToken(), C.FirstTime) << C.Format;
    EXPECT_EQ(List->HasDatePart(), C.Date) << C.Format;
    EXPECT_EQ(List->HasTimePart(), C.Time) << C.Format;
    EXPECT_EQ(List->HasAmPm(), C.AmPm) << C.Format;
  }
}

TEST(DateTimeFormat, RefusesMalformedFormatsWithTheirMessages) {
  struct Case {
    std::string Format;
    std::string Message;
  };
  const Case Cases[] = {
      {"dd.MM.qq hh:mm:ss", "\"Q\" in DD.MM.QQ HH:MM:SS  (Date format part) is invalid"},
      {"mm:ss", "\"S\" in MM:SS  (Date format part) is invalid"},
      {"AMPM hh:mm", "\"A\" in AMPM HH:MM  (Date format part) is invalid"},
      {"", "\" \" in   (Date format part) is invalid"},
      {"dd.MM", "\"\0\" in DD.MM  (Date format part) is invalid"s},
      {"dd..MM.yy", "\".\" in DD..MM.YY  (Date format part) is invalid"},
      {"dd.MM.yy  hh", "\" \" in DD.MM.YY  HH  (Time format part) is invalid"},
      {"dd.MM.yy hh:mm AM/PM", "\"A\" in DD.MM.YY HH:MM AM/PM  (Time format part) is invalid"},
      {"dd.MM.yy ", "\" \" in DD.MM.YY   (Time format part) is invalid"},
      {"hh:yy", "\"Y\" in HH:YY  (Time format part) is invalid"},
  };
  for (const Case& C : Cases) {
    auto List = MakeList({});
    EXPECT_THROW_MSG(List->SetDateTimeFormat(C.Format), E_Format_Invalid, C.Message) << C.Format;
    EXPECT_EQ(List->DateTimeFormat(), C.Format) << "the text is stored even when it fails";
  }
}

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
  EXPECT_EQ(List->LastToken(), 4);
  EXPECT_EQ(List->DateTimeKey("01.02.99 10:20"), " 9995713600000");
  EXPECT_NO_THROW(List->SetDateTimeFormat("dd.MM.yy hh:qq")) << "same text, no recompiling";

  EXPECT_THROW_MSG(List->SetDateTimeFormat("dd.qq"), E_Format_Invalid,
                   "\"Q\" in DD.QQ  (Date format part) is invalid");
  EXPECT_FALSE(List->HasDatePart());
  EXPECT_FALSE(List->HasTimePart());
  EXPECT_EQ(List->DateTimeKey("01.02.99 10:20"), "");
}

TEST(DateTimeFormat, TakeLeadingIntegerReadsOneFieldAndItsSeparator) {
  struct Case {
    std::string Text;
    int Value;
    std::string Rest;
  };
  const Case Cases[] = {
      {"12.05", 12, "05"},
      {"  7", 7, ""},
      {"n/a", 0, "a"},
      {"--", 0, ""},
      {"", 0, ""},
      {"-5x", -5, ""},
      {" -", 0, ""},
      {"a12", 0, "2"},
      {"$1F:x", 31, "x"},
      {"+8 9", 8, "9"},
      {"007", 7, ""},
      {"99999999999", 999999999, "9"},
      {"12 30 am", 12, "30 am"},
  };
  for (const Case& C : Cases) {
    std::string Text = C.Text;
    EXPECT_EQ(TakeLeadingInteger(Text), C.Value) << '"' << C.Text << '"';
    EXPECT_EQ(Text, C.Rest) << '"' << C.Text << '"';
  }
}

TEST(DateTimeKey, BuildsKeysWhoseByteOrderIsTheOrderOfTheDates) {
  struct Case {
    std::string Format;
    std::string Text;
    std::string Key;
    bool Expand = true;
  };
  const Case Cases[] = {
      {"dd.MM.yy hh:mm:ss", "01.02.99 10:20:30", " 9995713723000"},
      {"dd.MM.yy hh:mm:ss", "05.03.07", "1003610"},
      {"dd.MM.yy", "", "1000000"},
      {"dd.MM.yy", "n/a", "1000000"},
      {"dd.MM.yy", "--", "1000000"},
      {"dd.MM.yy", "n/a", "      0", false},
      {"dd.MM.yy", "0.0.9", "1004500"},
      {"dd.MM.yy", "0.0.10", " 955000"},
      {"dd.MM.yy", "0.0.99", " 999500"},
      {"dd.MM.yy", "0.0.100", "  50000"},
      {"dd.MM.yy", "0.0.2005", "1002500"},
      {"hh:mm AMPM", "12:30 am", " 180000"},
      {"hh:mm AMPM", "12:30 PM", "4500000"},
      {"hh:mm AMPM", "01:00 pm", "4680000"},
      {"dd.MM.yy AMPM hh:mm", "01.02.99 PM 10:30", " 9995718100000"},
      {"hh:mm", "28:00", "1008000"},
      {"hh:mm", "", ""},
  };
  for (const Case& C : Cases) {
    auto List = MakeList({});
    List->SetDateTimeFormat(C.Format);
    List->SetShortYearExpand(C.Expand);
    EXPECT_EQ(List->DateTimeKey(C.Text), C.Key) << C.Format << " / " << C.Text;
  }
}

TEST(DateTimeKey, AMissingMarkerNamesTheTextAndTheFormat) {
  const std::string LongText = "12:30" + std::string(120, 'x');
  struct Case {
    std::string Text;
    std::string Message;
  };
  const Case Cases[] = {
      {"12:30", "\"12:30\" AM or PM expected. DateTimeFormat=hh:mm AMPM"},
      {"10:30  PM", "\"10:30  PM\" AM or PM expected. DateTimeFormat=hh:mm AMPM"},
      {LongText,
       "\"" + LongText.substr(0, 100) + "\" AM or PM expected. DateTimeFormat=hh:mm AMPM"},
  };
  auto List = MakeList({});
  List->SetDateTimeFormat("hh:mm AMPM");
  for (const Case& C : Cases) {
    EXPECT_THROW_MSG(List->DateTimeKey(C.Text), E_Format_Invalid, C.Message) << C.Text;
  }
}

TEST(DateTimeKey, FieldsThatOverflowTheSumAreIntegerOverflows) {
  auto List = MakeList({});
  List->SetDateTimeFormat("dd.MM.yy hh");
  for (const char* Text : {"1.1.9999999", "2147483647.1.1", "1.1.1 99999"}) {
    EXPECT_THROW_MSG(List->DateTimeKey(Text), EIntOverflow, msg::IntOverflow) << Text;
  }
}

TEST(DateTimeKey, ShortYearBorderIsReadAtEveryConversion) {
  auto List = MakeList({});
  List->SetDateTimeFormat("dd.MM.yy");
  List->SetShortYearBorder(50);
  EXPECT_EQ(List->DateTimeKey("0.0.49"), "1024500");
  EXPECT_EQ(List->DateTimeKey("0.0.50"), " 975000");
}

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
