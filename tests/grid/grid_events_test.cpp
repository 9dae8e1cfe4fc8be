// Handlers of the grid's events (its own and those of the base grid and of
// SortIndex) that clear themselves, change the grid or destroy it while
// the grid raises them. Meant to run under ASan.
#include <kest/grid/KestGrid.h>
#include "tests/basegrid/recorders.h"
#include "tests/grid/gridfiles.h"
#include "tests/support/errors.h"
#include "tests/support/gridevents.h"
#include "tests/support/gridinput.h"
#include "tests/support/gridtable.h"
#include "tests/support/params.h"
#include "tests/support/tempfolder.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace kest::test {
namespace {

using Strings = std::vector<std::string>;

const char* const ChangeRefused = "Operation während einer Listenänderung nicht erlaubt";
const char* const GridDestroyed = "Grid destroyed by its OnProgress handler";

// --- the base grid's events, raised through the grid's own handlers --------

class GridBaseEvent : public ::testing::TestWithParam<TGridEventCase> {
protected:
  // The marks follow every press and key, so the grid goes on after most
  // events.
  static std::unique_ptr<TStringGrid> Make() {
    auto Grid = std::make_unique<TKestGrid>();
    Grid->SetSelectMethod(smFree);
    return Grid;
  }
};

INSTANTIATE_TEST_SUITE_P(EachEvent, GridBaseEvent, ::testing::ValuesIn(BaseGridEvents), CaseName());

KEST_GRID_EVENT_TESTS(GridBaseEvent)

// --- OnDrawCell ------------------------------------------------------------

class DrawCellEvent : public ::testing::Test {
protected:
  DrawCellEvent() : Grid(std::make_unique<TKestGrid>()) {
    Fill(*Grid, TableOf(5, 5, Position), 1, 1);
    Grid->SetClientSize(400, 300);
    Grid->SetCanvas(&Canvas);
    Grid->SetSelectMethod(smFree);
    Click(*Grid, 2, 2);
    Canvas.Calls.clear(); // the marks the click painted at once
  }

  int TextsDrawn() const { return Canvas.CountOf(TDrawnCall::TextCall); }

