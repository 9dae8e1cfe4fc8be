// TCellStore: cell texts as references into shared byte blocks, reached
// through the row and column maps, and the objects beside them.
//
//   --- slots               the index maps and the physical slots they name
//   --- texts and objects   reading and writing cells, single or by row
//   --- moving whole lines  moves, swaps and permutations of map entries
//   --- text blocks         references, appending, releasing, compaction
#include <kest/basegrid/cellstore.h>

#include <kest/platform/sysutils.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace kest {

namespace {

// A reference packs length (20 bits), offset in its block (26 bits) and block
// number (18 bits). A text too long for the length field gets a block of its
// own, and its length is that block's size.
constexpr unsigned LengthBits = 20;
constexpr unsigned OffsetBits = 26;
constexpr std::uint64_t LengthMask = (1ull << LengthBits) - 1;
constexpr std::uint64_t OffsetMask = (1ull << OffsetBits) - 1;
constexpr std::uint64_t LongText = LengthMask;
constexpr std::size_t MaxBlocks = std::size_t{1} << (64 - LengthBits - OffsetBits);
constexpr std::size_t MaxBlockSize = std::size_t{1} << OffsetBits;
constexpr std::size_t FirstBlockSize = 64 * 1024;
constexpr std::size_t NoIndex = static_cast<std::size_t>(-1);

std::uint64_t MakeRef(std::size_t Block, std::size_t Offset, std::uint64_t Length) {
  return (static_cast<std::uint64_t>(Block) << (LengthBits + OffsetBits)) |
         (static_cast<std::uint64_t>(Offset) << LengthBits) | Length;
}

std::size_t RefBlock(std::uint64_t Ref) {
  return Ref >> (LengthBits + OffsetBits);
}
std::size_t RefOffset(std::uint64_t Ref) {
  return (Ref >> LengthBits) & OffsetMask;
}

void CheckPermutation(int First, std::span<const int> Order) {
  std::vector<bool> Seen(Order.size());
  for (int Old : Order) {
    long long Relative = static_cast<long long>(Old) - First;
    if (Relative < 0 || Relative >= static_cast<long long>(Order.size()) || Seen[Relative])
      throw ERangeError(msg::RangeError);
    Seen[Relative] = true;
  }
}

} // namespace

// --- slots ---------------------------------------------------------------------

void TCellStore::EnsureMapSize(std::vector<std::uint32_t>& Map, std::size_t Size) {
  if (Map.size() + 1 == Size) // a load adds rows one at a time
    Map.push_back(NoSlot);
  else if (Map.size() < Size)
    Map.resize(Size, NoSlot);
}

std::size_t TCellStore::FindSlot(int Col, int Row) const {
  auto R = static_cast<std::size_t>(Row);
  auto C = static_cast<std::size_t>(Col);
  if (R >= FRowMap.size() || C >= FColMap.size())
    return NoIndex;
  std::uint32_t PhysRow = FRowMap[R];
  std::uint32_t PhysCol = FColMap[C];
  if (PhysRow == NoSlot || PhysCol == NoSlot)
    return NoIndex;
  return PhysRow * FStride + PhysCol;
}

