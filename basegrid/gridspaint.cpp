#include <kest/basegrid/grids.h>

#include <algorithm>

namespace kest {

void TStringGrid::SetColor(TColor Value) {
  FColor = Value;
  InvalidateGrid();
}

void TStringGrid::SetFixedColor(TColor Value) {
  FFixedColor = Value;
  InvalidateGrid();
}

void TStringGrid::SetFontColor(TColor Value) {
  FFontColor = Value;
  InvalidateGrid();
}

void TStringGrid::SetCanvas(TCanvas* Canvas) {
  // Null selects FNullCanvas, so the paint methods dereference FCanvas unchecked. Only the pointer
  // is kept: a caller's canvas must outlive its use here.
  FCanvas = Canvas ? Canvas : &FNullCanvas;
  InvalidateGrid();
}

// The focused current cell shows a focus frame instead of the highlight,
// unless goDrawFocusSelected asks for both.
TGridDrawState TStringGrid::CellState(int ACol, int ARow) const {
  // Returning early keeps fixed cells free of focus and selection flags.
  if (ACol < FFixedCols || ARow < FFixedRows)
    return gdFixed;
  TGridDrawState State = 0;
  bool FocusedCell = FFocused && ACol == FCol && ARow == FRow;
  if (FocusedCell)
    State |= gdFocused;
  TGridRect Sel = Selection();
  bool InSelection = ACol >= Sel.Left && ACol <= Sel.Right && ARow >= Sel.Top && ARow <= Sel.Bottom;
  // goRowSelect also highlights the focused cell, so the selected row has no gap.
  if (InSelection && (!FocusedCell || (FOptions & (goDrawFocusSelected | goRowSelect))))
    State |= gdSelected;
  return State;
}

void TStringGrid::PaintCell(int ACol, int ARow) {
  if (ACol < 0 || ARow < 0 || ACol >= FColCount || ARow >= FRowCount)
    return;
  // A cell scrolled out of view gets an empty rectangle here, which PaintCellAt skips.
  PaintCellAt(ACol, ARow, CellRect(ACol, ARow));
}

bool TStringGrid::PaintCellAt(int ACol, int ARow, const TRect& Rect) {
  if (Rect.IsEmpty())
    return true;
  TGridDrawState State = CellState(ACol, ARow);
  if (State & gdFixed) {
    FCanvas->BrushColor = FFixedColor;
    FCanvas->FontColor = clBtnText;
  } else if (State & gdSelected) {
    FCanvas->BrushColor = clHighlight;
    FCanvas->FontColor = clHighlightText;
  } else {
    FCanvas->BrushColor = FColor;
    FCanvas->FontColor = FFontColor;
  }
  TLifetime::TWatch Watch(FLifetime);
  DrawCell(ACol, ARow, Rect, State);
  if (!Watch.Alive())
    return false;
  if ((State & gdFocused) && FDefaultDrawing && !(FOptions & goDrawFocusSelected))
    FCanvas->DrawFocusRect(Rect);
  return true;
}

void TStringGrid::DrawCell(int ACol, int ARow, TRect Rect, TGridDrawState State) {
  (void)State;
  if (!FDefaultDrawing)
    return;
  FCanvas->FillRect(Rect);
  FCanvas->TextRect(Rect, Rect.Left + 2, Rect.Top + 2, std::string(FCells.Get(ACol, ARow)));
}

void TStringGrid::PaintGrid() {
  std::vector<TShownLine> Cols = ShownLines(true);
  std::vector<TShownLine> Rows = ShownLines(false);
  // The lines stay those measured here, whatever a cell's painting changes
  // of the grid: every cell of any index can be painted.
  for (const TShownLine& Row : Rows)
    for (const TShownLine& Col : Cols)
      if (!PaintCellAt(Col.Index, Row.Index, {Col.Start, Row.Start, Col.End, Row.End}))
        return;
  PaintGridLines(Cols, Rows);
}

// Lines in the fixed area are drawn dark, the others light, each only when
// its option asks for it.
void TStringGrid::PaintGridLines(const std::vector<TShownLine>& Cols,
                                 const std::vector<TShownLine>& Rows) {
  // back() below needs at least one line on each axis.
  if (Cols.empty() || Rows.empty())
    return;
  int Width = VertLineWidth();
  int Height = HorzLineWidth();
  // Last pixel inclusive: columns ending at 200 with width 1 give 200 in a 300 pixel client, but
  // 149 in a 150 pixel one.
  int Right = std::min(CheckedAdd(Cols.back().End, Width), FClientWidth) - 1;
  int Bottom = std::min(CheckedAdd(Rows.back().End, Height), FClientHeight) - 1;
  for (const TShownLine& Col : Cols) {
    bool Fixed = Col.Index < FFixedCols;
    if (!(FOptions & (Fixed ? goFixedVertLine : goVertLine)))
      continue;
    // Fills the gap ShownLines left: End 64 and Width 2 paint 64 and 65, and the next column
    // starts at 66.
    for (int X = Col.End; X < Col.End + Width; ++X)
      FCanvas->Line(X, 0, X, Bottom, Fixed ? clBlack : clSilver);
  }
  for (const TShownLine& Row : Rows) {
    bool Fixed = Row.Index < FFixedRows;
    if (!(FOptions & (Fixed ? goFixedHorzLine : goHorzLine)))
      continue;
    for (int Y = Row.End; Y < Row.End + Height; ++Y)
      FCanvas->Line(0, Y, Right, Y, Fixed ? clBlack : clSilver);
  }
}

} // namespace kest
