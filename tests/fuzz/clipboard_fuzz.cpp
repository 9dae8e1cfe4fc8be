// The clipboard: any text pasted at any start cell, with and without
// PasteToCursor, and the copy and cut of any marks written straight into
// the mark store, each against the reference grid (gridmodel.h): the same
// error (class and message), the same cells, counts and clipboard text.
// Then the round trip: a copied text whose cells hold no TAB, CR, LF or NUL
// pasted at the top-left cell of the copied box gives back every marked
// cell, empties the unmarked ones of the box, leaves every other cell
// alone and grows the counts only where the box reaches the last line.
//
// Input: a flags byte (bit 0 PasteToCursor, bit 1 cut instead of copy),
// then small numbers as in gridops.h: RowCount and ColCount less 1, the
// fixed rows and columns, the current column and row; the number of mark
// strings, each a length and its mark characters; the number of cells to
// overwrite, each a column, a row and a text; the rest is the clipboard
// text. Every cell starts as its name ("c2r3"), beyond the counts too.
#include <kest/grid/KestGrid.h>
#include <kest/platform/clipboard.h>
#include "bench/gridops.h"
#include "grid/KestGridAccess.h"
#include "tests/fuzz/fuzzsupport.h"
#include "tests/fuzz/gridmodel.h"
#include "tests/support/errors.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace kest;
using namespace kest::fuzz;
using kest::test::Raised;

const char* const DateFormat = "dd.MM.yy hh:mm:ss";

struct TCellText {
  int Col, Row;
  std::string Text;
};

struct TCase {
  bool PasteToCursor = false;
  bool Cut = false;
  int Rows = 1, Cols = 1, FixedRows = 0, FixedCols = 0, Col = 0, Row = 0;
  std::vector<std::string> Marks;
  std::vector<TCellText> Cells;
  std::string Text;
};

TCase Decode(const std::uint8_t* Data, std::size_t Size) {
  TInput In(Data, Size);
  TCase Case;
  const int Flags = ops::Small(In, 4);
  Case.PasteToCursor = (Flags & 1) != 0;
  Case.Cut = (Flags & 2) != 0;
  Case.Rows = ops::Small(In, 8) + 1;
  Case.Cols = ops::Small(In, 8) + 1;
  Case.FixedRows = std::min(ops::Small(In, 3), Case.Rows - 1);
  Case.FixedCols = std::min(ops::Small(In, 3), Case.Cols - 1);
  Case.Col = ops::Small(In, Case.Cols);
  Case.Row = ops::Small(In, Case.Rows);
  const int MarkRows = ops::Small(In, Case.Rows + 2);
  for (int R = 0; R < MarkRows; ++R)
    Case.Marks.push_back(ops::MarkText(In, ops::Small(In, Case.Cols + 3)));
  const int Overwritten = ops::Small(In, 8);
  for (int K = 0; K < Overwritten; ++K) {
    const int C = ops::Index(In, Case.Cols);
    const int R = ops::Index(In, Case.Rows);
    Case.Cells.push_back({C, R, ops::Text(In)});
  }
  Case.Text = std::string(In.Rest());
  return Case;
}

std::string Name(int C, int R) {
  return "c" + std::to_string(C) + "r" + std::to_string(R);
}