std::size_t TCellStore::MakeSlot(int Col, int Row) {
  std::uint32_t PhysCol = MakePhysicalCol(Col);
  std::uint32_t PhysRow = MakePhysicalRow(Row);
  return PhysRow * FStride + PhysCol;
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
// row is written: widening the table moves every row. After the first row
// of a load the columns exist, so that is checked first.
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

std::uint32_t TCellStore::MakePhysicalRow(int Row) {
  EnsureMapSize(FRowMap, static_cast<std::size_t>(Row) + 1);
  std::uint32_t& Slot = FRowMap[Row];
  if (Slot != NoSlot)
    return Slot;
  if (FPhysRows == NoSlot - 1)
    throw ERangeError(msg::RangeError);
  // The room is taken first: running out of memory half-way through the
  // row would leave the table out of step with the row count.
  if (FRefs.capacity() - FRefs.size() < FStride)
    FRefs.reserve(std::max(FRefs.size() + FStride, FRefs.capacity() * 2));
  for (std::size_t K = 0; K < FStride; ++K) // cheaper than a resize for one row
    FRefs.push_back(0);
  Slot = FPhysRows++;
  return Slot;
}

// Widening every physical row copies the whole table, so it grows by half
// at least and never below the width the grid announced, as far as that is
// a likely width: a ColCount near the int range is no reason to give every
// row gigabytes of references before its second cell is written.
void TCellStore::GrowStride(std::size_t Needed) {
  constexpr int LikelyWidth = 1 << 12;
  std::size_t NewStride =
      std::max({Needed, static_cast<std::size_t>(std::clamp(FWidthHint, 4, LikelyWidth)),
                FStride + FStride / 2});
  std::vector<TRef> Wider;
  Wider.reserve(std::max(FRefs.capacity() / std::max<std::size_t>(FStride, 1) * NewStride,
                         FPhysRows * NewStride));
  AdviseHugePages(Wider.data(), Wider.capacity() * sizeof(TRef));
  Wider.resize(FPhysRows * NewStride, 0);
  for (std::size_t Row = 0; Row < FPhysRows; ++Row)
    std::copy_n(FRefs.begin() + Row * FStride, FStride, Wider.begin() + Row * NewStride);
  FRefs = std::move(Wider);
  FStride = NewStride;
}

void TCellStore::Reserve(int Cols, int Rows) {
  if (Cols > 0 && static_cast<std::size_t>(Cols) > FStride)
    GrowStride(static_cast<std::size_t>(Cols));
  if (Rows > 0) {
    FRefs.reserve(static_cast<std::size_t>(Rows) * std::max<std::size_t>(FStride, 1));
    AdviseHugePages(FRefs.data() + FRefs.size(), (FRefs.capacity() - FRefs.size()) * sizeof(TRef));
    FRowMap.reserve(static_cast<std::size_t>(Rows));
  }
}

// --- texts and objects -----------------------------------------------------

std::string_view TCellStore::Get(int Col, int Row) const {
  std::size_t Slot = FindSlot(Col, Row);
  if (Slot == NoIndex)
    return {};
  return Decode(FRefs[Slot]);
}

void TCellStore::SetRowPieces(int Row, int FirstCol, std::string_view Line,
                              std::span<const std::string_view> Pieces) {
  std::size_t Live = 0;
  for (std::string_view Piece : Pieces)
    Live += Piece.size();
  // Garbage never outgrows the live text this way, so loading alone never
  // triggers a rebuild.
  if (Live == 0 || Line.size() - Live > Live || Line.size() >= LongText ||
      FBlocks.size() + 1 >= MaxBlocks) {
    SetRow(Row, FirstCol, Pieces);
    return;
  }
  MakePhysicalCols(FirstCol, Pieces);
  const std::size_t RowStart = std::size_t{MakePhysicalRow(Row)} * FStride;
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
  for (std::size_t K = 0; K < Texts.size(); ++K) {
    const std::size_t C = static_cast<std::size_t>(FirstCol) + K;
    const std::uint32_t PhysCol = C < FColMap.size() ? FColMap[C] : NoSlot;
    Texts[K] = PhysRow == NoSlot || PhysCol == NoSlot
                   ? std::string_view()
                   : Decode(FRefs[std::size_t{PhysRow} * FStride + PhysCol]);
  }
}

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
      __builtin_prefetch(&FRefs[std::size_t{FRowMap[R]} * FStride + Head]);
  for (std::size_t R = Begin; R < End; ++R) {
    if (FRowMap[R] == NoSlot)
      continue;
    const TRef* Row = &FRefs[std::size_t{FRowMap[R]} * FStride];
    if (Row[Head] != 0)
      __builtin_prefetch(Decode(Row[Head]).data());
    if (Row[Tail] != 0) {
      const std::string_view Text = Decode(Row[Tail]);
      __builtin_prefetch(Text.data() + Text.size() - 1);
    }
  }
}

