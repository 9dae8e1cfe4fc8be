// Sorting of TKestList.
//
//   [SECTION] Reading numbers     ReadNumber and the 6-byte real rounding
//   [SECTION] Sort runs           entries of (key, item) sorted in place of
//                                 the items; keys computed once per sort
//   [SECTION] Quicksort           the exact sequence of comparisons and swaps
//   [SECTION] Passes and searches zero run, tie pass, FindKey, IndexOf
#include <kest/keyedlist/kestlist.h>
#include <kest/platform/asciichars.h>
#include <kest/platform/collate.h>
#include <kest/platform/runthenrestore.h>
#include "keyedlist/bigblocks.h"
#include "keyedlist/kestlistaccess.h"
#include "keyedlist/keyblocks.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cfenv>
#include <clocale>
#include <cmath>
#include <cstring>
#include <limits>
#include <locale.h>
#include <memory>
#include <optional>
#include <type_traits>

namespace kest {

// =============================================================================
// [SECTION] Reading numbers
// =============================================================================

namespace {

std::size_t SkipDigits(std::string_view Text, std::size_t P) {
  while (P < Text.size() && IsAsciiDigit(Text[P]))
    ++P;
  return P;
}

// Decimal reading must not depend on the process locale: "." is always the
// decimal point.
locale_t ClassicLocale() {
  static locale_t Locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return Locale;
}

long double ReadFully(std::string_view Written, bool Negative) {
  std::string Digits(Written);
  long double Value = strtold_l(Digits.c_str(), nullptr, ClassicLocale());
  return Negative ? -Value : Value;
}

// Sets the direction in which the floating-point unit and the library's
// conversions round, for the life of the object.
class TRoundingDirection {
public:
  explicit TRoundingDirection(int Direction) : FSaved(std::fegetround()) {
    std::fesetround(Direction);
  }
  ~TRoundingDirection() { std::fesetround(FSaved); }
  TRoundingDirection(const TRoundingDirection&) = delete;
  TRoundingDirection& operator=(const TRoundingDirection&) = delete;

private:
  int FSaved;
};

// Whether the number Written stands for lies below HalfWay in magnitude.
// An 80-bit reading rounds to nearest, so a number just below a half-way
// point between two 6-byte reals can read as that point itself; read
// toward zero it stays below it.
bool BelowHalfWay(std::string_view Written, long double HalfWay) {
  if (Written.empty()) // the value is exact
    return false;
  TRoundingDirection TowardZero(FE_TOWARDZERO);
  return ReadFully(Written, false) < std::fabs(HalfWay);
}

// Rounds to 40 significant bits, a remainder of one half away from zero,
// within the exponent range of the 6-byte real (magnitudes from 2^-128 to
// below 2^127). Works on the bits of the 80-bit value: a 64-bit mantissa
// with its leading bit explicit, and a biased 15-bit exponent. Written is
// the text the value was read from (without its sign), which settles a
// value that lies exactly half-way; empty when the value is exact.
double RoundToReal48(long double Value, std::string_view Written = {}) {
  static_assert(std::numeric_limits<long double>::digits == 64, "80-bit long double expected");
  struct TBits {
    std::uint64_t Mantissa;
    std::uint16_t SignExponent;
  } Bits{};
  std::memcpy(&Bits, &Value, 10);
  const bool Negative = (Bits.SignExponent & 0x8000) != 0;
  const int Biased = Bits.SignExponent & 0x7FFF;
  if (Biased == 0x7FFF) {
    if (Bits.Mantissa << 1 != 0) // NaN never comes out of a reading
      return 0;
    throw EOverflow(msg::FloatOverflow);
  }
  if (Bits.Mantissa == 0)
    return 0;
  int Exponent = Biased - 16383; // of the leading mantissa bit
  if (Exponent < -129)           // cannot round up to 2^-128
    return 0;
  std::uint64_t Kept = Bits.Mantissa >> 24;
  const std::uint64_t Dropped = Bits.Mantissa & 0xFFFFFF;
  if (Dropped > 0x800000 || (Dropped == 0x800000 && !BelowHalfWay(Written, Value)))
    ++Kept;
  if (Kept == (std::uint64_t{1} << 40)) {
    Kept >>= 1;
    ++Exponent;
  }
  if (Exponent >= 127)
    throw EOverflow(msg::FloatOverflow);
  if (Exponent < -128)
    return 0;
  // The 40 bits fit a double's mantissa; place them below its hidden bit.
  std::uint64_t Double = (static_cast<std::uint64_t>(Exponent + 1023) << 52) |
                         ((Kept << 13) & ((std::uint64_t{1} << 52) - 1));
  if (Negative)
    Double |= std::uint64_t{1} << 63;
  double Result;
  std::memcpy(&Result, &Double, sizeof Result);
  return Result;
}

// Powers of ten that long double holds exactly (5^27 < 2^64).
constexpr int ExactPowers = 27;
const std::array<long double, ExactPowers + 1> PowersOfTen = [] {
  std::array<long double, ExactPowers + 1> Powers{};
  long double Power = 1;
  for (long double& Entry : Powers) {
    Entry = Power;
    Power *= 10;
  }
  return Powers;
}();

// The parts of a number as written: its digits before and after the point
// and the exponent's text.
struct TNumberText {
  std::string_view Whole, Fraction, Exponent;
  bool Negative = false, NegativeExponent = false;
};

// Up to 19 significant digits with a small decimal exponent: the digits and
// the power of ten are exact in long double, so one multiplication or
// division rounds once to 80 bits, exactly as a full-precision reading does.
bool ReadQuickly(const TNumberText& Number, long double& Value) {
  std::uint64_t Digits = 0;
  int Significant = 0;
  auto Take = [&](std::string_view Part) {
    for (char C : Part) {
      if (Significant == 0 && C == '0')
        continue;
      Digits = Digits * 10 + static_cast<std::uint64_t>(C - '0');
      ++Significant;
    }
  };
  if (Number.Whole.size() > 40 || Number.Fraction.size() > 40 || Number.Exponent.size() > 4)
    return false;
  const int Fraction = static_cast<int>(Number.Fraction.size());
  Take(Number.Whole);
  Take(Number.Fraction);
  if (Significant > 19)
    return false;
  int Exponent = 0;
  for (char C : Number.Exponent)
    Exponent = Exponent * 10 + (C - '0');
  if (Number.NegativeExponent)
    Exponent = -Exponent;
  Exponent -= Fraction;
  if (Digits == 0) {
    Value = 0;
    return true;
  }
  if (Exponent > ExactPowers || Exponent < -ExactPowers)
    return false;
  long double Magnitude = static_cast<long double>(Digits);
  Magnitude =
      Exponent >= 0 ? Magnitude * PowersOfTen[Exponent] : Magnitude / PowersOfTen[-Exponent];
  Value = Number.Negative ? -Magnitude : Magnitude;
  return true;
}

} // namespace

// The number is the longest complete prefix of the syntax
// [blanks][sign][digits][.digits][(e|E)[sign]digits]; a dangling decimal
// point or an exponent without digits ends it before them.
double ReadNumber(std::string_view Text) {
  TNumberText Number;
  std::size_t P = 0;
  while (P < Text.size() && Text[P] == ' ')
    ++P;
  if (P < Text.size() && (Text[P] == '+' || Text[P] == '-')) {
    Number.Negative = Text[P] == '-';
    ++P;
  }
  const std::size_t MantissaStart = P;
  P = SkipDigits(Text, P);
  Number.Whole = Text.substr(MantissaStart, P - MantissaStart);
  if (P + 1 < Text.size() && Text[P] == '.' && IsAsciiDigit(Text[P + 1])) {
    std::size_t FractionEnd = SkipDigits(Text, P + 1);
    Number.Fraction = Text.substr(P + 1, FractionEnd - P - 1);
    P = FractionEnd;
  }
  if (Number.Whole.empty() && Number.Fraction.empty())
    return 0;
  std::size_t End = P;
  if (P < Text.size() && (Text[P] == 'e' || Text[P] == 'E')) {
    std::size_t Q = P + 1;
    if (Q < Text.size() && (Text[Q] == '+' || Text[Q] == '-')) {
      Number.NegativeExponent = Text[Q] == '-';
      ++Q;
    }
    std::size_t ExponentEnd = SkipDigits(Text, Q);
    if (ExponentEnd > Q) {
      Number.Exponent = Text.substr(Q, ExponentEnd - Q);
      End = ExponentEnd;
    }
  }
  const std::string_view Written = Text.substr(MantissaStart, End - MantissaStart);
  long double Value;
  if (!ReadQuickly(Number, Value))
    Value = ReadFully(Written, Number.Negative);
  return RoundToReal48(Value, Written);
}

// =============================================================================
// [SECTION] Sort runs
// =============================================================================

// Puts the item that was at Order[k] at First + k, for every k. Items that
// fit the caches follow each cycle of the permutation, in place. Many
// items are gathered in their new order and moved back instead: the reads
// are independent of each other, so they overlap, where a cycle waits for
// one item after the other. That takes a second array of items, which
// only huge pages make quick to bring in; without them the cycles it is.
void TKestListAccess::Permute(TKestList& List, int First, TBigVector<std::int32_t>& Order) {
  List.MakeItemsOfPositions();
  const bool Large = Order.size() * sizeof(TKestList::TKestItem) >= TBigBlocks::HugePage;
  if (Large && TBigBlocks::HugePagesOffered()) {
    Gather(List, First, Order);
    return;
  }
  FollowCycles(List, First, Order);
}

void TKestListAccess::Gather(TKestList& List, int First, const TBigVector<std::int32_t>& Order) {
  auto& Items = List.FItems;
  constexpr std::size_t Ahead = 16; // items fetched ahead of the one moved
  TBigVector<TKestList::TKestItem> Gathered;
  Gathered.reserve(Order.size());
  for (std::size_t K = 0; K < Order.size(); ++K) {
    if (K + Ahead < Order.size())
      __builtin_prefetch(&Items[static_cast<std::size_t>(Order[K + Ahead])]);
    Gathered.push_back(std::move(Items[static_cast<std::size_t>(Order[K])]));
  }
  std::move(Gathered.begin(), Gathered.end(), Items.begin() + First);
}

// Every item moves once. Order is used up.
void TKestListAccess::FollowCycles(TKestList& List, int First, TBigVector<std::int32_t>& Order) {
  auto& Items = List.FItems;
  for (std::size_t K = 0; K < Order.size(); ++K) {
    const std::int32_t Home = First + static_cast<std::int32_t>(K);
    if (Order[K] == Home)
      continue;
    TKestList::TKestItem Held = std::move(Items[Home]);
    std::size_t J = K;
    for (;;) {
      const std::int32_t Source = Order[J];
      const std::int32_t Target = First + static_cast<std::int32_t>(J);
      Order[J] = Target;
      if (Source == Home) {
        Items[Target] = std::move(Held);
        break;
      }
      J = static_cast<std::size_t>(Source - First);
      // The next step reads the item that Order[J] names; fetch it while
      // this one moves.
      __builtin_prefetch(&Items[static_cast<std::size_t>(Order[J])]);
      Items[Target] = std::move(Items[Source]);
    }
  }
}

namespace {

// One sort over the items First to Last. It runs the list's quicksort on
// small entries (a key and the index of its item) instead of on the items:
// a key is computed the first time a comparison needs it and then travels
// with its entry, and the items move once, when the run is applied. The
// order that results, also when a key fails half-way, is the order that
// swapping the items themselves would have given.
template <class Entry> class TSortRun {
public:
  TSortRun(TKestList& List, int First, int Last) : FList(List), FFirst(First) {
    FEntries.reserve(static_cast<std::size_t>(Last - First + 1));
    for (int Item = First; Item <= Last; ++Item)
      FEntries.emplace_back().Item = Item;
  }
  // Entries for the given items, placed from First on in this order.
  TSortRun(TKestList& List, int First, const TBigVector<std::int32_t>& Items)
      : FList(List), FFirst(First) {
    FEntries.reserve(Items.size());
    for (std::int32_t Item : Items)
      FEntries.emplace_back().Item = Item;
  }

  void Swap(int I, int J) { std::swap(At(I), At(J)); }

  TBigVector<std::int32_t> Items(int From, int To) const {
    TBigVector<std::int32_t> Result;
    Result.reserve(static_cast<std::size_t>(To - From + 1));
    for (int I = From; I <= To; ++I)
      Result.push_back(FEntries[static_cast<std::size_t>(I - FFirst)].Item);
    return Result;
  }
  // Rearranges the entries From... by the given item order; every entry of
  // the range holds an equal key, so only the items change places.
  void Reorder(int From, const TBigVector<std::int32_t>& Items) {
    for (std::size_t K = 0; K < Items.size(); ++K)
      At(From + static_cast<int>(K)).Item = Items[K];
  }

  // Moves the items into the order of the entries; each entry then names
  // the item at its own place, so the keys can serve a later pass.
  void Apply() {
    TBigVector<std::int32_t> Order = Items(FFirst, FFirst + static_cast<int>(FEntries.size()) - 1);
    TKestListAccess::Permute(FList, FFirst, Order);
    for (std::size_t K = 0; K < FEntries.size(); ++K)
      FEntries[K].Item = FFirst + static_cast<std::int32_t>(K);
  }

  bool Covers(int First, int Last) const {
    return First == FFirst && static_cast<std::size_t>(Last - First + 1) == FEntries.size();
  }

protected:
  Entry& At(int I) { return FEntries[static_cast<std::size_t>(I - FFirst)]; }

  TKestList& FList;
  int FFirst;
  TBigVector<Entry> FEntries;
};

int CompareBytes(std::string_view A, std::string_view B) {
  int Result = A.compare(B); // unsigned byte order, a prefix first
  return (Result > 0) - (Result < 0);
}

template <class T> int CompareValues(T A, T B) {
  return (A > B) - (A < B);
}

// Each run offers Pivot (a value that later swaps leave alone), PivotOf(i),
// Compare(i, pivot) < 0, 0, > 0, and Less and Greater for the partition
// loops. Byte keys compare unsigned, a prefix first, as std::string_view does.
struct TNumberEntry {
  double Number = std::numeric_limits<double>::quiet_NaN(); // NaN: not read yet
  std::int32_t Item = 0;
};

class TNumberRun : public TSortRun<TNumberEntry> {
public:
  using TSortRun::TSortRun;
  using Pivot = double;
  double Key(int I) {
    double Number = At(I).Number;
    if (std::isnan(Number)) [[unlikely]] // no text reads as NaN
      return Read(I);
    return Number;
  }
  Pivot PivotOf(int I) { return Key(I); }
  int Compare(int I, Pivot P) { return CompareValues(Key(I), P); }
  // Lazy: the key may be unread. NaN fails both comparisons, so the check
  // waits for a false result.
  template <bool Lazy> bool Less(int I, Pivot P) {
    double Number = At(I).Number;
    return Number < P || (Lazy && std::isnan(Number) && Read(I) < P);
  }
  template <bool Lazy> bool Greater(int I, Pivot P) {
    double Number = At(I).Number;
    return Number > P || (Lazy && std::isnan(Number) && Read(I) > P);
  }

private:
  [[gnu::noinline]] double Read(int I) {
    TNumberEntry& E = At(I);
    E.Number = ReadNumber(FList.Key(E.Item));
    return E.Number;
  }
};

// A byte key with its first eight bytes read as a big-endian number (zero
// bytes after a shorter key): unequal numbers order the keys as their bytes
// do, so most comparisons end there and only equal numbers compare bytes.
struct TByteKey {
  std::uint64_t Prefix = 0;
  const char* Bytes = nullptr;
  std::uint32_t Length = 0;

