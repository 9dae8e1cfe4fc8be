// Cell search: the area and order of the walk, the match rules per key type,
// date conversion failures and the ReverseSearch setter.
//
// Sections:
//   area and order of the walk
//   match rules
//   date conversion failures
//   changing the direction
#include <kest/grid/KestGrid.h>
#include <kest/platform/collate.h>
#include "grid/KestGridAccess.h"
#include "tests/support/errors.h"
#include "tests/support/gridtable.h"
#include "tests/support/locale.h"
#include "tests/support/params.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace kest::test {
namespace {

// A cell position with the column first, as in the (Col, Row) arguments of the grid calls, while
// the tables below list their texts row by row. In {{"-", "-"}, {"-", "Kiel"}} the text Kiel is at
// (1, 1).
struct TCell {
  // The default -1, -1 is also what a search reports when it finds nothing, so an untouched cell
  // equals the no-match result.
  int Col = -1;
  int Row = -1;
  friend bool operator==(const TCell&, const TCell&) = default;
  // gtest finds this operator when a comparison fails and prints cells as (2, 1) instead of raw
  // bytes.
  friend std::ostream& operator<<(std::ostream& Out, const TCell& Cell) {
    return Out << "(" << Cell.Col << ", " << Cell.Row << ")";
  }
};

using CellList = std::vector<TCell>;

// A grid of exactly the given rows of texts and fixed counts.
std::unique_ptr<TKestGrid> MakeGrid(const Table& Rows, int FixedRows, int FixedCols) {
  auto Grid = std::make_unique<TKestGrid>();
  Fill(*Grid, Rows, FixedRows, FixedCols);
  return Grid;
}

// A grid whose every cell holds Text.
std::unique_ptr<TKestGrid> FilledGrid(int Cols, int Rows, int FixedRows, int FixedCols,
                                      const std::string& Text) {
  return MakeGrid(TableOf(Cols, Rows, [&](int, int) { return Text; }), FixedRows, FixedCols);
}

using StartCall = std::function<bool(TKestGrid&, int&, int&)>;

// The match a start operation returns and every match FindNext hands out
// after it, until the search reports false with -1, -1.
CellList AllMatches(TKestGrid& Grid, const StartCall& Start) {
  // Start may be a FindFirst variant or a plain FindNext. In the second case the list holds only
  // what is left of a search already running on Grid.
  CellList Result;
  TCell Cell;
  bool Found = Start(Grid, Cell.Col, Cell.Row);
  // The cap keeps a search that never ends from hanging the test run. The largest area walked here
  // has 9 cells, so 100 is out of reach for a search that works, and stopping there leaves Found
  // true for the check below.
  while (Found && Result.size() < 100) {
    Result.push_back(Cell);
    Found = Grid.FindNext(Cell.Col, Cell.Row);
  }
  EXPECT_FALSE(Found) << "the search does not end";
  // The call that reports false must also reset both outputs. After at least one match Cell still
  // holds that match, so a FindNext that left its arguments alone would show up here.
  EXPECT_EQ(Cell, (TCell{-1, -1}));
  return Result;
}

// RowWise true walks along a row before going to the next one, false walks down a column before
// going to the next one.
StartCall First(const std::string& Text, bool RowWise) {
  // Text is captured by value because the returned call can outlive the argument it was built
  // from.
  return [Text, RowWise](TKestGrid& Grid, int& Col, int& Row) {
    return Grid.FindFirst(Text, RowWise, Col, Row);
  };
}

// Line is a row index here and a column index in InCol. The call object is stored in the parameter
// tables and runs much later, so it has to own its copy of the text.
StartCall InRow(const std::string& Text, int Line) {
  return [Text, Line](TKestGrid& Grid, int& Col, int& Row) {
    return Grid.FindFirstInRow(Text, Line, Col, Row);
  };
}

// The matches of this search share the column Line and differ in their row.
StartCall InCol(const std::string& Text, int Line) {
  return [Text, Line](TKestGrid& Grid, int& Col, int& Row) {
    return Grid.FindFirstInCol(Text, Line, Col, Row);
  };
}

using GridSearch = GermanLocaleTest;

// --- area and order of the walk -----------------------------------------------

struct TGridSearchAreaCase : TNamedCase {
  // Decides which fixed cells take part: hfNot leaves out fixed rows and columns, hfYes takes them
  // all, and hfSmart depends on the walking direction.
  HandleFixed UseFixed;
  bool RowWise;
  bool Reverse;
  CellList Order;
};

using GridSearchArea = WithCases<GridSearch, TGridSearchAreaCase>;

// Filling the grid with one text turns the match list into a trace of the walk. With one fixed row
// and one fixed column in a 3 by 3 grid, hfNot leaves the four cells with column and row 1 to 2.
TEST_P(GridSearchArea, FindFirstVisitsTheAreaOfUseFixedInItsOrder) {
  const TGridSearchAreaCase& C = GetParam();
  auto Grid = FilledGrid(3, 3, 1, 1, "x");
  Grid->SetUseFixed(C.UseFixed);
  // The direction is set before the search starts, so it selects the end where FindFirst begins.
  // Setting it later goes through the restart rules tested at the end of the file.
  Grid->SetReverseSearch(C.Reverse);
  EXPECT_EQ(AllMatches(*Grid, First("x", C.RowWise)), C.Order);
  // Active and existing are separate states: an exhausted search is no longer active but still
  // exists, which is what lets a later change of direction restart it.
  EXPECT_FALSE(TKestGridAccess::SearchActive(*Grid));
  EXPECT_TRUE(Grid->SearchExists());
}

// With hfSmart a walk along rows skips row 0 but includes column 0, giving 3 columns by 2 rows
// from (0, 1) to (2, 2). A walk down columns does the opposite and starts at (1, 0). The reverse
// lists are the exact mirror of the forward walk, not just the rows or columns swapped.
INSTANTIATE_TEST_SUITE_P(
    UseFixed, GridSearchArea,
    testing::Values(
        TGridSearchAreaCase{"NotRowWise", hfNot, true, false, {{1, 1}, {2, 1}, {1, 2}, {2, 2}}},
        TGridSearchAreaCase{"NotColWise", hfNot, false, false, {{1, 1}, {1, 2}, {2, 1}, {2, 2}}},
        TGridSearchAreaCase{
            "NotRowWiseReverse", hfNot, true, true, {{2, 2}, {1, 2}, {2, 1}, {1, 1}}},
        TGridSearchAreaCase{
            "NotColWiseReverse", hfNot, false, true, {{2, 2}, {2, 1}, {1, 2}, {1, 1}}},
        TGridSearchAreaCase{
            "SmartRowWise", hfSmart, true, false, {{0, 1}, {1, 1}, {2, 1}, {0, 2}, {1, 2}, {2, 2}}},
        TGridSearchAreaCase{"SmartColWise",
                            hfSmart,
                            false,
                            false,
                            {{1, 0}, {1, 1}, {1, 2}, {2, 0}, {2, 1}, {2, 2}}},
        TGridSearchAreaCase{"SmartRowWiseReverse",
                            hfSmart,
                            true,
                            true,
                            {{2, 2}, {1, 2}, {0, 2}, {2, 1}, {1, 1}, {0, 1}}},
        TGridSearchAreaCase{
            "YesRowWise",
            hfYes,
            true,
            false,
            {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}, {0, 2}, {1, 2}, {2, 2}}},
        TGridSearchAreaCase{
            "YesColWiseReverse",
            hfYes,
            false,
            true,
            {{2, 2}, {2, 1}, {2, 0}, {1, 2}, {1, 1}, {1, 0}, {0, 2}, {0, 1}, {0, 0}}}),
    CaseName());

