// The selection marks: the store and its fitting, the operations on marks,
// the select methods and the colours each cell is painted in.
//
// Sections:
//   the store
//   changing the method
//   painting each cell
//   operations on marks
//   following the base selection
//   marks belong to positions
#include <kest/grid/KestGrid.h>
#include "grid/KestGridAccess.h"
#include "tests/support/gridinput.h"
#include "tests/support/gridtable.h"
#include "tests/support/params.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace kest::test {
namespace {

// Checks how a grid keeps selection marks beside its base selection, as one string per row with
// one character per column, and what a change of marks paints at once. A typical test puts a known
// map into the store, empties the recorded calls, runs one action and compares the store, written
// as text, and the recorded fills with what it wants. The order of set-up matters: a new select
// method marks the base selection afresh and paints, so the method is set before the map. The
// store is fitted to changed row and column counts by painting or reading, not by setting the
// counts.
constexpr TColor Marked = 0x123456;
// The two mark colours differ from each other and from the system colours expected elsewhere, so a
// recorded fill shows whether a mark, the selection or the kind of cell decided it.
constexpr TColor MarkedText = 0x654321;

// The direct paint of a whole row: fixed columns 1 pixel in.
std::vector<TFill> RowFills(const TKestGrid& Grid, int ARow, TColor FixedBrush, TColor FixedFont,
                            TColor Brush, TColor Font) {
  // The fills are listed from left to right, and the tests compare whole vectors, so the order of
  // painting is checked along with the colours.
  std::vector<TFill> Result;
  for (int C = 0; C < Grid.ColCount(); ++C) {
    bool Fixed = C < Grid.FixedCols();
    // The last argument asks for the inset of a fixed cell. It depends on the column alone, so a
    // marked fixed cell is inset as well, whatever its colours.
    Result.push_back(
        CellFill(Grid, C, ARow, Fixed ? FixedBrush : Brush, Fixed ? FixedFont : Font, Fixed));
  }
  return Result;
}

// The same pair of colours is passed for fixed and ordinary cells, since a marked row shows its
// mark in the fixed column too; only the inset still tells the fixed cell apart.
std::vector<TFill> MarkedRowFills(const TKestGrid& Grid, int ARow) {
  return RowFills(Grid, ARow, Marked, MarkedText, Marked, MarkedText);
}

// Expects the system colours because the fixture leaves the cell and fixed colours alone. It fits
// only rows outside the base selection, whose cells would be highlighted instead.
std::vector<TFill> UnmarkedRowFills(const TKestGrid& Grid, int ARow) {
  return RowFills(Grid, ARow, clBtnFace, clBtnText, clWindow, clWindowText);
}

// "r:marks" for every row from First to Last.
std::string Rows(int First, int Last, const std::string& Marks) {
  // Rows(3, 5, "11111") gives "3:11111 4:11111 5:11111", the notation of MarkMap; a First above
  // Last gives an empty string, which stands for no marks.
  std::string Result;
  for (int R = First; R <= Last; ++R)
    Result += (Result.empty() ? "" : " ") + std::to_string(R) + ":" + Marks;
  return Result;
}

// Gives each test a grid of five rows and five columns with recorders attached and mark colours
// set. Parameterised tests that need another order of set-up build a grid of their own and leave
// this one unused.
class GridMarks : public ::testing::Test {
protected:
  GridMarks() {
    Grid.SetClientSize(800, 600); // rows 0 to 23 and every column shown
    Grid.SetCanvas(&Canvas);
    Grid.SetRepaintListener(&Listener);
    Grid.SetSelectionColor(Marked);
    Grid.SetSelectionTextColor(MarkedText);
  }

