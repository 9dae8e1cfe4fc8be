// TCellStore: the text blocks (references, appending, releasing,
// compaction) and the compact records of loaded rows.
#include <kest/basegrid/cellstore.h>
#include "basegrid/cellstorelayout.h"

#include <kest/platform/sysutils.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace kest {

using namespace cellstorelayout;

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
TBigBytes TCellStore::NewBlockData(std::size_t Size) {
  return MakeBigBytes(Size + TextPadding);
}

void TCellStore::AddBlock(std::size_t Size) {
  TBlock Block;
  Block.Data = NewBlockData(Size);
  Block.Size = Size;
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
    if (FRowWrites)
      return; // the text may have to come back; the writes' end frees it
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
  if (!FRowWrites && FGarbage > FLive && FGarbage > FCompactionMinimum && FGarbage > FRetryGarbage)
    Compact();
}

// A rebuild is worth its time but never needed, so it takes all its memory
// before it moves the first text: when memory is short, the store stays as
// it is, and a write that only gives texts up never fails for a rebuild.
// The live texts are packed in the order of their rows, a compact record
// as a whole, into blocks that grow as Append grows them.
void TCellStore::Compact() {
  if (FRowWrites)
    return; // kept rows still point at the texts where they lie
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
  std::vector<TBlock> Packed;
  std::vector<TBlock> Fresh;
  try {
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
    Packed.reserve(Sizes.size() + LongTexts);
    Fresh.reserve(Sizes.size());
    for (std::size_t Size : Sizes) {
      Fresh.emplace_back();
      Fresh.back().Data = NewBlockData(Size);
      Fresh.back().Size = Size;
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

namespace {

// Lengths below 128 take a byte each, and a row of at most eight cells then
// has its lengths in one look; the padding behind every text makes the
// eight bytes readable. In moves past the lengths when they were short.
bool ShortLengths(const unsigned char*& In, std::uint32_t Count, std::uint32_t Cell,
                  std::size_t& Before, std::size_t& Length) {
  if (Count > 8)
    return false;
  unsigned char Lengths[8];
  std::memcpy(Lengths, In, sizeof Lengths);
  bool Short = true;
  for (std::uint32_t K = 0; K < Count; ++K)
    Short &= Lengths[K] < 0x80;
  if (!Short)
    return false;
  for (std::uint32_t K = 0; K < Cell; ++K)
    Before += Lengths[K];
  Length = Lengths[Cell];
  In += Count;
  return true;
}

} // namespace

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
  if (!ShortLengths(In, Count, Cell, Before, Length))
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
