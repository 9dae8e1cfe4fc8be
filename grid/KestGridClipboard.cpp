// Copy, cut and paste of the marked cells through the clipboard, and the
// key-press handling that reaches them.
//
//   --- copy                        the box of marks and its text
//   --- paste                       the pasted lines written into the cells
//   --- shortcuts and the routines  KeyPress, the three clipboard routines
//
// The clipboard text: fields joined by TAB, lines joined by CR LF, no line
// end after the last line, no quoting. Copying writes the smallest box of
// rows and columns that holds every mark, empty fields for unmarked cells.
//
// The three routines read the mark store as it stands (painting is what
// brings it into shape) and read rows 0 to RowCount - 1 of it: a store short
// of rows fails with the list's index error at the first missing row,
// before the clipboard or any cell is touched. A row is marked when its
// mark string is not ColCount characters '0'; only a '1' marks a cell.
//
// Big copies and pastes are meant to run as fast as saving and loading a
// file: the text is built in one buffer sized up front, a row with a
// complete run of marks over the box is read in one call, and a pasted
// line is written in one call, the counts applied once at the end.
#include <kest/grid/KestGrid.h>
#include "grid/KestGridLines.h"

#include <kest/platform/clipboard.h>

#include <algorithm>
#include <climits>
#include <cstddef>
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

