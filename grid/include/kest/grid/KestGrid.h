// TKestGrid: a string grid that sorts by typed keys with undo, searches its
// cells, and exchanges separated text with files and lines.
//
// Where each concern lives:
//   KestGrid.cpp        construction, properties, the date-key settings,
//                       the effective fixed counts and the HandleFixed rule
//   KestGridText.cpp    splitting lines into rows and columns, loading,
//                       appending and saving files
//   KestGridStructure.cpp  inserting and deleting lines, assign
//   KestGridSort.cpp    the sorts, the permutation kept in SortIndex,
//                       UndoSort, ReorderCompleteRows
//   KestGridSearch.cpp  FindFirst, FindFirstInRow, FindFirstInCol, FindNext
//                       and the ReverseSearch setter
//   KestGridMarks.cpp   the selection marks (one per cell), SelectMethod,
//                       the grid's own cell painting and OnDrawCell; the
//                       mark strings live in a TMarkStore (markstore.h)
//   KestGridInput.cpp   mouse press and release, key down and key up: the
//                       marks follow the user; the press classification
//   KestGridClickSort.cpp  sorting by clicks on fixed header cells
//   KestGridClipboard.cpp  copy, cut and paste of the marked cells, and the
//                       key-press handling that reaches them
//   KestGridLines.h     (internal) cutting lines into cells and joining cells
//                       into lines, shared by the files and the clipboard
//   KestGridLayout.h    (internal) what a row remembers of its line in the
//                       file
//   KestGridAccess.h    (internal) the routines below "private" that the
//                       tests and benchmarks reach
#pragma once

#include <kest/basegrid/graphics.h>
#include <kest/basegrid/grids.h>
#include <kest/keyedlist/kestlist.h>
#include <kest/platform/classes.h>
#include <kest/platform/events.h>
#include <kest/platform/filestamp.h>
#include <kest/platform/linereader.h>
#include <kest/platform/sysutils.h>

#include <climits>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kest {

class TGridProgress;
class TInputFile;
class TMarkStore;
struct TKestRowLayout;
struct TKestGridAccess;

// Whether fixed rows and columns take part in sorting and searching.
enum HandleFixed : std::uint8_t { hfNot, hfSmart, hfYes };

enum TKestSelectMethod : std::uint8_t { smRange, smCompleteRows, smFree };

// Which sort ran last, for UndoSort.
enum TKestSortKind : std::uint8_t {
  skNone,
  skCompleteRows,
  skCompleteCols,
  skCol,
  skRow,
  skAllRows,
  skAllCols
};

// Every failure the grid itself detects.
class KestGridError : public Exception {
public:
  using Exception::Exception;
};

using TonDrawCell =
    std::function<void(TObject* Sender, int ACol, int ARow, TRect Rect, TGridDrawState State)>;
using TonFixedColClick = std::function<void(TObject* Sender, int ACol)>;
using TonFixedRowClick = std::function<void(TObject* Sender, int ARow)>;
// Long work reports how far it got; Total 0 means no measure is known.
// Returning false cancels, where the work can stop early (loading).
using TonProgress = std::function<bool(TObject* Sender, long long Done, long long Total)>;

class TKestGrid : public TStringGrid {
public:
  TKestGrid(); // may throw E_Format_Invalid (the list's default date format)
  ~TKestGrid() override;

