// Sorting by clicks on fixed header cells.
//
// The base grid never makes a fixed cell current. A header press therefore
// drops the fixed counts to 0 for a moment, moves the current cell onto the
// pressed cell (the base grid's click notification then dispatches the
// header click) and puts the counts back. Meanwhile SavedFixedRows and
// SavedFixedCols keep the real counts for the sorts.
#include <kest/grid/KestGrid.h>
#include <kest/platform/runthenrestore.h>

namespace kest {

void TKestGrid::Click() {
  DispatchHeaderClick();
}

// A press on column 0 (row 0) of a grid without fixed columns (rows) lands
// on a cell that is already current once the counts are 0, so no
// notification comes; that click is dispatched at the release instead.
void TKestGrid::HeaderPress(int ACol, int ARow) {
  FSavedFixedRows = FixedRows();
  FSavedFixedCols = FixedCols();
  const TGridOptions SavedOptions = Options();
  SetOptions(SavedOptions & ~goRowSelect);
  FHeaderDownOnEdge = (FixedCols() == 0 && ACol == 0) || (FixedRows() == 0 && ARow == 0);
  // A failed sort must not leave the grid without its header lines; a
  // handler that destroyed the grid leaves nothing to restore.
  TLifetime::TWatch Watch(Lifetime());
  auto Restore = [this, SavedOptions, &Watch] {
    if (!Watch.Alive())
      return;
    SetFixedRows(FSavedFixedRows);
    SetFixedCols(FSavedFixedCols);
    SetOptions(SavedOptions);
  };
  RunThenRestore(
      [&] {
        SetFixedRows(0);
        SetFixedCols(0);
        FHeaderDownCol = ACol;
        FHeaderDownRow = ARow;
        FHeaderClick = true;
        SetRow(ARow);
        if (Watch.Alive())
          SetCol(ACol);
      },
      Restore);
}

// While a header press is in progress only the move onto the pressed cell
// dispatches (at the release of an edge press: the move away from it). The
// handler runs before the sort and may switch the sort off.
void TKestGrid::DispatchHeaderClick() {
  if (!FHeaderClick) {
    TStringGrid::Click();
    return;
  }
  const bool AtPressedCell = Col() == FHeaderDownCol && Row() == FHeaderDownRow;
  if (AtPressedCell == FHeaderDownOnEdge)
    return;
  const int FixedRowCount = SavedFixedRows();
  const int FixedColCount = SavedFixedCols();
  const int ACol = Col();
  const int ARow = Row();
  if (ARow < FixedRowCount && ACol < FixedColCount)
    return;
  if (ARow < FixedRowCount || (FHeaderDownOnEdge && FixedRowCount > 0)) {
    if (!RaiseEvent(Lifetime(), FOnFixedColClick, nullptr, ACol))
      return;
    if (FClickSortCols)
      ClickSortByCol(ACol);
    return;
  }
  if (ACol < FixedColCount || (FHeaderDownOnEdge && FixedColCount > 0)) {
    if (!RaiseEvent(Lifetime(), FOnFixedRowClick, nullptr, ARow))
      return;
    if (FClickSortRows)
      ClickSortByRow(ARow);
  }
}

// Each line keeps its own alternation: "a" after an ascending click-sort,
// anything else sorts ascending next. The letters stay with positions.
void TKestGrid::ClickSortLine(std::string& Dirs, int Count, int Line,
                              void (TKestGrid::*Sort)(int)) {
  RunOrOutOfMemory([&] { Dirs.resize(static_cast<std::size_t>(Count), 'd'); });
  CheckRange(Line, Count);
  const bool WasAscending = Dirs[static_cast<std::size_t>(Line)] == 'a';
  SetSortDescending(WasAscending);
  (this->*Sort)(Line);
  Dirs[static_cast<std::size_t>(Line)] = WasAscending ? 'd' : 'a';
}

void TKestGrid::ClickSortByCol(int ACol) {
  ClickSortLine(FColSortDirs, ColCount(), ACol, &TKestGrid::SortCompleteRows);
}

void TKestGrid::ClickSortByRow(int ARow) {
  ClickSortLine(FRowSortDirs, RowCount(), ARow, &TKestGrid::SortCompleteColumns);
}

} // namespace kest
