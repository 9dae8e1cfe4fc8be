// Copy, cut and paste of the marked cells through the clipboard, and the
// key-press handling that reaches them.
//
//   --- copy                        the box of marks and its text
//   --- paste                       the pasted lines written into the cells
//   --- shortcuts and the routines  KeyPress, the three clipboard routines
//
// The clipboard text: fields joined by TAB, lines joined by CR LF, no line
// end after the last line, no quoting; with the grid's Quoting, fields are
// quoted as in its files. Copying writes the smallest box of
// rows and columns that holds every mark, empty fields for unmarked cells.
//
// The three routines read the mark store as it stands (painting is what
// brings it into shape) and read rows 0 to RowCount - 1 of it: a store short
// of rows fails with the list's index error at the first missing row,
// before the clipboard or any cell is touched. A row is marked when its
// mark string is not ColCount characters '0'; only a '1' marks a cell. Only
// the rows the store holds are looked at, so finding the marks of a big
// grid costs the marked rows.
//
// Big copies and pastes are meant to run as fast as saving and loading a
// file: the text is built in one buffer sized up front, a row with a
// complete run of marks over the box is read in one call, and a pasted
// line is written in one call, the counts applied once at the end.
//
// Memory running out raises EOutOfMemory and leaves the cells, the counts,
// the marks and the clipboard as they were: a copy builds its whole text
// before the clipboard is set; a cut also takes the memory its emptying
// needs before that, and empties the cells once the clipboard holds the
// text, which then takes no memory; a paste has the cell store keep what
// the rows it writes held before the first is written, and a write that
// runs out of memory puts those rows and the counts back, which takes no
// memory either.
#include <kest/grid/KestGrid.h>
#include "grid/KestGridLines.h"
#include "grid/markstore.h"

#include <kest/platform/clipboard.h>
#include <kest/platform/linereader.h>

#include <algorithm>
#include <climits>
#include <cstddef>
#include <new>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kest {

namespace {

constexpr char Tab = '\t';
constexpr std::string_view FieldSeparator = "\t";
constexpr char CarriageReturn = '\r';
constexpr char LineFeed = '\n';
constexpr char CopyKey = 3;   // Ctrl+C
constexpr char CutKey = 24;   // Ctrl+X
constexpr char PasteKey = 22; // Ctrl+V
constexpr std::size_t NoMark = std::string::npos;
// Texts this small paste fast enough without making room first.
constexpr std::size_t ReserveThreshold = std::size_t{1} << 20;

bool IsBlankRow(const std::string& Marks, int ColCount) {
  return Marks.size() == static_cast<std::size_t>(ColCount) &&
         Marks.find_first_not_of('0') == std::string::npos;
}

// The first row from Row on where a walk over the rows up to RowCount - 1
// stops: a marked row, or the first row the store lacks (reading that one
// raises the list's index error); RowCount when there is none. A row the
// store does not hold reads as its blank string, which is marked only when
// it is not ColCount long.
int NextMarkedRow(const TKestGrid& Grid, const TMarkStore& Store, int Row) {
  const int Stored = std::min(Store.Count(), Grid.RowCount());
  const bool BlankMarked = !IsBlankRow(Store.Blank(), Grid.ColCount());
  for (; Row < Stored; ++Row) {
    const int Held = Store.NextHeld(Row);
    if (Held != Row) {
      if (BlankMarked)
        return Row;
      if (Held < 0 || Held >= Stored)
        break;
      Row = Held;
    }
    if (!IsBlankRow(Store.Text(Row), Grid.ColCount()))
      return Row;
  }
  return Stored;
}

// The column of the first '1' in a marked row; a marked row without any
// raises Error.
std::size_t FirstMark(const std::string& Marks, const char* Error) {
  const std::size_t First = Marks.find('1');
  if (First == NoMark)
    throw KestGridError(Error);
  return First;
}

// --- copy ------------------------------------------------------------------------

// The smallest box of rows and columns (inclusive) that holds every mark.
struct TMarkBox {
  int FirstRow = -1;
  int LastRow = -1;
  std::size_t FirstCol = NoMark;
  std::size_t LastCol = 0;

