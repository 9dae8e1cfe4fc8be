// Paste and cut are all or nothing when memory runs out: under every limit
// of the address space from one that fails at once to one that lets the
// operation through, the operation either raises EOutOfMemory and leaves
// the grid (cells, objects, counts, marks, current cell) and the clipboard
// exactly as they were, or completes. Each limit is tried in a child
// process of its own, forked from a grid that is ready for the operation.
#include <kest/grid/KestGrid.h>
#include "grid/KestGridAccess.h"
#include "tests/grid/gridfiles.h"
#include "tests/support/childprocess.h"
#include "tests/support/errors.h"
#include "tests/support/gridinput.h"
#include "tests/support/params.h"
#include "tests/support/tempfolder.h"

#include <kest/platform/clipboard.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <functional>
#include <new>
#include <string>

namespace kest::test {
namespace {

namespace fs = std::filesystem;

const std::string OutOfMemory = ErrorText<EOutOfMemory>(msg::OutOfMemory);
constexpr std::size_t KiB = 1024;
constexpr int LoadedRows = 8000;
constexpr int LoadedCols = 6;
constexpr std::size_t LongText = std::size_t{1} << 20; // a text of a block of its own

// --- the grids -------------------------------------------------------------------

// Rows of six cells as a file holds them, loaded: every row a compact one.
void LoadRows(TKestGrid& Grid, const fs::path& Dir) {
  std::string Text;
  for (int R = 0; R < LoadedRows; ++R) {
    Text += "row" + std::to_string(R);
    for (int C = 1; C < LoadedCols; ++C)
      Text += "\tcell " + std::to_string(C) + "," + std::to_string(R);
    Text += "\r\n";
  }
  const fs::path File = Dir / "rows.txt";
  WriteBytes(File, Text);
  Grid.LoadFromFile(File.string(), "\t");
}

// The same cells written one by one: every row an expanded one.
void WriteRows(TKestGrid& Grid, int Rows) {
  Grid.SetColCount(LoadedCols);
  Grid.SetRowCount(Rows);
  for (int R = 0; R < Rows; ++R)
    for (int C = 0; C < LoadedCols; ++C)
      Grid.SetCells(C, R, "cell " + std::to_string(C) + "," + std::to_string(R));
}

// A few objects and marks that a failed operation must leave in place.
void AddObjectsAndMarks(TKestGrid& Grid, const std::string& Marks) {
  Grid.SetObjects(1, 2, 12);
  Grid.SetObjects(3, 2500, 32500);
  Grid.SetObjects(0, Grid.RowCount() - 1, 7);
  Grid.SetSelectMethod(smFree);
  SetMarkMap(Grid, Marks);
}

// The marks of the cells Left..Right of rows Top..Bottom, as SetMarkMap
// takes them.
std::string MarkedBox(int Left, int Top, int Right, int Bottom) {
  std::string Row(LoadedCols, '0');
  for (int C = Left; C <= Right; ++C)
    Row[static_cast<std::size_t>(C)] = '1';
  std::string Map;
  for (int R = Top; R <= Bottom; ++R)
    Map += std::to_string(R) + ":" + Row + " ";
  return Map;
}

// Lines of Fields fields, line K field F holding "pK.F" and Padding bytes
// more, joined by TAB and CR LF.
std::string PastedLines(int Lines, int Fields, std::size_t Padding = 0) {
  std::string Text;
  for (int K = 0; K < Lines; ++K) {
    for (int F = 0; F < Fields; ++F)
      Text += (F > 0 ? "\t" : "") + ("p" + std::to_string(K) + "." + std::to_string(F)) +
              std::string(Padding, 'x');
    Text += "\r\n";
  }
  return Text;
}

// Everything a failed operation must leave as it found it: the counts, the
// fixed lines, the current cell, the marks, the clipboard, and the text and
// object of every cell inside the counts and of two lines beyond them.
std::string Snapshot(const TKestGrid& Grid) {
  std::string Text = std::to_string(Grid.ColCount()) + "x" + std::to_string(Grid.RowCount()) +
                     " fixed " + std::to_string(Grid.FixedCols()) + "x" +
                     std::to_string(Grid.FixedRows()) + " at " + std::to_string(Grid.Col()) + "," +
                     std::to_string(Grid.Row()) + "\nmarks " + MarkMap(Grid) + "\nclipboard " +
                     (Clipboard().HasText() ? Clipboard().Text() : "none") + "\n";
  for (int R = 0; R < Grid.RowCount() + 2; ++R) {
    Text += std::to_string(R) + ":";
    for (int C = 0; C < Grid.ColCount() + 2; ++C) {
      Text += Grid.CellView(C, R);
      if (const std::intptr_t Object = Grid.Objects(C, R))
        Text += "#" + std::to_string(Object);
      Text += "|";
    }
    Text += "\n";
  }
  return Text;
}

// The first line where two snapshots differ, for a report that says where
// a half-done operation left its traces.
std::string FirstDifference(const std::string& Actual, const std::string& Expected) {
  std::size_t Line = 0;
  for (std::size_t At = 0;; ++Line) {
    const std::size_t ActualEnd = Actual.find('\n', At);
    const std::size_t ExpectedEnd = Expected.find('\n', At);
    const std::string ActualLine = Actual.substr(At, ActualEnd - At);
    const std::string ExpectedLine = Expected.substr(At, ExpectedEnd - At);
    if (ActualLine != ExpectedLine)
      return "line " + std::to_string(Line) + " \"" + ActualLine.substr(0, 200) +
             "\", expected \"" + ExpectedLine.substr(0, 200) + "\"";
    if (ActualEnd == std::string::npos || ExpectedEnd == std::string::npos)
      return "the lengths";
    At = ActualEnd + 1;
  }
}

// --- the stepped limits ----------------------------------------------------------

// Memory the heap holds free would let an operation through under any
// limit, and a test process has plenty of it. A child therefore takes it
// first, under a limit of the address space it holds, in pieces down to a
// few bytes, so that the operation has to ask the system for what it
// needs. The last and smallest pieces go back, a few kilobytes, as a
// process that has just been refused memory still has them: room for the
// error's own message. The other pieces stay taken until the child ends.
void TakeFreeHeap(std::size_t Held) {
  constexpr std::size_t ErrorRoom = 4 * KiB;
  struct TPiece {
    TPiece* Next;
    std::size_t Size;
  };
  LimitAddressSpace(Held);
  TPiece* Taken = nullptr;
  // A heap that is full hands a request on to another one (the threads of
  // an earlier load left some): pass after pass until none has anything.
  for (bool Took = true; Took;) {
    Took = false;
    for (std::size_t Size = std::size_t{1} << 20; Size >= sizeof(TPiece); Size /= 2)
      for (void* Memory; (Memory = std::malloc(Size)) != nullptr; Took = true)
        Taken = new (Memory) TPiece{Taken, Size};
  }
  for (std::size_t Freed = 0; Taken && Freed < ErrorRoom;) {
    TPiece* Next = Taken->Next;
    Freed += Taken->Size;
    std::free(Taken);
    Taken = Next;
  }
  asm volatile("" : : "r"(Taken) : "memory"); // the pieces are kept, not optimised away
}

struct TClipboardMemoryCase : TNamedCase {
  // Makes the grid and the clipboard ready; the directory takes files.
  std::function<void(TKestGrid&, const fs::path&)> Prepare;
  bool Cut; // otherwise a paste
  std::size_t Step;
};

class ClipboardMemory : public testing::TestWithParam<TClipboardMemoryCase> {
protected:
  void SetUp() override {
    if (AddressSanitizer)
      GTEST_SKIP() << "ASan's allocator ends the process where memory runs out";
  }
  void TearDown() override { SetClipboard(nullptr); }

