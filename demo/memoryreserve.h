// Room in the address space that long work leaves to the window. While a
// reserve lives, its bytes are mapped but never touched (they cost no
// memory, only address space), so that work which takes all memory there
// is stops that much short of the limit; once the work has ended, the
// reserve goes and the window has room again to paint, to show the error
// and to go on. Only a limit on the address space (ulimit -v) makes a
// difference: without one the reserve takes nothing from anyone.
#pragma once

#include <cstddef>

namespace kest {

class TMemoryReserve {
public:
  // Takes Bytes of address space, or nothing where not even that is left.
  explicit TMemoryReserve(std::size_t Bytes);
  ~TMemoryReserve();
  TMemoryReserve(const TMemoryReserve&) = delete;
  TMemoryReserve& operator=(const TMemoryReserve&) = delete;

  // The room the window keeps while a file is loaded: its backing store at
  // a large size and scale, the error box, the painting after them.
  static constexpr std::size_t WindowRoom = std::size_t{64} << 20;

private:
  void* FArea = nullptr;
  std::size_t FSize = 0;
};

} // namespace kest
