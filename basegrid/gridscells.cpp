#include <kest/basegrid/grids.h>

#include <algorithm>
#include <utility>

namespace kest {

void TStringGrid::CheckCellIndex(int ACol, int ARow) {
  // Only negative indexes are refused. A cell at or past FColCount or FRowCount is legal: it reads
  // as empty until written, and the store grows its maps to take it.
  if (ACol < 0 || ARow < 0)
    throw EInvalidGridOperation(msg::GridIndexError);
}

namespace {

void CheckLineIndex(int Index) {
  if (Index < 0)
    throw EInvalidGridOperation(msg::GridIndexError);
}

// Index + Count must stay a valid int for every line a move touches.
void CheckLineSpan(int First, int Count) {
  CheckLineIndex(First);
  if (Count < 0)
    throw EInvalidGridOperation(msg::GridIndexError);
  // The sum itself is not needed; the call is made for its check.
  CheckedAdd(First, Count);
}

} // namespace

// --- single cells -----------------------------------------------------------------

std::string_view TStringGrid::CellView(int ACol, int ARow) const {
  CheckCellIndex(ACol, ARow);
  // The view points into the store's text blocks. A later write can release or compact them, so
  // use or copy it before the cells change again.
  return FCells.Get(ACol, ARow);
}

std::string TStringGrid::Cells(int ACol, int ARow) const {
  return RunOrOutOfMemory([&] { return std::string(CellView(ACol, ARow)); });
}

void TStringGrid::SetCellText(int ACol, int ARow, std::string_view Text) {
  RunOrOutOfMemory([&] {
    CheckCellIndex(ACol, ARow);
    FCells.Set(ACol, ARow, Text);
    InvalidateCell(ACol, ARow);
  });
}

void TStringGrid::SetCells(int ACol, int ARow, const std::string& Text) {
  SetCellText(ACol, ARow, Text);
}

std::intptr_t TStringGrid::Objects(int ACol, int ARow) const {
  CheckCellIndex(ACol, ARow);
  return FCells.Object(ACol, ARow);
}

void TStringGrid::SetObjects(int ACol, int ARow, std::intptr_t AObject) {
  RunOrOutOfMemory([&] {
    CheckCellIndex(ACol, ARow);
    FCells.SetObject(ACol, ARow, AObject);
  });
}

void TStringGrid::SwapCells(int Col1, int Row1, int Col2, int Row2) {
  CheckCellIndex(Col1, Row1);
  CheckCellIndex(Col2, Row2);
  FCells.SwapCells(Col1, Row1, Col2, Row2);
  InvalidateCell(Col1, Row1);
  InvalidateCell(Col2, Row2);
}

// --- rows and columns as lists ----------------------------------------------------

TStringList TStringGrid::Rows(int ARow) const {
  return RunOrOutOfMemory([&] {
    CheckLineIndex(ARow);
    TStringList Result;
    // Empty cells are added too, so an entry's position in the list equals its column.
    for (int Col = 0; Col < FColCount; ++Col)
      Result.AddObject(std::string(FCells.Get(Col, ARow)), FCells.Object(Col, ARow));
    return Result;
  });
}

TStringList TStringGrid::Cols(int ACol) const {
  return RunOrOutOfMemory([&] {
    CheckLineIndex(ACol);
    TStringList Result;
    for (int Row = 0; Row < FRowCount; ++Row)
      Result.AddObject(std::string(FCells.Get(ACol, Row)), FCells.Object(ACol, Row));
    return Result;
  });
}

void TStringGrid::SetRows(int ARow, const TStrings& Source) {
  RunOrOutOfMemory([&] {
    CheckLineIndex(ARow);
    // The shorter side decides: three strings set on a row of five columns write columns 0 to 2,
    // while 3 and 4 keep their text and object.
    int Count = std::min(Source.Count(), FColCount);
    for (int Col = 0; Col < Count; ++Col) {
      FCells.Set(Col, ARow, Source.Get(Col));
      FCells.SetObject(Col, ARow, Source.GetObject(Col));
    }
    InvalidateGrid();
  });
}

void TStringGrid::SetCols(int ACol, const TStrings& Source) {
  RunOrOutOfMemory([&] {
    CheckLineIndex(ACol);
    int Count = std::min(Source.Count(), FRowCount);
    for (int Row = 0; Row < Count; ++Row) {
      FCells.Set(ACol, Row, Source.Get(Row));
      FCells.SetObject(ACol, Row, Source.GetObject(Row));
    }
    InvalidateGrid();
  });
}

void TStringGrid::ClearRow(int ARow) {
  CheckLineIndex(ARow);
  // Only texts go; the row's objects stay, as do texts in columns from FColCount on.
  FCells.ClearRowTexts(ARow, 0, FColCount);
  InvalidateGrid();
}

void TStringGrid::ClearCol(int ACol) {
  CheckLineIndex(ACol);
  FCells.ClearColTexts(ACol, 0, FRowCount);
  InvalidateGrid();
}

// --- bulk primitives ------------------------------------------------------------------

void TStringGrid::SetRowCells(int ARow, int FirstCol, std::span<const std::string_view> Pieces,
                              std::string_view Line) {
  RunOrOutOfMemory([&] {
    CheckCellIndex(FirstCol, ARow);
    // The size is capped before the cast, since a larger one could turn negative as an int and
    // slip past the check.
    CheckedAdd(FirstCol, static_cast<int>(std::min<std::size_t>(Pieces.size(), INT32_MAX)));
    // With a Line, the store may copy it once and find each non-empty piece by its distance from
    // Line.data(), so those pieces must be views into Line itself.
    if (Line.empty())
      FCells.SetRow(ARow, FirstCol, Pieces);
    else
      FCells.SetRowPieces(ARow, FirstCol, Line, Pieces);
    // The row is tested through a column expected on screen: column 0 when there are fixed
    // columns, otherwise the first scrolled one. Loading rows out of view thus causes no repaints.
    if (IsShown(FFixedCols > 0 ? 0 : FLeftCol, ARow))
      InvalidateGrid();
  });
}

void TStringGrid::SetColCells(int ACol, int FirstRow, std::span<const std::string_view> Pieces) {
  RunOrOutOfMemory([&] {
    CheckCellIndex(ACol, FirstRow);
    CheckedAdd(FirstRow, static_cast<int>(std::min<std::size_t>(Pieces.size(), INT32_MAX)));
    FCells.SetCol(ACol, FirstRow, Pieces);
    InvalidateGrid();
  });
}

void TStringGrid::MoveRows(int From, int Count, int To) {
  CheckLineSpan(From, Count);
  CheckLineSpan(To, Count);
  // To is where the first moved row ends up: with rows A B C D E, From 1, Count 2 and To 3 give A
  // D E B C.
  FCells.MoveRows(From, Count, To);
  InvalidateGrid();
}

void TStringGrid::MoveCols(int From, int Count, int To) {
  CheckLineSpan(From, Count);
  CheckLineSpan(To, Count);
  FCells.MoveCols(From, Count, To);
  InvalidateGrid();
}

void TStringGrid::SwapRows(int Row1, int Row2) {
  CheckLineIndex(Row1);
  CheckLineIndex(Row2);
  FCells.SwapRows(Row1, Row2);
  InvalidateGrid();
}

void TStringGrid::SwapCols(int Col1, int Col2) {
  CheckLineIndex(Col1);
  CheckLineIndex(Col2);
  FCells.SwapCols(Col1, Col2);
  InvalidateGrid();
}

void TStringGrid::PermuteRows(int First, std::span<const int> Order, int KeepCols) {
  CheckLineSpan(First, static_cast<int>(std::min<std::size_t>(Order.size(), INT32_MAX)));
  // Order lists old absolute row numbers by new position: First 2 with {4, 2, 3} puts old row 4 at
  // 2, 2 at 3 and 3 at 4. The first KeepCols cells of each place stay put. An Order that is no
  // permutation of its own range makes the store throw before anything moves.
  FCells.PermuteRows(First, Order, KeepCols);
  InvalidateGrid();
}

void TStringGrid::PermuteCols(int First, std::span<const int> Order, int KeepRows) {
  CheckLineSpan(First, static_cast<int>(std::min<std::size_t>(Order.size(), INT32_MAX)));
  FCells.PermuteCols(First, Order, KeepRows);
  InvalidateGrid();
}

void TStringGrid::PermuteRows(int First, TBigVector<int>&& Order, int KeepCols) {
  CheckLineSpan(First, static_cast<int>(std::min<std::size_t>(Order.size(), INT32_MAX)));
  FCells.PermuteRows(First, std::move(Order), KeepCols);
  InvalidateGrid();
}

void TStringGrid::PermuteCols(int First, TBigVector<int>&& Order, int KeepRows) {
  CheckLineSpan(First, static_cast<int>(std::min<std::size_t>(Order.size(), INT32_MAX)));
  FCells.PermuteCols(First, std::move(Order), KeepRows);
  InvalidateGrid();
}

void TStringGrid::ReserveCells(int Cols, int Rows) {
  CheckedMul(Cols, Rows);
  // This takes memory ahead of a load but leaves FColCount and FRowCount alone; zero or negative
  // arguments reserve nothing.
  FCells.Reserve(Cols, Rows);
}

} // namespace kest
