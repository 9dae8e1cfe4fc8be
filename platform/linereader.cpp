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
  // Sixty-four bytes per test where the data allows: a record mostly ends
  // within them, and one test misses fewer branches than four.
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

// The lines Text ends: each LF, and each CR that no LF follows.
long long CountLineBreaks(std::string_view Text) {
  long long Breaks = 0;
  for (std::size_t At = Text.find(LineFeed); At != NoPosition; At = Text.find(LineFeed, At + 1))
    ++Breaks;
  for (std::size_t At = Text.find(CarriageReturn); At != NoPosition;
       At = Text.find(CarriageReturn, At + 1))
    if (At + 1 == Text.size() || Text[At + 1] != LineFeed)
      ++Breaks;
  return Breaks;
}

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
      FBuffer(std::make_unique_for_overwrite<char[]>(FCapacity)), FReport(std::move(Report)) {}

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
  auto Wider = std::make_unique_for_overwrite<char[]>(Capacity);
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
  if (FBegin >= FEnd)
    return;
  const std::string_view Rest(FBuffer.get() + FBegin, FEnd - FBegin);
  if (!FQuotedFields) {
    Sink.Line(Rest, leNone);
    return;
  }
  const std::size_t Open = FindRecordEnd(Rest, FSeparator, true).OpenQuote;
  if (Open == NoPosition) {
    Sink.Record(Rest, leNone, Rest.find(FieldQuote) != NoPosition);
    return;
  }
  Sink.UnclosedQuote(Rest, FLinesBefore + 1 + CountLineBreaks(Rest.substr(0, Open)));
}

void TLineReader::SkipByteOrderMark() {
  if (!FMarkSkipped || !std::string_view(FBuffer.get(), FEnd).starts_with(Utf8ByteOrderMark))
    return;
  FBegin = FScan = Utf8ByteOrderMark.size();
  *FMarkSkipped = true;
}

void TLineReader::SplitBuffered(TLineSink& Sink, char Terminator, bool More) {
  char* Data = FBuffer.get();
  while (const void* Hit = std::memchr(Data + FScan, Terminator, FEnd - FScan)) {
    std::size_t Stop = static_cast<std::size_t>(static_cast<const char*>(Hit) - Data);
    if (Terminator == LineFeed) {
      Sink.Line({Data + FBegin, Stop - FBegin}, leLF);
      FBegin = FScan = Stop + 1;
      continue;
    }
    if (Stop + 1 == FEnd && More) {
      FScan = Stop;
      return;
    }
    const bool Pair = Stop + 1 < FEnd && Data[Stop + 1] == LineFeed;
    Sink.Line({Data + FBegin, Stop - FBegin}, Pair ? leCRLF : leCR);
    FBegin = FScan = Stop + (Pair ? 2 : 1);
  }
  FScan = FEnd;
}

// A record that holds no quote ends at its first line break; one that does
// is walked field by field from its start, again after each read while it
// is unfinished.
void TLineReader::SplitRecords(TLineSink& Sink, bool More) {
  const char* Data = FBuffer.get();
  for (;;) {
    std::size_t Stop = FEnd;
    if (FQuotedRecord) {
      const std::size_t Break =
          FindRecordEnd({Data + FBegin, FEnd - FBegin}, FSeparator, false).Break;
      if (Break != NoPosition)
        Stop = FBegin + Break;
    } else {
      Stop = FindAnyOf(Data, FScan, FEnd, CarriageReturn, LineFeed, FieldQuote);
      if (Stop < FEnd && Data[Stop] == FieldQuote) {
        FQuotedRecord = true;
        continue;
      }
    }
    if (Stop == FEnd) {
      FScan = FEnd;
      return;
    }
    if (!EndRecord(Sink, Stop, More))
      return;
  }
}

bool TLineReader::EndRecord(TLineSink& Sink, std::size_t Stop, bool More) {
  const char* Data = FBuffer.get();
  if (Data[Stop] == CarriageReturn && Stop + 1 == FEnd && More) {
    FScan = Stop;
    return false;
  }
  TLineEnd End = leLF;
  std::size_t Next = Stop + 1;
  if (Data[Stop] == CarriageReturn) {
    const bool Pair = Stop + 1 < FEnd && Data[Stop + 1] == LineFeed;
    End = Pair ? leCRLF : leCR;
    Next += Pair ? 1 : 0;
  }
  const std::string_view Record(Data + FBegin, Stop - FBegin);
  const bool Quoted = FQuotedRecord;
  FLinesBefore += 1 + (Quoted ? CountLineBreaks(Record) : 0);
  FQuotedRecord = false;
  FBegin = FScan = Next;
  Sink.Record(Record, End, Quoted);
  return true;
}

} // namespace kest
