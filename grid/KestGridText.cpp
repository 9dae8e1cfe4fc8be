// Splitting lines into rows and columns, and the separated text files.
//
//   --- errors     a missing file
//   --- reading    loading the lines of a file as rows
//   --- quoting    how a loaded row quoted its fields, and quoting them again
//   --- writing    joining cells into lines, the kept layout of a file
//   --- lines      ModifyRow, ModifyCol, AddRow, AddCol
//   --- files      LoadFromFile, AppendRowsFromFile, SaveToFile
//
// The platform's line reader reads a file in large blocks and splits it with
// memchr (with quoted fields, it cuts each record into its fields itself);
// the pieces of a line go into the cell store as views into its buffer, one
// call per row. Saving joins one row at a time into the
// platform's output buffer, which hands it to the safe file writer; that
// keeps the old file until the new content is complete.
#include <kest/grid/KestGrid.h>
#include <kest/platform/files.h>
#include <kest/platform/linereader.h>
#include <kest/platform/outputbuffer.h>
#include <kest/platform/runthenrestore.h>
#include "grid/KestGridLayout.h"
#include "grid/KestGridLines.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kest {

using detail::CopyText;
using detail::PieceCount;
using detail::SplitLine;
using detail::SplitQuotedLine;

namespace {

// Files this small load fast enough without a capacity estimate.
constexpr long long ReserveThreshold = 1 << 20;
// How often saving reports its rows: often enough for a person to follow,
// too seldom to cost anything.
constexpr int RowsPerReport = 8192;

using TRowLayout = TKestRowLayout;
static_assert(sizeof(TRowLayout) == 8, "a row's quoting costs no memory of its own");

// --- errors ------------------------------------------------------------------------

[[noreturn]] void RaiseNotFound(const std::string& FileName) {
  throw KestGridError("File " + FileName + " not found");
}

[[noreturn]] void RaiseUnclosedQuote(const std::string& FileName, long long Line) {
  throw KestGridError("File " + FileName + ": the quote opened in line " + std::to_string(Line) +
                      " is never closed");
}

[[noreturn]] void RaiseEndOfData(const std::string& FileName, long long Line) {
  throw KestGridError("File " + FileName + ": line " + std::to_string(Line) +
                      " holds the end-of-file mark (byte 26), the rest of the file is not read");
}

// --- quoting -----------------------------------------------------------------------

// How a loaded row quoted its fields (TRowLayout::Quotes). Most files
// quote every row alike, so most rows need no more than these two bits; a
// row that quotes some fields refers to a pattern that rows quoting alike
// share.
enum TRowQuotes : std::uint8_t {
  rqAsWriter, // exactly the fields the writer quotes
  rqEvery,    // every field
  rqPattern,  // those of its pattern, and any field that needs it
  rqAsRead,   // its line as read while its cells are what that gave, in
              // place of a pattern (bytes after a closing quote)
};

// Patterns and lines beyond what TRowLayout::QuotePattern holds are not
// kept: such rows are quoted as the writer does, or by their pattern.
constexpr std::size_t MaxQuotePatterns = std::size_t{1} << 22;

// Remembers the quoting of loaded rows, adding patterns and lines as read
// to the grid's.
class TQuoteRecorder {
public:
  TQuoteRecorder(std::vector<std::string>& Patterns, std::vector<std::string>& LinesAsRead,
                 char Separator)
      : FPatterns(Patterns), FLinesAsRead(LinesAsRead), FScan(Separator) {
    for (std::size_t K = 0; K < Patterns.size(); ++K)
      FKnown.emplace(Patterns[K], static_cast<std::uint32_t>(K));
  }

