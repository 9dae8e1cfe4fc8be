// Operations on a grid decoded from bytes: what the fuzzer's input stands
// for in grid_model_fuzz, and what bench/grid_longrun feeds a big grid.
//
// An operation is one byte naming its kind, then its arguments. The kinds
// have letters, so that a hand-made input reads as a script: "w113abc"
// writes "abc" into cell (1, 1), "s2" sorts the complete rows by column 2,
// "u" takes the sort back. A byte without a letter of its own stands for
// the kind its value gives, so that every input decodes.
//
// Arguments: a small number is one byte, '0' to '9' meaning 0 to 9 (other
// bytes count on from there and wrap); an index of a line is such a number
// up to two beyond the count, or three bytes on a grid too big for one; a
// text is a length (a small number below 16) and that many bytes, or, for
// the lengths 16 to 23 ('@' to 'G'), an entry of a table of texts that
// numbers, dates and clipboard lines are made of.
#pragma once

#include <kest/grid/KestGrid.h>
#include <kest/platform/clipboard.h>
#include "bench/byteinput.h"
#include "bench/pressview.h"
#include "bench/workfolder.h"
#include "grid/KestGridAccess.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace kest::fuzz {

enum TOpKind : std::uint8_t {
  // counts and cells
  opRowCount,
  opColCount,
  opFixedRows,
  opFixedCols,
  opWriteCell,
  opWriteObject,
  opInsertRows,
  opInsertCols,
  opDeleteRows,
  opDeleteCols,
  // sorting
  opSortCompleteRows,
  opSortCompleteCols,
  opSortRow,
  opSortCol,
  opSortAllRows,
  opSortAllCols,
  opUndoSort,
  opKeyType,
  opKeyPos,
  opKeyLen,
  opDescending,
  opUseFixed,
  // clipboard and marks
  opCopy,
  opCut,
  opPaste,
  opClipboardText,
  opPasteToCursor,
  opMarkString,
  opMarkCount,
  // search
  opFindFirst,
  opFindInRow,
  opFindInCol,
  opFindNext,
  opReverseSearch,
  opSearchSubstring,
  // marks and the base grid's current cell
  opMarkRoutine,
  opSelectMethod,
  opFreezeSelection,
  opPaint,
  opCurrentCol,
  opCurrentRow,
  opSelection,
  // mouse and keys
  opMouseDown,
  opMouseUp,
  opClickSortCols,
  opClickSortRows,
  opKeyDown,
  opKeyUp,
  opKeyPress,
  opShortcuts,
  // files, lines, reordering
  opRoundTrip,
  opAddRow,
  opAddCol,
  opModifyRow,
  opModifyCol,
  opReorder,
  opCount
};

// The mark routines opMarkRoutine calls, by its first argument.
enum TMarkRoutine : std::uint8_t {
  mrFit,
  mrClear,
  mrMarkSelectionRect,
  mrSetCellMark,
  mrMarkRow,
  mrUnmarkRow,
  mrRowsFollow,
  mrCellsFollow,
  mrIsCellMarked,
  mrBuildMarkStrings,
  mrCount
};

struct TGridOp {
  TOpKind Kind = opCount;
  int A = 0;
  int B = 0;
  int C = 0;
  int D = 0;
  TShiftState Shift = 0;
  std::string Text;
  std::vector<std::string> Values;
};

// What an operation reports besides the grid's new state: a search's
// match, whether a cell is marked, the number of cells a line gave. And,
// for a press or release, its point and the base grid's measures as they
// stood just before it.
struct TOpResult {
  bool Found = false;
  int Col = -1;
  int Row = -1;
  int Count = 0;
  TPressView Press;
  friend bool operator==(const TOpResult& A, const TOpResult& B) {
    return A.Found == B.Found && A.Col == B.Col && A.Row == B.Row && A.Count == B.Count;
  }
};