// One cell holds the searched text, and Found tells whether a smart walk in the given direction
// reaches it.
struct TGridSearchSmartCase : TNamedCase {
  TCell Place;
  bool RowWise;
  bool Found;
};

using GridSearchSmart = WithCases<GridSearch, TGridSearchSmartCase>;

// A label is found only by a walk that runs through it: a row label at (0, 2) lies on row 2 and is
// met when walking along rows, while a walk down columns skips column 0 altogether.
TEST_P(GridSearchSmart, SmartSkipsOnlyTheFixedLinesAlongTheWalk) {
  const TGridSearchSmartCase& C = GetParam();
  auto Grid = FilledGrid(3, 3, 1, 1, "");
  Grid->SetCells(C.Place.Col, C.Place.Row, "Kiel");
  Grid->SetUseFixed(hfSmart);
  // Stays empty for a place outside the area, so the comparison then demands that the very first
  // call reports no match.
  CellList Expected;
  if (C.Found)
    Expected.push_back(C.Place);
  EXPECT_EQ(AllMatches(*Grid, First("Kiel", C.RowWise)), Expected);
}

// The corner (0, 0) lies in a fixed row and in a fixed column, so either direction skips the line
// it is on.
INSTANTIATE_TEST_SUITE_P(
    Places, GridSearchSmart,
    testing::Values(TGridSearchSmartCase{"RowLabelAlongRows", {0, 2}, true, true},
                    // a row label, walking along rows
                    TGridSearchSmartCase{"ColumnLabelAlongRows", {2, 0}, true, false},
                    // a column label, walking along rows
                    TGridSearchSmartCase{"ColumnLabelDownColumns", {2, 0}, false, true},
                    // a column label, walking down columns
                    TGridSearchSmartCase{"RowLabelDownColumns", {0, 2}, false, false},
                    // a row label, walking down columns
                    TGridSearchSmartCase{"CornerAlongRows", {0, 0}, true, false},
                    // the corner takes part in neither
                    TGridSearchSmartCase{"CornerDownColumns", {0, 0}, false, false}),
    CaseName());

struct TGridSearchSingleLineCase : TNamedCase {
  // Carries the text and the line number inside the call, so one test body serves both row and
  // column searches.
  StartCall Start;
  HandleFixed UseFixed;
  bool Reverse;
  CellList Order;
};

using GridSearchSingleLine = WithCases<GridSearch, TGridSearchSingleLineCase>;