  TRecordingCanvas Canvas;
  std::unique_ptr<TKestGrid> Grid;
};

TEST_F(DrawCellEvent, AOneShotHandlerMayClearItself) {
  std::string Heard;
  const std::string Tag(64, 'd');
  Grid->SetOnDrawCell([this, &Heard, Tag](TObject*, int, int, TRect, TGridDrawState) {
    Grid->SetOnDrawCell(nullptr);
    Heard += Tag;
  });
  Grid->PaintGrid();
  EXPECT_EQ(Heard, Tag);
  EXPECT_EQ(TextsDrawn(), 25) << "the painting went on";
}

// The painting stops at the cell whose handler destroyed the grid.
TEST_F(DrawCellEvent, AHandlerMayDestroyTheGrid) {
  TKestGrid* Raw = Grid.release();
  int Cells = 0;
  Raw->SetOnDrawCell([&](TObject* Sender, int, int, TRect, TGridDrawState) {
    EXPECT_EQ(Sender, Raw);
    if (++Cells == 7) {
      delete Raw;
      Raw = nullptr;
    }
  });
  Raw->PaintGrid();
  EXPECT_EQ(Raw, nullptr);
  EXPECT_EQ(Cells, 7);
  EXPECT_EQ(TextsDrawn(), 7);
}

// The cells measured before the painting are painted, those beyond the
// new counts as stored texts (empty ones here) and without marks.
TEST_F(DrawCellEvent, AHandlerMayShrinkTheGridAndDropItsMarks) {
  int Cells = 0;
  Grid->SetOnDrawCell([&](TObject*, int, int, TRect, TGridDrawState) {
    if (++Cells != 3)
      return;
    Grid->SetRowCount(1);
    Grid->SetColCount(1);
    Grid->CellStore().ClearLines(true, 0, Grid->CellStore().RowExtent());
  });
  Grid->PaintGrid();
  EXPECT_EQ(Cells, 25);
  EXPECT_EQ(Grid->RowCount(), 1);
  EXPECT_EQ(Grid->ColCount(), 1);
  Canvas.Calls.clear();
  Grid->PaintGrid();
  EXPECT_EQ(Cells, 26);
}

// --- OnProgress ------------------------------------------------------------

// Each piece of work that reports progress, on a grid of Rows rows and two
// columns with a fixed row and column, in Folder.
struct TProgressWork : TNamedCase {
  std::function<void(TKestGrid&, const std::filesystem::path& Folder)> Run;
  bool Sorts = false;
};

const TProgressWork ProgressWorks[] = {
    {{"SaveToFile"},
     [](TKestGrid& G, const std::filesystem::path& F) {
       G.SaveToFile((F / "saved.txt").string(), "\t");
     }},
    {{"LoadFromFile"},
     [](TKestGrid& G, const std::filesystem::path& F) {
       G.LoadFromFile((F / "file.txt").string(), "\t");
     }},
    {{"AppendRowsFromFile"},
     [](TKestGrid& G, const std::filesystem::path& F) {
       G.AppendRowsFromFile((F / "file.txt").string(), "\t", 0);
     }},
    {{"SortCompleteRows"},
     [](TKestGrid& G, const std::filesystem::path&) { G.SortCompleteRows(1); },
     true},
    {{"SortCompleteColumns"},
     [](TKestGrid& G, const std::filesystem::path&) { G.SortCompleteColumns(1); },
     true},
};

class ProgressEvent : public ::testing::TestWithParam<TProgressWork> {
protected:
  ProgressEvent() : Folder("kest_progress_events"), Grid(std::make_unique<TKestGrid>()) {
    Fill(*Grid, {{"", "h"}, {"r", "c"}, {"r", "a"}, {"r", "b"}}, 1, 1);
    WriteBytes(Folder.Path() / "file.txt", "x\ty\r\nu\tv\r\n");
  }

  void Run() { GetParam().Run(*Grid, Folder.Path()); }

  TTempFolder Folder;
  std::unique_ptr<TKestGrid> Grid;
};

INSTANTIATE_TEST_SUITE_P(EachWork, ProgressEvent, ::testing::ValuesIn(ProgressWorks), CaseName());

// The handler's closure, and the text it holds, used to be destroyed by
// its own clearing while it still ran.
TEST_P(ProgressEvent, AOneShotHandlerMayClearItself) {
  std::string Heard;
  const std::string Tag(64, 'p');
  Grid->SetOnProgress([this, &Heard, Tag](TObject*, long long, long long) {
    Grid->SetOnProgress(nullptr);
    Heard += Tag;
    return true;
  });
  Run();
  EXPECT_EQ(Heard, Tag);
  EXPECT_FALSE(Grid->OnProgress());
}

TEST_P(ProgressEvent, AHandlerThatDestroysTheGridEndsTheWorkWithAnError) {
  TKestGrid* Raw = Grid.release();
  Raw->SetOnProgress([&](TObject*, long long, long long) {
    delete Raw;
    Raw = nullptr;
    return true;
  });
  EXPECT_THROW_MSG(GetParam().Run(*Raw, Folder.Path()), KestGridError, GridDestroyed);
  EXPECT_EQ(Raw, nullptr);
}

// What the grid does after a report it does on the grid as the handler
// left it; counts and SortIndex stay in step with the lines.
// A sort goes on over the keys it read, so there the change ends it with
// an error instead.
TEST_P(ProgressEvent, AHandlerMayShrinkTheGrid) {
  bool Shrunk = false;
  Grid->SetOnProgress([&](TObject*, long long, long long) {
    if (!Shrunk) {
      Shrunk = true;
      Grid->SetRowCount(2);
      Grid->SetColCount(1);
    }
    return true;
  });
  if (GetParam().Sorts)
    EXPECT_THROW_MSG(Run(), KestGridError, "Grid changed by a handler during the sort");
  else
    Run();
  EXPECT_TRUE(Shrunk);
  EXPECT_LE(Grid->Row(), Grid->RowCount() - 1);
  EXPECT_LE(Grid->Col(), Grid->ColCount() - 1);
  Grid->UndoSort();
  EXPECT_LE(Grid->SortIndex().Count(), 4);
}

// --- the header click events ----------------------------------------------

struct THeaderClick : TNamedCase {
  bool Columns;            // a click on a column header (OnFixedColClick)
  const char* SortedFirst; // cell (1, 1) after the click-sort
};

const THeaderClick HeaderClicks[] = {{{"OnFixedColClick"}, true, "a"},
                                     {{"OnFixedRowClick"}, false, "2"}};

class HeaderClickEvent : public ::testing::TestWithParam<THeaderClick> {
protected:
  HeaderClickEvent() : Grid(std::make_unique<TKestGrid>()) {
    Fill(*Grid, {{"", "A", "B"}, {"r1", "b", "2"}, {"r2", "a", "3"}}, 1, 1);
    Grid->SetClientSize(400, 300);
    Grid->SetClickSortCols(true);
    Grid->SetClickSortRows(true);
  }