namespace ops {

struct TLetter {
  char Letter;
  TOpKind Kind;
};

// clang-format off
inline constexpr TLetter Letters[] = {
    {'R', opRowCount},      {'C', opColCount},        {'F', opFixedRows},
    {'f', opFixedCols},     {'w', opWriteCell},       {'o', opWriteObject},
    {'i', opInsertRows},    {'I', opInsertCols},      {'d', opDeleteRows},
    {'D', opDeleteCols},    {'s', opSortCompleteRows},{'S', opSortCompleteCols},
    {'r', opSortRow},       {'c', opSortCol},         {'a', opSortAllRows},
    {'A', opSortAllCols},   {'u', opUndoSort},        {'k', opKeyType},
    {'p', opKeyPos},        {'l', opKeyLen},          {'x', opDescending},
    {'h', opUseFixed},      {'y', opCopy},            {'X', opCut},
    {'v', opPaste},         {'V', opClipboardText},   {'P', opPasteToCursor},
    {'m', opMarkString},    {'n', opMarkCount},       {'z', opFindFirst},
    {'Y', opFindInRow},     {'U', opFindInCol},       {'N', opFindNext},
    {'W', opReverseSearch}, {'H', opSearchSubstring}, {'M', opMarkRoutine},
    {'T', opSelectMethod},  {'Z', opFreezeSelection}, {'*', opPaint},
    {'g', opCurrentCol},    {'G', opCurrentRow},      {'L', opSelection},
    {'q', opMouseDown},     {'Q', opMouseUp},         {'b', opClickSortCols},
    {'B', opClickSortRows}, {'j', opKeyDown},         {'J', opKeyUp},
    {'K', opKeyPress},      {'e', opShortcuts},       {'E', opRoundTrip},
    {'>', opAddRow},        {'<', opAddCol},          {'{', opModifyRow},
    {'}', opModifyCol},     {'O', opReorder},
};
// clang-format on

inline constexpr std::uint16_t Keys[] = {VK_PRIOR, VK_NEXT, VK_END, VK_HOME,   VK_LEFT, VK_UP,
                                         VK_RIGHT, VK_DOWN, VK_TAB, VK_RETURN, 'A'};
// Ctrl+C, Ctrl+X, Ctrl+V, and characters that are no shortcut.
inline constexpr char Characters[] = {3, 24, 22, 'a', 13, 0};

// The kinds decoded: those before this one. Lowering it leaves the later
// kinds out, for a run that looks at the first ones only.
inline constexpr int DecodedKinds = opCount;

inline constexpr std::array<TOpKind, 256> KindTable = [] {
  std::array<TOpKind, 256> Table{};
  for (std::size_t B = 0; B < Table.size(); ++B)
    Table[B] = static_cast<TOpKind>(B % DecodedKinds);
  for (const TLetter& L : Letters)
    Table[static_cast<unsigned char>(L.Letter)] = static_cast<TOpKind>(L.Kind % DecodedKinds);
  return Table;
}();

// Texts that bytes rarely spell: numbers (one beyond the numeric range),
// date-times in the grid's format and in the locale's, one whose year
// overflows a date key, and clipboard lines.
inline const char* const Words[] = {
    "",
    "a",
    "B",
    "\xC3\xA4",
    "\xC3\x84",
    "10",
    "9",
    "-1.5",
    "0",
    "x",
    "1e39",
    "1e3",
    "01.02.99 10:20:30",
    "31.12.05",
    "1.1.5000000",
    "23.11.2024 12:30:00",
    "a\tb",
    "a\tb\r\nc\td",
    "p\r\nq\r\n",
    "l\nm",
    "7 kg",
};

inline int Small(TInput& In, int Bound) {
  const int Byte = In.Byte();
  const int Value = Byte >= '0' ? Byte - '0' : Byte;
  return Value % Bound;
}

// A line index: up to two beyond Count, so that the storage beyond the
// grid is reached too.
inline int Index(TInput& In, int Count) {
  const int Bound = Count + 2;
  if (Bound <= 200)
    return Small(In, Bound);
  int Value = 0;
  for (int K = 0; K < 3; ++K)
    Value = Value << 8 | In.Byte();
  return Value % Bound;
}

inline std::string Text(TInput& In) {
  const int Length = Small(In, 24);
  if (Length >= 16)
    return Words[Small(In, static_cast<int>(std::size(Words)))];
  return std::string(In.Bytes(static_cast<std::size_t>(Length)));
}

// Bits 0 to 4: Shift, Alt, Ctrl, the left button, a double press.
inline TShiftState Shift(TInput& In) {
  const int Bits = Small(In, 32);
  TShiftState State = 0;
  if (Bits & 1)
    State |= ssShift;
  if (Bits & 2)
    State |= ssAlt;
  if (Bits & 4)
    State |= ssCtrl;
  if (Bits & 8)
    State |= ssLeft;
  if (Bits & 16)
    State |= ssDouble;
  return State;
}

// Mark characters: mostly '0' and '1', now and then any other.
inline std::string MarkText(TInput& In, int Length) {
  std::string Marks;
  for (int K = 0; K < Length; ++K) {
    const auto Byte = In.Byte();
    Marks += Byte % 4 == 3 ? static_cast<char>(Byte) : "011"[Byte % 4];
  }
  return Marks;
}

// A separator of the text format: none, TAB, ';', "::", or one or two
// bytes of the input.
inline std::string Separator(TInput& In) {
  switch (Small(In, 6)) {
  case 0:
    return "";
  case 1:
    return "\t";
  case 2:
    return ";";
  case 3:
    return "::";
  case 4:
    return std::string(In.Bytes(1));
  default:
    return std::string(In.Bytes(2));
  }
}

} // namespace ops