// 4 columns and 3 rows, so that the last column and the last row differ.
TEST_P(GridSearchSingleLine, SingleLineSearchesSkipFixedPositionsOnlyWithHfNot) {
  // Here hfSmart gives the same result as hfYes would: the line is named by the caller, and only
  // hfNot drops the fixed positions along it.
  const TGridSearchSingleLineCase& C = GetParam();
  // With equal counts a search that mixed up the last column and the last row would still pass.
  // Here a row search has to end at column 3 and a column search at row 2.
  auto Grid = FilledGrid(4, 3, 1, 1, "x");
  Grid->SetUseFixed(C.UseFixed);
  Grid->SetReverseSearch(C.Reverse);
  EXPECT_EQ(AllMatches(*Grid, C.Start), C.Order);
}

// hfNot does not reject a line that is itself fixed. InRow("x", 0) searches row 0 as asked and
// leaves out only column 0, giving (1, 0) to (3, 0); InCol("x", 0) likewise starts at (0, 1).
INSTANTIATE_TEST_SUITE_P(
    Lines, GridSearchSingleLine,
    testing::Values(
        TGridSearchSingleLineCase{"RowNot", InRow("x", 2), hfNot, false, {{1, 2}, {2, 2}, {3, 2}}},
        TGridSearchSingleLineCase{
            "RowSmart", InRow("x", 2), hfSmart, false, {{0, 2}, {1, 2}, {2, 2}, {3, 2}}},
        TGridSearchSingleLineCase{
            "RowNotReverse", InRow("x", 2), hfNot, true, {{3, 2}, {2, 2}, {1, 2}}},
        TGridSearchSingleLineCase{
            "RowYesReverse", InRow("x", 1), hfYes, true, {{3, 1}, {2, 1}, {1, 1}, {0, 1}}},
        TGridSearchSingleLineCase{"FixedRowNot",
                                  InRow("x", 0),
                                  hfNot,
                                  false,
                                  {{1, 0}, {2, 0}, {3, 0}}}, // a fixed row as given
        TGridSearchSingleLineCase{"ColNot", InCol("x", 3), hfNot, false, {{3, 1}, {3, 2}}},
        TGridSearchSingleLineCase{
            "ColSmart", InCol("x", 3), hfSmart, false, {{3, 0}, {3, 1}, {3, 2}}},
        TGridSearchSingleLineCase{
            "ColSmartReverse", InCol("x", 1), hfSmart, true, {{1, 2}, {1, 1}, {1, 0}}},
        TGridSearchSingleLineCase{"ColNotReverse", InCol("x", 2), hfNot, true, {{2, 2}, {2, 1}}},
        TGridSearchSingleLineCase{"FixedColNot", InCol("x", 0), hfNot, false, {{0, 1}, {0, 2}}}
        // a fixed column as given
        ),
    CaseName());

// The grid is built with 1 and 1 fixed lines, but during a header press the saved counts 2 and 0
// apply. The walk therefore begins at row 2 and includes column 0.
TEST_F(GridSearch, AreaUsesTheEffectiveFixedCountsOfAHeaderPress) {
  auto Grid = FilledGrid(3, 4, 1, 1, "x");
  Grid->SetSavedFixedRows(2);
  Grid->SetSavedFixedCols(0);
  // The saved counts alone are not enough for this test; the flag puts the grid in the state of a
  // header press without a mouse event.
  TKestGridAccess::SetHeaderClick(*Grid, true);
  EXPECT_EQ(AllMatches(*Grid, First("x", true)),
            (CellList{{0, 2}, {1, 2}, {2, 2}, {0, 3}, {1, 3}, {2, 3}}));
}

// The bounds are taken when the search starts and are not read again by FindNext.
TEST_F(GridSearch, AreaStaysAsItWasWhenTheSearchStarted) {
  auto Grid = MakeGrid({{"x", "x"}, {"x", "-"}}, 0, 0);
  int Col = -1;
  int Row = -1;
  ASSERT_TRUE(Grid->FindFirst("x", true, Col, Row));
  // The new row 2 gets a matching text, yet only (1, 0) and (0, 1) follow the first match at (0,
  // 0). If FindNext read the row count afresh, (0, 2) would be reported too.
  Grid->SetRowCount(3);
  Grid->SetCells(0, 2, "x");
  EXPECT_EQ(AllMatches(*Grid, [](TKestGrid& G, int& C, int& R) { return G.FindNext(C, R); }),
            (CellList{{1, 0}, {0, 1}}));
}

// The search ends as soon as the match is in the last cell of the area, not only at the next call
// that finds nothing.
TEST_F(GridSearch, MatchInTheLastCellExhaustsTheSearchWithoutFurtherTests) {
  auto Grid = MakeGrid({{"-", "-"}, {"-", "Kiel"}}, 0, 0);
  int Col = -1;
  int Row = -1;
  ASSERT_TRUE(Grid->FindFirst("Kiel", true, Col, Row));
  EXPECT_EQ((TCell{Col, Row}), (TCell{1, 1}));
  EXPECT_FALSE(TKestGridAccess::SearchActive(*Grid));
  // A date search over these texts would fail at the first cell it tested.
  Grid->SetKeyType(soDate);
  // The false result must come without testing a cell. Reading "-" or "Kiel" as a date would
  // throw, so a quiet return shows that no cell was looked at.
  EXPECT_FALSE(Grid->FindNext(Col, Row));
  EXPECT_EQ((TCell{Col, Row}), (TCell{-1, -1}));
}