  void Run(TKestGrid& Grid) const {
    if (GetParam().Cut)
      TKestGridAccess::CutToClipboard(Grid);
    else
      TKestGridAccess::PasteFromClipboard(Grid);
  }

  TTempFolder Folder{"kest_clipmemory"};
};

// The steps of a case end where the operation completes, at the latest
// after this many.
constexpr std::size_t MaxSteps = 400;

TEST_P(ClipboardMemory, EveryLimitLeavesTheGridAsItWasOrCompletes) {
  const TClipboardMemoryCase& Case = GetParam();
  TKestGrid Grid;
  Case.Prepare(Grid, Folder.Path());
  const std::string Before = Snapshot(Grid);
  // Without a limit, in a child as well: memory the operation freed in
  // this process would be there for the steps to take.
  const std::string Expected = InChild([&] {
    Run(Grid);
    return Snapshot(Grid);
  });
  ASSERT_NE(Before, Expected) << "the operation changes nothing";
  int Failed = 0;
  bool Completed = false;
  std::size_t Extra = 0;
  for (std::size_t Steps = 0; Steps < MaxSteps && !Completed; ++Steps, Extra += Case.Step) {
    // "done" or "raised", and after a comma what was wrong.
    const std::string Report = InChild([&] {
      const std::size_t Held = AddressSpace();
      TakeFreeHeap(Held);
      LimitAddressSpace(Held + Extra);
      std::exception_ptr Failure; // nothing that takes memory before the limit goes
      try {
        Run(Grid);
      } catch (...) {
        Failure = std::current_exception();
      }
      LimitAddressSpace(RLIM_INFINITY);
      const std::string After = Snapshot(Grid);
      if (!Failure)
        return After == Expected ? "done" : "done, but " + FirstDifference(After, Expected);
      const std::string Error = Raised([&] { std::rethrow_exception(Failure); });
      if (Error != OutOfMemory)
        return "raised " + Error;
      return After == Before ? "raised" : "raised, but " + FirstDifference(After, Before);
    });
    Completed = Report.starts_with("done");
    Failed += Report.starts_with("raised");
    if (Report != "done" && Report != "raised")
      ADD_FAILURE() << "limit +" << Extra / KiB << " KiB: " << Report;
  }
  EXPECT_TRUE(Completed) << "still failing at +" << Extra / KiB << " KiB";
  EXPECT_GT(Failed, 0) << "the smallest limit let the operation through";
}

// Pastes at the current cell; the marks say where a cut takes its cells.
void PasteAt(TKestGrid& Grid, int Col, int Row, const std::string& Text) {
  Grid.SetPasteToCursor(true);
  Grid.SetCol(Col);
  Grid.SetRow(Row);
  Clipboard().SetText(Text);
}

INSTANTIATE_TEST_SUITE_P(
    PasteAndCut, ClipboardMemory,
    testing::Values(
        TClipboardMemoryCase{"paste of short lines over loaded rows",
                             [](TKestGrid& Grid, const fs::path& Dir) {
                               LoadRows(Grid, Dir);
                               AddObjectsAndMarks(Grid, MarkedBox(1, 10, 2, 12));
                               PasteAt(Grid, 1, 2000, PastedLines(3000, 2));
                             },
                             false, 16 * KiB},
        TClipboardMemoryCase{"paste that grows the grid at its corner",
                             [](TKestGrid& Grid, const fs::path& Dir) {
                               LoadRows(Grid, Dir);
                               AddObjectsAndMarks(Grid, MarkedBox(0, 7990, 5, 7999));
                               PasteAt(Grid, LoadedCols - 2, LoadedRows - 1000,
                                       PastedLines(2000, 4));
                             },
                             false, 16 * KiB},
        TClipboardMemoryCase{"paste of whole rows over rows written cell by cell",
                             [](TKestGrid& Grid, const fs::path&) {
                               WriteRows(Grid, 4000);
                               AddObjectsAndMarks(Grid, MarkedBox(2, 100, 3, 110));
                               PasteAt(Grid, 0, 500, PastedLines(2000, LoadedCols));
                             },
                             false, 16 * KiB},
        TClipboardMemoryCase{"paste into the middle of rows written cell by cell",
                             [](TKestGrid& Grid, const fs::path&) {
                               WriteRows(Grid, 4000);
                               AddObjectsAndMarks(Grid, "");
                               PasteAt(Grid, 2, 1000, PastedLines(2000, 2));
                             },
                             false, 16 * KiB},
        TClipboardMemoryCase{"paste of quoted fields",
                             [](TKestGrid& Grid, const fs::path& Dir) {
                               LoadRows(Grid, Dir);
                               AddObjectsAndMarks(Grid, "");
                               Grid.SetQuoting(true);
                               std::string Text;
                               for (int K = 0; K < 1500; ++K)
                                 Text += "\"q\"\"" + std::to_string(K) + "\tx\r\ny\"\tplain\r\n";
                               PasteAt(Grid, 3, 4000, Text);
                             },
                             false, 16 * KiB},
        TClipboardMemoryCase{"paste of long fields over long texts",
                             [](TKestGrid& Grid, const fs::path&) {
                               WriteRows(Grid, 50);
                               for (int R = 20; R < 23; ++R)
                                 Grid.SetCells(2, R, std::string(LongText + 10, 'o'));
                               AddObjectsAndMarks(Grid, "");
                               PasteAt(Grid, 2, 20, PastedLines(3, 2, LongText));
                             },
                             false, 256 * KiB},
        TClipboardMemoryCase{"cut of whole loaded rows",
                             [](TKestGrid& Grid, const fs::path& Dir) {
                               LoadRows(Grid, Dir);
                               AddObjectsAndMarks(Grid, MarkedBox(0, 100, LoadedCols - 1, 6000));
                               Clipboard().SetText("before");
                             },
                             true, 16 * KiB},
        TClipboardMemoryCase{"cut of a box inside loaded rows",
                             [](TKestGrid& Grid, const fs::path& Dir) {
                               LoadRows(Grid, Dir);
                               AddObjectsAndMarks(Grid, MarkedBox(2, 100, 3, 6000));
                               Clipboard().SetText("before");
                             },
                             true, 16 * KiB},
        TClipboardMemoryCase{"cut of cells marked one by one in rows written cell by cell",
                             [](TKestGrid& Grid, const fs::path&) {
                               WriteRows(Grid, 4000);
                               std::string Marks;
                               for (int R = 0; R < 4000; R += 2)
                                 Marks += std::to_string(R) + ":" + (R % 4 ? "100001 " : "010100 ");
                               AddObjectsAndMarks(Grid, Marks);
                               Clipboard().SetText("before");
                             },
                             true, 16 * KiB}),
    CaseName());

} // namespace
} // namespace kest::test
