// The cell store's two forms of a row: rows loaded as whole lines (compact
// until written) must read, change and move exactly as rows written cell by
// cell do, and cost far less than a reference per cell.
#include <kest/basegrid/cellstore.h>
#include "tests/support/params.h"

#include <gtest/gtest.h>

#include <functional>
#include <numeric>
#include <string>
#include <vector>

namespace kest::test {
namespace {

// The views of Line between the separators, as a loader hands them out.
std::vector<std::string_view> Split(std::string_view Line, char Separator = '\t') {
  std::vector<std::string_view> Pieces;
  std::size_t Start = 0;
  for (std::size_t At; (At = Line.find(Separator, Start)) != std::string_view::npos; Start = At + 1)
    Pieces.push_back(Line.substr(Start, At - Start));
  Pieces.push_back(Line.substr(Start));
  return Pieces;
}

std::string Repeated(std::size_t Count, char Byte) {
  return std::string(Count, Byte);
}

std::string WideLine(int Cells) {
  std::string Line;
  for (int K = 0; K < Cells; ++K)
    Line += (K ? "\t" : "") + std::to_string(K);
  return Line;
}

// --- loaded rows read back ---------------------------------------------------

struct TLoadedRowCase : TNamedCase {
  std::string Line;
  int FirstCol;
};

class CellStoreLoadedRow : public testing::TestWithParam<TLoadedRowCase> {};

// Every cell of the row reads its piece, through Get and GetRow alike, the
// cells around it read empty, and the padding behind each text is readable
// (which the sanitizer build checks).
TEST_P(CellStoreLoadedRow, ReadsBackItsPiecesExactly) {
  const TLoadedRowCase& C = GetParam();
  TCellStore Store;
  const std::vector<std::string_view> Pieces = Split(C.Line);
  for (int Row : {0, 2})
    Store.SetRowPieces(Row, C.FirstCol, C.Line, Pieces);
  const int Width = C.FirstCol + static_cast<int>(Pieces.size()) + 2;
  std::vector<std::string_view> Read(static_cast<std::size_t>(Width));
  for (int Row : {0, 2}) {
    Store.GetRow(Row, 0, Read);
    for (int Col = 0; Col < Width; ++Col) {
      const int K = Col - C.FirstCol;
      const std::string_view Want =
          K >= 0 && K < static_cast<int>(Pieces.size()) ? Pieces[static_cast<std::size_t>(K)] : "";
      ASSERT_EQ(Store.Get(Col, Row), Want) << "cell " << Col << "," << Row;
      ASSERT_EQ(Read[static_cast<std::size_t>(Col)], Want) << "GetRow, cell " << Col;
      const std::string_view Text = Store.Get(Col, Row);
      if (!Text.empty()) {
        volatile char Last = Text.data()[Text.size() + TCellStore::TextPadding - 2];
        (void)Last;
      }
    }
  }
  Store.GetRow(1, 0, Read);
  for (int Col = 0; Col < Width; ++Col)
    EXPECT_EQ(Read[static_cast<std::size_t>(Col)], "") << "row 1 was never written";
  std::size_t Live = 0;
  for (std::string_view Piece : Pieces)
    Live += Piece.size();
  EXPECT_EQ(Store.LiveBytes(), 2 * Live);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, CellStoreLoadedRow,
    testing::Values(TLoadedRowCase{"PlainCells", "a\tbb\tccc\tdddd", 0},
                    TLoadedRowCase{"EmptyCellsInTheMiddle", "x\t\t\ty\t\tz", 0},
                    TLoadedRowCase{"TrailingEmptyCells", "p\tq\t\t\t", 0},
                    TLoadedRowCase{"LeadingEmptyCell", "\tz", 0},
                    TLoadedRowCase{"FromALaterColumn", "m\tn", 3},
                    TLoadedRowCase{"LengthsOfSeveralBytes",
                                   Repeated(200, 'a') + "\t" + Repeated(20000, 'b') + "\tc", 0},
                    TLoadedRowCase{"TextTooLongForARecord",
                                   "s\t" + Repeated(std::size_t{1} << 20, 'L') + "\tt", 0},
                    TLoadedRowCase{"WiderThanARecordTakes", WideLine(70), 0},
                    TLoadedRowCase{"AsWideAsARecordTakes", WideLine(64), 0}),
    CaseName());

// Pieces that had their quotes taken out lie with gaps of other widths
// between them.
TEST(CellStoreLoadedRows, QuotedPiecesWithGapsReadBack) {
  const std::string Line = "\"a b\"\t\"\"\t\"c\"\"d\"\te";
  const std::string_view View(Line);
  const std::vector<std::string_view> Pieces{View.substr(1, 3), View.substr(7, 0),
                                             View.substr(10, 2), View.substr(16, 1)};
  TCellStore Store;
  Store.SetRowPieces(4, 0, Line, Pieces);
  for (std::size_t K = 0; K < Pieces.size(); ++K)
    EXPECT_EQ(Store.Get(static_cast<int>(K), 4), Pieces[K]) << "cell " << K;
}

// --- writes to loaded rows -----------------------------------------------------

const std::vector<std::string> LoadedLines = {
    "h0\th1\th2\th3", "a\tbb\t\tdddd", "\tonly one", "x\ty\tz\tw\tv",
    "p\t\t\t",        "q\tr",          "s\tt\tu",    Repeated(300, 'n') + "\tend"};

// The store loaded line by line, and the same texts written cell by cell:
// the second keeps the expanded form throughout, so it says what the first
// must read. A few objects ride on both.
struct TTwinStores {
  TCellStore Loaded, Written;

