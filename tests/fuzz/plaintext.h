// The separated text format the plain way, and the folder for the files the
// fuzz targets save: what the file target and the reference grid share.
#pragma once

#include "bench/workfolder.h"
#include "tests/support/gridtable.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace kest::fuzz {

inline constexpr char EndOfData = 26;

// The pieces of Line between the occurrences of Separator; an empty
// separator leaves the line whole.
inline std::vector<std::string> SplitLine(std::string_view Line, std::string_view Separator) {
  if (Separator.empty())
    return {std::string(Line)};
  std::vector<std::string> Pieces;
  for (std::size_t At = Line.find(Separator); At != std::string_view::npos;
       At = Line.find(Separator)) {
    Pieces.emplace_back(Line.substr(0, At));
    Line.remove_prefix(At + Separator.size());
  }
  Pieces.emplace_back(Line);
  return Pieces;
}

// Every line of the data, empty ones included: the data ends at byte 26;
// lines end at a CR (an LF right after it belongs to the line end), or at
// an LF in data without any CR; the last line needs no end.
inline std::vector<std::string> FileLines(std::string_view Data) {
  Data = Data.substr(0, Data.find(EndOfData));
  const bool CarriageReturns = Data.find('\r') != std::string_view::npos;
  const char Terminator = CarriageReturns ? '\r' : '\n';
  std::vector<std::string> Lines;
  while (!Data.empty()) {
    std::size_t End = Data.find(Terminator);
    Lines.emplace_back(Data.substr(0, End));
    if (End == std::string_view::npos)
      break;
    Data.remove_prefix(End + 1);
    if (CarriageReturns && Data.starts_with('\n'))
      Data.remove_prefix(1);
  }
  return Lines;
}

using kest::test::Table;

// Whether a separator's start is also its end, so that joining texts can
// make a separator that none of them holds.
inline bool HasBorder(std::string_view Separator) {
  for (std::size_t Length = 1; Length < Separator.size(); ++Length)
    if (Separator.substr(0, Length) == Separator.substr(Separator.size() - Length))
      return true;
  return false;
}

// The round trip holds for a grid whose texts hold no line end and no
// separator, when that separator cannot overlap itself (then joining texts
// makes no new separator), is not empty unless the grid is one column, and
// the grid is not one column with an empty cell (an empty line, which
// loading skips).
inline bool SurvivesRoundTrip(const Table& Cells, const std::string& Separator) {
  if (Separator.find_first_of("\r\n\x1A") != std::string::npos || HasBorder(Separator))
    return false;
  if (Separator.empty() && !Cells.empty() && Cells.front().size() > 1)
    return false; // the cells of a row would run together
  for (const auto& Row : Cells)
    for (const std::string& Text : Row) {
      if (Text.find_first_of("\r\n\x1A") != std::string::npos)
        return false;
      if (!Separator.empty() && Text.find(Separator) != std::string::npos)
        return false;
      if (Row.size() == 1 && Text.empty())
        return false;
    }
  return true;
}

} // namespace kest::fuzz
