// StableOrder: the order of a sort followed by its tie pass, for texts held
// outside the list.
//
// A sort whose ties are then ordered by object is, in effect, a stable sort:
// every key is read (the first partition compares each one with the pivot),
// and equal keys end in the order of their objects. So when every key
// converts, the result depends only on the keys, and any stable method may
// find it. This one converts each key once into a 64-bit number that orders
// as the key does (a whole number key, or the first eight bytes of a byte
// key) and sorts by it and the item with a radix sort; byte keys that share
// their first eight bytes are put in order by what follows them.
#include <kest/keyedlist/kestlist.h>
#include <kest/platform/collate.h>
#include "keyedlist/bigblocks.h"
#include "keyedlist/keyblocks.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <limits>
#include <numeric>
#include <span>
#include <type_traits>

namespace kest {

namespace {

// A big sort's entries are most of its memory: a number key takes twelve
// bytes. A byte key carries the reference of what follows its first eight
// bytes along, where the sort looks it up, rather than in an array of its
// own that would be read all over at every tie.
#pragma pack(push, 4)
struct TNumberEntry {
  std::uint64_t Key = 0; // orders as the key
  std::int32_t Item = 0;
};
#pragma pack(pop)
static_assert(sizeof(TNumberEntry) == 12);

struct TByteEntry {
  std::uint64_t Key = 0; // orders as the key's first eight bytes
  std::int32_t Item = 0;
  std::uint32_t Tail = 0; // the rest of the key, in TKeyBlocks
};

constexpr std::size_t DateKeyPrefixBytes = 16;

// Numbers as unsigned integers in the same order: the sign bit flipped for
// positive numbers, all bits for negative ones. -0 ties with 0, as the
// comparison of the sort has it.
std::uint64_t NumberOrder(double Number) {
  if (Number == 0)
    Number = 0;
  std::uint64_t Bits;
  std::memcpy(&Bits, &Number, sizeof Bits);
  return Bits >> 63 ? ~Bits : Bits | (std::uint64_t{1} << 63);
}

// Date-time keys are written in digits, blanks and minus signs alone, so
// their first sixteen bytes fit in a number at four bits a byte, in the
// same order: the key of a date and a time fits whole, and its sort needs
// no tails. 0 stands after the end of a shorter key, before every byte.
std::uint64_t DateKeyPrefix(std::string_view Key) {
  std::uint64_t Prefix = 0;
  for (std::size_t K = 0; K < DateKeyPrefixBytes; ++K) {
    unsigned Code = 0;
    if (K < Key.size())
      Code = Key[K] == ' ' ? 1 : Key[K] == '-' ? 2 : 3 + static_cast<unsigned>(Key[K] - '0');
    Prefix = Prefix << 4 | Code;
  }
  return Prefix;
}

// Counts the steps of an order (a key made, an entry put in its place) and
// tells the report every few thousand of them: a count and a compare per
// step, a call per ReportSteps.
class TOrderProgress {
public:
  explicit TOrderProgress(const std::function<bool(long long)>& Report) : FReport(Report) {
    if (!FReport)
      FNext = std::numeric_limits<long long>::max();
  }
  void Step(std::size_t Steps) {
    FDone += static_cast<long long>(Steps);
    if (FDone < FNext)
      return;
    FNext = FDone + ReportSteps;
    FReport(FDone);
  }

private:
  static constexpr long long ReportSteps = 1 << 14;
  const std::function<bool(long long)>& FReport;
  long long FDone = 0;
  long long FNext = ReportSteps;
};

// Byte Digit of the 96-bit number Key:Item, 11 the most significant; items
// are never negative.
template <class TEntry> unsigned DigitOf(const TEntry& E, int Digit) {
  if (Digit >= 4)
    return static_cast<unsigned>(E.Key >> (8 * (Digit - 4))) & 0xFF;
  return (static_cast<std::uint32_t>(E.Item) >> (8 * Digit)) & 0xFF;
}

// Puts entries in the order of their keys and then of their items, in
// place and most significant byte first: there is no second array of
// entries, so a sort needs half the memory that one from the low byte up
// would. Byte keys that share their first eight bytes are ordered by what
// follows them before their items.
template <class TOrderEntry> class TEntrySorter {
public:
  // Keys holds the tails of byte entries; null for number entries. Every
  // entry is a step of Progress once it is in its place.
  TEntrySorter(const TKeyBlocks* Keys, bool Descending, TOrderProgress& Progress)
      : FKeys(Keys), FDescending(Descending), FProgress(Progress) {}

  void Sort(std::span<TOrderEntry> Entries) {
    Radix(Entries.data(), Entries.data() + Entries.size(), 11);
  }

private:
  // Ranges this short are sorted by comparisons.
  static constexpr std::size_t ShortRange = 48;

  static constexpr bool WithTails = std::is_same_v<TOrderEntry, TByteEntry>;

  bool Before(const TOrderEntry& A, const TOrderEntry& B) const {
    if (A.Key != B.Key)
      return A.Key < B.Key;
    if constexpr (WithTails) {
      const int Order = FKeys->CompareTails(A.Tail, B.Tail);
      if (Order != 0)
        return FDescending ? Order > 0 : Order < 0;
    }
    return A.Item < B.Item;
  }

  bool TailsDiffer(const TOrderEntry* First, const TOrderEntry* Last) const {
    return std::any_of(First + 1, Last, [&](const TOrderEntry& E) {
      return FKeys->CompareTails(E.Tail, First->Tail) != 0;
    });
  }

  void SortByComparison(TOrderEntry* First, TOrderEntry* Last) const {
    std::sort(First, Last,
              [this](const TOrderEntry& A, const TOrderEntry& B) { return Before(A, B); });
  }

  // Below digit 4 the keys' first eight bytes are equal, and the items are
  // what is put in order there; tails are looked at afterwards.
  void SortShortRange(TOrderEntry* First, TOrderEntry* Last, int Digit) const {
    if (Digit >= 4) {
      SortByComparison(First, Last);
      return;
    }
    std::sort(First, Last,
              [](const TOrderEntry& A, const TOrderEntry& B) { return A.Item < B.Item; });
  }

  // Every entry of the range shares the bytes of Key:Item above Digit. A
  // byte that is the same throughout the range costs one counting pass.
  // TailsLeft: byte keys whose tails may still tell equal prefixes apart.
  void Radix(TOrderEntry* First, TOrderEntry* Last, int Digit, bool TailsLeft = true) const {
    for (;; --Digit) {
      const std::size_t Size = static_cast<std::size_t>(Last - First);
      // Digit 3 is the first of the items: the keys' first eight bytes are
      // all equal from there on. Usually they are the same key, so the items
      // are put in order first, which also has the tails looked at in the
      // order they were stored.
      if constexpr (WithTails) {
        if (Digit == 3 && TailsLeft) {
          Radix(First, Last, Digit, false);
          if (TailsDiffer(First, Last))
            SortByComparison(First, Last);
          return;
        }
      }
      if (Size < ShortRange || Digit < 0) {
        SortShortRange(First, Last, Digit);
        FProgress.Step(Size);
        return;
      }
      std::array<std::size_t, 256> Count{};
      for (const TOrderEntry* E = First; E != Last; ++E)
        ++Count[DigitOf(*E, Digit)];
      if (Count[DigitOf(*First, Digit)] == Size)
        continue;
      std::array<std::size_t, 256> Next;
      std::array<std::size_t, 256> End;
      std::size_t Start = 0;
      for (unsigned B = 0; B < 256; ++B) {
        Next[B] = Start;
        Start += Count[B];
        End[B] = Start;
      }
      // Each entry is carried to the next free place of its bucket, taking
      // out the one there, until an entry of the bucket being filled comes.
      for (unsigned B = 0; B < 256; ++B)
        while (Next[B] < End[B]) {
          TOrderEntry Carried = First[Next[B]];
          for (unsigned D = DigitOf(Carried, Digit); D != B; D = DigitOf(Carried, Digit))
            std::swap(Carried, First[Next[D]++]);
          First[Next[B]++] = Carried;
        }
      Start = 0;
      for (unsigned B = 0; B < 256; ++B) {
        if (Count[B] > 1)
          Radix(First + Start, First + End[B], Digit - 1, TailsLeft);
        else if (Count[B] == 1)
          FProgress.Step(1);
        Start = End[B];
      }
      return;
    }
  }

  const TKeyBlocks* FKeys;
  bool FDescending;
  TOrderProgress& FProgress;
};

// Texts repeat in the columns people sort (towns, categories, codes), and
// a locale key costs far more to make than a look-up: the keys of recent
// texts are kept by their text, so that a repeated text is converted once
// and its tail stored once. A column whose texts seldom repeat stops
// asking after a first stretch.
class TRecentKeys {
public:
  struct TKey {
    std::uint64_t Prefix = 0;
    std::uint32_t Tail = 0;
  };
  static constexpr std::size_t NoSlot = static_cast<std::size_t>(-1);

