// Sets of cells, to compare what a view shows marked with what a test
// expects.
#pragma once

#include <set>
#include <utility>

namespace kest::test {

using TCell = std::pair<int, int>; // column, row
using TCells = std::set<TCell>;

// Every cell of the rectangle from (Left, Top) to (Right, Bottom).
inline TCells Block(int Left, int Top, int Right, int Bottom) {
  TCells Cells;
  for (int Row = Top; Row <= Bottom; ++Row)
    for (int Col = Left; Col <= Right; ++Col)
      Cells.emplace(Col, Row);
  return Cells;
}

} // namespace kest::test
