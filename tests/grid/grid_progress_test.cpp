// The progress of the grid's long work besides files: every sort, UndoSort
// and search tells OnProgress how far it got from its start to its end,
// often enough for a window to show it while the work runs.
#include <kest/grid/KestGrid.h>
#include "grid/KestGridProgress.h"
#include "tests/support/errors.h"
#include "tests/support/locale.h"
#include "tests/support/params.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <numeric>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace kest::test {
namespace {

struct TCall {
  long long Done, Total;
};

constexpr int Rows = 90'000;
constexpr int Cols = 2;

// Enough rows that every kind of work takes many report steps: column 0
// holds numbers out of order, column 1 words.
class GridWorkProgress : public GermanLocaleTest {
protected:
  GridWorkProgress() {
    Grid.SetFixedRows(0);
    Grid.SetFixedCols(0);
    Grid.SetRowCount(Rows);
    Grid.SetColCount(Cols);
    for (int R = 0; R < Rows; ++R) {
      Grid.SetCells(0, R, std::to_string((R * 7919) % Rows));
      Grid.SetCells(1, R, std::string(1, static_cast<char>('a' + R % 26)) + "wort");
    }
    Grid.SetKeyType(soNumeric);
  }

  std::vector<TCall> Run(const std::function<void(TKestGrid&)>& Work) {
    std::vector<TCall> Calls;
    Grid.SetOnProgress([&](TObject* Sender, long long Done, long long Total) {
      EXPECT_EQ(Sender, &Grid);
      Calls.push_back({Done, Total});
      return true;
    });
    Work(Grid);
    Grid.SetOnProgress(nullptr);
    return Calls;
  }