  // --- properties (KestGrid.cpp) --------------------------------------------
  TKestSortType KeyType() const { return FKeyType; }
  void SetKeyType(TKestSortType Value) { FKeyType = Value; }
  // Stored as given; a value below 1 acts as 1 once copied into SortIndex.
  int KeyPos() const { return FKeyPos; }
  void SetKeyPos(int Value) { FKeyPos = Value; }
  int KeyLen() const { return FKeyLen; }
  void SetKeyLen(int Value) { FKeyLen = Value; }
  HandleFixed UseFixed() const { return FUseFixed; }
  void SetUseFixed(HandleFixed Value) { FUseFixed = Value; }
  bool SearchSubstring() const { return FSearchSubstring; }
  void SetSearchSubstring(bool Value) { FSearchSubstring = Value; }
  bool EnableClipboardShortcuts() const { return FEnableClipboardShortcuts; }
  void SetEnableClipboardShortcuts(bool Value) { FEnableClipboardShortcuts = Value; }
  bool PasteToCursor() const { return FPasteToCursor; }
  void SetPasteToCursor(bool Value) { FPasteToCursor = Value; }
  bool ClickSortCols() const { return FClickSortCols; }
  void SetClickSortCols(bool Value) { FClickSortCols = Value; }
  bool ClickSortRows() const { return FClickSortRows; }
  void SetClickSortRows(bool Value) { FClickSortRows = Value; }
  bool SortDescending() const { return FSortDescending; }
  void SetSortDescending(bool Value) { FSortDescending = Value; }
  bool ReverseSearch() const { return FReverseSearch; }
  void SetReverseSearch(bool Value); // KestGridSearch.cpp
  bool SearchExists() const { return FSearchExists; }
  TKestList& SortIndex() { return *FSortIndex; }
  const TKestList& SortIndex() const { return *FSortIndex; }

  // The effective fixed counts: the counts saved by a header press while
  // one is in progress, FixedRows / FixedCols otherwise. Sorting, searching
  // and loading use these, never FixedRows / FixedCols directly.
  int SavedFixedRows() const { return FHeaderClick ? FSavedFixedRows : FixedRows(); }
  void SetSavedFixedRows(int Value) { FSavedFixedRows = Value; }
  int SavedFixedCols() const { return FHeaderClick ? FSavedFixedCols : FixedCols(); }
  void SetSavedFixedCols(int Value) { FSavedFixedCols = Value; }

  // The date-key settings live in SortIndex; the grid keeps copies only to
  // tell whether a value really changes.
  const std::string& DateTimeFormat() const { return FSortIndex->DateTimeFormat(); }
  void SetDateTimeFormat(const std::string& Value);
  bool ShortYearExpand() const { return FSortIndex->ShortYearExpand(); }
  void SetShortYearExpand(bool Value);
  int ShortYearBorder() const { return FSortIndex->ShortYearBorder(); }
  void SetShortYearBorder(int Value);
  // Off by default. On: locale-text keys compare runs of digits by their
  // value (TKestList::SetNaturalOrder). It lives in SortIndex, and the
  // working lists of SortAllRows and SortAllCols take it from there.
  bool NaturalOrder() const { return FSortIndex->NaturalOrder(); }
  void SetNaturalOrder(bool Value);

  // Each event may be reassigned or cleared from inside its handler, which
  // may change the grid or destroy it: see the base grid's events and, for
  // OnProgress, ReportProgress below.
  TonFixedColClick OnFixedColClick() const { return FOnFixedColClick; }
  void SetOnFixedColClick(TonFixedColClick Event) { FOnFixedColClick = std::move(Event); }
  TonFixedRowClick OnFixedRowClick() const { return FOnFixedRowClick; }
  void SetOnFixedRowClick(TonFixedRowClick Event) { FOnFixedRowClick = std::move(Event); }
  TKestSelectMethod SelectMethod() const { return FSelectMethod; }
  void SetSelectMethod(TKestSelectMethod Value); // KestGridMarks.cpp
  TonDrawCell OnDrawCell() const { return FOnDrawCell; }
  void SetOnDrawCell(TonDrawCell Event) { FOnDrawCell = std::move(Event); }
  TColor SelectionColor() const { return FSelectionColor; }
  void SetSelectionColor(TColor Value) { FSelectionColor = Value; }
  TColor SelectionTextColor() const { return FSelectionTextColor; }
  void SetSelectionTextColor(TColor Value) { FSelectionTextColor = Value; }
  bool FreezeSelection() const { return FFreezeSelection; }
  void SetFreezeSelection(bool Value) { FFreezeSelection = Value; }
  // Off by default. On: a Shift press under smFree keeps the cells marked
  // before (the release extends from the anchor), and under
  // smCompleteRows a row marked in full stays whole when columns are
  // added. With goRangeSelect this gives the Shift and Ctrl habits of
  // spreadsheets and file managers.
  bool ExtendedSelection() const { return FExtendedSelection; }
  void SetExtendedSelection(bool Value) { FExtendedSelection = Value; }

