// Reading a file's data as lines: in large blocks, split with memchr, by
// the file rules of the grid's separated text (see TLineReader).
#pragma once

#include <kest/platform/bigmemory.h>
#include <kest/platform/files.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kest {

// How a line ended; leNone only for the last line of data that has no end,
// leUnknown where nothing is known.
enum TLineEnd : std::uint8_t { leUnknown, leNone, leCR, leLF, leCRLF };

// Progress as a count of what is done; false asks to stop. Empty when
// nobody listens.
using TProgressReport = std::function<bool(long long Done)>;

// The UTF-8 byte-order mark.
inline constexpr std::string_view Utf8ByteOrderMark = "\xEF\xBB\xBF";

// Data is read in blocks of this size; buffers start at FirstBufferSize,
// since most files are small and a large buffer costs its setting up.
inline constexpr std::size_t BlockSize = std::size_t{4} << 20;
inline constexpr std::size_t FirstBufferSize = std::size_t{64} << 10;

// What the reader hands each line to.
class TLineSink {
public:
  virtual ~TLineSink() = default;
  // The first bytes of the data, before any line of it arrives.
  virtual void Sample(std::string_view Data, char Terminator) = 0;
  // End is how the line ended: leNone only for the data's last line.
  virtual void Line(std::string_view Text, TLineEnd End) = 0;
  // With quoted fields the lines are records, handed out cut into their
  // Fields: views into Text, in order, with their quotes taken off, for
  // which the reader rewrites Text's bytes in place where a field held a
  // doubled quote or bytes after its closing quote. QuotedFields are the
  // indexes of the fields that were in quotes, in order; HoldsQuote tells
  // whether Text held a quote at all. AsRead holds Text's bytes as they
  // were read when a field had bytes after its closing quote, which no
  // writer puts there, so that only they give the record back; it is
  // empty otherwise.
  virtual void Record(std::string_view Text, TLineEnd End, std::span<const std::string_view> Fields,
                      std::span<const std::size_t> QuotedFields, bool HoldsQuote,
                      std::string_view AsRead) = 0;
  // With quoted fields: the data ended inside a quoted field, which was
  // opened in line QuoteLine (counted from 1). Rest is the unfinished
  // record; by default it is the data's last line.
  virtual void UnclosedQuote(std::string_view Rest, long long QuoteLine) {
    (void)QuoteLine;
    Line(Rest, leNone);
  }
  // A byte 26 ended the data in line Line (counted from 1), before the
  // rest of that line, if any, arrives as the last line or record.
  virtual void EndOfData(long long Line) { (void)Line; }
};

// The field quote of separated text with quoted fields.
inline constexpr char FieldQuote = '"';

// Where a record of separated text with quoted fields ends: a field that
// begins with a quote runs to the quote that closes it ("" inside is one
// quote), and line breaks inside it belong to the field; a quote anywhere
// else is an ordinary character.
struct TRecordEnd {
  // The CR or LF that ends the record; npos when Data holds no such byte.
  std::size_t Break;
  // Where the quote opened that Data ends inside of; npos when it does not.
  std::size_t OpenQuote;
};
// Final: no more data follows, so a quote as the last byte closes its
// field (otherwise the next byte could make it a doubled quote, and the
// record counts as unfinished).
TRecordEnd FindRecordEnd(std::string_view Data, char Separator, bool Final);

// Splits the data into lines by the file rules: a line ends at a CR, and an
// LF right after it belongs to the line end; byte 26 or the physical end
// ends the data. Files without any CR (as written on this system) end their
// lines with a lone LF instead. Lines may span any number of blocks; the
// unfinished line is carried to the front of the buffer and the buffer grows
// while it does not fit. ExpectedSize (0 when unknown) sizes the buffer: a
// block, or less for a file that fits in half of it. Report hears of the
// bytes read every few megabytes; when it answers false, reading stops
// before the line that was not yet complete.
class TLineReader {
public:
  TLineReader(TInputFile& Source, std::size_t ExpectedSize, TProgressReport Report);

  // With MarkSkipped given, a UTF-8 byte-order mark at the start is taken
  // off the first line, and MarkSkipped tells as soon as it was.
  void SetMarkSkipped(bool* MarkSkipped) { FMarkSkipped = MarkSkipped; }

