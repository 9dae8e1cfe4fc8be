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
#include "tests/grid/gridinput.h"
#include "tests/support/gridtable.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace kest::test {
namespace {

constexpr TColor Marked = 0x123456;
constexpr TColor MarkedText = 0x654321;

// The direct paint of a whole row: fixed columns 1 pixel in.
std::vector<TFill> RowFills(const TKestGrid& Grid, int ARow, TColor FixedBrush, TColor FixedFont,
                            TColor Brush, TColor Font) {
  std::vector<TFill> Result;
  for (int C = 0; C < Grid.ColCount(); ++C) {
    bool Fixed = C < Grid.FixedCols();
    Result.push_back(
        CellFill(Grid, C, ARow, Fixed ? FixedBrush : Brush, Fixed ? FixedFont : Font, Fixed));
  }
  return Result;
}

std::vector<TFill> MarkedRowFills(const TKestGrid& Grid, int ARow) {
  return RowFills(Grid, ARow, Marked, MarkedText, Marked, MarkedText);
}

std::vector<TFill> UnmarkedRowFills(const TKestGrid& Grid, int ARow) {
  return RowFills(Grid, ARow, clBtnFace, clBtnText, clWindow, clWindowText);
}

// "r:marks" for every row from First to Last.
std::string Rows(int First, int Last, const std::string& Marks) {
  std::string Result;
  for (int R = First; R <= Last; ++R)
    Result += (Result.empty() ? "" : " ") + std::to_string(R) + ":" + Marks;
  return Result;
}

class GridMarks : public ::testing::Test {
protected:
  GridMarks() {
    Grid.SetClientSize(800, 600); // rows 0 to 23 and every column shown
    Grid.SetCanvas(&Canvas);
    Grid.SetRepaintListener(&Listener);
    Grid.SetSelectionColor(Marked);
    Grid.SetSelectionTextColor(MarkedText);
  }