// FindNext without an earlier FindFirst is allowed: it returns false instead of failing, and
// setting the direction beforehand creates no search.
TEST_F(GridSearch, FindNextOnANewGridFindsNothing) {
  TKestGrid Grid;
  Grid.SetReverseSearch(true); // no search yet: nothing to restart
  // Starting from 7 rather than -1 shows that FindNext writes the no-match position itself.
  int Col = 7;
  int Row = 7;
  EXPECT_FALSE(Grid.FindNext(Col, Row));
  EXPECT_EQ((TCell{Col, Row}), (TCell{-1, -1}));
  EXPECT_FALSE(Grid.SearchExists());
  EXPECT_FALSE(TKestGridAccess::SearchActive(Grid));
}

// --- match rules --------------------------------------------------------------

constexpr int All = 2147483647;

struct TGridSearchOneCellCase : TNamedCase {
  TKestSortType KeyType;
  // Has an effect for the two text key types only; number searches ignore it and compare values.
  bool Substring;
  // Counted from 1, with smaller values treated as 1. A position behind the end of the text gives
  // an empty key and is no error.
  int KeyPos;
  // Number of characters taken from KeyPos on. Zero or a negative length gives an empty key.
  int KeyLen;
  const char* Search;
  const char* Cell;
  bool Matches;
};

using GridSearchOneCell = WithCases<GridSearch, TGridSearchOneCellCase>;

// A grid of one cell reduces the search to its match rule: the result is either (0, 0) or nothing,
// whatever the direction or area.
TEST_P(GridSearchOneCell, OneCellMatchesByKeyTypeKeyCutAndSubstring) {
  const TGridSearchOneCellCase& C = GetParam();
  auto Grid = MakeGrid({{C.Cell}}, 0, 0);
  Grid->SetKeyType(C.KeyType);
  Grid->SetSearchSubstring(C.Substring);
  Grid->SetKeyPos(C.KeyPos);
  Grid->SetKeyLen(C.KeyLen);
  const CellList Expected = C.Matches ? CellList{{0, 0}} : CellList{};
  EXPECT_EQ(AllMatches(*Grid, First(C.Search, true)), Expected);
}

