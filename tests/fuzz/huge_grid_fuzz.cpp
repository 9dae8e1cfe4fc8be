// Grids far wider and taller than their contents: the input decodes into
// counts of up to 300,000 rows and columns, a few cells written anywhere,
// lines inserted and deleted by the hundred thousand, marks, paints, copies,
// sorts of whole rows and, where the grid is small enough to write, saves.
// What a grid of 300,000 x 300,000 costs must follow what it holds, so any
// step that walks rows x columns shows as a timeout or as running out of
// memory (libFuzzer's -rss_limit_mb); the sanitizers watch the rest.
//
// Beside the grid runs a sparse reference written from the rules: the
// stored cells (storage does not depend on the counts), the counts and
// fixed counts, and the marks as runs of marked columns per row. After
// every step the two agree on the counts, on every cell the reference
// holds, on every mark it holds and on cells and marks probed where the
// reference holds nothing.
//
// With KEST_FUZZ_TRACE set, each step prints the counts and what the
// reference holds.
//
// Sections:
//   the reference
//   decoding
//   running and comparing
#include <kest/grid/KestGrid.h>
#include <kest/platform/clipboard.h>
#include "grid/KestGridAccess.h"
#include "tests/fuzz/fuzzsupport.h"

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <numeric>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace kest;
using namespace kest::fuzz;

constexpr int MaxCount = 300000;
// Saving writes every cell, so only grids this small are saved.
constexpr long long MaxSavedCells = 1 << 20;

// --- the reference -----------------------------------------------------------

struct TCellValue {
  std::string Text;
  std::intptr_t Object = 0;
};

using TPos = std::pair<int, int>; // (row, column): row-major order

// The marked columns of one row as runs: start -> end (exclusive).
class TRuns {
public:
  void Set(int First, int End, bool Marked) {
    if (First >= End)
      return;
    // Split the runs at both ends, then drop everything between them.
    Cut(First);
    Cut(End);
    FRuns.erase(FRuns.lower_bound(First), FRuns.lower_bound(End));
    if (Marked)
      FRuns[First] = End;
    Merge();
  }
  bool Has(int Col) const {
    auto After = FRuns.upper_bound(Col);
    if (After == FRuns.begin())
      return false;
    return std::prev(After)->second > Col;
  }
  void Truncate(int Width) { Set(Width, INT32_MAX, false); }
  bool Empty() const { return FRuns.empty(); }
  const std::map<int, int>& Runs() const { return FRuns; }

private:
  void Cut(int At) {
    auto After = FRuns.upper_bound(At);
    if (After == FRuns.begin())
      return;
    auto Run = std::prev(After);
    if (Run->first < At && Run->second > At) {
      FRuns[At] = Run->second;
      Run->second = At;
    }
  }
  void Merge() {
    for (auto Run = FRuns.begin(); Run != FRuns.end();) {
      auto Next = std::next(Run);
      if (Next != FRuns.end() && Next->first <= Run->second) {
        Run->second = std::max(Run->second, Next->second);
        FRuns.erase(Next);
        continue;
      }
      Run = Next;
    }
  }
  std::map<int, int> FRuns;
};

struct TReference {
  int Rows = 5, Cols = 5, FixedRows = 1, FixedCols = 1;
  TKestSelectMethod Method = smRange;
  std::map<TPos, TCellValue> Cells;
  std::map<int, TRuns> Marks;

  TCellValue Cell(int C, int R) const {
    auto Found = Cells.find({R, C});
    return Found == Cells.end() ? TCellValue{} : Found->second;
  }
  void Put(int C, int R, TCellValue Value) {
    if (Value.Text.empty() && Value.Object == 0)
      Cells.erase({R, C});
    else
      Cells[{R, C}] = std::move(Value);
  }

  // The base grid: a count below 1 is 1, and a fixed count must stay below it.
  void SetRowCount(int Value) {
    Rows = std::max(Value, 1);
    FixedRows = std::min(FixedRows, Rows - 1);
  }
  void SetColCount(int Value) {
    Cols = std::max(Value, 1);
    FixedCols = std::min(FixedCols, Cols - 1);
  }

