// The reference grid: cells, counts, lines, files and the clipboard.
//
// Sections:
//   cells and counts
//   lines
//   files
//   clipboard
#include "tests/fuzz/gridmodel.h"

#include <kest/platform/clipboard.h>
#include "tests/fuzz/plaintext.h"

#include <algorithm>
#include <climits>
#include <utility>

namespace kest::fuzz {

namespace {

const TRefGrid::TCell EmptyCell;

constexpr char Tab = '\t';
constexpr char CarriageReturn = '\r';
constexpr char LineFeed = '\n';

} // namespace

TRefGrid::TRefGrid(const std::string& DateFormat, const TBaseView& Base) {
  FDates.SetDateTimeFormat(DateFormat);
  BuildMarkStrings();
  Marks.assign(static_cast<std::size_t>(RowCount), BlankMarks);
  Marks[static_cast<std::size_t>(FixedRows)][static_cast<std::size_t>(FixedCols)] = '1';
  LastSelection = Base.Selection;
}

// --- cells and counts ---------------------------------------------------------------

const TRefGrid::TCell& TRefGrid::Cell(int C, int R) const {
  if (C < 0 || R < 0)
    throw EInvalidGridOperation(msg::GridIndexError);
  if (R >= RowExtent() || C >= static_cast<int>(FCells[static_cast<std::size_t>(R)].size()))
    return EmptyCell;
  return FCells[static_cast<std::size_t>(R)][static_cast<std::size_t>(C)];
}

TRefGrid::TCell& TRefGrid::Place(int C, int R) {
  if (C < 0 || R < 0)
    throw EInvalidGridOperation(msg::GridIndexError);
  if (R >= RowExtent())
    FCells.resize(static_cast<std::size_t>(R) + 1);
  TLine& Line = FCells[static_cast<std::size_t>(R)];
  if (C >= static_cast<int>(Line.size()))
    Line.resize(static_cast<std::size_t>(C) + 1);
  return Line[static_cast<std::size_t>(C)];
}

// By value: the cell put may come from the storage that making room moves.
void TRefGrid::Put(int C, int R, TCell Content) {
  Place(C, R) = std::move(Content);
}

void TRefGrid::SetText(int C, int R, std::string_view Text) {
  Place(C, R).Text = Text;
}

void TRefGrid::SetObject(int C, int R, std::intptr_t Object) {
  Place(C, R).Object = Object;
}

int TRefGrid::ColExtent() const {
  std::size_t Widest = 0;
  for (const TLine& Line : FCells)
    Widest = std::max(Widest, Line.size());
  return static_cast<int>(Widest);
}

void TRefGrid::SetRowCount(int Value) {
  Value = std::max(Value, 1);
  if (FixedRows >= Value)
    FixedRows = Value - 1;
  RowCount = Value;
}

void TRefGrid::SetColCount(int Value) {
  Value = std::max(Value, 1);
  if (FixedCols >= Value)
    FixedCols = Value - 1;
  ColCount = Value;
}

void TRefGrid::SetFixedRows(int Value) {
  if (Value < 0 || Value >= RowCount)
    throw EInvalidGridOperation(msg::GridIndexError);
  FixedRows = Value;
}

void TRefGrid::SetFixedCols(int Value) {
  if (Value < 0 || Value >= ColCount)
    throw EInvalidGridOperation(msg::GridIndexError);
  FixedCols = Value;
}

// --- lines ----------------------------------------------------------------------------

// Outside the contract (nothing to insert, a line outside the grid) the
// grid stays as it is; inserted cells are empty and carry no object.
void TRefGrid::InsertLines(bool Rows, int At, int Count) {
  const int Lines = Rows ? RowCount : ColCount;
  if (Count <= 0 || At < 0 || At >= Lines)
    return;
  SetLines(Rows, CheckedAdd(Lines, Count));
  const int Across = Rows ? ColCount : RowCount;
  for (int L = Lines + Count - 1; L >= At + Count; --L)
    for (int P = 0; P < Across; ++P)
      PutInLine(Rows, L, P, InLine(Rows, L - Count, P));
  for (int L = At; L < At + Count; ++L)
    for (int P = 0; P < Across; ++P)
      PutInLine(Rows, L, P, TCell());
}

// Lines read past the last one come from the storage beyond the grid.
void TRefGrid::DeleteLines(bool Rows, int At, int Count) {
  const int Lines = Rows ? RowCount : ColCount;
  if (Count < 0 || At < 0 || At >= Lines)
    return;
  Count = std::min(Count, Lines - At);
  const int Across = Rows ? ColCount : RowCount;
  for (int L = At; L < Lines; ++L)
    for (int P = 0; P < Across; ++P)
      PutInLine(Rows, L, P, InLine(Rows, L + Count, P));
  SetLines(Rows, Lines - Count);
}

int TRefGrid::ModifyRow(int ARow, std::string_view Line, std::string_view Separator) {
  const std::vector<std::string> Pieces = SplitLine(Line, Separator);
  for (std::size_t K = 0; K < Pieces.size(); ++K)
    SetText(static_cast<int>(K), ARow, Pieces[K]);
  return static_cast<int>(Pieces.size());
}

int TRefGrid::ModifyCol(int ACol, std::string_view Line, std::string_view Separator) {
  const std::vector<std::string> Pieces = SplitLine(Line, Separator);
  for (std::size_t K = 0; K < Pieces.size(); ++K)
    SetText(ACol, static_cast<int>(K), Pieces[K]);
  return static_cast<int>(Pieces.size());
}

void TRefGrid::AddRow(std::string_view Line, char Separator) {
  SetRowCount(CheckedAdd(RowCount, 1));
  ModifyRow(RowCount - 1, Line, std::string(1, Separator));
}

void TRefGrid::AddCol(std::string_view Line, char Separator) {
  SetColCount(CheckedAdd(ColCount, 1));
  ModifyCol(ColCount - 1, Line, std::string(1, Separator));
}

// --- files ------------------------------------------------------------------------------

std::string TRefGrid::SavedText(std::string_view Separator) const {
  std::string Text;
  for (int R = 0; R < RowCount; ++R) {
    for (int C = 0; C < ColCount; ++C) {
      if (C > 0)
        Text += Separator;
      Text += Cell(C, R).Text;
    }
    Text += "\r\n";
  }
  return Text;
}

// Rows fill from row 0, the fixed rows first; RowCount follows the rows
// beyond the effective fixed rows, and the counts end as the lines are.
void TRefGrid::LoadText(std::string_view Data, std::string_view Separator) {
  int R = -1;
  int MaxCells = 0;
  for (const std::string& Line : FileLines(Data)) {
    if (Line.empty())
      continue;
    ++R;
    if (R > EffectiveFixedRows())
      SetRowCount(R + 1);
    MaxCells = std::max(MaxCells, ModifyRow(R, Line, Separator));
  }
  SetRowCount(R + 1);
  SetColCount(MaxCells);
}

// --- clipboard --------------------------------------------------------------------------

namespace {

// The lines of a pasted text: a CR ends a line and takes the one character
// after it along; a text without any CR ends its lines at LF. A line end at
// the end of the text starts no further line; the text ends at a NUL.
std::vector<std::string_view> PastedLines(std::string_view Text) {
  Text = Text.substr(0, Text.find('\0'));
  const bool CarriageReturns = Text.find(CarriageReturn) != std::string_view::npos;
  const char End = CarriageReturns ? CarriageReturn : LineFeed;
  const std::size_t EndSize = CarriageReturns ? 2 : 1;
  std::vector<std::string_view> Lines;
  for (;;) {
    const std::size_t Stop = Text.find(End);
    Lines.push_back(Text.substr(0, Stop));
    if (Stop == std::string_view::npos || Stop + EndSize >= Text.size())
      return Lines;
    Text.remove_prefix(Stop + EndSize);
  }
}

} // namespace

// The box of the marks, read row by row: a row is marked when its mark
// string is not ColCount characters '0', and then needs a '1'.
void TRefGrid::CopyToClipboard() {
  const std::string Blank(static_cast<std::size_t>(ColCount), '0');
  int FirstRow = -1;
  int LastRow = -1;
  std::size_t FirstCol = std::string::npos;
  std::size_t LastCol = 0;
  for (int R = 0; R < RowCount; ++R) {
    if (R >= static_cast<int>(Marks.size()))
      throw EListError(msg::ListIndexError);
    const std::string& Row = Marks[static_cast<std::size_t>(R)];
    if (Row == Blank)
      continue;
    if (Row.find('1') == std::string::npos)
      throw KestGridError("Incorrect New Selection1");
    if (FirstRow < 0)
      FirstRow = R;
    LastRow = R;
    FirstCol = std::min(FirstCol, Row.find('1'));
    LastCol = std::max(LastCol, Row.rfind('1'));
  }
  if (FirstRow < 0)
    return; // nothing marked: the clipboard keeps what it holds
  std::string Text;
  for (int R = FirstRow; R <= LastRow; ++R) {
    const std::string& Row = Marks[static_cast<std::size_t>(R)];
    for (std::size_t Col = FirstCol; Col <= LastCol; ++Col) {
      if (Col > FirstCol)
        Text += Tab;
      if (Col < Row.size() && Row[Col] == '1')
        Text += Cell(static_cast<int>(Col), R).Text;
    }
    Text += "\r\n";
  }
  Text.resize(Text.size() - 2);
  ClipboardHasText = true;
  ClipboardText = Text;
}

void TRefGrid::CutToClipboard() {
  CopyToClipboard();
  for (int R = 0; R < RowCount; ++R) {
    const std::string& Row = Marks[static_cast<std::size_t>(R)];
    for (std::size_t Col = Row.size(); Col-- > 0;)
      if (Row[Col] == '1')
        SetText(static_cast<int>(Col), R, "");
  }
}

void TRefGrid::PasteFromClipboard(const TBaseView& Base) {
  if (!ClipboardHasText)
    return;
  TGridCoord Start{Base.Col, Base.Row};
  if (!PasteToCursor) {
    Start = {0, 0};
    const std::string Blank(static_cast<std::size_t>(ColCount), '0');
    for (int R = 0; R < RowCount; ++R) {
      if (R >= static_cast<int>(Marks.size()))
        throw EListError(msg::ListIndexError);
      const std::string& Row = Marks[static_cast<std::size_t>(R)];
      if (Row == Blank)
        continue;
      const std::size_t First = Row.find('1');
      if (First == std::string::npos)
        throw KestGridError("Incorrect New Selection2");
      Start = {static_cast<int>(First), R};
      break;
    }
  }
  int R = Start.Y;
  for (std::string_view Line : PastedLines(ClipboardText)) {
    int C = Start.X;
    for (const std::string& Field : SplitLine(Line, "\t")) {
      SetText(C, R, Field);
      ++C;
      if (C == ColCount)
        SetColCount(C + 1);
    }
    ++R;
    if (R == RowCount)
      SetRowCount(R + 1);
  }
}

// The cell editor never runs here: the grids the fuzz targets drive do not
// allow editing.
void TRefGrid::KeyPress(char Key, const TBaseView& Base) {
  if (!EnableClipboardShortcuts)
    return;
  if (Key == 3)
    CopyToClipboard();
  else if (Key == 24)
    CutToClipboard();
  else if (Key == 22)
    PasteFromClipboard(Base);
}

} // namespace kest::fuzz
