// Cell search: the area and order of the walk, the match rules per key type,
// date conversion failures and the ReverseSearch setter.
//
// Sections:
//   area and order of the walk
//   match rules
//   date conversion failures
//   changing the direction
#include <kest/grid/KestGrid.h>
#include "tests/support/errors.h"
#include "tests/support/gridtable.h"
#include "tests/support/locale.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace kest::test {
namespace {

struct TCell {
  int Col = -1;
  int Row = -1;
  friend bool operator==(const TCell&, const TCell&) = default;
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
  CellList Result;
  TCell Cell;
  bool Found = Start(Grid, Cell.Col, Cell.Row);
  while (Found && Result.size() < 100) {
    Result.push_back(Cell);
    Found = Grid.FindNext(Cell.Col, Cell.Row);
  }
  EXPECT_FALSE(Found) << "the search does not end";
  EXPECT_EQ(Cell, (TCell{-1, -1}));
  return Result;
}

StartCall First(const std::string& Text, bool RowWise) {
  return [Text, RowWise](TKestGrid& Grid, int& Col, int& Row) {
    return Grid.FindFirst(Text, RowWise, Col, Row);
  };
}

StartCall InRow(const std::string& Text, int Line) {
  return [Text, Line](TKestGrid& Grid, int& Col, int& Row) {
    return Grid.FindFirstInRow(Text, Line, Col, Row);
  };
}

StartCall InCol(const std::string& Text, int Line) {
  return [Text, Line](TKestGrid& Grid, int& Col, int& Row) {
    return Grid.FindFirstInCol(Text, Line, Col, Row);
  };
}

using GridSearch = GermanLocaleTest;

// --- area and order of the walk -----------------------------------------------

TEST_F(GridSearch, FindFirstVisitsTheAreaOfUseFixedInItsOrder) {
  struct Case {
    HandleFixed UseFixed;
    bool RowWise;
    bool Reverse;
    CellList Order;
  };
  const Case Cases[] = {
      {hfNot, true, false, {{1, 1}, {2, 1}, {1, 2}, {2, 2}}},
      {hfNot, false, false, {{1, 1}, {1, 2}, {2, 1}, {2, 2}}},
      {hfNot, true, true, {{2, 2}, {1, 2}, {2, 1}, {1, 1}}},
      {hfNot, false, true, {{2, 2}, {2, 1}, {1, 2}, {1, 1}}},
      {hfSmart, true, false, {{0, 1}, {1, 1}, {2, 1}, {0, 2}, {1, 2}, {2, 2}}},
      {hfSmart, false, false, {{1, 0}, {1, 1}, {1, 2}, {2, 0}, {2, 1}, {2, 2}}},
      {hfSmart, true, true, {{2, 2}, {1, 2}, {0, 2}, {2, 1}, {1, 1}, {0, 1}}},
      {hfYes,
       true,
       false,
       {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}, {0, 2}, {1, 2}, {2, 2}}},
      {hfYes,
       false,
       true,
       {{2, 2}, {2, 1}, {2, 0}, {1, 2}, {1, 1}, {1, 0}, {0, 2}, {0, 1}, {0, 0}}},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(::testing::Message() << "UseFixed " << int(C.UseFixed) << " row-wise " << C.RowWise
                                      << " reverse " << C.Reverse);
    auto Grid = FilledGrid(3, 3, 1, 1, "x");
    Grid->SetUseFixed(C.UseFixed);
    Grid->SetReverseSearch(C.Reverse);
    EXPECT_EQ(AllMatches(*Grid, First("x", C.RowWise)), C.Order);
    EXPECT_FALSE(Grid->SearchActive());
    EXPECT_TRUE(Grid->SearchExists());
  }
}

TEST_F(GridSearch, SmartSkipsOnlyTheFixedLinesAlongTheWalk) {
  struct Case {
    TCell Place;
    bool RowWise;
    bool Found;
  };
  const Case Cases[] = {
      {{0, 2}, true, true},   // a row label, walking along rows
      {{2, 0}, true, false},  // a column label, walking along rows
      {{2, 0}, false, true},  // a column label, walking down columns
      {{0, 2}, false, false}, // a row label, walking down columns
      {{0, 0}, true, false},  // the corner takes part in neither
      {{0, 0}, false, false},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(::testing::Message() << C.Place << " row-wise " << C.RowWise);
    auto Grid = FilledGrid(3, 3, 1, 1, "");
    Grid->SetCells(C.Place.Col, C.Place.Row, "Kiel");
    Grid->SetUseFixed(hfSmart);
    CellList Expected;
    if (C.Found)
      Expected.push_back(C.Place);
    EXPECT_EQ(AllMatches(*Grid, First("Kiel", C.RowWise)), Expected);
  }
}