  bool Empty() const { return FirstRow < 0; }
  std::size_t Width() const { return LastCol - FirstCol + 1; }
};

TMarkBox FindMarkBox(const TKestGrid& Grid, const TMarkStore& Store) {
  TMarkBox Box;
  for (int Row = NextMarkedRow(Grid, Store, 0); Row < Grid.RowCount();
       Row = NextMarkedRow(Grid, Store, Row + 1)) {
    const std::string& Marks = Store.Text(Row);
    const std::size_t First = FirstMark(Marks, "Incorrect New Selection1");
    if (Box.Empty())
      Box.FirstRow = Row;
    Box.LastRow = Row;
    Box.FirstCol = std::min(Box.FirstCol, First);
    Box.LastCol = std::max(Box.LastCol, Marks.rfind('1'));
  }
  return Box;
}

// Bytes for the text: the separators exactly, the cell texts as the first
// rows of the box suggest, but never more than the whole store holds.
std::size_t EstimatedSize(const TCellStore& Cells, const TMarkBox& Box,
                          std::vector<std::string_view>& Fields) {
  const std::size_t Rows = static_cast<std::size_t>(Box.LastRow - Box.FirstRow) + 1;
  const std::size_t Sampled = std::min<std::size_t>(Rows, 64);
  std::size_t SampleBytes = 0;
  for (std::size_t K = 0; K < Sampled; ++K) {
    Cells.GetRow(Box.FirstRow + static_cast<int>(K), static_cast<int>(Box.FirstCol), Fields);
    for (std::string_view Field : Fields)
      SampleBytes += Field.size();
  }
  const double Texts = std::min(static_cast<double>(SampleBytes) * static_cast<double>(Rows) /
                                    static_cast<double>(Sampled) * 1.125,
                                static_cast<double>(Cells.LiveBytes()));
  const std::size_t Separators = Rows * (Box.Width() + 1); // TABs, CR LF
  return Separators + static_cast<std::size_t>(Texts);
}

// The fields of one row of the box: the cell's text where the row marks it,
// empty elsewhere.
void RowFields(const TCellStore& Cells, const std::string& Marks, int Row, const TMarkBox& Box,
               std::string_view FullRun, std::span<std::string_view> Fields) {
  const int FirstCol = static_cast<int>(Box.FirstCol);
  if (Marks.size() > Box.LastCol && Marks.compare(Box.FirstCol, FullRun.size(), FullRun) == 0) {
    Cells.GetRow(Row, FirstCol, Fields);
    return;
  }
  for (std::size_t K = 0; K < Fields.size(); ++K) {
    const std::size_t Col = Box.FirstCol + K;
    Fields[K] = Col < Marks.size() && Marks[Col] == '1' ? Cells.Get(static_cast<int>(Col), Row)
                                                        : std::string_view();
  }
}

// Appends the fields joined by TAB and a CR LF; with Quoting, fields go
// in quotes where the writer puts them.
void AppendLine(std::string& Text, std::span<const std::string_view> Fields,
                const detail::TFieldScan* Quoting) {
  std::size_t Size = Fields.size() + 1;
  for (std::string_view Field : Fields)
    Size += Quoting && Quoting->Quotes(Field) ? detail::QuotedSize(Field) : Field.size();
  const std::size_t At = Text.size();
  Text.resize(At + Size);
  char* To = Text.data() + At;
  for (std::size_t K = 0; K < Fields.size(); ++K) {
    if (K > 0)
      *To++ = Tab;
    if (Quoting && Quoting->Quotes(Fields[K]))
      To = detail::CopyQuoted(To, Fields[K]);
    else
      To = detail::CopyText(To, Fields[K]);
  }
  To[0] = CarriageReturn;
  To[1] = LineFeed;
}

std::string BoxText(const TKestGrid& Grid, const TMarkStore& Store, const TMarkBox& Box) {
  const TCellStore& Cells = Grid.CellStore();
  const std::string FullRun(Box.Width(), '1');
  const detail::TFieldScan Scan(Tab);
  std::vector<std::string_view> Fields(Box.Width());
  std::string Text;
  Text.reserve(EstimatedSize(Cells, Box, Fields));
  AdviseHugePages(Text.data(), Text.capacity()); // fresh memory, touched once in order
  for (int Row = Box.FirstRow; Row <= Box.LastRow; ++Row) {
    if ((Row - Box.FirstRow) % TCellStore::PrefetchBatch == 0) // sorted rows lie anywhere
      Cells.PrefetchRows(Row, TCellStore::PrefetchBatch, static_cast<int>(Box.FirstCol),
                         static_cast<int>(Box.LastCol));
    RowFields(Cells, Store.Text(Row), Row, Box, FullRun, Fields);
    AppendLine(Text, Fields, Grid.Quoting() ? &Scan : nullptr);
  }
  Text.resize(Text.size() - 2); // no line end after the last line
  return Text;
}

// --- paste -----------------------------------------------------------------------

// The lines of a pasted text. A line ends at a CR, and the one character
// after the CR belongs to the line end. Programs here end their lines with
// a lone LF, so a text without any CR ends its lines at LF instead; one
// with a CR keeps every lone LF inside its cells, which is what a copied
// cell holding an LF needs to come back unchanged. A line end that is the
// end of the text starts no further line. With quoted fields a line is a
// record: CR LF, LF and a lone CR end it outside quotes, and a quote that
// never closes takes the rest of the text.
class TPastedLines {
public:
  TPastedLines(std::string_view Text, bool Quoting)
      : FText(Text.substr(0, Text.find('\0'))),
        FEnd(FText.find(CarriageReturn) == std::string_view::npos ? LineFeed : CarriageReturn),
        FEndSize(FEnd == CarriageReturn ? 2 : 1), FQuoting(Quoting) {}

