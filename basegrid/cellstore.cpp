// TCellStore: cell texts as references into shared byte blocks, reached
// through the row and column maps, and the objects beside them.
//
//   --- slots               the index maps, the physical slots they name and
//                           the two forms of a row
//   --- texts and objects   reading and writing cells, single or by row
//   --- moving whole lines  moves, swaps and permutations of map entries
//   --- text blocks         references, appending, releasing, compaction
//   --- compact records     the packed form of a loaded row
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

// A row word with this bit holds the block number and offset of a compact
// record; without it, it is 0 or an expanded row's number plus one.
constexpr std::uint64_t CompactRow = 1ull << 63;
// Wider rows are rarely loaded, and reading a cell walks the lengths before
// it, so they keep the expanded form.
constexpr std::size_t MaxCompactCells = 64;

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

bool IsCompact(std::uint64_t Word) {
  return (Word & CompactRow) != 0;
}
bool IsExpanded(std::uint64_t Word) {
  return Word != 0 && !IsCompact(Word);
}
std::uint64_t CompactWord(std::size_t Block, std::size_t Offset) {
  return CompactRow | (static_cast<std::uint64_t>(Block) << OffsetBits) | Offset;
}
std::size_t RecordBlock(std::uint64_t Word) {
  return (Word & ~CompactRow) >> OffsetBits;
}
std::size_t RecordOffset(std::uint64_t Word) {
  return Word & OffsetMask;
}

std::size_t VarintSize(std::uint64_t Value) {
  std::size_t Bytes = 1;
  for (; Value >= 0x80; Value >>= 7)
    ++Bytes;
  return Bytes;
}

char* PutVarint(char* Out, std::uint64_t Value) {
  for (; Value >= 0x80; Value >>= 7)
    *Out++ = static_cast<char>(Value | 0x80);
  *Out++ = static_cast<char>(Value);
  return Out;
}

std::uint32_t GetVarint(const unsigned char*& In) {
  std::uint32_t Value = *In++;
  if (Value < 0x80)
    return Value;
  Value &= 0x7F;
  for (unsigned Shift = 7;; Shift += 7) {
    const std::uint32_t Byte = *In++;
    Value |= (Byte & 0x7F) << Shift;
    if (Byte < 0x80)
      return Value;
  }
}

// Loaded cells are mostly a few bytes long, too short for a call of memcpy
// to pay; the copies of fixed size below compile to single moves.
void CopyText(char* Out, const char* In, std::size_t Size) {
  if (Size >= 16) {
    std::memcpy(Out, In, Size);
  } else if (Size >= 8) {
    std::uint64_t Head, Tail;
    std::memcpy(&Head, In, 8);
    std::memcpy(&Tail, In + Size - 8, 8);
    std::memcpy(Out, &Head, 8);
    std::memcpy(Out + Size - 8, &Tail, 8);
  } else if (Size >= 4) {
    std::uint32_t Head, Tail;
    std::memcpy(&Head, In, 4);
    std::memcpy(&Tail, In + Size - 4, 4);
    std::memcpy(Out, &Head, 4);
    std::memcpy(Out + Size - 4, &Tail, 4);
  } else {
    for (std::size_t K = 0; K < Size; ++K)
      Out[K] = In[K];
  }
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

// A decoded compact record: text K lies at Texts + Starts[K] in its block
// and is Starts[K + 1] - Starts[K] bytes long.
struct TCellStore::TRecord {
  std::size_t Block = 0;
  std::size_t Texts = 0;
  std::size_t Bytes = 0; // header, lengths and texts
  std::uint32_t FirstCol = 0;
  std::uint32_t Count = 0;
  std::uint32_t Starts[MaxCompactCells + 1];

  std::size_t TextBytes() const { return Starts[Count]; }
  bool Holds(std::uint32_t PhysCol) const { return PhysCol - FirstCol < Count; }
  TRef Ref(std::uint32_t K) const {
    const std::uint32_t Length = Starts[K + 1] - Starts[K];
    return Length == 0 ? 0 : MakeRef(Block, Texts + Starts[K], Length);
  }
};

// --- slots ---------------------------------------------------------------------

void TCellStore::EnsureMapSize(std::vector<std::uint32_t>& Map, std::size_t Size) {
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
    AdviseHugePages(FRefs.data() + FRefs.size(), (FRefs.capacity() - FRefs.size()) * sizeof(TRef));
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
  std::vector<TRef> Wider;
  Wider.reserve(std::max(FRefs.capacity() / std::max<std::size_t>(FStride, 1) * NewStride,
                         FRefRows * NewStride));
  AdviseHugePages(Wider.data(), Wider.capacity() * sizeof(TRef));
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
    AdviseHugePages(FRows.data() + FRows.size(),
                    (FRows.capacity() - FRows.size()) * sizeof(TRowWord));
    FRowMap.reserve(static_cast<std::size_t>(Rows));
  }
}

