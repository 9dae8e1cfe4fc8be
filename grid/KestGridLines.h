// Cutting lines into cell texts and joining cell texts into lines: what the
// file and the clipboard text exchange share. Internal to the grid.
#pragma once

#include <cstddef>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kest::detail {

// Pieces of Line between the occurrences of Separator, left to right; an
// empty separator never matches, so the whole line is one piece. Pieces is
// cleared first; the pieces are views into Line.
void SplitLine(std::string_view Line, std::string_view Separator,
               std::vector<std::string_view>& Pieces);

// The number of pieces as a count of cells; EIntOverflow beyond an int.
int PieceCount(std::span<const std::string_view> Pieces);

// The fields of one record whose fields may be quoted (see
// TKestGrid::Quoting): a quote that never closes takes the rest of Line.
// Returns the text the pieces are views into, in order: Line itself when
// it holds no quote, Texts (overwritten) otherwise.
std::string_view SplitQuotedLine(std::string_view Line, char Separator,
                                 std::vector<std::string_view>& Pieces, std::string& Texts);

// The number of fields SplitQuotedLine cuts Line into, without copying.
std::size_t QuotedFieldCount(std::string_view Line, char Separator);

// One mark per field SplitQuotedLine cuts Line into: '1' for a field that
// began with a quote, '0' for one that did not. Marks is overwritten.
void QuotedFieldMarks(std::string_view Line, char Separator, std::string& Marks);

// What decides whether a field goes in quotes, for one separator: a
// table of the bytes that matter, so that a field is looked at once.
class TFieldScan {
public:
  explicit TFieldScan(char Separator);

  // Kinds (see Breaking and Quoting) of a text with at least fifteen more
  // readable bytes behind it, as the cell store's texts have: a short field
  // is then one test of sixteen bytes, whatever lies behind it. A writer
  // keeps one as a local, so that its tests stay in registers while it
  // writes.
  class TPaddedTest;
  TPaddedTest PaddedTest() const;

  // Whether the writer puts Text in quotes: it holds the separator, a
  // quote, a CR or an LF, or begins or ends with a space.
  bool Quotes(std::string_view Text) const {
    if (Text.empty())
      return false;
    return Text.front() == ' ' || Text.back() == ' ' || Holds(Text) != 0;
  }
  static bool Quotes(std::string_view Text, unsigned Kinds) {
    return !Text.empty() && (Kinds != 0 || Text.front() == ' ' || Text.back() == ' ');
  }
  // Whether Text would read back differently without quotes: it holds the
  // separator, a CR or an LF, or begins with a quote.
  bool Needs(std::string_view Text) const {
    return !Text.empty() && (Text.front() == '"' || (Holds(Text) & Breaking) != 0);
  }
  static bool Needs(std::string_view Text, unsigned Kinds) {
    return !Text.empty() && ((Kinds & Breaking) != 0 || Text.front() == '"');
  }

  static constexpr unsigned char Breaking = 1; // the separator, CR, LF
  static constexpr unsigned char Quoting = 2;  // a quote

  // The kinds of the bytes of Text that matter, or-ed together.
  unsigned Holds(std::string_view Text) const;

private:
  char FSeparator;
  unsigned char FKind[256] = {};
};

class TFieldScan::TPaddedTest {
public:
  explicit TPaddedTest(char Separator)
#if defined(__SSE2__)
      : FSeparator(_mm_set1_epi8(Separator)), FQuote(_mm_set1_epi8('"')),
        FReturn(_mm_set1_epi8('\r')), FFeed(_mm_set1_epi8('\n'))
#else
      : FScan(Separator)
#endif
  {
  }

  unsigned Kinds(std::string_view Text) const {
#if defined(__SSE2__)
    const char* Data = Text.data();
    const std::size_t Size = Text.size();
    if (Size == 0)
      return 0;
    unsigned Found = 0;
    std::size_t At = 0;
    for (; Size - At > 16; At += 16)
      Found |= Test(Data + At, 0xFFFFu);
    // Only the text's own bytes count, not those behind it.
    return Found | Test(Data + At, (1u << (Size - At)) - 1);
#else
    return FScan.Holds(Text);
#endif
  }

private:
#if defined(__SSE2__)
  // The kinds of the sixteen bytes at Data whose bits are in Own; most
  // hold none, and one test tells.
  unsigned Test(const char* Data, unsigned Own) const {
    const __m128i Bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Data));
    const __m128i Breaks = _mm_or_si128(
        _mm_or_si128(_mm_cmpeq_epi8(Bytes, FSeparator), _mm_cmpeq_epi8(Bytes, FReturn)),
        _mm_cmpeq_epi8(Bytes, FFeed));
    const __m128i Quotes = _mm_cmpeq_epi8(Bytes, FQuote);
    if ((static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(Breaks, Quotes))) & Own) == 0)
      return 0;
    return ((static_cast<unsigned>(_mm_movemask_epi8(Breaks)) & Own) != 0 ? Breaking : 0u) |
           ((static_cast<unsigned>(_mm_movemask_epi8(Quotes)) & Own) != 0 ? Quoting : 0u);
  }

  __m128i FSeparator, FQuote, FReturn, FFeed;
#else
  TFieldScan FScan;
#endif
};

inline TFieldScan::TPaddedTest TFieldScan::PaddedTest() const {
  return TPaddedTest(FSeparator);
}

// The bytes of Text in quotes, its quotes doubled.
std::size_t QuotedSize(std::string_view Text);
char* CopyQuoted(char* To, std::string_view Text);

// Copies a short text without a library call; most cells are short.
inline char* CopyText(char* To, std::string_view Text) {
  const std::size_t Size = Text.size();
  const char* From = Text.data();
  if (Size >= 8 && Size <= 16) {
    std::memcpy(To, From, 8);
    std::memcpy(To + Size - 8, From + Size - 8, 8);
  } else if (Size >= 4 && Size < 8) {
    std::memcpy(To, From, 4);
    std::memcpy(To + Size - 4, From + Size - 4, 4);
  } else if (Size < 4) {
    for (std::size_t K = 0; K < Size; ++K)
      To[K] = From[K];
  } else {
    std::memcpy(To, From, Size);
  }
  return To + Size;
}

} // namespace kest::detail
