// TCellStore: cell texts as references into shared byte blocks, reached
// through the row and column maps, and the objects beside them.
//
//   cellstore.cpp        the index maps, the physical slots they name and
//                        the two forms of a row
//   cellstoretexts.cpp   reading and writing cells, single or by row
//   cellstorelines.cpp   moves, swaps and permutations of map entries
//   cellstoreblocks.cpp  references, appending, releasing, compaction, and
//                        the compact records of loaded rows
//   cellstorewrites.cpp  row writes that can be put back, two-step clearing
//   cellstorelayout.h    the bits of references, row words and records
#include <kest/basegrid/cellstore.h>
#include "basegrid/cellstorelayout.h"

#include <kest/platform/sysutils.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace kest {

using namespace cellstorelayout;

// --- slots ---------------------------------------------------------------------

void TCellStore::EnsureMapSize(TLineMap& Map, std::size_t Size) {
  if (Map.size() + 1 == Size) // a load adds rows one at a time
    Map.push_back(NoSlot);
  else if (Map.size() < Size)
    Map.resize(Size, NoSlot);
}

bool TCellStore::FindCell(int Col, int Row, std::uint32_t& PhysRow, std::uint32_t& PhysCol) const {
  auto R = static_cast<std::size_t>(Row);
  auto C = static_cast<std::size_t>(Col);
  if (R >= FRowMap.size() || C >= FColMap.size())
    return false;
  PhysRow = FRowMap[R];
  PhysCol = FColMap[C];
  return PhysRow != NoSlot && PhysCol != NoSlot;
}

TCellStore::TRef TCellStore::CellRef(std::uint32_t PhysRow, std::uint32_t PhysCol) const {
  const TRowWord Word = FRows[PhysRow];
  if (Word == 0)
    return 0;
  if (IsCompact(Word))
    return RecordCellRef(Word, PhysCol);
  return FRefs[RefRowStart(Word) + PhysCol];
}

std::size_t TCellStore::FindSlot(int Col, int Row) const {
  std::uint32_t PhysRow, PhysCol;
  if (!FindCell(Col, Row, PhysRow, PhysCol) || !IsExpanded(FRows[PhysRow]))
    return NoIndex;
  return RefRowStart(FRows[PhysRow]) + PhysCol;
}

std::size_t TCellStore::MakeSlot(int Col, int Row) {
  std::uint32_t PhysCol = MakePhysicalCol(Col);
  std::uint32_t PhysRow = MakePhysicalRow(Row);
  return ExpandRow(PhysRow) + PhysCol;
}

std::uint32_t TCellStore::MakePhysicalCol(int Col) {
  EnsureMapSize(FColMap, static_cast<std::size_t>(Col) + 1);
  std::uint32_t& Slot = FColMap[Col];
  if (Slot != NoSlot)
    return Slot;
  if (FPhysCols == FStride)
    GrowStride(FPhysCols + 1);
  Slot = FPhysCols++;
  return Slot;
}

// Storage for the columns of the non-empty texts of a row, made before the
// row is written: widening the table moves every expanded row. After the
// first row of a load the columns exist, so that is checked first.
void TCellStore::MakePhysicalCols(int FirstCol, std::span<const std::string_view> Texts) {
  for (std::size_t K = 0; K < Texts.size(); ++K) {
    const std::size_t C = static_cast<std::size_t>(FirstCol) + K;
    if (!Texts[K].empty() && (C >= FColMap.size() || FColMap[C] == NoSlot))
      MakePhysicalCol(static_cast<int>(C));
  }
}

void TCellStore::MakePhysicalRows(int FirstRow, std::span<const std::string_view> Texts) {
  for (std::size_t K = 0; K < Texts.size(); ++K)
    if (!Texts[K].empty())
      MakePhysicalRow(FirstRow + static_cast<int>(K));
}

// A new row holds no texts, so it costs one word until it is written.
std::uint32_t TCellStore::MakePhysicalRow(int Row) {
  EnsureMapSize(FRowMap, static_cast<std::size_t>(Row) + 1);
  std::uint32_t& Slot = FRowMap[Row];
  if (Slot != NoSlot)
    return Slot;
  if (FPhysRows == NoSlot - 1)
    throw ERangeError(msg::RangeError);
  FRows.push_back(0);
  Slot = FPhysRows++;
  return Slot;
}

