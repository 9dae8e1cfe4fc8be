// Text and object storage of a grid, independent of the grid's counts.
//
// Memory is the cost that matters for big grids, so a cell is one 8-byte
// reference into large shared byte blocks instead of a string of its own.
// Rows and columns are reached through two index maps (logical index ->
// physical slot), which makes moving, swapping and permuting whole rows or
// columns a matter of moving 4-byte map entries, never cell texts. Objects
// live in a hash map that is empty, and free, while no cell carries one.
//
// A row loaded as a whole line costs less still: until one of its cells is
// written it is a compact record in the blocks (its first column, the
// lengths of its cells and their texts back to back) reached through one
// 8-byte word, so a loaded grid is about the size of its text. The first
// write turns the row into references to the record's texts where they
// lie; rows that are written cell by cell have only that form.
//
// Rewritten texts leave garbage in the blocks; once the garbage outgrows the
// live text the blocks are rebuilt, so the cost is amortised over the writes.
// Running out of memory (std::bad_alloc) leaves the store as it was: a
// rebuild that finds no memory is left for later, and a write takes its
// memory before it changes a cell.
// A view returned by Get() stays valid until the next change of the store,
// and TextPadding - 1 readable bytes follow every text it shows, so that a
// reader may test a short text sixteen bytes at a time.
#pragma once

#include <kest/platform/bigmemory.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kest {

class TCellStore {
public:
  static constexpr std::size_t TextPadding = 16;

  TCellStore();
  ~TCellStore();
  TCellStore(const TCellStore&) = delete;
  TCellStore& operator=(const TCellStore&) = delete;

  // Cells are addressed by column and row, both >= 0 (callers check); a
  // cell that was never written reads as the empty text and object 0.
  std::string_view Get(int Col, int Row) const;
  void Set(int Col, int Row, std::string_view Text);
  // Set for the cells FirstCol, FirstCol + 1, ... of one row, finding the
  // row once: for loading whole lines.
  void SetRow(int Row, int FirstCol, std::span<const std::string_view> Texts);
  // Set for the cells FirstRow, FirstRow + 1, ... of one column.
  void SetCol(int Col, int FirstRow, std::span<const std::string_view> Texts);
  // SetRow for texts that are pieces of Line (views into it, in order), as
  // a loader has them. A row that holds no texts beyond the pieces' columns
  // becomes a compact record of them; otherwise the line is copied once and
  // each piece referenced where it lies in the copy, the bytes between them
  // left as garbage, and where those would outweigh the texts this is
  // SetRow.
  void SetRowPieces(int Row, int FirstCol, std::string_view Line,
                    std::span<const std::string_view> Pieces);
  // Get for the cells FirstCol, FirstCol + 1, ... of one row, finding the
  // row once: for writing whole lines.
  void GetRow(int Row, int FirstCol, std::span<std::string_view> Texts) const;
  std::intptr_t Object(int Col, int Row) const;
  void SetObject(int Col, int Row, std::intptr_t Value);
  void SwapCells(int Col1, int Row1, int Col2, int Row2);

  // A hint for walks over rows that lie anywhere in memory (as they do once
  // sorted): fetches the references of rows First..First+Count-1, then the
  // first byte of each one's text in FirstCol and the last byte of its text
  // in LastCol, so that the walk over the batch waits for memory once rather
  // than row by row. No effect on content; cells outside the store are
  // ignored.
  void PrefetchRows(int First, int Count, int FirstCol, int LastCol) const;
  // Rows a walk should fetch at a time.
  static constexpr int PrefetchBatch = 64;

  // Empties the texts of Count cells of a row (a column) from First on.
  void ClearRowTexts(int Row, int FirstCol, int Count);
  void ClearColTexts(int Col, int FirstRow, int Count);
  // Empties every cell (text and object) of the Count rows (columns) from
  // First on, at the cost of the cells stored there, not of Count.
  void ClearLines(bool Rows, int First, int Count);

  // Rows From..From+Count-1 end up at To..To+Count-1; the rows between the
  // two places close up. O(distance) map entries, no texts move.
  void MoveRows(int From, int Count, int To);
  void MoveCols(int From, int Count, int To);
  void SwapRows(int Row1, int Row2);
  void SwapCols(int Col1, int Col2);
  // Row First+i receives the old row Order[i] (an absolute index within
  // First..First+Order.size()-1, each used once). The first KeepCols cells
  // of every row stay where they are. O(rows * (1 + KeepCols)).
  void PermuteRows(int First, std::span<const int> Order, int KeepCols);
  void PermuteCols(int First, std::span<const int> Order, int KeepRows);
  // The same for an order its caller has no more use for: its memory holds
  // the moved map entries, so that a big permutation takes none of its
  // own. Order is left empty.
  void PermuteRows(int First, TBigVector<int>&& Order, int KeepCols);
  void PermuteCols(int First, TBigVector<int>&& Order, int KeepRows);