  TRecordingCanvas Canvas;
  TRecordingListener Listener;
  TKestGrid Grid;
};

// --- the store ---------------------------------------------------------------------

TEST_F(GridMarks, PaintingFitsTheStoreToChangedCounts) {
  struct TCase {
    const char* Name;
    int Rows, Cols;
    const char* Want;
  } const Cases[] = {
      {"rows grow: new rows unmarked", 7, 5, "0:10000 1:01000 2:00100 3:00010 4:00001"},
      {"rows shrink", 3, 5, "0:10000 1:01000 2:00100"},
      {"columns grow: new columns unmarked", 5, 7,
       "0:1000000 1:0100000 2:0010000 3:0001000 4:0000100"},
      {"columns shrink: their marks are gone", 5, 3, "0:100 1:010 2:001"},
      {"rows shrink, columns grow", 2, 6, "0:100000 1:010000"},
  };
  for (const TCase& Case : Cases) {
    TKestGrid Fitted;
    SetMarkMap(Fitted, "0:10000 1:01000 2:00100 3:00010 4:00001");
    Fitted.SetRowCount(Case.Rows);
    Fitted.SetColCount(Case.Cols);
    EXPECT_EQ(Fitted.SelectionMarks().Count(), 5) << Case.Name << ": counts alone touch nothing";
    Fitted.PaintGrid();
    EXPECT_EQ(MarkMap(Fitted), Case.Want) << Case.Name;
    ASSERT_EQ(Fitted.SelectionMarks().Count(), Case.Rows) << Case.Name;
    for (int R = 0; R < Case.Rows; ++R)
      EXPECT_EQ(Fitted.SelectionMarks().Text(R).size(), static_cast<std::size_t>(Case.Cols))
          << Case.Name << ", row " << R;
  }
}

// Under smCompleteRows a row is marked whole or not at all; with
// ExtendedSelection a marked row takes in the columns added later (a file
// loaded after the method was chosen), and a partly marked one does not.
TEST_F(GridMarks, WithExtendedSelectionAWholeRowStaysWholeWhenColumnsAreAdded) {
  struct TCase {
    const char* Name;
    TKestSelectMethod Method;
    bool Extended;
    const char* Want;
  } const Cases[] = {
      {"rows, extended", smCompleteRows, true, "1:1111111 3:0110000"},
      {"rows, as designed", smCompleteRows, false, "1:1111100 3:0110000"},
      {"free, extended", smFree, true, "1:1111100 3:0110000"},
  };
  for (const TCase& Case : Cases) {
    TKestGrid Fitted;
    Fitted.SetExtendedSelection(Case.Extended);
    Fitted.SetSelectMethod(Case.Method);
    SetMarkMap(Fitted, "1:11111 3:01100");
    Fitted.SetColCount(7);
    Fitted.PaintGrid();
    EXPECT_EQ(MarkMap(Fitted), Case.Want) << Case.Name;
    Fitted.SetColCount(4);
    Fitted.PaintGrid();
    EXPECT_EQ(MarkMap(Fitted), "1:1111 3:0110") << Case.Name << ", cut";
  }
}

// Checking every string would make each paint cost O(rows).
TEST_F(GridMarks, TheStoreIsInShapeByItsCountAndItsFirstString) {
  SetMarkMap(Grid, "3:0001");
  Grid.FitSelectionMarks();
  EXPECT_EQ(MarkMap(Grid), "3:0001");
}

// --- changing the method ------------------------------------------------------------

TEST_F(GridMarks, ANewMethodMarksTheBaseSelectionAfresh) {
  enum TPaint { NoPaint, MarkedRows, HighlightedCells };
  struct TCase {
    const char* Name;
    TKestSelectMethod From, To;
    bool Freeze;
    const char* Want;
    TPaint Paint;
  } const Cases[] = {
      {"complete rows, fixed column included", smRange, smCompleteRows, false, "2:11111 3:11111",
       MarkedRows},
      {"free", smRange, smFree, false, "2:01100 3:01100", HighlightedCells},
      {"range", smFree, smRange, false, "2:01100 3:01100", HighlightedCells},
      {"frozen selection changes the marks all the same", smRange, smCompleteRows, true,
       "2:11111 3:11111", MarkedRows},
      {"the same method keeps every mark", smFree, smFree, false, "0:10000 4:00001", NoPaint},
  };
  for (const TCase& Case : Cases) {
    TRecordingCanvas Paper;
    TRecordingListener Repaints;
    TKestGrid Changed;
    Changed.SetClientSize(800, 600);
    Changed.SetCanvas(&Paper);
    Changed.SetSelectionColor(Marked);
    Changed.SetSelectionTextColor(MarkedText);
    Changed.SetSelectMethod(Case.From);
    Changed.SetSelection({1, 2, 2, 3});
    Changed.SetFreezeSelection(Case.Freeze);
    SetMarkMap(Changed, "0:10000 4:00001");
    const TGridRect Last = Changed.LastSelection();
    Paper.Calls.clear();
    Changed.SetRepaintListener(&Repaints);

    Changed.SetSelectMethod(Case.To);

    EXPECT_EQ(Changed.SelectMethod(), Case.To) << Case.Name;
    EXPECT_EQ(MarkMap(Changed), Case.Want) << Case.Name;
    EXPECT_EQ(Changed.LastSelection(), Last) << Case.Name;
    std::vector<TFill> Want;
    if (Case.Paint == MarkedRows)
      for (int R : {2, 3})
        for (const TFill& Fill : MarkedRowFills(Changed, R))
          Want.push_back(Fill);
    if (Case.Paint == HighlightedCells)
      for (int R : {2, 3})
        for (int C : {1, 2})
          Want.push_back(CellFill(Changed, C, R, clHighlight, clHighlightText));
    EXPECT_EQ(Fills(Paper), Want) << Case.Name << ": old marks go without repainting";
    EXPECT_EQ(Repaints.GridRepaints > 0, Case.Paint != NoPaint) << Case.Name;
    Changed.SetRepaintListener(nullptr);
  }
}

// --- painting each cell -------------------------------------------------------------

TEST_F(GridMarks, EachCellIsPaintedInTheColoursOfItsMarkSelectionOrKind) {
  constexpr TColor Normal = 0x111111;
  constexpr TColor Fixed = 0x222222;
  struct TCase {
    const char* Name;
    TKestSelectMethod Method;
    bool Freeze;
    int Col, Row;
    TColor Brush, Font;
  } const Cases[] = {
      {"range: a marked cell is not shown as marked", smRange, false, 3, 3, Normal, clWindowText},
      {"range: the base selection is highlighted", smRange, false, 2, 2, clHighlight,
       clHighlightText},
      {"range: a fixed cell", smRange, false, 0, 2, Fixed, clBtnText},
      {"range: a marked fixed cell stays a fixed cell", smRange, false, 0, 4, Fixed, clBtnText},
      {"range, frozen: the selection is not highlighted", smRange, true, 2, 2, Normal,
       clWindowText},
      {"free: a marked cell", smFree, false, 3, 3, Marked, MarkedText},
      {"free: a selected cell without mark", smFree, false, 1, 1, clHighlight, clHighlightText},
      {"free: a marked fixed cell", smFree, false, 0, 4, Marked, MarkedText},
      {"free: an ordinary cell", smFree, false, 4, 3, Normal, clWindowText},
      {"free, frozen: a marked cell keeps its colours", smFree, true, 3, 3, Marked, MarkedText},
      {"free, frozen: the selection is not highlighted", smFree, true, 1, 1, Normal, clWindowText},
      {"rows: a marked row, fixed cell included", smCompleteRows, false, 0, 4, Marked, MarkedText},
  };
  for (const TCase& Case : Cases) {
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
    SetMarkMap(Painted, "3:00010 4:11111");
    Paper.Calls.clear();

    Painted.PaintGrid();

    const TRect Cell = Painted.CellRect(Case.Col, Case.Row);
    std::vector<TFill> Seen;
    for (const TFill& Fill : Fills(Paper))
      if (Fill.Rect == Cell)
        Seen.push_back(Fill);
    EXPECT_EQ(Seen, (std::vector<TFill>{{Cell, Case.Brush, Case.Font}})) << Case.Name;
  }
}

TEST_F(GridMarks, OnDrawCellFollowsThePaintingOfEveryCellEvenWithoutDefaultDrawing) {
  for (bool DefaultDrawing : {true, false}) {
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
      bool AfterText = !Canvas.Calls.empty() && Canvas.Calls.back().Kind == TDrawnCall::TextCall &&
                       Canvas.Calls.back().Rect == Rect;
      Seen.push_back({Sender, ACol, ARow, Rect, State, AfterText});
    });
    Canvas.Calls.clear();

