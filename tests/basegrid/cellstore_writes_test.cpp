// Row writes that the cell store can put back: cancelled after any number
// of rows, every kept row reads as before, whatever form it had and took;
// ended, the rows read as plain writes leave them. And the two-step clear
// empties exactly the chosen cells of rows of either form.
#include <kest/basegrid/cellstore.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kest::test {
namespace {

constexpr int KeptRows = 10; // rows 1 to 10
const std::string LongText((std::size_t{1} << 20) + 5, 'L');

std::vector<std::string_view> Split(std::string_view Line) {
  std::vector<std::string_view> Pieces;
  std::size_t Start = 0;
  for (std::size_t At; (At = Line.find('\t', Start)) != std::string_view::npos; Start = At + 1)
    Pieces.push_back(Line.substr(Start, At - Start));
  Pieces.push_back(Line.substr(Start));
  return Pieces;
}

void SetLine(TCellStore& Store, int Row, int FirstCol, const std::string& Line) {
  Store.SetRowPieces(Row, FirstCol, Line, Split(Line));
}

// Rows of every kind a paste meets: loaded ones (0 to 3), ones written
// cell by cell (4 to 7, an object in row 5), one holding a long text (8),
// one stored but empty (9) and none at all (10 on).
void FillRows(TCellStore& Store) {
  for (int R = 0; R < 4; ++R) {
    const std::string N = std::to_string(R);
    SetLine(Store, R, 0, "a" + N + "\tb" + N + "\tc" + N + "\td" + N);
  }
  for (int R = 4; R < 8; ++R)
    for (int C = 0; C < 5; ++C)
      Store.Set(C, R, "e" + std::to_string(C) + "." + std::to_string(R));
  Store.SetObject(1, 5, 77);
  Store.Set(2, 8, LongText);
  Store.Set(0, 9, "gone");
  Store.Set(0, 9, "");
}

// Line K of the paste over row K + 1: narrower than a loaded row, wider
// than every row so far, holding a long text, or empty fields and one text.
std::string PastedLine(int K) {
  const std::string N = std::to_string(K);
  switch (K % 4) {
  case 0:
    return "x" + N + "\ty" + N;
  case 1:
    return "w0\tw1\tw2\tw3\tw4\tw5\tw6\tw" + N;
  case 2:
    return "l" + N + "\t" + LongText;
  default:
    return "\t\tz" + N;
  }
}

void KeepAll(TCellStore& Store) {
  Store.BeginRowWrites(KeptRows);
  for (int K = 0; K < KeptRows; ++K)
    Store.KeepRow(K + 1, 0, static_cast<int>(Split(PastedLine(K)).size()));
}

void WritePasted(TCellStore& Store, int Lines) {
  for (int K = 0; K < Lines; ++K)
    SetLine(Store, K + 1, 0, PastedLine(K));
}

// Later writes that take ref rows, blocks and columns of their own.
void WriteLater(TCellStore& Store) {
  for (int R = 12; R < 16; ++R)
    for (int C = 0; C < 10; C += 3)
      Store.Set(C, R, "later" + std::to_string(C) + "." + std::to_string(R));
  SetLine(Store, 16, 2, "m\tn\to");
}

// Every cell a write above may reach, texts shortened where long, and
// objects.
std::string CellsOf(const TCellStore& Store) {
  std::string Text;
  for (int R = 0; R < 18; ++R) {
    for (int C = 0; C < 11; ++C) {
      const std::string_view Cell = Store.Get(C, R);
      Text += Cell.size() > 20 ? "long " + std::to_string(Cell.size()) : std::string(Cell);
      if (const std::intptr_t Object = Store.Object(C, R))
        Text += "#" + std::to_string(Object);
      Text += "|";
    }
    Text += "\n";
  }
  return Text;
}

TEST(CellStoreRowWrites, CancelledAfterAnyRowPutsEveryKeptRowBack) {
  for (int Written = 0; Written <= KeptRows; ++Written) {
    TCellStore Store;
    FillRows(Store);
    const std::string Before = CellsOf(Store);
    const std::size_t Live = Store.LiveBytes();
    KeepAll(Store);
    WritePasted(Store, Written);
    Store.CancelRowWrites();
    EXPECT_EQ(CellsOf(Store), Before) << "after " << Written << " rows";
    EXPECT_EQ(Store.LiveBytes(), Live) << "after " << Written << " rows";
    // Ref rows and blocks given back are not shared with a kept row.
    TCellStore Twin;
    FillRows(Twin);
    WriteLater(Twin);
    WriteLater(Store);
    EXPECT_EQ(CellsOf(Store), CellsOf(Twin)) << "writes after " << Written << " rows";
  }
}

TEST(CellStoreRowWrites, EndedTheRowsReadAsPlainWritesLeaveThem) {
  TCellStore Plain;
  FillRows(Plain);
  WritePasted(Plain, KeptRows);
  TCellStore Kept;
  FillRows(Kept);
  KeepAll(Kept);
  WritePasted(Kept, KeptRows);
  Kept.EndRowWrites();
  EXPECT_EQ(CellsOf(Kept), CellsOf(Plain));
  EXPECT_EQ(Kept.LiveBytes(), Plain.LiveBytes());
  WriteLater(Plain);
  WriteLater(Kept);
  EXPECT_EQ(CellsOf(Kept), CellsOf(Plain)) << "writes after the end";
  Kept.Compact();
  EXPECT_EQ(CellsOf(Kept), CellsOf(Plain)) << "after a rebuild";
}

// The long text the paste replaced is freed at the end, not before.
TEST(CellStoreRowWrites, TheEndFreesTheLongTextsTheRowsGaveUp) {
  TCellStore Store;
  FillRows(Store);
  const std::size_t Before = Store.BlockBytes();
  Store.BeginRowWrites(1);
  Store.KeepRow(8, 0, 3);
  SetLine(Store, 8, 0, "\t\tshort");
  EXPECT_GE(Store.BlockBytes(), Before) << "while rows are written";
  Store.EndRowWrites();
  EXPECT_LE(Store.BlockBytes() + LongText.size(), Before) << "the long text's block is gone";
  EXPECT_EQ(Store.Get(2, 8), "short");
}

struct TClearCase {
  const char* Name;
  int Row;
  std::string Mask;
};

// Each row's cells where the mask has '1' read empty afterwards, all
// others as before, in either form of the row.
TEST(CellStoreClearChosen, EmptiesExactlyTheChosenCells) {
  const TClearCase Cases[] = {
      {"every text of a loaded row", 1, "1111"},
      {"some texts of a loaded row", 2, "0101"},
      {"no text of a loaded row", 3, "00001"},
      {"cells of a row written cell by cell", 5, "110001"},
      {"a long text", 8, "001"},
      {"a row never stored", 11, "111"},
  };
  for (const TClearCase& Case : Cases) {
    TCellStore Store;
    FillRows(Store);
    TCellStore Expected;
    FillRows(Expected);
    for (std::size_t C = 0; C < Case.Mask.size(); ++C)
      if (Case.Mask[C] == '1')
        Expected.Set(static_cast<int>(C), Case.Row, "");
    Store.PrepareClear(Case.Row, Case.Mask);
    Store.ClearChosen(Case.Row, Case.Mask);
    EXPECT_EQ(CellsOf(Store), CellsOf(Expected)) << Case.Name;
    EXPECT_EQ(Store.LiveBytes(), Expected.LiveBytes()) << Case.Name;
  }
}

} // namespace
} // namespace kest::test