  // A field outside quotes cannot hold a separator or a line break, so
  // only its ends and, where the record has any, quotes tell whether the
  // writer would quote it. InQuotes: the indexes of the quoted fields.
  void Remember(TRowLayout& Layout, std::span<const std::string_view> Fields,
                std::span<const std::size_t> InQuotes, bool HoldsQuote, std::string_view AsRead) {
    if (Layout.Cells == 0)
      return;
    if (!AsRead.empty() && FLinesAsRead.size() < MaxQuotePatterns) {
      FLinesAsRead.emplace_back(AsRead);
      Layout.Quotes = rqAsRead;
      Layout.QuotePattern = static_cast<std::uint32_t>(FLinesAsRead.size() - 1);
      return;
    }
    FPattern.assign(Fields.size(), '0');
    for (std::size_t K : InQuotes)
      FPattern[K] = '1';
    bool AsWriter = true;
    for (std::size_t K = 0; K < Fields.size(); ++K) {
      const std::string_view Field = Fields[K];
      const bool Quoted = FPattern[K] == '1';
      const bool WriterQuotes =
          Quoted ? FScan.Quotes(Field)
                 : !Field.empty() && (Field.front() == ' ' || Field.back() == ' ' ||
                                      (HoldsQuote && Field.find('"') != std::string_view::npos));
      AsWriter = AsWriter && Quoted == WriterQuotes;
    }
    if (AsWriter)
      return;
    if (InQuotes.size() == Fields.size()) {
      Layout.Quotes = rqEvery;
      return;
    }
    auto Known = FKnown.find(FPattern);
    if (Known == FKnown.end()) {
      if (FPatterns.size() >= MaxQuotePatterns)
        return;
      FPatterns.push_back(FPattern);
      Known = FKnown.emplace(FPattern, static_cast<std::uint32_t>(FPatterns.size() - 1)).first;
    }
    Layout.Quotes = rqPattern;
    Layout.QuotePattern = Known->second;
  }

private:
  std::vector<std::string>& FPatterns;
  std::vector<std::string>& FLinesAsRead;
  detail::TFieldScan FScan;
  std::unordered_map<std::string, std::uint32_t> FKnown;
  std::string FPattern;
};

// Which fields of a row a save puts in quotes.
class TFieldQuoting {
public:
  TFieldQuoting(char Separator, const std::vector<std::string>& Patterns)
      : FSeparator(Separator), FScan(Separator), FPatterns(Patterns) {}

  // Rows without a remembered layout are quoted as the writer does; a row
  // kept as read comes with the pattern of its line.
  void StartRow(const TRowLayout* Known) {
    FQuotes = Known ? static_cast<TRowQuotes>(Known->Quotes) : rqAsWriter;
    FPattern = FQuotes == rqPattern ? &FPatterns[Known->QuotePattern] : nullptr;
  }
  void StartRow(const std::string& Pattern) {
    FQuotes = rqPattern;
    FPattern = &Pattern;
  }

  // Kinds: what TFieldScan found in Text.
  bool Quoted(std::size_t Field, std::string_view Text, unsigned Kinds) const {
    switch (FQuotes) {
    case rqEvery:
      return true;
    case rqPattern:
      return (Field < FPattern->size() && (*FPattern)[Field] == '1') ||
             detail::TFieldScan::Needs(Text, Kinds);
    default:
      return detail::TFieldScan::Quotes(Text, Kinds);
    }
  }
  bool Quoted(std::size_t Field, std::string_view Text) const {
    return Quoted(Field, Text, FScan.Holds(Text));
  }

  char Separator() const { return FSeparator; }
  bool AsWriter() const { return FQuotes == rqAsWriter; }
  const detail::TFieldScan& Scan() const { return FScan; }

private:
  char FSeparator;
  detail::TFieldScan FScan;
  const std::vector<std::string>& FPatterns;
  TRowQuotes FQuotes = rqAsWriter;
  const std::string* FPattern = nullptr;
};

// --- reading -----------------------------------------------------------------------

// Writes each non-empty line into the next row. RowCount follows the rows
// past the effective fixed rows. Only the first change may shrink a larger
// grid (and so move the current cell); all later ones only grow it, which
// changes nothing but the count, so they are gathered and applied once:
// setting the count notifies the view and rechecks the scroll position.
// With Layouts given, each row's layout goes there at the row's index (the
// vector holds exactly the rows before the first one loaded).
} // namespace

class TKestGrid::TRowLoader : public TLineSink {
public:
  TRowLoader(TKestGrid& Grid, const std::string& Separator, int LastRow, int SkipLines,
             long long FileSize, std::vector<TRowLayout>* Layouts)
      : FGrid(Grid), FSeparator(Separator), FRow(LastRow), FSkip(SkipLines), FFileSize(FileSize),
        FLayouts(Layouts) {}

  // Fields may be quoted; with layouts, how each row quoted them goes
  // there too, with its patterns into Patterns.
  void SetQuoting(const std::string& FileName, std::vector<std::string>& Patterns,
                  std::vector<std::string>& LinesAsRead) {
    FFileName = FileName;
    FQuoting = true;
    if (FLayouts)
      FRecorder.emplace(Patterns, LinesAsRead, FSeparator[0]);
  }

  int LastRow() const { return FRow; }
  int MaxCells() const { return FMaxCells; }
  // The line end most of the loaded lines had (ties go to CR LF, then LF),
  // CR LF when none was loaded.
  TLineEnd CommonLineEnd() const {
    TLineEnd Common = leCRLF;
    for (TLineEnd End : {leLF, leCR})
      if (FEnds[End] > FEnds[Common])
        Common = End;
    return Common;
  }
  bool LastLineEnded() const { return FLastEnd != leNone; }
  bool AnyRow() const { return FLastEnd != leUnknown; }