    Grid.PaintGrid();

    const char* Name = DefaultDrawing ? "default drawing" : "no default drawing";
    ASSERT_EQ(Seen.size(), 25u) << Name;
    for (const TSeen& Cell : Seen) {
      EXPECT_EQ(Cell.Sender, &Grid) << Name;
      EXPECT_EQ(Cell.Rect, Grid.CellRect(Cell.Col, Cell.Row)) << Name;
      EXPECT_EQ(Cell.State, Grid.CellState(Cell.Col, Cell.Row)) << Name;
      EXPECT_EQ(Cell.AfterText, DefaultDrawing) << Name << ", cell " << Cell.Col << "," << Cell.Row;
    }
    EXPECT_EQ(Canvas.CountOf(TDrawnCall::FillCall) > 0, DefaultDrawing) << Name;
    EXPECT_EQ(Canvas.CountOf(TDrawnCall::TextCall) > 0, DefaultDrawing) << Name;
  }
}

// --- operations on marks --------------------------------------------------------------

TEST_F(GridMarks, ClearingRepaintsExactlyTheMarkedCellsThatAreShown) {
  Grid.SetRowCount(40);
  SetMarkMap(Grid, "1:10100 3:01001 30:00100");
  Canvas.Calls.clear();

  Grid.ClearSelectionMarks();

  EXPECT_EQ(MarkMap(Grid), "");
  EXPECT_EQ(Grid.SelectionMarks().Count(), 40);
  EXPECT_EQ(Fills(Canvas), (std::vector<TFill>{CellFill(Grid, 0, 1, clBtnFace, clBtnText, true),
                                               CellFill(Grid, 2, 1, clWindow, clWindowText),
                                               CellFill(Grid, 1, 3, clWindow, clWindowText),
                                               CellFill(Grid, 4, 3, clWindow, clWindowText)}));
}

