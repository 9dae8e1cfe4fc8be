// Building small grids from text and reading them back.
#pragma once

#include <kest/grid/KestGrid.h>

#include <string>
#include <vector>

namespace kest::test {

using Table = std::vector<std::vector<std::string>>;

// Fills the grid with Rows (all of the same length) and sets the counts and
// the fixed counts.
inline void Fill(TStringGrid& Grid, const Table& Rows, int FixedRows = 0, int FixedCols = 0) {
  Grid.SetFixedRows(0);
  Grid.SetFixedCols(0);
  Grid.SetRowCount(static_cast<int>(Rows.size()));
  Grid.SetColCount(static_cast<int>(Rows.front().size()));
  for (int R = 0; R < Grid.RowCount(); ++R)
    for (int C = 0; C < Grid.ColCount(); ++C)
      Grid.SetCells(C, R, Rows[R][C]);
  Grid.SetFixedRows(FixedRows);
  Grid.SetFixedCols(FixedCols);
}

inline Table Texts(const TStringGrid& Grid) {
  Table Result(static_cast<std::size_t>(Grid.RowCount()));
  for (int R = 0; R < Grid.RowCount(); ++R)
    for (int C = 0; C < Grid.ColCount(); ++C)
      Result[R].push_back(Grid.Cells(C, R));
  return Result;
}

// One column of the grid, top to bottom.
inline std::vector<std::string> Column(const TStringGrid& Grid, int C) {
  std::vector<std::string> Result;
  for (int R = 0; R < Grid.RowCount(); ++R)
    Result.push_back(Grid.Cells(C, R));
  return Result;
}

} // namespace kest::test
