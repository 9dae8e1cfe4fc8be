// TMarkStore: the selection marks of a grid, one mark string per row.
//
// Most rows of a big grid hold no mark, so a row whose string equals the
// store's blank string is not stored at all: it reads as the blank string,
// and memory grows with the rows that hold something else. Changing the
// number of rows costs O(rows held beyond the new end), not O(rows).
//
// Rows are kept in pages of PageRows rows, a page only while one of its rows
// is held; the page table reaches only as far as the last held row.
// Reading, writing and dropping a row is O(1); walking the held rows in
// order skips empty pages and unheld rows a machine word at a time.
//
// Running out of memory (std::bad_alloc) while a row is written leaves the
// store as it was. Mark strings carry no objects: GetObject reads 0 and
// PutObject keeps nothing.
#pragma once

#include <kest/platform/classes.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kest {

class TMarkStore : public TStrings {
public:
  TMarkStore() = default;
  TMarkStore(const TMarkStore&) = delete;
  TMarkStore& operator=(const TMarkStore&) = delete;

  std::string Get(int Index) const override { return Text(Index); }
  int Count() const override { return FCount; }
  std::intptr_t GetObject(int Index) const override;
  void Put(int Index, const std::string& S) override;
  void PutObject(int Index, std::intptr_t AObject) override;
  int Add(const std::string& S) override;
  void Clear() override;
  void Delete(int Index) override;
  void Insert(int Index, const std::string& S) override;

  // Direct access for callers that only read; an unheld row gives Blank().
  const std::string& Text(int Index) const;

  // What a row that is not held reads as.
  const std::string& Blank() const { return FBlank; }
  // Rows held, that is rows whose string differs from the blank string.
  int HeldCount() const { return FHeld; }
  // The first held row at or after Row, -1 when there is none.
  int NextHeld(int Row) const;

  // Every row blank: Count rows that read as Blank.
  void Reset(int Count, std::string Blank);
  // Removes the rows from Count on (nothing when Count is not smaller).
  void Shrink(int Count);
  // Adds rows up to Count that read as Blank. A blank other than the
  // store's is stored row by row, unless no row reads the store's own.
  void Grow(int Count, const std::string& Blank);
  // Cuts every string to Width characters or fills it up with "0" (with
  // "1" for a string marked in full when KeepFullRows); the blank string
  // becomes Width characters "0". All or nothing when memory runs out.
  void FitWidth(std::size_t Width, bool KeepFullRows = false);

  // The string of a row to change in place, held from now on. Call
  // DropIfBlank after the change, so that a row that became blank costs
  // nothing again.
  std::string& Hold(int Index);
  void DropIfBlank(int Index);

  static constexpr int PageRows = 1024;
  static constexpr int WordBits = 64;

private:
  struct TPage {
    std::array<std::string, PageRows> Rows;
    std::array<std::uint64_t, PageRows / WordBits> Held{};
    int HeldRows = 0;
  };

  void CheckIndex(int Index) const;
  bool IsHeld(int Index) const;
  // Stores S as row Index (which must lie below Count).
  void Store(int Index, std::string S);
  void Drop(int Index);
  void TrimPages();
  // Every held row from First on moves by Shift rows.
  void ShiftHeld(int First, int Shift);

  std::vector<std::unique_ptr<TPage>> FPages;
  int FCount = 0;
  int FHeld = 0;
  std::string FBlank;
};

} // namespace kest