TEST_F(GridMarks, WholeRowsAreMarkedAndUnmarkedWhereTheyExist) {
  enum TPaint { NoPaint, MarkedRow, UnmarkedRow };
  struct TCase {
    const char* Name;
    void (TKestGrid::*Routine)(int);
    int Row;
    const char* Before;
    const char* Want;
    TPaint Paint;
  } const Cases[] = {
      {"mark", &TKestGrid::MarkRow, 2, "1:01000", "1:01000 2:11111", MarkedRow},
      {"unmark", &TKestGrid::UnmarkRow, 2, "2:01010", "", UnmarkedRow},
      {"mark a row not shown", &TKestGrid::MarkRow, 30, "", "30:11111", NoPaint},
      {"mark above the grid", &TKestGrid::MarkRow, -1, "1:01000", "1:01000", NoPaint},
      {"mark below the grid", &TKestGrid::MarkRow, 40, "1:01000", "1:01000", NoPaint},
      {"unmark below the grid", &TKestGrid::UnmarkRow, 40, "1:01000", "1:01000", NoPaint},
  };
  Grid.SetRowCount(40);
  for (const TCase& Case : Cases) {
    SetMarkMap(Grid, Case.Before);
    Canvas.Calls.clear();
    (Grid.*Case.Routine)(Case.Row);
    EXPECT_EQ(MarkMap(Grid), Case.Want) << Case.Name;
    std::vector<TFill> Want;
    if (Case.Paint == MarkedRow)
      Want = MarkedRowFills(Grid, Case.Row);
    if (Case.Paint == UnmarkedRow)
      Want = UnmarkedRowFills(Grid, Case.Row);
    EXPECT_EQ(Fills(Canvas), Want) << Case.Name;
  }
}

// Painted at once, a fixed cell is inset by a pixel, but the cell painting
// fills it to its edge: the view is asked to paint it whole again, so that
// no ring of the old colour stays. Other cells are painted whole at once.
TEST_F(GridMarks, AFixedCellPaintedAtOnceIsAlsoPaintedWholeAgain) {
  Grid.SetSelectMethod(smCompleteRows);
  Listener.Cells.clear();
  Grid.UnmarkRow(1);
  Grid.MarkRow(3);
  std::vector<std::pair<int, int>> Asked;
  for (const TGridCoord& Cell : Listener.Cells)
    Asked.emplace_back(Cell.X, Cell.Y);
  EXPECT_EQ(Asked, (std::vector<std::pair<int, int>>{{0, 1}, {0, 3}}));
}

