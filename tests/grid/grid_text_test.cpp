// Splitting lines into rows and columns, loading, appending and saving
// separated text files, inserting and deleting lines, assign.
//
// Sections:
//   ModifyRow / ModifyCol
//   loading
//   saving
//   inserting and deleting
//   assign
#include <kest/grid/KestGrid.h>
#include "grid/KestGridAccess.h"
#include "tests/grid/gridfiles.h"
#include "tests/support/childprocess.h"
#include "tests/support/errors.h"
#include "tests/support/gridtable.h"
#include "tests/support/params.h"
#include "tests/support/tempfolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace kest::test {
namespace {

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;

// Every test gets a folder of its own and a 6 x 6 grid whose cells say
// where they were ("o<col><row>"), so that kept texts are easy to see.
class GridText : public ::testing::Test {
protected:
  void SetUp() override { Reset(); }
  // Parameterised tests call this again, and loops call it for another round. A new grid object is
  // needed, not only a refill, because cells stored beyond the counts outlive a change of counts
  // and would leak into the next round.
  void Reset() {
    Grid = std::make_unique<TKestGrid>();
    // One fixed row and one fixed column are the starting state. Tests that shrink the grid to a
    // single line therefore also see the fixed counts lowered.
    Fill(*Grid, TableOf(6, 6, Old), 1, 1);
  }
  // The column comes first, as in Cells: Old(3, 1) is "o31". The text names one cell only while
  // both indices have one digit, since Old(1, 11) and Old(11, 1) are both "o111".
  static std::string Old(int C, int R) { return "o" + std::to_string(C) + std::to_string(R); }

  // Writes Bytes unchanged into the test's folder and returns the path. A second call with the
  // same name replaces the whole content, so loops can reuse the default name. Tests that count
  // the folder's entries pass names of their own.
  std::string File(const std::string& Bytes, const std::string& Name = "data.txt") {
    fs::path Path = Dir / Name;
    WriteBytes(Path, Bytes);
    return Path.string();
  }

