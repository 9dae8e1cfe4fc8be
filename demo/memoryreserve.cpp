#include "demo/memoryreserve.h"

#include <sys/mman.h>

namespace kest {

TMemoryReserve::TMemoryReserve(std::size_t Bytes) {
  void* Area =
      ::mmap(nullptr, Bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (Area == MAP_FAILED)
    return;
  FArea = Area;
  FSize = Bytes;
}

TMemoryReserve::~TMemoryReserve() {
  if (FArea)
    ::munmap(FArea, FSize);
}

} // namespace kest