  // Hands out records of separated text whose fields may be quoted (see
  // FindRecordEnd) instead of lines: CR LF, LF and a lone CR end a record
  // outside quotes, whatever the rest of the data uses. Data that ends
  // inside a quote goes to the sink's UnclosedQuote.
  void SetQuotedFields(char Separator) {
    FQuotedFields = true;
    FSeparator = Separator;
  }

  // Deciding how lines end needs a first look at the data, which the
  // source then hands out again. False when Report stopped the reading.
  bool ReadAll(TLineSink& Sink);

  // Whether a byte 26 ended the data.
  bool EndOfDataMet() const { return FEndOfDataMet; }

private:
  // Looks no further than the first CR, the end of the data or the file end.
  // A file without any CR is read twice, so each pass then counts for half
  // of the progress.
  bool DataHasCarriageReturn();

  // Reads the next block behind the unfinished line; false at the end of
  // the data and when the reading is cancelled.
  bool Fill();

  // Reports Done when some megabytes were read since the last report;
  // false once the report cancelled the reading.
  bool ReportNow(long long Done);
  void Grow();
  void Split(TLineSink& Sink, char Terminator);
  void SkipByteOrderMark();

  // Hands out every finished line in the buffer. A CR that ends the bytes
  // read while more may follow stays unread with its line: only the next
  // byte tells whether an LF belongs to the line end.
  void SplitBuffered(TLineSink& Sink, char Terminator, bool More);
  // The same for records with quoted fields.
  void SplitRecords(TLineSink& Sink, bool More);
  void EndData(TLineSink& Sink);
  // Tells Sink where a byte 26 ended the data, if one did; BreaksInRest:
  // the line breaks inside the unfinished record.
  void ReportEndOfData(TLineSink& Sink, long long BreaksInRest);

  // How far CutRecord got with the record at FBegin.
  enum TCut : std::uint8_t {
    ctRecord,     // cut; it ends at FRecordStop (FEnd at the end of the data)
    ctUnfinished, // it may go on in bytes not yet read
    ctUnclosed,   // the data ended inside a quoted field
  };
  // Cuts the record at FBegin into FFields, walking it once: a field runs
  // to the next separator, CR or LF, a quoted one first to its closing
  // quote. More: bytes may follow those read. An unfinished record is cut
  // again from its start once more is read.
  TCut CutRecord(bool More);
  // Where a quoted field closes, searching from At; FEnd when the bytes
  // read end first. Counts the line breaks inside, and tells whether a
  // doubled quote needs taking off.
  std::size_t FindClosingQuote(std::size_t At, bool More, bool& Doubled);
  std::string_view QuotedField(std::size_t Open, std::size_t Close, std::size_t Stop, bool Doubled,
                               std::size_t Index);
  // Takes the quotes off the fields that need it, in place.
  void Unquote();
  // Hands out the record cut, which ends with the line break at FRecordStop
  // (or the data); the next one starts at Next.
  void HandOut(TLineSink& Sink, TLineEnd End, std::size_t Next);

  TInputFile& FSource;
  std::size_t FCapacity;
  TBigBytes FBuffer;
  std::size_t FBegin = 0; // start of the unfinished line
  std::size_t FEnd = 0;   // end of the bytes read
  std::size_t FScan = 0;  // where the search for its end goes on
  TProgressReport FReport;
  long long FRead = 0;        // bytes read since the rewind
  long long FScanned = 0;     // bytes looked at for a CR
  long long FRereadShare = 0; // the progress of a first pass that read everything
  long long FReported = 0;
  bool FCancelled = false;
  bool FEndOfDataMet = false;
  bool* FMarkSkipped = nullptr;
  bool FQuotedFields = false;
  char FSeparator = 0;
  long long FLinesBefore = 0; // line breaks before FBegin, by the rules in force
  // The record being cut: its fields (the first FFieldCount of FFields),
  // those that were quoted, those that need their quotes taken off in place
  // (the field's index and where its closing quote is), whether it holds a
  // quote, the line breaks inside its quotes and, while unclosed, those
  // before the quote.
  struct TUnquote {
    std::size_t Field;
    std::size_t Close;
  };
  std::vector<std::string_view> FFields;
  std::size_t FFieldCount = 0;
  std::vector<std::size_t> FInQuotes;
  std::vector<TUnquote> FUnquote;
  std::size_t FRecordStop = 0;
  bool FHoldsQuote = false;
  bool FBytesAfterQuote = false;
  std::string FAsRead;
  long long FInnerBreaks = 0;
  long long FBreaksBeforeOpen = 0;
};

} // namespace kest