  bool Worthwhile() const { return FLookups < Trial || FHits * 4 >= FLookups; }

  // The key kept for Text, or null; Slot is where Keep keeps it.
  const TKey* Find(std::string_view Text, std::size_t& Slot) {
    Slot = NoSlot;
    if (Text.size() > MaxText)
      return nullptr;
    ++FLookups;
    if (FSlots.empty())
      FSlots.resize(Slots);
    Slot = std::hash<std::string_view>{}(Text) & (Slots - 1);
    const TSlot& Kept = FSlots[Slot];
    if (Kept.Length > MaxText || std::string_view(Kept.Text, Kept.Length) != Text)
      return nullptr;
    ++FHits;
    return &Kept.Key;
  }

  void Keep(std::size_t Slot, std::string_view Text, TKey Key) {
    if (Slot == NoSlot)
      return;
    TSlot& Kept = FSlots[Slot];
    Kept.Length = static_cast<std::uint8_t>(Text.size());
    if (!Text.empty()) // an empty view may carry no pointer at all
      std::memcpy(Kept.Text, Text.data(), Text.size());
    Kept.Key = Key;
  }

private:
  static constexpr std::size_t Slots = 4096;
  static constexpr std::size_t MaxText = 32;
  static constexpr std::size_t Trial = 4096;

