// Sorting by clicks on fixed header cells: the events, the alternating
// directions, the presses that wait for their release, and a grid that
// keeps its header lines when a sort fails.
#include <kest/grid/KestGrid.h>
#include "grid/KestGridAccess.h"
#include "tests/support/errors.h"
#include "tests/support/gridinput.h"
#include "tests/support/gridtable.h"
#include "tests/support/params.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace kest::test {
namespace {

using Strings = std::vector<std::string>;

// Row labels in column 0 and column titles in row 0 keep their places
// (UseFixed hfNot): column 1 tells where each data row went.
class ClickSort : public ::testing::Test {
protected:
  ClickSort() {
    // One fixed row and one fixed column. The three data columns order the rows differently, so
    // the resulting order shows which column was the key.
    Fill(Grid,
         {{"", "A", "B", "C"}, {"r1", "b", "2", "x"}, {"r2", "a", "3", "z"}, {"r3", "c", "1", "y"}},
         1, 1);
    Grid.SetClientSize(400, 300);
    // The senders are recorded as well, because the tests expect header events to arrive with a
    // null Sender.
    Grid.SetOnFixedColClick(
        [this](TObject* Sender, int ACol) { ColClicks.emplace_back(Sender, ACol); });
    Grid.SetOnFixedRowClick(
        [this](TObject* Sender, int ARow) { RowClicks.emplace_back(Sender, ARow); });
    Grid.SetOnClick([this](TObject*) { ++Clicks; });
    // Counts the presses that get as far as OnMouseDown; a press handled as a header click does
    // not.
    Grid.SetOnMouseDown([this](TObject*, TMouseButton, TShiftState, int, int) { ++Downs; });
    Grid.SetOnMouseUp([this](TObject*, TMouseButton, TShiftState, int, int) { ++Ups; });
  }