  static TByteKey Of(std::string_view Key) {
    return {KeyPrefix(Key), Key.data(), static_cast<std::uint32_t>(Key.size())};
  }
  std::string_view View() const { return {Bytes, Length}; }
};

int CompareKeys(const TByteKey& A, const TByteKey& B) {
  if (A.Prefix != B.Prefix)
    return A.Prefix < B.Prefix ? -1 : 1;
  if (A.Length <= 8 && B.Length <= 8) // equal but for trailing zero bytes
    return CompareValues(A.Length, B.Length);
  return CompareBytes(A.View(), B.View());
}

// Locale sort keys (soString) and date-time keys (soDate) compare as bytes:
// first by their leading eight bytes held in the entry (zero bytes after a
// shorter key, so unequal numbers order the keys as their bytes do), then by
// what follows them, then by length.
struct TTextEntry {
  std::uint64_t Prefix = 0;
  std::uint32_t Key = TKeyBlocks::None; // None: not converted yet
  std::int32_t Item = 0;
};

class TTextRun : public TSortRun<TTextEntry> {
public:
  TTextRun(TKestList& List, int First, int Last)
      : TSortRun(List, First, Last), FNatural(List.NaturalOrder()) {}
  // Entries for the given items; Natural: digits compare by their value.
  TTextRun(TKestList& List, int First, const TBigVector<std::int32_t>& Items, bool Natural)
      : TSortRun(List, First, Items), FNatural(Natural) {}
  struct Pivot {
    std::uint64_t Prefix;
    std::uint32_t Key;
  };
  Pivot PivotOf(int I) {
    TTextEntry& E = Ready(I);
    return {E.Prefix, E.Key};
  }
  int Compare(int I, const Pivot& P) { return CompareTo<true>(I, P); }
  template <bool Lazy> bool Less(int I, const Pivot& P) { return CompareTo<Lazy>(I, P) < 0; }
  template <bool Lazy> bool Greater(int I, const Pivot& P) { return CompareTo<Lazy>(I, P) > 0; }

private:
  TTextEntry& Ready(int I) {
    TTextEntry& E = At(I);
    if (E.Key == TKeyBlocks::None)
      Convert(E);
    return E;
  }