  void Sample(std::string_view Data, char Terminator) override {
    if (FFileSize < ReserveThreshold)
      return;
    // Lines are long next to the call of a library search, which goes
    // through them many bytes at a time.
    std::size_t Lines = 0;
    for (std::size_t At = Data.find(Terminator); At != std::string_view::npos;
         At = Data.find(Terminator, At + 1))
      ++Lines;
    std::string_view First = Data.substr(0, Data.find(Terminator));
    SplitLine(First, FSeparator, FPieces);
    ReserveFor(std::max<std::size_t>(Lines, 1), Data.size(), FPieces.size());
  }

  void Line(std::string_view Text, TLineEnd End) override {
    if (Skipped(Text))
      return;
    SplitLine(Text, FSeparator, FPieces);
    Put(Text, End, FPieces, {}, false, {});
  }
  void Record(std::string_view Text, TLineEnd End, std::span<const std::string_view> Fields,
              std::span<const std::size_t> InQuotes, bool HoldsQuote,
              std::string_view AsRead) override {
    if (!Skipped(Text))
      Put(Text, End, Fields, InQuotes, HoldsQuote, AsRead);
  }

  // With the layout kept, a quote that a byte 26 cut off is the byte's
  // fault, and the file goes on after it.
  [[noreturn]] void UnclosedQuote(std::string_view, long long QuoteLine) override {
    FQuoteUnclosed = true;
    if (EndOfDataLine() > 0)
      RaiseEndOfData(FFileName, EndOfDataLine());
    RaiseUnclosedQuote(FFileName, QuoteLine);
  }

  void EndOfData(long long Line) override { FEndOfDataLine = Line; }

  // Where a byte 26 ended the data, when the grid keeps the file's layout:
  // a save would then write the file without what follows it. 0 otherwise.
  long long EndOfDataLine() const { return FLayouts ? FEndOfDataLine : 0; }

  bool Quoting() const { return FQuoting; }
  char Separator() const { return FSeparator[0]; }
  bool QuoteUnclosed() const { return FQuoteUnclosed; }

  // The count the row-by-row growth has reached.
  void ApplyRowCount() {
    if (FPending > 0)
      FGrid.SetRowCount(FPending);
    FPending = 0;
  }

private:
  // Skipped lines, and empty ones: an empty line is no row by the file
  // rules, but a kept layout gives it back, so it stays a row of no cells.
  bool Skipped(std::string_view Text) {
    if (FSkip > 0) {
      --FSkip;
      return true;
    }
    return Text.empty() && !FLayouts;
  }

  // The count is checked before the row takes storage, and the row counts
  // once its cells are written: a load that fails on the way leaves
  // RowCount at the rows that hold their lines. Pieces are views into Text.
  void Put(std::string_view Text, TLineEnd End, std::span<const std::string_view> Pieces,
           std::span<const std::size_t> InQuotes, bool HoldsQuote, std::string_view AsRead) {
    const int Row = CheckedAdd(FRow, 1);
    const int Count = CheckedAdd(Row, 1);
    const int Cells = Text.empty() ? 0 : PieceCount(Pieces);
    if (FLayouts)
      Remember(Cells, End, Pieces, InQuotes, HoldsQuote, AsRead);
    FGrid.SetRowCells(Row, 0, Pieces, Text);
    FRow = Row;
    FMaxCells = std::max(FMaxCells, Cells);
    if (Row > FGrid.SavedFixedRows())
      GrowTo(Count);
  }

  // Before the row's cells: a layout without its row is harmless, being
  // past RowCount.
  void Remember(int Cells, TLineEnd End, std::span<const std::string_view> Pieces,
                std::span<const std::size_t> InQuotes, bool HoldsQuote, std::string_view AsRead) {
    FLayouts->push_back({Cells, End});
    if (FRecorder)
      FRecorder->Remember(FLayouts->back(), Pieces, InQuotes, HoldsQuote, AsRead);
    ++FEnds[End];
    FLastEnd = End;
  }

  void GrowTo(int Count) {
    if (!FCountSet) {
      FGrid.SetRowCount(Count);
      FCountSet = true;
      return;
    }
    FPending = Count;
  }

