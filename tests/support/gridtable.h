// Grids built from tables of texts and read back as tables: the one way the
// tests set up and compare cell contents.
#pragma once

#include <kest/basegrid/grids.h>

#include <functional>
#include <string>
#include <vector>

namespace kest::test {

// Rows of cell texts, top to bottom, each left to right.
using Table = std::vector<std::vector<std::string>>;

// Cols x Rows cells, cell (c, r) holding Text(c, r).
inline Table TableOf(int Cols, int Rows, const std::function<std::string(int, int)>& Text) {
  Table Result(static_cast<std::size_t>(Rows));
  for (int R = 0; R < Rows; ++R)
    for (int C = 0; C < Cols; ++C)
      Result[static_cast<std::size_t>(R)].push_back(Text(C, R));
  return Result;
}

// "c,r": a cell that tells where it is.
inline std::string Position(int C, int R) {
  return std::to_string(C) + "," + std::to_string(R);
}

// Gives the grid exactly the counts of Rows (at least one, all of the same
// length) and their texts, then the fixed counts. The fixed counts go to 0
// first, so that no count the table asks for is refused on their account.
inline void Fill(TStringGrid& Grid, const Table& Rows, int FixedRows = 0, int FixedCols = 0) {
  Grid.SetFixedRows(0);
  Grid.SetFixedCols(0);
  Grid.SetRowCount(static_cast<int>(Rows.size()));
  Grid.SetColCount(static_cast<int>(Rows.front().size()));
  for (int R = 0; R < Grid.RowCount(); ++R)
    for (int C = 0; C < Grid.ColCount(); ++C)
      Grid.SetCells(C, R, Rows[static_cast<std::size_t>(R)][static_cast<std::size_t>(C)]);
  Grid.SetFixedRows(FixedRows);
  Grid.SetFixedCols(FixedCols);
}

// Every cell inside the counts.
inline Table Texts(const TStringGrid& Grid) {
  return TableOf(Grid.ColCount(), Grid.RowCount(), [&](int C, int R) { return Grid.Cells(C, R); });
}

// One column of the grid, top to bottom.
inline std::vector<std::string> Column(const TStringGrid& Grid, int C) {
  std::vector<std::string> Result;
  for (int R = 0; R < Grid.RowCount(); ++R)
    Result.push_back(Grid.Cells(C, R));
  return Result;
}

} // namespace kest::test
