// Sorting of TKestList.
//
//   [SECTION] Reading numbers     ReadNumber and the 6-byte real rounding
//   [SECTION] Key cache           keys computed once per sort, moved with items
//   [SECTION] Key readers         one per key type, plus object order
//   [SECTION] Quicksort           the exact sequence of comparisons and swaps
//   [SECTION] Passes and searches zero run, tie pass, FindKey, IndexOf
#include "collate.h"
#include "kestlist.h"

#include <clocale>
#include <cmath>
#include <limits>
#include <locale.h>
#include <numeric>

namespace kest {

// =============================================================================
// [SECTION] Reading numbers
// =============================================================================

namespace {

bool IsDigit(char C) {
  return C >= '0' && C <= '9';
}

std::size_t SkipDigits(std::string_view Text, std::size_t P) {
  while (P < Text.size() && IsDigit(Text[P]))
    ++P;
  return P;
}

// Decimal reading must not depend on the process locale: "." is always the
// decimal point.
locale_t ClassicLocale() {
  static locale_t Locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return Locale;
}

const long double Real48Max = std::ldexp(1.0L, 127);
const long double Real48Min = std::ldexp(1.0L, -128);

// Rounds to 40 significant bits, a remainder of one half away from zero,
// within the exponent range of the 6-byte real.
double RoundToReal48(long double Value) {
  if (Value == 0 || std::isnan(Value))
    return 0;
  if (std::isinf(Value))
    throw EOverflow(msg::FloatOverflow);
  int Exponent;
  long double Mantissa = std::frexp(std::fabs(Value), &Exponent); // [0.5, 1)
  // Scaled lies in [2^39, 2^40); adding one half is exact in 64 bits.
  long double Scaled = std::ldexp(Mantissa, 40);
  long double Rounded = std::ldexp(std::floor(Scaled + 0.5L), Exponent - 40);
  if (Rounded >= Real48Max)
    throw EOverflow(msg::FloatOverflow);
  if (Rounded < Real48Min)
    return 0;
  return static_cast<double>(Value < 0 ? -Rounded : Rounded);
}

} // namespace

// The number is the longest complete prefix of the syntax
// [blanks][sign][digits][.digits][(e|E)[sign]digits]; a dangling decimal
// point or an exponent without digits ends it before them.
double ReadNumber(std::string_view Text) {
  std::size_t P = 0;
  while (P < Text.size() && Text[P] == ' ')
    ++P;
  bool Negative = false;
  if (P < Text.size() && (Text[P] == '+' || Text[P] == '-')) {
    Negative = Text[P] == '-';
    ++P;
  }
  const std::size_t MantissaStart = P;
  P = SkipDigits(Text, P);
  bool HasDigits = P > MantissaStart;
  if (P + 1 < Text.size() && Text[P] == '.' && IsDigit(Text[P + 1])) {
    P = SkipDigits(Text, P + 1);
    HasDigits = true;
  }
  std::size_t End = P;
  if (P < Text.size() && (Text[P] == 'e' || Text[P] == 'E')) {
    std::size_t Q = P + 1;
    if (Q < Text.size() && (Text[Q] == '+' || Text[Q] == '-'))
      ++Q;
    std::size_t ExponentEnd = SkipDigits(Text, Q);
    if (ExponentEnd > Q)
      End = ExponentEnd;
  }
  if (!HasDigits)
    return 0;

  std::string Digits(Text.substr(MantissaStart, End - MantissaStart));
  long double Value = strtold_l(Digits.c_str(), nullptr, ClassicLocale());
  return RoundToReal48(Negative ? -Value : Value);
}

// =============================================================================
// [SECTION] Key cache
// =============================================================================

// Keys of the running sort. Slot[i] names the cache entry of the item now at
// index i; SwapItems swaps slots with the items, so an entry computed once
// stays with its item and the entries themselves never move (a pivot may
// point into them).
class TKestKeyCache {
public:
  explicit TKestKeyCache(TKestList& List) : FList(List), FOuter(List.FKeyCache) {
    if (FOuter)
      return;
    Slot.resize(List.Count());
    std::iota(Slot.begin(), Slot.end(), 0);
    List.FKeyCache = this;
  }
  ~TKestKeyCache() {
    if (!FOuter)
      FList.FKeyCache = nullptr;
  }
  TKestKeyCache(const TKestKeyCache&) = delete;
  TKestKeyCache& operator=(const TKestKeyCache&) = delete;

  // The cache in charge: this one, or the one of an enclosing sort.
  TKestKeyCache& Active() { return FOuter ? *FOuter : *this; }