// The key cut applies to the cell, not to the search text. Position 3 and length 4 turn "xxKielyy"
// into "Kiel", but "xKielyy" into "iely", which does not match. Substring searches ignore the cut,
// so "ki" is found in "Kiel" even with position 3 and length 1. Numbers compare by value with the
// dot as decimal point, so "3.50" equals "3.5 kg", while "3" is not found in "13". A date without
// a time differs from the same date at 10:30.
INSTANTIATE_TEST_SUITE_P(
    Keys, GridSearchOneCell,
    testing::Values(
        TGridSearchOneCellCase{"TextIgnoresCase", soString, false, 1, All, "kiel", "Kiel", true},
        TGridSearchOneCellCase{"TextWholeKeyOnly", soString, false, 1, All, "kiel", "Kiele", false},
        TGridSearchOneCellCase{"TextLocaleCaseFolding", soString, false, 1, All, "ärger", "ÄRGER",
                               true}, // locale case folding
        TGridSearchOneCellCase{"TextKeyCut", soString, false, 3, 4, "kiel", "xxKielyy", true},
        TGridSearchOneCellCase{"TextKeyCutElsewhere", soString, false, 3, 4, "kiel", "xKielyy",
                               false},
        TGridSearchOneCellCase{"TextKeyPosBelowOneCountsAsOne", soString, false, 0, 4, "kiel",
                               "Kielyy", true}, // KeyPos below 1 counts as 1
        TGridSearchOneCellCase{"TextNegativeKeyPos", soString, false, -5, 2, "ki", "Kiel", true},
        TGridSearchOneCellCase{"TextKeyPosBeyondTheText", soString, false, 9, All, "", "Kiel",
                               true}, // KeyPos beyond the text: empty key
        TGridSearchOneCellCase{"TextKeyLenZero", soString, false, 1, 0, "kiel", "Kiel", false},
        TGridSearchOneCellCase{"TextKeyLenZeroEmptySearch", soString, false, 1, 0, "", "Kiel",
                               true},
        TGridSearchOneCellCase{"TextNegativeKeyLen", soString, false, 1, -1, "", "Kiel", true},
        TGridSearchOneCellCase{"SubstringIgnoresCase", soString, true, 1, All, "IE", "Kiel", true},
        TGridSearchOneCellCase{"SubstringIgnoresCaseOfTheCell", soString, true, 1, All, "ie",
                               "KIEL", true},
        TGridSearchOneCellCase{"SubstringSearchesTheWholeText", soString, true, 3, 1, "ki", "Kiel",
                               true}, // the whole text, not the key
        TGridSearchOneCellCase{"SubstringFoldsOnlyAToZ", soString, true, 1, All, "ä", "Ä",
                               false}, // only a to z fold
        TGridSearchOneCellCase{"SubstringLongerThanTheCell", soString, true, 1, All, "kiel", "Kie",
                               false},
        TGridSearchOneCellCase{"SubstringAfterAFailedCandidate", soString, true, 1, All, "ie",
                               "xIxiE", true}, // a first candidate that fails
        TGridSearchOneCellCase{"SubstringAtTheVeryEnd", soString, true, 1, All, "kiel",
                               "KIE kie kieL", true}, // at the very end
        TGridSearchOneCellCase{"SubstringMissing", soString, true, 1, All, "kiel", "KIE kie kie",
                               false},
        TGridSearchOneCellCase{"SubstringUpperCaseSearch", soString, true, 1, All, "KIEL", "kiel",
                               true},
        TGridSearchOneCellCase{"SubstringDigitsAndLetter", soString, true, 1, All, "1a", "x11A",
                               true},
        TGridSearchOneCellCase{"SubstringDigitsAndOtherLetter", soString, true, 1, All, "1a",
                               "x11b", false},
        TGridSearchOneCellCase{"SubstringSharpS", soString, true, 1, All, "ße", "STRAßE", true},
        TGridSearchOneCellCase{"SubstringEmptySearch", soString, true, 1, All, "", "Kiel", false},
        TGridSearchOneCellCase{"SubstringEmptySearchEmptyCell", soString, true, 1, All, "", "",
                               false},
        TGridSearchOneCellCase{"CaseSensitiveSame", soStringCaseSensitive, false, 1, All, "Kiel",
                               "Kiel", true},
        TGridSearchOneCellCase{"CaseSensitiveOtherCase", soStringCaseSensitive, false, 1, All,
                               "kiel", "Kiel", false},
        TGridSearchOneCellCase{"CaseSensitiveKeyCut", soStringCaseSensitive, false, 3, 4, "Kiel",
                               "xxKielyy", true},
        TGridSearchOneCellCase{"CaseSensitiveKeyLenZero", soStringCaseSensitive, false, 1, 0, "",
                               "Kiel", true},
        TGridSearchOneCellCase{"CaseSensitiveSubstringOtherCase", soStringCaseSensitive, true, 1,
                               All, "IE", "Kiel", false},
        TGridSearchOneCellCase{"CaseSensitiveSubstring", soStringCaseSensitive, true, 1, All, "ie",
                               "Kiel", true},
        TGridSearchOneCellCase{"CaseSensitiveSubstringSearchesTheWholeText", soStringCaseSensitive,
                               true, 3, 1, "Ki", "Kiel", true},
        TGridSearchOneCellCase{"CaseSensitiveSubstringEmpty", soStringCaseSensitive, true, 1, All,
                               "", "", false},
        TGridSearchOneCellCase{"NumberEqualValue", soNumeric, false, 1, All, "3.50", "3.5", true},
        TGridSearchOneCellCase{"NumberLeadingNumber", soNumeric, false, 1, All, "3.50", "3.5 kg",
                               true},
        TGridSearchOneCellCase{"NumberOtherValue", soNumeric, false, 1, All, "3.50", "3.51", false},
        TGridSearchOneCellCase{"NumberKeyCut", soNumeric, false, 2, 3, "3.5", "x3.5y", true},
        TGridSearchOneCellCase{"NumberSubstringPlaysNoPart", soNumeric, true, 1, All, "3.50", "3.5",
                               true}, // substring plays no part
        TGridSearchOneCellCase{"NumberSubstringNoPartOfANumber", soNumeric, true, 1, All, "3", "13",
                               false},
        TGridSearchOneCellCase{"NumberEmptyBoth", soNumeric, false, 1, All, "", "", true},
        TGridSearchOneCellCase{"NumberEmptySearchText", soNumeric, false, 1, All, "", "abc", true},
        TGridSearchOneCellCase{"NumberZeroEmptyCell", soNumeric, false, 1, All, "0", "", true},
        TGridSearchOneCellCase{"NumberEmptySearchOne", soNumeric, false, 1, All, "", "1", false},
        TGridSearchOneCellCase{"DateSame", soDate, false, 1, All, "01.02.2024", "01.02.2024", true},
        TGridSearchOneCellCase{"DateShortForm", soDate, false, 1, All, "01.02.2024", "1.2.2024",
                               true},
        TGridSearchOneCellCase{"DateOther", soDate, false, 1, All, "01.02.2024", "02.02.2024",
                               false},
        TGridSearchOneCellCase{"DateAndTimeSame", soDate, false, 1, All, "01.02.2024 10:30:00",
                               "01.02.2024 10:30:00", true},
        TGridSearchOneCellCase{"DateAndTimeDateOnly", soDate, false, 1, All, "01.02.2024 10:30:00",
                               "01.02.2024", false},
        TGridSearchOneCellCase{"DateKeyCut", soDate, false, 3, 10, "01.02.2024", "am01.02.2024!",
                               true}),
    CaseName());

// A search text as long as a whole file is read once per search, not once
// per cell: the bytes read for comparisons stay near the search text and
// the cells, whatever the number of cells.
TEST_F(GridSearch, AWholeCellLocaleTextSearchReadsItsSearchTextOncePerSearch) {
  constexpr int Cols = 20;
  constexpr int Rows = 50;
  auto Grid = FilledGrid(Cols, Rows, 0, 0, "Kiel");
  const std::string Long(std::size_t{1} << 16, 'k');
  const std::uint64_t Before = LocaleBytesRead();
  int Col = 0;
  int Row = 0;
  EXPECT_FALSE(Grid->FindFirst(Long, true, Col, Row));
  const std::uint64_t CellBytes = std::uint64_t{Cols} * Rows * 4;
  EXPECT_LE(LocaleBytesRead() - Before, Long.size() + CellBytes);
  Grid->SetCells(19, 49, Long);
  EXPECT_TRUE(Grid->FindFirst(Long, true, Col, Row)) << "the search still finds it";
  EXPECT_EQ((TCell{Col, Row}), (TCell{19, 49}));
}

