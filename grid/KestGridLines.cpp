// Line splitting shared by the file and the clipboard text exchange.
#include "grid/KestGridLines.h"

#include <kest/platform/sysutils.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <climits>
#include <cstdint>

namespace kest::detail {

namespace {

constexpr char Quote = '"';

// Where Byte next occurs in Line from At on, or Line's size. Fields are
// short: one test of sixteen bytes mostly finds the end, at less than a
// library call per field costs; the last bytes of the line go one by one.
std::size_t NextOf(std::string_view Line, char Byte, std::size_t At) {
  const char* Data = Line.data();
  const std::size_t Size = Line.size();
#if defined(__SSE2__)
  const __m128i Wanted = _mm_set1_epi8(Byte);
  for (; At + 16 <= Size; At += 16) {
    const __m128i Bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Data + At));
    if (const unsigned Mask =
            static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(Bytes, Wanted)));
        Mask != 0)
      return At + static_cast<std::size_t>(__builtin_ctz(Mask));
  }
#endif
  while (At < Size && Data[At] != Byte)
    ++At;
  return At;
}

// Pieces of Line between the occurrences of Separator. Cells are short, so
// rather than one library search per cell this tests sixteen bytes at a
// time and takes the separators from the bit mask.
void SplitOnByte(std::string_view Line, char Separator, std::vector<std::string_view>& Pieces) {
  const char* Data = Line.data();
  const std::size_t Size = Line.size();
  std::size_t Start = 0;
  std::size_t At = 0;
  auto Cut = [&](std::size_t End) {
    Pieces.emplace_back(Data + Start, End - Start);
    Start = End + 1;
  };
#if defined(__SSE2__)
  const __m128i Wanted = _mm_set1_epi8(Separator);
  auto Hits = [&](std::size_t From) {
    const __m128i Bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Data + From));
    return static_cast<std::uint64_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(Bytes, Wanted)));
  };
  // Sixty-four bytes per mask where the line allows: the loop over a mask
  // ends with a missed branch, and fewer masks miss fewer.
  for (; At + 64 <= Size; At += 64)
    for (std::uint64_t Mask =
             Hits(At) | Hits(At + 16) << 16 | Hits(At + 32) << 32 | Hits(At + 48) << 48;
         Mask != 0; Mask &= Mask - 1)
      Cut(At + static_cast<std::size_t>(__builtin_ctzll(Mask)));
  for (; At + 16 <= Size; At += 16) {
    const __m128i Bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Data + At));
    for (unsigned Mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(Bytes, Wanted)));
         Mask != 0; Mask &= Mask - 1)
      Cut(At + static_cast<std::size_t>(__builtin_ctz(Mask)));
  }
#endif
  for (; At < Size; ++At)
    if (Data[At] == Separator)
      Cut(At);
  Pieces.emplace_back(Data + Start, Size - Start);
}

} // namespace

void SplitLine(std::string_view Line, std::string_view Separator,
               std::vector<std::string_view>& Pieces) {
  Pieces.clear();
  if (Separator.empty()) {
    Pieces.push_back(Line);
    return;
  }
  if (Separator.size() == 1) {
    SplitOnByte(Line, Separator[0], Pieces);
    return;
  }
  std::size_t Start = 0;
  for (std::size_t At = Line.find(Separator); At != std::string_view::npos;
       At = Line.find(Separator, Start)) {
    Pieces.push_back(Line.substr(Start, At - Start));
    Start = At + Separator.size();
  }
  Pieces.push_back(Line.substr(Start));
}

std::string_view SplitQuotedLine(std::string_view Line, char Separator,
                                 std::vector<std::string_view>& Pieces, std::string& Texts) {
  Pieces.clear();
  if (Line.find(Quote) == std::string_view::npos) {
    SplitOnByte(Line, Separator, Pieces);
    return Line;
  }
  // The unquoted texts are never longer than the line, so the pieces stay
  // where they were written.
  Texts.resize(Line.size());
  char* const Begin = Texts.data();
  char* To = Begin;
  auto Take = [&](std::size_t From, std::size_t End) {
    To = CopyText(To, Line.substr(From, End - From));
  };
  std::size_t At = 0;
  for (;;) {
    char* const Field = To;
    if (At < Line.size() && Line[At] == Quote)
      for (++At;;) {
        const std::size_t Close = NextOf(Line, Quote, At);
        Take(At, Close);
        if (Close == Line.size()) {
          At = Close;
          break;
        }
        At = Close + 1;
        if (At == Line.size() || Line[At] != Quote)
          break;
        *To++ = Quote; // a doubled quote
        ++At;
      }
    const std::size_t Stop = NextOf(Line, Separator, At);
    Take(At, Stop);
    Pieces.emplace_back(Field, static_cast<std::size_t>(To - Field));
    if (Stop == Line.size())
      break;
    At = Stop + 1;
  }
  Texts.resize(static_cast<std::size_t>(To - Begin));
  return Texts;
}

