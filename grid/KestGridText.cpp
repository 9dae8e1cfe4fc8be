// Splitting lines into rows and columns, the separated text files, inserting
// and deleting lines, assign.
//
//   --- errors     a missing file, reading and writing errors
//   --- reading    reading a file in blocks and loading its rows
//   --- writing    the output buffer and the temporary file
//   --- lines      ModifyRow, ModifyCol, AddRow, AddCol
//   --- files      LoadFromFile, AppendRowsFromFile, SaveToFile
//   --- structure  inserting and deleting lines, assign
//
// Files are read in large blocks and split with memchr; the pieces of a line
// go into the cell store as views into the read buffer, one call per row.
// Saving builds the rows in a large buffer and writes it to a temporary file
// that replaces the old one only once it is complete.
#include <kest/grid/KestGrid.h>
#include "grid/KestGridLines.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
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

[[noreturn]] void RaiseReadError(const std::string& FileName, int Error) {
  throw EInOutError("E/A-Fehler: Datei " + FileName + " kann nicht gelesen werden (" +
                    std::strerror(Error) + ")");
}

[[noreturn]] void RaiseWriteError(const std::string& FileName, int Error) {
  throw EInOutError("E/A-Fehler: Datei " + FileName + " kann nicht geschrieben werden (" +
                    std::strerror(Error) + ")");
}

// --- reading -----------------------------------------------------------------------

class TFileHandle {
public:
  explicit TFileHandle(int Fd) : FFd(Fd) {}
  ~TFileHandle() { Close(); }
  TFileHandle(const TFileHandle&) = delete;
  TFileHandle& operator=(const TFileHandle&) = delete;
  int Get() const { return FFd; }
  int Close() {
    int Result = FFd < 0 ? 0 : ::close(FFd);
    FFd = -1;
    return Result;
  }

private:
  int FFd;
};

// Where the loaders' bytes come from. Deciding how lines end needs a first
// look at the data; a regular file is simply read again from the start,
// anything else (a pipe, a device) keeps what that first look took and
// hands it out again before reading on.
class TByteSource {
public:
  TByteSource(int Fd, const std::string& FileName, bool Rewindable)
      : FFd(Fd), FFileName(FileName), FRewindable(Rewindable) {}

  std::size_t Read(char* To, std::size_t Max) {
    if (FReplaying && FKeptPos < FKept.size()) {
      std::size_t Count = std::min(Max, FKept.size() - FKeptPos);
      std::memcpy(To, FKept.data() + FKeptPos, Count);
      FKeptPos += Count;
      return Count;
    }
    std::size_t Count = ReadFile(To, Max);
    if (!FRewindable && !FReplaying)
      FKept.append(To, Count);
    return Count;
  }

  void Rewind() {
    if (!FRewindable) {
      FReplaying = true;
      return;
    }
    if (::lseek(FFd, 0, SEEK_SET) < 0)
      RaiseReadError(FFileName, errno);
  }

private:
  std::size_t ReadFile(char* To, std::size_t Max) {
    for (;;) {
      ssize_t Got = ::read(FFd, To, Max);
      if (Got >= 0)
        return static_cast<std::size_t>(Got);
      if (errno != EINTR)
        RaiseReadError(FFileName, errno);
    }
  }

  int FFd;
  const std::string& FFileName;
  bool FRewindable;
  bool FReplaying = false;
  std::string FKept;
  std::size_t FKeptPos = 0;
};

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
  TLineReader(TByteSource& Source, std::size_t ExpectedSize)
      : FSource(Source), FCapacity(std::clamp(std::min(ExpectedSize, BlockSize) * 2 + 2,
                                              FirstBufferSize, BlockSize)),
        FBuffer(std::make_unique_for_overwrite<char[]>(FCapacity)) {}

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

  TByteSource& FSource;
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
int OpenForReading(const std::string& FileName, struct stat& Info) {
  if (FileName.find('\0') != std::string::npos)
    RaiseNotFound(FileName);
  int Fd = ::open(FileName.c_str(), O_RDONLY | O_CLOEXEC);
  if (Fd < 0)
    RaiseNotFound(FileName);
  if (::fstat(Fd, &Info) != 0 || S_ISDIR(Info.st_mode)) {
    ::close(Fd);
    RaiseNotFound(FileName);
  }
  return Fd;
}