void TCellStore::ClearText(int Col, int Row) {
  std::size_t Slot = FindSlot(Col, Row);
  if (Slot == NoIndex || FRefs[Slot] == 0)
    return;
  Release(FRefs[Slot]);
  FRefs[Slot] = 0;
}

void TCellStore::Set(int Col, int Row, std::string_view Text) {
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

void TCellStore::SetRow(int Row, int FirstCol, std::span<const std::string_view> Texts) {
  SetLine(true, Row, FirstCol, Texts);
}

void TCellStore::SetCol(int Col, int FirstRow, std::span<const std::string_view> Texts) {
  SetLine(false, Col, FirstRow, Texts);
}

// Every slot, the room for the short texts and a block for each long one
// are taken before the first cell changes, so that running out of memory
// leaves the line as it was.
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
  for (std::string_view Text : Texts)
    if (Text.size() < LongText)
      Bytes += Text.size();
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
    TRef& Slot = FRefs[std::size_t{FRowMap[static_cast<std::size_t>(Row)]} * FStride +
                       FColMap[static_cast<std::size_t>(Col)]];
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
  std::size_t Slot = FindSlot(Col, Row);
  if (Slot == NoIndex)
    return 0;
  auto Found = FObjects.find(ObjectKey(FRowMap[Row], FColMap[Col]));
  return Found == FObjects.end() ? 0 : Found->second;
}

void TCellStore::SetObject(int Col, int Row, std::intptr_t Value) {
  if (Value == 0) {
    if (!FObjects.empty() && FindSlot(Col, Row) != NoIndex)
      FObjects.erase(ObjectKey(FRowMap[Row], FColMap[Col]));
    return;
  }
  MakeSlot(Col, Row);
  FObjects[ObjectKey(FRowMap[Row], FColMap[Col])] = Value;
}

