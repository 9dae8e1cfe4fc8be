// TStringGrid: construction, counts and fixed lines, the current cell and
// the selection, options and focus, repaint requests.
//
//   --- counts and fixed lines
//   --- current cell and selection
//   --- options, editor, drawing switch, focus
//   --- notifications
#include <kest/basegrid/grids.h>

#include <algorithm>

namespace kest {

TStringGrid::TStringGrid() {
  FCells.SetWidthHint(FColCount);
  UpdateShownRange();
}

TStringGrid::~TStringGrid() = default;

// --- counts and fixed lines ------------------------------------------------------

// Cells beyond a lowered count stay in the store and show again when the
// count grows; only the positions that must lie inside the grid move.
void TStringGrid::SetRowCount(int Value) {
  Value = std::max(Value, 1);
  if (Value == FRowCount)
    return;
  if (FFixedRows >= Value)
    FFixedRows = Value - 1;
  FRowCount = Value;
  FCells.NoteChange();
  FRow = std::min(FRow, Value - 1);
  FAnchorRow = std::min(FAnchorRow, Value - 1);
  ClampScrollPosition();
  MetricsChanged();
  InvalidateGrid();
}

void TStringGrid::SetColCount(int Value) {
  Value = std::max(Value, 1);
  if (Value == FColCount)
    return;
  if (FFixedCols >= Value)
    FFixedCols = Value - 1;
  FColCount = Value;
  FCells.NoteChange();
  FCells.SetWidthHint(Value);
  FCol = std::min(FCol, Value - 1);
  FAnchorCol = std::min(FAnchorCol, Value - 1);
  ClampScrollPosition();
  MetricsChanged();
  InvalidateGrid();
}

namespace {

void CheckFixedCount(int Value, int Count) {
  if (Value < 0 || Value >= Count)
    throw EInvalidGridOperation(msg::GridIndexError);
}

} // namespace

void TStringGrid::SetFixedRows(int Value) {
  CheckFixedCount(Value, FRowCount);
  if (Value == FFixedRows)
    return;
  FFixedRows = Value;
  FCol = FAnchorCol = FLeftCol = FFixedCols;
  FRow = FAnchorRow = FTopRow = FFixedRows;
  ClampScrollPosition();
  MetricsChanged();
  InvalidateGrid();
}

void TStringGrid::SetFixedCols(int Value) {
  CheckFixedCount(Value, FColCount);
  if (Value == FFixedCols)
    return;
  FFixedCols = Value;
  FCol = FAnchorCol = FLeftCol = FFixedCols;
  FRow = FAnchorRow = FTopRow = FFixedRows;
  ClampScrollPosition();
  MetricsChanged();
  InvalidateGrid();
}

// --- current cell and selection -------------------------------------------------------

void TStringGrid::SetCol(int Value) {
  if (Value < 0 || Value >= FColCount)
    throw EInvalidGridOperation(msg::GridIndexError);
  if (Value == FCol)
    return;
  MoveCurrent(Value, FRow, false, true);
}

void TStringGrid::SetRow(int Value) {
  if (Value < 0 || Value >= FRowCount)
    throw EInvalidGridOperation(msg::GridIndexError);
  if (Value == FRow)
    return;
  MoveCurrent(FCol, Value, false, true);
}

bool TStringGrid::MoveCurrent(int ACol, int ARow, bool KeepAnchor, bool RaiseClick) {
  bool Changed = ACol != FCol || ARow != FRow;
  // The editor belongs to the cell it was opened on: closing it first lets
  // the view store its text there.
  if (Changed && FEditorMode && !(FOptions & goAlwaysShowEditor))
    SetEditorMode(false);
  bool SelectionChanged = Changed || (!KeepAnchor && (FAnchorCol != ACol || FAnchorRow != ARow));
  FCol = ACol;
  FRow = ARow;
  if (!KeepAnchor) {
    FAnchorCol = ACol;
    FAnchorRow = ARow;
  }
  ScrollIntoView(ACol, ARow);
  if (SelectionChanged)
    InvalidateGrid();
  if (Changed && RaiseClick)
    Click();
  return Changed;
}

TGridRect TStringGrid::Selection() const {
  TGridRect Result{std::min(FAnchorCol, FCol), std::min(FAnchorRow, FRow),
                   std::max(FAnchorCol, FCol), std::max(FAnchorRow, FRow)};
  if (FOptions & goRowSelect) {
    Result.Left = FFixedCols;
    Result.Right = FColCount - 1;
  }
  return Result;
}

void TStringGrid::SetSelection(const TGridRect& Value) {
  if (Value.Left < 0 || Value.Top < 0 || Value.Right >= FColCount || Value.Bottom >= FRowCount ||
      Value.Left > Value.Right || Value.Top > Value.Bottom)
    throw EInvalidGridOperation(msg::GridIndexError);
  FAnchorCol = Value.Left;
  FAnchorRow = Value.Top;
  MoveCurrent(Value.Right, Value.Bottom, true, false);
  InvalidateGrid();
}

// --- options, editor, drawing switch, focus -------------------------------------------

void TStringGrid::SetOptions(TGridOptions Value) {
  if (Value == FOptions)
    return;
  FOptions = Value;
  if (FEditorMode && !(FOptions & goEditing))
    SetEditorMode(false);
  if ((FOptions & goEditing) && (FOptions & goAlwaysShowEditor))
    SetEditorMode(true);
  MetricsChanged();
  InvalidateGrid();
}

// Editing needs goEditing and a current cell outside the fixed lines.
void TStringGrid::SetEditorMode(bool Value) {
  if (Value && (!(FOptions & goEditing) || FCol < FFixedCols || FRow < FFixedRows))
    return;
  if (Value == FEditorMode)
    return;
  FEditorMode = Value;
  if (FListener)
    FListener->EditorModeChanged();
  InvalidateCell(FCol, FRow);
}

void TStringGrid::SetDefaultDrawing(bool Value) {
  if (Value == FDefaultDrawing)
    return;
  FDefaultDrawing = Value;
  InvalidateGrid();
}

void TStringGrid::SetFocus() {
  if (FFocused)
    return;
  FFocused = true;
  InvalidateCell(FCol, FRow);
}

void TStringGrid::KillFocus() {
  FSelecting = false;
  if (!FFocused)
    return;
  FFocused = false;
  InvalidateCell(FCol, FRow);
}

// --- notifications ------------------------------------------------------------------------

void TStringGrid::InvalidateCell(int ACol, int ARow) {
  if (FListener && IsShown(ACol, ARow))
    FListener->InvalidateCell(ACol, ARow);
}

void TStringGrid::InvalidateGrid() {
  if (FListener)
    FListener->InvalidateGrid();
}

void TStringGrid::MetricsChanged() {
  UpdateShownRange();
  if (FListener)
    FListener->GridMetricsChanged();
}

} // namespace kest
