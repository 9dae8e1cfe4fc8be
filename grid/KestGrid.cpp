// Construction, properties, the date-key settings and the HandleFixed rule.
#include <kest/grid/KestGrid.h>
#include "grid/KestGridLayout.h"
#include "grid/markstore.h"

#include <algorithm>
#include <string_view>

namespace kest {

TKestGrid::TKestGrid() : FSortIndex(std::make_unique<TKestList>()) {
  FDateTimeFormat = FSortIndex->DateTimeFormat();
  FShortYearExpand = FSortIndex->ShortYearExpand();
  FShortYearBorder = FSortIndex->ShortYearBorder();

  FSelectionMarks = std::make_unique<TMarkStore>();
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

void TKestGrid::SetNaturalOrder(bool Value) {
  FSortIndex->SetNaturalOrder(Value);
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
// so these cells are saved before and put back after. Only cells where a
// stored row meets a stored column can hold anything, and only those with
// a text or an object are saved: the cost follows what is stored, not the
// lines moved.
std::vector<TKestGrid::TStoredCell> TKestGrid::CellsBeyond(bool Rows, int FirstLine,
                                                           int EndLine) const {
  const TCellStore& Store = CellStore();
  std::vector<int> Positions;
  const int Extent = Rows ? Store.ColExtent() : Store.RowExtent();
  for (int Position = Rows ? ColCount() : RowCount(); Position < Extent; ++Position)
    if (Store.LineStored(!Rows, Position))
      Positions.push_back(Position);
  std::vector<TStoredCell> Cells;
  if (Positions.empty())
    return Cells;
  std::vector<int> Lines;
  const int Stored = std::min(EndLine, Rows ? Store.RowExtent() : Store.ColExtent());
  for (int Line = std::max(FirstLine, 0); Line < Stored; ++Line)
    if (Store.LineStored(Rows, Line))
      Lines.push_back(Line);
  for (int Position : Positions)
    for (int Line : Lines) {
      const int C = Rows ? Position : Line;
      const int R = Rows ? Line : Position;
      const std::string_view Text = CellView(C, R);
      const std::intptr_t Object = Objects(C, R);
      if (!Text.empty() || Object != 0)
        Cells.push_back({C, R, std::string(Text), Object});
    }
  return Cells;
}

// The saved cells travelled with their lines: they are taken away where
// they went and written back where they were.
void TKestGrid::PutBack(bool Rows, const std::vector<TStoredCell>& Cells,
                        const std::function<int(int)>& WhereMoved) {
  for (const TStoredCell& Cell : Cells) {
    const int Line = WhereMoved(Rows ? Cell.Row : Cell.Col);
    const int C = Rows ? Cell.Col : Line;
    const int R = Rows ? Line : Cell.Row;
    SetCellText(C, R, {});
    SetObjects(C, R, 0);
  }
  for (const TStoredCell& Cell : Cells) {
    SetCellText(Cell.Col, Cell.Row, Cell.Text);
    SetObjects(Cell.Col, Cell.Row, Cell.Object);
  }
}

} // namespace kest