  // Roughly the number of lines, judged from the first megabyte (exact for
  // a shorter text): enough for the store to make room once.
  std::size_t EstimatedLines() const {
    const std::string_view Sample = FText.substr(0, std::size_t{1} << 20);
    std::size_t Ends = 0;
    for (std::size_t At = Sample.find(FEnd); At != std::string_view::npos;
         At = Sample.find(FEnd, At + 1))
      ++Ends;
    if (Sample.size() == FText.size())
      return Ends + 1;
    const double PerByte = static_cast<double>(Ends) / static_cast<double>(Sample.size());
    return static_cast<std::size_t>(PerByte * static_cast<double>(FText.size()) * 1.02) + 16;
  }

  // The next line; false after the last one.
  bool Next(std::string_view& Line) {
    if (FDone)
      return false;
    if (FQuoting)
      return NextRecord(Line);
    const std::size_t Stop = FText.find(FEnd, FAt);
    if (Stop == std::string_view::npos) {
      Line = FText.substr(FAt);
      FDone = true;
      return true;
    }
    Line = FText.substr(FAt, Stop - FAt);
    FAt = Stop + FEndSize;
    FDone = FAt >= FText.size();
    return true;
  }

private:
  bool NextRecord(std::string_view& Line) {
    const std::string_view Rest = FText.substr(FAt);
    const std::size_t Stop = Rest.find_first_of("\r\n\"") == std::string_view::npos
                                 ? std::string_view::npos
                                 : FindRecordEnd(Rest, Tab, true).Break;
    if (Stop == std::string_view::npos) {
      Line = Rest;
      FDone = true;
      return true;
    }
    Line = Rest.substr(0, Stop);
    const bool Pair =
        Rest[Stop] == CarriageReturn && Stop + 1 < Rest.size() && Rest[Stop + 1] == LineFeed;
    FAt += Stop + (Pair ? 2 : 1);
    FDone = FAt >= FText.size();
    return true;
  }

