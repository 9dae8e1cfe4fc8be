// Base input handling of TStringGrid.
//
//   --- mouse     presses, sizing lines by dragging, Click and DblClick
//   --- keyboard  navigation, Tab, the editor's keys, KeyUp and KeyPress
#include <kest/basegrid/grids.h>

#include <algorithm>

namespace kest {

// --- mouse ----------------------------------------------------------------------------------

void TStringGrid::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  SetFocus();
  TLifetime::TWatch Watch(FLifetime);
  if (Button == mbLeft && (Shift & ssDouble)) {
    DblClick();
    if (!Watch.Alive())
      return;
    SetEditorMode(true);
  } else if (Button == mbLeft && !StartSizing(X, Y)) {
    TGridCoord Cell = MouseCoord(X, Y);
    // Fixed cells are headers: a press there never makes them current.
    if (Cell.X >= FFixedCols && Cell.Y >= FFixedRows) {
      bool Extend = (Shift & ssShift) && (FOptions & goRangeSelect);
      MoveCurrent(Cell.X, Cell.Y, Extend, false);
      FSelecting = true;
    }
  }
  RaiseEvent(FLifetime, FOnMouseDown, this, Button, Shift, X, Y);
}

// Dragging stretches the selection from the anchor; over the fixed lines it
// stops at the first scrolled line, beyond the client edge it keeps the
// axis where it was.
void TStringGrid::MouseMove(TShiftState Shift, int X, int Y) {
  if (FSizingCol >= 0)
    SetColWidths(FSizingCol, std::max(X - FSizingOrigin, 0));
  if (FSizingRow >= 0)
    SetRowHeights(FSizingRow, std::max(Y - FSizingOrigin, 0));
  if (FSelecting && (FOptions & goRangeSelect)) {
    TGridCoord Cell = MouseCoord(X, Y);
    int NewCol = Cell.X < 0 ? FCol : std::max(Cell.X, FFixedCols);
    int NewRow = Cell.Y < 0 ? FRow : std::max(Cell.Y, FFixedRows);
    MoveCurrent(NewCol, NewRow, true, false);
  }
  RaiseEvent(FLifetime, FOnMouseMove, this, Shift, X, Y);
}

// A press and release on a cell is a click on it, whether or not the press
// moved the current cell.
void TStringGrid::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  bool Clicked = Button == mbLeft && FSelecting;
  FSelecting = false;
  FSizingCol = FSizingRow = -1;
  TLifetime::TWatch Watch(FLifetime);
  if (Clicked)
    Click();
  if (Watch.Alive())
    RaiseEvent(FLifetime, FOnMouseUp, this, Button, Shift, X, Y);
}

// Column borders are grabbed within the fixed rows, row borders within the
// fixed columns, as the headers are where a user looks for them. Right of
// the fixed columns only column borders count.
TStringGrid::TSizingHit TStringGrid::SizingHitAt(int X, int Y) const {
  int FixedWidth = FixedExtent(true);
  int FixedHeight = FixedExtent(false);
  if ((FOptions & goColSizing) && X > FixedWidth) {
    if (Y >= FixedHeight)
      return {};
    return {true, SizingLineAt(true, X)};
  }
  if ((FOptions & goRowSizing) && Y > FixedHeight && X < FixedWidth)
    return {false, SizingLineAt(false, Y)};
  return {};
}

bool TStringGrid::IsSizingPress(int X, int Y) const {
  return SizingHitAt(X, Y).Line >= 0;
}

bool TStringGrid::StartSizing(int X, int Y) {
  TSizingHit Hit = SizingHitAt(X, Y);
  if (Hit.Line < 0)
    return false;
  (Hit.Columns ? FSizingCol : FSizingRow) = Hit.Line;
  FSizingOrigin = LineStart(Hit.Columns, Hit.Line);
  return true;
}

void TStringGrid::Click() {
  RaiseEvent(FLifetime, FOnClick, this);
}

void TStringGrid::DblClick() {
  RaiseEvent(FLifetime, FOnDblClick, this);
}

// --- keyboard -------------------------------------------------------------------------------

