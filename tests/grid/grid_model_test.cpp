// The grid's construction, its properties and the date-key settings.
#include <kest/grid/KestGrid.h>
#include "grid/KestGridAccess.h"
#include "tests/support/errors.h"
#include "tests/support/locale.h"

#include <gtest/gtest.h>

namespace kest::test {
namespace {

// In the neutral locale, whose date format the list's default stands for.
using KestGridModel = LocaleTest;

TEST_F(KestGridModel, ANewGridStartsWithTheDocumentedState) {
  TKestGrid Grid;
  EXPECT_EQ(Grid.RowCount(), 5);
  EXPECT_EQ(Grid.ColCount(), 5);
  EXPECT_EQ(Grid.KeyType(), soString);
  EXPECT_EQ(Grid.KeyPos(), 1);
  EXPECT_EQ(Grid.KeyLen(), 2147483647);
  EXPECT_EQ(Grid.UseFixed(), hfNot);
  EXPECT_FALSE(Grid.SearchExists());
  EXPECT_EQ(TKestGridAccess::LastSortKind(Grid), skNone);
  EXPECT_EQ(Grid.SortIndex().Count(), 0);
  EXPECT_EQ(Grid.SelectionColor(), clRed);
  EXPECT_EQ(Grid.SelectionTextColor(), clWhite);
  EXPECT_EQ(Grid.DateTimeFormat(), "m/d/yy h:mm:ss AMPM") << "the list's default without locale";

  // One text per row with one character per column: the only mark in a new grid is the second
  // character of row 1, so column 1, row 1.
  const TMarkStore& Marks = TKestGridAccess::SelectionMarks(Grid);
  ASSERT_EQ(Marks.Count(), 5);
  for (int R = 0; R < 5; ++R)
    EXPECT_EQ(Marks.Get(R), R == 1 ? "01000" : "00000") << "row " << R;

  // Nothing has been sorted yet, so there is no order to go back to. The second call is checked
  // too because, after a real sort, undoing twice sorts again.
  Grid.SetCells(1, 1, "x");
  Grid.UndoSort();
  Grid.UndoSort();
  EXPECT_EQ(Grid.Cells(1, 1), "x");
  EXPECT_EQ(TKestGridAccess::LastSortKind(Grid), skNone);
}

TEST_F(KestGridModel, DateKeySettingsGoToSortIndexOnlyWhenTheGridsCopyChanges) {
  TKestGrid Grid;
  Grid.SetDateTimeFormat("dd.MM.yy hh:mm:ss");
  EXPECT_EQ(Grid.SortIndex().DateTimeFormat(), "dd.MM.yy hh:mm:ss");

  // Set on the list directly, the format bypasses the grid's copy, which still holds the longer
  // text. Setting that text again is therefore no change and is not passed on, while the getter
  // reads the list and returns "hh:mm".
  Grid.SortIndex().SetDateTimeFormat("hh:mm");
  Grid.SetDateTimeFormat("dd.MM.yy hh:mm:ss");
  EXPECT_EQ(Grid.DateTimeFormat(), "hh:mm") << "the grid compares with its own copy";

  Grid.SetShortYearBorder(50);
  Grid.SetShortYearExpand(false);
  EXPECT_EQ(Grid.SortIndex().ShortYearBorder(), 50);
  EXPECT_FALSE(Grid.SortIndex().ShortYearExpand());
  // The same with numbers: the grid's copy stays 50, the list holds 10, and setting 50 again
  // leaves the 10.
  Grid.SortIndex().SetShortYearBorder(10);
  Grid.SetShortYearBorder(50);
  EXPECT_EQ(Grid.ShortYearBorder(), 10);

  // The text is stored before the error is raised, so a caller that catches it must set a valid
  // format again.
  EXPECT_THROW_MSG(Grid.SetDateTimeFormat("dd..MM"), E_Format_Invalid,
                   "\".\" in DD..MM  (Date format part) is invalid");
  EXPECT_EQ(Grid.DateTimeFormat(), "dd..MM") << "the failed text stays";
}

TEST_F(KestGridModel, SavedFixedCountsCountOnlyDuringAHeaderPress) {
  TKestGrid Grid;
  // The setters keep 3 and 2 even now, though the getters answer 1 until the header press is on;
  // nothing is set again in between.
  Grid.SetSavedFixedRows(3);
  Grid.SetSavedFixedCols(2);
  EXPECT_EQ(Grid.SavedFixedRows(), 1);
  EXPECT_EQ(Grid.SavedFixedCols(), 1);
  TKestGridAccess::SetHeaderClick(Grid, true);
  EXPECT_EQ(Grid.SavedFixedRows(), 3);
  EXPECT_EQ(Grid.SavedFixedCols(), 2);
}

} // namespace
} // namespace kest::test
