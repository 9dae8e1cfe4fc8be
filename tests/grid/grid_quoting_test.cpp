// Separated text whose fields may be quoted (Quoting): files read cell by
// cell and written back, files given back byte for byte with their layout
// kept, a quote that never closes, lines and the clipboard.
//
// Sections:
//   reading files and writing them again
//   files given back as they were
//   a quote that never closes
//   lines and the clipboard
//   the time-zone table as comma-separated text
#include <kest/grid/KestGrid.h>
#include <kest/platform/clipboard.h>
#include "grid/KestGridAccess.h"
#include "tests/grid/gridfiles.h"
#include "tests/support/gridtable.h"
#include "tests/support/params.h"
#include "tests/support/tempfolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace kest::test {
namespace {

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;

// A grid that quotes, holding texts of an earlier file in more rows and
// columns than the files here have.
class GridQuotingFiles : public ::testing::Test {
protected:
  void SetUp() override {
    Fill(Grid, TableOf(9, 9, [](int C, int R) { return "old" + std::to_string(C * 10 + R); }));
    Grid.SetQuoting(true);
  }

  std::string File(const std::string& Bytes, const std::string& Name = "in.csv") {
    const fs::path Path = Dir.Path() / Name;
    WriteBytes(Path, Bytes);
    return Path.string();
  }

  // Saves the grid and hands back the bytes written.
  std::string Saved(const std::string& Separator = ",") {
    const fs::path Path = Dir.Path() / "out.csv";
    Grid.SaveToFile(Path.string(), Separator);
    return ReadBytes(Path);
  }

