// Date-time keys of TKestList: the integer field reader, the format
// compiler and the conversion of a date-time text into a key whose byte
// order is the order of the dates and times it stands for.
//
//   [SECTION] Reading fields        one integer field and its separator
//   [SECTION] Compiling the format  the date part, then the time fields
//   [SECTION] Reading a key         the date number, the time number on a
//                                   24- or 12-hour clock, the key text
#include <kest/keyedlist/kestlist.h>
#include <kest/platform/asciichars.h>
#include "keyedlist/kestlistaccess.h"

#include <span>

namespace kest {

// =============================================================================
// [SECTION] Reading fields
// =============================================================================

namespace {

int HexValue(char C) {
  if (IsAsciiDigit(C))
    return C - '0';
  C = AsciiUpper(C);
  if (C >= 'A' && C <= 'F')
    return C - 'A' + 10;
  return -1;
}

// The integer at the front of Text, read the way the platform reads
// integers. Stop is the 1-based position where reading stopped (0 when the
// whole text is one integer); HasDigits tells whether any digit was read.
struct TIntegerRead {
  int Value = 0;
  std::size_t Stop = 0;
  bool HasDigits = false;
};

TIntegerRead ReadInteger(std::string_view Text) {
  TIntegerRead Read;
  std::size_t P = 0;
  while (P < Text.size() && Text[P] == ' ')
    ++P;
  bool Negative = false;
  bool Hex = false;
  if (P < Text.size() && Text[P] == '$') {
    Hex = true;
    ++P;
  } else if (P < Text.size() && (Text[P] == '+' || Text[P] == '-')) {
    Negative = Text[P] == '-';
    ++P;
  }
  long long Magnitude = 0;
  const long long Limit = Hex ? 0xFFFFFFFFLL : (Negative ? 2147483648LL : 2147483647LL);
  for (; P < Text.size(); ++P) {
    int Digit = Hex ? HexValue(Text[P]) : (IsAsciiDigit(Text[P]) ? Text[P] - '0' : -1);
    if (Digit < 0)
      break;
    long long Next = Magnitude * (Hex ? 16 : 10) + Digit;
    if (Next > Limit)
      break;
    Magnitude = Next;
    Read.HasDigits = true;
  }
  if (Hex)
    Read.Value = static_cast<int>(static_cast<std::uint32_t>(Magnitude));
  else
    Read.Value = static_cast<int>(Negative ? -Magnitude : Magnitude);
  if (P < Text.size())
    Read.Stop = P + 1;
  else if (!Read.HasDigits)
    Read.Stop = Text.size() + (Hex ? 2 : 1);
  return Read;
}

// Reads one field from the front of Text and drops it with the character
// that ended it; a field without digits reads 0 and skips one more piece so
// that separators such as "n/a" or "--" do not stall the reading.
int TakeLeadingIntegerView(std::string_view& Text) {
  TIntegerRead Read = ReadInteger(Text);
  if (Read.Stop == 0) {
    Text = {};
    return Read.Value;
  }
  std::size_t P = Read.Stop;
  std::string_view Head = Text.substr(0, P - 1);
  TIntegerRead HeadRead = ReadInteger(Head);
  if (HeadRead.HasDigits) {
    Text.remove_prefix(std::min(P, Text.size()));
    return HeadRead.Value;
  }
  Text.remove_prefix(std::min(P + HeadRead.Stop, Text.size()));
  return 0;
}

} // namespace

int TakeLeadingInteger(std::string& Text) {
  std::string_view View = Text;
  int Value = TakeLeadingIntegerView(View);
  Text.erase(0, Text.size() - View.size());
  return Value;
}

// =============================================================================
// [SECTION] Compiling the format
// =============================================================================

namespace {

int FieldMultiplier(char Letter, bool InDatePart) {
  switch (Letter) {
  case 'D':
    return 1;
  case 'M':
    return InDatePart ? 35 : 6000;
  case 'Y':
    return 500;
  case 'H':
    return 360000;
  case 'N':
    return 6000;
  case 'S':
    return 100;
  default: // 'T' and the AMPM marker
    return Letter == 'T' ? 1 : 0;
  }
}

// The format as the compiler reads it: ASCII letters in upper case and one
// blank appended, which separates the last field from the end. Positions
// count from 1; the one just past the end reads as code 0.
class TFormatReader {
public:
  explicit TFormatReader(const std::string& Format) {
    FText.reserve(Format.size() + 1);
    for (char C : Format)
      FText += AsciiUpper(C);
    FText += ' ';
  }