  template <bool Lazy> int CompareTo(int I, const Pivot& P) {
    const TTextEntry& E = Lazy ? Ready(I) : At(I);
    if (E.Prefix != P.Prefix)
      return E.Prefix < P.Prefix ? -1 : 1;
    return FKeys.CompareTails(E.Key, P.Key);
  }

  [[gnu::noinline]] void Convert(TTextEntry& E) {
    std::string_view Text = FList.Key(E.Item);
    std::string Key =
        FList.KeyType() == soDate ? FList.DateTimeKey(Text) : LocaleSortKey(Text, FNatural);
    E.Prefix = TByteKey::Of(Key).Prefix;
    E.Key = FKeys.Store(Key);
  }

  TKeyBlocks FKeys;
  bool FNatural;
};

// Case-sensitive keys are the cut texts themselves; the items stay in place
// until the run is applied, so views into them stay valid.
struct TViewEntry {
  TByteKey Key;
  std::int32_t Item = 0;
};

class TViewRun : public TSortRun<TViewEntry> {
public:
  template <class... Args>
  TViewRun(TKestList& List, Args&&... Range) : TSortRun(List, std::forward<Args>(Range)...) {
    for (TViewEntry& E : FEntries)
      E.Key = TByteKey::Of(FList.Key(E.Item));
  }
  using Pivot = TByteKey;
  Pivot PivotOf(int I) { return At(I).Key; }
  int Compare(int I, const Pivot& P) { return CompareKeys(At(I).Key, P); }
  template <bool> bool Less(int I, const Pivot& P) { return CompareKeys(At(I).Key, P) < 0; }
  template <bool> bool Greater(int I, const Pivot& P) { return CompareKeys(At(I).Key, P) > 0; }
};

struct TObjectEntry {
  std::int32_t Object = 0;
  std::int32_t Item = 0;
};

class TObjectRun : public TSortRun<TObjectEntry> {
public:
  template <class... Args>
  TObjectRun(TKestList& List, Args&&... Range) : TSortRun(List, std::forward<Args>(Range)...) {
    for (TObjectEntry& E : FEntries)
      E.Object = static_cast<std::int32_t>(FList.GetObject(E.Item));
  }
  using Pivot = std::int32_t;
  Pivot PivotOf(int I) { return At(I).Object; }
  int Compare(int I, Pivot P) { return CompareValues(At(I).Object, P); }
  template <bool> bool Less(int I, Pivot P) { return At(I).Object < P; }
  template <bool> bool Greater(int I, Pivot P) { return At(I).Object > P; }
};

// =============================================================================
// [SECTION] Quicksort
// =============================================================================

// How far a sort got, told every few thousand items partitioned: the
// items partitioned over the rounds a sort of Items takes (log2 Items),
// an estimate that rises and stays below Items. A count and a compare per
// partition.
class TPartitionTicks {
public:
  TPartitionTicks(const std::function<bool(long long)>& Report, long long Items)
      : FReport(Report), FItems(Items), FRounds(RoundsOf(Items)) {}
  void Partitioned(long long Items) {
    FWork += Items;
    if (!FReport || FWork < FNext)
      return;
    FNext = FWork + ReportWork;
    FReport(std::min(FWork / FRounds, FItems - 1));
  }

private:
  static long long RoundsOf(long long Items) {
    const auto Bits = std::bit_width(static_cast<unsigned long long>(std::max(Items, 1LL)));
    return std::max<long long>(1, static_cast<long long>(Bits) - 1);
  }