  // The mark store fitted to the counts.
  void FitMarks() {
    Marks.erase(Marks.lower_bound(Rows), Marks.end());
    for (auto& [Row, Runs] : Marks)
      Runs.Truncate(Cols);
    std::erase_if(Marks, [](const auto& Entry) { return Entry.second.Empty(); });
  }
  bool IsMarked(int C, int R) const {
    auto Found = Marks.find(R);
    return Found != Marks.end() && Found->second.Has(C);
  }
  void MarkCells(int R, int First, int End, bool Marked) {
    if (R < 0 || R >= Rows)
      return;
    Marks[R].Set(std::max(First, 0), std::min(End, Cols), Marked);
    if (Marks[R].Empty())
      Marks.erase(R);
  }
  void SetCellMark(int C, int R, bool Marked) {
    if (C < 0 || R < 0 || C >= Cols || R >= Rows || IsMarked(C, R) == Marked)
      return;
    if (Method == smCompleteRows)
      MarkCells(R, 0, Cols, Marked);
    else
      MarkCells(R, C, C + 1, Marked);
  }
  void SetSelectMethod(TKestSelectMethod Value, const TGridRect& Selection) {
    if (Value == Method)
      return;
    Marks.clear();
    Method = Value;
    for (int R = Selection.Top; R <= Selection.Bottom; ++R)
      if (Value == smCompleteRows)
        MarkCells(R, 0, Cols, true);
      else
        MarkCells(R, Selection.Left, Selection.Right + 1, true);
  }

  // Lines move inside the other count only: cells stored beyond it stay.
  // Inserting: line i := line i - Count from the new last line down to
  // At + Count, and the inserted lines are emptied; the shifted lines
  // overwrite what was stored past the old count.
  void InsertRows(int At, int Count) {
    if (Count <= 0 || At < 0 || At >= Rows)
      return;
    const int Old = Rows;
    SetRowCount(Rows + Count);
    Shift(true, At, Rows, At, Old, Count);
  }
  void InsertCols(int At, int Count) {
    if (Count <= 0 || At < 0 || At >= Cols)
      return;
    const int Old = Cols;
    SetColCount(Cols + Count);
    Shift(false, At, Cols, At, Old, Count);
  }
  // Deleting: line i := line i + Count for i from At to the old count - 1,
  // reading the lines past the end from storage, where they stay.
  void DeleteRows(int At, int Count) {
    if (Count < 0 || At < 0 || At >= Rows)
      return;
    Count = std::min(Count, Rows - At);
    Shift(true, At, Rows, At + Count, Rows + Count, -Count);
    SetRowCount(Rows - Count);
  }
  void DeleteCols(int At, int Count) {
    if (Count < 0 || At < 0 || At >= Cols)
      return;
    Count = std::min(Count, Cols - At);
    Shift(false, At, Cols, At + Count, Cols + Count, -Count);
    SetColCount(Cols - Count);
  }

  // Inside the other count: the lines ClearFirst..ClearEnd-1 are emptied,
  // then receive the former cells of the lines SourceFirst..SourceEnd-1,
  // each By lines further on.
  void Shift(bool ByRows, int ClearFirst, int ClearEnd, int SourceFirst, int SourceEnd, int By) {
    const int Across = ByRows ? Cols : Rows;
    auto In = [&](const TPos& Pos, int First, int End) {
      const int Line = ByRows ? Pos.first : Pos.second;
      const int Position = ByRows ? Pos.second : Pos.first;
      return Line >= First && Line < End && Position < Across;
    };
    std::vector<std::pair<TPos, TCellValue>> Moving;
    for (const auto& Entry : Cells)
      if (In(Entry.first, SourceFirst, SourceEnd))
        Moving.push_back(Entry);
    std::erase_if(Cells, [&](const auto& Entry) { return In(Entry.first, ClearFirst, ClearEnd); });
    for (auto& [Pos, Value] : Moving) {
      if (ByRows)
        Put(Pos.second, Pos.first + By, Value);
      else
        Put(Pos.second + By, Pos.first, Value);
    }
  }

