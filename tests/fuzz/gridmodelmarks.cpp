// The reference grid: the mark store and its routines, the mouse and key
// handlers, and click-sorting on fixed cells. Painting is left out: only
// what the routines do to the store and the fields counts here.
//
// Sections:
//   the store
//   mouse
//   keys
//   click-sorting
#include "tests/fuzz/gridmodel.h"

#include <algorithm>

namespace kest::fuzz {

namespace {

std::size_t Width(int Count) {
  return static_cast<std::size_t>(Count);
}

// Which of Shift, Ctrl and Alt a shift state holds; the mouse button and
// double-click bits of a release are no keys.
TShiftState KeysHeld(TShiftState Shift) {
  return Shift & (ssShift | ssCtrl | ssAlt);
}

// Page Up, Page Down, End, Home and the four arrows.
bool IsNavigationKey(std::uint16_t Key) {
  return Key >= 33 && Key <= 40;
}

// --- where a press lands, from the base grid's measures

// The grid line after each line of an axis: drawn when either of the
// axis's two line options is on.
int LineWidth(const TPressView& Press, bool Columns) {
  const TGridOptions Lines =
      Columns ? (goFixedVertLine | goVertLine) : (goFixedHorzLine | goHorzLine);
  return (Press.Options & Lines) ? Press.GridLineWidth : 0;
}

// Where the fixed lines end and the scrolled ones begin.
long long FixedBoundary(const TAxisView& Axis, int Line) {
  long long End = 0;
  for (int Extent : Axis.FixedExtents)
    End += Extent + Line;
  return End;
}

// The line under Pos: the fixed lines from 0, then the shown ones, each
// reaching up to its extent and the grid line after it. A point outside the
// client area lies on no line.
int LineUnder(const TAxisView& Axis, int Line, int Pos) {
  if (Pos < 0 || Pos >= Axis.Client)
    return -1;
  long long End = 0;
  for (std::size_t K = 0; K < Axis.FixedExtents.size(); ++K) {
    End += Axis.FixedExtents[K] + Line;
    if (End > Pos)
      return static_cast<int>(K);
  }
  for (std::size_t K = 0; K < Axis.ShownExtents.size(); ++K) {
    End += Axis.ShownExtents[K] + Line;
    if (End > Pos)
      return Axis.FirstShown + static_cast<int>(K);
  }
  return -1;
}

// Whether Pos lies on a grabbable border: a zone 7 pixels wide (the grid
// line itself when that is wider) around the end of each shown line, and at
// the client edge.
bool OnBorder(const TAxisView& Axis, int Line, int Pos) {
  const int Zone = Line >= 7 ? Line : 7;
  const int Back = Line >= 7 ? 0 : (7 - Line) / 2;
  long long End = FixedBoundary(Axis, Line);
  for (int Extent : Axis.ShownExtents) {
    End += Extent;
    if (End > Axis.Client)
      break;
    if (Pos >= End - Back && Pos <= End - Back + Zone)
      return true;
    End += Line;
  }
  return Pos >= Axis.Client - Back && Pos <= Axis.Client;
}

// Column borders are grabbed within the fixed rows right of the fixed
// columns, row borders within the fixed columns below the fixed rows.
bool IsResizePress(const TPressView& Press) {
  const int ColLine = LineWidth(Press, true);
  const int RowLine = LineWidth(Press, false);
  const long long FixedWidth = FixedBoundary(Press.Cols, ColLine);
  const long long FixedHeight = FixedBoundary(Press.Rows, RowLine);
  if ((Press.Options & goColSizing) && Press.X > FixedWidth)
    return Press.Y < FixedHeight && OnBorder(Press.Cols, ColLine, Press.X);
  return (Press.Options & goRowSizing) && Press.Y > FixedHeight && Press.X < FixedWidth &&
         OnBorder(Press.Rows, RowLine, Press.Y);
}

} // namespace

// --- the store ----------------------------------------------------------------------

void TRefGrid::BuildMarkStrings() {
  BlankMarks.assign(Width(ColCount), '0');
  FullMarks.assign(Width(ColCount), '1');
}

// Rows are added as blank strings of the current ColCount; when the first
// string's length is off, every string is cut or filled with "0".
void TRefGrid::FitSelectionMarks() {
  if (BlankMarks.size() != Width(ColCount))
    BuildMarkStrings();
  Marks.resize(Width(RowCount), BlankMarks);
  if (Marks.empty() || Marks.front().size() == Width(ColCount))
    return;
  for (std::string& Row : Marks)
    Row.resize(Width(ColCount), '0');
}

void TRefGrid::ClearSelectionMarks() {
  FitSelectionMarks();
  BuildMarkStrings();
  Marks.assign(Width(RowCount), BlankMarks);
}

// A mark beyond the end of a row's string is not set; setting it fills
// the string with "0" up to it.
void TRefGrid::SetMarkChar(int C, int R, char Mark) {
  std::string& Row = Marks[static_cast<std::size_t>(R)];
  if (Row.size() <= Width(C))
    Row.resize(Width(C) + 1, '0');
  Row[Width(C)] = Mark;
}

void TRefGrid::MarkSelectionRect(const TBaseView& Base) {
  FitSelectionMarks();
  const TGridRect S = Base.Selection;
  for (int R = S.Top; R <= S.Bottom; ++R)
    for (int C = S.Left; C <= S.Right; ++C)
      SetMarkChar(C, R, '1');
}

bool TRefGrid::IsCellMarked(int C, int R) {
  FitSelectionMarks();
  if (C < 0 || R < 0 || C >= ColCount || R >= RowCount)
    return false;
  const std::string& Row = Marks[static_cast<std::size_t>(R)];
  return Width(C) < Row.size() && Row[Width(C)] != '0';
}

void TRefGrid::SetCellMark(int C, int R, bool Value) {
  FitSelectionMarks();
  if (C < 0 || R < 0 || C >= ColCount || R >= RowCount)
    return;
  if (IsCellMarked(C, R) == Value)
    return;
  if (SelectMethod == smCompleteRows) {
    if (Value)
      MarkRow(R);
    else
      UnmarkRow(R);
    return;
  }
  SetMarkChar(C, R, Value ? '1' : '0');
}

void TRefGrid::MarkRow(int R) {
  FitSelectionMarks();
  if (R < 0 || R >= RowCount)
    return;
  Marks[static_cast<std::size_t>(R)] = FullMarks;
}

void TRefGrid::UnmarkRow(int R) {
  FitSelectionMarks();
  if (R < 0 || R >= RowCount)
    return;
  Marks[static_cast<std::size_t>(R)] = BlankMarks;
}

// Above the rectangles, then below them: the new one's rows beyond the old
// are marked, then the old one's beyond the new unmarked.
void TRefGrid::RowsFollowSelection(const TBaseView& Base) {
  const TGridRect S = Base.Selection;
  const TGridRect L = LastSelection;
  struct TRows {
    int First, Last;
    bool Mark;
  };
  const TRows Spans[] = {
      {S.Top, L.Top - 1, true},
      {L.Top, S.Top - 1, false},
      {L.Bottom + 1, S.Bottom, true},
      {S.Bottom + 1, L.Bottom, false},
  };
  for (const TRows& Span : Spans)
    for (int R = Span.First; R <= Span.Last; ++R) {
      if (Span.Mark)
        MarkRow(R);
      else
        UnmarkRow(R);
    }
  LastSelection = S;
}

// Above, below, left of and right of the rectangles in turn: the new one's
// cells beyond the old are marked, then the old one's beyond the new
// unmarked, cell by cell, so that marks made elsewhere stay.
void TRefGrid::CellsFollowSelection(const TBaseView& Base) {
  const TGridRect S = Base.Selection;
  const TGridRect L = LastSelection;
  struct TBand {
    int FirstRow, LastRow, FirstCol, LastCol;
    bool Mark;
  };
  const TBand Bands[] = {
      {S.Top, L.Top - 1, S.Left, S.Right, true},
      {L.Top, S.Top - 1, L.Left, L.Right, false},
      {L.Bottom + 1, S.Bottom, S.Left, S.Right, true},
      {S.Bottom + 1, L.Bottom, L.Left, L.Right, false},
      {S.Top, S.Bottom, S.Left, L.Left - 1, true},
      {L.Top, L.Bottom, L.Left, S.Left - 1, false},
      {S.Top, S.Bottom, L.Right + 1, S.Right, true},
      {L.Top, L.Bottom, S.Right + 1, L.Right, false},
  };
  for (const TBand& Band : Bands)
    for (int R = Band.FirstRow; R <= Band.LastRow; ++R)
      for (int C = Band.FirstCol; C <= Band.LastCol; ++C)
        SetCellMark(C, R, Band.Mark);
  LastSelection = S;
}

void TRefGrid::SetSelectMethod(TKestSelectMethod Value, const TBaseView& Base) {
  if (Value == SelectMethod)
    return;
  BuildMarkStrings();
  Marks.assign(Width(RowCount), BlankMarks);
  SelectMethod = Value;
  if (Value != smCompleteRows) {
    MarkSelectionRect(Base);
    return;
  }
  for (int R = Base.Selection.Top; R <= Base.Selection.Bottom; ++R)
    MarkRow(R);
}

// Every shown cell is painted: the store is fitted unless a press, a header
// press or a key is going on; reading whether a cell is marked (any method
// but smRange) fits it anyway.
void TRefGrid::Paint() {
  if ((MouseState != 1 && !HeaderClick && !KeyHeld) || SelectMethod != smRange)
    FitSelectionMarks();
}

// --- mouse ---------------------------------------------------------------------------

void TRefGrid::MarksFollowPress(TShiftState Shift, const TBaseView& Base) {
  switch (SelectMethod) {
  case smRange:
    if (!(Shift & ssShift))
      ClearSelectionMarks();
    return;
  case smCompleteRows:
    RowsFollowSelection(Base);
    return;
  case smFree:
    if (Shift & ssCtrl) {
      CellsFollowSelection(Base);
      return;
    }
    ClearSelectionMarks();
    MarkSelectionRect(Base);
    return;
  }
}

// Right and middle presses, double presses and resize presses leave the
// marks alone. A press on a cell of a fixed column (row) with click-sorting
// of rows (columns) on is a header press; the header press makes its cell
// current, so a point below the last row (beside the last column) is none.
void TRefGrid::MouseDown(TMouseButton Button, TShiftState Shift, const TPressView& Press,
                         const TBaseView& Before, const std::vector<TGridCoord>& Clicks) {
  if (Button != mbLeft) {
    MouseState = 2;
    return;
  }
  if (Shift & ssDouble)
    return;
  if (IsResizePress(Press))
    return;
  const int C = LineUnder(Press.Cols, LineWidth(Press, true), Press.X);
  const int R = LineUnder(Press.Rows, LineWidth(Press, false), Press.Y);
  if (!FreezeSelection)
    MarksFollowPress(Shift, Before);
  MouseState = 1;
  if (C < 0 || R < 0)
    return;
  if ((ClickSortRows && C < FixedCols) || (ClickSortCols && R < FixedRows))
    HeaderPress(C, R, Clicks);
}

void TRefGrid::MarksFollowRelease(TShiftState Shift, const TBaseView& Base) {
  const TGridRect S = Base.Selection;
  if (SelectMethod == smRange) {
    ClearSelectionMarks();
    MarkSelectionRect(Base);
    return;
  }
  if (KeysHeld(Shift) == ssShift) {
    if (SelectMethod == smCompleteRows)
      RowsFollowSelection(Base);
    else
      CellsFollowSelection(Base);
    return;
  }
  if (KeysHeld(Shift) == ssCtrl) {
    for (int R = S.Top; R <= S.Bottom; ++R) {
      if (SelectMethod != smCompleteRows) {
        for (int C = S.Left; C <= S.Right; ++C)
          SetCellMark(C, R, !IsCellMarked(C, R));
        continue;
      }
      if (IsCellMarked(Base.Col, R))
        UnmarkRow(R);
      else
        MarkRow(R);
    }
    LastSelection = S;
    return;
  }
  ClearSelectionMarks();
  if (SelectMethod == smCompleteRows)
    for (int R = S.Top; R <= S.Bottom; ++R)
      MarkRow(R);
  else
    for (int R = S.Top; R <= S.Bottom; ++R)
      for (int C = S.Left; C <= S.Right; ++C)
        SetCellMark(C, R, true);
  LastSelection = S;
}

// The header click of an edge press waits for the release; should it
// fail, the press still ends.
void TRefGrid::MouseUp(TShiftState Shift, const TBaseView& Before) {
  if (HeaderClick && (ClickSortCols || ClickSortRows) && HeaderDownOnEdge) {
    try {
      DispatchHeaderClick({Before.Col, Before.Row});
    } catch (...) {
      HeaderClick = false;
      MouseState = 0;
      throw;
    }
    HeaderClick = false;
    MouseState = 0;
    return;
  }
  HeaderClick = false;
  FitSelectionMarks();
  if (MouseState == 1 && !FreezeSelection)
    MarksFollowRelease(Shift, Before);
  MouseState = 0;
}

// --- keys -----------------------------------------------------------------------------

void TRefGrid::KeyDown(std::uint16_t Key, const TBaseView& After,
                       const std::vector<TGridCoord>& ClickCells) {
  KeyHeld = true;
  Clicks(ClickCells);
  if (!IsNavigationKey(Key) || FreezeSelection)
    return;
  switch (SelectMethod) {
  case smRange:
    ClearSelectionMarks();
    MarkSelectionRect(After);
    return;
  case smCompleteRows:
    RowsFollowSelection(After);
    return;
  case smFree:
    CellsFollowSelection(After);
    return;
  }
}

void TRefGrid::KeyUp(std::uint16_t Key, const TBaseView& Base) {
  FitSelectionMarks();
  KeyHeld = false;
  if (FreezeSelection || !IsNavigationKey(Key))
    return;
  if (SelectMethod == smCompleteRows)
    RowsFollowSelection(Base);
  else if (SelectMethod == smFree)
    CellsFollowSelection(Base);
}

// --- click-sorting ---------------------------------------------------------------------

void TRefGrid::Clicks(const std::vector<TGridCoord>& ClickCells) {
  for (TGridCoord Current : ClickCells)
    DispatchHeaderClick(Current);
}

// The fixed counts drop to 0 while the pressed cell becomes current; the
// base grid's click notifications of that move dispatch the click.
void TRefGrid::HeaderPress(int C, int R, const std::vector<TGridCoord>& ClickCells) {
  SavedFixedRows = FixedRows;
  SavedFixedCols = FixedCols;
  HeaderDownOnEdge = (FixedCols == 0 && C == 0) || (FixedRows == 0 && R == 0);
  HeaderDownCol = C;
  HeaderDownRow = R;
  HeaderClick = true;
  Clicks(ClickCells);
}

void TRefGrid::DispatchHeaderClick(TGridCoord Current) {
  if (!HeaderClick)
    return;
  const bool AtPressedCell = Current.X == HeaderDownCol && Current.Y == HeaderDownRow;
  if (AtPressedCell == HeaderDownOnEdge)
    return;
  const int Fr = EffectiveFixedRows();
  const int Fc = EffectiveFixedCols();
  if (Current.Y < Fr && Current.X < Fc)
    return;
  if (Current.Y < Fr || (HeaderDownOnEdge && Fr > 0)) {
    if (ClickSortCols)
      ClickSortLine(ColSortDirs, ColCount, Current.X, true);
    return;
  }
  if ((Current.X < Fc || (HeaderDownOnEdge && Fc > 0)) && ClickSortRows)
    ClickSortLine(RowSortDirs, RowCount, Current.Y, false);
}

// Each header keeps its own alternation, ascending first.
void TRefGrid::ClickSortLine(std::string& Dirs, int Count, int Line, bool Rows) {
  Dirs.resize(Width(Count), 'd');
  CheckRange(Line, Count);
  const bool WasAscending = Dirs[Width(Line)] == 'a';
  SortDescending = WasAscending;
  if (Rows)
    SortCompleteRows(Line);
  else
    SortCompleteColumns(Line);
  Dirs[Width(Line)] = WasAscending ? 'd' : 'a';
}

} // namespace kest::fuzz