TEST_F(GridSearch, SingleLineSearchesSkipFixedPositionsOnlyWithHfNot) {
  struct Case {
    StartCall Start;
    HandleFixed UseFixed;
    bool Reverse;
    CellList Order;
  };
  // 4 columns and 3 rows, so that the last column and the last row differ.
  const Case Cases[] = {
      {InRow("x", 2), hfNot, false, {{1, 2}, {2, 2}, {3, 2}}},
      {InRow("x", 2), hfSmart, false, {{0, 2}, {1, 2}, {2, 2}, {3, 2}}},
      {InRow("x", 2), hfNot, true, {{3, 2}, {2, 2}, {1, 2}}},
      {InRow("x", 1), hfYes, true, {{3, 1}, {2, 1}, {1, 1}, {0, 1}}},
      {InRow("x", 0), hfNot, false, {{1, 0}, {2, 0}, {3, 0}}}, // a fixed row as given
      {InCol("x", 3), hfNot, false, {{3, 1}, {3, 2}}},
      {InCol("x", 3), hfSmart, false, {{3, 0}, {3, 1}, {3, 2}}},
      {InCol("x", 1), hfSmart, true, {{1, 2}, {1, 1}, {1, 0}}},
      {InCol("x", 2), hfNot, true, {{2, 2}, {2, 1}}},
      {InCol("x", 0), hfNot, false, {{0, 1}, {0, 2}}}, // a fixed column as given
  };
  for (std::size_t I = 0; I < std::size(Cases); ++I) {
    const Case& C = Cases[I];
    SCOPED_TRACE(::testing::Message() << "case " << I);
    auto Grid = FilledGrid(4, 3, 1, 1, "x");
    Grid->SetUseFixed(C.UseFixed);
    Grid->SetReverseSearch(C.Reverse);
    EXPECT_EQ(AllMatches(*Grid, C.Start), C.Order);
  }
}

TEST_F(GridSearch, AreaUsesTheEffectiveFixedCountsOfAHeaderPress) {
  auto Grid = FilledGrid(3, 4, 1, 1, "x");
  Grid->SetSavedFixedRows(2);
  Grid->SetSavedFixedCols(0);
  Grid->SetHeaderClick(true);
  EXPECT_EQ(AllMatches(*Grid, First("x", true)),
            (CellList{{0, 2}, {1, 2}, {2, 2}, {0, 3}, {1, 3}, {2, 3}}));
}

TEST_F(GridSearch, AreaStaysAsItWasWhenTheSearchStarted) {
  auto Grid = MakeGrid({{"x", "x"}, {"x", "-"}}, 0, 0);
  int Col = -1;
  int Row = -1;
  ASSERT_TRUE(Grid->FindFirst("x", true, Col, Row));
  Grid->SetRowCount(3);
  Grid->SetCells(0, 2, "x");
  EXPECT_EQ(AllMatches(*Grid, [](TKestGrid& G, int& C, int& R) { return G.FindNext(C, R); }),
            (CellList{{1, 0}, {0, 1}}));
}

TEST_F(GridSearch, MatchInTheLastCellExhaustsTheSearchWithoutFurtherTests) {
  auto Grid = MakeGrid({{"-", "-"}, {"-", "Kiel"}}, 0, 0);
  int Col = -1;
  int Row = -1;
  ASSERT_TRUE(Grid->FindFirst("Kiel", true, Col, Row));
  EXPECT_EQ((TCell{Col, Row}), (TCell{1, 1}));
  EXPECT_FALSE(Grid->SearchActive());
  // A date search over these texts would fail at the first cell it tested.
  Grid->SetKeyType(soDate);
  EXPECT_FALSE(Grid->FindNext(Col, Row));
  EXPECT_EQ((TCell{Col, Row}), (TCell{-1, -1}));
}

TEST_F(GridSearch, FindNextOnANewGridFindsNothing) {
  TKestGrid Grid;
  Grid.SetReverseSearch(true); // no search yet: nothing to restart
  int Col = 7;
  int Row = 7;
  EXPECT_FALSE(Grid.FindNext(Col, Row));
  EXPECT_EQ((TCell{Col, Row}), (TCell{-1, -1}));
  EXPECT_FALSE(Grid.SearchExists());
  EXPECT_FALSE(Grid.SearchActive());
}

// --- match rules --------------------------------------------------------------