  // The clipboard text of the marks: the smallest box that holds them, a
  // marked cell's text and an empty field elsewhere. Empty when nothing is
  // marked; nothing when the box is too large to build here.
  std::optional<std::string> CopiedText() const {
    if (Marks.empty())
      return std::string();
    int Left = INT32_MAX, Right = -1;
    for (const auto& [R, Runs] : Marks) {
      Left = std::min(Left, Runs.Runs().begin()->first);
      Right = std::max(Right, std::prev(Runs.Runs().end())->second - 1);
    }
    const int Top = Marks.begin()->first;
    const int Bottom = std::prev(Marks.end())->first;
    if (static_cast<long long>(Bottom - Top + 1) * (Right - Left + 1) > MaxSavedCells)
      return std::nullopt;
    std::string Text;
    for (int R = Top; R <= Bottom; ++R) {
      if (R > Top)
        Text += "\r\n";
      for (int C = Left; C <= Right; ++C) {
        if (C > Left)
          Text += '\t';
        if (IsMarked(C, R))
          Text += Cell(C, R).Text;
      }
    }
    return Text;
  }

  // Case-sensitive keys, ascending; equal keys keep their order. Rows from
  // the fixed rows on move, each from the fixed columns to the last column.
  void SortCompleteRows(int KeyCol) {
    const int First = FixedRows;
    if (Rows - First < 2)
      return;
    std::vector<int> Order(static_cast<std::size_t>(Rows - First));
    std::iota(Order.begin(), Order.end(), First);
    std::stable_sort(Order.begin(), Order.end(),
                     [&](int A, int B) { return Cell(KeyCol, A).Text < Cell(KeyCol, B).Text; });
    std::map<int, int> NewPlace; // only rows that hold a moving cell
    for (std::size_t K = 0; K < Order.size(); ++K)
      if (Order[K] != First + static_cast<int>(K))
        NewPlace[Order[K]] = First + static_cast<int>(K);
    std::vector<std::pair<TPos, TCellValue>> Lifted;
    for (auto It = Cells.begin(); It != Cells.end();) {
      const auto [R, C] = It->first;
      if (NewPlace.count(R) && C >= FixedCols && C < Cols) {
        Lifted.push_back(*It);
        It = Cells.erase(It);
        continue;
      }
      ++It;
    }
    for (auto& [Pos, Value] : Lifted)
      Put(Pos.second, NewPlace[Pos.first], Value);
  }
};

// --- decoding ----------------------------------------------------------------

// A count: small, near the largest, or anywhere up to it.
int DecodeCount(TInput& In) {
  const std::uint8_t Kind = In.Byte();
  const int Value = In.Byte() << 16 | In.Byte() << 8 | In.Byte();
  switch (Kind % 3) {
  case 0:
    return Value % 16;
  case 1:
    return MaxCount - Value % 16;
  default:
    return Value % (MaxCount + 1);
  }
}

// A line index of Count lines: near the start, near the end, or anywhere;
// now and then one past the end.
int DecodeLine(TInput& In, int Count) {
  const std::uint8_t Kind = In.Byte();
  const int Value = In.Byte() << 16 | In.Byte() << 8 | In.Byte();
  switch (Kind % 4) {
  case 0:
    return Value % 8;
  case 1:
    return std::max(Count - 1 - Value % 8, 0);
  case 2:
    return Count + Value % 4;
  default:
    return Value % std::max(Count, 1);
  }
}

std::string DecodeText(TInput& In) {
  return std::string(In.Bytes(In.Byte() % 6));
}

// --- running and comparing ---------------------------------------------------------

// Draws nothing: painting is about which cells the grid visits.
class TNullCanvas : public TCanvas {
public:
  void FillRect(const TRect&) override {}
  void TextRect(const TRect&, int, int, const std::string&) override {}
};

