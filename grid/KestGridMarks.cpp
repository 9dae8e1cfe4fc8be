// Selection marks and the grid's own cell painting.
//
//   --- the store                     mark strings fitted to the counts
//   --- painting at once              one cell or row drawn right away
//   --- changing marks                clearing and marking cells and rows
//   --- following the base selection  the marks catch up with Selection
//   --- the cell painting             DrawCell
//
// The store holds one mark string per row, one character per column; "0"
// is unmarked and every other character marked. It may lag behind RowCount
// and ColCount: whoever reads or changes a mark fits it first, which costs
// O(1) while it is in shape. Marks belong to positions, so nothing that
// moves cells (sorting, loading, inserting, deleting) touches the store.
// A blank row is not stored (see TMarkStore), so every routine here costs
// per row that holds a mark or per cell shown, never rows times columns.
//
// Painting "at once" draws on the canvas right away and only where a cell
// is shown, so marking a million rows costs the mark strings, not pixels.
#include <kest/grid/KestGrid.h>
#include "grid/markstore.h"

#include <algorithm>

namespace kest {

namespace {

bool IsMark(char C) {
  return C != '0';
}

std::size_t Width(int Count) {
  return static_cast<std::size_t>(Count);
}

// A caller may write a row's mark string shorter than the grid is wide
// (fitting looks at the first string only): beyond its end no cell is
// marked, and marking one there first fills the string with "0" up to it.
bool MarkAt(const std::string& Marks, int Col) {
  return Width(Col) < Marks.size() && IsMark(Marks[Width(Col)]);
}

void SetMarkAt(std::string& Marks, int Col, char Mark) {
  if (Marks.size() <= Width(Col))
    Marks.resize(Width(Col) + 1, '0');
  Marks[Width(Col)] = Mark;
}

} // namespace

// --- the store -----------------------------------------------------------------

// Both strings are made before either changes: memory running out leaves
// the pair as it was.
void TKestGrid::BuildMarkStrings() {
  std::string Blank(Width(ColCount()), '0');
  std::string Full(Width(ColCount()), '1');
  FBlankMarks.swap(Blank);
  FFullMarks.swap(Full);
}

// The store counts as in shape when it has RowCount strings and the first
// is ColCount long: checking every string would make each paint O(rows).
// The width is fitted before new rows are added, so that the new rows (of
// the new width already) cost nothing; the result is the same as adding
// them first. Memory running out raises EOutOfMemory and leaves the store
// as it was.
void TKestGrid::FitSelectionMarks() {
  RunOrOutOfMemory([this] {
    TMarkStore& Marks = *FSelectionMarks;
    if (FBlankMarks.size() != Width(ColCount()))
      BuildMarkStrings();
    Marks.Shrink(RowCount());
    if (Marks.Count() > 0 && Marks.Text(0).size() != Width(ColCount()))
      Marks.FitWidth(Width(ColCount()), FExtendedSelection && FSelectMethod == smCompleteRows);
    Marks.Grow(RowCount(), FBlankMarks);
  });
}

void TKestGrid::PutMarks(int ARow, const std::string& Marks) {
  FSelectionMarks->Put(ARow, Marks);
}

void TKestGrid::ResetMarks() {
  BuildMarkStrings();
  FSelectionMarks->Reset(RowCount(), FBlankMarks);
}

bool TKestGrid::IsCellMarked(int ACol, int ARow) {
  FitSelectionMarks();
  if (ACol < 0 || ARow < 0 || ACol >= ColCount() || ARow >= RowCount())
    return false;
  return MarkAt(FSelectionMarks->Text(ARow), ACol);
}

// --- painting at once -------------------------------------------------------------

void TKestGrid::PaintCellDirect(int ACol, int ARow, TColor BrushColor, TColor TextColor,
                                bool Inset) {
  if (!IsShown(ACol, ARow))
    return;
  TRect Rect = CellRect(ACol, ARow);
  if (Rect.IsEmpty())
    return;
  Canvas().BrushColor = BrushColor;
  Canvas().FontColor = TextColor;
  if (Inset)
    Rect = {Rect.Left + 1, Rect.Top + 1, Rect.Right - 1, Rect.Bottom - 1};
  TStringGrid::DrawCell(ACol, ARow, Rect, 0);
  // The inset spares a raised border, but this platform's fixed cells are
  // flat and the cell painting fills them to the edge: the 1-pixel ring
  // would keep the old colour (a red frame after a row is unmarked) until
  // the whole cell is painted again, so it is asked for now.
  if (Inset)
    InvalidateCell(ACol, ARow);
}

// Only the fixed columns and those from LeftCol on are shown, and the
// shown ones from LeftCol on follow each other: a row of a wide grid costs
// the columns on the screen.
void TKestGrid::PaintRowDirect(int ARow, TCellColours Fixed, TCellColours Other,
                               const std::string* Marks) {
  if (!IsRowShown(ARow))
    return;
  auto Paint = [&](int C) {
    if (Marks && !MarkAt(*Marks, C))
      return;
    const bool InFixed = C < FixedCols();
    const TCellColours& Colours = InFixed ? Fixed : Other;
    PaintCellDirect(C, ARow, Colours.Brush, Colours.Text, InFixed);
  };
  const int LastFixed = std::min(FixedCols(), ColCount());
  for (int C = 0; C < LastFixed; ++C)
    Paint(C);
  for (int C = std::max(LeftCol(), LastFixed); C < ColCount() && IsShown(C, ARow); ++C)
    Paint(C);
}

// --- changing marks -------------------------------------------------------------------

namespace {

constexpr TColor UnmarkedFixedBrush = clBtnFace;
constexpr TColor UnmarkedFixedText = clBtnText;
constexpr TColor UnmarkedBrush = clWindow;
constexpr TColor UnmarkedText = clWindowText;

} // namespace

// Only the rows that hold marks are looked at, so a click that clears a
// few marks costs nothing per row of a big grid. A row that reads as the
// blank string of the store is not held, whatever its width.
void TKestGrid::ClearSelectionMarks() {
  FitSelectionMarks();
  BuildMarkStrings();
  const TMarkStore& Marks = *FSelectionMarks;
  for (int R = Marks.NextHeld(0); R >= 0 && R < RowCount(); R = Marks.NextHeld(R + 1)) {
    const std::string& Row = Marks.Text(R);
    if (Row != FBlankMarks)
      PaintRowDirect(R, {UnmarkedFixedBrush, UnmarkedFixedText}, {UnmarkedBrush, UnmarkedText},
                     &Row);
  }
  ResetMarks();
}

void TKestGrid::MarkSelectionRect() {
  FitSelectionMarks();
  const TGridRect S = Selection();
  for (int R = S.Top; R <= S.Bottom; ++R) {
    std::string Row = FSelectionMarks->Get(R);
    for (int C = S.Left; C <= S.Right; ++C) {
      SetMarkAt(Row, C, '1');
      PaintCellDirect(C, R, clHighlight, clHighlightText, false);
    }
    PutMarks(R, Row);
  }
}

// Repaints a cell whose mark changed through the grid's own cell painting.
void TKestGrid::RepaintMark(int ACol, int ARow, bool Value) {
  if (!IsShown(ACol, ARow))
    return;
  const TRect Rect = CellRect(ACol, ARow);
  if (!Rect.IsEmpty())
    DrawCell(ACol, ARow, Rect, Value ? gdSelected : 0);
}

void TKestGrid::SetCellMark(int ACol, int ARow, bool Value) {
  FitSelectionMarks();
  if (ACol < 0 || ARow < 0 || ACol >= ColCount() || ARow >= RowCount())
    return;
  if (IsCellMarked(ACol, ARow) == Value)
    return;
  if (FSelectMethod == smCompleteRows) {
    if (Value)
      MarkRow(ARow);
    else
      UnmarkRow(ARow);
    return;
  }
  SetRowMarks(ARow, ACol, ACol, Value);
}

// The row's string changes in place; a row left blank is dropped once, at
// the end. Under smCompleteRows each cell goes through SetCellMark, which
// marks or unmarks the whole row.
void TKestGrid::SetRowMarks(int ARow, int Left, int Right, bool Value, bool Toggle) {
  FitSelectionMarks();
  if (ARow < 0 || ARow >= RowCount())
    return;
  Left = std::max(Left, 0);
  Right = std::min(Right, ColCount() - 1);
  if (FSelectMethod == smCompleteRows) {
    for (int C = Left; C <= Right; ++C)
      SetCellMark(C, ARow, Toggle ? !IsCellMarked(C, ARow) : Value);
    return;
  }
  if (Left > Right)
    return;
  TMarkStore& Marks = *FSelectionMarks;
  RunOrOutOfMemory([&] {
    for (int C = Left; C <= Right; ++C) {
      const bool Marked = MarkAt(Marks.Text(ARow), C);
      const bool Wanted = Toggle ? !Marked : Value;
      if (Marked == Wanted)
        continue;
      SetMarkAt(Marks.Hold(ARow), C, Wanted ? '1' : '0');
      RepaintMark(C, ARow, Wanted);
    }
  });
  Marks.DropIfBlank(ARow);
}

void TKestGrid::MarkRow(int ARow) {
  FitSelectionMarks();
  if (ARow < 0 || ARow >= RowCount())
    return;
  const TCellColours Marked{FSelectionColor, FSelectionTextColor};
  PaintRowDirect(ARow, Marked, Marked);
  PutMarks(ARow, FFullMarks);
}

// A row can lie beyond RowCount: LastSelection may still name rows that a
// lowered RowCount removed.
void TKestGrid::UnmarkRow(int ARow) {
  FitSelectionMarks();
  if (ARow < 0 || ARow >= RowCount())
    return;
  PaintRowDirect(ARow, {UnmarkedFixedBrush, UnmarkedFixedText}, {UnmarkedBrush, UnmarkedText});
  PutMarks(ARow, FBlankMarks);
}

void TKestGrid::MarkRowsOf(const TGridRect& Rect) {
  for (int R = Rect.Top; R <= Rect.Bottom; ++R)
    MarkRow(R);
}

// --- following the base selection ------------------------------------------------------

// Rows that entered the selection since LastSelection are marked and rows
// that left it unmarked. Marking runs after unmarking on the lower side,
// so a jump downwards leaves the rows it passed marked.
void TKestGrid::RowsFollowSelection() {
  const TGridRect S = Selection();
  const TGridRect L = FLastSelection;
  for (int R = S.Top; R < L.Top; ++R)
    MarkRow(R);
  for (int R = L.Top; R < S.Top; ++R)
    UnmarkRow(R);
  for (int R = L.Bottom + 1; R <= S.Bottom; ++R)
    MarkRow(R);
  for (int R = S.Bottom + 1; R <= L.Bottom; ++R)
    UnmarkRow(R);
  FLastSelection = S;
}

// Rows outside the grid hold no cell to change, but the store is fitted
// all the same, as by SetCellMark for every cell of the range: after
// RowCount shrank, the old selection may name only rows that are gone.
void TKestGrid::SetMarkRange(int Top, int Bottom, int Left, int Right, bool Value) {
  if (Left > Right || Top > Bottom)
    return;
  FitSelectionMarks();
  const int Last = std::min(Bottom, RowCount() - 1);
  for (int R = std::max(Top, 0); R <= Last; ++R)
    SetRowMarks(R, Left, Right, Value);
}

// The cells of the new selection outside the old one are marked and those
// of the old outside the new unmarked; marks elsewhere (Ctrl) stay.
void TKestGrid::CellsFollowSelection() {
  const TGridRect S = Selection();
  const TGridRect L = FLastSelection;
  SetMarkRange(S.Top, L.Top - 1, S.Left, S.Right, true);
  SetMarkRange(L.Top, S.Top - 1, L.Left, L.Right, false);
  SetMarkRange(L.Bottom + 1, S.Bottom, S.Left, S.Right, true);
  SetMarkRange(S.Bottom + 1, L.Bottom, L.Left, L.Right, false);
  SetMarkRange(S.Top, S.Bottom, S.Left, L.Left - 1, true);
  SetMarkRange(L.Top, L.Bottom, L.Left, S.Left - 1, false);
  SetMarkRange(S.Top, S.Bottom, L.Right + 1, S.Right, true);
  SetMarkRange(L.Top, L.Bottom, S.Right + 1, L.Right, false);
  FLastSelection = S;
}

// Old marks are dropped without repainting: the whole grid is repainted at
// the end. FreezeSelection does not apply here, only to mouse and keys.
void TKestGrid::SetSelectMethod(TKestSelectMethod Value) {
  if (Value == FSelectMethod)
    return;
  ResetMarks();
  FSelectMethod = Value;
  if (Value == smCompleteRows)
    MarkRowsOf(Selection());
  else
    MarkSelectionRect();
  InvalidateGrid();
}

// --- the cell painting -------------------------------------------------------------------

// While a press, a header press or a key is going on, fitting the store is
// left to the release or the key-up; reading a mark still fits it first.
void TKestGrid::DrawCell(int ACol, int ARow, TRect Rect, TGridDrawState State) {
  if (FMouseState != msMarking && !FHeaderClick && !FKeyHeld)
    FitSelectionMarks();
  if (DefaultDrawing()) {
    TCanvas& Paper = Canvas();
    if (FSelectMethod != smRange && IsCellMarked(ACol, ARow)) {
      Paper.BrushColor = FSelectionColor;
      Paper.FontColor = FSelectionTextColor;
    } else if ((State & gdSelected) && !FFreezeSelection) {
      Paper.BrushColor = clHighlight;
      Paper.FontColor = clHighlightText;
    } else if (State & gdFixed) {
      Paper.BrushColor = FixedColor();
      Paper.FontColor = clBtnText;
    } else {
      Paper.BrushColor = Color();
      Paper.FontColor = clWindowText;
    }
    TStringGrid::DrawCell(ACol, ARow, Rect, State);
  }
  RaiseEvent(Lifetime(), FOnDrawCell, this, ACol, ARow, Rect, State);
}

} // namespace kest
