// Reading a file's data as lines: in large blocks, split with memchr, by
// the file rules of the grid's separated text (see TLineReader).
#pragma once

#include <kest/platform/files.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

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
  // With quoted fields the lines are records, and HoldsQuote tells whether
  // one holds a quote at all.
  virtual void Record(std::string_view Text, TLineEnd End, bool HoldsQuote) {
    (void)HoldsQuote;
    Line(Text, End);
  }
  // With quoted fields: the data ended inside a quoted field, which was
  // opened in line QuoteLine (counted from 1). Rest is the unfinished
  // record; by default it is the data's last line.
  virtual void UnclosedQuote(std::string_view Rest, long long QuoteLine) {
    (void)QuoteLine;
    Line(Rest, leNone);
  }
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

  // Whether a byte 26 ended the data before the file's end.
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
  // Hands out the record that ends with the line break at Stop; false when
  // that break is a CR at the end of the bytes read while more may follow.
  bool EndRecord(TLineSink& Sink, std::size_t Stop, bool More);
  void EndData(TLineSink& Sink);

  TInputFile& FSource;
  std::size_t FCapacity;
  std::unique_ptr<char[]> FBuffer;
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
  // The record at FBegin holds a quote: its end is found field by field.
  bool FQuotedRecord = false;
  long long FLinesBefore = 0; // line breaks before FBegin
};

} // namespace kest