  static constexpr long long ReportWork = 1 << 16;
  const std::function<bool(long long)>& FReport;
  long long FItems;
  long long FRounds;
  long long FWork = 0;
  long long FNext = ReportWork;
};

// One partition of L to R around the key of the middle item. The loops test
// "before the pivot" and "after the pivot" in the sort's direction.
// The first partition of a sort (Lazy) makes every key: it tells Ticks of
// each item it passes, the others once they are done.
template <bool Descending, bool Lazy, class Run>
void Partition(Run& K, int L, int R, int& I, int& J, TPartitionTicks* Ticks) {
  auto Before = [&K](int X, const auto& P) {
    return Descending ? K.template Greater<Lazy>(X, P) : K.template Less<Lazy>(X, P);
  };
  auto After = [&K](int X, const auto& P) {
    return Descending ? K.template Less<Lazy>(X, P) : K.template Greater<Lazy>(X, P);
  };
  I = L;
  J = R;
  const typename Run::Pivot P = K.PivotOf(L + (R - L) / 2);
  auto Passed = [Ticks] {
    if constexpr (Lazy)
      if (Ticks)
        Ticks->Partitioned(1);
  };
  do {
    while (Before(I, P)) {
      ++I;
      Passed();
    }
    while (After(J, P)) {
      --J;
      Passed();
    }
    if (I <= J) {
      K.Swap(I, J);
      ++I;
      --J;
    }
  } while (I <= J);
}

// Recurses into the left part of each partition only and loops over the
// right part. Every key of the range has been read here.
template <bool Descending, class Run>
void QuickSortIn(Run& K, int L, int R, TPartitionTicks* Ticks) {
  int I, J;
  do {
    Partition<Descending, false>(K, L, R, I, J, Ticks);
    if (Ticks)
      Ticks->Partitioned(R - L + 1);
    if (L < J)
      QuickSortIn<Descending>(K, L, J, Ticks);
    L = I;
  } while (I < R);
}

// The first partition of a range compares every item of it with the pivot,
// so it reads every key that is still unread; the rest of the sort can skip
// that check. Otherwise this is QuickSortIn unrolled by one round.
template <bool Descending, class Run>
void QuickSortFrom(Run& K, int L, int R, TPartitionTicks* Ticks) {
  int I, J;
  Partition<Descending, true>(K, L, R, I, J, Ticks);
  if (L < J)
    QuickSortIn<Descending>(K, L, J, Ticks);
  if (I < R)
    QuickSortIn<Descending>(K, I, R, Ticks);
}

// Direction is 1 for ascending and -1 for descending order. Ticks, when
// given, hears how far the sort got.
template <class Run>
void QuickSort(Run& K, int L, int R, int Direction, TPartitionTicks* Ticks = nullptr) {
  if (Direction < 0)
    QuickSortFrom<true>(K, L, R, Ticks);
  else
    QuickSortFrom<false>(K, L, R, Ticks);
}

// Runs Body on a run of the list's key type over First to Last and applies
// the run afterwards, also when Body fails.
// What a run does with computed keys beyond its own sort.
enum class TKeys { Fresh, Keep, Reuse };

// The keys of a finished run, kept in the list for the tie pass that
// usually follows a sort. The list drops them on any change of its items or
// of its key settings.
template <class Run> class TKeptRun final : public TKestKeptKeys {
public:
  TKeptRun(Run&& Done, TKestSortType Type) : Keys(std::move(Done)), Type(Type) {}
  Run Keys;
  TKestSortType Type;
};

template <class Run> std::optional<Run> TakeKept(TKestList& List, int First, int Last) {
  auto* Kept = dynamic_cast<TKeptRun<Run>*>(TKestListAccess::KeptKeys(List).get());
  if (!Kept || Kept->Type != List.KeyType() || !Kept->Keys.Covers(First, Last))
    return std::nullopt;
  std::optional<Run> Taken(std::move(Kept->Keys));
  TKestListAccess::KeptKeys(List).reset();
  return Taken;
}

// Runs Body on a run of the list's key type over First to Last and applies
// the run afterwards, also when Body fails. Keys: whether the run starts
// from the keys the last sort kept, and whether it keeps its own.
template <class Body>
void WithRun(TKestList& List, int First, int Last, Body&& Sort, TKeys Keys = TKeys::Fresh) {
  auto Guarded = [&](auto& Run) { RunThenRestore([&] { Sort(Run); }, [&] { Run.Apply(); }); };
  auto Convert = [&](auto Tag) {
    using Run = typename decltype(Tag)::type;
    std::optional<Run> Kept =
        Keys == TKeys::Reuse ? TakeKept<Run>(List, First, Last) : std::nullopt;
    if (!Kept)
      Kept.emplace(List, First, Last);
    Guarded(*Kept);
    if (Keys == TKeys::Keep)
      TKestListAccess::KeptKeys(List) =
          std::make_unique<TKeptRun<Run>>(std::move(*Kept), List.KeyType());
  };
  switch (List.KeyType()) {
  case soNumeric:
    return Convert(std::type_identity<TNumberRun>());
  case soStringCaseSensitive: {
    TViewRun Run(List, First, Last); // cutting is cheap, nothing to keep
    return Guarded(Run);
  }
  default:
    return Convert(std::type_identity<TTextRun>());
  }
}

// A range of one item is still sorted: the quicksort reads its pivot's key,
// and a key that cannot be read fails there as in any longer range.
bool ValidRange(const TKestList& List, int L, int R) {
  if (L > R)
    return false;
  CheckRange(L, List.Count());
  CheckRange(R, List.Count());
  return true;
}

} // namespace

// =============================================================================
// [SECTION] Passes and searches
// =============================================================================

namespace {

// The texts that read as 0 (zero, empty texts, texts that are no numbers)
// stand together after a numeric sort; this puts them in text order among
// themselves, under soString switched directly rather than through the
// setter so that nothing re-sorts. Natural order is for text keys alone: a
// numeric sort stays what it is without it.
void SortZeroRun(TKestList& List, TNumberRun& Numbers, int First, int Last) {
  while (First <= Last && Numbers.Key(First) != 0)
    ++First;
  if (First > Last)
    return;
  int End = First;
  while (End + 1 <= Last && Numbers.Key(End + 1) == 0)
    ++End;
  if (End == First)
    return;
  TKestListAccess::SetKeyTypeQuietly(List, soString);
  RunThenRestore(
      [&] {
        TTextRun Texts(List, First, Numbers.Items(First, End), false);
        QuickSort(Texts, First, End, List.SortDescending() ? -1 : 1);
        Numbers.Reorder(First, Texts.Items(First, End));
      },
      [&] { TKestListAccess::SetKeyTypeQuietly(List, soNumeric); });
}

} // namespace

void TKestList::SortKeys() {
  const int Last = Count() - 1;
  if (!ValidRange(*this, FSortStart, Last))
    return;
  int Direction = FSortDescending ? -1 : 1;
  FKeptKeys.reset();
  TPartitionTicks Ticks(FSortReport, Last - FSortStart + 1);
  WithRun(
      *this, FSortStart, Last,
      [&](auto& Run) {
        QuickSort(Run, FSortStart, Last, Direction, FSortReport ? &Ticks : nullptr);
        if constexpr (std::is_same_v<std::decay_t<decltype(Run)>, TNumberRun>)
          SortZeroRun(*this, Run, FSortStart, Last);
      },
      TKeys::Keep);
}

void TKestList::OrderTiesByObject() {
  RunOrOutOfMemory([&] {
    CheckNotAnnouncing();
    const int Last = Count() - 1;
    if (!ValidRange(*this, FSortStart, Last) || FSortStart == Last) // one item has no ties
      return;
    WithRun(
        *this, FSortStart, Last,
        [&](auto& Run) {
          int F = FSortStart;
          while (F < Last) {
            const auto Key = Run.PivotOf(F);
            int E = F + 1;
            while (E <= Last && Run.Compare(E, Key) == 0)
              ++E;
            if (E - 1 > F) {
              TObjectRun Objects(*this, F, Run.Items(F, E - 1));
              QuickSort(Objects, F, E - 1, 1);
              Run.Reorder(F, Objects.Items(F, E - 1));
            }
            F = E;
          }
        },
        TKeys::Reuse);
  });
}

bool TKestList::FindKey(const std::string& S, int& Index) {
  return RunOrOutOfMemory([&] {
    int L = 0;
    int H = Count() - 1;
    bool Found = false;
    double Number = FKeyType == soNumeric ? ReadNumber(S) : 0;
    std::string DateKey = FKeyType == soDate ? DateTimeKey(S) : std::string();
    const std::u16string Text = FKeyType == soString ? LocaleComparand(S) : std::u16string();
    while (L <= H) {
      int I = L + (H - L) / 2;
      int Order;
      switch (FKeyType) {
      case soString:
        Order = CompareLocaleText(Key(I), Text, FNaturalOrder);
        break;
      case soStringCaseSensitive:
        Order = CompareBytes(Key(I), S);
        break;
      case soNumeric:
        Order = CompareValues(RoundToReal48(static_cast<long double>(ReadNumber(Key(I))) - Number),
                              0.0);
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
  });
}

int TKestList::IndexOf(const std::string& S) {
  return RunOrOutOfMemory([&] {
    if (FSorted) {
      int Index;
      return FindKey(S, Index) ? Index : -1;
    }
    double Number = FKeyType == soNumeric ? ReadNumber(S) : 0;
    std::string DateKey = FKeyType == soDate ? DateTimeKey(S) : std::string();
    const std::u16string Text = FKeyType == soString ? LocaleComparand(S) : std::u16string();
    for (int I = 0; I < Count(); ++I) {
      bool Equal;
      switch (FKeyType) {
      case soString:
        Equal = CompareLocaleText(Key(I), Text, FNaturalOrder) == 0;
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
  });
}

} // namespace kest