  struct TSlot {
    std::uint8_t Length = 0xFF; // no text kept
    char Text[MaxText];
    TKey Key;
  };

  std::vector<TSlot> FSlots;
  std::size_t FLookups = 0;
  std::size_t FHits = 0;
};

TBigVector<std::int32_t> IdentityOrder(int Count) {
  TBigVector<std::int32_t> Order(static_cast<std::size_t>(Count));
  std::iota(Order.begin(), Order.end(), 0);
  return Order;
}

// The order of sorted entries of the items from First on. The entries'
// pages go back to the system as the order takes their items, so that a
// big sort never holds the two whole.
template <class TEntry>
TBigVector<std::int32_t> OrderOfEntries(TBigVector<TEntry> Entries, int Count, int First) {
  TBigVector<std::int32_t> Order;
  Order.reserve(static_cast<std::size_t>(Count)); // taken, not yet touched
  for (int Item = 0; Item < First; ++Item)
    Order.push_back(Item);
  const std::size_t Bytes = Entries.size() * sizeof(TEntry);
  constexpr std::size_t Step = HugePageSize / sizeof(TEntry);
  for (std::size_t K = 0; K < Entries.size(); ++K) {
    Order.push_back(Entries[K].Item);
    if ((K + 1) % Step == 0)
      ReleaseBigPages(Entries.data(), Bytes, (K + 1) * sizeof(TEntry));
  }
  return Order;
}

} // namespace

// The leading items that keep their places count as made and placed.
TBigVector<std::int32_t> TKestList::OrderByNumbers(int Count,
                                                   const std::function<std::string_view(int)>& Text,
                                                   const TOrderReport& Report) const {
  TOrderProgress Progress(Report);
  Progress.Step(2 * static_cast<std::size_t>(FSortStart));
  TBigVector<TNumberEntry> Entries(static_cast<std::size_t>(Count - FSortStart));
  for (int I = FSortStart; I < Count; ++I) {
    TNumberEntry& E = Entries[static_cast<std::size_t>(I - FSortStart)];
    E.Item = I;
    E.Key = NumberOrder(ReadNumber(CutKey(Text(I))));
    if (FSortDescending)
      E.Key = ~E.Key;
    Progress.Step(1);
  }
  TEntrySorter<TNumberEntry>(nullptr, FSortDescending, Progress).Sort(Entries);
  return OrderOfEntries(std::move(Entries), Count, FSortStart);
}

TBigVector<std::int32_t> TKestList::OrderByBytes(int Count,
                                                 const std::function<std::string_view(int)>& Text,
                                                 const TOrderReport& Report) const {
  TOrderProgress Progress(Report);
  Progress.Step(2 * static_cast<std::size_t>(FSortStart));
  TBigVector<TByteEntry> Entries(static_cast<std::size_t>(Count - FSortStart));
  {
    // The keys go before the order is made, so that a big sort never holds
    // the two at once.
    TKeyBlocks Keys;
    TRecentKeys Recent;
    for (int I = FSortStart; I < Count; ++I) {
      TByteEntry& E = Entries[static_cast<std::size_t>(I - FSortStart)];
      E.Item = I;
      const std::string_view Key = CutKey(Text(I));
      if (FKeyType == soDate) {
        const std::string Bytes = DateTimeKey(Key);
        E.Key = DateKeyPrefix(Bytes);
        // The blocks keep what follows the first eight bytes of what they
        // are given: here what follows the prefix's sixteen.
        const std::size_t Stored = std::min(Bytes.size(), DateKeyPrefixBytes - 8);
        E.Tail = Keys.Store(std::string_view(Bytes).substr(Stored));
      } else if (FKeyType == soString) {
        std::size_t Slot = TRecentKeys::NoSlot;
        const TRecentKeys::TKey* Kept = Recent.Worthwhile() ? Recent.Find(Key, Slot) : nullptr;
        if (Kept) {
          E.Key = Kept->Prefix;
          E.Tail = Kept->Tail;
        } else {
          const std::string Bytes = LocaleSortKey(Key, FNaturalOrder);
          E.Key = KeyPrefix(Bytes);
          E.Tail = Keys.Store(Bytes);
          Recent.Keep(Slot, Key, {E.Key, E.Tail});
        }
      } else {
        E.Key = KeyPrefix(Key);
        E.Tail = Keys.Store(Key);
      }
      if (FSortDescending)
        E.Key = ~E.Key;
      Progress.Step(1);
    }
    TEntrySorter<TByteEntry>(&Keys, FSortDescending, Progress).Sort(Entries);
  }
  return OrderOfEntries(std::move(Entries), Count, FSortStart);
}

std::optional<TBigVector<std::int32_t>>
TKestList::StableOrder(int Count, const std::function<std::string_view(int)>& Text,
                       const TOrderReport& Report) const {
  return RunOrOutOfMemory([&]() -> std::optional<TBigVector<std::int32_t>> {
    // Sort leaves fewer than two items alone, and a start past the last item
    // is an empty range; a range of one item still has its key read.
    if (Count <= 1 || FSortStart > Count - 1)
      return IdentityOrder(std::max(Count, 0));
    if (FSortStart < 0) // a bound error, which the list's own sort reports
      return std::nullopt;

    try {
      if (FKeyType == soNumeric)
        return OrderByNumbers(Count, Text, Report);
      return OrderByBytes(Count, Text, Report);
    } catch (const Exception&) {
      return std::nullopt;
    }
  });
}

} // namespace kest
