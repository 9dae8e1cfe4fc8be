// Sorting the grid in its four shapes, the permutation in SortIndex, undo.
//
// Sections:
//   the four shapes, reorder and undo
//   Which lines and positions take part, by UseFixed
//   lines whose cells were stored in any order
//   one item left to sort
//   UndoSort after the shape changed
#include <kest/grid/KestGrid.h>
#include "grid/KestGridAccess.h"
#include "tests/support/errors.h"
#include "tests/support/gridtable.h"
#include "tests/support/locale.h"
#include "tests/support/params.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <numeric>
#include <random>

namespace kest::test {
namespace {

using Strings = std::vector<std::string>;

// Googletest builds a new fixture object for each test, so each one starts with its own grid. No
// SortIndex, sort kind or key setting is carried over, and the checks for skNone after a failed
// first sort depend on that.
class GridSort : public GermanLocaleTest {
protected:
  TKestGrid Grid;
};

// The tests that make their own grids, in the same locale.
using GridSortDirectly = GermanLocaleTest;

// Row labels in column 0, a header in row 0; column 2 holds the keys.
const Table Labelled = {
    {"", "name", "n"}, {"r1", "b", "3"}, {"r2", "a", "1"}, {"r3", "d", "3"}, {"r4", "c", "2"},
};

// --- the four shapes, reorder and undo ---------------------------------------

struct TGridSortCompleteRowsCase : TNamedCase {
  HandleFixed Use;
  Table Expected;
};

using GridSortCompleteRows = WithCases<GridSort, TGridSortCompleteRowsCase>;

// The key is column 2 of Labelled, read as a number: 3, 1, 3, 2 for r1 to r4. The two rows with
// key 3 must keep their order, "b" before "d". The kind of sort is checked as well as the texts.
TEST_P(GridSortCompleteRows, CompleteRowsByHandleFixed) {
  const TGridSortCompleteRowsCase& C = GetParam();
  Fill(Grid, Labelled, 1, 1);
  Grid.SetUseFixed(C.Use);
  Grid.SetKeyType(soNumeric);
  Grid.SortCompleteRows(2);
  EXPECT_EQ(Texts(Grid), C.Expected) << "UseFixed " << int(C.Use);
  EXPECT_EQ(TKestGridAccess::LastSortKind(Grid), skCompleteRows);
}

// With hfNot the labels r1 to r4 stay where they are while the rest of the row moves, so "a" ends
// up beside r1. With hfSmart the label travels with its row and the header stays. With hfYes the
// header row is sorted too.
INSTANTIATE_TEST_SUITE_P(
    UseFixed, GridSortCompleteRows,
    testing::Values(TGridSortCompleteRowsCase{"Not",
                                              hfNot,
                                              {{"", "name", "n"},
                                               {"r1", "a", "1"},
                                               {"r2", "c", "2"},
                                               {"r3", "b", "3"},
                                               {"r4", "d", "3"}}},
                    TGridSortCompleteRowsCase{"Smart",
                                              hfSmart,
                                              {{"", "name", "n"},
                                               {"r2", "a", "1"},
                                               {"r4", "c", "2"},
                                               {"r1", "b", "3"},
                                               {"r3", "d", "3"}}},
                    // The header's "n" reads as 0 and sorts first among the data.
                    TGridSortCompleteRowsCase{"Yes",
                                              hfYes,
                                              {{"", "name", "n"},
                                               {"r2", "a", "1"},
                                               {"r4", "c", "2"},
                                               {"r1", "b", "3"},
                                               {"r3", "d", "3"}}}),
    CaseName());

// The keys 3, 1, 3, 2 give r1, r3, r4, r2. Reversing the ascending result r2, r4, r1, r3 would put
// r3 before r1, so a descending sort has to turn the comparison round and not the finished order.
TEST_F(GridSort, DescendingCompleteRowsKeepEqualKeysInTheirFormerOrder) {
  Fill(Grid, Labelled, 1, 1);
  Grid.SetUseFixed(hfSmart);
  Grid.SetKeyType(soNumeric);
  Grid.SetSortDescending(true);
  Grid.SortCompleteRows(2);
  EXPECT_EQ(Column(Grid, 0), (Strings{"", "r1", "r3", "r4", "r2"}));
}

// The header row is itself the key here. Sorting z, x, y gives x, y, z, which takes the data from
// 1, 2, 3 to 2, 3, 1.
const Table Headed = {{"", "z", "x", "y"}, {"a", "1", "2", "3"}};

struct TGridSortCompleteColumnsCase : TNamedCase {
  HandleFixed Use;
  Table Expected;
};

using GridSortCompleteColumns = WithCases<GridSort, TGridSortCompleteColumnsCase>;

// With hfNot the fixed header row supplies the keys but does not move, so the data below changes
// places under unchanged headings. With hfYes column 0 takes part as well, but its key is the
// empty text, which sorts first and leaves it in place.
TEST_P(GridSortCompleteColumns, CompleteColumnsByHeaderRow) {
  const TGridSortCompleteColumnsCase& C = GetParam();
  Fill(Grid, Headed, 1, 1);
  Grid.SetUseFixed(C.Use);
  Grid.SortCompleteColumns(0);
  EXPECT_EQ(Texts(Grid), C.Expected) << "UseFixed " << int(C.Use);
}

INSTANTIATE_TEST_SUITE_P(
    UseFixed, GridSortCompleteColumns,
    testing::Values(
        TGridSortCompleteColumnsCase{"Not", hfNot, {{"", "z", "x", "y"}, {"a", "2", "3", "1"}}},
        TGridSortCompleteColumnsCase{"Smart", hfSmart, {{"", "x", "y", "z"}, {"a", "2", "3", "1"}}},
        TGridSortCompleteColumnsCase{"Yes", hfYes, {{"", "x", "y", "z"}, {"a", "2", "3", "1"}}}),
    CaseName());

// UndoSort is its own inverse: the first call restores the grid, the second sorts it again, the
// third restores it once more. Objects have to follow the same path as texts, so they are checked
// after the sort and again at the end.
TEST_F(GridSort, UndoTakesBackAndRedoesTextsAndObjects) {
  Fill(Grid, Labelled, 1, 1);
  for (int R = 0; R < 5; ++R)
    Grid.SetObjects(1, R, 100 + R);
  const Table Before = Texts(Grid);
  Grid.SetUseFixed(hfSmart);
  Grid.SortCompleteRows(1);
  const Table Sorted = Texts(Grid);
  // If the sort had changed nothing, the comparisons in the undo loop below would pass without
  // proving anything.
  ASSERT_NE(Sorted, Before);
  EXPECT_EQ(Grid.Objects(1, 1), 102) << "objects travel with their row";

  for (const Table* Expected : {&Before, &Sorted, &Before}) {
    Grid.UndoSort();
    EXPECT_EQ(Texts(Grid), *Expected);
  }
  for (int R = 0; R < 5; ++R)
    EXPECT_EQ(Grid.Objects(1, R), 100 + R);
}

TEST_F(GridSort, SortIndexHoldsTheInverseAsObjectAndText) {
  Fill(Grid, {{"c"}, {"a"}, {"d"}, {"b"}});
  Grid.SortCompleteRows(0);
  EXPECT_EQ(Column(Grid, 0), (Strings{"a", "b", "c", "d"}));
  // The row that was at 0 ("c") is now at 2.
  EXPECT_EQ(Grid.SortIndex().GetObject(0), 2);
  EXPECT_EQ(Grid.SortIndex().Get(0), "2");
  Grid.UndoSort();
  EXPECT_EQ(Grid.SortIndex().GetObject(0), 1) << "after undo item 0 names the sorted row 0";
  EXPECT_EQ(Grid.SortIndex().Get(0), "1");
}

// A sort of a single line remembers which line it worked on, and undo goes back to that line.
// Label cells in column 0 stay put under the default UseFixed.
TEST_F(GridSort, SingleLineSortsAndUndoFollowTheSortedLine) {
  Fill(Grid,
       {{"h", "c", "b", "a"}, {"x", "3", "1", "2"}, {"y", "b", "c", "a"}, {"z", "9", "7", "8"}}, 1,
       1);
  Grid.SortRow(2);
  EXPECT_EQ(Texts(Grid)[2], (Strings{"y", "a", "b", "c"}));
  // The current row is moved away from the sorted one, so an undo that worked on the current row
  // would disturb "9", "7", "8" in row 3 and leave row 2 sorted.
  Grid.SetRow(3);
  Grid.UndoSort();
  EXPECT_EQ(Texts(Grid)[2], (Strings{"y", "b", "c", "a"}));
  EXPECT_EQ(Texts(Grid)[3], (Strings{"z", "9", "7", "8"}));

  Grid.SetKeyType(soNumeric);
  Grid.SetUseFixed(hfYes);
  // After the undo column 2 holds b, 1, c, 7. With hfYes the header cell "b" takes part, and the
  // two letters count as 0, ahead of 1 and 7.
  Grid.SortCol(2);
  EXPECT_EQ(Column(Grid, 2), (Strings{"b", "c", "1", "7"})) << "texts read 0, in text order";
  EXPECT_EQ(TKestGridAccess::SortedLine(Grid), 2);
}

// The rows hold unrelated values, so a permutation from one row applied to another would show. Row
// 0 and column 0 are fixed and stay out of the first sort.
TEST_F(GridSort, AllRowsSortEachRowInItsOwnBlock) {
  Fill(Grid,
       {{"h", "4", "3", "2", "1"},
        {"a", "z", "y", "x", "w"},
        {"b", "3", "1", "2", "0"},
        {"c", "c", "b", "a", "d"}},
       1, 1);
  Grid.SortAllRows();
  EXPECT_EQ(Texts(Grid), (Table{{"h", "4", "3", "2", "1"},
                                {"a", "w", "x", "y", "z"},
                                {"b", "0", "1", "2", "3"},
                                {"c", "a", "b", "c", "d"}}));
  // Three rows take part, and each has a block of five items, one for each column with the fixed
  // one included: 3 * 5 = 15. The item for column C of the second sorted row is 5 + C, and its
  // value is a column within the row, not an index into the whole list. That is why item 5 reads
  // "0".
  EXPECT_EQ(Grid.SortIndex().Count(), 15);
  EXPECT_EQ(Grid.SortIndex().Get(5), "0") << "block 2 starts with column 0, which stays";
  Grid.UndoSort();
  EXPECT_EQ(Texts(Grid)[1], (Strings{"a", "z", "y", "x", "w"}));

  Grid.SetUseFixed(hfYes);
  // The rows are back in their first state, so column 1 holds 4, z, 3, c. With hfYes its header
  // "4" is sorted along with the rest.
  Grid.SortAllCols();
  EXPECT_EQ(Column(Grid, 1), (Strings{"3", "4", "c", "z"}));
  EXPECT_EQ(TKestGridAccess::LastSortKind(Grid), skAllCols);
}

TEST_F(GridSort, AllRowsReadDatesWithTheListsDefaultFormat) {
  // The default format has to put the month first for this test to tell anything. If it agreed
  // with "dd.MM.yy" on the order of day and month, SortRow and SortAllRows would give the same
  // result.
  UseLocale("C"); // default "m/d/yy ..."
  Fill(Grid, {{"02.01.20", "01.02.20"}});
  Grid.SetDateTimeFormat("dd.MM.yy");
  Grid.SetKeyType(soDate);
  Grid.SortRow(0);
  EXPECT_EQ(Texts(Grid)[0], (Strings{"02.01.20", "01.02.20"})) << "2 January before 1 February";
  Grid.SortAllRows();
  EXPECT_EQ(Texts(Grid)[0], (Strings{"01.02.20", "02.01.20"})) << "read month first: 1 Feb < 2 Jan";
}

// The order list needs one value for each row that takes part, and each value has to be found in
// the key column. Both conditions are tested before a successful reorder, so the failures can be
// shown to leave the grid and the sort kind as they were.
TEST_F(GridSort, ReorderRowsFollowsTheOrderValues) {
  Fill(Grid, Labelled, 1, 1);
  TStringList Order;
  for (const char* Value : {"c", "a", "d"})
    Order.Add(Value);
  EXPECT_THROW_MSG(Grid.ReorderCompleteRows(1, Order), KestGridError,
                   "Incorrect list length of Order Values")
      << "three values for four rows";
  Order.Add("q");
  // The values "c", "a" and "d" do match, and the failure comes with the fourth. A reorder that
  // moved rows while still looking values up would already have put "c" first.
  EXPECT_THROW_MSG(Grid.ReorderCompleteRows(1, Order), KestGridError, "\"q\" not found in Grid");
  EXPECT_EQ(Texts(Grid), Labelled) << "no cell moved";
  EXPECT_EQ(TKestGridAccess::LastSortKind(Grid), skNone);

  // The cell holds a lower-case "b", so the lookup has to ignore case for this value to match.
  Order.Put(3, "B");
  Grid.ReorderCompleteRows(1, Order);
  EXPECT_EQ(Column(Grid, 1), (Strings{"name", "c", "a", "d", "b"}));
  EXPECT_EQ(Column(Grid, 0), (Strings{"", "r1", "r2", "r3", "r4"})) << "hfNot keeps the labels";
  EXPECT_EQ(TKestGridAccess::LastSortKind(Grid), skCompleteRows);
  Grid.UndoSort();
  EXPECT_EQ(Texts(Grid), Labelled);
}

// The value "b" is asked for twice and "c" not at all. The order of the outcome is left open: the
// result is sorted before the comparison, which shows just that a, b and c are each still there
// once.
TEST_F(GridSort, ReorderWithADuplicateValueLosesNoRow) {
  Fill(Grid, {{"a"}, {"b"}, {"c"}});
  TStringList Order;
  for (const char* Value : {"b", "b", "a"})
    Order.Add(Value);
  Grid.ReorderCompleteRows(0, Order);
  Strings Result = Column(Grid, 0);
  std::sort(Result.begin(), Result.end());
  EXPECT_EQ(Result, (Strings{"a", "b", "c"}));
}

// Keys are read while the order is being worked out, so an error can come after some comparisons
// are done. Cells must not move until the whole order is known. The value 1e39 would fit a double
// but lies beyond the single-precision range, which ends near 3.4e38.
TEST_F(GridSort, AFailingKeyMovesNoCell) {
  Fill(Grid, {{"1"}, {"1e39"}, {"2"}, {"0"}});
  Grid.SetKeyType(soNumeric);
  const Table Before = Texts(Grid);
  EXPECT_THROW_MSG(Grid.SortCompleteRows(0), EOverflow, msg::FloatOverflow);
  EXPECT_EQ(Texts(Grid), Before);
  EXPECT_EQ(TKestGridAccess::LastSortKind(Grid), skNone);

  Grid.SetKeyType(soDate);
  Grid.SetDateTimeFormat("hh:mm AMPM");
  // The error names "1e39", which is row 1 of rows 0 to 3, and not "1" from row 0. This pins the
  // pivot to the middle item, (0 + 3) / 2 = 1.
  EXPECT_THROW_MSG(Grid.SortCol(0), E_Format_Invalid,
                   "\"1e39\" AM or PM expected. DateTimeFormat=hh:mm AMPM")
      << "the pivot's key is read first";
  EXPECT_EQ(Texts(Grid), Before);
  EXPECT_EQ(TKestGridAccess::SortedLine(Grid), 0) << "the state of the sort is already stored";
}

// A failed sort keeps the kind of the earlier one, yet its permutation must no longer be applied.
// The kind alone therefore does not tell whether there is something to undo.
TEST_F(GridSort, UndoAfterAFailedSortChangesNothing) {
  Fill(Grid, {{"3"}, {"1"}, {"2"}});
  Grid.SetKeyType(soNumeric);
  Grid.SortCompleteRows(0);
  // The sorted column reads 1, 2, 3, and its last cell is replaced by a number that cannot be
  // read, so the second sort fails after a successful one.
  Grid.SetCells(0, 2, "1e39");
  const Table Before = Texts(Grid);
  EXPECT_THROW_MSG(Grid.SortCompleteRows(0), EOverflow, msg::FloatOverflow);
  EXPECT_EQ(TKestGridAccess::LastSortKind(Grid), skCompleteRows)
      << "the kind of the last completed sort stays";
  Grid.UndoSort();
  EXPECT_EQ(Texts(Grid), Before);

  Fill(Grid, {{"c"}, {"a"}, {"b"}});
  Grid.SetKeyType(soString);
  Grid.SortCompleteRows(0);
  const Table Sorted = Texts(Grid);
  TStringList Order;
  for (const char* Value : {"b", "x", "a"})
    Order.Add(Value);
  // The same rule for a reorder. Had the permutation of the earlier sort survived this failure,
  // the undo would bring back c, a, b.
  EXPECT_THROW_MSG(Grid.ReorderCompleteRows(0, Order), KestGridError, "\"x\" not found in Grid");
  Grid.UndoSort();
  EXPECT_EQ(Texts(Grid), Sorted);
}

// A sort of complete lines works its order out from the cells unless a
// handler watches SortIndex; both ways must leave the same grid and the same
// SortIndex, and undo the same way.
TEST_F(GridSortDirectly, CompleteLinesSortTheSameWhetherOrNotSortIndexIsWatched) {
  // The first twelve entries serve the text and number sorts, the last four the date sort. They
  // hold pairs that are equal under one key type and differ under another, such as "3" and "3.0"
  // or "ol" and "OL". The date at 9:00 comes before the one at 10:00, though as text it comes
  // after.
  const Strings Tokens = {"3",
                          "-1.5",
                          "10",
                          "3.0",
                          "x",
                          "",
                          "Öl",
                          "ol",
                          "OL",
                          "Zebra",
                          "äpfel",
                          "Apfel",
                          "1.2.03 10:00:00",
                          "1.2.03 9:00:00",
                          "28.2.99 0:00:00",
                          "1.2.03 10:00:00"};
  // The fixed seed makes the cells the same on each run, so the context printed with a failure is
  // enough to find it again.
  std::mt19937 Random(3);
  for (TKestSortType Type : {soString, soStringCaseSensitive, soNumeric, soDate}) {
    for (bool Descending : {false, true}) {
      for (HandleFixed Use : {hfNot, hfSmart, hfYes}) {
        for (bool Rows : {true, false}) {
          // The direction being sorted has 40 lines. They draw their keys from at most twelve
          // values, so equal keys are certain and the two ways must also agree on how ties are
          // kept.
          Table Cells(Rows ? 40 : 5, Strings(Rows ? 5 : 40));
          for (auto& Line : Cells)
            for (auto& Cell : Line)
              Cell = Type == soDate ? Tokens[12 + Random() % 4] : Tokens[Random() % 12];
          TKestGrid Grid, Watched;
          // An empty handler is enough, since its presence is what selects the other way of
          // sorting. It is set before the sort, and the rest of the setup is the same for both
          // grids.
          Watched.SortIndex().SetOnAfterChange([](TObject*) {});
          std::string Context = "type " + std::to_string(Type) + " desc " +
                                std::to_string(Descending) + " use " + std::to_string(Use) +
                                (Rows ? " rows" : " cols");
          for (TKestGrid* G : {&Grid, &Watched}) {
            Fill(*G, Cells, 1, 2);
            for (int R = 0; R < G->RowCount(); ++R)
              G->SetObjects(1, R, 100 + R);
            G->SetUseFixed(Use);
            G->SetKeyType(Type);
            G->SetSortDescending(Descending);
            G->SetDateTimeFormat("dd.MM.yy hh:mm:ss");
            if (Rows)
              G->SortCompleteRows(3);
            else
              G->SortCompleteColumns(2);
          }
          // Round 0 compares the sorted grids and round 1 the grids after one undo. SortIndex is
          // compared in both, because undo replaces its contents with the opposite permutation.
          for (int Round = 0; Round < 2; ++Round) {
            ASSERT_EQ(Texts(Grid), Texts(Watched)) << Context;
            for (int R = 0; R < Grid.RowCount(); ++R)
              ASSERT_EQ(Grid.Objects(1, R), Watched.Objects(1, R)) << Context;
            const TKestList& A = Grid.SortIndex();
            const TKestList& B = Watched.SortIndex();
            ASSERT_EQ(A.Count(), B.Count()) << Context;
            // The capacity is compared too, so both ways must leave the list with the same
            // reserved size and not just the same items.
            EXPECT_EQ(A.Capacity(), B.Capacity()) << Context;
            for (int I = 0; I < A.Count(); ++I) {
              ASSERT_EQ(A.Get(I), B.Get(I)) << Context << " item " << I;
              ASSERT_EQ(A.GetObject(I), B.GetObject(I)) << Context << " item " << I;
            }
            Grid.UndoSort();
            Watched.UndoSort();
          }
        }
      }
    }
  }
}

// Column 2 is outside the counts when the rows change places. The text written there has to stay
// in row 0 and not follow "b" to row 1, which becomes visible when the column count is raised to
// 3.
TEST_F(GridSort, CellsStoredBeyondTheCountsStayInPlace) {
  Fill(Grid, {{"b", "1"}, {"a", "2"}});
  Grid.SetCells(2, 0, "hidden0");
  Grid.SortCompleteRows(0);
  EXPECT_EQ(Texts(Grid), (Table{{"a", "2"}, {"b", "1"}}));
  Grid.SetColCount(3);
  EXPECT_EQ(Grid.Cells(2, 0), "hidden0");
  EXPECT_EQ(Grid.Cells(2, 1), "");
}

} // namespace
} // namespace kest::test