TEST_F(GridMarks, SetCellMarkChangesOneCellOrUnderCompleteRowsTheWholeRow) {
  enum TPaint { NoPaint, CellPaint, MarkedRow, UnmarkedRow };
  struct TCase {
    const char* Name;
    TKestSelectMethod Method;
    const char* Before;
    int Col, Row;
    bool Value;
    const char* Want;
    TPaint Paint;
  } const Cases[] = {
      {"free: mark a cell", smFree, "", 3, 2, true, "2:00010", CellPaint},
      {"free: unmark a cell", smFree, "2:00110", 2, 2, false, "2:00010", CellPaint},
      {"free: a cell keeps the mark it has", smFree, "2:00010", 3, 2, true, "2:00010", NoPaint},
      {"free: a cell not shown", smFree, "", 2, 30, true, "30:00100", NoPaint},
      {"free: right of the grid", smFree, "", 5, 2, true, "", NoPaint},
      {"free: left of the grid", smFree, "", -1, 2, true, "", NoPaint},
      {"free: below the grid", smFree, "", 2, 40, true, "", NoPaint},
      {"rows: any column marks the row", smCompleteRows, "", 3, 2, true, "2:11111", MarkedRow},
      {"rows: any column unmarks the row", smCompleteRows, "2:11111", 4, 2, false, "", UnmarkedRow},
      {"rows: a marked cell of a partly marked row", smCompleteRows, "2:00010", 3, 2, true,
       "2:00010", NoPaint},
  };
  Grid.SetRowCount(40);
  for (const TCase& Case : Cases) {
    struct TDrawn {
      int Col, Row;
      TGridDrawState State;
    };
    std::vector<TDrawn> Drawn;
    Grid.SetSelectMethod(Case.Method);
    SetMarkMap(Grid, Case.Before);
    Canvas.Calls.clear();
    Grid.SetOnDrawCell([&](TObject*, int ACol, int ARow, TRect, TGridDrawState State) {
      Drawn.push_back({ACol, ARow, State});
    });

    Grid.SetCellMark(Case.Col, Case.Row, Case.Value);

    EXPECT_EQ(MarkMap(Grid), Case.Want) << Case.Name;
    std::vector<TFill> Want;
    if (Case.Paint == CellPaint)
      Want = {Case.Value ? CellFill(Grid, Case.Col, Case.Row, Marked, MarkedText)
                         : CellFill(Grid, Case.Col, Case.Row, clWindow, clWindowText)};
    if (Case.Paint == MarkedRow)
      Want = MarkedRowFills(Grid, Case.Row);
    if (Case.Paint == UnmarkedRow)
      Want = UnmarkedRowFills(Grid, Case.Row);
    EXPECT_EQ(Fills(Canvas), Want) << Case.Name;
    // A single cell goes through the grid's own cell painting.
    ASSERT_EQ(Drawn.size(), Case.Paint == CellPaint ? 1u : 0u) << Case.Name;
    if (Case.Paint == CellPaint) {
      EXPECT_EQ(Drawn[0].Col, Case.Col) << Case.Name;
      EXPECT_EQ(Drawn[0].Row, Case.Row) << Case.Name;
      EXPECT_EQ(Drawn[0].State, Case.Value ? gdSelected : 0u) << Case.Name;
    }
  }
}

TEST_F(GridMarks, IsCellMarkedReadsEveryCharacterButZeroAsAMark) {
  SetMarkMap(Grid, "2:0x100");
  Grid.SetRowCount(6);
  struct TCase {
    int Col, Row;
    bool Want;
  } const Cases[] = {{1, 2, true},  {2, 2, true},  {0, 2, false},  {3, 2, false},
                     {0, 5, false}, {5, 2, false}, {-1, 2, false}, {1, -1, false}};
  for (const TCase& Case : Cases)
    EXPECT_EQ(Grid.IsCellMarked(Case.Col, Case.Row), Case.Want)
        << "cell " << Case.Col << "," << Case.Row;
  EXPECT_EQ(Grid.SelectionMarks().Count(), 6) << "reading fits the store";
}

// A caller may leave a row's string shorter than the grid: fitting looks at
// the first string only.
TEST_F(GridMarks, AShortMarkStringHoldsNoMarkBeyondItsEndAndGrowsToTakeOne) {
  struct TCase {
    const char* Name;
    std::function<void(TKestGrid&)> Change;
    const char* Want;
  } const Cases[] = {
      {"marking the selection", [](TKestGrid& G) { G.MarkSelectionRect(); }, "2:00011"},
      {"marking one cell", [](TKestGrid& G) { G.SetCellMark(4, 2, true); }, "2:00001"},
  };
  for (const TCase& Case : Cases) {
    TKestGrid Short;
    Short.SetSelectMethod(smFree);
    Short.SetSelection({3, 2, 4, 2});
    SetMarkMap(Short, "");
    Short.SelectionMarks().Put(2, "0");

    EXPECT_FALSE(Short.IsCellMarked(3, 2)) << Case.Name;
    Case.Change(Short);

    EXPECT_EQ(MarkMap(Short), Case.Want) << Case.Name;
  }
}

// --- following the base selection ------------------------------------------------------

