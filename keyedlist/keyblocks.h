// Converted sort keys of one sort, kept compactly: the part of each key
// after its first eight bytes goes into large blocks, and the first eight
// bytes travel with the sort's entries as a number (KeyPrefix). Internal to
// the keyed list.
#pragma once

#include <kest/platform/sysutils.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

namespace kest {

// The first eight bytes of Key read as a big-endian number, zero bytes after
// a shorter key: unequal prefixes order keys as their bytes do.
inline std::uint64_t KeyPrefix(std::string_view Key) {
  unsigned char Head[8] = {};
  if (!Key.empty()) // an empty view may carry no pointer at all
    std::memcpy(Head, Key.data(), std::min<std::size_t>(Key.size(), 8));
  std::uint64_t Prefix = 0;
  for (unsigned char Byte : Head)
    Prefix = Prefix << 8 | Byte;
  return Prefix;
}

// Where a sort keeps its converted keys. An entry holds a key's first eight
// bytes itself; the blocks keep only what follows them, behind its length,
// named by a 32-bit reference (block number in the high bits,
// offset in the low ones). Keys of at most eight bytes need no block: their
// reference is Short plus their length.
class TKeyBlocks {
public:
  static constexpr std::uint32_t None = 0xFFFFFFFF;
  static constexpr std::uint32_t Short = 0xFFFFFFF0;

  // The part of a key after its first eight bytes, and the key's length.
  struct TTail {
    std::string_view Bytes;
    std::size_t Length;
  };

  std::uint32_t Store(std::string_view Key) {
    if (Key.size() <= 8)
      return Short + static_cast<std::uint32_t>(Key.size());
    const std::string_view Tail = Key.substr(8);
    // Tails are short: their length takes one byte, or a marker byte and
    // four more bytes for a tail of LongTail bytes or more.
    const bool Long = Tail.size() >= LongTail;
    const std::size_t Header = Long ? 1 + sizeof(std::uint32_t) : 1;
    const std::size_t Needed = Header + Tail.size();
    if (Needed > FLeft)
      AddBlock(Needed);
    const std::size_t Block = FBlocks.size() - 1;
    const std::uint32_t Ref =
        static_cast<std::uint32_t>(Block << OffsetBits | (FBlocks[Block].Size - FLeft));
    FNext[0] = static_cast<char>(Long ? LongTail : Tail.size());
    if (Long) {
      const std::uint32_t Length = static_cast<std::uint32_t>(Tail.size());
      std::memcpy(FNext + 1, &Length, sizeof Length);
    }
    std::memcpy(FNext + Header, Tail.data(), Tail.size());
    FNext += Needed;
    FLeft -= Needed;
    return Ref;
  }

  TTail Tail(std::uint32_t Ref) const {
    if (Ref >= Short)
      return {{}, Ref - Short};
    const char* Place = FBlocks[Ref >> OffsetBits].Data.get() + (Ref & OffsetMask);
    std::size_t Length = static_cast<unsigned char>(Place[0]);
    std::size_t Header = 1;
    if (Length == LongTail) {
      std::uint32_t Long;
      std::memcpy(&Long, Place + 1, sizeof Long);
      Length = Long;
      Header += sizeof Long;
    }
    return {{Place + Header, Length}, 8 + Length};
  }

  // Orders two stored keys whose first eight bytes are equal: by the bytes
  // that follow them, a prefix first, then by length.
  int CompareTails(std::uint32_t A, std::uint32_t B) const {
    if (A == B) // one stored key, as a repeated text has
      return 0;
    const TTail First = Tail(A);
    const TTail Second = Tail(B);
    const int Order = First.Bytes.compare(Second.Bytes);
    if (Order != 0)
      return Order < 0 ? -1 : 1;
    return (First.Length > Second.Length) - (First.Length < Second.Length);
  }

private:
  static constexpr std::size_t LongTail = 255;
  static constexpr int OffsetBits = 20;
  static constexpr std::uint32_t OffsetMask = (1u << OffsetBits) - 1;
  static constexpr std::size_t BlockSize = std::size_t{1} << OffsetBits;
  // The last block number is left out so that no reference reaches Short.
  static constexpr std::size_t MaxBlocks = (std::size_t{1} << (32 - OffsetBits)) - 1;

  struct TBlock {
    std::unique_ptr<char[]> Data;
    std::size_t Size;
  };

  // A key longer than a block gets a block of its own, starting at offset 0.
  // Blocks start small and double up to the full size, so that sorting a
  // few items does not set up a megabyte.
  void AddBlock(std::size_t Needed) {
    if (FBlocks.size() >= MaxBlocks)
      throw ERangeError(msg::RangeError);
    std::size_t Size = std::max(FNextSize, Needed);
    FNextSize = std::min(FNextSize * 2, BlockSize);
    FBlocks.push_back({std::make_unique_for_overwrite<char[]>(Size), Size});
    FNext = FBlocks.back().Data.get();
    FLeft = Size;
  }

  std::vector<TBlock> FBlocks;
  char* FNext = nullptr;
  std::size_t FLeft = 0;
  std::size_t FNextSize = std::size_t{4} << 10;
};

} // namespace kest