void TCellStore::SwapCells(int Col1, int Row1, int Col2, int Row2) {
  std::intptr_t Object1 = Object(Col1, Row1);
  std::intptr_t Object2 = Object(Col2, Row2);
  std::size_t Slot1 = FindSlot(Col1, Row1);
  std::size_t Slot2 = FindSlot(Col2, Row2);
  TRef Ref1 = Slot1 == NoIndex ? 0 : FRefs[Slot1];
  TRef Ref2 = Slot2 == NoIndex ? 0 : FRefs[Slot2];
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

void TCellStore::ClearRowTexts(int Row, int FirstCol, int Count) {
  if (static_cast<std::size_t>(Row) >= FRowMap.size() || FRowMap[Row] == NoSlot)
    return;
  std::size_t End = std::min(FColMap.size(), static_cast<std::size_t>(FirstCol) +
                                                 static_cast<std::size_t>(std::max(Count, 0)));
  std::size_t Base = FRowMap[Row] * FStride;
  for (std::size_t Col = FirstCol; Col < End; ++Col) {
    if (FColMap[Col] == NoSlot)
      continue;
    TRef& Ref = FRefs[Base + FColMap[Col]];
    Release(Ref);
    Ref = 0;
  }
  CompactIfWorthIt();
}

void TCellStore::ClearColTexts(int Col, int FirstRow, int Count) {
  if (static_cast<std::size_t>(Col) >= FColMap.size() || FColMap[Col] == NoSlot)
    return;
  std::size_t End = std::min(FRowMap.size(), static_cast<std::size_t>(FirstRow) +
                                                 static_cast<std::size_t>(std::max(Count, 0)));
  std::uint32_t PhysCol = FColMap[Col];
  for (std::size_t Row = FirstRow; Row < End; ++Row) {
    if (FRowMap[Row] == NoSlot)
      continue;
    TRef& Ref = FRefs[FRowMap[Row] * FStride + PhysCol];
    Release(Ref);
    Ref = 0;
  }
  CompactIfWorthIt();
}

// --- moving whole lines ------------------------------------------------------

namespace {

void MoveBlock(std::vector<std::uint32_t>& Map, std::size_t From, std::size_t Count,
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
  EnsureMapSize(FRowMap, static_cast<std::size_t>(std::max(From, To)) + Count);
  MoveBlock(FRowMap, From, Count, To);
}

void TCellStore::MoveCols(int From, int Count, int To) {
  EnsureMapSize(FColMap, static_cast<std::size_t>(std::max(From, To)) + Count);
  MoveBlock(FColMap, From, Count, To);
}

void TCellStore::SwapRows(int Row1, int Row2) {
  EnsureMapSize(FRowMap, static_cast<std::size_t>(std::max(Row1, Row2)) + 1);
  std::swap(FRowMap[Row1], FRowMap[Row2]);
}

void TCellStore::SwapCols(int Col1, int Col2) {
  EnsureMapSize(FColMap, static_cast<std::size_t>(std::max(Col1, Col2)) + 1);
  std::swap(FColMap[Col1], FColMap[Col2]);
}

// Visits only the lines that have storage and the objects that exist, so
// clearing lines that were never written costs one map lookup each.
void TCellStore::ClearLines(bool Rows, int First, int Count) {
  const std::vector<std::uint32_t>& Lines = Rows ? FRowMap : FColMap;
  const std::size_t Begin = static_cast<std::size_t>(std::max(First, 0));
  const std::size_t End =
      std::min(Lines.size(), Begin + static_cast<std::size_t>(std::max(Count, 0)));
  if (Begin >= End)
    return;
  std::vector<bool> Cleared(Rows ? FPhysRows : FPhysCols);
  for (std::size_t Line = Begin; Line < End; ++Line) {
    const std::uint32_t Phys = Lines[Line];
    if (Phys == NoSlot)
      continue;
    Cleared[Phys] = true;
    const std::size_t Across = Rows ? FPhysCols : FPhysRows;
    for (std::size_t Other = 0; Other < Across; ++Other) {
      TRef& Ref = FRefs[Rows ? Phys * FStride + Other : Other * FStride + Phys];
      Release(Ref);
      Ref = 0;
    }
  }
  std::erase_if(FObjects, [&](const auto& Entry) {
    const std::uint32_t Phys = Rows ? static_cast<std::uint32_t>(Entry.first >> 32)
                                    : static_cast<std::uint32_t>(Entry.first);
    return Cleared[Phys];
  });
  CompactIfWorthIt();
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
  std::vector<int> Work(Order.size());
  PermuteLines(FRowMap, FColMap, true, First, Order, KeepCols, Work);
}

void TCellStore::PermuteCols(int First, std::span<const int> Order, int KeepRows) {
  std::vector<int> Work(Order.size());
  PermuteLines(FColMap, FRowMap, false, First, Order, KeepRows, Work);
}

void TCellStore::PermuteRows(int First, std::vector<int>&& Order, int KeepCols) {
  std::vector<int> Work = std::move(Order);
  PermuteLines(FRowMap, FColMap, true, First, Work, KeepCols, Work);
}

void TCellStore::PermuteCols(int First, std::vector<int>&& Order, int KeepRows) {
  std::vector<int> Work = std::move(Order);
  PermuteLines(FColMap, FRowMap, false, First, Work, KeepRows, Work);
}

// Lines is the map of the lines that move, Across the map of the other
// axis; the first Keep cells of every moved line are lifted out before the
// move and put back at their old places after it. Work has Order's size;
// where it is Order itself, each entry is read before it is overwritten.
void TCellStore::PermuteLines(std::vector<std::uint32_t>& Lines,
                              const std::vector<std::uint32_t>& Across, bool Rows, int First,
                              std::span<const int> Order, int Keep, std::span<int> Work) {
  CheckPermutation(First, Order);
  std::size_t Count = Order.size();
  EnsureMapSize(Lines, static_cast<std::size_t>(First) + Count);
  // Memory is taken before the first cell is lifted: running out later
  // would lose the cells lifted by then.
  std::vector<TKeptCell> Kept;
  int KeptLines = std::min<int>(std::max(Keep, 0), static_cast<int>(Across.size()));
  Kept.reserve(Count * static_cast<std::size_t>(KeptLines));
  for (std::size_t I = 0; I < Count && KeptLines > 0; ++I)
    for (int Position = 0; Position < KeptLines; ++Position) {
      int Line = First + static_cast<int>(I);
      int Col = Rows ? Position : Line;
      int Row = Rows ? Line : Position;
      std::size_t Slot = FindSlot(Col, Row);
      if (Slot == NoIndex)
        continue;
      Kept.push_back({Col, Row, FRefs[Slot], Object(Col, Row)});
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

// --- text blocks --------------------------------------------------------------

std::size_t TCellStore::RefLength(TRef Ref) {
  return Ref & LengthMask;
}

std::string_view TCellStore::Decode(TRef Ref) const {
  if (Ref == 0)
    return {};
  const TBlock& Block = FBlocks[RefBlock(Ref)];
  if (RefLength(Ref) == LongText)
    return {Block.Data.get(), Block.Size};
  return {Block.Data.get() + RefOffset(Ref), RefLength(Ref)};
}

// The padding behind the last text of a block is what makes the bytes
// behind any text readable.
std::unique_ptr<char[]> TCellStore::NewBlockData(std::size_t Size) {
  return std::make_unique_for_overwrite<char[]>(Size + TextPadding);
}

void TCellStore::AddBlock(std::size_t Size) {
  TBlock Block;
  Block.Data = NewBlockData(Size);
  Block.Size = Size;
  AdviseHugePages(Block.Data.get(), Size);
  FBlocks.push_back(std::move(Block));
}

// The next block grows with the texts written, but a block is only room
// for texts to come: when memory is short, a smaller one will do, down to
// what is needed now. A store that ran a large load into the memory limit
// therefore still takes the few bytes of a small one.
void TCellStore::AddTextBlock(std::size_t Needed) {
  std::size_t Size = std::max(FNextBlockSize, Needed);
  for (;;) {
    try {
      AddBlock(Size);
      break;
    } catch (const std::bad_alloc&) {
      const std::size_t Smaller = std::max({Size / 4, Needed, FirstBlockSize});
      if (Smaller >= Size)
        throw;
      Size = Smaller;
      FNextBlockSize = Smaller;
    }
  }
  FCurrentBlock = FBlocks.size() - 1;
  FNextBlockSize = std::min(FNextBlockSize * 2, MaxBlockSize);
}

void TCellStore::ReserveRoom(std::size_t Bytes) {
  if (Bytes == 0 || Bytes > MaxBlockSize)
    return;
  if (FCurrentBlock != NoIndex &&
      FBlocks[FCurrentBlock].Size - FBlocks[FCurrentBlock].Used >= Bytes)
    return;
  MakeRoomForBlock();
  AddTextBlock(Bytes);
}

// A rebuild when the block numbers run out; when even that cannot be done,
// memory is what is missing.
void TCellStore::MakeRoomForBlock() {
  if (FBlocks.size() + 1 < MaxBlocks)
    return;
  Compact();
  if (FBlocks.size() + 1 >= MaxBlocks)
    throw std::bad_alloc();
}

TCellStore::TRef TCellStore::Append(std::string_view Text) {
  if (FBlocks.size() + 1 >= MaxBlocks) {
    std::string Copy(Text);
    MakeRoomForBlock();
    return Append(Copy);
  }
  if (Text.size() >= LongText) {
    AddBlock(Text.size());
    std::memcpy(FBlocks.back().Data.get(), Text.data(), Text.size());
    FBlocks.back().Used = Text.size();
    return MakeRef(FBlocks.size() - 1, 0, LongText);
  }
  if (FCurrentBlock == NoIndex ||
      FBlocks[FCurrentBlock].Used + Text.size() > FBlocks[FCurrentBlock].Size) {
    // A text below the long-text size may still exceed the next block.
    AddTextBlock(Text.size());
  }
  TBlock& Block = FBlocks[FCurrentBlock];
  std::size_t Offset = Block.Used;
  std::memcpy(Block.Data.get() + Offset, Text.data(), Text.size());
  Block.Used += Text.size();
  return MakeRef(FCurrentBlock, Offset, Text.size());
}

// A long text's block goes at once; short texts stay as garbage until the
// next rebuild.
void TCellStore::Release(TRef Ref) {
  if (Ref == 0)
    return;
  if (RefLength(Ref) == LongText) {
    TBlock& Block = FBlocks[RefBlock(Ref)];
    FLive -= Block.Size;
    Block.Data.reset();
    Block.Size = Block.Used = 0;
    return;
  }
  FLive -= RefLength(Ref);
  FGarbage += RefLength(Ref);
}

void TCellStore::CompactIfWorthIt() {
  if (FGarbage > FLive && FGarbage > FCompactionMinimum)
    Compact();
}

// A rebuild is worth its time but never needed, so it takes all its new
// blocks before it moves the first text: when memory is short, the store
// stays as it is. The live texts are packed in the order of their slots,
// into blocks that grow as Append grows them.
void TCellStore::Compact() {
  std::size_t Next = std::clamp(FLive, FirstBlockSize, MaxBlockSize);
  std::vector<std::size_t> Sizes;
  std::size_t LongTexts = 0;
  std::size_t Room = 0;
  for (TRef Ref : FRefs) {
    if (Ref == 0)
      continue;
    if (RefLength(Ref) == LongText) {
      ++LongTexts;
      continue;
    }
    if (Sizes.empty() || RefLength(Ref) > Room) {
      Sizes.push_back(std::max(Next, RefLength(Ref)));
      Room = Sizes.back();
      Next = std::min(Next * 2, MaxBlockSize);
    }
    Room -= RefLength(Ref);
  }
  std::vector<TBlock> Packed;
  std::vector<TBlock> Fresh;
  try {
    Packed.reserve(Sizes.size() + LongTexts);
    Fresh.reserve(Sizes.size());
    for (std::size_t Size : Sizes) {
      Fresh.emplace_back();
      Fresh.back().Data = NewBlockData(Size);
      Fresh.back().Size = Size;
      AdviseHugePages(Fresh.back().Data.get(), Size);
    }
  } catch (const std::bad_alloc&) {
    return;
  }
  std::size_t Current = NoIndex;
  std::size_t FreshUsed = 0;
  for (TRef& Ref : FRefs) {
    if (Ref == 0)
      continue;
    TBlock& Source = FBlocks[RefBlock(Ref)];
    if (RefLength(Ref) == LongText) {
      Packed.push_back(std::move(Source));
      Ref = MakeRef(Packed.size() - 1, 0, LongText);
      continue;
    }
    const std::size_t Length = RefLength(Ref);
    if (Current == NoIndex || Packed[Current].Used + Length > Packed[Current].Size) {
      Packed.push_back(std::move(Fresh[FreshUsed++]));
      Current = Packed.size() - 1;
    }
    TBlock& Target = Packed[Current];
    std::memcpy(Target.Data.get() + Target.Used, Source.Data.get() + RefOffset(Ref), Length);
    Ref = MakeRef(Current, Target.Used, Length);
    Target.Used += Length;
  }
  FBlocks = std::move(Packed);
  FCurrentBlock = Current;
  FNextBlockSize = Next;
  FGarbage = 0;
}

std::size_t TCellStore::BlockBytes() const {
  std::size_t Total = 0;
  for (const TBlock& Block : FBlocks)
    Total += Block.Size;
  return Total;
}

std::size_t TCellStore::ReferenceBytes() const {
  return FRefs.capacity() * sizeof(TRef) +
         (FRowMap.capacity() + FColMap.capacity()) * sizeof(std::uint32_t);
}

} // namespace kest