  // Writes of many rows that take place completely or not at all. After
  // BeginRowWrites, KeepRow is told every row that will be written, with
  // the cells FirstCol..FirstCol+Count-1 a write of it may change, before
  // the first of them is written (rows at and beyond RowExtent() need not
  // be told); each kept row is then written once, by SetRow or SetRowPieces. EndRowWrites lets the
  // writes stand; CancelRowWrites, for a write that failed, puts every kept row back as it was and
  // takes no memory. Until either runs the store rebuilds no blocks and frees no text a kept row
  // held, so that the old texts are still where their references point. Rows is a hint for the
  // number of kept rows.
  void BeginRowWrites(std::size_t Rows);
  void KeepRow(int Row, int FirstCol, int Count);
  void EndRowWrites();
  void CancelRowWrites() noexcept;

  // Emptying the cells of a row that Mask chooses ('1' at position c
  // chooses column c), in two steps, so that many rows are emptied all or
  // none: PrepareClear takes the memory emptying them will need (a compact
  // row that keeps some of its texts is expanded); ClearChosen then takes
  // none and cannot fail.
  void PrepareClear(int Row, std::string_view Mask);
  void ClearChosen(int Row, std::string_view Mask);

  // Capacity hints: expected columns per row and rows, so that a bulk load
  // does not grow the row table step by step.
  void SetWidthHint(int Cols) { FWidthHint = Cols; }
  void Reserve(int Cols, int Rows);

  // Whether row (column) Line has storage; a line without it reads empty
  // in every cell.
  bool LineStored(bool Rows, int Line) const {
    const TLineMap& Map = Rows ? FRowMap : FColMap;
    return Line >= 0 && static_cast<std::size_t>(Line) < Map.size() && Map[Line] != NoSlot;
  }
  // One more than the highest column (row) that ever held storage: cells at
  // and beyond it read as empty.
  int ColExtent() const { return static_cast<int>(FColMap.size()); }
  int RowExtent() const { return static_cast<int>(FRowMap.size()); }

  // Accounting, in bytes.
  std::size_t LiveBytes() const { return FLive; }
  std::size_t GarbageBytes() const { return FGarbage; }
  std::size_t BlockBytes() const;
  std::size_t ReferenceBytes() const;
  // Garbage below this never triggers a rebuild (small grids stay cheap).
  void SetCompactionMinimum(std::size_t Bytes) { FCompactionMinimum = Bytes; }
  void Compact();

private:
  using TRef = std::uint64_t;
  // Logical line -> physical line or NoSlot.
  using TLineMap = TBigVector<std::uint32_t>;
  // Per physical row: 0 while it holds no texts, its row number in FRefs
  // plus one once expanded, or where its compact record lies.
  using TRowWord = std::uint64_t;
  struct TRecord;
  struct TRowWrites;
  static constexpr std::uint32_t NoSlot = 0xFFFFFFFFu;

  struct TBlock {
    TBigBytes Data;
    std::size_t Size = 0;
    std::size_t Used = 0;
  };

