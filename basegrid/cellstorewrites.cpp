// TCellStore: writes of many rows that take place completely or not at all,
// and emptying chosen cells of many rows in two steps.
//
// A row write changes a row's word (its form) and the references of its
// expanded form; the texts it replaces stay in the blocks as garbage. So
// keeping the words and the references of the kept rows is enough to put
// them back, as long as no rebuild moves the texts, no long text's block is
// freed and no ref row of a kept row is handed to another row before the
// writes end. Putting back then only stores words and references that were
// there before, gives back ref rows to a free list that has room for every
// row, and drops the blocks the writes added.
#include <kest/basegrid/cellstore.h>
#include "basegrid/cellstorelayout.h"

#include <algorithm>
#include <span>

namespace kest {

using namespace cellstorelayout;

struct TCellStore::TRowWrites {
  struct TKeptRow {
    TRowWord Word; // 0 for a row without a physical row
    std::uint32_t Row;
    std::uint32_t FirstCol;
    std::uint32_t Refs; // references kept in Refs, for an expanded row
  };
  TBigVector<TKeptRow> Rows;
  TBigVector<TRef> Refs;
  std::size_t Blocks = 0;
  std::size_t CurrentBlock = NoIndex;
  std::size_t CurrentUsed = 0;
  std::size_t NextBlockSize = 0;
  std::size_t Live = 0;
  std::size_t Garbage = 0;
  std::uint32_t PhysCols = 0;
  std::size_t RowExtent = 0; // rows from here on had no storage

