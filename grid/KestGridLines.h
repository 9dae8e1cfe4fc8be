// Cutting lines into cell texts and joining cell texts into lines: what the
// file and the clipboard text exchange share. Internal to the grid.
#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>
#include <vector>

namespace kest::detail {

// Pieces of Line between the occurrences of Separator, left to right; an
// empty separator never matches, so the whole line is one piece. Pieces is
// cleared first; the pieces are views into Line.
void SplitLine(std::string_view Line, std::string_view Separator,
               std::vector<std::string_view>& Pieces);

// The number of pieces as a count of cells; EIntOverflow beyond an int.
int PieceCount(const std::vector<std::string_view>& Pieces);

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
