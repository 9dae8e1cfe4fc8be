// The grid as a whole against a reference: the input decodes into a
// sequence of operations (gridops.h) that run on a TKestGrid and on a
// TRefGrid (gridmodel.h) side by side. After every step the two agree on
// the error raised (class and message), on what the operation reported,
// on every cell (text and object, inside the counts and beyond), the
// counts, the mark store and the state the grid keeps between calls.
//
// Besides the reference: a sort, a reorder, an undo or a failed operation
// neither loses nor duplicates a cell; undoing a sort gives the cells before it
// and undoing again the sorted cells; saving and loading gives the same
// cells whenever no text holds a line end or the separator.
//
// The locale is German (its date format has no AM/PM, so a failing date
// key fails the same way whichever key fails first) and the grid's
// DateTimeFormat is fixed.
//
// Sections:
//   the reference side of each operation
//   comparing
//   invariants besides the reference
#include <kest/grid/KestGrid.h>
#include <kest/platform/clipboard.h>
#include <kest/platform/collate.h>
#include "bench/gridops.h"
#include "grid/KestGridAccess.h"
#include "tests/fuzz/fuzzsupport.h"
#include "tests/fuzz/gridmodel.h"
#include "tests/fuzz/plaintext.h"
#include "tests/support/errors.h"
#include "tests/support/gridtable.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace kest;
using namespace kest::fuzz;

const char* const DateFormat = "dd.MM.yy hh:mm:ss";

// A grid that tells which cells its base grid's click notification was
// raised at.
class TWatchedGrid : public TKestGrid {
public:
  void Click() override {
    Clicks.push_back({Col(), Row()});
    TKestGrid::Click();
  }
  std::vector<TGridCoord> Clicks;
};

TBaseView ViewOf(const TStringGrid& Grid) {
  return {Grid.Col(), Grid.Row(), Grid.Selection()};
}

using kest::test::Raised;
using kest::test::Texts;

// What an operation raised, as Raised writes it, for reading.
std::string Describe(const std::string& Error) {
  return Error.empty() ? "no error" : Error;
}

// --- the reference side of each operation ----------------------------------------------

// An operation with what the base grid and the grid's SortIndex tell about it.
struct TStep {
  const TGridOp& Op;
  TBaseView Before;
  TBaseView After;
  const std::vector<TGridCoord>& Clicks;
  const TKestList* GridIndex; // null when the grid's operation failed
  const TPressView& Press;    // the point of a press or release and what lay under it
};

// The base grid's rule for the current cell and the selection: an index
// outside the grid is its index error.
void CheckInGrid(int Index, int Count) {
  if (Index < 0 || Index >= Count)
    throw EInvalidGridOperation(msg::GridIndexError);
}

void ApplyMarkRoutine(TRefGrid& M, const TStep& S, TOpResult& Result) {
  const TGridOp& Op = S.Op;
  switch (Op.A) {
  case mrFit:
    M.FitSelectionMarks();
    return;
  case mrClear:
    M.ClearSelectionMarks();
    return;
  case mrMarkSelectionRect:
    M.MarkSelectionRect(S.Before);
    return;
  case mrSetCellMark:
    M.SetCellMark(Op.B, Op.C, Op.D != 0);
    return;
  case mrMarkRow:
    M.MarkRow(Op.C);
    return;
  case mrUnmarkRow:
    M.UnmarkRow(Op.C);
    return;
  case mrRowsFollow:
    M.RowsFollowSelection(S.Before);
    return;
  case mrCellsFollow:
    M.CellsFollowSelection(S.Before);
    return;
  case mrIsCellMarked:
    Result.Found = M.IsCellMarked(Op.B, Op.C);
    return;
  default:
    M.BuildMarkStrings();
    return;
  }
}

void Report(const TRefGrid::TFound& Found, TOpResult& Result) {
  Result.Found = Found.Found;
  Result.Col = Found.Col;
  Result.Row = Found.Row;
}

