// Copy, cut and paste of the marked cells through the clipboard, and the
// Ctrl+C / Ctrl+X / Ctrl+V characters that reach them.
//
// Sections:
//   copy
//   cut
//   errors
//   paste
//   keys
//   round trip
#include <kest/grid/KestGrid.h>
#include <kest/platform/clipboard.h>
#include "grid/KestGridAccess.h"
#include "tests/support/errors.h"
#include "tests/support/gridtable.h"
#include "tests/support/params.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace kest::test {
namespace {

using Strings = std::vector<std::string>;

// A control character has the value of its letter's place in the alphabet: C is 3, X is 24, V is
// 22.
constexpr char CtrlC = 3;
constexpr char CtrlX = 24;
constexpr char CtrlV = 22;

// Stands in for the system clipboard in memory. Sets counts calls of SetText, so a test can tell a
// write of the same text from no write at all.
class TFakeClipboard : public TClipboard {
public:
  bool HasText() const override { return Holds; }
  std::string Text() const override { return Content; }
  void SetText(std::string Text) override {
    Content = std::move(Text);
    Holds = true;
    ++Sets;
  }

  // Kept apart from Content because an empty text on offer and no text at all differ: pasting ""
  // empties the start cell, while with Holds false a paste does nothing.
  bool Holds = false;
  std::string Content;
  int Sets = 0;
};

// Cell (c, r) holds its column letter and row number: "a0", "b0", ...
Table Named(int Cols, int Rows) {
  // TableOf calls back with the column first, but the finished table is indexed row first:
  // Named(5, 5)[3][0] is "a3".
  return TableOf(Cols, Rows, [](int C, int R) {
    return std::string(1, static_cast<char>('a' + C)) + std::to_string(R);
  });
}

// Five zeros is the string of an unmarked row in a grid of five columns. In a grid of that width,
// a row of zeros of another length counts as marked, so the width here has to match the ColCount
// of the grid under test.
Strings BlankMarks(int Rows) {
  return Strings(static_cast<std::size_t>(Rows), "00000");
}

// Replaces the whole store directly, without fitting it to the grid. That lets a test plant
// strings that are too short or too long, characters other than '0' and '1', and fewer rows than
// the grid has.
void SetMarksOf(TKestGrid& Grid, const Strings& Marks) {
  TMarkStore& Store = TKestGridAccess::SelectionMarks(Grid);
  Store.Clear();
  for (const std::string& Row : Marks)
    Store.Add(Row);
}

// Runs to the store's own Count, not to RowCount, so a store that was refitted to the grid shows
// up as a difference in length.
Strings MarksOf(const TKestGrid& Grid) {
  Strings Result;
  for (int Row = 0; Row < TKestGridAccess::SelectionMarks(Grid).Count(); ++Row)
    Result.push_back(TKestGridAccess::SelectionMarks(Grid).Get(Row));
  return Result;
}

// These texts are compared with what Raised returns, which is the empty string when nothing was
// thrown; a case therefore writes "" for "no error".
const std::string ListIndexError = ErrorText<EListError>(msg::ListIndexError);
const std::string Selection1 = ErrorText<KestGridError>("Incorrect New Selection1");
const std::string Selection2 = ErrorText<KestGridError>("Incorrect New Selection2");

class GridClipboard : public ::testing::Test {
protected:
  // The installed pointer refers to a member of the fixture, so TearDown has to take it out again
  // before the fixture and its Board are destroyed.
  void SetUp() override { SetClipboard(&Board); }
  void TearDown() override { SetClipboard(nullptr); }

  void SetMarks(const Strings& Marks) { SetMarksOf(Grid, Marks); }
  // Sets the fields directly instead of calling SetText, so Sets goes on counting just the writes
  // made by the grid.
  void Offer(const std::string& Text) {
    Board.Holds = true;
    Board.Content = Text;
  }

