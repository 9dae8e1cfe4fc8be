// The user's date and time settings, taken from ICU's patterns for the
// user's locale, and StrToDateTime, which reads a date-time by them.
//
//   --- Locale patterns           ICU's date and time patterns as settings
//   --- Reading a date-time text  the date, the time and the day period
//   --- Settings and conversion   the process's settings, StrToDateTime
#include <kest/platform/asciichars.h>
#include <kest/platform/datetime.h>
#include <kest/platform/sysutils.h>
#include <kest/platform/userlocale.h>

#include <unicode/datefmt.h>
#include <unicode/dtfmtsym.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>

#include <chrono>
#include <ctime>
#include <memory>
#include <optional>
#include <vector>

namespace kest {

namespace {

// --- Locale patterns ---------------------------------------------------------

// One field of an ICU date or time pattern, with the unquoted literal text
// that stood between it and the field before it.
struct TPatternField {
  char16_t Letter;
  int Count;
  std::u16string Before;
};

bool IsPatternLetter(char16_t C) {
  return (C >= u'a' && C <= u'z') || (C >= u'A' && C <= u'Z');
}

// Quoted text is dropped: it names things ("г.", "o'clock"), it does not
// separate fields.
std::vector<TPatternField> SplitPattern(const icu::UnicodeString& Pattern) {
  std::vector<TPatternField> Fields;
  std::u16string Literal;
  bool Quoted = false;
  for (int32_t I = 0; I < Pattern.length(); ++I) {
    char16_t C = Pattern.charAt(I);
    if (C == u'\'') {
      Quoted = !Quoted;
      continue;
    }
    if (Quoted || !IsPatternLetter(C)) {
      if (!Quoted)
        Literal += C;
      continue;
    }
    int Count = 1;
    while (I + 1 < Pattern.length() && Pattern.charAt(I + 1) == C)
      ++Count, ++I;
    Fields.push_back({C, Count, Literal});
    Literal.clear();
  }
  return Fields;
}

// The first ASCII character of a literal; bidi marks and other non-ASCII
// characters cannot be a one-byte separator.
std::optional<char> FirstAsciiChar(const std::u16string& Literal) {
  for (char16_t C : Literal)
    if (C > 0 && C < 0x80)
      return static_cast<char>(C);
  return std::nullopt;
}

char DateLetter(char16_t Letter) {
  switch (Letter) {
  case u'd':
    return 'd';
  case u'M':
  case u'L':
    return 'm';
  case u'y':
  case u'Y':
  case u'u':
  case u'r':
    return 'y';
  default:
    return 0;
  }
}

void ApplyDatePattern(const icu::UnicodeString& Pattern, TFormatSettings& Settings) {
  std::vector<TPatternField> Kept;
  std::u16string Between;
  for (const TPatternField& Field : SplitPattern(Pattern)) {
    Between += Field.Before;
    char Letter = DateLetter(Field.Letter);
    if (Letter == 0 || Kept.size() == 3)
      continue;
    Kept.push_back({static_cast<char16_t>(Letter), Field.Count, Kept.empty() ? u"" : Between});
    Between.clear();
  }
  if (Kept.size() != 3 || Kept[0].Letter == Kept[1].Letter || Kept[0].Letter == Kept[2].Letter ||
      Kept[1].Letter == Kept[2].Letter)
    return;
  char Separator =
      FirstAsciiChar(Kept[1].Before).value_or(FirstAsciiChar(Kept[2].Before).value_or('/'));
  std::string Format;
  for (const TPatternField& Field : Kept) {
    if (!Format.empty())
      Format += Separator;
    Format.append(Field.Count, static_cast<char>(Field.Letter));
  }
  Settings.ShortDateFormat = Format;
  Settings.DateSeparator = Separator;
}

bool IsHourLetter(char16_t C) {
  return C == u'h' || C == u'H' || C == u'k' || C == u'K';
}

bool IsDayPeriodLetter(char16_t C) {
  return C == u'a' || C == u'b' || C == u'B';
}

void ApplyTimePattern(const icu::UnicodeString& Pattern, TFormatSettings& Settings) {
  std::vector<TPatternField> Fields = SplitPattern(Pattern);
  std::size_t Hour = 0;
  while (Hour < Fields.size() && !IsHourLetter(Fields[Hour].Letter))
    ++Hour;
  if (Hour == Fields.size())
    return;
  bool TwelveHour = Fields[Hour].Letter == u'h' || Fields[Hour].Letter == u'K';
  for (const TPatternField& Field : Fields)
    TwelveHour = TwelveHour || IsDayPeriodLetter(Field.Letter);
  Settings.LongTimeFormat = Fields[Hour].Count >= 2 ? "hh:mm:ss" : "h:mm:ss";
  if (TwelveHour)
    Settings.LongTimeFormat += " AMPM";
  if (Hour + 1 < Fields.size())
    Settings.TimeSeparator = FirstAsciiChar(Fields[Hour + 1].Before).value_or(':');
}

void ApplyAmPmStrings(const icu::Locale& Locale, TFormatSettings& Settings) {
  UErrorCode Status = U_ZERO_ERROR;
  icu::DateFormatSymbols Symbols(Locale, Status);
  if (U_FAILURE(Status))
    return;
  int32_t Count = 0;
  const icu::UnicodeString* Strings = Symbols.getAmPmStrings(Count);
  if (Count < 2 || Strings[0].isEmpty() || Strings[1].isEmpty())
    return;
  Settings.TimeAMString.clear();
  Settings.TimePMString.clear();
  Strings[0].toUTF8String(Settings.TimeAMString);
  Strings[1].toUTF8String(Settings.TimePMString);
}

// The pattern of a date or time format, or nothing when ICU has no data for
// the locale's language and would answer with the process's default locale.
std::optional<icu::UnicodeString> PatternOf(icu::DateFormat* Format, const icu::Locale& Locale) {
  std::unique_ptr<icu::DateFormat> Owner(Format);
  auto* Simple = dynamic_cast<icu::SimpleDateFormat*>(Format);
  if (!Simple)
    return std::nullopt;
  UErrorCode Status = U_ZERO_ERROR;
  icu::Locale Valid = Simple->getLocale(ULOC_VALID_LOCALE, Status);
  if (U_FAILURE(Status) || std::string(Valid.getLanguage()) != Locale.getLanguage())
    return std::nullopt;
  icu::UnicodeString Pattern;
  Simple->toPattern(Pattern);
  return Pattern;
}

// --- Reading a date-time text ------------------------------------------------

enum TDateOrder { doDMY, doMDY, doYMD };

TDateOrder DateOrder(const std::string& ShortDateFormat) {
  for (char C : ShortDateFormat) {
    switch (C) {
    case 'y':
    case 'Y':
      return doYMD;
    case 'm':
    case 'M':
      return doMDY;
    case 'd':
    case 'D':
      return doDMY;
    default:
      break;
    }
  }
  return doMDY;
}

int CurrentYear() {
  std::time_t Now = std::time(nullptr);
  std::tm Local{};
  localtime_r(&Now, &Local);
  return Local.tm_year + 1900;
}

// A year written with one or two digits lies in the hundred years that
// begin Window years before the current one (Window 0: the current century).
int ExpandShortYear(int Year, int Window) {
  int CenturyBase = CurrentYear() - Window;
  Year += CenturyBase / 100 * 100;
  if (Window > 0 && Year < CenturyBase)
    Year += 100;
  return Year;
}

bool IsAsciiSpace(char C) {
  return C == ' ' || C == '\t';
}

class TScanner {
public:
  explicit TScanner(std::string_view Text) : FText(Text) {}

