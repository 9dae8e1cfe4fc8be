// The grid's change count: every operation that may change what a save
// writes (cells, their order, the counts, a load) moves it on; reading,
// searching, saving, moving the current cell and the fixed counts leave it.
// An undo right after its sort gives back the count from before the sort,
// and no later change ever comes back to a count seen before.
#include <kest/grid/KestGrid.h>
#include <kest/platform/clipboard.h>
#include "grid/KestGridAccess.h"
#include "tests/support/gridtable.h"
#include "tests/support/params.h"
#include "tests/support/tempfolder.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

namespace kest::test {
namespace {

struct TOperationCase : TNamedCase {
  std::function<void(TKestGrid&, const std::string& Folder)> Run;
  bool Changes;
};

class GridChangeCount : public WithCases<testing::Test, TOperationCase> {
protected:
  GridChangeCount() {
    Fill(Grid, {{"k", "v", "w"}, {"3", "x", "c"}, {"1", "a", "y"}, {"2", "b", "z"}}, 1, 0);
    std::ofstream(Folder.Path() / "in.tsv", std::ios::binary) << "k\tv\r\n2\tb\r\n1\ta\r\n";
  }

  TKestGrid Grid;
  TTempFolder Folder{"kest_changecount"};
};

TEST_P(GridChangeCount, MovesOnExactlyWithWhatMayChangeTheCellsTheirOrderOrTheCounts) {
  const TOperationCase& Case = GetParam();
  const std::uint64_t Before = Grid.ChangeCount();
  const Table TextsBefore = Texts(Grid);
  Case.Run(Grid, Folder.Path().string());
  EXPECT_EQ(Grid.ChangeCount() != Before, Case.Changes)
      << "count " << Before << " -> " << Grid.ChangeCount();
  if (!Case.Changes) {
    EXPECT_EQ(Texts(Grid), TextsBefore) << "the case changes nothing";
  }
}

// Cell (1, 1) marked, the grid's other cells not.
void MarkOneCell(TKestGrid& Grid) {
  auto& Store = TKestGridAccess::SelectionMarks(Grid);
  Store.Clear();
  for (const char* Marks : {"000", "010", "000", "000"})
    Store.Add(Marks);
}

int Found(TKestGrid& Grid) {
  int Col = 0, Row = 0;
  return Grid.FindFirst("b", true, Col, Row) ? Row : -1;
}

INSTANTIATE_TEST_SUITE_P(
    Operations, GridChangeCount,
    testing::Values(
        TOperationCase{"SetCells", [](TKestGrid& G, auto&) { G.SetCells(1, 1, "q"); }, true},
        TOperationCase{"SetCellsToItsOwnText",
                       [](TKestGrid& G, auto&) { G.SetCells(1, 1, G.Cells(1, 1)); }, true},
        TOperationCase{"EmptyACell", [](TKestGrid& G, auto&) { G.SetCells(1, 1, ""); }, true},
        TOperationCase{"SetObjects", [](TKestGrid& G, auto&) { G.SetObjects(0, 0, 7); }, true},
        TOperationCase{"RowCount", [](TKestGrid& G, auto&) { G.SetRowCount(9); }, true},
        TOperationCase{"ColCount", [](TKestGrid& G, auto&) { G.SetColCount(2); }, true},
        TOperationCase{"InsertRows", [](TKestGrid& G, auto&) { G.InsertRows(1, 2); }, true},
        TOperationCase{"DeleteRows", [](TKestGrid& G, auto&) { G.DeleteRows(1, 1); }, true},
        TOperationCase{"InsertCols", [](TKestGrid& G, auto&) { G.InsertCols(1, 1); }, true},
        TOperationCase{"DeleteCols", [](TKestGrid& G, auto&) { G.DeleteCols(2, 1); }, true},
        TOperationCase{"SortCompleteRows", [](TKestGrid& G, auto&) { G.SortCompleteRows(0); },
                       true},
        TOperationCase{"SortCompleteColumns", [](TKestGrid& G, auto&) { G.SortCompleteColumns(1); },
                       true},
        TOperationCase{"SortRow", [](TKestGrid& G, auto&) { G.SortRow(1); }, true},
        TOperationCase{"SortAllCols", [](TKestGrid& G, auto&) { G.SortAllCols(); }, true},
        TOperationCase{"AddRow", [](TKestGrid& G, auto&) { G.AddRow("4\td\tw", '\t'); }, true},
        TOperationCase{
            "LoadFromFile",
            [](TKestGrid& G, const std::string& F) { G.LoadFromFile(F + "/in.tsv", "\t"); }, true},
        TOperationCase{"Paste",
                       [](TKestGrid& G, auto&) {
                         MarkOneCell(G);
                         Clipboard().SetText("p");
                         TKestGridAccess::PasteFromClipboard(G);
                       },
                       true},
        TOperationCase{"ReadCells", [](TKestGrid& G, auto&) { (void)Texts(G); }, false},
        TOperationCase{
            "SaveToFile",
            [](TKestGrid& G, const std::string& F) { G.SaveToFile(F + "/out.tsv", "\t"); }, false},
        TOperationCase{"FindFirst", [](TKestGrid& G, auto&) { EXPECT_EQ(Found(G), 3); }, false},
        TOperationCase{"MoveTheCurrentCell",
                       [](TKestGrid& G, auto&) {
                         G.SetCol(2);
                         G.SetRow(3);
                       },
                       false},
        TOperationCase{"FixedCounts",
                       [](TKestGrid& G, auto&) {
                         G.SetFixedRows(2);
                         G.SetFixedCols(1);
                       },
                       false},
        TOperationCase{"RowCountAsItIs", [](TKestGrid& G, auto&) { G.SetRowCount(4); }, false},
        TOperationCase{"CutToClipboard",
                       [](TKestGrid& G, auto&) {
                         MarkOneCell(G);
                         TKestGridAccess::CutToClipboard(G);
                       },
                       true},
        TOperationCase{"CopyToClipboard",
                       [](TKestGrid& G, auto&) {
                         MarkOneCell(G);
                         TKestGridAccess::CopyToClipboard(G);
                       },
                       false},
        TOperationCase{"UndoWithoutASort", [](TKestGrid& G, auto&) { G.UndoSort(); }, false},
        TOperationCase{"SortAndUndo",
                       [](TKestGrid& G, auto&) {
                         G.SortCompleteRows(0);
                         G.UndoSort();
                       },
                       false}),
    CaseName());

// A count stands for one content: where a count comes back (an undo right
// after its sort, and the redo), the cells are those it stood for before,
// and any other change gives a count never seen. A caller comparing counts
// never takes a changed grid for the one it remembered.
TEST(GridChangeCountUndo, ACountComesBackOnlyWithTheContentItStoodFor) {
  TKestGrid Grid;
  Fill(Grid, {{"k", "v"}, {"3", "c"}, {"1", "a"}, {"2", "b"}}, 1, 0);
  std::map<std::uint64_t, Table> Seen;
  auto Step = [&](const char* What, const std::function<void()>& Operation) {
    Operation();
    auto [Known, New] = Seen.emplace(Grid.ChangeCount(), Texts(Grid));
    if (!New) {
      EXPECT_EQ(Known->second, Texts(Grid)) << What << ": count " << Grid.ChangeCount();
    }
    return Grid.ChangeCount();
  };
  const std::uint64_t Unsorted = Step("the start", [] {});
  const std::uint64_t Sorted = Step("a sort", [&] { Grid.SortCompleteRows(0); });
  EXPECT_NE(Sorted, Unsorted);
  EXPECT_EQ(Step("its undo", [&] { Grid.UndoSort(); }), Unsorted);
  EXPECT_EQ(Step("the redo", [&] { Grid.UndoSort(); }), Sorted);
  const std::uint64_t Edited = Step("an edit", [&] { Grid.SetCells(1, 1, "edited"); });
  EXPECT_EQ(Seen.size(), 3u) << "an edit gives a new count";
  Step("an undo after the edit", [&] { Grid.UndoSort(); });
  Step("and its redo", [&] { Grid.UndoSort(); });
  Step("an edit back to the sorted text", [&] { Grid.SetCells(1, 1, "a"); });
  EXPECT_NE(Grid.ChangeCount(), Sorted) << "an edit back to an earlier text counts as a change";
  EXPECT_NE(Grid.ChangeCount(), Edited);
  Step("another sort", [&] { Grid.SortCompleteRows(1); });
  Step("its undo", [&] { Grid.UndoSort(); });
}

} // namespace
} // namespace kest::test