// The operations of the later kinds: search, marks, input, files.
void ApplyMoreToModel(TRefGrid& M, const TStep& S, TOpResult& Result) {
  const TGridOp& Op = S.Op;
  switch (Op.Kind) {
  case opFindFirst:
    Report(M.FindFirst(Op.Text, Op.A != 0), Result);
    return;
  case opFindInRow:
    Report(M.FindFirstInRow(Op.Text, Op.A), Result);
    return;
  case opFindInCol:
    Report(M.FindFirstInCol(Op.Text, Op.A), Result);
    return;
  case opFindNext:
    Report(M.FindNext(), Result);
    return;
  case opReverseSearch:
    M.SetReverseSearch(Op.A != 0);
    return;
  case opSearchSubstring:
    M.SearchSubstring = Op.A != 0;
    return;
  case opMarkRoutine:
    ApplyMarkRoutine(M, S, Result);
    return;
  case opSelectMethod:
    M.SetSelectMethod(static_cast<TKestSelectMethod>(Op.A), S.Before);
    return;
  case opFreezeSelection:
    M.FreezeSelection = Op.A != 0;
    return;
  case opPaint:
    M.Paint();
    return;
  case opCurrentCol:
    CheckInGrid(Op.A, M.ColCount);
    M.Clicks(S.Clicks);
    return;
  case opCurrentRow:
    CheckInGrid(Op.A, M.RowCount);
    M.Clicks(S.Clicks);
    return;
  case opSelection:
    CheckInGrid(Op.A, Op.C + 1);
    CheckInGrid(Op.B, Op.D + 1);
    CheckInGrid(Op.C, M.ColCount);
    CheckInGrid(Op.D, M.RowCount);
    return;
  case opMouseDown:
    M.MouseDown(static_cast<TMouseButton>(Op.A), Op.Shift, S.Press, S.Before, S.Clicks);
    return;
  case opMouseUp:
    M.MouseUp(Op.Shift, S.Before);
    M.Clicks(S.Clicks);
    return;
  case opClickSortCols:
    M.ClickSortCols = Op.A != 0;
    return;
  case opClickSortRows:
    M.ClickSortRows = Op.A != 0;
    return;
  case opKeyDown:
    M.KeyDown(static_cast<std::uint16_t>(Op.A), S.After, S.Clicks);
    return;
  case opKeyUp:
    M.KeyUp(static_cast<std::uint16_t>(Op.A), S.Before);
    return;
  case opKeyPress:
    M.KeyPress(static_cast<char>(Op.A), S.Before);
    return;
  case opShortcuts:
    M.EnableClipboardShortcuts = Op.A != 0;
    return;
  case opRoundTrip:
    M.LoadText(M.SavedText(Op.Text), Op.Text);
    return;
  case opAddRow:
    M.AddRow(Op.Text, static_cast<char>(Op.A));
    return;
  case opAddCol:
    M.AddCol(Op.Text, static_cast<char>(Op.A));
    return;
  case opModifyRow:
    Result.Count = M.ModifyRow(Op.A, Op.Text, Op.Values.front());
    return;
  case opModifyCol:
    Result.Count = M.ModifyCol(Op.A, Op.Text, Op.Values.front());
    return;
  case opReorder:
    M.ReorderCompleteRows(Op.A, Op.Values);
    return;
  default:
    return;
  }
}

void ApplyToModel(TRefGrid& M, const TStep& S, TOpResult& Result) {
  const TGridOp& Op = S.Op;
  switch (Op.Kind) {
  case opRowCount:
    M.SetRowCount(Op.A);
    return;
  case opColCount:
    M.SetColCount(Op.A);
    return;
  case opFixedRows:
    M.SetFixedRows(Op.A);
    return;
  case opFixedCols:
    M.SetFixedCols(Op.A);
    return;
  case opWriteCell:
    M.SetText(Op.A, Op.B, Op.Text);
    return;
  case opWriteObject:
    M.SetObject(Op.A, Op.B, Op.C);
    return;
  case opInsertRows:
    M.InsertRows(Op.A, Op.B);
    return;
  case opInsertCols:
    M.InsertCols(Op.A, Op.B);
    return;
  case opDeleteRows:
    M.DeleteRows(Op.A, Op.B);
    return;
  case opDeleteCols:
    M.DeleteCols(Op.A, Op.B);
    return;
  case opSortCompleteRows:
    M.SortCompleteRows(Op.A);
    return;
  case opSortCompleteCols:
    M.SortCompleteColumns(Op.A);
    return;
  case opSortRow:
    M.SortRow(Op.A, S.GridIndex);
    return;
  case opSortCol:
    M.SortCol(Op.A, S.GridIndex);
    return;
  case opSortAllRows:
    M.SortAllRows(S.GridIndex);
    return;
  case opSortAllCols:
    M.SortAllCols(S.GridIndex);
    return;
  case opUndoSort:
    M.UndoSort();
    return;
  case opKeyType:
    M.KeyType = static_cast<TKestSortType>(Op.A);
    return;
  case opKeyPos:
    M.KeyPos = Op.A;
    return;
  case opKeyLen:
    M.KeyLen = Op.A;
    return;
  case opDescending:
    M.SortDescending = Op.A != 0;
    return;
  case opUseFixed:
    M.UseFixed = static_cast<HandleFixed>(Op.A);
    return;
  case opCopy:
    M.CopyToClipboard();
    return;
  case opCut:
    M.CutToClipboard();
    return;
  case opPaste:
    M.PasteFromClipboard(S.Before);
    return;
  case opClipboardText:
    M.ClipboardHasText = true;
    M.ClipboardText = Op.Text;
    return;
  case opPasteToCursor:
    M.PasteToCursor = Op.A != 0;
    return;
  case opMarkString:
    if (Op.A < static_cast<int>(M.Marks.size()))
      M.Marks[static_cast<std::size_t>(Op.A)] = Op.Text;
    else
      M.Marks.push_back(Op.Text);
    return;
  case opMarkCount:
    M.Marks.resize(static_cast<std::size_t>(Op.A),
                   std::string(static_cast<std::size_t>(M.ColCount), '0'));
    return;
  default:
    ApplyMoreToModel(M, S, Result);
    return;
  }
}

