// Selection marks and the grid's own cell painting.
#include "KestGrid.h"

namespace kest {

void TKestGrid::SetSelectMethod(TKestSelectMethod Value) {
  FSelectMethod = Value;
}

void TKestGrid::DrawCell(int ACol, int ARow, TRect Rect, TGridDrawState State) {
  TStringGrid::DrawCell(ACol, ARow, Rect, State);
}

void TKestGrid::BuildMarkStrings() {}
void TKestGrid::FitSelectionMarks() {}
void TKestGrid::ClearSelectionMarks() {}
void TKestGrid::MarkSelectionRect() {}
bool TKestGrid::IsCellMarked(int, int) {
  return false;
}
void TKestGrid::SetCellMark(int, int, bool) {}
void TKestGrid::MarkRow(int) {}
void TKestGrid::UnmarkRow(int) {}
void TKestGrid::RowsFollowSelection() {}
void TKestGrid::CellsFollowSelection() {}
void TKestGrid::PaintCellDirect(int, int, TColor, TColor, bool) {}

} // namespace kest