TEST_F(GridSearch, OneCellMatchesByKeyTypeKeyCutAndSubstring) {
  struct Case {
    TKestSortType KeyType;
    bool Substring;
    int KeyPos;
    int KeyLen;
    const char* Search;
    const char* Cell;
    bool Matches;
  };
  constexpr int All = 2147483647;
  const Case Cases[] = {
      {soString, false, 1, All, "kiel", "Kiel", true},
      {soString, false, 1, All, "kiel", "Kiele", false},
      {soString, false, 1, All, "ärger", "ÄRGER", true}, // locale case folding
      {soString, false, 3, 4, "kiel", "xxKielyy", true},
      {soString, false, 3, 4, "kiel", "xKielyy", false},
      {soString, false, 0, 4, "kiel", "Kielyy", true}, // KeyPos below 1 counts as 1
      {soString, false, -5, 2, "ki", "Kiel", true},
      {soString, false, 9, All, "", "Kiel", true}, // KeyPos beyond the text: empty key
      {soString, false, 1, 0, "kiel", "Kiel", false},
      {soString, false, 1, 0, "", "Kiel", true},
      {soString, false, 1, -1, "", "Kiel", true},
      {soString, true, 1, All, "IE", "Kiel", true},
      {soString, true, 1, All, "ie", "KIEL", true},
      {soString, true, 3, 1, "ki", "Kiel", true}, // the whole text, not the key
      {soString, true, 1, All, "ä", "Ä", false},  // only a to z fold
      {soString, true, 1, All, "kiel", "Kie", false},
      {soString, true, 1, All, "ie", "xIxiE", true},          // a first candidate that fails
      {soString, true, 1, All, "kiel", "KIE kie kieL", true}, // at the very end
      {soString, true, 1, All, "kiel", "KIE kie kie", false},
      {soString, true, 1, All, "KIEL", "kiel", true},
      {soString, true, 1, All, "1a", "x11A", true},
      {soString, true, 1, All, "1a", "x11b", false},
      {soString, true, 1, All, "ße", "STRAßE", true},
      {soString, true, 1, All, "", "Kiel", false},
      {soString, true, 1, All, "", "", false},
      {soStringCaseSensitive, false, 1, All, "Kiel", "Kiel", true},
      {soStringCaseSensitive, false, 1, All, "kiel", "Kiel", false},
      {soStringCaseSensitive, false, 3, 4, "Kiel", "xxKielyy", true},
      {soStringCaseSensitive, false, 1, 0, "", "Kiel", true},
      {soStringCaseSensitive, true, 1, All, "IE", "Kiel", false},
      {soStringCaseSensitive, true, 1, All, "ie", "Kiel", true},
      {soStringCaseSensitive, true, 3, 1, "Ki", "Kiel", true},
      {soStringCaseSensitive, true, 1, All, "", "", false},
      {soNumeric, false, 1, All, "3.50", "3.5", true},
      {soNumeric, false, 1, All, "3.50", "3.5 kg", true},
      {soNumeric, false, 1, All, "3.50", "3.51", false},
      {soNumeric, false, 2, 3, "3.5", "x3.5y", true},
      {soNumeric, true, 1, All, "3.50", "3.5", true}, // substring plays no part
      {soNumeric, true, 1, All, "3", "13", false},
      {soNumeric, false, 1, All, "", "", true},
      {soNumeric, false, 1, All, "", "abc", true},
      {soNumeric, false, 1, All, "0", "", true},
      {soNumeric, false, 1, All, "", "1", false},
      {soDate, false, 1, All, "01.02.2024", "01.02.2024", true},
      {soDate, false, 1, All, "01.02.2024", "1.2.2024", true},
      {soDate, false, 1, All, "01.02.2024", "02.02.2024", false},
      {soDate, false, 1, All, "01.02.2024 10:30:00", "01.02.2024 10:30:00", true},
      {soDate, false, 1, All, "01.02.2024 10:30:00", "01.02.2024", false},
      {soDate, false, 3, 10, "01.02.2024", "am01.02.2024!", true},
  };
  for (std::size_t I = 0; I < std::size(Cases); ++I) {
    const Case& C = Cases[I];
    SCOPED_TRACE(::testing::Message()
                 << "case " << I << ": '" << C.Search << "' in '" << C.Cell << "'");
    auto Grid = MakeGrid({{C.Cell}}, 0, 0);
    Grid->SetKeyType(C.KeyType);
    Grid->SetSearchSubstring(C.Substring);
    Grid->SetKeyPos(C.KeyPos);
    Grid->SetKeyLen(C.KeyLen);
    const CellList Expected = C.Matches ? CellList{{0, 0}} : CellList{};
    EXPECT_EQ(AllMatches(*Grid, First(C.Search, true)), Expected);
  }
}