// --- comparing --------------------------------------------------------------------------

class TComparison {
public:
  explicit TComparison(std::string Step) : FStep(std::move(Step)) {}

  template <class T> void Same(const T& Grid, const T& Model, std::string_view What) {
    if (Grid == Model)
      return;
    Fail("the grid and the reference agree", FStep + ": " + std::string(What));
  }
  void SameText(std::string_view Grid, std::string_view Model, const std::string& What) {
    if (Grid == Model)
      return;
    Fail("the grid and the reference agree", FStep + ": " + What + ": grid '" + std::string(Grid) +
                                                 "', reference '" + std::string(Model) + "'");
  }

private:
  std::string FStep;
};

std::string CellName(int C, int R) {
  return "cell " + std::to_string(C) + "," + std::to_string(R);
}

void CompareCells(TComparison& Is, const TKestGrid& Grid, const TRefGrid& M) {
  const int Rows = std::max(Grid.CellStore().RowExtent(), M.RowExtent());
  const int Cols = std::max(Grid.CellStore().ColExtent(), M.ColExtent());
  for (int R = 0; R < Rows; ++R)
    for (int C = 0; C < Cols; ++C) {
      Is.SameText(Grid.CellView(C, R), M.Cell(C, R).Text, CellName(C, R));
      Is.Same(Grid.Objects(C, R), M.Cell(C, R).Object, "object of " + CellName(C, R));
    }
}

void CompareMarks(TComparison& Is, const TKestGrid& Grid, const TRefGrid& M) {
  const TMarkStore& Marks = TKestGridAccess::SelectionMarks(Grid);
  Is.Same(static_cast<std::size_t>(Marks.Count()), M.Marks.size(), "mark rows");
  for (int R = 0; R < Marks.Count(); ++R)
    Is.SameText(Marks.Text(R), M.Marks[static_cast<std::size_t>(R)],
                "marks of row " + std::to_string(R));
  Is.SameText(TKestGridAccess::BlankMarks(Grid), M.BlankMarks, "blank marks");
  Is.SameText(TKestGridAccess::FullMarks(Grid), M.FullMarks, "full marks");
  Is.Same(TKestGridAccess::LastSelection(Grid), M.LastSelection, "LastSelection");
  Is.Same(Grid.SelectMethod(), M.SelectMethod, "SelectMethod");
}

void CompareInput(TComparison& Is, const TKestGrid& Grid, const TRefGrid& M) {
  Is.Same(static_cast<std::uint8_t>(TKestGridAccess::MouseState(Grid)), M.MouseState,
          "mouse state");
  Is.Same(TKestGridAccess::KeyHeld(Grid), M.KeyHeld, "key held");
  Is.Same(TKestGridAccess::HeaderClick(Grid), M.HeaderClick, "header click");
  Is.Same(TKestGridAccess::HeaderDownOnEdge(Grid), M.HeaderDownOnEdge, "header press on the edge");
  Is.Same(Grid.SavedFixedRows(), M.EffectiveFixedRows(), "effective fixed rows");
  Is.Same(Grid.SavedFixedCols(), M.EffectiveFixedCols(), "effective fixed columns");
  Is.SameText(TKestGridAccess::ColSortDirs(Grid), M.ColSortDirs, "column sort directions");
  Is.SameText(TKestGridAccess::RowSortDirs(Grid), M.RowSortDirs, "row sort directions");
}