  // The estimate only sizes the cell references; it is capped so that a
  // misleading first block cannot ask for much more than the file holds.
  void ReserveFor(std::size_t SampleLines, std::size_t SampleBytes, std::size_t Cols) {
    double Rows = static_cast<double>(FFileSize) * static_cast<double>(SampleLines) /
                  static_cast<double>(std::max<std::size_t>(SampleBytes, 1));
    Rows = Rows * 1.02 + 16;
    double Cap = 2.0 * static_cast<double>(FFileSize) / (8.0 * static_cast<double>(Cols));
    const int Width = static_cast<int>(std::min<std::size_t>(Cols, INT_MAX));
    const int First = std::max(FRow, 0) + 1;
    // Rows * Width stays within the int range, as the reservation requires.
    Rows = std::min({Rows, Cap, static_cast<double>(INT_MAX / Width - First)});
    if (Rows < 0)
      return;
    try {
      FGrid.ReserveCells(Width, First + static_cast<int>(Rows));
      if (FLayouts)
        FLayouts->reserve(static_cast<std::size_t>(First + static_cast<int>(Rows)));
    } catch (const std::bad_alloc&) {
      // Only a hint: the store grows as it goes.
    }
  }

  TKestGrid& FGrid;
  std::string_view FSeparator;
  int FRow;
  int FSkip;
  long long FFileSize;
  int FMaxCells = 0;
  bool FCountSet = false;
  int FPending = 0;
  std::vector<std::string_view> FPieces;
  std::vector<TRowLayout>* FLayouts;
  bool FQuoting = false;
  bool FQuoteUnclosed = false;
  long long FEndOfDataLine = 0;
  std::string FFileName;
  std::optional<TQuoteRecorder> FRecorder;
  long long FEnds[leCRLF + 1] = {};
  TLineEnd FLastEnd = leUnknown;
};

namespace {

// Fields are quoted only where the separator is one character.
bool QuotedFields(bool Quoting, std::string_view Separator) {
  return Quoting && Separator.size() == 1;
}

// Opens FileName for the loaders, or raises the grid's message; the grid
// is not touched before this has succeeded.
void OpenForReading(TInputFile& File, const std::string& FileName) {
  if (!File.Open(FileName))
    RaiseNotFound(FileName);
}

// --- writing -------------------------------------------------------------------------

// One line of the file: the texts joined by Separator, then End.
void WriteLine(TOutputBuffer& Out, std::span<const std::string_view> Texts,
               std::string_view Separator, std::string_view End) {
  std::size_t Size = End.size() + Separator.size() * (Texts.empty() ? 0 : Texts.size() - 1);
  for (std::string_view Text : Texts)
    Size += Text.size();
  char* To = Out.Room(Size);
  if (!To) { // longer than the buffer
    for (std::size_t K = 0; K < Texts.size(); ++K) {
      if (K > 0)
        Out.Append(Separator);
      Out.Append(Texts[K]);
    }
    Out.Append(End);
    return;
  }
  for (std::size_t K = 0; K < Texts.size(); ++K) {
    if (K > 0)
      To = CopyText(To, Separator);
    To = CopyText(To, Texts[K]);
  }
  CopyText(To, End);
  Out.Advance(Size);
}

// WriteLine with fields in quotes where Quoting puts them.
class TQuotedLineWriter {
public:
  explicit TQuotedLineWriter(TFieldQuoting& Quoting) : FQuoting(Quoting) {}

  void StartRow(const TRowLayout* Known) { FQuoting.StartRow(Known); }
  void StartRow(const std::string& Pattern) { FQuoting.StartRow(Pattern); }

  // Each field is looked at in the store, where its bytes are padded, and
  // written bare or in quotes. The room asked for holds the line with every
  // field quoted and every byte a quote.
  void Write(TOutputBuffer& Out, std::span<const std::string_view> Texts, std::string_view End) {
    std::size_t Size = End.size() + (Texts.empty() ? 0 : Texts.size() - 1);
    for (std::string_view Text : Texts)
      Size += Text.size();
    char* const Line = Out.Room(2 * Size + 2 * Texts.size());
    if (!Line) {
      WriteByPieces(Out, Texts, End);
      return;
    }
    const detail::TFieldScan::TPaddedTest Test = FQuoting.Scan().PaddedTest();
    const bool AsWriter = FQuoting.AsWriter();
    const char Separator = FQuoting.Separator();
    char* To = Line;
    for (std::size_t K = 0; K < Texts.size(); ++K) {
      if (K > 0)
        *To++ = Separator;
      const std::string_view Text = Texts[K];
      const unsigned Kinds = Test.Kinds(Text);
      const bool Quoted =
          AsWriter ? detail::TFieldScan::Quotes(Text, Kinds) : FQuoting.Quoted(K, Text, Kinds);
      To = Quoted ? detail::CopyQuoted(To, Text) : CopyText(To, Text);
    }
    To = CopyText(To, End);
    Out.Advance(static_cast<std::size_t>(To - Line));
  }

private:
  // A line longer than the buffer, a field at a time.
  void WriteByPieces(TOutputBuffer& Out, std::span<const std::string_view> Texts,
                     std::string_view End) {
    const char Separator = FQuoting.Separator();
    std::string Field;
    for (std::size_t K = 0; K < Texts.size(); ++K) {
      if (K > 0)
        Out.Append(std::string_view(&Separator, 1));
      const std::string_view Text = Texts[K];
      if (!FQuoting.Quoted(K, Text)) {
        Out.Append(Text);
        continue;
      }
      Field.resize(detail::QuotedSize(Text));
      detail::CopyQuoted(Field.data(), Text);
      Out.Append(Field);
    }
    Out.Append(End);
  }

