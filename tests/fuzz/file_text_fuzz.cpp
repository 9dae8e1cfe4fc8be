// Any bytes as a separated text file, any separator: LoadFromFile and
// AppendRowsFromFile, a save and load round trip, and ModifyRow / ModifyCol
// with the same bytes as one line.
//
// Input: a flags byte, a byte whose low two bits are the separator's length,
// the separator, then the file. Flags: bit 0 appends instead of loading,
// bit 1 reads the file through a pipe, bit 2 loads into a grid that already
// holds text and fixed lines, bits 3 and 4 are the lines to skip when
// appending, bits 5 to 7 the row and column that ModifyRow / ModifyCol
// write. So "@1;" loads a ';'-separated file into a new grid.
#include <kest/grid/KestGrid.h>
#include "tests/fuzz/fuzzsupport.h"
#include "tests/fuzz/plaintext.h"
#include "tests/support/gridtable.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace kest;
using kest::fuzz::Check;
using kest::fuzz::FileLines;
using kest::fuzz::SplitLine;
using kest::fuzz::SurvivesRoundTrip;
using kest::fuzz::Table;
using kest::fuzz::WorkFolder;
using kest::test::Texts;

// --- files -------------------------------------------------------------------------------

// The bytes as a file the loaders open by name: a regular file in memory,
// or the read end of a pipe that already holds them all.
class TSourceFile {
public:
  TSourceFile(std::string_view Bytes, bool Pipe) {
    if (Pipe && Bytes.size() <= 60000) {
      int Ends[2];
      Check(::pipe2(Ends, O_CLOEXEC) == 0, "a pipe");
      Write(Ends[1], Bytes);
      ::close(Ends[1]);
      FFd = Ends[0];
    } else {
      FFd = ::memfd_create("kest_fuzz", MFD_CLOEXEC);
      Check(FFd >= 0, "a file in memory");
      Write(FFd, Bytes);
    }
  }
  ~TSourceFile() { ::close(FFd); }
  TSourceFile(const TSourceFile&) = delete;
  TSourceFile& operator=(const TSourceFile&) = delete;

  std::string Name() const { return "/proc/self/fd/" + std::to_string(FFd); }

private:
  static void Write(int Fd, std::string_view Bytes) {
    while (!Bytes.empty()) {
      ssize_t Done = ::write(Fd, Bytes.data(), Bytes.size());
      Check(Done > 0, "writing the input");
      Bytes.remove_prefix(static_cast<std::size_t>(Done));
    }
  }
  int FFd = -1;
};

// --- grids ------------------------------------------------------------------------------

std::string Old(int Col, int Row) {
  return "o" + std::to_string(Col) + "," + std::to_string(Row);
}

constexpr int OldRows = 6, OldCols = 4;
constexpr std::pair<int, int> ObjectCells[] = {{0, 0}, {1, 1}, {3, 7}};

std::string Describe(int Col, int Row) {
  return "cell " + std::to_string(Col) + "," + std::to_string(Row);
}

void Prefill(TKestGrid& Grid) {
  Grid.SetRowCount(OldRows);
  Grid.SetColCount(OldCols);
  // Texts beyond the counts too: they show once a load widens the grid.
  for (int Row = 0; Row < OldRows + 2; ++Row)
    for (int Col = 0; Col < OldCols + 2; ++Col)
      Grid.SetCells(Col, Row, Old(Col, Row));
  Grid.SetFixedRows(2);
  Grid.SetFixedCols(1);
  for (const auto& [Col, Row] : ObjectCells)
    Grid.SetObjects(Col, Row, Col * 10 + Row + 1);
}

// Loading and Modify write texts only: these objects stay.
void CheckObjects(const TKestGrid& Grid, bool Prefilled) {
  for (const auto& [Col, Row] : ObjectCells)
    Check(Grid.Objects(Col, Row) == (Prefilled ? Col * 10 + Row + 1 : 0), "objects stay",
          Describe(Col, Row));
}

std::string OldText(bool Prefilled, int Col, int Row) {
  return Prefilled && Row < OldRows + 2 && Col < OldCols + 2 ? Old(Col, Row) : "";
}

// --- the checks ------------------------------------------------------------------------

struct TCase {
  bool Append, Pipe, Prefilled;
  int SkipLines, Line;
  std::string Separator;
  std::string Data;
};

