// The layout of TCellStore's references, row words and compact records,
// shared by the files that implement the store. Internal to the base grid.
#pragma once

#include <kest/basegrid/cellstore.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace kest {
namespace cellstorelayout {

// A reference packs length (20 bits), offset in its block (26 bits) and block
// number (18 bits). A text too long for the length field gets a block of its
// own, and its length is that block's size.
inline constexpr unsigned LengthBits = 20;
inline constexpr unsigned OffsetBits = 26;
inline constexpr std::uint64_t LengthMask = (1ull << LengthBits) - 1;
inline constexpr std::uint64_t OffsetMask = (1ull << OffsetBits) - 1;
inline constexpr std::uint64_t LongText = LengthMask;
inline constexpr std::size_t MaxBlocks = std::size_t{1} << (64 - LengthBits - OffsetBits);
inline constexpr std::size_t MaxBlockSize = std::size_t{1} << OffsetBits;
inline constexpr std::size_t FirstBlockSize = 64 * 1024;
inline constexpr std::size_t NoIndex = static_cast<std::size_t>(-1);

// A row word with this bit holds the block number and offset of a compact
// record; without it, it is 0 or an expanded row's number plus one.
inline constexpr std::uint64_t CompactRow = 1ull << 63;
// Wider rows are rarely loaded, and reading a cell walks the lengths before
// it, so they keep the expanded form.
inline constexpr std::size_t MaxCompactCells = 64;

inline std::uint64_t MakeRef(std::size_t Block, std::size_t Offset, std::uint64_t Length) {
  return (static_cast<std::uint64_t>(Block) << (LengthBits + OffsetBits)) |
         (static_cast<std::uint64_t>(Offset) << LengthBits) | Length;
}

inline std::size_t RefBlock(std::uint64_t Ref) {
  return Ref >> (LengthBits + OffsetBits);
}
inline std::size_t RefOffset(std::uint64_t Ref) {
  return (Ref >> LengthBits) & OffsetMask;
}

inline bool IsCompact(std::uint64_t Word) {
  return (Word & CompactRow) != 0;
}
inline bool IsExpanded(std::uint64_t Word) {
  return Word != 0 && !IsCompact(Word);
}
inline std::uint64_t CompactWord(std::size_t Block, std::size_t Offset) {
  return CompactRow | (static_cast<std::uint64_t>(Block) << OffsetBits) | Offset;
}
inline std::size_t RecordBlock(std::uint64_t Word) {
  return (Word & ~CompactRow) >> OffsetBits;
}
inline std::size_t RecordOffset(std::uint64_t Word) {
  return Word & OffsetMask;
}

inline std::size_t VarintSize(std::uint64_t Value) {
  std::size_t Bytes = 1;
  for (; Value >= 0x80; Value >>= 7)
    ++Bytes;
  return Bytes;
}

inline char* PutVarint(char* Out, std::uint64_t Value) {
  for (; Value >= 0x80; Value >>= 7)
    *Out++ = static_cast<char>(Value | 0x80);
  *Out++ = static_cast<char>(Value);
  return Out;
}

inline std::uint32_t GetVarint(const unsigned char*& In) {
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

// Size bytes, Size from sizeof(TWord) to twice that, as two overlapping
// words.
template <class TWord> void CopyHeadAndTail(char* Out, const char* In, std::size_t Size) {
  TWord Head, Tail;
  std::memcpy(&Head, In, sizeof Head);
  std::memcpy(&Tail, In + Size - sizeof Tail, sizeof Tail);
  std::memcpy(Out, &Head, sizeof Head);
  std::memcpy(Out + Size - sizeof Tail, &Tail, sizeof Tail);
}

// Loaded cells are mostly a few bytes long, too short for a call of memcpy
// to pay; the copies of fixed size compile to single moves.
inline void CopyText(char* Out, const char* In, std::size_t Size) {
  if (Size >= 16) {
    std::memcpy(Out, In, Size);
  } else if (Size >= 8) {
    CopyHeadAndTail<std::uint64_t>(Out, In, Size);
  } else if (Size >= 4) {
    CopyHeadAndTail<std::uint32_t>(Out, In, Size);
  } else {
    for (std::size_t K = 0; K < Size; ++K)
      Out[K] = In[K];
  }
}

} // namespace cellstorelayout

// A decoded compact record: text K lies at Texts + Starts[K] in its block
// and is Starts[K + 1] - Starts[K] bytes long.
struct TCellStore::TRecord {
  std::size_t Block = 0;
  std::size_t Texts = 0;
  std::size_t Bytes = 0; // header, lengths and texts
  std::uint32_t FirstCol = 0;
  std::uint32_t Count = 0;
  std::uint32_t Starts[cellstorelayout::MaxCompactCells + 1];

  std::size_t TextBytes() const { return Starts[Count]; }
  bool Holds(std::uint32_t PhysCol) const { return PhysCol - FirstCol < Count; }
  TRef Ref(std::uint32_t K) const {
    const std::uint32_t Length = Starts[K + 1] - Starts[K];
    return Length == 0 ? 0 : cellstorelayout::MakeRef(Block, Texts + Starts[K], Length);
  }
};

} // namespace kest