  // --- structure (KestGridStructure.cpp) and text exchange (KestGridText.cpp)
  void InsertCols(int ACol, int Count);
  void InsertRows(int ARow, int Count);
  void DeleteCols(int ACol, int Count);
  void DeleteRows(int ARow, int Count);
  void AddRow(const std::string& Line, char Separator);
  void AddCol(const std::string& Line, char Separator);
  // Splits Line at every Separator into the cells of one row (column) from
  // column (row) 0 on; returns the number of cells written.
  int ModifyRow(int ARow, const std::string& Line, const std::string& Separator);
  int ModifyCol(int ACol, const std::string& Line, const std::string& Separator);

  // --- search (KestGridSearch.cpp) --------------------------------------------
  // Each returns whether a cell matched and its column and row, -1 and -1
  // when none did.
  bool FindFirst(const std::string& S, bool RowWise, int& ACol, int& ARow);
  bool FindFirstInRow(const std::string& S, int SearchRow, int& ACol, int& ARow);
  bool FindFirstInCol(const std::string& S, int SearchCol, int& ACol, int& ARow);
  bool FindNext(int& ACol, int& ARow);

  // --- sorting (KestGridSort.cpp) ----------------------------------------------
  void SortCompleteColumns(int KeyRow);
  void SortCompleteRows(int KeyCol);
  void SortRow(int ARow);
  void SortCol(int ACol);
  void SortAllRows();
  void SortAllCols();
  // Orders the rows so that column KeyCol follows OrderValues.
  void ReorderCompleteRows(int KeyCol, const TStrings& OrderValues);
  // Takes back the last sort; a second call sorts again.
  void UndoSort();

  // --- files (KestGridText.cpp) ----------------------------------------------
  void LoadFromFile(const std::string& FileName, const std::string& Separator);
  void AppendRowsFromFile(const std::string& FileName, const std::string& Separator, int SkipLines);
  // Replaces FileName only once the new content is completely written.
  void SaveToFile(const std::string& FileName, const std::string& Separator);
  // Copies the counts and every cell (text and object) of Source
  // (KestGridStructure.cpp).
  void assign(const TStringGrid& Source);