void CompareSearch(TComparison& Is, const TKestGrid& Grid, const TRefGrid& M) {
  Is.Same(Grid.SearchExists(), M.SearchExists, "SearchExists");
  Is.Same(TKestGridAccess::SearchActive(Grid), M.SearchActive, "search active");
  Is.SameText(TKestGridAccess::SearchText(Grid), M.SearchText, "search text");
}

void CompareSortState(TComparison& Is, const TKestGrid& Grid, const TRefGrid& M) {
  Is.Same(TKestGridAccess::LastSortKind(Grid), M.LastSortKind, "last sort kind");
  Is.Same(TKestGridAccess::SortedLine(Grid), M.SortedLine, "sorted line");
  Is.Same(TKestGridAccess::SortFirstRow(Grid), M.SortFirstRow, "first sorted row");
  Is.Same(TKestGridAccess::SortFirstCol(Grid), M.SortFirstCol, "first sorted column");
  Is.Same(Grid.SortDescending(), M.SortDescending, "SortDescending");
  if (!M.SortIndex)
    return;
  const TKestList& Index = Grid.SortIndex();
  const TRefGrid::TSortIndex& Want = *M.SortIndex;
  Is.Same(static_cast<std::size_t>(Index.Count()), Want.Objects.size(), "SortIndex count");
  for (int K = 0; K < Index.Count(); ++K) {
    const auto Item = static_cast<std::size_t>(K);
    Is.Same(Index.GetObject(K), static_cast<std::intptr_t>(Want.Objects[Item]),
            "SortIndex object " + std::to_string(K));
    Is.SameText(Index.Get(K), Want.Texts[Item], "SortIndex text " + std::to_string(K));
  }
}

void CompareAll(const std::string& Step, const TKestGrid& Grid, const TRefGrid& M) {
  TComparison Is(Step);
  Is.Same(Grid.RowCount(), M.RowCount, "RowCount");
  Is.Same(Grid.ColCount(), M.ColCount, "ColCount");
  Is.Same(Grid.FixedRows(), M.FixedRows, "FixedRows");
  Is.Same(Grid.FixedCols(), M.FixedCols, "FixedCols");
  CompareCells(Is, Grid, M);
  CompareMarks(Is, Grid, M);
  CompareSortState(Is, Grid, M);
  CompareInput(Is, Grid, M);
  CompareSearch(Is, Grid, M);
  Is.Same(Clipboard().HasText(), M.ClipboardHasText, "clipboard holds text");
  Is.SameText(Clipboard().Text(), M.ClipboardText, "clipboard text");
}

// --- invariants besides the reference ------------------------------------------------

// The cells before an operation are taken from the reference, which has
// just been found to hold what the grid holds: the grid then need not be
// read twice at every step.
using TContent = std::pair<std::string, std::intptr_t>;

TContent ContentOf(const TStringGrid& Grid, int C, int R) {
  return {std::string(Grid.CellView(C, R)), Grid.Objects(C, R)};
}

TContent ContentOf(const TRefGrid& Model, int C, int R) {
  return {Model.Cell(C, R).Text, Model.Cell(C, R).Object};
}

int RowCountOf(const TStringGrid& Grid) {
  return Grid.RowCount();
}
int RowCountOf(const TRefGrid& Model) {
  return Model.RowCount;
}
int ColCountOf(const TStringGrid& Grid) {
  return Grid.ColCount();
}
int ColCountOf(const TRefGrid& Model) {
  return Model.ColCount;
}
int RowExtentOf(const TStringGrid& Grid) {
  return Grid.CellStore().RowExtent();
}
int RowExtentOf(const TRefGrid& Model) {
  return Model.RowExtent();
}
int ColExtentOf(const TStringGrid& Grid) {
  return Grid.CellStore().ColExtent();
}
int ColExtentOf(const TRefGrid& Model) {
  return Model.ColExtent();
}

using TCellBag = std::multiset<TContent>;

template <class TGrid> TCellBag CellsInside(const TGrid& Grid) {
  TCellBag Bag;
  for (int R = 0; R < RowCountOf(Grid); ++R)
    for (int C = 0; C < ColCountOf(Grid); ++C)
      Bag.insert(ContentOf(Grid, C, R));
  return Bag;
}

// Every cell that holds a text or an object, inside the counts and beyond.
using TSnapshot = std::map<std::pair<int, int>, TContent>;