  TFieldQuoting& FQuoting;
};

// What a save with the file's layout kept writes besides the cells; null
// Layouts: the designed format. With Quoting, fields are quoted.
struct TFileLayout {
  TFieldQuoting* Quoting = nullptr;
  const std::vector<TRowLayout>* Layouts = nullptr;
  bool ByteOrderMark = false;
  bool FinalLineEnded = true;
  TLineEnd CommonEnd = leCRLF;
  const std::vector<std::string>* LinesAsRead = nullptr;
  int FileCols = -1; // see TKestGrid::FFileCols
};

std::string_view LineEndText(TLineEnd End) {
  switch (End) {
  case leCR:
    return "\r";
  case leLF:
    return "\n";
  case leNone:
    return "";
  default:
    return "\r\n";
  }
}

// Which rows go into the file, how many of a row's texts go into its line,
// and how the line ends, by the rules of KeepFileLayout.
class TLayoutRows {
public:
  TLayoutRows(const TFileLayout& Layout, const TCellStore& Cells, int RowCount, int ColCount)
      : FLayout(Layout), FCells(Cells), FColCount(static_cast<std::size_t>(ColCount)),
        FRows(SavedRows(RowCount)), FLastRow(FRows - 1) {}

  // The rows written: all but the trailing ones left out.
  int Rows() const { return FRows; }

  std::size_t Width(int Row, std::span<const std::string_view> Texts) {
    std::size_t Filled = Texts.size();
    while (Filled > 0 && Texts[Filled - 1].empty())
      --Filled;
    const TRowLayout* Known = Find(Row);
    const std::size_t Width = std::min(
        Texts.size(), Known ? std::max(Filled, static_cast<std::size_t>(Known->Cells)) : Filled);
    if (Filled == 0 && Known && Known->Cells == 0) // loaded from an empty line
      return 0;
    if (Filled == 0 && Width == 1 && Known && Known->Quotes == rqEvery) // a line of ""
      return 1;
    if (Filled == 0 && Width <= 1) // an empty line would not be read back as a row
      return std::min(Texts.size(), EmptyRowWidth());
    return Width;
  }

  std::string_view End(int Row) const {
    if (Row == FLastRow && !FLayout.FinalLineEnded)
      return "";
    const TRowLayout* Known = Find(Row);
    if (!Known || Known->End == leNone) // no longer the last line
      return LineEndText(FLayout.CommonEnd);
    return LineEndText(Known->End);
  }

  const TRowLayout* Find(int Row) const {
    const std::vector<TRowLayout>& Layouts = *FLayout.Layouts;
    if (static_cast<std::size_t>(Row) >= Layouts.size())
      return nullptr;
    const TRowLayout& Known = Layouts[static_cast<std::size_t>(Row)];
    return Known.End == leUnknown ? nullptr : &Known;
  }

private:
  // Rows at the end that are wholly empty and were no line of the file
  // (the spare row of a paste, a row count raised past the file) are left
  // out, so that a file comes back as it was; the lines the file held stay,
  // empty or not. Only for a grid that loaded a file: others keep every row.
  int SavedRows(int RowCount) const {
    if (FLayout.FileCols < 0)
      return RowCount;
    std::vector<std::string_view> Texts(FColCount);
    int Rows = RowCount;
    for (; Rows > 0 && !Find(Rows - 1); --Rows) {
      FCells.GetRow(Rows - 1, 0, Texts);
      if (std::any_of(Texts.begin(), Texts.end(),
                      [](std::string_view Text) { return !Text.empty(); }))
        break;
    }
    return Rows;
  }

  // An empty row that stays a row takes as many cells as the file's widest
  // line or the grid's last column with a text needs, not the empty
  // columns past both (the spare column of a paste). Looking for that
  // column passes every cell, so it is looked for once, and only when the
  // grid is wider than the file.
  std::size_t EmptyRowWidth() {
    if (FLayout.FileCols < 0 || FColCount <= static_cast<std::size_t>(FLayout.FileCols))
      return FColCount;
    if (FEmptyRowWidth)
      return *FEmptyRowWidth;
    std::size_t Widest = static_cast<std::size_t>(FLayout.FileCols);
    std::vector<std::string_view> Texts(FColCount);
    for (int Row = 0; Row < FRows && Widest < FColCount; ++Row) {
      FCells.GetRow(Row, 0, Texts);
      for (std::size_t Col = FColCount; Col > Widest; --Col)
        if (!Texts[Col - 1].empty()) {
          Widest = Col;
          break;
        }
    }
    FEmptyRowWidth = Widest;
    return Widest;
  }

