// Date-time keys of TKestList: the format compiler, the integer field reader
// and the conversion of a date-time text into a key whose byte order is the
// order of the dates and times it stands for.
#include <kest/keyedlist/kestlist.h>

#include <climits>

namespace kest {

namespace {

constexpr int HalfDayTicks = 4320000; // twelve hours in hundredths of a second

char UpperAscii(char C) {
  return (C >= 'a' && C <= 'z') ? static_cast<char>(C - 'a' + 'A') : C;
}

bool IsDigit(char C) {
  return C >= '0' && C <= '9';
}

int HexValue(char C) {
  if (IsDigit(C))
    return C - '0';
  C = UpperAscii(C);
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
    int Digit = Hex ? HexValue(Text[P]) : (IsDigit(Text[P]) ? Text[P] - '0' : -1);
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

std::string RightAligned7(int Value) {
  std::string Digits = std::to_string(Value);
  if (Digits.size() >= 7)
    return Digits;
  return std::string(7 - Digits.size(), ' ') + Digits;
}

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

} // namespace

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

int TakeLeadingInteger(std::string& Text) {
  std::string_view View = Text;
  int Value = TakeLeadingIntegerView(View);
  Text.erase(0, Text.size() - View.size());
  return Value;
}

void TKestList::SetDateTimeFormat(const std::string& Value) {
  if (Value == FDateTimeFormat)
    return;
  FDateTimeFormat = Value;
  CompileDateTimeFormat(Value);
}

// The format is a date part of exactly three fields (unless it starts with
// H), then any number of time fields; exactly one character separates
// neighbouring fields. A failure leaves what was compiled up to the field
// that failed.
void TKestList::CompileDateTimeFormat(const std::string& Format) {
  FKeptKeys.reset();
  std::string F;
  F.reserve(Format.size() + 1);
  for (char C : Format)
    F += UpperAscii(C);
  F += ' ';
  auto At = [&F](std::size_t P) -> char { return P >= 1 && P <= F.size() ? F[P - 1] : '\0'; };
  auto Fail = [&F](char C, const char* PartName) {
    throw E_Format_Invalid(std::string("\"") + C + "\" in " + F + " (" + PartName +
                           " format part) is invalid");
  };
  auto SkipRun = [&At](std::size_t& P, char Letter) {
    ++P;
    while (At(P) == Letter)
      ++P;
  };

  FTokens.fill(TFormatToken{});
  FHasDatePart = false;
  FHasTimePart = false;
  FHasAmPm = false;
  std::size_t P = 0;
  int Next = 1;

  if (At(1) != 'H') {
    for (int K = 1; K <= 3; ++K) {
      ++P;
      char Letter = At(P);
      if (Letter != 'D' && Letter != 'M' && Letter != 'Y')
        Fail(Letter, "Date");
      FTokens[K] = {Letter, FieldMultiplier(Letter, true)};
      SkipRun(P, Letter);
    }
    FHasDatePart = true;
    FFirstTimeToken = 4;
    FLastToken = 3;
    Next = 4;
  } else {
    FFirstTimeToken = 1;
    FLastToken = 0;
  }

  for (;;) {
    ++P;
    if (P > F.size())
      return;
    char Letter;
    if (F.compare(P - 1, 4, "AMPM") == 0) {
      Letter = 'A';
      CheckRange(Next - 1, 10);
      FTokens[Next] = {Letter, 0};
      FHasAmPm = true;
      P += 3;
    } else {
      Letter = At(P);
      if (Letter != 'H' && Letter != 'M' && Letter != 'N' && Letter != 'S' && Letter != 'T')
        Fail(Letter, "Time");
      CheckRange(Next - 1, 10);
      FTokens[Next] = {Letter, FieldMultiplier(Letter, false)};
    }
    ++Next;
    FLastToken = CheckedAdd(FLastToken, 1);
    FHasTimePart = true;
    SkipRun(P, Letter);
  }
}

std::string TKestList::DateTimeKey(std::string_view Text) const {
  const std::string_view Original = Text.substr(0, 100);
  std::string Key;
  if (FHasDatePart) {
    int Date = 0;
    for (int K = 1; K <= 3; ++K) {
      int Value = TakeLeadingIntegerView(Text);
      if (FTokens[K].Letter == 'Y' && FShortYearExpand) {
        if (Value < FShortYearBorder)
          Value = CheckedAdd(Value, 2000);
        else if (Value < 100)
          Value = CheckedAdd(Value, 1900);
      }
      Date = CheckedAdd(Date, CheckedMul(FTokens[K].Multiplier, Value));
    }
    Key = RightAligned7(Date);
  }
  if (!FHasTimePart || Text.empty())
    return Key;

  int Time = 0;
  int Hour = 0;
  bool Morning = true;
  for (int K = FFirstTimeToken; K <= FLastToken; ++K) {
    const TFormatToken& Token = FTokens[K];
    if (!FHasAmPm) {
      Time = CheckedAdd(Time, CheckedMul(TakeLeadingIntegerView(Text), Token.Multiplier));
      continue;
    }
    std::string Marker;
    for (char C : Text.substr(0, 2))
      Marker += UpperAscii(C);
    bool AtMarker = Marker == "AM" || Marker == "PM";
    if (Token.Letter == 'A') {
      if (!AtMarker)
        throw E_Format_Invalid("\"" + std::string(Original) + "\" AM or PM expected." +
                               " DateTimeFormat=" + FDateTimeFormat);
      Morning = Marker == "AM";
      Text.remove_prefix(2);
      continue;
    }
    if (AtMarker)
      continue;
    if (Token.Letter == 'H') {
      Hour = TakeLeadingIntegerView(Text);
      Time = CheckedAdd(Time, CheckedMul(Hour, Token.Multiplier));
      continue;
    }
    Time = CheckedAdd(Time, CheckedMul(TakeLeadingIntegerView(Text), Token.Multiplier));
  }
  if (FHasAmPm) {
    if (Morning && Hour == 12)
      Time = CheckedSub(Time, HalfDayTicks);
    else if (!Morning && Hour < 12)
      Time = CheckedAdd(Time, HalfDayTicks);
  }
  return Key + RightAligned7(Time).substr(0, 7);
}

} // namespace kest
