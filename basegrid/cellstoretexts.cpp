// TCellStore: reading and writing cells, single or by row, and their objects.
#include <kest/basegrid/cellstore.h>
#include "basegrid/cellstorelayout.h"

#include <kest/platform/sysutils.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace kest {

using namespace cellstorelayout;

// --- texts and objects -----------------------------------------------------

std::string_view TCellStore::Get(int Col, int Row) const {
  std::uint32_t PhysRow, PhysCol;
  if (!FindCell(Col, Row, PhysRow, PhysCol))
    return {};
  return Decode(CellRef(PhysRow, PhysCol));
}

void TCellStore::SetRowPieces(int Row, int FirstCol, std::string_view Line,
                              std::span<const std::string_view> Pieces) {
  NoteChange();
  std::size_t Live = 0;
  for (std::string_view Piece : Pieces)
    Live += Piece.size();
  if (Live == 0) {
    SetRow(Row, FirstCol, Pieces);
    return;
  }
  if (!SetCompactRow(Row, FirstCol, Pieces, Live))
    SetExpandedRowPieces(Row, FirstCol, Line, Pieces, Live);
}

// A record needs its pieces in consecutive physical columns, which a load
// into a store whose columns were never moved gives: the columns of the
// empty pieces before the last text are made for that. The row may hold
// texts only where the pieces replace them.
bool TCellStore::SetCompactRow(int Row, int FirstCol, std::span<const std::string_view> Pieces,
                               std::size_t Live) {
  std::size_t Cells = Pieces.size();
  while (Pieces[Cells - 1].empty()) // a row with Live > 0 has a last text
    --Cells;
  if (Cells > MaxCompactCells || FBlocks.size() + 1 >= MaxBlocks)
    return false;
  const auto Base = static_cast<std::size_t>(FirstCol);
  if (!ConsecutiveCols(Base, Cells)) {
    for (std::size_t K = 0; K < Cells; ++K)
      MakePhysicalCol(static_cast<int>(Base + K));
    if (!ConsecutiveCols(Base, Cells))
      return false;
  }
  const std::uint32_t First = FColMap[Base];
  std::size_t Bytes = VarintSize(First) + VarintSize(Cells) + Live;
  for (std::size_t K = 0; K < Cells; ++K)
    Bytes += VarintSize(Pieces[K].size());
  if (Bytes >= LongText)
    return false;
  const std::uint32_t PhysRow = MakePhysicalRow(Row);
  if (FRows[PhysRow] != 0 &&
      !TextsWithin(PhysRow, First, First + static_cast<std::uint32_t>(Cells)))
    return false;
  ReserveRoom(Bytes);
  DropRowTexts(PhysRow);
  TBlock& Block = FBlocks[FCurrentBlock];
  const std::size_t Offset = Block.Used;
  char* Out = PutVarint(Block.Data.get() + Offset, First);
  Out = PutVarint(Out, Cells);
  for (std::size_t K = 0; K < Cells; ++K)
    Out = PutVarint(Out, Pieces[K].size());
  for (std::size_t K = 0; K < Cells; ++K) {
    CopyText(Out, Pieces[K].data(), Pieces[K].size());
    Out += Pieces[K].size();
  }
  Block.Used += Bytes;
  FRows[PhysRow] = CompactWord(FCurrentBlock, Offset);
  FLive += Live;
  CompactIfWorthIt();
  return true;
}

bool TCellStore::ConsecutiveCols(std::size_t FirstCol, std::size_t Cells) const {
  if (FirstCol + Cells > FColMap.size() || FColMap[FirstCol] == NoSlot)
    return false;
  const std::uint32_t First = FColMap[FirstCol];
  for (std::size_t K = 1; K < Cells; ++K)
    if (FColMap[FirstCol + K] != First + K)
      return false;
  return true;
}

void TCellStore::SetExpandedRowPieces(int Row, int FirstCol, std::string_view Line,
                                      std::span<const std::string_view> Pieces, std::size_t Live) {
  // Garbage never outgrows the live text this way, so loading alone never
  // triggers a rebuild.
  if (Line.size() - Live > Live || Line.size() >= LongText || FBlocks.size() + 1 >= MaxBlocks) {
    SetRow(Row, FirstCol, Pieces);
    return;
  }
  MakePhysicalCols(FirstCol, Pieces);
  const std::size_t RowStart = ExpandRow(MakePhysicalRow(Row));
  const TRef Copy = Append(Line);
  for (std::size_t K = 0; K < Pieces.size(); ++K) {
    const std::size_t C = static_cast<std::size_t>(FirstCol) + K;
    if (Pieces[K].empty() && (C >= FColMap.size() || FColMap[C] == NoSlot))
      continue; // nothing stored there, nothing to store
    TRef& Slot = FRefs[RowStart + FColMap[C]];
    Release(Slot);
    Slot = Pieces[K].empty()
               ? 0
               : MakeRef(RefBlock(Copy),
                         RefOffset(Copy) + static_cast<std::size_t>(Pieces[K].data() - Line.data()),
                         Pieces[K].size());
  }
  FLive += Live;
  FGarbage += Line.size() - Live;
  CompactIfWorthIt();
}

