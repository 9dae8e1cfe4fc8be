// Sorting of TKestGrid: the four sort shapes, the permutation kept in
// SortIndex, its application and UndoSort.
//
//   --- permutations                   cycles and swaps over positions
//   --- filling and sorting SortIndex  the key line and the sort shapes
//   --- applying the permutation       moving lines or cells, UndoSort
//
// SortIndex holds the key line during a sort and the permutation
// afterwards: item k names, as object and as decimal text, a position. A
// permutation P is applied by moving the content of position P[k] to
// position k for every k at once; SortIndex then holds the inverse, so
// applying it again takes the sort back. Sorts of complete lines usually
// skip the key line in SortIndex and find their order straight from the
// cells (SortCompleteLinesDirectly).
//
// A sort that runs out of memory raises EOutOfMemory; what it moved by then
// stays moved, and SortIndex holds no permutation until the next sort
// completes, so UndoSort does nothing meanwhile.
#include <kest/grid/KestGrid.h>
#include <kest/platform/runthenrestore.h>
#include "grid/KestGridLayout.h"
#include "grid/KestGridProgress.h"
#include "keyedlist/kestlistaccess.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

namespace kest {

// --- permutations ------------------------------------------------------------

namespace {

bool IsPermutation(const TBigVector<int>& P) {
  std::vector<bool> Seen(P.size());
  for (int Position : P) {
    if (Seen[static_cast<std::size_t>(Position)])
      return false;
    Seen[static_cast<std::size_t>(Position)] = true;
  }
  return true;
}

// The cycle walk that applies P: each cycle saves the content of its first
// position and copies every other content once. Simulated on positions, it
// yields Final[k], the position whose content ends at k. Mappings that are
// no permutation (two order values naming one row) still end with every
// content in exactly one place. Permutation: whether P is one.
TBigVector<int> WalkCycles(TBigVector<int> P, bool Permutation) {
  const int N = static_cast<int>(P.size());
  if (Permutation) // every sort; the walk then ends with Final == P
    return P;
  TBigVector<int> Final(P.size());
  for (int K = 0; K < N; ++K)
    Final[K] = K;
  int Next = 0;
  for (;;) {
    while (Next < N && P[Next] == Next)
      ++Next;
    if (Next == N)
      return Final;
    int I = Next;
    const int Saved = Final[I];
    for (;;) {
      const int T = P[I];
      P[I] = I;
      if (P[T] == T) {
        Final[I] = Saved;
        break;
      }
      Final[I] = Final[T];
      I = T;
    }
  }
}

bool IsIdentity(const TBigVector<int>& Order) {
  for (std::size_t K = 0; K < Order.size(); ++K)
    if (Order[K] != static_cast<int>(K))
      return false;
  return true;
}

// Puts the content of position Final[k] at k through pairwise swaps, for
// lines whose cells move one by one. Progress: a step per position put in
// its place; a random order's longest cycle holds most positions, so the
// steps are counted inside the cycles.
template <class SwapFn>
void ApplyBySwaps(const TBigVector<int>& Final, SwapFn&& Swap, TGridProgress* Progress) {
  std::vector<bool> Done(Final.size());
  const auto Place = [&](std::size_t Position) {
    Done[Position] = true;
    if (Progress)
      Progress->Step();
  };
  for (std::size_t Start = 0; Start < Final.size(); ++Start) {
    if (Done[Start])
      continue;
    std::size_t Cur = Start;
    while (static_cast<std::size_t>(Final[Cur]) != Start) {
      std::size_t Next = static_cast<std::size_t>(Final[Cur]);
      Swap(static_cast<int>(Cur), static_cast<int>(Next));
      Place(Cur);
      Cur = Next;
    }
    Place(Cur);
  }
}

// Runs the list's own sort with its reports going to Progress from Base on.
template <class Work>
void WithSortReport(TKestList& List, TGridProgress& Progress, long long Base, Work&& Sort) {
  TKestListAccess::SetSortReport(List, Progress.From(Base));
  RunThenRestore(std::forward<Work>(Sort), [&] { TKestListAccess::SetSortReport(List, {}); });
}

std::string Decimal(int Value) {
  return std::to_string(Value);
}

// Sorts of big grids free tens of megabytes of working memory at the end.
constexpr int BigSort = 1 << 16;

TBigVector<int> Inverse(const TBigVector<int>& Order) {
  TBigVector<int> Result(Order.size());
  for (std::size_t K = 0; K < Order.size(); ++K)
    Result[static_cast<std::size_t>(Order[K])] = static_cast<int>(K);
  return Result;
}

} // namespace

// --- filling and sorting SortIndex -------------------------------------------

// SortIndex's change events and OnProgress run in the middle of a sort, and
// their handlers may change the grid. An order found for other counts would
// bring in lines the grid no longer shows, and its undo would shuffle what
// it never sorted: so the sort stops before it moves a cell, with nothing
// to undo.
void TKestGrid::NoteSortShape() {
  FSortingRowCount = RowCount();
  FSortingColCount = ColCount();
}

// A sort started by a handler while another sorts would rewrite SortIndex
// under it: the outer sort would then apply an order it never found.
void TKestGrid::RunSort(const std::function<void()>& Sort) {
  if (FSorting)
    throw EListError(msg::ListChangeInProgress);
  TLifetime::TWatch Watch(Lifetime());
  FSorting = true;
  RunThenRestore([&] { RunOrOutOfMemory(Sort); },
                 [&] {
                   if (Watch.Alive())
                     FSorting = false;
                 });
}

void TKestGrid::CheckSortShape() {
  if (RowCount() == FSortingRowCount && ColCount() == FSortingColCount)
    return;
  FSortIndexIsPermutation = false;
  throw KestGridError("Grid changed by a handler during the sort");
}

void TKestGrid::PrepareSortIndex(int SortStart) {
  TKestList& List = *FSortIndex;
  FSortIndexIsPermutation = false;
  FChangeCountBeforeSort = ChangeCount();
  List.Clear();
  List.SetKeyPos(FKeyPos);
  List.SetKeyLen(FKeyLen);
  List.SetKeyType(FKeyType);
  List.SetSortStart(SortStart);
  List.SetSortDescending(FSortDescending);
}

// Appends the cells of one row (column) with their objects to List, in
// one update.
void TKestGrid::AppendLine(TKestList& List, bool Row, int Index, TGridProgress* Progress) const {
  const int Count = Row ? ColCount() : RowCount();
  TKestListAccess::CheckRoomFor(List, Count);
  const TCellStore& Cells = CellStore();
  List.BeginUpdate();
  RunThenRestore(
      [&] {
        for (int K = 0; K < Count; ++K) {
          int C = Row ? K : Index;
          int R = Row ? Index : K;
          if (!Row && K % TCellStore::PrefetchBatch == 0) // sorted rows lie anywhere in memory
            Cells.PrefetchRows(K, TCellStore::PrefetchBatch, C, C);
          List.AddObject(std::string(CellView(C, R)), Objects(C, R));
          if (Progress)
            Progress->Step();
        }
      },
      [&] { List.EndUpdate(); });
}

// The line's cells, each item carrying its index as object.
void TKestGrid::FillFromLine(TKestList& List, bool Row, int Index, TGridProgress* Progress) const {
  AppendLine(List, Row, Index, Progress);
  for (int K = 0; K < List.Count(); ++K)
    List.PutObject(K, K);
}

void TKestGrid::SortSortIndex(bool OrderTies, TGridProgress* Progress) {
  TKestList& List = *FSortIndex;
  List.SetSorted(true);
  List.SetSorted(false);
  if (OrderTies)
    List.OrderTiesByObject();
  for (int K = 0; K < List.Count(); ++K) {
    if (Progress)
      Progress->Step();
    List.Put(K, Decimal(static_cast<int>(List.GetObject(K))));
  }
}

// A sort of complete lines ends with SortIndex holding the inverse of its
// permutation, and nothing of the keys it held on the way. So when nothing
// watches SortIndex, the order comes straight from the key line's cells
// (StableOrder gives the order of the list's sort and tie pass) and
// SortIndex receives only its final content. False when that cannot be
// done: a handler watches SortIndex, it is in sorted mode, or a key cannot
// be read; the sort then goes through SortIndex, which fails as it must.
bool TKestGrid::SortCompleteLinesDirectly(bool Rows, int KeyLine, TGridProgress& Progress) {
  TKestList& List = *FSortIndex;
  if (List.OnBeforeChange() || List.OnAfterChange() || List.Sorted())
    return false;
  const int Count = Rows ? RowCount() : ColCount();
  TKestListAccess::CheckRoomFor(List, Count); // SortIndex receives an item per line
  // The working memory of the order takes the place of the list's items.
  TKestListAccess::ReleaseItemMemory(List);
  const TCellStore& Cells = CellStore();
  std::optional<TBigVector<int>> Order = TKestListAccess::StableOrder(
      List, Count,
      [&](int K) {
        if (!Rows)
          return CellView(K, KeyLine);
        if ((K - List.SortStart()) % TCellStore::PrefetchBatch == 0) // sorted rows lie anywhere
          Cells.PrefetchRows(K, TCellStore::PrefetchBatch, KeyLine, KeyLine);
        return CellView(KeyLine, K);
      },
      Progress.From(0));
  if (!Order)
    return false;
  Progress.MoveTo(2LL * Count);
  CheckSortShape();
  // The lines move in the order's memory, and SortIndex receives its items
  // once the order is gone: of a big sort's working memory only the items
  // and the inverse are held at once. Running out of memory for the items
  // leaves the lines sorted and nothing to undo, as any sort that fails
  // half-way.
  TBigVector<int> Positions = Inverse(*Order);
  if (!IsIdentity(*Order))
    MoveCompleteLines(Rows, std::move(*Order));
  Order.reset();
  TKestListAccess::AssignPositions(List, std::move(Positions));
  return true;
}

void TKestGrid::SortCompleteColumns(int KeyRow) {
  SortCompleteLines(false, KeyRow);
}

void TKestGrid::SortCompleteRows(int KeyCol) {
  SortCompleteLines(true, KeyCol);
}

// A sort or a search goes on over SortIndex's items and the cells it has
// read when a report returns. So SortIndex refuses changes while the
// handler runs, as inside its own notification, and a handler that changed
// the grid ends the work with an error instead of letting it go on over
// what is gone.
std::function<void(long long, long long)> TKestGrid::ProgressListener() {
  if (!FOnProgress)
    return {};
  return [this](long long Done, long long Total) {
    const std::uint64_t Before = ChangeCount();
    TKestListAccess::RefusingChanges(*FSortIndex, [&] { ReportProgress(Done, Total); });
    if (ChangeCount() == Before)
      return;
    if (!FSorting)
      throw KestGridError("Grid changed by a handler during the search");
    FSortIndexIsPermutation = false;
    throw KestGridError("Grid changed by a handler during the sort");
  };
}

// Rows by the keys of column KeyLine, or columns by those of row KeyLine.
// Progress: a step per key made and per line put in order; the lines then
// move in one step, as one change of the grid's line maps.
void TKestGrid::SortCompleteLines(bool Rows, int KeyLine) {
  RunSort([&] {
    const TFixedSpan Span = Rows ? CompleteRowsSpan() : CompleteColsSpan();
    (Rows ? FSortFirstCol : FSortFirstRow) = Span.Positions;
    PrepareSortIndex(Span.Lines);
    NoteSortShape(); // the sort starts here: nothing was found or moved yet
    const long long Lines = Rows ? RowCount() : ColCount();
    TGridProgress Progress(ProgressListener(), 2 * Lines + 1);
    const TKestSortKind Kind = Rows ? skCompleteRows : skCompleteCols;
    RunThenRestore(
        [&] {
          if (!SortCompleteLinesDirectly(Rows, KeyLine, Progress)) {
            FillFromLine(*FSortIndex, !Rows, KeyLine, &Progress);
            Progress.MoveTo(Lines);
            WithSortReport(*FSortIndex, Progress, Lines, [&] { SortSortIndex(true); });
            Progress.MoveTo(2 * Lines);
            ApplyLinePermutation(Kind);
          }
          FinishSort(Kind);
        },
        [&] { Progress.Finish(); });
  });
}

void TKestGrid::SortRow(int ARow) {
  SortOneLine(true, ARow);
}

void TKestGrid::SortCol(int ACol) {
  SortOneLine(false, ACol);
}

// The cells of row Line among themselves, or those of column Line.
// Progress: a step per cell read, per cell put in order, per position
// written, and three per cell moved (its position read, its way back
// stored, its move).
void TKestGrid::SortOneLine(bool Row, int Line) {
  RunSort([&] {
    NoteSortShape();
    FSortedLine = Line;
    PrepareSortIndex(FUseFixed == hfYes ? 0 : (Row ? SavedFixedCols() : SavedFixedRows()));
    const long long Cells = Row ? ColCount() : RowCount();
    TGridProgress Progress(ProgressListener(), 6 * Cells);
    RunThenRestore(
        [&] {
          FillFromLine(*FSortIndex, Row, Line, &Progress);
          Progress.MoveTo(Cells);
          WithSortReport(*FSortIndex, Progress, Cells, [&] { SortSortIndex(false, &Progress); });
          Progress.MoveTo(3 * Cells);
          const TKestSortKind Kind = Row ? skRow : skCol;
          ApplyLinePermutation(Kind, &Progress);
          FinishSort(Kind);
        },
        [&] { Progress.Finish(); });
  });
}

void TKestGrid::SortAllRows() {
  RunSort([&] { SortEveryLine(true); });
}

void TKestGrid::SortAllCols() {
  RunSort([&] { SortEveryLine(false); });
}

// Every row (column) from the first sorted one is ordered on its own by a
// working list with the list's defaults: the grid's date settings do not
// reach it, its natural order does. Ties keep the order the list's sort
// gives them.
void TKestGrid::SortEveryLine(bool Rows) {
  NoteSortShape();
  const int FixedAcross = Rows ? SavedFixedRows() : SavedFixedCols();
  const int FixedAlong = Rows ? SavedFixedCols() : SavedFixedRows();
  int& FirstLine = Rows ? FSortFirstRow : FSortFirstCol;
  FirstLine = FUseFixed == hfNot ? FixedAcross : 0;
  const int SortStart = FUseFixed == hfYes ? 0 : FixedAlong;

  const int Lines = Rows ? RowCount() : ColCount();
  const int Length = Rows ? ColCount() : RowCount();
  // Progress: three steps per cell sorted (read, put in order, its
  // position kept), then two per cell moved (its way back stored, its
  // move).
  const long long Cells = static_cast<long long>(std::max(Lines - FirstLine, 0)) * Length;
  TGridProgress Progress(ProgressListener(), 5 * Cells);
  RunThenRestore([&] { SortEveryLineOf(Rows, FirstLine, SortStart, Progress); },
                 [&] { Progress.Finish(); });
}

void TKestGrid::SortEveryLineOf(bool Rows, int FirstLine, int SortStart, TGridProgress& Progress) {
  const int Lines = Rows ? RowCount() : ColCount();
  const int Length = Rows ? ColCount() : RowCount();
  FSortIndexIsPermutation = false;
  FChangeCountBeforeSort = ChangeCount();
  FSortIndex->Clear();
  // SortIndex receives an item per cell of the sorted lines.
  TKestListAccess::CheckRoomFor(*FSortIndex, CheckedMul(std::max(Lines - FirstLine, 0), Length));
  TKestList Working;
  Working.SetKeyPos(FKeyPos);
  Working.SetKeyLen(FKeyLen);
  Working.SetKeyType(FKeyType);
  Working.SetSortStart(SortStart);
  Working.SetSortDescending(FSortDescending);
  Working.SetNaturalOrder(NaturalOrder());

  for (int Line = FirstLine; Line < Lines; ++Line) {
    CheckSortShape();
    Working.Clear();
    const long long Base = 3LL * (Line - FirstLine) * Length;
    FillFromLine(Working, Rows, Line, &Progress);
    Progress.MoveTo(Base + Length);
    WithSortReport(Working, Progress, Base + Length, [&] {
      Working.SetSorted(true);
      Working.SetSorted(false);
    });
    Progress.MoveTo(Base + 2LL * Length);
    for (int K = 0; K < Length; ++K) {
      Progress.Step();
      int Object = static_cast<int>(Working.GetObject(K));
      FSortIndex->AddObject(Decimal(Object), Object);
    }
  }
  FLastSortKind = Rows ? skAllRows : skAllCols;
  ApplyPermutation(Progress);
  FinishSort(FLastSortKind);
}

void TKestGrid::ReorderCompleteRows(int KeyCol, const TStrings& OrderValues) {
  RunSort([&] {
    NoteSortShape();
    TFixedSpan Span = CompleteRowsSpan();
    const int First = Span.Lines;
    FSortFirstCol = Span.Positions;
    if (OrderValues.Count() != CheckedSub(RowCount(), First))
      throw KestGridError("Incorrect list length of Order Values");

    TKestList& List = *FSortIndex;
    FSortIndexIsPermutation = false;
    FChangeCountBeforeSort = ChangeCount();
    List.Clear();
    AppendLine(List, false, KeyCol);
    for (int I = 0; I < First; ++I)
      List.PutObject(I, I);
    for (int I = First; I < RowCount(); ++I) {
      const std::string Value = OrderValues.Get(I - First);
      int Found = List.IndexOf(Value);
      if (Found < 0)
        throw KestGridError("\"" + Value + "\" not found in Grid");
      List.PutObject(I, Found);
    }
    ApplyLinePermutation(skCompleteRows);
    FinishSort(skCompleteRows);
  });
}

// --- applying the permutation ------------------------------------------------

// A sort that failed half-way leaves SortIndex holding keys, not a
// permutation; undoing would then shuffle the grid by a sort that never
// happened, so there is nothing to take back until the next sort completes.
// Likewise once RowCount or ColCount differ from the sort's: the permutation
// would show one line twice and lose another.
void TKestGrid::UndoSort() {
  if (FLastSortKind == skNone || !FSortIndexIsPermutation)
    return;
  if (RowCount() != FSortRowCount || ColCount() != FSortColCount)
    return;
  const std::uint64_t Start = ChangeCount();
  const bool TakesBackTheSort = Start == FChangeCountAfterSort;
  const std::uint64_t BeforeTheSort = FChangeCountBeforeSort;
  RunSort([&] {
    NoteSortShape();
    TGridProgress Progress(ProgressListener(), UndoSteps());
    RunThenRestore(
        [&] {
          ApplyPermutation(Progress);
          FinishSort(FLastSortKind);
        },
        [&] { Progress.Finish(); });
  });
  // Nothing changed since the sort (or the last undo): the grid is again as
  // it was before it, count included, and the next undo takes this back.
  FChangeCountBeforeSort = Start;
  if (TakesBackTheSort)
    RestoreChangeCount(BeforeTheSort);
  FChangeCountAfterSort = ChangeCount();
}

// A cell of a line, or of every line, moves in three steps: its place
// read, its way back stored, its move; a complete line has its place read
// and then moves with all others in one step.
long long TKestGrid::UndoSteps() const {
  const long long Positions = FSortIndex->Count();
  switch (FLastSortKind) {
  case skAllRows:
  case skAllCols:
    return 2 * Positions;
  case skRow:
  case skCol:
    return 3 * Positions;
  default:
    return Positions + 1;
  }
}

void TKestGrid::FinishSort(TKestSortKind Kind) {
  FLastSortKind = Kind;
  FSortIndexIsPermutation = true;
  FSortRowCount = RowCount();
  FSortColCount = ColCount();
  FChangeCountAfterSort = ChangeCount();
  if (FSortIndex->Count() >= BigSort)
    ReleaseFreeMemory();
}

void TKestGrid::ApplyPermutation(TGridProgress& Progress) {
  if (FLastSortKind == skAllRows || FLastSortKind == skAllCols)
    ApplyBlockPermutation(FLastSortKind, Progress);
  else if (FLastSortKind != skNone)
    ApplyLinePermutation(FLastSortKind, &Progress);
}

namespace {

// The permutation's positions as read from SortIndex; a position outside
// the list is a bound error, as for any bound-checked array.
TBigVector<int> ReadPositions(const TKestList& List, int Base, int Count, TGridProgress* Progress) {
  TBigVector<int> Positions(static_cast<std::size_t>(Count));
  for (int K = 0; K < Count; ++K) {
    if (Progress)
      Progress->Step();
    std::intptr_t Position = List.GetObject(Base + K);
    CheckRange(Position, Count);
    Positions[static_cast<std::size_t>(K)] = static_cast<int>(Position);
  }
  return Positions;
}

// Stores in SortIndex, for every position o that content left, where that
// content went: item Base + P[k] gets k.
void StoreInverse(TKestList& List, int Base, const TBigVector<int>& P, TGridProgress* Progress) {
  for (std::size_t K = 0; K < P.size(); ++K) {
    if (Progress)
      Progress->Step();
    int Item = Base + P[K];
    List.PutObject(Item, static_cast<int>(K));
    List.Put(Item, Decimal(static_cast<int>(K)));
  }
}

// StoreInverse for a permutation of the whole list. Where nothing watches
// SortIndex, every item is replaced in one change instead, which gives the
// same items and keeps them in the list's four-byte form.
void StoreWholeInverse(TKestList& List, const TBigVector<int>& P, bool Permutation,
                       TGridProgress* Progress) {
  if (List.OnBeforeChange() || List.OnAfterChange() || List.Sorted() || !Permutation) {
    StoreInverse(List, 0, P, Progress);
    return;
  }
  TKestListAccess::AssignPositions(List, Inverse(P));
}

} // namespace

void TKestGrid::ApplyLinePermutation(TKestSortKind Kind, TGridProgress* Progress) {
  TKestList& List = *FSortIndex;
  const int N = List.Count();
  TBigVector<int> P = ReadPositions(List, 0, N, Progress);
  const bool Permutation = IsPermutation(P);
  StoreWholeInverse(List, P, Permutation, Progress);
  CheckSortShape();
  TBigVector<int> Final = WalkCycles(std::move(P), Permutation);
  if (IsIdentity(Final))
    return;

  switch (Kind) {
  case skCompleteRows:
    MoveCompleteLines(true, std::move(Final));
    return;
  case skCompleteCols:
    MoveCompleteLines(false, std::move(Final));
    return;
  case skRow:
    ApplyBySwaps(
        Final, [&](int A, int B) { SwapCells(A, FSortedLine, B, FSortedLine); }, Progress);
    return;
  default: // skCol
    ApplyBySwaps(
        Final, [&](int A, int B) { SwapCells(FSortedLine, A, FSortedLine, B); }, Progress);
    return;
  }
}

// A complete row carries its cells from FSortFirstCol to ColCount - 1; the
// leading cells and any stored beyond ColCount stay where they are.
// (Columns likewise, with FSortFirstRow and RowCount.) The lines move in
// Final's memory, so whatever else needs Final is made first.
void TKestGrid::MoveCompleteLines(bool Rows, TBigVector<int> Final) {
  const int Keep = Rows ? FSortFirstCol : FSortFirstRow;
  const std::vector<TStoredCell> Beyond = CellsBeyond(Rows, 0, static_cast<int>(Final.size()));
  const TBigVector<int> NewPlace = Beyond.empty() ? TBigVector<int>() : Inverse(Final);
  if (Rows) {
    std::vector<TRowLayout> Layouts = PermutedLayouts(Final);
    PermuteRows(0, std::move(Final), Keep);
    FRowLayouts.swap(Layouts);
  } else {
    PermuteCols(0, std::move(Final), Keep);
  }
  if (Beyond.empty())
    return;
  PutBack(Rows, Beyond, [&](int Line) { return NewPlace[static_cast<std::size_t>(Line)]; });
}

void TKestGrid::ApplyBlockPermutation(TKestSortKind Kind, TGridProgress& Progress) {
  const bool Rows = Kind == skAllRows;
  TKestList& List = *FSortIndex;
  const int Length = Rows ? ColCount() : RowCount();
  const int Lines = Rows ? RowCount() : ColCount();
  const int FirstLine = Rows ? FSortFirstRow : FSortFirstCol;

  std::vector<std::intptr_t> Objects(static_cast<std::size_t>(List.Count()));
  for (int K = 0; K < List.Count(); ++K)
    Objects[static_cast<std::size_t>(K)] = List.GetObject(K);

  int Base = 0;
  for (int Line = FirstLine; Line < Lines; ++Line) {
    CheckRange(CheckedAdd(Base, Length) - 1, static_cast<long long>(Objects.size()));
    TBigVector<int> W(static_cast<std::size_t>(Length));
    for (int K = 0; K < Length; ++K) {
      std::intptr_t Position = Objects[static_cast<std::size_t>(Base + K)];
      CheckRange(Position, Length);
      W[static_cast<std::size_t>(K)] = static_cast<int>(Position);
    }
    StoreInverse(List, Base, W, &Progress);
    CheckSortShape();
    Base += Length;
    const bool Permutation = IsPermutation(W);
    TBigVector<int> Final = WalkCycles(std::move(W), Permutation);
    if (Rows)
      ApplyBySwaps(
          Final, [&](int A, int B) { SwapCells(A, Line, B, Line); }, &Progress);
    else
      ApplyBySwaps(
          Final, [&](int A, int B) { SwapCells(Line, A, Line, B); }, &Progress);
  }
}

} // namespace kest
