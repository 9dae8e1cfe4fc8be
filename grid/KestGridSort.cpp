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
// lines whose cells move one by one.
template <class SwapFn> void ApplyBySwaps(const TBigVector<int>& Final, SwapFn&& Swap) {
  std::vector<bool> Done(Final.size());
  for (std::size_t Start = 0; Start < Final.size(); ++Start) {
    if (Done[Start])
      continue;
    std::size_t Cur = Start;
    while (static_cast<std::size_t>(Final[Cur]) != Start) {
      std::size_t Next = static_cast<std::size_t>(Final[Cur]);
      Swap(static_cast<int>(Cur), static_cast<int>(Next));
      Done[Cur] = true;
      Cur = Next;
    }
    Done[Cur] = true;
  }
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
  List.Clear();
  List.SetKeyPos(FKeyPos);
  List.SetKeyLen(FKeyLen);
  List.SetKeyType(FKeyType);
  List.SetSortStart(SortStart);
  List.SetSortDescending(FSortDescending);
}

// Appends the cells of one row (column) with their objects to List, in
// one update.
void TKestGrid::AppendLine(TKestList& List, bool Row, int Index) const {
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
        }
      },
      [&] { List.EndUpdate(); });
}

// The line's cells, each item carrying its index as object.
void TKestGrid::FillFromLine(TKestList& List, bool Row, int Index) const {
  AppendLine(List, Row, Index);
  for (int K = 0; K < List.Count(); ++K)
    List.PutObject(K, K);
}

void TKestGrid::SortSortIndex(bool OrderTies) {
  TKestList& List = *FSortIndex;
  List.SetSorted(true);
  List.SetSorted(false);
  if (OrderTies)
    List.OrderTiesByObject();
  for (int K = 0; K < List.Count(); ++K)
    List.Put(K, Decimal(static_cast<int>(List.GetObject(K))));
}

