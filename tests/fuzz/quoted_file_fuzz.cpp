// Any bytes as a file with quoted fields: LoadFromFile with Quoting gives
// the rows a plain reading of the quoting rules gives, byte by byte, and
// stops with the unclosed-quote error at the line that opened it (with the
// layout kept, at a byte 26 with its error and line); a save with Quoting
// loads back the same cells, and with the layout kept a file read whole
// comes back byte for byte.
//
// Input: a byte whose low bits choose the separator (',', ';', TAB or '|')
// and whose bit 2 keeps the file's layout, then the file.
#include <kest/grid/KestGrid.h>
#include "tests/fuzz/fuzzsupport.h"
#include "tests/fuzz/plaintext.h"
#include "tests/support/gridtable.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace kest;
using kest::fuzz::Check;
using kest::fuzz::Table;
using kest::fuzz::WorkFolder;
using kest::test::Texts;

// --- the rules, one byte at a time ---------------------------------------------------------

struct TReading {
  Table Rows;
  bool Unclosed = false;
  long long QuoteLine = 0; // where the unclosed quote opened, from 1
};

// A record ends at CR LF, LF or a lone CR outside quotes; a field that
// begins with a quote runs to the quote that closes it ("" is one quote),
// and what follows that quote up to the field's end belongs to it. Byte 26
// ends the data; empty lines are no rows.
TReading ReadByRules(std::string_view Data, char Separator) {
  Data = Data.substr(0, Data.find('\x1A'));
  TReading Reading;
  long long Line = 1;
  std::vector<std::string> Record;
  std::string Field;
  bool Empty = true; // the record has no byte yet
  auto EndRecord = [&] {
    Record.push_back(Field);
    if (!(Empty && Record.size() == 1))
      Reading.Rows.push_back(Record);
    Record.clear();
    Field.clear();
    Empty = true;
  };
  std::size_t At = 0;
  bool FieldStart = true;
  while (At < Data.size()) {
    const char Byte = Data[At];
    if (FieldStart && Byte == '"') {
      Empty = false;
      const long long Opened = Line;
      for (++At;; ++At) {
        if (At == Data.size()) {
          Reading.Unclosed = true;
          Reading.QuoteLine = Opened;
          return Reading;
        }
        const char Inside = Data[At];
        if (Inside == '\n' || (Inside == '\r' && (At + 1 == Data.size() || Data[At + 1] != '\n')))
          ++Line;
        if (Inside != '"') {
          Field += Inside;
          continue;
        }
        if (At + 1 < Data.size() && Data[At + 1] == '"') {
          Field += '"';
          ++At;
          continue;
        }
        ++At;
        break;
      }
      FieldStart = false;
      continue;
    }
    FieldStart = false;
    if (Byte == '\r' || Byte == '\n') {
      At += Byte == '\r' && At + 1 < Data.size() && Data[At + 1] == '\n' ? 2 : 1;
      ++Line;
      EndRecord();
      FieldStart = true;
      continue;
    }
    Empty = false;
    ++At;
    if (Byte == Separator) {
      Record.push_back(Field);
      Field.clear();
      FieldStart = true;
      continue;
    }
    Field += Byte;
  }
  if (!Empty)
    EndRecord();
  return Reading;
}

// --- the grid --------------------------------------------------------------------------

