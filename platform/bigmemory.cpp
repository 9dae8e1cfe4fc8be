// AllocateBig and FreeBig: big blocks as mappings of their own.
#include <kest/platform/bigmemory.h>
#include <kest/platform/sysutils.h>

#include <algorithm>
#include <cstdint>

#include <sys/mman.h>
#include <unistd.h>

namespace kest {

namespace {

std::size_t PageSize() {
  static const std::size_t Size = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  return Size;
}

// A block of a huge page and more is mapped in whole huge pages, a smaller
// one in whole pages.
std::size_t MappingUnit(std::size_t Bytes) {
  return Bytes >= HugePageSize ? HugePageSize : PageSize();
}

std::size_t MappedBytes(std::size_t Bytes) {
  const std::size_t Unit = MappingUnit(Bytes);
  return (Bytes + Unit - 1) / Unit * Unit;
}

// A mapping a huge page longer than asked for, cut to the part that starts
// on a huge page.
void* MapOnHugePage(std::size_t Bytes) {
  void* Wide = ::mmap(nullptr, Bytes + HugePageSize, PROT_READ | PROT_WRITE,
                      MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (Wide == MAP_FAILED)
    throw std::bad_alloc();
  const auto Start = reinterpret_cast<std::uintptr_t>(Wide);
  const std::uintptr_t Aligned = (Start + HugePageSize - 1) & ~(HugePageSize - 1);
  if (Aligned > Start)
    ::munmap(Wide, Aligned - Start);
  const std::uintptr_t End = Start + Bytes + HugePageSize;
  if (End > Aligned + Bytes)
    ::munmap(reinterpret_cast<void*>(Aligned + Bytes), End - (Aligned + Bytes));
  AdviseHugePages(reinterpret_cast<void*>(Aligned), Bytes);
  return reinterpret_cast<void*>(Aligned);
}

} // namespace

void* AllocateBig(std::size_t Bytes) {
  if (Bytes < BigBlock)
    return ::operator new(Bytes);
  const std::size_t Mapped = MappedBytes(Bytes);
  if (Mapped >= HugePageSize)
    return MapOnHugePage(Mapped);
  void* Block = ::mmap(nullptr, Mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (Block == MAP_FAILED)
    throw std::bad_alloc();
  return Block;
}

// Whole huge pages in a block of huge pages, which starts on one: giving
// back a part of one would break it up.
void ReleaseBigPages(void* Block, std::size_t Bytes, std::size_t UpTo) noexcept {
  if (!Block || Bytes < BigBlock)
    return;
  const std::size_t Unit = MappingUnit(MappedBytes(Bytes));
  const std::size_t Whole = std::min(UpTo, Bytes) / Unit * Unit;
  if (Whole > 0)
    ::madvise(Block, Whole, MADV_DONTNEED);
}

void FreeBig(void* Block, std::size_t Bytes) noexcept {
  if (!Block)
    return;
  if (Bytes < BigBlock) {
    ::operator delete(Block);
    return;
  }
  ::munmap(Block, MappedBytes(Bytes));
}

} // namespace kest