struct TGridSearchEmptyTextCase : TNamedCase {
  TKestSortType KeyType;
  bool Substring;
  CellList Matches;
};

using GridSearchEmptyText = WithCases<GridSearch, TGridSearchEmptyTextCase>;

// All cells are in one row, so the column of each match is the index of its text in the list.
TEST_P(GridSearchEmptyText, EmptySearchTextMatchesByKeyType) {
  const TGridSearchEmptyTextCase& C = GetParam();
  auto Grid = MakeGrid({{"abc", "", "0.0", "5", ""}}, 0, 0);
  Grid->SetKeyType(C.KeyType);
  Grid->SetSearchSubstring(C.Substring);
  EXPECT_EQ(AllMatches(*Grid, First("", true)), C.Matches);
}

// In the number case "abc" and "0.0" both match the same search text and "5" does not, so a text
// that holds no number counts as zero.
INSTANTIATE_TEST_SUITE_P(
    Keys, GridSearchEmptyText,
    testing::Values(
        TGridSearchEmptyTextCase{"Text", soString, false, {{1, 0}, {4, 0}}},
        TGridSearchEmptyTextCase{"CaseSensitive", soStringCaseSensitive, false, {{1, 0}, {4, 0}}},
        TGridSearchEmptyTextCase{"TextSubstring", soString, true, {}},
        TGridSearchEmptyTextCase{"CaseSensitiveSubstring", soStringCaseSensitive, true, {}},
        TGridSearchEmptyTextCase{"Number", soNumeric, false, {{0, 0}, {1, 0}, {2, 0}, {4, 0}}}),
    CaseName());

// FindNext reads the key properties at each call, unlike the area, which is kept from the start of
// the search.
TEST_F(GridSearch, PropertiesChangedBetweenCallsTakeEffectAtTheNextCall) {
  auto Grid = MakeGrid({{"Kiel", "xxKIEL", "xxkiel", "KIEL"}}, 0, 0);
  int Col = -1;
  int Row = -1;
  ASSERT_TRUE(Grid->FindFirst("kiel", true, Col, Row));
  EXPECT_EQ((TCell{Col, Row}), (TCell{0, 0}));
  // From here the key is cut at position 3 and compared with case. "xxKIEL" gives "KIEL" and
  // fails, "xxkiel" gives "kiel" and matches at (2, 0). With the old settings the next match would
  // have been (3, 0).
  Grid->SetKeyType(soStringCaseSensitive);
  Grid->SetKeyPos(3);
  ASSERT_TRUE(Grid->FindNext(Col, Row));
  EXPECT_EQ((TCell{Col, Row}), (TCell{2, 0}));
}

struct TGridSearchKeptTextCase : TNamedCase {
  TKestSortType KeyType;
  bool Substring;
  const char* Search;
  // The text the grid holds after FindFirst, which is what later FindNext calls look for.
  const char* Kept;
};

using GridSearchKeptText = WithCases<GridSearch, TGridSearchKeptTextCase>;

// Only a substring search that ignores case stores the text in upper case. The other key types
// keep it as given, even with Substring set.
TEST_P(GridSearchKeptText, SubstringSearchKeepsTheSearchTextUpperCased) {
  const TGridSearchKeptTextCase& C = GetParam();
  auto Grid = MakeGrid({{"-"}}, 0, 0);
  Grid->SetKeyType(C.KeyType);
  Grid->SetSearchSubstring(C.Substring);
  int Col = -1;
  int Row = -1;
  // The result does not matter here, since the text is kept whether or not a cell matches.
  Grid->FindFirst(C.Search, true, Col, Row);
  EXPECT_EQ(TKestGridAccess::SearchText(*Grid), C.Kept);
}

// The number case uses "1e3" because it contains a letter: upper-casing by mistake would show as
// "1E3".
INSTANTIATE_TEST_SUITE_P(
    Keys, GridSearchKeptText,
    testing::Values(TGridSearchKeptTextCase{"Text", soString, true, "kiel", "KIEL"},
                    TGridSearchKeptTextCase{"SharpSIsNoLetter", soString, true, "straße 1a",
                                            "STRAßE 1A"}, // ß is no letter a to z
                    TGridSearchKeptTextCase{"WholeText", soString, false, "kiel", "kiel"},
                    TGridSearchKeptTextCase{"CaseSensitive", soStringCaseSensitive, true, "kiel",
                                            "kiel"},
                    TGridSearchKeptTextCase{"Number", soNumeric, true, "1e3", "1e3"}),
    CaseName());

