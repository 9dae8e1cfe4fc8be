// The base grid as a toolkit-free model, driven through its setters and
// input handlers and read back through a recording canvas.
//
// Sections:
//   counts and fixed lines
//   current cell
//   cells, rows and columns
//   geometry
//   keyboard
//   mouse
//   painting
//   the cell store
//   clipboard
#include <kest/basegrid/cellstore.h>
#include <kest/basegrid/grids.h>
#include <kest/platform/clipboard.h>
#include "tests/basegrid/recorders.h"
#include "tests/support/errors.h"
#include "tests/support/params.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <numeric>
#include <string>
#include <vector>

namespace kest::test {
namespace {

// --- counts and fixed lines ------------------------------------------------------

struct TCountCase : TNamedCase {
  int Count, Fixed, Current; // before: count 5
  int NewCount;
  int WantCount, WantFixed, WantCurrent;
};

class CountRules : public ::testing::TestWithParam<TCountCase> {};

TEST_P(CountRules, RowsAndColumnsFollowTheSameRules) {
  const TCountCase& C = GetParam();
  TStringGrid Rows;
  // The fixed count goes in before the current line, because a new fixed count moves the current
  // cell to the first free one and would undo SetRow.
  Rows.SetFixedRows(C.Fixed);
  Rows.SetRow(C.Current);
  Rows.SetRowCount(C.NewCount);
  EXPECT_EQ(Rows.RowCount(), C.WantCount);
  EXPECT_EQ(Rows.FixedRows(), C.WantFixed);
  EXPECT_EQ(Rows.Row(), C.WantCurrent);
  EXPECT_LE(Rows.Selection().Bottom, C.WantCount - 1);

  TStringGrid Cols;
  Cols.SetFixedCols(C.Fixed);
  Cols.SetCol(C.Current);
  Cols.SetColCount(C.NewCount);
  EXPECT_EQ(Cols.ColCount(), C.WantCount);
  EXPECT_EQ(Cols.FixedCols(), C.WantFixed);
  EXPECT_EQ(Cols.Col(), C.WantCurrent);
  EXPECT_LE(Cols.Selection().Right, C.WantCount - 1);
}

INSTANTIATE_TEST_SUITE_P(
    Counts, CountRules,
    ::testing::Values(TCountCase{"ZeroKeepsOneLineAndNoFixedLine", 5, 1, 1, 0, 1, 0, 0},
                      TCountCase{"ANegativeCountKeepsOneLine", 5, 1, 3, -3, 1, 0, 0},
                      TCountCase{"ShrinkingMovesTheCurrentLineUp", 5, 1, 4, 2, 2, 1, 1},
                      TCountCase{"ShrinkingToTheFixedCountKeepsOneMovableLine", 5, 3, 4, 3, 3, 2,
                                 2},
                      TCountCase{"OneLineWithoutFixedLines", 5, 0, 2, 1, 1, 0, 0},
                      TCountCase{"GrowingKeepsFixedAndCurrentLines", 5, 1, 2, 12, 12, 1, 2}),
    CaseName());

// The counts bound what is shown, not what is stored. Column 9 is written while the grid has 5
// columns, and cell (4, 4) survives a cut to 2 x 2; both turn up in Rows again as soon as the
// counts reach them. Code that shrinks a grid to get rid of texts has to clear them itself.
TEST(GridCounts, TextsBeyondTheCountsComeBackWhenTheCountsGrow) {
  TStringGrid Grid;
  Grid.SetCells(4, 4, "far");
  Grid.SetObjects(4, 4, 77);
  Grid.SetCells(9, 0, "outside");
  Grid.SetRowCount(2);
  Grid.SetColCount(2);
  EXPECT_EQ(Grid.Rows(1).Count(), 2);
  EXPECT_EQ(Grid.Cells(4, 4), "far");
  Grid.SetRowCount(5);
  Grid.SetColCount(10);
  EXPECT_EQ(Grid.Rows(4).Strings(4), "far");
  EXPECT_EQ(Grid.Rows(4).Objects(4), 77);
  EXPECT_EQ(Grid.Rows(0).Strings(9), "outside");
  EXPECT_EQ(Grid.Cells(3, 3), "");
}

struct TBadFixedCountCase : TNamedCase {
  int Value;
};

// The setter refuses what a shrinking count would correct. A fixed count may run from 0 to count -
// 1, so that one movable line is left: with 5 lines, 5 raises the error, as do negative values.
// INT_MAX would slip through a check that first adds to the value and overflows.
class GridFixedInvalid : public testing::TestWithParam<TBadFixedCountCase> {};

TEST_P(GridFixedInvalid, RaisesTheIndexErrorAndChangesNothing) {
  const int Value = GetParam().Value;
  TStringGrid Grid;
  Grid.SetCol(3);
  Grid.SetRow(2);
  EXPECT_THROW_MSG(Grid.SetFixedRows(Value), EInvalidGridOperation, msg::GridIndexError);
  EXPECT_THROW_MSG(Grid.SetFixedCols(Value), EInvalidGridOperation, msg::GridIndexError);
  EXPECT_EQ(Grid.FixedRows(), 1);
  EXPECT_EQ(Grid.FixedCols(), 1);
  EXPECT_EQ(Grid.Col(), 3);
  EXPECT_EQ(Grid.Row(), 2);
}

// The grid has five rows and five columns.
INSTANTIATE_TEST_SUITE_P(Counts, GridFixedInvalid,
                         testing::Values(TBadFixedCountCase{"negative", -1},
                                         TBadFixedCountCase{"every line", 5},
                                         TBadFixedCountCase{"more than the lines", 6},
                                         TBadFixedCountCase{"the largest int", INT_MAX}),
                         CaseName());

// Both coordinates are reset though only the rows get a new fixed count: with the cell at (15,
// 40), SetFixedRows(2) leads to (1, 2), column 1 being the first beside the one fixed column. The
// scroll position goes back with it and the selection shrinks to that one cell. No click is
// raised, unlike a move through SetRow or SetCol.
TEST(GridFixed, ANewFixedCountMakesTheFirstFreeCellCurrentAnchorAndTopLeft) {
  TStringGrid Grid;
  Grid.SetRowCount(50);
  Grid.SetColCount(20);
  Grid.SetRow(40);
  Grid.SetCol(15);
  // Makes sure the grid is scrolled down first; otherwise the TopRow check below could not tell a
  // reset from a grid that had hardly moved.
  ASSERT_GT(Grid.TopRow(), 1);
  int Clicks = 0;
  Grid.SetOnClick([&](TObject*) { ++Clicks; });
  Grid.SetFixedRows(2);
  EXPECT_EQ(Grid.Row(), 2);
  EXPECT_EQ(Grid.Col(), 1);
  EXPECT_EQ(Grid.TopRow(), 2);
  EXPECT_EQ(Grid.LeftCol(), 1);
  EXPECT_EQ(Grid.Selection(), (TGridRect{1, 2, 1, 2}));
  Grid.SetFixedRows(0);
  Grid.SetFixedCols(0);
  EXPECT_EQ(Grid.Selection(), (TGridRect{0, 0, 0, 0}));
  EXPECT_EQ(Clicks, 0);
  // Writing the value it already has leaves the current cell alone.
  Grid.SetRow(7);
  Grid.SetFixedRows(0);
  EXPECT_EQ(Grid.Row(), 7);
}

// --- current cell -------------------------------------------------------------------

TEST(GridCurrentCell, SettersCheckTheIndexAndRaiseTheClickOnAChange) {
  TStringGrid Grid;
  int Clicks = 0;
  Grid.SetOnClick([&](TObject* Sender) {
    EXPECT_EQ(Sender, &Grid);
    ++Clicks;
  });
  for (int Bad : {-1, 5, INT_MIN}) {
    EXPECT_THROW_MSG(Grid.SetCol(Bad), EInvalidGridOperation, msg::GridIndexError) << Bad;
    EXPECT_THROW_MSG(Grid.SetRow(Bad), EInvalidGridOperation, msg::GridIndexError) << Bad;
  }
  EXPECT_EQ(Clicks, 0);
  Grid.SetCol(1); // unchanged
  EXPECT_EQ(Clicks, 0);
  // The cell starts at (1, 1). SetCol(3) and SetRow(4) each move it and raise a click of their
  // own, so code that sets both must expect the handler to run in between, with the new column and
  // the old row.
  Grid.SetCol(3);
  Grid.SetRow(4);
  EXPECT_EQ(Clicks, 2);
  EXPECT_EQ(Grid.Selection(), (TGridRect{3, 4, 3, 4}));
  Grid.SetRow(0); // a fixed row can be made current from code
  EXPECT_EQ(Grid.Row(), 0);
  EXPECT_EQ(Clicks, 3);
}

TEST(GridCurrentCell, SettingARowFarDownScrollsItIntoView) {
  TStringGrid Grid;
  Grid.SetRowCount(1000);
  Grid.SetRow(500);
  EXPECT_FALSE(Grid.CellRect(1, 500).IsEmpty());
  EXPECT_LE(Grid.CellRect(1, 500).Bottom, Grid.ClientHeight());
  Grid.SetRow(3);
  EXPECT_EQ(Grid.TopRow(), 3);
}

// --- cells, rows and columns -----------------------------------------------------------

struct TNegativeIndexCase : TNamedCase {
  int Col, Row;
};

// Negative indexes are refused, but indexes past the counts are legal for cells, as such texts are
// kept until the counts grow. The setters of the current cell are stricter and refuse those too.
class GridCellsNegative : public testing::TestWithParam<TNegativeIndexCase> {};

TEST_P(GridCellsNegative, IndexesAreRefused) {
  const int C = GetParam().Col;
  const int R = GetParam().Row;
  TStringGrid Grid;
  EXPECT_THROW_MSG((void)Grid.Cells(C, R), EInvalidGridOperation, msg::GridIndexError);
  EXPECT_THROW_MSG(Grid.SetCells(C, R, "x"), EInvalidGridOperation, msg::GridIndexError);
  EXPECT_THROW_MSG(Grid.SetObjects(C, R, 1), EInvalidGridOperation, msg::GridIndexError);
}

INSTANTIATE_TEST_SUITE_P(Cells, GridCellsNegative,
                         testing::Values(TNegativeIndexCase{"column", -1, 0},
                                         TNegativeIndexCase{"row", 0, -1},
                                         TNegativeIndexCase{"both", -5, -5}),
                         CaseName());

TEST(GridCells, RowsAndColsAreCopiesOfTextAndObject) {
  TStringGrid Grid;
  Grid.SetColCount(3);
  Grid.SetRowCount(4);
  for (int C = 0; C < 3; ++C)
    for (int R = 0; R < 4; ++R) {
      Grid.SetCells(C, R, std::to_string(C) + "/" + std::to_string(R));
      Grid.SetObjects(C, R, C * 10 + R);
    }
  TStringList Row = Grid.Rows(2);
  ASSERT_EQ(Row.Count(), 3);
  TStringList Col = Grid.Cols(1);
  ASSERT_EQ(Col.Count(), 4);
  for (int C = 0; C < 3; ++C) {
    EXPECT_EQ(Row.Strings(C), std::to_string(C) + "/2");
    EXPECT_EQ(Row.Objects(C), C * 10 + 2);
  }
  for (int R = 0; R < 4; ++R) {
    EXPECT_EQ(Col.Strings(R), "1/" + std::to_string(R));
    EXPECT_EQ(Col.Objects(R), 10 + R);
  }
  Row.SetStrings(0, "changed");
  EXPECT_EQ(Grid.Cells(0, 2), "0/2");
}

struct TLineAssignCase : TNamedCase {
  int Entries;
  std::vector<std::string> Want; // row 1 after the assignment
};

// Assignment stops at the shorter of the list and the column count and leaves the rest alone. With
// 4 columns and a list of 2, row 1 becomes n0 n1 o2 o3; with a list of 6, n4 and n5 are dropped.
// Objects travel with their texts.
class GridLineAssignment : public testing::TestWithParam<TLineAssignCase> {};

TEST_P(GridLineAssignment, CopiesAsManyEntriesAsBothHave) {
  const TLineAssignCase& Case = GetParam();
  TStringGrid Grid;
  Grid.SetColCount(4);
  for (int C = 0; C < 6; ++C)
    Grid.SetCells(C, 1, "o" + std::to_string(C));
  TStringList Source;
  for (int I = 0; I < Case.Entries; ++I)
    Source.AddObject("n" + std::to_string(I), 100 + I);
  Grid.SetRows(1, Source);
  for (int C = 0; C < 4; ++C) {
    EXPECT_EQ(Grid.Cells(C, 1), Case.Want[C]) << "col " << C;
    EXPECT_EQ(Grid.Objects(C, 1), C < Case.Entries ? 100 + C : 0);
  }
  EXPECT_EQ(Grid.Cells(4, 1), "o4") << "cells beyond the count are never assigned";
}

INSTANTIATE_TEST_SUITE_P(
    Entries, GridLineAssignment,
    testing::Values(TLineAssignCase{"FewerThanCells", 2, {"n0", "n1", "o2", "o3"}},
                    TLineAssignCase{"AsManyAsCells", 4, {"n0", "n1", "n2", "n3"}},
                    TLineAssignCase{"MoreThanCells", 6, {"n0", "n1", "n2", "n3"}},
                    TLineAssignCase{"None", 0, {"o0", "o1", "o2", "o3"}}),
    CaseName());

TEST(GridCells, ColumnAssignmentAndClearing) {
  TStringGrid Grid; // 5 x 5
  TStringList Source;
  for (const char* Text : {"a", "b", "c"})
    Source.Add(Text);
  Grid.SetCells(2, 4, "kept");
  Grid.SetObjects(2, 1, 9);
  // An entry brings its text and its object, and one added without an object brings 0: the 9
  // stored at row 1 is overwritten along with the text. Rows 3 and 4 have no entry and keep what
  // they had.
  Grid.SetCols(2, Source);
  EXPECT_EQ(Grid.Cols(2).Strings(1), "b");
  EXPECT_EQ(Grid.Objects(2, 1), 0);
  EXPECT_EQ(Grid.Cells(2, 4), "kept");
  Grid.SetObjects(2, 1, 9);
  Grid.ClearCol(2);
  EXPECT_EQ(Grid.Cols(2).Strings(0), "");
  EXPECT_EQ(Grid.Cols(2).Strings(4), "");
  EXPECT_EQ(Grid.Objects(2, 1), 9) << "clearing empties texts only";
  Grid.SetCells(3, 3, "x");
  Grid.ClearRow(3);
  EXPECT_EQ(Grid.Cells(3, 3), "");
}

// --- geometry -------------------------------------------------------------------------------

TEST(GridGeometry, CellRectAndMouseCoordAgreeWhileScrolled) {
  TStringGrid Grid;
  Grid.SetColCount(30);
  Grid.SetRowCount(200);
  Grid.SetColWidths(3, 100);
  Grid.SetRowHeights(150, 40);
  Grid.SetClientSize(400, 300);
  // The current cell is moved to each pair so that it is scrolled in, with std::max keeping it off
  // the fixed lines, which stay in view anyway. The pairs take in the fixed corner, the row of
  // height 40 and the last cell. Right and Bottom lie outside the cell, hence the - 1 at the far
  // corner.
  for (auto [C, R] : std::vector<std::pair<int, int>>{{0, 0}, {5, 1}, {20, 150}, {29, 199}}) {
    Grid.SetCol(std::max(C, 1));
    Grid.SetRow(std::max(R, 1));
    TRect Rect = Grid.CellRect(C, R);
    ASSERT_FALSE(Rect.IsEmpty()) << C << "," << R;
    EXPECT_EQ(Rect.Width(), Grid.ColWidths(C)) << C << "," << R;
    EXPECT_EQ(Rect.Height(), Grid.RowHeights(R)) << C << "," << R;
    for (auto [X, Y] : std::vector<std::pair<int, int>>{{Rect.Left, Rect.Top},
                                                        {Rect.Right - 1, Rect.Bottom - 1},
                                                        {Rect.Left + 3, Rect.Top + 5}})
      EXPECT_EQ(Grid.MouseCoord(X, Y), (TGridCoord{C, R})) << "at " << X << "," << Y;
    // The grid line right after a cell still belongs to it.
    EXPECT_EQ(Grid.MouseCoord(Rect.Right, Rect.Top).X, C) << C << "," << R;
  }
  // The last pair has scrolled to (29, 199), so cell (2, 2) is out of view. Its rectangle is then
  // all zero, not one with coordinates outside the client area, so it cannot tell where the cell
  // would be.
  EXPECT_TRUE(Grid.CellRect(2, 2).IsEmpty()) << "scrolled out";
  EXPECT_EQ(Grid.CellRect(2, 2), TRect{});
  // The axes are answered separately: a point left of the grid has column -1 but still row 0, and
  // y = 300 is just past a client height of 300, so the row is -1 while the column is 0. A caller
  // has to check both parts.
  EXPECT_EQ(Grid.MouseCoord(-1, 10), (TGridCoord{-1, 0}));
  EXPECT_EQ(Grid.MouseCoord(10, 300), (TGridCoord{0, -1}));
}

TEST(GridGeometry, DefaultLayoutAndVisibleCounts) {
  TStringGrid Grid;
  EXPECT_EQ(Grid.DefaultColWidth(), 64);
  EXPECT_EQ(Grid.DefaultRowHeight(), 24);
  EXPECT_EQ(Grid.GridLineWidth(), 1);
  // A column takes 64 pixels plus 1 for its line, a row 24 plus 1. So column 1 begins at 65 and
  // ends before 129, column 2 begins at 130, and row 3 begins at 3 * 25 = 75. The line pixel is
  // not part of the rectangle.
  EXPECT_EQ(Grid.CellRect(1, 1), (TRect{65, 25, 129, 49}));
  EXPECT_EQ(Grid.CellRect(2, 3), (TRect{130, 75, 194, 99}));
  Grid.SetClientSize(65 + 3 * 65, 25 + 4 * 25);
  EXPECT_EQ(Grid.VisibleColCount(), 3);
  EXPECT_EQ(Grid.VisibleRowCount(), 4);
  Grid.SetOptions(Grid.Options() & ~(goFixedVertLine | goVertLine));
  EXPECT_EQ(Grid.CellRect(1, 1), (TRect{64, 25, 128, 49}));
}

// --- keyboard ---------------------------------------------------------------------------------

struct TKeyCase : TNamedCase {
  std::uint16_t Key;
  TShiftState Shift;
  TGridOptions Extra;
  int FromCol, FromRow, ToCol, ToRow;
};

class KeyNavigation : public ::testing::TestWithParam<TKeyCase> {};

// 10 columns, 20 rows, one fixed line each way, 3 rows shown per page.
TEST_P(KeyNavigation, MovesTheCurrentCell) {
  const TKeyCase& K = GetParam();
  TStringGrid Grid;
  Grid.SetColCount(10);
  Grid.SetRowCount(20);
  Grid.SetOptions(Grid.Options() | K.Extra);
  Grid.SetCol(K.FromCol);
  Grid.SetRow(K.FromRow);
  int Clicks = 0;
  Grid.SetOnClick([&](TObject*) { ++Clicks; });
  std::uint16_t Key = K.Key;
  Grid.KeyDown(Key, K.Shift);
  EXPECT_EQ(Grid.Col(), K.ToCol);
  EXPECT_EQ(Grid.Row(), K.ToRow);
  // One key press raises one click at most, also when both coordinates change: Tab at (9, 5) wraps
  // to (1, 6) and counts once. A key that cannot move the cell, such as Up at row 1, raises none.
  EXPECT_EQ(Clicks, (K.ToCol != K.FromCol || K.ToRow != K.FromRow) ? 1 : 0);
  EXPECT_FALSE(Grid.CellRect(K.ToCol, K.ToRow).IsEmpty()) << "scrolled into view";
}

// The last four numbers are from column, from row, to column, to row. Moves stop at column 1 and
// row 1, the first free lines, and at column 9 and row 19. A page is 3 rows, so Page Down takes
// row 1 to 4, while from row 18 it would reach 21 and stops at 19. Tab does nothing unless goTabs
// is among the extra options.
INSTANTIATE_TEST_SUITE_P(
    Keys, KeyNavigation,
    ::testing::Values(TKeyCase{"DownMovesOneRow", VK_DOWN, 0, 0, 1, 1, 1, 2},
                      TKeyCase{"UpStopsBelowTheFixedRow", VK_UP, 0, 0, 1, 1, 1, 1},
                      TKeyCase{"LeftStopsBesideTheFixedCol", VK_LEFT, 0, 0, 1, 1, 1, 1},
                      TKeyCase{"RightStopsAtTheLastCol", VK_RIGHT, 0, 0, 9, 5, 9, 5},
                      TKeyCase{"RightMovesOneCol", VK_RIGHT, 0, 0, 4, 5, 5, 5},
                      TKeyCase{"DownStopsAtTheLastRow", VK_DOWN, 0, 0, 3, 19, 3, 19},
                      TKeyCase{"PageDownMovesOnePage", VK_NEXT, 0, 0, 2, 1, 2, 4},
                      TKeyCase{"PageDownStopsAtTheLastRow", VK_NEXT, 0, 0, 2, 18, 2, 19},
                      TKeyCase{"PageUpMovesOnePage", VK_PRIOR, 0, 0, 2, 10, 2, 7},
                      TKeyCase{"PageUpStopsBelowTheFixedRow", VK_PRIOR, 0, 0, 2, 2, 2, 1},
                      TKeyCase{"HomeGoesToTheFirstCol", VK_HOME, 0, 0, 5, 5, 1, 5},
                      TKeyCase{"EndGoesToTheLastCol", VK_END, 0, 0, 5, 5, 9, 5},
                      TKeyCase{"CtrlHomeGoesToTheFirstCell", VK_HOME, ssCtrl, 0, 5, 5, 1, 1},
                      TKeyCase{"CtrlEndGoesToTheLastCell", VK_END, ssCtrl, 0, 5, 5, 9, 19},
                      TKeyCase{"TabWithoutTheTabsOptionStays", VK_TAB, 0, 0, 3, 3, 3, 3},
                      TKeyCase{"TabMovesRight", VK_TAB, 0, goTabs, 3, 3, 4, 3},
                      TKeyCase{"TabWrapsToTheNextRow", VK_TAB, 0, goTabs, 9, 5, 1, 6},
                      TKeyCase{"ShiftTabWrapsToThePreviousRow", VK_TAB, ssShift, goTabs, 1, 6, 9,
                               5},
                      TKeyCase{"TabStopsAtTheLastCell", VK_TAB, 0, goTabs, 9, 19, 9, 19},
                      TKeyCase{"ShiftTabStopsAtTheFirstCell", VK_TAB, ssShift, goTabs, 1, 1, 1, 1},
                      TKeyCase{"ALetterDoesNotMove", 'A', 0, 0, 3, 3, 3, 3}),
    CaseName());

// A selection spans the anchor and the current cell. Down, Down, Right with Shift takes the
// current cell from (2, 2) to (3, 4) while the anchor stays, giving columns 2-3 and rows 2-4.
// Three times Up takes it to (3, 1), above the anchor, and the rectangle still has its top first:
// rows 1-2. Without Shift the anchor follows the current cell.
TEST(GridKeyboard, ShiftExtendsTheSelectionOnlyWithRangeSelect) {
  TStringGrid Grid;
  Grid.SetColCount(10);
  Grid.SetRowCount(20);
  Grid.SetCol(2);
  Grid.SetRow(2);
  for (std::uint16_t Key : {VK_DOWN, VK_DOWN, VK_RIGHT}) {
    std::uint16_t K = Key;
    Grid.KeyDown(K, ssShift);
  }
  EXPECT_EQ(Grid.Selection(), (TGridRect{2, 2, 3, 4}));
  std::uint16_t Up = VK_UP;
  Grid.KeyDown(Up, ssShift);
  Grid.KeyDown(Up, ssShift);
  Grid.KeyDown(Up, ssShift);
  EXPECT_EQ(Grid.Selection(), (TGridRect{2, 1, 3, 2})) << "the anchor stays where it was";
  std::uint16_t Down = VK_DOWN;
  Grid.KeyDown(Down, 0);
  EXPECT_EQ(Grid.Selection(), (TGridRect{3, 2, 3, 2}));

  Grid.SetOptions(Grid.Options() & ~goRangeSelect);
  Grid.KeyDown(Down, ssShift);
  EXPECT_EQ(Grid.Selection(), (TGridRect{3, 3, 3, 3}));
  Grid.SetOptions(Grid.Options() | goRowSelect);
  EXPECT_EQ(Grid.Selection(), (TGridRect{1, 3, 9, 3}));
}

// The handler runs before the grid acts and gets the key by reference, so KeyDown needs a variable
// to work on. Setting the key to 0 for Down keeps the row at 1, while Right, which the handler
// leaves alone, moves to column 2.
TEST(GridKeyboard, KeyEventsComeFirstAndCanSwallowTheKey) {
  TStringGrid Grid;
  std::vector<std::uint16_t> Seen;
  Grid.SetOnKeyDown([&](TObject*, std::uint16_t& Key, TShiftState) {
    Seen.push_back(Key);
    if (Key == VK_DOWN)
      Key = 0;
  });
  std::uint16_t Down = VK_DOWN;
  Grid.KeyDown(Down, 0);
  std::uint16_t Right = VK_RIGHT;
  Grid.KeyDown(Right, 0);
  EXPECT_EQ(Seen, (std::vector<std::uint16_t>{VK_DOWN, VK_RIGHT}));
  EXPECT_EQ(Grid.Row(), 1);
  EXPECT_EQ(Grid.Col(), 2);
  char Typed = 'q';
  Grid.SetOnKeyPress([](TObject*, char& Key) { Key = 'Q'; });
  Grid.KeyPress(Typed);
  EXPECT_EQ(Typed, 'Q');
  int Ups = 0;
  Grid.SetOnKeyUp([&](TObject*, std::uint16_t&, TShiftState) { ++Ups; });
  Grid.KeyUp(Right, 0);
  EXPECT_EQ(Ups, 1);
}

TEST(GridEditor, EnterAndF2ToggleTheEditorOnlyWithEditing) {
  struct TStep {
    std::uint16_t Key;
    bool Want;
  };
  TStringGrid Grid;
  TRecordingListener Listener;
  Grid.SetRepaintListener(&Listener);
  std::uint16_t Enter = VK_RETURN;
  Grid.KeyDown(Enter, 0);
  EXPECT_FALSE(Grid.EditorMode());
  Grid.SetEditorMode(true);
  EXPECT_FALSE(Grid.EditorMode());
  Grid.SetOptions(Grid.Options() | goEditing);
  // The editor stays open across Left, so that key is left to it. The other steps each flip the
  // mode, the last one because Down leaves the cell: nine steps, eight changes, which is the count
  // the listener must report. A mode that stays the same may therefore not be announced.
  for (TStep Step : {TStep{VK_RETURN, true}, TStep{VK_LEFT, true}, TStep{VK_RETURN, false},
                     TStep{VK_F2, true}, TStep{VK_F2, false}, TStep{VK_F2, true},
                     TStep{VK_ESCAPE, false}, TStep{VK_F2, true}, TStep{VK_DOWN, false}}) {
    std::uint16_t Key = Step.Key;
    Grid.KeyDown(Key, 0);
    EXPECT_EQ(Grid.EditorMode(), Step.Want) << "after key " << Step.Key;
  }
  EXPECT_EQ(Grid.Row(), 2) << "Down moved on and closed the editor";
  EXPECT_EQ(Grid.Col(), 1) << "Left stayed in the editor";
  EXPECT_EQ(Listener.EditorChanges, 8);
  char Typed = 'x';
  Grid.KeyPress(Typed);
  EXPECT_TRUE(Grid.EditorMode());
  Grid.SetOptions(Grid.Options() & ~goEditing);
  EXPECT_FALSE(Grid.EditorMode());
}

// --- mouse -----------------------------------------------------------------------------------

TEST(GridMouse, PressMovesDragExtendsReleaseClicks) {
  TStringGrid Grid;
  Grid.SetColCount(8);
  Grid.SetRowCount(8);
  std::vector<std::string> Log;
  Grid.SetOnClick([&](TObject*) { Log.push_back("click"); });
  Grid.SetOnMouseDown([&](TObject*, TMouseButton B, TShiftState, int X, int Y) {
    Log.push_back("down " + std::to_string(B) + " " + std::to_string(X) + "," + std::to_string(Y));
  });
  Grid.SetOnMouseUp([&](TObject*, TMouseButton, TShiftState, int, int) { Log.push_back("up"); });
  TRect A = Grid.CellRect(2, 1);
  TRect B = Grid.CellRect(3, 3);
  Grid.MouseDown(mbLeft, ssLeft, A.Left + 5, A.Top + 5);
  EXPECT_TRUE(Grid.Focused());
  EXPECT_EQ(Grid.Selection(), (TGridRect{2, 1, 2, 1}));
  Grid.MouseMove(ssLeft, B.Left + 5, B.Top + 5);
  Grid.MouseUp(mbLeft, 0, B.Left + 5, B.Top + 5);
  EXPECT_EQ(Grid.Selection(), (TGridRect{2, 1, 3, 3}));
  // Cell (2, 1) begins at x = 2 * 65 = 130 and y = 25, so the press 5 pixels inside it is logged
  // as 135,30. The whole gesture, drag included, raises a single click, after the press event and
  // before the release event.
  EXPECT_EQ(Log, (std::vector<std::string>{"down 0 135,30", "click", "up"}));
  Grid.MouseMove(0, A.Left + 5, A.Top + 5);
  EXPECT_EQ(Grid.Selection(), (TGridRect{2, 1, 3, 3})) << "no drag without a press";

  TRect Header = Grid.CellRect(3, 0);
  Grid.MouseDown(mbLeft, ssLeft, Header.Left + 5, Header.Top + 5);
  Grid.MouseUp(mbLeft, 0, Header.Left + 5, Header.Top + 5);
  EXPECT_EQ(Grid.Selection(), (TGridRect{2, 1, 3, 3})) << "fixed cells never become current";

  TRect C = Grid.CellRect(4, 4);
  Grid.MouseDown(mbLeft, ssLeft | ssShift, C.Left + 5, C.Top + 5);
  EXPECT_EQ(Grid.Selection(), (TGridRect{2, 1, 4, 4})) << "shift-press extends from the anchor";
  Grid.MouseDown(mbRight, ssRight, B.Left + 5, B.Top + 5);
  EXPECT_EQ(Grid.Col(), 4) << "only the left button moves the current cell";
}

TEST(GridMouse, DoublePressRaisesDblClickAndOpensTheEditor) {
  TStringGrid Grid;
  Grid.SetOptions(Grid.Options() | goEditing);
  int Doubles = 0;
  Grid.SetOnDblClick([&](TObject*) { ++Doubles; });
  TRect Cell = Grid.CellRect(1, 1);
  // A double click is a press with ssDouble among its flags, and the caller has to supply that
  // flag. The same press raises the event and, with goEditing on, opens the editor.
  Grid.MouseDown(mbLeft, ssLeft | ssDouble, Cell.Left + 1, Cell.Top + 1);
  EXPECT_EQ(Doubles, 1);
  EXPECT_TRUE(Grid.EditorMode());
}

struct THeaderDragCase : TNamedCase {
  TGridOptions Option;
  bool Columns;
  int WantWidth, WantHeight;
};

// The line is sized during the move, not on release: the border of column 2 is at 194, the move to
// 214 gives a width of 64 + 20 = 84, and the release, reported back at 194, leaves it at 84. A row
// dragged by 10 goes from 24 to 34. The options are per axis, so goColSizing does nothing for a
// row border.
class GridHeaderDrag : public testing::TestWithParam<THeaderDragCase> {};

TEST_P(GridHeaderDrag, SizesTheLineWithTheSizingOption) {
  const THeaderDragCase& Case = GetParam();
  TStringGrid Grid;
  Grid.SetOptions(Grid.Options() | Case.Option);
  TRect Cell = Grid.CellRect(2, 2);
  // On the border after column 2 inside the header row, or after row 2
  // inside the header column.
  int X = Case.Columns ? Cell.Right : 10;
  int Y = Case.Columns ? 10 : Cell.Bottom;
  Grid.MouseDown(mbLeft, ssLeft, X, Y);
  Grid.MouseMove(ssLeft, Case.Columns ? X + 20 : X, Case.Columns ? Y : Y + 10);
  Grid.MouseUp(mbLeft, 0, X, Y);
  Grid.MouseMove(0, X + 50, Y + 50);
  EXPECT_EQ(Grid.ColWidths(2), Case.WantWidth);
  EXPECT_EQ(Grid.RowHeights(2), Case.WantHeight);
  EXPECT_EQ(Grid.Selection(), (TGridRect{1, 1, 1, 1}));
}

INSTANTIATE_TEST_SUITE_P(
    Borders, GridHeaderDrag,
    testing::Values(THeaderDragCase{"ColumnWithColSizing", goColSizing, true, 84, 24},
                    THeaderDragCase{"ColumnWithoutOption", 0, true, 64, 24},
                    THeaderDragCase{"RowWithRowSizing", goRowSizing, false, 64, 34},
                    THeaderDragCase{"RowWithColSizing", goColSizing, false, 64, 24}),
    CaseName());

// Where a press lands, from the cell (2, 2) of a default grid.
struct TPress {
  int X, Y;
};

struct TSizingPressCase : TNamedCase {
  TGridOptions Option;
  TPress (*At)(const TRect& Cell);
  bool Sizes;
};

class GridSizingPress : public testing::TestWithParam<TSizingPressCase> {};

// Lists the widths and heights of the first five lines each way in one vector, so a comparison
// notices a change in any of them, also one in the wrong line or on the wrong axis.
std::vector<int> Extents(const TStringGrid& Grid) {
  std::vector<int> All;
  for (int Index = 0; Index < 5; ++Index)
    All.insert(All.end(), {Grid.ColWidths(Index), Grid.RowHeights(Index)});
  return All;
}

// The query a view asks for its sizing cursor answers exactly where a press
// starts sizing: a 7-pixel band from 3 before a border to 4 after it.
TEST_P(GridSizingPress, IsWhereAPressSizes) {
  const TSizingPressCase& Case = GetParam();
  TStringGrid Grid;
  const TPress At = Case.At(Grid.CellRect(2, 2));
  Grid.SetOptions(Grid.Options() | Case.Option);
  std::vector<int> Before = Extents(Grid);
  // The query is asked before the press, while nothing is being dragged. The drag then goes 9
  // pixels both right and down, so it changes a size whichever axis the press took hold of.
  EXPECT_EQ(Grid.IsSizingPress(At.X, At.Y), Case.Sizes);
  Grid.MouseDown(mbLeft, ssLeft, At.X, At.Y);
  Grid.MouseMove(ssLeft, At.X + 9, At.Y + 9);
  Grid.MouseUp(mbLeft, 0, At.X + 9, At.Y + 9);
  EXPECT_EQ(Extents(Grid) != Before, Case.Sizes);
}

// Cell (2, 2) spans x 130 to 194 and y 50 to 74. In the header row, presses at 191 and 198 size
// the column, those at 190 and 199 do not. At y = 55 the same border is below the header, and
// there it is not grabbed. Likewise a row border counts only inside the header column.
INSTANTIATE_TEST_SUITE_P(
    Places, GridSizingPress,
    testing::Values(TSizingPressCase{"ColumnBorderInTheHeader", goColSizing,
                                     [](const TRect& Cell) {
                                       return TPress{Cell.Right, 10};
                                     },
                                     true},
                    TSizingPressCase{"ThreeBeforeTheColumnBorder", goColSizing,
                                     [](const TRect& Cell) {
                                       return TPress{Cell.Right - 3, 10};
                                     },
                                     true},
                    TSizingPressCase{"FourAfterTheColumnBorder", goColSizing,
                                     [](const TRect& Cell) {
                                       return TPress{Cell.Right + 4, 10};
                                     },
                                     true},
                    TSizingPressCase{"FourBeforeTheColumnBorder", goColSizing,
                                     [](const TRect& Cell) {
                                       return TPress{Cell.Right - 4, 10};
                                     },
                                     false},
                    TSizingPressCase{"FiveAfterTheColumnBorder", goColSizing,
                                     [](const TRect& Cell) {
                                       return TPress{Cell.Right + 5, 10};
                                     },
                                     false},
                    TSizingPressCase{"ColumnBorderBelowTheHeader", goColSizing,
                                     [](const TRect& Cell) {
                                       return TPress{Cell.Right, Cell.Top + 5};
                                     },
                                     false},
                    TSizingPressCase{"ColumnBorderWithoutTheOption", goRowSizing,
                                     [](const TRect& Cell) {
                                       return TPress{Cell.Right, 10};
                                     },
                                     false},
                    TSizingPressCase{"RowBorderInTheHeaderColumn", goRowSizing,
                                     [](const TRect& Cell) {
                                       return TPress{10, Cell.Bottom};
                                     },
                                     true},
                    TSizingPressCase{"RowBorderWithoutTheOption", goColSizing,
                                     [](const TRect& Cell) {
                                       return TPress{10, Cell.Bottom};
                                     },
                                     false},
                    TSizingPressCase{"RowBorderRightOfTheHeaderColumn", goRowSizing,
                                     [](const TRect& Cell) {
                                       return TPress{Cell.Left + 5, Cell.Bottom};
                                     },
                                     false}),
    CaseName());

struct TClientEdgeCase : TNamedCase {
  int X;
  bool Sizes;
};

class GridClientEdge : public testing::TestWithParam<TClientEdgeCase> {};

// Column 4 runs from pixel 260 to 324 and is cut by the client edge at 320:
// the edge is its border, grabbed from 3 pixels before it.
TEST_P(GridClientEdge, IsTheBorderOfTheLineItCuts) {
  const TClientEdgeCase& Case = GetParam();
  TStringGrid Grid;
  Grid.SetOptions(Grid.Options() | goColSizing);
  ASSERT_EQ(Grid.ClientWidth(), 320);
  EXPECT_EQ(Grid.IsSizingPress(Case.X, 10), Case.Sizes);
  Grid.MouseDown(mbLeft, ssLeft, Case.X, 10);
  Grid.MouseMove(ssLeft, 300, 10);
  Grid.MouseUp(mbLeft, 0, 300, 10);
  // Column 4 begins at 260, so dragging to 300 makes it 40 wide. Presses at 317 and at 320 give
  // the same 40: the width follows the pointer's position, not the distance dragged.
  EXPECT_EQ(Grid.ColWidths(4), Case.Sizes ? 40 : 64);
}

INSTANTIATE_TEST_SUITE_P(Presses, GridClientEdge,
                         testing::Values(TClientEdgeCase{"FourBeforeTheEdge", 316, false},
                                         TClientEdgeCase{"ThreeBeforeTheEdge", 317, true},
                                         TClientEdgeCase{"OnTheEdge", 320, true}),
                         CaseName());

// --- painting -------------------------------------------------------------------------------

class TStateRecordingGrid : public TStringGrid {
public:
  // What DrawCell was given, with the canvas colours at that moment. They are already set for the
  // cell when DrawCell is called, which is what lets an override change them before it hands on to
  // the inherited drawing.
  struct TSeen {
    int Col, Row;
    TGridDrawState State;
    TColor Brush, Font;
  };
  std::vector<TSeen> Seen;
  void DrawCell(int ACol, int ARow, TRect Rect, TGridDrawState State) override {
    Seen.push_back({ACol, ARow, State, Canvas().BrushColor, Canvas().FontColor});
    TStringGrid::DrawCell(ACol, ARow, Rect, State);
  }
};

struct TCellColoursCase : TNamedCase {
  int Col, Row;
  TGridDrawState State;
  TColor Brush, Font;
  bool FocusFrame;
};

// Cell (1, 2) holds a text; the selection is (1, 1)-(2, 2) with the current
// cell at (2, 2), and the grid has the focus.
class GridPaintingFocused : public testing::Test {
protected:
  void SetUp() override {
    Grid.SetCanvas(&Canvas);
    Grid.SetFocus();
    Grid.SetSelection({1, 1, 2, 2});
    Grid.SetCells(1, 2, "text");
    Canvas.Calls.clear();
    Grid.Seen.clear();
  }
  TStateRecordingGrid Grid;
  TRecordingCanvas Canvas;
};

using GridPaintingCells = WithCases<GridPaintingFocused, TCellColoursCase>;

// The fill has to come first, over the whole cell, or it would wipe out the text, which is drawn 2
// pixels in from the left and the top. The text call is made for empty cells as well, so Calls[1]
// can be read for each of these cases.
TEST_P(GridPaintingCells, TakeTheDefaultColoursOfTheirState) {
  const TCellColoursCase& Case = GetParam();
  Grid.PaintCell(Case.Col, Case.Row);
  TRect Rect = Grid.CellRect(Case.Col, Case.Row);
  ASSERT_EQ(Grid.Seen.size(), 1u);
  EXPECT_EQ(Grid.Seen[0].State, Case.State);
  ASSERT_GE(Canvas.Calls.size(), 2u);
  EXPECT_EQ(Canvas.Calls[0].Kind, TDrawnCall::FillCall);
  EXPECT_EQ(Canvas.Calls[0].Rect, Rect);
  EXPECT_EQ(Canvas.Calls[0].Brush, Case.Brush);
  EXPECT_EQ(Canvas.Calls[1].Kind, TDrawnCall::TextCall);
  EXPECT_EQ(Canvas.Calls[1].Font, Case.Font);
  EXPECT_EQ(Canvas.Calls[1].X, Rect.Left + 2);
  EXPECT_EQ(Canvas.Calls[1].Y, Rect.Top + 2);
  EXPECT_EQ(Canvas.Calls[1].Text, Grid.Cells(Case.Col, Case.Row));
  EXPECT_EQ(Canvas.CountOf(TDrawnCall::FocusCall), Case.FocusFrame ? 1 : 0);
}

// Cell (2, 2) lies in the selection but is the current one, and without goDrawFocusSelected its
// state is gdFocused alone: window colours and a focus frame in place of the highlight. Cells in
// row 0 or column 0 get gdFixed and the button colours.
INSTANTIATE_TEST_SUITE_P(
    States, GridPaintingCells,
    testing::Values(TCellColoursCase{"fixed corner", 0, 0, gdFixed, clBtnFace, clBtnText, false},
                    TCellColoursCase{"fixed header", 3, 0, gdFixed, clBtnFace, clBtnText, false},
                    TCellColoursCase{"selected", 1, 2, gdSelected, clHighlight, clHighlightText,
                                     false},
                    TCellColoursCase{"current", 2, 2, gdFocused, clWindow, clWindowText, true},
                    TCellColoursCase{"plain", 3, 3, 0, clWindow, clWindowText, false}),
    CaseName());

TEST_F(GridPaintingFocused, CellsFollowTheFocusOptionAndTheGridsColours) {
  Grid.SetOptions(Grid.Options() | goDrawFocusSelected);
  Grid.PaintCell(2, 2);
  EXPECT_EQ(Grid.Seen[0].State, gdSelected | gdFocused);
  EXPECT_EQ(Grid.Seen[0].Brush, clHighlight);

  // SetColor and SetFontColor are for the free cells. A fixed cell takes its background from
  // SetFixedColor but keeps clBtnText for its text, even after SetFontColor(clBlack).
  Grid.SetFixedColor(clRed);
  Grid.SetColor(clWhite);
  Grid.SetFontColor(clBlack);
  Grid.Seen.clear();
  Grid.PaintCell(0, 3);
  Grid.PaintCell(4, 4);
  EXPECT_EQ(Grid.Seen[0].Brush, clRed);
  EXPECT_EQ(Grid.Seen[0].Font, clBtnText);
  EXPECT_EQ(Grid.Seen[1].Brush, clWhite);
  EXPECT_EQ(Grid.Seen[1].Font, clBlack);
}

TEST(GridPainting, DrawCellUsesTheCallersColoursAndHonoursDefaultDrawing) {
  TStringGrid Grid;
  TRecordingCanvas Canvas;
  Grid.SetCanvas(&Canvas);
  Grid.SetCells(3, 2, "abc");
  Canvas.BrushColor = clRed;
  Canvas.FontColor = clWhite;
  // Called directly, DrawCell neither picks colours from the state nor looks up where the cell is:
  // it uses what the canvas holds and the rectangle it is given. The text goes to 10 + 2 = 12 and
  // 20 + 2 = 22.
  Grid.DrawCell(3, 2, {10, 20, 50, 40}, 0);
  ASSERT_EQ(Canvas.Calls.size(), 2u);
  EXPECT_EQ(Canvas.Calls[0].Brush, clRed);
  EXPECT_EQ(Canvas.Calls[0].Rect, (TRect{10, 20, 50, 40}));
  EXPECT_EQ(Canvas.Calls[1].Font, clWhite);
  EXPECT_EQ(Canvas.Calls[1].Text, "abc");
  EXPECT_EQ(Canvas.Calls[1].X, 12);
  EXPECT_EQ(Canvas.Calls[1].Y, 22);
  Canvas.Calls.clear();
  Grid.SetDefaultDrawing(false);
  Grid.PaintGrid();
  EXPECT_EQ(Canvas.CountOf(TDrawnCall::FillCall), 0);
  Grid.SetCanvas(nullptr);
  Grid.SetDefaultDrawing(true);
  Grid.PaintGrid(); // the null canvas takes everything
  // The calls left from the paint before are still in the list and no fill has joined them, so the
  // paint without a canvas did not go to the old one.
  EXPECT_TRUE(Canvas.Calls.size() > 0 && Canvas.CountOf(TDrawnCall::FillCall) == 0);
}

TEST(GridPainting, PaintGridTouchesOnlyShownCells) {
  TStringGrid Grid;
  TRecordingCanvas Canvas;
  Grid.SetCanvas(&Canvas);
  Grid.SetColCount(8);
  Grid.SetRowCount(1000000);
  // Room for 3 columns and 4 rows, fixed lines included: 12 fills and 7 lines, one for each shown
  // column and row. The million rows must not matter; the work of a paint follows the client size.
  Grid.SetClientSize(65 * 3, 25 * 4);
  Grid.SetRow(500000);
  Grid.PaintGrid();
  EXPECT_EQ(Canvas.CountOf(TDrawnCall::FillCall), 3 * 4);
  EXPECT_EQ(Canvas.CountOf(TDrawnCall::LineCall), 3 + 4);
  for (const TDrawnCall& Call : Canvas.Calls)
    if (Call.Kind == TDrawnCall::TextCall && !Call.Text.empty())
      ADD_FAILURE() << "unexpected text " << Call.Text;
}

TEST(GridPainting, ListenerHearsOnlyAboutShownCells) {
  TStringGrid Grid;
  TRecordingListener Listener;
  Grid.SetRepaintListener(&Listener);
  Grid.SetRowCount(100);
  int MetricsBefore = Listener.MetricChanges;
  Grid.SetCells(2, 2, "shown");
  Grid.SetCells(2, 90, "hidden");
  Grid.SetCells(7, 2, "beyond the columns");
  EXPECT_EQ(Listener.Cells, (std::vector<TGridCoord>{{2, 2}}));
  Grid.SetRow(90);
  EXPECT_GT(Listener.MetricChanges, MetricsBefore) << "scrolling changes the metrics";
  Listener.Cells.clear();
  Grid.SetCells(2, 90, "now shown");
  EXPECT_EQ(Listener.Cells, (std::vector<TGridCoord>{{2, 90}}));
}

// --- the cell store -------------------------------------------------------------------------

std::string CellName(int C, int R) {
  return std::to_string(C) + ":" + std::to_string(R);
}

TEST(GridStore, ManyCellsAndWholeLineMoves) {
  // The grid keeps its 5 x 5 counts here; lines are moved and read in the store well beyond them.
  // The text of a cell names its first place, so a check reads as where the text came from.
  const int Cols = 8, Rows = 20000;
  TStringGrid Grid;
  Grid.ReserveCells(Cols, Rows);
  for (int R = 0; R < Rows; ++R) {
    std::vector<std::string> Texts;
    for (int C = 0; C < Cols; ++C)
      Texts.push_back(CellName(C, R));
    std::vector<std::string_view> Pieces(Texts.begin(), Texts.end());
    Grid.SetRowCells(R, 0, Pieces);
  }
  Grid.SetObjects(3, 5, 35);
  for (int R = 0; R < Rows; R += 997)
    for (int C = 0; C < Cols; ++C)
      ASSERT_EQ(Grid.CellView(C, R), CellName(C, R));

  // Reverse all rows but keep column 0 in place.
  std::vector<int> Order(Rows);
  for (int I = 0; I < Rows; ++I)
    Order[I] = Rows - 1 - I;
  Grid.PermuteRows(0, Order, 1);
  for (int R : {0, 1, 5, Rows - 6, Rows - 1}) {
    EXPECT_EQ(Grid.Cells(0, R), CellName(0, R)) << "row " << R;
    EXPECT_EQ(Grid.Cells(5, R), CellName(5, Rows - 1 - R)) << "row " << R;
  }
  EXPECT_EQ(Grid.Objects(3, Rows - 6), 35);

  // The arguments are first line, number of lines and target. After the reversal the last row
  // holds old row 0 from column 1 on; it becomes row 0 and the others move down by one, so row 1
  // now has old row Rows - 1. Unlike the permutation, this takes column 0 along.
  Grid.MoveRows(Rows - 1, 1, 0); // last row to the front
  EXPECT_EQ(Grid.Cells(5, 0), CellName(5, 0));
  EXPECT_EQ(Grid.Cells(5, 1), CellName(5, Rows - 1));
  Grid.SwapCols(1, 6);
  EXPECT_EQ(Grid.Cells(1, 1), CellName(6, Rows - 1));
  Grid.MoveCols(0, 1, 7);
  EXPECT_EQ(Grid.Cells(7, 0), CellName(0, Rows - 1));
  EXPECT_EQ(Grid.Cells(0, 1), CellName(6, Rows - 1));
  Grid.SwapCells(0, 1, 3, 4);
  EXPECT_EQ(Grid.Cells(3, 4), CellName(6, Rows - 1));
  EXPECT_LT(Grid.CellStore().ReferenceBytes(), static_cast<std::size_t>(Cols * Rows * 8 * 2));
}

// The second cell of a swap may need storage that widens every row or adds
// a row; the first cell must still receive its new content.
struct TSwapCase : TNamedCase {
  int Col1, Row1, Col2, Row2;
};

class GridStoreSwap : public testing::TestWithParam<TSwapCase> {};

// The object 7 is the sole evidence in the two NewRow cases, where both texts are empty: (1, 0)
// and (1, 6) were never given one. A swap that held on to the first cell's slot while the second
// got its storage could write to a place the cell has since left.
TEST_P(GridStoreSwap, ReachesCellsThatNeedNewStorage) {
  const TSwapCase& C = GetParam();
  TStringGrid Grid;
  Grid.SetColCount(4); // the store then makes rows just four cells wide
  Grid.SetCells(0, 0, "x");
  for (int Col = 0; Col < 4; ++Col)
    Grid.SetCells(Col, 1, "r1c" + std::to_string(Col));
  Grid.SetObjects(C.Col1, C.Row1, 7);
  const std::string First = Grid.Cells(C.Col1, C.Row1);
  const std::string Second = Grid.Cells(C.Col2, C.Row2);
  Grid.SwapCells(C.Col1, C.Row1, C.Col2, C.Row2);
  EXPECT_EQ(Grid.Cells(C.Col1, C.Row1), Second);
  EXPECT_EQ(Grid.Cells(C.Col2, C.Row2), First);
  EXPECT_EQ(Grid.Objects(C.Col2, C.Row2), 7);
  EXPECT_EQ(Grid.Objects(C.Col1, C.Row1), 0);
  EXPECT_EQ(Grid.Cells(0, 0), "x");
}

INSTANTIATE_TEST_SUITE_P(Cells, GridStoreSwap,
                         testing::Values(TSwapCase{"NewColumnSecond", 0, 1, 4, 1},
                                         TSwapCase{"NewColumnFirst", 4, 1, 0, 1},
                                         TSwapCase{"NewRowSecond", 1, 0, 1, 6},
                                         TSwapCase{"NewRowFirst", 1, 6, 1, 0},
                                         TSwapCase{"BothNew", 9, 9, 0, 1}),
                         CaseName());

TEST(GridStore, PermutationsMustBePermutations) {
  TStringGrid Grid;
  for (std::vector<int> Bad : {std::vector<int>{1, 1}, std::vector<int>{0, 2}, {3, 5}}) {
    EXPECT_THROW_MSG(Grid.PermuteRows(1, Bad), ERangeError, msg::RangeError)
        << Bad[0] << "," << Bad[1];
    EXPECT_THROW_MSG(Grid.PermuteCols(1, Bad), ERangeError, msg::RangeError)
        << Bad[0] << "," << Bad[1];
  }
  Grid.SetCells(1, 0, "h1");
  Grid.SetCells(2, 0, "h2");
  Grid.SetCells(1, 1, "a");
  Grid.SetCells(2, 1, "b");
  Grid.PermuteCols(1, std::vector<int>{2, 1}, 1);
  EXPECT_EQ(Grid.Cells(1, 0), "h1") << "kept rows stay";
  EXPECT_EQ(Grid.Cells(1, 1), "b");
  EXPECT_EQ(Grid.Cells(2, 1), "a");
}

// In each call an index plus a count passes INT_MAX: INT_MAX + 1, then the target INT_MAX - 1 + 2,
// then INT_MAX + 1 for one piece. Such a sum has to be checked before it is formed, since signed
// overflow is undefined in C++.
TEST(GridStore, OverflowingLineIndexesRaiseTheOverflowError) {
  TStringGrid Grid;
  EXPECT_THROW_MSG(Grid.MoveRows(INT_MAX, 1, 0), EIntOverflow, msg::IntOverflow);
  EXPECT_THROW_MSG(Grid.MoveCols(0, 2, INT_MAX - 1), EIntOverflow, msg::IntOverflow);
  std::string_view Piece = "x";
  EXPECT_THROW_MSG(Grid.SetRowCells(0, INT_MAX, std::span(&Piece, 1)), EIntOverflow,
                   msg::IntOverflow);
}

TEST(CellStoreArena, RewritingKeepsTextsAndBoundsGarbage) {
  TCellStore Store;
  Store.SetCompactionMinimum(4096);
  const int Cells = 500;
  std::vector<std::string> Last(Cells);
  std::size_t MaxBlocks = 0;
  // Sixty rounds overwrite the same 500 cells, laid out 7 to a row, with texts of 20 to 59 letters
  // and the cell's number. What is overwritten becomes garbage, which may grow to the size of the
  // live texts or to the minimum of 4096 bytes, whichever is larger, before the store has to
  // compact itself.
  for (int Round = 0; Round < 60; ++Round) {
    for (int I = 0; I < Cells; ++I) {
      Last[I] = std::string(20 + (I + Round) % 40, static_cast<char>('a' + Round % 26)) +
                std::to_string(I);
      Store.Set(I % 7, I / 7, Last[I]);
    }
    EXPECT_LE(Store.GarbageBytes(), std::max<std::size_t>(Store.LiveBytes(), 4096));
    MaxBlocks = std::max(MaxBlocks, Store.BlockBytes());
  }
  std::size_t Live = 0;
  for (int I = 0; I < Cells; ++I) {
    ASSERT_EQ(Store.Get(I % 7, I / 7), Last[I]);
    Live += Last[I].size();
  }
  EXPECT_EQ(Store.LiveBytes(), Live);
  EXPECT_LT(MaxBlocks, 60 * Live / 10) << "the blocks did not grow with every round";

  // A text copied from a cell of the same store, and a cell set to itself.
  Store.Set(50, 50, Store.Get(0, 0));
  Store.Set(0, 0, Store.Get(0, 0));
  EXPECT_EQ(Store.Get(50, 50), Last[0]);
  EXPECT_EQ(Store.Get(0, 0), Last[0]);
  Store.Compact();
  EXPECT_EQ(Store.GarbageBytes(), 0u);
  EXPECT_EQ(Store.Get(50, 50), Last[0]);
  EXPECT_EQ(Store.Get((Cells - 1) % 7, (Cells - 1) / 7), Last[Cells - 1]);
}

TEST(CellStoreArena, LongTextsGetTheirOwnBlockAndFreeIt) {
  TCellStore Store;
  std::string Long(3 << 20, 'L');
  Long.back() = 'E';
  Store.Set(1, 1, "short");
  std::size_t Before = Store.BlockBytes();
  Store.Set(2, 2, Long);
  EXPECT_EQ(Store.Get(2, 2), Long);
  // The block is exactly as large as the text, with no spare room. The copy in (3, 3) then gets a
  // second one, and emptying (2, 2) gives the first back at once, so the total is again one block
  // more than before, without a compaction.
  EXPECT_EQ(Store.BlockBytes(), Before + Long.size());
  Store.Set(3, 3, Store.Get(2, 2));
  Store.Set(2, 2, "");
  EXPECT_EQ(Store.BlockBytes(), Before + Long.size());
  EXPECT_EQ(Store.Get(3, 3), Long);
  EXPECT_EQ(Store.LiveBytes(), Long.size() + 5);
  Store.Compact();
  EXPECT_EQ(Store.Get(3, 3), Long);
  EXPECT_EQ(Store.Get(1, 1), "short");
}

const std::string LargeText(100000, 't');
// Built from LargeText, so it must stay below it: globals of one file are initialised in the order
// they stand in. It is 200,001 characters long.
const std::string LargeLine = LargeText + ";" + LargeText;

struct TLargeTextCase : TNamedCase {
  void (*Write)(TCellStore& Store);
  int Cells;
};

class CellStoreLargeText : public testing::TestWithParam<TLargeTextCase> {};

// Texts too short for a block of their own but longer than the block that
// short texts go to next, written alone, as the pieces of a line and after
// a rebuild made the next block small.
TEST_P(CellStoreLargeText, GetsARoomyBlock) {
  const TLargeTextCase& C = GetParam();
  TCellStore Store;
  C.Write(Store);
  for (int Col = 0; Col < C.Cells; ++Col)
    EXPECT_EQ(Store.Get(Col, 0), LargeText);
  EXPECT_GE(Store.BlockBytes(), Store.LiveBytes() + Store.GarbageBytes());
}

INSTANTIATE_TEST_SUITE_P(
    Writes, CellStoreLargeText,
    testing::Values(TLargeTextCase{"ACell", [](TCellStore& S) { S.Set(0, 0, LargeText); }, 1},
                    TLargeTextCase{"ThePiecesOfALine",
                                   [](TCellStore& S) {
                                     // Both pieces must be views into the very line that is passed
                                     // along, as the store takes them as parts of it. The second
                                     // starts at offset 100,001, past the semicolon.
                                     const std::string_view Line(LargeLine);
                                     const std::vector<std::string_view> Pieces{
                                         Line.substr(0, LargeText.size()),
                                         Line.substr(LargeText.size() + 1)};
                                     S.SetRowPieces(0, 0, LargeLine, Pieces);
                                   },
                                   2},
                    TLargeTextCase{"ACellAfterARebuild",
                                   [](TCellStore& S) {
                                     S.Set(5, 5, "x");
                                     S.Compact();
                                     S.Set(0, 0, LargeText);
                                   },
                                   1}),
    CaseName());

struct TRowPiecesCase : TNamedCase {
  std::string Line;
  std::vector<std::string> Expected;
  std::size_t Garbage; // from the line alone
};

class CellStoreRowPieces : public testing::TestWithParam<TRowPiecesCase> {};

// A line stored in one go: its pieces read back, the separators count as
// garbage, and what the row held before is released.
TEST_P(CellStoreRowPieces, ShareOneCopyOfTheirLine) {
  const TRowPiecesCase& C = GetParam();
  TCellStore Store;
  // Written cell by cell, the old row holds nothing but its texts.
  for (int Col = 1; Col <= 5; ++Col)
    Store.Set(Col, 0, "old" + std::to_string(Col));
  std::vector<std::string_view> Pieces;
  std::size_t Start = 0;
  for (std::size_t At; (At = C.Line.find(';', Start)) != std::string::npos; Start = At + 1)
    Pieces.push_back(std::string_view(C.Line).substr(Start, At - Start));
  Pieces.push_back(std::string_view(C.Line).substr(Start));
  Store.SetRowPieces(0, 1, C.Line, Pieces);
  std::size_t Live = 0;
  for (std::size_t K = 0; K < C.Expected.size(); ++K) {
    EXPECT_EQ(Store.Get(1 + static_cast<int>(K), 0), C.Expected[K]);
    Live += C.Expected[K].size();
  }
  const std::size_t Replaced = 4 * (C.Expected.size());
  EXPECT_EQ(Store.Get(0, 0), "");
  EXPECT_EQ(Store.LiveBytes(), Live + 4 * (5 - C.Expected.size()));
  EXPECT_EQ(Store.GarbageBytes(), Replaced + C.Garbage);
}

// The first line has 6 bytes of text against 3 separators and is stored whole. "a;;;;b" has 2
// against 4, so its texts are copied one by one and no separator is stored, hence the garbage of
// 0.
INSTANTIATE_TEST_SUITE_P(
    Lines, CellStoreRowPieces,
    testing::Values(TRowPiecesCase{"TextsAndSeparators", "ab;c;;def", {"ab", "c", "", "def"}, 3},
                    TRowPiecesCase{"SeparatorsOutweighTheTextsCopiedCellByCell",
                                   "a;;;;b",
                                   {"a", "", "", "", "b"},
                                   0},
                    TRowPiecesCase{"NothingButSeparators", ";;", {"", "", ""}, 0}),
    CaseName());

TEST(CellStoreArena, EmptyAndUnwrittenCellsCostNoSlots) {
  TCellStore Store;
  // An empty text and a 0 object are what an unwritten cell reads as, so writing them needs no
  // slot. Otherwise this one write could make the store grow its tables out to row 1,000,000.
  Store.Set(1000, 1000000, "");
  Store.SetObject(1000, 1000000, 0);
  EXPECT_EQ(Store.ReferenceBytes(), 0u);
  EXPECT_EQ(Store.Get(1000, 1000000), "");
  EXPECT_EQ(Store.Object(5, 5), 0);
}

// --- clipboard ----------------------------------------------------------------------------------

TEST(Clipboard, InMemoryByDefaultAndReplaceable) {
  class TFake : public TClipboard {
  public:
    bool HasText() const override { return true; }
    std::string Text() const override { return "fake"; }
    void SetText(std::string) override {}
  } Fake;
  Clipboard().SetText("a\tb\r\n");
  EXPECT_TRUE(Clipboard().HasText());
  EXPECT_EQ(Clipboard().Text(), "a\tb\r\n");
  // Replacing redirects Clipboard() and nothing more: the in-memory one keeps its text and shows
  // it again after nullptr. Fake is a local, so it has to be taken out before the test ends, or
  // later calls would go to a dead object.
  SetClipboard(&Fake);
  EXPECT_EQ(Clipboard().Text(), "fake");
  SetClipboard(nullptr);
  EXPECT_EQ(Clipboard().Text(), "a\tb\r\n");
}

// The permutations that work in the order's own memory move lines exactly
// as those that copy, lines without storage and kept cells included.
TEST(GridStore, PermutingInTheOrdersMemoryMovesLinesAsCopyingDoes) {
  const std::vector<int> Order{5, 3, 1, 6, 2, 4}; // lines 1..6; 3 and 6 hold nothing
  for (bool Rows : {true, false}) {
    SCOPED_TRACE(Rows ? "rows" : "columns");
    TStringGrid Copying, Taking;
    for (TStringGrid* Grid : {&Copying, &Taking}) {
      for (int Line : {0, 1, 2, 4, 5, 7})
        for (int Across = 0; Across < 3; ++Across) {
          const int Col = Rows ? Across : Line;
          const int Row = Rows ? Line : Across;
          Grid->SetCells(Col, Row, CellName(Col, Row));
          Grid->SetObjects(Col, Row, 100 * Col + Row);
        }
    }
    TBigVector<int> Given(Order.begin(), Order.end());
    if (Rows) {
      Copying.PermuteRows(1, Order, 1);
      Taking.PermuteRows(1, std::move(Given), 1);
    } else {
      Copying.PermuteCols(1, Order, 1);
      Taking.PermuteCols(1, std::move(Given), 1);
    }
    EXPECT_TRUE(Given.empty()) << "the order's memory went into the move";
    for (int Line = 0; Line < 9; ++Line)
      for (int Across = 0; Across < 4; ++Across) {
        const int Col = Rows ? Across : Line;
        const int Row = Rows ? Line : Across;
        EXPECT_EQ(Taking.Cells(Col, Row), Copying.Cells(Col, Row)) << Col << "," << Row;
        EXPECT_EQ(Taking.Objects(Col, Row), Copying.Objects(Col, Row)) << Col << "," << Row;
      }
    // Line 1 now holds old line 5 beyond its kept first cell; line 4 holds
    // old line 6, which had nothing.
    EXPECT_EQ(Taking.Cells(Rows ? 0 : 1, Rows ? 1 : 0), CellName(Rows ? 0 : 1, Rows ? 1 : 0));
    EXPECT_EQ(Taking.Cells(Rows ? 2 : 1, Rows ? 1 : 2), CellName(Rows ? 2 : 5, Rows ? 5 : 2));
    EXPECT_EQ(Taking.Cells(Rows ? 2 : 4, Rows ? 4 : 2), "");
  }
}

} // namespace
} // namespace kest::test
