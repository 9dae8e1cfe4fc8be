// The reference grid: the sorts, the permutation kept for UndoSort, and
// ReorderCompleteRows.
//
// A key is converted once and kept: the number of a numeric key, else bytes
// compared unsigned (the collation key of a locale text, the text itself,
// the date-time key). A sort fails when a key of its range cannot be
// converted, once the line has two cells or more; nothing moves then.
//
// Sections:
//   complete lines
//   one line, every line
//   reorder
//   applying the permutation
#include "tests/fuzz/fuzzsupport.h"
#include "tests/fuzz/gridmodel.h"

#include <kest/platform/collate.h>

#include <algorithm>
#include <numeric>

namespace kest::fuzz {

namespace {

struct TKey {
  double Number = 0;
  std::string Bytes;
};

int Compare(const TKey& A, const TKey& B) {
  if (A.Number != B.Number)
    return A.Number < B.Number ? -1 : 1;
  return A.Bytes.compare(B.Bytes);
}

// The key settings as SortIndex stores them: below 1 counts as 1.
struct TKeyRule {
  TKestSortType Type;
  int Pos;
  int Len;
  const TKestList& Dates;
};

std::string_view Cut(std::string_view Text, const TKeyRule& Rule) {
  const std::size_t Start = static_cast<std::size_t>(Rule.Pos) - 1;
  if (Start >= Text.size())
    return {};
  return Text.substr(Start, static_cast<std::size_t>(Rule.Len));
}

TKey MakeKey(std::string_view Text, const TKeyRule& Rule) {
  const std::string_view Key = Cut(Text, Rule);
  switch (Rule.Type) {
  case soString:
    return {0, LocaleSortKey(Key)};
  case soStringCaseSensitive:
    return {0, std::string(Key)};
  case soNumeric:
    return {ReadNumber(Key), {}};
  default:
    return {0, Rule.Dates.DateTimeKey(Key)};
  }
}

// The order the grid left in one line must sort its keys: ascending (or
// descending) by key, and for numbers the texts that read as 0 by locale
// text among themselves.
void CheckSortedLine(const std::vector<std::string>& Texts, const std::vector<int>& P, int Start,
                     const TKeyRule& Rule, bool Descending) {
  for (std::size_t K = static_cast<std::size_t>(Start) + 1; K < P.size(); ++K) {
    const std::string& Before = Texts[static_cast<std::size_t>(P[K - 1])];
    const std::string& After = Texts[static_cast<std::size_t>(P[K])];
    int Order = Compare(MakeKey(Before, Rule), MakeKey(After, Rule));
    if (Order == 0 && Rule.Type == soNumeric && ReadNumber(Cut(Before, Rule)) == 0)
      Order = LocaleSortKey(Cut(Before, Rule)).compare(LocaleSortKey(Cut(After, Rule)));
    Check(Descending ? Order >= 0 : Order <= 0, "a line sort puts its keys in order",
          Before + " | " + After);
  }
}

// The permutation P (P[k]: the former position of what stands at k now)
// whose inverse the grid's SortIndex holds from item First on, for Count
// positions of which the first Start keep their places.
std::vector<int> PermutationFrom(const TKestList& Index, int First, int Count, int Start) {
  Check(Index.Count() >= First + Count, "SortIndex holds a position for every cell",
        std::to_string(Index.Count()));
  std::vector<int> P(static_cast<std::size_t>(Count), -1);
  for (int J = 0; J < Count; ++J) {
    const std::intptr_t To = Index.GetObject(First + J);
    Check(To >= 0 && To < Count && P[static_cast<std::size_t>(To)] < 0,
          "SortIndex holds a permutation", std::to_string(To));
    Check(Index.Get(First + J) == std::to_string(To), "SortIndex items are their positions",
          Index.Get(First + J));
    Check(J >= Start || To == J, "fixed positions keep their places", std::to_string(J));
    P[static_cast<std::size_t>(To)] = J;
  }
  return P;
}

// SortIndex holding the positions P with their decimal texts, as a sort
// leaves it before the permutation is applied.
TRefGrid::TSortIndex Positions(const std::vector<int>& P) {
  TRefGrid::TSortIndex Index{P, {}};
  for (int Position : P)
    Index.Texts.push_back(std::to_string(Position));
  return Index;
}

} // namespace

void TRefGrid::PrepareIndex() {
  IndexKeyPos = std::max(KeyPos, 1);
  IndexKeyLen = std::max(KeyLen, 1);
  IndexKeyType = KeyType;
  SortIndex.reset();
}

void TRefGrid::FinishSort(TKestSortKind Kind) {
  LastSortKind = Kind;
  FSortRowCount = RowCount;
  FSortColCount = ColCount;
}

// --- complete lines ---------------------------------------------------------------

// Rows (columns) from Lines on are ordered, stable by key; each carries its
// cells from Positions on.
void TRefGrid::SortCompleteLines(bool Rows, int KeyLine) {
  const int Across = Rows ? EffectiveFixedRows() : EffectiveFixedCols();
  const int Along = Rows ? EffectiveFixedCols() : EffectiveFixedRows();
  const int Lines = UseFixed == hfYes ? 0 : Across;
  (Rows ? SortFirstCol : SortFirstRow) = UseFixed == hfNot ? Along : 0;
  PrepareIndex();
  const TKeyRule Rule{KeyType, IndexKeyPos, IndexKeyLen, FDates};
  const int N = Rows ? RowCount : ColCount;
  std::vector<int> Order(static_cast<std::size_t>(N));
  std::iota(Order.begin(), Order.end(), 0);
  // Fixed lines that outnumber the lines leave nothing to sort.
  if (N > 1 && Lines < N) {
    std::vector<TKey> Keys(static_cast<std::size_t>(N));
    for (int K = Lines; K < N; ++K)
      Keys[static_cast<std::size_t>(K)] =
          MakeKey(Rows ? Cell(KeyLine, K).Text : Cell(K, KeyLine).Text, Rule);
    std::stable_sort(Order.begin() + Lines, Order.end(), [&](int A, int B) {
      const int Result =
          Compare(Keys[static_cast<std::size_t>(A)], Keys[static_cast<std::size_t>(B)]);
      return SortDescending ? Result > 0 : Result < 0;
    });
  }
  const TKestSortKind Kind = Rows ? skCompleteRows : skCompleteCols;
  SortIndex = Positions(Order);
  ApplyLinePermutation(Kind);
  FinishSort(Kind);
}

void TRefGrid::SortCompleteRows(int KeyCol) {
  SortCompleteLines(true, KeyCol);
}

void TRefGrid::SortCompleteColumns(int KeyRow) {
  SortCompleteLines(false, KeyRow);
}

// --- one line, every line ------------------------------------------------------------

void TRefGrid::SortOneLine(bool Row, int Line, const TKestList* GridIndex) {
  SortedLine = Line;
  const int Start = UseFixed == hfYes ? 0 : (Row ? EffectiveFixedCols() : EffectiveFixedRows());
  PrepareIndex();
  const TKeyRule Rule{KeyType, IndexKeyPos, IndexKeyLen, FDates};
  const int N = Row ? ColCount : RowCount;
  std::vector<std::string> Texts;
  for (int K = 0; K < N; ++K)
    Texts.push_back(Row ? Cell(K, Line).Text : Cell(Line, K).Text);
  if (N > 1)
    for (int K = Start; K < N; ++K)
      MakeKey(Texts[static_cast<std::size_t>(K)], Rule);
  Check(GridIndex != nullptr, "the grid completes the line sort");
  std::vector<int> P = PermutationFrom(*GridIndex, 0, N, N > 1 ? Start : N);
  CheckSortedLine(Texts, P, Start, Rule, SortDescending);
  const TKestSortKind Kind = Row ? skRow : skCol;
  SortIndex = Positions(P);
  ApplyLinePermutation(Kind);
  FinishSort(Kind);
}

void TRefGrid::SortRow(int ARow, const TKestList* GridIndex) {
  SortOneLine(true, ARow, GridIndex);
}

void TRefGrid::SortCol(int ACol, const TKestList* GridIndex) {
  SortOneLine(false, ACol, GridIndex);
}

// Each line is sorted by a list with the list's own defaults: the grid's
// date settings do not reach it.
void TRefGrid::SortEveryLine(bool Rows, const TKestList* GridIndex) {
  const int Across = Rows ? EffectiveFixedRows() : EffectiveFixedCols();
  const int Along = Rows ? EffectiveFixedCols() : EffectiveFixedRows();
  const int FirstLine = UseFixed == hfNot ? Across : 0;
  (Rows ? SortFirstRow : SortFirstCol) = FirstLine;
  const int Start = UseFixed == hfYes ? 0 : Along;
  SortIndex.reset();
  const TKeyRule Rule{KeyType, std::max(KeyPos, 1), std::max(KeyLen, 1), FDefaultDates};
  const int Lines = Rows ? RowCount : ColCount;
  const int Length = Rows ? ColCount : RowCount;
  std::vector<std::vector<std::string>> Texts;
  for (int Line = FirstLine; Line < Lines; ++Line) {
    std::vector<std::string>& LineTexts = Texts.emplace_back();
    for (int K = 0; K < Length; ++K)
      LineTexts.push_back(Rows ? Cell(K, Line).Text : Cell(Line, K).Text);
    if (Length > 1)
      for (int K = Start; K < Length; ++K)
        MakeKey(LineTexts[static_cast<std::size_t>(K)], Rule);
  }
  Check(GridIndex != nullptr, "the grid completes the sort of every line");
  Check(GridIndex->Count() == static_cast<int>(Texts.size()) * Length,
        "SortIndex holds a block per sorted line", std::to_string(GridIndex->Count()));
  std::vector<int> Blocks;
  for (std::size_t B = 0; B < Texts.size(); ++B) {
    const std::vector<int> P = PermutationFrom(*GridIndex, static_cast<int>(B) * Length, Length,
                                               Length > 1 ? Start : Length);
    CheckSortedLine(Texts[B], P, Start, Rule, SortDescending);
    Blocks.insert(Blocks.end(), P.begin(), P.end());
  }
  const TKestSortKind Kind = Rows ? skAllRows : skAllCols;
  SortIndex = Positions(Blocks);
  LastSortKind = Kind;
  ApplyBlockPermutation(Kind);
  FinishSort(Kind);
}

void TRefGrid::SortAllRows(const TKestList* GridIndex) {
  SortEveryLine(true, GridIndex);
}

void TRefGrid::SortAllCols(const TKestList* GridIndex) {
  SortEveryLine(false, GridIndex);
}

// --- reorder ---------------------------------------------------------------------------

// Values are looked up with the key settings SortIndex holds, from item 0
// on, fixed rows included.
void TRefGrid::ReorderCompleteRows(int KeyCol, const std::vector<std::string>& Values) {
  const int First = UseFixed == hfYes ? 0 : EffectiveFixedRows();
  SortFirstCol = UseFixed == hfNot ? EffectiveFixedCols() : 0;
  if (static_cast<int>(Values.size()) != CheckedSub(RowCount, First))
    throw KestGridError("Incorrect list length of Order Values");
  SortIndex.reset();
  const TKeyRule Rule{IndexKeyType, IndexKeyPos, IndexKeyLen, FDates};
  auto IndexOf = [&](const std::string& Value) {
    const double Number = Rule.Type == soNumeric ? ReadNumber(Value) : 0;
    const std::string DateKey = Rule.Type == soDate ? FDates.DateTimeKey(Value) : "";
    for (int R = 0; R < RowCount; ++R) {
      const std::string_view Key = Cut(Cell(KeyCol, R).Text, Rule);
      switch (Rule.Type) {
      case soString:
        if (LocaleSortKey(Key) == LocaleSortKey(Value))
          return R;
        break;
      case soStringCaseSensitive:
        if (Key == Value)
          return R;
        break;
      case soNumeric:
        if (ReadNumber(Key) == Number)
          return R;
        break;
      default:
        if (FDates.DateTimeKey(Key) == DateKey)
          return R;
        break;
      }
    }
    return -1;
  };
  // The items: the key column's texts; their objects: the rows' own
  // positions for the fixed rows, then the rows the values name.
  TSortIndex Index;
  for (int R = 0; R < RowCount; ++R) {
    Index.Texts.push_back(Cell(KeyCol, R).Text);
    Index.Objects.push_back(R);
  }
  for (int R = First; R < RowCount; ++R) {
    const std::string& Value = Values[static_cast<std::size_t>(R - First)];
    const int Found = IndexOf(Value);
    if (Found < 0)
      throw KestGridError("\"" + Value + "\" not found in Grid");
    Index.Objects[static_cast<std::size_t>(R)] = Found;
  }
  SortIndex = Index;
  ApplyLinePermutation(skCompleteRows);
  FinishSort(skCompleteRows);
}

// --- applying the permutation ---------------------------------------------------------

namespace {

// Moves the content of position P[k] to k for every k through the cycles
// of P, saving one content per cycle: for a mapping that is no
// permutation this is what decides which content lands where.
template <class TGet, class TPut> void WalkCycles(std::vector<int> P, TGet Get, TPut Put) {
  const int N = static_cast<int>(P.size());
  for (;;) {
    int I = 0;
    while (I < N && P[static_cast<std::size_t>(I)] == I)
      ++I;
    if (I == N)
      return;
    const auto Saved = Get(I);
    for (;;) {
      const int T = P[static_cast<std::size_t>(I)];
      P[static_cast<std::size_t>(I)] = I;
      if (P[static_cast<std::size_t>(T)] == T) {
        Put(I, Saved);
        break;
      }
      Put(I, Get(T));
      I = T;
    }
  }
}

// What SortIndex holds once P is applied: item P[k] names k.
void StoreInverse(TRefGrid::TSortIndex& Index, int Base, const std::vector<int>& P) {
  for (std::size_t K = 0; K < P.size(); ++K) {
    const auto Item = static_cast<std::size_t>(Base + P[K]);
    Index.Objects[Item] = static_cast<int>(K);
    Index.Texts[Item] = std::to_string(K);
  }
}

} // namespace

void TRefGrid::ApplyLinePermutation(TKestSortKind Kind) {
  TSortIndex& Index = *SortIndex;
  const std::vector<int> P = Index.Objects;
  for (int Position : P)
    CheckRange(Position, static_cast<long long>(P.size()));
  StoreInverse(Index, 0, P);
  // A position's content: the cells of a row from SortFirstCol, of a
  // column from SortFirstRow, or one cell of the sorted line.
  auto Get = [&](int K) {
    TLine Content;
    switch (Kind) {
    case skCompleteRows:
      for (int C = SortFirstCol; C < ColCount; ++C)
        Content.push_back(Cell(C, K));
      break;
    case skCompleteCols:
      for (int R = SortFirstRow; R < RowCount; ++R)
        Content.push_back(Cell(K, R));
      break;
    case skRow:
      Content.push_back(Cell(K, SortedLine));
      break;
    default:
      Content.push_back(Cell(SortedLine, K));
      break;
    }
    return Content;
  };
  auto Set = [&](int K, const TLine& Content) {
    for (std::size_t I = 0; I < Content.size(); ++I) {
      const int Offset = static_cast<int>(I);
      switch (Kind) {
      case skCompleteRows:
        Put(SortFirstCol + Offset, K, Content[I]);
        break;
      case skCompleteCols:
        Put(K, SortFirstRow + Offset, Content[I]);
        break;
      case skRow:
        Put(K, SortedLine, Content[I]);
        break;
      default:
        Put(SortedLine, K, Content[I]);
        break;
      }
    }
  };
  WalkCycles(P, Get, Set);
}

void TRefGrid::ApplyBlockPermutation(TKestSortKind Kind) {
  const bool Rows = Kind == skAllRows;
  TSortIndex& Index = *SortIndex;
  const std::vector<int> A = Index.Objects;
  const int Length = Rows ? ColCount : RowCount;
  const int Lines = Rows ? RowCount : ColCount;
  int Base = 0;
  for (int Line = Rows ? SortFirstRow : SortFirstCol; Line < Lines; ++Line) {
    CheckRange(CheckedAdd(Base, Length) - 1, static_cast<long long>(A.size()));
    const std::vector<int> W(A.begin() + Base, A.begin() + Base + Length);
    for (int Position : W)
      CheckRange(Position, Length);
    StoreInverse(Index, Base, W);
    Base += Length;
    auto Get = [&](int K) { return Rows ? Cell(K, Line) : Cell(Line, K); };
    auto Set = [&](int K, const TCell& Content) {
      if (Rows)
        Put(K, Line, Content);
      else
        Put(Line, K, Content);
    };
    WalkCycles(W, Get, Set);
  }
}

// After a sort that failed, or once the counts differ from the last
// sort's, there is nothing to take back.
void TRefGrid::UndoSort() {
  if (LastSortKind == skNone || !SortIndex)
    return;
  if (RowCount != FSortRowCount || ColCount != FSortColCount)
    return;
  if (LastSortKind == skAllRows || LastSortKind == skAllCols)
    ApplyBlockPermutation(LastSortKind);
  else
    ApplyLinePermutation(LastSortKind);
  FinishSort(LastSortKind);
}

} // namespace kest::fuzz
