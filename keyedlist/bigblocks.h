// Memory for the large working arrays of one sort (its entries, its order
// and the items it gathers). Internal to the keyed list.
//
// Fresh memory is slow to touch the first time, page by page; a sort of a
// million items would spend as long on that as on sorting. Blocks of 2 MB
// and more are therefore asked for in whole huge pages where the system
// offers them (Linux's transparent huge pages), so that one fault brings in
// 2 MB instead of 4 KB. Where it does not, they are ordinary blocks.
#pragma once

#include <kest/platform/sysutils.h>

#include <cstddef>
#include <cstdlib>
#include <fstream>
#include <new>
#include <string>
#include <vector>

namespace kest {

struct TBigBlocks {
  static constexpr std::size_t HugePage = HugePageSize;

  // Whether the system hands out huge pages to memory that asks for them;
  // read once.
  static bool HugePagesOffered() {
    static const bool Offered = [] {
      std::ifstream Setting("/sys/kernel/mm/transparent_hugepage/enabled");
      std::string Mode;
      std::getline(Setting, Mode);
      return Mode.find("[always]") != std::string::npos ||
             Mode.find("[madvise]") != std::string::npos;
    }();
    return Offered;
  }
};

template <class T> class TBigBlockAllocator {
public:
  using value_type = T;

  TBigBlockAllocator() = default;
  template <class U> TBigBlockAllocator(const TBigBlockAllocator<U>&) noexcept {}

  T* allocate(std::size_t Count) {
    const std::size_t Bytes = Count * sizeof(T);
    if (Count > static_cast<std::size_t>(-1) / sizeof(T))
      throw std::bad_array_new_length();
    if (Bytes < HugePage)
      return static_cast<T*>(::operator new(Bytes));
    const std::size_t Rounded = (Bytes + HugePage - 1) / HugePage * HugePage;
    void* Block = std::aligned_alloc(HugePage, Rounded);
    if (!Block)
      throw std::bad_alloc();
    AdviseHugePages(Block, Rounded); // aligned and whole pages: all of it is advised
    return static_cast<T*>(Block);
  }

  void deallocate(T* Block, std::size_t Count) noexcept {
    if (Count * sizeof(T) < HugePage) {
      ::operator delete(Block);
      return;
    }
    std::free(Block);
  }

  template <class U>
  friend bool operator==(const TBigBlockAllocator&, const TBigBlockAllocator<U>&) {
    return true;
  }

private:
  static constexpr std::size_t HugePage = TBigBlocks::HugePage;
};

template <class T> using TBigVector = std::vector<T, TBigBlockAllocator<T>>;

} // namespace kest