namespace {

// Hands each field of Line, as SplitQuotedLine cuts it, to Visit: whether
// it began with a quote. Nothing is copied.
template <class TVisit>
void VisitQuotedFields(std::string_view Line, char Separator, TVisit&& Visit) {
  for (std::size_t At = 0;;) {
    const bool Quoted = At < Line.size() && Line[At] == Quote;
    if (Quoted)
      for (++At;;) {
        const std::size_t Close = Line.find(Quote, At);
        if (Close == std::string_view::npos) { // the rest of the line
          Visit(true);
          return;
        }
        At = Close + 1;
        if (At == Line.size() || Line[At] != Quote)
          break;
        ++At;
      }
    Visit(Quoted);
    At = Line.find(Separator, At);
    if (At == std::string_view::npos)
      return;
    ++At;
  }
}

} // namespace

std::size_t QuotedFieldCount(std::string_view Line, char Separator) {
  std::size_t Fields = 0;
  VisitQuotedFields(Line, Separator, [&](bool) { ++Fields; });
  return Fields;
}

void QuotedFieldMarks(std::string_view Line, char Separator, std::string& Marks) {
  Marks.clear();
  VisitQuotedFields(Line, Separator, [&](bool Quoted) { Marks += Quoted ? '1' : '0'; });
}

TFieldScan::TFieldScan(char Separator) : FSeparator(Separator) {
  FKind[static_cast<unsigned char>(Separator)] |= Breaking;
  FKind[static_cast<unsigned char>('\r')] |= Breaking;
  FKind[static_cast<unsigned char>('\n')] |= Breaking;
  FKind[static_cast<unsigned char>(Quote)] |= Quoting;
}

unsigned TFieldScan::Holds(std::string_view Text) const {
  const char* Data = Text.data();
  const std::size_t Size = Text.size();
  std::size_t At = 0;
  unsigned Kinds = 0;
#if defined(__SSE2__)
  // Sixteen bytes per test for the long texts; short ones go by the table.
  if (Size >= 16) {
    const __m128i Separator = _mm_set1_epi8(FSeparator);
    const __m128i Quotes = _mm_set1_epi8(Quote);
    const __m128i Return = _mm_set1_epi8('\r');
    const __m128i Feed = _mm_set1_epi8('\n');
    __m128i BreakHits = _mm_setzero_si128();
    __m128i QuoteHits = _mm_setzero_si128();
    auto Test = [&](std::size_t From) {
      const __m128i Bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Data + From));
      BreakHits =
          _mm_or_si128(BreakHits, _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(Bytes, Separator),
                                                            _mm_cmpeq_epi8(Bytes, Return)),
                                               _mm_cmpeq_epi8(Bytes, Feed)));
      QuoteHits = _mm_or_si128(QuoteHits, _mm_cmpeq_epi8(Bytes, Quotes));
    };
    for (; At + 16 <= Size; At += 16)
      Test(At);
    if (At < Size) // the last bytes, in a test that ends with the text
      Test(Size - 16);
    Kinds |= _mm_movemask_epi8(BreakHits) != 0 ? Breaking : 0u;
    Kinds |= _mm_movemask_epi8(QuoteHits) != 0 ? Quoting : 0u;
    return Kinds;
  }
#endif
  for (; At < Size; ++At)
    Kinds |= FKind[static_cast<unsigned char>(Data[At])];
  return Kinds;
}

std::size_t QuotedSize(std::string_view Text) {
  return Text.size() + 2 + static_cast<std::size_t>(std::count(Text.begin(), Text.end(), Quote));
}

char* CopyQuoted(char* To, std::string_view Text) {
  *To++ = Quote;
  for (std::size_t At = 0;;) {
    const std::size_t Next = Text.find(Quote, At);
    if (Next == std::string_view::npos) {
      To = CopyText(To, Text.substr(At));
      break;
    }
    To = CopyText(To, Text.substr(At, Next + 1 - At));
    *To++ = Quote;
    At = Next + 1;
  }
  *To++ = Quote;
  return To;
}

int PieceCount(std::span<const std::string_view> Pieces) {
  if (Pieces.size() > static_cast<std::size_t>(INT_MAX))
    throw EIntOverflow(msg::IntOverflow);
  return static_cast<int>(Pieces.size());
}

} // namespace kest::detail
