// The demo window driven as a user drives it: named buttons, typed edits
// and spin edits, keys in the grid.
//
// Sections:
//   start-up
//   sorting and undo
//   searching
//   inserting and deleting
//   the count spin edits
//   the data file
//   options
#include <kest/keyedlist/kestlist.h>
#include <kest/platform/collate.h>
#include "tests/support/demofixture.h"
#include "tests/support/params.h"

#include <QLineEdit>
#include <QRadioButton>

#include <functional>

namespace kest::test {
namespace {

// The fixed header row counts too, so the result is one past the last row index. The cast gives an
// int to compare with the grid's int counts.
int Rows(const Table& Sheet) {
  return static_cast<int>(Sheet.size());
}
// Takes the width from row 0, so the table must hold at least one row, and a row shorter than the
// first would be overcounted.
int Cols(const Table& Sheet) {
  return static_cast<int>(Sheet[0].size());
}

// --- start-up ------------------------------------------------------------------------------

TEST_F(DemoWindow, StartsWithTheFileLabelledRowsAndTheCountsInTheSpinEdits) {
  EXPECT_EQ(Texts(Grid()), LabelledFile());
  EXPECT_EQ(Shown("RowCnt"), QString::number(Rows(File)));
  EXPECT_EQ(Shown("ColCnt"), QString::number(Cols(File)));
  EXPECT_EQ(Shown("FixRow"), "1");
  EXPECT_EQ(Shown("FixCol"), "1");
  EXPECT_EQ(Shown("Anz"), "1");
  EXPECT_EQ(LabelledRowCount, Rows(File));
  EXPECT_TRUE(SearchRowWise);
  EXPECT_EQ(Find<QLineEdit>("format")->text(), "dd.MM.yy hh:mm:ss");
  EXPECT_EQ(Find<TRadioGroup>("Use_fixed")->ItemIndex(), 0);
  EXPECT_EQ(Find<TRadioGroup>("Key_Type")->ItemIndex(), 0);
  EXPECT_FALSE(Find<QPushButton>("Nextbtn")->isEnabled());
  EXPECT_EQ(Window->windowTitle(), "Form1");
  EXPECT_TRUE(Errors.Shown.empty());
}

// The false passed to the fixture gives a window that finds no KestDemo.dat at start-up.
class DemoWithoutData : public DemoWindow {
protected:
  DemoWithoutData() : DemoWindow(false) {}
};

// The grid keeps its built size of 5 by 5 while the four spin edits still read 0: a failed load
// does not bring them into line with the grid.
TEST_F(DemoWithoutData, AMissingFileIsReportedAndTheWindowOpensAsBuilt) {
  EXPECT_EQ(Errors.Shown, (std::vector<TShownError>{{"KestTest", "File KestDemo.dat not found."}}));
  EXPECT_TRUE(Window->isVisible());
  EXPECT_EQ(Grid().RowCount(), 5);
  EXPECT_EQ(Grid().ColCount(), 5);
  for (const char* Spin : {"RowCnt", "ColCnt", "FixRow", "FixCol"})
    EXPECT_EQ(Shown(Spin), "0") << Spin;
  EXPECT_EQ(Find<QLineEdit>("format")->text(), "format");
  EXPECT_EQ(LabelledRowCount, 0);
  EXPECT_TRUE(SearchRowWise);
}

// --- sorting and undo ----------------------------------------------------------------------

using TInOrder = std::function<bool(TKestGrid&, const std::string&, const std::string&)>;

// Like the three orders below, this one uses <= so that equal neighbours count as in order. With a
// strict < a column holding the same town twice would fail.
bool TextOrder(TKestGrid&, const std::string& A, const std::string& B) {
  return CompareLocaleText(A, B) <= 0;
}
// Compares byte by byte, so upper-case ASCII letters come before lower-case ones: "Z" is in order
// before "a".
bool ByteOrder(TKestGrid&, const std::string& A, const std::string& B) {
  return A <= B;
}
bool NumberOrder(TKestGrid&, const std::string& A, const std::string& B) {
  return ReadNumber(A) <= ReadNumber(B);
}
// Takes the keys from the grid's own sort index, so the text is read as dates just as the grid
// reads it. The test therefore checks the arrangement, not the parsing.
bool DateOrder(TKestGrid& Grid, const std::string& A, const std::string& B) {
  return Grid.SortIndex().DateTimeKey(A) <= Grid.SortIndex().DateTimeKey(B);
}

// An aggregate: the braces of a case give the name for the base first, then the fields in the
// order declared here. A new field in the middle would shift the values of the cases below.
struct TSortCase : TNamedCase {
  const char* Button;
  int KeyType; // item of Key_Type
  bool Descending;
  bool Lines; // true: every row ordered along itself; false: down columns
  // Indexes a row when Lines is true and a column when it is false. Sorts of complete rows or
  // columns name the line that served as the key, since only that one has to come out in order.
  int Which;  // the one line that must be ordered, -1 for all non-fixed ones
  TInOrder InOrder;
  int Col = 2; // the current column; the current row is 3
};

class DemoSort : public DemoWindow, public testing::WithParamInterface<TSortCase> {
protected:
  // Keys in the grid put the current cell on column Col, row 3.
  void MoveToCell(int Col) {
    // The current cell starts at column 1, row 1, so Col - 1 steps are needed: for Col 5, Step
    // runs from 1 to 4 and Right is pressed four times. The two Down keys then lead from row 1 to
    // row 3.
    for (int Step = 1; Step < Col; ++Step)
      QTest::keyClick(View(), Qt::Key_Right);
    QTest::keyClick(View(), Qt::Key_Down);
    QTest::keyClick(View(), Qt::Key_Down);
  }