  TKestGrid Grid;
  std::vector<std::pair<TObject*, int>> ColClicks;
  std::vector<std::pair<TObject*, int>> RowClicks;
  int Clicks = 0;
  int Downs = 0;
  int Ups = 0;
};

// The steps share one grid and build on each other, so their order matters. Each column has a
// letter for its last direction and starts at d, which makes its first click ascending. Clicking
// column 2 in between must leave column 3's letter alone: it is still d from the second step, so
// the last step sorts ascending again.
TEST_F(ClickSort, EachColumnHeaderAlternatesItsOwnDirection) {
  struct TStep {
    const char* Name;
    int Col;
    // Column 3 holds x, z, y for the rows b, a, c, so ascending gives b, c, a and descending a, c,
    // b. Column 2 holds 2, 3, 1 and gives c, b, a.
    Strings Want; // column 1, top to bottom
    bool Descending;
    const char* Dirs;
  } const Steps[] = {
      {"first click on column 3: ascending", 3, {"A", "b", "c", "a"}, false, "ddda"},
      {"second click: descending", 3, {"A", "a", "c", "b"}, true, "dddd"},
      {"column 2 has its own direction", 2, {"A", "c", "b", "a"}, false, "ddad"},
      {"third click on column 3: ascending again", 3, {"A", "b", "c", "a"}, false, "ddaa"},
  };
  Grid.SetClickSortCols(true);
  for (const TStep& Step : Steps) {
    ColClicks.clear();
    Click(Grid, Step.Col, 0);
    EXPECT_EQ(Column(Grid, 1), Step.Want) << Step.Name;
    // The row labels are fixed cells and stay in place while the data beside them moves.
    EXPECT_EQ(Column(Grid, 0), (Strings{"", "r1", "r2", "r3"})) << Step.Name;
    EXPECT_EQ(Texts(Grid)[0], (Strings{"", "A", "B", "C"})) << Step.Name;
    EXPECT_EQ(ColClicks, (std::vector<std::pair<TObject*, int>>{{nullptr, Step.Col}})) << Step.Name;
    EXPECT_EQ(Grid.SortDescending(), Step.Descending) << Step.Name;
    EXPECT_EQ(TKestGridAccess::ColSortDirs(Grid), Step.Dirs) << Step.Name;
    // A header press leaves the first cell outside the fixed lines current, not the header cell.
    EXPECT_EQ(Grid.Col(), 1) << Step.Name;
    EXPECT_EQ(Grid.Row(), 1) << Step.Name;
    EXPECT_FALSE(TKestGridAccess::HeaderClick(Grid)) << Step.Name;
  }
  EXPECT_EQ(Clicks, 0) << "a header press raises no OnClick";
  EXPECT_EQ(Downs, 0) << "the base grid never saw the presses";
  // Unlike the presses, the releases do reach their event, one for each of the four steps.
  EXPECT_EQ(Ups, 4);
}

// Row 1 holds b, 2, x, so ascending order is 2, b, x and carries a, 3, z in row 2 to 3, a, z. The
// second click reverses this to z, a, 3. The column titles stay, as row 0 is fixed.
TEST_F(ClickSort, EachRowHeaderSortsTheColumnsByItsRow) {
  Grid.SetClickSortRows(true);
  Click(Grid, 0, 1);
  EXPECT_EQ(Texts(Grid)[2], (Strings{"r2", "3", "a", "z"})) << "ascending by b, 2, x";
  EXPECT_EQ(Texts(Grid)[0], (Strings{"", "A", "B", "C"}));
  EXPECT_FALSE(Grid.SortDescending());
  Click(Grid, 0, 1);
  EXPECT_EQ(Texts(Grid)[2], (Strings{"r2", "z", "a", "3"})) << "descending";
  EXPECT_TRUE(Grid.SortDescending());
  EXPECT_EQ(RowClicks, (std::vector<std::pair<TObject*, int>>{{nullptr, 1}, {nullptr, 1}}));
  // Two clicks bring row 1's letter from d to a and back to d; the string has one letter for each
  // of the four rows.
  EXPECT_EQ(TKestGridAccess::RowSortDirs(Grid), "dddd");
  EXPECT_TRUE(ColClicks.empty());
}

struct TNoHeaderClickCase : TNamedCase {
  bool SortCols, SortRows;
  int Col, Row;
  // 0 where the press is kept from OnMouseDown, 1 where it goes on as an ordinary press. The
  // expected selection follows from it.
  int WantDowns;
};

using ClickSortNoHeaderClick = WithCases<ClickSort, TNoHeaderClickCase>;

// None of these presses may sort or raise a header event. They differ in who handles them: the
// corner press counts as a header press although it has no line to sort by, while a header whose
// direction is switched off gets an ordinary press.
TEST_P(ClickSortNoHeaderClick, PressesThatAreNone) {
  const TNoHeaderClickCase& Case = GetParam();
  Fill(Grid, {{"", "A", "B"}, {"r1", "b", "2"}, {"r2", "a", "3"}}, 1, 1);
  const Table Before = Texts(Grid);
  Grid.SetClickSortCols(Case.SortCols);
  Grid.SetClickSortRows(Case.SortRows);
  // Starts away from cell (1, 1), so that a press which makes the first non-fixed cell current can
  // be told from one that leaves the selection alone.
  Grid.SetSelection({2, 2, 2, 2});

  Click(Grid, Case.Col, Case.Row);

  EXPECT_EQ(Texts(Grid), Before);
  EXPECT_TRUE(ColClicks.empty());
  EXPECT_TRUE(RowClicks.empty());
  EXPECT_EQ(Downs, Case.WantDowns);
  // Only a header press makes the first non-fixed cell current.
  TGridRect Want = Case.WantDowns ? TGridRect{2, 2, 2, 2} : TGridRect{1, 1, 1, 1};
  EXPECT_EQ(Grid.Selection(), Want);
}

INSTANTIATE_TEST_SUITE_P(
    Presses, ClickSortNoHeaderClick,
    testing::Values(TNoHeaderClickCase{"TheCornerCell", true, true, 0, 0, 0},
                    TNoHeaderClickCase{"ARowHeaderWhileOnlyColumnsSort", true, false, 0, 2, 1},
                    TNoHeaderClickCase{"AColumnHeaderWhileOnlyRowsSort", false, true, 2, 0, 1},
                    TNoHeaderClickCase{"AColumnHeaderWhileNothingSorts", false, false, 2, 0, 1}),
    CaseName());

// Data must not already be in the order the press asks for: the test tells whether the sort has
// run by comparing the texts with Data.
struct TEdgePressCase : TNamedCase {
  Table Data;
  int FixedRows, FixedCols;
  int Col, Row;
  // True where the sort and its event wait for the release, false where both happen during the
  // press.
  bool AtRelease;
  Table Want;
};

class ClickSortEdgePress : public testing::TestWithParam<TEdgePressCase> {};

// A press on column 0 (row 0) of a grid without fixed columns (rows) lands
// on a cell that is already current once the fixed counts are 0; it sorts
// at the release.
TEST_P(ClickSortEdgePress, SortsAtTheReleaseAnyOtherPressAtThePress) {
  const TEdgePressCase& Case = GetParam();
  TKestGrid Pressed;
  Pressed.SetClientSize(400, 300);
  Fill(Pressed, Case.Data, Case.FixedRows, Case.FixedCols);
  // Only the direction that has header cells is switched on, so one pair of fixed counts also
  // selects which kind of header the case tests.
  Pressed.SetClickSortCols(Case.FixedRows > 0);
  Pressed.SetClickSortRows(Case.FixedCols > 0);
  std::vector<std::pair<TObject*, int>> Events;
  auto Record = [&](TObject* Sender, int Line) { Events.emplace_back(Sender, Line); };
  // Both events go into one list, so an event of the wrong kind or a second one for the same click
  // shows up in the comparison below.
  Pressed.SetOnFixedColClick(Record);
  Pressed.SetOnFixedRowClick(Record);

  Press(Pressed, Case.Col, Case.Row);
  const std::size_t AtPress = Events.size();
  // Read between press and release: the texts still equal Data exactly when the sort is waiting.
  EXPECT_EQ(Texts(Pressed) == Case.Data, Case.AtRelease);
  EXPECT_EQ(TKestGridAccess::HeaderDownOnEdge(Pressed), Case.AtRelease);
  Release(Pressed, Case.Col, Case.Row);

  EXPECT_EQ(AtPress, Case.AtRelease ? 0u : 1u);
  EXPECT_EQ(Texts(Pressed), Case.Want);
  const int Line = Case.FixedRows > 0 ? Case.Col : Case.Row;
  // One event for the whole click, whether it came at the press or at the release.
  EXPECT_EQ(Events, (std::vector<std::pair<TObject*, int>>{{nullptr, Line}}));
  EXPECT_EQ(Pressed.Col(), Case.FixedCols);
  EXPECT_EQ(Pressed.Row(), Case.FixedRows);
}

// In the column 0 cases the keys b, a, c become a, b, c. In the column 2 cases 2, 3, 1 become 1,
// 2, 3, which brings the rows to c, b, a. The row case sorts b, c, a to a, b, c and carries 1, 2,
// 3 below to 3, 1, 2.
INSTANTIATE_TEST_SUITE_P(
    Presses, ClickSortEdgePress,
    testing::Values(
        TEdgePressCase{"Column0WithoutFixedColumns",
                       {{"K0", "K1", "K2"}, {"b", "y", "2"}, {"a", "z", "3"}, {"c", "x", "1"}},
                       1,
                       0,
                       0,
                       0,
                       true,
                       {{"K0", "K1", "K2"}, {"a", "z", "3"}, {"b", "y", "2"}, {"c", "x", "1"}}},
        TEdgePressCase{"Column2WithoutFixedColumns",
                       {{"K0", "K1", "K2"}, {"b", "y", "2"}, {"a", "z", "3"}, {"c", "x", "1"}},
                       1,
                       0,
                       2,
                       0,
                       false,
                       {{"K0", "K1", "K2"}, {"c", "x", "1"}, {"b", "y", "2"}, {"a", "z", "3"}}},
        // The move onto row 1 passes cell (0, 1) on the way: one click only.
        TEdgePressCase{"Column0InTheSecondOfTwoFixedRows",
                       {{"K0", "K1", "K2"},
                        {"k0", "k1", "k2"},
                        {"b", "y", "2"},
                        {"a", "z", "3"},
                        {"c", "x", "1"}},
                       2,
                       0,
                       0,
                       1,
                       true,
                       {{"K0", "K1", "K2"},
                        {"k0", "k1", "k2"},
                        {"a", "z", "3"},
                        {"b", "y", "2"},
                        {"c", "x", "1"}}},
        TEdgePressCase{"Column2InTheSecondOfTwoFixedRows",
                       {{"K0", "K1", "K2"},
                        {"k0", "k1", "k2"},
                        {"b", "y", "2"},
                        {"a", "z", "3"},
                        {"c", "x", "1"}},
                       2,
                       0,
                       2,
                       1,
                       false,
                       {{"K0", "K1", "K2"},
                        {"k0", "k1", "k2"},
                        {"c", "x", "1"},
                        {"b", "y", "2"},
                        {"a", "z", "3"}}},
        TEdgePressCase{"Row0WithoutFixedRows",
                       {{"R0", "b", "c", "a"}, {"R1", "1", "2", "3"}},
                       0,
                       1,
                       0,
                       0,
                       true,
                       {{"R0", "a", "b", "c"}, {"R1", "3", "1", "2"}}}),
    CaseName());

// The event comes before the sort, and the switch is read again after the handler returns. So the
// event is still raised, but the rows stay and no direction changes.
TEST_F(ClickSort, AHandlerThatSwitchesTheSortOffStopsThatClicksSort) {
  Grid.SetClickSortCols(true);
  Grid.SetOnFixedColClick([this](TObject*, int ACol) {
    ColClicks.emplace_back(nullptr, ACol);
    Grid.SetClickSortCols(false);
  });
  const Table Before = Texts(Grid);
  Click(Grid, 3, 0);
  EXPECT_EQ(ColClicks.size(), 1u);
  EXPECT_EQ(Texts(Grid), Before);
  // Still the single letter from before any sort: the string gets its length from the column count
  // only when a column sort runs.
  EXPECT_EQ(TKestGridAccess::ColSortDirs(Grid), "d");
}

// With both sorts on, a click on a data cell and a key that moves the current cell from row 2 to
// row 3 each raise one OnClick and leave the order alone.
TEST_F(ClickSort, KeysAndClicksOnOrdinaryCellsRaiseOnClickAndNoHeaderClick) {
  Grid.SetClickSortCols(true);
  Grid.SetClickSortRows(true);
  const Table Before = Texts(Grid);
  Click(Grid, 2, 2);
  EXPECT_EQ(Clicks, 1) << "click";
  Key(Grid, VK_DOWN);
  EXPECT_EQ(Clicks, 2) << "key";
  EXPECT_TRUE(ColClicks.empty());
  EXPECT_TRUE(RowClicks.empty());
  EXPECT_EQ(Texts(Grid), Before);
}

// Growing to eight columns fills the string up with d before letter 3 turns to a. After shrinking
// to two, the sort by column 1 cuts it to two letters and turns the second, giving "da". The row
// letters are a separate string that column sorts leave alone.
TEST_F(ClickSort, TheDirectionLettersAreFittedToTheLineCount) {
  Grid.SetColCount(8);
  Grid.SetClickSortCols(true);
  Click(Grid, 3, 0);
  EXPECT_EQ(TKestGridAccess::ColSortDirs(Grid), "dddadddd");
  Grid.SetColCount(2);
  // Calls the sort directly, without a press and its release.
  TKestGridAccess::ClickSortByCol(Grid, 1);
  EXPECT_EQ(TKestGridAccess::ColSortDirs(Grid), "da");
  EXPECT_EQ(TKestGridAccess::RowSortDirs(Grid), "d");
}

// Between the press and its release the grid has no fixed lines, while the
// sorts still see the real counts; goRowSelect is off meanwhile.
TEST_F(ClickSort, DuringTheHeaderPressTheEffectiveCountsKeepTheRealOnes) {
  Grid.SetClickSortCols(true);
  // goRowSelect is added to the options so that its absence during the press can be seen and its
  // return checked.
  const TGridOptions Options = Grid.Options() | goRowSelect;
  Grid.SetOptions(Options);
  struct TSeen {
    int FixedRows, FixedCols, SavedRows, SavedCols;
    bool RowSelect;
  } Seen{};
  // The handler runs in the middle of the press, the only moment at which the temporary counts can
  // be read from outside.
  Grid.SetOnFixedColClick([&](TObject*, int) {
    Seen = {Grid.FixedRows(), Grid.FixedCols(), Grid.SavedFixedRows(), Grid.SavedFixedCols(),
            (Grid.Options() & goRowSelect) != 0};
  });

  Press(Grid, 2, 0);
  EXPECT_EQ(Seen.FixedRows, 0);
  EXPECT_EQ(Seen.FixedCols, 0);
  // These values also show that the handler ran, since Seen starts out as all zeros.
  EXPECT_EQ(Seen.SavedRows, 1);
  EXPECT_EQ(Seen.SavedCols, 1);
  EXPECT_FALSE(Seen.RowSelect);
  // The real counts and options are back as soon as the press returns; only the header click
  // itself lasts until the release.
  EXPECT_EQ(Grid.FixedRows(), 1);
  EXPECT_EQ(Grid.FixedCols(), 1);
  EXPECT_EQ(Grid.Options(), Options);
  EXPECT_TRUE(TKestGridAccess::HeaderClick(Grid));
  Release(Grid, 2, 0);
  EXPECT_FALSE(TKestGridAccess::HeaderClick(Grid));
}

struct TFailedPressCase : TNamedCase {
  int Col, Row; // the cell pressed at its centre
  std::string Error;
};

using ClickSortFailedPress = WithCases<ClickSort, TFailedPressCase>;

// The fixed lines and the options come back before the error goes on; the
// press stays in progress until its release.
TEST_P(ClickSortFailedPress, LeavesTheGridWithItsHeaderLines) {
  const TFailedPressCase& Case = GetParam();
  Grid.SetClickSortCols(true);
  // Date keys with a format that needs AM or PM make the sort fail on the text "x". Each data row
  // of column 3 gets that text, while the title in row 0 is left alone.
  Grid.SetKeyType(soDate);
  Grid.SetDateTimeFormat("hh:mm AMPM");
  for (int R = 1; R < Grid.RowCount(); ++R)
    Grid.SetCells(3, R, "x");
  const TGridOptions Options = Grid.Options() | goRowSelect;
  Grid.SetOptions(Options);
  const Table Before = Texts(Grid);
  // The point is worked out once, so that the failing press and its later release hit the same
  // place.
  const TPoint At = Centre(Grid, Case.Col, Case.Row);
  EXPECT_EQ(Raised([&] { Grid.MouseDown(mbLeft, ssLeft, At.X, At.Y); }), Case.Error);
  EXPECT_EQ(Grid.FixedRows(), 1);
  EXPECT_EQ(Grid.FixedCols(), 1);
  EXPECT_EQ(Grid.Options(), Options);
  // A sort that fails while reading its keys must not have moved any row.
  EXPECT_EQ(Texts(Grid), Before);
  EXPECT_TRUE(TKestGridAccess::HeaderClick(Grid));
  // The release after a failed press has to end it normally, or the grid would go on treating the
  // mouse as held down.
  Grid.MouseUp(mbLeft, 0, At.X, At.Y);
  EXPECT_FALSE(TKestGridAccess::HeaderClick(Grid));
  EXPECT_EQ(TKestGridAccess::MouseState(Grid), TKestGridAccess::msUp);
}

// The expected message names both the text that could not be read and the format in force.
INSTANTIATE_TEST_SUITE_P(
    Presses, ClickSortFailedPress,
    testing::Values(TFailedPressCase{
        "ADateKeyThatCannotBeRead", 3, 0,
        ErrorText<E_Format_Invalid>("\"x\" AM or PM expected. DateTimeFormat=hh:mm AMPM")}),
    CaseName());

struct TBesideCase : TNamedCase {
  // A point in client pixels rather than a cell, because there is no cell at these places.
  int X, Y;
};

using ClickSortBeside = WithCases<ClickSort, TBesideCase>;

// Columns end at 260 and rows at 100: room beside a header line has no cell
// to sort by, and a press there is an ordinary press on nothing.
TEST_P(ClickSortBeside, APressBesideTheLastHeaderCellIsNoHeaderPress) {
  const TBesideCase& Case = GetParam();
  Grid.SetClickSortCols(true);
  Grid.SetClickSortRows(true);
  const Table Before = Texts(Grid);
  int Events = 0;
  // Replaces the fixture's handlers; one counter is enough, as neither kind of event may come.
  Grid.SetOnFixedColClick([&](TObject*, int) { ++Events; });
  Grid.SetOnFixedRowClick([&](TObject*, int) { ++Events; });
  Grid.MouseDown(mbLeft, ssLeft, Case.X, Case.Y);
  EXPECT_FALSE(TKestGridAccess::HeaderClick(Grid));
  Grid.MouseUp(mbLeft, 0, Case.X, Case.Y);
  EXPECT_EQ(Events, 0);
  EXPECT_EQ(Texts(Grid), Before);
  EXPECT_EQ(Grid.FixedRows(), 1);
  EXPECT_EQ(Grid.FixedCols(), 1);
}

// (300, 10) is level with the header row but past the last column, and (10, 200) is under the row
// labels but below the last row. Both lie inside the 400 by 300 client area.
INSTANTIATE_TEST_SUITE_P(Presses, ClickSortBeside,
                         testing::Values(TBesideCase{"HeaderRowRightOfTheLastColumn", 300, 10},
                                         TBesideCase{"HeaderColumnBelowTheLastRow", 10, 200}),
                         CaseName());

// Left in progress, the press would make every later move of the current
// cell another header click.
TEST_F(ClickSort, AnEdgeSortThatFailsAtTheReleaseStillEndsThePress) {
  // No fixed column, so a press on column 0 waits for its release. The press therefore passes
  // without an error, and the unreadable "x" keys make the release fail.
  Fill(Grid, {{"K0", "K1"}, {"x", "1"}, {"x", "2"}}, 1, 0);
  Grid.SetClickSortCols(true);
  Grid.SetKeyType(soDate);
  Grid.SetDateTimeFormat("hh:mm AMPM");
  Press(Grid, 0, 0);
  EXPECT_THROW_MSG(Release(Grid, 0, 0), E_Format_Invalid,
                   "\"x\" AM or PM expected. DateTimeFormat=hh:mm AMPM");
  EXPECT_FALSE(TKestGridAccess::HeaderClick(Grid));
  EXPECT_EQ(TKestGridAccess::MouseState(Grid), TKestGridAccess::msUp);

  // Drops what the header click itself recorded, so that only events raised by the key would show.
  ColClicks.clear();
  Key(Grid, VK_DOWN);
  EXPECT_TRUE(ColClicks.empty());
  // The key moves the current cell and raises the one OnClick; the failed header click added none.
  EXPECT_EQ(Clicks, 1);
}

} // namespace
} // namespace kest::test