  double Number(int Index) {
    if (Numbers.empty())
      Numbers.assign(Slot.size(), std::numeric_limits<double>::quiet_NaN());
    double& Value = Numbers[Slot[Index]];
    if (std::isnan(Value))
      Value = ReadNumber(FList.Key(Index));
    return Value;
  }

  // The locale sort key or the date-time key of item Index, by KeyType.
  std::string_view Text(int Index) {
    if (TextReady.empty()) {
      Texts.resize(Slot.size());
      TextReady.assign(Slot.size(), 0);
    }
    int S = Slot[Index];
    if (!TextReady[S]) {
      Texts[S] = FList.KeyType() == soDate ? FList.DateTimeKey(FList.Key(Index))
                                           : LocaleSortKey(FList.Key(Index));
      TextReady[S] = 1;
    }
    return Texts[S];
  }

  void Swap(int I, int J) { std::swap(Slot[I], Slot[J]); }

  // Text keys depend on the key type; the zero run switches it.
  void ForgetTexts() {
    Texts.clear();
    TextReady.clear();
  }

  std::vector<std::int32_t> Slot;

private:
  TKestList& FList;
  TKestKeyCache* FOuter;
  std::vector<double> Numbers;
  std::vector<std::string> Texts;
  std::vector<std::uint8_t> TextReady;
};

void TKestList::SwapItems(int I, int J) {
  std::swap(FItems[I], FItems[J]);
  if (FKeyCache)
    FKeyCache->Swap(I, J);
}

// =============================================================================
// [SECTION] Key readers
// =============================================================================

namespace {

int Sign(long double Difference) {
  return (Difference > 0) - (Difference < 0);
}

int CompareBytes(std::string_view A, std::string_view B) {
  int Result = A.compare(B); // unsigned byte order, a prefix first
  return (Result > 0) - (Result < 0);
}

// Each reader offers Pivot (a value that later swaps leave alone) and
// Compare(i, pivot) < 0, 0, > 0.
struct TNumberKeys {
  TKestKeyCache& Cache;
  using Pivot = double;
  Pivot PivotOf(int I) { return Cache.Number(I); }
  int Compare(int I, Pivot P) {
    double Value = Cache.Number(I);
    return (Value > P) - (Value < P);
  }
};

// Locale keys and date-time keys both compare as bytes of a cached key.
struct TCachedTextKeys {
  TKestKeyCache& Cache;
  using Pivot = std::string_view;
  Pivot PivotOf(int I) { return Cache.Text(I); }
  int Compare(int I, Pivot P) { return CompareBytes(Cache.Text(I), P); }
};

struct TCaseSensitiveKeys {
  const TKestList& List;
  using Pivot = std::string;
  Pivot PivotOf(int I) { return std::string(List.Key(I)); }
  int Compare(int I, const Pivot& P) { return CompareBytes(List.Key(I), P); }
};

struct TObjectKeys {
  const TKestList& List;
  using Pivot = std::int32_t;
  Pivot PivotOf(int I) { return static_cast<std::int32_t>(List.GetObject(I)); }
  int Compare(int I, Pivot P) {
    std::int32_t Value = static_cast<std::int32_t>(List.GetObject(I));
    return (Value > P) - (Value < P);
  }
};

// =============================================================================
// [SECTION] Quicksort
// =============================================================================

// Direction is 1 for ascending and -1 for descending order. Recurses into
// the left part of each partition only and loops over the right part.
template <class Keys> void QuickSort(TKestList& List, Keys& K, int L, int R, int Direction) {
  int I;
  do {
    I = L;
    int J = R;
    const typename Keys::Pivot P = K.PivotOf(L + (R - L) / 2);
    do {
      while (Direction * K.Compare(I, P) < 0)
        ++I;
      while (Direction * K.Compare(J, P) > 0)
        --J;
      if (I <= J) {
        List.SwapItems(I, J);
        ++I;
        --J;
      }
    } while (I <= J);
    if (L < J)
      QuickSort(List, K, L, J, Direction);
    L = I;
  } while (I < R);
}

// Calls Body with the reader of the list's key type.
template <class Body> void WithKeys(TKestList& List, TKestKeyCache& Cache, Body&& Run) {
  switch (List.KeyType()) {
  case soNumeric: {
    TNumberKeys Keys{Cache};
    Run(Keys);
    return;
  }
  case soStringCaseSensitive: {
    TCaseSensitiveKeys Keys{List};
    Run(Keys);
    return;
  }
  default: {
    TCachedTextKeys Keys{Cache};
    Run(Keys);
    return;
  }
  }
}

void CheckSortRange(const TKestList& List, int L, int R) {
  CheckRange(L, List.Count());
  CheckRange(R, List.Count());
}

} // namespace

void TKestList::SortRange(int L, int R) {
  if (L >= R)
    return;
  CheckSortRange(*this, L, R);
  TKestKeyCache Scope(*this);
  int Direction = FSortDescending ? -1 : 1;
  WithKeys(*this, Scope.Active(), [&](auto& Keys) { QuickSort(*this, Keys, L, R, Direction); });
}

void TKestList::SortRangeByObject(int L, int R) {
  if (L >= R)
    return;
  CheckSortRange(*this, L, R);
  TObjectKeys Keys{*this};
  QuickSort(*this, Keys, L, R, 1);
}

// =============================================================================
// [SECTION] Passes and searches
// =============================================================================

void TKestList::SortKeys() {
  TKestKeyCache Scope(*this);
  SortRange(FSortStart, Count() - 1);
  if (FKeyType == soNumeric)
    SortZeroRunAsText();
}

// The texts that read as 0 (zero, empty texts, texts that are no numbers)
// stand together; this puts them in text order among themselves.
void TKestList::SortZeroRunAsText() {
  TKestKeyCache Scope(*this);
  TKestKeyCache& Cache = Scope.Active();
  const int Last = Count() - 1;
  int First = std::max(FSortStart, 0);
  while (First <= Last && Cache.Number(First) != 0)
    ++First;
  if (First > Last)
    return;
  int End = First;
  while (End + 1 <= Last && Cache.Number(End + 1) == 0)
    ++End;
  if (End == First)
    return;
  // Switched directly, not through the setter, so nothing re-sorts.
  FKeyType = soString;
  Cache.ForgetTexts();
  try {
    SortRange(First, End);
  } catch (...) {
    FKeyType = soNumeric;
    throw;
  }
  FKeyType = soNumeric;
}

void TKestList::OrderTiesByObject() {
  const int Last = Count() - 1;
  if (FSortStart >= Last)
    return;
  TKestKeyCache Scope(*this);
  WithKeys(*this, Scope.Active(), [&](auto& Keys) {
    int F = FSortStart;
    while (F < Last) {
      const auto Key = Keys.PivotOf(F);
      int E = F + 1;
      while (E <= Last && Keys.Compare(E, Key) == 0)
        ++E;
      if (E - 1 > F)
        SortRangeByObject(F, E - 1);
      F = E;
    }
  });
}

bool TKestList::FindKey(const std::string& S, int& Index) {
  int L = 0;
  int H = Count() - 1;
  bool Found = false;
  double Number = FKeyType == soNumeric ? ReadNumber(S) : 0;
  std::string DateKey = FKeyType == soDate ? DateTimeKey(S) : std::string();
  while (L <= H) {
    int I = L + (H - L) / 2;
    int Order;
    switch (FKeyType) {
    case soString:
      Order = CompareLocaleText(Key(I), S);
      break;
    case soStringCaseSensitive:
      Order = CompareBytes(Key(I), S);
      break;
    case soNumeric:
      Order = Sign(RoundToReal48(static_cast<long double>(ReadNumber(Key(I))) - Number));
      break;
    default:
      Order = CompareBytes(DateTimeKey(Key(I)), DateKey);
      break;
    }
    if (Order < 0) {
      L = I + 1;
      continue;
    }
    H = I - 1;
    if (Order == 0) {
      Found = true;
      L = I;
    }
  }
  Index = L;
  return Found;
}

int TKestList::IndexOf(const std::string& S) {
  if (FSorted) {
    int Index;
    return FindKey(S, Index) ? Index : -1;
  }
  double Number = FKeyType == soNumeric ? ReadNumber(S) : 0;
  std::string DateKey = FKeyType == soDate ? DateTimeKey(S) : std::string();
  for (int I = 0; I < Count(); ++I) {
    bool Equal;
    switch (FKeyType) {
    case soString:
      Equal = CompareLocaleText(Key(I), S) == 0;
      break;
    case soStringCaseSensitive:
      Equal = Key(I) == S;
      break;
    case soNumeric:
      Equal = ReadNumber(Key(I)) == Number;
      break;
    default:
      Equal = DateTimeKey(Key(I)) == DateKey;
      break;
    }
    if (Equal)
      return I;
  }
  return -1;
}

} // namespace kest
