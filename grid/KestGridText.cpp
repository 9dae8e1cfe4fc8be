// Splitting lines into rows and columns, and the separated text files.
//
//   --- errors     a missing file
//   --- reading    splitting the data into lines and loading its rows
//   --- writing    the output buffer that joins cells into lines
//   --- lines      ModifyRow, ModifyCol, AddRow, AddCol
//   --- files      LoadFromFile, AppendRowsFromFile, SaveToFile
//
// Files are read in large blocks and split with memchr; the pieces of a line
// go into the cell store as views into the read buffer, one call per row.
// Saving joins one row at a time into a large buffer and hands it to the
// platform's safe file writer, which keeps the old file until the new
// content is complete.
#include <kest/grid/KestGrid.h>
#include <kest/platform/files.h>
#include "grid/KestGridLines.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <new>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kest {

using detail::CopyText;
using detail::PieceCount;
using detail::SplitLine;

namespace {

constexpr char CarriageReturn = '\r';
constexpr char LineFeed = '\n';
constexpr char EndOfData = 26;
constexpr std::size_t BlockSize = std::size_t{4} << 20;
// The buffers start this small: most files are small, and a large buffer
// costs its setting up at every load and save.
constexpr std::size_t FirstBufferSize = std::size_t{64} << 10;
// Files this small load fast enough without a capacity estimate.
constexpr long long ReserveThreshold = 1 << 20;

// --- errors ------------------------------------------------------------------------

[[noreturn]] void RaiseNotFound(const std::string& FileName) {
  throw KestGridError("File " + FileName + " not found");
}

// --- reading -----------------------------------------------------------------------

// What the reader hands each line to.
class TLineSink {
public:
  virtual ~TLineSink() = default;
  // The first bytes of the data, before any line of it arrives.
  virtual void Sample(std::string_view Data, char Terminator) = 0;
  virtual void Line(std::string_view Text) = 0;
};

// Splits the data into lines by the file rules: a line ends at a CR, and an
// LF right after it belongs to the line end; byte 26 or the physical end
// ends the data. Files without any CR (as written on this system) end their
// lines with a lone LF instead. Lines may span any number of blocks; the
// unfinished line is carried to the front of the buffer and the buffer grows
// while it does not fit. ExpectedSize (0 when unknown) sizes the buffer: a
// block, or less for a file that fits in half of it.
class TLineReader {
public:
  TLineReader(TInputFile& Source, std::size_t ExpectedSize)
      : FSource(Source), FCapacity(std::clamp(std::min(ExpectedSize, BlockSize) * 2 + 2,
                                              FirstBufferSize, BlockSize)),
        FBuffer(std::make_unique_for_overwrite<char[]>(FCapacity)) {}

  // Deciding how lines end needs a first look at the data, which the
  // source then hands out again.
  void ReadAll(TLineSink& Sink) {
    bool LineFeedEnds = !DataHasCarriageReturn();
    FSource.Rewind();
    Split(Sink, LineFeedEnds ? LineFeed : CarriageReturn);
  }

private:
  // Looks no further than the first CR, the end of the data or the file end.
  bool DataHasCarriageReturn() {
    for (;;) {
      std::size_t Got = FSource.Read(FBuffer.get(), FCapacity);
      if (Got == 0)
        return false;
      const void* Eof = std::memchr(FBuffer.get(), EndOfData, Got);
      std::size_t Data =
          Eof ? static_cast<std::size_t>(static_cast<const char*>(Eof) - FBuffer.get()) : Got;
      if (std::memchr(FBuffer.get(), CarriageReturn, Data))
        return true;
      if (Eof)
        return false;
    }
  }

  // Reads the next block behind the unfinished line; false at the end of the data.
  bool Fill() {
    if (FBegin > 0) {
      std::memmove(FBuffer.get(), FBuffer.get() + FBegin, FEnd - FBegin);
      FScan -= FBegin;
      FEnd -= FBegin;
      FBegin = 0;
    }
    if (FEnd > FCapacity / 2) // a long line: keep the reads large
      Grow();
    std::size_t Got = FSource.Read(FBuffer.get() + FEnd, FCapacity - FEnd);
    const void* Eof = std::memchr(FBuffer.get() + FEnd, EndOfData, Got);
    if (Eof)
      Got = static_cast<std::size_t>(static_cast<const char*>(Eof) - (FBuffer.get() + FEnd));
    FEnd += Got;
    return Got > 0 && !Eof;
  }

  void Grow() {
    std::size_t Capacity = std::max(FCapacity * 2, FEnd + BlockSize);
    auto Wider = std::make_unique_for_overwrite<char[]>(Capacity);
    std::memcpy(Wider.get(), FBuffer.get(), FEnd);
    FBuffer = std::move(Wider);
    FCapacity = Capacity;
  }

