// What a row remembers of the line it was loaded from, while the grid keeps
// the file's layout (KestGridText.cpp reads and writes it,
// KestGridStructure.cpp moves it with its row).
#pragma once

#include <kest/platform/linereader.h>

#include <cstdint>

namespace kest {

// How a loaded line ended and how many cells it had.
struct TKestRowLayout {
  int Cells = 0;
  TLineEnd End = leUnknown; // leUnknown: no layout remembered
  // With Quoting, how the line quoted its fields (KestGridText.cpp), in
  // the bytes the struct has anyway.
  std::uint32_t Quotes : 2 = 0;
  std::uint32_t QuotePattern : 22 = 0;
};

} // namespace kest