  bool AtEnd() const { return FPos == FText.size(); }
  std::size_t Pos() const { return FPos; }

  void SkipBlanks() {
    while (!AtEnd() && IsAsciiSpace(FText[FPos]))
      ++FPos;
  }

  bool ScanChar(char C) {
    if (AtEnd() || FText[FPos] != C)
      return false;
    ++FPos;
    return true;
  }

  // Up to nine decimal digits; more cannot be a date or time field.
  bool ScanNumber(int& Value, int& Digits) {
    Value = 0;
    Digits = 0;
    while (!AtEnd() && IsAsciiDigit(FText[FPos])) {
      if (++Digits > 9)
        return false;
      Value = Value * 10 + (FText[FPos++] - '0');
    }
    return Digits > 0;
  }

  // Letter case is ignored for ASCII letters; other bytes must match.
  bool ScanWord(const std::string& Word) {
    if (Word.empty() || FText.size() - FPos < Word.size())
      return false;
    for (std::size_t I = 0; I < Word.size(); ++I)
      if (AsciiUpper(FText[FPos + I]) != AsciiUpper(Word[I]))
        return false;
    FPos += Word.size();
    return true;
  }

private:
  std::string_view FText;
  std::size_t FPos = 0;
};

// The locale's morning and afternoon markers, and "AM" / "PM" in any locale.
bool ScanDayPeriod(TScanner& Scanner, const TFormatSettings& Settings, bool& Afternoon) {
  const std::pair<const std::string*, bool> Markers[] = {{&Settings.TimeAMString, false},
                                                         {&Settings.TimePMString, true}};
  for (const auto& [Marker, IsPm] : Markers) {
    if (Scanner.ScanWord(*Marker)) {
      Afternoon = IsPm;
      return true;
    }
  }
  static const std::string Am = "AM", Pm = "PM";
  if (Scanner.ScanWord(Am)) {
    Afternoon = false;
    return true;
  }
  if (Scanner.ScanWord(Pm)) {
    Afternoon = true;
    return true;
  }
  return false;
}

using namespace std::chrono;

constexpr sys_days DayZero = sys_days{1899y / December / 30};

std::optional<int> DaysOf(int Year, int Month, int Day) {
  if (Year < 1 || Year > 9999 || Month < 1 || Month > 12 || Day < 1 || Day > 31)
    return std::nullopt;
  year_month_day Date{year{Year}, month{static_cast<unsigned>(Month)},
                      day{static_cast<unsigned>(Day)}};
  if (!Date.ok())
    return std::nullopt;
  return static_cast<int>((sys_days{Date} - DayZero).count());
}

// Two or three numbers joined by the date separator, in the order of the
// short date format; a missing year is the current one.
std::optional<int> ScanDate(TScanner& Scanner, const TFormatSettings& Settings) {
  int Number[3], Digits[3];
  if (!Scanner.ScanNumber(Number[0], Digits[0]) || !Scanner.ScanChar(Settings.DateSeparator) ||
      !Scanner.ScanNumber(Number[1], Digits[1]))
    return std::nullopt;
  TDateOrder Order = DateOrder(Settings.ShortDateFormat);
  if (!Scanner.ScanChar(Settings.DateSeparator)) {
    if (Order == doDMY)
      return DaysOf(CurrentYear(), Number[1], Number[0]);
    return DaysOf(CurrentYear(), Number[0], Number[1]);
  }
  if (!Scanner.ScanNumber(Number[2], Digits[2]))
    return std::nullopt;
  int YearIndex = Order == doYMD ? 0 : 2;
  int Year = Number[YearIndex];
  if (Digits[YearIndex] <= 2)
    Year = ExpandShortYear(Year, Settings.TwoDigitYearCenturyWindow);
  switch (Order) {
  case doDMY:
    return DaysOf(Year, Number[1], Number[0]);
  case doMDY:
    return DaysOf(Year, Number[0], Number[1]);
  case doYMD:
    return DaysOf(Year, Number[1], Number[2]);
  }
  return std::nullopt;
}

// h[:m[:s[.fff]]] with the time separator and a day-period marker before or
// after it; the result is milliseconds since midnight.
std::optional<int> ScanTime(TScanner& Scanner, const TFormatSettings& Settings) {
  bool Afternoon = false;
  bool HasDayPeriod = ScanDayPeriod(Scanner, Settings, Afternoon);
  if (HasDayPeriod)
    Scanner.SkipBlanks();
  int Hour, Minute = 0, Second = 0, Millisecond = 0, Digits;
  if (!Scanner.ScanNumber(Hour, Digits))
    return std::nullopt;
  if (Scanner.ScanChar(Settings.TimeSeparator)) {
    if (!Scanner.ScanNumber(Minute, Digits))
      return std::nullopt;
    if (Scanner.ScanChar(Settings.TimeSeparator)) {
      if (!Scanner.ScanNumber(Second, Digits))
        return std::nullopt;
      if (Scanner.ScanChar('.')) {
        if (!Scanner.ScanNumber(Millisecond, Digits) || Digits > 3)
          return std::nullopt;
        for (; Digits < 3; ++Digits)
          Millisecond *= 10;
      }
    }
  }
  if (!HasDayPeriod) {
    Scanner.SkipBlanks();
    HasDayPeriod = ScanDayPeriod(Scanner, Settings, Afternoon);
  }
  if (Minute > 59 || Second > 59)
    return std::nullopt;
  if (HasDayPeriod) {
    if (Hour < 1 || Hour > 12)
      return std::nullopt;
    Hour = Hour % 12 + (Afternoon ? 12 : 0);
  }
  if (Hour > 23)
    return std::nullopt;
  return ((Hour * 60 + Minute) * 60 + Second) * 1000 + Millisecond;
}

bool AtEndAfterBlanks(TScanner& Scanner) {
  Scanner.SkipBlanks();
  return Scanner.AtEnd();
}

double Combine(int Days, int Milliseconds) {
  double Time = Milliseconds / 86400000.0;
  return Days >= 0 ? Days + Time : Days - Time;
}

std::optional<double> ReadDateAndTime(std::string_view Text, const TFormatSettings& Settings) {
  TScanner Scanner(Text);
  Scanner.SkipBlanks();
  std::optional<int> Days = ScanDate(Scanner, Settings);
  if (!Days)
    return std::nullopt;
  std::size_t DateEnd = Scanner.Pos();
  if (AtEndAfterBlanks(Scanner))
    return *Days;
  if (Scanner.Pos() == DateEnd)
    return std::nullopt;
  std::optional<int> Time = ScanTime(Scanner, Settings);
  if (!Time || !AtEndAfterBlanks(Scanner))
    return std::nullopt;
  return Combine(*Days, *Time);
}

std::optional<double> ReadTimeAlone(std::string_view Text, const TFormatSettings& Settings) {
  TScanner Scanner(Text);
  Scanner.SkipBlanks();
  std::optional<int> Time = ScanTime(Scanner, Settings);
  if (!Time || !AtEndAfterBlanks(Scanner))
    return std::nullopt;
  return Combine(0, *Time);
}

// --- Settings and conversion -------------------------------------------------

struct TFormatState {
  TFormatSettings Settings;
  std::uint64_t Generation = 0; // of the user locale they were read from
};

TFormatState& FormatState() {
  static TFormatState State;
  return State;
}

} // namespace

TFormatSettings FormatSettingsForLocale(const std::string& LocaleName) {
  TFormatSettings Result;
  std::string Id = IcuLocaleId(LocaleName);
  if (Id.empty())
    return Result;
  icu::Locale Locale(Id.c_str());
  if (Locale.isBogus())
    return Result;
  std::optional<icu::UnicodeString> DatePattern =
      PatternOf(icu::DateFormat::createDateInstance(icu::DateFormat::kShort, Locale), Locale);
  std::optional<icu::UnicodeString> TimePattern =
      PatternOf(icu::DateFormat::createTimeInstance(icu::DateFormat::kMedium, Locale), Locale);
  if (!DatePattern || !TimePattern)
    return Result;
  ApplyDatePattern(*DatePattern, Result);
  ApplyTimePattern(*TimePattern, Result);
  ApplyAmPmStrings(Locale, Result);
  return Result;
}

TFormatSettings& FormatSettings() {
  TFormatState& State = FormatState();
  if (State.Generation != UserLocaleGeneration())
    ReloadFormatSettings();
  return State.Settings;
}

void ReloadFormatSettings() {
  TFormatState& State = FormatState();
  State.Generation = UserLocaleGeneration();
  State.Settings = FormatSettingsForLocale(UserTimeLocale());
}

double StrToDateTime(std::string_view Text) {
  return StrToDateTime(Text, FormatSettings());
}

double StrToDateTime(std::string_view Text, const TFormatSettings& Settings) {
  // A date is tried first: where the date and time separators are the same,
  // "1.2" is the first of February, not two minutes past one.
  if (std::optional<double> Value = ReadDateAndTime(Text, Settings))
    return *Value;
  if (std::optional<double> Value = ReadTimeAlone(Text, Settings))
    return *Value;
  throw EConvertError("'" + std::string(Text) + "' ist kein gültiges Datum und Zeit");
}

} // namespace kest