long long SizeOf(const struct stat& Info) {
  return S_ISREG(Info.st_mode) ? static_cast<long long>(Info.st_size) : 0;
}

// Reads the file into Loader. Whatever stops the reading half-way, the rows
// read so far stay and RowCount keeps the value it had grown to.
void LoadRows(const std::string& FileName, TRowLoader& Loader, int Fd, const struct stat& Info) {
  bool Regular = S_ISREG(Info.st_mode);
  if (Regular)
    ::posix_fadvise(Fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  TByteSource Source(Fd, FileName, Regular);
  try {
    TLineReader Reader(Source, static_cast<std::size_t>(SizeOf(Info)));
    Reader.ReadAll(Loader);
  } catch (...) {
    Loader.ApplyRowCount();
    throw;
  }
  Loader.ApplyRowCount();
}

// --- writing -------------------------------------------------------------------------

mode_t CurrentUmask() {
  std::ifstream Status("/proc/self/status");
  std::string Line;
  while (std::getline(Status, Line))
    if (Line.rfind("Umask:", 0) == 0)
      return static_cast<mode_t>(std::strtoul(Line.c_str() + 6, nullptr, 8));
  mode_t Mask = ::umask(022);
  ::umask(Mask);
  return Mask;
}

// The file that a save really replaces: the target of a symbolic link, so
// that the link survives.
std::string SaveTarget(const std::string& FileName) {
  struct stat Link;
  if (::lstat(FileName.c_str(), &Link) != 0 || !S_ISLNK(Link.st_mode))
    return FileName;
  std::unique_ptr<char, decltype(&std::free)> Real(::realpath(FileName.c_str(), nullptr),
                                                   &std::free);
  return Real ? std::string(Real.get()) : FileName;
}

// Permission bits for the new content: those of the file it replaces, or
// what creating the file would have given.
mode_t SaveMode(const std::string& Target, const std::string& FileName) {
  struct stat Info;
  if (::stat(Target.c_str(), &Info) != 0)
    return 0666 & ~CurrentUmask();
  if (S_ISDIR(Info.st_mode))
    RaiseWriteError(FileName, EISDIR);
  return Info.st_mode & 07777;
}

std::string DirectoryOf(const std::string& Path) {
  std::size_t Slash = Path.rfind('/');
  if (Slash == std::string::npos)
    return ".";
  return Slash == 0 ? "/" : Path.substr(0, Slash);
}

// A temporary file beside the target; removed again unless Commit() ran.
class TTempFile {
public:
  TTempFile(const std::string& Target, const std::string& FileName)
      : FPath(Pattern(Target)), FFileName(FileName), FFd(::mkostemp(FPath.data(), O_CLOEXEC)) {
    if (FFd.Get() < 0)
      RaiseWriteError(FileName, errno);
  }
  ~TTempFile() {
    if (!FCommitted)
      ::unlink(FPath.c_str());
  }
  TTempFile(const TTempFile&) = delete;
  TTempFile& operator=(const TTempFile&) = delete;

  int Fd() const { return FFd.Get(); }

  void WriteAll(const char* Data, std::size_t Size) {
    while (Size > 0) {
      ssize_t Done = ::write(FFd.Get(), Data, Size);
      if (Done < 0 && errno == EINTR)
        continue;
      if (Done <= 0)
        RaiseWriteError(FFileName, Done < 0 ? errno : EIO);
      Data += Done;
      Size -= static_cast<std::size_t>(Done);
    }
  }

  // Makes the content durable, then puts it in the target's place.
  void Commit(const std::string& Target) {
    if (::fsync(FFd.Get()) != 0 || FFd.Close() != 0)
      RaiseWriteError(FFileName, errno);
    if (::rename(FPath.c_str(), Target.c_str()) != 0)
      RaiseWriteError(FFileName, errno);
    FCommitted = true;
    SyncDirectory(DirectoryOf(Target));
  }

private:
  // The target's name and six random characters; a name too long for that
  // is cut, so that any file that can be saved at all gets its temporary.
  static std::string Pattern(const std::string& Target) {
    constexpr std::size_t Suffix = 7; // ".XXXXXX"
    const std::size_t Slash = Target.rfind('/');
    const std::size_t NameStart = Slash == std::string::npos ? 0 : Slash + 1;
    const std::size_t NameLength = std::min(Target.size() - NameStart, NAME_MAX - Suffix);
    return Target.substr(0, NameStart + NameLength) + ".XXXXXX";
  }

  // The rename itself is durable only once the folder is; a failure here
  // loses nothing that was there before, so it is not reported.
  static void SyncDirectory(const std::string& Directory) {
    int Fd = ::open(Directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (Fd < 0)
      return;
    ::fsync(Fd);
    ::close(Fd);
  }

  std::string FPath;
  const std::string& FFileName;
  TFileHandle FFd;
  bool FCommitted = false;
};

// Collects the output in chunks of up to a block; a text longer than the
// buffer goes out directly. The buffer starts small and grows each time it
// fills, up to a block.
class TOutputBuffer {
public:
  explicit TOutputBuffer(TTempFile& File)
      : FFile(File), FSize(FirstBufferSize),
        FData(std::make_unique_for_overwrite<char[]>(FirstBufferSize)) {}

  void Append(std::string_view Text) {
    if (Text.empty())
      return;
    if (Text.size() > FSize - FUsed) {
      Spill();
      if (Text.size() >= FSize) {
        FFile.WriteAll(Text.data(), Text.size());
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
    FFile.WriteAll(FData.get(), FUsed);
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

  TTempFile& FFile;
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

// The rows of Grid as FileName's new content, which replaces the old only
// once it is completely written.
void WriteFile(const TKestGrid& Grid, const std::string& FileName, const std::string& Separator) {
  std::string Target = SaveTarget(FileName);
  mode_t Mode = SaveMode(Target, FileName);
  TTempFile File(Target, FileName);
  ::fchmod(File.Fd(), Mode);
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
  File.Commit(Target);
}

} // namespace

// --- lines -----------------------------------------------------------------------------

int TKestGrid::ModifyRow(int ARow, const std::string& Line, const std::string& Separator) {
  std::vector<std::string_view> Pieces;
  SplitLine(Line, Separator, Pieces);
  int Count = PieceCount(Pieces);
  SetRowCells(ARow, 0, Pieces);
  return Count;
}

int TKestGrid::ModifyCol(int ACol, const std::string& Line, const std::string& Separator) {
  std::vector<std::string_view> Pieces;
  SplitLine(Line, Separator, Pieces);
  int Count = PieceCount(Pieces);
  for (int Row = 0; Row < Count; ++Row)
    SetCellText(ACol, Row, Pieces[static_cast<std::size_t>(Row)]);
  return Count;
}

void TKestGrid::AddRow(const std::string& Line, char Separator) {
  SetRowCount(CheckedAdd(RowCount(), 1));
  ModifyRow(RowCount() - 1, Line, std::string(1, Separator));
}

void TKestGrid::AddCol(const std::string& Line, char Separator) {
  SetColCount(CheckedAdd(ColCount(), 1));
  ModifyCol(ColCount() - 1, Line, std::string(1, Separator));
}

// --- files -------------------------------------------------------------------------------

// A file too large for the memory the process may take raises
// EOutOfMemory; the rows read by then stay, as after a read error.
void TKestGrid::LoadFromFile(const std::string& FileName, const std::string& Separator) {
  struct stat Info;
  TFileHandle File(OpenForReading(FileName, Info));
  TRowLoader Loader(*this, Separator, -1, 0, SizeOf(Info));
  RunOrOutOfMemory([&] { LoadRows(FileName, Loader, File.Get(), Info); });
  SetRowCount(CheckedAdd(Loader.LastRow(), 1));
  SetColCount(Loader.MaxCells());
}

void TKestGrid::AppendRowsFromFile(const std::string& FileName, const std::string& Separator,
                                   int SkipLines) {
  struct stat Info;
  TFileHandle File(OpenForReading(FileName, Info));
  TRowLoader Loader(*this, Separator, RowCount() - 1, std::max(SkipLines, 0), SizeOf(Info));
  RunOrOutOfMemory([&] { LoadRows(FileName, Loader, File.Get(), Info); });
  SetRowCount(CheckedAdd(Loader.LastRow(), 1));
}

void TKestGrid::SaveToFile(const std::string& FileName, const std::string& Separator) {
  if (FileName.empty() || FileName.find('\0') != std::string::npos)
    RaiseWriteError(FileName, ENOENT);
  CheckedMul(RowCount(), ColCount()); // every cell is written
  RunOrOutOfMemory([&] { WriteFile(*this, FileName, Separator); });
}

// --- structure -------------------------------------------------------------------------
//
// Lines move as whole storage lines (O(distance) map entries, no texts);
// cells stored beyond the other count are put back where they were, since
// only the cells inside the grid take part. Inserted cells get empty texts
// and no object. A count of 0 or less to insert, a negative
// count to delete, or a line outside the grid asks for nothing the grid
// could do sensibly; such calls leave it as it is.

void TKestGrid::InsertCols(int ACol, int Count) {
  if (Count <= 0 || ACol < 0 || ACol >= ColCount())
    return;
  int OldCount = ColCount();
  SetColCount(CheckedAdd(OldCount, Count));
  const std::vector<TStoredCell> Beyond = CellsBeyond(false, ACol, ColCount());
  MoveCols(OldCount, Count, ACol);
  for (int Col = ACol; Col < ACol + Count; ++Col) {
    CellStore().ClearColTexts(Col, 0, INT_MAX);
    for (int Row = 0; Row < RowCount(); ++Row)
      if (Objects(Col, Row) != 0)
        SetObjects(Col, Row, 0);
  }
  PutBack(Beyond);
  InvalidateGrid();
}

void TKestGrid::InsertRows(int ARow, int Count) {
  if (Count <= 0 || ARow < 0 || ARow >= RowCount())
    return;
  int OldCount = RowCount();
  SetRowCount(CheckedAdd(OldCount, Count));
  const std::vector<TStoredCell> Beyond = CellsBeyond(true, ARow, RowCount());
  MoveRows(OldCount, Count, ARow);
  for (int Row = ARow; Row < ARow + Count; ++Row) {
    CellStore().ClearRowTexts(Row, 0, INT_MAX);
    for (int Col = 0; Col < ColCount(); ++Col)
      if (Objects(Col, Row) != 0)
        SetObjects(Col, Row, 0);
  }
  PutBack(Beyond);
  InvalidateGrid();
}

// The last Count columns are read from the storage past the grid; the
// deleted ones go there and take the places of what was read, which stays
// where it was as well, so deleted texts never show again.
void TKestGrid::DeleteCols(int ACol, int Count) {
  if (Count < 0 || ACol < 0 || ACol >= ColCount())
    return;
  int OldCount = ColCount();
  Count = std::min(Count, OldCount - ACol);
  const std::vector<TStoredCell> Beyond = CellsBeyond(false, ACol, CheckedAdd(OldCount, Count));
  MoveCols(ACol, Count, OldCount);
  for (int Col = OldCount; Col < OldCount + Count; ++Col) {
    for (int Row = 0; Row < RowCount(); ++Row) {
      SetCellText(Col, Row, CellView(Col - Count, Row));
      SetObjects(Col, Row, Objects(Col - Count, Row));
    }
  }
  PutBack(Beyond);
  SetColCount(OldCount - Count);
}

void TKestGrid::DeleteRows(int ARow, int Count) {
  if (Count < 0 || ARow < 0 || ARow >= RowCount())
    return;
  int OldCount = RowCount();
  Count = std::min(Count, OldCount - ARow);
  const std::vector<TStoredCell> Beyond = CellsBeyond(true, ARow, CheckedAdd(OldCount, Count));
  MoveRows(ARow, Count, OldCount);
  for (int Row = OldCount; Row < OldCount + Count; ++Row) {
    for (int Col = 0; Col < ColCount(); ++Col) {
      SetCellText(Col, Row, CellView(Col, Row - Count));
      SetObjects(Col, Row, Objects(Col, Row - Count));
    }
  }
  PutBack(Beyond);
  SetRowCount(OldCount - Count);
}

void TKestGrid::assign(const TStringGrid& Source) {
  if (&Source == this)
    return;
  CheckedMul(Source.RowCount(), Source.ColCount()); // every cell is copied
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
}

} // namespace kest
