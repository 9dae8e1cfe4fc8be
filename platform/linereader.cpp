#include <kest/platform/linereader.h>

#include <algorithm>
#include <cstring>
#include <utility>

namespace kest {

namespace {

constexpr char CarriageReturn = '\r';
constexpr char LineFeed = '\n';
constexpr char EndOfData = 26;
// How often the bytes read are reported: often enough for a person to
// follow, too seldom to cost anything.
constexpr long long BytesPerReport = 4LL << 20;

} // namespace

TLineReader::TLineReader(TInputFile& Source, std::size_t ExpectedSize, TProgressReport Report)
    : FSource(Source),
      FCapacity(std::clamp(std::min(ExpectedSize, BlockSize) * 2 + 2, FirstBufferSize, BlockSize)),
      FBuffer(std::make_unique_for_overwrite<char[]>(FCapacity)), FReport(std::move(Report)) {}

bool TLineReader::ReadAll(TLineSink& Sink) {
  bool LineFeedEnds = !DataHasCarriageReturn();
  if (FCancelled)
    return false;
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
    SplitBuffered(Sink, Terminator, More);
  }
  if (FBegin < FEnd)
    Sink.Line({FBuffer.get() + FBegin, FEnd - FBegin}, leNone);
  FBegin = FEnd = FScan = 0;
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

} // namespace kest
