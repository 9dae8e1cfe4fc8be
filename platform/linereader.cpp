#include <kest/platform/linereader.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <utility>

namespace kest {

namespace {

constexpr char CarriageReturn = '\r';
constexpr char LineFeed = '\n';
constexpr char EndOfData = 26;
// How often the bytes read are reported: often enough for a person to
// follow, too seldom to cost anything.
constexpr long long BytesPerReport = 4LL << 20;
constexpr std::size_t NoPosition = std::string_view::npos;

// The first of the bytes A, B and C in Data[At, End), or End. Records and
// fields are short, so one pass over sixteen bytes at a time finds their
// ends sooner than a library search for each byte.
std::size_t FindAnyOf(const char* Data, std::size_t At, std::size_t End, char A, char B, char C) {
#if defined(__SSE2__)
  const __m128i WantA = _mm_set1_epi8(A);
  const __m128i WantB = _mm_set1_epi8(B);
  const __m128i WantC = _mm_set1_epi8(C);
  auto Hits = [&](std::size_t From) {
    const __m128i Bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Data + From));
    const __m128i Found =
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(Bytes, WantA), _mm_cmpeq_epi8(Bytes, WantB)),
                     _mm_cmpeq_epi8(Bytes, WantC));
    return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(Found)));
  };
  // A short field ends within the first sixteen bytes; beyond them,
  // sixty-four bytes per test where the data allows: a record mostly ends
  // within them, and one test misses fewer branches than four.
  if (At + 16 <= End) {
    if (const std::uint64_t Mask = Hits(At); Mask != 0)
      return At + static_cast<std::size_t>(__builtin_ctzll(Mask));
    At += 16;
  }
  for (; At + 64 <= End; At += 64)
    if (const std::uint64_t Mask =
            Hits(At) | Hits(At + 16) << 16 | Hits(At + 32) << 32 | Hits(At + 48) << 48;
        Mask != 0)
      return At + static_cast<std::size_t>(__builtin_ctzll(Mask));
  for (; At + 16 <= End; At += 16)
    if (const std::uint64_t Mask = Hits(At); Mask != 0)
      return At + static_cast<std::size_t>(__builtin_ctzll(Mask));
#endif
  for (; At < End; ++At)
    if (Data[At] == A || Data[At] == B || Data[At] == C)
      return At;
  return End;
}

// Finds the bytes that end or open a field: the separator, CR, LF and the
// quote. A writer of records keeps one as a local, so that its tests stay
// in registers.
class TFieldBytes {
public:
  explicit TFieldBytes(char Separator)
      : FSeparator(Separator)
#if defined(__SSE2__)
        ,
        FSeparators(_mm_set1_epi8(Separator)), FQuotes(_mm_set1_epi8(FieldQuote)),
        FReturns(_mm_set1_epi8(CarriageReturn)), FFeeds(_mm_set1_epi8(LineFeed))
#endif
  {
  }

  // A bit for each such byte among the sixteen at Data[At], of those
  // before End.
  unsigned Hits(const char* Data, std::size_t At, std::size_t End) const {
#if defined(__SSE2__)
    if (At + 16 <= End) {
      const __m128i Bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Data + At));
      const __m128i Found = _mm_or_si128(
          _mm_or_si128(_mm_cmpeq_epi8(Bytes, FSeparators), _mm_cmpeq_epi8(Bytes, FQuotes)),
          _mm_or_si128(_mm_cmpeq_epi8(Bytes, FReturns), _mm_cmpeq_epi8(Bytes, FFeeds)));
      return static_cast<unsigned>(_mm_movemask_epi8(Found));
    }
#endif
    unsigned Mask = 0;
    for (std::size_t K = 0; K < 16 && At + K < End; ++K) {
      const char Byte = Data[At + K];
      if (Byte == FSeparator || Byte == FieldQuote || Byte == CarriageReturn || Byte == LineFeed)
        Mask |= 1u << K;
    }
    return Mask;
  }

private:
  char FSeparator;
#if defined(__SSE2__)
  __m128i FSeparators, FQuotes, FReturns, FFeeds;
#endif
};

// Where the quoted field that opens at Data[Open] closes; npos when Data
// ends first. Without Final a quote as the last byte may yet be doubled.
std::size_t ClosingQuote(std::string_view Data, std::size_t Open, bool Final, bool& Unfinished) {
  std::size_t At = Open + 1;
  for (;;) {
    At = Data.find(FieldQuote, At);
    if (At == NoPosition)
      return NoPosition;
    if (At + 1 == Data.size()) {
      Unfinished = !Final;
      return At;
    }
    if (Data[At + 1] != FieldQuote)
      return At;
    At += 2;
  }
}

} // namespace