std::string WriteFile(std::string_view Bytes) {
  const std::string Name = (WorkFolder() / "quoted.csv").string();
  const int Fd = ::open(Name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  Check(Fd >= 0, "writing the input");
  while (!Bytes.empty()) {
    const ssize_t Done = ::write(Fd, Bytes.data(), Bytes.size());
    Check(Done > 0, "writing the input");
    Bytes.remove_prefix(static_cast<std::size_t>(Done));
  }
  ::close(Fd);
  return Name;
}

// The rows read by the rules, as the grid shows them: every row as wide as
// the widest, the missing cells empty.
Table Widened(Table Rows) {
  std::size_t Widest = 1;
  for (const std::vector<std::string>& Row : Rows)
    Widest = std::max(Widest, Row.size());
  for (std::vector<std::string>& Row : Rows)
    Row.resize(Widest);
  if (Rows.empty())
    Rows.push_back(std::vector<std::string>(1));
  return Rows;
}

Table WithoutEmptyRows(Table Rows) {
  std::erase_if(Rows, [](const std::vector<std::string>& Row) {
    return std::all_of(Row.begin(), Row.end(),
                       [](const std::string& Cell) { return Cell.empty(); });
  });
  return Rows;
}

std::string UnclosedMessage(const std::string& Name, long long Line) {
  return "File " + Name + ": the quote opened in line " + std::to_string(Line) + " is never closed";
}

std::string EndOfDataMessage(const std::string& Name, long long Line) {
  return "File " + Name + ": line " + std::to_string(Line) +
         " holds the end-of-file mark (byte 26), the rest of the file is not read";
}

// The line a byte 26 in Data stands in, from 1, counting CR LF, a lone CR
// and a lone LF as one line break each, inside quotes or not; 0 without one.
long long EndOfDataLine(std::string_view Data) {
  const std::size_t Stop = Data.find('\x1A');
  if (Stop == std::string_view::npos)
    return 0;
  long long Line = 1;
  for (std::size_t At = 0; At < Stop; ++At)
    if (Data[At] == '\n' || (Data[At] == '\r' && (At + 1 == Stop || Data[At + 1] != '\n')))
      ++Line;
  return Line;
}

// A row whose cells are all empty saves as an empty line, which is no row,
// where the grid has one column; with the layout kept, an empty line was
// such a row and comes back as one.
bool SurvivesSaving(const Table& Cells) {
  if (Cells.empty() || Cells.front().size() != 1)
    return true;
  for (const std::vector<std::string>& Row : Cells)
    if (Row.front().empty())
      return false;
  return true;
}

// Bytes of a file named Name, whole.
std::string ReadFile(const std::string& Name) {
  const int Fd = ::open(Name.c_str(), O_RDONLY | O_CLOEXEC);
  Check(Fd >= 0, "reading the saved file");
  std::string Bytes;
  char Block[4096];
  for (ssize_t Got; (Got = ::read(Fd, Block, sizeof Block)) > 0;)
    Bytes.append(Block, static_cast<std::size_t>(Got));
  ::close(Fd);
  return Bytes;
}

void CheckSavedAndLoaded(TKestGrid& Grid, const std::string& Separator, bool KeepLayout,
                         std::string_view Original) {
  const Table Before = Texts(Grid);
  const std::string Saved = (WorkFolder() / "saved.csv").string();
  Grid.SaveToFile(Saved, Separator);
  if (KeepLayout)
    Check(ReadFile(Saved) == Original, "an unchanged file comes back byte for byte");
  if (!SurvivesSaving(Before))
    return;
  TKestGrid Loaded;
  Loaded.SetFixedRows(0);
  Loaded.SetFixedCols(0);
  Loaded.SetQuoting(true);
  Loaded.SetKeepFileLayout(KeepLayout);
  Loaded.LoadFromFile(Saved, Separator);
  Check(Texts(Loaded) == Before, "a saved grid loads back the same");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  if (Size < 1)
    return 0;
  static const char Separators[] = {',', ';', '\t', '|'};
  const char Separator = Separators[Data[0] & 3];
  const bool KeepLayout = (Data[0] & 4) != 0;
  const std::string_view Bytes(reinterpret_cast<const char*>(Data) + 1, Size - 1);
  const std::string Name = WriteFile(Bytes);
  const std::string SeparatorText(1, Separator);

  TKestGrid Grid;
  Grid.SetFixedRows(0);
  Grid.SetFixedCols(0);
  Grid.SetQuoting(true);
  Grid.SetKeepFileLayout(KeepLayout);
  TReading Expected = ReadByRules(Bytes, Separator);
  // A kept layout takes a byte-order mark off the first cell, and a byte
  // 26 stops the load with its own error, in place of a quote it cut off.
  std::string_view Read = Bytes;
  if (KeepLayout && Bytes.starts_with("\xEF\xBB\xBF")) {
    Read.remove_prefix(3);
    Expected = ReadByRules(Read, Separator);
  }
  const long long StoppedAt = KeepLayout ? EndOfDataLine(Read) : 0;
  const bool Stops = Expected.Unclosed || StoppedAt > 0;
  try {
    Grid.LoadFromFile(Name, SeparatorText);
    Check(!Stops, "a quote that never closes or, with the layout kept, a byte 26 stops the load");
  } catch (const KestGridError& E) {
    Check(Stops, "a load stops only at a quote that never closes or a byte 26", E.Message());
    Check(E.Message() == (StoppedAt > 0 ? EndOfDataMessage(Name, StoppedAt)
                                        : UnclosedMessage(Name, Expected.QuoteLine)),
          "the error names the line", E.Message());
    Check(!Grid.LoadComplete(), "a stopped load is not complete");
  }
  if (!KeepLayout) {
    Check(Texts(Grid) == Widened(Expected.Rows), "the rows are the records' fields");
  } else {
    // Empty lines stay rows of no cells when the layout is kept.
    Check(WithoutEmptyRows(Texts(Grid)) == WithoutEmptyRows(Widened(Expected.Rows)),
          "with the layout kept, the rows are the records' fields");
  }
  if (!Stops)
    CheckSavedAndLoaded(Grid, SeparatorText, KeepLayout, Bytes);
  return 0;
}
