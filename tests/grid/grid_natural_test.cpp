// Natural order on the grid: every sort by locale-text keys, its undo and a
// header click order runs of digits by their value when it is on, and
// exactly as before when it is off.
#include <kest/grid/KestGrid.h>
#include "tests/support/errors.h"
#include "tests/support/gridinput.h"
#include "tests/support/gridtable.h"
#include "tests/support/locale.h"
#include "tests/support/params.h"

#include <gtest/gtest.h>

#include <functional>

namespace kest::test {
namespace {

using Strings = std::vector<std::string>;

// Row labels in column 0 and a header in row 0 (UseFixed hfNot keeps them
// in place); column 1 holds the keys.
const Table Files = {
    {"", "name"}, {"r1", "File10"}, {"r2", "file2"}, {"r3", "File1"}, {"r4", "a9"},
};

const Strings Unsorted{"name", "File10", "file2", "File1", "a9"};
const Strings NaturalAscending{"name", "a9", "File1", "file2", "File10"};
const Strings PlainAscending{"name", "a9", "File1", "File10", "file2"};

struct TGridNaturalCase : TNamedCase {
  std::function<void(TKestGrid&)> Operation;
  Strings Natural; // column 1 afterwards, natural order on
  Strings Plain;   // the same, natural order off
};

using GridNaturalOrder = WithCases<GermanLocaleTest, TGridNaturalCase>;

Strings KeyColumnAfter(const TGridNaturalCase& C, bool Natural) {
  TKestGrid Grid;
  Fill(Grid, Files, 1, 1);
  Grid.SetClientSize(400, 300);
  Grid.SetNaturalOrder(Natural);
  C.Operation(Grid);
  return Column(Grid, 1);
}

TEST_P(GridNaturalOrder, FollowsTheSettingAndKeepsTodaysOrderWhenOff) {
  const TGridNaturalCase& C = GetParam();
  EXPECT_EQ(KeyColumnAfter(C, true), C.Natural);
  EXPECT_EQ(KeyColumnAfter(C, false), C.Plain);
}

INSTANTIATE_TEST_SUITE_P(
    Operations, GridNaturalOrder,
    testing::Values(TGridNaturalCase{"SortCompleteRows",
                                     [](TKestGrid& G) { G.SortCompleteRows(1); }, NaturalAscending,
                                     PlainAscending},
                    // A handler on SortIndex keeps the sort on the list's own path.
                    TGridNaturalCase{"SortCompleteRowsThroughSortIndex",
                                     [](TKestGrid& G) {
                                       G.SortIndex().SetOnBeforeChange([](TObject*) {});
                                       G.SortCompleteRows(1);
                                     },
                                     NaturalAscending, PlainAscending},
                    TGridNaturalCase{"SortCompleteRowsDescending",
                                     [](TKestGrid& G) {
                                       G.SetSortDescending(true);
                                       G.SortCompleteRows(1);
                                     },
                                     {"name", "File10", "file2", "File1", "a9"},
                                     {"name", "file2", "File10", "File1", "a9"}},
                    TGridNaturalCase{"SortCol", [](TKestGrid& G) { G.SortCol(1); },
                                     NaturalAscending, PlainAscending},
                    TGridNaturalCase{"SortAllCols", [](TKestGrid& G) { G.SortAllCols(); },
                                     NaturalAscending, PlainAscending},
                    TGridNaturalCase{"HeaderClick",
                                     [](TKestGrid& G) {
                                       G.SetClickSortCols(true);
                                       Click(G, 1, 0);
                                     },
                                     NaturalAscending, PlainAscending},
                    TGridNaturalCase{"UndoSort",
                                     [](TKestGrid& G) {
                                       G.SortCompleteRows(1);
                                       G.UndoSort();
                                     },
                                     Unsorted, Unsorted},
                    TGridNaturalCase{"UndoSortTwiceSortsAgain",
                                     [](TKestGrid& G) {
                                       G.SortCompleteRows(1);
                                       G.UndoSort();
                                       G.UndoSort();
                                     },
                                     NaturalAscending, PlainAscending}),
    CaseName());

using GridNaturalReorder = GermanLocaleTest;

// The look-up of the order values compares as the sorts do: leading zeros
// do not count in natural order.
TEST_F(GridNaturalReorder, FindsOrderValuesByTheirNumbers) {
  TStringList Order;
  for (const char* Value : {"a09", "File01", "file02", "File010"})
    Order.Add(Value);
  TKestGrid Grid;
  Fill(Grid, Files, 1, 1);
  Grid.SetNaturalOrder(true);
  Grid.ReorderCompleteRows(1, Order);
  EXPECT_EQ(Column(Grid, 1), NaturalAscending);

  Fill(Grid, Files, 1, 1);
  Grid.SetNaturalOrder(false);
  EXPECT_THROW_MSG(Grid.ReorderCompleteRows(1, Order), KestGridError, "\"a09\" not found in Grid");
  EXPECT_EQ(Column(Grid, 1), Unsorted);
}

} // namespace
} // namespace kest::test