  // Visit(Kept, KeptRefs) for each kept row and the references kept for it.
  template <class TVisit> void ForEachRow(TVisit&& Visit) const {
    std::size_t NextRef = 0;
    for (const TKeptRow& Kept : Rows) {
      Visit(Kept, std::span<const TRef>(Refs).subspan(NextRef, Kept.Refs));
      NextRef += Kept.Refs;
    }
  }
};

TCellStore::TCellStore() = default;
TCellStore::~TCellStore() = default;

// --- all-or-nothing row writes ---------------------------------------------------

void TCellStore::BeginRowWrites(std::size_t Rows) {
  auto Writes = std::make_unique<TRowWrites>();
  Writes->Rows.reserve(Rows);
  Writes->Blocks = FBlocks.size();
  Writes->CurrentBlock = FCurrentBlock;
  Writes->CurrentUsed = FCurrentBlock == NoIndex ? 0 : FBlocks[FCurrentBlock].Used;
  Writes->NextBlockSize = FNextBlockSize;
  Writes->Live = FLive;
  Writes->Garbage = FGarbage;
  Writes->PhysCols = FPhysCols;
  Writes->RowExtent = FRowMap.size();
  FRowWrites = std::move(Writes);
}

// Only the columns that have storage hold references to keep, and a row
// beyond the rows the store held needs no keeping at all: whatever storage
// it has at the end is new.
void TCellStore::KeepRow(int Row, int FirstCol, int Count) {
  TRowWrites& Writes = *FRowWrites;
  const auto R = static_cast<std::size_t>(Row);
  if (R >= Writes.RowExtent)
    return;
  const auto First = static_cast<std::size_t>(FirstCol);
  const TRowWord Word = R < FRowMap.size() && FRowMap[R] != NoSlot ? FRows[FRowMap[R]] : 0;
  std::size_t Refs = 0;
  if (IsExpanded(Word) && First < FColMap.size())
    Refs = std::min(static_cast<std::size_t>(std::max(Count, 0)), FColMap.size() - First);
  for (std::size_t K = 0; K < Refs; ++K) {
    const std::uint32_t PhysCol = FColMap[First + K];
    Writes.Refs.push_back(PhysCol == NoSlot ? 0 : FRefs[RefRowStart(Word) + PhysCol]);
  }
  Writes.Rows.push_back({Word, static_cast<std::uint32_t>(Row),
                         static_cast<std::uint32_t>(FirstCol), static_cast<std::uint32_t>(Refs)});
}

// A kept row that lost its expanded form gave up its ref row and its long
// texts; both were held back until now.
void TCellStore::EndRowWrites() {
  if (!FRowWrites)
    return;
  FRowWrites->ForEachRow([&](const TRowWrites::TKeptRow& Kept, std::span<const TRef> Refs) {
    if (!IsExpanded(Kept.Word))
      return;
    const bool Dropped = FRows[FRowMap[Kept.Row]] != Kept.Word;
    if (Dropped)
      FFreeRefRows.push_back(static_cast<std::uint32_t>(Kept.Word - 1));
    for (std::size_t K = 0; K < Refs.size(); ++K) {
      const TRef Old = Refs[K];
      if (Old == 0 || RefLength(Old) != LongText)
        continue;
      const TRef Now = Dropped ? 0 : FRefs[RefRowStart(Kept.Word) + FColMap[Kept.FirstCol + K]];
      if (Now != Old)
        FreeLongText(Old);
    }
  });
  FRowWrites.reset();
  CompactIfWorthIt();
}

// Columns made during the writes held no text in any row before them.
void TCellStore::CancelRowWrites() noexcept {
  if (!FRowWrites)
    return;
  const TRowWrites& Writes = *FRowWrites;
  Writes.ForEachRow([&](const TRowWrites::TKeptRow& Kept, std::span<const TRef> Refs) {
    if (FRowMap[Kept.Row] == NoSlot)
      return; // never written
    TRowWord& Word = FRows[FRowMap[Kept.Row]];
    if (IsExpanded(Word) && Word != Kept.Word)
      ReturnRefRow(static_cast<std::size_t>(Word - 1));
    Word = Kept.Word;
    if (!IsExpanded(Word))
      return;
    const std::size_t Start = RefRowStart(Word);
    std::fill(FRefs.begin() + static_cast<std::ptrdiff_t>(Start + Writes.PhysCols),
              FRefs.begin() + static_cast<std::ptrdiff_t>(Start + FPhysCols), TRef{0});
    for (std::size_t K = 0; K < Refs.size(); ++K)
      if (const std::uint32_t PhysCol = FColMap[Kept.FirstCol + K]; PhysCol != NoSlot)
        FRefs[Start + PhysCol] = Refs[K];
  });
  for (std::size_t Row = Writes.RowExtent; Row < FRowMap.size(); ++Row) {
    if (FRowMap[Row] == NoSlot)
      continue;
    TRowWord& Word = FRows[FRowMap[Row]];
    if (IsExpanded(Word))
      ReturnRefRow(static_cast<std::size_t>(Word - 1));
    Word = 0;
  }
  while (FBlocks.size() > Writes.Blocks)
    FBlocks.pop_back();
  FCurrentBlock = Writes.CurrentBlock;
  if (FCurrentBlock != NoIndex)
    FBlocks[FCurrentBlock].Used = Writes.CurrentUsed;
  FNextBlockSize = Writes.NextBlockSize;
  FLive = Writes.Live;
  FGarbage = Writes.Garbage;
  FRowWrites.reset();
}

// The free list has room for every ref row there is.
void TCellStore::ReturnRefRow(std::size_t Index) noexcept {
  std::fill_n(FRefs.begin() + static_cast<std::ptrdiff_t>(Index * FStride), FStride, TRef{0});
  FFreeRefRows.push_back(static_cast<std::uint32_t>(Index));
}

// Release counted the text out of the live bytes already.
void TCellStore::FreeLongText(TRef Ref) noexcept {
  TBlock& Block = FBlocks[RefBlock(Ref)];
  Block.Data.reset();
  Block.Size = Block.Used = 0;
}

// --- emptying chosen cells -------------------------------------------------------

std::uint32_t TCellStore::ChosenTexts(int Row, std::string_view Mask, std::size_t& Chosen,
                                      std::size_t& Held) const {
  Chosen = Held = 0;
  const auto R = static_cast<std::size_t>(Row);
  if (R >= FRowMap.size() || FRowMap[R] == NoSlot || FRows[FRowMap[R]] == 0)
    return NoSlot;
  const std::uint32_t PhysRow = FRowMap[R];
  if (!IsCompact(FRows[PhysRow]))
    return PhysRow;
  const TRecord Record = ReadRecord(FRows[PhysRow]);
  for (std::uint32_t K = 0; K < Record.Count; ++K)
    Held += Record.Ref(K) != 0;
  const std::size_t End = std::min(Mask.size(), FColMap.size());
  for (std::size_t Col = 0; Col < End; ++Col) {
    const std::uint32_t PhysCol = FColMap[Col];
    if (Mask[Col] == '1' && PhysCol != NoSlot && Record.Holds(PhysCol))
      Chosen += Record.Ref(PhysCol - Record.FirstCol) != 0;
  }
  return PhysRow;
}

// A compact row that loses all its texts is simply dropped.
void TCellStore::PrepareClear(int Row, std::string_view Mask) {
  std::size_t Chosen, Held;
  const std::uint32_t PhysRow = ChosenTexts(Row, Mask, Chosen, Held);
  if (PhysRow == NoSlot || !IsCompact(FRows[PhysRow]) || Chosen == 0 || Chosen == Held)
    return;
  ExpandRow(PhysRow);
}

void TCellStore::ClearChosen(int Row, std::string_view Mask) {
  std::size_t Chosen, Held;
  const std::uint32_t PhysRow = ChosenTexts(Row, Mask, Chosen, Held);
  if (PhysRow == NoSlot)
    return;
  if (IsCompact(FRows[PhysRow]) && Chosen == 0)
    return;
  NoteChange();
  if (IsCompact(FRows[PhysRow]) && Chosen == Held) {
    DropRowTexts(PhysRow);
    CompactIfWorthIt();
    return;
  }
  const std::size_t Start = ExpandRow(PhysRow); // takes nothing after PrepareClear
  const std::size_t End = std::min(Mask.size(), FColMap.size());
  for (std::size_t Col = 0; Col < End; ++Col) {
    if (Mask[Col] != '1' || FColMap[Col] == NoSlot)
      continue;
    TRef& Ref = FRefs[Start + FColMap[Col]];
    Release(Ref);
    Ref = 0;
  }
  CompactIfWorthIt();
}

} // namespace kest
