// Any text read as a number (ReadNumber), as one integer field
// (TakeLeadingInteger) and as a date-time (StrToDateTime under a few
// settings). The input is the text.
//
// ReadNumber is checked against an exact reading: the number the text
// begins with, as a fraction of big integers, rounded once to 40
// significant bits with a half rounding away from zero.
//
// Sections:
//   exact reading
//   the checks
#include <kest/keyedlist/kestlist.h>
#include "tests/fuzz/fuzzsupport.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace kest;
using kest::fuzz::Check;
using kest::fuzz::CheckMessage;

// --- exact reading -----------------------------------------------------------------

// An unsigned integer of any size, 32 bits per word, lowest word first.
class TBig {
public:
  // Zero holds no words, and a nonzero value has a nonzero highest word. BitLength, IsZero and
  // Compare rely on this form, so code that changes FWords has to keep it.
  explicit TBig(std::uint32_t Value = 0) {
    if (Value != 0)
      FWords.push_back(Value);
  }

  bool IsZero() const { return FWords.empty(); }
  // __builtin_clz is undefined for 0, so the highest word must not be zero. For the value 5 it
  // counts 29 leading zeros, which gives 32 - 29 = 3 bits.
  std::size_t BitLength() const {
    return FWords.empty()
               ? 0
               : FWords.size() * 32 - static_cast<std::size_t>(__builtin_clz(FWords.back()));
  }

  // Multiplies and adds in one pass. Carry cannot overflow, since (2^32 - 1)^2 + (2^32 - 1) is
  // still below 2^64. On zero the loop does nothing and Add becomes the only word. Factor must not
  // be 0, or zero words would stay at the top.
  void MulAdd(std::uint32_t Factor, std::uint32_t Add) {
    std::uint64_t Carry = Add;
    for (std::uint32_t& Word : FWords) {
      Carry += static_cast<std::uint64_t>(Word) * Factor;
      Word = static_cast<std::uint32_t>(Carry);
      Carry >>= 32;
    }
    if (Carry != 0)
      FWords.push_back(static_cast<std::uint32_t>(Carry));
  }
  // Works nine digits at a time because 10^9 is the largest power of ten that fits in 32 bits;
  // what is left, at most 10^8, takes one more multiplication.
  void MulPow10(std::size_t Power) {
    for (; Power >= 9; Power -= 9)
      MulAdd(1000000000u, 0);
    std::uint32_t Rest = 1;
    for (; Power > 0; --Power)
      Rest *= 10;
    MulAdd(Rest, 0);
  }
  // Whole words come first, as zero words at the low end, then the remaining 0 to 31 bits. A part
  // of 0 is handled apart because shifting a 32-bit word by 32 is undefined. Zero returns early,
  // since padding words would break its empty form.
  TBig Shifted(std::size_t Bits) const {
    TBig Result;
    if (IsZero())
      return Result;
    Result.FWords.assign(Bits / 32, 0);
    const unsigned Part = Bits % 32;
    std::uint32_t Carry = 0;
    for (std::uint32_t Word : FWords) {
      Result.FWords.push_back(Part == 0 ? Word : (Word << Part) | Carry);
      Carry = Part == 0 ? 0 : Word >> (32 - Part);
    }
    if (Carry != 0)
      Result.FWords.push_back(Carry);
    return Result;
  }
  // The longer number is the larger one, as neither has zero words at the top; with equal lengths
  // the highest differing word decides.
  friend int Compare(const TBig& A, const TBig& B) {
    if (A.FWords.size() != B.FWords.size())
      return A.FWords.size() < B.FWords.size() ? -1 : 1;
    for (std::size_t I = A.FWords.size(); I-- > 0;)
      if (A.FWords[I] != B.FWords[I])
        return A.FWords[I] < B.FWords[I] ? -1 : 1;
    return 0;
  }
  // Requires A >= B.
  void Subtract(const TBig& B) {
    std::int64_t Borrow = 0;
    for (std::size_t I = 0; I < FWords.size(); ++I) {
      std::int64_t Word = static_cast<std::int64_t>(FWords[I]) - Borrow -
                          (I < B.FWords.size() ? static_cast<std::int64_t>(B.FWords[I]) : 0);
      // A negative difference borrows 2^32 from the next word. For 2^32 - 1 the low word becomes 0
      // - 1 + 2^32 = 0xFFFFFFFF and the high word 1 - 0 - 1 = 0, which the loop below removes.
      Borrow = Word < 0 ? 1 : 0;
      FWords[I] = static_cast<std::uint32_t>(Word + (Borrow << 32));
    }
    while (!FWords.empty() && FWords.back() == 0)
      FWords.pop_back();
  }

private:
  std::vector<std::uint32_t> FWords;
};