  // --- the file's own layout and progress (KestGridText.cpp) -----------------
  // Off (the default), files are read and written in the designed format:
  // every row written with ColCount cells and CR LF. On, a load remembers
  // for each row how its line ended (CR LF, CR, LF or, for the last line,
  // nothing) and how many cells it had, and whether the file began with a
  // UTF-8 byte-order mark (which then is no part of cell (0, 0); an
  // appended file's mark is dropped). LoadFromFile then first empties every
  // cell (texts and objects), so that the grid shows the file alone, and
  // an empty line is a row of no cells instead of being passed over. A
  // byte 26 still ends the data; what follows it is not read: the rows
  // before it stay as after a finished load, LoadComplete is false, and
  // KestGridError names the file and the line where reading stopped (a
  // user's file seldom holds one on purpose, and a save would drop the
  // rest). SaveToFile gives such a file back byte for byte:
  //   - the mark, if the file had one;
  //   - a row with a remembered layout: its cells up to the loaded count, or
  //     up to its last non-empty cell when that lies further right, never
  //     past ColCount; its remembered line end;
  //   - a row without one (added, inserted, pasted past the loaded rows):
  //     its cells up to the last non-empty one, and the line end most of
  //     the file's lines had (CR LF for no file);
  //   - a row loaded from an empty line that is still empty is written as
  //     an empty line; any other row whose line would be empty gets all
  //     ColCount cells, so that it stays a row when read again;
  //   - the last row goes without a line end exactly when the file's last
  //     line had none; a row that lost its place at the end takes the
  //     file's common line end;
  //   - rows at the end that are wholly empty and were no line of a file
  //     (a paste's spare row, a raised RowCount) are left out, and an empty
  //     row that stays gets no more cells than the files' widest line or
  //     the last column with a text needs; RowCount and ColCount stay as
  //     they are. So an empty file stays empty.
  // The layout travels with its row through complete-row sorts, inserting
  // and deleting rows; column changes do not alter the loaded counts.
  // Turning it off forgets every remembered layout.
  bool KeepFileLayout() const { return FKeepFileLayout; }
  void SetKeepFileLayout(bool Value);
  // Off by default. On, with a separator of one character, the text that
  // loading, appending, ModifyRow, ModifyCol, AddRow, AddCol and a paste
  // read may quote its fields: a field that begins with a quote runs to
  // the quote that closes it, holding separators, line breaks (their bytes
  // as they are) and "" for one quote; a quote anywhere else is an
  // ordinary character, and the bytes between a closing quote and the
  // next separator are added to the field. Outside quotes CR LF, LF and a
  // lone CR end a line. A file that ends inside a quote keeps the rows
  // before the line that opened it and raises KestGridError naming the
  // file and that line (LoadComplete is false); in other text the rest is
  // the last field. Saving and copying put a field in quotes when it
  // holds the separator, a quote, a CR or an LF or begins or ends with a
  // space, doubling its quotes. With KeepFileLayout a load also remembers
  // how each row quoted its fields (as the writer would, every field, or
  // some), and saving quotes them so again, besides where a field needs it;
  // a line with bytes after a closing quote, which no writer makes, is
  // kept as read and written so while its cells are what it gave.
  bool Quoting() const { return FQuoting; }
  void SetQuoting(bool Value) { FQuoting = Value; }
  // Loading and appending report bytes read of the file's size (0 for a
  // pipe) every few megabytes and once at the end; a handler that returns
  // false stops the load after the last complete line read, like a read
  // error without the error: the rows read stay, RowCount as grown, and
  // LoadFromFile still sets ColCount to the widest row read. Saving
  // reports rows written of RowCount every few thousand rows. Every sort,
  // UndoSort and FindNext (the first search calls too) reports steps of
  // work done of a total fixed when it starts: 0 at once, then every few
  // thousand keys made, lines put in order, lines or cells moved or cells
  // searched, and the total at the end, also when it fails. Only loads
  // heed false: a sort cannot stop half-way without changing the grid
  // half-way, and a search that stopped would seem to have found nothing.
  TonProgress OnProgress() const { return FOnProgress; }
  void SetOnProgress(TonProgress Event) { FOnProgress = std::move(Event); }
  // False after a load or append that ended early (cancelled, out of
  // memory, a read error, a byte 26), true after one that read everything.
  bool LoadComplete() const { return FLoadComplete; }
  // The file as the last LoadFromFile opened it or the last SaveToFile
  // left it, to tell before a save whether someone else changed it since.
  const TFileStamp& FileStamp() const { return FFileStamp; }
  // The copy of the old content that an interrupted save left beside the
  // file last loaded or appended, "" when there is none: the program
  // should tell the user, as that file is not saved while the copy is
  // there.
  const std::string& LeftBackup() const { return FLeftBackup; }

  // --- cell painting (KestGridMarks.cpp) ----------------------------------------
  // Marked cells in the selection colours, then OnDrawCell.
  void DrawCell(int ACol, int ARow, TRect Rect, TGridDrawState State) override;

  // --- input (KestGridInput.cpp, KestGridClickSort.cpp, KestGridClipboard.cpp)
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void KeyDown(std::uint16_t& Key, TShiftState Shift) override;
  void KeyUp(std::uint16_t& Key, TShiftState Shift) override;
  // Ctrl+C, Ctrl+X and Ctrl+V arrive as the characters 3, 24 and 22.
  void KeyPress(char& Key) override;
  // The base grid's click notification: a header click while a header
  // press is in progress, OnClick otherwise.
  void Click() override;

private:
  friend struct TKestGridAccess;