  TTwinStores() {
    Loaded.SetCompactionMinimum(0);
    Written.SetCompactionMinimum(0);
    for (std::size_t R = 0; R < LoadedLines.size(); ++R) {
      const std::vector<std::string_view> Pieces = Split(LoadedLines[R]);
      Loaded.SetRowPieces(static_cast<int>(R), 0, LoadedLines[R], Pieces);
      for (std::size_t C = 0; C < Pieces.size(); ++C)
        Written.Set(static_cast<int>(C), static_cast<int>(R), Pieces[C]);
    }
    for (TCellStore* Store : {&Loaded, &Written}) {
      Store->SetObject(1, 1, 11);
      Store->SetObject(0, 3, 30);
      Store->SetObject(2, 5, 52);
    }
  }
};

// Every cell of both stores in a window past anything written, and the
// live bytes, which must be the texts the cells show.
void ExpectSameCells(const TCellStore& Loaded, const TCellStore& Written) {
  constexpr int Cols = 10, Rows = 14;
  std::vector<std::string_view> Row(Cols);
  std::size_t Live = 0;
  for (int R = 0; R < Rows; ++R) {
    Loaded.GetRow(R, 0, Row);
    for (int C = 0; C < Cols; ++C) {
      EXPECT_EQ(Loaded.Get(C, R), Written.Get(C, R)) << "cell " << C << "," << R;
      EXPECT_EQ(Row[static_cast<std::size_t>(C)], Written.Get(C, R))
          << "GetRow, cell " << C << "," << R;
      EXPECT_EQ(Loaded.Object(C, R), Written.Object(C, R)) << "object " << C << "," << R;
      Live += Written.Get(C, R).size();
    }
  }
  EXPECT_EQ(Loaded.LiveBytes(), Live);
  EXPECT_GE(Loaded.BlockBytes(), Loaded.LiveBytes() + Loaded.GarbageBytes());
}

struct TWriteCase : TNamedCase {
  std::function<void(TCellStore&)> Write;
};

class CellStoreLoadedWrite : public testing::TestWithParam<TWriteCase> {};

TEST_P(CellStoreLoadedWrite, GivesWhatTheExpandedFormGives) {
  TTwinStores Twins;
  GetParam().Write(Twins.Loaded);
  GetParam().Write(Twins.Written);
  ExpectSameCells(Twins.Loaded, Twins.Written);
  // A second change after the first reaches the rows in their new form.
  for (TCellStore* Store : {&Twins.Loaded, &Twins.Written}) {
    Store->Set(1, 6, "after");
    Store->SwapCells(0, 0, 3, 3);
    Store->Compact();
  }
  ExpectSameCells(Twins.Loaded, Twins.Written);
}

using TTexts = std::vector<std::string_view>;

std::vector<int> Reversed(int First, int Count) {
  std::vector<int> Order(static_cast<std::size_t>(Count));
  std::iota(Order.rbegin(), Order.rend(), First);
  return Order;
}

INSTANTIATE_TEST_SUITE_P(
    Writes, CellStoreLoadedWrite,
    testing::Values(
        TWriteCase{"SetACell", [](TCellStore& S) { S.Set(1, 3, "new"); }},
        TWriteCase{"SetACellPastTheRecord", [](TCellStore& S) { S.Set(6, 2, "far"); }},
        TWriteCase{"ClearACell", [](TCellStore& S) { S.Set(3, 1, ""); }},
        TWriteCase{"ClearAnEmptyCell", [](TCellStore& S) { S.Set(2, 1, ""); }},
        TWriteCase{"SetRow",
                   [](TCellStore& S) {
                     S.SetRow(1, 1, TTexts{"r1", "", "r3"});
                   }},
        TWriteCase{"SetColAcrossLoadedRows",
                   [](TCellStore& S) {
                     S.SetCol(2, 0, TTexts{"c0", "", "c2", "", "c4", "c5"});
                   }},
        TWriteCase{"SwapCellsInOneLoadedRow", [](TCellStore& S) { S.SwapCells(0, 3, 4, 3); }},
        TWriteCase{"SwapCellsWithAnExpandedRow",
                   [](TCellStore& S) {
                     S.Set(0, 5, "expanded");
                     S.SwapCells(1, 1, 0, 5);
                   }},
        TWriteCase{"SwapCellsWithAnUnstoredCell", [](TCellStore& S) { S.SwapCells(1, 0, 8, 12); }},
        TWriteCase{"ClearRowTextsOfPartOfARow", [](TCellStore& S) { S.ClearRowTexts(3, 1, 2); }},
        TWriteCase{"ClearRowTextsOfAWholeRow", [](TCellStore& S) { S.ClearRowTexts(3, 0, 100); }},
        TWriteCase{"ClearRowTextsPastTheTexts", [](TCellStore& S) { S.ClearRowTexts(5, 2, 5); }},
        TWriteCase{"ClearColTexts", [](TCellStore& S) { S.ClearColTexts(1, 0, 100); }},
        TWriteCase{"ClearLinesOfRows", [](TCellStore& S) { S.ClearLines(true, 1, 3); }},
        TWriteCase{"ClearLinesOfColumns", [](TCellStore& S) { S.ClearLines(false, 1, 2); }},
        TWriteCase{"PermuteRowsKeepingColumns",
                   [](TCellStore& S) {
                     const std::vector<int> Order = Reversed(0, 10);
                     S.PermuteRows(0, std::span<const int>(Order), 2);
                   }},
        TWriteCase{"PermuteRowsKeepingColumnsTakingTheOrder",
                   [](TCellStore& S) { S.PermuteRows(1, Reversed(1, 7), 1); }},
        TWriteCase{"PermuteRowsWhole", [](TCellStore& S) { S.PermuteRows(0, Reversed(0, 8), 0); }},
        TWriteCase{"PermuteColsKeepingRows",
                   [](TCellStore& S) { S.PermuteCols(0, Reversed(0, 6), 2); }},
        TWriteCase{"MoveColsThenSetACell",
                   [](TCellStore& S) {
                     S.MoveCols(0, 1, 3);
                     S.Set(0, 1, "moved");
                   }},
        TWriteCase{"MoveColsThenLoadALine",
                   [](TCellStore& S) {
                     S.MoveCols(0, 1, 3);
                     const std::string_view Line = "l0\tl1\tl2\tl3\tl4";
                     S.SetRowPieces(9, 0, Line, Split(Line));
                   }},
        TWriteCase{"MoveAndSwapRows",
                   [](TCellStore& S) {
                     S.MoveRows(0, 2, 5);
                     S.SwapRows(1, 9);
                   }},
        TWriteCase{"LoadALineOverALoadedRow",
                   [](TCellStore& S) {
                     const std::string_view Line = "again\t\tthree";
                     S.SetRowPieces(3, 0, Line, Split(Line));
                   }},
        TWriteCase{"LoadAShorterLineOverALoadedRow",
                   [](TCellStore& S) {
                     const std::string_view Line = "short";
                     S.SetRowPieces(3, 1, Line, Split(Line));
                   }},
        TWriteCase{"LoadALineOverAWrittenRow",
                   [](TCellStore& S) {
                     S.Set(2, 6, "written");
                     const std::string_view Line = "w0\tw1\tw2";
                     S.SetRowPieces(6, 0, Line, Split(Line));
                   }},
        TWriteCase{"ObjectsOnLoadedRows",
                   [](TCellStore& S) {
                     S.SetObject(3, 3, 33);
                     S.SetObject(1, 1, 0);
                   }},
        TWriteCase{"Compact",
                   [](TCellStore& S) {
                     S.Set(1, 1, "x");
                     S.ClearLines(true, 2, 1);
                     S.Compact();
                   }}),
    CaseName());

// --- rebuilds and cost ------------------------------------------------------------

// Loading over loaded rows again and again leaves their old records as
// garbage; the rebuilds this triggers must move every record whole.
TEST(CellStoreLoadedRows, RebuildsKeepEveryText) {
  TCellStore Store;
  Store.SetCompactionMinimum(4096);
  std::vector<std::string> Lines(300);
  for (int Round = 0; Round < 20; ++Round)
    for (std::size_t R = 0; R < Lines.size(); ++R) {
      Lines[R] = std::to_string(Round) + "\t" + Repeated(R % 50, 'a') + "\t\t" + std::to_string(R);
      Store.SetRowPieces(static_cast<int>(R), 0, Lines[R], Split(Lines[R]));
      if (R % 7 != 0)
        continue;
      Store.Set(2, static_cast<int>(R), "set"); // an expanded row among them
      Lines[R].insert(Lines[R].rfind('\t'), "set");
    }
  EXPECT_LE(Store.GarbageBytes(), std::max<std::size_t>(Store.LiveBytes(), 4096));
  for (std::size_t R = 0; R < Lines.size(); ++R) {
    const std::vector<std::string_view> Want = Split(Lines[R]);
    for (std::size_t K = 0; K < Want.size(); ++K)
      ASSERT_EQ(Store.Get(static_cast<int>(K), static_cast<int>(R)), Want[K])
          << "cell " << K << "," << R;
  }
}

// A loaded grid costs a word and a map entry a row, not a reference a
// cell, and so do rows written whole, as a paste writes them; sorting and
// moving the rows or clearing whole ones costs nothing more.
TEST(CellStoreLoadedRows, CostFarLessThanAReferencePerCell) {
  constexpr int Rows = 100000, Cols = 8;
  for (bool AsLines : {true, false}) {
    SCOPED_TRACE(AsLines ? "loaded as lines" : "written as whole rows");
    TCellStore Store;
    Store.Reserve(Cols, Rows);
    std::string Line;
    for (int R = 0; R < Rows; ++R) {
      Line.clear();
      for (int C = 0; C < Cols; ++C)
        Line += (C ? "\t" : "") + std::to_string(R * Cols + C);
      if (AsLines)
        Store.SetRowPieces(R, 0, Line, Split(Line));
      else
        Store.SetRow(R, 0, Split(Line));
    }
    const std::size_t Loaded = Store.ReferenceBytes();
    EXPECT_LT(Loaded, std::size_t{Rows} * Cols * 8 / 4);
    Store.PermuteRows(0, Reversed(0, Rows), 0);
    Store.MoveRows(0, 10, 500);
    Store.SwapRows(3, 4);
    Store.ClearLines(true, 100, 10);
    Store.ClearRowTexts(200, 0, Cols);
    EXPECT_EQ(Store.ReferenceBytes(), Loaded);
    EXPECT_EQ(Store.Get(5, 0), std::to_string((Rows - 11) * Cols + 5));
  }
}

} // namespace
} // namespace kest::test
