// Cutting lines into cell texts and joining cell texts into lines: what the
// file and the clipboard text exchange share. Internal to the grid.
#pragma once

#include <cstddef>
#include <cstring>
#include <span>
#include <string>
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

// The fields of one record whose fields may be quoted (see
// TKestGrid::Quoting): a quote that never closes takes the rest of Line.
// Returns the text the pieces are views into, in order: Line itself when
// it holds no quote, Texts (overwritten) otherwise. With Quoted given, it
// says for each field whether it was quoted.
std::string_view SplitQuotedLine(std::string_view Line, char Separator,
                                 std::vector<std::string_view>& Pieces, std::string& Texts,
                                 std::vector<bool>* Quoted);

// The number of fields SplitQuotedLine cuts Line into, without copying.
std::size_t QuotedFieldCount(std::string_view Line, char Separator);

// What decides whether a field goes in quotes, for one separator: a
// table of the bytes that matter, so that a field is looked at once.
class TFieldScan {
public:
  explicit TFieldScan(char Separator);

  // Whether Fields joined by the separator into Joined read back as they
  // are, so that the writer quotes none of them: Joined holds no quote, CR
  // or LF and no more separators than join the fields, and no field begins
  // or ends with a space. Most lines are such, and one look at the line
  // costs less than one at each field.
  bool JoinedAsTheyAre(std::string_view Joined, std::span<const std::string_view> Fields) const;

  // Whether the writer puts Text in quotes: it holds the separator, a
  // quote, a CR or an LF, or begins or ends with a space.
  bool Quotes(std::string_view Text) const {
    if (Text.empty())
      return false;
    return Text.front() == ' ' || Text.back() == ' ' || Holds(Text) != 0;
  }
  // Whether Text would read back differently without quotes: it holds the
  // separator, a CR or an LF, or begins with a quote.
  bool Needs(std::string_view Text) const {
    return !Text.empty() && (Text.front() == '"' || (Holds(Text) & Breaking) != 0);
  }

private:
  static constexpr unsigned char Breaking = 1; // the separator, CR, LF
  static constexpr unsigned char Quoting = 2;  // a quote

  // The kinds of the bytes of Text that matter, or-ed together.
  unsigned Holds(std::string_view Text) const;

  char FSeparator;
  unsigned char FKind[256] = {};
};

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
