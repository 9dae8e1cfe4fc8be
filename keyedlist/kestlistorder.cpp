// StableOrder: the order of a sort followed by its tie pass, for texts held
// outside the list.
//
// A sort whose ties are then ordered by object is, in effect, a stable sort:
// every key is read (the first partition compares each one with the pivot),
// and equal keys end in the order of their objects. So when every key
// converts, the result depends only on the keys, and any stable method may
// find it. This one converts each key once into a 64-bit number that orders
// as the key does (a whole number key, or the first eight bytes of a byte
// key) and sorts by it with a stable radix sort; byte keys that share their
// first eight bytes are then put in order by what follows them.
#include <kest/keyedlist/kestlist.h>
#include <kest/platform/collate.h>
#include "keyedlist/keyblocks.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <numeric>

namespace kest {

namespace {

struct TOrderEntry {
  std::uint64_t Key = 0;  // orders as the key, or as its first eight bytes
  std::uint32_t Tail = 0; // the rest of a byte key, in TKeyBlocks
  std::int32_t Item = 0;
};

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

// Sorts by Key, keeping the order of equal keys; one pass per byte of the
// key, leaving out bytes that are the same in every entry.
void RadixSort(std::vector<TOrderEntry>& Entries) {
  constexpr int Bytes = 8;
  std::array<std::array<std::size_t, 256>, Bytes> Counts{};
  for (const TOrderEntry& E : Entries)
    for (int B = 0; B < Bytes; ++B)
      ++Counts[B][(E.Key >> (8 * B)) & 0xFF];
  std::vector<TOrderEntry> Moved;
  for (int B = 0; B < Bytes; ++B) {
    const std::size_t Shift = 8 * static_cast<std::size_t>(B);
    std::array<std::size_t, 256>& Count = Counts[B];
    if (Count[(Entries.front().Key >> Shift) & 0xFF] == Entries.size())
      continue;
    std::size_t Start = 0;
    for (std::size_t& C : Count)
      Start += std::exchange(C, Start);
    Moved.resize(Entries.size());
    for (const TOrderEntry& E : Entries)
      Moved[Count[(E.Key >> Shift) & 0xFF]++] = E;
    Entries.swap(Moved);
  }
}

// Byte keys with equal first eight bytes stand together after the radix
// sort, in item order; a run whose keys are not all equal is sorted by the
// rest of the keys and then by item.
void OrderByTails(std::vector<TOrderEntry>& Entries, const TKeyBlocks& Keys, bool Descending) {
  auto Before = [&](const TOrderEntry& A, const TOrderEntry& B) {
    const int Order = Keys.CompareTails(A.Tail, B.Tail);
    if (Order != 0)
      return Descending ? Order > 0 : Order < 0;
    return A.Item < B.Item;
  };
  for (auto First = Entries.begin(); First != Entries.end();) {
    auto End = std::find_if(First + 1, Entries.end(),
                            [&](const TOrderEntry& E) { return E.Key != First->Key; });
    const bool AllEqual = std::all_of(First + 1, End, [&](const TOrderEntry& E) {
      return Keys.CompareTails(E.Tail, First->Tail) == 0;
    });
    if (!AllEqual)
      std::sort(First, End, Before);
    First = End;
  }
}

} // namespace

std::optional<std::vector<std::int32_t>>
TKestList::StableOrder(int Count, const std::function<std::string_view(int)>& Text) const {
  return RunOrOutOfMemory([&]() -> std::optional<std::vector<std::int32_t>> {
    auto Identity = [&] {
      std::vector<std::int32_t> Order(static_cast<std::size_t>(std::max(Count, 0)));
      std::iota(Order.begin(), Order.end(), 0);
      return Order;
    };
    // Sort leaves fewer than two items alone, and a start past the last item
    // is an empty range; a range of one item still has its key read.
    if (Count <= 1 || FSortStart > Count - 1)
      return Identity();
    if (FSortStart < 0) // a bound error, which the list's own sort reports
      return std::nullopt;

    std::vector<TOrderEntry> Entries(static_cast<std::size_t>(Count - FSortStart));
    {
      // The keys go before the order is made, so that a big sort never
      // holds the two at once.
      TKeyBlocks Keys;
      try {
        for (int I = FSortStart; I < Count; ++I) {
          TOrderEntry& E = Entries[static_cast<std::size_t>(I - FSortStart)];
          E.Item = I;
          const std::string_view Key = CutKey(Text(I));
          if (FKeyType == soNumeric) {
            E.Key = NumberOrder(ReadNumber(Key));
          } else {
            const std::string Bytes = FKeyType == soString ? LocaleSortKey(Key, FNaturalOrder)
                                      : FKeyType == soDate ? DateTimeKey(Key)
                                                           : std::string(Key);
            E.Key = KeyPrefix(Bytes);
            E.Tail = Keys.Store(Bytes);
          }
          if (FSortDescending)
            E.Key = ~E.Key;
        }
      } catch (const Exception&) {
        return std::nullopt;
      }

      RadixSort(Entries);
      if (FKeyType != soNumeric)
        OrderByTails(Entries, Keys, FSortDescending);
    }
    std::vector<std::int32_t> Order = Identity();
    for (std::size_t K = 0; K < Entries.size(); ++K)
      Order[static_cast<std::size_t>(FSortStart) + K] = Entries[K].Item;
    return Order;
  });
}

} // namespace kest