// The arguments of an operation of the given kind, read from In for Grid
// as it is now.
inline TGridOp DecodeArguments(TOpKind Kind, TInput& In, const TKestGrid& Grid) {
  using namespace ops;
  TGridOp Op;
  Op.Kind = Kind;
  const int Rows = Grid.RowCount();
  const int Cols = Grid.ColCount();
  switch (Kind) {
  case opRowCount:
  case opColCount:
    Op.A = Small(In, 24) - 1;
    break;
  case opFixedRows:
  case opFixedCols:
    Op.A = Small(In, 5) - 1;
    break;
  case opWriteCell:
    Op.A = Index(In, Cols);
    Op.B = Index(In, Rows);
    Op.Text = Text(In);
    break;
  case opWriteObject:
    Op.A = Index(In, Cols);
    Op.B = Index(In, Rows);
    Op.C = Small(In, 10) - 2;
    break;
  case opInsertRows:
  case opDeleteRows:
    Op.A = Index(In, Rows);
    Op.B = Small(In, 6) - 1;
    break;
  case opInsertCols:
  case opDeleteCols:
    Op.A = Index(In, Cols);
    Op.B = Small(In, 6) - 1;
    break;
  case opSortCompleteRows:
  case opSortCol:
    Op.A = Index(In, Cols);
    break;
  case opSortCompleteCols:
  case opSortRow:
    Op.A = Index(In, Rows);
    break;
  case opKeyType:
    Op.A = Small(In, 4);
    break;
  case opKeyPos:
    Op.A = Small(In, 10) - 1;
    break;
  case opKeyLen: // 8 stands for the default, the longest key
    Op.A = Small(In, 10) - 1;
    Op.A = Op.A == 8 ? 2147483647 : Op.A;
    break;
  case opDescending:
  case opPasteToCursor:
    Op.A = Small(In, 2);
    break;
  case opUseFixed:
    Op.A = Small(In, 3);
    break;
  case opClipboardText:
    Op.Text = Text(In);
    break;
  case opMarkString:
    Op.A = Index(In, Rows);
    Op.Text = MarkText(In, Small(In, Cols + 3));
    break;
  case opMarkCount:
    Op.A = Small(In, Rows + 3);
    break;
  case opFindFirst:
    Op.Text = Text(In);
    Op.A = Small(In, 2);
    break;
  case opFindInRow:
    Op.Text = Text(In);
    Op.A = Index(In, Rows);
    break;
  case opFindInCol:
    Op.Text = Text(In);
    Op.A = Index(In, Cols);
    break;
  case opReverseSearch:
  case opSearchSubstring:
  case opFreezeSelection:
  case opClickSortCols:
  case opClickSortRows:
  case opShortcuts:
    Op.A = Small(In, 2);
    break;
  case opMarkRoutine: // a routine, a column, a row (either may lie outside), a value
    Op.A = Small(In, mrCount);
    Op.B = Index(In, Cols) - 1;
    Op.C = Index(In, Rows) - 1;
    Op.D = Small(In, 2);
    break;
  case opSelectMethod:
    Op.A = Small(In, 3);
    break;
  case opCurrentCol:
    Op.A = Index(In, Cols);
    break;
  case opCurrentRow:
    Op.A = Index(In, Rows);
    break;
  case opSelection: // left, top, right, bottom
    Op.A = Index(In, Cols);
    Op.B = Index(In, Rows);
    Op.C = Index(In, Cols);
    Op.D = Index(In, Rows);
    break;
  case opMouseDown:
  case opMouseUp: // the button, the keys, the cell pressed (or beyond the last)
    Op.A = Small(In, 3);
    Op.Shift = Shift(In);
    Op.B = Index(In, Cols);
    Op.C = Index(In, Rows);
    break;
  case opKeyDown:
  case opKeyUp:
    Op.A = Keys[Small(In, static_cast<int>(std::size(Keys)))];
    Op.Shift = Shift(In);
    break;
  case opKeyPress:
    Op.A = Characters[Small(In, static_cast<int>(std::size(Characters)))];
    break;
  case opRoundTrip:
    Op.Text = Separator(In);
    break;
  case opAddRow:
  case opAddCol:
    Op.Text = Text(In);
    Op.A = In.Byte();
    break;
  case opModifyRow:
    Op.A = Index(In, Rows);
    Op.Text = Text(In);
    Op.Values = {Separator(In)};
    break;
  case opModifyCol:
    Op.A = Index(In, Cols);
    Op.Text = Text(In);
    Op.Values = {Separator(In)};
    break;
  case opReorder: { // the key column, then the values: the texts of rows of it
    Op.A = Index(In, Cols);
    const int Count = Small(In, Rows + 2);
    for (int K = 0; K < Count; ++K)
      Op.Values.push_back(std::string(Grid.CellView(Op.A, Index(In, Rows))));
    break;
  }
  default:
    break;
  }
  return Op;
}

