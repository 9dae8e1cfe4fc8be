// Mouse and keyboard: the marks follow presses, releases and navigation keys.
//
//   --- mouse  presses and releases, the marks they toggle
//   --- keys   navigation keys and the marks that follow them
//
// There is no mouse-move handling here: while the left button is held the
// base grid alone stretches its selection, and the marks catch up at the
// release.
#include <kest/grid/KestGrid.h>
#include <kest/platform/runthenrestore.h>

namespace kest {

namespace {

constexpr TShiftState ModifierKeys = ssShift | ssCtrl | ssAlt;

// Only Shift, Ctrl and Alt count as keys: a release may carry the bit of
// its own button (ssLeft) or ssDouble, and that must not turn a Shift-click
// into a plain one.
bool Alone(TShiftState Shift, TShiftState Key) {
  return (Shift & ModifierKeys) == Key;
}

bool IsNavigationKey(std::uint16_t Key) {
  return Key >= VK_PRIOR && Key <= VK_DOWN;
}

} // namespace

// --- mouse -------------------------------------------------------------------------

// Presses the marks do not follow (right and middle button, double press)
// never reach the base grid, so they raise no OnMouseDown either.
void TKestGrid::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (CanFocus())
    SetFocus();
  if (!Focused()) {
    TStringGrid::MouseDown(Button, Shift, X, Y);
    return;
  }
  if (Button != mbLeft) {
    FMouseState = msOtherButton;
    return;
  }
  if (Shift & ssDouble) {
    DblClick();
    return;
  }
  if (IsSizingPress(X, Y)) {
    TStringGrid::MouseDown(Button, Shift, X, Y);
    return;
  }
  const TGridCoord Cell = MouseCoord(X, Y);
  if (!FFreezeSelection)
    MarksFollowPress(Shift);
  FMouseState = msMarking;
  // A header press needs a cell under the point: a press on the empty room
  // beside the last column (below the last row) of a header line has no
  // cell to make current and goes to the base grid, which ignores it.
  const bool OnCell = Cell.X >= 0 && Cell.Y >= 0;
  const bool OnRowHeader = FClickSortRows && OnCell && Cell.X < FixedCols();
  const bool OnColHeader = FClickSortCols && OnCell && Cell.Y < FixedRows();
  if (OnRowHeader || OnColHeader) {
    HeaderPress(Cell.X, Cell.Y);
    return;
  }
  TStringGrid::MouseDown(Button, Shift, X, Y);
}

// The base selection is still the one from before the press.
void TKestGrid::MarksFollowPress(TShiftState Shift) {
  switch (FSelectMethod) {
  case smRange:
    if (!(Shift & ssShift))
      ClearSelectionMarks();
    return;
  case smCompleteRows:
    RowsFollowSelection();
    return;
  case smFree:
    if (Shift & ssCtrl) {
      CellsFollowSelection();
      return;
    }
    // The release extends from the anchor; the cells Ctrl marked stay.
    if (FExtendedSelection && (Shift & ssShift))
      return;
    ClearSelectionMarks();
    MarkSelectionRect();
    return;
  }
}

void TKestGrid::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  // A press on column 0 or row 0 of a grid without fixed lines in that
  // direction sorts only now (see HeaderPress). Should that sort fail, the
  // press still ends here: left in progress, it would turn every later move
  // of the current cell into another header click.
  if (FHeaderClick && (FClickSortCols || FClickSortRows) && FHeaderDownOnEdge) {
    TLifetime::TWatch Watch(Lifetime());
    RunThenRestore([&] { DispatchHeaderClick(); },
                   [&] {
                     if (!Watch.Alive())
                       return;
                     FHeaderClick = false;
                     FMouseState = msUp;
                   });
    if (Watch.Alive())
      TStringGrid::MouseUp(Button, Shift, X, Y);
    return;
  }
  FHeaderClick = false;
  FitSelectionMarks();
  if (FMouseState == msMarking && !FFreezeSelection)
    MarksFollowRelease(Shift);
  FMouseState = msUp;
  TStringGrid::MouseUp(Button, Shift, X, Y);
}

// The base selection now includes the press and any drag. Shift extends,
// Ctrl toggles; with both (or with Alt) the release counts as plain.
void TKestGrid::MarksFollowRelease(TShiftState Shift) {
  if (FSelectMethod == smRange) {
    ClearSelectionMarks();
    MarkSelectionRect();
    return;
  }
  if (Alone(Shift, ssShift)) {
    if (FSelectMethod == smCompleteRows)
      RowsFollowSelection();
    else
      CellsFollowSelection();
    return;
  }
  const TGridRect S = Selection();
  if (Alone(Shift, ssCtrl)) {
    ToggleMarks(S);
  } else {
    ClearSelectionMarks();
    if (FSelectMethod == smCompleteRows)
      MarkRowsOf(S);
    else
      SetMarkRange(S.Top, S.Bottom, S.Left, S.Right, true);
  }
  FLastSelection = S;
}

// Under smCompleteRows a row counts as marked by its cell in the current
// column, and the whole row flips.
void TKestGrid::ToggleMarks(const TGridRect& Rect) {
  for (int R = Rect.Top; R <= Rect.Bottom; ++R) {
    if (FSelectMethod != smCompleteRows) {
      SetRowMarks(R, Rect.Left, Rect.Right, false, true);
      continue;
    }
    if (IsCellMarked(Col(), R))
      UnmarkRow(R);
    else
      MarkRow(R);
  }
}

// --- keys -----------------------------------------------------------------------------

void TKestGrid::KeyDown(std::uint16_t& Key, TShiftState Shift) {
  FKeyHeld = true;
  TLifetime::TWatch Watch(Lifetime());
  TStringGrid::KeyDown(Key, Shift);
  if (Watch.Alive() && IsNavigationKey(Key) && !FFreezeSelection)
    MarksFollowKeyDown();
}

void TKestGrid::MarksFollowKeyDown() {
  switch (FSelectMethod) {
  case smRange:
    ClearSelectionMarks();
    MarkSelectionRect();
    return;
  case smCompleteRows:
    RowsFollowSelection();
    return;
  case smFree:
    CellsFollowSelection();
    return;
  }
}

void TKestGrid::KeyUp(std::uint16_t& Key, TShiftState Shift) {
  FitSelectionMarks();
  FKeyHeld = false;
  if (!FFreezeSelection && IsNavigationKey(Key)) {
    if (FSelectMethod == smCompleteRows)
      RowsFollowSelection();
    else if (FSelectMethod == smFree)
      CellsFollowSelection();
  }
  TStringGrid::KeyUp(Key, Shift);
}

} // namespace kest