  // The physical row and column of a cell; false when either has none.
  bool FindCell(int Col, int Row, std::uint32_t& PhysRow, std::uint32_t& PhysCol) const;
  // The reference of a cell in either form of its row; 0 when it is empty.
  TRef CellRef(std::uint32_t PhysRow, std::uint32_t PhysCol) const;
  // Index in FRefs of the cell of an expanded row; -1 (as size_t max) when
  // the cell has no physical row or column or its row is not expanded.
  std::size_t FindSlot(int Col, int Row) const;
  // Makes the cell's physical row and column and expands the row.
  std::size_t MakeSlot(int Col, int Row);
  std::uint32_t MakePhysicalRow(int Row);
  // The start of the row's references in FRefs, made from its record (or
  // as empty ones) when the row is not expanded yet. Changes no content.
  std::size_t ExpandRow(std::uint32_t PhysRow);
  // Expands the cell's row where a write of a text, or the clearing of the
  // text it holds, needs the expanded form.
  void ExpandForWrite(int Col, int Row, bool NewText);
  // A row of empty references in FRefs, a free one when there is one.
  std::size_t TakeRefRow();
  // Empties every text of a physical row, whatever its form; takes no
  // memory.
  void DropRowTexts(std::uint32_t PhysRow);
  // Whether the row's texts all lie in the physical columns First..End-1.
  bool TextsWithin(std::uint32_t PhysRow, std::uint32_t First, std::uint32_t End) const;
  // Whether logical columns FirstCol.. of Cells cells have consecutive
  // physical columns.
  bool ConsecutiveCols(std::size_t FirstCol, std::size_t Cells) const;
  bool SetCompactRow(int Row, int FirstCol, std::span<const std::string_view> Pieces,
                     std::size_t Live);
  void SetExpandedRowPieces(int Row, int FirstCol, std::string_view Line,
                            std::span<const std::string_view> Pieces, std::size_t Live);
  // Empties one cell's text without rebuilding the blocks.
  void ClearText(int Col, int Row);
  // The physical row of a row whose texts a clear of Mask reaches, with
  // how many of its compact record's texts Mask chooses and holds; NoSlot
  // when the row holds no text.
  std::uint32_t ChosenTexts(int Row, std::string_view Mask, std::size_t& Chosen,
                            std::size_t& Held) const;
  // Gives a ref row taken during row writes back, emptied.
  void ReturnRefRow(std::size_t Index) noexcept;
  // Frees the block of a long text that a kept row held.
  void FreeLongText(TRef Ref) noexcept;
  std::uint32_t MakePhysicalCol(int Col);
  void MakePhysicalCols(int FirstCol, std::span<const std::string_view> Texts);
  void MakePhysicalRows(int FirstRow, std::span<const std::string_view> Texts);
  void SetLine(bool Rows, int Line, int First, std::span<const std::string_view> Texts);
  void GrowStride(std::size_t Needed);
  // Work receives the moved map entries; it may be Order's own memory.
  void PermuteLines(TLineMap& Lines, const TLineMap& Across, bool Rows, int First,
                    std::span<const int> Order, int Keep, std::span<int> Work);
  // Empties the given physical columns in every row.
  void ClearCols(std::span<const std::uint32_t> PhysCols);
  // The memory that putting the kept cells back will need.
  void PrepareKeptCells(bool Rows, int First, std::span<const int> Order, int KeptLines);
  static void EnsureMapSize(TLineMap& Map, std::size_t Size);
  static std::uint64_t ObjectKey(std::uint32_t PhysRow, std::uint32_t PhysCol) {
    return (static_cast<std::uint64_t>(PhysRow) << 32) | PhysCol;
  }

  // Text blocks.
  TRef Append(std::string_view Text);
  std::vector<TRef> AppendLongTexts(std::span<const std::string_view> Texts);
  std::string_view Decode(TRef Ref) const;
  static std::size_t RefLength(TRef Ref);
  void Release(TRef Ref);
  void CompactIfWorthIt();
  static TBigBytes NewBlockData(std::size_t Size);
  void AddBlock(std::size_t Size);
  // A new current block for short texts, of at least Needed bytes.
  void AddTextBlock(std::size_t Needed);
  // Makes sure the next short texts of Bytes bytes in all fit without a
  // new block, so that writing them cannot run out of memory.
  void ReserveRoom(std::size_t Bytes);
  void MakeRoomForBlock();

  // Compact records.
  const unsigned char* RecordData(TRowWord Word) const;
  TRecord ReadRecord(TRowWord Word) const;
  TRef RecordCellRef(TRowWord Word, std::uint32_t PhysCol) const;
  std::size_t RefRowStart(TRowWord Word) const {
    return static_cast<std::size_t>(Word - 1) * FStride;
  }

  TBigVector<TRowWord> FRows;             // physical row -> its word
  TBigVector<TRef> FRefs;                 // expanded rows of FStride references
  TBigVector<std::uint32_t> FFreeRefRows; // rows of FRefs that no row uses
  std::size_t FStride = 0;
  std::uint32_t FRefRows = 0;
  std::uint32_t FPhysRows = 0;
  std::uint32_t FPhysCols = 0;
  TLineMap FRowMap; // logical row -> physical row or NoSlot
  TLineMap FColMap; // logical column -> physical column or NoSlot
  std::unordered_map<std::uint64_t, std::intptr_t> FObjects;
  int FWidthHint = 0;

  std::vector<TBlock> FBlocks;
  std::size_t FCurrentBlock = static_cast<std::size_t>(-1); // block receiving short texts
  std::size_t FNextBlockSize = 64 * 1024;
  std::size_t FLive = 0;
  std::size_t FGarbage = 0;
  std::size_t FCompactionMinimum = 1 << 20;
  // Garbage a rebuild waits for after one found no memory.
  std::size_t FRetryGarbage = 0;
  // What the kept rows held while rows are written; null otherwise.
  std::unique_ptr<TRowWrites> FRowWrites;
};

} // namespace kest