TRecordEnd FindRecordEnd(std::string_view Data, char Separator, bool Final) {
  std::size_t At = 0;
  for (;;) {
    if (At < Data.size() && Data[At] == FieldQuote) {
      bool Unfinished = false;
      const std::size_t Close = ClosingQuote(Data, At, Final, Unfinished);
      if (Close == NoPosition)
        return {NoPosition, At};
      if (Unfinished)
        return {NoPosition, NoPosition};
      At = Close + 1;
    }
    // What follows a closing quote belongs to the same field.
    At = FindAnyOf(Data.data(), At, Data.size(), Separator, CarriageReturn, LineFeed);
    if (At == Data.size())
      return {NoPosition, NoPosition};
    if (Data[At] != Separator)
      return {At, NoPosition};
    ++At;
  }
}

TLineReader::TLineReader(TInputFile& Source, std::size_t ExpectedSize, TProgressReport Report)
    : FSource(Source),
      FCapacity(std::clamp(std::min(ExpectedSize, BlockSize) * 2 + 2, FirstBufferSize, BlockSize)),
      FBuffer(MakeBigBytes(FCapacity)), FReport(std::move(Report)) {}

bool TLineReader::ReadAll(TLineSink& Sink) {
  // Records with quoted fields decide each line end where it stands.
  const bool LineFeedEnds = FQuotedFields || !DataHasCarriageReturn();
  if (FCancelled)
    return false;
  if (!FQuotedFields)
    FSource.Rewind();
  Split(Sink, LineFeedEnds ? LineFeed : CarriageReturn);
  if (!FCancelled && FReport && (FRead == 0 || FReported != FRead))
    FReport(FRead);
  return !FCancelled;
}

bool TLineReader::DataHasCarriageReturn() {
  for (;;) {
    if (!ReportNow(FScanned / 2))
      return false;
    std::size_t Got = FSource.Read(FBuffer.get(), FCapacity);
    FScanned += static_cast<long long>(Got);
    if (Got == 0) {
      FRereadShare = FScanned / 2;
      return false;
    }
    const void* Eof = std::memchr(FBuffer.get(), EndOfData, Got);
    std::size_t Data =
        Eof ? static_cast<std::size_t>(static_cast<const char*>(Eof) - FBuffer.get()) : Got;
    if (std::memchr(FBuffer.get(), CarriageReturn, Data))
      return true;
    if (Eof)
      return false;
  }
}

bool TLineReader::Fill() {
  if (!ReportNow(FRereadShare + (FRereadShare > 0 ? FRead / 2 : FRead)))
    return false;
  if (FBegin > 0) {
    std::memmove(FBuffer.get(), FBuffer.get() + FBegin, FEnd - FBegin);
    FScan -= FBegin;
    FEnd -= FBegin;
    FBegin = 0;
  }
  if (FEnd > FCapacity / 2) // a long line: keep the reads large
    Grow();
  std::size_t Got = FSource.Read(FBuffer.get() + FEnd, FCapacity - FEnd);
  FRead += static_cast<long long>(Got);
  const void* Eof = std::memchr(FBuffer.get() + FEnd, EndOfData, Got);
  if (Eof) {
    Got = static_cast<std::size_t>(static_cast<const char*>(Eof) - (FBuffer.get() + FEnd));
    FEndOfDataMet = true;
  }
  FEnd += Got;
  return Got > 0 && !Eof;
}

bool TLineReader::ReportNow(long long Done) {
  if (FReport && Done - FReported >= BytesPerReport) {
    FReported = Done;
    FCancelled = !FReport(Done);
  }
  return !FCancelled;
}

void TLineReader::Grow() {
  std::size_t Capacity = std::max(FCapacity * 2, FEnd + BlockSize);
  TBigBytes Wider = MakeBigBytes(Capacity);
  std::memcpy(Wider.get(), FBuffer.get(), FEnd);
  FBuffer = std::move(Wider);
  FCapacity = Capacity;
}

void TLineReader::Split(TLineSink& Sink, char Terminator) {
  bool More = true;
  bool Sampled = false;
  while (More) {
    More = Fill();
    if (FCancelled)
      return;
    if (!Sampled) {
      Sink.Sample({FBuffer.get(), FEnd}, Terminator);
      SkipByteOrderMark();
      Sampled = true;
    }
    if (FQuotedFields)
      SplitRecords(Sink, More);
    else
      SplitBuffered(Sink, Terminator, More);
  }
  EndData(Sink);
  FBegin = FEnd = FScan = 0;
}