  const TFileLayout& FLayout;
  const TCellStore& FCells;
  std::size_t FColCount;
  int FRows;
  int FLastRow;
  std::optional<std::size_t> FEmptyRowWidth;
};

// Rows kept as read (rqAsRead): the line goes out as it was read while it
// still reads as the row's cells; once they changed, the row is quoted
// where its line quoted.
class TLinesAsRead {
public:
  TLinesAsRead(const std::vector<std::string>& Lines, char Separator)
      : FLines(Lines), FSeparator(Separator) {}

  const std::string& Line(std::uint32_t Index) const { return FLines[Index]; }

  // Whether line Index reads as Texts, the texts past its fields empty.
  bool Unchanged(std::uint32_t Index, std::span<const std::string_view> Texts) {
    SplitQuotedLine(FLines[Index], FSeparator, FPieces, FUnquoted);
    if (FPieces.size() > Texts.size() || !std::equal(FPieces.begin(), FPieces.end(), Texts.begin()))
      return false;
    return std::all_of(Texts.begin() + static_cast<std::ptrdiff_t>(FPieces.size()), Texts.end(),
                       [](std::string_view Text) { return Text.empty(); });
  }

  // The fields line Index had in quotes, as a pattern of TFieldQuoting.
  const std::string& Pattern(std::uint32_t Index) {
    detail::QuotedFieldMarks(FLines[Index], FSeparator, FPattern);
    return FPattern;
  }

private:
  const std::vector<std::string>& FLines;
  char FSeparator;
  std::vector<std::string_view> FPieces;
  std::string FUnquoted;
  std::string FPattern;
};

// The rows of Grid as FileName's new content, one row at a time; Report
// hears of the rows written every few thousand rows and at the end. The
// saved file's stamp.
TFileStamp WriteFile(const TKestGrid& Grid, const std::string& FileName,
                     const std::string& Separator, const TFileLayout& Layout,
                     const TProgressReport& Report) {
  TSafeFileWriter File(FileName);
  TOutputBuffer Out(File);
  const TCellStore& Cells = Grid.CellStore();
  const int Last = Grid.ColCount() - 1;
  int Rows = Grid.RowCount();
  std::vector<std::string_view> Texts(static_cast<std::size_t>(Grid.ColCount()));
  std::optional<TLayoutRows> Kept;
  if (Layout.Layouts) {
    Kept.emplace(Layout, Cells, Rows, Grid.ColCount());
    Rows = Kept->Rows();
    if (Layout.ByteOrderMark)
      Out.Append(Utf8ByteOrderMark);
  }
  std::optional<TQuotedLineWriter> Quoted;
  std::optional<TLinesAsRead> AsRead;
  if (Layout.Quoting) {
    Quoted.emplace(*Layout.Quoting);
    if (Layout.LinesAsRead)
      AsRead.emplace(*Layout.LinesAsRead, Layout.Quoting->Separator());
  }
  for (int Row = 0; Row < Rows; ++Row) {
    if (Row % TCellStore::PrefetchBatch == 0) { // sorted rows lie anywhere in memory
      Cells.PrefetchRows(Row, TCellStore::PrefetchBatch, 0, Last);
      if (Row % RowsPerReport == 0 && Row > 0 && Report)
        Report(Row);
    }
    Cells.GetRow(Row, 0, Texts);
    std::span<const std::string_view> Line(Texts);
    std::string_view End = "\r\n";
    if (Kept) {
      Line = Line.first(Kept->Width(Row, Texts));
      End = Kept->End(Row);
    }
    if (!Quoted) {
      WriteLine(Out, Line, Separator, End);
      continue;
    }
    const TRowLayout* Known = Kept ? Kept->Find(Row) : nullptr;
    if (Known && Known->Quotes == rqAsRead && AsRead) {
      if (AsRead->Unchanged(Known->QuotePattern, Texts)) {
        Out.Append(AsRead->Line(Known->QuotePattern));
        Out.Append(End);
        continue;
      }
      Quoted->StartRow(AsRead->Pattern(Known->QuotePattern));
    } else {
      Quoted->StartRow(Known);
    }
    Quoted->Write(Out, Line, End);
  }
  Out.Flush();
  File.Commit();
  if (Report)
    Report(Grid.RowCount());
  return File.Stamp();
}

} // namespace