// The grid and the reference set up alike.
void SetUp(TKestGrid& Grid, TRefGrid& Model, const TCase& Case) {
  Grid.SetRowCount(Case.Rows);
  Grid.SetColCount(Case.Cols);
  Grid.SetFixedRows(Case.FixedRows);
  Grid.SetFixedCols(Case.FixedCols);
  Grid.SetCol(Case.Col);
  Grid.SetRow(Case.Row);
  Grid.SetPasteToCursor(Case.PasteToCursor);
  Model.SetRowCount(Case.Rows);
  Model.SetColCount(Case.Cols);
  Model.SetFixedRows(Case.FixedRows);
  Model.SetFixedCols(Case.FixedCols);
  Model.PasteToCursor = Case.PasteToCursor;
  for (int R = 0; R < Case.Rows + 2; ++R)
    for (int C = 0; C < Case.Cols + 2; ++C) {
      Grid.SetCells(C, R, Name(C, R));
      Model.SetText(C, R, Name(C, R));
    }
  for (const TCellText& Cell : Case.Cells) {
    Grid.SetCells(Cell.Col, Cell.Row, Cell.Text);
    Model.SetText(Cell.Col, Cell.Row, Cell.Text);
  }
  TMarkStore& Store = TKestGridAccess::SelectionMarks(Grid);
  Store.Clear();
  for (const std::string& Marks : Case.Marks)
    Store.Add(Marks);
  Model.Marks = Case.Marks;
}

TBaseView ViewOf(const TStringGrid& Grid) {
  return {Grid.Col(), Grid.Row(), Grid.Selection()};
}

void CompareCells(const TKestGrid& Grid, const TRefGrid& Model, std::string_view Rule) {
  Check(Grid.RowCount() == Model.RowCount && Grid.ColCount() == Model.ColCount, Rule,
        "counts " + std::to_string(Grid.ColCount()) + "x" + std::to_string(Grid.RowCount()));
  const int Rows = std::max(Grid.CellStore().RowExtent(), Model.RowExtent());
  const int Cols = std::max(Grid.CellStore().ColExtent(), Model.ColExtent());
  for (int R = 0; R < Rows; ++R)
    for (int C = 0; C < Cols; ++C)
      Check(Grid.CellView(C, R) == Model.Cell(C, R).Text, Rule,
            Name(C, R) + ": grid '" + std::string(Grid.CellView(C, R)) + "', reference '" +
                Model.Cell(C, R).Text + "'");
}

void CheckPaste(const TCase& Case) {
  TKestGrid Grid;
  TRefGrid Model(DateFormat, ViewOf(Grid));
  SetUp(Grid, Model, Case);
  Clipboard().SetText(Case.Text);
  Model.ClipboardHasText = true;
  Model.ClipboardText = Case.Text;
  const TBaseView Before = ViewOf(Grid);
  const std::string GridError = Raised([&] { TKestGridAccess::PasteFromClipboard(Grid); });
  const std::string ModelError = Raised([&] { Model.PasteFromClipboard(Before); });
  Check(GridError == ModelError, "paste fails as the reference does",
        GridError + " | " + ModelError);
  CompareCells(Grid, Model, "paste writes what the reference writes");
}

// The box of the marks, as the copy found it.
struct TBox {
  int FirstRow = -1, LastRow = -1;
  int FirstCol = -1, LastCol = -1;
};

TBox BoxOf(const std::vector<std::string>& Marks, int Rows, int Cols) {
  TBox Box;
  const std::string Blank(static_cast<std::size_t>(Cols), '0');
  for (int R = 0; R < Rows; ++R) {
    const std::string& Row = Marks[static_cast<std::size_t>(R)];
    if (Row == Blank)
      continue;
    const int First = static_cast<int>(Row.find('1'));
    const int Last = static_cast<int>(Row.rfind('1'));
    if (Box.FirstRow < 0) {
      Box = {R, R, First, Last};
      continue;
    }
    Box.LastRow = R;
    Box.FirstCol = std::min(Box.FirstCol, First);
    Box.LastCol = std::max(Box.LastCol, Last);
  }
  return Box;
}

bool Marked(const std::string& Marks, int C) {
  return C < static_cast<int>(Marks.size()) && Marks[static_cast<std::size_t>(C)] == '1';
}

// A count after Written lines went in from Start on, growing by one each
// time a line went into its last line.
int Grown(int Count, int Start, int Written) {
  return Start < Count && Start + Written >= Count ? Start + Written + 1 : Count;
}

