// The large working arrays of one sort (its entries, its order and the
// items it gathers) are TBigVector: mappings of their own, in huge pages
// where the system offers them. Internal to the keyed list.
#pragma once

#include <kest/platform/bigmemory.h>
#include <kest/platform/sysutils.h>

#include <cstddef>
#include <fstream>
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

} // namespace kest