void Compare(TKestGrid& Grid, const TReference& Ref, TInput& Probes) {
  Check(Grid.RowCount() == Ref.Rows && Grid.ColCount() == Ref.Cols, "the counts",
        std::to_string(Grid.ColCount()) + "x" + std::to_string(Grid.RowCount()) + " against " +
            std::to_string(Ref.Cols) + "x" + std::to_string(Ref.Rows));
  Check(Grid.FixedRows() == Ref.FixedRows && Grid.FixedCols() == Ref.FixedCols, "the fixed counts");
  for (const auto& [Pos, Value] : Ref.Cells) {
    const auto [R, C] = Pos;
    Check(Grid.CellStore().Get(C, R) == Value.Text, "a stored cell's text",
          std::to_string(C) + "," + std::to_string(R) + ": " +
              std::string(Grid.CellStore().Get(C, R)) + " against " + Value.Text);
    Check(Grid.CellStore().Object(C, R) == Value.Object, "a stored cell's object");
  }
  for (const auto& [R, Runs] : Ref.Marks)
    for (const auto& [First, End] : Runs.Runs()) {
      Check(TKestGridAccess::IsCellMarked(Grid, First, R) &&
                TKestGridAccess::IsCellMarked(Grid, End - 1, R),
            "a mark",
            std::to_string(First) + ".." + std::to_string(End - 1) + "," + std::to_string(R));
      Check(!TKestGridAccess::IsCellMarked(Grid, End, R), "the end of a run of marks");
    }
  for (int K = 0; K < 4; ++K) {
    const int C = DecodeLine(Probes, Ref.Cols);
    const int R = DecodeLine(Probes, Ref.Rows);
    Check(Grid.CellStore().Get(C, R) == Ref.Cell(C, R).Text, "a probed cell",
          std::to_string(C) + "," + std::to_string(R));
    Check(TKestGridAccess::IsCellMarked(Grid, C, R) == Ref.IsMarked(C, R), "a probed mark",
          std::to_string(C) + "," + std::to_string(R));
  }
}

void SaveAndLoadBack(TKestGrid& Grid, const TReference& Ref) {
  if (static_cast<long long>(Ref.Rows) * Ref.Cols > MaxSavedCells)
    return;
  const std::string Name = (std::filesystem::temp_directory_path() /
                            ("kest_huge_fuzz_" + std::to_string(::getpid()) + ".txt"))
                               .string();
  Grid.SaveToFile(Name, "\t");
  TKestGrid Loaded;
  Loaded.LoadFromFile(Name, "\t");
  std::filesystem::remove(Name);
  for (const auto& [Pos, Value] : Ref.Cells) {
    const auto [R, C] = Pos;
    if (R >= Ref.Rows || C >= Ref.Cols ||
        Value.Text.find_first_of("\t\r\n\x1A") != std::string::npos)
      continue;
    // A one-column row whose cell is empty is an empty line, which loading skips.
    if (Ref.Cols > 1)
      Check(Loaded.CellStore().Get(C, R) == Value.Text, "a saved and loaded cell");
  }
}