// --- lines -----------------------------------------------------------------------------

// The pieces are cut before any cell changes, and a line takes the room for
// all its texts at once: running out of memory leaves the line as it was.
int TKestGrid::ModifyRow(int ARow, const std::string& Line, const std::string& Separator) {
  return RunOrOutOfMemory([&] {
    std::vector<std::string_view> Pieces;
    std::string Texts;
    if (QuotedFields(FQuoting, Separator))
      SplitQuotedLine(Line, Separator[0], Pieces, Texts);
    else
      SplitLine(Line, Separator, Pieces);
    int Count = PieceCount(Pieces);
    SetRowCells(ARow, 0, Pieces);
    return Count;
  });
}

int TKestGrid::ModifyCol(int ACol, const std::string& Line, const std::string& Separator) {
  return RunOrOutOfMemory([&] {
    std::vector<std::string_view> Pieces;
    std::string Texts;
    if (QuotedFields(FQuoting, Separator))
      SplitQuotedLine(Line, Separator[0], Pieces, Texts);
    else
      SplitLine(Line, Separator, Pieces);
    int Count = PieceCount(Pieces);
    SetColCells(ACol, 0, Pieces);
    return Count;
  });
}

// A line that runs out of memory is not added.
void TKestGrid::AddRow(const std::string& Line, char Separator) {
  const int OldCount = RowCount();
  SetRowCount(CheckedAdd(OldCount, 1));
  try {
    ModifyRow(RowCount() - 1, Line, std::string(1, Separator));
  } catch (const EOutOfMemory&) {
    SetRowCount(OldCount);
    throw;
  }
}

void TKestGrid::AddCol(const std::string& Line, char Separator) {
  const int OldCount = ColCount();
  SetColCount(CheckedAdd(OldCount, 1));
  try {
    ModifyCol(ColCount() - 1, Line, std::string(1, Separator));
  } catch (const EOutOfMemory&) {
    SetColCount(OldCount);
    throw;
  }
}

// --- files -------------------------------------------------------------------------------

// Whatever called this goes on with the grid, so a grid destroyed by the
// handler ends the work by an error, and what unwinds checks the watch it
// took before touching the grid again.
bool TKestGrid::ReportProgress(long long Done, long long Total) {
  if (!FOnProgress)
    return true;
  TLifetime::TWatch Watch(Lifetime());
  const bool GoOn = FOnProgress(this, Done, Total);
  if (!Watch.Alive())
    throw KestGridError("Grid destroyed by its OnProgress handler");
  return GoOn;
}

void TKestGrid::SetKeepFileLayout(bool Value) {
  FKeepFileLayout = Value;
  if (Value)
    return;
  std::vector<TRowLayout>().swap(FRowLayouts);
  std::vector<std::string>().swap(FQuotePatterns);
  std::vector<std::string>().swap(FLinesAsRead);
  FFileCols = -1;
  FByteOrderMark = false;
  FFinalLineEnded = true;
  FCommonLineEnd = leCRLF;
}

// A file too large for the memory the process may take raises
// EOutOfMemory; the rows read by then stay, as after a read error. With
// the layout kept, the cells the file leaves empty must not show what the
// grid held before, or the grid would no longer be the file; and a byte 26
// raises its error once the rows before it are shown, as a finished load
// shows them.
void TKestGrid::LoadFromFile(const std::string& FileName, const std::string& Separator) {
  TInputFile File;
  OpenForReading(File, FileName);
  FFileStamp = File.Stamp();
  FLeftBackup = File.LeftBackup();
  std::vector<TRowLayout>().swap(FRowLayouts);
  std::vector<std::string>().swap(FQuotePatterns);
  std::vector<std::string>().swap(FLinesAsRead);
  FFileCols = -1;
  FByteOrderMark = false;
  if (FKeepFileLayout) {
    RunOrOutOfMemory([&] { CellStore().ClearLines(true, 0, CellStore().RowExtent()); });
    InvalidateGrid(); // cells the file leaves empty are no longer what a view shows
  }
  TRowLoader Loader(*this, Separator, -1, 0, File.Size(), FKeepFileLayout ? &FRowLayouts : nullptr);
  if (QuotedFields(FQuoting, Separator))
    Loader.SetQuoting(FileName, FQuotePatterns, FLinesAsRead);
  // A quote that never closes keeps the rows before its line, shown as a
  // finished load shows them.
  TLifetime::TWatch Watch(Lifetime()); // OnProgress may destroy the grid
  try {
    ReadRows(File, Loader);
  } catch (...) {
    if (!Watch.Alive())
      throw;
    if (Loader.QuoteUnclosed()) {
      SetRowCount(CheckedAdd(Loader.LastRow(), 1));
      SetColCount(Loader.MaxCells());
    } else if (Loader.MaxCells() > ColCount()) {
      // Memory or the reading gave out: the rows read show whole.
      SetColCount(Loader.MaxCells());
    }
    throw;
  }
  SetRowCount(CheckedAdd(Loader.LastRow(), 1));
  SetColCount(Loader.MaxCells());
  if (Loader.EndOfDataLine() > 0)
    RaiseEndOfData(FileName, Loader.EndOfDataLine());
}