inline TGridOp DecodeOperation(TInput& In, const TKestGrid& Grid) {
  return DecodeArguments(ops::KindTable[In.Byte()], In, Grid);
}

namespace ops {

struct TPoint {
  int X, Y;
};

// The middle of cell (C, R), scrolled into view first; the far corner of
// the client area for a cell beyond the last column or row.
inline TPoint PointAt(TKestGrid& Grid, int C, int R) {
  const TPoint Corner{Grid.ClientWidth() - 1, Grid.ClientHeight() - 1};
  if (C >= Grid.ColCount() || R >= Grid.RowCount())
    return Corner;
  TRect Cell = Grid.CellRect(C, R);
  if (Cell.IsEmpty()) {
    if (C >= Grid.FixedCols())
      Grid.SetLeftCol(C);
    if (R >= Grid.FixedRows())
      Grid.SetTopRow(R);
    Cell = Grid.CellRect(C, R);
  }
  if (Cell.IsEmpty())
    return Corner;
  return {(Cell.Left + Cell.Right) / 2, (Cell.Top + Cell.Bottom) / 2};
}

// Lines whose extents a press cannot reach are left out: every fixed line
// is read, the scrolled ones only as far as the client edge.
inline TAxisView AxisViewOf(const TStringGrid& Grid, bool Columns) {
  TAxisView Axis;
  auto Extent = [&](int Index) { return Columns ? Grid.ColWidths(Index) : Grid.RowHeights(Index); };
  const int Count = Columns ? Grid.ColCount() : Grid.RowCount();
  const int Fixed = Columns ? Grid.FixedCols() : Grid.FixedRows();
  Axis.Client = Columns ? Grid.ClientWidth() : Grid.ClientHeight();
  Axis.FirstShown = Columns ? Grid.LeftCol() : Grid.TopRow();
  long long End = 0;
  for (int Index = 0; Index < Fixed; ++Index) {
    Axis.FixedExtents.push_back(Extent(Index));
    End += Extent(Index);
  }
  for (int Index = Axis.FirstShown; Index < Count && End < Axis.Client; ++Index) {
    Axis.ShownExtents.push_back(Extent(Index));
    End += Extent(Index);
  }
  return Axis;
}

inline TPressView PressViewOf(const TStringGrid& Grid, TPoint At) {
  TPressView Press;
  Press.X = At.X;
  Press.Y = At.Y;
  Press.Options = Grid.Options();
  Press.GridLineWidth = Grid.GridLineWidth();
  Press.Cols = AxisViewOf(Grid, true);
  Press.Rows = AxisViewOf(Grid, false);
  return Press;
}

inline void RunMarkRoutine(TKestGrid& Grid, const TGridOp& Op, TOpResult& Result) {
  switch (Op.A) {
  case mrFit:
    TKestGridAccess::FitSelectionMarks(Grid);
    return;
  case mrClear:
    TKestGridAccess::ClearSelectionMarks(Grid);
    return;
  case mrMarkSelectionRect:
    TKestGridAccess::MarkSelectionRect(Grid);
    return;
  case mrSetCellMark:
    TKestGridAccess::SetCellMark(Grid, Op.B, Op.C, Op.D != 0);
    return;
  case mrMarkRow:
    TKestGridAccess::MarkRow(Grid, Op.C);
    return;
  case mrUnmarkRow:
    TKestGridAccess::UnmarkRow(Grid, Op.C);
    return;
  case mrRowsFollow:
    TKestGridAccess::RowsFollowSelection(Grid);
    return;
  case mrCellsFollow:
    TKestGridAccess::CellsFollowSelection(Grid);
    return;
  case mrIsCellMarked:
    Result.Found = TKestGridAccess::IsCellMarked(Grid, Op.B, Op.C);
    return;
  default:
    TKestGridAccess::BuildMarkStrings(Grid);
    return;
  }
}

inline TStringList ListOf(const std::vector<std::string>& Texts) {
  TStringList List;
  for (const std::string& Text : Texts)
    List.Add(Text);
  return List;
}

} // namespace ops