void Step(TKestGrid& Grid, TReference& Ref, TInput& In) {
  switch (In.Byte() % 14) {
  case 0: {
    const int Count = DecodeCount(In);
    Grid.SetRowCount(Count);
    Ref.SetRowCount(Count);
    return;
  }
  case 1: {
    const int Count = DecodeCount(In);
    Grid.SetColCount(Count);
    Ref.SetColCount(Count);
    return;
  }
  case 2: {
    const int C = DecodeLine(In, Ref.Cols);
    const int R = DecodeLine(In, Ref.Rows);
    const std::string Text = DecodeText(In);
    Grid.SetCells(C, R, Text);
    Ref.Put(C, R, {Text, Ref.Cell(C, R).Object});
    return;
  }
  case 3: {
    const int C = DecodeLine(In, Ref.Cols);
    const int R = DecodeLine(In, Ref.Rows);
    const std::intptr_t Object = In.Byte();
    Grid.SetObjects(C, R, Object);
    Ref.Put(C, R, {Ref.Cell(C, R).Text, Object});
    return;
  }
  case 4: {
    const int At = DecodeLine(In, Ref.Rows);
    const int Count = DecodeCount(In);
    Grid.InsertRows(At, Count);
    Ref.InsertRows(At, Count);
    return;
  }
  case 5: {
    const int At = DecodeLine(In, Ref.Cols);
    const int Count = DecodeCount(In);
    Grid.InsertCols(At, Count);
    Ref.InsertCols(At, Count);
    return;
  }
  case 6: {
    const int At = DecodeLine(In, Ref.Rows);
    const int Count = DecodeCount(In);
    Grid.DeleteRows(At, Count);
    Ref.DeleteRows(At, Count);
    return;
  }
  case 7: {
    const int At = DecodeLine(In, Ref.Cols);
    const int Count = DecodeCount(In);
    Grid.DeleteCols(At, Count);
    Ref.DeleteCols(At, Count);
    return;
  }
  case 8: {
    const int C = DecodeLine(In, Ref.Cols);
    const int R = DecodeLine(In, Ref.Rows);
    const bool Marked = In.Byte() % 2 == 0;
    TKestGridAccess::SetCellMark(Grid, C, R, Marked);
    Ref.SetCellMark(C, R, Marked);
    return;
  }
  case 9: {
    const int R = DecodeLine(In, Ref.Rows);
    const bool Marked = In.Byte() % 2 == 0;
    if (Marked)
      TKestGridAccess::MarkRow(Grid, R);
    else
      TKestGridAccess::UnmarkRow(Grid, R);
    Ref.MarkCells(R, 0, Ref.Cols, Marked);
    return;
  }
  case 10: {
    const auto Method = static_cast<TKestSelectMethod>(In.Byte() % 3);
    const TGridRect Selection = Grid.Selection();
    Grid.SetSelectMethod(Method);
    Ref.SetSelectMethod(Method, Selection);
    return;
  }
  case 11:
    TKestGridAccess::ClearSelectionMarks(Grid);
    Ref.Marks.clear();
    return;
  case 12: {
    Grid.SetLeftCol(std::min(DecodeLine(In, Ref.Cols), Ref.Cols - 1));
    Grid.SetTopRow(std::min(DecodeLine(In, Ref.Rows), Ref.Rows - 1));
    Grid.PaintGrid();
    const std::optional<std::string> Expected = Ref.CopiedText();
    if (!Expected || Expected->empty())
      return;
    TKestGridAccess::CopyToClipboard(Grid);
    Check(Clipboard().Text() == *Expected, "the copied text", Clipboard().Text());
    return;
  }
  default: {
    if (In.Byte() % 2 == 0) {
      SaveAndLoadBack(Grid, Ref);
      return;
    }
    const int KeyCol = DecodeLine(In, Ref.Cols);
    if (KeyCol >= Ref.Cols)
      return;
    Grid.SortCompleteRows(KeyCol);
    Ref.SortCompleteRows(KeyCol);
    return;
  }
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  TInput In(Data, Size);
  TNullCanvas Canvas;
  TKestGrid Grid;
  Grid.SetCanvas(&Canvas);
  Grid.SetClientSize(800, 600);
  Grid.SetKeyType(soStringCaseSensitive);
  TReference Ref;
  Ref.MarkCells(1, 1, 2, true); // a new grid marks its first non-fixed cell
  const bool Trace = std::getenv("KEST_FUZZ_TRACE") != nullptr;
  for (int Steps = 0; Steps < 40 && !In.Empty(); ++Steps) {
    Step(Grid, Ref, In);
    if (Trace)
      std::fprintf(stderr, "step %d: %d x %d, %zu cells, %zu marked rows\n", Steps, Ref.Cols,
                   Ref.Rows, Ref.Cells.size(), Ref.Marks.size());
    TKestGridAccess::FitSelectionMarks(Grid);
    Ref.FitMarks();
    Compare(Grid, Ref, In);
  }
  return 0;
}
