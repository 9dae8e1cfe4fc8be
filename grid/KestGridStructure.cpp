// Inserting and deleting whole rows and columns, and assign.
//
// Lines move as whole storage lines (O(distance) map entries, no texts);
// cells stored beyond the other count are put back where they were, since
// only the cells inside the grid take part. Inserted cells get empty texts
// and no object, and clearing them costs what they stored, so inserting a
// great many empty lines costs their map entries, not lines × cells. A
// count of 0 or less to insert, a negative count to delete, or a line
// outside the grid asks for nothing the grid could do sensibly; such calls
// leave it as it is.
#include <kest/grid/KestGrid.h>
#include "grid/KestGridLayout.h"

#include <algorithm>
#include <functional>
#include <string_view>
#include <vector>

namespace kest {

namespace {

// Where the storage line Line goes when the lines From..From+Count-1 move
// to To..To+Count-1 and the lines between close up.
std::function<int(int)> LineMove(int From, int Count, int To) {
  return [=](int Line) {
    if (Line >= From && Line < From + Count)
      return To + (Line - From);
    if (To < From && Line >= To && Line < From)
      return Line + Count;
    if (To > From && Line >= From + Count && Line < To + Count)
      return Line - Count;
    return Line;
  };
}

} // namespace

void TKestGrid::SetLineCount(bool Rows, int Count) {
  if (Rows)
    SetRowCount(Count);
  else
    SetColCount(Count);
}

void TKestGrid::MoveLines(bool Rows, int From, int Count, int To) {
  if (Rows)
    MoveRows(From, Count, To);
  else
    MoveCols(From, Count, To);
}

// Memory running out leaves the grid as it was: the count is taken back,
// and the storage changes only once the maps have grown.
void TKestGrid::InsertLines(bool Rows, int At, int Count) {
  const int OldCount = Rows ? RowCount() : ColCount();
  if (Count <= 0 || At < 0 || At >= OldCount)
    return;
  const int NewCount = CheckedAdd(OldCount, Count);
  RunOrOutOfMemory([&] {
    const std::vector<TStoredCell> Beyond = CellsBeyond(Rows, At, NewCount);
    if (Rows)
      InsertLayouts(At, Count);
    try {
      SetLineCount(Rows, NewCount);
      MoveLines(Rows, OldCount, Count, At);
      CellStore().ClearLines(Rows, At, Count);
      PutBack(Rows, Beyond, LineMove(OldCount, Count, At));
    } catch (...) {
      SetLineCount(Rows, OldCount);
      if (Rows)
        DeleteLayouts(At, Count);
      throw;
    }
  });
  InvalidateGrid();
}

// The first Across cells of line From, texts and objects, into line To,
// which is empty.
void TKestGrid::CopyLine(bool Rows, int From, int To, int Across) {
  for (int Position = 0; Position < Across; ++Position) {
    const int FromC = Rows ? Position : From;
    const int FromR = Rows ? From : Position;
    const int C = Rows ? Position : To;
    const int R = Rows ? To : Position;
    SetCellText(C, R, CellView(FromC, FromR));
    if (const std::intptr_t Object = Objects(FromC, FromR))
      SetObjects(C, R, Object);
  }
}

// Inserted rows have no layout of a file; rows past the remembered ones
// need no entry.
void TKestGrid::InsertLayouts(int At, int Count) {
  if (static_cast<std::size_t>(At) >= FRowLayouts.size())
    return;
  FRowLayouts.insert(FRowLayouts.begin() + At, static_cast<std::size_t>(Count), TRowLayout{});
}

void TKestGrid::DeleteLayouts(int At, int Count) {
  const std::size_t Begin = std::min(static_cast<std::size_t>(At), FRowLayouts.size());
  const std::size_t End = std::min(Begin + static_cast<std::size_t>(Count), FRowLayouts.size());
  FRowLayouts.erase(FRowLayouts.begin() + static_cast<std::ptrdiff_t>(Begin),
                    FRowLayouts.begin() + static_cast<std::ptrdiff_t>(End));
}

// The layouts once row Final[k] has moved to row k; taken before the cells
// move, so that running out of memory leaves both as they were.
std::vector<TKestGrid::TRowLayout> TKestGrid::PermutedLayouts(const TBigVector<int>& Final) const {
  if (FRowLayouts.empty())
    return {};
  std::vector<TRowLayout> Moved(std::max(FRowLayouts.size(), Final.size()));
  std::copy(FRowLayouts.begin(), FRowLayouts.end(), Moved.begin());
  for (std::size_t K = 0; K < Final.size(); ++K) {
    const std::size_t From = static_cast<std::size_t>(Final[K]);
    Moved[K] = From < FRowLayouts.size() ? FRowLayouts[From] : TRowLayout{};
  }
  return Moved;
}

void TKestGrid::InsertCols(int ACol, int Count) {
  InsertLines(false, ACol, Count);
}

void TKestGrid::InsertRows(int ARow, int Count) {
  InsertLines(true, ARow, Count);
}

// The last Count lines are read from the storage past the grid; the
// deleted ones go there and take the places of what was read, which stays
// where it was as well, so deleted texts never show again. Only the lines
// that were stored past the grid have anything to copy.
void TKestGrid::DeleteLines(bool Rows, int At, int Count) {
  const int OldCount = Rows ? RowCount() : ColCount();
  if (Count < 0 || At < 0 || At >= OldCount)
    return;
  Count = std::min(Count, OldCount - At);
  const int Across = Rows ? ColCount() : RowCount();
  RunOrOutOfMemory([&] {
    const std::vector<TStoredCell> Beyond = CellsBeyond(Rows, At, CheckedAdd(OldCount, Count));
    MoveLines(Rows, At, Count, OldCount);
    CellStore().ClearLines(Rows, OldCount, Count);
    for (int Line = OldCount; Line < OldCount + Count; ++Line)
      if (CellStore().LineStored(Rows, Line - Count))
        CopyLine(Rows, Line - Count, Line, Across);
    PutBack(Rows, Beyond, LineMove(At, Count, OldCount));
  });
  if (Rows)
    DeleteLayouts(At, Count);
  SetLineCount(Rows, OldCount - Count);
}

void TKestGrid::DeleteCols(int ACol, int Count) {
  DeleteLines(false, ACol, Count);
}

void TKestGrid::DeleteRows(int ARow, int Count) {
  DeleteLines(true, ARow, Count);
}

void TKestGrid::assign(const TStringGrid& Source) {
  if (&Source == this)
    return;
  CheckedMul(Source.RowCount(), Source.ColCount()); // every cell is copied
  RunOrOutOfMemory([&] {
    SetRowCount(Source.RowCount());
    SetColCount(Source.ColCount());
    ReserveCells(ColCount(), RowCount());
    std::vector<std::string_view> Texts(static_cast<std::size_t>(ColCount()));
    for (int Row = 0; Row < RowCount(); ++Row) {
      for (int Col = 0; Col < ColCount(); ++Col)
        Texts[static_cast<std::size_t>(Col)] = Source.CellView(Col, Row);
      SetRowCells(Row, 0, Texts);
      for (int Col = 0; Col < ColCount(); ++Col)
        SetObjects(Col, Row, Source.Objects(Col, Row));
    }
  });
  FRowLayouts.clear(); // the rows are another grid's now
}

} // namespace kest