// --- Which lines and positions take part, by UseFixed ------------------------

namespace kest::test {
namespace {

// On a 4 x 4 grid with one fixed row and column whose numbers fall along
// every row and down every column, each sort reverses exactly the part it
// works on. The expected grid is built from that rule alone.
struct TakingPart : TNamedCase {
  std::function<void(TKestGrid&)> Sort;
  // Whether lines are rows; the first line and the first position in each
  // line that take part, for hfNot, hfSmart and hfYes.
  bool Rows;
  // When true, FirstPosition says which cells travel with a moving line. When false, it says which
  // cells within a line are sorted.
  bool WholeLines; // complete sorts move lines, the others cells in a line
  // Both arrays are indexed with the HandleFixed value itself, so their entries must stay in the
  // order hfNot, hfSmart, hfYes, matching the values 0, 1, 2.
  int FirstLine[3];
  int FirstPosition[3];
  // A negative value means that each line from FirstLine on is sorted. Entries for complete sorts
  // and for sorts of all lines leave it out and get this default.
  int OnlyLine = -1; // single-line sorts
};

// Row 0 is 90, 89, 88, 87 and row 3 is 60, 59, 58, 57. No number occurs twice, so an ascending
// sort has exactly one right answer, the mirror image of the part that takes part.
Table Numbers() {
  Table Cells(4, std::vector<std::string>(4));
  for (int R = 0; R < 4; ++R)
    for (int C = 0; C < 4; ++C)
      Cells[R][C] = std::to_string(90 - 10 * R - C);
  return Cells;
}

// For SortCompleteRows with hfNot both starts are 1: rows 1, 2, 3 take their cells from rows 3, 2,
// 1, and column 0 is left alone. For SortRow(2) with hfNot the row 70, 69, 68, 67 becomes 70, 67,
// 68, 69.
Table Reversed(const TakingPart& T, int Use) {
  Table Before = Numbers();
  Table After = Before;
  const int Line0 = T.FirstLine[Use], Pos0 = T.FirstPosition[Use];
  // Turns line and position into row and column, so that one loop serves both directions. The
  // return type has to be spelled out as a reference. Without it the lambda would return a copy,
  // and the assignments below would not reach After.
  auto At = [&](Table& Grid, int Line, int Pos) -> std::string& {
    return T.Rows ? Grid[Line][Pos] : Grid[Pos][Line];
  };
  for (int Line = Line0; Line < 4; ++Line)
    for (int Pos = Pos0; Pos < 4; ++Pos) {
      // Cells are read from Before and written to After, so a line that has already been replaced
      // is not used as a source.
      if (T.WholeLines) // lines change places, positions travel with them
        At(After, Line, Pos) = At(Before, 3 - (Line - Line0), Pos);
      else if (T.OnlyLine < 0 || T.OnlyLine == Line)
        At(After, Line, Pos) = At(Before, Line, 3 - (Pos - Pos0));
    }
  return After;
}

using GridSortShape = WithCases<GermanLocaleTest, TakingPart>;

TEST_P(GridSortShape, FollowsTheHandleFixedTable) {
  const TakingPart& T = GetParam();
  for (HandleFixed Use : {hfNot, hfSmart, hfYes}) {
    TKestGrid Grid;
    Fill(Grid, Numbers(), 1, 1);
    Grid.SetKeyType(soNumeric);
    Grid.SetUseFixed(Use);
    T.Sort(Grid);
    EXPECT_EQ(Texts(Grid), Reversed(T, Use)) << "UseFixed " << int(Use);
    Grid.UndoSort();
    EXPECT_EQ(Texts(Grid), Numbers()) << "undone, UseFixed " << int(Use);
  }
}

// The two kinds of sort treat hfSmart in opposite ways. Complete sorts keep the fixed line in
// place and let the label cells travel, {1, 1, 0} with {1, 0, 0}. Sorts of all lines also sort
// within the fixed line but keep the first cell of each line, {1, 0, 0} with {1, 1, 0}.
INSTANTIATE_TEST_SUITE_P(
    Shapes, GridSortShape,
    testing::Values(
        TakingPart{"SortCompleteRows",
                   [](TKestGrid& G) { G.SortCompleteRows(2); },
                   true,
                   true,
                   {1, 1, 0},
                   {1, 0, 0}},
        TakingPart{"ReorderCompleteRows",
                   [](TKestGrid& G) {
                     TStringList Order;
                     // The values are collected from the bottom up, so reordering by them reverses
                     // the rows. The header's value belongs in the list just with hfYes: that
                     // makes four values against three otherwise, and a wrong length raises an
                     // error.
                     for (int R = 3; R >= (G.UseFixed() == hfYes ? 0 : 1); --R)
                       Order.Add(G.Cells(2, R));
                     G.ReorderCompleteRows(2, Order);
                   },
                   true,
                   true,
                   {1, 1, 0},
                   {1, 0, 0}},
        TakingPart{"SortCompleteColumns",
                   [](TKestGrid& G) { G.SortCompleteColumns(2); },
                   false,
                   true,
                   {1, 1, 0},
                   {1, 0, 0}},
        TakingPart{
            "SortRow", [](TKestGrid& G) { G.SortRow(2); }, true, false, {0, 0, 0}, {1, 1, 0}, 2},
        TakingPart{
            "SortCol", [](TKestGrid& G) { G.SortCol(2); }, false, false, {0, 0, 0}, {1, 1, 0}, 2},
        TakingPart{"SortAllRows",
                   [](TKestGrid& G) { G.SortAllRows(); },
                   true,
                   false,
                   {1, 0, 0},
                   {1, 1, 0}},
        TakingPart{"SortAllCols",
                   [](TKestGrid& G) { G.SortAllCols(); },
                   false,
                   false,
                   {1, 0, 0},
                   {1, 1, 0}}),
    CaseName());

// --- lines whose cells were stored in any order --------------------------------

// Row 0 written before row 1, then a column added: the cells of row 1 must
// all survive its sort.
TEST_F(GridSort, SortingARowWrittenAfterAnotherKeepsEveryCell) {
  Grid.SetColCount(4);
  Grid.SetFixedCols(0);
  Grid.SetCells(0, 0, "x");
  const char* Row1[] = {"b", "a", "d", "c"};
  for (int C = 0; C < 4; ++C)
    Grid.SetCells(C, 1, Row1[C]);
  // The added column gives row 1 an empty cell at the end. Empty text sorts first, so the four
  // letters each land one column further right than their rank, and undo has to send the empty
  // cell back to column 4.
  Grid.SetColCount(5);
  Grid.SetKeyType(soStringCaseSensitive);
  Grid.SortRow(1);
  EXPECT_EQ(Texts(Grid)[1], (Strings{"", "a", "b", "c", "d"}));
  Grid.UndoSort();
  EXPECT_EQ(Texts(Grid)[1], (Strings{"b", "a", "d", "c", ""}));
}

TEST_F(GridSort, SortingAllRowsAfterInsertedColumnsLeavesFixedRowsAlone) {
  const Table Filled = {{"a0", "a1", "a2", "a3", "a4", "a5"},
                        {"b0", "b1", "b2", "b3", "b4", "b5"},
                        {"c5", "c4", "c3", "c2", "c1", "c0"}};
  Fill(Grid, Filled, 2, 0);
  // Two empty columns go in before column 3, so row 2 reads c5, c4, c3, two empty cells, c2, c1,
  // c0. The fixed rows get the same gap, and sorting them by mistake would pull the empty cells to
  // the front.
  Grid.InsertCols(3, 2);
  const Table Inserted = Texts(Grid);
  Grid.SetKeyType(soStringCaseSensitive);
  Grid.SortAllRows();
  const Table Sorted = Texts(Grid);
  EXPECT_EQ(Sorted[0], Inserted[0]);
  EXPECT_EQ(Sorted[1], Inserted[1]);
  EXPECT_EQ(Sorted[2], (Strings{"", "", "c0", "c1", "c2", "c3", "c4", "c5"}));
  Grid.UndoSort();
  EXPECT_EQ(Texts(Grid), Inserted);
}

// Small grids written cell by cell in random order, with counts raised
// after writing and cells beyond the counts: every line sort must give the
// std::sort of the line's texts, leave every other cell alone, and undo
// must bring back every cell.
TEST(GridSortStorage, EveryLineSortMatchesStdSortOfItsTexts) {
  std::mt19937 Random(12);
  // Gives a number from 0 to N - 1, so N must be at least 1. The callers below keep to that, since
  // the counts are built as 1 + Pick(...).
  auto Pick = [&](int N) { return std::uniform_int_distribution<int>(0, N - 1)(Random); };
  // The names are in the order of the case numbers in the switch below. They are used in the
  // failure message, so the two have to be changed together.
  const char* Shapes[] = {"SortRow",     "SortCol",          "SortAllRows",
                          "SortAllCols", "SortCompleteRows", "SortCompleteColumns"};
  for (int Trial = 0; Trial < 300; ++Trial) {
    TKestGrid Grid;
    // With no fixed lines and hfYes, each line and position within the counts takes part, so the
    // expected result needs no exceptions for headers.
    Grid.SetFixedRows(0);
    Grid.SetFixedCols(0);
    Grid.SetUseFixed(hfYes);
    Grid.SetKeyType(soStringCaseSensitive);
    const int Cols = 1 + Pick(6);
    const int Rows = 1 + Pick(6);
    // Written in a random order over a rectangle one larger than the counts.
    std::vector<std::pair<int, int>> Cells;
    // About a quarter of the cells are never written. The sort thus meets positions without a
    // stored cell, which read as empty text and sort before the letters.
    for (int R = 0; R <= Rows; ++R)
      for (int C = 0; C <= Cols; ++C)
        if (Pick(4) != 0)
          Cells.push_back({C, R});
    std::shuffle(Cells.begin(), Cells.end(), Random);
    // These first counts lie between 1 and the final ones, so some of the writes that follow can
    // fall outside them. Raising the counts afterwards brings those cells into the part that is
    // sorted.
    Grid.SetColCount(1 + Pick(Cols));
    Grid.SetRowCount(1 + Pick(Rows));
    for (auto [C, R] : Cells)
      Grid.SetCells(C, R, std::string(1, static_cast<char>('a' + Pick(5))));
    Grid.SetColCount(Cols);
    Grid.SetRowCount(Rows);
    // One row and one column beyond the counts are read along, so a sort that touches a cell
    // outside its range fails the comparison.
    Table Before(static_cast<std::size_t>(Rows + 1));
    for (int R = 0; R <= Rows; ++R)
      for (int C = 0; C <= Cols; ++C)
        Before[R].push_back(Grid.Cells(C, R));

    const int Shape = Pick(6);
    // SortCol and SortCompleteRows take a column, SortRow and SortCompleteColumns a row. The two
    // sorts of all lines do not use the number.
    const int Line = Pick(Shape == 1 || Shape == 4 ? Cols : Rows);
    switch (Shape) {
    case 0:
      Grid.SortRow(Line);
      break;
    case 1:
      Grid.SortCol(Line);
      break;
    case 2:
      Grid.SortAllRows();
      break;
    case 3:
      Grid.SortAllCols();
      break;
    case 4:
      Grid.SortCompleteRows(Line);
      break;
    default:
      Grid.SortCompleteColumns(Line);
      break;
    }
    Table Expected = Before;
    // The range ends at Cols, which leaves out the extra cell beyond the count.
    auto SortRowOf = [&](int R) { std::sort(Expected[R].begin(), Expected[R].begin() + Cols); };
    // The cells of a column lie in different row vectors, so they are copied out, sorted and
    // written back. Row Rows, beyond the count, is not touched.
    auto SortColOf = [&](int C) {
      Strings Texts;
      for (int R = 0; R < Rows; ++R)
        Texts.push_back(Expected[R][C]);
      std::sort(Texts.begin(), Texts.end());
      for (int R = 0; R < Rows; ++R)
        Expected[R][C] = Texts[R];
    };
    if (Shape == 0)
      SortRowOf(Line);
    if (Shape == 1)
      SortColOf(Line);
    for (int K = 0; Shape == 2 && K < Rows; ++K)
      SortRowOf(K);
    for (int K = 0; Shape == 3 && K < Cols; ++K)
      SortColOf(K);
    // Complete lines: a stable sort of the lines by their key cell, within
    // the counts; cells beyond the other count stay.
    if (Shape == 4)
      std::stable_sort(Expected.begin(), Expected.begin() + Rows,
                       [&](const Strings& A, const Strings& B) { return A[Line] < B[Line]; });
    // The stable sort above swaps whole row vectors and so carries the extra cell along. It is put
    // back by row number here, since the grid leaves it where it was.
    if (Shape == 4)
      for (int R = 0; R < Rows; ++R)
        Expected[R][Cols] = Before[R][Cols];
    // Order[C] is the old column that ends up at C: keys b, a, c give 1, 0, 2. Copying from Before
    // keeps the source intact, and since just columns below Cols are written, the extra column
    // needs no repair.
    if (Shape == 5) {
      std::vector<int> Order(static_cast<std::size_t>(Cols));
      std::iota(Order.begin(), Order.end(), 0);
      std::stable_sort(Order.begin(), Order.end(),
                       [&](int A, int B) { return Before[Line][A] < Before[Line][B]; });
      for (int R = 0; R < Rows; ++R)
        for (int C = 0; C < Cols; ++C)
          Expected[R][C] = Before[R][Order[C]];
    }
    Table After(static_cast<std::size_t>(Rows + 1));
    for (int R = 0; R <= Rows; ++R)
      for (int C = 0; C <= Cols; ++C)
        After[R].push_back(Grid.Cells(C, R));
    ASSERT_EQ(After, Expected) << "trial " << Trial << ": " << Shapes[Shape] << " on a " << Cols
                               << " x " << Rows << " grid";
    // The comparison after undo again includes the cells beyond the counts, and cells that were
    // unwritten must read as empty once more.
    Grid.UndoSort();
    Table Undone(static_cast<std::size_t>(Rows + 1));
    for (int R = 0; R <= Rows; ++R)
      for (int C = 0; C <= Cols; ++C)
        Undone[R].push_back(Grid.Cells(C, R));
    ASSERT_EQ(Undone, Before) << "trial " << Trial << ": " << Shapes[Shape] << " undone";
  }
}

// --- one item left to sort -----------------------------------------------------

struct TOneItemShape : TNamedCase {
  std::function<void(TKestGrid&)> Sort;
  // False for the sorts of all lines. They read dates with the list's default format, so a format
  // set on the grid does not produce the expected AM or PM error there.
  bool ReadsTheGridsDateFormat;
};

using GridSortOneItemShape = WithCases<GermanLocaleTest, TOneItemShape>;

// The list's quicksort reads the pivot's key even of a range of one item,
// so a key that cannot be read fails there too, in every shape.
TEST_P(GridSortOneItemShape, AnUnreadableKeyFailsEvenWhenOneItemIsSorted) {
  const TOneItemShape& S = GetParam();
  struct Key {
    const char* Name;
    TKestSortType Type;
    const char* Text;
    std::string Error;
  };
  const Key Keys[] = {
      {"date without AM or PM", soDate, "12:30",
       ErrorText<E_Format_Invalid>("\"12:30\" AM or PM expected. DateTimeFormat=hh:mm AMPM")},
      {"overflowing number", soNumeric, "1e39", ErrorText<EOverflow>(msg::FloatOverflow)},
  };
  for (const Key& K : Keys) {
    // The number key is still tried with the sorts skipped here, because reading a number does not
    // depend on the date format.
    if (K.Type == soDate && !S.ReadsTheGridsDateFormat)
      continue;
    // A new grid for each key, so the check for skNone sees a grid on which no sort has ever
    // completed.
    TKestGrid Grid;
    Grid.SetRowCount(2);
    Grid.SetColCount(2);
    Grid.SetCells(1, 1, K.Text);
    Grid.SetKeyType(K.Type);
    Grid.SetDateTimeFormat("hh:mm AMPM");
    EXPECT_EQ(Raised([&] { S.Sort(Grid); }), K.Error) << "key: " << K.Name;
    EXPECT_EQ(TKestGridAccess::LastSortKind(Grid), skNone) << "key: " << K.Name;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, GridSortOneItemShape,
    testing::Values(
        TOneItemShape{"SortCompleteRows", [](TKestGrid& G) { G.SortCompleteRows(1); }, true},
        TOneItemShape{"SortCompleteColumns", [](TKestGrid& G) { G.SortCompleteColumns(1); }, true},
        TOneItemShape{"SortRow", [](TKestGrid& G) { G.SortRow(1); }, true},
        TOneItemShape{"SortCol", [](TKestGrid& G) { G.SortCol(1); }, true},
        TOneItemShape{"SortAllRows", [](TKestGrid& G) { G.SortAllRows(); }, false},
        TOneItemShape{"SortAllCols", [](TKestGrid& G) { G.SortAllCols(); }, false}),
    CaseName());

// --- UndoSort after the shape changed ---------------------------------------------

struct TGridSortUndoAfterAChangeCase : TNamedCase {
  std::function<void(TKestGrid&)> Apply;
  // Whether UndoSort still alters the grid after the change. The test asks just for some
  // difference, not for a particular result.
  bool Undoes;
};

using GridSortUndoAfterAChange = WithCases<GridSort, TGridSortUndoAfterAChangeCase>;

// The stored permutation fits the counts at the time of the sort. Applied to a grid of another
// size it would move the wrong lines, so undo must then leave the grid as it is. The comparison is
// with the grid after the change, not with the one before the sort.
TEST_P(GridSortUndoAfterAChange, UndoDoesNothingOnceTheCountsChangedSinceTheSort) {
  const TGridSortUndoAfterAChangeCase& C = GetParam();
  Fill(Grid, Labelled, 1, 1);
  Grid.SetKeyType(soNumeric);
  Grid.SortCompleteRows(2);
  C.Apply(Grid);
  const Table Changed = Texts(Grid);
  Grid.UndoSort();
  if (C.Undoes)
    EXPECT_NE(Texts(Grid), Changed);
  else
    EXPECT_EQ(Texts(Grid), Changed);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, GridSortUndoAfterAChange,
    testing::Values(TGridSortUndoAfterAChangeCase{"rows deleted",
                                                  [](TKestGrid& G) { G.DeleteRows(1, 3); }, false},
                    TGridSortUndoAfterAChangeCase{
                        "a row appended", [](TKestGrid& G) { G.SetRowCount(G.RowCount() + 1); },
                        false},
                    TGridSortUndoAfterAChangeCase{"a column inserted",
                                                  [](TKestGrid& G) { G.InsertCols(1, 1); }, false},
                    TGridSortUndoAfterAChangeCase{"the counts changed and changed back",
                                                  [](TKestGrid& G) {
                                                    // Five is the row count of Labelled, so the counts
                                                    // match again when undo runs. What matters is the
                                                    // size at that moment, not whether it was different
                                                    // in between.
                                                    G.SetRowCount(2);
                                                    G.SetRowCount(5);
                                                  },
                                                  true},
                    TGridSortUndoAfterAChangeCase{
                        "a cell edited", [](TKestGrid& G) { G.SetCells(2, 2, "9"); }, true}),
    CaseName());

} // namespace
} // namespace kest::test