  // --- the component's own routines; tests reach them through TKestGridAccess
  // Selection marks (KestGridMarks.cpp).
  void BuildMarkStrings();
  void FitSelectionMarks();
  void ClearSelectionMarks();
  void MarkSelectionRect();
  bool IsCellMarked(int ACol, int ARow);
  void SetCellMark(int ACol, int ARow, bool Value);
  void MarkRow(int ARow);
  void UnmarkRow(int ARow);
  void RowsFollowSelection();
  void CellsFollowSelection();
  void PaintCellDirect(int ACol, int ARow, TColor BrushColor, TColor TextColor, bool Inset);
  TGridRect LastSelection() const { return FLastSelection; }
  const std::string& BlankMarks() const { return FBlankMarks; }
  const std::string& FullMarks() const { return FFullMarks; }
  // Mouse and keys (KestGridInput.cpp). Between a press and its release
  // the marks follow a left press on a cell (msMarking); a press of another
  // button is only waited out (msOtherButton).
  enum TMouseState : std::uint8_t { msUp, msMarking, msOtherButton };
  TMouseState MouseState() const { return FMouseState; }
  bool KeyHeld() const { return FKeyHeld; }
  // Click-sorting (KestGridClickSort.cpp).
  void HeaderPress(int ACol, int ARow);
  void DispatchHeaderClick();
  void ClickSortByCol(int ACol);
  void ClickSortByRow(int ARow);
  const std::string& ColSortDirs() const { return FColSortDirs; }
  const std::string& RowSortDirs() const { return FRowSortDirs; }
  bool HeaderDownOnEdge() const { return FHeaderDownOnEdge; }
  // Clipboard (KestGridClipboard.cpp).
  void CopyToClipboard();
  void CutToClipboard();
  void PasteFromClipboard();

  TKestSortKind LastSortKind() const { return FLastSortKind; }
  int SortedLine() const { return FSortedLine; }
  int SortFirstRow() const { return FSortFirstRow; }
  int SortFirstCol() const { return FSortFirstCol; }
  // Applies SortIndex for the last sort kind and leaves its inverse there.
  void ApplyPermutation(TGridProgress& Progress);
  // Moves the search position one cell on; true while it lies in the area.
  bool AdvanceSearchCell();
  void PrefetchSearchRows() const;
  bool SearchActive() const { return FSearchActive; }
  const std::string& SearchText() const { return FSearchText; }
  const TMarkStore& SelectionMarks() const { return *FSelectionMarks; }
  // For callers that write mark strings themselves.
  TMarkStore& SelectionMarks() { return *FSelectionMarks; }
  bool HeaderClick() const { return FHeaderClick; }
  void SetHeaderClick(bool Value) { FHeaderClick = Value; }

  // How a loaded line ended and how many cells it had (KestGridLayout.h).
  using TRowLayout = TKestRowLayout;

  // The number of leading positions that keep their places and the first
  // line that takes part, by UseFixed (see KestGrid.cpp).
  struct TFixedSpan {
    int Lines;     // first row (column) that is ordered
    int Positions; // first position within a line that takes part
  };
  TFixedSpan CompleteRowsSpan() const;
  TFixedSpan CompleteColsSpan() const;

  // A cell's content saved while whole storage lines move (KestGrid.cpp).
  struct TStoredCell {
    int Col, Row;
    std::string Text;
    std::intptr_t Object;
  };
  std::vector<TStoredCell> CellsBeyond(bool Rows, int FirstLine, int EndLine) const;
  // Puts the cells back after their storage lines moved (rows when Rows,
  // columns otherwise); WhereMoved gives a line's new place.
  void PutBack(bool Rows, const std::vector<TStoredCell>& Cells,
               const std::function<int(int)>& WhereMoved);

  // Inserting and deleting rows (Rows) or columns (KestGridStructure.cpp).
  void InsertLines(bool Rows, int At, int Count);
  void DeleteLines(bool Rows, int At, int Count);
  void SetLineCount(bool Rows, int Count);
  void MoveLines(bool Rows, int From, int Count, int To);
  void CopyLine(bool Rows, int From, int To, int Across);