TEST_F(GridSearch, EmptySearchTextMatchesByKeyType) {
  struct Case {
    TKestSortType KeyType;
    bool Substring;
    CellList Matches;
  };
  const Case Cases[] = {
      {soString, false, {{1, 0}, {4, 0}}},
      {soStringCaseSensitive, false, {{1, 0}, {4, 0}}},
      {soString, true, {}},
      {soStringCaseSensitive, true, {}},
      {soNumeric, false, {{0, 0}, {1, 0}, {2, 0}, {4, 0}}},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(::testing::Message()
                 << "key type " << int(C.KeyType) << " substring " << C.Substring);
    auto Grid = MakeGrid({{"abc", "", "0.0", "5", ""}}, 0, 0);
    Grid->SetKeyType(C.KeyType);
    Grid->SetSearchSubstring(C.Substring);
    EXPECT_EQ(AllMatches(*Grid, First("", true)), C.Matches);
  }
}

TEST_F(GridSearch, PropertiesChangedBetweenCallsTakeEffectAtTheNextCall) {
  auto Grid = MakeGrid({{"Kiel", "xxKIEL", "xxkiel", "KIEL"}}, 0, 0);
  int Col = -1;
  int Row = -1;
  ASSERT_TRUE(Grid->FindFirst("kiel", true, Col, Row));
  EXPECT_EQ((TCell{Col, Row}), (TCell{0, 0}));
  Grid->SetKeyType(soStringCaseSensitive);
  Grid->SetKeyPos(3);
  ASSERT_TRUE(Grid->FindNext(Col, Row));
  EXPECT_EQ((TCell{Col, Row}), (TCell{2, 0}));
}

TEST_F(GridSearch, SubstringSearchKeepsTheSearchTextUpperCased) {
  struct Case {
    TKestSortType KeyType;
    bool Substring;
    const char* Search;
    const char* Kept;
  };
  const Case Cases[] = {
      {soString, true, "kiel", "KIEL"},
      {soString, true, "straße 1a", "STRAßE 1A"}, // ß is no letter a to z
      {soString, false, "kiel", "kiel"},
      {soStringCaseSensitive, true, "kiel", "kiel"},
      {soNumeric, true, "1e3", "1e3"},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Search);
    auto Grid = MakeGrid({{"-"}}, 0, 0);
    Grid->SetKeyType(C.KeyType);
    Grid->SetSearchSubstring(C.Substring);
    int Col = -1;
    int Row = -1;
    Grid->FindFirst(C.Search, true, Col, Row);
    EXPECT_EQ(Grid->SearchText(), C.Kept);
  }
}

TEST_F(GridSearch, CaseSensitiveSearchAfterASubstringSearchLooksForTheUpperCaseText) {
  auto Grid = MakeGrid({{"kiel", "kiel", "xKIELx", "kiel"}}, 0, 0);
  Grid->SetSearchSubstring(true);
  int Col = -1;
  int Row = -1;
  ASSERT_TRUE(Grid->FindFirst("kiel", true, Col, Row));
  EXPECT_EQ((TCell{Col, Row}), (TCell{0, 0}));
  Grid->SetKeyType(soStringCaseSensitive);
  EXPECT_EQ(AllMatches(*Grid, [](TKestGrid& G, int& C, int& R) { return G.FindNext(C, R); }),
            (CellList{{2, 0}}));
}

// --- date conversion failures --------------------------------------------------

TEST_F(GridSearch, UnreadableDateKeyFailsAndTheSearchStaysAtThatCell) {
  struct Case {
    const char* Unreadable;
  };
  const Case Cases[] = {{""}, {"kein Datum"}, {"31.02.2024"}};
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Unreadable);
    auto Grid = MakeGrid({{"01.02.2024", "05.05.2020", C.Unreadable, "01.02.2024"}}, 0, 0);
    Grid->SetKeyType(soDate);
    int Col = -1;
    int Row = -1;
    ASSERT_TRUE(Grid->FindFirst("01.02.2024", true, Col, Row));
    EXPECT_EQ((TCell{Col, Row}), (TCell{0, 0}));
    const std::string Message =
        "'" + std::string(C.Unreadable) + "' ist kein gültiges Datum und Zeit";
    for (int Attempt = 0; Attempt < 2; ++Attempt) {
      EXPECT_THROW_MSG(Grid->FindNext(Col, Row), EConvertError, Message);
      EXPECT_TRUE(Grid->SearchActive());
    }
    // Once the cell reads, the search goes on from exactly there.
    Grid->SetCells(2, 0, "1.2.24");
    ASSERT_TRUE(Grid->FindNext(Col, Row));
    EXPECT_EQ((TCell{Col, Row}), (TCell{2, 0}));
  }
}