// The copied text pasted at the box's top-left cell of a grid whose other
// cells hold something else gives back what was copied. Not so for a box
// of one column whose last cell copies as empty: its text ends in the
// CR LF before that empty line, and a paste stops there.
void CheckRoundTrip(const TKestGrid& Source, const TCase& Case, const std::string& Text) {
  const TBox Box = BoxOf(Case.Marks, Case.Rows, Case.Cols);
  if (Box.FirstRow < 0)
    return; // nothing marked, nothing copied
  auto Copied = [&](int C, int R) {
    return Marked(Case.Marks[static_cast<std::size_t>(R)], C) ? std::string(Source.CellView(C, R))
                                                              : std::string();
  };
  for (int R = Box.FirstRow; R <= Box.LastRow; ++R)
    for (int C = Box.FirstCol; C <= Box.LastCol; ++C)
      if (Copied(C, R).find_first_of(std::string("\t\r\n\0", 4)) != std::string::npos)
        return;
  if (Box.FirstCol == Box.LastCol && Box.LastRow > Box.FirstRow &&
      Copied(Box.FirstCol, Box.LastRow).empty())
    return;
  TKestGrid Target;
  Target.SetRowCount(Case.Rows);
  Target.SetColCount(Case.Cols);
  const int Rows = Case.Rows + 2, Cols = std::max(Case.Cols, Box.LastCol + 1) + 2;
  for (int R = 0; R < Rows; ++R)
    for (int C = 0; C < Cols; ++C)
      Target.SetCells(C, R, "old");
  TMarkStore& Store = TKestGridAccess::SelectionMarks(Target);
  Store.Clear();
  for (int R = 0; R < Case.Rows; ++R) {
    std::string Marks(static_cast<std::size_t>(Case.Cols), '0');
    if (R == Box.FirstRow)
      Marks = std::string(static_cast<std::size_t>(Box.FirstCol), '0') + "1";
    Store.Add(Marks);
  }
  Clipboard().SetText(Text);
  TKestGridAccess::PasteFromClipboard(Target);
  for (int R = 0; R < Rows; ++R)
    for (int C = 0; C < Cols; ++C) {
      const bool InBox =
          R >= Box.FirstRow && R <= Box.LastRow && C >= Box.FirstCol && C <= Box.LastCol;
      Check(Target.CellView(C, R) == (InBox ? Copied(C, R) : "old"),
            "a copied text pastes back to the same cells", Name(C, R));
    }
  const int Width = Box.LastCol - Box.FirstCol + 1;
  const int Height = Box.LastRow - Box.FirstRow + 1;
  Check(Target.ColCount() == Grown(Case.Cols, Box.FirstCol, Width) &&
            Target.RowCount() == Grown(Case.Rows, Box.FirstRow, Height),
        "a paste grows the counts only at the last line",
        std::to_string(Target.ColCount()) + "x" + std::to_string(Target.RowCount()));
}

void CheckCopy(const TCase& Case) {
  TKestGrid Grid;
  TRefGrid Model(DateFormat, ViewOf(Grid));
  SetUp(Grid, Model, Case);
  const std::string Untouched = "untouched";
  Clipboard().SetText(Untouched);
  Model.ClipboardHasText = true;
  Model.ClipboardText = Untouched;
  const std::string GridError = Raised([&] {
    Case.Cut ? TKestGridAccess::CutToClipboard(Grid) : TKestGridAccess::CopyToClipboard(Grid);
  });
  const std::string ModelError =
      Raised([&] { Case.Cut ? Model.CutToClipboard() : Model.CopyToClipboard(); });
  Check(GridError == ModelError, "copy fails as the reference does",
        GridError + " | " + ModelError);
  Check(Clipboard().Text() == Model.ClipboardText, "copy puts the reference's text",
        Clipboard().Text() + " | " + Model.ClipboardText);
  CompareCells(Grid, Model, "cut empties what the reference empties");
  if (!GridError.empty() || Case.Cut)
    return;
  CheckRoundTrip(Grid, Case, Clipboard().Text());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  const TCase Case = Decode(Data, Size);
  CheckPaste(Case);
  CheckCopy(Case);
  return 0;
}