// The references point into the record's texts where they lie, so that
// expanding copies no text; the record's header and lengths become garbage.
std::size_t TCellStore::ExpandRow(std::uint32_t PhysRow) {
  const TRowWord Word = FRows[PhysRow];
  if (IsExpanded(Word))
    return RefRowStart(Word);
  const std::size_t Index = TakeRefRow();
  const std::size_t Start = Index * FStride;
  if (IsCompact(Word)) {
    const TRecord Record = ReadRecord(Word);
    for (std::uint32_t K = 0; K < Record.Count; ++K)
      FRefs[Start + Record.FirstCol + K] = Record.Ref(K);
    FGarbage += Record.Bytes - Record.TextBytes();
  }
  FRows[PhysRow] = Index + 1;
  return Start;
}

void TCellStore::ExpandForWrite(int Col, int Row, bool NewText) {
  std::uint32_t PhysRow, PhysCol;
  if (!FindCell(Col, Row, PhysRow, PhysCol) || IsExpanded(FRows[PhysRow]))
    return;
  if (NewText || CellRef(PhysRow, PhysCol) != 0)
    ExpandRow(PhysRow);
}

// Expanded rows are rare after a load, so the table grows by doubling; the
// free list has room for every row, so that giving one back takes no memory.
std::size_t TCellStore::TakeRefRow() {
  if (!FFreeRefRows.empty()) {
    const std::size_t Index = FFreeRefRows.back();
    FFreeRefRows.pop_back();
    return Index;
  }
  if (FRefRows == NoSlot - 1)
    throw ERangeError(msg::RangeError);
  if (FFreeRefRows.capacity() <= FRefRows)
    FFreeRefRows.reserve(std::max<std::size_t>(FRefRows + 1, FFreeRefRows.capacity() * 2));
  if (FRefs.capacity() - FRefs.size() < FStride) {
    FRefs.reserve(std::max(FRefs.size() + FStride, FRefs.capacity() * 2));
  }
  for (std::size_t K = 0; K < FStride; ++K) // cheaper than a resize for one row
    FRefs.push_back(0);
  return FRefRows++;
}

void TCellStore::DropRowTexts(std::uint32_t PhysRow) {
  const TRowWord Word = FRows[PhysRow];
  if (Word == 0)
    return;
  FRows[PhysRow] = 0;
  if (IsCompact(Word)) {
    const TRecord Record = ReadRecord(Word);
    FLive -= Record.TextBytes();
    FGarbage += Record.Bytes;
    return;
  }
  const std::size_t Start = RefRowStart(Word);
  for (std::size_t C = 0; C < FPhysCols; ++C) {
    Release(FRefs[Start + C]);
    FRefs[Start + C] = 0;
  }
  // The row's old form may have to come back: its ref row waits for the
  // writes to end.
  if (!FRowWrites)
    FFreeRefRows.push_back(static_cast<std::uint32_t>(Word - 1));
}

bool TCellStore::TextsWithin(std::uint32_t PhysRow, std::uint32_t First, std::uint32_t End) const {
  const TRowWord Word = FRows[PhysRow];
  if (Word == 0)
    return true;
  if (IsCompact(Word)) {
    const TRecord Record = ReadRecord(Word);
    return Record.FirstCol >= First && Record.FirstCol + Record.Count <= End;
  }
  const std::size_t Start = RefRowStart(Word);
  for (std::uint32_t C = 0; C < FPhysCols; ++C)
    if (FRefs[Start + C] != 0 && (C < First || C >= End))
      return false;
  return true;
}

// Widening every expanded row copies their whole table, so it grows by half
// at least and never below the width the grid announced, as far as that is
// a likely width: a ColCount near the int range is no reason to give every
// row gigabytes of references before its second cell is written.
void TCellStore::GrowStride(std::size_t Needed) {
  constexpr int LikelyWidth = 1 << 12;
  std::size_t NewStride =
      std::max({Needed, static_cast<std::size_t>(std::clamp(FWidthHint, 4, LikelyWidth)),
                FStride + FStride / 2});
  TBigVector<TRef> Wider;
  Wider.reserve(std::max(FRefs.capacity() / std::max<std::size_t>(FStride, 1) * NewStride,
                         FRefRows * NewStride));
  Wider.resize(FRefRows * NewStride, 0);
  for (std::size_t Row = 0; Row < FRefRows; ++Row)
    std::copy_n(FRefs.begin() + Row * FStride, FStride, Wider.begin() + Row * NewStride);
  FRefs = std::move(Wider);
  FStride = NewStride;
}

// Loaded rows stay compact, so only the row words are reserved.
void TCellStore::Reserve(int Cols, int Rows) {
  if (Cols > 0 && static_cast<std::size_t>(Cols) > FStride)
    GrowStride(static_cast<std::size_t>(Cols));
  if (Rows > 0) {
    FRows.reserve(static_cast<std::size_t>(Rows));
    FRowMap.reserve(static_cast<std::size_t>(Rows));
  }
}

} // namespace kest