  TTempFolder Folder{"kest_text"};
  // Must stay below Folder: members are initialised in the order of declaration, and this one
  // reads Folder.Path().
  const fs::path Dir = Folder.Path();
  std::unique_ptr<TKestGrid> Grid;
};

// --- ModifyRow / ModifyCol ------------------------------------------------------------------

struct SplitCase : TNamedCase {
  std::string Line;
  std::string Separator;
  // The expected pieces in order. Their number is also the expected return value of ModifyRow and
  // ModifyCol, and it must not exceed 6, because the tests look at six cells only.
  Strings Pieces;
};

using GridTextSplit = WithCases<GridText, SplitCase>;

// Row 2 is split over and row 1 is watched as its neighbour. With "a;b;;c" the call returns 4,
// columns 0 to 3 become "a", "b", "" and "c", and columns 4 and 5 still read "o42" and "o52". The
// empty piece overwrites its cell; only cells after the last piece are kept.
TEST_P(GridTextSplit, ModifyRowWritesThePiecesAndKeepsTheCellsAfterThem) {
  const SplitCase& Case = GetParam();
  Reset();
  EXPECT_EQ(Grid->ModifyRow(2, Case.Line, Case.Separator), static_cast<int>(Case.Pieces.size()));
  for (int C = 0; C < 6; ++C) {
    std::string Expected = C < static_cast<int>(Case.Pieces.size()) ? Case.Pieces[C] : Old(C, 2);
    EXPECT_EQ(Grid->Cells(C, 2), Expected) << "column " << C;
    EXPECT_EQ(Grid->Cells(C, 1), Old(C, 1));
  }
  EXPECT_EQ(Grid->RowCount(), 6);
  EXPECT_EQ(Grid->ColCount(), 6);
}

// The same cases turned by ninety degrees: "a;b;" gives three pieces, so rows 0 to 2 of column 3
// become "a", "b" and "", while row 3 still reads "o33". Column 2 must not change.
TEST_P(GridTextSplit, ModifyColWritesThePiecesDownTheColumn) {
  const SplitCase& Case = GetParam();
  Reset();
  EXPECT_EQ(Grid->ModifyCol(3, Case.Line, Case.Separator), static_cast<int>(Case.Pieces.size()));
  for (int R = 0; R < 6; ++R) {
    std::string Expected = R < static_cast<int>(Case.Pieces.size()) ? Case.Pieces[R] : Old(3, R);
    EXPECT_EQ(Grid->Cells(3, R), Expected) << "row " << R;
    EXPECT_EQ(Grid->Cells(2, R), Old(2, R));
  }
}

// A line with n separators gives n + 1 pieces, so even an empty line gives one empty piece, which
// clears the first cell. An empty separator matches nowhere and the line stays whole. Matches are
// taken from the left without overlap: in "a:::b" the "::" at offset 1 is used up, and ":b"
// remains. In the long case the separators sit at offsets 15, 32 and 33, the last byte of one
// sixteen-byte block and the first two of another.
INSTANTIATE_TEST_SUITE_P(
    Lines, GridTextSplit,
    testing::Values(
        SplitCase{"EmptyPiece", "a;b;;c", ";", {"a", "b", "", "c"}},
        SplitCase{"SeparatorAtTheEnd", "a;b;", ";", {"a", "b", ""}},
        SplitCase{"EmptyLine", "", ";", {""}}, SplitCase{"EmptySeparator", "a;b", "", {"a;b"}},
        SplitCase{"TwoByteSeparator", "x::y", "::", {"x", "y"}},
        SplitCase{"TwoByteSeparatorOverlapping", "a:::b", "::", {"a", ":b"}},
        SplitCase{"SeparatorAlone", ";", ";", {"", ""}},
        // Separators on both sides of sixteen-byte boundaries.
        SplitCase{"SeparatorsAtSixteenByteBoundaries",
                  "0123456789abcde;0123456789abcdef;;",
                  ";",
                  {"0123456789abcde", "0123456789abcdef", "", ""}},
        SplitCase{
            "SeparatorAfterSixteenBytes", "0123456789abcdef;x", ";", {"0123456789abcdef", "x"}},
        SplitCase{"BytesAbove127AroundALongPiece",
                  "\xff\x80;0123456789abcdefghijklmn;\xfe",
                  ";",
                  {"\xff\x80", "0123456789abcdefghijklmn", "\xfe"}}),
    CaseName());

// Eight pieces go into a grid of six columns: the counts stay at 6, yet "g" and "h" are stored in
// columns 6 and 7 and can be read back through Cells. The object at (0, 1) survives although the
// text of that cell is replaced by "a".
TEST_F(GridText, ModifyWritesPastTheCountsIntoStorageAndLeavesObjects) {
  Grid->SetObjects(0, 1, 42);
  EXPECT_EQ(Grid->ModifyRow(1, "a,b,c,d,e,f,g,h", ","), 8);
  EXPECT_EQ(Grid->ColCount(), 6);
  EXPECT_EQ(Grid->Cells(7, 1), "h");
  EXPECT_EQ(Grid->Objects(0, 1), 42);
  EXPECT_EQ(Grid->ModifyCol(1, "1,2,3,4,5,6,7", ","), 7);
  EXPECT_EQ(Grid->RowCount(), 6);
  EXPECT_EQ(Grid->Cells(1, 6), "7");
}

TEST_F(GridText, ModifyWithANegativeIndexRaisesTheGridIndexError) {
  EXPECT_THROW_MSG(Grid->ModifyRow(-1, "a", ";"), EInvalidGridOperation, msg::GridIndexError);
  EXPECT_THROW_MSG(Grid->ModifyCol(-1, "a", ";"), EInvalidGridOperation, msg::GridIndexError);
}

TEST_F(GridText, AddRowAndAddColAppendOneLine) {
  // The grid shrinks to 2 x 2, but the store still holds the "o" texts outside it. The checks
  // below depend on these leftovers.
  Fill(*Grid, {{"h1", "h2"}, {"x", "y"}}, 1, 0);
  Grid->AddRow("p,q,r", ',');
  EXPECT_EQ(Texts(*Grid), (Table{{"h1", "h2"}, {"x", "y"}, {"p", "q"}}));
  // The third piece lies past ColCount, which AddRow leaves at 2. It has replaced the stored
  // "o22", and the wider grid below shows it without another write.
  EXPECT_EQ(Grid->Cells(2, 2), "r");
  Grid->SetColCount(3);
  EXPECT_EQ(Grid->Cells(2, 2), "r");

  // The new column has index 3, the old ColCount. Two pieces fill rows 0 and 1 of three, so row 2
  // shows what the store held at (3, 2).
  Grid->AddCol("c0|c1", '|');
  EXPECT_EQ(Grid->ColCount(), 4);
  EXPECT_EQ(Column(*Grid, 3), (Strings{"c0", "c1", "o32"})) << "row 2 keeps its stored text";
}

// --- loading ----------------------------------------------------------------------------------

struct LoadCase : TNamedCase {
  std::string Bytes;
  Table Expected; // the grid after loading, at its new counts
};

using GridTextLoad = WithCases<GridText, LoadCase>;

// Texts reads exactly RowCount by ColCount cells, so this one comparison also checks the new
// counts: a row or column too many or too few makes the tables differ.
TEST_P(GridTextLoad, LoadFromFileSplitsLinesByTheFileRules) {
  const LoadCase& Case = GetParam();
  Reset();
  Grid->LoadFromFile(File(Case.Bytes), ";");
  EXPECT_EQ(Texts(*Grid), Case.Expected);
}

// ColCount becomes the width of the widest line: 3, 5 and 4 cells give five columns, and the first
// row ends in the stored "o30" and "o40". Whether a lone LF ends a line depends on a CR being
// present before byte 26: "a\nb;c\r\nd\r\n" has one, so "a\nb" is a single cell. The strings with
// NUL bytes are built with an explicit length, because construction from a plain literal would
// stop at the first NUL.
INSTANTIATE_TEST_SUITE_P(
    Files, GridTextLoad,
    testing::Values(
        LoadCase{"3, 5 and 4 cells: short rows keep their old texts",
                 "a;b;c\r\nd;e;f;g;h\r\ni;j;k;l\r\n",
                 {{"a", "b", "c", "o30", "o40"},
                  {"d", "e", "f", "g", "h"},
                  {"i", "j", "k", "l", "o42"}}},
        LoadCase{"a blank line gives no row", "a;b\r\n\r\nc;d\r\n", {{"a", "b"}, {"c", "d"}}},
        LoadCase{"lone CR ends lines", "a;b\rc;d\r", {{"a", "b"}, {"c", "d"}}},
        LoadCase{"CR CR LF: an empty line between", "a\r\r\nb", {{"a"}, {"b"}}},
        LoadCase{"with a CR in the file, a lone LF is text",
                 "a\nb;c\r\nd\r\n",
                 {{"a\nb", "c"}, {"d", "o11"}}},
        LoadCase{"LF after CR LF starts the next line's text", "a\r\n\nb\r\n", {{"a"}, {"\nb"}}},
        LoadCase{"no CR at all: LF ends lines", "a;b\nc;d\n", {{"a", "b"}, {"c", "d"}}},
        LoadCase{"no CR at all: empty lines skipped", "a\n\n\nb", {{"a"}, {"b"}}},
        LoadCase{"a CR after byte 26 does not count", "a\nb\x1a\r\n", {{"a"}, {"b"}}},
        LoadCase{"byte 26 ends the data", "a;b\r\nc;d\x1a\r\ne;f\r\n", {{"a", "b"}, {"c", "d"}}},
        LoadCase{"the last line needs no end", "a;b\r\nc", {{"a", "b"}, {"c", "o11"}}},
        LoadCase{"a line of blanks is a row", "  \r\nx\r\n", {{"  "}, {"x"}}},
        LoadCase{"NUL bytes are text",
                 std::string("a\0b;c\r\n\0\r\n", 10),
                 {{std::string("a\0b", 3), "c"}, {std::string(1, '\0'), "o11"}}}),
    CaseName());

TEST_F(GridText, LoadingNothingLeavesOneCellWithItsOldText) {
  // The last entry is split into two literals because a hexadecimal escape takes in as many hex
  // digits as follow: written together, the "a" of "a;b" would become part of the escape.
  const std::string Contents[] = {"", "\r\n\r\n", "\n\n",
                                  "\x1a"
                                  "a;b\r\n"};
  for (const std::string& Bytes : Contents) {
    Reset();
    Grid->LoadFromFile(File(Bytes), ";");
    // A grid has at least one line in each direction, so no rows still means a 1 x 1 grid. Nothing
    // is written into that cell, which is why it shows "o00" and not an empty text. The fixed row
    // and column from Reset no longer fit and drop to 0.
    EXPECT_EQ(Grid->RowCount(), 1);
    EXPECT_EQ(Grid->ColCount(), 1);
    EXPECT_EQ(Grid->FixedRows(), 0);
    EXPECT_EQ(Grid->FixedCols(), 0);
    EXPECT_EQ(Grid->Cells(0, 0), "o00");
    EXPECT_EQ(Grid->Cells(1, 0), "o10") << "cells beyond the counts keep their texts";
  }
}

struct TGridTextLoadRowCountCase : TNamedCase {
  int FixedRows;
  // A value of 0 or more is set as the saved count together with the header click flag; it then
  // takes the place of FixedRows as the effective count.
  int SavedFixedRows; // -1: no header press in progress
  // The effective fixed rows plus one: the last row at the moment when RowCount first changes.
  int ExpectedRow;
};

using GridTextLoadRowCount = WithCases<GridText, TGridTextLoadRowCountCase>;

// RowCount is left alone while the row index is within the effective fixed
// rows; the first change after them moves the current cell into the
// smaller grid, and everything after only grows it.
TEST_P(GridTextLoadRowCount, LoadingGrowsRowCountOnlyPastTheEffectiveFixedRows) {
  const TGridTextLoadRowCountCase& C = GetParam();
  Reset();
  Grid->SetRowCount(10);
  Grid->SetFixedRows(C.FixedRows);
  Grid->SetRow(9);
  if (C.SavedFixedRows >= 0) {
    Grid->SetSavedFixedRows(C.SavedFixedRows);
    TKestGridAccess::SetHeaderClick(*Grid, true);
  }
  Grid->LoadFromFile(File("r0\r\nr1\r\nr2\r\nr3\r\nr4\r\nr5\r\n"), ";");
  EXPECT_EQ(Grid->RowCount(), 6);
  EXPECT_EQ(Grid->FixedRows(), C.FixedRows) << "never lowered inside the loop";
  EXPECT_EQ(Grid->Row(), C.ExpectedRow) << "fixed rows " << C.FixedRows;
  EXPECT_EQ(Column(*Grid, 0), (Strings{"r0", "r1", "r2", "r3", "r4", "r5"}));
}

INSTANTIATE_TEST_SUITE_P(FixedRows, GridTextLoadRowCount,
                         testing::Values(TGridTextLoadRowCountCase{"NoFixedRows", 0, -1, 1},
                                         TGridTextLoadRowCountCase{"OneFixedRow", 1, -1, 2},
                                         TGridTextLoadRowCountCase{"TwoFixedRows", 2, -1, 3},
                                         TGridTextLoadRowCountCase{
                                             "OneFixedRowDuringAHeaderPressOfThree", 1, 3, 4}),
                         CaseName());

// The only line has index 0, which is within the three fixed rows, so the growth during loading
// does not touch RowCount. It still has to end at 1, and the fixed rows must then give way to 0.
TEST_F(GridText, LoadingFewerLinesThanFixedRowsLowersThem) {
  Grid->SetFixedRows(3);
  Grid->LoadFromFile(File("only\r\n"), ";");
  EXPECT_EQ(Grid->RowCount(), 1);
  EXPECT_EQ(Grid->FixedRows(), 0);
  EXPECT_EQ(Grid->Cells(0, 0), "only");
}

// Lines longer than any read block, with their ends on and around the block
// borders (a CR as the last byte of a block, its LF as the next block's first).
TEST_F(GridText, LoadsLinesOfSeveralMegabytesWhole) {
  // Around 4 MiB the line end moves over the border: with length 4 MiB - 2 the CR and LF are the
  // last two bytes before it, with 4 MiB - 1 the border falls between them, and with 4 MiB both
  // come after it. The last length spans more than two such blocks and ends away from a border.
  const std::size_t Lengths[] = {(4u << 20) - 2, (4u << 20) - 1, 4u << 20, (9u << 20) + 7};
  for (std::size_t Length : Lengths) {
    Reset();
    std::string Big(Length, 'x');
    // A NUL in the middle shows that the text is carried by length: code that stopped at a
    // terminator would keep only half of the line.
    Big[Length / 2] = '\0';
    Grid->LoadFromFile(File(Big + "\r\n" + "p;q\r\n"), ";");
    ASSERT_EQ(Grid->RowCount(), 2) << Length;
    EXPECT_EQ(Grid->ColCount(), 2);
    // Compared inside EXPECT_TRUE so that a failure prints the length and not megabytes of text.
    EXPECT_TRUE(Grid->CellView(0, 0) == Big) << Length;
    EXPECT_EQ(Grid->Cells(1, 0), "o10");
    EXPECT_EQ(Grid->Cells(0, 1), "p");
    EXPECT_EQ(Grid->Cells(1, 1), "q");
  }
}

// Enough rows to span several read blocks, so that ordinary lines are cut
// at block borders too.
struct TLineEndCase : TNamedCase {
  const char* LineEnd;
};

using GridTextBlocks = WithCases<GridText, TLineEndCase>;

// The rows differ in length, so over about 7 million bytes the block borders fall at varying
// places inside them. Both columns are computed from the row number, which makes a lost, doubled
// or shifted row show at the first wrong index.
TEST_P(GridTextBlocks, LoadsManyRowsAcrossReadBlocks) {
  const std::string LineEnd = GetParam().LineEnd;
  const int Rows = 400000;
  std::string Bytes;
  for (int R = 0; R < Rows; ++R)
    Bytes += "row" + std::to_string(R) + "\t" + std::to_string(R * 7) + LineEnd;
  Grid->LoadFromFile(File(Bytes), "\t");
  // ASSERT and not EXPECT: the loop below relies on these counts, and inside it the first mismatch
  // ends the test instead of reporting hundreds of thousands of rows.
  ASSERT_EQ(Grid->RowCount(), Rows);
  ASSERT_EQ(Grid->ColCount(), 2);
  for (int R = 0; R < Rows; ++R) {
    ASSERT_EQ(Grid->CellView(0, R), "row" + std::to_string(R));
    ASSERT_EQ(Grid->CellView(1, R), std::to_string(R * 7));
  }
}

INSTANTIATE_TEST_SUITE_P(LineEnds, GridTextBlocks,
                         testing::Values(TLineEndCase{"CR LF", "\r\n"}, TLineEndCase{"LF", "\n"},
                                         TLineEndCase{"CR", "\r"}),
                         CaseName());

struct TAppendCase : TNamedCase {
  std::string Bytes;
  // Counts lines of the file, including empty ones. Zero and negative values skip nothing, and a
  // value beyond the last line appends nothing.
  int SkipLines;
  Table Expected;
};

using GridTextAppend = WithCases<GridText, TAppendCase>;

// Two rows of two cells are there first, so appended lines start at row 2. Unlike LoadFromFile, a
// longer line does not widen the grid.
TEST_P(GridTextAppend, AppendRowsFromFileSkipsLinesAndKeepsColCount) {
  const TAppendCase& C = GetParam();
  Reset();
  Fill(*Grid, {{"a", "b"}, {"c", "d"}}, 1, 0);
  Grid->AppendRowsFromFile(File(C.Bytes), ";", C.SkipLines);
  EXPECT_EQ(Texts(*Grid), C.Expected);
}

// An empty line uses up one skip but makes no row. "\r\nx;y\r\n" therefore gives the same grid
// with a skip of 1, which drops the blank line, and of 0, where the blank line yields nothing.
// One-cell lines show "o12" and "o13" in column 1, the texts stored below the two filled rows.
INSTANTIATE_TEST_SUITE_P(
    Files, GridTextAppend,
    testing::Values(
        TAppendCase{"SkipsTheHeaderAndCutsLongLines",
                    "h1;h2\r\nx;y;z\r\nu;v\r\n",
                    1,
                    {{"a", "b"}, {"c", "d"}, {"x", "y"}, {"u", "v"}}},
        TAppendCase{"SkipsMoreLinesThanThereAre", "h1;h2\r\nx;y\r\n", 5, {{"a", "b"}, {"c", "d"}}},
        TAppendCase{
            "AnEmptyLineCountsAsSkipped", "\r\nx;y\r\n", 1, {{"a", "b"}, {"c", "d"}, {"x", "y"}}},
        TAppendCase{
            "AnEmptyLineGivesNoRow", "\r\nx;y\r\n", 0, {{"a", "b"}, {"c", "d"}, {"x", "y"}}},
        TAppendCase{"ANegativeSkipSkipsNothing",
                    "x\ny\n",
                    -3,
                    {{"a", "b"}, {"c", "d"}, {"x", "o12"}, {"y", "o13"}}}),
    CaseName());

// A short appended line leaves the cells after it as they were stored.
TEST_F(GridText, AppendingShortLinesKeepsTheCellsBeyondColCount) {
  Reset();
  Fill(*Grid, {{"a", "b"}, {"c", "d"}}, 1, 0);
  Grid->AppendRowsFromFile(File("x\ny\n"), ";", -3);
  // Widening makes column 2 visible. Row 2 came from the one-piece line "x", so its third cell
  // must still be the stored "o22".
  Grid->SetColCount(3);
  EXPECT_EQ(Grid->Cells(2, 2), "o22");
}

// The counterpart to cutting: "z" is outside the two visible columns but is stored at (2, 1),
// where it replaces "o21".
TEST_F(GridText, AppendingStoresPiecesBeyondColCount) {
  Fill(*Grid, {{"a", "b"}}, 0, 0);
  Grid->AppendRowsFromFile(File("x;y;z\r\n"), ";", 0);
  EXPECT_EQ(Grid->ColCount(), 2);
  EXPECT_EQ(Grid->Cells(2, 1), "z");
}

TEST_F(GridText, AMissingOrUnreadableFileLeavesTheGridUnchanged) {
  fs::create_directory(Dir / "folder");
  const std::string Names[] = {(Dir / "missing.txt").string(), (Dir / "folder").string(),
                               (Dir / "nofolder" / "x.txt").string(), ""};
  // Fixed rows and current row are moved away from their starting values so that a load which
  // shrinks the grid before it has opened the file is noticed: that would lower one or both.
  Grid->SetFixedRows(2);
  Grid->SetRow(4);
  const Table Before = Texts(*Grid);
  for (const std::string& Name : Names) {
    for (int Append = 0; Append < 2; ++Append) {
      // Both ways of loading must fail alike, with the same exception and message, and the checks
      // after each failure include the state left by the ones before.
      const auto Load = [&] {
        if (Append)
          Grid->AppendRowsFromFile(Name, ";", 0);
        else
          Grid->LoadFromFile(Name, ";");
      };
      EXPECT_THROW_MSG(Load(), KestGridError, "File " + Name + " not found")
          << Name << (Append ? ", appended" : ", loaded");
      EXPECT_EQ(Texts(*Grid), Before);
      EXPECT_EQ(Grid->FixedRows(), 2);
      EXPECT_EQ(Grid->Row(), 4);
    }
  }
}

// The kernel's view of our own memory opens fine but fails to read at
// offset 0, which is a read error after opening.
TEST_F(GridText, AReadErrorRaisesTheInOutError) {
  const std::string Name = "/proc/self/mem";
  const Table Before = Texts(*Grid);
  // The error type differs from that of a file that cannot be opened: this one carries the errno
  // text, here for EIO. The grid must be unchanged here too.
  EXPECT_THROW_MSG(Grid->LoadFromFile(Name, ";"), EInOutError, ReadMessage(EIO, Name));
  EXPECT_EQ(Texts(*Grid), Before);
}

// Special files read as far as they hold data: a FIFO without a writer
// as an empty file, at once; a device is no file of rows and is refused as
// a folder is; a pipe that never ends runs out of memory as a file too
// large for it does. Each runs in a child under an alarm, so that a load
// that blocks fails instead of holding up the suite.
TEST_F(GridText, LoadingSpecialFilesEnds) {
  const std::string Fifo = (Dir / "fifo").string();
  // Opening a FIFO for reading normally waits for a writer. None exists in this test, so a load
  // that opened it that way would hang until the alarm.
  ASSERT_EQ(::mkfifo(Fifo.c_str(), 0600), 0);
  const std::string NotFound = ErrorText<KestGridError>("File /dev/zero not found");
  EXPECT_EQ(InChild([&] {
              ::alarm(10);
              TFindings Found;
              // Raised gives an empty text when nothing was thrown, so comparing with "" means
              // that the load succeeded. Findings are collected as text because the child hands
              // its result back as a string, which the parent compares with "".
              Found.ExpectEqual(Raised([&] { Grid->LoadFromFile(Fifo, ";"); }), "",
                                "loading a FIFO without a writer");
              // The same result as for an empty regular file: one cell that keeps its old text.
              Found.Expect(Grid->RowCount() == 1 && Grid->ColCount() == 1 &&
                               Grid->Cells(0, 0) == "o00",
                           "the FIFO read as an empty file");
              Found.ExpectEqual(Raised([&] { Grid->AppendRowsFromFile(Fifo, ";", 0); }), "",
                                "appending a FIFO without a writer");
              Found.Expect(Grid->RowCount() == 1, "nothing appended");
              return Found.Text();
            }),
            "")
      << "a FIFO without a writer";
  const Table Before = Texts(*Grid);
  EXPECT_EQ(InChild([&] {
              ::alarm(10);
              // /dev/zero delivers bytes without end. The limit of 256 MiB above the present use
              // makes a load that does read it fail soon, with an error other than the expected
              // one, before it can use up the machine's memory.
              LimitAddressSpace(AddressSpace() + (256 << 20));
              TFindings Found;
              Found.ExpectEqual(Raised([&] { Grid->LoadFromFile("/dev/zero", ";"); }), NotFound,
                                "loading");
              Found.ExpectEqual(Raised([&] { Grid->AppendRowsFromFile("/dev/zero", ";", 0); }),
                                NotFound, "appending");
              Found.Expect(Texts(*Grid) == Before, "the grid changed");
              return Found.Text();
            }),
            "")
      << "/dev/zero";
}

// A writer that never stops: lines with CR LF, or bytes without any line
// end at all.
TEST_F(GridText, APipeThatNeverEndsRunsOutOfMemory) {
  if (AddressSanitizer)
    GTEST_SKIP() << "ASan's allocator ends the process where memory runs out";
  const std::string Fifo = (Dir / "fifo").string();
  ASSERT_EQ(::mkfifo(Fifo.c_str(), 0600), 0);
  // The two chunks make memory grow in different ways: the first adds more and more rows, the
  // second one single line that gets longer and longer.
  for (const char* Chunk : {"row;1\r\n", "x"}) {
    EXPECT_EQ(InChild([&] {
                ::alarm(60);
                // Opened here, so that the writer is there before the load
                // opens; O_RDWR does not wait for a reader.
                const int Fd = ::open(Fifo.c_str(), O_RDWR);
                // The writer inherits Fd, which is open for reading as well. The FIFO thus keeps a
                // reader after the load has given up, and a full pipe makes the writer wait
                // instead of failing. It does not end by itself, so it is killed and waited for
                // below.
                const pid_t Writer = ::fork();
                if (Writer == 0) {
                  std::string Block;
                  // Whole chunks are joined until 64 KiB are reached, so a block does not end
                  // inside a row: 9363 copies of the seven-byte row make 65541 bytes.
                  while (Block.size() < (64 << 10))
                    Block += Chunk;
                  while (::write(Fd, Block.data(), Block.size()) > 0) {
                  }
                  ::_exit(0);
                }
                ::close(Fd);
                // Set after the fork, so that it binds the loading process and not the writer. At
                // 64 MiB above the present use, memory runs out well within the alarm's time.
                LimitAddressSpace(AddressSpace() + (64 << 20));
                // The exception is turned into text here, so control reaches the kill and the wait
                // below whether the load fails or not. The text is judged only after the writer is
                // gone.
                const std::string Error = Raised([&] { Grid->LoadFromFile(Fifo, ";"); });
                ::kill(Writer, SIGKILL);
                ::waitpid(Writer, nullptr, 0);
                TFindings Found;
                Found.ExpectEqual(Error, ErrorText<EOutOfMemory>(msg::OutOfMemory), "loading");
                return Found.Text();
              }),
              "")
        << "writing " << Chunk;
  }
}

// --- saving -----------------------------------------------------------------------------------

TEST_F(GridText, SaveWritesEveryRowWithCrLf) {
  Fill(*Grid, {{"h0", "h1", "h2"}, {"d0", "", "d2"}}, 1, 1);
  fs::path Path = Dir / "out.txt";
  Grid->SaveToFile(Path.string(), "\t");
  EXPECT_EQ(ReadBytes(Path), "h0\th1\th2\r\nd0\t\td2\r\n");
  Grid->SaveToFile(Path.string(), "<>");
  EXPECT_EQ(ReadBytes(Path), "h0<>h1<>h2\r\nd0<><>d2\r\n");
}

// A line of many empty cells is all separators; nothing in saving needs
// more than one row at a time.
TEST_F(GridText, SavesARowOfAHundredThousandEmptyCells) {
  Grid->SetFixedRows(0);
  Grid->SetFixedCols(0);
  Grid->SetRowCount(1);
  Grid->SetColCount(100000);
  // Only these six cells hold texts from Reset; the columns from 6 on were not written and read as
  // empty. The result is 99999 separators for 100000 cells.
  for (int C = 0; C < 6; ++C)
    Grid->SetCells(C, 0, "");
  fs::path Path = Dir / "wide.txt";
  Grid->SaveToFile(Path.string(), ";");
  EXPECT_EQ(ReadBytes(Path), std::string(99999, ';') + "\r\n");
}

TEST_F(GridText, SaveThenLoadGivesTheSameGrid) {
  // The texts are those that loading could get wrong. "a\nb" survives because the saved line ends
  // put a CR into the file, which turns a lone LF into text. The trailing empty cell survives
  // because a separator at the end gives one more piece. With three columns even an empty row
  // would hold two separators, so no row is taken for a blank line.
  const Table Data = {{"name", "a\nb", ""}, {std::string("n\0l", 3), "x", "  "}, {"", "", "z"}};
  Fill(*Grid, Data, 1, 1);
  fs::path Path = Dir / "round.txt";
  Grid->SaveToFile(Path.string(), ";");
  // A fresh grid has no old texts in its store, so a cell that the load failed to write cannot be
  // hidden by a matching leftover.
  TKestGrid Loaded;
  Loaded.LoadFromFile(Path.string(), ";");
  EXPECT_EQ(Texts(Loaded), Data);
}

TEST_F(GridText, SaveKeepsPermissionsAndFollowsASymbolicLink) {
  fs::path Path = File("old\r\n", "kept.txt");
  // Owner read and write plus group read, 0640 in octal. Saving through the link must change the
  // content of the target while the link stays a link and the target keeps this mode.
  fs::permissions(Path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  fs::create_symlink(Path, Dir / "link.txt");
  Fill(*Grid, {{"new"}});
  Grid->SaveToFile((Dir / "link.txt").string(), ";");
  EXPECT_TRUE(fs::is_symlink(Dir / "link.txt"));
  EXPECT_EQ(ReadBytes(Path), "new\r\n");
  EXPECT_EQ(fs::status(Path).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  // The two entries are kept.txt and link.txt; a third would be a leftover of the save.
  EXPECT_EQ(std::distance(fs::directory_iterator(Dir), fs::directory_iterator()), 2)
      << "no temporary file is left";
}

struct TFailedSaveCase : TNamedCase {
  const char* Target; // in the test's folder
  // The errno value whose text the message of the exception must contain.
  int Error;
};

using GridTextFailedSave = WithCases<GridText, TFailedSaveCase>;

// The folder holds two entries before the save, "folder" and "old.txt", and must hold the same two
// after it. One target lies in a folder that does not exist, the other is itself a folder, which
// must stay both present and empty.
TEST_P(GridTextFailedSave, KeepsTheOldFileAndLeavesNothingBehind) {
  const TFailedSaveCase& C = GetParam();
  fs::create_directory(Dir / "folder");
  File("old content\r\n", "old.txt");
  Fill(*Grid, {{"new"}});
  const std::string Target = (Dir / C.Target).string();
  EXPECT_THROW_MSG(Grid->SaveToFile(Target, ";"), EInOutError, WriteMessage(C.Error, Target));
  EXPECT_TRUE(fs::is_directory(Dir / "folder"));
  EXPECT_TRUE(fs::is_empty(Dir / "folder"));
  EXPECT_EQ(ReadBytes(Dir / "old.txt"), "old content\r\n");
  EXPECT_EQ(std::distance(fs::directory_iterator(Dir), fs::directory_iterator()), 2);
}

INSTANTIATE_TEST_SUITE_P(Targets, GridTextFailedSave,
                         testing::Values(TFailedSaveCase{"NoFolder", "nofolder/x.txt", ENOENT},
                                         TFailedSaveCase{"AFolder", "folder", EISDIR}),
                         CaseName());

// --- inserting and deleting ---------------------------------------------------------------

enum Edit { InsertRows, InsertCols, DeleteRows, DeleteCols };

// Turns an edit named by a value into the matching call, so that one table of cases can drive the
// four methods.
void Apply(TKestGrid& Grid, Edit What, int Index, int Count) {
  switch (What) {
  case InsertRows:
    Grid.InsertRows(Index, Count);
    break;
  case InsertCols:
    Grid.InsertCols(Index, Count);
    break;
  case DeleteRows:
    Grid.DeleteRows(Index, Count);
    break;
  case DeleteCols:
    Grid.DeleteCols(Index, Count);
    break;
  }
}

// Four has four rows and serves the row edits; Five has five columns and serves the column edits.
// The texts give the original line number, so a moved line can be recognised.
const Table Four = {{"a0", "b0"}, {"a1", "b1"}, {"a2", "b2"}, {"a3", "b3"}};
const Table Five = {{"h0", "h1", "h2", "h3", "h4"}, {"d0", "d1", "d2", "d3", "d4"}};

struct TGridTextInsertDeleteCase : TNamedCase {
  Edit What;
  int Index, Count;
  // For edits that must do nothing, both tables are the same.
  Table Before, After;
};

using GridTextInsertDelete = WithCases<GridText, TGridTextInsertDeleteCase>;

TEST_P(GridTextInsertDelete, InsertAndDeleteMoveWholeLines) {
  const TGridTextInsertDeleteCase& C = GetParam();
  Reset();
  Fill(*Grid, C.Before, 1, 1);
  Apply(*Grid, C.What, C.Index, C.Count);
  EXPECT_EQ(Texts(*Grid), C.After) << C.What << " " << C.Index << " " << C.Count;
  // The fixed counts belong to positions, not to the lines: they stay 1 even when the first
  // columns are deleted or a new one is put before them.
  EXPECT_EQ(Grid->FixedRows(), 1);
  EXPECT_EQ(Grid->FixedCols(), 1);
}

// Index is the first line affected: inserting two rows at 1 moves old row 1 to row 3. A delete
// count is cut at the end of the grid, so 9 rows from row 2 of four removes two. Insertion needs
// an existing line at Index: 4 in a grid of four rows does not append, it does nothing.
INSTANTIATE_TEST_SUITE_P(
    Edits, GridTextInsertDelete,
    testing::Values(
        TGridTextInsertDeleteCase{
            "InsertTwoRows",
            InsertRows,
            1,
            2,
            Four,
            {{"a0", "b0"}, {"", ""}, {"", ""}, {"a1", "b1"}, {"a2", "b2"}, {"a3", "b3"}}},
        TGridTextInsertDeleteCase{
            "InsertARowBeforeTheLast",
            InsertRows,
            3,
            1,
            Four,
            {{"a0", "b0"}, {"a1", "b1"}, {"a2", "b2"}, {"", ""}, {"a3", "b3"}}},
        TGridTextInsertDeleteCase{
            "DeleteTwoRows", DeleteRows, 1, 2, Four, {{"a0", "b0"}, {"a3", "b3"}}},
        TGridTextInsertDeleteCase{
            "DeleteRowsPastTheEnd", DeleteRows, 2, 9, Four, {{"a0", "b0"}, {"a1", "b1"}}},
        TGridTextInsertDeleteCase{"DeleteColsPastTheEnd",
                                  DeleteCols,
                                  3,
                                  10,
                                  Five,
                                  {{"h0", "h1", "h2"}, {"d0", "d1", "d2"}}},
        TGridTextInsertDeleteCase{"DeleteTheFirstTwoCols",
                                  DeleteCols,
                                  0,
                                  2,
                                  Five,
                                  {{"h2", "h3", "h4"}, {"d2", "d3", "d4"}}},
        TGridTextInsertDeleteCase{
            "InsertTwoColsBeforeTheLast",
            InsertCols,
            4,
            2,
            Five,
            {{"h0", "h1", "h2", "h3", "", "", "h4"}, {"d0", "d1", "d2", "d3", "", "", "d4"}}},
        // FixedCols stays 1: the row labels move into the data area.
        TGridTextInsertDeleteCase{
            "InsertAColBeforeTheRowLabels",
            InsertCols,
            0,
            1,
            Five,
            {{"", "h0", "h1", "h2", "h3", "h4"}, {"", "d0", "d1", "d2", "d3", "d4"}}},
        // Nothing to do: no columns to insert, an index outside the grid, a negative count.
        TGridTextInsertDeleteCase{"InsertNoCols", InsertCols, 1, 0, Five, Five},
        TGridTextInsertDeleteCase{"InsertRowsWithANegativeCount", InsertRows, 1, -2, Four, Four},
        TGridTextInsertDeleteCase{"InsertRowsAfterTheLast", InsertRows, 4, 1, Four, Four},
        TGridTextInsertDeleteCase{"InsertColsBeforeTheFirst", InsertCols, -1, 1, Five, Five},
        TGridTextInsertDeleteCase{"DeleteRowsWithANegativeCount", DeleteRows, 1, -1, Four, Four},
        TGridTextInsertDeleteCase{"DeleteColsAfterTheLast", DeleteCols, 5, 1, Five, Five},
        TGridTextInsertDeleteCase{"DeleteRowsBeforeTheFirst", DeleteRows, -1, 1, Four, Four}),
    CaseName());

// Deleting the full width or height stops at a count of 1, because the grid does not go down to
// zero lines.
TEST_F(GridText, DeletingEverythingLeavesOneLine) {
  Fill(*Grid, {{"a", "b", "c"}, {"d", "e", "f"}});
  Grid->DeleteCols(0, 3);
  EXPECT_EQ(Grid->ColCount(), 1);
  Grid->DeleteRows(0, 2);
  EXPECT_EQ(Grid->RowCount(), 1);
}

// The last columns are read from the storage past the grid, which keeps
// its own texts ("s" and the old "o5.." of column 5); the deleted column
// does not show again.
TEST_F(GridText, DeleteColsReadsPastTheLastColumn) {
  Fill(*Grid, {{"a", "b", "c", "d"}, {"e", "f", "g", "h"}});
  Grid->SetCells(4, 0, "s0");
  Grid->SetCells(4, 1, "s1");
  // Columns 1 to 3 take their texts from columns 2 to 4, so column 3, now outside the grid,
  // receives a copy of "s0" from column 4. The source is not cleared, which is why "s0" shows
  // twice once six columns are visible.
  Grid->DeleteCols(1, 1);
  EXPECT_EQ(Texts(*Grid), (Table{{"a", "c", "d"}, {"e", "g", "h"}}));
  Grid->SetColCount(6);
  EXPECT_EQ(Texts(*Grid),
            (Table{{"a", "c", "d", "s0", "s0", "o50"}, {"e", "g", "h", "s1", "s1", "o51"}}));
}

// Rows 3 and 4 of the storage ("s" and the old "o.4" texts) are read into
// rows 1 and 2 and stay where they were; the deleted rows do not come back.
TEST_F(GridText, DeleteRowsReadsPastTheLastRow) {
  Fill(*Grid, {{"a", "b"}, {"c", "d"}, {"e", "f"}});
  Grid->SetCells(0, 3, "s");
  // Rows 0 to 2 take their texts from rows 2 to 4. Row 0 becomes "e", "f", and rows 1 and 2 become
  // copies of rows 3 and 4, which the five-row view below shows a second time.
  Grid->DeleteRows(0, 2);
  EXPECT_EQ(Texts(*Grid), (Table{{"e", "f"}}));
  Grid->SetRowCount(5);
  EXPECT_EQ(Texts(*Grid),
            (Table{{"e", "f"}, {"s", "o13"}, {"o04", "o14"}, {"s", "o13"}, {"o04", "o14"}}));
}

TEST_F(GridText, InsertedCellsHaveNoObjectAndMovedCellsKeepTheirs) {
  Fill(*Grid, {{"a", "b"}, {"c", "d"}, {"e", "f"}});
  Grid->SetObjects(1, 1, 11);
  Grid->SetObjects(0, 2, 22);
  // A leftover just below the grid, in the path of the moving rows. Old row 2 moves to row 3 and
  // must overwrite it with "e".
  Grid->SetCells(0, 3, "stale");
  Grid->InsertRows(1, 1);
  EXPECT_EQ(Texts(*Grid), (Table{{"a", "b"}, {"", ""}, {"c", "d"}, {"e", "f"}}));
  // An object of 0 means none. The insertion at row 1 takes 11 from (1, 1) to (1, 2) and 22 from
  // (0, 2) to (0, 3); the new column then moves 11 on to (2, 2).
  EXPECT_EQ(Grid->Objects(1, 1), 0);
  EXPECT_EQ(Grid->Objects(1, 2), 11);
  EXPECT_EQ(Grid->Objects(0, 3), 22);
  Grid->InsertCols(0, 1);
  EXPECT_EQ(Grid->Objects(2, 2), 11);
  EXPECT_EQ(Grid->Objects(0, 2), 0);
}

struct TGridTextBeyondTheOtherCountCase : TNamedCase {
  std::function<void(TKestGrid&)> Change;
};

using GridTextBeyondTheOtherCount = WithCases<GridText, TGridTextBeyondTheOtherCountCase>;

TEST_P(GridTextBeyondTheOtherCount, CellsStoredBeyondTheOtherCountStayInPlace) {
  const TGridTextBeyondTheOtherCountCase& C = GetParam();
  Reset(); // 6 x 6, then column 5 and row 5 hidden
  Grid->SetColCount(5);
  Grid->SetRowCount(5);
  C.Change(*Grid);
  // The direction is read from the case name, so a case that edits rows must have "Rows" in its
  // name. Row edits are checked in hidden column 5 and column edits in hidden row 5: the lines
  // move only across the visible width or height, and the hidden part stays behind.
  const bool Rows = std::string(C.Name).find("Rows") != std::string::npos;
  for (int Line = 0; Line < 5; ++Line) {
    int Col = Rows ? 5 : Line;
    int Row = Rows ? Line : 5;
    EXPECT_EQ(Grid->CellStore().Get(Col, Row), Old(Col, Row)) << C.Name << " at " << Line;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Edits, GridTextBeyondTheOtherCount,
    testing::Values(
        TGridTextBeyondTheOtherCountCase{"InsertRows", [](TKestGrid& G) { G.InsertRows(1, 2); }},
        TGridTextBeyondTheOtherCountCase{"DeleteRows", [](TKestGrid& G) { G.DeleteRows(1, 2); }},
        TGridTextBeyondTheOtherCountCase{"InsertCols", [](TKestGrid& G) { G.InsertCols(1, 2); }},
        TGridTextBeyondTheOtherCountCase{"DeleteCols", [](TKestGrid& G) { G.DeleteCols(1, 2); }}),
    CaseName());

TEST_F(GridText, InsertingBeyondTheIntRangeOverflows) {
  Fill(*Grid, {{"a", "b"}, {"c", "d"}});
  const Table Before = Texts(*Grid);
  // Two rows plus INT_MAX is beyond int. The column case below passes the limit by exactly one: 2
  // + (INT_MAX - 1) is INT_MAX + 1. Both must throw before a line is moved, as the unchanged texts
  // show.
  EXPECT_THROW_MSG(Grid->InsertRows(1, INT_MAX), EIntOverflow, msg::IntOverflow);
  EXPECT_THROW_MSG(Grid->InsertCols(0, INT_MAX - 1), EIntOverflow, msg::IntOverflow);
  EXPECT_EQ(Texts(*Grid), Before);
}

// --- assign -----------------------------------------------------------------------------------

TEST_F(GridText, AssignCopiesCountsCellsAndObjects) {
  TStringGrid Source;
  Source.SetRowCount(3);
  Source.SetColCount(2);
  for (int R = 0; R < 3; ++R)
    for (int C = 0; C < 2; ++C)
      Source.SetCells(C, R, "s" + std::to_string(C) + std::to_string(R));
  Source.SetObjects(1, 2, 7);
  // Stored past Source's two columns. It must not reach the target, which keeps its own "o20" in
  // that place.
  Source.SetCells(2, 0, "hidden");
  Grid->SetFixedRows(2);
  Grid->SetFixedCols(1);
  // Source has no object at (0, 0), so this one must be cleared: the copy takes over empty objects
  // too and does not merge.
  Grid->SetObjects(0, 0, 5);

  Grid->assign(Source);
  EXPECT_EQ(Texts(*Grid), Texts(Source));
  EXPECT_EQ(Grid->Objects(1, 2), 7);
  EXPECT_EQ(Grid->Objects(0, 0), 0);
  EXPECT_EQ(Grid->Cells(2, 0), "o20") << "only the cells inside the counts are copied";
  // The fixed counts are the target's own and stay as long as they fit, here 2 of three rows and 1
  // of two columns.
  EXPECT_EQ(Grid->FixedRows(), 2);
  EXPECT_EQ(Grid->FixedCols(), 1);

  // With a 1 x 1 source there is no room for fixed lines, so the target's counts of 2 and 1 must
  // drop to 0. Its cell becomes empty because the source's cell is.
  TStringGrid Single;
  Single.SetRowCount(1);
  Single.SetColCount(1);
  Grid->assign(Single);
  EXPECT_EQ(Grid->FixedRows(), 0);
  EXPECT_EQ(Grid->FixedCols(), 0);
  EXPECT_EQ(Grid->Cells(0, 0), "");
}

} // namespace
} // namespace kest::test