  // The recorders are declared before the grid, so they are destroyed after it and the pointers
  // the grid holds stay valid for its whole life.
  TRecordingCanvas Canvas;
  TRecordingListener Listener;
  TKestGrid Grid;
};

// --- the store ---------------------------------------------------------------------

struct TGridMarksFitCase : TNamedCase {
  // The counts are set after a map for five rows and five columns is stored. Want lists only rows
  // that hold a mark, so added rows do not appear in it.
  int Rows, Cols;
  const char* Want;
};

using GridMarksFit = WithCases<GridMarks, TGridMarksFitCase>;

// Shows that fitting waits for the paint. Fitted is given neither canvas nor client size, and
// PaintGrid has to fit the store all the same.
TEST_P(GridMarksFit, PaintingFitsTheStoreToChangedCounts) {
  const TGridMarksFitCase& Case = GetParam();
  TKestGrid Fitted;
  // One mark in each row and column makes a lost or shifted position visible: cut to three
  // columns, row 3 goes from "00010" to "000" and drops out of the map.
  SetMarkMap(Fitted, "0:10000 1:01000 2:00100 3:00010 4:00001");
  Fitted.SetRowCount(Case.Rows);
  Fitted.SetColCount(Case.Cols);
  // Has to be read before PaintGrid, which brings the count to Case.Rows.
  EXPECT_EQ(TKestGridAccess::SelectionMarks(Fitted).Count(), 5) << "counts alone touch nothing";
  Fitted.PaintGrid();
  EXPECT_EQ(MarkMap(Fitted), Case.Want);
  // Stops the test on a wrong count, because the loop below reads the string of each row up to
  // Case.Rows.
  ASSERT_EQ(TKestGridAccess::SelectionMarks(Fitted).Count(), Case.Rows);
  // MarkMap leaves out rows without marks, so the width of their strings can only be checked here.
  // With seven rows wanted, rows 5 and 6 must have five characters each.
  for (int R = 0; R < Case.Rows; ++R)
    EXPECT_EQ(TKestGridAccess::SelectionMarks(Fitted).Text(R).size(),
              static_cast<std::size_t>(Case.Cols))
        << "row " << R;
}

INSTANTIATE_TEST_SUITE_P(
    Counts, GridMarksFit,
    testing::Values(TGridMarksFitCase{"rows grow: new rows unmarked", 7, 5,
                                      "0:10000 1:01000 2:00100 3:00010 4:00001"},
                    TGridMarksFitCase{"rows shrink", 3, 5, "0:10000 1:01000 2:00100"},
                    TGridMarksFitCase{"columns grow: new columns unmarked", 5, 7,
                                      "0:1000000 1:0100000 2:0010000 3:0001000 4:0000100"},
                    TGridMarksFitCase{"columns shrink: their marks are gone", 5, 3,
                                      "0:100 1:010 2:001"},
                    TGridMarksFitCase{"rows shrink, columns grow", 2, 6, "0:100000 1:010000"}),
    CaseName());

// Want is the map after growing from five to seven columns. The later cut to four columns gives
// the same result in each case, so it is written in the test itself.
struct TGridMarksExtendedCase : TNamedCase {
  TKestSelectMethod Method;
  bool Extended;
  const char* Want;
};

using GridMarksExtended = WithCases<GridMarks, TGridMarksExtendedCase>;

// Under smCompleteRows a row is marked whole or not at all; with
// ExtendedSelection a marked row takes in the columns added later (a file
// loaded after the method was chosen), and a partly marked one does not.
TEST_P(GridMarksExtended, WithExtendedSelectionAWholeRowStaysWholeWhenColumnsAreAdded) {
  const TGridMarksExtendedCase& Case = GetParam();
  TKestGrid Fitted;
  // Both settings come before the map, since a change of method would replace the map with marks
  // for the base selection.
  Fitted.SetExtendedSelection(Case.Extended);
  Fitted.SetSelectMethod(Case.Method);
  // Row 1 is marked in all five columns and row 3 in only two, so one paint shows both the row
  // that may grow whole and the one that must not.
  SetMarkMap(Fitted, "1:11111 3:01100");
  Fitted.SetColCount(7);
  Fitted.PaintGrid();
  EXPECT_EQ(MarkMap(Fitted), Case.Want);
  // Cutting drops characters from the right: "1111111" and "1111100" both end as "1111", and
  // "0110000" as "0110".
  Fitted.SetColCount(4);
  Fitted.PaintGrid();
  EXPECT_EQ(MarkMap(Fitted), "1:1111 3:0110") << "cut";
}

// Only the method and the setting together extend a whole row. Under smFree the setting changes
// nothing, and row 1 gets zeros in columns 5 and 6.
INSTANTIATE_TEST_SUITE_P(Methods, GridMarksExtended,
                         testing::Values(TGridMarksExtendedCase{"rows, extended", smCompleteRows,
                                                                true, "1:1111111 3:0110000"},
                                         TGridMarksExtendedCase{"rows, as designed", smCompleteRows,
                                                                false, "1:1111100 3:0110000"},
                                         TGridMarksExtendedCase{"free, extended", smFree, true,
                                                                "1:1111100 3:0110000"}),
                         CaseName());

// Checking every string would make each paint cost O(rows).
TEST_F(GridMarks, TheStoreIsInShapeByItsCountAndItsFirstString) {
  // Row 3 gets four characters in a grid of five columns. The count and the first string are
  // right, so the fit leaves row 3 short; had it been padded, the map would read "3:00010".
  SetMarkMap(Grid, "3:0001");
  TKestGridAccess::FitSelectionMarks(Grid);
  EXPECT_EQ(MarkMap(Grid), "3:0001");
}

// --- changing the method ------------------------------------------------------------

// What a change of marks paints at once.
enum TPaint { NoPaint, CellPaint, MarkedRow, UnmarkedRow, MarkedRows, HighlightedCells };

// From is in force while the grid is set up, and the change to To is the action under test. Paint
// names the fills expected from that change alone.
struct TGridMarksNewMethodCase : TNamedCase {
  TKestSelectMethod From, To;
  bool Freeze;
  const char* Want;
  TPaint Paint;
};

using GridMarksNewMethod = WithCases<GridMarks, TGridMarksNewMethodCase>;

// A real change of method drops the old marks and marks the base selection in the manner of the
// new method: whole rows under smCompleteRows, just the selected cells otherwise. Setting the
// method already in force does nothing.
TEST_P(GridMarksNewMethod, ANewMethodMarksTheBaseSelectionAfresh) {
  const TGridMarksNewMethodCase& Case = GetParam();
  TRecordingCanvas Paper;
  TRecordingListener Repaints;
  TKestGrid Changed;
  Changed.SetClientSize(800, 600);
  Changed.SetCanvas(&Paper);
  Changed.SetSelectionColor(Marked);
  Changed.SetSelectionTextColor(MarkedText);
  Changed.SetSelectMethod(Case.From);
  // Left, top, right, bottom: columns 1 and 2 in rows 2 and 3. Complete rows turn this into
  // "2:11111 3:11111", the other methods into "2:01100 3:01100".
  Changed.SetSelection({1, 2, 2, 3});
  Changed.SetFreezeSelection(Case.Freeze);
  // Both marks lie outside the selected rows, so one that survived the change would show in the
  // map. It also replaces whatever marks the set-up made.
  SetMarkMap(Changed, "0:10000 4:00001");
  // The remembered selection is what the follow routines compare with; a change of method must
  // leave it as it was.
  const TGridRect Last = TKestGridAccess::LastSelection(Changed);
  // Emptied after the set-up, which may have painted, and the listener is attached only now, so
  // both record the change of method and nothing before it.
  Paper.Calls.clear();
  Changed.SetRepaintListener(&Repaints);

  Changed.SetSelectMethod(Case.To);

  EXPECT_EQ(Changed.SelectMethod(), Case.To);
  EXPECT_EQ(MarkMap(Changed), Case.Want);
  EXPECT_EQ(TKestGridAccess::LastSelection(Changed), Last);
  std::vector<TFill> Want;
  if (Case.Paint == MarkedRows)
    for (int R : {2, 3})
      for (const TFill& Fill : MarkedRowFills(Changed, R))
        Want.push_back(Fill);
  // The selected cells are expected in highlight colours although they now carry marks. That makes
  // four fills, row by row: (1,2), (2,2), (1,3), (2,3).
  if (Case.Paint == HighlightedCells)
    for (int R : {2, 3})
      for (int C : {1, 2})
        Want.push_back(CellFill(Changed, C, R, clHighlight, clHighlightText));
  EXPECT_EQ(Fills(Paper), Want) << "old marks go without repainting";
  // Rows 0 and 4 lose their marks without a fill of their own, so the view has to be asked for a
  // repaint of the grid; without a change it is not asked.
  EXPECT_EQ(Repaints.GridRepaints > 0, Case.Paint != NoPaint);
  Changed.SetRepaintListener(nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Methods, GridMarksNewMethod,
    testing::Values(TGridMarksNewMethodCase{"complete rows, fixed column included", smRange,
                                            smCompleteRows, false, "2:11111 3:11111", MarkedRows},
                    TGridMarksNewMethodCase{"free", smRange, smFree, false, "2:01100 3:01100",
                                            HighlightedCells},
                    TGridMarksNewMethodCase{"range", smFree, smRange, false, "2:01100 3:01100",
                                            HighlightedCells},
                    TGridMarksNewMethodCase{"frozen selection changes the marks all the same",
                                            smRange, smCompleteRows, true, "2:11111 3:11111",
                                            MarkedRows},
                    TGridMarksNewMethodCase{"the same method keeps every mark", smFree, smFree,
                                            false, "0:10000 4:00001", NoPaint}),
    CaseName());

// --- painting each cell -------------------------------------------------------------

constexpr TColor Normal = 0x111111;
// Normal and Fixed differ from the mark colours and from each other, so the brush alone names the
// rule that coloured a cell.
constexpr TColor Fixed = 0x222222;

// Brush and Font are the colours wanted for the single cell at Col, Row; the rest of the grid is
// painted but not compared.
struct TGridMarksCellColoursCase : TNamedCase {
  TKestSelectMethod Method;
  bool Freeze;
  int Col, Row;
  TColor Brush, Font;
};

using GridMarksCellColours = WithCases<GridMarks, TGridMarksCellColoursCase>;

// Pins down which rule wins. Under smFree and smCompleteRows a mark beats the fixed colours; under
// smRange marks are not shown at all. Freezing takes away the highlight of the selection but not
// the colours of marks.
TEST_P(GridMarksCellColours, EachCellIsPaintedInTheColoursOfItsMarkSelectionOrKind) {
  const TGridMarksCellColoursCase& Case = GetParam();
  TRecordingCanvas Paper;
  TKestGrid Painted;
  Painted.SetClientSize(800, 600);
  Painted.SetCanvas(&Paper);
  Painted.SetColor(Normal);
  Painted.SetFixedColor(Fixed);
  Painted.SetSelectionColor(Marked);
  Painted.SetSelectionTextColor(MarkedText);
  Painted.SetSelection({1, 1, 2, 2});
  Painted.SetSelectMethod(Case.Method);
  Painted.SetFreezeSelection(Case.Freeze);
  // Set after the method, whose change marks the selection: cell (1,1) has to be selected but
  // unmarked for the smFree cases. Cell (3,3) is marked alone, and row 4 as a whole with its fixed
  // cell.
  SetMarkMap(Painted, "3:00010 4:11111");
  Paper.Calls.clear();

  Painted.PaintGrid();

  // A full paint fills each cell to its edge, fixed ones included, so the plain cell rectangle is
  // the one to look for; the inset belongs to direct painting only.
  const TRect Cell = Painted.CellRect(Case.Col, Case.Row);
  std::vector<TFill> Seen;
  for (const TFill& Fill : Fills(Paper))
    if (Fill.Rect == Cell)
      Seen.push_back(Fill);
  // Comparing the whole list also demands exactly one fill: a cell painted first in its normal
  // colour and then over it would fail.
  EXPECT_EQ(Seen, (std::vector<TFill>{{Cell, Case.Brush, Case.Font}}));
}

INSTANTIATE_TEST_SUITE_P(
    Cells, GridMarksCellColours,
    testing::Values(
        TGridMarksCellColoursCase{"range: a marked cell is not shown as marked", smRange, false, 3,
                                  3, Normal, clWindowText},
        TGridMarksCellColoursCase{"range: the base selection is highlighted", smRange, false, 2, 2,
                                  clHighlight, clHighlightText},
        TGridMarksCellColoursCase{"range: a fixed cell", smRange, false, 0, 2, Fixed, clBtnText},
        TGridMarksCellColoursCase{"range: a marked fixed cell stays a fixed cell", smRange, false,
                                  0, 4, Fixed, clBtnText},
        TGridMarksCellColoursCase{"range, frozen: the selection is not highlighted", smRange, true,
                                  2, 2, Normal, clWindowText},
        TGridMarksCellColoursCase{"free: a marked cell", smFree, false, 3, 3, Marked, MarkedText},
        TGridMarksCellColoursCase{"free: a selected cell without mark", smFree, false, 1, 1,
                                  clHighlight, clHighlightText},
        TGridMarksCellColoursCase{"free: a marked fixed cell", smFree, false, 0, 4, Marked,
                                  MarkedText},
        TGridMarksCellColoursCase{"free: an ordinary cell", smFree, false, 4, 3, Normal,
                                  clWindowText},
        TGridMarksCellColoursCase{"free, frozen: a marked cell keeps its colours", smFree, true, 3,
                                  3, Marked, MarkedText},
        TGridMarksCellColoursCase{"free, frozen: the selection is not highlighted", smFree, true, 1,
                                  1, Normal, clWindowText},
        TGridMarksCellColoursCase{"rows: a marked row, fixed cell included", smCompleteRows, false,
                                  0, 4, Marked, MarkedText}),
    CaseName());

struct TDefaultDrawingCase : TNamedCase {
  bool DefaultDrawing;
};

using GridMarksDrawCell = WithCases<GridMarks, TDefaultDrawingCase>;

// OnDrawCell must be called for each cell whether or not the grid draws anything itself, and with
// default drawing only after the cell's own text, so that a handler can draw on top.
TEST_P(GridMarksDrawCell, OnDrawCellFollowsThePaintingOfEveryCell) {
  const bool DefaultDrawing = GetParam().DefaultDrawing;
  struct TSeen {
    TObject* Sender;
    int Col, Row;
    TRect Rect;
    TGridDrawState State;
    bool AfterText;
  };
  std::vector<TSeen> Seen;
  Grid.SetDefaultDrawing(DefaultDrawing);
  Grid.SetOnDrawCell([&](TObject* Sender, int ACol, int ARow, TRect Rect, TGridDrawState State) {
    // Looks only at the latest call: it must be the text of this very cell, so anything drawn
    // between the text and the handler makes this false. The test for an empty list comes first
    // because back() needs an element.
    bool AfterText = !Canvas.Calls.empty() && Canvas.Calls.back().Kind == TDrawnCall::TextCall &&
                     Canvas.Calls.back().Rect == Rect;
    Seen.push_back({Sender, ACol, ARow, Rect, State, AfterText});
  });
  Canvas.Calls.clear();

  Grid.PaintGrid();

  // Five rows by five columns, fixed cells included, all within the client area.
  ASSERT_EQ(Seen.size(), 25u);
  for (const TSeen& Cell : Seen) {
    EXPECT_EQ(Cell.Sender, &Grid);
    EXPECT_EQ(Cell.Rect, Grid.CellRect(Cell.Col, Cell.Row));
    EXPECT_EQ(Cell.State, Grid.CellState(Cell.Col, Cell.Row));
    EXPECT_EQ(Cell.AfterText, DefaultDrawing) << "cell " << Cell.Col << "," << Cell.Row;
  }
  // Without default drawing the canvas gets neither fills nor text, which leaves the cells
  // entirely to the handler.
  EXPECT_EQ(Canvas.CountOf(TDrawnCall::FillCall) > 0, DefaultDrawing);
  EXPECT_EQ(Canvas.CountOf(TDrawnCall::TextCall) > 0, DefaultDrawing);
}

INSTANTIATE_TEST_SUITE_P(Drawing, GridMarksDrawCell,
                         testing::Values(TDefaultDrawingCase{"default drawing", true},
                                         TDefaultDrawingCase{"no default drawing", false}),
                         CaseName());

// --- operations on marks --------------------------------------------------------------

TEST_F(GridMarks, ClearingRepaintsExactlyTheMarkedCellsThatAreShown) {
  // Row 30 now exists but lies below the last row shown, 23, so its mark has to go without a fill.
  Grid.SetRowCount(40);
  SetMarkMap(Grid, "1:10100 3:01001 30:00100");
  Canvas.Calls.clear();

  TKestGridAccess::ClearSelectionMarks(Grid);

  EXPECT_EQ(MarkMap(Grid), "");
  // Clearing resets the characters but keeps one string per row; an empty store would have to be
  // fitted again.
  EXPECT_EQ(TKestGridAccess::SelectionMarks(Grid).Count(), 40);
  // Four fills for the four shown marks, by row and then by column. The fixed cell goes back to
  // its own colours with the inset, and unmarked neighbours are not touched.
  EXPECT_EQ(Fills(Canvas), (std::vector<TFill>{CellFill(Grid, 0, 1, clBtnFace, clBtnText, true),
                                               CellFill(Grid, 2, 1, clWindow, clWindowText),
                                               CellFill(Grid, 1, 3, clWindow, clWindowText),
                                               CellFill(Grid, 4, 3, clWindow, clWindowText)}));
}

// Routine takes the grid and a row, so marking and unmarking share one test. Before and Want are
// maps of the whole store, which also shows that other rows keep their marks.
struct TGridMarksWholeRowsCase : TNamedCase {
  void (*Routine)(TKestGrid&, int);
  int Row;
  const char* Before;
  const char* Want;
  TPaint Paint;
};

using GridMarksWholeRows = WithCases<GridMarks, TGridMarksWholeRowsCase>;

TEST_P(GridMarksWholeRows, WholeRowsAreMarkedAndUnmarkedWhereTheyExist) {
  const TGridMarksWholeRowsCase& Case = GetParam();
  // Valid rows are now 0 to 39, so -1 and 40 are the nearest rows outside, and 30 is a row that
  // exists but is not shown.
  Grid.SetRowCount(40);
  SetMarkMap(Grid, Case.Before);
  Canvas.Calls.clear();
  Case.Routine(Grid, Case.Row);
  EXPECT_EQ(MarkMap(Grid), Case.Want);
  std::vector<TFill> Want;
  if (Case.Paint == MarkedRow)
    Want = MarkedRowFills(Grid, Case.Row);
  if (Case.Paint == UnmarkedRow)
    Want = UnmarkedRowFills(Grid, Case.Row);
  // Want stays empty for NoPaint, so a row not shown or outside the grid must cause no fill at
  // all.
  EXPECT_EQ(Fills(Canvas), Want);
}

INSTANTIATE_TEST_SUITE_P(
    Routines, GridMarksWholeRows,
    testing::Values(TGridMarksWholeRowsCase{"mark", &TKestGridAccess::MarkRow, 2, "1:01000",
                                            "1:01000 2:11111", MarkedRow},
                    TGridMarksWholeRowsCase{"unmark", &TKestGridAccess::UnmarkRow, 2, "2:01010", "",
                                            UnmarkedRow},
                    TGridMarksWholeRowsCase{"mark a row not shown", &TKestGridAccess::MarkRow, 30,
                                            "", "30:11111", NoPaint},
                    TGridMarksWholeRowsCase{"mark above the grid", &TKestGridAccess::MarkRow, -1,
                                            "1:01000", "1:01000", NoPaint},
                    TGridMarksWholeRowsCase{"mark below the grid", &TKestGridAccess::MarkRow, 40,
                                            "1:01000", "1:01000", NoPaint},
                    TGridMarksWholeRowsCase{"unmark below the grid", &TKestGridAccess::UnmarkRow,
                                            40, "1:01000", "1:01000", NoPaint}),
    CaseName());

// Painted at once, a fixed cell is inset by a pixel, but the cell painting
// fills it to its edge: the view is asked to paint it whole again, so that
// no ring of the old colour stays. Other cells are painted whole at once.
TEST_F(GridMarks, AFixedCellPaintedAtOnceIsAlsoPaintedWholeAgain) {
  Grid.SetSelectMethod(smCompleteRows);
  // Choosing the method marks the selection and may ask for cells itself; those requests are
  // dropped so that only the two routines below count.
  Listener.Cells.clear();
  TKestGridAccess::UnmarkRow(Grid, 1);
  TKestGridAccess::MarkRow(Grid, 3);
  std::vector<std::pair<int, int>> Asked;
  for (const TGridCoord& Cell : Listener.Cells)
    Asked.emplace_back(Cell.X, Cell.Y);
  // One request per row, for column 0 only: the four ordinary cells of each row must not be asked
  // for again.
  EXPECT_EQ(Asked, (std::vector<std::pair<int, int>>{{0, 1}, {0, 3}}));
}

// Value is the mark to set, and Before the map it meets. Want and Paint together tell a change
// that is stored but not shown from one that does not happen.
struct TGridMarksSetCellMarkCase : TNamedCase {
  TKestSelectMethod Method;
  const char* Before;
  int Col, Row;
  bool Value;
  const char* Want;
  TPaint Paint;
};

using GridMarksSetCellMark = WithCases<GridMarks, TGridMarksSetCellMarkCase>;

TEST_P(GridMarksSetCellMark, SetCellMarkChangesOneCellOrUnderCompleteRowsTheWholeRow) {
  const TGridMarksSetCellMarkCase& Case = GetParam();
  Grid.SetRowCount(40);
  struct TDrawn {
    int Col, Row;
    TGridDrawState State;
  };
  std::vector<TDrawn> Drawn;
  // The method goes first, since changing it would overwrite the map, and the handler is attached
  // last, so Drawn holds only the cells SetCellMark paints.
  Grid.SetSelectMethod(Case.Method);
  SetMarkMap(Grid, Case.Before);
  Canvas.Calls.clear();
  Grid.SetOnDrawCell([&](TObject*, int ACol, int ARow, TRect, TGridDrawState State) {
    Drawn.push_back({ACol, ARow, State});
  });

  TKestGridAccess::SetCellMark(Grid, Case.Col, Case.Row, Case.Value);

  EXPECT_EQ(MarkMap(Grid), Case.Want);
  std::vector<TFill> Want;
  // The colours follow the new value: the mark colours when set, the plain window colours when
  // taken away.
  if (Case.Paint == CellPaint)
    Want = {Case.Value ? CellFill(Grid, Case.Col, Case.Row, Marked, MarkedText)
                       : CellFill(Grid, Case.Col, Case.Row, clWindow, clWindowText)};
  // A whole row is painted directly, without OnDrawCell, which is why Drawn has to be empty for it
  // below.
  if (Case.Paint == MarkedRow)
    Want = MarkedRowFills(Grid, Case.Row);
  if (Case.Paint == UnmarkedRow)
    Want = UnmarkedRowFills(Grid, Case.Row);
  EXPECT_EQ(Fills(Canvas), Want);
  // A single cell goes through the grid's own cell painting.
  ASSERT_EQ(Drawn.size(), Case.Paint == CellPaint ? 1u : 0u);
  if (Case.Paint == CellPaint) {
    EXPECT_EQ(Drawn[0].Col, Case.Col);
    EXPECT_EQ(Drawn[0].Row, Case.Row);
    // The state is compared as a whole: a marked cell is reported as selected with no other flag,
    // an unmarked one with none.
    EXPECT_EQ(Drawn[0].State, Case.Value ? gdSelected : 0u);
  }
}

// The mark of the addressed cell decides whether anything is done. In the last case cell 3 of
// "00010" is already marked, so the row is not completed. Column 5 and row 40 are the first
// positions past the grid, and calls there are ignored.
INSTANTIATE_TEST_SUITE_P(
    Cells, GridMarksSetCellMark,
    testing::Values(
        TGridMarksSetCellMarkCase{"free: mark a cell", smFree, "", 3, 2, true, "2:00010",
                                  CellPaint},
        TGridMarksSetCellMarkCase{"free: unmark a cell", smFree, "2:00110", 2, 2, false, "2:00010",
                                  CellPaint},
        TGridMarksSetCellMarkCase{"free: a cell keeps the mark it has", smFree, "2:00010", 3, 2,
                                  true, "2:00010", NoPaint},
        TGridMarksSetCellMarkCase{"free: a cell not shown", smFree, "", 2, 30, true, "30:00100",
                                  NoPaint},
        TGridMarksSetCellMarkCase{"free: right of the grid", smFree, "", 5, 2, true, "", NoPaint},
        TGridMarksSetCellMarkCase{"free: left of the grid", smFree, "", -1, 2, true, "", NoPaint},
        TGridMarksSetCellMarkCase{"free: below the grid", smFree, "", 2, 40, true, "", NoPaint},
        TGridMarksSetCellMarkCase{"rows: any column marks the row", smCompleteRows, "", 3, 2, true,
                                  "2:11111", MarkedRow},
        TGridMarksSetCellMarkCase{"rows: any column unmarks the row", smCompleteRows, "2:11111", 4,
                                  2, false, "", UnmarkedRow},
        TGridMarksSetCellMarkCase{"rows: a marked cell of a partly marked row", smCompleteRows,
                                  "2:00010", 3, 2, true, "2:00010", NoPaint}),
    CaseName());

struct TGridMarksIsCellMarkedCase : TNamedCase {
  int Col, Row;
  bool Want;
};

using GridMarksIsCellMarked = WithCases<GridMarks, TGridMarksIsCellMarkedCase>;

// A character other than '0' counts as a mark, so 'x' in column 1 reads the same as '1' in column
// 2. Positions outside the grid read as unmarked.
TEST_P(GridMarksIsCellMarked, IsCellMarkedReadsEveryCharacterButZeroAsAMark) {
  const TGridMarksIsCellMarkedCase& Case = GetParam();
  SetMarkMap(Grid, "2:0x100");
  // Raised after the map is stored, so the store still has five strings when IsCellMarked is
  // called, and that call has to bring it to six.
  Grid.SetRowCount(6);

  EXPECT_EQ(TKestGridAccess::IsCellMarked(Grid, Case.Col, Case.Row), Case.Want)
      << "cell " << Case.Col << "," << Case.Row;
  // Wanted in each case, so reading fits the store even when the cell asked for is outside the
  // grid.
  EXPECT_EQ(TKestGridAccess::SelectionMarks(Grid).Count(), 6) << "reading fits the store";
}

INSTANTIATE_TEST_SUITE_P(Cells, GridMarksIsCellMarked,
                         testing::Values(TGridMarksIsCellMarkedCase{"OtherCharacterIsAMark", 1, 2,
                                                                    true},
                                         TGridMarksIsCellMarkedCase{"OneIsAMark", 2, 2, true},
                                         TGridMarksIsCellMarkedCase{"ZeroBefore", 0, 2, false},
                                         TGridMarksIsCellMarkedCase{"ZeroAfter", 3, 2, false},
                                         TGridMarksIsCellMarkedCase{"RowWithoutMarks", 0, 5, false},
                                         TGridMarksIsCellMarkedCase{"RightOfTheGrid", 5, 2, false},
                                         TGridMarksIsCellMarkedCase{"LeftOfTheGrid", -1, 2, false},
                                         TGridMarksIsCellMarkedCase{"AboveTheGrid", 1, -1, false}),
                         CaseName());

// Change is the marking call to try on a row whose string is too short; Want is the map it should
// leave.
struct TGridMarksShortStringCase : TNamedCase {
  std::function<void(TKestGrid&)> Change;
  const char* Want;
};

using GridMarksShortString = WithCases<GridMarks, TGridMarksShortStringCase>;

// A caller may leave a row's string shorter than the grid: fitting looks at
// the first string only.
TEST_P(GridMarksShortString, AShortMarkStringHoldsNoMarkBeyondItsEndAndGrowsToTakeOne) {
  const TGridMarksShortStringCase& Case = GetParam();
  TKestGrid Short;
  Short.SetSelectMethod(smFree);
  // Columns 3 and 4 of row 2, both beyond the one character that row 2 is about to be given.
  Short.SetSelection({3, 2, 4, 2});
  // Takes away the marks made for the selection, so that Want shows only what Change adds.
  SetMarkMap(Short, "");
  TKestGridAccess::SelectionMarks(Short).Put(2, "0");

  // Column 3 lies past the end of "0" and must read as unmarked, not as an access outside the
  // string.
  EXPECT_FALSE(TKestGridAccess::IsCellMarked(Short, 3, 2));
  Case.Change(Short);

  // The string grows with zeros up to the mark: "0" becomes "00011" for columns 3 and 4, and
  // "00001" for column 4 alone.
  EXPECT_EQ(MarkMap(Short), Case.Want);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, GridMarksShortString,
    testing::Values(
        TGridMarksShortStringCase{"marking the selection",
                                  [](TKestGrid& G) { TKestGridAccess::MarkSelectionRect(G); },
                                  "2:00011"},
        TGridMarksShortStringCase{"marking one cell",
                                  [](TKestGrid& G) { TKestGridAccess::SetCellMark(G, 4, 2, true); },
                                  "2:00001"}),
    CaseName());

// --- following the base selection ------------------------------------------------------

struct TGridMarksRowsFollowCase : TNamedCase {
  // Top and bottom rows of the selection before and after the change; the column is 1 throughout,
  // since only rows matter here.
  int FromTop, FromBottom, ToTop, ToBottom;
  std::string Want;
};

using GridMarksRowsFollow = WithCases<GridMarks, TGridMarksRowsFollowCase>;

// RowsFollowSelection works from the difference between the remembered selection and the present
// one, marks and unmarks whole rows to match, and then remembers the present one.
TEST_P(GridMarksRowsFollow, RowMarksFollowTheChangeOfTheSelection) {
  const TGridMarksRowsFollowCase& Case = GetParam();
  Grid.SetRowCount(20);
  Grid.SetSelectMethod(smCompleteRows);
  Grid.SetSelection({1, Case.FromTop, 1, Case.FromBottom});
  // Makes the grid remember the starting selection. Without it the call under test would compare
  // with whatever was remembered earlier.
  TKestGridAccess::RowsFollowSelection(Grid);
  // Replaces the result of the set-up call with exactly the starting rows, so each case begins
  // from a known map.
  SetMarkMap(Grid, Rows(Case.FromTop, Case.FromBottom, "11111"));
  const TGridRect To{1, Case.ToTop, 1, Case.ToBottom};
  Grid.SetSelection(To);

  TKestGridAccess::RowsFollowSelection(Grid);

  EXPECT_EQ(MarkMap(Grid), Case.Want);
  EXPECT_EQ(TKestGridAccess::LastSelection(Grid), To);
}

// Jumps differ by direction. From row 2 down to row 12 the rows passed are marked as well, 3 to
// 12, while the way back marks row 2 only. Where old and new rows overlap, the marks end up on
// exactly the new rows.
INSTANTIATE_TEST_SUITE_P(
    Changes, GridMarksRowsFollow,
    testing::Values(
        TGridMarksRowsFollowCase{"a jump down marks the rows passed", 2, 2, 12, 12,
                                 Rows(3, 12, "11111")},
        TGridMarksRowsFollowCase{"a jump up marks only the new rows", 12, 12, 2, 2,
                                 Rows(2, 2, "11111")},
        TGridMarksRowsFollowCase{"growing downwards", 2, 4, 2, 7, Rows(2, 7, "11111")},
        TGridMarksRowsFollowCase{"shrinking from the top", 2, 7, 5, 7, Rows(5, 7, "11111")},
        TGridMarksRowsFollowCase{"moving down over the old rows", 2, 5, 4, 7, Rows(4, 7, "11111")},
        TGridMarksRowsFollowCase{"moving up over the old rows", 4, 7, 2, 5, Rows(2, 5, "11111")}),
    CaseName());

struct TGridMarksCellsFollowCase : TNamedCase {
  TGridRect From, To;
  const char* Want; // row 9 holds a mark of its own
};

using GridMarksCellsFollow = WithCases<GridMarks, TGridMarksCellsFollowCase>;

// The counterpart for single cells: those of the old selection lose their marks unless the new one
// covers them, and marks made elsewhere are kept.
TEST_P(GridMarksCellsFollow, CellMarksFollowTheChangeOfTheSelectionAndOthersStay) {
  const TGridMarksCellsFollowCase& Case = GetParam();
  Grid.SetRowCount(20);
  Grid.SetSelectMethod(smFree);
  Grid.SetSelection(Case.From);
  // Records the starting selection as the one to compare with; the marks are then built anew so
  // that they cover just that selection.
  TKestGridAccess::CellsFollowSelection(Grid);
  TKestGridAccess::ClearSelectionMarks(Grid);
  TKestGridAccess::MarkSelectionRect(Grid);
  // Row 9 is outside each selection used here, so this mark would be lost if following cleared the
  // store and marked it again.
  TKestGridAccess::SetCellMark(Grid, 4, 9, true);
  Grid.SetSelection(Case.To);

  TKestGridAccess::CellsFollowSelection(Grid);

  EXPECT_EQ(MarkMap(Grid), Case.Want);
  EXPECT_EQ(TKestGridAccess::LastSelection(Grid), Case.To);
}

// From column 1 to column 4 the cells passed are marked but the start is not, giving "00111"; the
// way back marks column 1 only. Shrinking from rows and columns 1 to 3 down to 2 to 3 clears row 1
// and column 1.
INSTANTIATE_TEST_SUITE_P(
    Changes, GridMarksCellsFollow,
    testing::Values(
        TGridMarksCellsFollowCase{
            "a jump right marks the cells passed", {1, 2, 1, 2}, {4, 2, 4, 2}, "2:00111 9:00001"},
        TGridMarksCellsFollowCase{
            "a jump left marks only the new cell", {4, 2, 4, 2}, {1, 2, 1, 2}, "2:01000 9:00001"},
        TGridMarksCellsFollowCase{"a jump down marks the cells passed",
                                  {1, 2, 1, 2},
                                  {1, 6, 1, 6},
                                  "3:01000 4:01000 5:01000 6:01000 9:00001"},
        TGridMarksCellsFollowCase{
            "a jump up marks only the new cell", {1, 6, 1, 6}, {1, 2, 1, 2}, "2:01000 9:00001"},
        TGridMarksCellsFollowCase{
            "growing into a block", {1, 1, 1, 1}, {1, 1, 3, 3}, "1:01110 2:01110 3:01110 9:00001"},
        TGridMarksCellsFollowCase{
            "shrinking a block", {1, 1, 3, 3}, {2, 2, 3, 3}, "2:00110 3:00110 9:00001"}),
    CaseName());

// --- marks belong to positions -----------------------------------------------------------

struct TGridMarksPositionsCase : TNamedCase {
  // Change moves the cells, WantRows is the row count afterwards, and WantRow1 the text then found
  // in column 1 of row 1.
  std::function<void(TKestGrid&)> Change;
  int WantRows;
  const char* WantRow1;
};

using GridMarksPositions = WithCases<GridMarks, TGridMarksPositionsCase>;

TEST_P(GridMarksPositions, MarksStayAtTheirPositionsWhenCellsMove) {
  const TGridMarksPositionsCase& Case = GetParam();
  TKestGrid Moved;
  // Under the heading, column 1 holds c, b, a, so sorting by it, deleting row 1 or inserting there
  // each brings a different text into row 1.
  Fill(Moved, {{"h", "k", "x"}, {"r1", "c", "x"}, {"r2", "b", "x"}, {"r3", "a", "x"}}, 1, 1);
  SetMarkMap(Moved, "1:111");
  Case.Change(Moved);
  // Deleting and inserting change the row count, and the store follows only when the grid is
  // painted; the count checked below would otherwise still be 4.
  Moved.PaintGrid();
  EXPECT_EQ(Moved.Cells(1, 1), Case.WantRow1) << "the cells moved";
  // Row 1 stays marked whatever text it now holds, even when it is a newly inserted empty row.
  EXPECT_EQ(MarkMap(Moved), "1:111");
  EXPECT_EQ(TKestGridAccess::SelectionMarks(Moved).Count(), Case.WantRows);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, GridMarksPositions,
    testing::Values(
        TGridMarksPositionsCase{"sort", [](TKestGrid& G) { G.SortCompleteRows(1); }, 4, "a"},
        TGridMarksPositionsCase{"undo a sort",
                                [](TKestGrid& G) {
                                  // Sorts first so that there is something to undo. The text
                                  // wanted is then the starting "c", so this case shows that going
                                  // there and back leaves the marks alone.
                                  G.SortCompleteRows(1);
                                  G.UndoSort();
                                },
                                4, "c"},
        TGridMarksPositionsCase{"delete a row", [](TKestGrid& G) { G.DeleteRows(1, 1); }, 3, "b"},
        TGridMarksPositionsCase{"insert a row", [](TKestGrid& G) { G.InsertRows(1, 1); }, 5, ""}),
    CaseName());

} // namespace
} // namespace kest::test