// The column of the first mark in a row's mark string; NoMark for a row that
// is not marked. A marked row without any '1' raises Error.
std::size_t FirstMark(const std::string& Marks, int ColCount, const char* Error) {
  if (Marks.size() == static_cast<std::size_t>(ColCount) &&
      Marks.find_first_not_of('0') == std::string::npos)
    return NoMark;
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

TMarkBox FindMarkBox(const TKestGrid& Grid) {
  const TStringList& Store = Grid.SelectionMarks();
  TMarkBox Box;
  for (int Row = 0; Row < Grid.RowCount(); ++Row) {
    const std::string& Marks = Store.Text(Row);
    const std::size_t First = FirstMark(Marks, Grid.ColCount(), "Incorrect New Selection1");
    if (First == NoMark)
      continue;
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

// Appends the fields joined by TAB and a CR LF.
void AppendLine(std::string& Text, std::span<const std::string_view> Fields) {
  std::size_t Size = Fields.size() + 1;
  for (std::string_view Field : Fields)
    Size += Field.size();
  const std::size_t At = Text.size();
  Text.resize(At + Size);
  char* To = Text.data() + At;
  for (std::size_t K = 0; K < Fields.size(); ++K) {
    if (K > 0)
      *To++ = Tab;
    To = detail::CopyText(To, Fields[K]);
  }
  To[0] = CarriageReturn;
  To[1] = LineFeed;
}

std::string BoxText(const TKestGrid& Grid, const TMarkBox& Box) {
  const TStringList& Store = Grid.SelectionMarks();
  const TCellStore& Cells = Grid.CellStore();
  const std::string FullRun(Box.Width(), '1');
  std::vector<std::string_view> Fields(Box.Width());
  std::string Text;
  Text.reserve(EstimatedSize(Cells, Box, Fields));
  AdviseHugePages(Text.data(), Text.capacity()); // fresh memory, touched once in order
  for (int Row = Box.FirstRow; Row <= Box.LastRow; ++Row) {
    if ((Row - Box.FirstRow) % TCellStore::PrefetchBatch == 0) // sorted rows lie anywhere
      Cells.PrefetchRows(Row, TCellStore::PrefetchBatch, static_cast<int>(Box.FirstCol),
                         static_cast<int>(Box.LastCol));
    RowFields(Cells, Store.Text(Row), Row, Box, FullRun, Fields);
    AppendLine(Text, Fields);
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
// end of the text starts no further line.
class TPastedLines {
public:
  explicit TPastedLines(std::string_view Text)
      : FText(Text.substr(0, Text.find('\0'))),
        FEnd(FText.find(CarriageReturn) == std::string_view::npos ? LineFeed : CarriageReturn),
        FEndSize(FEnd == CarriageReturn ? 2 : 1) {}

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
  std::string_view FText;
  char FEnd;
  std::size_t FEndSize;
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

// Where a paste without PasteToCursor starts: the first '1' of the first
// marked row, or the top-left cell when no row is marked.
TGridCoord FirstMarkedCell(const TKestGrid& Grid) {
  const TStringList& Store = Grid.SelectionMarks();
  for (int Row = 0; Row < Grid.RowCount(); ++Row) {
    const std::size_t First =
        FirstMark(Store.Text(Row), Grid.ColCount(), "Incorrect New Selection2");
    if (First != NoMark)
      return {static_cast<int>(First), Row};
  }
  return {0, 0};
}

// Writes each line from Start.X on into the rows from Start.Y on. The
// counts grow as cell-by-cell writes would grow them; since growing only
// changes the numbers, they are set once, also when a write fails.
void PasteText(TKestGrid& Grid, std::string_view Text, TGridCoord Start) {
  TPastedLines Lines(Text);
  std::vector<std::string_view> Fields;
  std::string_view Line;
  int ColCount = Grid.ColCount();
  int RowCount = Grid.RowCount();
  auto ApplyCounts = [&] {
    Grid.SetColCount(ColCount);
    Grid.SetRowCount(RowCount);
  };
  // Room for the rows of a big text at once rather than row by row.
  if (Text.size() >= ReserveThreshold)
    Grid.ReserveCells(0, static_cast<int>(std::min<std::size_t>(
                             static_cast<std::size_t>(Start.Y) + Lines.EstimatedLines(), INT_MAX)));
  try {
    for (int Row = Start.Y; Lines.Next(Line); ++Row) {
      detail::SplitLine(Line, FieldSeparator, Fields);
      Grid.SetRowCells(Row, Start.X, Fields, Line);
      ColCount = GrownCount(ColCount, Start.X, detail::PieceCount(Fields));
      RowCount = GrownCount(RowCount, Row, 1);
    }
  } catch (...) {
    ApplyCounts();
    throw;
  }
  ApplyCounts();
}

// --- shortcuts and the routines ----------------------------------------------

void RunShortcut(TKestGrid& Grid, char Key) {
  switch (Key) {
  case CopyKey:
    Grid.CopyToClipboard();
    return;
  case CutKey:
    Grid.CutToClipboard();
    return;
  case PasteKey:
    Grid.PasteFromClipboard();
    return;
  default:
    return;
  }
}

} // namespace

// While the cell editor is active the keys are the editor's, so that copying
// and pasting inside a cell's text works. An error leaves at once: the base
// handling does not see that key.
void TKestGrid::KeyPress(char& Key) {
  if (FEnableClipboardShortcuts && !EditorMode())
    RunShortcut(*this, Key);
  TStringGrid::KeyPress(Key);
}

// Nothing marked leaves the clipboard as it is rather than emptying it.
void TKestGrid::CopyToClipboard() {
  const TMarkBox Box = FindMarkBox(*this);
  if (Box.Empty())
    return;
  Clipboard().SetText(BoxText(*this, Box));
}

// The emptied cells stay marked.
void TKestGrid::CutToClipboard() {
  CopyToClipboard();
  for (int Row = 0; Row < RowCount(); ++Row) {
    const std::string Marks = FSelectionMarks->Get(Row);
    for (std::size_t Col = Marks.size(); Col-- > 0;)
      if (Marks[Col] == '1')
        SetCellText(static_cast<int>(Col), Row, {});
  }
}

// A field is taken whole, however long.
void TKestGrid::PasteFromClipboard() {
  TClipboard& Board = Clipboard();
  if (!Board.HasText())
    return;
  const std::string Text = Board.Text();
  const TGridCoord Start = FPasteToCursor ? TGridCoord{Col(), Row()} : FirstMarkedCell(*this);
  PasteText(*this, Text, Start);
}

} // namespace kest