TEST_F(GridSearch, UnreadableDateSearchTextFailsBeforeAnyCell) {
  auto Grid = MakeGrid({{"01.02.2024"}}, 0, 0);
  Grid->SetKeyType(soDate);
  int Col = -1;
  int Row = -1;
  EXPECT_THROW_MSG(Grid->FindFirst("morgen", true, Col, Row), EConvertError,
                   "'morgen' ist kein gültiges Datum und Zeit");
  EXPECT_TRUE(Grid->SearchExists());
  EXPECT_TRUE(Grid->SearchActive());
}

// --- changing the direction ---------------------------------------------------

TEST_F(GridSearch, ReverseAfterAnExhaustedSearchRestartsFromTheFarEnd) {
  struct Case {
    bool RowWise;
    TCell LastMatch;
  };
  const Case Cases[] = {{true, {1, 2}}, {false, {2, 1}}};
  for (const Case& C : Cases) {
    SCOPED_TRACE(::testing::Message() << "row-wise " << C.RowWise);
    auto Grid = MakeGrid({{"m", "-", "-"}, {"-", "-", "m"}, {"-", "m", "-"}}, 1, 1);
    const CellList Forward = AllMatches(*Grid, First("m", C.RowWise));
    ASSERT_EQ(Forward.size(), 2u);
    Grid->SetReverseSearch(true);
    EXPECT_TRUE(Grid->SearchActive());
    int Col = -1;
    int Row = -1;
    ASSERT_TRUE(Grid->FindNext(Col, Row));
    EXPECT_EQ((TCell{Col, Row}), C.LastMatch);
    EXPECT_EQ((TCell{Col, Row}), Forward.back());
  }
}

TEST_F(GridSearch, ReverseDuringASearchGoesBackOverTheLastMatch) {
  struct Case {
    std::vector<std::string> Row;
    int ForwardMatches; // FindFirst and the FindNext calls after it
    TCell LastForward;
    TCell AfterReverse;
  };
  const Case Cases[] = {
      {{"m", "-", "m", "-", "-", "m"}, 2, {2, 0}, {0, 0}}, // the nearest match before
      {{"m", "-", "m", "m", "-", "m"}, 2, {2, 0}, {2, 0}}, // the cell after matches too
      {{"-", "-", "m", "-", "m"}, 1, {2, 0}, {-1, -1}},    // none before the first match
      {{"-", "-", "m", "m", "-"}, 1, {2, 0}, {2, 0}},      // first match, next one adjacent
      {{"m", "-", "-", "m", "-", "m"}, 2, {3, 0}, {0, 0}},
  };
  for (std::size_t I = 0; I < std::size(Cases); ++I) {
    const Case& C = Cases[I];
    SCOPED_TRACE(::testing::Message() << "case " << I);
    auto Grid = MakeGrid({C.Row}, 0, 0);
    TCell Cell;
    ASSERT_TRUE(Grid->FindFirst("m", true, Cell.Col, Cell.Row));
    for (int Call = 1; Call < C.ForwardMatches; ++Call)
      ASSERT_TRUE(Grid->FindNext(Cell.Col, Cell.Row));
    ASSERT_EQ(Cell, C.LastForward);
    Grid->SetReverseSearch(true);
    const bool Found = Grid->FindNext(Cell.Col, Cell.Row);
    EXPECT_EQ(Found, C.AfterReverse.Col >= 0);
    EXPECT_EQ(Cell, C.AfterReverse);
  }
}

TEST_F(GridSearch, SwitchingBackAndForthWalksTheMatchesAgain) {
  auto Grid = MakeGrid({{"m", "-", "m", "-", "m"}}, 0, 0);
  TCell Cell;
  ASSERT_TRUE(Grid->FindFirst("m", true, Cell.Col, Cell.Row));
  ASSERT_TRUE(Grid->FindNext(Cell.Col, Cell.Row));
  ASSERT_EQ(Cell, (TCell{2, 0}));
  Grid->SetReverseSearch(true);
  ASSERT_TRUE(Grid->FindNext(Cell.Col, Cell.Row));
  EXPECT_EQ(Cell, (TCell{0, 0}));
  // The reverse walk is exhausted now; going forward starts at the first cell.
  EXPECT_FALSE(Grid->SearchActive());
  Grid->SetReverseSearch(false);
  EXPECT_EQ(AllMatches(*Grid, [](TKestGrid& G, int& C, int& R) { return G.FindNext(C, R); }),
            (CellList{{0, 0}, {2, 0}, {4, 0}}));
}

} // namespace
} // namespace kest::test