  void Install(TKestGrid& G, std::function<void()> Body) {
    if (GetParam().Columns)
      G.SetOnFixedColClick(Body ? TonFixedColClick([Body](TObject*, int) { Body(); }) : nullptr);
    else
      G.SetOnFixedRowClick(Body ? TonFixedRowClick([Body](TObject*, int) { Body(); }) : nullptr);
  }
  void ClickHeader(TKestGrid& G) {
    if (GetParam().Columns)
      Click(G, 1, 0);
    else
      Click(G, 0, 1);
  }

  std::unique_ptr<TKestGrid> Grid;
};

INSTANTIATE_TEST_SUITE_P(EachHeader, HeaderClickEvent, ::testing::ValuesIn(HeaderClicks),
                         CaseName());

TEST_P(HeaderClickEvent, AOneShotHandlerMayClearItself) {
  std::string Heard;
  const std::string Tag(64, 'h');
  Install(*Grid, [this, &Heard, Tag] {
    Install(*Grid, {});
    Heard += Tag;
  });
  ClickHeader(*Grid);
  EXPECT_EQ(Heard, Tag);
  EXPECT_EQ(Grid->FixedRows(), 1) << "the header press put the fixed lines back";
  EXPECT_EQ(Grid->FixedCols(), 1);
  EXPECT_EQ(Grid->Cells(1, 1), GetParam().SortedFirst) << "the click-sort ran";
}

TEST_P(HeaderClickEvent, AHandlerMayDestroyTheGrid) {
  TKestGrid* Raw = Grid.release();
  Install(*Raw, [&Raw] {
    delete Raw;
    Raw = nullptr;
  });
  Press(*Raw, GetParam().Columns ? 1 : 0, GetParam().Columns ? 0 : 1);
  EXPECT_EQ(Raw, nullptr);
}

// --- SortIndex's change events during the grid's sorts -----------------------

struct TGridSort : TNamedCase {
  std::function<void(TKestGrid&)> Run;
};

const TGridSort GridSorts[] = {
    {{"SortCompleteRows"}, [](TKestGrid& G) { G.SortCompleteRows(1); }},
    {{"SortCompleteColumns"}, [](TKestGrid& G) { G.SortCompleteColumns(1); }},
    {{"SortRow"}, [](TKestGrid& G) { G.SortRow(1); }},
    {{"SortCol"}, [](TKestGrid& G) { G.SortCol(1); }},
    {{"SortAllRows"}, [](TKestGrid& G) { G.SortAllRows(); }},
    {{"SortAllCols"}, [](TKestGrid& G) { G.SortAllCols(); }},
    {{"UndoSort"},
     [](TKestGrid& G) {
       const TNotifyEvent Watching = G.SortIndex().OnBeforeChange();
       G.SortIndex().SetOnBeforeChange(nullptr);
       G.SortCompleteRows(2);
       G.SortIndex().SetOnBeforeChange(Watching);
       G.UndoSort();
     }},
    {{"ReorderCompleteRows"},
     [](TKestGrid& G) {
       TStringList Order;
       for (const char* Value : {"c", "d", "a", "b"})
         Order.Add(Value);
       G.ReorderCompleteRows(1, Order);
     }},
};

class SortIndexEvent : public ::testing::TestWithParam<TGridSort> {
protected:
  SortIndexEvent() {
    Fill(Grid, {{"", "h", "k"}, {"r", "d", "4"}, {"r", "b", "2"}, {"r", "c", "3"}, {"r", "a", "1"}},
         1, 1);
  }
  // Reordering by given values is quick work without progress reports.
  bool Reports() const { return GetParam().Name != std::string("ReorderCompleteRows"); }
  TKestGrid Grid;
};

INSTANTIATE_TEST_SUITE_P(EachSort, SortIndexEvent, ::testing::ValuesIn(GridSorts), CaseName());

// Emptying SortIndex while a sort filled it or read it back ran past its
// items or moved the lines by a permutation of nothing.
TEST_P(SortIndexEvent, EmptyingSortIndexFromOnBeforeChangeIsRefused) {
  TKestGrid Unwatched;
  Fill(Unwatched, Texts(Grid), 1, 1);
  GetParam().Run(Unwatched);

  bool Tried = false;
  std::string Refusal;
  Grid.SortIndex().SetOnBeforeChange([&](TObject*) {
    if (Tried || Grid.SortIndex().Count() == 0)
      return;
    Tried = true;
    Refusal = Raised([&] { Grid.SortIndex().Clear(); });
  });
  GetParam().Run(Grid);
  EXPECT_EQ(Refusal, ErrorText<EListError>(ChangeRefused));
  EXPECT_EQ(Texts(Grid), Texts(Unwatched)) << "the sort went on as without the handler";
}

TEST_P(SortIndexEvent, ARefusalLeftToPropagateFailsTheSortBeforeAnyCellMoves) {
  if (GetParam().Name == std::string("UndoSort"))
    GTEST_SKIP() << "its sort moves the cells before UndoSort is refused";
  const Table Before = Texts(Grid);
  bool Tried = false;
  Grid.SortIndex().SetOnBeforeChange([&](TObject*) {
    if (Tried || Grid.SortIndex().Count() == 0)
      return;
    Tried = true;
    Grid.SortIndex().Clear();
  });
  EXPECT_THROW_MSG(GetParam().Run(Grid), EListError, ChangeRefused);
  EXPECT_EQ(Texts(Grid), Before);
  Grid.UndoSort();
  EXPECT_EQ(Texts(Grid), Before) << "a failed sort leaves nothing to undo";
}

// A permutation found for other counts would bring in lines the grid no
// longer shows and leave an UndoSort that shuffles what it did not sort.
TEST_P(SortIndexEvent, ChangingTheCountsFromAHandlerFailsTheSortBeforeAnyCellMoves) {
  const bool Undo = GetParam().Name == std::string("UndoSort");
  if (Undo)
    Grid.SortCompleteRows(2);
  auto Cells = [&] { return TableOf(3, 5, [&](int C, int R) { return Grid.Cells(C, R); }); };
  const Table Before = Cells();
  bool Shrunk = false;
  Grid.SortIndex().SetOnAfterChange([&](TObject*) {
    if (Shrunk || Grid.SortIndex().Count() == 0)
      return;
    Shrunk = true;
    Grid.SetRowCount(4);
  });
  EXPECT_THROW_MSG(Undo ? Grid.UndoSort() : GetParam().Run(Grid), KestGridError,
                   "Grid changed by a handler during the sort");
  EXPECT_TRUE(Shrunk);
  EXPECT_EQ(Cells(), Before);
  Grid.SetRowCount(5);
  Grid.UndoSort();
  EXPECT_EQ(Cells(), Before) << "a failed sort leaves nothing to undo";
}

// A sort started from inside a sort's notification rewrote SortIndex
// under the outer sort, which then applied a permutation it had not found
// and left an UndoSort that lost and duplicated cells.
TEST_P(SortIndexEvent, ASortFromInsideASortIsRefused) {
  for (const TGridSort& Inner : GridSorts) {
    TKestGrid G;
    Fill(G, Texts(Grid), 1, 1);
    std::string Refusal = "not raised";
    G.SortIndex().SetOnAfterChange([&](TObject*) {
      if (Refusal == "not raised" && G.SortIndex().Count() > 0)
        Refusal = Raised([&] { Inner.Run(G); });
    });
    GetParam().Run(G);
    EXPECT_EQ(Refusal, ErrorText<EListError>(ChangeRefused)) << "inner " << Inner.Name;
    G.SortIndex().SetOnAfterChange(nullptr);
    std::multiset<std::string> Before, After;
    for (const Strings& Row : Texts(G))
      Before.insert(Row.begin(), Row.end());
    G.UndoSort();
    for (const Strings& Row : Texts(G))
      After.insert(Row.begin(), Row.end());
    EXPECT_EQ(After, Before) << "inner " << Inner.Name << ": the undo keeps every cell";
  }
}

// A sort's progress reports come while it holds SortIndex's items and the
// keys it read from the cells: SortIndex refuses to change, as inside its
// own notification, and a change of the grid ends the sort before any
// cell moves, with nothing to undo.
TEST_P(SortIndexEvent, AProgressHandlerMayNotChangeSortIndex) {
  if (!Reports())
    GTEST_SKIP() << GetParam().Name << " reports no progress";
  std::string Refusal = "not raised";
  Grid.SetOnProgress([&](TObject*, long long, long long) {
    if (Refusal == "not raised")
      Refusal = Raised([&] { Grid.SortIndex().Clear(); });
    return true;
  });
  std::multiset<std::string> Before, After;
  for (const Strings& Row : Texts(Grid))
    Before.insert(Row.begin(), Row.end());
  GetParam().Run(Grid);
  EXPECT_EQ(Refusal, ErrorText<EListError>(ChangeRefused));
  for (const Strings& Row : Texts(Grid))
    After.insert(Row.begin(), Row.end());
  EXPECT_EQ(After, Before) << "the sort keeps every cell";
}

TEST_P(SortIndexEvent, AProgressHandlerThatChangesACellEndsTheSort) {
  if (!Reports())
    GTEST_SKIP() << GetParam().Name << " reports no progress";
  bool Changed = false;
  Grid.SetOnProgress([&](TObject*, long long, long long) {
    if (!Changed)
      Grid.SetCells(2, 2, "changed");
    Changed = true;
    return true;
  });
  Table Expected = Texts(Grid);
  Expected[2][2] = "changed";
  EXPECT_THROW_MSG(GetParam().Run(Grid), KestGridError,
                   "Grid changed by a handler during the sort");
  EXPECT_EQ(Texts(Grid), Expected);
  Grid.SetOnProgress(nullptr);
  Grid.UndoSort();
  EXPECT_EQ(Texts(Grid), Expected) << "a failed sort leaves nothing to undo";
}

// A search goes on from the cell it reached: a changed grid ends it.
TEST(SearchProgressEvent, AHandlerThatChangesTheGridEndsTheSearch) {
  TKestGrid Grid;
  Fill(Grid, {{"", "h"}, {"r", "a"}, {"r", "b"}}, 1, 1);
  Grid.SetOnProgress([&](TObject*, long long, long long) {
    Grid.SetRowCount(2);
    return true;
  });
  int Col = 0, Row = 0;
  EXPECT_THROW_MSG(Grid.FindFirst("b", true, Col, Row), KestGridError,
                   "Grid changed by a handler during the search");
  EXPECT_EQ(Grid.RowCount(), 2);
}

} // namespace
} // namespace kest::test