  TFakeClipboard Board;
  TKestGrid Grid;
};

// --- copy --------------------------------------------------------------------------

struct TGridClipboardCopyCase : TNamedCase {
  Strings Marks;
  std::string Text;
};

using GridClipboardCopy = WithCases<GridClipboard, TGridClipboardCopyCase>;

// The copied text covers the smallest box of rows and columns that holds all '1' marks. Fields are
// separated by TAB and lines by CR LF, with no CR LF after the last line. Marks on b1 and d2 give
// columns 1 to 3 and rows 1 to 2: "b1", two empty fields, CR LF, two empty fields, "d2".
TEST_P(GridClipboardCopy, CopyWritesTheBoxOfTheMarks) {
  const TGridClipboardCopyCase& C = GetParam();
  Fill(Grid, Named(7, 5), 1, 1);
  Grid.SetColCount(5); // columns 5 and 6 keep their texts beyond the count
  // Comes after Fill and SetColCount so that the store holds exactly the strings of the case,
  // whatever those calls did to the marks.
  SetMarks(C.Marks);
  TKestGridAccess::CopyToClipboard(Grid);
  EXPECT_EQ(Board.Content, C.Text);
  // One write for the whole text: the lines are not handed to the clipboard one by one.
  EXPECT_EQ(Board.Sets, 1);
  Board.Sets = 0;
}

// In the last case the marks are f1, g1, b2 and c2, so the box spans columns 1 to 6 although
// ColCount is 5. Row 1 starts with four empty fields for b to e, and row 2 ends with four for d to
// g. In the case of the short string, "011" marks b1 and c1, and the box widened by "01111" adds
// two empty fields for d and e.
INSTANTIATE_TEST_SUITE_P(
    Marks, GridClipboardCopy,
    testing::Values(TGridClipboardCopyCase{"two by two",
                                           {"00000", "01100", "01100", "00000", "00000"},
                                           "b1\tc1\r\nb2\tc2"},
                    TGridClipboardCopyCase{"unmarked cells in the box are empty fields",
                                           {"00000", "01000", "00010", "00000", "00000"},
                                           "b1\t\t\r\n\t\td2"},
                    TGridClipboardCopyCase{"a row without marks inside the box holds only TABs",
                                           {"00000", "00110", "00000", "00110", "00000"},
                                           "c1\td1\r\n\t\r\nc3\td3"},
                    TGridClipboardCopyCase{"complete and partial rows",
                                           {"00000", "11111", "01010", "01110", "00000"},
                                           "a1\tb1\tc1\td1\te1\r\n\tb2\t\td2\t\r\n\tb3\tc3\td3\t"},
                    TGridClipboardCopyCase{"a marked fixed cell like any other",
                                           {"10000", "00000", "00000", "00000", "00000"},
                                           "a0"},
                    TGridClipboardCopyCase{"positions past a short mark string are unmarked",
                                           {"00000", "011", "01111", "00000", "00000"},
                                           "b1\tc1\t\t\r\nb2\tc2\td2\te2"},
                    TGridClipboardCopyCase{"only a '1' marks a cell",
                                           {"00000", "02100", "00000", "00000", "00000"},
                                           "c1"},
                    TGridClipboardCopyCase{"marks past ColCount copy the cells there",
                                           {"00000", "0000011", "0110000", "00000", "00000"},
                                           "\t\t\t\tf1\tg1\r\nb2\tc2\t\t\t\t"}),
    CaseName());

// Cell texts are neither quoted nor escaped. The TAB inside b1 and the CR LF inside c1 look just
// like separators in the result, so a reader of the text would find more fields and lines than
// there were cells. The empty c2 still gets the TAB in front of it, which is why the text ends in
// one.
TEST_F(GridClipboard, CopyWritesCellTextsByteForByte) {
  Fill(Grid, Named(5, 5));
  Grid.SetCells(1, 1, "x\ty");
  Grid.SetCells(2, 1, "p\r\nq");
  Grid.SetCells(1, 2, "Größe");
  Grid.SetCells(2, 2, "");
  SetMarks({"00000", "01100", "01100", "00000", "00000"});
  TKestGridAccess::CopyToClipboard(Grid);
  EXPECT_EQ(Board.Content, "x\ty\tp\r\nq\r\nGröße\t");
}

// Having no mark is not an error, unlike a marked row without a '1'. The count of Sets shows that
// not even an empty text is written, and the comparison of all cells covers the cut.
TEST_F(GridClipboard, NothingMarkedLeavesTheClipboardAndTheCellsAlone) {
  Fill(Grid, Named(5, 5));
  SetMarks(BlankMarks(5));
  Offer("kept");
  TKestGridAccess::CopyToClipboard(Grid);
  TKestGridAccess::CutToClipboard(Grid);
  EXPECT_EQ(Board.Content, "kept");
  EXPECT_EQ(Board.Sets, 0);
  EXPECT_EQ(Texts(Grid), Named(5, 5));
}

// --- cut -----------------------------------------------------------------------------

TEST_F(GridClipboard, CutEmptiesTheMarkedCellsAndKeepsTheMarks) {
  Fill(Grid, Named(5, 5));
  // The '1' marks lie in rows 1 to 3 and columns 0 to 2, so that is the box. The '2' at d3 neither
  // widens it to column 3 nor gets its cell emptied, and row 2 contributes two bare TABs.
  const Strings Marked = {"00000", "01100", "00000", "10120", "00000"};
  SetMarks(Marked);
  TKestGridAccess::CutToClipboard(Grid);
  EXPECT_EQ(Board.Content, "\tb1\tc1\r\n\t\t\r\na3\t\tc3");
  Table Expected = Named(5, 5);
  Expected[1][1] = Expected[1][2] = Expected[3][0] = Expected[3][2] = "";
  EXPECT_EQ(Texts(Grid), Expected) << "d3 is marked '2', which is no mark";
  EXPECT_EQ(MarksOf(Grid), Marked);
}

// --- errors ----------------------------------------------------------------------------

struct TGridClipboardBadMarksCase : TNamedCase {
  Strings Marks;
  bool ToCursor;
  // Expected of cut as well as copy, since both have to read the marks of all rows.
  std::string CopyError;
  // Empty where the paste is expected to succeed. It then writes "zz", and the test leaves the
  // cells unchecked.
  std::string PasteError;
};

using GridClipboardBadMarks = WithCases<GridClipboard, TGridClipboardBadMarksCase>;

// A row counts as marked when its string is not exactly ColCount zeros, and a marked row must hold
// a '1'. Copy and cut read the rows from the top through RowCount, so they meet each bad or
// missing one. Paste stops at the first marked row, and with PasteToCursor it reads none.
TEST_P(GridClipboardBadMarks, BadMarksFailBeforeTheClipboardOrACellIsTouched) {
  const TGridClipboardBadMarksCase& C = GetParam();
  Fill(Grid, Named(5, 5), 1, 1);
  SetMarks(C.Marks);
  Grid.SetPasteToCursor(C.ToCursor);
  Board.Sets = 0;
  // The paste needs a text on offer to get as far as the marks; without one it returns early and
  // raises nothing.
  Offer("zz");
  EXPECT_EQ(Raised([&] { TKestGridAccess::CopyToClipboard(Grid); }), C.CopyError);
  EXPECT_EQ(Raised([&] { TKestGridAccess::CutToClipboard(Grid); }), C.CopyError);
  EXPECT_EQ(Board.Sets, 0);
  // Checked before the paste runs, because in the cases where the paste succeeds it changes the
  // cells.
  EXPECT_EQ(Texts(Grid), Named(5, 5)) << "cut emptied a cell";
  EXPECT_EQ(Raised([&] { TKestGridAccess::PasteFromClipboard(Grid); }), C.PasteError);
  if (!C.PasteError.empty()) {
    EXPECT_EQ(Texts(Grid), Named(5, 5)) << "paste wrote a cell";
  }
}

// Rows are read in order, so the first fault decides the error. With {"00000", "02000"} row 1
// fails for lack of a '1' before the missing row 2 is reached, while {"00000", "00000"} gets as
// far as row 2 and raises the list error. After "01000" in row 0 a paste has its start and never
// notices that rows are missing.
INSTANTIATE_TEST_SUITE_P(
    Marks, GridClipboardBadMarks,
    testing::Values(
        TGridClipboardBadMarksCase{"marked row of zeros of another length",
                                   {"00000", "000", "01000", "00000", "00000"},
                                   false,
                                   Selection1,
                                   Selection2},
        TGridClipboardBadMarksCase{"marked row without a '1'",
                                   {"00000", "00200", "00000", "00000", "00000"},
                                   false,
                                   Selection1,
                                   Selection2},
        TGridClipboardBadMarksCase{"paste reads no further than the first marked row",
                                   {"00000", "01000", "0000000", "00000", "00000"},
                                   false,
                                   Selection1,
                                   ""},
        TGridClipboardBadMarksCase{
            "store short of rows", {"00000", "00000"}, false, ListIndexError, ListIndexError},
        TGridClipboardBadMarksCase{"store short of rows after a marked row",
                                   {"01000", "00000"},
                                   false,
                                   ListIndexError,
                                   ""},
        TGridClipboardBadMarksCase{
            "a bad row before the missing ones", {"00000", "02000"}, false, Selection1, Selection2},
        TGridClipboardBadMarksCase{
            "paste at the cursor reads no marks", {"00000", "02000"}, true, Selection1, ""}),
    CaseName());

// No Offer is made, so HasText is false. The bad marks prove that this is asked before the marks
// are read: an exception from the paste would fail the test.
TEST_F(GridClipboard, PasteWithoutTextDoesNothing) {
  Fill(Grid, Named(5, 5));
  SetMarks({"00000", "02000"}); // would fail, were there text
  TKestGridAccess::PasteFromClipboard(Grid);
  EXPECT_EQ(Texts(Grid), Named(5, 5));
}

// --- paste ------------------------------------------------------------------------------

// Every other cell, inside the counts or beyond them, keeps its text.
void ExpectWrites(const TKestGrid& Grid, const std::map<std::pair<int, int>, std::string>& Writes,
                  const std::string& Name) {
  const Table Before = Named(5, 5);
  // Nine by nine is larger than any grid these cases produce, so that a stray write beyond the
  // counts is seen too. The outermost cell written is (7, 1), by the case that starts at column 6.
  for (int Row = 0; Row < 9; ++Row)
    for (int Col = 0; Col < 9; ++Col) {
      auto Written = Writes.find({Col, Row});
      // A cell that a paste empties has to be listed with "", otherwise its old text is expected.
      // The bounds test must come before Before is indexed, since that table has five rows and
      // columns.
      const std::string Expected = Written != Writes.end() ? Written->second
                                   : Col < 5 && Row < 5    ? Before[Row][Col]
                                                           : "";
      EXPECT_EQ(Grid.Cells(Col, Row), Expected) << Name << ": cell " << Col << ", " << Row;
    }
}

struct TGridClipboardPasteAtCursorCase : TNamedCase {
  std::string Text;
  TGridCoord Cursor;
  std::map<std::pair<int, int>, std::string> Writes; // (column, row) -> text
  // Expected ColCount as X and RowCount as Y after the paste.
  TGridCoord Counts;
};

using GridClipboardPasteAtCursor = WithCases<GridClipboard, TGridClipboardPasteAtCursorCase>;

// Writing into the last column or row adds one more, so the grid ends with a spare one behind the
// pasted cells. Pasting two fields at (4, 2) into five columns fills column 4, which makes six,
// and then column 5, which makes seven. Pasting at (1, 1) with two fields stays clear of the last
// column and leaves five.
TEST_P(GridClipboardPasteAtCursor, PasteAtTheCursorWritesLineByLine) {
  const TGridClipboardPasteAtCursorCase& C = GetParam();
  TKestGrid Pasted; // cells written past the counts would stay for the next case
  Fill(Pasted, Named(5, 5), 1, 1);
  Pasted.SetCol(C.Cursor.X);
  Pasted.SetRow(C.Cursor.Y);
  Pasted.SetPasteToCursor(true);
  // Had the marks been read, the paste would start at (2, 2) instead of at the cursor.
  SetMarksOf(Pasted, {"00000", "00000", "00110", "00000", "00000"}); // not read
  Offer(C.Text);
  TKestGridAccess::PasteFromClipboard(Pasted);
  // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
  EXPECT_EQ((TGridCoord{Pasted.ColCount(), Pasted.RowCount()}), C.Counts);
  ExpectWrites(Pasted, C.Writes, C.Name);
  EXPECT_EQ(MarksOf(Pasted), (Strings{"00000", "00000", "00110", "00000", "00000"}));
}

// One CR anywhere before the NUL decides how lines end. With a CR, each CR ends a line and the
// character after it is dropped unseen, so "p\rXq" gives "p" and "q", and a lone LF is part of its
// cell. Without one, each LF ends a line. A line end at the close of the text starts no new line.
// The texts holding a NUL pass their length, 7 and 5, because a string built from the bare literal
// would stop at the NUL.
INSTANTIATE_TEST_SUITE_P(
    Texts, GridClipboardPasteAtCursor,
    testing::Values(
        TGridClipboardPasteAtCursorCase{
            "two lines",
            "p\tq\r\nr\ts",
            {1, 1},
            {{{1, 1}, "p"}, {{2, 1}, "q"}, {{1, 2}, "r"}, {{2, 2}, "s"}},
            {5, 5}},
        TGridClipboardPasteAtCursorCase{
            "into the last column and row each adds one",
            "p\tq\r\nr\ts",
            {3, 3},
            {{{3, 3}, "p"}, {{4, 3}, "q"}, {{3, 4}, "r"}, {{4, 4}, "s"}},
            {6, 6}},
        TGridClipboardPasteAtCursorCase{
            "from the last column", "p\tq", {4, 2}, {{{4, 2}, "p"}, {{5, 2}, "q"}}, {7, 5}},
        TGridClipboardPasteAtCursorCase{
            "a final CR LF starts no further line", "p\r\n", {1, 4}, {{{1, 4}, "p"}}, {5, 6}},
        TGridClipboardPasteAtCursorCase{
            "an empty text empties the start cell", "", {2, 2}, {{{2, 2}, ""}}, {5, 5}},
        TGridClipboardPasteAtCursorCase{
            "an empty text into the last column", "", {4, 1}, {{{4, 1}, ""}}, {6, 5}},
        TGridClipboardPasteAtCursorCase{"an empty line empties its start cell",
                                        "p\r\n\r\nq",
                                        {1, 1},
                                        {{{1, 1}, "p"}, {{1, 2}, ""}, {{1, 3}, "q"}},
                                        {5, 5}},
        TGridClipboardPasteAtCursorCase{
            "without any CR lines end at LF",
            "p\tq\nr\ns",
            {1, 1},
            {{{1, 1}, "p"}, {{2, 1}, "q"}, {{1, 2}, "r"}, {{1, 3}, "s"}},
            {5, 5}},
        TGridClipboardPasteAtCursorCase{"without any CR a final LF starts no further line",
                                        "p\n",
                                        {1, 1},
                                        {{{1, 1}, "p"}},
                                        {5, 5}},
        TGridClipboardPasteAtCursorCase{"with a CR a lone LF stays in the cell",
                                        "p\nq\tr\r\ns",
                                        {1, 1},
                                        {{{1, 1}, "p\nq"}, {{2, 1}, "r"}, {{1, 2}, "s"}},
                                        {5, 5}},
        TGridClipboardPasteAtCursorCase{"whatever follows a CR is skipped",
                                        "p\rXq\tr",
                                        {1, 1},
                                        {{{1, 1}, "p"}, {{1, 2}, "q"}, {{2, 2}, "r"}},
                                        {5, 5}},
        TGridClipboardPasteAtCursorCase{
            "a CR at the very end", "p\r", {1, 1}, {{{1, 1}, "p"}}, {5, 5}},
        TGridClipboardPasteAtCursorCase{"the text ends at NUL",
                                        std::string("p\tq\0\r\nr", 7),
                                        {1, 1},
                                        {{{1, 1}, "p"}, {{2, 1}, "q"}},
                                        {5, 5}},
        TGridClipboardPasteAtCursorCase{"a CR behind the NUL does not count",
                                        std::string("p\nq\0\r", 5),
                                        {1, 1},
                                        {{{1, 1}, "p"}, {{1, 2}, "q"}},
                                        {5, 5}},
        TGridClipboardPasteAtCursorCase{"a field of 300 characters is taken whole",
                                        std::string(300, 'x') + "\ty",
                                        {1, 1},
                                        {{{1, 1}, std::string(300, 'x')}, {{2, 1}, "y"}},
                                        {5, 5}},
        TGridClipboardPasteAtCursorCase{
            "the longest line decides the columns",
            "p\r\nq\tr\ts\tt",
            {1, 1},
            {{{1, 1}, "p"}, {{1, 2}, "q"}, {{2, 2}, "r"}, {{3, 2}, "s"}, {{4, 2}, "t"}},
            {6, 5}},
        TGridClipboardPasteAtCursorCase{"a longer line after growing grows again",
                                        "p\tq\tr\ts\r\nt\tu\tv\tw\tx",
                                        {1, 1},
                                        {{{1, 1}, "p"},
                                         {{2, 1}, "q"},
                                         {{3, 1}, "r"},
                                         {{4, 1}, "s"},
                                         {{1, 2}, "t"},
                                         {{2, 2}, "u"},
                                         {{3, 2}, "v"},
                                         {{4, 2}, "w"},
                                         {{5, 2}, "x"}},
                                        {7, 5}}),
    CaseName());

struct TGridClipboardPasteAtMarksCase : TNamedCase {
  Strings Marks;
  // Cell expected to receive the first field, as column and row.
  TGridCoord Start;
  TGridCoord Counts;
};

using GridClipboardPasteAtMarks = WithCases<GridClipboard, TGridClipboardPasteAtMarksCase>;

// The start is the first '1' in the first marked row, not the corner of the box that a copy would
// take. With "00110" in row 2 and "01000" in row 3 the box begins at column 1, but the paste
// begins at (2, 2).
TEST_P(GridClipboardPasteAtMarks, PasteWithoutPasteToCursorStartsAtTheFirstMarkedCell) {
  const TGridClipboardPasteAtMarksCase& C = GetParam();
  TKestGrid Pasted;
  Fill(Pasted, Named(5, 5), 1, 1);
  // PasteToCursor is not set in this test, so the cases rely on its being off by default.
  SetMarksOf(Pasted, C.Marks);
  // The second line is one field shorter, so the cell at (X + 1, Y + 1) is not written and has to
  // keep its text.
  Offer("p\tq\r\nr");
  TKestGridAccess::PasteFromClipboard(Pasted);
  EXPECT_EQ((TGridCoord{Pasted.ColCount(), Pasted.RowCount()}), C.Counts);
  const int X = C.Start.X;
  const int Y = C.Start.Y;
  ExpectWrites(Pasted, {{{X, Y}, "p"}, {{X + 1, Y}, "q"}, {{X, Y + 1}, "r"}}, C.Name);
  // The marks stay as planted even where the grid has grown: the paste at (4, 4) leaves seven rows
  // and columns but still five mark strings of five characters.
  EXPECT_EQ(MarksOf(Pasted), C.Marks);
}

// Growth happens on a write into the last column itself, not on one past it. A start at column 6
// in a grid of five columns writes columns 6 and 7 without touching column 4, so the count stays
// at five and the texts lie beyond it.
INSTANTIATE_TEST_SUITE_P(
    Marks, GridClipboardPasteAtMarks,
    testing::Values(TGridClipboardPasteAtMarksCase{"the first '1' of the first marked row",
                                                   {"00000", "00000", "00110", "01000", "00000"},
                                                   {2, 2},
                                                   {5, 5}},
                    TGridClipboardPasteAtMarksCase{
                        "no marked row: the top-left fixed cell", BlankMarks(5), {0, 0}, {5, 5}},
                    TGridClipboardPasteAtMarksCase{"in the last column and row",
                                                   {"00000", "00000", "00000", "00000", "00001"},
                                                   {4, 4},
                                                   {7, 7}},
                    TGridClipboardPasteAtMarksCase{"a start past ColCount never widens the grid",
                                                   {"00000", "0000001", "00000", "00000", "00000"},
                                                   {6, 1},
                                                   {5, 5}}),
    CaseName());

// --- keys -----------------------------------------------------------------------------------

struct TGridClipboardKeysCase : TNamedCase {
  bool Enabled;
  bool Editing;
  char Key;
  std::string Clipboard; // afterwards
  std::string B1, C1;    // cells (1, 1) and (2, 1) afterwards
};

using GridClipboardKeys = WithCases<GridClipboard, TGridClipboardKeysCase>;

// Whether or not a shortcut runs, the key must reach OnKeyPress once and unchanged. The marks
// cover b1 and c1, so copy and cut give "b1\tc1", and paste starts at b1.
TEST_P(GridClipboardKeys, KeyPressRunsTheShortcutsOnlyWhenEnabledAndNotEditing) {
  const TGridClipboardKeysCase& C = GetParam();
  Fill(Grid, Named(5, 5), 1, 1);
  Grid.SetOptions(Grid.Options() | goEditing);
  SetMarks({"00000", "01100", "00000", "00000", "00000"});
  Grid.SetEnableClipboardShortcuts(C.Enabled);
  Grid.SetEditorMode(C.Editing);
  // Stops the case if the editor mode did not take effect, since the keys would then test the
  // other branch.
  ASSERT_EQ(Grid.EditorMode(), C.Editing);
  // Differs from the "b1\tc1" a copy would write, so an untouched clipboard can be told from a
  // copied one, and it gives Ctrl+V something to paste.
  Offer("p\tq");
  Strings Seen;
  Grid.SetOnKeyPress([&](TObject*, char& Key) { Seen.push_back(std::string(1, Key)); });
  // KeyPress takes the character by reference, so it needs a variable that may be changed; the
  // case itself is const.
  char Key = C.Key;
  Grid.KeyPress(Key);
  EXPECT_EQ(Board.Content, C.Clipboard);
  EXPECT_EQ(Grid.Cells(1, 1), C.B1);
  EXPECT_EQ(Grid.Cells(2, 1), C.C1);
  EXPECT_EQ(Seen, Strings{std::string(1, C.Key)}) << "the base handling runs";
  Grid.SetEditorMode(false);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, GridClipboardKeys,
    testing::Values(
        TGridClipboardKeysCase{"Ctrl+C copies", true, false, CtrlC, "b1\tc1", "b1", "c1"},
        TGridClipboardKeysCase{"Ctrl+X cuts", true, false, CtrlX, "b1\tc1", "", ""},
        TGridClipboardKeysCase{"Ctrl+V pastes", true, false, CtrlV, "p\tq", "p", "q"},
        TGridClipboardKeysCase{"another key does nothing", true, false, 'c', "p\tq", "b1", "c1"},
        TGridClipboardKeysCase{"Ctrl+C while disabled", false, false, CtrlC, "p\tq", "b1", "c1"},
        TGridClipboardKeysCase{"Ctrl+X while disabled", false, false, CtrlX, "p\tq", "b1", "c1"},
        TGridClipboardKeysCase{"Ctrl+V while disabled", false, false, CtrlV, "p\tq", "b1", "c1"},
        TGridClipboardKeysCase{"Ctrl+C goes to the editor", true, true, CtrlC, "p\tq", "b1", "c1"},
        TGridClipboardKeysCase{"Ctrl+X goes to the editor", true, true, CtrlX, "p\tq", "b1", "c1"},
        TGridClipboardKeysCase{"Ctrl+V goes to the editor", true, true, CtrlV, "p\tq", "b1", "c1"}),
    CaseName());

struct TGridClipboardKeyErrorCase : TNamedCase {
  char Key;
  Strings Marks;
  std::string Error;
};

using GridClipboardKeyError = WithCases<GridClipboard, TGridClipboardKeyErrorCase>;

// The shortcut runs before the base handling, and its exception leaves KeyPress, so the handler is
// never called.
TEST_P(GridClipboardKeyError, AnErrorKeepsTheKeyFromTheBaseHandling) {
  const TGridClipboardKeyErrorCase& C = GetParam();
  Fill(Grid, Named(5, 5), 1, 1);
  SetMarks(C.Marks);
  Grid.SetEnableClipboardShortcuts(true);
  // Without a text on offer the Ctrl+V case would return before reading the bad mark and raise
  // nothing.
  Offer("p");
  int Seen = 0;
  Grid.SetOnKeyPress([&](TObject*, char&) { ++Seen; });
  char Key = C.Key;
  // The key is printed as a number because control characters do not show in a message.
  EXPECT_EQ(Raised([&] { Grid.KeyPress(Key); }), C.Error) << "key " << int(C.Key);
  EXPECT_EQ(Seen, 0) << "key " << int(C.Key);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, GridClipboardKeyError,
    testing::Values(
        TGridClipboardKeyErrorCase{
            "CopyWithABadMark", CtrlC, {"00000", "02000", "00000", "00000", "00000"}, Selection1},
        TGridClipboardKeyErrorCase{
            "CutWithABadMark", CtrlX, {"00000", "02000", "00000", "00000", "00000"}, Selection1},
        TGridClipboardKeyErrorCase{
            "PasteWithABadMark", CtrlV, {"00000", "02000", "00000", "00000", "00000"}, Selection2},
        TGridClipboardKeyErrorCase{
            "CopyWithTheStoreShortOfRows", CtrlC, {"00000"}, ListIndexError}),
    CaseName());

// --- round trip ---------------------------------------------------------------------------

// Rows scattered in storage by a sort, umlauts, empty cells and an LF inside
// a cell: what the grid copies pastes back unchanged.
TEST_F(GridClipboard, CopyThenPasteGivesBackTheCells) {
  // The LF in "Zeile1\nZeile2" survives because the copied text of 150 rows contains CR LF between
  // its lines; with a CR present a lone LF does not end a line.
  const Strings Words = {"Müller", "Größe", "", "Ärger", "Zeile1\nZeile2", "ß", "Öl"};
  Table Source;
  // 37 and 150 share no factor, so the first column holds each number from 0 to 149 once, in mixed
  // order: 0, 37, 74, 111, 148, 35 and so on. The sort therefore has to move rows and meets no
  // equal keys. The other two columns step through the seven words at different paces, so
  // neighbouring cells vary.
  for (int Row = 0; Row < 150; ++Row)
    Source.push_back({std::to_string((Row * 37) % 150), Words[Row % Words.size()],
                      Words[(Row * 3 + 1) % Words.size()]});
  Fill(Grid, Source);
  Grid.SetKeyType(soNumeric);
  Grid.SortCompleteRows(0);
  SetMarks(Strings(150, "111"));
  Grid.SetEnableClipboardShortcuts(true);
  char Key = CtrlC;
  Grid.KeyPress(Key);

  // A second grid, so that the texts can have come from the clipboard alone. Both grids use the
  // fixture's Board.
  TKestGrid Target;
  Target.SetEnableClipboardShortcuts(true);
  Target.SetPasteToCursor(true); // at (1, 1)
  Key = CtrlV;
  Target.KeyPress(Key);
  // The 150 rows go to rows 1 to 150. Writing the last of them adds one spare row, 151, which
  // makes 152 in all.
  ASSERT_EQ(Target.RowCount(), 152);
  // The three fields fill columns 1 to 3 and never reach the last column, 4, so no column is
  // added.
  ASSERT_EQ(Target.ColCount(), 5);
  // The target is offset by one column and one row because the paste began at (1, 1) while the
  // copied box began at (0, 0).
  for (int Row = 0; Row < 150; ++Row)
    for (int Col = 0; Col < 3; ++Col)
      ASSERT_EQ(Target.Cells(Col + 1, Row + 1), Grid.Cells(Col, Row))
          << "cell " << Col << ", " << Row;
}

} // namespace
} // namespace kest::test