void TStringGrid::KeyDown(std::uint16_t& Key, TShiftState Shift) {
  if (!RaiseEvent(FLifetime, FOnKeyDown, this, Key, Shift) || Key == 0)
    return;
  if (FEditorMode && HandleEditorKey(Key))
    return;
  if ((Key == VK_RETURN || Key == VK_F2) && !FEditorMode) {
    SetEditorMode(true);
    return;
  }
  int NewCol = FCol;
  int NewRow = FRow;
  if (Key == VK_TAB) {
    if ((FOptions & goTabs) && TabTarget(Shift & ssShift, NewCol, NewRow))
      MoveCurrent(NewCol, NewRow, false, true);
    return;
  }
  if (!NavigationTarget(Key, Shift, NewCol, NewRow))
    return;
  // Paging scrolls by the same amount, so the cell keeps its place on screen.
  if ((Key == VK_NEXT || Key == VK_PRIOR) && !(Shift & ssCtrl))
    SetTopRow(FTopRow + (NewRow - FRow));
  bool Extend = (Shift & ssShift) && (FOptions & goRangeSelect);
  MoveCurrent(NewCol, NewRow, Extend, true);
}

// Keys the in-place editor keeps for itself; true when the key is done.
bool TStringGrid::HandleEditorKey(std::uint16_t Key) {
  switch (Key) {
  case VK_RETURN:
  case VK_F2:
  case VK_ESCAPE:
    if (!(FOptions & goAlwaysShowEditor))
      SetEditorMode(false);
    return true;
  case VK_LEFT:
  case VK_RIGHT:
  case VK_HOME:
  case VK_END:
  case VK_INSERT:
  case VK_DELETE:
    return true;
  default:
    return false;
  }
}

bool TStringGrid::NavigationTarget(std::uint16_t Key, TShiftState Shift, int& ACol,
                                   int& ARow) const {
  bool Ctrl = Shift & ssCtrl;
  int LastCol = FColCount - 1;
  int LastRow = FRowCount - 1;
  int Page = std::max(VisibleRowCount(), 1);
  switch (Key) {
  case VK_LEFT:
    ACol = std::max(FFixedCols, ACol - 1);
    return true;
  case VK_RIGHT:
    ACol = std::min(LastCol, CheckedAdd(ACol, 1));
    return true;
  case VK_UP:
    ARow = std::max(FFixedRows, ARow - 1);
    return true;
  case VK_DOWN:
    ARow = std::min(LastRow, CheckedAdd(ARow, 1));
    return true;
  case VK_PRIOR:
    ARow = Ctrl ? FTopRow : std::max(FFixedRows, CheckedSub(ARow, Page));
    return true;
  case VK_NEXT:
    ARow = Ctrl ? std::min(LastRow, CheckedAdd(FTopRow, Page - 1))
                : std::min(LastRow, CheckedAdd(ARow, Page));
    return true;
  case VK_HOME:
    ACol = FFixedCols;
    if (Ctrl)
      ARow = FFixedRows;
    return true;
  case VK_END:
    ACol = LastCol;
    if (Ctrl)
      ARow = LastRow;
    return true;
  default:
    return false;
  }
}

// Tab walks row by row through the non-fixed cells and stops at either end.
bool TStringGrid::TabTarget(bool Backwards, int& ACol, int& ARow) const {
  if (!Backwards) {
    if (ACol + 1 < FColCount) {
      ++ACol;
      return true;
    }
    if (ARow + 1 >= FRowCount)
      return false;
    ACol = FFixedCols;
    ++ARow;
    return true;
  }
  if (ACol - 1 >= FFixedCols) {
    --ACol;
    return true;
  }
  if (ARow - 1 < FFixedRows)
    return false;
  ACol = FColCount - 1;
  --ARow;
  return true;
}

void TStringGrid::KeyUp(std::uint16_t& Key, TShiftState Shift) {
  RaiseEvent(FLifetime, FOnKeyUp, this, Key, Shift);
}

// A printable character typed on a grid that allows editing opens the
// editor; the view then hands the character to it.
void TStringGrid::KeyPress(char& Key) {
  if (!RaiseEvent(FLifetime, FOnKeyPress, this, Key) || Key == 0 || FEditorMode)
    return;
  if (static_cast<unsigned char>(Key) >= 32 && Key != 127)
    SetEditorMode(true);
}

} // namespace kest