// The number that Text begins with: its digits without leading zeros, the
// power of ten they are scaled by, and the sign.
struct TWritten {
  // Empty both for zero and for a text without a number; ExactReading takes either as 0.
  std::string Digits;
  long long Exponent = 0;
  bool Negative = false;
};

bool IsDigit(char C) {
  return C >= '0' && C <= '9';
}

// Gathers the digits on both sides of the point and counts the fraction's digits off the exponent.
// "-12.50e3" gives the digits 1250 and the exponent -2 + 3 = 1, so 12500 with the sign kept apart.
TWritten ParseNumber(std::string_view Text) {
  TWritten Number;
  std::size_t P = Text.find_first_not_of(' ');
  if (P == std::string_view::npos)
    return Number;
  if (Text[P] == '+' || Text[P] == '-')
    Number.Negative = Text[P++] == '-';
  std::string All;
  bool AnyDigit = false;
  for (; P < Text.size() && IsDigit(Text[P]); ++P, AnyDigit = true)
    All += Text[P];
  // A point counts only with a digit after it: "5." stops at 5, while ".5" is a number.
  if (P + 1 < Text.size() && Text[P] == '.' && IsDigit(Text[P + 1])) {
    for (++P; P < Text.size() && IsDigit(Text[P]); ++P, AnyDigit = true) {
      All += Text[P];
      --Number.Exponent;
    }
  }
  if (!AnyDigit)
    return {};
  // An exponent letter without digits after it, as in "3e+", changes nothing; Q runs ahead so that
  // the number stands without it.
  if (P + 1 < Text.size() && (Text[P] == 'e' || Text[P] == 'E')) {
    std::size_t Q = P + 1;
    bool NegativeExponent = false;
    if (Text[Q] == '+' || Text[Q] == '-')
      NegativeExponent = Text[Q++] == '-';
    long long Exponent = 0;
    bool ExponentDigits = false;
    // The cap keeps a long run of exponent digits from overflowing long long.
    for (; Q < Text.size() && IsDigit(Text[Q]); ++Q, ExponentDigits = true)
      Exponent = std::min(Exponent * 10 + (Text[Q] - '0'), 1000000000LL);
    if (ExponentDigits)
      Number.Exponent += NegativeExponent ? -Exponent : Exponent;
  }
  const std::size_t First = All.find_first_not_of('0');
  Number.Digits = First == std::string::npos ? "" : All.substr(First);
  return Number;
}

// The first chunk takes the odd digits so that the others have nine: 11 digits split into 2 and 9.
// Scale then ends at 10^9 at most, which fits in 32 bits.
TBig FromDigits(const std::string& Digits) {
  TBig Value;
  std::size_t P = 0;
  const std::size_t Head = Digits.size() % 9;
  for (std::size_t Chunk = Head == 0 ? 9 : Head; P < Digits.size(); P += Chunk, Chunk = 9) {
    std::uint32_t Part = 0;
    std::uint32_t Scale = 1;
    for (std::size_t K = P; K < P + Chunk; ++K) {
      Part = Part * 10 + static_cast<std::uint32_t>(Digits[K] - '0');
      Scale *= 10;
    }
    Value.MulAdd(Scale, Part);
  }
  return Value;
}