  char At(std::size_t P) const { return P >= 1 && P <= FText.size() ? FText[P - 1] : '\0'; }
  char Current() const { return At(FPos); }

  // Steps onto the next character; false once past the end.
  bool Step() {
    ++FPos;
    return FPos <= FText.size();
  }

  bool AtAmPm() const { return FText.compare(FPos - 1, 4, "AMPM") == 0; }

  // Leaves a field whose run of Letter starts at the current position for
  // the character after the run, which is the separator before the next
  // field. The first character is passed whatever it is.
  void SkipRun(char Letter) {
    ++FPos;
    while (Current() == Letter)
      ++FPos;
  }

  void SkipAmPm() {
    FPos += 3;
    SkipRun('A');
  }

  [[noreturn]] void Fail(char C, const char* PartName) const {
    throw E_Format_Invalid(std::string("\"") + C + "\" in " + FText + " (" + PartName +
                           " format part) is invalid");
  }

private:
  std::string FText;
  std::size_t FPos = 0;
};

using TTokenTable = std::array<TKestList::TFormatToken, 11>;

// Tokens 1 to 3. A failing field leaves the ones before it stored.
void CompileDatePart(TFormatReader& Format, TTokenTable& Tokens) {
  for (int K = 1; K <= 3; ++K) {
    Format.Step();
    char Letter = Format.Current();
    if (Letter != 'D' && Letter != 'M' && Letter != 'Y')
      Format.Fail(Letter, "Date");
    Tokens[K] = {Letter, FieldMultiplier(Letter, true)};
    Format.SkipRun(Letter);
  }
}

// Stores the time field at the current position as token Index and moves
// past it; returns its letter, 'A' for the AMPM marker. An eleventh token
// is a range error.
char CompileTimeField(TFormatReader& Format, TTokenTable& Tokens, int Index) {
  if (Format.AtAmPm()) {
    CheckRange(Index - 1, 10);
    Tokens[Index] = {'A', 0};
    Format.SkipAmPm();
    return 'A';
  }
  char Letter = Format.Current();
  if (Letter != 'H' && Letter != 'M' && Letter != 'N' && Letter != 'S' && Letter != 'T')
    Format.Fail(Letter, "Time");
  CheckRange(Index - 1, 10);
  Tokens[Index] = {Letter, FieldMultiplier(Letter, false)};
  Format.SkipRun(Letter);
  return Letter;
}

} // namespace

void TKestList::SetDateTimeFormat(const std::string& Value) {
  if (Value == FDateTimeFormat)
    return;
  FDateTimeFormat = Value;
  CompileDateTimeFormat(Value);
}

void TKestList::SetShortYearExpand(bool Value) {
  FKeptKeys.reset();
  FShortYearExpand = Value;
}

void TKestList::SetShortYearBorder(int Value) {
  FKeptKeys.reset();
  FShortYearBorder = Value;
}

// The format is a date part of exactly three fields (unless it starts with
// H), then any number of time fields; exactly one character separates
// neighbouring fields. A failure leaves what was compiled up to the field
// that failed: the flags of the parts not reached stay cleared, and a date
// part that fails keeps the token bounds of the format before.
void TKestList::CompileDateTimeFormat(const std::string& Format) {
  FKeptKeys.reset();
  TFormatReader Reader(Format);
  FTokens.fill(TFormatToken{});
  FHasDatePart = false;
  FHasTimePart = false;
  FHasAmPm = false;

  if (Reader.At(1) != 'H') {
    CompileDatePart(Reader, FTokens);
    FHasDatePart = true;
    FFirstTimeToken = 4;
    FLastToken = 3;
  } else {
    FFirstTimeToken = 1;
    FLastToken = 0;
  }

  while (Reader.Step()) {
    char Letter = CompileTimeField(Reader, FTokens, FLastToken + 1);
    FHasAmPm = FHasAmPm || Letter == 'A';
    ++FLastToken;
    FHasTimePart = true;
  }
}

// =============================================================================
// [SECTION] Reading a key
// =============================================================================

namespace {

constexpr int HalfDayTicks = 4320000; // twelve hours in hundredths of a second

std::string RightAligned7(int Value) {
  std::string Digits = std::to_string(Value);
  if (Digits.size() >= 7)
    return Digits;
  return std::string(7 - Digits.size(), ' ') + Digits;
}

// Years below Border become 20xx, other years below 100 19xx.
int ExpandShortYear(int Year, int Border) {
  if (Year < Border)
    return CheckedAdd(Year, 2000);
  if (Year < 100)
    return CheckedAdd(Year, 1900);
  return Year;
}

struct TShortYears {
  bool Expand;
  int Border;
};

// Day + 35 * month + 500 * year, which orders every valid date.
int DateNumber(std::string_view& Text, std::span<const TKestList::TFormatToken> DateTokens,
               TShortYears ShortYears) {
  int Date = 0;
  for (const TKestList::TFormatToken& Token : DateTokens) {
    int Value = TakeLeadingIntegerView(Text);
    if (Token.Letter == 'Y' && ShortYears.Expand)
      Value = ExpandShortYear(Value, ShortYears.Border);
    Date = CheckedAdd(Date, CheckedMul(Token.Multiplier, Value));
  }
  return Date;
}

// Hundredths of a second since midnight, on a 24-hour clock.
int TimeNumber(std::string_view& Text, std::span<const TKestList::TFormatToken> TimeTokens) {
  int Time = 0;
  for (const TKestList::TFormatToken& Token : TimeTokens)
    Time = CheckedAdd(Time, CheckedMul(TakeLeadingIntegerView(Text), Token.Multiplier));
  return Time;
}

enum TDayMarker { dmNone, dmAm, dmPm };

// "AM" or "PM" in any letter case at the front of Text.
TDayMarker DayMarkerAt(std::string_view Text) {
  if (Text.size() < 2 || AsciiUpper(Text[1]) != 'M')
    return dmNone;
  switch (AsciiUpper(Text[0])) {
  case 'A':
    return dmAm;
  case 'P':
    return dmPm;
  default:
    return dmNone;
  }
}

// 12 in the morning is the first hour of the day; the afternoon hours
// below 12 lie half a day later.
int OnTwentyFourHourClock(int Time, int Hour, bool Morning) {
  if (Morning && Hour == 12)
    return CheckedSub(Time, HalfDayTicks);
  if (!Morning && Hour < 12)
    return CheckedAdd(Time, HalfDayTicks);
  return Time;
}

// The time number on a 12-hour clock. A field that finds the marker in its
// place reads nothing, so a marker may stand before the time or after it;
// the marker token itself insists on it. Original (the text as given) and
// Format only name the failure.
int TwelveHourTimeNumber(std::string_view& Text,
                         std::span<const TKestList::TFormatToken> TimeTokens,
                         std::string_view Original, const std::string& Format) {
  int Time = 0;
  int Hour = 0;
  bool Morning = true;
  for (const TKestList::TFormatToken& Token : TimeTokens) {
    TDayMarker Marker = DayMarkerAt(Text);
    if (Token.Letter == 'A') {
      if (Marker == dmNone)
        throw E_Format_Invalid("\"" + std::string(Original) + "\" AM or PM expected." +
                               " DateTimeFormat=" + Format);
      Morning = Marker == dmAm;
      Text.remove_prefix(2);
      continue;
    }
    if (Marker != dmNone)
      continue;
    int Value = TakeLeadingIntegerView(Text);
    if (Token.Letter == 'H')
      Hour = Value;
    Time = CheckedAdd(Time, CheckedMul(Value, Token.Multiplier));
  }
  return OnTwentyFourHourClock(Time, Hour, Morning);
}

} // namespace

// FirstTimeToken never lies more than one past LastToken: both are set
// together, and a failed date part keeps the pair of the format before.
std::string TKestList::DateTimeKey(std::string_view Text) const {
  const std::string_view Original = Text.substr(0, 100);
  std::string Key;
  if (FHasDatePart)
    Key = RightAligned7(
        DateNumber(Text, std::span(FTokens).subspan(1, 3), {FShortYearExpand, FShortYearBorder}));
  if (!FHasTimePart || Text.empty())
    return Key;

  std::span<const TFormatToken> TimeTokens(FTokens.begin() + FFirstTimeToken,
                                           FTokens.begin() + FLastToken + 1);
  int Time = FHasAmPm ? TwelveHourTimeNumber(Text, TimeTokens, Original, FDateTimeFormat)
                      : TimeNumber(Text, TimeTokens);
  return Key + RightAligned7(Time).substr(0, 7);
}

} // namespace kest