  TKestGrid Grid;
};

// The first call comes before any work and says how much there is; the
// next after a bounded amount of it, not at the end; Done rises, stays
// below Total until the last call, which reports Total.
void ExpectSteadyReports(const std::vector<TCall>& Calls, const std::string& What) {
  ASSERT_GE(Calls.size(), 5u) << What;
  const long long Total = Calls.front().Total;
  EXPECT_GE(Total, 5 * TGridProgress::ReportSteps) << What;
  EXPECT_EQ(Calls.front().Done, 0) << What;
  EXPECT_LE(Calls[1].Done, 2 * TGridProgress::ReportSteps) << What << ": the second call";
  for (std::size_t K = 1; K < Calls.size(); ++K) {
    EXPECT_EQ(Calls[K].Total, Total) << What << ", call " << K;
    EXPECT_GE(Calls[K].Done, Calls[K - 1].Done) << What << ", call " << K;
    if (K + 1 < Calls.size()) {
      EXPECT_LT(Calls[K].Done, Total) << What << ", call " << K;
    }
  }
  EXPECT_EQ(Calls.back().Done, Total) << What << ": the last call";
}

struct TWorkCase : TNamedCase {
  std::function<void(TKestGrid&)> Sort;
};

using GridWorkProgressOfSorts = WithCases<GridWorkProgress, TWorkCase>;

TEST_P(GridWorkProgressOfSorts, TheSortAndItsUndoReportFromStartToEnd) {
  ExpectSteadyReports(Run(GetParam().Sort), "the sort");
  ExpectSteadyReports(Run([](TKestGrid& G) { G.UndoSort(); }), "UndoSort");
}

INSTANTIATE_TEST_SUITE_P(
    Sorts, GridWorkProgressOfSorts,
    testing::Values(TWorkCase{"complete rows by numbers",
                              [](TKestGrid& G) { G.SortCompleteRows(0); }},
                    TWorkCase{"complete rows by words",
                              [](TKestGrid& G) {
                                G.SetKeyType(soString);
                                G.SortCompleteRows(1);
                              }},
                    TWorkCase{"complete rows watched through SortIndex",
                              [](TKestGrid& G) {
                                G.SortIndex().SetOnAfterChange([](TObject*) {});
                                G.SortCompleteRows(0);
                                G.SortIndex().SetOnAfterChange(nullptr);
                              }},
                    TWorkCase{"one column", [](TKestGrid& G) { G.SortCol(0); }},
                    TWorkCase{"every column", [](TKestGrid& G) { G.SortAllCols(); }},
                    TWorkCase{"every row", [](TKestGrid& G) { G.SortAllRows(); }}),
    CaseName());

struct TSearchCase : TNamedCase {
  bool RowWise, Reverse, Substring;
};

using GridWorkProgressOfSearches = WithCases<GridWorkProgress, TSearchCase>;

// A search that finds nothing walks the whole area; one that finds a cell
// ends its reports there with the total as well.
TEST_P(GridWorkProgressOfSearches, ASearchReportsTheCellsItWalked) {
  const TSearchCase& Case = GetParam();
  Grid.SetKeyType(soString);
  Grid.SetReverseSearch(Case.Reverse);
  Grid.SetSearchSubstring(Case.Substring);
  int Col = 0;
  int Row = 0;
  ExpectSteadyReports(Run([&](TKestGrid& G) { G.FindFirst("nirgends", Case.RowWise, Col, Row); }),
                      "no match");
  Grid.SetCells(1, Case.Reverse ? 2 : Rows - 2, "nirgends");
  ExpectSteadyReports(Run([&](TKestGrid& G) { G.FindFirst("nirgends", Case.RowWise, Col, Row); }),
                      "a match near the end");
  EXPECT_EQ(Row, Case.Reverse ? 2 : Rows - 2);
}

INSTANTIATE_TEST_SUITE_P(Searches, GridWorkProgressOfSearches,
                         testing::Values(TSearchCase{"row-wise", true, false, false},
                                         TSearchCase{"column-wise", false, false, false},
                                         TSearchCase{"reverse row-wise", true, true, false},
                                         TSearchCase{"reverse column-wise", false, true, false},
                                         TSearchCase{"substring", true, false, true}),
                         CaseName());

// The cells move between the reports in bounded stretches too, however
// long the cycles of the order are: a random order's longest cycle holds
// most of its cells.
TEST_F(GridWorkProgress, CellsMoveInBoundedStretchesBetweenReports) {
  std::vector<int> Order(Rows);
  std::iota(Order.begin(), Order.end(), 0);
  std::shuffle(Order.begin(), Order.end(), std::mt19937(27));
  for (int R = 0; R < Rows; ++R)
    Grid.SetCells(0, R, std::to_string(Order[static_cast<std::size_t>(R)]));
  const auto Column = [&] {
    std::vector<std::string> Texts(Rows);
    for (int R = 0; R < Rows; ++R)
      Texts[static_cast<std::size_t>(R)] = Grid.Cells(0, R);
    return Texts;
  };
  const std::pair<const char*, std::function<void(TKestGrid&)>> Works[] = {
      {"one column", [](TKestGrid& G) { G.SortCol(0); }},
      {"its UndoSort", [](TKestGrid& G) { G.UndoSort(); }}};
  for (const auto& [What, Work] : Works) {
    const std::vector<std::string> Before = Column();
    std::vector<std::string> Last = Before;
    std::size_t Most = 0;
    Grid.SetOnProgress([&](TObject*, long long, long long) {
      std::vector<std::string> Now = Column();
      std::size_t Moved = 0;
      for (std::size_t R = 0; R < Now.size(); ++R)
        Moved += Now[R] != Last[R];
      Most = std::max(Most, Moved);
      Last = std::move(Now);
      return true;
    });
    Work(Grid);
    Grid.SetOnProgress(nullptr);
    EXPECT_NE(Column(), Before) << What << ": the cells moved";
    EXPECT_LE(Most, 2 * TGridProgress::ReportSteps + 2) << What;
  }
}

// A sort that fails still ends its reports with the total, so that a
// window's progress box closes.
TEST_F(GridWorkProgress, AFailingSortEndsItsReportsToo) {
  Grid.SetKeyType(soDate);
  Grid.SetDateTimeFormat("hh:mm AMPM");
  for (int R = 0; R < Rows; ++R)
    Grid.SetCells(0, R, R == Rows / 2 ? "12:30" : "11:00 AM");
  const std::vector<TCall> Calls = Run([](TKestGrid& G) {
    EXPECT_THROW_MSG(G.SortCompleteRows(0), E_Format_Invalid,
                     "\"12:30\" AM or PM expected. DateTimeFormat=hh:mm AMPM");
  });
  ASSERT_GE(Calls.size(), 2u);
  EXPECT_EQ(Calls.back().Done, Calls.back().Total);
}

} // namespace
} // namespace kest::test