  // The remembered layouts follow their rows (KestGridStructure.cpp).
  void InsertLayouts(int At, int Count);
  void DeleteLayouts(int At, int Count);
  std::vector<TRowLayout> PermutedLayouts(const TBigVector<int>& Final) const;
  // Loading rows from a file that is open (KestGridText.cpp).
  class TRowLoader;
  void ReadRows(TInputFile& File, TRowLoader& Loader);
  // Calls OnProgress; true when there is none. Raises KestGridError when
  // the handler destroyed the grid, so that the work stops at once.
  bool ReportProgress(long long Done, long long Total);
  // What long work reports through (KestGridProgress.h): ReportProgress,
  // or nothing when no handler listens.
  std::function<void(long long Done, long long Total)> ProgressListener();

  // Sorting helpers (KestGridSort.cpp).
  void PrepareSortIndex(int SortStart);
  void AppendLine(TKestList& List, bool Row, int Index, TGridProgress* Progress = nullptr) const;
  void FillFromLine(TKestList& List, bool Row, int Index, TGridProgress* Progress = nullptr) const;
  void SortSortIndex(bool OrderTies, TGridProgress* Progress = nullptr);
  void SortCompleteLines(bool Rows, int KeyLine);
  void SortOneLine(bool Row, int Line);
  bool SortCompleteLinesDirectly(bool Rows, int KeyLine, TGridProgress& Progress);
  void SortEveryLine(bool Rows);
  void SortEveryLineOf(bool Rows, int FirstLine, int SortStart, TGridProgress& Progress);
  void ApplyLinePermutation(TKestSortKind Kind, TGridProgress* Progress = nullptr);
  void ApplyBlockPermutation(TKestSortKind Kind, TGridProgress& Progress);
  void MoveCompleteLines(bool Rows, TBigVector<int> Final);
  // Records the kind for UndoSort and hands big working memory back.
  void FinishSort(TKestSortKind Kind);
  // The steps UndoSort reports for the last sort kind.
  long long UndoSteps() const;
  // The counts a sort starts from, and the check before it moves cells
  // that handlers it raised left them so (KestGridSort.cpp).
  void NoteSortShape();
  void CheckSortShape();
  // Runs one sort or UndoSort; refuses one started from inside another.
  void RunSort(const std::function<void()>& Sort);
  // Search helpers (KestGridSearch.cpp).
  bool StartSearch(const std::string& S, const TGridRect& Area, bool RowWise, int& ACol, int& ARow);
  bool WalkToNextMatch(int& ACol, int& ARow, TGridProgress& Progress);
  long long SearchAreaCells() const;
  long long SearchCellsWalked() const;
  void MoveSearchToStart();
  // Mark helpers (KestGridMarks.cpp).
  struct TCellColours {
    TColor Brush, Text;
  };
  // Paints the cells of row ARow at once, those of the fixed columns 1 pixel
  // in so that they keep their raised border. Only the cells marked in
  // Marks when it is given, every cell otherwise.
  void PaintRowDirect(int ARow, TCellColours Fixed, TCellColours Other,
                      const std::string* Marks = nullptr);
  void SetMarkRange(int Top, int Bottom, int Left, int Right, bool Value);
  // SetCellMark for the cells Left..Right of one row (clipped to the grid),
  // or each cell's opposite mark when Toggle: one pass over the row's
  // string rather than one per cell.
  void SetRowMarks(int ARow, int Left, int Right, bool Value, bool Toggle = false);
  // Every row blank again, of the current width.
  void ResetMarks();
  void PutMarks(int ARow, const std::string& Marks);
  void RepaintMark(int ACol, int ARow, bool Value);
  // Input helpers (KestGridInput.cpp).
  void MarksFollowPress(TShiftState Shift);
  void MarksFollowRelease(TShiftState Shift);
  void ToggleMarks(const TGridRect& Rect);
  void MarksFollowKeyDown();
  void MarkRowsOf(const TGridRect& Rect);
  // Ctrl+C, Ctrl+X and Ctrl+V (KestGridClipboard.cpp).
  void RunShortcut(char Key);
  // Click-sorting helpers (KestGridClickSort.cpp).
  void ClickSortLine(std::string& Dirs, int Count, int Line, void (TKestGrid::*Sort)(int));