void TCellStore::GetRow(int Row, int FirstCol, std::span<std::string_view> Texts) const {
  const auto R = static_cast<std::size_t>(Row);
  const std::uint32_t PhysRow = R < FRowMap.size() ? FRowMap[R] : NoSlot;
  const TRowWord Word = PhysRow == NoSlot ? 0 : FRows[PhysRow];
  if (Word == 0) {
    std::fill(Texts.begin(), Texts.end(), std::string_view());
    return;
  }
  auto PhysColOf = [&](std::size_t K) {
    const std::size_t C = static_cast<std::size_t>(FirstCol) + K;
    return C < FColMap.size() ? FColMap[C] : NoSlot;
  };
  if (IsExpanded(Word)) {
    const TRef* Refs = &FRefs[RefRowStart(Word)];
    for (std::size_t K = 0; K < Texts.size(); ++K) {
      const std::uint32_t PhysCol = PhysColOf(K);
      Texts[K] = PhysCol == NoSlot ? std::string_view() : Decode(Refs[PhysCol]);
    }
    return;
  }
  const TRecord Record = ReadRecord(Word);
  const char* Data = FBlocks[Record.Block].Data.get() + Record.Texts;
  for (std::size_t K = 0; K < Texts.size(); ++K) {
    const std::uint32_t PhysCol = PhysColOf(K);
    if (PhysCol == NoSlot || !Record.Holds(PhysCol)) {
      Texts[K] = {};
      continue;
    }
    const std::uint32_t At = PhysCol - Record.FirstCol;
    Texts[K] = {Data + Record.Starts[At], Record.Starts[At + 1] - Record.Starts[At]};
  }
}

// Three passes, each over memory the pass before asked for: the row words,
// then a compact row's record (its first two lines hold the header and, for
// the usual short rows, all texts) or an expanded row's references, then
// the texts those references name.
void TCellStore::PrefetchRows(int First, int Count, int FirstCol, int LastCol) const {
  auto PhysCol = [&](int Col) {
    auto C = static_cast<std::size_t>(Col);
    return C < FColMap.size() ? FColMap[C] : NoSlot;
  };
  const std::uint32_t Head = PhysCol(FirstCol);
  const std::uint32_t Tail = PhysCol(LastCol);
  if (Head == NoSlot || Tail == NoSlot || First < 0 || Count <= 0)
    return;
  const std::size_t Begin = static_cast<std::size_t>(First);
  const std::size_t End = std::min(FRowMap.size(), Begin + static_cast<std::size_t>(Count));
  for (std::size_t R = Begin; R < End; ++R)
    if (FRowMap[R] != NoSlot)
      __builtin_prefetch(&FRows[FRowMap[R]]);
  for (std::size_t R = Begin; R < End; ++R) {
    const TRowWord Word = FRowMap[R] == NoSlot ? 0 : FRows[FRowMap[R]];
    if (IsCompact(Word)) {
      const unsigned char* Record = RecordData(Word);
      __builtin_prefetch(Record);
      __builtin_prefetch(Record + 64);
    } else if (Word != 0) {
      __builtin_prefetch(&FRefs[RefRowStart(Word) + Head]);
      __builtin_prefetch(&FRefs[RefRowStart(Word) + Tail]);
    }
  }
  // A record's header says where its texts lie; the texts of the last
  // columns of a row lie a line or two beyond it.
  for (std::size_t R = Begin; R < End; ++R) {
    const TRowWord Word = FRowMap[R] == NoSlot ? 0 : FRows[FRowMap[R]];
    if (Word == 0)
      continue;
    auto RefOf = [&](std::uint32_t PhysCol) {
      return IsCompact(Word) ? RecordCellRef(Word, PhysCol) : FRefs[RefRowStart(Word) + PhysCol];
    };
    const TRef HeadRef = RefOf(Head);
    const TRef TailRef = Tail == Head ? HeadRef : RefOf(Tail);
    if (HeadRef != 0)
      __builtin_prefetch(Decode(HeadRef).data());
    if (TailRef != 0) {
      const std::string_view Text = Decode(TailRef);
      __builtin_prefetch(Text.data() + Text.size() - 1);
    }
  }
}

