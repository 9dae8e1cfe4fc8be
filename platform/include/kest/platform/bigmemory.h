// Memory for the big arrays of a big grid: cell texts, row maps, the
// working arrays of a sort.
//
// A block of BigBlock bytes and more is a mapping of its own, asked of the
// system and given back to it whole when freed. Handed out by the heap
// instead, it would stay with the heap once freed, and the next big file
// loaded in the same process would find that memory cut up by smaller
// things: it took more resident memory with every load. Blocks of a huge
// page and more start on a huge page and come in huge pages where the
// system offers them, so that one fault brings in 2 MB rather than 4 KB.
// Smaller blocks come from the heap.
#pragma once

#include <cstddef>
#include <memory>
#include <new>
#include <vector>

namespace kest {

inline constexpr std::size_t BigBlock = std::size_t{1} << 20;

// Bytes of memory, BigBlock and more in a mapping of their own; throws
// std::bad_alloc. FreeBig takes the same byte count.
void* AllocateBig(std::size_t Bytes);
void FreeBig(void* Block, std::size_t Bytes) noexcept;

// Gives back the pages of the first UpTo bytes of a block of Bytes bytes
// that AllocateBig gave, which will not be read again: a big array that is
// consumed from its front makes room for what replaces it. Only whole
// pages go; in a smaller block nothing does.
void ReleaseBigPages(void* Block, std::size_t Bytes, std::size_t UpTo) noexcept;

template <class T> class TBigBlockAllocator {
public:
  using value_type = T;

  TBigBlockAllocator() = default;
  template <class U> TBigBlockAllocator(const TBigBlockAllocator<U>&) noexcept {}

  T* allocate(std::size_t Count) {
    if (Count > static_cast<std::size_t>(-1) / sizeof(T))
      throw std::bad_array_new_length();
    return static_cast<T*>(AllocateBig(Count * sizeof(T)));
  }
  void deallocate(T* Block, std::size_t Count) noexcept { FreeBig(Block, Count * sizeof(T)); }

  template <class U>
  friend bool operator==(const TBigBlockAllocator&, const TBigBlockAllocator<U>&) {
    return true;
  }
};

template <class T> using TBigVector = std::vector<T, TBigBlockAllocator<T>>;

// Bytes that FreeBig gives back: for a unique_ptr of BigBytes.
struct TBigBytesDeleter {
  std::size_t Bytes = 0;
  void operator()(char* Block) const noexcept { FreeBig(Block, Bytes); }
};
using TBigBytes = std::unique_ptr<char[], TBigBytesDeleter>;

// Size bytes, not initialised.
inline TBigBytes MakeBigBytes(std::size_t Size) {
  return TBigBytes(static_cast<char*>(AllocateBig(Size)), TBigBytesDeleter{Size});
}

} // namespace kest