  TKestSortType FKeyType = soString;
  int FKeyPos = 1;
  int FKeyLen = 2147483647;
  HandleFixed FUseFixed = hfNot;
  std::string FSearchText;
  int FSearchFirstRow = 0;
  int FSearchFirstCol = 0;
  int FSearchRow = 0;
  int FSearchCol = 0;
  int FSearchLastRow = 0;
  int FSearchLastCol = 0;
  bool FSearchRowWise = false;
  bool FSearchActive = false;
  bool FSearchSubstring = false;
  bool FEnableClipboardShortcuts = false;
  bool FPasteToCursor = false;
  bool FSortDescending = false;
  bool FReverseSearch = false;
  bool FSearchExists = false;
  TKestSortKind FLastSortKind = skNone;
  // False while a sort is filling SortIndex and after one that failed.
  bool FSortIndexIsPermutation = false;
  // The counts the last sort saw: its permutation fits no other shape.
  int FSortRowCount = 0;
  int FSortColCount = 0;
  // The change counts before and after the last sort or undo, so that an
  // undo with nothing changed since gives back the count from before.
  std::uint64_t FChangeCountBeforeSort = 0;
  std::uint64_t FChangeCountAfterSort = 0;
  int FSortedLine = 0;
  int FSortingRowCount = 0; // the counts of the sort under way
  int FSortingColCount = 0;
  bool FSorting = false; // a sort or UndoSort is under way
  std::unique_ptr<TKestList> FSortIndex;
  int FSortFirstCol = 0;
  int FSortFirstRow = 0;
  std::string FDateTimeFormat;
  bool FShortYearExpand = false;
  int FShortYearBorder = 0;
  bool FHeaderClick = false;
  int FSavedFixedRows = 0;
  int FSavedFixedCols = 0;
  int FHeaderDownCol = 0;
  int FHeaderDownRow = 0;
  std::string FColSortDirs;
  std::string FRowSortDirs;
  bool FClickSortCols = false;
  bool FClickSortRows = false;
  bool FHeaderDownOnEdge = false;
  TEvent<TonFixedColClick> FOnFixedColClick;
  TEvent<TonFixedRowClick> FOnFixedRowClick;
  TEvent<TonDrawCell> FOnDrawCell;
  TKestSelectMethod FSelectMethod = smRange;
  std::unique_ptr<TMarkStore> FSelectionMarks;
  std::string FBlankMarks;
  std::string FFullMarks;
  TGridRect FLastSelection;
  TMouseState FMouseState = msUp;
  bool FKeyHeld = false;
  TColor FSelectionColor = clRed;
  TColor FSelectionTextColor = clWhite;
  bool FFreezeSelection = false;
  bool FExtendedSelection = false;
  bool FKeepFileLayout = false;
  std::vector<TRowLayout> FRowLayouts; // by row; shorter than RowCount when rows were added
  bool FByteOrderMark = false;
  bool FFinalLineEnded = true;
  TLineEnd FCommonLineEnd = leCRLF;
  bool FQuoting = false;
  // The quoted fields of the loaded rows that quote some of their fields,
  // one '1' or '0' per field; rows that quote alike share one.
  std::vector<std::string> FQuotePatterns;
  // The loaded lines that only their own bytes give back (KestGridText.cpp).
  std::vector<std::string> FLinesAsRead;
  // The most cells a line of the files loaded had; -1 while no file was
  // loaded with the layout kept.
  int FFileCols = -1;
  TEvent<TonProgress> FOnProgress;
  bool FLoadComplete = true;
  TFileStamp FFileStamp;
  std::string FLeftBackup;
};

} // namespace kest
