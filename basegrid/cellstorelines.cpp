// TCellStore: moves, swaps, clearings and permutations of whole lines.
#include <kest/basegrid/cellstore.h>
#include "basegrid/cellstorelayout.h"

#include <kest/platform/sysutils.h>

#include <algorithm>

namespace kest {

using namespace cellstorelayout;

namespace {

void CheckPermutation(int First, std::span<const int> Order) {
  std::vector<bool> Seen(Order.size());
  for (int Old : Order) {
    long long Relative = static_cast<long long>(Old) - First;
    if (Relative < 0 || Relative >= static_cast<long long>(Order.size()) || Seen[Relative])
      throw ERangeError(msg::RangeError);
    Seen[Relative] = true;
  }
}

void MoveBlock(TBigVector<std::uint32_t>& Map, std::size_t From, std::size_t Count,
               std::size_t To) {
  if (Count == 0 || From == To)
    return;
  if (To < From)
    std::rotate(Map.begin() + To, Map.begin() + From, Map.begin() + From + Count);
  else
    std::rotate(Map.begin() + From, Map.begin() + From + Count, Map.begin() + To + Count);
}

} // namespace

void TCellStore::MoveRows(int From, int Count, int To) {
  NoteChange();
  EnsureMapSize(FRowMap, static_cast<std::size_t>(std::max(From, To)) + Count);
  MoveBlock(FRowMap, From, Count, To);
}

void TCellStore::MoveCols(int From, int Count, int To) {
  NoteChange();
  EnsureMapSize(FColMap, static_cast<std::size_t>(std::max(From, To)) + Count);
  MoveBlock(FColMap, From, Count, To);
}

void TCellStore::SwapRows(int Row1, int Row2) {
  NoteChange();
  EnsureMapSize(FRowMap, static_cast<std::size_t>(std::max(Row1, Row2)) + 1);
  std::swap(FRowMap[Row1], FRowMap[Row2]);
}

void TCellStore::SwapCols(int Col1, int Col2) {
  NoteChange();
  EnsureMapSize(FColMap, static_cast<std::size_t>(std::max(Col1, Col2)) + 1);
  std::swap(FColMap[Col1], FColMap[Col2]);
}

// Visits only the lines that have storage and the objects that exist, so
// clearing lines that were never written costs one map lookup each. Rows
// give back their whole storage; clearing columns expands the rows that
// hold texts in them first.
void TCellStore::ClearLines(bool Rows, int First, int Count) {
  NoteChange();
  const TLineMap& Lines = Rows ? FRowMap : FColMap;
  const std::size_t Begin = static_cast<std::size_t>(std::max(First, 0));
  const std::size_t End =
      std::min(Lines.size(), Begin + static_cast<std::size_t>(std::max(Count, 0)));
  if (Begin >= End)
    return;
  std::vector<bool> Cleared(Rows ? FPhysRows : FPhysCols);
  std::vector<std::uint32_t> ClearedCols;
  for (std::size_t Line = Begin; Line < End; ++Line)
    if (Lines[Line] != NoSlot) {
      Cleared[Lines[Line]] = true;
      if (!Rows)
        ClearedCols.push_back(Lines[Line]);
    }
  if (Rows) {
    for (std::size_t Line = Begin; Line < End; ++Line)
      if (Lines[Line] != NoSlot)
        DropRowTexts(Lines[Line]);
  } else {
    ClearCols(ClearedCols);
  }
  std::erase_if(FObjects, [&](const auto& Entry) {
    const std::uint32_t Phys = Rows ? static_cast<std::uint32_t>(Entry.first >> 32)
                                    : static_cast<std::uint32_t>(Entry.first);
    return Cleared[Phys];
  });
  CompactIfWorthIt();
}

void TCellStore::ClearCols(std::span<const std::uint32_t> PhysCols) {
  if (PhysCols.empty())
    return;
  for (std::uint32_t Row = 0; Row < FPhysRows; ++Row) {
    if (!IsCompact(FRows[Row]))
      continue;
    const TRecord Record = ReadRecord(FRows[Row]);
    if (std::any_of(PhysCols.begin(), PhysCols.end(), [&](std::uint32_t Col) {
          return Record.Holds(Col) && Record.Ref(Col - Record.FirstCol) != 0;
        }))
      ExpandRow(Row);
  }
  for (std::uint32_t Row = 0; Row < FPhysRows; ++Row) {
    if (!IsExpanded(FRows[Row]))
      continue;
    const std::size_t Start = RefRowStart(FRows[Row]);
    for (std::uint32_t Col : PhysCols) {
      Release(FRefs[Start + Col]);
      FRefs[Start + Col] = 0;
    }
  }
}

namespace {

// The cells that must not travel with their lines are lifted out before the
// maps are permuted and put back at their old logical places afterwards.
struct TKeptCell {
  int Col, Row;
  std::uint64_t Ref;
  std::intptr_t Object;
};

} // namespace

void TCellStore::PermuteRows(int First, std::span<const int> Order, int KeepCols) {
  NoteChange();
  TBigVector<int> Work(Order.size());
  PermuteLines(FRowMap, FColMap, true, First, Order, KeepCols, Work);
}

void TCellStore::PermuteCols(int First, std::span<const int> Order, int KeepRows) {
  NoteChange();
  TBigVector<int> Work(Order.size());
  PermuteLines(FColMap, FRowMap, false, First, Order, KeepRows, Work);
}

void TCellStore::PermuteRows(int First, TBigVector<int>&& Order, int KeepCols) {
  NoteChange();
  TBigVector<int> Work = std::move(Order);
  PermuteLines(FRowMap, FColMap, true, First, Work, KeepCols, Work);
}

void TCellStore::PermuteCols(int First, TBigVector<int>&& Order, int KeepRows) {
  NoteChange();
  TBigVector<int> Work = std::move(Order);
  PermuteLines(FColMap, FRowMap, false, First, Work, KeepRows, Work);
}

// Lines is the map of the lines that move, Across the map of the other
// axis; the first Keep cells of every moved line are lifted out before the
// move and put back at their old places after it. Work has Order's size;
// where it is Order itself, each entry is read before it is overwritten.
void TCellStore::PermuteLines(TLineMap& Lines, const TLineMap& Across, bool Rows, int First,
                              std::span<const int> Order, int Keep, std::span<int> Work) {
  CheckPermutation(First, Order);
  std::size_t Count = Order.size();
  EnsureMapSize(Lines, static_cast<std::size_t>(First) + Count);
  // Memory is taken before the first cell is lifted: running out later
  // would lose the cells lifted by then.
  std::vector<TKeptCell> Kept;
  int KeptLines = std::min<int>(std::max(Keep, 0), static_cast<int>(Across.size()));
  Kept.reserve(Count * static_cast<std::size_t>(KeptLines));
  if (KeptLines > 0)
    PrepareKeptCells(Rows, First, Order, KeptLines);
  for (std::size_t I = 0; I < Count && KeptLines > 0; ++I)
    for (int Position = 0; Position < KeptLines; ++Position) {
      int Line = First + static_cast<int>(I);
      int Col = Rows ? Position : Line;
      int Row = Rows ? Line : Position;
      std::uint32_t PhysRow, PhysCol;
      if (!FindCell(Col, Row, PhysRow, PhysCol))
        continue;
      // A row still compact holds no text in its kept cells.
      const std::size_t Slot = FindSlot(Col, Row);
      const TRef Ref = Slot == NoIndex ? 0 : FRefs[Slot];
      const std::intptr_t CellObject = Object(Col, Row);
      if (Ref == 0 && CellObject == 0)
        continue;
      Kept.push_back({Col, Row, Ref, CellObject});
      if (Slot != NoIndex)
        FRefs[Slot] = 0;
      SetObject(Col, Row, 0);
    }
  for (std::size_t I = 0; I < Count; ++I)
    Work[I] = static_cast<int>(Lines[static_cast<std::size_t>(Order[I])]);
  for (std::size_t I = 0; I < Count; ++I)
    Lines[static_cast<std::size_t>(First) + I] = static_cast<std::uint32_t>(Work[I]);
  for (const TKeptCell& Cell : Kept) {
    if (Cell.Ref != 0)
      FRefs[MakeSlot(Cell.Col, Cell.Row)] = Cell.Ref;
    SetObject(Cell.Col, Cell.Row, Cell.Object);
  }
}

// A kept cell with a text needs its row expanded where it is lifted and
// where it is put back: line First + I receives the line Order[I], so that
// line gets its storage (and its rows their expanded form) now.
void TCellStore::PrepareKeptCells(bool Rows, int First, std::span<const int> Order, int KeptLines) {
  // Every moved row may expand, and a table grown row by row would be
  // copied again and again on the way.
  if (Rows)
    FRefs.reserve((static_cast<std::size_t>(FRefRows) + Order.size()) * FStride);
  for (std::size_t I = 0; I < Order.size(); ++I) {
    bool AnyText = false, AnyCell = false;
    for (int Position = 0; Position < KeptLines; ++Position) {
      const int Line = First + static_cast<int>(I);
      const int Col = Rows ? Position : Line;
      const int Row = Rows ? Line : Position;
      std::uint32_t PhysRow, PhysCol;
      if (!FindCell(Col, Row, PhysRow, PhysCol))
        continue;
      const bool Text = CellRef(PhysRow, PhysCol) != 0;
      if (Text)
        ExpandRow(PhysRow);
      AnyText = AnyText || Text;
      AnyCell = AnyCell || Text || Object(Col, Row) != 0;
    }
    if (!AnyCell)
      continue;
    if (!Rows) {
      MakePhysicalCol(Order[I]); // the kept rows are expanded already
      continue;
    }
    const std::uint32_t Incoming = MakePhysicalRow(Order[I]);
    if (AnyText)
      ExpandRow(Incoming);
  }
}

} // namespace kest