  void Split(TLineSink& Sink, char Terminator) {
    bool More = true;
    bool Sampled = false;
    bool SkipLineFeed = false; // a CR ended the previous block's data
    while (More) {
      More = Fill();
      if (!Sampled) {
        Sink.Sample({FBuffer.get(), FEnd}, Terminator);
        Sampled = true;
      }
      if (SkipLineFeed && FBegin < FEnd) {
        if (FBuffer[FBegin] == LineFeed)
          FScan = ++FBegin;
        SkipLineFeed = false;
      }
      SkipLineFeed = SplitBuffered(Sink, Terminator, More);
    }
    if (FBegin < FEnd)
      Sink.Line({FBuffer.get() + FBegin, FEnd - FBegin});
    FBegin = FEnd = FScan = 0;
  }

  // Hands out every finished line in the buffer; returns whether the last
  // one ended in a CR whose LF has not been read yet.
  bool SplitBuffered(TLineSink& Sink, char Terminator, bool More) {
    char* Data = FBuffer.get();
    while (const void* Hit = std::memchr(Data + FScan, Terminator, FEnd - FScan)) {
      std::size_t Stop = static_cast<std::size_t>(static_cast<const char*>(Hit) - Data);
      Sink.Line({Data + FBegin, Stop - FBegin});
      FBegin = FScan = Stop + 1;
      if (Terminator != CarriageReturn)
        continue;
      if (FBegin == FEnd)
        return More;
      if (Data[FBegin] == LineFeed)
        FBegin = FScan = FBegin + 1;
    }
    FScan = FEnd;
    return false;
  }

  TInputFile& FSource;
  std::size_t FCapacity;
  std::unique_ptr<char[]> FBuffer;
  std::size_t FBegin = 0; // start of the unfinished line
  std::size_t FEnd = 0;   // end of the bytes read
  std::size_t FScan = 0;  // where the search for its end goes on
};

// Writes each non-empty line into the next row. RowCount follows the rows
// past the effective fixed rows. Only the first change may shrink a larger
// grid (and so move the current cell); all later ones only grow it, which
// changes nothing but the count, so they are gathered and applied once:
// setting the count notifies the view and rechecks the scroll position.
class TRowLoader : public TLineSink {
public:
  TRowLoader(TKestGrid& Grid, const std::string& Separator, int LastRow, int SkipLines,
             long long FileSize)
      : FGrid(Grid), FSeparator(Separator), FRow(LastRow), FSkip(SkipLines), FFileSize(FileSize) {}

  int LastRow() const { return FRow; }
  int MaxCells() const { return FMaxCells; }

  void Sample(std::string_view Data, char Terminator) override {
    if (FFileSize < ReserveThreshold)
      return;
    std::size_t Lines = static_cast<std::size_t>(std::count(Data.begin(), Data.end(), Terminator));
    std::string_view First = Data.substr(0, Data.find(Terminator));
    SplitLine(First, FSeparator, FPieces);
    ReserveFor(std::max<std::size_t>(Lines, 1), Data.size(), FPieces.size());
  }

  void Line(std::string_view Text) override {
    if (FSkip > 0) {
      --FSkip;
      return;
    }
    if (Text.empty())
      return;
    // The count is checked before the row takes storage, and the row
    // counts once its cells are written: a load that fails on the way
    // leaves RowCount at the rows that hold their lines.
    const int Row = CheckedAdd(FRow, 1);
    const int Count = CheckedAdd(Row, 1);
    SplitLine(Text, FSeparator, FPieces);
    const int Cells = PieceCount(FPieces);
    FGrid.SetRowCells(Row, 0, FPieces, Text);
    FRow = Row;
    FMaxCells = std::max(FMaxCells, Cells);
    if (Row > FGrid.SavedFixedRows())
      GrowTo(Count);
  }

  // The count the row-by-row growth has reached.
  void ApplyRowCount() {
    if (FPending > 0)
      FGrid.SetRowCount(FPending);
    FPending = 0;
  }

private:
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
};

// Opens FileName for the loaders, or raises the grid's message; the grid
// is not touched before this has succeeded.
void OpenForReading(TInputFile& File, const std::string& FileName) {
  if (!File.Open(FileName))
    RaiseNotFound(FileName);
}

// Reads the file into Loader. Whatever stops the reading half-way, the rows
// read so far stay and RowCount keeps the value it had grown to.
void LoadRows(TInputFile& File, TRowLoader& Loader) {
  try {
    TLineReader Reader(File, static_cast<std::size_t>(File.Size()));
    Reader.ReadAll(Loader);
  } catch (...) {
    Loader.ApplyRowCount();
    throw;
  }
  Loader.ApplyRowCount();
}

// --- writing -------------------------------------------------------------------------

// Collects the output in chunks of up to a block; a text longer than the
// buffer goes out directly. The buffer starts small and grows each time it
// fills, up to a block.
class TOutputBuffer {
public:
  explicit TOutputBuffer(TSafeFileWriter& File)
      : FFile(File), FSize(FirstBufferSize),
        FData(std::make_unique_for_overwrite<char[]>(FirstBufferSize)) {}