// Either the value, or that it overflows the 6-byte real.
struct TExact {
  bool Overflow = false;
  double Value = 0;
};

// The quotient of A / B over 41 bits (A < B * 2^41), and whether the
// remainder is at least half of B.
std::uint64_t Divide(TBig A, const TBig& B, bool& HalfOrMore) {
  std::uint64_t Quotient = 0;
  // Binary long division: before each step A is less than B * 2^(Bit + 1), so one subtraction per
  // bit is enough. For 7 / 2, bits 1 and 0 are set, giving 3 with remainder 1; twice 1 reaches 2,
  // so HalfOrMore is true.
  for (int Bit = 40; Bit >= 0; --Bit) {
    TBig Step = B.Shifted(static_cast<std::size_t>(Bit));
    if (Compare(A, Step) >= 0) {
      A.Subtract(Step);
      Quotient |= std::uint64_t{1} << Bit;
    }
  }
  HalfOrMore = Compare(A.Shifted(1), B) >= 0;
  return Quotient;
}

std::optional<TExact> ExactReading(const TWritten& Number) {
  if (Number.Digits.empty())
    return TExact{};
  // The power of ten of the leading digit: 1250 with exponent 1 gives 3 + 1 = 4, as in 1.25 *
  // 10^4. The two limits below also keep a huge written exponent from reaching MulPow10.
  const long long Magnitude = static_cast<long long>(Number.Digits.size()) - 1 + Number.Exponent;
  if (Magnitude > 40) // 10^40 > 2^127
    return TExact{true, 0};
  if (Magnitude < -45) // below 2^-129
    return TExact{};
  TBig Numerator = FromDigits(Number.Digits);
  TBig Denominator(1);
  if (Number.Exponent >= 0)
    Numerator.MulPow10(static_cast<std::size_t>(Number.Exponent));
  else
    Denominator.MulPow10(static_cast<std::size_t>(-Number.Exponent));
  // Scale so that the quotient has 40 bits: Numerator * 2^Shift / Denominator.
  long long Shift = 40 - (static_cast<long long>(Numerator.BitLength()) -
                          static_cast<long long>(Denominator.BitLength()));
  // The bit lengths put the scaled quotient between 2^39 and 2^41, which meets Divide's
  // precondition. For the value 1 the first Shift is 40 and the quotient 2^40, one bit too long;
  // with Shift 39 it is 2^39.
  for (;;) {
    // A negative Shift enlarges the denominator instead of shifting the numerator right, so no
    // bits are lost before rounding.
    TBig A = Shift >= 0 ? Numerator.Shifted(static_cast<std::size_t>(Shift)) : Numerator;
    TBig B = Shift >= 0 ? Denominator : Denominator.Shifted(static_cast<std::size_t>(-Shift));
    bool HalfOrMore = false;
    std::uint64_t Quotient = Divide(A, B, HalfOrMore);
    if (Quotient >= (std::uint64_t{1} << 40)) {
      --Shift;
      continue;
    }
    if (Quotient < (std::uint64_t{1} << 39)) {
      ++Shift;
      continue;
    }
    if (HalfOrMore)
      ++Quotient;
    // The value is Quotient * 2^-Shift; its leading bit stands at 2^Lead.
    long long Lead = 39 - Shift + (Quotient == (std::uint64_t{1} << 40) ? 1 : 0);
    // Lead is taken after rounding, so a value just below 2^127 that rounds up to it overflows as
    // well.
    if (Lead >= 127)
      return TExact{true, 0};
    if (Lead < -128)
      return TExact{};
    // At most 40 significant bits fit a double's 53, so this conversion does not round a second
    // time.
    double Value = std::ldexp(static_cast<double>(Quotient), static_cast<int>(-Shift));
    return TExact{false, Number.Negative ? -Value : Value};
  }
}