// --- texts and objects -----------------------------------------------------

std::string_view TCellStore::Get(int Col, int Row) const {
  std::uint32_t PhysRow, PhysCol;
  if (!FindCell(Col, Row, PhysRow, PhysCol))
    return {};
  return Decode(CellRef(PhysRow, PhysCol));
}

void TCellStore::SetRowPieces(int Row, int FirstCol, std::string_view Line,
                              std::span<const std::string_view> Pieces) {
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
  bool AnyExpanded = false;
  for (std::size_t R = Begin; R < End; ++R) {
    const TRowWord Word = FRowMap[R] == NoSlot ? 0 : FRows[FRowMap[R]];
    if (IsCompact(Word)) {
      const unsigned char* Record = RecordData(Word);
      __builtin_prefetch(Record);
      __builtin_prefetch(Record + 64);
    } else if (Word != 0) {
      AnyExpanded = true;
      __builtin_prefetch(&FRefs[RefRowStart(Word) + Head]);
      __builtin_prefetch(&FRefs[RefRowStart(Word) + Tail]);
    }
  }
  for (std::size_t R = Begin; R < End && AnyExpanded; ++R) {
    const TRowWord Word = FRowMap[R] == NoSlot ? 0 : FRows[FRowMap[R]];
    if (!IsExpanded(Word))
      continue;
    const TRef* Row = &FRefs[RefRowStart(Word)];
    if (Row[Head] != 0)
      __builtin_prefetch(Decode(Row[Head]).data());
    if (Row[Tail] != 0) {
      const std::string_view Text = Decode(Row[Tail]);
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
// clearing lines that were never written costs one map lookup each. Rows
// give back their whole storage; clearing columns expands the rows that
// hold texts in them first.
void TCellStore::ClearLines(bool Rows, int First, int Count) {
  const std::vector<std::uint32_t>& Lines = Rows ? FRowMap : FColMap;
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

// A rebuild that found no memory is tried again once the garbage has grown
// by half, not after every write: each try walks every row.
void TCellStore::CompactIfWorthIt() {
  if (FGarbage > FLive && FGarbage > FCompactionMinimum && FGarbage > FRetryGarbage)
    Compact();
}

// A rebuild is worth its time but never needed, so it takes all its new
// blocks before it moves the first text: when memory is short, the store
// stays as it is. The live texts are packed in the order of their rows,
// a compact record as a whole, into blocks that grow as Append grows them.
void TCellStore::Compact() {
  std::size_t Next = std::clamp(FLive, FirstBlockSize, MaxBlockSize);
  std::vector<std::size_t> Sizes;
  std::size_t LongTexts = 0;
  std::size_t Room = 0;
  auto Place = [&](std::size_t Length) {
    if (Sizes.empty() || Length > Room) {
      Sizes.push_back(std::max(Next, Length));
      Room = Sizes.back();
      Next = std::min(Next * 2, MaxBlockSize);
    }
    Room -= Length;
  };
  for (std::uint32_t Row = 0; Row < FPhysRows; ++Row) {
    const TRowWord Word = FRows[Row];
    if (IsCompact(Word)) {
      Place(ReadRecord(Word).Bytes);
      continue;
    }
    if (Word == 0)
      continue;
    for (std::size_t Col = 0; Col < FPhysCols; ++Col) {
      const TRef Ref = FRefs[RefRowStart(Word) + Col];
      if (Ref != 0 && RefLength(Ref) == LongText)
        ++LongTexts;
      else if (Ref != 0)
        Place(RefLength(Ref));
    }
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
    FRetryGarbage = FGarbage + FGarbage / 2;
    return;
  }
  FRetryGarbage = 0;
  std::size_t Current = NoIndex;
  std::size_t FreshUsed = 0;
  // The offset in the current target block where Length bytes go.
  auto Target = [&](std::size_t Length) {
    if (Current == NoIndex || Packed[Current].Used + Length > Packed[Current].Size) {
      Packed.push_back(std::move(Fresh[FreshUsed++]));
      Current = Packed.size() - 1;
    }
    const std::size_t Offset = Packed[Current].Used;
    Packed[Current].Used += Length;
    return Offset;
  };
  for (std::uint32_t Row = 0; Row < FPhysRows; ++Row) {
    TRowWord& Word = FRows[Row];
    if (IsCompact(Word)) {
      const std::size_t Length = ReadRecord(Word).Bytes;
      const std::size_t Offset = Target(Length);
      std::memcpy(Packed[Current].Data.get() + Offset, RecordData(Word), Length);
      Word = CompactWord(Current, Offset);
      continue;
    }
    if (Word == 0)
      continue;
    for (std::size_t Col = 0; Col < FPhysCols; ++Col) {
      TRef& Ref = FRefs[RefRowStart(Word) + Col];
      if (Ref == 0)
        continue;
      TBlock& Source = FBlocks[RefBlock(Ref)];
      if (RefLength(Ref) == LongText) {
        Packed.push_back(std::move(Source));
        Ref = MakeRef(Packed.size() - 1, 0, LongText);
        continue;
      }
      const std::size_t Length = RefLength(Ref);
      const std::size_t Offset = Target(Length);
      std::memcpy(Packed[Current].Data.get() + Offset, Source.Data.get() + RefOffset(Ref), Length);
      Ref = MakeRef(Current, Offset, Length);
    }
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
  return (FRows.capacity() + FRefs.capacity()) * sizeof(TRef) +
         (FRowMap.capacity() + FColMap.capacity() + FFreeRefRows.capacity()) *
             sizeof(std::uint32_t);
}

// --- compact records ---------------------------------------------------------
//
// A record is its first physical column and its number of cells, then the
// length of each cell, all as LEB128 numbers, then the cells' texts back to
// back. It never changes: the first write to its row expands the row.

const unsigned char* TCellStore::RecordData(TRowWord Word) const {
  return reinterpret_cast<const unsigned char*>(FBlocks[RecordBlock(Word)].Data.get()) +
         RecordOffset(Word);
}

TCellStore::TRecord TCellStore::ReadRecord(TRowWord Word) const {
  TRecord Record;
  const unsigned char* Start = RecordData(Word);
  const unsigned char* In = Start;
  Record.Block = RecordBlock(Word);
  Record.FirstCol = GetVarint(In);
  Record.Count = GetVarint(In);
  Record.Starts[0] = 0;
  for (std::uint32_t K = 0; K < Record.Count; ++K)
    Record.Starts[K + 1] = Record.Starts[K] + GetVarint(In);
  const std::size_t Header = static_cast<std::size_t>(In - Start);
  Record.Texts = RecordOffset(Word) + Header;
  Record.Bytes = Header + Record.TextBytes();
  return Record;
}

// One walk over the lengths finds both where the texts start and where the
// cell's text starts among them.
TCellStore::TRef TCellStore::RecordCellRef(TRowWord Word, std::uint32_t PhysCol) const {
  const unsigned char* Start = RecordData(Word);
  const unsigned char* In = Start;
  const std::uint32_t FirstCol = GetVarint(In);
  const std::uint32_t Count = GetVarint(In);
  const std::uint32_t Cell = PhysCol - FirstCol;
  if (Cell >= Count)
    return 0;
  std::size_t Before = 0, Length = 0;
  for (std::uint32_t K = 0; K < Count; ++K) {
    const std::uint32_t Size = GetVarint(In);
    if (K < Cell)
      Before += Size;
    else if (K == Cell)
      Length = Size;
  }
  if (Length == 0)
    return 0;
  return MakeRef(RecordBlock(Word),
                 RecordOffset(Word) + static_cast<std::size_t>(In - Start) + Before, Length);
}

} // namespace kest