void TLineReader::EndData(TLineSink& Sink) {
  if (FBegin >= FEnd) {
    ReportEndOfData(Sink, 0);
    return;
  }
  const std::string_view Rest(FBuffer.get() + FBegin, FEnd - FBegin);
  if (!FQuotedFields) {
    ReportEndOfData(Sink, 0);
    Sink.Line(Rest, leNone);
    return;
  }
  const TCut Cut = CutRecord(false);
  ReportEndOfData(Sink, FInnerBreaks);
  if (Cut == ctUnclosed) {
    Sink.UnclosedQuote(Rest, FLinesBefore + 1 + FBreaksBeforeOpen);
    return;
  }
  HandOut(Sink, leNone, FEnd);
}

// Every line before the unfinished one has gone out by now, so the line
// breaks counted are those before the byte 26, but for the rest's own.
void TLineReader::ReportEndOfData(TLineSink& Sink, long long BreaksInRest) {
  if (FEndOfDataMet)
    Sink.EndOfData(FLinesBefore + 1 + BreaksInRest);
}

void TLineReader::SkipByteOrderMark() {
  if (!FMarkSkipped || !std::string_view(FBuffer.get(), FEnd).starts_with(Utf8ByteOrderMark))
    return;
  FBegin = FScan = Utf8ByteOrderMark.size();
  *FMarkSkipped = true;
}

// The lines are counted in a local, which stays in a register across the
// sink's calls, and added once.
void TLineReader::SplitBuffered(TLineSink& Sink, char Terminator, bool More) {
  char* Data = FBuffer.get();
  long long Lines = 0;
  while (const void* Hit = std::memchr(Data + FScan, Terminator, FEnd - FScan)) {
    std::size_t Stop = static_cast<std::size_t>(static_cast<const char*>(Hit) - Data);
    if (Terminator == LineFeed) {
      Sink.Line({Data + FBegin, Stop - FBegin}, leLF);
      FBegin = FScan = Stop + 1;
      ++Lines;
      continue;
    }
    if (Stop + 1 == FEnd && More) {
      FLinesBefore += Lines;
      FScan = Stop;
      return;
    }
    const bool Pair = Stop + 1 < FEnd && Data[Stop + 1] == LineFeed;
    Sink.Line({Data + FBegin, Stop - FBegin}, Pair ? leCRLF : leCR);
    FBegin = FScan = Stop + (Pair ? 2 : 1);
    ++Lines;
  }
  FLinesBefore += Lines;
  FScan = FEnd;
}

// Records that end with a line break go out here; the data's last one,
// which may have none, and one that never closes its quote go to EndData.
void TLineReader::SplitRecords(TLineSink& Sink, bool More) {
  const char* Data = FBuffer.get();
  while (FBegin < FEnd && CutRecord(More) == ctRecord) {
    const std::size_t Stop = FRecordStop;
    if (Stop == FEnd)
      return;
    if (Data[Stop] == CarriageReturn && Stop + 1 == FEnd && More)
      return; // an LF may follow
    TLineEnd End = leLF;
    std::size_t Next = Stop + 1;
    if (Data[Stop] == CarriageReturn) {
      const bool Pair = Stop + 1 < FEnd && Data[Stop + 1] == LineFeed;
      End = Pair ? leCRLF : leCR;
      Next += Pair ? 1 : 0;
    }
    HandOut(Sink, End, Next);
  }
}