// The upper-cased text is not turned back when the key type changes, so the running search goes on
// with "KIEL" instead of the "kiel" it was started with.
TEST_F(GridSearch, CaseSensitiveSearchAfterASubstringSearchLooksForTheUpperCaseText) {
  auto Grid = MakeGrid({{"kiel", "kiel", "xKIELx", "kiel"}}, 0, 0);
  Grid->SetSearchSubstring(true);
  int Col = -1;
  int Row = -1;
  ASSERT_TRUE(Grid->FindFirst("kiel", true, Col, Row));
  EXPECT_EQ((TCell{Col, Row}), (TCell{0, 0}));
  // Substring stays on, so the remaining cells are tested for containing "KIEL" exactly. "xKIELx"
  // does, and the lower-case cells at columns 1 and 3 do not.
  Grid->SetKeyType(soStringCaseSensitive);
  EXPECT_EQ(AllMatches(*Grid, [](TKestGrid& G, int& C, int& R) { return G.FindNext(C, R); }),
            (CellList{{2, 0}}));
}

// --- date conversion failures --------------------------------------------------

struct TGridSearchUnreadableDateCase : TNamedCase {
  const char* Unreadable;
};

using GridSearchUnreadableDate = WithCases<GridSearch, TGridSearchUnreadableDateCase>;

// A failed conversion must not move the search. The unreadable cell at column 2 lies between a
// readable date that does not match and one that does, so both stopping too early and skipping
// ahead would be noticed.
TEST_P(GridSearchUnreadableDate, UnreadableDateKeyFailsAndTheSearchStaysAtThatCell) {
  const TGridSearchUnreadableDateCase& C = GetParam();
  auto Grid = MakeGrid({{"01.02.2024", "05.05.2020", C.Unreadable, "01.02.2024"}}, 0, 0);
  Grid->SetKeyType(soDate);
  int Col = -1;
  int Row = -1;
  ASSERT_TRUE(Grid->FindFirst("01.02.2024", true, Col, Row));
  EXPECT_EQ((TCell{Col, Row}), (TCell{0, 0}));
  // The message quotes the cell text as it stands. Its wording is German because the fixture sets
  // that locale.
  const std::string Message =
      "'" + std::string(C.Unreadable) + "' ist kein gültiges Datum und Zeit";
  // The second attempt shows that the position is unchanged: had the first failure stepped past
  // column 2, FindNext would now return the match at (3, 0) instead of throwing again.
  for (int Attempt = 0; Attempt < 2; ++Attempt) {
    EXPECT_THROW_MSG(Grid->FindNext(Col, Row), EConvertError, Message);
    EXPECT_TRUE(TKestGridAccess::SearchActive(*Grid));
  }
  // Once the cell reads, the search goes on from exactly there.
  Grid->SetCells(2, 0, "1.2.24");
  ASSERT_TRUE(Grid->FindNext(Col, Row));
  EXPECT_EQ((TCell{Col, Row}), (TCell{2, 0}));
}

INSTANTIATE_TEST_SUITE_P(Cells, GridSearchUnreadableDate,
                         testing::Values(TGridSearchUnreadableDateCase{"Empty", ""},
                                         TGridSearchUnreadableDateCase{"NoDate", "kein Datum"},
                                         TGridSearchUnreadableDateCase{"NoSuchDay", "31.02.2024"}),
                         CaseName());

// The message names the search text, not the cell, although the cell holds a valid date.
TEST_F(GridSearch, UnreadableDateSearchTextFailsBeforeAnyCell) {
  auto Grid = MakeGrid({{"01.02.2024"}}, 0, 0);
  Grid->SetKeyType(soDate);
  int Col = -1;
  int Row = -1;
  EXPECT_THROW_MSG(Grid->FindFirst("morgen", true, Col, Row), EConvertError,
                   "'morgen' ist kein gültiges Datum und Zeit");
  // The search is already set up when the conversion fails, so it exists and is active even though
  // FindFirst threw.
  EXPECT_TRUE(Grid->SearchExists());
  EXPECT_TRUE(TKestGridAccess::SearchActive(*Grid));
}

// --- changing the direction ---------------------------------------------------

struct TGridSearchReverseAfterCase : TNamedCase {
  bool RowWise;
  // The final match of the forward walk, which depends on the direction: the same two cells are
  // met in opposite order along rows and down columns.
  TCell LastMatch;
};

using GridSearchReverseAfter = WithCases<GridSearch, TGridSearchReverseAfterCase>;

// Changing the direction of an exhausted search makes it active again and places it at the other
// end of the area.
TEST_P(GridSearchReverseAfter, ReverseAfterAnExhaustedSearchRestartsFromTheFarEnd) {
  const TGridSearchReverseAfterCase& C = GetParam();
  // The m at (0, 0) is in the fixed corner and must not turn up. The two others are (2, 1) and (1,
  // 2): along rows (1, 2) comes last, down columns (2, 1) does.
  auto Grid = MakeGrid({{"m", "-", "-"}, {"-", "-", "m"}, {"-", "m", "-"}}, 1, 1);
  const CellList Forward = AllMatches(*Grid, First("m", C.RowWise));
  // Also guards the call of back() further down, which is undefined on an empty list.
  ASSERT_EQ(Forward.size(), 2u);
  Grid->SetReverseSearch(true);
  EXPECT_TRUE(TKestGridAccess::SearchActive(*Grid));
  int Col = -1;
  int Row = -1;
  ASSERT_TRUE(Grid->FindNext(Col, Row));
  // The last forward match is returned once more, as the reverse walk starts behind it. Changing
  // direction during a search behaves differently, as the next cases show.
  EXPECT_EQ((TCell{Col, Row}), C.LastMatch);
  EXPECT_EQ((TCell{Col, Row}), Forward.back());
}