  std::string_view FText;
  char FEnd;
  std::size_t FEndSize;
  bool FQuoting;
  std::size_t FAt = 0;
  bool FDone = false;
};

// A count after Written lines were filled one by one from Start on, where
// each line filled at the last index adds one. A start beyond the last
// index never reaches it.
int GrownCount(int Count, int Start, int Written) {
  if (Start >= Count || CheckedAdd(Start, Written) < Count)
    return Count;
  return CheckedAdd(CheckedAdd(Start, Written), 1);
}

int AsCount(std::size_t Size) {
  return static_cast<int>(std::min<std::size_t>(Size, INT_MAX));
}

// Where a paste without PasteToCursor starts: the first '1' of the first
// marked row, or the top-left cell when no row is marked.
TGridCoord FirstMarkedCell(const TKestGrid& Grid, const TMarkStore& Store) {
  const int Row = NextMarkedRow(Grid, Store, 0);
  if (Row >= Grid.RowCount())
    return {0, 0};
  const std::string& Marks = Store.Text(Row);
  return {static_cast<int>(FirstMark(Marks, "Incorrect New Selection2")), Row};
}

// The number of fields of each line of a pasted text, line by line, until
// Visit returns false.
template <class TVisit> void ForEachLineWidth(std::string_view Text, bool Quoting, TVisit&& Visit) {
  TPastedLines Lines(Text, Quoting);
  std::string_view Line;
  for (std::size_t Index = 0; Lines.Next(Line); ++Index) {
    const std::size_t Width =
        Quoting ? detail::QuotedFieldCount(Line, Tab)
                : static_cast<std::size_t>(std::count(Line.begin(), Line.end(), Tab)) + 1;
    if (!Visit(Index, Width))
      return;
  }
}

// A paste, planned before any cell changes: where it writes and the counts
// it leaves.
class TPaste {
public:
  TPaste(TKestGrid& Grid, std::string_view Text, TGridCoord Start)
      : FGrid(Grid), FText(Text), FStart(Start) {
    ForEachLineWidth(Text, Grid.Quoting(), [&](std::size_t, std::size_t Width) {
      ++FLines;
      FWidest = std::max(FWidest, Width);
      return true;
    });
    CheckedAdd(Start.X, AsCount(FWidest));
    CheckedAdd(Start.Y, AsCount(FLines));
    FColCount = GrownCount(Grid.ColCount(), Start.X, AsCount(FWidest));
    FRowCount = GrownCount(Grid.RowCount(), Start.Y, AsCount(FLines));
  }

  // Writes each line from Start.X on into the rows from Start.Y on, then
  // sets the counts as cell-by-cell writes would have grown them. All of
  // it or nothing: the store keeps what the rows held before the first is
  // written, and a failure on the way puts the rows and the counts back;
  // the caller repaints.
  void Run() {
    MakeRoom();
    TCellStore& Cells = FGrid.CellStore();
    const int ColCount = FGrid.ColCount();
    const int RowCount = FGrid.RowCount();
    // Rows beyond the store's extent hold nothing to keep.
    const int Extent = Cells.RowExtent();
    Cells.BeginRowWrites(
        std::min(FLines, static_cast<std::size_t>(std::max(Extent - FStart.Y, 0))));
    try {
      ForEachLineWidth(FText, FGrid.Quoting(), [&](std::size_t Index, std::size_t Width) {
        const int Row = FStart.Y + static_cast<int>(Index);
        if (Row >= Extent)
          return false;
        Cells.KeepRow(Row, FStart.X, AsCount(Width));
        return true;
      });
      WriteLines();
      FGrid.SetColCount(FColCount);
      FGrid.SetRowCount(FRowCount);
    } catch (...) {
      Cells.CancelRowWrites();
      FGrid.SetColCount(ColCount);
      FGrid.SetRowCount(RowCount);
      throw;
    }
    Cells.EndRowWrites();
  }

private:
  void WriteLines() {
    std::vector<std::string_view> Fields;
    Fields.reserve(FWidest);
    TPastedLines Lines(FText, FGrid.Quoting());
    std::string_view Line;
    std::string Texts;
    for (int Row = FStart.Y; Lines.Next(Line); ++Row) {
      std::string_view Pieces = Line;
      if (FGrid.Quoting())
        Pieces = detail::SplitQuotedLine(Line, Tab, Fields, Texts);
      else
        detail::SplitLine(Line, FieldSeparator, Fields);
      FGrid.SetRowCells(Row, FStart.X, Fields, Pieces);
    }
  }

