// Geometry of TStringGrid: line extents, scrolling and the mapping between
// cells and points.
//
//   --- axes              columns and rows walked the same way
//   --- extents           default and single widths and heights, client size
//   --- scrolling         LeftCol and TopRow, the shown lines, sizing lines
//   --- cells and points  CellRect and MouseCoord
#include <kest/basegrid/grids.h>

#include <algorithm>

namespace kest {

// --- axes --------------------------------------------------------------------

namespace {

int ExtentOf(const std::vector<int>& Extents, int Default, int Index) {
  return static_cast<std::size_t>(Index) < Extents.size() ? Extents[Index] : Default;
}

} // namespace

// One axis of the grid: columns across, rows down. Every walk starts at the
// fixed lines or at the first scrolled line and stops at the client edge,
// so each costs O(lines shown), never O(lines).
struct TStringGrid::TAxis {
  const std::vector<int>& Extents;
  int Default;
  int Count;
  int Fixed;
  int First; // first non-fixed line shown
  int Line;  // grid line after each line
  int Client;

  int Extent(int Index) const { return ExtentOf(Extents, Default, Index); }
  int Step(int Index) const { return CheckedAdd(Extent(Index), Line); }

  // Where the scrolled part begins.
  int FixedBoundary() const {
    int End = 0;
    for (int Index = 0; Index < Fixed && End < Client; ++Index)
      End = CheckedAdd(End, Step(Index));
    return End;
  }

  // Pixel start of a line, -1 when it is not shown.
  int Start(int Index) const {
    if (Index < 0 || Index >= Count || (Index >= Fixed && Index < First))
      return -1;
    int Pos = Index < Fixed ? 0 : FixedBoundary();
    for (int Walk = Index < Fixed ? 0 : First; Walk < Index && Pos < Client; ++Walk)
      Pos = CheckedAdd(Pos, Step(Walk));
    return Pos < Client ? Pos : -1;
  }

  int LineAt(int Pos) const {
    if (Pos < 0 || Pos >= Client)
      return -1;
    int Boundary = FixedBoundary();
    bool InFixed = Pos < Boundary;
    int End = InFixed ? 0 : Boundary;
    int Last = InFixed ? Fixed : Count;
    for (int Index = InFixed ? 0 : First; Index < Last; ++Index) {
      End = CheckedAdd(End, Step(Index));
      if (End > Pos)
        return Index;
    }
    return -1;
  }

  // Last line at least partly shown, First - 1 when none is.
  int LastShown() const {
    int Pos = FixedBoundary();
    int Index = First;
    while (Index < Count && Pos < Client)
      Pos = CheckedAdd(Pos, Step(Index++));
    return Index - 1;
  }

  int FullyShown() const {
    int Pos = FixedBoundary();
    int Shown = 0;
    for (int Index = First; Index < Count; ++Index, ++Shown) {
      if (CheckedAdd(Pos, Extent(Index)) > Client)
        break;
      Pos = CheckedAdd(Pos, Step(Index));
    }
    return First < Count ? std::max(Shown, 1) : 0;
  }

  // Smallest first line that shows Index whole (or Index itself when even
  // it alone does not fit).
  int FirstShowing(int Index) const {
    int Room = Client - FixedBoundary();
    int Used = Extent(Index);
    int Result = Index;
    while (Result - 1 >= Fixed) {
      int Next = CheckedAdd(Used, Step(Result - 1));
      if (Next > Room)
        break;
      Used = Next;
      --Result;
    }
    return Result;
  }