TEST_F(GridMarks, RowMarksFollowTheChangeOfTheSelection) {
  struct TCase {
    const char* Name;
    int FromTop, FromBottom, ToTop, ToBottom;
    std::string Want;
  } const Cases[] = {
      {"a jump down marks the rows passed", 2, 2, 12, 12, Rows(3, 12, "11111")},
      {"a jump up marks only the new rows", 12, 12, 2, 2, Rows(2, 2, "11111")},
      {"growing downwards", 2, 4, 2, 7, Rows(2, 7, "11111")},
      {"shrinking from the top", 2, 7, 5, 7, Rows(5, 7, "11111")},
      {"moving down over the old rows", 2, 5, 4, 7, Rows(4, 7, "11111")},
      {"moving up over the old rows", 4, 7, 2, 5, Rows(2, 5, "11111")},
  };
  Grid.SetRowCount(20);
  Grid.SetSelectMethod(smCompleteRows);
  for (const TCase& Case : Cases) {
    Grid.SetSelection({1, Case.FromTop, 1, Case.FromBottom});
    Grid.RowsFollowSelection();
    SetMarkMap(Grid, Rows(Case.FromTop, Case.FromBottom, "11111"));
    const TGridRect To{1, Case.ToTop, 1, Case.ToBottom};
    Grid.SetSelection(To);

    Grid.RowsFollowSelection();

    EXPECT_EQ(MarkMap(Grid), Case.Want) << Case.Name;
    EXPECT_EQ(Grid.LastSelection(), To) << Case.Name;
  }
}

TEST_F(GridMarks, CellMarksFollowTheChangeOfTheSelectionAndOthersStay) {
  struct TCase {
    const char* Name;
    TGridRect From, To;
    const char* Want; // row 9 holds a mark of its own
  } const Cases[] = {
      {"a jump right marks the cells passed", {1, 2, 1, 2}, {4, 2, 4, 2}, "2:00111 9:00001"},
      {"a jump left marks only the new cell", {4, 2, 4, 2}, {1, 2, 1, 2}, "2:01000 9:00001"},
      {"a jump down marks the cells passed",
       {1, 2, 1, 2},
       {1, 6, 1, 6},
       "3:01000 4:01000 5:01000 6:01000 9:00001"},
      {"a jump up marks only the new cell", {1, 6, 1, 6}, {1, 2, 1, 2}, "2:01000 9:00001"},
      {"growing into a block", {1, 1, 1, 1}, {1, 1, 3, 3}, "1:01110 2:01110 3:01110 9:00001"},
      {"shrinking a block", {1, 1, 3, 3}, {2, 2, 3, 3}, "2:00110 3:00110 9:00001"},
  };
  Grid.SetRowCount(20);
  Grid.SetSelectMethod(smFree);
  for (const TCase& Case : Cases) {
    Grid.SetSelection(Case.From);
    Grid.CellsFollowSelection();
    Grid.ClearSelectionMarks();
    Grid.MarkSelectionRect();
    Grid.SetCellMark(4, 9, true);
    Grid.SetSelection(Case.To);

    Grid.CellsFollowSelection();

    EXPECT_EQ(MarkMap(Grid), Case.Want) << Case.Name;
    EXPECT_EQ(Grid.LastSelection(), Case.To) << Case.Name;
  }
}

// --- marks belong to positions -----------------------------------------------------------

TEST_F(GridMarks, MarksStayAtTheirPositionsWhenCellsMove) {
  struct TCase {
    const char* Name;
    std::function<void(TKestGrid&)> Change;
    int WantRows;
    const char* WantRow1;
  } const Cases[] = {
      {"sort", [](TKestGrid& G) { G.SortCompleteRows(1); }, 4, "a"},
      {"undo a sort",
       [](TKestGrid& G) {
         G.SortCompleteRows(1);
         G.UndoSort();
       },
       4, "c"},
      {"delete a row", [](TKestGrid& G) { G.DeleteRows(1, 1); }, 3, "b"},
      {"insert a row", [](TKestGrid& G) { G.InsertRows(1, 1); }, 5, ""},
  };
  for (const TCase& Case : Cases) {
    TKestGrid Moved;
    Fill(Moved, {{"h", "k", "x"}, {"r1", "c", "x"}, {"r2", "b", "x"}, {"r3", "a", "x"}}, 1, 1);
    SetMarkMap(Moved, "1:111");
    Case.Change(Moved);
    Moved.PaintGrid();
    EXPECT_EQ(Moved.Cells(1, 1), Case.WantRow1) << Case.Name << ": the cells moved";
    EXPECT_EQ(MarkMap(Moved), "1:111") << Case.Name;
    EXPECT_EQ(Moved.SelectionMarks().Count(), Case.WantRows) << Case.Name;
  }
}

} // namespace
} // namespace kest::test