  void Append(std::string_view Text) {
    if (Text.empty())
      return;
    if (Text.size() > FSize - FUsed) {
      Spill();
      if (Text.size() >= FSize) {
        FFile.Write(Text.data(), Text.size());
        return;
      }
    }
    std::memcpy(FData.get() + FUsed, Text.data(), Text.size());
    FUsed += Text.size();
  }

  // Room for Size more bytes, to be taken with Advance; null when Size
  // exceeds a block, and the caller appends piece by piece instead.
  char* Room(std::size_t Size) {
    if (Size > BlockSize)
      return nullptr;
    while (Size > FSize - FUsed)
      Spill();
    return FData.get() + FUsed;
  }
  void Advance(std::size_t Size) { FUsed += Size; }

  void Flush() {
    FFile.Write(FData.get(), FUsed);
    FUsed = 0;
  }

private:
  // Writes what is collected; a buffer that filled is too small for this
  // output, so it grows.
  void Spill() {
    Flush();
    if (FSize == BlockSize)
      return;
    FSize = std::min(FSize * 4, BlockSize);
    FData = std::make_unique_for_overwrite<char[]>(FSize);
  }

  TSafeFileWriter& FFile;
  std::size_t FSize;
  std::unique_ptr<char[]> FData;
  std::size_t FUsed = 0;
};

// One line of the file: the texts joined by Separator, then CR LF.
void WriteLine(TOutputBuffer& Out, std::span<const std::string_view> Texts,
               std::string_view Separator) {
  std::size_t Size = 2 + Separator.size() * (Texts.empty() ? 0 : Texts.size() - 1);
  for (std::string_view Text : Texts)
    Size += Text.size();
  char* To = Out.Room(Size);
  if (!To) { // longer than the buffer
    for (std::size_t K = 0; K < Texts.size(); ++K) {
      if (K > 0)
        Out.Append(Separator);
      Out.Append(Texts[K]);
    }
    Out.Append("\r\n");
    return;
  }
  for (std::size_t K = 0; K < Texts.size(); ++K) {
    if (K > 0)
      To = CopyText(To, Separator);
    To = CopyText(To, Texts[K]);
  }
  CopyText(To, "\r\n");
  Out.Advance(Size);
}

// The rows of Grid as FileName's new content, one row at a time.
void WriteFile(const TKestGrid& Grid, const std::string& FileName, const std::string& Separator) {
  TSafeFileWriter File(FileName);
  TOutputBuffer Out(File);
  const TCellStore& Cells = Grid.CellStore();
  const int Last = Grid.ColCount() - 1;
  std::vector<std::string_view> Texts(static_cast<std::size_t>(Grid.ColCount()));
  for (int Row = 0; Row < Grid.RowCount(); ++Row) {
    if (Row % TCellStore::PrefetchBatch == 0) // sorted rows lie anywhere in memory
      Cells.PrefetchRows(Row, TCellStore::PrefetchBatch, 0, Last);
    Cells.GetRow(Row, 0, Texts);
    WriteLine(Out, Texts, Separator);
  }
  Out.Flush();
  File.Commit();
}

} // namespace

// --- lines -----------------------------------------------------------------------------

// The pieces are cut before any cell changes, and a line takes the room for
// all its texts at once: running out of memory leaves the line as it was.
int TKestGrid::ModifyRow(int ARow, const std::string& Line, const std::string& Separator) {
  return RunOrOutOfMemory([&] {
    std::vector<std::string_view> Pieces;
    SplitLine(Line, Separator, Pieces);
    int Count = PieceCount(Pieces);
    SetRowCells(ARow, 0, Pieces);
    return Count;
  });
}

int TKestGrid::ModifyCol(int ACol, const std::string& Line, const std::string& Separator) {
  return RunOrOutOfMemory([&] {
    std::vector<std::string_view> Pieces;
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

// A file too large for the memory the process may take raises
// EOutOfMemory; the rows read by then stay, as after a read error.
void TKestGrid::LoadFromFile(const std::string& FileName, const std::string& Separator) {
  TInputFile File;
  OpenForReading(File, FileName);
  TRowLoader Loader(*this, Separator, -1, 0, File.Size());
  RunOrOutOfMemory([&] { LoadRows(File, Loader); });
  SetRowCount(CheckedAdd(Loader.LastRow(), 1));
  SetColCount(Loader.MaxCells());
}

void TKestGrid::AppendRowsFromFile(const std::string& FileName, const std::string& Separator,
                                   int SkipLines) {
  TInputFile File;
  OpenForReading(File, FileName);
  TRowLoader Loader(*this, Separator, RowCount() - 1, std::max(SkipLines, 0), File.Size());
  RunOrOutOfMemory([&] { LoadRows(File, Loader); });
  SetRowCount(CheckedAdd(Loader.LastRow(), 1));
}

// Saving streams rows, so no count of all cells is ever formed.
void TKestGrid::SaveToFile(const std::string& FileName, const std::string& Separator) {
  RunOrOutOfMemory([&] { WriteFile(*this, FileName, Separator); });
}

} // namespace kest