void TCellStore::ClearText(int Col, int Row) {
  std::uint32_t PhysRow, PhysCol;
  if (!FindCell(Col, Row, PhysRow, PhysCol) || CellRef(PhysRow, PhysCol) == 0)
    return;
  TRef& Ref = FRefs[ExpandRow(PhysRow) + PhysCol];
  Release(Ref);
  Ref = 0;
}

void TCellStore::Set(int Col, int Row, std::string_view Text) {
  NoteChange();
  if (Text.empty()) {
    ClearText(Col, Row);
    CompactIfWorthIt();
    return;
  }
  std::size_t Slot = MakeSlot(Col, Row);
  // Append first: Text may lie in one of our blocks, and appending never
  // moves or frees an existing block.
  TRef New = Append(Text);
  Release(FRefs[Slot]);
  FRefs[Slot] = New;
  FLive += Text.size();
  CompactIfWorthIt();
}

// A row written whole, as a paste or an appended line writes it, is kept
// as a loaded one is.
void TCellStore::SetRow(int Row, int FirstCol, std::span<const std::string_view> Texts) {
  NoteChange();
  std::size_t Live = 0;
  for (std::string_view Text : Texts)
    Live += Text.size();
  if (Live > 0 && SetCompactRow(Row, FirstCol, Texts, Live))
    return;
  SetLine(true, Row, FirstCol, Texts);
}

void TCellStore::SetCol(int Col, int FirstRow, std::span<const std::string_view> Texts) {
  NoteChange();
  SetLine(false, Col, FirstRow, Texts);
}

// Every slot, the expanded form of every row written, the room for the
// short texts and a block for each long one are taken before the first cell
// changes, so that running out of memory leaves the line as it was.
void TCellStore::SetLine(bool Rows, int Line, int First, std::span<const std::string_view> Texts) {
  const bool AnyText =
      std::any_of(Texts.begin(), Texts.end(), [](std::string_view T) { return !T.empty(); });
  if (Rows)
    MakePhysicalCols(First, Texts);
  else
    MakePhysicalRows(First, Texts);
  if (AnyText && Rows)
    MakePhysicalRow(Line);
  if (AnyText && !Rows)
    MakePhysicalCol(Line);
  std::size_t Bytes = 0;
  for (std::size_t K = 0; K < Texts.size(); ++K) {
    const int Position = First + static_cast<int>(K);
    ExpandForWrite(Rows ? Position : Line, Rows ? Line : Position, !Texts[K].empty());
    if (Texts[K].size() < LongText)
      Bytes += Texts[K].size();
  }
  ReserveRoom(Bytes);
  std::vector<TRef> LongRefs = AppendLongTexts(Texts);
  std::size_t NextLong = 0;
  for (std::size_t K = 0; K < Texts.size(); ++K) {
    const int Position = First + static_cast<int>(K);
    const int Col = Rows ? Position : Line;
    const int Row = Rows ? Line : Position;
    if (Texts[K].empty()) {
      ClearText(Col, Row);
      continue;
    }
    TRef& Slot = FRefs[FindSlot(Col, Row)];
    TRef New = Texts[K].size() >= LongText ? LongRefs[NextLong++] : Append(Texts[K]);
    Release(Slot);
    Slot = New;
    FLive += Texts[K].size();
  }
  CompactIfWorthIt();
}

// The blocks of the long texts among Texts, in their order; when memory
// runs out on the way, the blocks made so far go again.
std::vector<TCellStore::TRef> TCellStore::AppendLongTexts(std::span<const std::string_view> Texts) {
  std::vector<TRef> Refs;
  try {
    for (std::string_view Text : Texts)
      if (Text.size() >= LongText) {
        Refs.reserve(Texts.size());
        Refs.push_back(Append(Text));
      }
  } catch (const std::bad_alloc&) {
    for (TRef Ref : Refs) {
      TBlock& Block = FBlocks[RefBlock(Ref)];
      Block.Data.reset();
      Block.Size = Block.Used = 0;
    }
    throw;
  }
  return Refs;
}

std::intptr_t TCellStore::Object(int Col, int Row) const {
  if (FObjects.empty())
    return 0;
  std::uint32_t PhysRow, PhysCol;
  if (!FindCell(Col, Row, PhysRow, PhysCol))
    return 0;
  auto Found = FObjects.find(ObjectKey(PhysRow, PhysCol));
  return Found == FObjects.end() ? 0 : Found->second;
}