template <class TGrid> TSnapshot Snapshot(const TGrid& Grid) {
  TSnapshot Cells;
  for (int R = 0; R < RowExtentOf(Grid); ++R)
    for (int C = 0; C < ColExtentOf(Grid); ++C) {
      TContent Content = ContentOf(Grid, C, R);
      if (!Content.first.empty() || Content.second != 0)
        Cells[{C, R}] = std::move(Content);
    }
  return Cells;
}

bool IsSort(TOpKind Kind) {
  return Kind >= opSortCompleteRows && Kind <= opSortAllCols;
}

// A completed sort: an undo gives back the cells before it, a second one
// the sorted cells.
void CheckUndoTwice(TKestGrid& Grid, const TSnapshot& BeforeSort, const std::string& Step) {
  const TSnapshot Sorted = Snapshot(Grid);
  Grid.UndoSort();
  Check(Snapshot(Grid) == BeforeSort, "UndoSort takes a sort back", Step);
  Grid.UndoSort();
  Check(Snapshot(Grid) == Sorted, "UndoSort twice equals the sort", Step);
}

// With KEST_FUZZ_TRACE set, each step and the grid after it are printed:
// for reading what a finding does.
void Trace(const std::string& Step, const std::string& Error, const TOpResult& Result,
           const TKestGrid& Grid) {
  static const bool On = std::getenv("KEST_FUZZ_TRACE") != nullptr;
  if (!On)
    return;
  std::printf("%s: %s; reports %d %d,%d %d\n", Step.c_str(), Describe(Error).c_str(), Result.Found,
              Result.Col, Result.Row, Result.Count);
  for (int R = 0; R < Grid.RowCount(); ++R) {
    const TMarkStore& Marks = TKestGridAccess::SelectionMarks(Grid);
    std::string Line = "  " + (R < Marks.Count() ? Printable(Marks.Text(R)) : "-") + " |";
    for (int C = 0; C < Grid.ColCount(); ++C)
      Line += " " + Printable(Grid.CellView(C, R)) + "|";
    std::printf("%s\n", Line.c_str());
  }
}

std::string StepName(std::size_t Number, const TGridOp& Op) {
  return "step " + std::to_string(Number) + " (operation " + std::to_string(Op.Kind) + ")";
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  static const bool LocaleSet = (SetUserLocale("de_DE"), true);
  (void)LocaleSet;
  TWatchedGrid Grid;
  Grid.SetDateTimeFormat(DateFormat);
  Grid.SetClientSize(1000, 600);
  Clipboard().SetText("");
  TRefGrid Model(DateFormat, ViewOf(Grid));
  Model.ClipboardHasText = true;

  TInput In(Data, Size);
  for (std::size_t Number = 1; !In.Empty(); ++Number) {
    const TGridOp Op = DecodeOperation(In, Grid);
    const std::string Step = StepName(Number, Op);
    const TBaseView Before = ViewOf(Grid);
    const Table TextsBefore = Op.Kind == opRoundTrip ? Texts(Grid) : Table();
    Grid.Clicks.clear();
    TOpResult GridResult;
    const std::string GridError = Raised([&] { ApplyToGrid(Grid, Op, GridResult); });
    const TStep S{Op,
                  Before,
                  ViewOf(Grid),
                  Grid.Clicks,
                  GridError.empty() ? &Grid.SortIndex() : nullptr,
                  GridResult.Press};
    const bool Failed = !GridError.empty();
    const bool Moves = Failed || IsSort(Op.Kind) || Op.Kind == opUndoSort || Op.Kind == opReorder;
    const TCellBag BagBefore = Moves ? CellsInside(Model) : TCellBag();
    const TSnapshot CellsBefore = IsSort(Op.Kind) && !Failed ? Snapshot(Model) : TSnapshot();
    TOpResult ModelResult;
    const std::string ModelError = Raised([&] { ApplyToModel(Model, S, ModelResult); });
    Trace(Step, GridError, GridResult, Grid);
    Check(GridError == ModelError, "the grid raises what the reference raises",
          Step + ": grid " + Describe(GridError) + ", reference " + Describe(ModelError));
    Check(GridResult == ModelResult, "the grid reports what the reference reports", Step);
    CompareAll(Step, Grid, Model);

    if (Moves)
      Check(CellsInside(Grid) == BagBefore, "no cell is lost or duplicated", Step);
    if (IsSort(Op.Kind) && !Failed)
      CheckUndoTwice(Grid, CellsBefore, Step);
    if (Op.Kind == opRoundTrip && SurvivesRoundTrip(TextsBefore, Op.Text))
      Check(Texts(Grid) == TextsBefore, "a saved grid loads back the same", Step);
  }
  return 0;
}