// The record's bytes are taken sixteen at a time, and the fields cut at the
// bytes found among them; a quoted field is walked to its closing quote,
// and the walk goes on behind it. The fields are written through a local
// count, which the compiler keeps in a register.
TLineReader::TCut TLineReader::CutRecord(bool More) {
  const char* Data = FBuffer.get();
  FInQuotes.clear();
  FUnquote.clear();
  FHoldsQuote = false;
  FBytesAfterQuote = false;
  FInnerBreaks = 0;
  FFieldCount = 0;
  const TFieldBytes Bytes(FSeparator);
  std::string_view* Fields = FFields.data();
  std::size_t Room = FFields.size();
  std::size_t Count = 0;
  std::size_t FieldStart = FBegin;
  std::size_t Close = NoPosition; // of the field at FieldStart, when quoted
  bool Doubled = false;
  for (std::size_t Block = FBegin;;) {
    // The end of the data ends the last field as a line break would.
    if (Block >= FEnd) {
      if (More)
        return ctUnfinished;
      Block = FEnd;
    }
    unsigned Mask = Block < FEnd ? Bytes.Hits(Data, Block, FEnd) : 1u;
    std::size_t Next = Block + 16;
    for (; Mask != 0; Mask &= Mask - 1) {
      const std::size_t At = Block + static_cast<std::size_t>(__builtin_ctz(Mask));
      const char Byte = At < FEnd ? Data[At] : LineFeed;
      if (Byte == FieldQuote) {
        FHoldsQuote = true;
        if (At != FieldStart) // an ordinary byte inside the field
          continue;
        FBreaksBeforeOpen = FInnerBreaks;
        Close = FindClosingQuote(At + 1, More, Doubled);
        if (Close == FEnd)
          return More ? ctUnfinished : ctUnclosed;
        Next = Close + 1;
        break;
      }
      if (Count == Room) {
        FFields.resize(Room * 2 + 16);
        Fields = FFields.data();
        Room = FFields.size();
      }
      Fields[Count] = Close == NoPosition ? std::string_view(Data + FieldStart, At - FieldStart)
                                          : QuotedField(FieldStart, Close, At, Doubled, Count);
      ++Count;
      Close = NoPosition;
      Doubled = false;
      FieldStart = At + 1;
      if (Byte != FSeparator) {
        FFieldCount = Count;
        FRecordStop = At;
        return ctRecord;
      }
    }
    Block = Next;
  }
}

// The quoted field Index from its opening quote at Open, closed at Close,
// to Stop; bytes after the closing quote belong to it.
std::string_view TLineReader::QuotedField(std::size_t Open, std::size_t Close, std::size_t Stop,
                                          bool Doubled, std::size_t Index) {
  FInQuotes.push_back(Index);
  FBytesAfterQuote = FBytesAfterQuote || Stop > Close + 1;
  const bool Rewritten = Doubled || Stop > Close + 1;
  if (Rewritten)
    FUnquote.push_back({Index, Close});
  return {FBuffer.get() + Open + 1, (Rewritten ? Stop : Close) - Open - 1};
}

std::size_t TLineReader::FindClosingQuote(std::size_t At, bool More, bool& Doubled) {
  const char* Data = FBuffer.get();
  for (;;) {
    const std::size_t Hit = FindAnyOf(Data, At, FEnd, FieldQuote, CarriageReturn, LineFeed);
    if (Hit == FEnd)
      return FEnd;
    if (Data[Hit] != FieldQuote) { // a line break inside the field; CR LF is one
      if (Data[Hit] == LineFeed || Hit + 1 == FEnd || Data[Hit + 1] != LineFeed)
        ++FInnerBreaks;
      At = Hit + 1;
      continue;
    }
    if (Hit + 1 == FEnd) // the next byte read may double it
      return More ? FEnd : Hit;
    if (Data[Hit + 1] != FieldQuote)
      return Hit;
    Doubled = true;
    At = Hit + 2;
  }
}

// Inside the quotes every quote is doubled; after the closing one, bytes
// are the field's as they stand.
void TLineReader::Unquote() {
  char* const Data = FBuffer.get();
  for (const TUnquote& Field : FUnquote) {
    const std::string_view Raw = FFields[Field.Field];
    char* const Begin = Data + (Raw.data() - Data);
    const char* From = Begin;
    const char* const Close = Data + Field.Close;
    char* To = Begin;
    while (From < Close) {
      const char Byte = *From++;
      *To++ = Byte;
      if (Byte == FieldQuote)
        ++From;
    }
    const std::size_t After = static_cast<std::size_t>(Raw.data() + Raw.size() - (Close + 1));
    std::memmove(To, Close + 1, After);
    FFields[Field.Field] = {Begin, static_cast<std::size_t>(To + After - Begin)};
  }
}

void TLineReader::HandOut(TLineSink& Sink, TLineEnd End, std::size_t Next) {
  const std::string_view Record(FBuffer.get() + FBegin, FRecordStop - FBegin);
  std::string_view AsRead;
  if (FBytesAfterQuote) { // rare: copied before the unquoting rewrites it
    FAsRead.assign(Record);
    AsRead = FAsRead;
  }
  Unquote();
  FLinesBefore += 1 + FInnerBreaks;
  FBegin = FScan = Next;
  Sink.Record(Record, End, std::span(FFields.data(), FFieldCount), FInQuotes, FHoldsQuote, AsRead);
}

} // namespace kest