// Objects are keyed by physical row and column, so they never expand a row.
void TCellStore::SetObject(int Col, int Row, std::intptr_t Value) {
  NoteChange();
  std::uint32_t PhysRow, PhysCol;
  if (Value == 0) {
    if (!FObjects.empty() && FindCell(Col, Row, PhysRow, PhysCol))
      FObjects.erase(ObjectKey(PhysRow, PhysCol));
    return;
  }
  PhysCol = MakePhysicalCol(Col);
  PhysRow = MakePhysicalRow(Row);
  FObjects[ObjectKey(PhysRow, PhysCol)] = Value;
}

void TCellStore::SwapCells(int Col1, int Row1, int Col2, int Row2) {
  NoteChange();
  std::intptr_t Object1 = Object(Col1, Row1);
  std::intptr_t Object2 = Object(Col2, Row2);
  std::uint32_t PhysRow, PhysCol;
  TRef Ref1 = FindCell(Col1, Row1, PhysRow, PhysCol) ? CellRef(PhysRow, PhysCol) : 0;
  TRef Ref2 = FindCell(Col2, Row2, PhysRow, PhysCol) ? CellRef(PhysRow, PhysCol) : 0;
  if (Ref1 != Ref2) {
    // Making the second slot may widen every row, which moves the first.
    MakeSlot(Col1, Row1);
    MakeSlot(Col2, Row2);
    FRefs[FindSlot(Col1, Row1)] = Ref2;
    FRefs[FindSlot(Col2, Row2)] = Ref1;
  }
  if (Object1 != Object2) {
    SetObject(Col1, Row1, Object2);
    SetObject(Col2, Row2, Object1);
  }
}

// A compact row whose texts all lie in the range is simply dropped; one
// that keeps some of them is expanded first.
void TCellStore::ClearRowTexts(int Row, int FirstCol, int Count) {
  NoteChange();
  if (static_cast<std::size_t>(Row) >= FRowMap.size() || FRowMap[Row] == NoSlot)
    return;
  const std::uint32_t PhysRow = FRowMap[Row];
  if (FRows[PhysRow] == 0)
    return;
  std::size_t End = std::min(FColMap.size(), static_cast<std::size_t>(FirstCol) +
                                                 static_cast<std::size_t>(std::max(Count, 0)));
  if (IsCompact(FRows[PhysRow])) {
    const TRecord Record = ReadRecord(FRows[PhysRow]);
    std::size_t Texts = 0, Cleared = 0;
    for (std::uint32_t K = 0; K < Record.Count; ++K)
      Texts += Record.Ref(K) != 0;
    for (std::size_t Col = FirstCol; Col < End; ++Col)
      if (FColMap[Col] != NoSlot && Record.Holds(FColMap[Col]))
        Cleared += Record.Ref(FColMap[Col] - Record.FirstCol) != 0;
    if (Cleared == 0)
      return;
    if (Cleared == Texts) {
      DropRowTexts(PhysRow);
      CompactIfWorthIt();
      return;
    }
  }
  std::size_t Base = ExpandRow(PhysRow);
  for (std::size_t Col = FirstCol; Col < End; ++Col) {
    if (FColMap[Col] == NoSlot)
      continue;
    TRef& Ref = FRefs[Base + FColMap[Col]];
    Release(Ref);
    Ref = 0;
  }
  CompactIfWorthIt();
}

// Every row that needs it is expanded before the first text goes.
void TCellStore::ClearColTexts(int Col, int FirstRow, int Count) {
  NoteChange();
  if (static_cast<std::size_t>(Col) >= FColMap.size() || FColMap[Col] == NoSlot)
    return;
  std::size_t End = std::min(FRowMap.size(), static_cast<std::size_t>(FirstRow) +
                                                 static_cast<std::size_t>(std::max(Count, 0)));
  std::uint32_t PhysCol = FColMap[Col];
  for (std::size_t Row = FirstRow; Row < End; ++Row)
    ExpandForWrite(Col, static_cast<int>(Row), false);
  for (std::size_t Row = FirstRow; Row < End; ++Row) {
    if (FRowMap[Row] == NoSlot || !IsExpanded(FRows[FRowMap[Row]]))
      continue;
    TRef& Ref = FRefs[RefRowStart(FRows[FRowMap[Row]]) + PhysCol];
    Release(Ref);
    Ref = 0;
  }
  CompactIfWorthIt();
}

} // namespace kest
