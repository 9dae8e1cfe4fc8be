// The mark store: only rows that differ from the blank string are stored.
#include "grid/markstore.h"

#include <kest/platform/sysutils.h>

#include <bit>
#include <utility>

namespace kest {

namespace {

constexpr int WordBits = TMarkStore::WordBits;

// Splits a row number in two: row 2500 lies in page 2 at row 452 of that page, which is bit 4 of
// word 7 (452 = 7 * 64 + 4).
std::size_t PageOf(int Index) {
  return static_cast<std::size_t>(Index / TMarkStore::PageRows);
}

int RowInPage(int Index) {
  return Index % TMarkStore::PageRows;
}

std::uint64_t Bit(int RowInPage) {
  return std::uint64_t{1} << (RowInPage % WordBits);
}

} // namespace

void TMarkStore::CheckIndex(int Index) const {
  if (Index < 0 || Index >= FCount)
    throw EListError(msg::ListIndexError);
}

// Index must not be negative, but it may lie past the page table: a page beyond the end or a null
// entry means that none of its rows is held.
bool TMarkStore::IsHeld(int Index) const {
  const std::size_t Page = PageOf(Index);
  if (Page >= FPages.size() || !FPages[Page])
    return false;
  const int Row = RowInPage(Index);
  return (FPages[Page]->Held[static_cast<std::size_t>(Row / WordBits)] & Bit(Row)) != 0;
}

// The reference points into a page or at FBlank, so it lasts only until that row is dropped, the
// pages are rebuilt or the blank changes.
const std::string& TMarkStore::Text(int Index) const {
  CheckIndex(Index);
  if (!IsHeld(Index))
    return FBlank;
  return FPages[PageOf(Index)]->Rows[static_cast<std::size_t>(RowInPage(Index))];
}

std::intptr_t TMarkStore::GetObject(int Index) const {
  CheckIndex(Index);
  return 0;
}

void TMarkStore::PutObject(int Index, std::intptr_t AObject) {
  CheckIndex(Index);
  (void)AObject;
}

void TMarkStore::Put(int Index, const std::string& S) {
  CheckIndex(Index);
  // This comparison keeps the rule that a held row differs from the blank, which HeldCount and
  // Grow rely on.
  if (S == FBlank)
    Drop(Index);
  else
    Store(Index, S);
}

// The string is copied (by the caller) and the page made before anything
// changes, so that running out of memory changes nothing.
void TMarkStore::Store(int Index, std::string S) {
  const std::size_t Page = PageOf(Index);
  try {
    if (Page >= FPages.size())
      FPages.resize(Page + 1);
    if (!FPages[Page])
      FPages[Page].reset(new TPage); // not value-initialised: the strings clear themselves
  } catch (...) {
    // The table may have grown before the page allocation failed; this removes the null entries
    // left at its end.
    TrimPages();
    throw;
  }
  TPage& Target = *FPages[Page];
  const int Row = RowInPage(Index);
  Target.Rows[static_cast<std::size_t>(Row)] = std::move(S);
  std::uint64_t& Word = Target.Held[static_cast<std::size_t>(Row / WordBits)];
  // Overwriting a row already held must not count it twice.
  if (Word & Bit(Row))
    return;
  Word |= Bit(Row);
  ++Target.HeldRows;
  ++FHeld;
}

void TMarkStore::Drop(int Index) {
  if (!IsHeld(Index))
    return;
  const std::size_t Page = PageOf(Index);
  TPage& Target = *FPages[Page];
  const int Row = RowInPage(Index);
  // Swapping with a temporary gives up the string's buffer even when the page lives on for its
  // other rows.
  std::string().swap(Target.Rows[static_cast<std::size_t>(Row)]);
  Target.Held[static_cast<std::size_t>(Row / WordBits)] &= ~Bit(Row);
  --Target.HeldRows;
  --FHeld;
  if (Target.HeldRows > 0)
    return;
  FPages[Page].reset();
  TrimPages();
}

// The table reaches only as far as the last page in use.
void TMarkStore::TrimPages() {
  while (!FPages.empty() && !FPages.back())
    FPages.pop_back();
  if (FPages.empty())
    std::vector<std::unique_ptr<TPage>>().swap(FPages);
}

int TMarkStore::NextHeld(int Row) const {
  if (Row < 0)
    Row = 0;
  for (std::size_t Page = PageOf(Row); Page < FPages.size(); ++Page) {
    const int First = Page == PageOf(Row) ? RowInPage(Row) : 0;
    if (!FPages[Page])
      continue;
    const auto& Held = FPages[Page]->Held;
    for (int Word = First / WordBits; Word < PageRows / WordBits; ++Word) {
      std::uint64_t Bits = Held[static_cast<std::size_t>(Word)];
      // Masks off the rows before the start, in the first word only: from row 70 the walk begins
      // in word 1 and clears its lowest 6 bits, rows 64 to 69.
      if (Word == First / WordBits)
        Bits &= ~std::uint64_t{0} << (First % WordBits);
      if (Bits != 0)
        return static_cast<int>(Page) * PageRows + Word * WordBits + std::countr_zero(Bits);
    }
  }
  return -1;
}

int TMarkStore::Add(const std::string& S) {
  const int Index = FCount;
  // The count rises first because Put refuses an index that is not below FCount.
  FCount = CheckedAdd(FCount, 1);
  try {
    Put(Index, S);
  } catch (...) {
    FCount = Index;
    throw;
  }
  return Index;
}

void TMarkStore::Clear() {
  std::vector<std::unique_ptr<TPage>>().swap(FPages);
  FCount = 0;
  FHeld = 0;
}

void TMarkStore::Delete(int Index) {
  CheckIndex(Index);
  Drop(Index);
  // The dropped row leaves the gap that the next row moves into. FCount falls only afterwards,
  // since the shift still reads the last row at its old index.
  ShiftHeld(Index + 1, -1);
  --FCount;
}

void TMarkStore::Insert(int Index, const std::string& S) {
  if (Index < 0 || Index > FCount)
    throw EListError(msg::ListIndexError);
  const int Count = CheckedAdd(FCount, 1);
  // S may refer to a string inside this store, and the shift destroys the old pages.
  std::string Copy = S;
  ShiftHeld(Index, 1);
  FCount = Count;
  Put(Index, Copy);
}

// The held rows are laid out anew in a table of their own, which takes the
// old one's place only once it is complete.
void TMarkStore::ShiftHeld(int First, int Shift) {
  if (NextHeld(First) < 0)
    return;
  TMarkStore Moved;
  Moved.FBlank = FBlank;
  Moved.FCount = CheckedAdd(FCount, Shift > 0 ? Shift : 0);
  for (int Row = NextHeld(0); Row >= 0; Row = NextHeld(Row + 1))
    Moved.Store(Row >= First ? Row + Shift : Row, Text(Row));
  // Only the pages change hands: as many rows are held as before, and the callers adjust FCount.
  // The old pages go with Moved.
  FPages.swap(Moved.FPages);
}

void TMarkStore::Reset(int Count, std::string Blank) {
  Clear();
  FBlank = std::move(Blank);
  FCount = Count;
}

void TMarkStore::Shrink(int Count) {
  if (Count >= FCount)
    return;
  // Dropping during the walk is fine, as NextHeld starts from a row number and looks at the table
  // afresh each time.
  for (int Row = NextHeld(Count); Row >= 0; Row = NextHeld(Row + 1))
    Drop(Row);
  FCount = Count;
}

void TMarkStore::Grow(int Count, const std::string& Blank) {
  if (Count <= FCount)
    return;
  if (Blank == FBlank) {
    FCount = Count;
    return;
  }
  // With every row held, none reads the old blank, so it can be replaced unnoticed. An empty store
  // qualifies too. Rows equal to the new blank are then dropped and still read the same.
  if (FHeld == FCount) {
    std::string NewBlank = Blank;
    FBlank.swap(NewBlank);
    for (int Row = NextHeld(0); Row >= 0; Row = NextHeld(Row + 1))
      DropIfBlank(Row);
    FCount = Count;
    return;
  }
  // Rows that read as the old blank stay as they are: the new ones are
  // written out. Only a caller that wrote strings of another width gets
  // here; the grid fits the width first.
  const int Old = FCount;
  try {
    for (int Row = Old; Row < Count; ++Row) {
      // The count follows each row so that Shrink can take back a partial growth.
      FCount = Row + 1;
      Store(Row, Blank);
    }
  } catch (...) {
    Shrink(Old);
    throw;
  }
}

// Works in two phases: all new strings are built first, then put in place by swaps that allocate
// nothing.
void TMarkStore::FitWidth(std::size_t Width, bool KeepFullRows) {
  std::vector<std::pair<int, std::string>> Fitted;
  Fitted.reserve(static_cast<std::size_t>(FHeld));
  for (int Row = NextHeld(0); Row >= 0; Row = NextHeld(Row + 1)) {
    const std::string& Old = Text(Row);
    if (Old.size() == Width)
      continue;
    const bool Full = !Old.empty() && Old.find('0') == std::string::npos;
    std::string New = Old.substr(0, Width);
    // At width 4, "11" becomes "1111" with KeepFullRows and "1100" without; "10" becomes "1000"
    // either way.
    New.resize(Width, KeepFullRows && Full ? '1' : '0');
    Fitted.emplace_back(Row, std::move(New));
  }
  std::string NewBlank(Width, '0');
  FBlank.swap(NewBlank);
  for (auto& [Row, New] : Fitted)
    FPages[PageOf(Row)]->Rows[static_cast<std::size_t>(RowInPage(Row))].swap(New);
  // Cutting can leave only zeros: "0011" at width 2 is "00", the new blank, and need not be held.
  for (int Row = NextHeld(0); Row >= 0; Row = NextHeld(Row + 1))
    DropIfBlank(Row);
}

std::string& TMarkStore::Hold(int Index) {
  CheckIndex(Index);
  // The row starts as a copy of the blank, so until DropIfBlank runs a held row may equal it.
  if (!IsHeld(Index))
    Store(Index, FBlank);
  return FPages[PageOf(Index)]->Rows[static_cast<std::size_t>(RowInPage(Index))];
}

void TMarkStore::DropIfBlank(int Index) {
  if (IsHeld(Index) && Text(Index) == FBlank)
    Drop(Index);
}

} // namespace kest