  // Room for the rows of a big text at once rather than row by row. Only a
  // hint: without the room the writes still find their own.
  void MakeRoom() {
    if (FText.size() < ReserveThreshold)
      return;
    try {
      FGrid.ReserveCells(0, AsCount(static_cast<std::size_t>(FStart.Y) + FLines));
    } catch (const std::bad_alloc&) {
    }
  }

  TKestGrid& FGrid;
  std::string_view FText;
  TGridCoord FStart;
  std::size_t FLines = 0;
  std::size_t FWidest = 0;
  int FColCount = 0;
  int FRowCount = 0;
};

// Calls Visit with each row that the walk over the marks stops at and its
// mark string.
template <class TVisit>
void ForEachMarkedRow(const TKestGrid& Grid, const TMarkStore& Store, TVisit&& Visit) {
  for (int Row = NextMarkedRow(Grid, Store, 0); Row < Grid.RowCount();
       Row = NextMarkedRow(Grid, Store, Row + 1))
    Visit(Row, Store.Text(Row));
}

} // namespace

// --- shortcuts and the routines ----------------------------------------------

// While the cell editor is active the keys are the editor's, so that copying
// and pasting inside a cell's text works. An error leaves at once: the base
// handling does not see that key.
void TKestGrid::KeyPress(char& Key) {
  if (FEnableClipboardShortcuts && !EditorMode())
    RunShortcut(Key);
  TStringGrid::KeyPress(Key);
}

void TKestGrid::RunShortcut(char Key) {
  switch (Key) {
  case CopyKey:
    CopyToClipboard();
    return;
  case CutKey:
    CutToClipboard();
    return;
  case PasteKey:
    PasteFromClipboard();
    return;
  default:
    return;
  }
}

// Nothing marked leaves the clipboard as it is rather than emptying it.
void TKestGrid::CopyToClipboard() {
  RunOrOutOfMemory([this] {
    const TMarkBox Box = FindMarkBox(*this, *FSelectionMarks);
    if (Box.Empty())
      return;
    Clipboard().SetText(BoxText(*this, *FSelectionMarks, Box));
  });
}

// The emptied cells stay marked. The text and the memory that emptying the
// cells needs (loaded rows that keep some of their texts change form) are
// taken before the clipboard is set, and the cells are emptied only once
// it holds the text: emptying then takes no memory and cannot fail, so a
// cut that raises has changed neither the clipboard nor a cell.
void TKestGrid::CutToClipboard() {
  RunOrOutOfMemory([this] {
    const TMarkStore& Store = *FSelectionMarks;
    const TMarkBox Box = FindMarkBox(*this, Store);
    if (Box.Empty())
      return;
    std::string Text = BoxText(*this, Store, Box);
    TCellStore& Cells = CellStore();
    ForEachMarkedRow(*this, Store,
                     [&](int Row, const std::string& Marks) { Cells.PrepareClear(Row, Marks); });
    Clipboard().SetText(std::move(Text));
    ForEachMarkedRow(*this, Store,
                     [&](int Row, const std::string& Marks) { Cells.ClearChosen(Row, Marks); });
    InvalidateGrid();
  });
}

// A field is taken whole, however long.
void TKestGrid::PasteFromClipboard() {
  TClipboard& Board = Clipboard();
  if (!Board.HasText())
    return;
  RunOrOutOfMemory([&] {
    std::string Text = Board.Text();
    const TGridCoord Start =
        FPasteToCursor ? TGridCoord{Col(), Row()} : FirstMarkedCell(*this, *FSelectionMarks);
    TPaste Paste(*this, Text, Start);
    try {
      Paste.Run();
    } catch (...) {
      InvalidateGrid();
      throw;
    }
  });
}

} // namespace kest