// What the grid must hold after loading or appending: the lines' pieces
// from column 0 on, every other cell as it was.
void CheckLoaded(const TKestGrid& Grid, const TCase& Case, int FirstRow, int OldColCount,
                 int OldFixedRows, int OldFixedCols) {
  std::vector<std::string> Lines = FileLines(Case.Data);
  if (Case.Append)
    Lines.erase(Lines.begin(),
                Lines.begin() +
                    std::min<std::size_t>(Lines.size(), static_cast<std::size_t>(Case.SkipLines)));
  std::erase_if(Lines, [](const std::string& Line) { return Line.empty(); });
  std::size_t Widest = 0;
  for (std::size_t K = 0; K < Lines.size(); ++K) {
    const std::vector<std::string> Pieces = SplitLine(Lines[K], Case.Separator);
    Widest = std::max(Widest, Pieces.size());
    const int Row = FirstRow + static_cast<int>(K);
    for (int Col = 0; Col < static_cast<int>(Pieces.size()) + 2; ++Col) {
      const std::string Expected = Col < static_cast<int>(Pieces.size())
                                       ? Pieces[static_cast<std::size_t>(Col)]
                                       : OldText(Case.Prefilled, Col, Row);
      Check(Grid.Cells(Col, Row) == Expected, "a loaded row holds its line's pieces",
            Describe(Col, Row));
    }
  }
  const int Rows = std::max(FirstRow + static_cast<int>(Lines.size()), 1);
  Check(Grid.RowCount() == Rows, "RowCount counts the non-empty lines",
        std::to_string(Grid.RowCount()));
  const int Cols = Case.Append ? OldColCount : std::max(static_cast<int>(Widest), 1);
  Check(Grid.ColCount() == Cols, "ColCount is the widest line's", std::to_string(Grid.ColCount()));
  Check(Grid.FixedRows() == std::min(OldFixedRows, Rows - 1),
        "FixedRows lowered only below RowCount");
  Check(Grid.FixedCols() == std::min(OldFixedCols, Cols - 1),
        "FixedCols lowered only below ColCount");
  for (int Row = 0; Row < FirstRow; ++Row)
    for (int Col = 0; Col < OldCols + 2; ++Col)
      Check(Grid.Cells(Col, Row) == OldText(Case.Prefilled, Col, Row), "rows before an append stay",
            Describe(Col, Row));
}

void CheckRoundTrip(TKestGrid& Grid, const std::string& Separator) {
  const Table Before = Texts(Grid);
  const std::string Saved = (WorkFolder() / "saved.txt").string();
  Grid.SaveToFile(Saved, Separator);
  if (!SurvivesRoundTrip(Before, Separator))
    return;
  TKestGrid Loaded;
  Loaded.LoadFromFile(Saved, Separator);
  Check(Texts(Loaded) == Before, "a saved grid loads back the same");
}

// ModifyRow writes the pieces from column 0 on and touches nothing else;
// ModifyCol the same down a column.
void CheckModify(TKestGrid& Grid, const TCase& Case) {
  const std::vector<std::string> Pieces = SplitLine(Case.Data, Case.Separator);
  const int Count = static_cast<int>(Pieces.size());
  const int Line = Case.Line;
  const std::string Beyond = Grid.Cells(Count, Line);
  const std::string Below = Grid.Cells(0, Line + 1);
  const int Rows = Grid.RowCount(), Cols = Grid.ColCount();
  Check(Grid.ModifyRow(Line, Case.Data, Case.Separator) == Count, "ModifyRow counts its pieces");
  for (int Col = 0; Col < Count; ++Col)
    Check(Grid.Cells(Col, Line) == Pieces[static_cast<std::size_t>(Col)],
          "ModifyRow writes its pieces", Describe(Col, Line));
  Check(Grid.Cells(Count, Line) == Beyond && Grid.Cells(0, Line + 1) == Below,
        "ModifyRow keeps the other cells");

  const std::string After = Grid.Cells(Line, Count);
  const std::string Right = Grid.Cells(Line + 1, 0);
  Check(Grid.ModifyCol(Line, Case.Data, Case.Separator) == Count, "ModifyCol counts its pieces");
  for (int Row = 0; Row < Count; ++Row)
    Check(Grid.Cells(Line, Row) == Pieces[static_cast<std::size_t>(Row)],
          "ModifyCol writes its pieces", Describe(Line, Row));
  Check(Grid.Cells(Line, Count) == After && Grid.Cells(Line + 1, 0) == Right,
        "ModifyCol keeps the other cells");
  Check(Grid.RowCount() == Rows && Grid.ColCount() == Cols, "Modify leaves the counts");
}

TCase Decode(const std::uint8_t* Data, std::size_t Size) {
  kest::fuzz::TInput Input(Data, Size);
  const std::uint8_t Flags = Input.Byte();
  const std::size_t SeparatorLength = Input.Byte() & 3;
  TCase Case;
  Case.Append = (Flags & 1) != 0;
  Case.Pipe = (Flags & 2) != 0;
  Case.Prefilled = (Flags & 4) != 0;
  Case.SkipLines = (Flags >> 3) & 3;
  Case.Line = Flags >> 5;
  Case.Separator = std::string(Input.Bytes(SeparatorLength));
  Case.Data = std::string(Input.Rest());
  return Case;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  const TCase Case = Decode(Data, Size);
  TKestGrid Grid;
  if (Case.Prefilled)
    Prefill(Grid);
  const int FirstRow = Case.Append ? Grid.RowCount() : 0;
  const int OldColCount = Grid.ColCount();
  const int OldFixedRows = Grid.FixedRows(), OldFixedCols = Grid.FixedCols();
  {
    TSourceFile Source(Case.Data, Case.Pipe);
    if (Case.Append)
      Grid.AppendRowsFromFile(Source.Name(), Case.Separator, Case.SkipLines);
    else
      Grid.LoadFromFile(Source.Name(), Case.Separator);
  }
  CheckLoaded(Grid, Case, FirstRow, OldColCount, OldFixedRows, OldFixedCols);
  CheckObjects(Grid, Case.Prefilled);
  CheckRoundTrip(Grid, Case.Separator);
  CheckModify(Grid, Case);
  CheckObjects(Grid, Case.Prefilled);
  return 0;
}