// Runs Op on Grid; what it reports goes to Result.
inline void ApplyToGrid(TKestGrid& Grid, const TGridOp& Op, TOpResult& Result) {
  switch (Op.Kind) {
  case opRowCount:
    Grid.SetRowCount(Op.A);
    return;
  case opColCount:
    Grid.SetColCount(Op.A);
    return;
  case opFixedRows:
    Grid.SetFixedRows(Op.A);
    return;
  case opFixedCols:
    Grid.SetFixedCols(Op.A);
    return;
  case opWriteCell:
    Grid.SetCells(Op.A, Op.B, Op.Text);
    return;
  case opWriteObject:
    Grid.SetObjects(Op.A, Op.B, Op.C);
    return;
  case opInsertRows:
    Grid.InsertRows(Op.A, Op.B);
    return;
  case opInsertCols:
    Grid.InsertCols(Op.A, Op.B);
    return;
  case opDeleteRows:
    Grid.DeleteRows(Op.A, Op.B);
    return;
  case opDeleteCols:
    Grid.DeleteCols(Op.A, Op.B);
    return;
  case opSortCompleteRows:
    Grid.SortCompleteRows(Op.A);
    return;
  case opSortCompleteCols:
    Grid.SortCompleteColumns(Op.A);
    return;
  case opSortRow:
    Grid.SortRow(Op.A);
    return;
  case opSortCol:
    Grid.SortCol(Op.A);
    return;
  case opSortAllRows:
    Grid.SortAllRows();
    return;
  case opSortAllCols:
    Grid.SortAllCols();
    return;
  case opUndoSort:
    Grid.UndoSort();
    return;
  case opKeyType:
    Grid.SetKeyType(static_cast<TKestSortType>(Op.A));
    return;
  case opKeyPos:
    Grid.SetKeyPos(Op.A);
    return;
  case opKeyLen:
    Grid.SetKeyLen(Op.A);
    return;
  case opDescending:
    Grid.SetSortDescending(Op.A != 0);
    return;
  case opUseFixed:
    Grid.SetUseFixed(static_cast<HandleFixed>(Op.A));
    return;
  case opCopy:
    TKestGridAccess::CopyToClipboard(Grid);
    return;
  case opCut:
    TKestGridAccess::CutToClipboard(Grid);
    return;
  case opPaste:
    TKestGridAccess::PasteFromClipboard(Grid);
    return;
  case opClipboardText:
    Clipboard().SetText(Op.Text);
    return;
  case opPasteToCursor:
    Grid.SetPasteToCursor(Op.A != 0);
    return;
  case opMarkString: {
    TMarkStore& Marks = TKestGridAccess::SelectionMarks(Grid);
    if (Op.A < Marks.Count())
      Marks.Put(Op.A, Op.Text);
    else
      Marks.Add(Op.Text);
    return;
  }
  case opMarkCount: {
    TMarkStore& Marks = TKestGridAccess::SelectionMarks(Grid);
    while (Marks.Count() > Op.A)
      Marks.Delete(Marks.Count() - 1);
    while (Marks.Count() < Op.A)
      Marks.Add(std::string(static_cast<std::size_t>(Grid.ColCount()), '0'));
    return;
  }
  case opFindFirst:
    Result.Found = Grid.FindFirst(Op.Text, Op.A != 0, Result.Col, Result.Row);
    return;
  case opFindInRow:
    Result.Found = Grid.FindFirstInRow(Op.Text, Op.A, Result.Col, Result.Row);
    return;
  case opFindInCol:
    Result.Found = Grid.FindFirstInCol(Op.Text, Op.A, Result.Col, Result.Row);
    return;
  case opFindNext:
    Result.Found = Grid.FindNext(Result.Col, Result.Row);
    return;
  case opReverseSearch:
    Grid.SetReverseSearch(Op.A != 0);
    return;
  case opSearchSubstring:
    Grid.SetSearchSubstring(Op.A != 0);
    return;
  case opMarkRoutine:
    ops::RunMarkRoutine(Grid, Op, Result);
    return;
  case opSelectMethod:
    Grid.SetSelectMethod(static_cast<TKestSelectMethod>(Op.A));
    return;
  case opFreezeSelection:
    Grid.SetFreezeSelection(Op.A != 0);
    return;
  case opPaint:
    Grid.PaintGrid();
    return;
  case opCurrentCol:
    Grid.SetCol(Op.A);
    return;
  case opCurrentRow:
    Grid.SetRow(Op.A);
    return;
  case opSelection:
    Grid.SetSelection({Op.A, Op.B, Op.C, Op.D});
    return;
  case opMouseDown:
  case opMouseUp: {
    const ops::TPoint At = ops::PointAt(Grid, Op.B, Op.C);
    Result.Press = ops::PressViewOf(Grid, At);
    const auto Button = static_cast<TMouseButton>(Op.A);
    if (Op.Kind == opMouseDown)
      Grid.MouseDown(Button, Op.Shift, At.X, At.Y);
    else
      Grid.MouseUp(Button, Op.Shift, At.X, At.Y);
    return;
  }
  case opClickSortCols:
    Grid.SetClickSortCols(Op.A != 0);
    return;
  case opClickSortRows:
    Grid.SetClickSortRows(Op.A != 0);
    return;
  case opKeyDown:
  case opKeyUp: {
    auto Key = static_cast<std::uint16_t>(Op.A);
    if (Op.Kind == opKeyDown)
      Grid.KeyDown(Key, Op.Shift);
    else
      Grid.KeyUp(Key, Op.Shift);
    return;
  }
  case opKeyPress: {
    auto Key = static_cast<char>(Op.A);
    Grid.KeyPress(Key);
    return;
  }
  case opShortcuts:
    Grid.SetEnableClipboardShortcuts(Op.A != 0);
    return;
  case opRoundTrip: {
    const std::string File = (WorkFolder() / "grid.txt").string();
    Grid.SaveToFile(File, Op.Text);
    Grid.LoadFromFile(File, Op.Text);
    return;
  }
  case opAddRow:
    Grid.AddRow(Op.Text, static_cast<char>(Op.A));
    return;
  case opAddCol:
    Grid.AddCol(Op.Text, static_cast<char>(Op.A));
    return;
  case opModifyRow:
    Result.Count = Grid.ModifyRow(Op.A, Op.Text, Op.Values.front());
    return;
  case opModifyCol:
    Result.Count = Grid.ModifyCol(Op.A, Op.Text, Op.Values.front());
    return;
  case opReorder:
    Grid.ReorderCompleteRows(Op.A, ops::ListOf(Op.Values));
    return;
  default:
    return;
  }
}

} // namespace kest::fuzz