  TKestGrid Grid;
  TTempFolder Dir{"kest_quoting"};
};

// --- reading files and writing them again -------------------------------------------

struct TReadCase : TNamedCase {
  std::string Separator;
  std::string Bytes;
  Table Cells;
};

using GridQuotingRead = WithCases<GridQuotingFiles, TReadCase>;

TEST_P(GridQuotingRead, FieldsReadAsQuotedAndASavedFileReadsBackTheSame) {
  const TReadCase& Case = GetParam();
  Grid.LoadFromFile(File(Case.Bytes), Case.Separator);
  EXPECT_EQ(Texts(Grid), Case.Cells);
  EXPECT_TRUE(Grid.LoadComplete());

  const std::string Written = Saved(Case.Separator);
  TKestGrid Again;
  Again.SetQuoting(true);
  Again.LoadFromFile(File(Written, "again.csv"), Case.Separator);
  EXPECT_EQ(Texts(Again), Case.Cells) << "saved as:\n" << Written;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GridQuotingRead,
    testing::Values(
        TReadCase{"QuotedSeparators",
                  ",",
                  "a,\"b,c\",d\r\n\"1,5\",2,\",\"\r\n",
                  {{"a", "b,c", "d"}, {"1,5", "2", ","}}},
        TReadCase{"DoubledQuotes",
                  ",",
                  "\"say \"\"hi\"\"\",\"\"\"\"\r\nx,\"a\"\"\"\r\n",
                  {{"say \"hi\"", "\""}, {"x", "a\""}}},
        TReadCase{"LineBreakInsideQuotesWithLf",
                  ",",
                  "a,\"two\nlines\"\nb,\"\n\"\n",
                  {{"a", "two\nlines"}, {"b", "\n"}}},
        TReadCase{"LineBreakInsideQuotesWithCrLf",
                  ",",
                  "a,\"two\r\nlines\r\n\"\r\nb,c\r\n",
                  {{"a", "two\r\nlines\r\n"}, {"b", "c"}}},
        TReadCase{
            "EmptyQuotedFields", ",", "\"\",x,\"\"\r\n,\"\",\r\n", {{"", "x", ""}, {"", "", ""}}},
        TReadCase{"LastLineWithoutLineBreak", ",", "a,b\r\n\"c\",\"d\"", {{"a", "b"}, {"c", "d"}}},
        TReadCase{
            "LastLineEndsInAQuotedLineBreak", ",", "a,b\n\"c\nd\",e", {{"a", "b"}, {"c\nd", "e"}}},
        TReadCase{"Utf8Texts",
                  ",",
                  "\"Zürich, Schweiz\",Ωμέγα\n東京,\"«€»\"\n",
                  {{"Zürich, Schweiz", "Ωμέγα"}, {"東京", "«€»"}}},
        TReadCase{"QuoteInsideAnUnquotedField",
                  ",",
                  "37°36'37.8\"N,a\"b\"\nx,y\"\n",
                  {{"37°36'37.8\"N", "a\"b\""}, {"x", "y\""}}},
        TReadCase{"BytesAfterAClosingQuoteJoinTheField",
                  ",",
                  "\"ab\"cd,\"x\" ,e\n",
                  {{"abcd", "x ", "e"}}},
        TReadCase{
            "SpacesAroundFieldsAreKept", ",", " a , \" b \" ,c\n", {{" a ", " \" b \" ", "c"}}},
        TReadCase{"MixedLineEndsOutsideQuotes",
                  ",",
                  "a,b\nc,d\r\ne,f\rg,h\r\n",
                  {{"a", "b"}, {"c", "d"}, {"e", "f"}, {"g", "h"}}},
        TReadCase{
            "SemicolonsWithCommasInFields", ";", "1,5;\"a;b\";c,d\r\n", {{"1,5", "a;b", "c,d"}}},
        TReadCase{"TabsWithQuotedTabs",
                  "\t",
                  "a\t\"b\tc\"\r\n\"x\"\"\"\ty\r\n",
                  {{"a", "b\tc"}, {"x\"", "y"}}}),
    CaseName());

// The writer quotes a field exactly when it must or when it would read
// differently without, and nothing else.
TEST_F(GridQuotingFiles, SavingQuotesOnlyTheFieldsThatNeedIt) {
  Fill(Grid, {{"plain", "a,b", "say \"hi\"", " lead", "trail ", "two\nlines", "cr\rcr", ""}});
  EXPECT_EQ(Saved(),
            "plain,\"a,b\",\"say \"\"hi\"\"\",\" lead\",\"trail \",\"two\nlines\",\"cr\rcr\",\r\n");
}

// Lines long enough to be looked at sixteen bytes at a time: a separator
// inside a field is found wherever in the line it lies.
TEST_F(GridQuotingFiles, LongLinesQuoteTheFieldsThatHoldTheSeparator) {
  const std::string Long(5000, 'x');
  Fill(Grid, {{"a long first field here", "x,y"},
              {"x,y", "a long second field here"},
              {"plain and long enough, not one", "more"},
              {Long, "q,r"},
              {Long + ",", "s"},
              {Long, "plain"}});
  EXPECT_EQ(Saved(), "a long first field here,\"x,y\"\r\n\"x,y\",a long second field here\r\n"
                     "\"plain and long enough, not one\",more\r\n" +
                         Long + ",\"q,r\"\r\n\"" + Long + ",\",s\r\n" + Long + ",plain\r\n");
}

// A separator of more than one character never quotes.
TEST_F(GridQuotingFiles, ALongerSeparatorReadsQuotesAsText) {
  Grid.LoadFromFile(File("\"a::b\"::c\r\n"), "::");
  EXPECT_EQ(Texts(Grid), (Table{{"\"a", "b\"", "c"}}));
}

// --- files given back as they were ----------------------------------------------------

struct TLayoutCase : TNamedCase {
  std::string Bytes;
};

using GridQuotingLayout = WithCases<GridQuotingFiles, TLayoutCase>;

TEST_P(GridQuotingLayout, AnUnchangedFileIsSavedByteForByte) {
  Grid.SetKeepFileLayout(true);
  Grid.LoadFromFile(File(GetParam().Bytes), ",");
  EXPECT_EQ(Saved(), GetParam().Bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Styles, GridQuotingLayout,
    testing::Values(
        TLayoutCase{"QuotedOnlyWhereNeeded",
                    "id,name,note\r\n1,\"Doe, Jane\",\"said \"\"hi\"\"\"\r\n2,Smith,\"two\r\n"
                    "lines\"\r\n3,,\" x\"\r\n4,Lee,"},
        TLayoutCase{
            "EveryFieldQuoted",
            "\"id\",\"name\",\"note\"\n\"1\",\"Doe, Jane\",\"\"\n\"2\",\"Smith\",\"a\"\"b\"\n"},
        TLayoutCase{"SomeColumnsAlwaysQuoted",
                    "id,name,n\r\n1,\"Smith\",3\r\n2,\"Doe, J\",\"4,5\"\r\n3,\"\",6\r\n"},
        TLayoutCase{"QuotesWhereTheWriterWouldNot",
                    "\xEF\xBB\xBF\"a\",b,\"c\"\n37.8\"N,x ,\" y\"\nshort\n\n\"\"\nlast,\"\"\"\""},
        TLayoutCase{"RowsOfEveryStyleTogether",
                    "h1,h2,h3\n\"1\",\"2\",\"3\"\n\"4\",5,\"6\"\n7,\"8\",9\n\"4\",\"a,b\",\"6\"\n"
                    "x,\"y\nz\",w\r\n"},
        // No writer puts bytes after a closing quote; the cells take them.
        TLayoutCase{"BytesAfterAClosingQuote", "\"x\"y,z\r\n\"a\" ,b\r\n"},
        TLayoutCase{"AQuoteAfterAClosingQuote",
                    "k,v\n\"a\"b\"c,\"\"\"d\"\"\"e\n\"p\"\"\" ,\"q\"\n"},
        TLayoutCase{"BytesAfterAQuoteOverTwoLinesAsTheLastLine", "h\n1,\"two\r\nlines\"!"},
        TLayoutCase{"EmptyFile", ""}),
    CaseName());

// An edit changes its own line only, quoted as its row quoted before; a sort
// of complete rows takes each row's quoting along.
TEST_F(GridQuotingFiles, EditsAndSortsKeepEachRowsQuoting) {
  const std::string Bytes = "k,name,n\r\n3,\"Smith\",c\r\n1,\"Doe\",a\r\n\"2\",\"Lee\",\"b\"\r\n";
  Grid.SetKeepFileLayout(true);
  Grid.LoadFromFile(File(Bytes), ",");
  Grid.SetFixedRows(1);
  Grid.SetCells(2, 1, "c, changed");
  EXPECT_EQ(Saved(), "k,name,n\r\n3,\"Smith\",\"c, changed\"\r\n1,\"Doe\",a\r\n"
                     "\"2\",\"Lee\",\"b\"\r\n");
  Grid.SetKeyType(soNumeric);
  Grid.SortCompleteRows(0);
  EXPECT_EQ(Saved(), "k,name,n\r\n1,\"Doe\",a\r\n\"2\",\"Lee\",\"b\"\r\n"
                     "3,\"Smith\",\"c, changed\"\r\n");
}

// A line whose fields had bytes after their closing quotes is written as
// it was read while its cells are what it gave; once edited, it is quoted
// where it was quoted, and its neighbours stay as read.
TEST_F(GridQuotingFiles, ALineWithBytesAfterAClosingQuoteStaysAsReadUntilItChanges) {
  const std::string Bytes = "k,v\r\n\"b\"2,\"x\" \r\n\"a\"1,y\r\n";
  Grid.SetKeepFileLayout(true);
  Grid.LoadFromFile(File(Bytes), ",");
  EXPECT_EQ(Texts(Grid), (Table{{"k", "v"}, {"b2", "x "}, {"a1", "y"}}));
  Grid.SetFixedRows(1);
  Grid.SortCompleteRows(0);
  EXPECT_EQ(Saved(), "k,v\r\n\"a\"1,y\r\n\"b\"2,\"x\" \r\n") << "sorted";
  Grid.UndoSort();
  Grid.SetCells(1, 1, "x2 ");
  EXPECT_EQ(Saved(), "k,v\r\n\"b2\",\"x2 \"\r\n\"a\"1,y\r\n") << "the first line edited";
  Grid.SetCells(1, 1, "x ");
  EXPECT_EQ(Saved(), Bytes) << "the edit taken back";
  Grid.SetColCount(3);
  Grid.SetCells(2, 2, "z");
  EXPECT_EQ(Saved(), "k,v\r\n\"b\"2,\"x\" \r\n\"a1\",y,z\r\n") << "a cell added";
}

// Appended rows read quoted fields and keep their own quoting after the
// rows before.
TEST_F(GridQuotingFiles, AppendedRowsReadQuotedFieldsAndKeepTheirQuoting) {
  Grid.SetKeepFileLayout(true);
  Grid.LoadFromFile(File("h1,h2\r\n1,\"a,b\"\r\n"), ",");
  Grid.AppendRowsFromFile(File("h1,h2\r\n\"2\",\"c\"\"\"\r\n3,\"d\ne\"\r\n", "more.csv"), ",", 1);
  EXPECT_EQ(Texts(Grid), (Table{{"h1", "h2"}, {"1", "a,b"}, {"2", "c\""}, {"3", "d\ne"}}));
  EXPECT_EQ(Saved(), "h1,h2\r\n1,\"a,b\"\r\n\"2\",\"c\"\"\"\r\n3,\"d\ne\"\r\n");
}

// A file larger than the reader's blocks: records, doubled quotes and
// line breaks inside quotes fall on every kind of place at a block's end.
TEST_F(GridQuotingFiles, RecordsAcrossTheReadersBlocksReadWholeAndSaveBack) {
  std::string Bytes;
  Table Cells;
  for (int Row = 0; Bytes.size() < (std::size_t{9} << 20); ++Row) {
    const std::string Pad(static_cast<std::size_t>(Row % 23), 'x');
    const std::string Id = std::to_string(Row);
    Cells.push_back({Id, "a\"" + Pad + "\"b", Pad + "\r\n" + Id, Pad});
    Bytes += Id + ",\"a\"\"" + Pad + "\"\"b\",\"" + Pad + "\r\n" + Id + "\"," + Pad +
             (Row % 3 == 0 ? "\n" : "\r\n");
  }
  Grid.SetKeepFileLayout(true);
  Grid.LoadFromFile(File(Bytes), ",");
  ASSERT_EQ(Grid.RowCount(), static_cast<int>(Cells.size()));
  for (std::size_t R = 0; R < Cells.size(); ++R)
    ASSERT_EQ(TableOf(4, 1, [&](int C, int) { return Grid.Cells(C, static_cast<int>(R)); })[0],
              Cells[R])
        << "row " << R;
  EXPECT_TRUE(Saved() == Bytes);
}

// --- a quote that never closes --------------------------------------------------------

struct TUnclosedCase : TNamedCase {
  std::string Bytes;
  Table RowsBefore;
  int QuoteLine;
};

using GridQuotingUnclosed = WithCases<GridQuotingFiles, TUnclosedCase>;

TEST_P(GridQuotingUnclosed, TheLoadKeepsTheRowsBeforeAndNamesTheFileAndLine) {
  const TUnclosedCase& Case = GetParam();
  Grid.SetKeepFileLayout(true);
  const std::string Name = File(Case.Bytes);
  try {
    Grid.LoadFromFile(Name, ",");
    FAIL() << "no error";
  } catch (const KestGridError& Error) {
    EXPECT_EQ(std::string(Error.what()), "File " + Name + ": the quote opened in line " +
                                             std::to_string(Case.QuoteLine) + " is never closed");
  }
  EXPECT_EQ(Texts(Grid), Case.RowsBefore);
  EXPECT_FALSE(Grid.LoadComplete());
}

INSTANTIATE_TEST_SUITE_P(
    Files, GridQuotingUnclosed,
    testing::Values(
        TUnclosedCase{
            "InTheThirdLine", "a,b\r\nc,d\r\n\"e,f\r\ng,h\r\n", {{"a", "b"}, {"c", "d"}}, 3},
        TUnclosedCase{
            "AfterARecordOfThreeLines", "\"x\ny\nz\",1\n2,\"open\n", {{"x\ny\nz", "1"}}, 4},
        // No row of the file: the grid is as after an empty file.
        TUnclosedCase{"InTheSecondFieldOfTheFirstLine", "a,\"b\"\"", {{""}}, 1}),
    CaseName());

// Without quoting the same bytes are ordinary text.
TEST_F(GridQuotingFiles, WithoutQuotingAnOpenQuoteIsText) {
  Grid.SetQuoting(false);
  Grid.LoadFromFile(File("a,\"b\r\nc,d\r\n"), ",");
  EXPECT_EQ(Texts(Grid), (Table{{"a", "\"b"}, {"c", "d"}}));
  EXPECT_TRUE(Grid.LoadComplete());
}

// --- lines and the clipboard ----------------------------------------------------------

TEST_F(GridQuotingFiles, LinesAddedAndModifiedReadQuotedFields) {
  Fill(Grid, {{"", ""}});
  Grid.AddRow("\"a,b\",\"c\"\"d\"", ',');
  Grid.ModifyRow(0, "\"x\ny\",z", ",");
  Grid.AddCol("\"p;q\";r", ';');
  EXPECT_EQ(Texts(Grid), (Table{{"x\ny", "z", "p;q"}, {"a,b", "c\"d", "r"}}));
}

class TFakeClipboard : public TClipboard {
public:
  bool HasText() const override { return !Content.empty(); }
  std::string Text() const override { return Content; }
  void SetText(std::string Text) override { Content = std::move(Text); }
  std::string Content;
};

class GridQuotingClipboard : public ::testing::Test {
protected:
  void SetUp() override {
    SetClipboard(&Board);
    Grid.SetQuoting(true);
    Fill(Grid, TableOf(3, 3, [](int, int) { return std::string(); }));
  }
  void TearDown() override { SetClipboard(nullptr); }

  void MarkAll(TKestGrid& Marked) {
    TKestGridAccess::BuildMarkStrings(Marked);
    for (int R = 0; R < Marked.RowCount(); ++R)
      TKestGridAccess::MarkRow(Marked, R);
  }

  TFakeClipboard Board;
  TKestGrid Grid;
};

TEST_F(GridQuotingClipboard, ACopyQuotesFieldsAndAPasteReadsThemBack) {
  const Table Cells{{"a\tb", "say \"hi\"", "plain"}, {"two\r\nlines", " lead", ""}};
  Fill(Grid, Cells);
  MarkAll(Grid);
  TKestGridAccess::CopyToClipboard(Grid);
  EXPECT_EQ(Board.Content, "\"a\tb\"\t\"say \"\"hi\"\"\"\tplain\r\n\"two\r\nlines\"\t\" lead\"\t");

  TKestGrid Pasted;
  Pasted.SetQuoting(true);
  Fill(Pasted, {{""}});
  Pasted.SetPasteToCursor(true);
  TKestGridAccess::PasteFromClipboard(Pasted);
  EXPECT_EQ(TableOf(3, 2, [&](int C, int R) { return Pasted.Cells(C, R); }), Cells);
}

// Pasted text is no file: a quote that never closes takes the rest of it.
TEST_F(GridQuotingClipboard, APastedQuoteThatNeverClosesTakesTheRest) {
  Board.Content = "x\t\"rest\r\nmore\t\"\"y\r\n";
  Grid.SetPasteToCursor(true);
  TKestGridAccess::PasteFromClipboard(Grid);
  EXPECT_EQ(Texts(Grid), (Table{{"x", "rest\r\nmore\t\"y\r\n", ""}, {"", "", ""}, {"", "", ""}}));
}

// --- the time-zone table as comma-separated text ----------------------------------------

// The system's time-zone table (TAB-separated, comment lines, a comments
// column with commas) written as comma-separated text with quotes where
// needed, as another program would write it.
std::string AsQuotedCsv(const std::string& Tab, Table& Fields) {
  std::string Csv;
  std::istringstream Lines(Tab);
  for (std::string Line; std::getline(Lines, Line);) {
    Fields.emplace_back();
    std::istringstream Cut(Line);
    for (std::string Field; std::getline(Cut, Field, '\t');) {
      Fields.back().push_back(Field);
      if (Field.find_first_of(",\"") != std::string::npos) {
        for (std::size_t At = Field.find('"'); At != std::string::npos;
             At = Field.find('"', At + 2))
          Field.insert(At, 1, '"');
        Field = '"' + Field + '"';
      }
      Csv += (Fields.back().size() > 1 ? "," : "") + Field;
    }
    Csv += '\n';
  }
  return Csv;
}

TEST_F(GridQuotingFiles, TheTimeZoneTableAsCsvReadsItsFieldsAndSavesBackUnchanged) {
  const fs::path System = "/usr/share/zoneinfo/zone1970.tab";
  if (!fs::exists(System))
    GTEST_SKIP() << System << " is missing (package tzdata)";
  Table Fields;
  const std::string Csv = AsQuotedCsv(ReadBytes(System), Fields);
  ASSERT_NE(Csv.find("\",\""), std::string::npos) << "no quoted field with a comma";
  Grid.SetKeepFileLayout(true);
  Grid.LoadFromFile(File(Csv), ",");
  ASSERT_EQ(Grid.RowCount(), static_cast<int>(Fields.size()));
  for (std::size_t R = 0; R < Fields.size(); ++R)
    for (std::size_t C = 0; C < Fields[R].size(); ++C)
      ASSERT_EQ(Grid.Cells(static_cast<int>(C), static_cast<int>(R)), Fields[R][C])
          << "row " << R << ", column " << C;
  EXPECT_EQ(Saved(), Csv);
}

// Fields longer than sixteen bytes are looked at sixteen bytes at a time: a
// byte that needs quotes is found at a field's start, in its middle and in
// its last bytes, the fields beside it stay unquoted, and the file reads
// back the same.
TEST_F(GridQuotingFiles, LongFieldsQuoteForAByteAnywhereInThemAndReadBack) {
  const std::string Plain(21, 'x');
  Table Cells;
  std::string Expected;
  for (char Byte : {',', '"', '\r', '\n'})
    for (std::size_t At : {std::size_t{0}, std::size_t{9}, Plain.size() - 1}) {
      std::string Text = Plain;
      Text[At] = Byte;
      Cells.push_back({Plain, Text, Plain});
      std::string Doubled = Text;
      if (Byte == '"')
        Doubled.insert(At, 1, '"');
      Expected += Plain + ",\"" + Doubled + "\"," + Plain + "\r\n";
    }
  Fill(Grid, Cells);
  EXPECT_EQ(Saved(), Expected);
  Grid.LoadFromFile(File(Expected), ",");
  EXPECT_EQ(Texts(Grid), Cells);
}

} // namespace
} // namespace kest::test