// --- the checks ---------------------------------------------------------------------

std::string Hex(double Value) {
  char Text[40];
  std::snprintf(Text, sizeof Text, "%a", Value);
  return Text;
}

// Only an overflow becomes nullopt; another exception passes through and ends the run.
std::optional<double> Read(std::string_view Text) {
  try {
    return ReadNumber(Text);
  } catch (const EOverflow& E) {
    CheckMessage(E, {msg::FloatOverflow}, "overflow message");
    return std::nullopt;
  }
}

void CheckNumber(std::string_view Text) {
  const std::optional<double> Value = Read(Text);
  const std::optional<TExact> Exact = ExactReading(ParseNumber(Text));
  Check(Exact->Overflow == !Value.has_value(), "overflow exactly at 2^127 or more", Text);
  if (!Value)
    return;
  Check(std::isfinite(*Value), "a number is finite", Text);
  std::uint64_t Bits;
  std::memcpy(&Bits, &*Value, sizeof Bits);
  // A double stores 52 fraction bits. With the implied leading bit, 40 significant bits use 39 of
  // them, so the lowest 52 - 39 = 13 must be zero.
  Check((Bits & 0x1FFF) == 0, "a number has 40 significant bits", Text);
  Check(*Value == 0 || (std::fabs(*Value) >= std::ldexp(1.0, -128) &&
                        std::fabs(*Value) < std::ldexp(1.0, 127)),
        "a number lies in the 6-byte real's range", Text);
  Check(*Value == Exact->Value, "the number is the exact value rounded once",
        std::string(Text) + " read " + Hex(*Value) + ", not " + Hex(Exact->Value));
  // Compares optionals, so an overflow on this second read differs from Value too.
  Check(Read(" " + std::string(Text)) == Value, "leading blanks do not count", Text);
}

void CheckField(std::string_view Text) {
  std::string Rest(Text);
  TakeLeadingInteger(Rest);
  Check(Text.ends_with(Rest), "a field is taken from the front", Text);
  // A loop that takes field after field would not end if one call left the text as it was.
  Check(Text.empty() || Rest.size() < Text.size(), "every field takes at least one character",
        Text);
}

TFormatSettings Settings(std::string Date, std::string Time, char DateSeparator,
                         char TimeSeparator) {
  TFormatSettings Result;
  Result.ShortDateFormat = std::move(Date);
  Result.LongTimeFormat = std::move(Time);
  Result.DateSeparator = DateSeparator;
  Result.TimeSeparator = TimeSeparator;
  return Result;
}

// Days from 1 January 1 to 31 December 9999, counted from 30 December 1899.
constexpr double FirstDay = -693593;
constexpr double LastDay = 2958465;

void CheckDateTime(std::string_view Text) {
  static const TFormatSettings Variants[] = {
      TFormatSettings{},
      Settings("dd.mm.yyyy", "hh:mm:ss", '.', ':'),
      Settings("yyyy-mm-dd", "h:mm:ss AMPM", '-', '.'),
      Settings("d.m.yy", "h.mm.ss", '.', '.'),
  };
  for (const TFormatSettings& Variant : Variants) {
    try {
      double Value = StrToDateTime(Text, Variant);
      // The extra day at each end leaves room for a time of day beside the whole day number.
      Check(std::isfinite(Value) && Value >= FirstDay - 1 && Value < LastDay + 1,
            "a date-time lies in the years 1 to 9999", Text);
    } catch (const EConvertError& E) {
      // Refusing the text is a valid outcome, but the message has to quote the whole input.
      CheckMessage(E, {"'" + std::string(Text) + "' ist kein gültiges Datum und Zeit"},
                   "conversion message");
    }
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  const std::string_view Text(reinterpret_cast<const char*>(Data), Size);
  CheckNumber(Text);
  CheckField(Text);
  CheckDateTime(Text);
  return 0;
}
