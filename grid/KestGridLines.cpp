// Line splitting shared by the file and the clipboard text exchange.
#include "grid/KestGridLines.h"

#include <kest/platform/sysutils.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <climits>
#include <cstdint>

namespace kest::detail {

namespace {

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

int PieceCount(const std::vector<std::string_view>& Pieces) {
  if (Pieces.size() > static_cast<std::size_t>(INT_MAX))
    throw EIntOverflow(msg::IntOverflow);
  return static_cast<int>(Pieces.size());
}

} // namespace kest::detail
