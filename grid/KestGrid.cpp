// Construction, properties, the date-key settings and the HandleFixed rule.
#include <kest/grid/KestGrid.h>

namespace kest {

TKestGrid::TKestGrid() : FSortIndex(std::make_unique<TKestList>()) {
  FDateTimeFormat = FSortIndex->DateTimeFormat();
  FShortYearExpand = FSortIndex->ShortYearExpand();
  FShortYearBorder = FSortIndex->ShortYearBorder();

  FSelectionMarks = std::make_unique<TStringList>();
  BuildMarkStrings();
  for (int R = 0; R < RowCount(); ++R)
    FSelectionMarks->Add(FBlankMarks);
  // The first non-fixed cell starts marked.
  std::string FirstRow = FSelectionMarks->Get(FixedRows());
  FirstRow[static_cast<std::size_t>(FixedCols())] = '1';
  PutMarks(FixedRows(), FirstRow);
  FLastSelection = Selection();

  FColSortDirs = "d";
  FRowSortDirs = "d";
}

TKestGrid::~TKestGrid() = default;

void TKestGrid::SetDateTimeFormat(const std::string& Value) {
  if (Value == FDateTimeFormat)
    return;
  FDateTimeFormat = Value;
  FSortIndex->SetDateTimeFormat(Value);
}

void TKestGrid::SetShortYearExpand(bool Value) {
  if (Value == FShortYearExpand)
    return;
  FShortYearExpand = Value;
  FSortIndex->SetShortYearExpand(Value);
}

void TKestGrid::SetShortYearBorder(int Value) {
  if (Value == FShortYearBorder)
    return;
  FShortYearBorder = Value;
  FSortIndex->SetShortYearBorder(Value);
}

// Complete-row sorts order the rows from Lines on and move the cells of each
// row from column Positions on: hfNot keeps every fixed line out, hfSmart
// lets the row labels travel with their rows, hfYes treats fixed lines as
// data.
TKestGrid::TFixedSpan TKestGrid::CompleteRowsSpan() const {
  switch (FUseFixed) {
  case hfNot:
    return {SavedFixedRows(), SavedFixedCols()};
  case hfSmart:
    return {SavedFixedRows(), 0};
  default:
    return {0, 0};
  }
}

TKestGrid::TFixedSpan TKestGrid::CompleteColsSpan() const {
  switch (FUseFixed) {
  case hfNot:
    return {SavedFixedCols(), SavedFixedRows()};
  case hfSmart:
    return {SavedFixedCols(), 0};
  default:
    return {0, 0};
  }
}

// Line operations copy the cells inside the grid only; cells stored beyond
// the other count (columns from ColCount when rows move, rows from RowCount
// when columns move) keep their places. Lines move as whole storage lines,
// so these cells are saved before and put back after.
std::vector<TKestGrid::TStoredCell> TKestGrid::CellsBeyond(bool Rows, int FirstLine,
                                                           int EndLine) const {
  std::vector<TStoredCell> Cells;
  const int Across = Rows ? ColCount() : RowCount();
  const int Extent = Rows ? CellStore().ColExtent() : CellStore().RowExtent();
  for (int Position = Across; Position < Extent; ++Position)
    for (int Line = FirstLine; Line < EndLine; ++Line) {
      int C = Rows ? Position : Line;
      int R = Rows ? Line : Position;
      Cells.push_back({C, R, std::string(CellView(C, R)), Objects(C, R)});
    }
  return Cells;
}

void TKestGrid::PutBack(const std::vector<TStoredCell>& Cells) {
  for (const TStoredCell& Cell : Cells) {
    SetCellText(Cell.Col, Cell.Row, Cell.Text);
    if (Cell.Object != 0 || Objects(Cell.Col, Cell.Row) != 0)
      SetObjects(Cell.Col, Cell.Row, Cell.Object);
  }
}

} // namespace kest
