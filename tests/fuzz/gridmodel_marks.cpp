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

constexpr TShiftState ModifierKeys = ssShift | ssCtrl | ssAlt;

// Shift (Ctrl) alone among the keys; the mouse button and double-click
// bits of a release are not keys.
bool Alone(TShiftState Shift, TShiftState Key) {
  return (Shift & ModifierKeys) == Key;
}

bool IsNavigationKey(std::uint16_t Key) {
  return Key >= VK_PRIOR && Key <= VK_DOWN;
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

void TRefGrid::RowsFollowSelection(const TBaseView& Base) {
  const TGridRect S = Base.Selection;
  const TGridRect L = LastSelection;
  for (int R = S.Top; R <= L.Top - 1; ++R)
    MarkRow(R);
  for (int R = L.Top; R <= S.Top - 1; ++R)
    UnmarkRow(R);
  for (int R = L.Bottom + 1; R <= S.Bottom; ++R)
    MarkRow(R);
  for (int R = S.Bottom + 1; R <= L.Bottom; ++R)
    UnmarkRow(R);
  LastSelection = S;
}

void TRefGrid::SetMarkRange(int Top, int Bottom, int Left, int Right, bool Value) {
  for (int R = Top; R <= Bottom; ++R)
    for (int C = Left; C <= Right; ++C)
      SetCellMark(C, R, Value);
}

void TRefGrid::CellsFollowSelection(const TBaseView& Base) {
  const TGridRect S = Base.Selection;
  const TGridRect L = LastSelection;
  SetMarkRange(S.Top, L.Top - 1, S.Left, S.Right, true);
  SetMarkRange(L.Top, S.Top - 1, L.Left, L.Right, false);
  SetMarkRange(L.Bottom + 1, S.Bottom, S.Left, S.Right, true);
  SetMarkRange(S.Bottom + 1, L.Bottom, L.Left, L.Right, false);
  SetMarkRange(S.Top, S.Bottom, S.Left, L.Left - 1, true);
  SetMarkRange(L.Top, L.Bottom, L.Left, S.Left - 1, false);
  SetMarkRange(S.Top, S.Bottom, L.Right + 1, S.Right, true);
  SetMarkRange(L.Top, L.Bottom, S.Right + 1, L.Right, false);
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

// A press on a cell of a fixed line (a header) with click-sorting on for
// that direction is a header press; a point beside the cells is none.
// Right and middle presses and double presses leave the marks alone. The
// grids here have no sizing options, so no press is a resize press.
void TRefGrid::MouseDown(TMouseButton Button, TShiftState Shift, TGridCoord Cell,
                         const TBaseView& Before, const std::vector<TGridCoord>& Clicks) {
  if (Button != mbLeft) {
    MouseState = 2;
    return;
  }
  if (Shift & ssDouble)
    return;
  if (!FreezeSelection)
    MarksFollowPress(Shift, Before);
  MouseState = 1;
  const bool OnCell = Cell.X >= 0 && Cell.Y >= 0;
  const bool OnRowHeader = ClickSortRows && OnCell && Cell.X < FixedCols;
  const bool OnColHeader = ClickSortCols && OnCell && Cell.Y < FixedRows;
  if (OnRowHeader || OnColHeader)
    HeaderPress(Cell.X, Cell.Y, Clicks);
}

void TRefGrid::MarksFollowRelease(TShiftState Shift, const TBaseView& Base) {
  const TGridRect S = Base.Selection;
  if (SelectMethod == smRange) {
    ClearSelectionMarks();
    MarkSelectionRect(Base);
    return;
  }
  if (Alone(Shift, ssShift)) {
    if (SelectMethod == smCompleteRows)
      RowsFollowSelection(Base);
    else
      CellsFollowSelection(Base);
    return;
  }
  if (Alone(Shift, ssCtrl)) {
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
    SetMarkRange(S.Top, S.Bottom, S.Left, S.Right, true);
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