INSTANTIATE_TEST_SUITE_P(Directions, GridSearchReverseAfter,
                         testing::Values(TGridSearchReverseAfterCase{"RowWise", true, {1, 2}},
                                         TGridSearchReverseAfterCase{"ColWise", false, {2, 1}}),
                         CaseName());

struct TGridSearchReverseDuringCase : TNamedCase {
  std::vector<std::string> Row;
  int ForwardMatches; // FindFirst and the FindNext calls after it
  TCell LastForward;
  // The result of the first FindNext after the change; a column of -1 stands for no match.
  TCell AfterReverse;
};

using GridSearchReverseDuring = WithCases<GridSearch, TGridSearchReverseDuringCase>;

// The outcome is as if the walk turned round at the cell after the last match and dropped the
// first match it met. Normally that is the last match itself, so the one before it is returned. If
// the cell after it matches too, that cell is dropped and the last match is returned again.
TEST_P(GridSearchReverseDuring, ReverseDuringASearchGoesBackOverTheLastMatch) {
  const TGridSearchReverseDuringCase& C = GetParam();
  auto Grid = MakeGrid({C.Row}, 0, 0);
  TCell Cell;
  ASSERT_TRUE(Grid->FindFirst("m", true, Cell.Col, Cell.Row));
  // Counts from 1 because FindFirst has already delivered one of the forward matches.
  for (int Call = 1; Call < C.ForwardMatches; ++Call)
    ASSERT_TRUE(Grid->FindNext(Cell.Col, Cell.Row));
  // Stops here if the forward part ended elsewhere, because the expected cell after the change
  // only makes sense from this position.
  ASSERT_EQ(Cell, C.LastForward);
  Grid->SetReverseSearch(true);
  const bool Found = Grid->FindNext(Cell.Col, Cell.Row);
  EXPECT_EQ(Found, C.AfterReverse.Col >= 0);
  EXPECT_EQ(Cell, C.AfterReverse);
}

// In "m - m - - m" the last match is column 2 and column 3 does not match, so column 2 is dropped
// and column 0 returned. In "m - m m - m" column 3 matches and is dropped, so column 2 is
// returned.
INSTANTIATE_TEST_SUITE_P(
    Rows, GridSearchReverseDuring,
    testing::Values(TGridSearchReverseDuringCase{"NearestMatchBefore",
                                                 {"m", "-", "m", "-", "-", "m"},
                                                 2,
                                                 {2, 0},
                                                 {0, 0}}, // the nearest match before
                    TGridSearchReverseDuringCase{"CellAfterMatchesToo",
                                                 {"m", "-", "m", "m", "-", "m"},
                                                 2,
                                                 {2, 0},
                                                 {2, 0}}, // the cell after matches too
                    TGridSearchReverseDuringCase{"NoneBeforeTheFirstMatch",
                                                 {"-", "-", "m", "-", "m"},
                                                 1,
                                                 {2, 0},
                                                 {-1, -1}}, // none before the first match
                    TGridSearchReverseDuringCase{"FirstMatchNextOneAdjacent",
                                                 {"-", "-", "m", "m", "-"},
                                                 1,
                                                 {2, 0},
                                                 {2, 0}}, // first match, next one adjacent
                    TGridSearchReverseDuringCase{
                        "TwoApart", {"m", "-", "-", "m", "-", "m"}, 2, {3, 0}, {0, 0}}),
    CaseName());

// Combines both rules: the first change happens during an active search, the second after the
// reverse walk has run out.
TEST_F(GridSearch, SwitchingBackAndForthWalksTheMatchesAgain) {
  auto Grid = MakeGrid({{"m", "-", "m", "-", "m"}}, 0, 0);
  TCell Cell;
  ASSERT_TRUE(Grid->FindFirst("m", true, Cell.Col, Cell.Row));
  ASSERT_TRUE(Grid->FindNext(Cell.Col, Cell.Row));
  ASSERT_EQ(Cell, (TCell{2, 0}));
  // The search stands behind the match at column 2, so the reverse walk passes over that match and
  // returns column 0.
  Grid->SetReverseSearch(true);
  ASSERT_TRUE(Grid->FindNext(Cell.Col, Cell.Row));
  EXPECT_EQ(Cell, (TCell{0, 0}));
  // The reverse walk is exhausted now; going forward starts at the first cell.
  EXPECT_FALSE(TKestGridAccess::SearchActive(*Grid));
  // Column 0 was the last cell of the reverse walk, so this change is a full restart. All three
  // matches come again, including (0, 0), which was returned just before.
  Grid->SetReverseSearch(false);
  EXPECT_EQ(AllMatches(*Grid, [](TKestGrid& G, int& C, int& R) { return G.FindNext(C, R); }),
            (CellList{{0, 0}, {2, 0}, {4, 0}}));
}

} // namespace
} // namespace kest::test