  int MaxFirst() const { return Count - 1 < Fixed ? Fixed : FirstShowing(Count - 1); }
};

TStringGrid::TAxis TStringGrid::ColAxis() const {
  return {FColWidths, FDefaultColWidth, FColCount,   FFixedCols,
          FLeftCol,   VertLineWidth(),  FClientWidth};
}

TStringGrid::TAxis TStringGrid::RowAxis() const {
  return {FRowHeights, FDefaultRowHeight, FRowCount,    FFixedRows,
          FTopRow,     HorzLineWidth(),   FClientHeight};
}

int TStringGrid::VertLineWidth() const {
  return (FOptions & (goFixedVertLine | goVertLine)) ? FGridLineWidth : 0;
}

int TStringGrid::HorzLineWidth() const {
  return (FOptions & (goFixedHorzLine | goHorzLine)) ? FGridLineWidth : 0;
}

// --- extents ------------------------------------------------------------------------------

namespace {

void CheckExtent(int Value) {
  if (Value < 0)
    throw EInvalidGridOperation(msg::GridIndexError);
}

void CheckExtentIndex(int Index, int Count) {
  if (Index < 0 || Index >= Count)
    throw EInvalidGridOperation(msg::GridIndexError);
}

// Only lines whose extent was ever set take room.
void StoreExtent(std::vector<int>& Extents, int Default, int Index, int Value) {
  if (static_cast<std::size_t>(Index) >= Extents.size()) {
    if (Value == Default)
      return;
    Extents.resize(static_cast<std::size_t>(Index) + 1, Default);
  }
  Extents[Index] = Value;
}

} // namespace

void TStringGrid::SetDefaultColWidth(int Value) {
  CheckExtent(Value);
  // Lines that kept the old default follow the new one.
  std::replace(FColWidths.begin(), FColWidths.end(), FDefaultColWidth, Value);
  FDefaultColWidth = Value;
  ClampScrollPosition();
  MetricsChanged();
  InvalidateGrid();
}

void TStringGrid::SetDefaultRowHeight(int Value) {
  CheckExtent(Value);
  std::replace(FRowHeights.begin(), FRowHeights.end(), FDefaultRowHeight, Value);
  FDefaultRowHeight = Value;
  ClampScrollPosition();
  MetricsChanged();
  InvalidateGrid();
}

void TStringGrid::SetGridLineWidth(int Value) {
  CheckExtent(Value);
  FGridLineWidth = Value;
  ClampScrollPosition();
  MetricsChanged();
  InvalidateGrid();
}

int TStringGrid::ColWidths(int Index) const {
  CheckExtentIndex(Index, FColCount);
  return ExtentOf(FColWidths, FDefaultColWidth, Index);
}

void TStringGrid::SetColWidths(int Index, int Value) {
  RunOrOutOfMemory([&] {
    CheckExtentIndex(Index, FColCount);
    CheckExtent(Value);
    StoreExtent(FColWidths, FDefaultColWidth, Index, Value);
    ClampScrollPosition();
    MetricsChanged();
    InvalidateGrid();
  });
}

int TStringGrid::RowHeights(int Index) const {
  CheckExtentIndex(Index, FRowCount);
  return ExtentOf(FRowHeights, FDefaultRowHeight, Index);
}

void TStringGrid::SetRowHeights(int Index, int Value) {
  RunOrOutOfMemory([&] {
    CheckExtentIndex(Index, FRowCount);
    CheckExtent(Value);
    StoreExtent(FRowHeights, FDefaultRowHeight, Index, Value);
    ClampScrollPosition();
    MetricsChanged();
    InvalidateGrid();
  });
}

void TStringGrid::SetClientSize(int Width, int Height) {
  Width = std::max(Width, 0);
  Height = std::max(Height, 0);
  if (Width == FClientWidth && Height == FClientHeight)
    return;
  FClientWidth = Width;
  FClientHeight = Height;
  ClampScrollPosition();
  MetricsChanged();
  InvalidateGrid();
}

// --- scrolling ------------------------------------------------------------------------------

void TStringGrid::ClampScrollPosition() {
  FLeftCol = std::clamp(FLeftCol, FFixedCols, ColAxis().MaxFirst());
  FTopRow = std::clamp(FTopRow, FFixedRows, RowAxis().MaxFirst());
}

void TStringGrid::SetLeftCol(int Value) {
  int Old = FLeftCol;
  FLeftCol = Value;
  ClampScrollPosition();
  if (FLeftCol == Old)
    return;
  MetricsChanged();
  InvalidateGrid();
}

void TStringGrid::SetTopRow(int Value) {
  int Old = FTopRow;
  FTopRow = Value;
  ClampScrollPosition();
  if (FTopRow == Old)
    return;
  MetricsChanged();
  InvalidateGrid();
}

void TStringGrid::ScrollIntoView(int ACol, int ARow) {
  TAxis Cols = ColAxis();
  if (ACol >= FFixedCols && ACol < FLeftCol)
    SetLeftCol(ACol);
  else if (ACol >= FFixedCols && ACol >= FLeftCol + Cols.FullyShown())
    SetLeftCol(Cols.FirstShowing(ACol));
  TAxis Rows = RowAxis();
  if (ARow >= FFixedRows && ARow < FTopRow)
    SetTopRow(ARow);
  else if (ARow >= FFixedRows && ARow >= FTopRow + Rows.FullyShown())
    SetTopRow(Rows.FirstShowing(ARow));
}

int TStringGrid::VisibleColCount() const {
  return ColAxis().FullyShown();
}

int TStringGrid::VisibleRowCount() const {
  return RowAxis().FullyShown();
}

void TStringGrid::UpdateShownRange() {
  FLastShownCol = ColAxis().LastShown();
  FLastShownRow = RowAxis().LastShown();
}

bool TStringGrid::IsShown(int ACol, int ARow) const {
  bool ColShown = ACol < FFixedCols || (ACol >= FLeftCol && ACol <= FLastShownCol);
  return ACol >= 0 && ACol < FColCount && ColShown && IsRowShown(ARow);
}

bool TStringGrid::IsRowShown(int ARow) const {
  bool RowShown = ARow < FFixedRows || (ARow >= FTopRow && ARow <= FLastShownRow);
  return ARow >= 0 && ARow < FRowCount && RowShown;
}

std::vector<TStringGrid::TShownLine> TStringGrid::ShownLines(bool Columns) const {
  TAxis Axis = Columns ? ColAxis() : RowAxis();
  std::vector<TShownLine> Lines;
  int Pos = 0;
  auto Walk = [&](int From, int To) {
    for (int Index = From; Index < To && Pos < Axis.Client; ++Index) {
      int End = CheckedAdd(Pos, Axis.Extent(Index));
      Lines.push_back({Index, Pos, End});
      Pos = CheckedAdd(End, Axis.Line);
    }
  };
  Walk(0, Axis.Fixed);
  Walk(Axis.First, Axis.Count);
  return Lines;
}

int TStringGrid::FixedExtent(bool Columns) const {
  return (Columns ? ColAxis() : RowAxis()).FixedBoundary();
}

int TStringGrid::LineStart(bool Columns, int Index) const {
  return (Columns ? ColAxis() : RowAxis()).Start(Index);
}

int TStringGrid::SizingLineAt(bool Columns, int Pos) const {
  TAxis Axis = Columns ? ColAxis() : RowAxis();
  int Zone = Axis.Line >= 7 ? Axis.Line : 7;
  int Back = Axis.Line >= 7 ? 0 : (7 - Axis.Line) / 2;
  int Line = Axis.FixedBoundary();
  for (int Index = Axis.First; Index < Axis.Count; ++Index) {
    Line = CheckedAdd(Line, Axis.Extent(Index));
    if (Line > Axis.Client)
      break;
    if (Pos >= Line - Back && Pos <= Line - Back + Zone)
      return Index;
    Line = CheckedAdd(Line, Axis.Line);
  }
  // The client edge is a border too: it belongs to the line it cuts, or to
  // the last line when every line fits.
  if (Pos < Axis.Client - Back || Pos > Axis.Client)
    return -1;
  int Last = Axis.LastShown();
  return Last >= Axis.First ? Last : -1;
}

// --- cells and points -------------------------------------------------------------------

TRect TStringGrid::CellRect(int ACol, int ARow) const {
  TAxis Cols = ColAxis();
  TAxis Rows = RowAxis();
  int Left = Cols.Start(ACol);
  int Top = Rows.Start(ARow);
  if (Left < 0 || Top < 0)
    return {};
  return {Left, Top, CheckedAdd(Left, Cols.Extent(ACol)), CheckedAdd(Top, Rows.Extent(ARow))};
}

TGridCoord TStringGrid::MouseCoord(int X, int Y) const {
  return {ColAxis().LineAt(X), RowAxis().LineAt(Y)};
}

} // namespace kest