  // Compares neighbours only, which is enough because the orders are transitive. For a descending
  // sort the two arguments change places, so equal cells still pass.
  bool Ordered(const Table& Sheet, const TSortCase& Case, bool Rowwise, int Line) {
    // A Table is indexed row first, so Line is the first index along a row and the second down a
    // column.
    auto Cell = [&](int Pos) { return Rowwise ? Sheet[Line][Pos] : Sheet[Pos][Line]; };
    int End = Rowwise ? Cols(Sheet) : Rows(Sheet);
    // Position 0 is the fixed line and takes no part, so the first pair compared is 1 and 2. A
    // line with fewer than two cells beyond the fixed one counts as ordered.
    for (int Pos = 2; Pos < End; ++Pos) {
      bool Fine = Case.Descending ? Case.InOrder(Grid(), Cell(Pos), Cell(Pos - 1))
                                  : Case.InOrder(Grid(), Cell(Pos - 1), Cell(Pos));
      if (!Fine)
        return false;
    }
    return true;
  }
};

// Sets the key type and direction, moves to the current cell, then sorts once and undoes twice.
// The move has to come before the sort because the current cell decides which line is the key.
TEST_P(DemoSort, SortsByTheChosenKeyAndUndoSwitchesBackAndForth) {
  const TSortCase& Case = GetParam();
  QRadioButton* KeyType = Find<TRadioGroup>("Key_Type")->Button(Case.KeyType);
  // Clicks near the left edge, on the mark. Qt takes a click on a radio button only on its mark or
  // label, so the centre of a wide button could miss.
  QTest::mouseClick(KeyType, Qt::LeftButton, {}, QPoint(6, KeyType->height() / 2));
  if (Case.Descending)
    QTest::mouseClick(Find<QWidget>("Descending"), Qt::LeftButton, {}, QPoint(6, 8));
  EXPECT_EQ(Grid().KeyType(), Case.KeyType);
  EXPECT_EQ(Grid().SortDescending(), Case.Descending);
  MoveToCell(Case.Col);
  ASSERT_EQ(Grid().Col(), Case.Col);
  ASSERT_EQ(Grid().Row(), 3);
  // Taken after the options are set and the cell is moved, so that the sort is the only thing that
  // can differ between Before and Sorted.
  Table Before = Texts(Grid());
  Click(Case.Button);
  Table Sorted = Texts(Grid());
  // Case.Lines: the rows are in order along themselves (a line is a row).
  bool Rowwise = Case.Lines;
  int Count = Rowwise ? Rows(Sorted) : Cols(Sorted);
  for (int Line = 1; Line < Count; ++Line) {
    if (Case.Which >= 0 && Line != Case.Which)
      continue;
    EXPECT_TRUE(Ordered(Sorted, Case, Rowwise, Line)) << "line " << Line;
  }
  // Without this a button that did nothing would pass whenever the line was already in order.
  EXPECT_NE(Sorted, Before);
  EXPECT_EQ(Sorted[0][0], "#0");
  // Undo keeps a single step and swaps it: the first click brings back the unsorted cells, the
  // second the sorted ones.
  Click("UndoSort");
  EXPECT_EQ(Texts(Grid()), Before);
  Click("UndoSort");
  EXPECT_EQ(Texts(Grid()), Sorted);
  EXPECT_EQ(Errors.Shown, std::vector<TShownError>{});
}

// Mostly the current cell is column 2 (towns), row 3. Complete rows are
// ordered by the current column, which then reads in order down; complete
// columns by row 3. Dates are sorted in the date column itself.
INSTANTIATE_TEST_SUITE_P(
    EverySort, DemoSort,
    testing::Values(
        TSortCase{"CompleteRowsByText", "ZeilenSortBtn", 0, false, false, 2, TextOrder},
        TSortCase{"CompleteRowsByTextDescending", "ZeilenSortBtn", 0, true, false, 2, TextOrder},
        TSortCase{"CompleteColsByText", "SpaltenSortBtn", 0, false, true, 3, TextOrder},
        TSortCase{"ThisColCaseSensitive", "SortThisCol", 1, false, false, 2, ByteOrder},
        TSortCase{"ThisRowByTextDescending", "SortThisRow", 0, true, true, 3, TextOrder},
        TSortCase{"EveryColByNumber", "SortCols", 2, false, false, 3, NumberOrder},
        TSortCase{"EveryColByNumberDescending", "SortCols", 2, true, false, 4, NumberOrder},
        TSortCase{"ThisColByDate", "SortThisCol", 3, false, false, 5, DateOrder, 5},
        TSortCase{"CompleteRowsByDateDescending", "ZeilenSortBtn", 3, true, false, 5, DateOrder, 5},
        TSortCase{"EveryRowCaseSensitive", "SortRows", 1, false, true, -1, ByteOrder}),
    CaseName());

TEST_F(DemoWindow, CompleteRowsStayTogetherWhenSorted) {
  QTest::keyClick(View(), Qt::Key_Right);
  Click("ZeilenSortBtn");
  Table Sorted = Texts(Grid());
  Table Expected = LabelledFile();
  // Every row of the file is still there, whole; only the labels travel.
  for (auto* Sheet : {&Sorted, &Expected}) {
    // The labels are emptied in both tables, because a row that moved need not carry the label it
    // has in the file.
    for (auto& Row : *Sheet)
      Row[0].clear();
    // Row 0 stays out of the sort, so the header must still be on top. Sorting the rest makes the
    // comparison ignore the order of rows, yet a row lost, doubled or mixed with another still
    // shows.
    std::sort(Sheet->begin() + 1, Sheet->end());
  }
  EXPECT_EQ(Sorted, Expected);
}

// --- searching -------------------------------------------------------------------------------

class DemoSearch : public DemoWindow {
protected:
  // The cells that hold exactly Text, row by row, outside the fixed lines.
  std::vector<TGridCoord> Matches(const std::string& Text) {
    // Collected row by row, the order in which a row-wise search visits the cells, so the list can
    // be compared directly with the cells visited.
    std::vector<TGridCoord> Result;
    Table Sheet = Texts(Grid());
    for (int Row = 1; Row < Rows(Sheet); ++Row)
      for (int Col = 1; Col < Cols(Sheet); ++Col)
        if (Sheet[Row][Col] == Text)
          Result.push_back({Col, Row});
    return Result;
  }
  TGridCoord Current() { return {Grid().Col(), Grid().Row()}; }
  bool NextEnabled() { return Find<QPushButton>("Nextbtn")->isEnabled(); }
};

TEST_F(DemoSearch, FindAndNextVisitEveryMatchThenNextSwitchesOff) {
  std::vector<TGridCoord> Expected = Matches("Kiel");
  ASSERT_GE(Expected.size(), 3u);
  Click("FindBtn");
  std::vector<TGridCoord> Visited{Current()};
  // The size condition ends the loop if Next never switches off. With three matches, Visited may
  // grow to four entries at most, and the comparison below then fails instead of the test hanging.
  while (NextEnabled() && Visited.size() <= Expected.size()) {
    Click("Nextbtn");
    // The click that finds nothing more switches Next off and leaves the current cell on the last
    // match. Recording it would list that match twice.
    if (NextEnabled())
      Visited.push_back(Current());
  }
  EXPECT_EQ(Visited, Expected);
  EXPECT_FALSE(NextEnabled());
  EXPECT_EQ(Current(), Expected.back());
}

// Find and two clicks on Next lead to the third match, Expected[2]. Ticking Reverse then searches
// at once, without another button, and lands on Expected[1].
TEST_F(DemoSearch, ReverseAfterAFindGoesBackToTheMatchBefore) {
  std::vector<TGridCoord> Expected = Matches("Kiel");
  Click("FindBtn");
  Click("Nextbtn");
  Click("Nextbtn");
  ASSERT_EQ(Current(), Expected[2]);
  QTest::mouseClick(Find<QWidget>("Reverse"), Qt::LeftButton, {}, QPoint(6, 8));
  EXPECT_TRUE(Grid().ReverseSearch());
  EXPECT_EQ(Current(), Expected[1]);
  EXPECT_TRUE(NextEnabled());
}

TEST_F(DemoSearch, ReverseBeforeAnyFindOnlySetsTheDirection) {
  TGridCoord Before = Current();
  QTest::mouseClick(Find<QWidget>("Reverse"), Qt::LeftButton, {}, QPoint(6, 8));
  EXPECT_TRUE(Grid().ReverseSearch());
  EXPECT_FALSE(NextEnabled());
  EXPECT_EQ(Current(), Before);
}

// The first search must succeed so that Next is on; only then does the second one show that a
// failed search switches it off and leaves the current cell where it was.
TEST_F(DemoSearch, ATextFoundNowhereSwitchesNextOffAndFocusesTheGrid) {
  Click("FindBtn");
  ASSERT_TRUE(NextEnabled());
  TGridCoord Before = Current();
  Retype("Search", "Nirgendwo");
  Click("FindBtn");
  EXPECT_FALSE(NextEnabled());
  EXPECT_EQ(Current(), Before);
  EXPECT_TRUE(View()->hasFocus());
}

TEST_F(DemoSearch, SubstringsColumnWiseAndInTheCurrentLine) {
  QTest::mouseClick(Find<QWidget>("Substring_Search"), Qt::LeftButton, {}, QPoint(6, 8));
  QTest::mouseClick(Find<QWidget>("RowWise"), Qt::LeftButton, {}, QPoint(6, 8));
  EXPECT_TRUE(Grid().SearchSubstring());
  EXPECT_FALSE(SearchRowWise);
  Click("FindBtn");
  // Column by column the names (column 1) come before the towns.
  EXPECT_EQ(Grid().Col(), 1);
  EXPECT_NE(Grid().Cells(1, Grid().Row()).find("Kiel"), std::string::npos);
  // FindZeile may change the column but has to stay in this row.
  int Row = Grid().Row();
  Click("FindZeile");
  EXPECT_EQ(Grid().Row(), Row);
  EXPECT_NE(Grid().Cells(Grid().Col(), Grid().Row()).find("Kiel"), std::string::npos);
  // FindSpalte stays in the current column, so it has to be column 2 before the click. There the
  // whole cell is "Kiel", while in column 1 it is only part of the text.
  QTest::keyClick(View(), Qt::Key_Right);
  Click("FindSpalte");
  EXPECT_EQ(Grid().Col(), 2);
  EXPECT_EQ(Grid().Cells(2, Grid().Row()), "Kiel");
  EXPECT_TRUE(Errors.Shown.empty());
}

// --- inserting and deleting --------------------------------------------------------------------

TEST_F(DemoWindow, InsertRowsAtTheCurrentRowWithAnzAndLabelThoseBeyondTheHighestCount) {
  // Two Down keys lead from row 1 to row 3. The two new rows become 3 and 4, empty even in the
  // label column, and the old row 3 moves to 5.
  int Count = Rows(File);
  QTest::keyClick(View(), Qt::Key_Down);
  QTest::keyClick(View(), Qt::Key_Down);
  Retype("Anz", "2");
  Click("InsRow");
  Table Sheet = Texts(Grid());
  ASSERT_EQ(Rows(Sheet), Count + 2);
  EXPECT_EQ(Shown("RowCnt"), QString::number(Count + 2));
  EXPECT_EQ(Sheet[3], std::vector<std::string>(Cols(File)));
  EXPECT_EQ(Sheet[4], std::vector<std::string>(Cols(File)));
  EXPECT_EQ(Sheet[5], LabelledFile()[3]);
  // The rows pushed past the old count get fresh labels.
  EXPECT_EQ(Sheet[Count][0], "#" + std::to_string(Count));
  // With 20 rows in the file, the old rows 18 and 19 end up at 20 and 21 and are labelled "#20"
  // and "#21".
  EXPECT_EQ(Sheet[Count + 1][0], "#" + std::to_string(Count + 1));
  EXPECT_EQ(LabelledRowCount, Count + 2);
}

TEST_F(DemoWindow, DeleteMoreRowsThanRemainDeletesToTheEnd) {
  // Four Down keys lead from row 1 to row 5. Deleting 1000 rows from there removes row 5 and all
  // after it, so rows 0 to 4 remain and the count is 5.
  for (int Step = 0; Step < 4; ++Step)
    QTest::keyClick(View(), Qt::Key_Down);
  Retype("Anz", "1000");
  Click("DelRow");
  EXPECT_EQ(Grid().RowCount(), 5);
  EXPECT_EQ(Shown("RowCnt"), "5");
}

TEST_F(DemoWindow, InsertAndDeleteColumnsAtTheCurrentColumn) {
  QTest::keyClick(View(), Qt::Key_Right);
  Click("InsCol");
  EXPECT_EQ(Shown("ColCnt"), QString::number(Cols(File) + 1));
  EXPECT_EQ(Grid().Cells(2, 1), "");
  // Cells takes the column first, File the row first: the text that was in column 2 of row 1 is
  // now in column 3.
  EXPECT_EQ(Grid().Cells(3, 1), File[1][2]);
  // The current column is still the new, empty one, so deleting it has to restore the sheet
  // exactly.
  Click("DelCol");
  EXPECT_EQ(Texts(Grid()), LabelledFile());
  EXPECT_EQ(Shown("ColCnt"), QString::number(Cols(File)));
}

// --- the count spin edits -----------------------------------------------------------------------

TEST_F(DemoWindow, RaisingTheRowCountLabelsOnlyRowsNeverLabelled) {
  int Count = Rows(File);
  Retype("RowCnt", QString::number(Count + 2));
  EXPECT_EQ(Grid().RowCount(), Count + 2);
  EXPECT_EQ(Grid().Cells(0, Count), "#" + std::to_string(Count));
  EXPECT_EQ(Grid().Cells(0, Count + 1), "#" + std::to_string(Count + 1));
  EXPECT_EQ(LabelledRowCount, Count + 2);
  // A label changed by hand shows whether a later rise of the count writes labels again.
  Grid().SetCells(0, 3, "keep");
  Retype("RowCnt", "3");
  // Rows 3 and 4 come back, but both lie below LabelledRowCount, so "keep" is not overwritten.
  // Lowering the count only hides rows: their texts are there again when it rises.
  Retype("RowCnt", "5");
  EXPECT_EQ(LabelledRowCount, Count + 2);
  EXPECT_EQ(Grid().Cells(0, 3), "keep");
  EXPECT_EQ(Grid().Cells(1, 4), File[4][1]);
}

TEST_F(DemoWindow, EmptyCountsLeaveOneLineAndNoFixedOne) {
  // An empty edit counts as 0, and a count of 0 leaves one line. The fixed count must stay below
  // the count, so it drops from 1 to 0.
  Retype("ColCnt", "");
  Retype("RowCnt", "0");
  EXPECT_EQ(Grid().ColCount(), 1);
  EXPECT_EQ(Grid().FixedCols(), 0);
  EXPECT_EQ(Grid().RowCount(), 1);
  EXPECT_EQ(Grid().FixedRows(), 0);
  EXPECT_TRUE(Errors.Shown.empty());
}

TEST_F(DemoWindow, AFixedRowCountMovesTheCurrentRowAndTooLargeOnesAreRefused) {
  // The current cell cannot lie in a fixed row, so it moves from row 1 to row 4, the first row
  // that is not fixed.
  Retype("FixRow", "4");
  EXPECT_EQ(Grid().FixedRows(), 4);
  EXPECT_EQ(Grid().Row(), 4);
  Retype("FixRow", QString::number(Rows(File)));
  EXPECT_EQ(Errors.Shown, (std::vector<TShownError>{
                              {"KestTest", "Gitterindex außerhalb des zulässigen Bereichs."}}));
  // Typing the digits one by one set the first digit as the count.
  EXPECT_EQ(Grid().FixedRows(), QString::number(Rows(File)).left(1).toInt());
}

TEST_F(DemoWindow, AFixedColumnCountNotBelowTheColumnCountIsRefused) {
  // A single digit, so no smaller number is set on the way and the old count of 1 stays.
  Retype("FixCol", "9");
  EXPECT_EQ(Errors.Shown, (std::vector<TShownError>{
                              {"KestTest", "Gitterindex außerhalb des zulässigen Bereichs."}}));
  EXPECT_EQ(Grid().FixedCols(), 1);
  Retype("FixCol", "2");
  EXPECT_EQ(Grid().FixedCols(), 2);
  EXPECT_EQ(Grid().Col(), 2);
}

// --- the data file -------------------------------------------------------------------------------

TEST_F(DemoWindow, SaveThenReloadGivesBackWhatWasSaved) {
  // The first character opens the editor, which then has the keyboard.
  QTest::keyClicks(View(), "N");
  QTest::keyClicks(View()->Editor(), "eu");
  QTest::keyClick(View()->Editor(), Qt::Key_Return);
  ASSERT_EQ(Grid().Cells(1, 1), "Neu");
  // The number of fixed rows is not part of the file: the reload below sets it back to 1.
  Retype("FixRow", "2");
  Table Saved = Texts(Grid());
  Click("SaveBtn");
  EXPECT_EQ(ReadTable(FilePath()), Saved);
  // The lowered count and the changed cell make the grid differ from the file, so that the reload
  // has something to restore.
  Retype("RowCnt", "10");
  Grid().SetCells(2, 2, "anders");
  Click("loadBtn");
  EXPECT_EQ(Texts(Grid()), Saved);
  EXPECT_EQ(Grid().FixedRows(), 1);
  EXPECT_EQ(Shown("RowCnt"), QString::number(Rows(File)));
  EXPECT_EQ(Shown("FixRow"), "1");
  EXPECT_TRUE(Errors.Shown.empty());
}

TEST_F(DemoWindow, ReloadOfAMissingFileReportsItAndChangesNothing) {
  QFile::remove(QString::fromStdString(FilePath()));
  Table Before = Texts(Grid());
  Click("loadBtn");
  EXPECT_EQ(Errors.Shown, (std::vector<TShownError>{{"KestTest", "File KestDemo.dat not found."}}));
  EXPECT_EQ(Texts(Grid()), Before);
  EXPECT_EQ(Shown("RowCnt"), QString::number(Rows(File)));
}

// --- options -------------------------------------------------------------------------------------

TEST_F(DemoWindow, TheFormatEditSwallowsItsErrors) {
  // Typing passes through half-finished formats. None of them may bring up an error, and the last
  // complete one must be in force at the end.
  Retype("format", "yy.MM.dd hh:mm AMPM");
  Retype("format", "dd.MM.yy");
  EXPECT_TRUE(Errors.Shown.empty());
  EXPECT_EQ(Grid().DateTimeFormat(), "dd.MM.yy");
}

struct TClickSortBoxCase : TNamedCase {
  bool (TKestGrid::*Flag)() const;
};

using DemoClickSortBox = WithCases<DemoWindow, TClickSortBoxCase>;

TEST_P(DemoClickSortBox, InvertsItsFlag) {
  const TClickSortBoxCase& Case = GetParam();
  // The name of the case is also the name looked up in the window, so renaming a case breaks the
  // lookup.
  auto* Box = Find<TCheckBox>(Case.Name);
  // In a right-to-left layout the mark sits at the right end of the box, so the click goes 6
  // pixels in from that side.
  QPoint Mark =
      Box->layoutDirection() == Qt::RightToLeft ? QPoint(Box->width() - 6, 8) : QPoint(6, 8);
  QTest::mouseClick(Box, Qt::LeftButton, {}, Mark);
  // The parentheses around the member access are needed, because a call binds tighter than .*
  // does.
  EXPECT_TRUE((Grid().*Case.Flag)());
  EXPECT_TRUE(Box->Checked());
  QTest::mouseClick(Box, Qt::LeftButton, {}, Mark);
  EXPECT_FALSE((Grid().*Case.Flag)());
  EXPECT_FALSE(Box->Checked());
}

// Each case is named by its box.
INSTANTIATE_TEST_SUITE_P(
    Boxes, DemoClickSortBox,
    testing::Values(TClickSortBoxCase{"AllowClickSortCols", &TKestGrid::ClickSortCols},
                    TClickSortBoxCase{"AllowClickSortRows", &TKestGrid::ClickSortRows}),
    CaseName());

TEST_F(DemoWindow, UseFixedSetsTheGridsHandlingOfFixedLines) {
  auto* Group = Find<TRadioGroup>("Use_fixed");
  for (HandleFixed Value : {hfYes, hfSmart, hfNot}) {
    // The enum value serves as the button's index, so the buttons must stand in the order of
    // HandleFixed.
    QRadioButton* Button = Group->Button(Value);
    QTest::mouseClick(Button, Qt::LeftButton, {}, QPoint(6, Button->height() / 2));
    EXPECT_EQ(Grid().UseFixed(), Value) << "after the button of " << int(Value);
  }
}

TEST_F(DemoWindow, TheGridTakesTheRoomOfAnEnlargedWindowAndTheStripStaysBelow) {
  QRect Grid = View()->geometry();
  QRect Reload = Find<QWidget>("loadBtn")->geometry();
  Window->resize(Window->width() + 100, Window->height() + 80);
  // adjusted moves only the right and bottom edges, so the grid grows with its top-left corner in
  // place; translated, below, shifts the button without changing its size.
  EXPECT_EQ(View()->geometry(), Grid.adjusted(0, 0, 100, 80));
  EXPECT_EQ(Find<QWidget>("loadBtn")->geometry(), Reload.translated(0, 80));
}

} // namespace
} // namespace kest::test