// A sort of complete lines ends with SortIndex holding the inverse of its
// permutation, and nothing of the keys it held on the way. So when nothing
// watches SortIndex, the order comes straight from the key line's cells
// (StableOrder gives the order of the list's sort and tie pass) and
// SortIndex receives only its final content. False when that cannot be
// done: a handler watches SortIndex, it is in sorted mode, or a key cannot
// be read; the sort then goes through SortIndex, which fails as it must.
bool TKestGrid::SortCompleteLinesDirectly(bool Rows, int KeyLine) {
  TKestList& List = *FSortIndex;
  if (List.OnBeforeChange() || List.OnAfterChange() || List.Sorted())
    return false;
  const int Count = Rows ? RowCount() : ColCount();
  TKestListAccess::CheckRoomFor(List, Count); // SortIndex receives an item per line
  // The working memory of the order takes the place of the list's items.
  TKestListAccess::ReleaseItemMemory(List);
  const TCellStore& Cells = CellStore();
  std::optional<TBigVector<int>> Order = TKestListAccess::StableOrder(List, Count, [&](int K) {
    if (!Rows)
      return CellView(K, KeyLine);
    if ((K - List.SortStart()) % TCellStore::PrefetchBatch == 0) // sorted rows lie anywhere
      Cells.PrefetchRows(K, TCellStore::PrefetchBatch, KeyLine, KeyLine);
    return CellView(KeyLine, K);
  });
  if (!Order)
    return false;
  ReportProgress(1, 2);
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

// Rows by the keys of column KeyLine, or columns by those of row KeyLine.
void TKestGrid::SortCompleteLines(bool Rows, int KeyLine) {
  RunSort([&] {
    const TFixedSpan Span = Rows ? CompleteRowsSpan() : CompleteColsSpan();
    (Rows ? FSortFirstCol : FSortFirstRow) = Span.Positions;
    PrepareSortIndex(Span.Lines);
    ReportProgress(0, 2);
    NoteSortShape(); // the sort starts here: nothing was found or moved yet
    const TKestSortKind Kind = Rows ? skCompleteRows : skCompleteCols;
    if (!SortCompleteLinesDirectly(Rows, KeyLine)) {
      FillFromLine(*FSortIndex, !Rows, KeyLine);
      SortSortIndex(true);
      ReportProgress(1, 2);
      ApplyLinePermutation(Kind);
    }
    FinishSort(Kind);
    ReportProgress(2, 2);
  });
}

void TKestGrid::SortRow(int ARow) {
  SortOneLine(true, ARow);
}

void TKestGrid::SortCol(int ACol) {
  SortOneLine(false, ACol);
}

// The cells of row Line among themselves, or those of column Line.
void TKestGrid::SortOneLine(bool Row, int Line) {
  RunSort([&] {
    NoteSortShape();
    FSortedLine = Line;
    PrepareSortIndex(FUseFixed == hfYes ? 0 : (Row ? SavedFixedCols() : SavedFixedRows()));
    FillFromLine(*FSortIndex, Row, Line);
    SortSortIndex(false);
    const TKestSortKind Kind = Row ? skRow : skCol;
    ApplyLinePermutation(Kind);
    FinishSort(Kind);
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
  FSortIndexIsPermutation = false;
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
    FillFromLine(Working, Rows, Line);
    Working.SetSorted(true);
    Working.SetSorted(false);
    for (int K = 0; K < Length; ++K) {
      int Object = static_cast<int>(Working.GetObject(K));
      FSortIndex->AddObject(Decimal(Object), Object);
    }
  }
  FLastSortKind = Rows ? skAllRows : skAllCols;
  ApplyPermutation();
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
  RunSort([&] {
    NoteSortShape();
    ApplyPermutation();
    FinishSort(FLastSortKind);
  });
}

void TKestGrid::FinishSort(TKestSortKind Kind) {
  FLastSortKind = Kind;
  FSortIndexIsPermutation = true;
  FSortRowCount = RowCount();
  FSortColCount = ColCount();
  if (FSortIndex->Count() >= BigSort)
    ReleaseFreeMemory();
}

void TKestGrid::ApplyPermutation() {
  if (FLastSortKind == skAllRows || FLastSortKind == skAllCols)
    ApplyBlockPermutation(FLastSortKind);
  else if (FLastSortKind != skNone)
    ApplyLinePermutation(FLastSortKind);
}

namespace {

// The permutation's positions as read from SortIndex; a position outside
// the list is a bound error, as for any bound-checked array.
TBigVector<int> ReadPositions(const TKestList& List, int Base, int Count) {
  TBigVector<int> Positions(static_cast<std::size_t>(Count));
  for (int K = 0; K < Count; ++K) {
    std::intptr_t Position = List.GetObject(Base + K);
    CheckRange(Position, Count);
    Positions[static_cast<std::size_t>(K)] = static_cast<int>(Position);
  }
  return Positions;
}

// Stores in SortIndex, for every position o that content left, where that
// content went: item Base + P[k] gets k.
void StoreInverse(TKestList& List, int Base, const TBigVector<int>& P) {
  for (std::size_t K = 0; K < P.size(); ++K) {
    int Item = Base + P[K];
    List.PutObject(Item, static_cast<int>(K));
    List.Put(Item, Decimal(static_cast<int>(K)));
  }
}

// StoreInverse for a permutation of the whole list. Where nothing watches
// SortIndex, every item is replaced in one change instead, which gives the
// same items and keeps them in the list's four-byte form.
void StoreWholeInverse(TKestList& List, const TBigVector<int>& P, bool Permutation) {
  if (List.OnBeforeChange() || List.OnAfterChange() || List.Sorted() || !Permutation) {
    StoreInverse(List, 0, P);
    return;
  }
  TKestListAccess::AssignPositions(List, Inverse(P));
}

} // namespace

void TKestGrid::ApplyLinePermutation(TKestSortKind Kind) {
  TKestList& List = *FSortIndex;
  const int N = List.Count();
  TBigVector<int> P = ReadPositions(List, 0, N);
  const bool Permutation = IsPermutation(P);
  StoreWholeInverse(List, P, Permutation);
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
    ApplyBySwaps(Final, [&](int A, int B) { SwapCells(A, FSortedLine, B, FSortedLine); });
    return;
  default: // skCol
    ApplyBySwaps(Final, [&](int A, int B) { SwapCells(FSortedLine, A, FSortedLine, B); });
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

void TKestGrid::ApplyBlockPermutation(TKestSortKind Kind) {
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
    StoreInverse(List, Base, W);
    CheckSortShape();
    Base += Length;
    const bool Permutation = IsPermutation(W);
    TBigVector<int> Final = WalkCycles(std::move(W), Permutation);
    if (Rows)
      ApplyBySwaps(Final, [&](int A, int B) { SwapCells(A, Line, B, Line); });
    else
      ApplyBySwaps(Final, [&](int A, int B) { SwapCells(Line, A, Line, B); });
  }
}

} // namespace kest
