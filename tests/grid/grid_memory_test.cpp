// Running out of memory: every operation raises EOutOfMemory with the
// platform's message and leaves the grid usable, as it was before the call
// where the operation changes nothing else on the way. Limits are set in
// child processes of their own, so that they end with the child.
#include <kest/grid/KestGrid.h>
#include "tests/grid/gridfiles.h"
#include "tests/support/childprocess.h"
#include "tests/support/errors.h"
#include "tests/support/gridtable.h"
#include "tests/support/params.h"
#include "tests/support/tempfolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

namespace kest::test {
namespace {

namespace fs = std::filesystem;

const std::string OutOfMemory = ErrorText<EOutOfMemory>(msg::OutOfMemory);

// Counts, texts and the objects of the first column: what an operation that
// ran out of memory must leave as it found it.
std::string Snapshot(const TKestGrid& Grid) {
  std::string Text = std::to_string(Grid.ColCount()) + "x" + std::to_string(Grid.RowCount());
  for (const auto& Row : Texts(Grid)) {
    Text += "\n";
    for (const std::string& Cell : Row)
      Text += Cell + "|";
  }
  for (int R = 0; R < Grid.RowCount(); ++R)
    Text += " " + std::to_string(Grid.Objects(0, R));
  return Text;
}

class GridMemory : public ::testing::Test {
protected:
  void SetUp() override {
    if (AddressSanitizer)
      GTEST_SKIP() << "ASan's allocator ends the process where memory runs out";
  }
  TTempFolder Folder{"kest_memory"};
  const fs::path Dir = Folder.Path();
};

// Numbered lines of a few cells, one of them a long text, at least Size
// bytes: the texts rather than the references to them fill the memory.
void WriteManyRows(const fs::path& Path, std::size_t Size) {
  const std::string Filler(1000, 'y');
  std::string Text;
  for (int K = 0; Text.size() < Size; ++K)
    Text += "row" + std::to_string(K) + "\t" + Filler + "\t" + std::to_string(K % 977) + "\r\n";
  WriteBytes(Path, Text);
}

// The grid's storage may still hold most of the memory the process may take
// after such a load; a small file must then still load and sort, though its
// longest text needs more room than the store's last block has left.
TEST_F(GridMemory, AfterALoadRanOutOfMemoryASmallFileLoadsAndSorts) {
  const std::size_t Limit = AddressSpace() + (96 << 20);
  const fs::path Big = Dir / "big.txt";
  const fs::path Small = Dir / "small.txt";
  const std::string Long(256 << 10, 'x');
  WriteManyRows(Big, 160 << 20);
  WriteBytes(Small, "name\tn\r\n" + Long + "\t3\r\naa\t1\r\nbb\t2\r\n");
  EXPECT_EQ(InChild([&] {
              TFindings Found;
              TKestGrid Grid;
              LimitAddressSpace(Limit);
              Found.ExpectEqual(Raised([&] { Grid.LoadFromFile(Big.string(), "\t"); }), OutOfMemory,
                                "loading the big file");
              Found.ExpectEqual(Raised([&] { Grid.LoadFromFile(Small.string(), "\t"); }), "",
                                "loading the small file");
              Grid.SetFixedCols(0); // whole rows move
              Grid.SetKeyType(soNumeric);
              Found.ExpectEqual(Raised([&] { Grid.SortCompleteRows(1); }), "", "sorting it");
              Found.ExpectEqual(Snapshot(Grid).substr(0, 24), "2x4\nname|n|\naa|1|\nbb|2|\n",
                                "the sorted small file");
              Found.Expect(Grid.Cells(0, 3) == Long && Grid.Cells(1, 3) == "3", "its long row");
              return Found.Text();
            }),
            "");
}

struct TGridMemoryLargeTextCase : TNamedCase {
  std::function<void(TKestGrid&, const std::string&)> Store;
};

using GridMemoryLargeText = WithCases<GridMemory, TGridMemoryLargeTextCase>;

// A line of two cells, "a" and a text larger than the memory left: each
// operation that would store it raises EOutOfMemory and changes nothing,
// counts included.
TEST_P(GridMemoryLargeText, StoringATextLargerThanMemoryLeavesTheGridAsItWas) {
  const TGridMemoryLargeTextCase& Case = GetParam();
  EXPECT_EQ(InChild([&] {
              TFindings Found;
              TKestGrid Grid;
              Fill(Grid, TableOf(3, 4, Position), 1, 1);
              const std::string Before = Snapshot(Grid);
              const std::string Big = "a;" + std::string(256 << 20, 'b');
              LimitAddressSpace(AddressSpace() + (64 << 20));
              Found.ExpectEqual(Raised([&] { Case.Store(Grid, Big); }), OutOfMemory, "storing");
              Found.ExpectEqual(Snapshot(Grid), Before, "the grid afterwards");
              Found.Expect(Grid.SortIndex().Count() == 0, "the sort list is empty");
              return Found.Text();
            }),
            "");
}

INSTANTIATE_TEST_SUITE_P(
    Stores, GridMemoryLargeText,
    testing::Values(
        TGridMemoryLargeTextCase{
            "SetCells", [](TKestGrid& G, const std::string& Big) { G.SetCells(1, 1, Big); }},
        TGridMemoryLargeTextCase{
            "ModifyRow", [](TKestGrid& G, const std::string& Big) { G.ModifyRow(1, Big, ";"); }},
        TGridMemoryLargeTextCase{
            "ModifyCol", [](TKestGrid& G, const std::string& Big) { G.ModifyCol(1, Big, ";"); }},
        TGridMemoryLargeTextCase{"AddRow",
                                 [](TKestGrid& G, const std::string& Big) { G.AddRow(Big, ';'); }},
        TGridMemoryLargeTextCase{"AddCol",
                                 [](TKestGrid& G, const std::string& Big) { G.AddCol(Big, ';'); }},
        TGridMemoryLargeTextCase{
            "SortIndex().Add",
            [](TKestGrid& G, const std::string& Big) { G.SortIndex().Add(Big); }}),
    CaseName());

struct TGridMemoryInsertCase : TNamedCase {
  std::function<void(TKestGrid&)> Insert;
};

using GridMemoryInsert = WithCases<GridMemory, TGridMemoryInsertCase>;

// Inserting more lines than memory can map fails before any cell moves.
TEST_P(GridMemoryInsert, InsertingMoreLinesThanMemoryHoldsLeavesTheGridAsItWas) {
  const TGridMemoryInsertCase& Case = GetParam();
  EXPECT_EQ(InChild([&] {
              TFindings Found;
              TKestGrid Grid;
              Fill(Grid, TableOf(3, 4, Position), 1, 1);
              Grid.SetObjects(0, 2, 42);
              const std::string Before = Snapshot(Grid);
              LimitAddressSpace(AddressSpace() + (256 << 20));
              Found.ExpectEqual(Raised([&] { Case.Insert(Grid); }), OutOfMemory, "inserting");
              Found.ExpectEqual(Snapshot(Grid), Before, "the grid afterwards");
              return Found.Text();
            }),
            "");
}

INSTANTIATE_TEST_SUITE_P(
    Inserts, GridMemoryInsert,
    testing::Values(TGridMemoryInsertCase{"a billion rows",
                                          [](TKestGrid& G) { G.InsertRows(1, 1000000000); }},
                    TGridMemoryInsertCase{"half a billion columns",
                                          [](TKestGrid& G) { G.InsertCols(1, 500000000); }}),
    CaseName());

// Ten million empty columns in a grid of a thousand rows: the inserted
// columns are empty, everything from column 1 on sits that far right, with
// its objects, and cells stored below RowCount stay where they were.
TEST_F(GridMemory, InsertingManyEmptyColumnsMovesTheCellsAfterThem) {
  constexpr int Inserted = 10000000;
  TKestGrid Grid;
  Fill(Grid, TableOf(3, 1000, Position), 1, 1);
  Grid.SetObjects(1, 7, 99);
  Grid.SetCells(1, 1500, "below the grid");
  Grid.InsertCols(1, Inserted);
  ASSERT_EQ(Grid.ColCount(), 3 + Inserted);
  for (int R : {0, 7, 999}) {
    EXPECT_EQ(Grid.Cells(0, R), Position(0, R)) << "row " << R;
    EXPECT_EQ(Grid.Cells(1, R), "") << "row " << R;
    EXPECT_EQ(Grid.Cells(Inserted, R), "") << "row " << R;
    EXPECT_EQ(Grid.Cells(Inserted + 1, R), Position(1, R)) << "row " << R;
    EXPECT_EQ(Grid.Cells(Inserted + 2, R), Position(2, R)) << "row " << R;
  }
  EXPECT_EQ(Grid.Objects(Inserted + 1, 7), 99);
  EXPECT_EQ(Grid.Objects(1, 7), 0);
  EXPECT_EQ(Grid.Cells(1, 1500), "below the grid");
  EXPECT_EQ(Grid.Cells(Inserted + 1, 1500), "");
}

} // namespace
} // namespace kest::test