// The appended rows keep their layouts after those of the rows before.
void TKestGrid::AppendRowsFromFile(const std::string& FileName, const std::string& Separator,
                                   int SkipLines) {
  TInputFile File;
  OpenForReading(File, FileName);
  FLeftBackup = File.LeftBackup();
  if (FKeepFileLayout)
    RunOrOutOfMemory([&] { FRowLayouts.resize(static_cast<std::size_t>(RowCount())); });
  TRowLoader Loader(*this, Separator, RowCount() - 1, std::max(SkipLines, 0), File.Size(),
                    FKeepFileLayout ? &FRowLayouts : nullptr);
  if (QuotedFields(FQuoting, Separator))
    Loader.SetQuoting(FileName, FQuotePatterns, FLinesAsRead);
  TLifetime::TWatch Watch(Lifetime()); // OnProgress may destroy the grid
  try {
    ReadRows(File, Loader);
  } catch (...) {
    if (Watch.Alive() && Loader.QuoteUnclosed())
      SetRowCount(CheckedAdd(Loader.LastRow(), 1));
    throw;
  }
  SetRowCount(CheckedAdd(Loader.LastRow(), 1));
  if (Loader.EndOfDataLine() > 0)
    RaiseEndOfData(FileName, Loader.EndOfDataLine());
}

// Reads the file into Loader. Whatever stops the reading half-way, the
// rows read so far stay and RowCount keeps the value it had grown to; the
// layout of the rows read is what they were read with: the last line's
// end, and the common one, which the rows before an append keep when they
// had one.
void TKestGrid::ReadRows(TInputFile& File, TRowLoader& Loader) {
  FLoadComplete = false;
  const bool HadLayouts = !FRowLayouts.empty();
  TLifetime::TWatch Watch(Lifetime()); // OnProgress may destroy the grid
  auto TakeLineEnds = [&] {
    if (!Watch.Alive())
      return;
    Loader.ApplyRowCount();
    if (FKeepFileLayout)
      FFileCols = std::max({FFileCols, 0, Loader.MaxCells()});
    if (!Loader.AnyRow())
      return;
    FFinalLineEnded = Loader.LastLineEnded();
    if (!HadLayouts)
      FCommonLineEnd = Loader.CommonLineEnd();
  };
  const long long Total = File.Size();
  TProgressReport Report;
  if (FOnProgress)
    Report = [this, Total](long long Done) { return ReportProgress(Done, Total); };
  // A mark at the start of an appended file is dropped, not remembered.
  bool AppendedMark = false;
  bool* Mark = FKeepFileLayout ? (HadLayouts ? &AppendedMark : &FByteOrderMark) : nullptr;
  bool Complete = false;
  RunThenRestore(
      [&] {
        RunOrOutOfMemory([&] {
          TLineReader Reader(File, static_cast<std::size_t>(File.Size()), std::move(Report));
          Reader.SetMarkSkipped(Mark);
          if (Loader.Quoting())
            Reader.SetQuotedFields(Loader.Separator());
          Complete = Reader.ReadAll(Loader) && !Reader.EndOfDataMet();
        });
      },
      TakeLineEnds);
  FLoadComplete = Complete;
}

// Saving streams rows, so no count of all cells is ever formed.
void TKestGrid::SaveToFile(const std::string& FileName, const std::string& Separator) {
  TFileLayout Layout;
  if (FKeepFileLayout)
    Layout = {nullptr,        &FRowLayouts,  FByteOrderMark, FFinalLineEnded,
              FCommonLineEnd, &FLinesAsRead, FFileCols};
  std::optional<TFieldQuoting> Quoting;
  if (QuotedFields(FQuoting, Separator)) {
    Quoting.emplace(Separator[0], FQuotePatterns);
    Layout.Quoting = &*Quoting;
  }
  const long long Total = RowCount();
  TProgressReport Report;
  if (FOnProgress)
    Report = [this, Total](long long Done) { return ReportProgress(Done, Total); };
  FFileStamp =
      RunOrOutOfMemory([&] { return WriteFile(*this, FileName, Separator, Layout, Report); });
}

} // namespace kest
